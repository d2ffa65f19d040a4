/*
 * Keeps the typed text and shows the window, once created, without activating it.
 */
#include "app/shell/MainFrameParts.h"

#include <algorithm>

// ---------------------------------------------------------------- CStock_KeyInput_Wnd

void CStock_KeyInput_Wnd::ShowKeyInput(const CXStringT& text) {
  m_text = text;
  if (m_hWnd != 0) ShowWindow(SW_SHOWNA);
}
