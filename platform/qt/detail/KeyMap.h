// Inside the layer only: Qt keys as Windows virtual-key codes.
#pragma once

#include <QKeyEvent>

#include "platform/core/WinTypes.h"

namespace qtlayer {

// The VK code of a key event (letters and digits as their upper-case ASCII codes, shifted
// symbols as the key they are on in the US layout); 0 for a key without one.
UINT VirtualKeyOf(const QKeyEvent& event);

// The lParam of WM_KEYDOWN/WM_KEYUP: repeat count 1, scan code, extended-key bit, the
// previous key state (set for an auto-repeat and for every key-up) and the transition bit.
LPARAM KeyMessageLParam(const QKeyEvent& event, bool down);

}  // namespace qtlayer
