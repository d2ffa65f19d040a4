// The watch lists: folder rules, the refusals of AddStock with their messages, the two
// indexes, the folder text both ways, CustomChoiceLib.Dat, and the ex-rights store's
// watched-only filter asking these lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "store/classify/StockClassify.h"
#include "store/power/WatchedStocks.h"
#include "store/tests/ListsTestData.h"
#include "store/tests/QuoteTestData.h"
#include "store/watch/CustomChoiceMemoryDb.h"
#include "store/watch/StockCustomChoice.h"

namespace {

using store_test::Id;

// Changes the watch lists through CCustomChoiceMemoryDb and reads back folders, stocks and the
// message boxes that were raised. The folders and the two indexes over them are separate state:
// AddStock with true as its last argument brings the indexes up to date, with false it leaves them
// behind. Since AddStock looks for duplicates in the stock index, the order of adds and rebuilds
// decides what is refused. Export and Import carry the folders as text, CStockCustomChoice carries
// them through the file. The fixture resets the static stores around each test.
const std::u16string kDefault = u"<我的自选*>";
// The same text serves for a stock already in the target folder and for one held by another
// folder.
const std::u16string kExists = u"当前股票已经存在于自选股中!";

class WatchLists : public testing::Test {
 protected:
  // Export and Import know stocks by the market list, so it is filled here for each test. The file
  // is deleted so that a Load without a Save before it meets a missing file.
  void SetUp() override {
    store_test::ResetQuoteStores();
    store_test::ResetListStores();
    store_test::AddMarketList();
    CreateDirectories(vt::test::HomeDir() + "/Data");
    DeleteFile(store_test::DataPath("CustomChoiceLib.Dat"));
  }
  // The handler goes first: a test may have installed one that refers to its own local variables,
  // and these no longer exist when TearDown runs.
  void TearDown() override {
    CCustomChoiceMemoryDb::SetChangeHandler({});
    store_test::ResetListStores();
    store_test::ResetQuoteStores();
  }

  static std::vector<std::u16string> Directories() {
    std::vector<CXStringT> names;
    CCustomChoiceMemoryDb::GetAllDirectory(names);
    return std::vector<std::u16string>(names.begin(), names.end());
  }
  // Ids come in ascending order. A missing folder gives an empty list just as an empty folder
  // does, so use Directories to tell the two apart.
  static std::vector<int32_t> Under(const char16_t* name) {
    std::vector<int32_t> ids;
    CCustomChoiceMemoryDb::GetStockUnderDir(CXStringT(name), ids);
    return ids;
  }

  CMessageBoxRecorder boxes;
};

// Folders are ordered by UTF-16 code unit: 9 is 0x39, the default folder starts with < at 0x3C,
// then B at 0x42, b at 0x62 and 中 at 0x4E2D.
TEST_F(WatchLists, FoldersSortByUnitsAndTheDefaultFolderComesBack) {
  CCustomChoiceMemoryDb::InitData();
  EXPECT_TRUE(CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"B")));
  EXPECT_FALSE(CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"B")));
  EXPECT_TRUE(CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"中")));
  EXPECT_TRUE(CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"9")));
  EXPECT_TRUE(CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"b")));  // names are exact: case counts
  EXPECT_EQ(Directories(), (std::vector<std::u16string>{u"9", kDefault, u"B", u"b", u"中"}));

  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(CXStringT(kDefault), Id(u"600000SH"), true));
  // Deleting the default folder amounts to emptying it: it exists again at once, without its
  // stock, and the stock index has dropped that stock as well.
  CCustomChoiceMemoryDb::DeleteDirectory(CXStringT(kDefault));
  EXPECT_TRUE(CCustomChoiceMemoryDb::ExistDirectory(CXStringT(kDefault)));
  EXPECT_EQ(CCustomChoiceMemoryDb::GetStockCountUnderDir(CXStringT(kDefault)), 0u);
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistStockID(Id(u"600000SH")));

  CCustomChoiceMemoryDb::DeleteDirectory(CXStringT(u"B"));
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistDirectory(CXStringT(u"B")));
  // Deleting an unknown folder does nothing and raises no message. Of the five folders only B is
  // gone, which leaves four.
  CCustomChoiceMemoryDb::DeleteDirectory(CXStringT(u"missing"));
  EXPECT_EQ(CCustomChoiceMemoryDb::GetDirectoryCount(), 4u);
  EXPECT_TRUE(boxes.Requests().empty());
}

