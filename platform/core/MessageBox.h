// MessageBox goes through a presenter: the program sets one that shows a dialog on the
// UI thread, tests set a recorder that answers as told. Without a presenter the text is
// written to AppLog.txt in the program folder and the default button is the answer.
// A presenter must never block a data thread on a dialog; that is its own business.
// A box that nobody answers (closed without a click, asked from a data thread, asked
// while the session ends) answers its escape choice, never a yes.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/WinTypes.h"
#include "platform_core_export.h"

// Button sets.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
// Icons.
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0xF0;
// Default button.
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
  HWND owner = 0;
  std::u16string text;
  std::u16string caption;
  UINT type = MB_OK;
  DWORD threadId = 0;  // the calling thread
};

using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// The box's default button: the one Enter answers.
PLATFORM_CORE_EXPORT int DefaultMessageBoxAnswer(UINT type);
// What a box of `type` answers when it ends without a click, as a closed Windows box does:
// IDCANCEL when it has a Cancel button, IDNO for a yes/no box, IDOK for an OK box, IDABORT
// for an abort/retry/ignore box (the choice that goes no further).
PLATFORM_CORE_EXPORT int EscapeMessageBoxAnswer(UINT type);

// Once the session ends (a logout, a shutdown, SIGTERM) nobody is there to agree to
// anything: every box from then on is written to the log and answers its escape choice at
// once, unshown, and a box still up answers its escape choice whatever was clicked.
PLATFORM_CORE_EXPORT void SetSessionEnding(bool ending);
PLATFORM_CORE_EXPORT bool IsSessionEnding();

// Installs the presenter (empty: none) and returns the previous one.
PLATFORM_CORE_EXPORT MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Null texts count as empty.
PLATFORM_CORE_EXPORT int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

// Test presenter: records every request and answers with the queued answers in order,
// then with each box's default button. Installs itself for its lifetime and puts the
// previous presenter back when destroyed. Thread safe.
class PLATFORM_CORE_EXPORT CMessageBoxRecorder {
 public:
  CMessageBoxRecorder();
  ~CMessageBoxRecorder();
  CMessageBoxRecorder(const CMessageBoxRecorder&) = delete;
  CMessageBoxRecorder& operator=(const CMessageBoxRecorder&) = delete;

  void QueueAnswer(int answer);
  std::vector<MessageBoxRequest> Requests() const;
  // The texts shown so far, in order.
  std::vector<std::u16string> Texts() const;
  void Clear();

 private:
  int Present(const MessageBoxRequest& request);

  mutable std::mutex m_mutex;
  std::deque<int> m_answers;
  std::vector<MessageBoxRequest> m_requests;
  MessageBoxPresenter m_previous;
};
