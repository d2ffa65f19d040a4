/*
 * Plans the three panes of the research-report page and fills each one late: creation only lays
 * the panes out, and the first showing of a pane comes back through OnPaneShown, which makes the
 * matching member window. The page class adds the store lookup and the server request that
 * AskIfNeeded in its base combines.
 */
#include "app/info/mainforce/GgybGraphicWnd.h"

#include "net/account/Wirebridge.h"
#include "store/account/AccountMemoryDb.h"

// ---------------------------------------------------------------- the dock frame

CGgybDockFrameWnd::~CGgybDockFrameWnd() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CGgybDockFrameWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  InstallInfoPanes(m_paneManager, this, nullptr);
  CMyDockPlan plan;
  plan.AddPane(&m_paneManager, kRatingPane, xtpPaneDockTop, 0, u"投资评级", 0, 0.5, 0.5);
  plan.AddPane(&m_paneManager, kForecastPane, xtpPaneDockRight, kRatingPane, u"盈利预测", 0, 0.5, 0.5);
  // The details keep their height across the bottom whatever the frame's size.
  plan.AddPane(&m_paneManager, kDetailPane, xtpPaneDockBottom, 0, u"盈利预测明细", 0, 1.0, 0.5, 0, kDetailHeight, 0,
               kDetailHeight);
  plan.Execute(CRect(0, 0, 800, 700));
  return 0;
}

void CGgybDockFrameWnd::OnPaneShown(CXTPDockingPane* pane) {
  switch (pane->GetID()) {
    // The control ids 99, 98 and 97 differ because all three windows are children of this one
    // frame.
    case kRatingPane: CreateAndAttach(pane, m_rating, this, 99); break;
    case kForecastPane: CreateAndAttach(pane, m_forecast, this, 98); break;
    case kDetailPane: CreateAndAttach(pane, m_details, this, 97); break;
    default: break;
  }
}

// ---------------------------------------------------------------- the page window

CGraphWndBase* CGgybGraphicWnd::CreateObject() { return new CGgybGraphicWnd; }

// The base is constructed before m_frame, so at this point it may only bind the reference; it
// first uses the frame in its OnCreate.
CGgybGraphicWnd::CGgybGraphicWnd() : CInfoPageWnd(m_frame) {}

CGgybGraphicWnd::~CGgybGraphicWnd() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

bool CGgybGraphicWnd::HasRecord(int stockId) const { return CGgyb_MemoryDb::GetRecord(stockId) != nullptr; }

void CGgybGraphicWnd::AskRecord(int stockId) {
  // False when the account server is not connected: the request is lost, nothing retries.
  CWirebridge::Ask_Ggyb(stockId);
}
