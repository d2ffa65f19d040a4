/*
 * Puts a tool bar on the chip distribution window, keeps it in step with the K-line chart and lets
 * the user edit its settings. Bar clicks pass up to the chip window, which changes the display
 * mode or opens the modal dialog. Relayed stock messages reach WindowProc, which moves the probe
 * price, lays the chip area out again or just invalidates it; the drawing is left to the base
 * class. The dialog and its two band pages edit private copies, and only Apply writes these to the
 * shared cost settings, then notifies the chip windows.
 */
#include "app/charts/CostsWnd.h"

#include <algorithm>
#include <set>

#include "app/widgets/DialogBases.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/gdi/Image.h"

IMPLEMENT_DYNAMIC(CCostsWnd, CCostDistributionWnd)

namespace {

struct CostButton {
  UINT command;
  UINT icon;
};
// The row number here is also the index into m_buttons and m_icons, and the left-to-right order on
// the bar. Adding or moving a row therefore affects creation, lookup by command and layout
// together.
constexpr CostButton kCostButtons[] = {
    {kCostModeLinesCommand, 139}, {kCostModeEarlierCommand, 137}, {kCostModeRecentCommand, 136},
    {kCostSettingsCommand, 138}};

// COLORREF keeps blue in the high byte, so 0x5B4131 is red 0x31, green 0x41, blue 0x5B: a dark
// blue, not a brown.
constexpr COLORREF kFaceTop = 0x5B4131;
constexpr COLORREF kFaceBottom = 0x36231B;
constexpr int kBarHeight = 20;

// Subscribed in this order at creation and removed in the same order.
constexpr StockMessageType kCostMessageTypes[] = {
    SMT_UpdateUITemplatePageActive, SMT_UpdateKLTypeChanged, SMT_UpdateKLDays, SMT_UpdateKLMins,
    SMT_UpdatePK,                   SMT_UsedPowerChanged,    SMT_UpdatePower,  SMT_MouseMove,
    SMT_Key_Left,                   SMT_Key_Right,           SMT_Key_Up,       SMT_Key_Down,
    SMT_Update_UpdateKLineScreen,   SMT_SelectStock,         SMT_UpdateKLine_MainWnd_Size_Changed};

}  // namespace

// ---------------------------------------------------------------- CCostBar

CCostBar::CCostBar() {
  for (CStock_Icon_Button& button : m_buttons) {
    button.m_crGradientTop = kFaceTop;
    button.m_crGradientBottom = kFaceBottom;
  }
}

CCostBar::~CCostBar() {
  // The buttons draw with the icons until their windows go.
  for (CStock_Icon_Button& button : m_buttons) {
    if (button.m_hWnd != 0 && ::IsWindow(button.m_hWnd)) button.DestroyWindow();
    button.m_hIcon = nullptr;
  }
  for (HICON& icon : m_icons) {
    if (icon != nullptr) ::DestroyIcon(icon);
    icon = nullptr;
  }
}

// The icons are loaded only where the slot is still empty, so a repeated call reuses the handles
// that the destructor frees. The buttons get the bar as parent, which is why their clicks arrive
// in the bar's OnCommand first.
BOOL CCostBar::Create(const RECT& rect, CWnd* parent) {
  if (!CStockWndBase::Create(parent, 99)) return FALSE;
  MoveWindow(&rect, FALSE);
  for (size_t i = 0; i < std::size(kCostButtons); ++i) {
    CStock_Icon_Button& button = m_buttons[i];
    if (m_icons[i] == nullptr) m_icons[i] = ::LoadIcon(kCostButtons[i].icon, 16, 16);
    button.m_hIcon = m_icons[i];
    button.CreateLayered(this, kCostButtons[i].command);
  }
  return TRUE;
}

// Returns a pointer into the bar's own array, valid only as long as the bar lives; an unknown
// command gives nullptr.
CStock_Icon_Button* CCostBar::GetButton(UINT command) {
  for (size_t i = 0; i < std::size(kCostButtons); ++i) {
    if (kCostButtons[i].command == command) return &m_buttons[i];
  }
  return nullptr;
}

