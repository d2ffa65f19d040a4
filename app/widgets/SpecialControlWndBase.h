// CSpecialControlWndBase<T>: the wrapper of the program's dialogs, header only, so that
// the account-server client's dialogs use it too (the dialog kit).
//
// UI thread only.
#pragma once

#include "dispatch/Relayhub.h"
#include "platform/qt/Wnd.h"
#include "platform/qt/WinUser.h"

// Wraps a dialog class: while the dialog's window exists the dispatch centre's keyboard,
// message and mouse hooks do nothing, and Escape closes the dialog (WM_CLOSE) and arms the
// one-shot Escape lock, so the key that closed it does not reach the main window.
template <class T>
class CSpecialControlWndBase : public T {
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
