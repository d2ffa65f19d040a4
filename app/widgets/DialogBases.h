// The bases of the program's own dialogs: custom-drawn pop-up windows run modally or
// modelessly (CStockDialogBase), one that grows into view, the one-line input dialog, the
// delayed tip window; and, from SpecialControlWndBase.h, the wrapper that pauses the
// dispatch centre's hooks while a dialog exists and closes it on Escape.
//
// A modal run disables the dialog's owner (the top-level window over its parent) and runs
// a nested loop until EndModalDialog, which the dialogs call when they accept or cancel
// and which WM_CLOSE calls. Whatever way the run ends, the owner is enabled again before
// the run returns; a run whose window could not be made, or whose loop ended without
// EndModalDialog (the window destroyed under it, the program quitting), returns -1.
//
// UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "app/widgets/WindowBases.h"
#include "common/XString.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/controls/Controls.h"

class QEventLoop;

class CStockDialogBase : public CStockWndBase {
 public:
  CStockDialogBase();
  ~CStockDialogBase() override;

  COLORREF m_crBackground = 0xF0F0F0;  // what OnDraw fills the client area with
  HWND m_hWndOwner = 0;                // the owner disabled during a modal run
  int m_nResult = -99;                 // what a modal run returns; subclasses set it
  bool m_bCenter = true;               // centre the window made by DoModal or CreatePopup

  void OnDraw(CDC* dc) override;
  // A modal run as a plain pop-up (no caption, always centred); returns m_nResult.
  virtual int DoModalPopup(const RECT& rect, CWnd* parent);
  // A modal run as a captioned tool window; returns m_nResult.
  virtual int DoModal(const CXStringT& title, const RECT& rect, CWnd* parent);
  // Modeless: the captioned tool window, shown. Returns the creation result.
  BOOL CreatePopup(const CXStringT& title, const RECT& rect, CWnd* parent);
  // A reusable pop-up: retitles the live window, or makes it with CreatePopup; then shows it.
  void ShowWithTitle(const CXStringT& title, const RECT& rect, CWnd* owner);
  // Ends a modal run: the owner enabled again and forgotten, the loop ended. The window
  // stays; the run destroys it.
  void EndModalDialog();

  // Keyboard and mouse messages get the dialog keys (Tab between the child controls).
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  // Tab and Shift+Tab move the focus over the visible, enabled WS_TABSTOP children.
  BOOL PreTranslateInput(MSG* msg);
  void OnClose() override;
  void OnNcDestroy() override;

 private:
  int RunModal(DWORD style, DWORD exStyle, const CXStringT& title, const RECT& rect, CWnd* parent, bool center);

  QEventLoop* m_loop = nullptr;  // the running modal loop
  bool m_bInRun = false;         // a modal run is on
  bool m_bEnded = false;         // EndModalDialog ended the run
};

// The keys of a floating window of the main frame (a ranking or detail window that is not
// modal and keeps no keys of its own). Escape closes it with WM_CLOSE and arms the dispatch
// centre's Escape lock, so that the page behind does not take the same Escape as its own
// (going back a page); the window's owner, the main frame, then has the keyboard again.
// True when the key was Escape.
bool CloseFloatingWindowOnEscape(CWnd& window, const MSG* msg);
// Any other key-down goes on to the main frame's keys (F1, F2, F9, F12 and the rest of its
// accelerators), as over the frame's own windows. True when the frame took it.
bool PassKeyToMainFrame(const CWnd& window, MSG* msg);

class CStockAnimationDialogBase : public CStockDialogBase {
 public:
  int m_nGrowX = 60;
  int m_nGrowY = 50;
  int m_nFullWidth = 0;
  int m_nFullHeight = 0;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnTimer(UINT_PTR id) override;
  // Shrinks the window to nothing at the desktop's centre and starts growing it back to
  // the size it was made with.
  void StartShowAnimation();
};

// In password mode the dialog keeps no copy of what was typed once the caller has it: its
// member and its edit are overwritten.
class CStringInputDialog : public CStockDialogBase {
 public:
  CStringInputDialog();
  ~CStringInputDialog() override;

  CAutoFont m_font;
  int m_nHeight = 60;
  int m_nWidth = 200;
  bool m_bPassword = false;
  CXStringT m_strText;  // the accepted text
  CEdit m_edit;

  // Runs the dialog modally and returns the accepted text; empty when it was cancelled.
  CXStringT GetInputText(const CXStringT& title, CWnd* parent, bool password);
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;

 private:
  // Ends the run; a password edit is overwritten first.
  void EndInput();
};

// A small tip window with a title line, shown half a second after it is asked for.
class CStockTipMessageDialog : public CStockWndBase {
 public:
  CStockTipMessageDialog();

  int m_nTitleHeight = 20;
  COLORREF m_crTitleBack = 0xC68410;
  COLORREF m_crText = 0xF7F7F7;
  COLORREF m_crBodyBack = 0x421010;
  CAutoFont m_font;
  CXStringT m_strTitle;
  CXStringT m_strText;  // may hold line breaks
  CRect m_rcTip{0, 0, 0, 0};  // screen rectangle the tip will take

  // The tip at screen point (x, y) after 500 ms; a second call within that time restarts
  // the delay with its own texts.
  void ShowTip(int x, int y, const CXStringT& title, const CXStringT& text);
  void HideTip();
  void OnDraw(CDC* dc) override;

 protected:
  void OnTimer(UINT_PTR id) override;
};
