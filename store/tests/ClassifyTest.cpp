// The classification trees and their init texts: importing both trees, flagging the boards
// after a save and a load, the messages of malformed texts, texts that cannot be used
// (missing, unmarked, UTF-8, in the current directory), and the tree rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/MessageBox.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/classify/StockDbClassify.h"
#include "store/tests/QuoteTestData.h"
#include "store/tests/TestRecords.h"

namespace {

using store_test::Id;
using store_test::WriteInitText;
using Custom = CStockClassifyCustom;
using System = CStockClassifySystem;
using RecordPtr = CStockClassifyBase::RecordPtr;

// Each item is a <parent>[name] pair, and a line may hold several. A parent has to appear before
// its children. Spaces around a name are dropped, as with 大金融, and @- is a separator that may
// occur more than once. The text makes 12 directories, the two separators included.
const std::u16string kCustomDirectories =
    u"<root>[行业]\r\n"
    u"<行业>[银行]<行业>[证券]\r\n"
    u"<root>[@-]\r\n"
    u"<root>[概念]\r\n"
    u"< 概念 >[ 大金融 ]\r\n"
    u"<root>[@-]\r\n"
    u"<root>[证监会行业]\r\n"
    u"<证监会行业>[金融业]\r\n"
    u"<金融业>[货币金融服务]\r\n"
    u"<root>[自选分组]\r\n"
    u"<自选分组>[我的银行]";
// A [name] line selects the directory for the codes that follow, up to the next header. Commas,
// spaces and line ends all part the codes, and the trailing comma adds no entry. That makes 3 + 0
// + 2 + 1 + 1 = 7 entries.
const std::u16string kCustomEntries =
    u"说明 600036SH\r\n"  // before the first header: ignored
    u"[银行]\r\n"
    u"600000SH,600036SH,601398SH,\r\n"
    u"[证券]\r\n"
    u"[大金融]\r\n"
    u"600000SH 000001SZ\r\n"
    u"[货币金融服务]\r\n"
    u"601398SH\r\n"
    u"[我的银行]\r\n"
    u"600000SH\r\n";
const std::u16string kSystemDirectories =
    u"<root>[沪深市场]\r\n"
    u"<沪深市场>[上证A股]<沪深市场>[深证A股]\r\n"
    u"<root>[@-]\r\n"
    u"<root>[指数]\r\n";
// Entries of this tree are stock type numbers, not codes: six of them under three directories.
const std::u16string kSystemEntries =
    u"[上证A股]\r\n"
    u"2\r\n"
    u"[深证A股]\r\n"
    u"14,15,28\r\n"
    u"[指数]\r\n"
    u"1 13\r\n";

// The trees are reached through static calls and the texts lie in a shared folder, so both would
// carry over from one test to the next. The fixture resets the stores around each test and removes
// the texts before it.
class Classify : public testing::Test {
 protected:
  void SetUp() override {
    store_test::ResetQuoteStores();
    store_test::AddMarketList();
    CreateDirectories(vt::test::HomeDir() + "/Data");
    // A test writes only the texts it needs.
    for (const char* name : {"InitDirectory_Unicode.txt", "InitFile_Unicode.txt", "InitSysTypeDirectory_Unicode.txt",
                             "InitSysTypeFile_Unicode.txt"}) {
      // A text left by an earlier test would be imported here; the tests that rely on a missing
      // text need it gone.
      DeleteFile(vt::test::HomeDir() + "/" + name);
    }
  }
  void TearDown() override { store_test::ResetQuoteStores(); }

  // Also used to restore the full set of good texts before one of them is spoiled.
  static void WriteAllTexts() {
    WriteInitText("InitDirectory_Unicode.txt", kCustomDirectories);
    WriteInitText("InitFile_Unicode.txt", kCustomEntries);
    WriteInitText("InitSysTypeDirectory_Unicode.txt", kSystemDirectories);
    WriteInitText("InitSysTypeFile_Unicode.txt", kSystemEntries);
  }

