// The formula library in memory: ids, the name rules, storing formulas under directories
// (with the refusal at the root), the lists, the keyboard search and the default tree.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/MessageBox.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/tests/BdbTestSupport.h"

namespace {

using Record = tag_STOCK_FORMULALIBRARY_STRUCT;

// The library is reached through static functions, so its records outlive a test. Clearing them
// before and after each test makes ids start again at 3025 and keeps one test's names from
// colliding with another's. The tests fill the store either raw, through AddRecord, or through
// AddDirectory and AddFormulaScript, which apply the numbering, name and parent rules.
class FormulaLibrary : public testing::Test {
 protected:
  void SetUp() override { CFormulaLibraryMemoryDb::Clear(); }
  void TearDown() override { CFormulaLibraryMemoryDb::Clear(); }

  // Reduces a result list to its ids in list order, so one comparison checks both which records
  // were found and how they are sorted.
  static std::vector<int> Ids(const FormulaPtrVector& records) {
    std::vector<int> ids;
    for (FormulaRecordPtr record : records) ids.push_back(record->_Id);
    return ids;
  }
  // A technical indicator stored as it stands.
  static void Indicator(int id, const CXStringT& name, const CXStringT& pysm = u"", bool vice = false,
                        bool userful = true) {
    Record record = bdb_test::SampleFormula(id, name);
    // The initials are set by hand because AddRecord does not go through the step that derives
    // them from the name; a search test can thus choose them freely.
    record._Pysm = pysm;
    record._IsVice = vice;
    record._IsUserful = userful;
    CFormulaLibraryMemoryDb::AddRecord(record);
  }
};

TEST_F(FormulaLibrary, IdsOfAnEmptyStoreAndAfterDeletes) {
  EXPECT_EQ(CFormulaLibraryMemoryDb::NewID(), 3025);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetMaxID(), 3024);
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 0);
  // Id 0 stands for the root: it exists and counts as a directory, yet has no record, so a caller
  // that passes the existence check can still get a null record for it.
  EXPECT_TRUE(CFormulaLibraryMemoryDb::IsExistID(0));
  EXPECT_TRUE(CFormulaLibraryMemoryDb::IsDirectory(0));
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(0), nullptr);
  EXPECT_FALSE(CFormulaLibraryMemoryDb::IsDirectory(4000)) << "an id without a record";

  CFormulaLibraryMemoryDb::AddRecord(bdb_test::Directory(3025, u"A"));
  CFormulaLibraryMemoryDb::AddRecord(bdb_test::Directory(3100, u"B"));
  // The next id is the highest stored id plus one, not the first gap: 3100 gives 3101 although
  // 3026 is free. Once 3100 is deleted the highest is 3025 and the next is 3026.
  EXPECT_EQ(CFormulaLibraryMemoryDb::NewID(), 3101);
  EXPECT_TRUE(CFormulaLibraryMemoryDb::Delete(3100));
  EXPECT_FALSE(CFormulaLibraryMemoryDb::Delete(3100));
  EXPECT_EQ(CFormulaLibraryMemoryDb::NewID(), 3026);

  // The loader's insert keeps the record an id already has.
  CFormulaLibraryMemoryDb::AddRecord(bdb_test::Directory(3025, u"other"));
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(3025)->_Name, u"A");
}

// Past the last id of the formula commands the freed ids are used again; with all of them
// taken no new record can be numbered: refused, logged, nothing stored.
TEST_F(FormulaLibrary, NewIdsReuseFreedOnesPastTheLastAndRunOut) {
  CFormulaLibraryMemoryDb::AddRecord(bdb_test::Directory(13024, u"次"));
  EXPECT_EQ(CFormulaLibraryMemoryDb::NewID(), 13025);
  CFormulaLibraryMemoryDb::AddRecord(bdb_test::Directory(INT_MAX, u"末"));
  // With INT_MAX stored, highest plus one would overflow, so numbering turns to the lowest free id
  // from 3025 on.
  EXPECT_EQ(CFormulaLibraryMemoryDb::NewID(), 3025);
  // Fills the whole range for new ids, 3025 to 13025, which is 10001 ids. 13024 is skipped because
  // it is already stored.
  for (int id = 3025; id <= 13025; ++id) {
    if (id != 13024) CFormulaLibraryMemoryDb::AddRecord(bdb_test::Directory(id, u"满"));
  }
  EXPECT_EQ(CFormulaLibraryMemoryDb::NewID(), -1);
  // INT_MAX is a stored directory and the name is unused, so the missing id is the one reason left
  // for the -1.
  EXPECT_EQ(CFormulaLibraryMemoryDb::AddDirectory(INT_MAX, u"新目录", FORMULA_TYPE_NONE, false), -1);
  Record formula = bdb_test::SampleFormula(5000, u"新公式");
  // No record has id 20000, so the formula counts as new and needs a number; the id the caller
  // brings is not used as it is.
  formula._Id = 20000;
  EXPECT_EQ(CFormulaLibraryMemoryDb::AddFormulaScript(INT_MAX, formula), -1);
  // 10001 ids in the range plus INT_MAX make 10002, so neither refused call left a record behind.
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 10002);
  EXPECT_NE(vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt").find(u"公式库的编号已经用完"),
            std::u16string::npos);

  // A stored record is still replaced: that needs no new id.
  formula._Id = 5000;
  EXPECT_EQ(CFormulaLibraryMemoryDb::AddFormulaScript(INT_MAX, formula), 5000);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(5000)->_Name, u"新公式");
}