void CCostBar::OnDraw(CDC* dc) {
  const CRect client = GetSafeClientRect(this);
  dc->FillSolidRect(&client, 0x000000);
}

void CCostBar::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  // From the right edge leftwards: settings, recent, earlier, lines.
  int x = cx;
  // The index is decremented in the test, so the loop runs from the last button to 0 without the
  // unsigned counter wrapping inside the body. With cx 260 and buttons 20 wide, the last one lands
  // at x 239 and the one before it at 218, one pixel apart.
  for (size_t i = std::size(m_buttons); i-- > 0;) {
    CStock_Icon_Button& button = m_buttons[i];
    button.m_crGradientTop = kFaceTop;
    button.m_crGradientBottom = kFaceBottom;
    // Sizing can happen before the buttons have windows; they are then skipped and take no room.
    if (button.m_hWnd == 0) continue;
    const int width = button.GetAutoWidth();
    x -= width + 1;
    button.MoveWindow(x, 0, width, button.GetAutoHeight(), TRUE);
  }
}

BOOL CCostBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The chip window acts on the command here, synchronously: for the settings button this call
  // returns only after the modal dialog has closed.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, wParam, lParam);
  return CStockWndBase::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- CCostsWnd

CCostsWnd::CCostsWnd() = default;

// Left to a base destructor, the destruction would no longer reach this class's OnDestroy, and the
// message subscriptions would stay registered for a dead window handle.
CCostsWnd::~CCostsWnd() {
  // The window goes while this class's handlers still run.
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

CGraphWndBase* CCostsWnd::CreateObject() { return new CCostsWnd; }

CSize CCostsWnd::GetDefaultSize() { return CSize(260, 0); }

// Subscribing needs the window handle, so it follows the base call, and a failed base creation
// leaves nothing registered. The 10 by 10 bar size is provisional; OnSize stretches the bar over
// the full width.
int CCostsWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CCostDistributionWnd::OnCreate(createStruct) == -1) return -1;
  for (const StockMessageType type : kCostMessageTypes) CRelayhub::RegisterMsg(m_hWnd, type);
  m_wndCostBar.Create(CRect(0, 0, 10, 10), this);
  m_wndCostBar.ShowWindow(SW_SHOW);
  return 0;
}

void CCostsWnd::OnDestroy() {
  // Done before the base handler, while m_hWnd is still the handle that was registered.
  for (const StockMessageType type : kCostMessageTypes) CRelayhub::UnRegisterMsg(m_hWnd, type);
  CCostDistributionWnd::OnDestroy();
}

// Takes the height from the main K-line chart rather than from this window, so that both share one
// price axis; -1 from the engine falls back to the window's own height. For a main height of 400,
// height is 380: m_rcChip runs from y 20 to 380, and m_rcChipArea, which stores a height instead
// of a bottom, gets 360 for the same span.
void CCostsWnd::LayoutChipRects(int cx, int cy) {
  const int mainHeight = CDataCacheEngine::GetKLineMainWndHeight();
  const int height = (mainHeight != -1 ? mainHeight : cy) - kBarHeight;
  m_rcChip = CRect(0, kBarHeight, cx, height);
  m_rcChipArea = Gdiplus::RectF(0, static_cast<float>(kBarHeight), static_cast<float>(cx),
                                static_cast<float>(height - kBarHeight));
}

void CCostsWnd::OnSize(UINT type, int cx, int cy) {
  CCostDistributionWnd::OnSize(type, cx, cy);
  // A size message can arrive while the window is still being created, before the bar exists.
  if (m_wndCostBar.m_hWnd != 0) m_wndCostBar.MoveWindow(0, 0, cx, kBarHeight, TRUE);
  LayoutChipRects(cx, cy);
}

void CCostsWnd::InvalidateChipArea() {
  if (m_hWnd == 0 || !::IsWindow(m_hWnd)) return;
  const CRect strip = GetChipStripRect();
  InvalidateRect(&strip, FALSE);
}

