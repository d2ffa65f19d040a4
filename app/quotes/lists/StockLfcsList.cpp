/*
 * Searches the service for trade points on a worker thread and shows them as a quote list grouped
 * by signal. StartSearch makes a shared Search, gives it a number and starts the worker, which
 * fills in the points and posts the number back; OnSearchDone then joins the thread and refills
 * the list. A set m_search means that a search is running. EndSearch joins the worker, and both
 * OnDestroy and the destructor call it, so the thread does not outlive the list.
 */
#include "app/quotes/lists/StockLfcsList.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "app/widgets/DialogBases.h"
#include "common/AppLog.h"
#include "common/ShareSection.h"
#include "dispatch/Relayhub.h"
#include "formula/engines/LfcsDataDriver.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/frame/Menu.h"
#include "store/profile/VersionControler.h"

namespace {

constexpr const char16_t* kNoItemsText = u"点击鼠标右键菜单，从岭峰服务器搜索股票!";
constexpr const char16_t* kSearchingText = u"正在从岭峰服务器搜索股票……";
constexpr const char16_t* kNothingFound =
    u"没有搜索到日期范围内出交易点的股票，可能由以下原因造成:\r\n1、搜索范围内不包含交易日,请重新设定搜索范围.\r\n"
    u"2、岭峰服务器间歇性呆滞，重新搜索就可以解决。";
constexpr const char16_t* kWorkerRefused = u"系统无法启动搜索线程，没有从岭峰服务器搜索股票，请稍后再试。";
constexpr int kCaptionHeight = 20;
constexpr UINT kListId = 99;
constexpr int kPanelScrollBarWidth = 12;

CDialogTemplate SearchTemplate() {
  CDialogTemplate t;
  t.caption = CXStringT(u"搜索岭峰服务器");
  t.cx = 198;
  t.cy = 13;
  using Kind = CDialogItem::Kind;
  t.items = {
      {Kind::PushButton, IDOK, CXStringT(u"搜索"), 0, 0, 50, 12, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
      {Kind::Edit, CLfcsSearchDialog::IDC_DAYS, CXStringT(), 51, 0, 47, 12,
       WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, 0},
      {Kind::UpDown, CLfcsSearchDialog::IDC_DAYS_SPIN, CXStringT(), 96, 0, 12, 12, WS_VISIBLE | UDS_SETBUDDYINT, 0},
      {Kind::Static, static_cast<UINT>(-1), CXStringT(u"天内出现买卖点的股票"), 110, 2, 88, 8, WS_VISIBLE, 0},
  };
  return t;
}

}  // namespace

// ---------------------------------------------------------------- CLfcsSearchDialog

CLfcsSearchDialog::CLfcsSearchDialog() : CDialog(SearchTemplate()) {
  BindControl(IDC_DAYS, m_edit);
  BindControl(IDC_DAYS_SPIN, m_spin);
}

BOOL CLfcsSearchDialog::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  m_edit.SetWindowText(m_strDays.c_str());
  m_spin.SetBuddy(&m_edit);
  // This limits the arrows; GetDays does not hold a typed number to 100.
  m_spin.SetRange32(0, 100);
  return result;
}

void CLfcsSearchDialog::OnOK() {
  // Copied out before the dialog closes, because GetDays runs after DoModal and reads m_strDays,
  // not the edit control.
  m_edit.GetWindowText(m_strDays);
  EndDialog(IDOK);
}

int CLfcsSearchDialog::GetDays() const {
  // Leading decimal digits, as a C conversion reads them; far too many days count as all.
  int64_t days = 0;
  for (const char16_t c : m_strDays) {
    if (c < u'0' || c > u'9') break;
    // "12a" gives 1, then 12, and stops at the letter. The 64-bit product cannot overflow, as days
    // is cut to INT32_MAX after each digit.
    days = std::min<int64_t>(days * 10 + (c - u'0'), INT32_MAX);
  }
  return static_cast<int>(days);
}

// ---------------------------------------------------------------- CStockLfcsList

IMPLEMENT_DYNCREATE(CStockLfcsList, CStockListCtrl)

CStockLfcsList::CStockLfcsList() { GetPaintManager()->m_strNoItems = kNoItemsText; }

CStockLfcsList::~CStockLfcsList() {
  if (m_hWnd != 0) DestroyWindow();
  // With a window, OnDestroy has already ended the search and this finds nothing to do. It covers
  // a list without one: destroying a std::thread that is still joinable would end the program.
  EndSearch(true);
}

int CStockLfcsList::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockListCtrl::OnCreate(createStruct) == -1) return -1;
  CShareSectionGuard lock(&GetQuoteListLock());
  AddFolderColumn(kSignalColumn, 80, false);
  return 0;
}

void CStockLfcsList::OnDestroy() {
  // The worker is joined while the window still exists, so its message is not posted to a
  // destroyed handle.
  EndSearch(true);
  CStockListCtrl::OnDestroy();
}

void CStockLfcsList::ShowTradePoints(const std::vector<std::pair<int, bool>>& points) {
  std::vector<std::pair<CXStringT, int32_t>> entries;
  entries.reserve(points.size());
  // The signal text serves as the folder name. There is one entry per point, so a stock with a buy
  // and a sell point appears in both groups.
  for (const auto& [stockId, buy] : points) entries.emplace_back(buy ? kBuySignal : kSellSignal, stockId);
  CShareSectionGuard lock(&GetQuoteListLock());
  FillFolders(entries);
}

