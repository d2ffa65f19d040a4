/*
 * Turns the running terminal's state into indented JSON, written to the file named by the
 * environment variable VANTORA_PROBE when the process receives SIGUSR2. The signal handler just
 * puts a byte into a pipe; a socket notifier on the Qt event loop drains it and then builds the
 * snapshot, so windows and stores are read in ordinary event code, not in signal context.
 * TestProbeSnapshot returns the same document directly, without signal or file. The helpers each
 * produce one fragment and leave keys out, or give empty arrays, where a window or object is
 * absent.
 */
#include "app/shell/TestProbe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cstdlib>
#include <map>
#include <vector>

#include "app/charts/KLineAndFormulaWndBase.h"
#include "app/charts/MainAndFormulaGraphicWnd.h"
#include "app/info/DDXRankingDialog.h"
#include "app/shell/ExtendedDataClient.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ShortcutPanel.h"
#include "app/shell/TemplateManagerFrame.h"
#include "app/shell/TemplatePageFrame.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/standins/varnholt/VarnholtServer.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"

CWnd* AfxGetMainWnd();

namespace {

// Read end first, write end second. A read end of -1 means the probe is not installed, which
// InstallTestProbe tests to refuse a second run.
int g_probePipe[2] = {-1, -1};

// A function-local static is built at first use, so a counter can be registered from another
// unit's static initialiser whatever the initialisation order.
std::map<std::string, std::function<long long()>>& Counters() {
  static std::map<std::string, std::function<long long()>> counters;
  return counters;
}

// Runs in signal context, where POSIX allows just a short list of calls, write among them. The
// pipe is non-blocking: when it is full the byte is dropped instead of stalling the process, and
// the wake-up still happens because unread bytes are waiting.
void OnProbeSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_probePipe[1], &byte, 1);
}

