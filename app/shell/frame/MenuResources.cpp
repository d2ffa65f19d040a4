/*
 * Holds the menus as nested tables and turns them into real menus on each call. The id picks a
 * table function, Build makes the top-level menu, and Fill appends the items in table order,
 * calling itself for pop-ups. No menu is cached, so the about item takes the profile's application
 * name anew each time. MakeMainMenu finds several entries by their text, so a changed caption here
 * can break that search.
 */
#include "app/shell/frame/MenuResources.h"

#include <vector>

#include "store/profile/VersionControler.h"

namespace {

// One item of a menu table: a command (id, text), a separator (text null), or a pop-up
// (its items); `flags` adds MF_GRAYED and the like.
struct MenuItem {
  // Used for commands only; for a pop-up, AppendMenu gets the pop-up's handle in this place.
  UINT id = 0;
  // Not owned: the string must live until Build has returned.
  const char16_t* text = nullptr;
  // A non-empty list is what makes the item a pop-up; with an empty one, an item with text becomes
  // a plain command.
  std::vector<MenuItem> popup = {};
  // Ignored for separators.
  UINT flags = 0;
};

// With an empty pop-up list and a null text, this reaches the separator branch of Fill.
const MenuItem kSeparator{};

// The pop-up test comes first, so an item with both an id and a list becomes a pop-up and its id
// is dropped.
void Fill(HMENU menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (!item.popup.empty()) {
      HMENU popup = ::CreatePopupMenu();
      // The nested call ends at items without a list. Once appended, the pop-up belongs to its
      // parent, so destroying the top menu frees the whole tree.
      Fill(popup, item.popup);
      ::AppendMenu(menu, MF_POPUP | item.flags, reinterpret_cast<UINT_PTR>(popup), item.text);
    } else if (item.text == nullptr) {
      ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      ::AppendMenu(menu, MF_STRING | item.flags, item.id, item.text);
    }
  }
}

// Only the top level is made with CreateMenu; the levels below come from CreatePopupMenu in Fill.
HMENU Build(const std::vector<MenuItem>& items) {
  HMENU menu = ::CreateMenu();
  Fill(menu, items);
  return menu;
}

// The about item names the product as the profile does (the about box's caption, the
// message boxes' titles).
CXStringT AboutItemText() { return CXStringT(u"关于 ") + CVersionControler::GetAppName() + u"(&A)..."; }

MenuItem ToolbarPopup() {
  return {0, u"工具栏(&T)", {{59392, u"工具条(&T)"}, kSeparator, {35001, u"自定义(&C)..."}}};
}

HMENU FrameMenu() {
  // Kept in a local because the table holds only its c_str() pointer, which must stay valid until
  // Build returns.
  const CXStringT about = AboutItemText();
  return Build({
      {0, u"文件(&F)",
       {{57600, u"新建(&N)\tCtrl+N"},
        {57601, u"打开(&O)...\tCtrl+O"},
        kSeparator,
        {57606, u"打印设置(&R)..."},
        kSeparator,
        {57616, u"最近的文件", {}, MF_GRAYED},
        kSeparator,
        {57602, u"关闭(&C)"},
        {57665, u"退出(&X)"}}},
      {0, u"视图(&V)", {ToolbarPopup(), {59393, u"状态栏(&S)"}}},
      {0, u"管理（&G)", {{398, u"连接行情服务器\tCtrl+L"}}},
      {0, u"帮助(&H)", {{57664, about.c_str()}}},
  });
}