void CStockLfcsList::OnRButtonUp(UINT flags, CPoint point) {
  const HWND self = m_hWnd;
  CStockListCtrl::OnRButtonUp(flags, point);
  if (!::IsWindow(self)) return;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  if (IsSearching()) {
    menu.AppendMenu(MF_STRING, kLfcsStopCommand, u"停止搜索岭峰服务器");
  } else {
    menu.AppendMenu(MF_STRING, kLfcsSearchCommand, u"从岭峰服务器搜索股票");
  }
  CPoint screen = point;
  ClientToScreen(&screen);
  menu.TrackPopupMenu(TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CStockLfcsList::OnSearch() {
  if (IsSearching()) return;
  CSpecialControlWndBase<CLfcsSearchDialog> dialog;
  if (dialog.DoModal() != IDOK) return;
  StartSearch(dialog.GetDays());
}

void CStockLfcsList::StartSearch(int days) {
  // Checked again although OnSearch did so, because the modal dialog handled messages in between.
  // Assigning a new thread to a joinable m_worker would end the program.
  if (IsSearching() || m_hWnd == 0) return;
  GetLfcsDataDriver();  // made here, on the UI thread, before the worker uses it
  m_search = std::make_shared<Search>();
  SetWaitingText(true);
  const HWND self = m_hWnd;
  // Tells a late message from the current one: if search 1 is stopped and search 2 started, a
  // queued message with number 1 is ignored.
  const WPARAM number = ++m_nSearchNumber;
  try {
    // The worker gets copies of the handle, the days and the number and its own reference to the
    // Search, so it touches no member of the list.
    m_worker = StartSearchWorker([search = m_search, self, days, number] {
      search->points = CLfcsDataDriver::Update_StockPoolTradePointRange(days, &search->cancel);
      ::PostMessage(self, WM_LFCS_SEARCH_DONE, number, 0);
    });
  } catch (const std::system_error& error) {
    GetAppLog().Printf(u"岭峰搜索线程无法启动: %S\r\n", error.what());
    // Without this IsSearching would stay true and no further search could start.
    m_search.reset();
    SetWaitingText(false);
    ::MessageBox(m_hWnd, kWorkerRefused, CVersionControler::GetAppName().c_str(), MB_OK | MB_ICONERROR);
  }
}

std::thread CStockLfcsList::StartSearchWorker(std::function<void()> work) { return std::thread(std::move(work)); }

// If the answer came while the menu was open, there is neither a search nor a joinable thread left
// and this changes nothing.
void CStockLfcsList::OnStopSearch() { EndSearch(true); }

void CStockLfcsList::EndSearch(bool cancel) {
  // Set before the join, which would otherwise wait for the service's full answer.
  if (m_search != nullptr && cancel) m_search->cancel = true;
  // A cancelled request ends within tens of milliseconds.
  if (m_worker.joinable()) m_worker.join();
  const bool waited = m_search != nullptr;
  m_search.reset();
  if (waited && m_hWnd != 0) SetWaitingText(false);
}

void CStockLfcsList::OnSearchDone(WPARAM number) {
  // A search stopped before its answer came, or not this one.
  if (m_search == nullptr || number != m_nSearchNumber) return;
  // Posting is the worker's last step, so this wait is short. The join also guarantees that the
  // points written by the other thread are complete here.
  if (m_worker.joinable()) m_worker.join();
  std::vector<std::pair<int, bool>> points = std::move(m_search->points);
  // Done before the message box below, which handles messages while it is open: the menu must
  // offer a new search by then. The points were moved out first, as this drops m_search.
  EndSearch(false);
  if (points.empty()) {
    ::MessageBox(m_hWnd, kNothingFound, CVersionControler::GetAppName().c_str(), MB_OK);
    return;
  }
  // The service's last point first.
  std::reverse(points.begin(), points.end());
  ShowTradePoints(points);
}

void CStockLfcsList::SetWaitingText(bool waiting) {
  GetPaintManager()->m_strNoItems = waiting ? kSearchingText : kNoItemsText;
  RedrawControl();
}

BOOL CStockLfcsList::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kLfcsSearchCommand: OnSearch(); return TRUE;
    case kLfcsStopCommand: OnStopSearch(); return TRUE;
    default: return CStockListCtrl::OnCommand(wParam, lParam);
  }
}

LRESULT CStockLfcsList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LFCS_SEARCH_DONE) {
    OnSearchDone(wParam);
    return 0;
  }
  return CStockListCtrl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- CStockLfcsListWnd

IMPLEMENT_DYNCREATE(CStockLfcsListWnd, CGraphWndBase)

CGraphWndBase* CStockLfcsListWnd::CreateObject() { return new CStockLfcsListWnd; }

CStockLfcsListWnd::CStockLfcsListWnd() {
  m_bWheelShortCut = false;
  m_bDefaultPaint = true;
  m_wndList.SetCustomScrollBarWidth(kPanelScrollBarWidth);
}

CStockLfcsListWnd::~CStockLfcsListWnd() {
  if (m_hWnd != 0) DestroyWindow();
}

int CStockLfcsListWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  if (m_wndList.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 0, 0), this, kListId)) {
    // The list starts without rows and shows its idle text; nothing is searched until the user
    // asks.
    m_wndList.ShowWindow(SW_SHOW);
  }
  return 0;
}

void CStockLfcsListWnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  if (m_wndList.m_hWnd != 0) m_wndList.MoveWindow(0, kCaptionHeight, cx, std::max(0, cy - kCaptionHeight));
}