// A stock may be in one folder only, so the duplicate check covers all folders and not just the
// target.
TEST_F(WatchLists, AddStockRefusesWithItsMessages) {
  const int32_t pufa = Id(u"600000SH"), zhaoshang = Id(u"600036SH");
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"A"));
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"B"));
  EXPECT_TRUE(CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), pufa, true));
  EXPECT_FALSE(CCustomChoiceMemoryDb::AddStock(CXStringT(u"B"), pufa, true));
  EXPECT_FALSE(CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), pufa, true));
  // This stock is not watched anywhere, so the missing folder is the only ground for refusal.
  // AddStock does not create the folder.
  EXPECT_FALSE(CCustomChoiceMemoryDb::AddStock(CXStringT(u"无此类别"), zhaoshang, true));
  EXPECT_EQ(Under(u"B"), std::vector<int32_t>{});

  const auto requests = boxes.Requests();
  // One request per refusal, in call order: held by another folder, held by the same folder, no
  // such folder.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].text, kExists);
  EXPECT_EQ(requests[1].text, kExists);
  EXPECT_EQ(requests[2].text, u"自选类别<无此类别>未找到，拒绝添加自选股票!");
  for (const MessageBoxRequest& request : requests) {
    EXPECT_EQ(request.caption, u"出错提示:");
    EXPECT_EQ(request.type, MB_OK);
    EXPECT_EQ(request.owner, 0u);
  }
}

TEST_F(WatchLists, AStockAddedWithoutRebuildIsAcceptedTwiceUntilTheIndexCatchesUp) {
  const int32_t pufa = Id(u"600000SH");
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"A"));
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"B"));
  EXPECT_TRUE(CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), pufa, false));
  // The stock is in folder A already, but the index has not been rebuilt. The next AddStock asks
  // that index and therefore accepts the stock a second time.
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistStockID(pufa));
  EXPECT_TRUE(CCustomChoiceMemoryDb::AddStock(CXStringT(u"B"), pufa, false));
  CCustomChoiceMemoryDb::ReIndexAll();
  EXPECT_TRUE(CCustomChoiceMemoryDb::ExistStockID(pufa));
  // The two counts differ on purpose: GetStockCount counts distinct stocks in the index, here 1,
  // and GetAllCustomStockCount adds up the folder entries, here 2.
  EXPECT_EQ(CCustomChoiceMemoryDb::GetStockCount(), 1u);
  EXPECT_EQ(CCustomChoiceMemoryDb::GetAllCustomStockCount(), 2u);

  std::vector<int32_t> all;
  CCustomChoiceMemoryDb::GetAllStock(all);
  EXPECT_EQ(all, (std::vector<int32_t>{pufa, pufa}));
  // The stale pair shows that the output vector is replaced and not appended to.
  std::vector<std::pair<CXStringT, int32_t>> pairs = {{CXStringT(u"stale"), 1}};
  CCustomChoiceMemoryDb::GetAllStock(pairs);
  EXPECT_EQ(pairs, (std::vector<std::pair<CXStringT, int32_t>>{{CXStringT(u"A"), pufa}, {CXStringT(u"B"), pufa}}));
  EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(WatchLists, DeletingStocks) {
  const int32_t pufa = Id(u"600000SH"), zhaoshang = Id(u"600036SH");
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"A"));
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"B"));
  CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), pufa, false);
  CCustomChoiceMemoryDb::AddStock(CXStringT(u"B"), pufa, false);
  // Adding with true rebuilds the index over everything, so the two earlier adds are now indexed
  // as well.
  CCustomChoiceMemoryDb::AddStock(CXStringT(u"B"), zhaoshang, true);

  // The result tells whether the folder exists, not whether anything was removed: the count stays
  // at 3. Folder C does not exist, so the call below gives false.
  EXPECT_TRUE(CCustomChoiceMemoryDb::DeleteStock(CXStringT(u"A"), zhaoshang));  // folder without the stock
  EXPECT_EQ(CCustomChoiceMemoryDb::GetAllCustomStockCount(), 3u);
  EXPECT_FALSE(CCustomChoiceMemoryDb::DeleteStock(CXStringT(u"C"), pufa));

  EXPECT_TRUE(CCustomChoiceMemoryDb::DeleteStock(pufa));  // the first folder in map order only
  EXPECT_EQ(Under(u"A"), std::vector<int32_t>{});
  EXPECT_EQ(Under(u"B"), (std::vector<int32_t>{pufa, zhaoshang}));
  // The first call took the stock from A, this one takes it from B, and the third finds none and
  // gives false. The index has followed without a call to ReIndexAll.
  EXPECT_TRUE(CCustomChoiceMemoryDb::DeleteStock(pufa));
  EXPECT_FALSE(CCustomChoiceMemoryDb::DeleteStock(pufa));
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistStockID(pufa));

  // Removes the stocks but keeps both folders, and clears the index along with them.
  CCustomChoiceMemoryDb::ClearAllCustomStock();
  EXPECT_EQ(CCustomChoiceMemoryDb::GetDirectoryCount(), 2u);
  EXPECT_EQ(CCustomChoiceMemoryDb::GetStockCount(), 0u);
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistStockID(zhaoshang));
}

