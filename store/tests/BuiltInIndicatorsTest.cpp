// The classic indicators a library without indicators starts with, compiled by the real
// compiler, in their groups, and the list of classic indicators new indicator windows take.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "formula/compiler/Reckoner.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/FormulaLimitManagerMemoryDb.h"
#include "store/tests/BdbTestSupport.h"

namespace builtin_indicators_test {

using Record = tag_STOCK_FORMULALIBRARY_STRUCT;

// Equals the names in the groups table of the first test: 7+2+4+3+3+3+3+4+2+2+1+1 = 35. The size
// expectations in the other tests build on it, so an added indicator changes both places.
constexpr int kIndicatorCount = 35;

// The formula library is static state that outlives a test, so it is emptied before and after each
// one; records left behind would change the sizes and, if one were an indicator, stop the built-in
// ones from being added.
class BuiltInIndicators : public testing::Test {
 protected:
  void SetUp() override { CFormulaLibraryMemoryDb::Clear(); }
  void TearDown() override { CFormulaLibraryMemoryDb::Clear(); }

  // The vector goes in holding a stray 42, so an exact match of the result, even with an empty
  // list, also shows that the call drops what the vector held.
  static std::vector<int> ClassicIds() {
    std::vector<int> ids{42};
    CFormulaLimitManagerMemoryDb::GetDynamicFormulaWndDefaultSwitchClassicFormulaIDVector(ids);
    return ids;
  }
  static int Id(const char16_t* name) { return CFormulaLibraryMemoryDb::GetIDByName(name); }
  // Goes from name to id to record to parent directory without null checks, so the formula and its
  // directory must exist; the test asserts the record first.
  static const CXStringT& ParentName(const char16_t* name) {
    return CFormulaLibraryMemoryDb::GetRecordByID(CFormulaLibraryMemoryDb::GetRecordByID(Id(name))->_ParentId)->_Name;
  }
};

// Compiles like the real compiler but refuses KDJ.
bool CompileAllButKdj(FORMULA_TYPE type, const char16_t* name, const char16_t* source, MACHINE_TYPE& machine,
                      CXStringT& error) {
  // Wrapping the name compares the text; two bare char16_t pointers would compare addresses.
  if (CXStringT(name) == u"KDJ") {
    error = u"refused";
    return false;
  }
  return CReckoner::StartCompile(type, name, source, machine, error);
}

TEST_F(BuiltInIndicators, AnEmptyLibraryGetsTheTreeAndTheClassicIndicatorsInTheirGroups) {
  const std::vector<int> changed = CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile);

  // Everything the library now holds is handed back for the table.
  EXPECT_EQ(static_cast<int>(changed.size()), CFormulaLibraryMemoryDb::Size());
  // 32 directories of the tree plus 35 indicators, 67 records.
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 32 + kIndicatorCount);

  struct Expected {
    const char16_t* name;
    bool vice;
    const char16_t* directory;
  };
  for (const Expected& e : {Expected{u"MA", false, u"趋向指标"}, Expected{u"BOLL", false, u"压力支撑指标"},
                            Expected{u"VOL", true, u"成交量指标"}, Expected{u"MACD", true, u"趋向指标"},
                            Expected{u"KDJ", true, u"超买超卖指标"}, Expected{u"RSI", true, u"超买超卖指标"},
                            Expected{u"SAR", false, u"压力支撑指标"}, Expected{u"QR", true, u"强弱指标"}}) {
    // Prints the first letter as its character code followed by the vice flag, which is enough to
    // tell the samples apart: MA gives 77 with false, MACD 77 with true.
    SCOPED_TRACE(testing::Message() << static_cast<int>(e.name[0]) << e.vice);
    const FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetFormulaByName(e.name);
    // Has to be an ASSERT: the lines below dereference the record.
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(CFormulaLibraryMemoryDb::IsJsfxFormula(record->_Id));
    EXPECT_TRUE(record->_IsSystem);
    EXPECT_EQ(record->_IsVice, e.vice);
    EXPECT_TRUE(std::all_of(std::begin(record->_PeriodEnabled), std::end(record->_PeriodEnabled),
                            [](bool on) { return on; }));
    EXPECT_FALSE(record->_Machine.Code.empty());
    EXPECT_FALSE(record->_Pysm.empty());
    EXPECT_EQ(ParentName(e.name), e.directory);
    EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(record->_ParentId), FORMULA_TYPE_INDICATOR)
        << "the formula editor keeps it an indicator when it stores it again";
    // The compiled parameters are the ones the source declares.
    const auto input = std::count_if(record->_Machine.Variables.begin(), record->_Machine.Variables.end(),
                                     [](const auto& entry) { return entry.second.IsInput; });
    EXPECT_GE(input, 1);
  }

  // Every group of classic indicators holds its own; the house's series and the catch-alls
  // start empty.
  const std::pair<const char16_t*, std::vector<std::u16string>> groups[] = {
      {u"趋向指标", {u"MA", u"MACD", u"DMI", u"DMA", u"TRIX", u"EXPMA", u"ASI"}},
      {u"反趋向指标", {u"BIAS", u"WR"}},
      {u"能量指标", {u"PSY", u"VR", u"BRAR", u"CR"}},
      {u"压力支撑指标", {u"BOLL", u"SAR", u"ENE"}},
      {u"大盘指标", {u"ADL", u"ADR", u"OBOS"}},
      {u"成交量指标", {u"VOL", u"OBV", u"EMV"}},
      {u"超买超卖指标", {u"KDJ", u"RSI", u"CCI"}},
      {u"摆动指标", {u"ROC", u"MTM", u"OSC", u"DPO"}},
      {u"统计指标", {u"ATR", u"MASS"}},
      {u"多空势力对比指标", {u"BBI", u"DKX"}},
      {u"特色指标", {}},
      {u"强弱指标", {u"QR"}},
      {u"分时指标", {u"LB"}},
      {u"鬼系指标", {}},
      {u"龙系指标", {}},
      {u"神系指标", {}},
      {u"其它", {}},
      {u"相关性公式", {}},
  };
  FormulaPtrVector directories;
  CFormulaLibraryMemoryDb::GetAllDirectory(Id(u"技术指标"), directories);
  // Stops the test on a different count, since the loop uses the same index for directories and
  // groups. The directories must also come in the table's order.
  ASSERT_EQ(directories.size(), std::size(groups));
  int placed = 0;
  for (size_t i = 0; i < directories.size(); ++i) {
    EXPECT_EQ(directories[i]->_Name, groups[i].first);
    FormulaPtrVector formulas;
    CFormulaLibraryMemoryDb::GetAllFormula(directories[i]->_Id, formulas);
    std::vector<std::u16string> names;
    for (FormulaRecordPtr f : formulas) names.emplace_back(f->_Name.begin(), f->_Name.end());
    EXPECT_EQ(names, groups[i].second) << i;
    placed += static_cast<int>(names.size());
  }
  // Ties the constant to the table: a name added to one but not the other fails here.
  EXPECT_EQ(placed, kIndicatorCount);

  // The charts' bars offer the classic ones in common use: MA leads the main-chart list.
  FormulaPtrVector main;
  CFormulaLibraryMemoryDb::GetUserfulMainJsfxFormula(7, main);
  std::vector<std::u16string> mainNames;
  for (FormulaRecordPtr f : main) mainNames.emplace_back(f->_Name.begin(), f->_Name.end());
  // The order is part of the expectation and is not that of the groups, where EXPMA comes before
  // BOLL.
  EXPECT_EQ(mainNames, (std::vector<std::u16string>{u"MA", u"BOLL", u"EXPMA", u"SAR"}));
  FormulaPtrVector vice;
  CFormulaLibraryMemoryDb::GetUserfulViceJsfxFormula(7, vice);
  // With the 4 main-chart ones this makes 23 of the 35; the other 12 are in the library but not
  // offered here.
  EXPECT_EQ(vice.size(), 19u);
  EXPECT_EQ(ClassicIds(), (std::vector<int>{Id(u"MACD"), Id(u"KDJ"), Id(u"RSI"), Id(u"VOL"), Id(u"BOLL"), Id(u"WR"),
                                            Id(u"DMI")}));

  // A second call finds indicators and changes nothing.
  EXPECT_TRUE(CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile).empty());
  // Catches records that were added without being reported in the returned list.
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 32 + kIndicatorCount);
}