// MakeMainMenu deletes some of these entries by text and inserts others before "帮助". Its search
// takes the first item that contains the text, and "功能" is also part of "临时功能", so the order of
// the entries matters as well as their captions.
HMENU PageMenu() {
  const CXStringT about = AboutItemText();
  return Build({
      {0, u"文件(&F)",
       {{57600, u"新建(&N)\tCtrl+N"},
        {57601, u"打开(&O)...\tCtrl+O"},
        {57602, u"关闭(&C)"},
        {57603, u"保存(&S)\tCtrl+S"},
        {57604, u"另存为(&A)..."},
        kSeparator,
        {57607, u"打印(&P)...\tCtrl+P"},
        {57609, u"打印预览(&V)"},
        {57606, u"打印设置(&R)..."},
        kSeparator,
        {57616, u"最近的文件"},
        kSeparator,
        {57665, u"退出(&X)"}}},
      {0, u"编辑(&E)",
       {{57643, u"撤消(&U)\tCtrl+Z"},
        kSeparator,
        {57635, u"剪切(&T)\tCtrl+X"},
        {57634, u"复制(&C)\tCtrl+C"},
        {57637, u"粘贴(&P)\tCtrl+V"}}},
      {0, u"视图(&V)", {ToolbarPopup(), {59393, u"状态栏(&S)"}}},
      {0, u"窗口(&W)",
       {{57648, u"新建窗口(&N)"},
        {57650, u"层叠(&C)"},
        {57651, u"平铺(&T)"},
        {57649, u"排列图标(&A)"},
        kSeparator,
        {35000, u"窗口列表"}}},
      {0, u"系统(&X)", {{398, u"连接行情服务器"}, {383, u"历史数据下载"}, {405, u"退出系统"}}},
      {0, u"功能(&N)",
       {{410, u"报价分析\tF12"},
        {406, u"分时走势\tF5"},
        {407, u"技术分析\tF5"},
        {408, u"基本面分析\tF10"},
        kSeparator,
        {409, u"自选股\tF6"},
        kSeparator,
        {0, u"大盘走势",
         {{417, u"上证180走势"},
          {418, u"上证综指走势\tF3"},
          {419, u"上证A股走势"},
          {420, u"上证B股走势"},
          {421, u"上证50走势"},
          kSeparator,
          {416, u"深证100走势"},
          {422, u"深证成份走势"},
          {423, u"深证综指走势\tF4"},
          {413, u"深证A股走势"},
          {414, u"深证B股走势"},
          kSeparator,
          {424, u"沪深300走势"},
          {427, u"创业板走势"},
          {426, u"中小板走势"}}},
        {0, u"分析周期",
         {{428, u"Tick图"},
          {429, u"1分钟图"},
          {430, u"5分钟图"},
          {431, u"15分钟图"},
          {432, u"30分钟图"},
          {433, u"60分钟图"},
          kSeparator,
          {434, u"日线图"},
          {435, u"周线图"},
          {436, u"月线图"},
          {437, u"季线图"},
          {438, u"半年线图"},
          {439, u"年线图"}}},
        {440, u"分时成交明细\tF1"},
        {441, u"分价表\tF2"},
        kSeparator,
        {442, u"综合排名\tF9"},
        {347, u"板块解读"},
        {448, u"博士排名"},
        {447, u"机构关注"},
        kSeparator,
        {370, u"主力监控"},
        {372, u"权息查询"},
        {374, u"人气排名"},
        {379, u"蓝光选股"}}},
      {0, u"公式(&G)",
       {{394, u"公式管理\tCtrl+F"},
        kSeparator,
        {350, u"横向统计管理"},
        kSeparator,
        {401, u"策略中心\tCtrl+P"},
        {402, u"智能搜股\tF7"}}},
      {0, u"临时功能(&L)",
       {{397, u"初始化公式库"},
        kSeparator,
        {340, u"从大智慧读取板块数据"},
        {399, u"初始化股票分类库"},
        kSeparator,
        {381, u"UI模板管理"},
        kSeparator,
        {400, u"分时图时间类测试"}}},
      {0, u"帮助(&H)", {{57664, about.c_str()}}},
  });
}

// The entries hang under a single top-level item, so the list itself is submenu 0 of the result.
// The ids have gaps (356 is followed by 358), so they can't be computed from the number of charts.
HMENU WindowCombineMenu() {
  return Build({{0, u"窗口组合",
                 {{352, u"1图组合\tAlt+1"},
                  {353, u"2图组合\tAlt+2"},
                  {354, u"3图组合\tAlt+3"},
                  {355, u"4图组合\tAlt+4"},
                  {356, u"5图组合\tAlt+5"},
                  {358, u"6图组合\tAlt+6"},
                  {360, u"7图组合\tAlt+7"},
                  {362, u"8图组合\tAlt+8"},
                  {363, u"9图组合\tAlt+9"}}}});
}

}  // namespace

HMENU LoadMenuResource(UINT id) {
  switch (id) {
    case IDR_MAINFRAME: return FrameMenu();
    case IDR_VANTORATYPE: return PageMenu();
    case IDR_WINDOW_COMBINE: return WindowCombineMenu();
    default: return nullptr;
  }
}