// The program saves the lists a moment after each change it hears of: every change is
// heard, and neither a refusal, a step that changes nothing, nor a load from the file.
TEST_F(WatchLists, TheChangeHandlerHearsEachChangeAndNothingElse) {
  const int32_t pufa = Id(u"600000SH"), zhaoshang = Id(u"600036SH");
  int heard = 0;
  // Captures the local counter by reference, so the handler must not outlive this test body by a
  // call. TearDown removes it.
  CCustomChoiceMemoryDb::SetChangeHandler([&] { ++heard; });
  // The steps build on each other and must stay in this order. Emptying the folders counts as a
  // change even though A holds no stock by then, and the final load finds no file and creates the
  // default folder without a call.
  const struct {
    const char* what;
    std::function<void()> step;
    int changes;
  } steps[] = {
      {"a folder added", [] { CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"A")); }, 1},
      {"a folder that exists", [] { CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"A")); }, 0},
      {"a stock added", [&] { CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), pufa, true); }, 1},
      {"a stock refused", [&] { CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), pufa, true); }, 0},
      {"a stock added without the index", [&] { CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), zhaoshang, false); }, 1},
      {"a stock the folder lacks", [&] { CCustomChoiceMemoryDb::DeleteStock(CXStringT(u"B"), pufa); }, 0},
      {"a stock taken from its folder", [&] { CCustomChoiceMemoryDb::DeleteStock(CXStringT(u"A"), pufa); }, 1},
      {"a stock taken from the first folder", [&] { CCustomChoiceMemoryDb::DeleteStock(zhaoshang); }, 1},
      {"a stock no folder holds", [&] { CCustomChoiceMemoryDb::DeleteStock(zhaoshang); }, 0},
      {"every folder emptied", [] { CCustomChoiceMemoryDb::ClearAllCustomStock(); }, 1},
      {"a folder deleted", [] { CCustomChoiceMemoryDb::DeleteDirectory(CXStringT(u"A")); }, 1},
      {"the file loaded", [] { CStockCustomChoice::Load(); }, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Counting starts afresh for each step, so one wrong count does not spoil those after it.
    heard = 0;
    step.step();
    EXPECT_EQ(heard, step.changes);
  }
}

TEST_F(WatchLists, TheBoardIndexHoldsTheDirectParentsOfWatchedStocks) {
  using store_test::Directory;
  using store_test::Entry;
  // Boards 51 and 52 lie under 50, board 54 lies under 53, and 60 stands alone. 600000SH is
  // entered in 51, 54 and 60, and 600036SH in 51 only.
  CStockClassifyCustom::AddRecordFromDb({
      Directory(50, 0, u"行业"), Directory(51, 50, u"银行"), Directory(52, 50, u"券商"), Directory(53, 0, u"概念"),
      Directory(54, 53, u"大金融"), Directory(60, 0, u"其他"),
      Entry(55, 51, u"600000SH"), Entry(56, 54, u"600000SH"), Entry(57, 60, u"600000SH"),  // three boards
      Entry(58, 51, u"600036SH"),
  });
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"A"));
  CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), Id(u"000001SZ"), true);  // in no board
  for (int32_t board : {50, 51, 52, 53, 54, 60}) EXPECT_FALSE(CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(board)) << board;

  CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), Id(u"600000SH"), true);
  // Only the boards that directly contain the stock are marked. Boards 50 and 53 are one level
  // further up and stay unmarked, and 52 has no watched stock.
  for (int32_t board : {51, 54, 60}) EXPECT_TRUE(CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(board)) << board;
  for (int32_t board : {50, 52, 53}) EXPECT_FALSE(CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(board)) << board;

  CCustomChoiceMemoryDb::DeleteStock(Id(u"600000SH"));
  // The board still contains 600036SH, but that stock is not watched, so nothing keeps the mark.
  EXPECT_FALSE(CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(51));
}