// Puts the probe price back on the cursor bar's close, replacing a price set by the mouse, and
// requests a repaint. Returns false and changes nothing when no stock is selected or it has no
// K-line series.
bool CCostsWnd::FollowCursorBar() {
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  const std::shared_ptr<tag_KLINE_STRUCT> container =
      cache != nullptr ? cache->GetDataContainer(KLINE_MODE_KLINE) : nullptr;
  if (container == nullptr) return false;
  m_fProbePrice = CursorClose(*container);
  InvalidateChipArea();
  return true;
}

// The result of DoModal is not needed, because the dialog stores the settings and triggers the
// repaint itself.
void CCostsWnd::RunSettingsDialog() {
  CSpecialControlWndBase<CCostParameterSetupDialog> dialog(this);
  dialog.DoModal();
}

BOOL CCostsWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kCostModeLinesCommand:
    case kCostModeEarlierCommand:
    case kCostModeRecentCommand:
      // Relies on the three mode commands being consecutive in the order lines, earlier, recent,
      // so that the difference gives the modes 0, 1 and 2.
      m_nDisplayMode = static_cast<int>(LOWORD(wParam) - kCostModeLinesCommand);
      InvalidateChipArea();
      return TRUE;
    case kCostSettingsCommand:
      RunSettingsDialog();
      return TRUE;
    default:
      return CCostDistributionWnd::OnCommand(wParam, lParam);
  }
}

// Relayed messages arrive as kStockMessageBase plus their type, so the range test must come before
// the cast to the enum. The handlers return 1 when they acted and 0 when there was no series to
// work on.
LRESULT CCostsWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= kStockMessageBase && message < kStockMessageBase + kStockMessageTypeCount) {
    switch (static_cast<StockMessageType>(message - kStockMessageBase)) {
      case SMT_UpdateKLTypeChanged:
      case SMT_UpdateKLDays:
      case SMT_UpdateKLMins:
      case SMT_UpdatePK:
      case SMT_UsedPowerChanged:
      case SMT_UpdatePower:
        // The series or its share capital may have changed but not the cursor, so the probe price
        // stays and a repaint is enough: the distribution is recomputed on every paint.
        InvalidateChipArea();
        return 1;
      case SMT_MouseMove:
        return OnMouseMoveMessage(wParam, lParam);
      case SMT_Key_Left:
      case SMT_Key_Right:
      case SMT_Key_Up:
      case SMT_Key_Down:
      case SMT_Update_UpdateKLineScreen:
      case SMT_SelectStock:
        return FollowCursorBar() ? 1 : 0;
      case SMT_UpdateKLine_MainWnd_Size_Changed: {
        const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
        if (cache == nullptr || cache->GetDataContainer(KLINE_MODE_KLINE) == nullptr) return 0;
        const CRect client = GetSafeClientRect(this);
        // The layout has to come first, because FollowCursorBar invalidates the strip derived from
        // these rectangles. The main chart can change height without this window being resized, so
        // OnSize alone would not catch it.
        LayoutChipRects(client.Width(), client.Height());
        return FollowCursorBar() ? 1 : 0;
      }
      default:
        // A subscribed type without a case, such as the page activation, goes on to the base class
        // like an ordinary window message.
        break;
    }
  }
  return CCostDistributionWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- CCostTabItemPage

namespace {

CDialogTemplate CostTabItemTemplate() {
  CDialogTemplate t;
  t.cx = 240;
  t.cy = 110;
  t.style = WS_CHILD | WS_VISIBLE;
  using Kind = CDialogItem::Kind;
  const DWORD button = WS_VISIBLE | WS_TABSTOP;
  t.items = {
      {Kind::ListView, CCostTabItemPage::IDC_BAND_LIST, CXStringT(), 5, 5, 170, 100,
       WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS, 0},
      {Kind::Edit, CCostTabItemPage::IDC_DAYS, CXStringT(), 182, 5, 52, 13,
       WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NUMBER, 0},
      {Kind::PushButton, CCostTabItemPage::IDC_ADD, CXStringT(u"加入"), 182, 24, 52, 14, button, 0},
      {Kind::PushButton, CCostTabItemPage::IDC_DELETE, CXStringT(u"删除"), 182, 42, 52, 14, button, 0},
  };
  return t;
}

void SortByDays(CostBandList& bands, bool descending) {
  std::stable_sort(bands.begin(), bands.end(), [descending](const auto& a, const auto& b) {
    return descending ? a.first > b.first : a.first < b.first;
  });
}

}  // namespace

