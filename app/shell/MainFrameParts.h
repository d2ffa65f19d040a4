// The main frame's parts that have their own places in the shell (index status bar,
// message bar, keyboard wizard, shortcut panel, flat toolbar, theme, docking tools), in
// the least form that lets the frame come up whole: each makes its window and answers
// the calls the frame makes, and shows nothing of its own yet.
#pragma once

#include "app/shell/FlatToolbar.h"
#include "app/shell/MainFrmTheme.h"
#include "app/shell/StockDockingPaneManager.h"
#include "common/XString.h"
#include "platform/qt/CommandBars.h"
#include "platform/qt/Docking.h"
#include "platform/qt/StatusBar.h"

// Pane ids of the two status bars.
inline constexpr UINT ID_INDICATOR_CLOCK = 132;
inline constexpr UINT ID_INDICATOR_LOGO = 137;
inline constexpr UINT ID_INDICATOR_MSGBAR = 131;
inline constexpr UINT ID_INDICATOR_PROGRESS = 140;
inline constexpr UINT ID_INDICATOR_POPMSG = 105;
inline constexpr UINT ID_INDICATOR_CONNECT = 104;
inline constexpr UINT ID_INDICATOR_SH = 133;
inline constexpr UINT ID_INDICATOR_SH_VALUE = 101;
inline constexpr UINT ID_INDICATOR_SZ = 134;
inline constexpr UINT ID_INDICATOR_SZ_VALUE = 102;
inline constexpr UINT ID_INDICATOR_ZXB = 135;
inline constexpr UINT ID_INDICATOR_ZXB_VALUE = 103;
inline constexpr UINT ID_INDICATOR_CYB = 139;
inline constexpr UINT ID_INDICATOR_CYB_VALUE = 130;

// The command the connect button runs.
inline constexpr UINT ID_CONNECT_SERVER = 398;

// A status bar of the main frame: the index panes' quotes and the two buttons.
class CStockStatusBar : public CXTPStatusBar {
 public:
  // Fills the index panes from the real-time quotes (also once after creation).
  void OnUpdateRealTime(WPARAM wParam, LPARAM lParam);

 protected:
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
};

// The scrolling message bar in the first status bar.
class CDynMsgBar : public CWnd {
 public:
  BOOL Create(CWnd* parent, CWnd* owner);

 protected:
  BOOL OnEraseBkgnd(CDC* dc) override;

 private:
  CWnd* m_owner = nullptr;
};

// The keyboard wizard's window: shows what the user typed and offers what matches.
class CStock_KeyInput_Wnd : public CWnd {
 public:
  void ShowKeyInput(const CXStringT& text);
  const CXStringT& GetKeyInput() const { return m_text; }

 private:
  CXStringT m_text;
};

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

