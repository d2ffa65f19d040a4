// The program's menu resources: 128 (the frame's menu while no page is active), 129 (the
// pages' menu before the main menu is built from it) and 242 (window combinations). Each
// call makes a new menu that the caller owns (DestroyMenu); null for any other id.
#pragma once

#include "platform/qt/frame/Menu.h"

inline constexpr UINT IDR_MAINFRAME = 128;
inline constexpr UINT IDR_VANTORATYPE = 129;
inline constexpr UINT IDR_WINDOW_COMBINE = 242;

HMENU LoadMenuResource(UINT id);