TEST_F(BuiltInIndicators, ALibraryWithAnIndicatorIsLeftAlone) {
  CFormulaLibraryMemoryDb::AddRecord(bdb_test::Directory(3025, u"技术指标"));
  CFormulaLibraryMemoryDb::AddRecord(bdb_test::SampleFormula(3026, u"MYMA", 3025));
  EXPECT_TRUE(CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile).empty());
  // One indicator is enough to hold everything back: neither the rest of the tree nor any built-in
  // formula joins the two records.
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 2);
  // MYMA is an indicator, but its name is not a classic one, so the list comes back empty.
  EXPECT_TRUE(ClassicIds().empty());
}

// Directories without indicators: the tree stays, the indicator group is typed, what does
// not compile and what would take a name in use are left out.
TEST_F(BuiltInIndicators, AnExistingTreeIsTypedAndRefusedIndicatorsAreLeftOut) {
  CFormulaLibraryMemoryDb::InitLibrary();
  const int group = Id(u"技术指标");
  const int conditions = Id(u"条件选股");
  Record wr = bdb_test::SampleFormula(CFormulaLibraryMemoryDb::NewID(), u"WR", conditions);
  // SampleFormula makes an indicator. Without this change of type the library would already hold
  // one, and AddBuiltInIndicators would add nothing, as in the test above.
  wr._FormulaType = FORMULA_TYPE_CONDITION;
  CFormulaLibraryMemoryDb::AddRecord(wr);
  // NewID is asked again only after WR has been stored, so that it can take that record into
  // account.
  Record boll = bdb_test::SampleFormula(CFormulaLibraryMemoryDb::NewID(), u"BOLL", conditions);
  boll._FormulaType = FORMULA_TYPE_CONDITION;
  CFormulaLibraryMemoryDb::AddRecord(boll);

  const std::vector<int> changed = CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CompileAllButKdj);

  EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaByName(u"KDJ"), nullptr);
  EXPECT_FALSE(CFormulaLibraryMemoryDb::IsJsfxFormula(Id(u"BOLL"))) << "the condition formula keeps its name";
  // 32 directories, the 2 condition formulas and 35 - 3 indicators: 66 records.
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 32 + 2 + kIndicatorCount - 3);
  // The typed group and its 18 sub-directories, then every indicator but WR, BOLL and KDJ.
  EXPECT_EQ(changed.size(), 1u + 18u + kIndicatorCount - 3u);
  // The group existed before the call, so it is reported because its type changed. The other 13
  // directories and the two condition formulas are not in the count of 51.
  EXPECT_NE(std::find(changed.begin(), changed.end(), group), changed.end());
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(group), FORMULA_TYPE_INDICATOR);
  // Typing stays within the indicator group; a neighbouring top group keeps no type.
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(conditions), FORMULA_TYPE_NONE);
  // Only technical indicators are classic ones.
  EXPECT_EQ(ClassicIds(), (std::vector<int>{Id(u"MACD"), Id(u"RSI"), Id(u"VOL"), Id(u"DMI")}));
}

}  // namespace builtin_indicators_test
