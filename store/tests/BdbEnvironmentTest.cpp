// The storage core's environment: where it lives, what opening and closing it do, what the
// tables do without it, the order of integer keys, how Berkeley DB's failures reach the
// callers, and what a writer killed in the middle of an update leaves.
#include <db_cxx.h>
#include <gtest/gtest.h>


#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "store/f10/StockDbF10.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/policy/StockDbPolicy.h"
#include "store/stat/StockDbHxtj.h"
#include "store/tests/BdbTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using bdb_test::BdbTest;
using bdb_test::DataDir;
using bdb_test::DataFile;
using bdb_test::DbAccess;
namespace fs = std::filesystem;

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

using Environment = BdbTest;

TEST_F(Environment, LivesInDataOfTheProgramFolderAndWritesOnlyTables) {
  DbEnv* first = DbAccess::pDbEnv;
  ASSERT_NE(first, nullptr);
  CStockDbBase::OpenDb();
  EXPECT_EQ(DbAccess::pDbEnv, first) << "a second open keeps the handle";

  const char* home = nullptr;
  first->get_home(&home);
  EXPECT_EQ(std::string(home), vt::test::HomeDir() + "/Data");

  // The first operation on a missing table creates it empty; the private environment
  // leaves no region files beside it, only its log.
  CStockDbFormula::Load();
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 0);
  std::set<std::string> files = FilesIn(DataDir());
  EXPECT_EQ(std::erase_if(files, [](const std::string& name) { return name.starts_with("log."); }), 1u);
  EXPECT_EQ(files, std::set<std::string>{"FormulaLib.dat"});

  CStockDbBase::CloseDb();
  EXPECT_EQ(DbAccess::pDbEnv, nullptr);
  CStockDbBase::CloseDb();  // nothing open: nothing to do
  EXPECT_EQ(DbAccess::pDbEnv, nullptr);
}

TEST_F(Environment, WithoutTheDataFolderOpeningFailsAndTablesDoNothing) {
  CStockDbBase::CloseDb();
  fs::remove_all(DataDir());
  EXPECT_THROW(CStockDbBase::OpenDb(), DbException);
  EXPECT_EQ(DbAccess::pDbEnv, nullptr);

  // With no environment every table operation finds no table, and every library write
  // answers false with its reason, so that its caller says it was not saved.
  const tag_STOCK_FORMULALIBRARY_STRUCT formula = bdb_test::SampleFormula(3030, u"MA");
  tag_POLICY_LIBRARY_STRUCT policy;
  tag_ZBHXTJ_LIBRARY_STRUCT statistic;
  const struct {
    const char* what;
    std::function<bool(CXStringT*)> write;
    const char16_t* table;
  } writes[] = {
      {"formula add", [&](CXStringT* why) { return CStockDbFormula::AddRecord(&formula, why); }, u"FormulaLib.dat"},
      {"formula import", [&](CXStringT* why) { return CStockDbFormula::AddRecords({&formula}, why); },
       u"FormulaLib.dat"},
      {"formula rewrite", [](CXStringT* why) { return CStockDbFormula::Save(why); }, u"FormulaLib.dat"},
      {"formula delete", [](CXStringT* why) { return CStockDbFormula::DeleteRecord(3030, why); }, u"FormulaLib.dat"},
      {"strategy add", [&](CXStringT* why) { return CStockDbPolicy::AddRecord(&policy, why); }, u"PolicyLib.dat"},
      {"strategy delete", [](CXStringT* why) { return CStockDbPolicy::DeleteRecord(1, why); }, u"PolicyLib.dat"},
      {"statistic add", [&](CXStringT* why) { return CStockDbHxtj::AddOrReplaceRecord(statistic, why); },
       u"Hxtj.dat"},
      {"statistic delete", [](CXStringT* why) { return CStockDbHxtj::DeleteRecord(u"统计", why); }, u"Hxtj.dat"},
  };
  for (const auto& write : writes) {
    CXStringT why;
    EXPECT_FALSE(write.write(&why)) << write.what;
    CXStringT expected;
    expected.Format(u"数据文件<%s>无法写入：数据文件夹没有能够打开。", write.table);
    EXPECT_EQ(why, expected) << write.what;
  }
  // The close names each library that could not be kept, once.
  EXPECT_EQ(CStockDbBase::FailedTables(), (std::vector<CXStringA>{"FormulaLib.dat", "Hxtj.dat", "PolicyLib.dat"}));
  CStockDbFormula::Load();
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 0);
  TAG_F10_STRUCT f10;
  EXPECT_FALSE(CStockDbF10::AddF10(&f10));
  EXPECT_FALSE(fs::exists(DataDir()));

  // The program creates the folder; then the environment opens. A whole rewrite of a
  // library puts its file level with memory again; a new start forgets the rest.
  fs::create_directories(DataDir());
  CStockDbBase::OpenDb();
  EXPECT_NE(DbAccess::pDbEnv, nullptr);
  EXPECT_TRUE(CStockDbFormula::Save());
  EXPECT_EQ(CStockDbBase::FailedTables(), (std::vector<CXStringA>{"Hxtj.dat", "PolicyLib.dat"}));
  CStockDbBase::Startup();
  EXPECT_TRUE(CStockDbBase::FailedTables().empty());
}

