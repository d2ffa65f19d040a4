// FormulaLib.dat and PolicyLib.dat against a real environment: records survive a restart
// byte for byte, the insert and delete rules, whole rewrites (and that a rewrite which
// fails part-way leaves the old table, and one whose folder cannot be flushed fails),
// single loads, and damaged values.
#include <db_cxx.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "store/formulalib/StockDbFormula.h"
#include "store/policy/StockDbPolicy.h"
#include "store/stat/StockDbHxtj.h"
#include "store/tests/BdbTestSupport.h"
#include "store/tests/FileSizeLimit.h"
#include "store/tests/TestRecords.h"
#include "testsupport/FolderSyncFailure.h"

namespace {

using bdb_test::BdbTest;
using bdb_test::DataFile;
using bdb_test::DbAccess;
using store_test::ImageOf;
using Bytes = std::vector<uint8_t>;
using Formulas = CFormulaLibraryMemoryDb;
using Policies = CPolicyLibraryMemoryDb;
namespace fs = std::filesystem;

// Every record of the formula library as id -> image.
std::map<int, Bytes> FormulaImages() {
  FormulaPtrVector all;
  Formulas::GetAll(all);
  std::map<int, Bytes> images;
  for (FormulaRecordPtr record : all) images[record->_Id] = ImageOf(*record);
  return images;
}

std::map<int, Bytes> PolicyImages() {
  PolicyPtrVector all;
  Policies::GetAll(all);
  std::map<int, Bytes> images;
  for (PolicyRecordPtr record : all) images[record->_Id] = ImageOf(*record);
  return images;
}

void PutRaw(const char* table, int32_t key, const Bytes& value) {
  const auto lock = DbAccess::LockTables();
  bdb_detail::CTableHandle handle(DbAccess::OpenTableMap(table));
  CByteArchive bytes;
  bytes.Assign(value.data(), static_cast<uint32_t>(value.size()));
  bdb_detail::PutValue(handle.get(), bdb_detail::IntKey(key), bytes);
  handle.Close();
}

// The default tree and two formulas, as the formula manager would have stored them.
void FillFormulaLibrary() {
  Formulas::InitLibrary();
  tag_STOCK_FORMULALIBRARY_STRUCT ma = bdb_test::SampleFormula(-1, u"MA");
  Formulas::AddFormulaScript(3026, ma);
  tag_STOCK_FORMULALIBRARY_STRUCT boll = bdb_test::SampleFormula(-1, u"BOLL");
  boll._IsEncrypted = true;
  boll._Machine.Strings.push_back(u"第二");
  Formulas::AddFormulaScript(3026, boll);
}

using LibraryTables = BdbTest;

TEST_F(LibraryTables, FormulasSurviveARestartByteForByte) {
  FillFormulaLibrary();
  FormulaPtrVector all;
  Formulas::GetAll(all);
  for (FormulaRecordPtr record : all) CStockDbFormula::AddRecord(record);
  const std::map<int, Bytes> before = FormulaImages();
  ASSERT_EQ(before.size(), 34u);

  Restart();
  CStockDbFormula::Load();
  EXPECT_EQ(FormulaImages(), before);
  EXPECT_EQ(Formulas::GetFormulaByName(u"MA")->_Machine, bdb_test::SampleMachine());

  // Loading again adds nothing; a record the library holds keeps its contents.
  Formulas::SetFormulaUserful(3025, true);
  CStockDbFormula::Load();
  EXPECT_EQ(Formulas::Size(), 34);
  EXPECT_TRUE(Formulas::GetFormulaUserful(3025));
}

TEST_F(LibraryTables, RecordsAreInsertedReplacedAndDeletedByTheirIds) {
  tag_STOCK_FORMULALIBRARY_STRUCT record = bdb_test::SampleFormula(3030, u"MA");
  CStockDbFormula::AddRecord(&record);
  record._Description = u"second";
  CStockDbFormula::SaveRecord(&record);
  const tag_STOCK_FORMULALIBRARY_STRUCT other = bdb_test::Directory(3025, u"技术指标");
  CStockDbFormula::AddRecord(&other);
  CStockDbFormula::DeleteRecord(4444);  // not stored: nothing changes

  const auto stored = bdb_test::TableContents("FormulaLib.dat");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].value, ImageOf(record)) << "one record under the id, holding the new value";

  CStockDbFormula::DeleteRecord(3030);
  CStockDbFormula::Load();
  EXPECT_EQ(Formulas::Size(), 1);
  EXPECT_TRUE(Formulas::IsDirectory(3025));
}

