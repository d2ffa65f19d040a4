#include "app/quotes/panels/TradeDetailDialogs.h"

#include "platform/qt/window/WinApp.h"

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

void CStockDetailListDialog::OnClose() { ShowWindow(SW_HIDE); }

BOOL CStockDetailListDialog::PreTranslateMessage(MSG* msg) {
  if (CStockDialogBase::PreTranslateMessage(msg)) return TRUE;
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  CWinApp* app = AfxGetApp();
  CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  return main != nullptr && main != this && Live(*main) ? main->PreTranslateMessage(msg) : FALSE;
}