// The explicit length keeps the conversion from stopping at an embedded zero.
QString Text(const CXStringT& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

// Edges, not sizes: a rectangle at 10, 5 that is 100 wide and 20 high gives [10, 5, 110, 25].
QJsonArray RectJson(const CRect& rect) { return QJsonArray{rect.left, rect.top, rect.right, rect.bottom}; }

// A rectangle in the client coordinates of `wnd`, on the screen; empty without a window.
QJsonArray ScreenRect(const CWnd* wnd, CRect rect) {
  if (wnd == nullptr || wnd->GetSafeHwnd() == 0) return {};
  // The rectangle was passed by value, so converting it in place leaves the caller's copy alone.
  wnd->ClientToScreen(&rect);
  return RectJson(rect);
}

// GetWindowRect already yields screen coordinates, so no conversion follows as in ScreenRect.
QJsonArray WindowRect(const CWnd* wnd) {
  if (wnd == nullptr || wnd->GetSafeHwnd() == 0) return {};
  CRect rect;
  wnd->GetWindowRect(&rect);
  return RectJson(rect);
}

// A negative id, a failed lookup and a null name all end in an empty string, so the key is still
// written.
QString FormulaName(int id) {
  const CXStringT* name = nullptr;
  return id >= 0 && CFormulaLibraryMemoryDb::GetNameByID(id, name) && name != nullptr ? Text(*name) : QString();
}

// The pane's kind: the first line of its title.
QString PaneKind(const CXTPDockingPane& pane) {
  const CXStringT title = pane.GetTitle();
  // Without a line break find returns npos, and substr then keeps the whole title.
  return Text(title.substr(0, title.find(u'\n')));
}

// What a chart window shows: its stock, mode, period, formula and the series' bars; for an
// intraday series, how many positions hold data and the last of them.
QJsonObject ChartJson(CKLineAndFormulaWndBase& chart) {
  QJsonObject out;
  out["main"] = chart.m_bMainGraphicWnd;
  out["visible"] = static_cast<bool>(chart.IsWindowVisible());
  out["rect"] = WindowRect(&chart);
  out["realtime_updates"] = chart.m_nRealTimeUpdates;
  CDataGrapherBase* grapher = chart.m_pGrapher;
  // From here the early returns leave a partial object: the window facts are in, the formula keys
  // need a grapher, and the stock and bar keys need its cache as well.
  if (grapher == nullptr) return out;
  out["formula"] = grapher->formulaId;
  out["formula_name"] = FormulaName(grapher->formulaId);
  out["formula_lines"] = grapher->formulaResult ? grapher->formulaResult->GetOutputLineCount() : 0;
  out["formula_periods"] = grapher->formulaResult ? grapher->formulaResult->GetPeriodCount() : 0;
  const auto& cache = grapher->cache;
  if (!cache) return out;
  const KLINE_MODE mode = chart.GetChartMode();
  out["stock"] = cache->GetStockID();
  out["code"] = Text(*cache->GetStockCode());
  out["mode"] = static_cast<int>(mode);
  out["period"] = chart.GetChartPeriod();
  const auto* bars = cache->GetKLBaseVector(mode);
  if (bars == nullptr) return out;
  out["bars"] = static_cast<int>(bars->size());
  int filled = 0;
  const tag_KLINE_STRUCT::KLBaseType* last = nullptr;
  // Iterating by reference matters: last keeps the address of a vector element, which a copy per
  // round would leave dangling.
  for (const auto& bar : *bars) {
    // Bars marked empty are skipped in this one mode; in the others filled equals bars. With five
    // intraday positions of which the last two are empty, bars is 5, filled is 3 and last is the
    // third.
    if (bar.m_bEmpty != 0 && mode == KLINE_MODE_FST) continue;
    ++filled;
    last = &bar;
  }
  out["filled"] = filled;
  // With no filled bar the last_ keys are absent rather than zero.
  if (last != nullptr) {
    out["last_time"] = static_cast<qint64>(last->m_Time.GetTime());
    out["last_close"] = static_cast<double>(last->m_fClose);
    out["last_volume"] = static_cast<double>(last->m_fVolume);
    out["last_total_volume"] = static_cast<double>(last->m_fTotalVolume);
  }
  return out;
}

QJsonObject PaneJson(const CXTPDockingPane& pane, const CXTPDockingPaneManager& manager) {
  QJsonObject out;
  out["id"] = pane.GetID();
  out["kind"] = PaneKind(pane);
  out["closed"] = pane.IsClosed();
  out["floating"] = pane.IsFloating();
  out["selected"] = pane.IsSelected();
  // Pane rectangles are relative to the manager's site window, hence the conversion through it. A
  // closed pane gets no rect key.
  if (!pane.IsClosed()) out["rect"] = ScreenRect(manager.GetSite(), pane.GetPaneWindowRect());
  // An empty strip rectangle means that no tabs show, so the tab key is left out.
  if (auto* tabs = pane.GetTabbedContainer(); tabs != nullptr && !tabs->GetTabsRect().IsRectEmpty()) {
    const auto& panes = tabs->GetPanes();
    for (size_t i = 0; i < panes.size(); ++i) {
      // Tab rectangles are asked for by position, so the pane is first found by address among its
      // container's panes.
      if (panes[i] == &pane) out["tab"] = ScreenRect(manager.GetSite(), tabs->GetTabRect(static_cast<int>(i)));
    }
  }
  return out;
}

// A page pane's window: a chart, or a chart column with the charts of its own panes.
void AddWindowJson(QJsonObject& pane, CGraphWndBase* wnd) {
  if (wnd == nullptr) return;
  pane["window_rect"] = WindowRect(wnd);
  // A lone chart is wrapped in a one-element array, so a reader can walk charts the same way for a
  // chart and for a column.
  if (auto* chart = dynamic_cast<CKLineAndFormulaWndBase*>(wnd)) {
    pane["charts"] = QJsonArray{ChartJson(*chart)};
    return;
  }
  auto* column = dynamic_cast<CMain_And_Formula_GraphicWnd*>(wnd);
  if (column == nullptr) return;
  QJsonArray inner, charts;
  for (const CXTPDockingPane* sub : column->m_paneManager.GetPaneList()) {
    QJsonObject item = PaneJson(*sub, column->m_paneManager);
    // The main pane's chart is a member of the column; the others are looked up by pane id and may
    // be missing.
    CKLineAndFormulaWndBase* chart = sub->GetID() == CMain_And_Formula_GraphicWnd::kMainPaneId
                                         ? &column->m_mainGraphicWnd
                                         : column->GetFormulaWnd(sub->GetID());
    // A sub-pane without a created chart still appears in column_panes, just without an entry in
    // charts. The pane key ties each chart back to its pane, since positions in the two arrays can
    // differ.
    if (chart != nullptr && chart->GetSafeHwnd() != 0) {
      QJsonObject info = ChartJson(*chart);
      info["pane"] = sub->GetID();
      charts.append(info);
    }
    inner.append(item);
  }
  pane["column_panes"] = inner;
  pane["column_layout"] = Text(column->m_paneManager.SaveLayoutToXml());
  pane["charts"] = charts;
}

// The shortcut panel: closed, sliding, open (flying) or pinned into the frame's pane, with
// its window's place, the selected page and the dock button's place on the screen.
QJsonObject PanelJson(CMainFrame& frame) {
  CShortcutPanel& panel = frame.GetShortcutPanel();
  QJsonObject out;
  const bool shown = panel.GetPanelWindow() != nullptr && panel.IsWindowVisible();
  CRect window;
  if (shown) panel.GetWindowRect(&window);
  const char* state = "closed";
  // The order of tests decides the state: pinned wins over a slide, and a slide in progress wins
  // over open. A panel that is open but hidden or has no width stays "closed". The width is read
  // behind shown, because the rectangle is filled only then.
  if (panel.IsPinned()) {
    state = "pinned";
  } else if (panel.GetSlideState() == CShortcutPanel::kSlideOpening) {
    state = "opening";
  } else if (panel.GetSlideState() == CShortcutPanel::kSlideClosing) {
    state = "closing";
  } else if (panel.IsOpen() && shown && window.Width() > 0) {
    state = "open";
  }
  out["state"] = state;
  out["visible"] = shown && window.Width() > 0;
  if (shown) out["rect"] = RectJson(window);
  out["page"] = panel.GetSelectedPage();
  out["main_force_page"] = panel.IsMainForcePageSelected();
  CShortcutTitleDockButton& button = panel.GetTitlebar().m_wndDockButton;
  if (button.GetSafeHwnd() != 0 && button.IsWindowVisible()) {
    out["dock_button"] = WindowRect(&button);
    // Read from the icon the button holds, independently of the state worked out above.
    out["dock_button_pinned"] = button.GetIconId() == CShortcutTitleDockButton::kPinnedIcon;
  }
  CXTPDockingPaneManager& manager = frame.GetDockingPaneManager();
  if (const CXTPDockingPane* pane = manager.FindPane(kShortcutPaneId)) out["frame_pane"] = PaneJson(*pane, manager);
  return out;
}

// The toolbar's buttons by command id, with their captions and places on the screen.
QJsonArray ToolbarJson(CDFCFStyleToolbar& toolbar) {
  QJsonArray out;
  if (toolbar.GetSafeHwnd() == 0) return out;
  // The result is one flat array in helper order, left set before right set; an entry does not say
  // which helper it came from.
  for (CFlatToolbarHelper* helper : std::initializer_list<CFlatToolbarHelper*>{
           &toolbar.GetTopHelper(), &toolbar.GetLeftHelper(), &toolbar.GetRightTopHelper(),
           &toolbar.GetRightBottomHelper()}) {
    for (const CStockButtonSetPtr& set : {helper->m_spLeftButtons, helper->m_spRightButtons}) {
      if (!set) continue;
      for (CStockButtonBase* button : *set) {
        if (button == nullptr || button->GetSafeHwnd() == 0) continue;
        QJsonObject item;
        item["id"] = static_cast<int>(button->GetDlgCtrlID());
        item["caption"] = Text(button->m_strCaption);
        // Hidden buttons are listed too, so check this flag before using rect as a click target.
        item["visible"] = static_cast<bool>(button->IsWindowVisible());
        item["rect"] = WindowRect(button);
        out.append(item);
      }
    }
  }
  return out;
}

// The DDX ranking dialog: whether it shows, its rows (rank and code), the sort column and
// direction, the paging state, and the screen places of its column headers and page buttons.
QJsonObject DdxRankingJson(CStock_DDXpm_Dialog& dialog) {
  QJsonObject out;
  // IsWindow is asked as well, so a non-zero handle whose window is gone counts as closed.
  const bool open = dialog.GetSafeHwnd() != 0 && ::IsWindow(dialog.GetSafeHwnd());
  out["open"] = open;
  if (!open) return out;
  out["visible"] = static_cast<bool>(dialog.IsWindowVisible());
  out["rect"] = WindowRect(&dialog);
  CStock_DDXpm_ListCtrl& grid = dialog.m_wndList;
  QJsonArray rows;
  for (const auto& row : grid.m_rows.rows) {
    // Cells 0 and 1 are both read below, so a shorter row is passed over and the array can hold
    // fewer rows than the grid.
    if (row->cells.size() < 2) continue;
    rows.append(QJsonArray{Text(row->cells[0]->GetText()), Text(row->cells[1]->GetText())});
  }
  out["rows"] = rows;
  out["sort_column"] = grid.m_layout.nSortColumn;
  out["sort_state"] = grid.m_layout.nSortState;
  out["spos"] = grid.m_paging.m_nPos;
  out["count"] = grid.m_paging.m_nCount;
  out["page_size"] = grid.PageSize();
  QJsonObject headers;
  for (const auto& column : grid.m_columns.columns) {
    if (!column->IsShown()) continue;
    QJsonObject header;
    header["title"] = Text(column->strTitle);
    header["rect"] = ScreenRect(&grid, grid.HeaderItemRect(*column));
    // JSON object keys are strings, so the column index is turned into text: column 3 is found
    // under "3".
    headers[QString::number(column->nIndex)] = header;
  }
  out["headers"] = headers;
  QJsonObject buttons;
  for (UINT id = kRankingFirstPage; id <= kRankingLastPage; ++id) {
    if (CStockButtonBase* button = dialog.m_strip.FindButton(id)) buttons[QString::number(id)] = WindowRect(button);
  }
  out["buttons"] = buttons;
  return out;
}

// The ranking requests the terminal's simulated extended-data server has read, oldest first:
// [message id, sort code, first row, row count, ascending].
QJsonArray ExtendedRequestsJson() {
  QJsonArray out;
  const varnholt::CVarnholtServer* server = GetSimulatedExtendedServer();
  // No simulated server gives the same empty array as a server that has read no ranking request.
  if (server == nullptr) return out;
  for (const varnholt::tag_VARNHOLT_SEEN_REQUEST_STRUCT& seen : server->ReceivedRequests()) {
    const varnholt::tag_VARNHOLT_REQUEST_STRUCT& r = seen.Request;
    if (seen.MsgId == 10040 || seen.MsgId == 10090 || seen.MsgId == 10110 || seen.MsgId == 10130) {
      out.append(QJsonArray{seen.MsgId, r.SortCode, r.Start, r.Count, r.Ascending});
    }
  }
  return out;
}

// Gathers the fragments in one pass. Keys that need the main frame are absent when the main window
// is of another class, while those read from the stores still come out.
QJsonObject Snapshot() {
  // Counts snapshots over the life of the process, for the file and for direct calls alike. A
  // reader can wait for the number to grow to know that the file is new.
  static long long sequence = 0;
  QJsonObject out;
  out["seq"] = ++sequence;
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  out["frame"] = frame != nullptr;
  if (frame != nullptr) {
    out["frame_rect"] = WindowRect(frame);
    out["frame_zoomed"] = static_cast<bool>(frame->IsZoomed());
    out["pages_rect"] = WindowRect(frame->GetMDIClient());
    out["panel"] = PanelJson(*frame);
    out["toolbar"] = ToolbarJson(frame->GetToolbar());
    out["view"] = frame->GetActiveViewKind();
    CStock_KeyInput_Wnd& wizard = frame->GetKeyInputWnd();
    out["wizard"] = wizard.GetSafeHwnd() != 0 && wizard.IsWindowVisible();
    out["ddx_ranking"] = DdxRankingJson(frame->GetDDXRankingDialog());
  }
  out["extended_requests"] = ExtendedRequestsJson();

  const int stockId = CDataCacheEngine::GetSelectedStockID();
  CXStringT code;
  QJsonObject stock;
  stock["id"] = stockId;
  // An id of 0 or below, or one without a code in the market store, leaves the code key out.
  if (stockId > 0 && CMarketMemoryDb::GetStockCode(stockId, code)) stock["code"] = Text(code);
  out["stock"] = stock;
  std::vector<tag_RECALLSTOCK_STRUCT> locked, recent;
  CRecallStockMemoryDb::LoadRecallStock(locked, recent);
  QJsonArray lockedIds, recentIds;
  for (const auto& entry : locked) lockedIds.append(entry._StockId);
  for (const auto& entry : recent) recentIds.append(entry._StockId);
  out["recent"] = recentIds;
  out["recent_locked"] = lockedIds;

  const int templateId = CStockSystemSettingMemoryDb::GetCurTemplateID();
  const int pageId = CStockSystemSettingMemoryDb::GetCurPageID();
  out["template"] = templateId;
  out["template_name"] = Text(CStockTemplateMemoryDb::GetName(templateId));
  CTemplateManagerFrame* pages = CTemplateManagerFrame::GetLiveFrame();
  QJsonObject page;
  page["id"] = pageId;
  page["name"] = Text(CStockTemplateMemoryDb::GetName(pageId));
  page["kind"] = pages != nullptr ? pages->GetCurrentPageKind() : 0;
  std::vector<tag_STOCK_TEMPLATE_STRUCT> records;
  CStockTemplateMemoryDb::GetPage(templateId, records);
  QJsonArray tabs;
  // The tabs are listed from the stored records, so a page is reported even without a live
  // template frame; its place and selection are added when a pane carries the record's id.
  for (const auto& record : records) {
    QJsonObject tab;
    tab["id"] = record._Id;
    tab["name"] = Text(record._Name);
    if (pages != nullptr) {
      if (const CXTPDockingPane* pane = pages->m_paneManager.FindPane(record._Id)) {
        const QJsonObject info = PaneJson(*pane, pages->m_paneManager);
        // PaneJson may have left tab out. Reading a missing key from a const QJsonObject gives an
        // undefined value, and assigning that leaves the key absent here too.
        tab["tab"] = info["tab"];
        tab["selected"] = info["selected"];
      }
    }
    tabs.append(tab);
  }
  out["pages"] = tabs;

  CTemplatePageManagerFrame* current = pages != nullptr ? pages->FindPageWindow(pageId) : nullptr;
  QJsonArray panes;
  if (current != nullptr) {
    page["mode"] = current->m_nKLineMode;
    page["active"] = current->m_bActivePage;
    page["visible"] = static_cast<bool>(current->IsWindowVisible());
    page["rect"] = WindowRect(current);
    page["layout"] = Text(current->GetLayoutXml());
    for (const CXTPDockingPane* pane : current->m_manager.GetPaneList()) {
      QJsonObject item = PaneJson(*pane, current->m_manager);
      // The pane may have no window; the call then adds nothing to the item.
      AddWindowJson(item, current->FindPaneWindow(pane->GetID()));
      panes.append(item);
    }
  }
  // Stored after the block above because assignment copies the object; done earlier, the copy
  // would lack mode, active, visible, rect and layout.
  out["page"] = page;
  out["panes"] = panes;

  QJsonObject counters;
  // Calls the registered readers on the snapshot's own thread, at the moment of the snapshot.
  for (const auto& [name, read] : Counters()) counters[QString::fromStdString(name)] = static_cast<qint64>(read());
  out["counters"] = counters;
  return out;
}

// Writes a sibling ".part" file and then renames it, so a reader polling the final name does not
// meet a half-written document. A failed open or short write keeps the previous file.
void WriteProbe(const QString& file) {
  const QByteArray text = QJsonDocument(Snapshot()).toJson(QJsonDocument::Indented);
  const QString part = file + ".part";
  QFile out(part);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  const bool written = out.write(text) == text.size();
  out.close();
  if (!written) {
    QFile::remove(part);
    return;
  }
  // QFile::rename refuses to replace an existing file, so the old one goes first. For a moment
  // neither is there, and a reader has to accept that.
  QFile::remove(file);
  QFile::rename(part, file);
}

}  // namespace

