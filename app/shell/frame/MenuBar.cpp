/*
 * Sends the system commands a title bar would send when the mouse hits the bar where HitTest finds
 * no entry. Presses on an entry go to CXTPMenuBar unchanged.
 */
#include "app/shell/frame/MenuBar.h"

#include "app/shell/startup/AdvApp.h"

IMPLEMENT_DYNCREATE(CDblClkMenuBar, CXTPMenuBar)

namespace {

// The window the bar moves and maximises: the main window, else the bar's own frame.
CWnd* CaptionTarget(CWnd* bar) {
  CWnd* main = AfxGetMainWnd();
  if (main != nullptr && main->m_hWnd != 0) return main;
  return bar->GetTopLevelParent();
}

}  // namespace

void CDblClkMenuBar::OnLButtonDown(UINT flags, CPoint point) {
  if (HitTest(point) != nullptr) {
    CXTPMenuBar::OnLButtonDown(flags, point);
    return;
  }
  CWnd* target = CaptionTarget(this);
  // Posted, so this handler returns before the move begins; a maximised window stays put.
  if (target != nullptr && !target->IsZoomed()) target->PostMessage(WM_SYSCOMMAND, 0xF012, 0);
}

void CDblClkMenuBar::OnLButtonDblClk(UINT flags, CPoint point) {
  if (HitTest(point) == nullptr) {
    if (CWnd* target = CaptionTarget(this)) {
      target->SendMessage(WM_SYSCOMMAND, target->IsZoomed() ? SC_RESTORE : SC_MAXIMIZE, 0);
    }
  }
  CXTPMenuBar::OnLButtonDblClk(flags, point);
}
