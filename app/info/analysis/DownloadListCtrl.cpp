#include "app/info/analysis/DownloadListCtrl.h"

#include <QEventLoop>
#include <chrono>
#include <system_error>

#include "common/AppLog.h"
#include "dispatch/Relayhub.h"
#include "platform/core/Messages.h"
#include "standins/quotewire/TDXSocket.h"

namespace {

constexpr UINT kDownloadBitmap = 258;
constexpr COLORREF kImageMask = RGB(0, 255, 255);
constexpr COLORREF kGreyText = RGB(128, 128, 128);
constexpr COLORREF kFailureText = RGB(200, 0, 0);
constexpr COLORREF kBarColor = 0xB43200;
// The percentage in white where it lies over the dark bar and in the bar's own blue over
// the white cell beside it: readable on either side of the split.
constexpr COLORREF kTextOnBar = 0xFFFFFF;
constexpr COLORREF kTextOnCell = kBarColor;
constexpr UINT kTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

// The worker's reports, posted to the list in the order they happen.
constexpr UINT WM_DOWNLOAD_ITEM_START = WM_APP + 0x1C0;  // wParam: item 1 to 4
constexpr UINT WM_DOWNLOAD_PROGRESS = WM_APP + 0x1C1;    // wParam: item, lParam: the stock's index
constexpr UINT WM_DOWNLOAD_ITEM_DONE = WM_APP + 0x1C2;   // wParam: item, lParam: failed requests
constexpr UINT WM_DOWNLOAD_STOPPED = WM_APP + 0x1C3;     // wParam: item, lParam: failed requests
constexpr UINT WM_DOWNLOAD_END = WM_APP + 0x1C4;

const char16_t* const kItemTexts[CTDX_Download_ListCtrl::kItemCount] = {u"日线", u"五分钟线", u"财务数据", u"除权除息"};
const char16_t* const kItemDescriptions[CTDX_Download_ListCtrl::kItemCount] = {
    u"", u"下载一个星期的五分钟线", u"下载最新季度的财务数据", u"下载最新季度的除权数据"};

// The items the quote server has a request for: day bars and 5-minute bars.
bool IsSupportedItem(int n) { return n == 1 || n == 2; }

// What the worker runs on: its own copies, the list's handle and the running flag.
struct WorkerJob {
  HWND list = 0;
  std::vector<int> stocks;
  CAdvDateTime start;
  std::vector<int> items;  // the checked items it asks for, in order
  tag_TDX_DOWNLOAD_SOURCE_STRUCT source;
  std::atomic<bool>* running = nullptr;
  std::atomic<bool>* done = nullptr;
};

void RunWorker(WorkerJob job) {
  bool stopped = false;
  for (const int item : job.items) {
    ::PostMessage(job.list, WM_DOWNLOAD_ITEM_START, static_cast<WPARAM>(item), 0);
    int failures = 0;
    for (size_t v = 0; v < job.stocks.size(); ++v) {
      ::PostMessage(job.list, WM_DOWNLOAD_PROGRESS, static_cast<WPARAM>(item), static_cast<LPARAM>(v));
      const int stockId = job.stocks[v];
      GetDUVSocket();
      tag_KLINE_STRUCT::BaseVector bars;
      // A stock fails when the server gives nothing or its file cannot be written (a
      // read-only or missing Data folder): either way nothing of it was kept.
      bool written = true;
      bool asked = false;
      if (item == 1) {
        asked = job.source.AskDay && job.source.AskDay(stockId, job.start, bars);
        if (asked) CRelayhub::UpdateKLDays(stockId, bars, &written);
      } else {
        asked = job.source.AskMin5 && job.source.AskMin5(stockId, bars);
        if (asked) CRelayhub::UpdateKLMins(stockId, bars, &written);
      }
      if (!asked || !written) ++failures;
      if (!*job.running) {
        ::PostMessage(job.list, WM_DOWNLOAD_STOPPED, static_cast<WPARAM>(item), failures);
        stopped = true;
        break;
      }
    }
    if (stopped) break;
    ::PostMessage(job.list, WM_DOWNLOAD_ITEM_DONE, static_cast<WPARAM>(item), failures);
  }
  job.done->store(true);
  ::PostMessage(job.list, WM_DOWNLOAD_END, 0, 0);
}

}  // namespace