// Kind 0 edits the bands of chips older than n days, any other kind those formed within n days.
// The page works on a sorted copy, so additions and deletions are lost unless StoreBands runs.
CCostTabItemPage::CCostTabItemPage(int kind) : CDialog(CostTabItemTemplate()), m_nKind(kind) {
  const tag_COSTWND_DEFAULT_STRUCT& setting = CStockSystemSettingMemoryDb::GetCostInitialization();
  m_Bands = kind == 0 ? setting.m_FireBands : setting.m_ActiveBands;
  SortByDays(m_Bands, false);
  BindControl(IDC_BAND_LIST, m_list);
}

// Spreads the levels over 0 to 255, skipping one step after the first band so that it stands out.
// With 5 bands the step is 51 and the levels are 0, 102, 153, 204, 255. The early return avoids a
// division by zero.
int CCostTabItemPage::BandColorLevel(int index, int count) {
  if (count <= 0) return 0;
  const int step = 255 / count;
  const int factor = index == 0 ? 0 : index + 1;
  return std::min(255, step * factor);
}

// Colors depend on a band's rank by days and on the number of bands, so adding or deleting one
// recolors the others. Kind 0 runs from red to yellow, kind 1 from blue for the shortest period to
// green for the longest.
void CCostTabItemPage::ApplyBandColors(int kind, CostBandList& bands) {
  SortByDays(bands, false);
  const int count = static_cast<int>(bands.size());
  for (int k = 0; k < count; ++k) {
    const BYTE level = static_cast<BYTE>(BandColorLevel(k, count));
    const COLORREF color = kind == 0 ? RGB(255, level, 0) : RGB(0, level, static_cast<BYTE>(255 - level));
    bands[static_cast<size_t>(k)].second = static_cast<int32_t>(color);
  }
}

BOOL CCostTabItemPage::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  FillList();
  return result;
}

void CCostTabItemPage::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_DAYS, m_nDays);
  DDV_MinMaxInt(dx, m_nDays, 1, 1000);
}

// Colors are refreshed even without a list window, so m_Bands is consistent before the control
// exists. The rows are then rebuilt from scratch.
void CCostTabItemPage::FillList() {
  ApplyBandColors(m_nKind, m_Bands);
  if (m_list.m_hWnd == 0) return;
  m_list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  m_list.DeleteAllItems();
  CRect client;
  m_list.GetClientRect(&client);
  if (m_list.GetColumnCount() == 0) {
    m_list.InsertColumn(0, u"字段", LVCFMT_CENTER, client.Width());
  } else {
    m_list.SetColumnWidth(0, client.Width());
  }
  for (size_t k = 0; k < m_Bands.size(); ++k) {
    const auto& [days, color] = m_Bands[k];
    CXStringT text;
    text.Format(m_nKind == 0 ? u"%d天前的筹码分布" : u"%d天内的筹码分布", days);
    const int row = m_list.InsertItem(static_cast<int>(k), text.c_str(), 0x000000, static_cast<COLORREF>(color));
    // The day count identifies the band; OnDelete reads it back instead of relying on row numbers.
    if (row >= 0) m_list.SetItemData(row, static_cast<DWORD_PTR>(days));
  }
}

// A day count outside 1 to 1000 fails the validation, and one already present is ignored, which
// keeps day counts unique. The new band goes before the first larger one, and its color 0 is a
// placeholder that FillList replaces at once.
void CCostTabItemPage::OnAdd() {
  if (!UpdateData(TRUE)) return;
  const int days = m_nDays;
  if (std::any_of(m_Bands.begin(), m_Bands.end(), [days](const auto& band) { return band.first == days; })) return;
  const auto at = std::find_if(m_Bands.begin(), m_Bands.end(), [days](const auto& band) { return band.first > days; });
  m_Bands.insert(at, {days, 0});
  FillList();
}

