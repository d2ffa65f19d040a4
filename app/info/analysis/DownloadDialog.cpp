/*
 * Runs the modal dialog that collects a start date and a set of stocks and hands both to the item
 * list, whose worker thread does the download. The radio buttons only change the text of the
 * day-bar row; the choice itself is read from the controls when the download button is pressed.
 * OnDownload stays inside RunDownload until the worker ends, while messages go on being handled,
 * so a second press enters OnDownload again and finds the run in progress. The lists must be set
 * up before their rows are described or read.
 */
#include "app/info/analysis/DownloadDialog.h"

#include <set>

#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/controls/DateTimeCtrl.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"

namespace {

constexpr int64_t kPickerDaysBack = 2'592'000;  // 30 days, in seconds
// Also the fold state: OnFold compares the button's caption with this text to learn which way to
// go.
constexpr const char16_t* kFoldOut = u"股票范围设定>>";
constexpr const char16_t* kFoldIn = u"股票范围设定<<";
constexpr const char16_t* kWorkerRefused = u"系统无法启动下载线程，下载没有开始，请稍后再试。";

// Set in OnInitDialog and cleared in OnDestroy or the destructor, each time only if it still
// points to the dialog that is going.
CTDX_Download_Dialog* g_openDialog = nullptr;

CDialogTemplate DownloadTemplate() {
  using D = CTDX_Download_Dialog;
  using Kind = CDialogItem::Kind;
  CDialogTemplate t;
  t.caption = u"历史数据下载中心";
  t.cx = 403;
  t.cy = 200;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  const DWORD shown = WS_VISIBLE;
  const DWORD button = WS_VISIBLE | WS_TABSTOP;
  // WS_GROUP on the first radio button and on the date picker after the last one bounds the group.
  // DDX_Radio numbers the buttons 0 to 3 in template order, and GetStartTime depends on those
  // numbers, so the order must not change alone.
  const DWORD radio = button | BS_AUTORADIOBUTTON;
  const DWORD list = WS_VISIBLE | WS_TABSTOP | WS_BORDER;
  // The group box first: it lies under the buttons it frames.
  t.items = {
      {Kind::GroupBox, static_cast<UINT>(-1), u"日线补充范围", 7, 3, 389, 29, shown | BS_GROUPBOX, 0},
      {Kind::RadioButton, D::IDC_START_ALL, u"补充全部", 11, 16, 47, 11, radio | WS_GROUP, 0},
      {Kind::RadioButton, D::IDC_START_TWO_YEARS, u"补充2年", 68, 16, 45, 11, radio, 0},
      {Kind::RadioButton, D::IDC_START_ONE_YEAR, u"补充1年", 123, 16, 45, 11, radio, 0},
      {Kind::RadioButton, D::IDC_START_FROM_DATE, u"从指定的日期开始下载：", 178, 16, 106, 11, radio, 0},
      {Kind::DatePicker, D::IDC_START_DATE, CXStringT(), 287, 16, 54, 11, button | WS_GROUP | DTS_SHORTDATEFORMAT, 0},
      {Kind::ListView, D::IDC_ITEM_LIST, CXStringT(), 7, 33, 389, 82,
       list | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED, 0},
      {Kind::PushButton, D::IDC_FOLD, kFoldOut, 10, 116, 67, 14, button, 0},
      {Kind::PushButton, D::IDC_DOWNLOAD, u"下载", 295, 116, 50, 14, button, 0},
      {Kind::PushButton, D::IDC_EXIT, u"退出", 346, 116, 50, 14, button, 0},
      // The class chooser: our list view shows one column of check boxes, without a header.
      {Kind::ListView, D::IDC_CLASS_LIST, CXStringT(), 7, 133, 389, 60, list | LVS_REPORT | LVS_NOCOLUMNHEADER, 0},
  };
  return t;
}

// The day of a time as a CAdvDateTime at 00:00:00, its year moved by `years`; a part that
// cannot be had reads 0 (CAdvDateTime then takes its rules for parts out of range).
CAdvDateTime DayOf(const CAdvDateTime& time, int years) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!time.GetParts(year, month, day, hour, minute, second)) year = month = day = 0;
  return CAdvDateTime(year + years, month, day, 0, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------- the class chooser

void CTDX_Download_Stock_Classify_ListCtrl::Setup() {
  if (m_hWnd == 0) return;
  SetFont(&m_font);
  DeleteAllItems();
  SetExtendedStyle(LVS_EX_CHECKBOXES);
  CRect client;
  GetClientRect(&client);
  InsertColumn(0, u"分类", LVCFMT_LEFT, client.Width());
  constexpr int kTypes = 28;
  for (int type = 1; type <= kTypes; ++type) {
    const size_t count = CMarketMemoryDb::GetStockCountByStockType(type);
    // An empty class gets no row, so row and type numbers differ: with type 1 empty, type 2 sits
    // in row 0. The type is therefore kept as the item's data.
    if (count == 0) continue;
    CXStringT text;
    text.Format(u"%s [%d]", StockTypeName[type], static_cast<int>(count));
    const int item = InsertItem(GetItemCount(), text.c_str());
    SetItemData(item, static_cast<DWORD_PTR>(type));
    for (const char16_t* useful : StockTypeUsefully) {
      if (CXStringT(StockTypeName[type]) == useful) SetCheck(item, TRUE);
    }
  }
}

std::vector<int> CTDX_Download_Stock_Classify_ListCtrl::GetSelectedStocks() const {
  std::set<int> stocks;
  for (int item = 0; item < GetItemCount(); ++item) {
    if (!GetCheck(item)) continue;
    std::vector<CMarketMemoryDb::RecordPtr> records;
    // Looked up at each call, so the stocks can differ from the counts shown since Setup. With no
    // class checked the result is empty, and a run then ends without a request.
    CMarketMemoryDb::GetStocksByStockType(static_cast<int32_t>(GetItemData(item)), records);
    for (const CMarketMemoryDb::RecordPtr record : records) stocks.insert(record->StockID);
  }
  return std::vector<int>(stocks.begin(), stocks.end());
}

// ---------------------------------------------------------------- the dialog

CTDX_Download_Dialog::CTDX_Download_Dialog(CWnd* owner)
    : CDialog(DownloadTemplate(), owner), m_tPickerTime(CAdvDateTime::Now().GetTime() - kPickerDaysBack) {
  BindControl(IDC_ITEM_LIST, m_list);
  BindControl(IDC_CLASS_LIST, m_classList);
  BindControl(IDC_FOLD, m_foldButton);
  BindControl(IDC_DOWNLOAD, m_downloadButton);
  BindControl(IDC_EXIT, m_exitButton);
}

CTDX_Download_Dialog::~CTDX_Download_Dialog() {
  if (g_openDialog == this) g_openDialog = nullptr;
  // The controls go before the dialog's own teardown.
  m_classList.DestroyWindow();
  // Destroying the list's window makes it wait for its worker, which holds pointers to flags
  // inside m_list and so must end before the member does.
  m_list.DestroyWindow();
}

int CTDX_Download_Dialog::Ask(const char16_t* text, UINT type) {
  return ::MessageBox(m_hWnd, text, CVersionControler::GetAppName().c_str(), type);
}

CAdvDateTime CTDX_Download_Dialog::GetStartTime() const {
  // Reads the member, not the buttons, so UpdateData(TRUE) has to come first. On 10 March 2025,
  // choice 1 gives 10 March 2023 at 00:00:00 and choice 2 gives 10 March 2024.
  switch (m_nStartChoice) {
    case 0: return CAdvDateTime(1991, 1, 1, 0, 0, 0);
    case 1: return DayOf(CAdvDateTime::Now(), -2);
    case 2: return DayOf(CAdvDateTime::Now(), -1);
    default: return DayOf(m_tPickerTime, 0);
  }
}

void CTDX_Download_Dialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Radio(dx, IDC_START_ALL, m_nStartChoice);
  DDX_DateTimeCtrl(dx, IDC_START_DATE, m_tPickerTime);
  // Tested only when reading from the controls, and whatever the start choice. Fail abandons the
  // exchange, so UpdateData returns FALSE and the callers here stop.
  if (dx->m_bSaveAndValidate && m_tPickerTime > CAdvDateTime::Now()) {
    Ask(u"起始日期不能大于今天!", MB_OK);
    dx->Fail();
  }
}

