// The start-up tables against the values they must hold, and what InitStartupTables sets up.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "app/shell/startup/StartupTables.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Messages.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

// Checks the start-up tables against literal copies written out here, entry by entry and in order,
// so a deliberate change to a table has to be made in both places. The three table tests read the
// arrays straight from their accessor functions, with no call to InitStartupTables. The last test
// runs that initialisation and checks what it leaves for the whole process: registered window
// messages, a font, a window type, the GDI+ token and the log path.
struct ColumnRow {
  int width;
  const char16_t* title;
  int format;
};

// The size assertion guards the indexing below. Being fatal, it returns from this helper but not
// from the calling test, which goes on with its next table.
void ExpectColumns(const std::vector<tag_LISTCOLUMN_STRUCT>& table, const std::vector<ColumnRow>& expected) {
  ASSERT_EQ(table.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].width, expected[i].width);
    EXPECT_EQ(table[i].title, CXStringT(expected[i].title));
    EXPECT_EQ(table[i].format, expected[i].format);
  }
}

int TotalWidth(const std::vector<tag_LISTCOLUMN_STRUCT>& table) {
  return std::accumulate(table.begin(), table.end(), 0, [](int sum, const auto& c) { return sum + c.width; });
}

}  // namespace

TEST(StartupTables, ListColumnLayouts) {
  ExpectColumns(BkjcListColumnArray(), {{20, u"", 38}, {120, u"板块名称", 36}, {60, u"涨幅%", 37},
                                        {70, u"成交量", 37}, {80, u"成交额", 37}, {60, u"换手率%", 37},
                                        {70, u"领涨股", 37}, {30, u"涨数", 37}, {30, u"跌数", 37},
                                        {30, u"家数", 37}, {60, u"总手比%", 37}, {60, u"金额比%", 37}});
  ExpectColumns(PanelCustomStockColumnArray(),
                {{20, u"", 38}, {80, u"股票名称", 36}, {60, u"现价", 37}, {70, u"涨幅%", 37},
                 {60, u"昨收", 37}, {60, u"今开", 37}, {50, u"最高", 37}, {50, u"最低", 37},
                 {70, u"总手", 37}, {80, u"总额", 37}, {60, u"现手", 37}, {60, u"换手率%", 37}});
  // The totals follow from the widths above (20+120+60+70+80+60+70+30+30+30+60+60 = 690), so a
  // changed width means a changed total as well.
  EXPECT_EQ(TotalWidth(BkjcListColumnArray()), 690);
  EXPECT_EQ(TotalWidth(PanelCustomStockColumnArray()), 720);
}

TEST(StartupTables, F10TabsFormulaTypesAndSystemTemplates) {
  const char16_t* const tabs[] = {u"最新提示", u"公司概况", u"财务分析", u"股东研究", u"股本股改", u"风险因素",
                                  u"公司报道", u"行业分析", u"公司大事", u"港澳分析", u"经营分析", u"主力追踪",
                                  u"分红扩股", u"高层治理", u"业内点评", u"关联个股"};
  // Fatal because the loop runs to a fixed 16 and would read past the end of a shorter table.
  ASSERT_EQ(F10TabArray().size(), 16u);
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(F10TabArray()[i].title, CXStringT(tabs[i]));
    // Command ids follow the tab position: 最新提示 is 10000 and 关联个股, at index 15, is 10015. A tab
    // inserted in the middle would shift the id of each one after it.
    EXPECT_EQ(F10TabArray()[i].commandId, 10000 + static_cast<int>(i));
  }

  // Index 0 holds an empty name, so the real types start at 1: 技术分析类型 is 1 and 五彩K线类型 is 4.
  EXPECT_EQ(FormulaTypeNameArray(), (std::vector<CXStringT>{u"", u"技术分析类型", u"条件选股类型",
                                                            u"交易系统类型", u"五彩K线类型"}));

  ASSERT_EQ(SystemTemplateArray().size(), 2u);
  const tag_SYSTEMTEMPLATE_STRUCT& classic = SystemTemplateArray()[0];
  const tag_SYSTEMTEMPLATE_STRUCT& risk = SystemTemplateArray()[1];
  EXPECT_EQ(classic.displayName, CXStringT(u"经典看盘"));
  EXPECT_EQ(classic.templateName, CXStringT(u"系统经典看盘方案"));
  EXPECT_EQ(classic.iconId, 228);
  EXPECT_EQ(classic.commandId, 32201);
  EXPECT_EQ(risk.displayName, CXStringT(u"风控解盘"));
  EXPECT_EQ(risk.templateName, CXStringT(u"风控看盘方案"));
  EXPECT_EQ(risk.iconId, 227);
  EXPECT_EQ(risk.commandId, 32202);
}

