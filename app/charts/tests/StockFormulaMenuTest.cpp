// The formula pop-up menus: the library tree filtered by chart kind, common use and the
// minute chart, directories without a match left out, the intraday start at "技术指标", and
// the trade system menu.
#include <gtest/gtest.h>

#include <string>

#include "app/charts/StockFormulaMenu.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace formulamenu_test {

using namespace engine_test;

// The menu as text: items "text", pop-ups "text{...}", separators "-", joined by "|".
std::u16string FormulaMenuDump(HMENU menu) {
  // Recurses once per pop-up level, so the nesting of braces mirrors the nesting of menus. An
  // empty menu gives an empty string, which is how a load without matches shows up in the expected
  // dumps.
  std::u16string out;
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (!out.empty()) out += u"|";
    // Zeroed anew for each item, so an item without text can't show the previous one's; a text
    // over 299 characters would be cut.
    char16_t text[300] = {};
    ::GetMenuString(menu, static_cast<UINT>(i), text, 300, MF_BYPOSITION);
    // Tested before the id, because a pop-up has no command id of its own and would otherwise be
    // dumped as a plain item.
    if (HMENU sub = ::GetSubMenu(menu, i)) {
      out += std::u16string(text) + u"{" + FormulaMenuDump(sub) + u"}";
    } else if (::GetMenuItemID(menu, i) == 0) {
      out += u"-";
    } else {
      out += text;
    }
  }
  return out;
}

// Adds one indicator formula under the given directory (0 is the root) and returns its new id, the
// one menu items carry as command. vice true makes it a sub-chart formula, false a main-chart one;
// minute false keeps it out of the intraday menus.
int FormulaMenuAdd(int parent, const char16_t* name, const char16_t* description, bool vice, bool common,
                   bool minute = true) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = CFormulaLibraryMemoryDb::NewID();
  record._ParentId = parent;
  record._Name = name;
  record._Description = description;
  record._IsDirectory = false;
  record._IsVice = vice;
  record._IsUserful = common;
  record._PeriodEnabled[KLINE_TYPE_FENSHI] = minute;
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  CFormulaLibraryMemoryDb::AddRecord(record);
  return record._Id;
}

// Builds a small library in which each formula differs in chart kind, common use, minute
// permission or depth, so that a filter that fails changes at least one expected dump.
class StockFormulaMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    CFormulaLibraryMemoryDb::Clear();
    ma = FormulaMenuAdd(0, u"MA", u"均线", false, true);
    technical = CFormulaLibraryMemoryDb::AddDirectory(0, u"技术指标", FORMULA_TYPE_INDICATOR, true);
    kdj = FormulaMenuAdd(technical, u"KDJ", u"随机指标", true, true);
    // Neither common nor allowed on the minute chart: only the full K-line sub-chart menu may list
    // it.
    FormulaMenuAdd(technical, u"VOLX", u"量", true, false, false);
    const int trend = CFormulaLibraryMemoryDb::AddDirectory(technical, u"趋势", FORMULA_TYPE_INDICATOR, true);
    // The empty description still leaves its brackets in the menu text, "DMI<>".
    FormulaMenuAdd(trend, u"DMI", u"", true, false);
    const int deep = CFormulaLibraryMemoryDb::AddDirectory(technical, u"叠加", FORMULA_TYPE_INDICATOR, true);
    const int deeper = CFormulaLibraryMemoryDb::AddDirectory(deep, u"更深", FORMULA_TYPE_INDICATOR, true);
    // The only main-chart formula below "技术指标", three directories down: the search for a match has
    // to go through "叠加" and "更深", which hold no formula directly.
    FormulaMenuAdd(deeper, u"BOLL", u"布林线", false, false);
    // Holds nothing, so its name must turn up in no dump.
    CFormulaLibraryMemoryDb::AddDirectory(technical, u"空目录", FORMULA_TYPE_INDICATOR, true);
    const int coloured = CFormulaLibraryMemoryDb::AddDirectory(0, u"五彩K线", FORMULA_TYPE_COLORK, true);
    FormulaMenuAdd(coloured, u"CK1", u"十字星", false, false);
    trading = CFormulaLibraryMemoryDb::AddDirectory(0, u"交易系统", FORMULA_TYPE_TRADE, true);
  }
  void TearDown() override { CDataCacheEngine::Stop(); }

  int ma = -1, technical = -1, kdj = -1, trading = -1;
};