tag_TDX_DOWNLOAD_SOURCE_STRUCT QuotewireDownloadSource() {
  tag_TDX_DOWNLOAD_SOURCE_STRUCT source;
  source.AskDay = &CTDXSocket::AskDay;
  source.AskMin5 = &CTDXSocket::AskMin5;
  return source;
}

// ---------------------------------------------------------------- CTDX_Download_ProgressCell

CTDX_Download_ProgressCell::CTDX_Download_ProgressCell() {
  m_progress.ModifyBarStyle(PBS_TEXTMASK, PBS_SHOW_PERCENT);
  m_progress.SetTextFormat(u"%d%%");
  m_progress.SetGradientColors({kBarColor, kBarColor, kBarColor});
  m_progress.SetTextColor(kTextOnBar, kTextOnCell);
}

CXStringT CTDX_Download_ProgressCell::GetText() const {
  switch (m_nState) {
    case TDX_DOWNLOAD_WAITING: return u"等待指令";
    case TDX_DOWNLOAD_READY: return u"准备下载";
    case TDX_DOWNLOAD_DONE: {
      if (m_nFailures == 0) return u"下载完毕";
      CXStringT text;
      return text.Format(u"下载完毕，失败 %d 只", m_nFailures);
    }
    case TDX_DOWNLOAD_STOPPED: return u"下载被用户中止";
    case TDX_DOWNLOAD_UNSUPPORTED: return u"暂不支持下载";
    default: return CXStringT();
  }
}

void CTDX_Download_ProgressCell::Draw(CDC* dc) const {
  if (m_rect.IsRectEmpty()) return;
  if (m_nState == TDX_DOWNLOAD_RUNNING) {
    CRect bar(m_rect);
    bar.DeflateRect(1, 1);
    m_progress.Draw(dc, bar);
    return;
  }
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CBrush brush(RGB(255, 255, 255));
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  dc->Rectangle(&m_rect);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
  CFont* oldFont = dc->SelectObject(&m_font);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor =
      dc->SetTextColor(m_nState == TDX_DOWNLOAD_DONE && m_nFailures > 0 ? kFailureText : kGreyText);
  CRect text(m_rect);
  dc->DrawText(GetText().View(), &text, kTextFormat);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
}

// ---------------------------------------------------------------- CTDX_Download_ListCtrl

CTDX_Download_ListCtrl::CTDX_Download_ListCtrl() = default;

CTDX_Download_ListCtrl::~CTDX_Download_ListCtrl() {
  WaitForWorker();
  if (m_hWnd != 0) DestroyWindow();
}

void CTDX_Download_ListCtrl::Setup() {
  if (m_hWnd == 0) return;
  ModifyStyle(0, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_OWNERDRAWFIXED);
  if (m_images.Create(kDownloadBitmap, 16, 1, kImageMask)) {
    SetImageList(&m_images, LVSIL_SMALL);
    SetImageSize(16, 16);
  }
  SetFont(&m_font);
  SetExtendedStyle(LVS_EX_CHECKBOXES);
  // The check boxes' slot, which a list view with check boxes makes for itself.
  if (m_checkBoxes.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1)) SetImageList(&m_checkBoxes, LVSIL_STATE);
  InsertColumn(0, u"下载内容", LVCFMT_LEFT, kColumnWidth);
  InsertColumn(1, u" 时间段 ", LVCFMT_LEFT, kColumnWidth);
  InsertColumn(2, u"下载进度", LVCFMT_LEFT, kColumnWidth);
  m_root = InsertRootItem(new CItemInfo(u"下载项目", 4, TRUE));
  for (int i = 0; i < kItemCount; ++i) {
    auto* info = new CItemInfo(kItemTexts[i], 1, i == 0 ? TRUE : FALSE);
    info->AddSubItemText(kItemDescriptions[i]);
    info->SetCellColor(0, kGreyText);
    info->SetBkColor(0, GetSysColor(COLOR_WINDOW));
    InsertChildItem(m_root, info, FALSE);
  }
  ExpandNode(m_root, 0);
}