TEST_F(Environment, IntegerKeysAreVisitedInTheOrderOfTheirBytes) {
  for (int32_t id : {1, 256, 2}) {
    const tag_STOCK_FORMULALIBRARY_STRUCT record = bdb_test::Directory(id, u"D" + CXStringT(1, u'0' + id % 10));
    CStockDbFormula::AddRecord(&record);
  }
  const auto stored = bdb_test::TableContents("FormulaLib.dat");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].key, (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00}));  // 256
  EXPECT_EQ(stored[1].key, (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00}));
  EXPECT_EQ(stored[2].key, (std::vector<uint8_t>{0x02, 0x00, 0x00, 0x00}));
}

TEST_F(Environment, FailuresOfATableReachTheCaller) {
  // A table file that Berkeley DB cannot read.
  vt::test::WriteBytes(DataFile("FormulaLib.dat"), std::vector<uint8_t>(4096, 0x5A));
  EXPECT_THROW(CStockDbFormula::Load(), DbException);
  const tag_STOCK_FORMULALIBRARY_STRUCT record = bdb_test::Directory(3025, u"技术指标");
  EXPECT_FALSE(CStockDbFormula::AddRecord(&record)) << "a write answers the failure instead";
  // The environment stays usable for the other tables.
  TAG_F10_STRUCT f10;
  EXPECT_TRUE(CStockDbF10::AddF10(&f10));
}

constexpr size_t kValueBytes = 16000;

// One update of a whole table: `count` records, each a value that names the update.
void WriteGeneration(uint8_t generation, int count, const std::function<void(int written)>& after = {}) {
  const std::vector<uint8_t> bytes(kValueBytes, generation);
  CByteArchive value;
  value.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
  DbAccess::WithTableMap("Torn.dat", [&](Db* table) {
    for (int key = 0; key < count; ++key) {
      bdb_detail::PutValue(table, bdb_detail::IntKey(key), value);
      if (after) after(key + 1);
    }
  });
}

// The writer is killed once its update has written more than the environment's 4 MiB
// cache holds, so its pages have reached the file, and before the update is complete. The
// next open must find the table as the last complete update left it, every record whole.
// (Few large records: Berkeley DB runs slowly under ThreadSanitizer.)
TEST_F(Environment, AWriterKilledInTheMiddleOfAnUpdateLeavesTheLastCompleteTable) {
  constexpr int kRecords = 400;                                          // 6.4 MB
  constexpr int kKilledAfter = static_cast<int>(5 * 1024 * 1024 / kValueBytes) + 1;  // past the cache
  static_assert(kKilledAfter < kRecords);
  WriteGeneration(1, kRecords);
  CStockDbBase::CloseDb();

  ASSERT_TRUE(vt::test::KillForkedChildAtItsMark([](const std::function<void()>& mark) {
    CStockDbBase::OpenDb();
    WriteGeneration(2, kRecords, [&](int written) {
      if (written == kKilledAfter) mark();
    });
  })) << "the writer did not get past the cache";

  CStockDbBase::OpenDb();
  std::vector<bdb_test::StoredRecord> stored;
  ASSERT_NO_THROW(stored = bdb_test::TableContents("Torn.dat"));
  ASSERT_EQ(stored.size(), static_cast<size_t>(kRecords));
  const std::vector<uint8_t> old(kValueBytes, 1);
  for (const auto& record : stored) {
    ASSERT_TRUE(record.value == old) << "record " << record.key[0] + 256 * record.key[1] << " holds "
                                     << record.value.size() << " bytes of " << int(record.value.at(0));
  }
  // The table takes updates again.
  WriteGeneration(3, 1);
  EXPECT_EQ(bdb_test::TableContents("Torn.dat").front().value, std::vector<uint8_t>(kValueBytes, 3));
}