TEST_F(FormulaLibrary, DirectoriesRefuseNamesInUseAndInheritTheirParentsType) {
  const int top = CFormulaLibraryMemoryDb::AddDirectory(0, u"技术指标", FORMULA_TYPE_INDICATOR, true);
  const int sub = CFormulaLibraryMemoryDb::AddDirectory(top, u"趋向指标", FORMULA_TYPE_NONE, false);
  // The name check covers the whole tree, not just the siblings: the name is used at the root and
  // is refused two levels further down.
  EXPECT_EQ(CFormulaLibraryMemoryDb::AddDirectory(sub, u"技术指标", FORMULA_TYPE_NONE, false), -1);
  EXPECT_EQ(CFormulaLibraryMemoryDb::NewID(), sub + 1) << "a refused directory takes no id";

  const Record* dir = CFormulaLibraryMemoryDb::GetRecordByID(sub);
  ASSERT_NE(dir, nullptr);
  // The directory was added with FORMULA_TYPE_NONE; the type stored is the one of its parent.
  EXPECT_EQ(dir->_FormulaType, FORMULA_TYPE_INDICATOR);
  EXPECT_TRUE(dir->_IsDirectory && dir->_IsVice);
  EXPECT_FALSE(dir->_IsSystem);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(sub), FORMULA_TYPE_INDICATOR);
  // Under the root there is no parent record to inherit from, so the type given is kept.
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(CFormulaLibraryMemoryDb::AddDirectory(0, u"其它", FORMULA_TYPE_NONE, false))->_FormulaType, FORMULA_TYPE_NONE);
  // A subdirectory is enough to make a directory non-empty; no formula is needed.
  EXPECT_FALSE(CFormulaLibraryMemoryDb::IsEmptyDir(top));
  EXPECT_TRUE(CFormulaLibraryMemoryDb::IsEmptyDir(sub));
}

TEST_F(FormulaLibrary, AddFormulaScriptStoresNewAndReplacesStoredFormulas) {
  const int dir = CFormulaLibraryMemoryDb::AddDirectory(0, u"技术指标", FORMULA_TYPE_INDICATOR, true);
  const int other = CFormulaLibraryMemoryDb::AddDirectory(0, u"条件选股", FORMULA_TYPE_CONDITION, true);

  Record formula = bdb_test::SampleFormula(-1, u"均线", 0);
  // Cleared so that the type checked below can only come from the directory the formula is added
  // to.
  formula._FormulaType = FORMULA_TYPE_NONE;
  const int id = CFormulaLibraryMemoryDb::AddFormulaScript(dir, formula);
  EXPECT_EQ(id, other + 1);
  // The formula is passed by reference and filled in: id, parent, type and initials are written
  // back, so the caller's copy equals the stored record afterwards.
  EXPECT_EQ(formula._Id, id);
  EXPECT_EQ(formula._ParentId, dir);
  EXPECT_EQ(formula._FormulaType, FORMULA_TYPE_INDICATOR);
  EXPECT_EQ(formula._Pysm, u"JX");
  EXPECT_EQ(*CFormulaLibraryMemoryDb::GetRecordByID(id), formula);

  // The same id under another parent: overwritten in place, keeping the record's own
  // parent and taking the type of the parent given.
  const Record* stored = CFormulaLibraryMemoryDb::GetRecordByID(id);
  formula._Description = u"changed";
  EXPECT_EQ(CFormulaLibraryMemoryDb::AddFormulaScript(other, formula), id);
  // A replacement has to write into the existing record. Removing and inserting it again would
  // leave pointers held in result lists dangling.
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(id), stored) << "pointers stay valid";
  EXPECT_EQ(stored->_Description, u"changed");
  EXPECT_EQ(stored->_ParentId, dir);
  EXPECT_EQ(stored->_FormulaType, FORMULA_TYPE_CONDITION);
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 3);
}

