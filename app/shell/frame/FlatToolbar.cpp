/*
 * Builds a toolbar from four blocks of buttons and routes their commands. OnCreate has each
 * block's helper make its buttons and place them; OnSize places them again, the left block before
 * the two right rows, whose start depends on its width. A click goes through RouteCommand to the
 * main window or to HandleLocalCommand, while idle updates ask OnCmdMsg through CCmdUI which
 * buttons are usable. Both paths rest on the id lists in IsForwardedCommand and IsLocalCommand,
 * which therefore have to match the buttons.
 */
#include "app/shell/frame/FlatToolbar.h"

#include "app/drawing/GdiText.h"
#include "app/quotes/lists/StockListView.h"
#include "app/shell/startup/AdvApp.h"
#include "app/shell/frame/MainFrame.h"
#include "app/shell/frame/MainMenu.h"
#include "app/shell/frame/SystemOutLink.h"
#include "common/StockId.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/Messages.h"
#include "platform/qt/frame/IdleUpdate.h"
#include "store/classify/StockClassify.h"
#include "store/frame/MemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"

namespace {

constexpr COLORREF kFace = 0x303030;
constexpr COLORREF kRoundFrame = 0x646464;
constexpr COLORREF kDisabledText = 0x808080;

// A stored handle may outlive its window, so the system is asked as well.
bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

CWnd* MainWindow() {
  CWinApp* app = AfxGetApp();
  CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  return Live(main) ? main : nullptr;
}

// The professional-data link menu rebuilt from the captions, each item keeping its id.
void BuildLinkMenu(CStockPopMenu& menu, const std::vector<CXStringT>& captions) {
  CSystemOutLinkMenu links;
  links.CreateMenu();
  menu.BuildFromCaptions(links.GetSafeHmenu(), captions);
}

int MenuItemCount(const CMenu& menu) {
  const UINT count = menu.GetMenuItemCount();
  // An invalid menu gives -1, which is 4294967295 as a UINT; it counts as having no items.
  return count == static_cast<UINT>(-1) ? 0 : static_cast<int>(count);
}

// None attaches nothing, even where a menu was built to look up an id. Split attaches the menu and
// leaves m_bMenuOnWholeButton alone, while Whole sets it.
enum class DropDown { None, Split, Whole };

void AttachDropDown(CStockButtonBase& button, HMENU menu, DropDown kind) {
  if (kind == DropDown::None) return;
  // The callers pass the handle of a local menu that ends soon after this call, so the button must
  // have a menu of its own.
  button.AttachMenuCopy(menu, true);
  if (kind == DropDown::Whole) button.m_bMenuOnWholeButton = true;
  button.HideMenuSeparator();
}

}  // namespace

// ---------------------------------------------------------------- helpers

CFlatToolbarHelper::CFlatToolbarHelper(CWnd* host, int buttonWidth, int spacing) : CIntelligenceBarHelper(host) {
  m_nLeftButtonWidth = buttonWidth;
  m_nLeftSpacing = spacing;
}

void CFlatToolbarHelper::ApplyCommonLook(CStockButtonBase& button) const {
  button.m_crNormalText = 0xFFFFFF;
  button.m_crPressedText = 0xC6C6C6;
  button.m_crDisabledText = kDisabledText;
  // A COLORREF keeps red in its low byte, so 0x00FFFF is yellow, not cyan.
  button.m_crHoverText = 0x00FFFF;
  button.m_crNormalFace = button.m_crPressedFace = button.m_crHoverFace = kFace;
  // The current colours start from the normal ones. Code that changes a normal colour afterwards
  // must set the current one too, as the name label does.
  button.m_crText = button.m_crNormalText;
  button.m_crFace = button.m_crNormalFace;
  button.m_bTrackMouseHover = true;
  button.m_bTrackMouseLeave = true;
  button.SetToggleOnClick(false);
  button.SetButtonFont(m_strFontFace.c_str(), false, m_nFontWidth, m_nFontHeight);
}

void CFlatToolbarHelper::ApplyRoundFrame(CStock_Flat_RegularFrame_Button& button) {
  button.m_bRoundFrame = true;
  button.m_crNormalFrame = button.m_crHoverFrame = button.m_crPressedFrame = kRoundFrame;
}