TEST_F(WatchLists, ExportWritesKnownStocksAndImportReadsThemBack) {
  // This code is not in the market list. AddStock takes its id all the same, and only the export
  // leaves it out.
  const int32_t unlisted = Id(u"600999SH");
  CCustomChoiceMemoryDb::InitData();
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"空"));
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"未上市"));
  for (const char16_t* code : {u"000001SZ", u"600036SH", u"600000SH"}) CCustomChoiceMemoryDb::AddStock(CXStringT(kDefault), Id(code), true);
  CCustomChoiceMemoryDb::AddStock(CXStringT(u"未上市"), unlisted, true);

  const CXStringT text = CCustomChoiceMemoryDb::Export();
  // Each folder gives a name line and a code line, both ended by CR LF. Codes follow id order, not
  // the order of adding, and a folder with nothing to write keeps its blank code line.
  EXPECT_EQ(text, u"[<我的自选*>]\r\n600000SH,600036SH,000001SZ\r\n[未上市]\r\n\r\n[空]\r\n\r\n");

  store_test::ResetListStores();
  CCustomChoiceMemoryDb::Import(text);
  // Blank code lines bring the empty folders back too, so the folder list survives even where
  // stocks were left out.
  EXPECT_EQ(Directories(), (std::vector<std::u16string>{kDefault, u"未上市", u"空"}));
  EXPECT_EQ(Under(u"<我的自选*>"), (std::vector<int32_t>{Id(u"600000SH"), Id(u"600036SH"), Id(u"000001SZ")}));
  EXPECT_TRUE(CCustomChoiceMemoryDb::ExistStockID(Id(u"600036SH")));
  EXPECT_TRUE(boxes.Requests().empty());

  store_test::ResetListStores();
  // With no folders at all the text is empty. Exporting does not create the default folder.
  EXPECT_EQ(CCustomChoiceMemoryDb::Export(), u"");
}

TEST_F(WatchLists, ImportAddsToExistingFoldersAndRefusesStocksListedElsewhere) {
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"A"));
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"B"));
  CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), Id(u"600000SH"), true);
  CCustomChoiceMemoryDb::AddStock(CXStringT(u"B"), Id(u"600036SH"), true);

  // Unknown and lower-case codes name no stock and are dropped without a word; a stock
  // named twice is added to both folders, since the index waits for the end.
  CCustomChoiceMemoryDb::Import(CXStringT(u"[B]\r\n600000SH,601398SH,600999SH,002415sz\r\n[C]\r\n600036SH,601398SH,601398SH\r\n"));
  EXPECT_EQ(Under(u"A"), std::vector<int32_t>{Id(u"600000SH")});
  // 600000SH is refused because A holds it, and 601398SH is new and goes in beside 600036SH.
  EXPECT_EQ(Under(u"B"), (std::vector<int32_t>{Id(u"600036SH"), Id(u"601398SH")}));
  // C is created by the import. 600036SH is refused as held by B, and 601398SH, named twice in the
  // line, ends up in the folder once.
  EXPECT_EQ(Under(u"C"), std::vector<int32_t>{Id(u"601398SH")});
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{kExists, kExists}));
  // Three distinct stocks make four entries: one in A, two in B and one in C, with 601398SH
  // counted in both B and C.
  EXPECT_EQ(CCustomChoiceMemoryDb::GetStockCount(), 3u);
  EXPECT_EQ(CCustomChoiceMemoryDb::GetAllCustomStockCount(), 4u);
}

