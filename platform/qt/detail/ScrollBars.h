// Inside the layer only: the standard scroll bar — its state rules, its layout, its
// drawing and its mouse handling — shared by the non-client bars of every window and by
// the scroll-bar control.
#pragma once

#include <QPainter>
#include <QRect>
#include <QTimer>
#include <functional>

#include "platform/qt/window/WinUser.h"

namespace qtlayer {

// The thickness of the standard bars (SM_CXVSCROLL, SM_CYHSCROLL).
inline constexpr int kScrollBarSize = 17;
// Auto-repeat of a held arrow or page click: the first repeat, then each next one.
inline constexpr int kScrollRepeatDelayMs = 300;
inline constexpr int kScrollRepeatMs = 50;

struct ScrollState {
  SCROLLINFO info;  // nMin, nMax, nPage, nPos, nTrackPos
  bool used = false;       // SetScrollInfo has been called
  bool disabled = false;   // shown but disabled (SIF_DISABLENOSCROLL with nothing to scroll)
  bool tracking = false;   // the thumb is being dragged: nTrackPos is the drag position
};

// The highest position: max - max(page - 1, 0).
int ScrollLimit(const SCROLLINFO& info);
// Whether the range lets the thumb move.
bool Scrollable(const SCROLLINFO& info);
// Applies the fields of `in` named by its mask with the Win32 rules.
void ApplyScrollInfo(ScrollState& state, const SCROLLINFO& in);

enum class BarPart { None, LineUp, LineDown, PageUp, PageDown, Thumb };

struct BarLayout {
  QRect bar, arrowUp, arrowDown, track, thumb;  // thumb empty when there is none
};
BarLayout LayoutBar(const QRect& bar, bool vertical, const ScrollState& state, bool enabled);
BarPart HitBar(const BarLayout& layout, bool vertical, QPoint p);
void PaintBar(QPainter& painter, const QRect& bar, bool vertical, const ScrollState& state, bool enabled,
              BarPart pressed);

// The mouse on one bar: a press on a part sends its command at once and again with
// auto-repeat while the button stays down (a page part only while the thumb has not
// reached the mouse); a thumb drag sends SB_THUMBTRACK per move and SB_THUMBPOSITION on
// release; every release ends with SB_ENDSCROLL.
class BarMouse {
 public:
  // `send` gives (code, position) to the window; `state` and `geometry` read the bar's
  // current scroll state and rectangle (they may change between events).
  BarMouse(std::function<void(UINT, int)> send, std::function<ScrollState*()> state,
           std::function<QRect()> geometry, bool vertical);
  // False when the point is on no part (or the bar has nothing to do).
  bool Press(QPoint p, bool enabled);
  void Move(QPoint p);
  void Release(QPoint p);
  // Ends a drag without its final messages but SB_ENDSCROLL (loss of capture).
  void Cancel();
  bool Active() const { return m_part != BarPart::None; }
  BarPart Pressed() const { return m_part; }
  bool Vertical() const { return m_vertical; }

 private:
  void Repeat();
  void Command(BarPart part);

  std::function<void(UINT, int)> m_send;
  std::function<ScrollState*()> m_state;
  std::function<QRect()> m_geometry;
  bool m_vertical;
  BarPart m_part = BarPart::None;
  QPoint m_mouse;
  int m_grab = 0;  // thumb start minus the press point along the bar
  QTimer m_repeat;
};

}  // namespace qtlayer