void CFlatToolbarHelper::CreateMoreButton() {
  auto more = std::make_shared<CStock_Flat_RegularFrame_More_Button>();
  more->Create(u">>", m_pHost, kToolbarMoreButtonId);
  ApplyCommonLook(*more);
  ApplyRoundFrame(*more);
  more->m_bAutoWidth = false;
  more->m_nWidth = m_nMoreWidth;
  more->UpdateSize();
  // Shown only when a layout finds buttons that do not fit.
  if (more->m_hWnd != 0) more->ShowWindow(SW_HIDE);
  m_spMoreButton = more;
}

void CFlatToolbarHelper::Append(CStockButtonBase* button) { m_spLeftButtons->push_back(button); }

CStock_Flat_RegularFrame_Button* CFlatToolbarHelper::AddRoundButton(UINT id, const CXStringT& caption) {
  // The result can be null; callers either test it or pass it to TakeWebLinkId, which accepts
  // null.
  CStock_Flat_RegularFrame_Button* button = AddButton(id, caption, m_strFontFace, FontSize());
  if (button == nullptr) return nullptr;
  ApplyCommonLook(*button);
  ApplyRoundFrame(*button);
  // Automatic sizing is switched off before UpdateSize, so the block's fixed width and height hold
  // whatever the caption's length.
  button->m_bAutoWidth = false;
  button->m_bAutoHeight = false;
  button->m_nWidth = m_nLeftButtonWidth;
  button->m_nHeight = m_nLeftButtonHeight;
  button->UpdateSize();
  return button;
}

// The button takes the id of the web-link entry of that name; it keeps its own without one.
static void TakeWebLinkId(CStockButtonBase* button, const CXStringT& name) {
  if (button == nullptr || button->m_hWnd == 0) return;
  if (const tag_LINK_INFO_STRUCT* link = MemoryDb.m_OutsideLinkManagerMemoryDb.GetOutsideLinkByName(name)) {
    // A click now reports the link's menu id. Without a link a button keeps, say, 1266, which is
    // in neither command list, so its click ends in the default case of HandleLocalCommand.
    button->SetDlgCtrlID(link->m_nMenuID);
  }
}

CTopToolbarHelper::CTopToolbarHelper(CWnd* host) : CFlatToolbarHelper(host, 62, 2) {
  m_nTop = 5;
  m_nLeftButtonHeight = 16;
}

