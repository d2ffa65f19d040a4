/*
 * Lays out the page's docking panes from a fixed plan, makes each pane's window when the docking
 * manager reports that the pane is being shown, and drives a timed request cycle for the index
 * charts. OnCreate registers the frame with the relay hub, and WindowProc turns the hub's messages
 * into steps of that cycle: a login restarts it, arriving data marks a chart as served. The timer
 * step reads the same m_requestCounts and m_received to choose whom to ask next. The pane windows
 * are members of the frame, so OnDestroy has to part them from the panes before it destroys them.
 */
#include "app/shell/pages/HomePageFrame.h"

#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "store/market/MarketMemoryDb.h"

IMPLEMENT_DYNCREATE(CStockHomePageFrame, CStockMDIChildFrm)

namespace {

// The useful-stock slots of the three index charts: 1A0001SH, 399001SZ, 399005SZ.
constexpr USERFUL_STOCK_ENUM_TYPE kChartStocks[CStockHomePageFrame::kCharts] = {
    static_cast<USERFUL_STOCK_ENUM_TYPE>(0), static_cast<USERFUL_STOCK_ENUM_TYPE>(1),
    static_cast<USERFUL_STOCK_ENUM_TYPE>(19)};

// The panes cannot be closed and show no caption.
constexpr DWORD kHomePaneOptions = xtpPaneNoCloseable | xtpPaneNoCaption;

}  // namespace

// Each entry docks against a pane listed before it, so the order of the list matters. Pane 1 takes
// the site, 2 and 3 go to its right, and each later one goes below the pane three ids lower: 4
// under 1, 7 under 4.
CStockHomePageFrame::CStockHomePageFrame()
    : m_panePlan{{1, 0.3, 0.27, xtpPaneDockLeft, 0, u"上证指数", 0},   {2, 0.3, 0.27, xtpPaneDockRight, 1, u"深证成指", 0},
                 {3, 0.3, 0.27, xtpPaneDockRight, 2, u"创业板指", 0},  {4, 0.3, 0.4, xtpPaneDockBottom, 1, u"沪A排名", 0},
                 {5, 0.3, 0.4, xtpPaneDockBottom, 2, u"深A排名", 0},   {6, 0.3, 0.4, xtpPaneDockBottom, 3, u"板块监测", 0},
                 {7, 0.3, 0.33, xtpPaneDockBottom, 4, u"自选股", 0},   {8, 0.3, 0.33, xtpPaneDockBottom, 5, u"新闻", 0},
                 {9, 0.3, 0.33, xtpPaneDockBottom, 6, u"新闻1", 0}} {
  m_bHasTitleBar = false;
  // The ids are looked up once, here; OnIntradayArrived matches arriving data against them and the
  // timer step asks for them.
  for (int i = 0; i < kCharts; ++i) {
    m_charts[static_cast<size_t>(i)].m_nStockID = CMarketMemoryDb::GetUserfulStockID(kChartStocks[i]);
  }
}

// A window that still exists is destroyed here, while this class's members and overrides are in
// place; in a base destructor virtual calls would no longer reach them.
CStockHomePageFrame::~CStockHomePageFrame() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CStockHomePageFrame::OnCreateClient(CCreateContext* context) {
  m_paneManager.InstallDockingPanes(this, true);
  m_paneManager.SetAlphaDockingContext(false);
  m_paneManager.SetShowDockingContextStickers(true);
  m_paneManager.HideClient(true);
  m_paneManager.GetPaintManager()->m_bShowCaption = false;
  m_paneManager.SetDefaultPaneOptions(kHomePaneOptions);

  CMyDockPlan plan;
  plan.Commit();
  for (const PaneDescriptor& pane : m_panePlan) {
    plan.AddPane(&m_paneManager, pane.paneId, pane.direction, pane.neighbourId, pane.title, 0, pane.widthRatio,
                 pane.heightRatio);
  }
  // 800 by 700 is only a starting rectangle: OnSize has the manager lay the panes out again at
  // each change of size.
  plan.Execute(CRect(0, 0, 800, 700));

  if (!CStockMDIChildFrm::OnCreateClient(context)) return FALSE;
  // The view stays the frame's active view, under the panes.
  if (CWnd* view = GetDlgItem(AFX_IDW_PANE_FIRST)) view->ShowWindow(SW_HIDE);
  return TRUE;
}

int CStockHomePageFrame::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockMDIChildFrm::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdatePK);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateMarketServerLogined);
  return 0;
}

