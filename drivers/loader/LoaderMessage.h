// The loader's message boxes: application boxes with the OK button only.
#pragma once

#include "platform/core/WinTypes.h"

void ShowLoaderMessage(const char16_t* text, HWND owner = 0);