TEST_F(StockFormulaMenuTest, TreesListMatchingFormulasAndOnlyDirectoriesHoldingThem) {
  struct Case {
    const char* name;
    int (CStockFormulaMenu::*load)(int);
    int mode;
    const char16_t* dump;
  };
  const Case cases[] = {
      {"all sub-chart, K-line", &CStockFormulaMenu::LoadAllSubFormulas, 1,
       u"技术指标{KDJ<随机指标>|VOLX<量>|趋势{DMI<>}}"},
      {"common sub-chart, K-line", &CStockFormulaMenu::LoadCommonSubFormulas, 1, u"技术指标{KDJ<随机指标>}"},
      {"all sub-chart, intraday", &CStockFormulaMenu::LoadAllSubFormulas, 2, u"KDJ<随机指标>|趋势{DMI<>}"},
      {"all main-chart, K-line", &CStockFormulaMenu::LoadAllMainFormulas, 1,
       u"MA<均线>|技术指标{叠加{更深{BOLL<布林线>}}}|五彩K线{CK1<十字星>}"},
      {"common main-chart, K-line", &CStockFormulaMenu::LoadCommonMainFormulas, 1, u"MA<均线>"},
      {"all main-chart, intraday", &CStockFormulaMenu::LoadAllMainFormulas, 2, u"叠加{更深{BOLL<布林线>}}"},
      {"common main-chart, intraday", &CStockFormulaMenu::LoadCommonMainFormulas, 2, u""},
      {"coloured K-lines", &CStockFormulaMenu::LoadColouredKFormulas, 1, u"CK1<十字星>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStockFormulaMenu menu;
    const int count = (menu.*c.load)(c.mode);
    EXPECT_EQ(FormulaMenuDump(menu.GetSafeHmenu()), std::u16string(c.dump));
    // The returned count covers top-level entries only: the full main-chart K-line menu gives 3,
    // however much its two pop-ups hold.
    EXPECT_EQ(count, ::GetMenuItemCount(menu.GetSafeHmenu()));
  }
  // Items carry the formula id as their command; a new load replaces the old contents.
  CStockFormulaMenu menu;
  menu.LoadAllSubFormulas(2);
  EXPECT_EQ(menu.GetMenuItemID(0), static_cast<UINT>(kdj));
  menu.LoadCommonMainFormulas(1);
  // One entry, not three: the two of the intraday load before are gone.
  EXPECT_EQ(menu.GetMenuItemCount(), 1u);
  EXPECT_EQ(menu.GetMenuItemID(0), static_cast<UINT>(ma));
}

TEST_F(StockFormulaMenuTest, WithoutTheNamedDirectoriesTheMenusStayEmpty) {
  // Drops the fixture's directories too, leaving two formulas directly under the root. The
  // intraday and coloured menus start from a named directory and so find nothing, while the K-line
  // sub-chart menu starts at the root and still finds KDJ.
  CFormulaLibraryMemoryDb::Clear();
  FormulaMenuAdd(0, u"KDJ", u"随机指标", true, true);
  FormulaMenuAdd(0, u"MA", u"均线", false, true);
  CStockFormulaMenu menu;
  EXPECT_EQ(menu.LoadAllSubFormulas(2), 0);
  EXPECT_EQ(menu.LoadAllMainFormulas(2), 0);
  EXPECT_EQ(menu.LoadColouredKFormulas(1), 0);
  EXPECT_EQ(menu.LoadAllSubFormulas(1), 1);
  // The trade menu always offers the remote trade model.
  EXPECT_EQ(menu.LoadTradeSystemMenu(1), 1);
  EXPECT_EQ(FormulaMenuDump(menu.GetSafeHmenu()), u"岭峰测算交易模型");
  EXPECT_EQ(menu.GetMenuItemID(0), kTradeModelCommand);
}

TEST_F(StockFormulaMenuTest, ADirectoryAmongItsOwnAncestorsIsNotEnteredAgain) {
  // A damaged library: "技术指标" and "回环" hold each other.
  CFormulaLibraryMemoryDb::Clear();
  tag_STOCK_FORMULALIBRARY_STRUCT looped;
  looped._Id = 4000;
  looped._ParentId = 4001;
  looped._Name = u"技术指标";
  CFormulaLibraryMemoryDb::AddRecord(looped);
  tag_STOCK_FORMULALIBRARY_STRUCT back;
  back._Id = 4001;
  back._ParentId = 4000;
  back._Name = u"回环";
  CFormulaLibraryMemoryDb::AddRecord(back);
  // A third directory below the loop, not part of it: 4000 and 4001 hold each other, and 4001 also
  // holds 4002. RSI in it shows that stopping at the repeated ancestor doesn't cut off its
  // siblings.
  looped._Id = 4002;
  looped._ParentId = 4001;
  looped._Name = u"下层";
  CFormulaLibraryMemoryDb::AddRecord(looped);
  FormulaMenuAdd(4000, u"KDJ", u"随机指标", true, false);
  FormulaMenuAdd(4002, u"RSI", u"", true, false);
  CStockFormulaMenu menu;
  EXPECT_EQ(menu.LoadAllSubFormulas(2), 2);
  EXPECT_EQ(FormulaMenuDump(menu.GetSafeHmenu()), u"KDJ<随机指标>|回环{下层{RSI<>}}");
  // Both formulas are sub-chart ones, so a search for main-chart formulas finds no early match and
  // must still come to an end within the loop.
  EXPECT_FALSE(CStockFormulaMenu::HasMatchingFormula(4000, 2, false, false));
}

TEST_F(StockFormulaMenuTest, TheTradeMenuListsTradingFormulasAndTheReportWhileOneIsUsed) {
  CStockFormulaMenu menu;
  EXPECT_EQ(menu.LoadTradeSystemMenu(1), 1);  // an empty "交易系统"
  EXPECT_EQ(FormulaMenuDump(menu.GetSafeHmenu()), u"岭峰测算交易模型");

  const int ts = AddFormula(u"TS", u"IF CLOSE()>OPEN() THEN BUY(); ELSE SELL();", FORMULA_TYPE_TRADE);
  tag_STOCK_FORMULALIBRARY_STRUCT record = *CFormulaLibraryMemoryDb::GetRecordByID(ts);
  record._ParentId = trading;
  record._IsVice = false;
  record._Description = u"交易";
  // Getting the same id back shows that the existing formula was moved under "交易系统", not added a
  // second time.
  ASSERT_EQ(CFormulaLibraryMemoryDb::AddFormulaScript(trading, record), ts);
  EXPECT_EQ(menu.LoadTradeSystemMenu(1), 2);
  EXPECT_EQ(FormulaMenuDump(menu.GetSafeHmenu()), u"岭峰测算交易模型|公式交易系统{TS<交易>}");

  MakeKLineFolders();
  std::vector<double> closes;
  for (int i = 0; i < 60; ++i) closes.push_back(10 + (i % 4));
  const int stock = AddStock(u"600010", "SH", 1, DayBars(CAdvDateTime(2024, 3, 1), closes));
  CDataCacheEngine::SelectStock(stock, false, false);
  auto cache = CDataCacheEngine::GetSelectedCache();
  ASSERT_NE(cache, nullptr);
  // The report entry depends on the selected stock's cache using a trade formula, so a stock has
  // to be selected before this.
  cache->SetTradeFormulaID(ts);
  ASSERT_TRUE(cache->IsUseTradeNow());
  EXPECT_EQ(menu.LoadTradeSystemMenu(1), 4);
  EXPECT_EQ(FormulaMenuDump(menu.GetSafeHmenu()), u"岭峰测算交易模型|公式交易系统{TS<交易>}|-|交易模型分析报告");
  // Position 3, since the separator takes up position 2 and is counted in the 4 as well.
  EXPECT_EQ(menu.GetMenuItemID(3), kTradeModelReportCommand);
}

}  // namespace formulamenu_test
