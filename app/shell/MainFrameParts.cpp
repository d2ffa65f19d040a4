#include "app/shell/MainFrameParts.h"

#include <algorithm>

// ---------------------------------------------------------------- CStockStatusBar

void CStockStatusBar::OnUpdateRealTime(WPARAM, LPARAM) {}

void CStockStatusBar::OnLButtonDblClk(UINT flags, CPoint point) {
  CXTPStatusBar::OnLButtonDblClk(flags, point);
  CXTPStatusBarPane* pane = HitTest(point);
  if (pane != nullptr && pane->GetID() == ID_INDICATOR_CONNECT && GetParent() != nullptr) {
    GetParent()->SendMessage(WM_COMMAND, ID_CONNECT_SERVER, 0);
  }
}

BOOL CStockStatusBar::OnEraseBkgnd(CDC* dc) {
  CRect rect;
  GetClientRect(&rect);
  dc->FillSolidRect(&rect, RGB(0, 0, 0));
  return TRUE;
}

// ---------------------------------------------------------------- CDynMsgBar

BOOL CDynMsgBar::Create(CWnd* parent, CWnd* owner) {
  m_owner = owner;
  return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, 0);
}

BOOL CDynMsgBar::OnEraseBkgnd(CDC* dc) {
  CRect rect;
  GetClientRect(&rect);
  dc->FillSolidRect(&rect, RGB(0, 0, 0));
  return TRUE;
}

// ---------------------------------------------------------------- CStock_KeyInput_Wnd

void CStock_KeyInput_Wnd::ShowKeyInput(const CXStringT& text) {
  m_text = text;
  if (m_hWnd != 0) ShowWindow(SW_SHOWNA);
}

// ---------------------------------------------------------------- CShortcutPanel

CWnd* CShortcutPanel::CreatePanelWindow(CWnd* parent) {
  if (m_wnd.m_hWnd != 0) return &m_wnd;
  const char16_t* black = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr,
                                              static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  if (!m_wnd.CreateEx(0, black, u"", WS_CHILD, CRect(0, 0, 0, 0), parent, 0)) return nullptr;
  return &m_wnd;
}
