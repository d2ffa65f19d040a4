#include "app/shell/pages/StockFrames.h"

#include <QWidget>
#include <QWindow>

#include "app/shell/startup/AdvApp.h"
#include "app/shell/frame/MenuBar.h"
#include "platform/qt/detail/WindowInternals.h"

// ---------------------------------------------------------------- CStockMDIFrameWnd

int CStockMDIFrameWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CXTPMDIFrameWnd::OnCreate(createStruct) == -1) return -1;
  if (!m_bHasTitleBar) {
    ModifyStyle(WS_CAPTION, WS_BORDER | WS_THICKFRAME);
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  if (!InitCommandBars()) return -1;
  // The menu bar doubles as the caption: it moves the frame and maximises it.
  if (!m_bHasTitleBar) GetCommandBars()->SetMenuBarClass(RUNTIME_CLASS(CDblClkMenuBar));
  return 0;
}

void CStockMDIFrameWnd::OnSize(UINT type, int cx, int cy) {
  CXTPMDIFrameWnd::OnSize(type, cx, cy);
  if (m_bHasTitleBar || m_pMenuBar == nullptr || m_pMenuBar->m_hWnd == 0) return;
  CRect bar;
  m_pMenuBar->GetWindowRect(&bar);
  m_pMenuBar->MoveWindow(0, 0, cx, bar.Height());
}

void CStockMDIFrameWnd::OnSysCommand(UINT id, LPARAM lParam) {
  // A drag of the caption-less frame by its menu bar: the window system moves it.
  if ((id & 0xFFF0) == SC_MOVE) {
    QWidget* widget = qtlayer::WidgetOf(m_hWnd);
    if (widget != nullptr && widget->windowHandle() != nullptr) widget->windowHandle()->startSystemMove();
    return;
  }
  CXTPMDIFrameWnd::OnSysCommand(id, lParam);
}

// ---------------------------------------------------------------- documents and views

IMPLEMENT_DYNCREATE(CStockHomePageDoc, CDocument)
IMPLEMENT_DYNCREATE(CStockHomePageView, CStockView)
IMPLEMENT_DYNCREATE(CStockKLineChildDoc, CDocument)
IMPLEMENT_DYNCREATE(CStockKLineChildView, CStockView)