// Messages and the timer stop first, then the panes let go of their windows, and only then are the
// windows destroyed, so no pane is left holding a destroyed one. A pane that was never shown has
// no window and is passed over.
void CStockHomePageFrame::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdatePK);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateMarketServerLogined);
  KillTimer(kRequestTimer);
  for (CXTPDockingPane* pane : m_paneManager.GetPaneList()) pane->Detach();
  for (const PaneDescriptor& pane : m_panePlan) {
    CStockWndBase* wnd = GetPaneWindow(pane.paneId);
    if (wnd != nullptr && ::IsWindow(wnd->m_hWnd)) wnd->DestroyWindow();
  }
  CStockMDIChildFrm::OnDestroy();
}

void CStockHomePageFrame::OnSize(UINT type, int cx, int cy) {
  CStockMDIChildFrm::OnSize(type, cx, cy);
  m_paneManager.RecalcLayout();
}

CStockWndBase* CStockHomePageFrame::GetPaneWindow(int paneId) {
  switch (paneId) {
    case 1:
    case 2:
    case 3: return &m_charts[static_cast<size_t>(paneId - 1)];
    case 4: return &m_shanghaiRanking;
    case 5: return &m_shenzhenRanking;
    case 6: return &m_sectorMonitor;
    case 7: return &m_watchList;
    case 8: return &m_news;
    case 9: return &m_sectorStocks;
    default: return nullptr;
  }
}

LRESULT CStockHomePageFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  if (message == StockMessage(SMT_UpdateMarketServerLogined)) {
    OnMarketServerLogined();
    return 1;
  }
  if (message == StockMessage(SMT_UpdatePK)) {
    OnIntradayArrived(static_cast<int>(wParam));
    return 1;
  }
  return CStockMDIChildFrm::WindowProc(message, wParam, lParam);
}

// Handles only the showing of a pane that has no child yet. A window that already exists is
// attached again rather than made anew, and a failed creation leaves the pane empty, to be tried
// at its next showing.
LRESULT CStockHomePageFrame::OnDockingPaneNotify(WPARAM code, LPARAM data) {
  if (code != XTP_DPN_SHOWWINDOW) return 1;
  auto* pane = reinterpret_cast<CXTPDockingPane*>(data);
  if (pane == nullptr || pane->GetChild() != nullptr) return 1;
  const int paneId = pane->GetID();
  CStockWndBase* wnd = GetPaneWindow(paneId);
  if (wnd == nullptr) return 1;
  // Set before the window is created, so that the window has its board from the start.
  if (paneId == 9) m_sectorStocks.m_nBoardID = m_sectorMonitor.GetFirstRowID();
  if (wnd->m_hWnd == 0 || !::IsWindow(wnd->m_hWnd)) wnd->CStockWndBase::Create(this, static_cast<UINT>(paneId));
  if (wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd)) pane->Attach(wnd);
  return 1;
}

// ---- The intraday request cycle.

void CStockHomePageFrame::OnMarketServerLogined() {
  // Each login starts over, also for charts already served or given up; setting a timer id that is
  // running just restarts it.
  m_requestCounts.fill(0);
  m_received.fill(false);
  SetTimer(kRequestTimer, kRequestInterval);
}

void CStockHomePageFrame::OnIntradayArrived(int stockId) {
  for (int i = 0; i < kCharts; ++i) {
    if (m_charts[static_cast<size_t>(i)].m_nStockID != stockId) continue;
    m_received[static_cast<size_t>(i)] = true;
    m_requestCounts[static_cast<size_t>(i)] = 0;
    return;
  }
}

// One request at most per tick. The test sees the counts 0 to 9, so a chart is asked ten times; at
// 10 the loop moves to the next chart within the same tick. If nothing ever arrives, ticks 1-10,
// 11-20 and 21-30 ask for the three charts in turn, and tick 31 stops the timer.
void CStockHomePageFrame::OnRequestTimer() {
  for (int i = 0; i < kCharts; ++i) {
    const auto at = static_cast<size_t>(i);
    if (m_received[at]) continue;
    if (m_requestCounts[at]++ < kMaxRequests) {
      AskIntraday(m_charts[at].m_nStockID);
      return;
    }
  }
  KillTimer(kRequestTimer);
}

void CStockHomePageFrame::OnTimer(UINT_PTR id) {
  if (id == kRequestTimer) OnRequestTimer();
  CStockMDIChildFrm::OnTimer(id);
}

void CStockHomePageFrame::AskIntraday(int stockId) { CStockDriverInterFace::AskPanKou(stockId); }
