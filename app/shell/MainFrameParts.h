// What the main frame is built of: the bars and the theme from their own files, and, in the least
// form that lets the frame come up whole, the keyboard wizard and the shortcut panel (each
// makes its window and answers the calls the frame makes, and shows nothing of its own yet).
#pragma once

#include "app/shell/FlatToolbar.h"
#include "app/shell/IndexStatusBar.h"
#include "app/shell/MainFrmTheme.h"
#include "app/shell/MessageBars.h"
#include "app/shell/StockDockingPaneManager.h"
#include "common/XString.h"
#include "platform/qt/CommandBars.h"
#include "platform/qt/Docking.h"
#include "platform/qt/StatusBar.h"

// The shortcut panel along the frame's left edge.
class CShortcutPanel {
 public:
  CShortcutPanel() = default;
  CShortcutPanel(const CShortcutPanel&) = delete;
  CShortcutPanel& operator=(const CShortcutPanel&) = delete;

  // The panel's window inside `parent` (made once); null when it cannot be made.
  CWnd* CreatePanelWindow(CWnd* parent);
  CWnd* GetPanelWindow() { return m_wnd.m_hWnd != 0 ? &m_wnd : nullptr; }
  void ShowFlying() { m_open = true; }
  void StartClosing() { m_open = false; }
  void TogglePin() { m_pinned = !m_pinned; }
  void SelectMainForcePage() { m_mainForcePage = true; }
  bool IsPinned() const { return m_pinned; }
  bool IsOpen() const { return m_open; }
  bool IsMainForcePageSelected() const { return m_mainForcePage; }

 private:
  CWnd m_wnd;
  bool m_pinned = false;
  bool m_open = false;
  bool m_mainForcePage = false;
};