// Collects the day counts of all selected rows before touching m_Bands, since FillList empties the
// list and the selection with it. With nothing selected the bands stay as they are.
void CCostTabItemPage::OnDelete() {
  std::set<int> chosen;
  POSITION position = m_list.GetFirstSelectedItemPosition();
  while (position != nullptr) {
    const int row = m_list.GetNextSelectedItem(position);
    chosen.insert(static_cast<int>(m_list.GetItemData(row)));
  }
  std::erase_if(m_Bands, [&chosen](const auto& band) { return chosen.count(band.first) != 0; });
  FillList();
}

// Colors are assigned in ascending order before the final sort, so each band keeps the color shown
// in the list. Periods of 5, 20 and 60 days are stored as 60, 20, 5 for kind 1, but as 5, 20, 60
// for kind 0, where chips older than 5 days include those older than 20.
void CCostTabItemPage::StoreBands() {
  ApplyBandColors(m_nKind, m_Bands);
  CostBandList bands = m_Bands;
  tag_COSTWND_DEFAULT_STRUCT& setting = CStockSystemSettingMemoryDb::GetCostInitialization();
  // Drawn in stored order: the widest band first, the narrower ones over it.
  SortByDays(bands, m_nKind == 1);
  (m_nKind == 0 ? setting.m_FireBands : setting.m_ActiveBands) = std::move(bands);
}

BOOL CCostTabItemPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_ADD:
      if (HIWORD(wParam) == BN_CLICKED) OnAdd();
      return TRUE;
    case IDC_DELETE:
      if (HIWORD(wParam) == BN_CLICKED) OnDelete();
      return TRUE;
    default:
      return CDialog::OnCommand(wParam, lParam);
  }
}

// ---------------------------------------------------------------- CCostParameterSetupDialog

namespace {

CDialogTemplate CostParameterTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"移动成本分布设置");
  t.cx = 262;
  t.cy = 226;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  using Kind = CDialogItem::Kind;
  using D = CCostParameterSetupDialog;
  const DWORD label = WS_VISIBLE;
  const DWORD edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  const DWORD button = WS_VISIBLE | WS_TABSTOP;
  // WS_GROUP on the first radio button and on the label after the second one encloses the pair;
  // DDX_Radio depends on this to map them to 0 and 1. Keep the two adjacent and in this order.
  t.items = {
      {Kind::GroupBox, static_cast<UINT>(-1), CXStringT(u"成本计算方式"), 7, 4, 118, 28, WS_VISIBLE | BS_GROUPBOX, 0},
      {Kind::RadioButton, D::IDC_METHOD_AVERAGE, CXStringT(u"平均分布"), 13, 16, 48, 10,
       WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0},
      {Kind::RadioButton, D::IDC_METHOD_TRIANGLE, CXStringT(u"三角形分布"), 64, 16, 56, 10,
       WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
      {Kind::Static, static_cast<UINT>(-1), CXStringT(u"历史换手衰减系数"), 134, 16, 72, 9, label | WS_GROUP, 0},
      {Kind::Edit, D::IDC_DECAY, CXStringT(), 208, 14, 46, 13, edit, 0},
      {Kind::Static, static_cast<UINT>(-1), CXStringT(u"90%成本集中度小于"), 7, 42, 76, 9, label, 0},
      {Kind::Edit, D::IDC_BOLD_LIMIT, CXStringT(), 84, 40, 30, 13, edit, 0},
      {Kind::Static, static_cast<UINT>(-1), CXStringT(u"则线条加粗显示"), 117, 42, 62, 9, label, 0},
      {Kind::CheckBox, D::IDC_FINE, CXStringT(u"精细计算成本分布"), 180, 41, 78, 10,
       WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
      {Kind::Static, static_cast<UINT>(-1), CXStringT(u"无流通盘数据时用"), 7, 60, 70, 9, label, 0},
      {Kind::Edit, D::IDC_DAY_COUNT, CXStringT(), 78, 58, 36, 13, edit | ES_NUMBER, 0},
      {Kind::Static, static_cast<UINT>(-1), CXStringT(u"天成交量累加"), 117, 60, 60, 9, label, 0},
      {Kind::PushButton, D::IDC_APPLY, CXStringT(u"应用"), 97, 206, 50, 14, button, 0},
      {Kind::PushButton, IDOK, CXStringT(u"确定"), 152, 206, 50, 14, button | BS_DEFPUSHBUTTON, 0},
      {Kind::PushButton, IDCANCEL, CXStringT(u"取消"), 207, 206, 50, 14, button, 0},
  };
  return t;
}

// The tab control's place in dialog units.
constexpr RECT kTabArea = {7, 78, 255, 200};

}  // namespace

