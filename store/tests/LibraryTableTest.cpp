// FormulaLib.dat and PolicyLib.dat against a real environment: records survive a restart
// byte for byte, the insert and delete rules, whole rewrites (and that a rewrite which
// fails part-way leaves the old table, and one whose folder cannot be flushed fails),
// single loads, and damaged values; the strategies and statistics that follow a renamed
// formula in memory and in their tables.
#include <db_cxx.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store/formulalib/FormulaReferences.h"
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

// A rename keeps the formula's id: every condition and statistic that holds (id, old name)
// takes the new name, in memory and in its table. One that holds the id under another name
// named a formula deleted before the id was handed on, and one of another id merely shares
// the name: both stay as they are. A table that cannot be written keeps that record's old
// name in memory as well, and says which record it was.
TEST_F(LibraryTables, ARenamedFormulaIsFollowedByWhatNamedItAndNothingElse) {
  const auto condition = [](int id, const char16_t* name) {
    tag_SEARCH_FORMULA_STRUCT c;
    c._FormulaId = id;
    c._FormulaName = name;
    return c;
  };
  const auto statistic = [](const char16_t* name, int id, const char16_t* formula) {
    tag_ZBHXTJ_LIBRARY_STRUCT s;
    s._Name = name;
    s._FormulaId = id;
    s._FormulaName = formula;
    s._Results[7].push_back({CAdvDateTime(2024, 6, 14), true, 2.5});
    return s;
  };
  const int dir = Policies::AddDirectory(0, u"我的策略", false);
  tag_POLICY_LIBRARY_STRUCT uses;
  uses._Name = u"用到";
  uses._Groups.resize(2);
  uses._Groups[0]._Conditions = {condition(3030, u"OLD"), condition(3030, u"GONE")};
  uses._Groups[1]._Conditions = {condition(3031, u"OLD"), condition(3030, u"OLD")};
  tag_POLICY_LIBRARY_STRUCT other;
  other._Name = u"无关";
  other._Groups.resize(1);
  other._Groups[0]._Conditions = {condition(3031, u"OLD")};
  Policies::AddPolicy(dir, uses);
  Policies::AddPolicy(dir, other);
  for (int id : {dir, uses._Id, other._Id}) CStockDbPolicy::AddRecord(Policies::GetRecordByID(id));
  for (const tag_ZBHXTJ_LIBRARY_STRUCT& s :
       {statistic(u"跟随", 3030, u"OLD"), statistic(u"已删", 3030, u"GONE"), statistic(u"同名", 3031, u"OLD")}) {
    CHXTJMemoryDb::AddOrReplaceRecord(s);
    CStockDbHxtj::AddOrReplaceRecord(s);
  }
  const HxtjRecordPtr heldBefore = CHXTJMemoryDb::GetRecord(u"跟随");

  const size_t renames = CFormulaReferences::RenameCount();
  EXPECT_EQ(CFormulaReferences::RenameFormula({3030, u"OLD", u"OLD"}).Strategies, 0) << "not a rename";
  const CFormulaReferences::Result result = CFormulaReferences::RenameFormula({3030, u"OLD", u"NEW"});
  EXPECT_TRUE(result.Ok()) << Utf16ToUtf8(result.Failures);
  EXPECT_EQ(result.Strategies, 1);
  EXPECT_EQ(result.Statistics, 1);
  EXPECT_EQ(CFormulaReferences::RenameCount(), renames + 1);
  EXPECT_EQ(heldBefore->_FormulaName, u"OLD") << "a definition handed out before stays as it was";

  tag_POLICY_LIBRARY_STRUCT usesNow = uses;
  usesNow._Groups[0]._Conditions[0]._FormulaName = u"NEW";
  usesNow._Groups[1]._Conditions[1]._FormulaName = u"NEW";
  tag_ZBHXTJ_LIBRARY_STRUCT followsNow = statistic(u"跟随", 3030, u"NEW");
  // Names first, for a readable failure; then the whole records, nothing else changed.
  const auto conditionNames = [](int id) {
    std::vector<std::u16string> names;
    for (const tag_GROUP_CONDITION_STRUCT& group : Policies::GetRecordByID(id)->_Groups) {
      for (const tag_SEARCH_FORMULA_STRUCT& c : group._Conditions) names.emplace_back(c._FormulaName.View());
    }
    return names;
  };
  const auto formulaOf = [](const char16_t* statistic) {
    return std::u16string(CHXTJMemoryDb::GetRecord(statistic)->_FormulaName.View());
  };
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_NE(Policies::GetRecordByID(uses._Id), nullptr);
    EXPECT_EQ(conditionNames(uses._Id), (std::vector<std::u16string>{u"NEW", u"GONE", u"OLD", u"NEW"}));
    EXPECT_EQ(conditionNames(other._Id), std::vector<std::u16string>{u"OLD"});
    EXPECT_EQ(formulaOf(u"跟随"), u"NEW");
    EXPECT_EQ(formulaOf(u"已删"), u"GONE");
    EXPECT_EQ(formulaOf(u"同名"), u"OLD");
    EXPECT_TRUE(*Policies::GetRecordByID(uses._Id) == usesNow);
    EXPECT_TRUE(*Policies::GetRecordByID(other._Id) == other);
    EXPECT_TRUE(*CHXTJMemoryDb::GetRecord(u"跟随") == followsNow);
  };
  check("in memory");
  Restart();
  CStockDbPolicy::Load();
  CStockDbHxtj::Load();
  check("in the tables");

  // A copy held outside the library (a strategy being edited) follows the renames logged
  // after it was taken, once.
  tag_POLICY_LIBRARY_STRUCT copy = other;
  copy._Groups[0]._Conditions.push_back(condition(3030, u"OLD"));
  size_t seen = renames;
  EXPECT_TRUE(CFormulaReferences::FollowRenames(copy, seen));
  EXPECT_EQ(seen, renames + 1);
  EXPECT_EQ(copy._Groups[0]._Conditions[0]._FormulaName, u"OLD");
  EXPECT_EQ(copy._Groups[0]._Conditions[1]._FormulaName, u"NEW");
  copy._Groups[0]._Conditions[1]._FormulaName = u"OLD";
  EXPECT_FALSE(CFormulaReferences::FollowRenames(copy, seen)) << "nothing new since";

  // Hxtj.dat cannot be written: the strategy follows, the statistic keeps its old name.
  fs::remove(DataFile("Hxtj.dat"));
  fs::create_directories(DataFile("Hxtj.dat") + "/blocked");
  const CFormulaReferences::Result failed = CFormulaReferences::RenameFormula({3030, u"NEW", u"NEWER"});
  fs::remove_all(DataFile("Hxtj.dat"));
  EXPECT_FALSE(failed.Ok());
  EXPECT_EQ(failed.Failures.rfind(u"横向统计<跟随>: ", 0), 0u) << Utf16ToUtf8(failed.Failures);
  EXPECT_EQ(failed.Strategies, 1);
  EXPECT_EQ(failed.Statistics, 0);
  EXPECT_EQ(CHXTJMemoryDb::GetRecord(u"跟随")->_FormulaName, u"NEW");
  EXPECT_EQ(Policies::GetRecordByID(uses._Id)->_Groups[1]._Conditions[1]._FormulaName, u"NEWER");

  // PolicyLib.dat cannot be written: the rename is told as a failure naming the strategy,
  // which keeps the name it had in memory and, once the table is back, after a restart too;
  // a statistic holding the same name follows.
  CHXTJMemoryDb::AddOrReplaceRecord(statistic(u"再跟", 3030, u"NEWER"));
  ASSERT_TRUE(CStockDbHxtj::AddOrReplaceRecord(statistic(u"再跟", 3030, u"NEWER")));
  fs::rename(DataFile("PolicyLib.dat"), DataFile("PolicyLib.dat.aside"));
  fs::create_directories(DataFile("PolicyLib.dat") + "/blocked");
  const CFormulaReferences::Result blocked = CFormulaReferences::RenameFormula({3030, u"NEWER", u"NEWEST"});
  fs::remove_all(DataFile("PolicyLib.dat"));
  fs::rename(DataFile("PolicyLib.dat.aside"), DataFile("PolicyLib.dat"));
  EXPECT_FALSE(blocked.Ok());
  EXPECT_EQ(blocked.Failures.rfind(u"策略<用到>: ", 0), 0u) << Utf16ToUtf8(blocked.Failures);
  EXPECT_EQ(blocked.Failures.find(u"横向统计"), CXStringT::npos) << Utf16ToUtf8(blocked.Failures);
  EXPECT_EQ(blocked.Strategies, 0);
  EXPECT_EQ(blocked.Statistics, 1);
  const auto keptOldName = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_NE(Policies::GetRecordByID(uses._Id), nullptr);
    EXPECT_EQ(conditionNames(uses._Id), (std::vector<std::u16string>{u"NEWER", u"GONE", u"OLD", u"NEWER"}));
    EXPECT_EQ(formulaOf(u"再跟"), u"NEWEST");
  };
  keptOldName("in memory");
  Restart();
  CStockDbPolicy::Load();
  CStockDbHxtj::Load();
  keptOldName("after a restart");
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
