/*
 * Both classes adjust how a page looks inside the MDI client. The frame drops its caption and
 * sizing border on creation, may switch to maximised when activated, and ignores requests to close
 * it. Frame and view each fill their client area themselves.
 */
#include "app/shell/base/StockViewBases.h"

#include "platform/qt/window/WinApp.h"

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
  if (bottom != nullptr && bottom->GetWindow(GW_HWNDLAST) == this) cmdShow = SW_SHOWMAXIMIZED;
  CMDIChildWnd::ActivateFrame(cmdShow);
}

BOOL CStockMDIChildFrm::OnEraseBkgnd(CDC* dc) {
  CRect rect;
  GetClientRect(&rect);
  // The TRUE below reports the background as erased, so no further erasing is asked for.
  dc->FillSolidRect(&rect, RGB(0, 0, 0));
  return TRUE;
}

void CStockMDIChildFrm::OnClose() {}

void CStockMDIChildFrm::OnSysCommand(UINT id, LPARAM lParam) {
  if (m_bHasTitleBar) {
    CMDIChildWnd::OnSysCommand(id, lParam);
    return;
  }
  CWinApp* app = AfxGetApp();
  CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  if (main == nullptr || main->m_hWnd == 0) return;
  // Windows uses the low four bits of a system command itself, so they are masked off: 0xF032
  // becomes 0xF030, SC_MAXIMIZE.
  switch (id & 0xFFF0) {
    case SC_MINIMIZE:
    case SC_CLOSE: main->SendMessage(WM_SYSCOMMAND, id & 0xFFF0, 0); break;
    case SC_MAXIMIZE:
    // Either command toggles by the main window's state, since the page itself stays maximised.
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