TEST_F(LibraryTables, SaveRewritesTheWholeTable) {
  FillFormulaLibrary();
  CStockDbFormula::Save();
  Formulas::Delete(3056);
  CStockDbFormula::Save();
  const std::map<int, Bytes> saved = FormulaImages();

  Restart();
  CStockDbFormula::Load();
  EXPECT_EQ(FormulaImages(), saved);
  EXPECT_EQ(bdb_test::TableContents("FormulaLib.dat").size(), 33u) << "each record once";

  Formulas::Clear();
  CStockDbFormula::Save();
  EXPECT_TRUE(bdb_test::TableContents("FormulaLib.dat").empty());
  EXPECT_FALSE(fs::exists(DataFile("FormulaLib.dat.new")));
}

TEST_F(LibraryTables, ASaveThatFailsPartWayLeavesTheOldTable) {
  FillFormulaLibrary();
  CStockDbFormula::Save();
  const std::map<int, Bytes> saved = FormulaImages();

  // The new table cannot be written beside the old one.
  fs::create_directories(DataFile("FormulaLib.dat.new") + "/blocked");
  Formulas::Clear();
  CXStringT why;
  EXPECT_FALSE(CStockDbFormula::Save(&why));
  EXPECT_NE(why.find(u"FormulaLib.dat"), CXStringT::npos) << ToUtf8(why);
  CStockDbFormula::Load();
  EXPECT_EQ(FormulaImages(), saved);

  // What a save that crashed while writing left beside the table is cleared by the next.
  fs::remove_all(DataFile("FormulaLib.dat.new"));
  vt::test::WriteBytes(DataFile("FormulaLib.dat.new"), Bytes(100, 0xEE));
  Formulas::Delete(3025);
  CStockDbFormula::Save();
  Restart();
  CStockDbFormula::Load();
  EXPECT_EQ(Formulas::Size(), 33);
  EXPECT_FALSE(Formulas::IsExistID(3025));
}

// The rewritten table is in place, but until its folder is on disk a power loss may bring
// the old one back: the save must not pass for durable.
TEST_F(LibraryTables, ARewriteWhoseFolderCannotBeFlushedFails) {
  FillFormulaLibrary();
  CStockDbFormula::Save();
  Formulas::Delete(3025);
  {
    vt::test::CFolderSyncFailure failing;
    EXPECT_FALSE(CStockDbFormula::Save());
  }
  EXPECT_FALSE(fs::exists(DataFile("FormulaLib.dat.new")));
  Restart();
  CStockDbFormula::Load();
  EXPECT_FALSE(Formulas::IsExistID(3025)) << "the rename itself went through";
}

TEST_F(LibraryTables, LoadSingleFormulaTakesOnlyAStoredFormula) {
  const tag_STOCK_FORMULALIBRARY_STRUCT dir = bdb_test::Directory(3025, u"技术指标");
  const tag_STOCK_FORMULALIBRARY_STRUCT ma = bdb_test::SampleFormula(3030, u"MA");
  CStockDbFormula::AddRecord(&dir);
  CStockDbFormula::AddRecord(&ma);
  CStockDbFormula::LoadSingleFormula(3025);
  CStockDbFormula::LoadSingleFormula(9999);
  EXPECT_EQ(Formulas::Size(), 0);
  CStockDbFormula::LoadSingleFormula(3030);
  EXPECT_EQ(Formulas::Size(), 1);
  EXPECT_EQ(*Formulas::GetRecordByID(3030), ma);
}