// Registering a name again replaces its reader. The callable stays in the map until the process
// ends, so whatever it captures must live that long.
void RegisterTestProbeCounter(const std::string& name, std::function<long long()> read) {
  Counters()[name] = std::move(read);
}

std::string TestProbeSnapshot() { return QJsonDocument(Snapshot()).toJson(QJsonDocument::Indented).toStdString(); }

// Returns true when the handler has been set up; false when the variable is unset or empty, the
// probe is already installed or the pipe cannot be made. The application object must exist first,
// as it becomes the notifier's parent.
bool InstallTestProbe() {
  const char* path = std::getenv("VANTORA_PROBE");
  if (path == nullptr || *path == '\0' || g_probePipe[0] != -1) return false;
  // Non-blocking mode lets the drain loop below end once the pipe is empty; close-on-exec keeps
  // both ends out of programs this process starts.
  if (pipe2(g_probePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  const QString file = QString::fromLocal8Bit(path);
  auto* notifier = new QSocketNotifier(g_probePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [file] {
    char byte;
    // Draining before writing merges signals that came close together into one file. A byte that
    // arrives during the write activates the notifier again.
    while (read(g_probePipe[0], &byte, 1) > 0) {
    }
    WriteProbe(file);
  });
  // The handler goes in last, when the pipe and notifier it depends on exist. SA_RESTART lets
  // interrupted system calls resume.
  struct sigaction action = {};
  action.sa_handler = OnProbeSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR2, &action, nullptr);
  return true;
}
