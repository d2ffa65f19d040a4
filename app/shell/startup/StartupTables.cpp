/*
 * Builds the program's constant tables, registers its window messages and creates the report font
 * and the GDI+ holder. Each table is a function-local static that the first call fills and later
 * calls return by reference. InitStartupTables goes through them in one pass, after the log and
 * the window-type registrations, so that later readers find them made. The message numbers are
 * plain globals instead and hold 0 until that pass.
 */
#include "app/shell/startup/StartupTables.h"

#include "app/charts/ChartWndTypes.h"
#include "app/info/extension/InfoWndTypes.h"
#include "app/quotes/lists/QuotesWndTypes.h"
#include "app/shell/startup/MarkupNameTables.h"
#include "app/shell/frame/SystemOutLink.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "common/AppLog.h"
#include "platform/core/Messages.h"
#include "platform/qt/gdi/GdiPlus.h"

namespace {

constexpr int kLeft = 36;    // DT_LEFT | DT_VCENTER | DT_SINGLELINE
constexpr int kCentre = 37;  // DT_CENTER | DT_VCENTER | DT_SINGLELINE
constexpr int kRight = 38;   // DT_RIGHT | DT_VCENTER | DT_SINGLELINE

}  // namespace

const std::vector<tag_LISTCOLUMN_STRUCT>& BkjcListColumnArray() {
  static const std::vector<tag_LISTCOLUMN_STRUCT> table = {
      {20, u"", kRight},          {120, u"板块名称", kLeft}, {60, u"涨幅%", kCentre},
      {70, u"成交量", kCentre},   {80, u"成交额", kCentre},  {60, u"换手率%", kCentre},
      {70, u"领涨股", kCentre},   {30, u"涨数", kCentre},    {30, u"跌数", kCentre},
      {30, u"家数", kCentre},     {60, u"总手比%", kCentre}, {60, u"金额比%", kCentre},
  };
  return table;
}

const std::vector<tag_LISTCOLUMN_STRUCT>& PanelCustomStockColumnArray() {
  static const std::vector<tag_LISTCOLUMN_STRUCT> table = {
      {20, u"", kRight},       {80, u"股票名称", kLeft}, {60, u"现价", kCentre}, {70, u"涨幅%", kCentre},
      {60, u"昨收", kCentre},  {60, u"今开", kCentre},   {50, u"最高", kCentre}, {50, u"最低", kCentre},
      {70, u"总手", kCentre},  {80, u"总额", kCentre},   {60, u"现手", kCentre}, {60, u"换手率%", kCentre},
  };
  return table;
}

const std::vector<tag_F10TAB_STRUCT>& F10TabArray() {
  static const std::vector<tag_F10TAB_STRUCT> table = {
      {u"最新提示", 10000}, {u"公司概况", 10001}, {u"财务分析", 10002}, {u"股东研究", 10003},
      {u"股本股改", 10004}, {u"风险因素", 10005}, {u"公司报道", 10006}, {u"行业分析", 10007},
      {u"公司大事", 10008}, {u"港澳分析", 10009}, {u"经营分析", 10010}, {u"主力追踪", 10011},
      {u"分红扩股", 10012}, {u"高层治理", 10013}, {u"业内点评", 10014}, {u"关联个股", 10015},
  };
  return table;
}

// Codes are text, so a leading zero counts: "3" is command 1079 while "03" is 1109. Codes 81 to 86
// repeat the commands of 61 to 66 ("61" and "81" both give 1230), so a command id does not
// identify a single row.
const std::vector<tag_KEYINPUT_ITEM_STRUCT>& KeyInputShortcutCommandArray() {
  static const std::vector<tag_KEYINPUT_ITEM_STRUCT> table = [] {
    static const struct {
      const char16_t* code;
      const char16_t* name;
      int command;
    } rows[] = {
        {u"0", u"Tick图", 1076},          {u"1", u"1分钟线", 1077},         {u"2", u"5分钟线", 1078},
        {u"3", u"15分钟线", 1079},        {u"4", u"30分钟线", 1080},        {u"5", u"60分钟线", 1081},
        {u"6", u"日线", 1082},            {u"7", u"周线", 1083},            {u"8", u"月线", 1084},
        {u"10", u"个股信息F10", 1068},    {u"11", u"季线", 1085},           {u"12", u"半年线", 1086},
        {u"13", u"年线", 1087},           {u"03", u"上证领先", 1109},       {u"04", u"深证领先", 1110},
        {u"06", u"自选股", 1113},         {u"60", u"深沪A涨幅排名", 1229},  {u"61", u"沪A涨幅排名", 1230},
        {u"62", u"沪B涨幅排名", 1231},    {u"63", u"深A涨幅排名", 1232},    {u"64", u"深B涨幅排名", 1233},
        {u"65", u"沪债涨幅排名", 1234},   {u"66", u"深债涨幅排名", 1235},   {u"80", u"综合排名", 1236},
        {u"81", u"沪A涨幅排名", 1230},    {u"82", u"沪B涨幅排名", 1231},    {u"83", u"深A涨幅排名", 1232},
        {u"84", u"深B涨幅排名", 1233},    {u"85", u"沪债涨幅排名", 1234},   {u"86", u"深债涨幅排名", 1235},
    };
    std::vector<tag_KEYINPUT_ITEM_STRUCT> items;
    // The fields change order here: a row starts with its code, an item with its command id. The 2
    // marks the item as a shortcut command.
    for (const auto& row : rows) items.push_back({row.command, row.code, row.name, 2, false});
    return items;
  }();
  return table;
}

