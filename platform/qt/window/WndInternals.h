// Internal to the window room: what Wnd.cpp and WndPlacement.cpp share. UI thread only.
#pragma once

#include <Qt>

#include "platform/qt/window/Wnd.h"

namespace qtlayer::wnddetail {

// The active top-level window.
extern HWND g_active;

// Who takes the activation when the active window hides or goes: its owner, when that is
// shown, enabled and not going itself; else nobody.
HWND ActivationHeir(const CWnd& leaving);

// The Qt window kind and hints a window's styles ask for.
Qt::WindowFlags FlagsFor(DWORD style, DWORD exStyle);

}  // namespace qtlayer::wnddetail