// Codes are compared as text, so a leading zero matters: "3" is 15分钟线 (1079) while "03" is 上证领先
// (1109). Codes are unique but commands are not: "61" and "81" both give 1230, so a command cannot
// be traced back to one code.
TEST(StartupTables, KeyboardWizardShortcutCommands) {
  const struct {
    const char16_t* code;
    const char16_t* name;
    int command;
  } expected[] = {
      {u"0", u"Tick图", 1076},         {u"1", u"1分钟线", 1077},        {u"2", u"5分钟线", 1078},
      {u"3", u"15分钟线", 1079},       {u"4", u"30分钟线", 1080},       {u"5", u"60分钟线", 1081},
      {u"6", u"日线", 1082},           {u"7", u"周线", 1083},           {u"8", u"月线", 1084},
      {u"10", u"个股信息F10", 1068},   {u"11", u"季线", 1085},          {u"12", u"半年线", 1086},
      {u"13", u"年线", 1087},          {u"03", u"上证领先", 1109},      {u"04", u"深证领先", 1110},
      {u"06", u"自选股", 1113},        {u"60", u"深沪A涨幅排名", 1229}, {u"61", u"沪A涨幅排名", 1230},
      {u"62", u"沪B涨幅排名", 1231},   {u"63", u"深A涨幅排名", 1232},   {u"64", u"深B涨幅排名", 1233},
      {u"65", u"沪债涨幅排名", 1234},  {u"66", u"深债涨幅排名", 1235},  {u"80", u"综合排名", 1236},
      {u"81", u"沪A涨幅排名", 1230},   {u"82", u"沪B涨幅排名", 1231},   {u"83", u"深A涨幅排名", 1232},
      {u"84", u"深B涨幅排名", 1233},   {u"85", u"沪债涨幅排名", 1234},  {u"86", u"深债涨幅排名", 1235},
  };
  const auto& table = KeyInputShortcutCommandArray();
  // The loop is bounded by the table's size but also indexes `expected`, so the two must match
  // before it starts.
  ASSERT_EQ(table.size(), std::size(expected));
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].code, CXStringT(expected[i].code));
    EXPECT_EQ(table[i].name, CXStringT(expected[i].name));
    EXPECT_EQ(table[i].id, expected[i].command);
    // These two fields hold the same value in all rows, which is why `expected` has no columns for
    // them.
    EXPECT_EQ(table[i].kind, 2);
    EXPECT_FALSE(table[i].viceFormula);
  }
}

TEST(StartupTables, InitSetsUpMessagesFontGdiPlusAndLog) {
  shelltest::App();
  InitStartupTables();
  InitStartupTables();  // a second run changes nothing

  const std::pair<UINT, const char16_t*> messages[] = {
      {WM_XLISTCTRL_COMBO_SELECTION, u"WM_XLISTCTRL_COMBO_SELECTION"},
      {WM_XLISTCTRL_CHECKBOX_CLICKED, u"WM_XLISTCTRL_CHECKBOX_CLICKED"},
      {WM_XCOMBOLIST_VK_RETURN, u"WM_XCOMBOLIST_VK_RETURN"},
      {WM_XCOMBOLIST_VK_ESCAPE, u"WM_XCOMBOLIST_VK_ESCAPE"},
      {WM_XCOMBOLIST_KEYDOWN, u"WM_XCOMBOLIST_KEYDOWN"},
      {WM_XCOMBOLIST_LBUTTONUP, u"WM_XCOMBOLIST_LBUTTONUP"},
  };
  std::set<UINT> distinct;
  for (const auto& [number, name] : messages) {
    // RegisterWindowMessage hands out numbers from 0xC000 to 0xFFFF and returns 0 on failure, so
    // this bound also catches a registration that failed or never ran.
    EXPECT_GE(number, 0xC000u) << ToUtf8(CXStringT(name));
    EXPECT_EQ(number, RegisterWindowMessage(name));  // the control finds the same number by name
    distinct.insert(number);
  }
  // The set drops duplicates, so two messages sharing a number would leave fewer than six.
  EXPECT_EQ(distinct.size(), 6u);

  LOGFONT lf{};
  ASSERT_TRUE(TradeModelReportFont().GetLogFont(&lf));
  EXPECT_EQ(CXStringT(lf.lfFaceName), CXStringT(u"宋体"));
  EXPECT_EQ(lf.lfHeight, 12);
  EXPECT_EQ(lf.lfWidth, 6);
  EXPECT_EQ(lf.lfWeight, 700);
  // OR-ing the fields gives zero exactly when each of them is zero, so one check covers all three.
  EXPECT_EQ(lf.lfItalic | lf.lfUnderline | lf.lfStrikeOut, 0);
  EXPECT_EQ(lf.lfCharSet, 1);
  EXPECT_EQ(lf.lfQuality, 2);
  EXPECT_EQ(lf.lfPitchAndFamily, 0x12);
  EXPECT_EQ(lf.lfEscapement | lf.lfOrientation | lf.lfOutPrecision | lf.lfClipPrecision, 0);

  EXPECT_TRUE(IsWndTypeRegistered(u"主图分析窗"));
  EXPECT_NE(GdiPlusHelper().m_token, 0u);
  // The log path is built from the module's directory, so it does not depend on the current
  // working directory.
  EXPECT_EQ(GetAppLog().GetPath(), GetModuleDirectory() + u"/AppLog.txt");
}
