// What the main frame is built of: the bars and the theme from their own files, and, in the least
// form that lets the frame come up whole, the keyboard wizard and the shortcut panel (each
// makes its window and answers the calls the frame makes, and shows nothing of its own yet).
#pragma once

#include "app/shell/FlatToolbar.h"
#include "app/shell/IndexStatusBar.h"
#include "app/shell/MainFrmTheme.h"
#include "app/shell/MessageBars.h"
#include "app/shell/ShortcutPanel.h"
#include "app/shell/StockDockingPaneManager.h"
#include "common/XString.h"
#include "platform/qt/CommandBars.h"
#include "platform/qt/Docking.h"
#include "platform/qt/StatusBar.h"

// The keyboard wizard's window: shows what the user typed and offers what matches.
class CStock_KeyInput_Wnd : public CWnd {
 public:
  void ShowKeyInput(const CXStringT& text);
  const CXStringT& GetKeyInput() const { return m_text; }

 private:
  CXStringT m_text;
};
