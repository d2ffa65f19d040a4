#include "app/shell/MainFrameParts.h"

#include <algorithm>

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