CSuperGridCtrl::CTreeItem* CTDX_Download_ListCtrl::ItemNode(int n) const {
  if (m_root == nullptr || n < 1 || n > static_cast<int>(m_root->GetChildren().size())) return nullptr;
  return m_root->GetChildren()[static_cast<size_t>(n - 1)].get();
}

void CTDX_Download_ListCtrl::SetDayLineDescription(const CXStringT& text) {
  CTreeItem* node = ItemNode(1);
  if (node == nullptr) return;
  node->GetItemInfo()->SetSubItemText(0, text);
  node->GetItemInfo()->SetCellColor(0, kGreyText);
  node->GetItemInfo()->SetBkColor(0, GetSysColor(COLOR_WINDOW));
  if (GetItemCount() > 1) SetItemText(1, 1, text.c_str());
}

bool CTDX_Download_ListCtrl::IsItemChecked(int n) const {
  return n >= 1 && n <= kItemCount && m_bItemFlags[static_cast<size_t>(n - 1)];
}

void CTDX_Download_ListCtrl::ReadChecks() {
  m_bItemFlags.fill(false);
  if (m_root == nullptr) return;
  for (const auto& child : m_root->GetChildren()) {
    const CItemInfo* info = child->GetItemInfo();
    for (int i = 0; i < kItemCount; ++i) {
      if (info->GetItemText() == kItemTexts[i]) m_bItemFlags[static_cast<size_t>(i)] = info->GetCheck() != FALSE;
    }
  }
}

void CTDX_Download_ListCtrl::DrawCell(int index) {
  if (m_hWnd == 0 || !::IsWindow(m_hWnd)) return;
  CClientDC dc(this);
  m_cells.at(static_cast<size_t>(index)).Draw(&dc);
}

void CTDX_Download_ListCtrl::SetCellState(int index, int state) {
  m_cells.at(static_cast<size_t>(index)).m_nState = state;
  DrawCell(index);
}

void CTDX_Download_ListCtrl::DrawColumnExceptTree(CDC* dc, CRect cell, int row, int column, LV_COLUMN* lvc,
                                                  CItemInfo* info, DRAWITEMSTRUCT* dis) {
  if (column <= 1) {
    CSuperGridCtrl::DrawColumnExceptTree(dc, cell, row, column, lvc, info, dis);
    return;
  }
  // Painting goes on whatever a cell holds: a wrong column or row is written to the log,
  // never put in front of the user in a box raised from inside a paint.
  if (column > 4 || row < 0 || row > kItemCount) {
    GetAppLog().Printf(u"DrawColumnExceptTree()函数异常,nCol不能大于4! (列 %d, 行 %d)\r\n", column, row);
    return;
  }
  CTDX_Download_ProgressCell& progress = m_cells[static_cast<size_t>(row)];
  progress.m_rect = cell;
  progress.m_rect.DeflateRect(1, 1);
  progress.Draw(dc);
  // A folded tree shows the root's cell alone.
  if (GetItemCount() == 1) {
    for (int i = 1; i <= kItemCount; ++i) m_cells[static_cast<size_t>(i)].m_rect.SetRectEmpty();
  }
}

