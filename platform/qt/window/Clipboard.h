// The clipboard: Unicode and GBK text over QClipboard, with the Win32 calls and their
// failure answers, and the global memory blocks that carry the data.
//
// The clipboard is open for one window at a time: OpenClipboard fails while another
// window holds it; EmptyClipboard, SetClipboardData, GetClipboardData and CloseClipboard
// fail when it is not open. Text goes out with LF line ends (CR LF becomes LF) and comes
// back with CR LF, as Windows programs expect. SetClipboardData takes the block: the
// clipboard frees it when it is emptied or the format is set again; it fails (and the
// caller keeps the block) for formats other than CF_TEXT and CF_UNICODETEXT. A block
// that GetClipboardData answers belongs to the clipboard and stays valid until the
// clipboard is emptied or read again in that format.
// UI thread only.
#pragma once

#include <cstddef>

#include "platform/qt/gdi/WinGdi.h"
#include "platform_qt_export.h"

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;
using HANDLE = void*;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = GMEM_SHARE;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Global memory: always zero-filled. GlobalFree answers null on success and the block on
// failure; GlobalLock answers null for a block that is not live.
PLATFORM_QT_EXPORT HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
PLATFORM_QT_EXPORT HGLOBAL GlobalFree(HGLOBAL block);
PLATFORM_QT_EXPORT void* GlobalLock(HGLOBAL block);
PLATFORM_QT_EXPORT BOOL GlobalUnlock(HGLOBAL block);
PLATFORM_QT_EXPORT size_t GlobalSize(HGLOBAL block);

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_UNICODETEXT = 13;

PLATFORM_QT_EXPORT BOOL OpenClipboard(HWND owner);
PLATFORM_QT_EXPORT BOOL CloseClipboard();
PLATFORM_QT_EXPORT BOOL EmptyClipboard();
PLATFORM_QT_EXPORT HANDLE SetClipboardData(UINT format, HANDLE data);
PLATFORM_QT_EXPORT HANDLE GetClipboardData(UINT format);
PLATFORM_QT_EXPORT BOOL IsClipboardFormatAvailable(UINT format);
// The window that has the clipboard open, 0 when none does.
PLATFORM_QT_EXPORT HWND GetOpenClipboardWindow();
