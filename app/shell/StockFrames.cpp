/*
 * Gives the main frame and its child frames their caption-less look and passes window commands to
 * where they take effect. Without a title bar, the main frame lets its menu bar act as the
 * caption, and child frames send minimise, close and maximise on to the main window. The flag
 * m_bHasTitleBar selects between this and the base classes' behaviour, so it has to be set before
 * the main frame is created.
 */
#include "app/shell/StockFrames.h"

#include <QWidget>
#include <QWindow>

#include "app/shell/AdvApp.h"
#include "app/shell/MenuBar.h"
#include "platform/qt/detail/WindowInternals.h"

// ---------------------------------------------------------------- CStockMDIFrameWnd

int CStockMDIFrameWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CXTPMDIFrameWnd::OnCreate(createStruct) == -1) return -1;
  if (!m_bHasTitleBar) {
    ModifyStyle(WS_CAPTION, WS_BORDER | WS_THICKFRAME);
    // Changes neither place nor size; SWP_FRAMECHANGED makes the window take up the new style.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  if (!InitCommandBars()) return -1;
  // The menu bar doubles as the caption: it moves the frame and maximises it.
  if (!m_bHasTitleBar) GetCommandBars()->SetMenuBarClass(RUNTIME_CLASS(CDblClkMenuBar));
  return 0;
}

void CStockMDIFrameWnd::OnSize(UINT type, int cx, int cy) {
  CXTPMDIFrameWnd::OnSize(type, cx, cy);
  // Sizing can come before the menu bar exists, so both the pointer and its window are checked.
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

// ---------------------------------------------------------------- CStockMDIChildFrm

IMPLEMENT_DYNCREATE(CStockMDIChildFrm, CMDIChildWnd)

int CStockMDIChildFrm::OnCreate(LPCREATESTRUCT createStruct) {
  if (CMDIChildWnd::OnCreate(createStruct) == -1) return -1;
  ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  ModifyStyle(WS_THICKFRAME, 0);
  return 0;
}

void CStockMDIChildFrm::ActivateFrame(int cmdShow) {
  // The topmost child is the last of the stack (GW_CHILD gives the bottom one).
  CWnd* client = GetParent();
  CWnd* bottom = client != nullptr ? client->GetWindow(GW_CHILD) : nullptr;
  // A child that is already topmost, such as a lone one, is shown maximised whatever the caller
  // asked.
  if (bottom != nullptr && bottom->GetWindow(GW_HWNDLAST) == this) cmdShow = SW_SHOWMAXIMIZED;
  CMDIChildWnd::ActivateFrame(cmdShow);
}

// Fills the area black and returns TRUE, so that no default background is painted over it.
BOOL CStockMDIChildFrm::OnEraseBkgnd(CDC* dc) {
  CRect rect;
  GetClientRect(&rect);
  dc->FillSolidRect(&rect, RGB(0, 0, 0));
  return TRUE;
}

// Not passing the message to the base class keeps the page open when it is asked to close.
void CStockMDIChildFrm::OnClose() {}

void CStockMDIChildFrm::OnSysCommand(UINT id, LPARAM lParam) {
  if (m_bHasTitleBar) {
    CMDIChildWnd::OnSysCommand(id, lParam);
    return;
  }
  CWnd* main = AfxGetMainWnd();
  if (main == nullptr || main->m_hWnd == 0) return;
  switch (id & 0xFFF0) {
    case SC_MINIMIZE:
    case SC_CLOSE: main->SendMessage(WM_SYSCOMMAND, id & 0xFFF0, 0); break;
    case SC_MAXIMIZE:
    // Both commands act as a toggle on the main window's state: a maximised one is restored,
    // otherwise it is maximised.
    case SC_RESTORE: main->SendMessage(WM_SYSCOMMAND, main->IsZoomed() ? SC_RESTORE : SC_MAXIMIZE, 0); break;
    default: break;
  }
}

// ---------------------------------------------------------------- views and documents

IMPLEMENT_DYNCREATE(CStockView, CView)

BOOL CStockView::OnEraseBkgnd(CDC* dc) {
  CRect rect;
  GetClientRect(&rect);
  dc->FillSolidRect(&rect, RGB(0, 0, 0));
  return TRUE;
}

IMPLEMENT_DYNCREATE(CStockHomePageDoc, CDocument)
IMPLEMENT_DYNCREATE(CStockHomePageView, CStockView)
IMPLEMENT_DYNCREATE(CStockKLineChildDoc, CDocument)
IMPLEMENT_DYNCREATE(CStockKLineChildView, CStockView)