// Exit closes the environment, whose tables are then complete in their files, and keeps
// it closed until the layer starts again.
TEST_F(Environment, ExitClosesTheEnvironmentUntilTheLayerStartsAgain) {
  const tag_STOCK_FORMULALIBRARY_STRUCT record = bdb_test::Directory(3025, u"技术指标");
  ASSERT_TRUE(CStockDbFormula::AddRecord(&record));
  CStockDbBase::Exit();
  CStockDbBase::Exit();  // nothing left to close
  EXPECT_EQ(DbAccess::pDbEnv, nullptr);
  CStockDbBase::OpenDb();
  EXPECT_EQ(DbAccess::pDbEnv, nullptr) << "not started";
  const tag_STOCK_FORMULALIBRARY_STRUCT lost = bdb_test::Directory(3026, u"不会写入");
  CStockDbFormula::AddRecord(&lost);

  CStockDbBase::Startup();
  CStockDbBase::Startup();
  CStockDbBase::OpenDb();
  ASSERT_NE(DbAccess::pDbEnv, nullptr);
  CStockDbFormula::Load();
  EXPECT_TRUE(CFormulaLibraryMemoryDb::IsExistID(3025));
  EXPECT_FALSE(CFormulaLibraryMemoryDb::IsExistID(3026)) << "nothing is written while stopped";
}

// A set keeps one value per key; a multiset or multimap keeps every value put under a key.
TEST_F(Environment, SetAndMultiTablesDifferInDuplicateKeys) {
  struct Case {
    Db* (*open)(const CXStringA&);
    const char* name;
    size_t values;
  };
  const Case cases[] = {
      {&DbAccess::OpenTableSet, "Set.dat", 1},
      {&DbAccess::OpenTableMultiSet, "MultiSet.dat", 2},
      {&DbAccess::OpenTableMultiMap, "MultiMap.dat", 2},
  };
  for (const Case& c : cases) {
    const auto lock = DbAccess::LockTables();
    bdb_detail::CTableHandle table(c.open(c.name));
    ASSERT_TRUE(table) << c.name;
    DBTYPE type{};
    table.get()->get_type(&type);
    EXPECT_EQ(type, DB_BTREE) << c.name;
    CByteArchive first;
    first.Assign(reinterpret_cast<const uint8_t*>("a"), 1);
    CByteArchive second;
    second.Assign(reinterpret_cast<const uint8_t*>("b"), 1);
    bdb_detail::PutValue(table.get(), bdb_detail::IntKey(7), first);
    bdb_detail::PutValue(table.get(), bdb_detail::IntKey(7), second);
    std::vector<uint8_t> values;
    bdb_detail::ForEachValue(table.get(), [&](const uint8_t*, uint32_t, const uint8_t* v, uint32_t size) {
      values.insert(values.end(), v, v + size);
    });
    table.Close();
    EXPECT_EQ(values.size(), c.values) << c.name;
    EXPECT_EQ(values.back(), 'b') << c.name;
    EXPECT_TRUE(fs::exists(DataFile(c.name)));
  }
  CStockDbBase::CloseDb();
  const auto lock = DbAccess::LockTables();
  EXPECT_EQ(DbAccess::OpenTableSet("Set.dat"), nullptr) << "no environment, no table";
  EXPECT_EQ(DbAccess::OpenTableMultiMap("MultiMap.dat"), nullptr);
}

TEST(Unicode_To_UTF8, ConvertsUpToTheFirstZeroAndRefusesLoneSurrogates) {
  struct Case {
    CXStringT text;
    std::string utf8;
  };
  const Case cases[] = {
      {u"/opt/app/Data", "/opt/app/Data"},
      {u"数据", "\xE6\x95\xB0\xE6\x8D\xAE"},
      {CXStringT(u"ab\0cd", 5), "ab"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {CXStringT(1, char16_t(0xD800)) + u"x", ""},
      {u"x" + CXStringT(1, char16_t(0xDC00)), ""},
      {u"", ""},
  };
  for (const Case& c : cases) {
    const CXStringA utf8 = DbAccess::Unicode_To_UTF8(c.text);
    EXPECT_EQ(std::string(utf8.data(), utf8.size()), c.utf8);
  }
}

}  // namespace
