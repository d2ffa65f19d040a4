#include "app/shell/MainFrameParts.h"

#include <algorithm>

// ---------------------------------------------------------------- CShortcutPanel

CWnd* CShortcutPanel::CreatePanelWindow(CWnd* parent) {
  if (m_wnd.m_hWnd != 0) return &m_wnd;
  const char16_t* black = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr,
                                              static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  if (!m_wnd.CreateEx(0, black, u"", WS_CHILD, CRect(0, 0, 0, 0), parent, 0)) return nullptr;
  return &m_wnd;
}
