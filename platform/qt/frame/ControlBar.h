// Bars along a frame's edges (command bars at the top, status bars at the bottom) and the
// images that bars show by id.
//
// A control bar is a child window of its frame that says how high it wants to be; the
// frame's layout stacks the top bars from the top edge and the bottom bars from the bottom
// edge in creation order (the first bottom bar made lies lowest, as MFC's RepositionBars
// places them) and gives the rest to the frame's client window. Hidden bars take no room.
// UI thread only.
#pragma once

#include <map>

#include "platform/qt/gdi/Image.h"
#include "platform/qt/window/Wnd.h"

// Alignment bits of a bar's style.
inline constexpr DWORD CBRS_ALIGN_TOP = 0x1000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_BORDER_TOP = 0x0200;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

class PLATFORM_QT_EXPORT CControlBar : public CWnd {
 public:
  // The size the bar needs along its edge: `length` is the frame's width.
  virtual CSize CalcFixedLayout(int length) = 0;
  bool IsTopBar() const { return (GetStyle() & CBRS_ALIGN_BOTTOM) == 0; }
};

// Lays out the control bars among the children of `frame` over its client area and moves
// `client` (may be null) into the rest; answers the rest.
PLATFORM_QT_EXPORT CRect RepositionControlBars(CWnd& frame, CWnd* client);

// Icons by command id (toolbar buttons, status-bar panes). The manager owns its icons.
class PLATFORM_QT_EXPORT CXTPImageManager {
 public:
  CXTPImageManager() = default;
  ~CXTPImageManager();
  CXTPImageManager(const CXTPImageManager&) = delete;
  CXTPImageManager& operator=(const CXTPImageManager&) = delete;

  // Takes the icon for `id` (replacing and destroying an earlier one).
  void SetIcon(HICON icon, UINT id);
  // Cuts a bitmap resource into images `cx` wide, one per id in order (an id of 0 skips
  // its image); `mask` is the see-through colour (CLR_NONE: none). False when the bitmap
  // is missing.
  bool SetIcons(UINT bitmapId, const UINT* ids, int count, int cx, COLORREF mask);
  // Null when no icon has that id.
  HICON GetIcon(UINT id) const;
  void RemoveAll();

 private:
  std::map<UINT, HICON> m_icons;
};