bool CTDX_Download_ListCtrl::RunDownload(const std::vector<int>& stockIds, CAdvDateTime start) {
  if (m_bRunning || m_worker.joinable()) return true;
  ReadChecks();
  std::vector<int> items;
  for (int n = 1; n <= kItemCount; ++n) {
    if (IsItemChecked(n) && IsSupportedItem(n)) items.push_back(n);
  }

  // The worker only posts, so nothing it reports is handled before the cells below are set;
  // a worker the system refuses leaves the list as it was.
  WorkerJob job;
  job.list = m_hWnd;
  job.stocks = stockIds;
  job.start = start;
  job.items = items;
  job.source = m_source;
  job.running = &m_bRunning;
  job.done = &m_bWorkerDone;
  m_bRunning = true;
  m_bWorkerDone = false;
  try {
    m_worker = m_startWorker ? m_startWorker([job = std::move(job)]() mutable { RunWorker(std::move(job)); })
                             : std::thread(RunWorker, std::move(job));
  } catch (const std::system_error& error) {
    GetAppLog().Printf(u"历史数据下载线程无法启动: %S\r\n", error.what());
    m_bRunning = false;
    m_bWorkerDone = true;
    return false;
  }

  m_bStopped = false;
  m_lastStocks = stockIds;
  const int count = static_cast<int>(stockIds.size());
  for (int n = 1; n <= kItemCount; ++n) {
    if (!IsItemChecked(n)) continue;
    m_cells[static_cast<size_t>(n)].m_nFailures = 0;
    SetCellState(n, IsSupportedItem(n) ? TDX_DOWNLOAD_READY : TDX_DOWNLOAD_UNSUPPORTED);
  }
  const int total = static_cast<int>(items.size()) * count;
  CProgress& whole = m_cells[0].m_progress;
  whole.SetRange(0, total >= 1 ? total : 0);
  whole.SetPos(0);
  m_cells[0].m_nFailures = 0;
  SetCellState(0, TDX_DOWNLOAD_RUNNING);
  m_nCounter = 0;

  // The UI thread goes on handling its messages (the dialog's buttons among them) until the
  // worker's end arrives, or the list goes. A loop that ends early (the application quitting
  // ends every loop) is run again until then.
  const HWND self = m_hWnd;
  QEventLoop loop;
  m_pLoop = &loop;
  while (::IsWindow(self) && m_worker.joinable()) loop.exec();
  m_pLoop = nullptr;
  WaitForWorker();
  return true;
}

void CTDX_Download_ListCtrl::WaitForWorker() {
  if (!m_worker.joinable()) return;
  m_bRunning = false;
  // The worker's deliveries are sent to the UI thread: take them while it finishes.
  MSG msg;
  while (!m_bWorkerDone) {
    ::PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  m_worker.join();
}

void CTDX_Download_ListCtrl::OnDestroy() {
  WaitForWorker();
  if (m_pLoop != nullptr) m_pLoop->quit();
  CSuperGridCtrl::OnDestroy();
}

LRESULT CTDX_Download_ListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const int item = static_cast<int>(wParam);
  switch (message) {
    case WM_DOWNLOAD_ITEM_START: {
      CProgress& bar = m_cells.at(static_cast<size_t>(item)).m_progress;
      const int count = static_cast<int>(m_lastStocks.size());
      bar.SetRange(0, count);
      bar.SetPos(std::min(bar.GetPos(), count));
      SetCellState(item, TDX_DOWNLOAD_RUNNING);
      return 0;
    }
    case WM_DOWNLOAD_PROGRESS:
      m_cells.at(static_cast<size_t>(item)).m_progress.SetPos(static_cast<int>(lParam));
      DrawCell(item);
      m_cells[0].m_progress.SetPos(m_nCounter++);
      DrawCell(0);
      return 0;
    case WM_DOWNLOAD_ITEM_DONE:
      m_cells.at(static_cast<size_t>(item)).m_nFailures = static_cast<int>(lParam);
      m_cells[0].m_nFailures += static_cast<int>(lParam);
      SetCellState(item, TDX_DOWNLOAD_DONE);
      return 0;
    case WM_DOWNLOAD_STOPPED:
      m_cells.at(static_cast<size_t>(item)).m_nFailures = static_cast<int>(lParam);
      for (int n = item; n <= kItemCount; ++n) {
        if (IsItemChecked(n) && IsSupportedItem(n)) SetCellState(n, TDX_DOWNLOAD_STOPPED);
      }
      SetCellState(0, TDX_DOWNLOAD_STOPPED);
      m_bStopped = true;
      return 0;
    case WM_DOWNLOAD_END:
      if (m_worker.joinable()) m_worker.join();
      if (!m_bStopped) SetCellState(0, TDX_DOWNLOAD_DONE);
      m_bRunning = false;
      if (m_pLoop != nullptr) m_pLoop->quit();
      return 0;
    default:
      return CSuperGridCtrl::WindowProc(message, wParam, lParam);
  }
}