void CTopToolbarHelper::CreateButtons() {
  CreateMoreButton();
  struct Row {
    const char16_t* caption;
    UINT id;
    DropDown kind;
    std::vector<CXStringT> links;  // link captions of the drop-down or the id
  };
  const std::vector<Row> rows = {
      {u"首页  ", 1243, DropDown::None, {}},
      {u"上证指数", 418, DropDown::None, {}},
      {u"深证成指", 423, DropDown::None, {}},
      {u"创业指数", 427, DropDown::None, {}},
      {u"深沪排名", 1229, DropDown::Split, {}},
      {u"中小板", 1244, DropDown::Split, {}},
      {u"创业板", 1246, DropDown::Split, {}},
      {u"行业板块", 1248, DropDown::Whole, {}},
      {u"概念板块", 1249, DropDown::Whole, {}},
      {u"新股申购", 1250, DropDown::Split, {u"新股申购与中签查询", u"新股申购日历", u"新股上会一览"}},
      {u"解禁股", 1252, DropDown::None, {u"大小非解禁一览"}},
      {u"大宗交易", 1253, DropDown::None, {u"沪深大宗交易一览"}},
      {u"龙虎榜", 1254, DropDown::Split, {u"沪深交易龙虎榜", u"融资融券交易明细", u"高管持股变动"}},
      {u"机构持仓", 1255, DropDown::Whole,
       {u"基金重仓", u"QFII机构持股一览表", u"社保机构持股一览表", u"信托机构持股一览表", u"保险机构持股一览表"}},
      {u"年度报告", 1256, DropDown::Whole, {u"年报大全", u"年报详细", u"年报快报", u"年报预告", u"年报披露时间"}},
      // The report-detail pages are titled "…详情" in the link menu.
      {u"一季报", 1257, DropDown::Whole,
       {u"一季报大全", u"一季报详情", u"一季报快报", u"一季报预告", u"一季报披露时间"}},
      {u"中报", 1258, DropDown::Whole, {u"中报大全", u"中报详情", u"中报快报", u"中报预告", u"中报披露时间"}},
      {u"三季报", 1259, DropDown::Whole,
       {u"三季报大全", u"三季报详情", u"三季报快报", u"三季报预告", u"三季报披露时间"}},
  };
  // A row's id decides which menu is built, its links serve the rows without a special case, and
  // its kind decides whether and how the menu is attached.
  for (const Row& row : rows) {
    auto* button = new CStock_Flat_And_3DFrame_Button;
    button->Create(row.caption, m_pHost, row.id);
    Append(button);
    ApplyCommonLook(*button);
    button->m_bAutoWidth = false;
    button->m_nWidth = m_nLeftButtonWidth;

    CStockPopMenu menu;
    if (row.id == 1229) {
      // The first item repeats the button's own id, so the button and that item run the same
      // command.
      menu.CreatePopupMenu();
      const std::pair<const char16_t*, UINT> ranking[] = {
          {u"深沪A涨幅排名", 1229}, {u"沪A涨幅排名", 1230}, {u"沪B涨幅排名", 1231},
          {u"深A涨幅排名", 1232},   {u"深B涨幅排名", 1233}, {u"沪债涨幅排名", 1234},
          {u"深债涨幅排名", 1235},  {u"&-", 0},            {u"综合排名", 1236}};
      for (const auto& [caption, id] : ranking) {
        // The text "&-" only marks the place of a separator and is never shown.
        if (CXStringT(caption) == u"&-") {
          menu.AppendMenu(MF_SEPARATOR);
        } else {
          menu.AppendMenu(MF_STRING, id, caption);
        }
      }
    } else if (row.id == 1244 || row.id == 1246) {
      menu.CreatePopupMenu();
      menu.AppendMenu(MF_STRING, row.id, row.caption);
      // The board's index has the id after the board's own: 1244 is followed by 1245, and 1246 by
      // 1247. HandleLocalCommand relies on these pairs.
      menu.AppendMenu(MF_STRING, row.id + 1, row.id == 1244 ? u"中小板指" : u"创业板指");
    } else if (row.id == 1248 || row.id == 1249) {
      // A bare installation has no classification at all: the button then has no menu,
      // and the start-up no error box for it.
      CStockTabListDynamicMenu classify;
      if (CStockClassifyCustom::GetDirectoryCount() > 0 &&
          classify.LoadCustomClassifyMenu(row.id == 1248 ? u"行业" : u"概念")) {
        menu.CopyFrom(classify.GetSafeHmenu());
      }
    } else if (!row.links.empty()) {
      BuildLinkMenu(menu, row.links);
      const int count = MenuItemCount(menu);
      if (row.kind == DropDown::None) {
        // The menu served only to find the link's id, which replaces 1252 or 1253. If the caption
        // did not yield exactly one item, the button keeps the id of its row.
        if (count == 1) button->SetDlgCtrlID(static_cast<int>(menu.GetMenuItemID(0)));
      } else if ((row.id == 1250 || row.id == 1254) && count == 3) {
        button->SetDlgCtrlID(static_cast<int>(menu.GetMenuItemID(0)));
      }
    }
    // Rows without links, and the two classification buttons when nothing was loaded, arrive here
    // without a menu handle and stay plain buttons.
    if (menu.GetSafeHmenu() != nullptr) AttachDropDown(*button, menu.GetSafeHmenu(), row.kind);
    button->UpdateSize();
  }
}

CLeftToolbarHelper::CLeftToolbarHelper(CWnd* host) : CFlatToolbarHelper(host, 44, 15) {
  m_nTop = 24;
  // From 24 the block reaches down to 68, beside both right rows, which cover 24 to 44 and 47 to
  // 67.
  m_nLeftButtonHeight = 44;
  // No overflow button: the block keeps no room for one.
  m_nMoreWidth = 0;
}

