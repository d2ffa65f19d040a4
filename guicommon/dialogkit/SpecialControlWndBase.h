// CSpecialControlWndBase<T>: the wrapper of the program's dialogs, header only, so that
// the account-server client's dialogs use it without linking the widgets library.
// CEscapeClosesWnd<T> is its Escape half alone, for pop-ups the user works beside.
//
// UI thread only.
#pragma once

#include "dispatch/Relayhub.h"
#include "platform/qt/window/Wnd.h"
#include "platform/qt/window/WinUser.h"

// Wraps a window class: Escape closes the window (WM_CLOSE) and arms the one-shot Escape
// lock, so the key that closed it does not reach the main window. The dispatch centre's
// hooks stay on, so the main window's keys keep working while the window is open.
template <class T>
class CEscapeClosesWnd : public T {
 public:
  using T::T;

  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
      const HWND self = this->m_hWnd;
      ::SendMessage(self, WM_CLOSE, 0, 0);
      CRelayhub::SetIsLockDialogEscape(true);
      return TRUE;
    }
    return T::PreTranslateMessage(msg);
  }
};

// Wraps a dialog class: while the dialog's window exists the dispatch centre's keyboard,
// message and mouse hooks do nothing, and Escape closes the dialog as CEscapeClosesWnd does.
template <class T>
class CSpecialControlWndBase : public CEscapeClosesWnd<T> {
 public:
  using CEscapeClosesWnd<T>::CEscapeClosesWnd;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override {
    const int result = T::OnCreate(createStruct);
    if (result == -1) return -1;
    CRelayhub::EnterDonHookArea(this->m_hWnd);
    return result;
  }
  void OnDestroy() override {
    CRelayhub::LeaveDonHookArea(this->m_hWnd);
    T::OnDestroy();
  }
};
