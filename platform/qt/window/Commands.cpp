// Command routing: command maps, command-UI updates, frames and accelerator tables.
#include <vector>

#include "platform/qt/window/WinApp.h"
#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/WindowInternals.h"

// ---------------------------------------------------------------- CCmdTarget

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

void CCmdTarget::MapCommand(UINT id, std::function<void()> handler) {
  m_commandMap.push_back({id, id, false, [handler = std::move(handler)](UINT) { handler(); }, {}});
}

void CCmdTarget::MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler) {
  m_commandMap.push_back({first, last, false, std::move(handler), {}});
}

void CCmdTarget::MapUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler) {
  m_commandMap.push_back({id, id, true, {}, std::move(handler)});
}

void CCmdTarget::MapUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler) {
  m_commandMap.push_back({first, last, true, {}, std::move(handler)});
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, bool probe) {
  const bool update = code == CN_UPDATE_COMMAND_UI;
  if (!update && code != CN_COMMAND) return FALSE;
  // In map order: the first entry of the right kind that holds the id wins. The handler is
  // copied first, because it may change the map.
  for (const Entry& entry : m_commandMap) {
    if (entry.update != update || id < entry.first || id > entry.last) continue;
    if (probe) return TRUE;
    if (update) {
      const auto handler = entry.updater;
      handler(static_cast<CCmdUI*>(extra));
    } else {
      const auto handler = entry.command;
      handler(id);
    }
    return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------- CCmdUI

void CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  if (target == nullptr) return;
  if (target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this)) return;
  // No update handler: the item is usable exactly when something handles the command.
  const bool handled = target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, true) != FALSE;
  if (handled) {
    Enable(TRUE);
  } else if (disableIfNoHandler) {
    Enable(FALSE);
  }
}

// ---------------------------------------------------------------- CFrameWnd

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, bool probe) {
  // The active view first, then the frame itself, then the application.
  if (m_activeView != nullptr && m_activeView != this && ::IsWindow(m_activeView->m_hWnd) &&
      m_activeView->OnCmdMsg(id, code, extra, probe)) {
    return TRUE;
  }
  if (CWnd::OnCmdMsg(id, code, extra, probe)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(id, code, extra, probe);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && m_hAccelTable != nullptr && m_hWnd != 0 &&
      ::TranslateAccelerator(m_hWnd, m_hAccelTable, msg) != 0) {
    return TRUE;
  }
  return CWnd::PreTranslateMessage(msg);
}

void CFrameWnd::OnDestroy() {
  m_activeView = nullptr;
  CWnd::OnDestroy();
}

bool qtlayer::PassFocusTo(CWnd* wnd) {
  if (wnd == nullptr || !::IsWindow(wnd->m_hWnd) || !wnd->IsWindowVisible()) return false;
  wnd->SetFocus();
  return true;
}

void CFrameWnd::OnSetFocus(CWnd* oldWnd) {
  if (!qtlayer::PassFocusTo(m_activeView)) CWnd::OnSetFocus(oldWnd);
}

// ---------------------------------------------------------------- accelerators

struct HACCEL__ {
  std::vector<ACCEL> entries;
};

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (entries == nullptr || count <= 0) return nullptr;
  auto* table = new HACCEL__;
  table->entries.assign(entries, entries + count);
  return table;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  if (table == nullptr) return FALSE;
  delete table;
  return TRUE;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg) {
  if (table == nullptr || msg == nullptr || !::IsWindow(hwnd)) return 0;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR &&
      msg->message != WM_SYSCHAR) {
    return 0;
  }
  const bool keyMessage = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // Alt is held when the key state or the message's context code (bit 29) says so: F10
  // comes as a system key without it.
  constexpr LPARAM kContextCode = static_cast<LPARAM>(1) << 29;
  const bool systemMessage = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
  const bool alt = (::GetKeyState(VK_MENU) & 0x8000) != 0 || (systemMessage && (msg->lParam & kContextCode) != 0);
  for (const ACCEL& entry : table->entries) {
    const bool virtualKey = (entry.fVirt & FVIRTKEY) != 0;
    // A virtual-key entry matches key messages with exactly its modifiers; a character
    // entry matches the typed character (Alt is the only modifier it names).
    if (virtualKey != keyMessage || msg->wParam != entry.key) continue;
    if (virtualKey && (shift != ((entry.fVirt & FSHIFT) != 0) || control != ((entry.fVirt & FCONTROL) != 0))) continue;
    if (alt != ((entry.fVirt & FALT) != 0)) continue;
    ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
    return 1;
  }
  return 0;
}