TEST_F(LibraryTables, ValuesThatDoNotDecodeAreSkipped) {
  const tag_STOCK_FORMULALIBRARY_STRUCT ma = bdb_test::SampleFormula(3030, u"MA");
  CStockDbFormula::AddRecord(&ma);
  Bytes cut = ImageOf(ma);
  cut.erase(cut.begin(), cut.begin() + 10);
  PutRaw("FormulaLib.dat", 3031, cut);
  PutRaw("FormulaLib.dat", 3032, Bytes{});
  PutRaw("PolicyLib.dat", 13026, Bytes{1, 2, 3});

  CStockDbFormula::Load();
  EXPECT_EQ(Formulas::Size(), 1);
  CStockDbFormula::LoadSingleFormula(3031);
  EXPECT_EQ(Formulas::Size(), 1);
  CStockDbPolicy::Load();
  EXPECT_EQ(Policies::Size(), 0);
}

TEST_F(LibraryTables, StrategiesRoundTripThroughTheirTable) {
  const int dir = Policies::AddDirectory(0, u"我的策略", false);
  tag_POLICY_LIBRARY_STRUCT strategy;
  strategy._Name = u"放量突破";
  strategy._ClassifyDirIds = {51, 52};
  strategy._SearchResultDirs = {u"结果一"};
  tag_GROUP_CONDITION_STRUCT group;
  group._MatchMode = 1;
  group._BackFrom = 5;
  tag_SEARCH_FORMULA_STRUCT condition;
  condition._FormulaId = 3030;
  condition._FormulaName = u"MA";
  condition._FormulaType = 1;
  condition._Params = {{u"N", 0, 10.0}};
  condition._CompareOp = 3;
  condition._Right._UseLine = false;
  condition._Right._Value = 12.5f;
  group._Conditions = {condition, condition};
  strategy._Groups = {group};
  Policies::AddPolicy(dir, strategy);
  CStockDbPolicy::AddRecord(Policies::GetRecordByID(dir));
  CStockDbPolicy::AddRecord(&strategy);
  const tag_POLICY_LIBRARY_STRUCT gone = strategy;

  Restart();
  CStockDbPolicy::Load();
  ASSERT_EQ(Policies::Size(), 2);
  tag_POLICY_LIBRARY_STRUCT expected = gone;
  expected._SearchResultDirs.clear();  // not persisted
  EXPECT_EQ(*Policies::GetRecordByID(gone._Id), expected);

  // The whole table follows the library; a deleted record leaves it.
  Policies::SetPolicyUserful(gone._Id, true);
  CStockDbPolicy::Save();
  CStockDbPolicy::DeleteRecord(dir);
  const std::map<int, Bytes> images = PolicyImages();
  Restart();
  CStockDbPolicy::Load();
  EXPECT_EQ(Policies::Size(), 1);
  EXPECT_EQ(PolicyImages().at(gone._Id), images.at(gone._Id));
  EXPECT_TRUE(Policies::GetFormulaUserful(gone._Id));
}

}  // namespace