// A folder appears only once its code list has been read. The trailing comma leaves nothing, the
// space ends the list after one code so that A stays, bare line feeds fail before any folder is
// made, and the bad code in B leaves only A.
TEST_F(WatchLists, AMalformedImportThrowsAndKeepsWhatWasAddedIndexed) {
  const struct {
    const char16_t* text;
    std::vector<std::u16string> folders;
    std::vector<int32_t> inA;
  } cases[] = {
      {u"[A]\r\n600000SH,", {}, {}},
      {u"[A]\r\n600000SH 600036SH", {u"A"}, {Id(u"600000SH")}},
      {u"[A]\n600000SH\n", {}, {}},
      {u"[A]\r\n600000SH\r\n[B]\r\n600036SH,600015SX", {u"A"}, {Id(u"600000SH")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ToUtf8(CXStringT(c.text))));
    store_test::ResetListStores();
    try {
      CCustomChoiceMemoryDb::Import(CXStringT(c.text));
      // Reached only when Import returns normally. It records a failure without throwing, so the
      // handler below cannot swallow it.
      ADD_FAILURE() << "no error";
    } catch (const CXStringT& message) {
      // The error is thrown as a plain CXStringT, not as a std::exception, so callers have to
      // catch that type.
      EXPECT_EQ(message, u"脚本格式错误，导入被终止");
    }
    EXPECT_EQ(Directories(), c.folders);
    EXPECT_EQ(Under(u"A"), c.inA);
    // The index is brought up to date on the error path as well. Otherwise the stocks that were
    // kept could be added a second time.
    for (int32_t id : c.inA) EXPECT_TRUE(CCustomChoiceMemoryDb::ExistStockID(id));
  }
}

TEST_F(WatchLists, TheFileHoldsTheFolderMapAndALoadAlwaysLeavesAFolder) {
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"A"));
  CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), 1, true);
  CCustomChoiceMemoryDb::AddStock(CXStringT(u"A"), 2, true);
  CStockCustomChoice::Save();

  // Per folder: the name, its ids from the largest down and their count; then the
  // folder count.
  const std::vector<uint8_t> payload = {'A', 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
  const std::vector<uint8_t> file = vt::test::ReadBytes(store_test::DataPath("CustomChoiceLib.Dat"));
  // The file has four bytes ahead of the payload. Their number is checked here, and the comparison
  // below starts after them.
  ASSERT_EQ(file.size(), payload.size() + 4);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 4, file.end()), payload);

  store_test::ResetListStores();
  CStockCustomChoice::Load();
  EXPECT_EQ(Directories(), std::vector<std::u16string>{u"A"});
  // The ids were written from the largest down and still come back in ascending order.
  EXPECT_EQ(Under(u"A"), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(CCustomChoiceMemoryDb::ExistStockID(2));

  // A damaged file empties the lists, indexes included, down to the default folder.
  std::vector<uint8_t> damaged = file;
  // One bit is flipped and the length stays the same, so the size of the file cannot give the
  // damage away.
  damaged.back() ^= 1;
  vt::test::WriteBytes(store_test::DataPath("CustomChoiceLib.Dat"), damaged);
  // The store is not reset before this load, so folder A is still in memory and the load itself
  // has to clear it.
  CStockCustomChoice::Load();
  EXPECT_EQ(Directories(), std::vector<std::u16string>{kDefault});
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistStockID(2));

  // So do a missing file and a file of no folders.
  DeleteFile(store_test::DataPath("CustomChoiceLib.Dat"));
  // Puts a folder in memory that the load of the missing file must replace.
  CCustomChoiceMemoryDb::AddDirectory(CXStringT(u"A"));
  CStockCustomChoice::Load();
  EXPECT_EQ(Directories(), std::vector<std::u16string>{kDefault});
  CCustomChoiceMemoryDb::DeleteDirectory(CXStringT(kDefault));
  // Deleting the default folder only brings it back, so a store with no folder at all is reached
  // through this reset.
  watch_detail::ResetForTests();
  CStockCustomChoice::Save();
  // With no folders the payload is just the four-byte folder count, which makes eight bytes with
  // the four ahead of it.
  EXPECT_EQ(vt::test::ReadBytes(store_test::DataPath("CustomChoiceLib.Dat")).size(), 8u);
  CStockCustomChoice::Load();
  EXPECT_EQ(Directories(), std::vector<std::u16string>{kDefault});
}

TEST_F(WatchLists, TheWatchedOnlyFilterAsksTheLoadedLists) {
  EXPECT_FALSE(IsWatchedStock(Id(u"600000SH")));
  // There is no file, so the load leaves the default folder, which the next AddStock needs to
  // succeed.
  CStockCustomChoice::Load();
  CCustomChoiceMemoryDb::AddStock(CXStringT(kDefault), Id(u"600000SH"), true);
  EXPECT_TRUE(IsWatchedStock(Id(u"600000SH")));
  // The filter answers per stock, so watching one does not let another through.
  EXPECT_FALSE(IsWatchedStock(Id(u"600036SH")));
}

}  // namespace