CTDX_Download_Dialog* CTDX_Download_Dialog::GetOpen() { return g_openDialog; }

void CTDX_Download_Dialog::OnDestroy() {
  if (g_openDialog == this) g_openDialog = nullptr;
  CDialog::OnDestroy();
}

BOOL CTDX_Download_Dialog::OnInitDialog() {
  g_openDialog = this;
  m_list.Setup();
  m_classList.Setup();
  const BOOL result = CDialog::OnInitDialog();
  // Matches the initial start choice, 3. It needs the rows made by Setup; without them the call
  // does nothing.
  m_list.SetDayLineDescription(u"下载时间段内的日线数据");
  // The class chooser below the buttons starts folded in.
  CRect client, fold;
  GetClientRect(&client);
  m_foldButton.GetWindowRect(&fold);
  ScreenToClient(&fold);
  // The part below the fold button, less a margin of 2: with a client height of 200 and the button
  // ending at 130, 68 is taken off and 132 stays.
  m_nFoldHeight = client.bottom - fold.bottom - 2;
  ResizeClientHeight(-m_nFoldHeight);
  return result;
}

BOOL CTDX_Download_Dialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
    case IDC_FOLD: OnFold(); return TRUE;
    case IDC_DOWNLOAD: OnDownload(); return TRUE;
    case IDC_EXIT: CloseUnlessRunning(); return TRUE;
    case IDC_START_ALL: m_list.SetDayLineDescription(u"自发行日开始到今日的所有日线数据"); return TRUE;
    case IDC_START_TWO_YEARS: m_list.SetDayLineDescription(u"下载近两年的所有日线数据"); return TRUE;
    case IDC_START_ONE_YEAR: m_list.SetDayLineDescription(u"下载近一年的所有日线数据"); return TRUE;
    case IDC_START_FROM_DATE:
      // A date after now is refused at the click, and the row keeps its former text.
      if (UpdateData(TRUE)) m_list.SetDayLineDescription(u"下载时间段内的日线数据");
      return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
  }
}