void CLeftToolbarHelper::CreateButtons() {
  // Gives the label and the gloss buttons the same fixed size. It overwrites the colours through
  // ApplyCommonLook, so special colours have to be set after it.
  const auto square = [this](CStockButtonBase& button) {
    ApplyCommonLook(button);
    button.m_bFourCharGrid = true;
    button.m_bAutoWidth = false;
    button.m_bAutoHeight = false;
    button.m_nWidth = m_nLeftButtonWidth;
    button.m_nHeight = m_nLeftButtonHeight;
    button.UpdateSize();
  };

  // The first button is a label: the application's four-character name in red.
  auto* name = new CStock_Flat_And_3DFrame_Button;
  name->Create(CVersionControler::GetFourWordAppName(), m_pHost, 99);
  Append(name);
  square(*name);
  // Set after the common look, which made the text white. Red is the low byte, hence 0x0000FF.
  name->m_crNormalText = name->m_crText = 0x0000FF;

  struct Row {
    const char16_t* caption;
    UINT id;
    // An ARGB value has alpha on top and then red, green and blue, unlike a COLORREF: 0xFFDE4542
    // is opaque with red 0xDE, green 0x45 and blue 0x42.
    Gdiplus::ARGB gloss[4];
  };
  const Row rows[] = {
      {u"主力控盘", 1260, {0xFFDC8584, 0xFFDE4542, 0xFF780E0D, 0xFFE23F40}},
      {u"风控解盘", kToolbarRiskViewId, {0xFFD0D3CC, 0xFFA9AFA0, 0xFF616D55, 0xFF90A17C}},
      {u"资金流向", 1261, {0xFFC3D2FF, 0xFF81B7FF, 0xFF2477FF, 0xFF77CBFF}},
      {u"业绩排名", 1263, {0xFFFED8A4, 0xFFF3964C, 0xFFAE4E02, 0xFFD08D0B}},
      {u"蓝光选股", 379, {0xFFC1AECA, 0xFFB177B5, 0xFF781C82, 0xFFDA7EEE}},
  };
  for (const Row& row : rows) {
    auto* button = new CStock_Flat_RegularFrame_Gradient_Button;
    button->Create(row.caption, m_pHost, row.id);
    Append(button);
    square(*button);
    ApplyRoundFrame(*button);
    button->m_crGloss1 = row.gloss[0];
    button->m_crGloss2 = row.gloss[1];
    button->m_crGloss3 = row.gloss[2];
    button->m_crGloss4 = row.gloss[3];
  }
}

CRightTopToolbarHelper::CRightTopToolbarHelper(CWnd* host) : CFlatToolbarHelper(host, 72, 10) {
  m_nTop = 24;
  m_nLeftButtonHeight = 20;
}

void CRightTopToolbarHelper::CreateButtons() {
  CreateMoreButton();
  AddRoundButton(406, u"分时");
  AddRoundButton(374, u"人气排名");
  AddRoundButton(370, u"主力监控");
  AddRoundButton(350, u"横向统计");
  AddRoundButton(394, u"指标");
  AddRoundButton(440, u"明细");
  if (CStock_Flat_RegularFrame_Button* button = AddRoundButton(1265, u"国内指数")) {
    CStockPopMenu menu;
    BuildLinkMenu(menu, {u"居民消费价格指数(CPI)", u"工业品出厂价格指数(PPI)", u"国民生产总值(GDP)"});
    // Id 1265 is in neither command list, so this button works through its menu, whose items keep
    // their link ids.
    AttachDropDown(*button, menu.GetSafeHmenu(), DropDown::Whole);
    button->UpdateSize();
  }
  TakeWebLinkId(AddRoundButton(1266, u"大盘资金"), u"大盘BBD");
  AddRoundButton(1267, u"DDX排名");
  TakeWebLinkId(AddRoundButton(1268, u"停牌复牌"), u"停牌复牌");
  AddRoundButton(447, u"机构关注");
}

CRightBottomToolbarHelper::CRightBottomToolbarHelper(CWnd* host) : CFlatToolbarHelper(host, 72, 10) {
  m_nTop = 47;
  m_nLeftButtonHeight = 20;
}

