// The selection results: folders made on demand, stocks in several folders, the appending
// GetStockUnderDir, the folder text, and SearchResultLib.Dat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "store/selection/SearchResultMemoryDb.h"
#include "store/selection/StockSearchResult.h"
#include "store/tests/ListsTestData.h"
#include "store/tests/QuoteTestData.h"

namespace {

using store_test::Id;

// Exercises the store of selection results, which maps folder names to sets of stock ids, through
// its static calls, its text form and its file. Adding a stock makes its folder when needed;
// Export and Import turn the folders into text and back, and CStockSearchResult saves and loads
// the whole map. Folders and the ids in them come out sorted, not in the order they were added,
// and the expected values depend on that. The store is shared by the tests, so the fixture empties
// it on both sides of each one and deletes the file first.
class SearchResults : public testing::Test {
 protected:
  void SetUp() override {
    store_test::ResetQuoteStores();
    store_test::ResetListStores();
    store_test::AddMarketList();
    CreateDirectories(vt::test::HomeDir() + "/Data");
    DeleteFile(store_test::DataPath("SearchResultLib.Dat"));
  }
  void TearDown() override {
    store_test::ResetListStores();
    store_test::ResetQuoteStores();
  }

  // GetStockUnderDir appends, so a new vector is used to get the contents of this folder alone.
  static std::vector<int32_t> Under(const char16_t* name) {
    std::vector<int32_t> ids;
    CSearchResultMemoryDb::GetStockUnderDir(CXStringT(name), ids);
    return ids;
  }
};

TEST_F(SearchResults, FoldersAreMadeOnDemandAndAStockMayLieInSeveral) {
  const int32_t pufa = Id(u"600000SH"), zhaoshang = Id(u"600036SH");
  EXPECT_TRUE(CSearchResultMemoryDb::AddStock(CXStringT(u"突破"), pufa));
  EXPECT_TRUE(CSearchResultMemoryDb::AddStock(CXStringT(u"放量"), pufa));
  // Adding the same stock again succeeds but is not counted twice: the folder holds 2 stocks
  // below, not 3.
  EXPECT_TRUE(CSearchResultMemoryDb::AddStock(CXStringT(u"放量"), pufa));
  EXPECT_TRUE(CSearchResultMemoryDb::AddStock(CXStringT(u"放量"), zhaoshang));
  EXPECT_FALSE(CSearchResultMemoryDb::AddDirectory(CXStringT(u"突破")));
  EXPECT_TRUE(CSearchResultMemoryDb::AddDirectory(CXStringT(u"空")));
  // Two folders made by AddStock and one by AddDirectory; the refused AddDirectory added none.
  EXPECT_EQ(CSearchResultMemoryDb::GetDirectoryCount(), 3u);
  EXPECT_EQ(CSearchResultMemoryDb::GetStockCountUnderDir(CXStringT(u"放量")), 2u);
  EXPECT_EQ(CSearchResultMemoryDb::GetStockCountUnderDir(CXStringT(u"无")), 0u);

  std::vector<std::pair<CXStringT, int32_t>> all;
  CSearchResultMemoryDb::GetAllStock(all);
  // The empty folder gives no pair, and 放量 comes first although 突破 was made earlier.
  EXPECT_EQ(all, (std::vector<std::pair<CXStringT, int32_t>>{
                     {CXStringT(u"放量"), pufa}, {CXStringT(u"放量"), zhaoshang}, {CXStringT(u"突破"), pufa}}));

  CSearchResultMemoryDb::DeleteStock(CXStringT(u"放量"), pufa);
  // Deleting a stock the folder lacks, or from a folder that does not exist, has no effect and
  // makes no folder.
  CSearchResultMemoryDb::DeleteStock(CXStringT(u"放量"), Id(u"000001SZ"));
  CSearchResultMemoryDb::DeleteStock(CXStringT(u"无"), pufa);
  EXPECT_EQ(Under(u"放量"), std::vector<int32_t>{zhaoshang});
  EXPECT_EQ(Under(u"突破"), std::vector<int32_t>{pufa});
  CSearchResultMemoryDb::DeleteDirectory(CXStringT(u"突破"));
  CSearchResultMemoryDb::DeleteDirectory(CXStringT(u"无"));
  EXPECT_FALSE(CSearchResultMemoryDb::ExistDirectory(CXStringT(u"突破")));
  EXPECT_EQ(CSearchResultMemoryDb::GetDirectoryCount(), 2u);
}

TEST_F(SearchResults, GetStockUnderDirAppendsAndReturnsTheNewSize) {
  // Plain numbers do as ids here: AddStock does not ask whether the market knows them.
  CSearchResultMemoryDb::AddStock(CXStringT(u"A"), 3);
  CSearchResultMemoryDb::AddStock(CXStringT(u"A"), 1);
  std::vector<int32_t> ids = {99};
  EXPECT_EQ(CSearchResultMemoryDb::GetStockUnderDir(CXStringT(u"A"), ids), 3u);
  // The second call adds the same ids again without looking for duplicates: 3 + 2 = 5.
  EXPECT_EQ(CSearchResultMemoryDb::GetStockUnderDir(CXStringT(u"A"), ids), 5u);
  EXPECT_EQ(ids, (std::vector<int32_t>{99, 1, 3, 1, 3}));
  // For a missing folder the result is 0, not the size of the vector, which keeps its 5 entries.
  EXPECT_EQ(CSearchResultMemoryDb::GetStockUnderDir(CXStringT(u"missing"), ids), 0u);
  EXPECT_EQ(ids.size(), 5u);
}

TEST_F(SearchResults, TheFolderTextBothWaysWithoutMessages) {
  CMessageBoxRecorder boxes;
  CSearchResultMemoryDb::AddStock(CXStringT(u"B"), Id(u"000001SZ"));
  CSearchResultMemoryDb::AddStock(CXStringT(u"B"), Id(u"600999SH"));  // unlisted: not exported
  CSearchResultMemoryDb::AddStock(CXStringT(u"A"), Id(u"000001SZ"));
  const CXStringT text = CSearchResultMemoryDb::Export();
  EXPECT_EQ(text, u"[A]\r\n000001SZ\r\n[B]\r\n000001SZ\r\n");

  // Imported stocks that lie in another folder are added all the same.
  CSearchResultMemoryDb::Import(CXStringT(u"[A]\r\n600000SH,600999SH\r\n[C]\r\n000001SZ"));
  // Import merges into folder A, which keeps 000001SZ from before; the unlisted 600999SH is left
  // out.
  EXPECT_EQ(Under(u"A"), (std::vector<int32_t>{Id(u"600000SH"), Id(u"000001SZ")}));
  EXPECT_EQ(Under(u"C"), std::vector<int32_t>{Id(u"000001SZ")});

  try {
    CSearchResultMemoryDb::Import(CXStringT(u"[D]\r\n600036SH 601398SH\r\n[E]"));
    // Reached only if Import does not throw; without it the test would pass with no error raised.
    ADD_FAILURE() << "no error";
  } catch (const CXStringT& message) {
    EXPECT_EQ(message, u"脚本格式错误，导入被终止");
  }
  // Import does not roll back: D was read before the error at E and stays.
  EXPECT_EQ(Under(u"D"), std::vector<int32_t>{Id(u"600036SH")});
  EXPECT_FALSE(CSearchResultMemoryDb::ExistDirectory(CXStringT(u"E")));
  EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(SearchResults, TheFileRoundTripsAndABadOneChangesNothing) {
  const std::string path = store_test::DataPath("SearchResultLib.Dat");
  // An empty store saves as the four zero bytes of its count behind their CRC.
  CStockSearchResult::Save();
  EXPECT_EQ(vt::test::ReadBytes(path), (std::vector<uint8_t>{0x1C, 0xDF, 0x44, 0x21, 0, 0, 0, 0}));

  CSearchResultMemoryDb::AddStock(CXStringT(u"A"), 7);
  CSearchResultMemoryDb::AddStock(CXStringT(u"B"), 8);
  CSearchResultMemoryDb::AddStock(CXStringT(u"B"), 9);
  CStockSearchResult::Save();
  // A copy of the map, so the reset below cannot change what the loaded store is compared with.
  const StockFolderMap saved = CSearchResultMemoryDb::GetSearchResultRecord();
  store_test::ResetListStores();
  CStockSearchResult::Load();
  EXPECT_EQ(CSearchResultMemoryDb::GetSearchResultRecord(), saved);

  // Added after the save, so memory has three folders and the file two; a load that replaced or
  // cleared the store would show in the count.
  CSearchResultMemoryDb::AddStock(CXStringT(u"C"), 10);
  std::vector<uint8_t> damaged = vt::test::ReadBytes(path);
  // Byte 5 lies behind the four CRC bytes, in the checked data, so the stored CRC no longer fits.
  damaged[5] ^= 0x40;
  vt::test::WriteBytes(path, damaged);
  CStockSearchResult::Load();
  EXPECT_EQ(CSearchResultMemoryDb::GetDirectoryCount(), 3u);

  DeleteFile(path);
  store_test::ResetListStores();
  CStockSearchResult::Load();
  EXPECT_EQ(CSearchResultMemoryDb::GetDirectoryCount(), 0u);
}

}  // namespace