  static std::vector<std::u16string> Names(const std::vector<RecordPtr>& records) {
    std::vector<std::u16string> names;
    for (RecordPtr r : records) names.emplace_back(r->_Name.View());
    return names;
  }
  // In the system tree _StockId holds the stock type number, so this helper serves both trees.
  static std::vector<int32_t> StockIds(const std::vector<RecordPtr>& records) {
    std::vector<int32_t> ids;
    for (RecordPtr r : records) ids.push_back(r->_StockId);
    return ids;
  }
  // Finds a directory by name and lists its direct children, either sub-directories or entries.
  // The branch is needed because the two trees name their entry call differently. Where a name
  // repeats, as separators do, the first directory with that name is used.
  template <class Tree>
  static std::vector<RecordPtr> Under(const char16_t* name, bool directories) {
    std::vector<RecordPtr> records;
    const int32_t id = Tree::GetDirectoryIdByName(name);
    if constexpr (std::is_same_v<Tree, Custom>) {
      directories ? Custom::GetDirUnderDir(id, records) : Custom::GetStockUnderDir(id, records);
    } else {
      directories ? System::GetDirUnderDir(id, records) : System::GetStockTypeUnderDir(id, records);
    }
    return records;
  }
  // Turns the records into their archive bytes, in the tree's own order, so that one comparison
  // covers the persisted fields and the order together. Fields that are not written do not take
  // part: the images match across a save and a load although the board flags differ.
  template <class Tree>
  static std::vector<std::vector<uint8_t>> Images() {
    std::vector<tag_STOCKCLASSIFY_STRUCT> records;
    Tree::GetAll(records);
    std::vector<std::vector<uint8_t>> images;
    for (const tag_STOCKCLASSIFY_STRUCT& record : records) images.push_back(store_test::ImageOf(record));
    return images;
  }
};

TEST_F(Classify, InitTextsBuildBothTreesAndTheBoardsAppearAfterSaveAndLoad) {
  WriteAllTexts();
  // Has to exist before the imports, so that the messages they show are recorded.
  CMessageBoxRecorder messages;
  ASSERT_TRUE(Custom::InitializeFromTextFile());
  ASSERT_TRUE(System::InitializeFromTextFile());

  std::vector<RecordPtr> top;
  Custom::GetDirUnderDir(0, top);
  EXPECT_EQ(Names(top), (std::vector<std::u16string>{u"行业", u"@-", u"概念", u"@-", u"证监会行业", u"自选分组"}));
  // Numbering in an empty tree starts at 50; 0 is the parent id of the top level.
  EXPECT_EQ(top.front()->_Id, 50);
  EXPECT_EQ(Names(Under<Custom>(u"概念", true)), std::vector<std::u16string>{u"大金融"});
  EXPECT_EQ(StockIds(Under<Custom>(u"银行", false)),
            (std::vector<int32_t>{Id(u"600000SH"), Id(u"600036SH"), Id(u"601398SH")}));
  EXPECT_EQ(Custom::GetDirectoryCount(), 12u);
  EXPECT_EQ(Custom::GetStockCount(), 7u);
  EXPECT_EQ(Custom::GetStockCount(Custom::GetDirectoryIdByName(u"大金融")), 2u);
  std::vector<RecordPtr> boards;
  EXPECT_EQ(Custom::Get_NeedSSJCBK(boards), 0u);  // not flagged until saved and loaded

  EXPECT_EQ(StockIds(Under<System>(u"深证A股", false)), (std::vector<int32_t>{14, 15, 28}));
  EXPECT_EQ(System::GetStockTypeCount(), 6u);
  EXPECT_EQ(System::GetDirectoryCount(System::GetDirectoryIdByName(u"沪深市场")), 2u);
  // No stock of the list has type 13 (Shenzhen indexes); its entry is made all the same.
  EXPECT_EQ(messages.Texts(), std::vector<std::u16string>{u"共有1中股票类型找不到:\r\n\r\n13 , "});
  // The single message comes from the system import; the custom import found each of its codes and
  // stayed silent.
  ASSERT_EQ(messages.Requests().size(), 1u);
  EXPECT_EQ(messages.Requests()[0].caption, u"错误信息：");
  EXPECT_EQ(messages.Requests()[0].owner, 0u);

  // What the re-import command does next, and the next start.
  const std::vector<std::vector<uint8_t>> customBefore = Images<Custom>();
  const std::vector<std::vector<uint8_t>> systemBefore = Images<System>();
  CStockDbClassifySystem::Save();
  CStockDbClassifyCustom().Save();
  // Empties the trees, so that the comparison below can only succeed through what Load brings
  // back.
  classify_detail::ResetForTests();
  CStockDbClassifySystem::Load();
  CStockDbClassifyCustom().Load();
  EXPECT_EQ(Images<Custom>(), customBefore);
  EXPECT_EQ(Images<System>(), systemBefore);

  // A board is a directory that holds entries, has no sub-directories and lies under one of the
  // board roots. 货币金融服务 qualifies two levels below its root, so the walk goes up through more than
  // one parent.
  ASSERT_EQ(Custom::Get_NeedSSJCBK(boards), 3u);
  EXPECT_EQ(Names(boards), (std::vector<std::u16string>{u"银行", u"大金融", u"货币金融服务"}));
  EXPECT_EQ(boards[0]->_NumOfStocks, 3);
  EXPECT_EQ(boards[1]->_NumOfStocks, 2);
  // It lies under a board root but has no entries.
  EXPECT_EQ(Custom::GetCustomRecordByID(Custom::GetDirectoryIdByName(u"证券"))->_IsNeedSSJC, false);
  // It has an entry, but its root 自选分组 is not a board root.
  EXPECT_EQ(Custom::GetCustomRecordByID(Custom::GetDirectoryIdByName(u"我的银行"))->_IsNeedSSJC, false);
  // Each tree numbers its own records, so 50 is here the first system directory. Its stock count
  // stays at -1 even after loading.
  EXPECT_EQ(System::GetSystemRecordByID(50)->_NumOfStocks, -1);

  // Only the flagged boards are taken over, which is why this has to follow the load. The third
  // board holds the single entry 601398SH.
  CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
  EXPECT_EQ(CHotBKMemoryDb::Size(), 3u);
  EXPECT_EQ(CHotBKMemoryDb::GetBKRecord(boards[2]->_Id)->m_nStockCount, 1);
}

TEST_F(Classify, MalformedTextsShowTheirMessagesAndSkipOnlyTheBadParts) {
  // Directories are resolved in one pass from top to bottom. 城商行 is dropped because 银行 does not
  // exist yet, and that in turn costs 农商行 its parent. The name of the top level is case-sensitive,
  // so Root is looked up as an ordinary directory and not found.
  WriteInitText("InitDirectory_Unicode.txt",
                u"<银行>[城商行]\r\n"  // the parent comes later
                u"<root>[行业]\r\n"
                u"<行业>[银行]\r\n"
                u"<root>[银行]\r\n"          // a name that exists
                u"<Root>[x]\r\n"             // not the top level
                u"<root>[\t制表\t]\r\n"      // tabs stay part of the name
                u"<root>[@-]<root>[@-]\r\n"  // separators may repeat
                u"<城商行>[农商行]\r\n");    // its parent was dropped
  // A header that cannot be used also disables the lines below it, up to the next header: their
  // codes are neither imported nor counted as missing. Codes are case-sensitive, so 600000sh is
  // not found, while the repeated 600000SH gives two entries.
  WriteInitText("InitFile_Unicode.txt",
                u"[银行]\r\n"
                u"600000SH 600000SH,600000sh\r\n"
                u"[]\r\n"  // names no directory, although entries have no name
                u"601398SH\r\n"
                u"[@-]\r\n"
                u"600036SH\r\n"
                u"[不存在]\r\n"
                u"600036SH\r\n"
                u"[ 银行 ] 601398SH\r\n"  // a header line's codes are ignored
                u"600999SH\r\n");
  CMessageBoxRecorder messages;
  // The result is true in spite of the errors: bad parts cost a message each, not the whole
  // import.
  ASSERT_TRUE(Custom::InitializeFromTextFile());

  EXPECT_EQ(messages.Texts(), (std::vector<std::u16string>{
                                  u"出错：找不到城商行目录的上级目录银行",
                                  u"出错：新的目录名银行在库中已经存在!",
                                  u"出错：找不到x目录的上级目录Root",
                                  u"出错：找不到农商行目录的上级目录城商行",
                                  u"找不到股票代码所属的目录,并且该目录下的所有的分类股票都将无法被导入!",
                                  u"@-是分隔条标志，无法作为目录来存储股票,该目录下的所有的分类股票都将无法被导入!",
                                  u"找不到股票代码所属的目录不存在,并且该目录下的所有的分类股票都将无法被导入!",
                                  u"共有2支股票代码找不到:\r\n\r\n600000sh , 600999SH , ",
                              }));
  // Separators are exempt from the rule that names are unique, so both are kept. The second 银行 is
  // refused although its parent differs, which makes a name unique in the whole tree and not just
  // among its siblings.
  std::vector<RecordPtr> top;
  Custom::GetDirUnderDir(0, top);
  EXPECT_EQ(Names(top), (std::vector<std::u16string>{u"行业", u"\t制表\t", u"@-", u"@-"}));
  EXPECT_EQ(Custom::GetDirectoryIdByName(u"@-"), top[2]->_Id);
  EXPECT_EQ(StockIds(Under<Custom>(u"银行", false)), (std::vector<int32_t>{Id(u"600000SH"), Id(u"600000SH")}));
  EXPECT_EQ(Custom::GetStockCount(), 2u);
  // Every entry lies under a directory.
  std::vector<RecordPtr> all;
  Custom::GetAll(all);
  for (RecordPtr r : all) {
    // Directories are skipped because those at the top have parent 0, which has no record to look
    // up.
    if (r->_IsDirectory) continue;
    EXPECT_TRUE(Custom::GetCustomRecordByID(r->_ParentId)->_IsDirectory);
  }
}

TEST_F(Classify, CodesNotFoundAreListedTenALine) {
  std::u16string codes;
  std::u16string expected = u"共有23支股票代码找不到:\r\n";
  for (int i = 0; i < 23; ++i) {
    // Builds 600100SH to 600122SH from the two digits of i; i = 12 gives 600112SH.
    const std::u16string code = u"6001" + std::u16string{char16_t(u'0' + i / 10), char16_t(u'0' + i % 10)} + u"SH";
    codes += code + u",";
    // A line break goes before codes 0, 10 and 20. The first one, together with the break that
    // ends the heading, makes an empty line; the rows then hold 10, 10 and 3 codes.
    if (i % 10 == 0) expected += u"\r\n";
    expected += code + u" , ";
  }
  WriteInitText("InitDirectory_Unicode.txt", u"<root>[行业]\r\n<行业>[银行]\r\n");
  WriteInitText("InitFile_Unicode.txt", u"[银行]\r\n" + codes);  // the last line has no end
  CMessageBoxRecorder messages;
  ASSERT_TRUE(Custom::InitializeFromTextFile());
  EXPECT_EQ(messages.Texts(), std::vector<std::u16string>{expected});
  EXPECT_EQ(Custom::GetStockCount(), 0u);
}

TEST_F(Classify, TextsThatCannotBeReadLeaveTheTreesAsTheyWere) {
  WriteAllTexts();
  CMessageBoxRecorder messages;
  ASSERT_TRUE(Custom::InitializeFromTextFile());
  ASSERT_TRUE(System::InitializeFromTextFile());
  const std::vector<std::vector<uint8_t>> custom = Images<Custom>();
  const std::vector<std::vector<uint8_t>> system = Images<System>();
  // The good system import has just reported type 13; without clearing, that message would fail
  // the check for silence below.
  messages.Clear();

  struct Case {
    const char* what;
    void (*spoil)();
    bool (*initialize)();
  };
  const Case cases[] = {
      {"directory text in UTF-8",
       [] { store_test::WriteUtf8InitText("InitDirectory_Unicode.txt", "<root>[行业]\r\n<行业>[银行]\r\n"); },
       &Custom::InitializeFromTextFile},
      {"entry text without its mark", [] { WriteInitText("InitFile_Unicode.txt", u"[银行]\r\n600000SH\r\n", false); },
       &Custom::InitializeFromTextFile},
      {"system entry text missing", [] { DeleteFile(vt::test::HomeDir() + "/InitSysTypeFile_Unicode.txt"); },
       &System::InitializeFromTextFile},
      {"system directory text empty",
       [] { vt::test::WriteBytes(vt::test::HomeDir() + "/InitSysTypeDirectory_Unicode.txt", {}); },
       &System::InitializeFromTextFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the damage of the case before, so that exactly one text is bad in each round.
    WriteAllTexts();
    c.spoil();
    EXPECT_FALSE(c.initialize());
    // The entry text is read against the directories, yet a bad entry text leaves the directories
    // unchanged too: an import takes effect with both of its texts or not at all. Comparing both
    // trees also shows that a failure in one does not touch the other.
    EXPECT_EQ(Images<Custom>(), custom);
    EXPECT_EQ(Images<System>(), system);
  }
  EXPECT_TRUE(messages.Texts().empty());

  // On their own, the imports of an unmarked text add nothing and show nothing.
  WriteInitText("InitDirectory_Unicode.txt", u"<root>[新目录]\r\n", false);
  Custom::ImportDirectoryFromFile();
  EXPECT_EQ(Images<Custom>(), custom);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(Classify, TextsAreFoundInTheProgramFolderNotTheCurrentDirectory) {
  WriteAllTexts();
  // A working directory whose ..\bin holds other texts.
  const std::string elsewhere = vt::test::HomeDir() + "/elsewhere";
  CreateDirectories(elsewhere + "/work");
  CreateDirectories(elsewhere + "/bin");
  // The mark FF FE, then <root>[z] in two-byte units, low byte first: a valid text whose only
  // directory, z, would show up if the wrong file were read.
  const std::vector<uint8_t> other = {0xFF, 0xFE, '<', 0, 'r', 0, 'o', 0, 'o', 0,
                                      't',  0,    '>', 0, '[', 0, 'z', 0, ']', 0};
  vt::test::WriteBytes(elsewhere + "/bin/InitDirectory_Unicode.txt", other);
  // Nor is a bin folder inside the program folder looked at.
  CreateDirectories(vt::test::HomeDir() + "/bin");
  vt::test::WriteBytes(vt::test::HomeDir() + "/bin/InitDirectory_Unicode.txt", other);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir((elsewhere + "/work").c_str()), 0);
  CMessageBoxRecorder messages;
  // The result is kept and checked only after the old directory is restored. A failing ASSERT
  // leaves the test at once, and the tests after it would run in the wrong directory.
  const bool imported = Custom::InitializeFromTextFile();
  ASSERT_EQ(chdir(previous), 0);
  ASSERT_TRUE(imported);
  EXPECT_NE(Custom::GetDirectoryIdByName(u"行业"), -1);
  EXPECT_EQ(Custom::GetDirectoryIdByName(u"z"), -1);
}

TEST_F(Classify, TreeRules) {
  // Leaves _IsDirectory at its default, which marks a directory; the entry helper has to clear it.
  // Entries get no name.
  auto dir = [](int32_t id, int32_t parent, const char16_t* name) {
    tag_STOCKCLASSIFY_STRUCT r;
    r._Id = id;
    r._ParentId = parent;
    r._Name = name;
    return r;
  };
  auto entry = [](int32_t id, int32_t parent, const char16_t* code) {
    tag_STOCKCLASSIFY_STRUCT r;
    r._Id = id;
    r._ParentId = parent;
    r._StockId = Id(code);
    r._IsDirectory = false;
    return r;
  };
  EXPECT_EQ(Custom::GetDirectoryIdByName(u""), -1);  // neither entries nor unnamed directories
  // The ids are chosen with gaps, and the records cover nested boards, a root that is not a board
  // root, and an entry whose parent 999 does not exist.
  Custom::AddRecordFromDb({
      dir(50, 0, u"行业"), dir(51, 50, u"银行"), entry(52, 51, u"600000SH"), entry(53, 51, u"600036SH"),
      entry(54, 51, u"600999SH"),  // no longer listed: dropped
      dir(60, 50, u"金融"), entry(61, 60, u"600000SH"), dir(62, 60, u"保险"), entry(63, 62, u"601398SH"),
      dir(70, 0, u"概念"), dir(71, 70, u"蓝筹"), entry(72, 71, u"600000SH"), dir(80, 0, u"地域"), dir(81, 80, u"上海"),
      entry(82, 81, u"600000SH"), entry(90, 999, u"600000SH"),  // its directory is gone
      dir(120, 0, u"旧名"), dir(120, 0, u"新名"),               // the same id twice: the second stays
  });
  // Three entries name this directory, but the unlisted 600999SH is dropped before the count is
  // made.
  EXPECT_EQ(Custom::GetCustomRecordByID(51)->_NumOfStocks, 2);
  EXPECT_EQ(Custom::GetCustomRecordByID(54), nullptr);
  EXPECT_FALSE(Custom::GetCustomRecordByID(60)->_IsNeedSSJC);  // has a sub-directory
  // Directory 60 above it is no board, yet the walk passes through it up to 行业.
  EXPECT_TRUE(Custom::GetCustomRecordByID(62)->_IsNeedSSJC);
  EXPECT_FALSE(Custom::GetCustomRecordByID(81)->_IsNeedSSJC);  // not under a board root
  CXStringT name;
  EXPECT_TRUE(Custom::GetDirectoryNameById(120, name));
  EXPECT_EQ(name, u"新名");
  EXPECT_FALSE(Custom::GetDirectoryNameById(121, name));
  // Entries have empty names, so once there are any, an empty name finds the first of them instead
  // of returning -1. A caller that wants a directory has to rule out the empty name itself.
  EXPECT_EQ(Custom::GetDirectoryIdByName(u""), 52);  // the first entry

  const int32_t pufa = Id(u"600000SH");
  std::vector<RecordPtr> boards;
  // 600000SH has valid entries in 51, 60, 71 and 81; only 51 and 71 are flagged as boards.
  EXPECT_EQ(Custom::Get_NeedSSJCBK_From_StockID(pufa, boards), 2u);
  // The return value is the size of the whole vector, not the number added: the two boards from
  // the call above are still in it, and four more follow, flagged ones first.
  EXPECT_EQ(Custom::GetAllBKFromStockID(pufa, boards), 2u + 4u);  // appends: 银行, 蓝筹, then 金融, 上海
  EXPECT_EQ(Names(boards), (std::vector<std::u16string>{u"银行", u"蓝筹", u"银行", u"蓝筹", u"金融", u"上海"}));
  std::vector<int32_t> parents = {1, 2, 3};
  // Unlike the call above, this one replaces what the vector held. It reports the parent ids as
  // stored, so 999 is included although no directory has that id.
  EXPECT_EQ(Custom::Get_BkIDVector_By_StockID(pufa, parents), 5u);
  EXPECT_EQ(parents, (std::vector<int32_t>{51, 60, 71, 81, 999}));
  std::vector<int32_t> ids;
  Custom::GetNeedSSJCBKIdsOfStock(pufa, ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{51, 71}));

  // New ids continue after the largest, even where smaller ones are free.
  WriteInitText("InitDirectory_Unicode.txt", u"<root>[新目录]");
  CMessageBoxRecorder messages;
  Custom::ImportDirectoryFromFile();
  // The largest id in the tree is 120. The gaps, such as 55 to 59, are not filled.
  EXPECT_EQ(Custom::GetDirectoryIdByName(u"新目录"), 121);
  System::ImportDirectoryFromFile();  // its text is missing: nothing happens
  EXPECT_EQ(System::GetDirectoryCount(), 0u);
  WriteInitText("InitSysTypeDirectory_Unicode.txt", u"<root>[市场]");
  System::ImportDirectoryFromFile();
  // Starts at 50 although the custom tree already has a directory with that id, since the two
  // trees number separately.
  EXPECT_EQ(System::GetDirectoryIdByName(u"市场"), 50);
  EXPECT_TRUE(messages.Texts().empty());
}

// A saved tree is outside input: parent chains that loop must not hang the board walk.
TEST_F(Classify, LoopingParentsEndTheBoardWalk) {
  // Entries get a listed stock, so they are not dropped for an unknown code and their directories
  // do reach the walk.
  auto record = [](int32_t id, int32_t parent, const char16_t* name, bool directory) {
    tag_STOCKCLASSIFY_STRUCT r;
    r._Id = id;
    r._ParentId = parent;
    r._Name = name;
    r._IsDirectory = directory;
    r._StockId = directory ? 0 : Id(u"600000SH");
    return r;
  };
  // Directories 50 and 51 name each other as parent, so climbing from the entry's directory goes
  // 51, 50, 51 and on without reaching 0. Directory 53 is its own parent, the shortest possible
  // loop.
  Custom::AddRecordFromDb({record(50, 51, u"行业", true), record(51, 50, u"银行", true), record(52, 51, u"", false),
                           record(53, 53, u"概念", true), record(54, 53, u"", false)});
  std::vector<RecordPtr> boards;
  // Returning at all is part of the check. The loops do contain the names of board roots, but none
  // of them lies at the top level, so no board is flagged.
  EXPECT_EQ(Custom::Get_NeedSSJCBK(boards), 0u);
}

}  // namespace