const std::vector<CXStringT>& FormulaTypeNameArray() {
  static const std::vector<CXStringT> table = {u"", u"技术分析类型", u"条件选股类型", u"交易系统类型",
                                               u"五彩K线类型"};
  return table;
}

const std::vector<tag_SYSTEMTEMPLATE_STRUCT>& SystemTemplateArray() {
  static const std::vector<tag_SYSTEMTEMPLATE_STRUCT> table = {
      {u"经典看盘", u"系统经典看盘方案", 228, 32201},
      {u"风控解盘", u"风控看盘方案", 227, 32202},
  };
  return table;
}

// RegisterWindowMessage hands out numbers from 0xC000 up that are known only at run time, so these
// cannot be constants or case labels. A copy taken before InitStartupTables stays 0.
UINT WM_XLISTCTRL_COMBO_SELECTION = 0;
UINT WM_XLISTCTRL_CHECKBOX_CLICKED = 0;
UINT WM_XCOMBOLIST_VK_RETURN = 0;
UINT WM_XCOMBOLIST_VK_ESCAPE = 0;
UINT WM_XCOMBOLIST_KEYDOWN = 0;
UINT WM_XCOMBOLIST_LBUTTONUP = 0;

CAutoFont& TradeModelReportFont() {
  static CAutoFont font;
  static const bool made = [] {
    LOGFONT& lf = font.m_LogFont;
    // Zeroing the whole structure also supplies the terminator of the face name, since the copy
    // below writes only its two characters.
    lf = LOGFONT{};
    lf.lfHeight = 12;
    lf.lfWidth = 6;
    lf.lfWeight = 700;
    lf.lfCharSet = 1;            // DEFAULT_CHARSET
    lf.lfQuality = 2;            // PROOF_QUALITY
    lf.lfPitchAndFamily = 0x12;  // VARIABLE_PITCH | FF_ROMAN
    const std::u16string_view face = u"宋体";
    std::char_traits<char16_t>::copy(lf.lfFaceName, face.data(), face.size());
    return font.CreateFontIndirect(&lf);
  }();
  (void)made;
  return font;
}

CGdiPlusHelper::~CGdiPlusHelper() {
  if (m_token != 0) Gdiplus::GdiplusShutdown(m_token);
}

void CGdiPlusHelper::Startup() {
  // A non-zero token means GDI+ is running. A second start would overwrite the token, and the
  // first could then no longer be shut down.
  if (m_token != 0) return;
  Gdiplus::GdiplusStartupInput input;
  input.GdiplusVersion = 1;
  Gdiplus::GdiplusStartup(&m_token, &input, nullptr);
}

CGdiPlusHelper& GdiPlusHelper() {
  static CGdiPlusHelper helper;
  return helper;
}

void InitStartupTables() {
  InitAppLog();
  RegisterProgramWndTypes();
  RegisterChartWndTypes();
  RegisterInfoWndTypes();
  RegisterQuotesWndTypes();
  GdiPlusHelper().Startup();
  // The returned references are not needed here; the call itself builds the table.
  BkjcListColumnArray();
  PanelCustomStockColumnArray();
  F10TabArray();
  KeyInputShortcutCommandArray();
  FormulaTypeNameArray();
  SystemTemplateArray();
  // The same string yields the same number for the whole session, so a repeated call stores the
  // values already there.
  WM_XLISTCTRL_COMBO_SELECTION = RegisterWindowMessage(u"WM_XLISTCTRL_COMBO_SELECTION");
  WM_XLISTCTRL_CHECKBOX_CLICKED = RegisterWindowMessage(u"WM_XLISTCTRL_CHECKBOX_CLICKED");
  WM_XCOMBOLIST_VK_RETURN = RegisterWindowMessage(u"WM_XCOMBOLIST_VK_RETURN");
  WM_XCOMBOLIST_VK_ESCAPE = RegisterWindowMessage(u"WM_XCOMBOLIST_VK_ESCAPE");
  WM_XCOMBOLIST_KEYDOWN = RegisterWindowMessage(u"WM_XCOMBOLIST_KEYDOWN");
  WM_XCOMBOLIST_LBUTTONUP = RegisterWindowMessage(u"WM_XCOMBOLIST_LBUTTONUP");
  TradeModelReportFont();
  FillMarkupNameTables();
  SystemOutLinkArray();
}
