// The classic indicators a library without indicators starts with, compiled by the real
// compiler, and the list of classic indicators new indicator windows take.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "formula/compiler/Reckoner.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/FormulaLimitManagerMemoryDb.h"
#include "store/tests/BdbTestSupport.h"

namespace builtin_indicators_test {

using Record = tag_STOCK_FORMULALIBRARY_STRUCT;

class BuiltInIndicators : public testing::Test {
 protected:
  void SetUp() override { CFormulaLibraryMemoryDb::Clear(); }
  void TearDown() override { CFormulaLibraryMemoryDb::Clear(); }

  static std::vector<int> ClassicIds() {
    std::vector<int> ids{42};
    CFormulaLimitManagerMemoryDb::GetDynamicFormulaWndDefaultSwitchClassicFormulaIDVector(ids);
    return ids;
  }
  static int Id(const char16_t* name) { return CFormulaLibraryMemoryDb::GetIDByName(name); }
  static const CXStringT& ParentName(const char16_t* name) {
    return CFormulaLibraryMemoryDb::GetRecordByID(CFormulaLibraryMemoryDb::GetRecordByID(Id(name))->_ParentId)->_Name;
  }
};

// Compiles like the real compiler but refuses KDJ.
bool CompileAllButKdj(FORMULA_TYPE type, const char16_t* name, const char16_t* source, MACHINE_TYPE& machine,
                      CXStringT& error) {
  if (CXStringT(name) == u"KDJ") {
    error = u"refused";
    return false;
  }
  return CReckoner::StartCompile(type, name, source, machine, error);
}

TEST_F(BuiltInIndicators, AnEmptyLibraryGetsTheTreeAndSixCompiledIndicators) {
  const std::vector<int> changed = CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile);

  // Everything the library now holds is handed back for the table.
  EXPECT_EQ(static_cast<int>(changed.size()), CFormulaLibraryMemoryDb::Size());
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 32 + 6);

  struct Expected {
    const char16_t* name;
    bool vice;
    const char16_t* directory;
  };
  for (const Expected& e : {Expected{u"MA", false, u"趋向指标"}, Expected{u"BOLL", false, u"压力支撑指标"},
                            Expected{u"VOL", true, u"成交量指标"}, Expected{u"MACD", true, u"趋向指标"},
                            Expected{u"KDJ", true, u"超买超卖指标"}, Expected{u"RSI", true, u"超买超卖指标"}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(e.name[0]) << e.vice);
    const FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetFormulaByName(e.name);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(CFormulaLibraryMemoryDb::IsJsfxFormula(record->_Id));
    EXPECT_TRUE(record->_IsUserful);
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
    EXPECT_GE(input, 2);
  }

  // The charts find them: MA leads the main-chart list of a day chart.
  FormulaPtrVector main;
  CFormulaLibraryMemoryDb::GetUserfulMainJsfxFormula(7, main);
  ASSERT_EQ(main.size(), 2u);
  EXPECT_EQ(main[0]->_Name, u"MA");
  FormulaPtrVector vice;
  CFormulaLibraryMemoryDb::GetUserfulViceJsfxFormula(7, vice);
  EXPECT_EQ(vice.size(), 4u);
  EXPECT_EQ(ClassicIds(), (std::vector<int>{Id(u"MACD"), Id(u"KDJ"), Id(u"RSI"), Id(u"VOL"), Id(u"BOLL")}));

  // A second call finds indicators and changes nothing.
  EXPECT_TRUE(CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile).empty());
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 32 + 6);
}

TEST_F(BuiltInIndicators, ALibraryWithAnIndicatorIsLeftAlone) {
  CFormulaLibraryMemoryDb::AddRecord(bdb_test::Directory(3025, u"技术指标"));
  CFormulaLibraryMemoryDb::AddRecord(bdb_test::SampleFormula(3026, u"MYMA", 3025));
  EXPECT_TRUE(CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile).empty());
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 2);
  EXPECT_TRUE(ClassicIds().empty());
}

// Directories without indicators: the tree stays, the indicator group is typed, what does
// not compile and what would take a name in use are left out.
TEST_F(BuiltInIndicators, AnExistingTreeIsTypedAndRefusedIndicatorsAreLeftOut) {
  CFormulaLibraryMemoryDb::InitLibrary();
  const int group = Id(u"技术指标");
  const int conditions = Id(u"条件选股");
  Record wr = bdb_test::SampleFormula(CFormulaLibraryMemoryDb::NewID(), u"WR", conditions);
  wr._FormulaType = FORMULA_TYPE_CONDITION;
  CFormulaLibraryMemoryDb::AddRecord(wr);
  Record boll = bdb_test::SampleFormula(CFormulaLibraryMemoryDb::NewID(), u"BOLL", conditions);
  boll._FormulaType = FORMULA_TYPE_CONDITION;
  CFormulaLibraryMemoryDb::AddRecord(boll);

  const std::vector<int> changed = CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CompileAllButKdj);

  EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaByName(u"KDJ"), nullptr);
  EXPECT_FALSE(CFormulaLibraryMemoryDb::IsJsfxFormula(Id(u"BOLL"))) << "the condition formula keeps its name";
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), 32 + 2 + 4);
  // The typed group and its 18 sub-directories, then MA, VOL, MACD, RSI.
  EXPECT_EQ(changed.size(), 1u + 18u + 4u);
  EXPECT_NE(std::find(changed.begin(), changed.end(), group), changed.end());
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(group), FORMULA_TYPE_INDICATOR);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(conditions), FORMULA_TYPE_NONE);
  // Only technical indicators are classic ones.
  EXPECT_EQ(ClassicIds(), (std::vector<int>{Id(u"MACD"), Id(u"RSI"), Id(u"VOL")}));
}

}  // namespace builtin_indicators_test