TEST_F(FormulaLibrary, AddFormulaScriptRefusesTheRootWithItsMessage) {
  CMessageBoxRecorder boxes;
  Record formula = bdb_test::SampleFormula(-1, u"均线", 0);
  EXPECT_EQ(CFormulaLibraryMemoryDb::AddFormulaScript(0, formula), -1);
  // A parent id without a record is treated like the root, with the same refusal and a message box
  // of its own, hence two requests below.
  EXPECT_EQ(CFormulaLibraryMemoryDb::AddFormulaScript(4000, formula), -1) << "a parent without a record";
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 0);
  EXPECT_EQ(formula._Pysm, u"JX") << "the initials are filled before the refusal";
  const auto requests = boxes.Requests();
  // Stops the test here on a wrong count, since the lines below index into the list.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].owner, HWND{0});
  EXPECT_EQ(requests[0].text, u"错误：不允许在根目录下创建公式");
  EXPECT_EQ(requests[0].caption, u"错误提示");
  EXPECT_EQ(requests[0].type, MB_OK);
}

TEST_F(FormulaLibrary, NameLookupsFindTheEarliestRecordOfTheName) {
  CFormulaLibraryMemoryDb::AddRecord(bdb_test::Directory(3030, u"KDJ"));
  Indicator(3026, u"KDJ");
  Indicator(3040, u"MACD");
  // Earliest means first to take the name, not lowest id: 3030 was added before 3026 and wins.
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetIDByName(u"KDJ"), 3030);
  // The lookup takes the first record of the name and then checks its kind. It does not go on to
  // the formula 3026 behind the directory.
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaByName(u"KDJ"), nullptr) << "the earlier record is a directory";
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetDirectoryByName(u"KDJ")->_Id, 3030);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetIDByName(u"kdj"), -1) << "case matters";
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaByName(u"MACD")->_Id, 3040);

  // A rename re-derives the initials; the new name may be one in use.
  CFormulaLibraryMemoryDb::ChangeFormulaName(u"MACD", u"均线");
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(3040)->_Pysm, u"JX");
  EXPECT_FALSE(CFormulaLibraryMemoryDb::IsExistName(u"MACD"));
  CFormulaLibraryMemoryDb::ChangeFormulaName(u"KDJ", u"X");
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(3030)->_Name, u"KDJ") << "directories keep their names";
  // A record that takes a name in use comes after the one that had it.
  Indicator(3020, u"ABC");
  CFormulaLibraryMemoryDb::ChangeFormulaName(u"ABC", u"均线");
  // The renamed record has the lower id, 3020, but took the name later, so 3040 is still the one
  // found.
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetIDByName(u"均线"), 3040);

  const CXStringT* name = nullptr;
  // When the id has no record the pointer is left untouched, so callers must test the result
  // before using it.
  EXPECT_FALSE(CFormulaLibraryMemoryDb::GetNameByID(1, name));
  EXPECT_EQ(name, nullptr);
  ASSERT_TRUE(CFormulaLibraryMemoryDb::GetNameByID(3040, name));
  EXPECT_EQ(*name, u"均线");
}

TEST_F(FormulaLibrary, KeyboardSearchPutsNameMatchesFirstByPosition) {
  Indicator(3030, u"SKD", u"SKD");
  Indicator(3031, u"随机KD", u"SJKD");
  Indicator(3032, u"快速", u"KSKD");  // initials only
  Indicator(3033, u"KDJ", u"KDJ");
  Indicator(3034, u"MACD", u"MACD");
  Record condition = bdb_test::SampleFormula(3035, u"KD选股");
  condition._FormulaType = FORMULA_TYPE_CONDITION;
  CFormulaLibraryMemoryDb::AddRecord(condition);

  CXStringT input = u"kd";
  FormulaPtrVector found;
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaVectorFromInput(input, found), 4u);
  EXPECT_EQ(input, u"KD");
  // The input is upper-cased in place first. "KD" is at position 0 in KDJ, 1 in SKD and 2 in 随机KD;
  // 快速 matches by initials only and comes last. MACD does not contain it, and KD选股 is left out
  // because it is a condition, not an indicator.
  EXPECT_EQ(Ids(found), (std::vector<int>{3033, 3030, 3031, 3032}));

  CXStringT empty;
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaVectorFromInput(empty, found), 5u) << "every indicator at position 0";
}