namespace {

std::vector<bdb_test::StoredRecord> Stored(const char* table) { return bdb_test::TableContents(table); }

// A disk that takes no more bytes: every write of the three libraries answers false with
// a reason the user can read, leaves its table as it was, and the environment takes the
// next write once the disk has room again.
TEST_F(LibraryTables, WritesOnAFullDiskAnswerFalseWithTheirReasonAndLeaveTheTables) {
  FillFormulaLibrary();
  ASSERT_TRUE(CStockDbFormula::Save());
  tag_POLICY_LIBRARY_STRUCT strategy;
  strategy._Id = 13030;
  strategy._Name = u"放量突破";
  ASSERT_TRUE(CStockDbPolicy::AddRecord(&strategy));
  tag_ZBHXTJ_LIBRARY_STRUCT statistic;
  statistic._Name = u"涨幅均值";
  ASSERT_TRUE(CStockDbHxtj::AddOrReplaceRecord(statistic));
  const auto formulas = Stored("FormulaLib.dat");
  const auto policies = Stored("PolicyLib.dat");
  const auto statistics = Stored("Hxtj.dat");

  tag_STOCK_FORMULALIBRARY_STRUCT big = bdb_test::SampleFormula(3100, u"BIG");
  big._Source = CXStringT(std::u16string(64 * 1024, u'x'));
  tag_POLICY_LIBRARY_STRUCT changed = strategy;
  changed._Name = CXStringT(std::u16string(64 * 1024, u'y'));
  tag_ZBHXTJ_LIBRARY_STRUCT wide = statistic;
  wide._Comment = CXStringT(std::u16string(64 * 1024, u'z'));
  const std::function<bool(CXStringT*)> writes[] = {
      [&](CXStringT* why) { return CStockDbFormula::AddRecord(&big, why); },
      [&](CXStringT* why) { return CStockDbFormula::SaveRecord(&big, why); },
      [&](CXStringT* why) { return CStockDbFormula::DeleteRecord(3025, why); },
      [&](CXStringT* why) { return CStockDbFormula::Save(why); },
      [&](CXStringT* why) { return CStockDbPolicy::AddRecord(&changed, why); },
      [&](CXStringT* why) { return CStockDbPolicy::DeleteRecord(13030, why); },
      [&](CXStringT* why) { return CStockDbPolicy::Save(why); },
      [&](CXStringT* why) { return CStockDbHxtj::AddOrReplaceRecord(wide, why); },
      [&](CXStringT* why) { return CStockDbHxtj::DeleteRecord(u"涨幅均值", why); },
  };
  int index = 0;
  for (const auto& write : writes) {
    CXStringT why;
    bool written = true;
    {
      FileSizeLimit full(1);
      EXPECT_NO_THROW(written = write(&why)) << "write " << index;
    }
    EXPECT_FALSE(written) << "write " << index;
    EXPECT_EQ(why.find(u"数据文件<"), 0u) << "write " << index << ": " << ToUtf8(why);
    EXPECT_NE(why.find(u"文件超过了允许的大小"), CXStringT::npos) << "write " << index << ": " << ToUtf8(why);
    ++index;
  }
  EXPECT_EQ(Stored("FormulaLib.dat").size(), formulas.size());
  EXPECT_TRUE(Stored("FormulaLib.dat").front().value == formulas.front().value);
  EXPECT_EQ(Stored("PolicyLib.dat").front().value, policies.front().value);
  EXPECT_EQ(Stored("Hxtj.dat").front().value, statistics.front().value);

  // Room again: the same environment takes the writes, and they survive a restart.
  CXStringT why;
  EXPECT_TRUE(CStockDbFormula::AddRecord(&big, &why)) << ToUtf8(why);
  EXPECT_TRUE(CStockDbPolicy::AddRecord(&changed, &why)) << ToUtf8(why);
  EXPECT_TRUE(CStockDbHxtj::DeleteRecord(u"涨幅均值", &why)) << ToUtf8(why);
  Restart();
  CStockDbFormula::Load();
  CStockDbPolicy::Load();
  CStockDbHxtj::Load();
  EXPECT_TRUE(Formulas::IsExistID(3100));
  ASSERT_NE(Policies::GetRecordByID(13030), nullptr);
  EXPECT_EQ(Policies::GetRecordByID(13030)->_Name, changed._Name);
  EXPECT_FALSE(CHXTJMemoryDb::ExistName(u"涨幅均值"));
}

}  // namespace