CCostParameterSetupDialog::CCostParameterSetupDialog(CWnd* parent) : CDialog(CostParameterTemplate(), parent) {
  const tag_COSTWND_DEFAULT_STRUCT& setting = CStockSystemSettingMemoryDb::GetCostInitialization();
  // Any stored value other than 1 selects the average method, so an unexpected setting still
  // checks one of the two radio buttons.
  m_nMethod = setting.m_nDistribution == 1 ? 1 : 0;
  m_fDecay = setting.m_fDecay;
  m_fBoldLimit = setting.m_fBoldLimit;
  m_nDayCount = setting.m_nNoCapitalDays;
  m_nFine = setting.m_bFine ? 1 : 0;
}

// The order matters: the tab control must exist as the parent of the pages, and the pages before
// they are inserted. The base call comes last and fills the controls from the members.
BOOL CCostParameterSetupDialog::OnInitDialog() {
  CRect area(kTabArea);
  MapDialogRect(&area);
  m_tab.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, area, this, IDC_TAB);
  m_tab.ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
  m_earlierPage.Create(&m_tab);
  m_recentPage.Create(&m_tab);
  m_tab.InsertItem(0, u"活跃度", &m_recentPage);
  m_tab.InsertItem(1, u"火焰山", &m_earlierPage);
  return CDialog::OnInitDialog();
}

void CCostParameterSetupDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Radio(dx, IDC_METHOD_AVERAGE, m_nMethod);
  DDX_Text(dx, IDC_DECAY, m_fDecay);
  DDV_MinMaxDouble(dx, m_fDecay, 0.1, 9);
  DDX_Text(dx, IDC_BOLD_LIMIT, m_fBoldLimit);
  DDV_MinMaxDouble(dx, m_fBoldLimit, 1, 90);
  DDX_Text(dx, IDC_DAY_COUNT, m_nDayCount);
  // A whole number, refused with the same message as the other two fields.
  DDV_MinMaxDouble(dx, m_nDayCount, 10, 1000);
  DDX_Check(dx, IDC_FINE, m_nFine);
}

// Validation comes first, so a refused field leaves the shared settings untouched. All values and
// both band lists are stored before the notification, because the chip windows read them when they
// repaint. Cancelling afterwards does not undo an Apply.
bool CCostParameterSetupDialog::Apply() {
  if (!UpdateData(TRUE)) return false;
  tag_COSTWND_DEFAULT_STRUCT& setting = CStockSystemSettingMemoryDb::GetCostInitialization();
  setting.m_nDistribution = m_nMethod == 1 ? 1 : 0;
  setting.m_fDecay = static_cast<float>(m_fDecay);
  setting.m_fBoldLimit = static_cast<float>(m_fBoldLimit);
  setting.m_nNoCapitalDays = m_nDayCount;
  setting.m_bFine = m_nFine != 0;
  m_earlierPage.StoreBands();
  m_recentPage.StoreBands();
  // Every chip window lays itself out and repaints with the new settings.
  CRelayhub::UpdateKLine_MainWnd_Size_Changed();
  return true;
}

void CCostParameterSetupDialog::OnOK() {
  // A refused field keeps the dialog open for correction.
  if (Apply()) EndDialog(IDOK);
}

BOOL CCostParameterSetupDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_APPLY) {
    if (HIWORD(wParam) == BN_CLICKED) Apply();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}