void CRightBottomToolbarHelper::CreateButtons() {
  CreateMoreButton();
  AddRoundButton(407, u"K线");
  AddRoundButton(442, u"综合排名");
  AddRoundButton(372, u"权息查询");
  AddRoundButton(347, u"板块解读");
  AddRoundButton(402, u"智能选股");
  AddRoundButton(401, u"策略");
  AddRoundButton(441, u"分价");
  TakeWebLinkId(AddRoundButton(1269, u"股民学堂"), u"股民学堂");
  AddRoundButton(409, u"自选股");
  TakeWebLinkId(AddRoundButton(1270, u"机构雷达"), u"机构雷达");
  AddRoundButton(448, u"博士排名");
}

// ---------------------------------------------------------------- CDFCFStyleToolbar

CDFCFStyleToolbar::CDFCFStyleToolbar() : m_top(this), m_left(this), m_rightTop(this), m_rightBottom(this) {}

// The members go in reverse order: right-bottom, right-top, left, top.
// A toolbar destroyed with its object never sees its own OnDestroy.
CDFCFStyleToolbar::~CDFCFStyleToolbar() { CIdleUpdate::Remove(this); }

// Names the commands the main window handles; OnCmdMsg and RouteCommand both ask here. A new
// button's id belongs either in this list or in IsLocalCommand together with a case in
// HandleLocalCommand, otherwise its click does nothing.
bool CDFCFStyleToolbar::IsForwardedCommand(UINT id) {
  switch (id) {
    case 347: case 350: case 370: case 372: case 374: case 379: case 394: case 401: case 402: case 406:
    case 407: case 409: case 418: case 423: case 427: case 440: case 441: case 442: case 447: case 448:
    case 1263: case 1267: case kToolbarClassicViewId: case kToolbarRiskViewId:
      return true;
    default:
      break;
  }
  // Classification items, outside links (the buttons that take a web-link id) and the
  // professional-data links.
  return (id >= 20000 && id <= 29999) || (id >= 23026 && id <= 23126) || (id >= 32001 && id <= 32100);
}

bool CDFCFStyleToolbar::IsLocalCommand(UINT id) {
  // Covers the ids HandleLocalCommand acts on. One left out would still run on a click, as
  // RouteCommand does not ask here, but OnCmdMsg would not report it as handled.
  return (id >= 1229 && id <= 1236) || (id >= 1243 && id <= 1247) || id == 1260 || id == 1261;
}

BOOL CDFCFStyleToolbar::OnCmdMsg(UINT id, int code, void* extra, bool probe) {
  if (IsForwardedCommand(id)) {
    CWnd* main = MainWindow();
    // The main window's answer also decides whether the button is enabled. Without a main window
    // the command counts as not handled.
    return main != nullptr && main->OnCmdMsg(id, code, extra, probe);
  }
  if (code == CN_COMMAND && IsLocalCommand(id)) {
    // A probe only asks whether the command has a handler, so it gets TRUE and nothing runs. This
    // lets an update find local commands usable without starting them.
    if (!probe) HandleLocalCommand(id);
    return TRUE;
  }
  return CStockWndBase::OnCmdMsg(id, code, extra, probe);
}

void CDFCFStyleToolbar::UpdateButtonStates() {
  // Before the main window is known (while it is being made) the buttons keep their state.
  if (MainWindow() == nullptr) return;
  // A button disabled now would cancel the drag or tracker holding the mouse (disabling
  // sends WM_CANCELMODE, which takes the capture back); the update after the release sets them.
  if (::GetCapture() != 0) return;
  for (CFlatToolbarHelper* helper : std::initializer_list<CFlatToolbarHelper*>{&m_top, &m_left, &m_rightTop,
                                                                              &m_rightBottom}) {
    if (!helper->m_spLeftButtons) continue;
    bool changed = false;
    for (CStockButtonBase* button : *helper->m_spLeftButtons) {
      if (!Live(button)) continue;
      const UINT id = static_cast<UINT>(button->GetDlgCtrlID());
      bool usable = true;
      // The name label has no command behind it, so asking for one could grey it out.
      if (id != kToolbarNameLabelId) {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(this, TRUE);
        // A command whose state nobody set counts as usable. A button whose own id is disabled
        // stays usable while its menu has items, as its menu can still be opened: 1248 is in
        // neither list, but its classification items are.
        usable = ui.m_enabled.value_or(true) || (button->m_bHasMenu && MenuItemCount(button->m_menu) > 0);
      }
      // Idle updates come often, so a button is touched only when its state differs, and a block
      // is placed again only when one of its buttons changed.
      if ((button->IsWindowEnabled() != FALSE) == usable) continue;
      button->EnableWindow(usable ? TRUE : FALSE);
      changed = true;
    }
    // The overflow menu lists the hidden buttons with their state.
    if (changed) helper->LayoutLeftToRight();
  }
}

