/*
 * Shows a stock's ratings, profit forecast and forecast details in three docked panes. The page
 * window fills itself with the dock frame, and the frame creates each pane's window when that pane
 * is first shown. The page also requests the selected stock's record, both when the selection
 * changes and when the page becomes active.
 */
#include "app/info/GgybGraphicWnd.h"

#include "app/info/InfoPageKit.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/account/Wirebridge.h"
#include "store/account/AccountMemoryDb.h"

// ---------------------------------------------------------------- the dock frame

CGgybDockFrameWnd::CGgybDockFrameWnd() {
  m_bRepositionBarsOnSize = true;
  m_bDefaultPaint = true;
}

CGgybDockFrameWnd::~CGgybDockFrameWnd() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CGgybDockFrameWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  InstallInfoPanes(m_paneManager, this, nullptr);
  CMyDockPlan plan;
  // The forecast pane is placed relative to the rating pane, so the rating pane has to be added
  // first.
  plan.AddPane(&m_paneManager, kRatingPane, xtpPaneDockTop, 0, u"投资评级", 0, 0.5, 0.5);
  plan.AddPane(&m_paneManager, kForecastPane, xtpPaneDockRight, kRatingPane, u"盈利预测", 0, 0.5, 0.5);
  // The details keep their height across the bottom whatever the frame's size.
  plan.AddPane(&m_paneManager, kDetailPane, xtpPaneDockBottom, 0, u"盈利预测明细", 0, 1.0, 0.5, 0, kDetailHeight, 0,
               kDetailHeight);
  // A nominal size for the first layout; OnSize recalculates it for the real one.
  plan.Execute(CRect(0, 0, 800, 700));
  return 0;
}

void CGgybDockFrameWnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  m_paneManager.RecalcLayout();
}

LRESULT CGgybDockFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != XTPWM_DOCKINGPANE_NOTIFY) return CStockWndBase::WindowProc(message, wParam, lParam);
  // Null for any other notification and for a pane that already has its window, so nothing is
  // created twice.
  CXTPDockingPane* pane = PaneShownWithoutWindow(wParam, lParam);
  if (pane == nullptr) return 1;
  switch (pane->GetID()) {
    // The windows are members of the frame; the panes only attach them. Each needs its own control
    // id under this parent.
    case kRatingPane: CreateAndAttach(pane, m_rating, this, 99); break;
    case kForecastPane: CreateAndAttach(pane, m_forecast, this, 98); break;
    case kDetailPane: CreateAndAttach(pane, m_details, this, 97); break;
    default: break;
  }
  return 1;
}

// ---------------------------------------------------------------- the page window

CGraphWndBase* CGgybGraphicWnd::CreateObject() { return new CGgybGraphicWnd; }

CGgybGraphicWnd::CGgybGraphicWnd() = default;

CGgybGraphicWnd::~CGgybGraphicWnd() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

void CGgybGraphicWnd::AskGgybIfNeeded() {
  // A hidden page sends no request; OnTemplatePageActive catches up once it is shown.
  if (!IsInActivePage()) return;
  const int stock = CDataCacheEngine::GetSelectedStockID();
  // A record already stored is not requested again.
  if (CGgyb_MemoryDb::GetRecord(stock) != nullptr || !IsAskableStock(stock)) return;
  CWirebridge::Ask_Ggyb(stock);
}

void CGgybGraphicWnd::OnTemplatePageActive() { AskGgybIfNeeded(); }

int CGgybGraphicWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  // Returning -1 makes the window's creation fail, so the page does not exist without its frame.
  if (m_frame.m_hWnd == 0 && !CStockWndBase::CreateChildShown(&m_frame, this, 99)) return -1;
  m_frame.ShowWindow(SW_SHOW);
  m_bDefaultPaint = true;
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  return 0;
}

void CGgybGraphicWnd::OnDestroy() {
  // Unregistered before the base class handles the destruction, while the handle is still valid.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CGraphWndBase::OnDestroy();
}

void CGgybGraphicWnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  // A size message can arrive during creation, before the frame has a window.
  if (m_frame.m_hWnd != 0) m_frame.MoveWindow(0, 0, cx, cy);
}

LRESULT CGgybGraphicWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_SelectStock)) {
    AskGgybIfNeeded();
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}