void CTDX_Download_Dialog::OnDownload() {
  if (!UpdateData(TRUE)) return;
  if (m_list.IsRunning()) {
    if (Ask(u"正在下载历史数据，是否停止？", MB_YESNO) == IDYES) {
      m_list.RequestStop();
      // The stock under way still finishes, and a new run cannot start before it has: the
      // button waits, disabled, rather than take a press that would do nothing.
      m_downloadButton.EnableWindow(FALSE);
    }
    return;
  }
  m_downloadButton.SetWindowText(u"停止");
  // Returns only when the worker has ended. The window may have gone by then, hence the IsWindow
  // tests below.
  const bool ran = m_list.RunDownload(m_classList.GetSelectedStocks(), GetStartTime());
  if (::IsWindow(m_downloadButton.m_hWnd)) {
    m_downloadButton.SetWindowText(u"下载");
    m_downloadButton.EnableWindow(TRUE);
  }
  // False means that the thread could not be started; a stopped run still returns true.
  if (!ran && ::IsWindow(m_hWnd)) Ask(kWorkerRefused, MB_OK | MB_ICONERROR);
}

void CTDX_Download_Dialog::OnFold() {
  CXStringT caption;
  m_foldButton.GetWindowText(caption);
  const bool foldOut = caption == kFoldOut;
  m_foldButton.SetWindowText(foldOut ? kFoldIn : kFoldOut);
  ResizeClientHeight(foldOut ? m_nFoldHeight : -m_nFoldHeight);
}

void CTDX_Download_Dialog::ResizeClientHeight(int change) {
  // The dialog's window is its client area (the caption and border are the desktop's), so
  // the client's size is what the window is given; its place stays, then it is centred.
  CRect client;
  GetClientRect(&client);
  SetWindowPos(nullptr, 0, 0, client.Width(), client.Height() + change, SWP_NOMOVE | SWP_NOZORDER);
  CenterWindow();
}

void CTDX_Download_Dialog::CloseUnlessRunning() {
  // During a run OnDownload is still on the call stack, waiting in RunDownload, so the dialog
  // stays open until the user has stopped it.
  if (m_list.IsRunning()) {
    Ask(u"请先停止下载任务！", MB_OK);
    return;
  }
  EndDialog(IDCANCEL);
}

void CTDX_Download_Dialog::OnClose() { CloseUnlessRunning(); }

// The base version is left out because it would end the dialog even during a run.
void CTDX_Download_Dialog::OnCancel() { CloseUnlessRunning(); }
