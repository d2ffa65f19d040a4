// The hooks' settings and handles, and the guard that switches the keyboard hooks off.
// The section is this process's own: nothing is shared with other processes. Its flags
// are single bytes read by the hooks on the UI thread and set from anywhere.
#pragma once

#include <cstdint>

#include "common/XString.h"
#include "platform/core/WinTypes.h"
#include "relayhub_export.h"

struct HOOK_SHARED_DATA {
  uint32_t hModule = 0;
  int32_t nPendingMainFormulaCmd = -1;
  int32_t nPendingViceFormulaCmd = -1;
  uint8_t bLockDialogEscape = 0;
  uint8_t bLockDialogEnter = 0;
  uint8_t bHookOtherKey = 1;
  uint8_t bHookKeyInput = 1;
  uint8_t bHookEnterKey = 1;
  uint8_t bHookCtrlFKey = 1;
  uint8_t bHookMouseLButtonUp = 0;
  uint8_t bHookPageKey = 1;
  uint32_t hMouseHook = 0;
  uint32_t hGetMessageHook = 0;
  uint32_t hKeyboardHook = 0;
};
static_assert(sizeof(HOOK_SHARED_DATA) == 32);

RELAYHUB_EXPORT HOOK_SHARED_DATA& HookSection();

// What the mouse hook passes with type 0 (its address, valid while the send runs).
struct MOUSEHOOKSTRUCT {
  POINT pt;  // screen coordinates
  HWND hwnd = 0;
  UINT wHitTestCode = 1;  // the client area
  uintptr_t dwExtraInfo = 0;
};

inline constexpr UINT kWmLButtonUp = 514;

// Shortcut commands of the keyboard hook.
inline constexpr int kShortcutEnter = 1121;
inline constexpr int kShortcutEscape = 1116;
inline constexpr int kShortcutPageUp = 1119;
inline constexpr int kShortcutPageDown = 1120;
inline constexpr int kShortcutCtrlF = 1117;
inline constexpr int kShortcutCtrlP = 1118;
inline constexpr int kShortcutP = 1107;
inline constexpr int kShortcutF5 = 1111;

class RELAYHUB_EXPORT CControlLocker {
 public:
  explicit CControlLocker(bool lockNow = true);
  ~CControlLocker();
  CControlLocker(const CControlLocker& other) = default;
  CControlLocker& operator=(const CControlLocker& other) = default;
  void Lock();
  void UnLock();

 private:
  // Other keys, Ctrl+F, page keys, Enter key, key input.
  uint8_t m_cleared[5] = {};
};