void CDFCFStyleToolbar::OnDestroy() {
  // Idle updates must stop before the window and its buttons go.
  CIdleUpdate::Remove(this);
  CStockWndBase::OnDestroy();
}

int CDFCFStyleToolbar::OnCreate(LPCREATESTRUCT createStruct) {
  const int result = CStockWndBase::OnCreate(createStruct);
  if (result == -1) return -1;
  // Buttons have to exist before they are placed, and their states are set last.
  for (CFlatToolbarHelper* helper : std::initializer_list<CFlatToolbarHelper*>{&m_top, &m_left, &m_rightTop,
                                                                              &m_rightBottom}) {
    helper->CreateButtons();
    helper->LayoutLeftToRight();
    helper->LayoutRightToLeft();
  }
  UpdateButtonStates();
  // The callback holds a bare pointer to the toolbar, so it must be removed before the object
  // ends; OnDestroy and the destructor both do that. A hidden toolbar skips the work.
  CIdleUpdate::Add(this, [this] {
    if (IsWindowVisible()) UpdateButtonStates();
  });
  return result;
}

int CDFCFStyleToolbar::LeftBlockWidth() const {
  // OnSize and OnDraw both start from this width, which keeps the divider and the right rows in
  // step with the left block.
  return CIntelligenceBarHelper::GetButtonSetWidth(m_left.m_spLeftButtons, m_left.m_nLeftSpacing);
}

void CDFCFStyleToolbar::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  m_rcClient = CRect(0, 0, cx, cy);

  m_top.m_nLeftX = 2;
  // The tops and heights here repeat those in the helpers' constructors and override them at each
  // resize, so a change has to be made in both places.
  m_top.m_nTop = 5;
  m_top.m_nLeftButtonHeight = 16;
  m_top.LayoutLeftToRight();

  m_left.m_nLeftX = 2;
  m_left.m_nTop = 24;
  m_left.m_nLeftButtonHeight = 44;
  m_left.LayoutLeftToRight();

  const int w = LeftBlockWidth();
  // Both right rows start at the same x and share button width and spacing, so their buttons stand
  // in columns.
  m_rightTop.m_nLeftX = w + 20;
  m_rightTop.m_nTop = 24;
  m_rightTop.m_nLeftButtonHeight = 20;
  m_rightTop.LayoutLeftToRight();
  m_rightBottom.m_nLeftX = w + 20;
  m_rightBottom.m_nTop = 47;
  m_rightBottom.m_nLeftButtonHeight = 20;
  m_rightBottom.LayoutLeftToRight();
}

void CDFCFStyleToolbar::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, kFace);
  DrawRectSides(dc, CRect(client.left, client.top, client.right - 3, client.bottom), 0xA0A0A0, 0xA0A0A0, 0xA0A0A0,
                0x3C3C3C);
  // The divider falls between the left block and the right rows: for a block 300 wide it stands at
  // 312, and the rows start at 320.
  const int x = LeftBlockWidth() + 12;
  CPen pen(PS_SOLID, 2, kRoundFrame);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x, 28);
  dc->LineTo(x, 64);
  // The pen is a local, so the old one must be back in the device context before it is destroyed.
  dc->SelectObject(old);
}

BOOL CDFCFStyleToolbar::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The high word carries the notification code; the command lists know only the id in the low
  // word.
  RouteCommand(LOWORD(wParam), lParam);
  return TRUE;
}

BOOL CDFCFStyleToolbar::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_COMMAND) return CStockWndBase::PreTranslateMessage(msg);
  // A WM_COMMAND taken from the message queue is handled before dispatch, and the TRUE below keeps
  // it from being dispatched and run a second time.
  RouteCommand(msg->wParam, msg->lParam);
  return TRUE;
}

