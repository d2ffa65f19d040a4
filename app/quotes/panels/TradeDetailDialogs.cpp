#include "app/quotes/panels/TradeDetailDialogs.h"

namespace {

bool Live(const CWnd& wnd) { return wnd.m_hWnd != 0 && ::IsWindow(wnd.m_hWnd); }

}  // namespace

CStockDetailListDialog::~CStockDetailListDialog() = default;

// The hosted list is a member of the derived class, so the window goes while it still lives.
CStock_Fscjmx_Dialog::~CStock_Fscjmx_Dialog() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

CStock_Fjcjmx_Dialog::~CStock_Fjcjmx_Dialog() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CStockDetailListDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  if (!Live(m_rHosted) && !m_rHosted.Create(this, -1, 99)) return -1;
  m_rHosted.ShowWindow(SW_SHOW);
  return 0;
}

void CStockDetailListDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  if (!Live(m_rHosted)) return;
  m_rHosted.MoveWindow(0, 0, cx, cy);
  m_rHosted.Invalidate(FALSE);
}

void CStockDetailListDialog::OnClose() {
  // The owner (the main frame) takes the keyboard back before the window hides, as it does
  // when a window is destroyed: hidden first, the display leaves the keys with no window.
  CWnd* owner = GetWindow(GW_OWNER);
  if (::GetActiveWindow() == m_hWnd && owner != nullptr && owner->IsWindowVisible() && owner->IsWindowEnabled()) {
    ::SetActiveWindow(owner->m_hWnd);
  }
  ShowWindow(SW_HIDE);
}

BOOL CStockDetailListDialog::PreTranslateMessage(MSG* msg) {
  if (CloseFloatingWindowOnEscape(*this, msg)) return TRUE;
  if (CStockDialogBase::PreTranslateMessage(msg)) return TRUE;
  return PassKeyToMainFrame(*this, msg) ? TRUE : FALSE;
}