TEST_F(FormulaLibrary, ChartListsFilterByPlaceAndPeriod) {
  Indicator(3040, u"BOLL");
  Indicator(3041, u"ma", u"", false);
  Indicator(3042, u"云帆天衡线");
  Indicator(3043, u"VOL", u"", true);
  Indicator(3044, u"OBV", u"", true, false);
  Record dayOnly = bdb_test::SampleFormula(3045, u"DAY");
  // Starts from no period at all, so that index 7 is the only one this formula is offered for.
  for (bool& flag : dayOnly._PeriodEnabled) flag = false;
  dayOnly._PeriodEnabled[7] = true;
  dayOnly._IsVice = true;
  CFormulaLibraryMemoryDb::AddRecord(dayOnly);

  FormulaPtrVector list;
  CFormulaLibraryMemoryDb::GetUserfulMainJsfxFormula(7, list);
  // This list has its own order: BOLL was added first and has the lowest id, yet comes last.
  // GetMainFormula below returns the same three by ascending id.
  EXPECT_EQ(Ids(list), (std::vector<int>{3041, 3042, 3040}));
  CFormulaLibraryMemoryDb::GetUserfulViceJsfxFormula(7, list);
  // 3044 is missing because it is not marked userful. The list is reused between calls, and each
  // call replaces its contents.
  EXPECT_EQ(Ids(list), (std::vector<int>{3043, 3045}));
  CFormulaLibraryMemoryDb::GetUserfulViceJsfxFormula(8, list);
  EXPECT_EQ(Ids(list), (std::vector<int>{3043}));
  // There are thirteen period flags, 0 to 12, so 13 is the first index out of range; it yields an
  // empty list instead of a read past the array.
  CFormulaLibraryMemoryDb::GetUserfulViceJsfxFormula(13, list);
  EXPECT_TRUE(list.empty()) << "no such period";

  CFormulaLibraryMemoryDb::SetFormulaUserful(3044, true);
  EXPECT_TRUE(CFormulaLibraryMemoryDb::GetFormulaUserful(3044));
  CFormulaLibraryMemoryDb::GetAllUserfulJsfxFormula(list);
  // The six are 3040 to 3045, now that 3044 is switched on. Periods play no part here: DAY counts
  // although it has just one.
  EXPECT_EQ(list.size(), 6u);
  CFormulaLibraryMemoryDb::GetMainFormula(list);
  EXPECT_EQ(Ids(list), (std::vector<int>{3040, 3041, 3042}));
  EXPECT_TRUE(CFormulaLibraryMemoryDb::IsJsfxFormula(3040));
  EXPECT_FALSE(CFormulaLibraryMemoryDb::IsTradeFormula(3040));
}

TEST_F(FormulaLibrary, InitLibraryBuildsTheDefaultTree) {
  CFormulaLibraryMemoryDb::AddRecord(bdb_test::SampleFormula(5000, u"old"));
  CFormulaLibraryMemoryDb::InitLibrary();
  // Ids 3025 to 3056 without a gap make 32 records. Numbering begins at 3025 only because the old
  // records are dropped first; with 5000 still stored it would go on at 5001.
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 32);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(5000), nullptr);
  // The ids follow from the order in which the directories are created, so inserting or moving one
  // in the default tree shifts those after it.
  const std::pair<const char16_t*, int> expected[] = {
      {u"技术指标", 3025},     {u"趋向指标", 3026},     {u"相关性公式", 3043}, {u"条件选股", 3044},
      {u"指标条件选股", 3045}, {u"形态特征选股", 3049}, {u"五彩K线", 3050},    {u"K线模式", 3051},
      {u"反转K线模式", 3054},  {u"交易系统", 3055},     {u"组合条件", 3056},   {u"其它", 3042},
  };
  for (const auto& [name, id] : expected) EXPECT_EQ(CFormulaLibraryMemoryDb::GetIDByName(name), id) << ToUtf8(CXStringT(name));
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(3042)->_ParentId, 3025) << "the one \"其它\" sits under \"技术指标\"";
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(3056)->_ParentId, 3055);
  FormulaPtrVector all;
  CFormulaLibraryMemoryDb::GetAll(all);
  for (FormulaRecordPtr record : all) {
    EXPECT_TRUE(record->_IsDirectory);
    EXPECT_FALSE(record->_IsSystem);
    EXPECT_EQ(record->_FormulaType, FORMULA_TYPE_NONE);
  }
  FormulaPtrVector top;
  CFormulaLibraryMemoryDb::GetAllDirectory(0, top);
  // Only direct children of the root are listed; 3026, which lies deeper, is not among them.
  EXPECT_EQ(Ids(top), (std::vector<int>{3025, 3044, 3050, 3055}));
}

}  // namespace