void CDFCFStyleToolbar::RouteCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = static_cast<UINT>(wParam);
  // The id was read before the toggle, so the main window still receives the one that was clicked,
  // although the button now carries the other.
  if (id == kToolbarClassicViewId || id == kToolbarRiskViewId) ToggleView(id);
  if (IsForwardedCommand(id)) {
    if (CWnd* main = MainWindow()) main->SendMessage(WM_COMMAND, wParam, lParam);
    return;
  }
  // Ids outside both lists come here too and fall through to the default case.
  HandleLocalCommand(id);
}

void CDFCFStyleToolbar::ToggleView(UINT id) {
  CStockButtonBase* button = m_left.FindButton(id);
  if (button == nullptr) return;
  // A click on the classic id leaves the button with the risk caption and id, and the reverse, so
  // two clicks restore the first state. If no button carries the clicked id, nothing changes.
  const bool toRisk = id == kToolbarClassicViewId;
  button->SetCaption(toRisk ? u"风控解盘" : u"技术经典");
  button->SetDlgCtrlID(static_cast<int>(toRisk ? kToolbarRiskViewId : kToolbarClassicViewId));
  m_left.LayoutLeftToRight();
}

void CDFCFStyleToolbar::HandleLocalCommand(UINT id) {
  CWnd* main = MainWindow();
  if (id >= 1229 && id <= 1236) {
    // The ranking ids are passed on unchanged as shortcut numbers.
    CRelayhub::ShortCut(static_cast<int>(id), -1, false);
    return;
  }
  switch (id) {
    case 1243:
      if (main != nullptr) main->SendMessage(WM_OPEN_HOME_PAGE);
      break;
    case 1244:
    case 1246: {
      // SendMessage returns only after the main window has dealt with the request, so FindView
      // below can find a list view opened by it. Without such a view the board is not switched.
      if (main != nullptr) main->SendMessage(WM_OPEN_STOCK_LIST);
      CAdvApp* app = CAdvApp::Current();
      auto* view = app != nullptr ? dynamic_cast<CStockListView*>(app->FindView(RUNTIME_CLASS(CStockListView)))
                                  : nullptr;
      if (view == nullptr) break;
      if (id == 1244) {
        view->ShowSmeBoard();
      } else {
        view->ShowGemBoard();
      }
      break;
    }
    case 1245:
      SelectWellKnownIndex(USERFUL_STOCK_399005SZ);
      break;
    case 1247:
      SelectWellKnownIndex(USERFUL_STOCK_399006SZ);
      break;
    case 1260:
      // The stock is selected before the page is switched, so the page opens with a suitable one.
      SelectStockForPage();
      CRelayhub::SwitchToZlkpPage();
      break;
    case 1261:
      SelectStockForPage();
      CRelayhub::SwitchToZjlxPage();
      break;
    default:
      break;
  }
}

void CDFCFStyleToolbar::SelectWellKnownIndex(int slot) {
  const int stock = CMarketMemoryDb::GetUserfulStockID(static_cast<USERFUL_STOCK_ENUM_TYPE>(slot));
  // If the market data does not hold the index, neither the selection nor the page changes.
  if (!CMarketMemoryDb::ExistStockId(stock)) return;
  CWnd* main = MainWindow();
  CRelayhub::SelectStock(main != nullptr ? main->m_hWnd : 0, stock, true, false);
  CRelayhub::SwitchToFstPage();
}

void CDFCFStyleToolbar::SelectStockForPage() {
  int stock = CDataCacheEngine::GetSelectedStockID();
  CWnd* main = MainWindow();
  // The cast gives null for no main window or one of another class; the view then does not count
  // as the K-line view.
  auto* frame = dynamic_cast<CMainFrame*>(main);
  const bool inKLineView = frame != nullptr && frame->GetActiveViewKind() == 2;
  // An index is kept only in the K-line view and is otherwise replaced by 000623SZ, as is an id
  // the market data does not hold. An ordinary stock that exists is kept in any view.
  if ((!inKLineView && CMarketMemoryDb::IsBelongZS(stock)) || !CMarketMemoryDb::ExistStockId(stock)) {
    stock = CalcStockId(u"000623SZ");
  }
  CRelayhub::SelectStock(main != nullptr ? main->m_hWnd : 0, stock, true, false);
}
