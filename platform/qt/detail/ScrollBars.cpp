/*
 * Keeps a scroll bar's numbers within the Win32 rules, turns them into rectangles, and uses those
 * rectangles for both drawing and the mouse. LayoutBar is the centre: PaintBar draws what it
 * returns and HitBar maps a point onto it, so a click lands on what is seen. BarMouse holds a
 * press from Press to Release or Cancel and asks for the state and geometry anew whenever it needs
 * them, because the commands it sends let the window change both. During a drag nTrackPos leads
 * and nPos stays put until the window sets it, with the tracking flag choosing between them.
 */
#include "platform/qt/detail/ScrollBars.h"

#include <algorithm>

#include "platform/qt/gdi/GdiObjects.h"

namespace qtlayer {
namespace {

constexpr int kMinThumb = 8;

QColor Sys(int index) {
  const COLORREF c = GetSysColor(index);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Along the bar: start and length of a rectangle.
int Start(const QRect& r, bool vertical) { return vertical ? r.top() : r.left(); }
int Length(const QRect& r, bool vertical) { return vertical ? r.height() : r.width(); }
QRect Span(const QRect& bar, bool vertical, int start, int length) {
  return vertical ? QRect(bar.left(), start, bar.width(), length) : QRect(start, bar.top(), length, bar.height());
}

int ThumbPosition(const ScrollState& state) { return state.tracking ? state.info.nTrackPos : state.info.nPos; }

}  // namespace

// With nMin 0, nMax 99 and a page of 10 the limit is 99 - 9 = 90, where the last page shows 90 to
// 99. Pages of 0 and 1 both leave nMax as the limit.
int ScrollLimit(const SCROLLINFO& info) {
  return info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0);
}

bool Scrollable(const SCROLLINFO& info) { return ScrollLimit(info) > info.nMin; }

// Fields outside the mask keep their values, but the clamping runs on each call. With page 10 and
// position 90, shrinking the range from 0..99 to 0..49 alone moves the position to the new limit,
// 40.
void ApplyScrollInfo(ScrollState& state, const SCROLLINFO& in) {
  SCROLLINFO& info = state.info;
  state.used = true;
  if ((in.fMask & SIF_RANGE) != 0) {
    info.nMin = in.nMin;
    info.nMax = std::max(in.nMin, in.nMax);  // Win32 refuses max < min; keep it usable
  }
  if ((in.fMask & SIF_PAGE) != 0) info.nPage = in.nPage;
  if ((in.fMask & SIF_POS) != 0) info.nPos = in.nPos;
  // The page is at most the range; the position lies between min and the limit.
  const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
  // The page is cut before the position is clamped because ScrollLimit depends on it; a page equal
  // to the range makes the limit nMin. The range is counted in 64 bits since nMax - nMin + 1 can
  // overflow an int.
  if (static_cast<long long>(info.nPage) > range) info.nPage = static_cast<UINT>(range);
  info.nPos = std::clamp(info.nPos, info.nMin, std::max(info.nMin, ScrollLimit(info)));
  // A window that sets its position in answer to SB_THUMBTRACK must not pull the thumb from under
  // the mouse.
  if (!state.tracking) info.nTrackPos = info.nPos;
}

BarLayout LayoutBar(const QRect& bar, bool vertical, const ScrollState& state, bool enabled) {
  BarLayout layout;
  layout.bar = bar;
  const int length = Length(bar, vertical);
  const int thickness = vertical ? bar.width() : bar.height();
  // The arrows are square until the bar is shorter than two of them: 17 thick and 20 long gives
  // two arrows of 10 and no track.
  const int arrow = std::min(thickness, length / 2);
  const int start = Start(bar, vertical);
  layout.arrowUp = Span(bar, vertical, start, arrow);
  layout.arrowDown = Span(bar, vertical, start + length - arrow, arrow);
  const int trackLength = length - 2 * arrow;
  layout.track = Span(bar, vertical, start + arrow, std::max(0, trackLength));
  const SCROLLINFO& info = state.info;
  // The arrows are laid out even when there is nothing to scroll; the thumb then stays empty,
  // which callers test with isEmpty.
  if (!enabled || state.disabled || !Scrollable(info) || trackLength <= 0) return layout;
  const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
  int thumb = info.nPage == 0 ? thickness : static_cast<int>(trackLength * static_cast<long long>(info.nPage) / range);
  thumb = std::max(thumb, kMinThumb);
  if (thumb >= trackLength) return layout;  // no room to move: no thumb
  const int span = ScrollLimit(info) - info.nMin;
  // For a bar 200 long and 17 thick, range 0 to 99, page 10: the track is 166, the thumb 166 * 10
  // / 100 = 16 and the free travel 150. Position 45 of 90 gives an offset of 75.
  const int offset = static_cast<int>(static_cast<long long>(trackLength - thumb) *
                                      (std::clamp(ThumbPosition(state), info.nMin, ScrollLimit(info)) - info.nMin) /
                                      std::max(span, 1));
  layout.thumb = Span(bar, vertical, start + arrow + offset, thumb);
  return layout;
}

BarPart HitBar(const BarLayout& layout, bool vertical, QPoint p) {
  if (!layout.bar.contains(p)) return BarPart::None;
  if (layout.arrowUp.contains(p)) return BarPart::LineUp;
  if (layout.arrowDown.contains(p)) return BarPart::LineDown;
  if (layout.thumb.isEmpty()) return BarPart::None;
  if (layout.thumb.contains(p)) return BarPart::Thumb;
  const int at = vertical ? p.y() : p.x();
  return at < Start(layout.thumb, vertical) ? BarPart::PageUp : BarPart::PageDown;
}

void PaintBar(QPainter& painter, const QRect& bar, bool vertical, const ScrollState& state, bool enabled,
              BarPart pressed) {
  // The flat look of current Windows bars: a light track, a grey thumb, arrow glyphs.
  const QColor track(240, 240, 240);
  const QColor held(218, 218, 218);
  const BarLayout layout = LayoutBar(bar, vertical, state, enabled);
  painter.fillRect(bar, track);
  const bool active = enabled && !state.disabled && Scrollable(state.info);
  const auto arrow = [&](const QRect& r, bool up, bool down) {
    if (down) painter.fillRect(r, held);
    const QPointF c = QRectF(r).center();
    const double s = std::max(2.0, std::min(r.width(), r.height()) / 4.0);
    // The sign flips the triangle: with d = -1 the single tip lies above (or left of) the centre
    // and the base on the other side.
    const double d = up ? -1 : 1;
    QPolygonF glyph;
    if (vertical) {
      glyph << QPointF(c.x() - s, c.y() - d * s / 2) << QPointF(c.x() + s, c.y() - d * s / 2)
            << QPointF(c.x(), c.y() + d * s / 2);
    } else {
      glyph << QPointF(c.x() - d * s / 2, c.y() - s) << QPointF(c.x() - d * s / 2, c.y() + s)
            << QPointF(c.x() + d * s / 2, c.y());
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(active ? QColor(96, 96, 96) : Sys(COLOR_GRAYTEXT));
    painter.drawPolygon(glyph);
    painter.setBrush(Qt::NoBrush);
  };
  arrow(layout.arrowUp, true, pressed == BarPart::LineUp);
  arrow(layout.arrowDown, false, pressed == BarPart::LineDown);
  if (layout.thumb.isEmpty()) return;
  if (pressed == BarPart::PageUp || pressed == BarPart::PageDown) {
    const int trackStart = Start(layout.track, vertical);
    const int trackEnd = trackStart + Length(layout.track, vertical);
    const int thumbStart = Start(layout.thumb, vertical);
    const int thumbEnd = thumbStart + Length(layout.thumb, vertical);
    painter.fillRect(pressed == BarPart::PageUp ? Span(bar, vertical, trackStart, thumbStart - trackStart)
                                                : Span(bar, vertical, thumbEnd, trackEnd - thumbEnd),
                     held);
  }
  // The thumb sits one pixel in from the bar's sides.
  const QRect thumb = vertical ? layout.thumb.adjusted(1, 0, -1, 0) : layout.thumb.adjusted(0, 1, 0, -1);
  painter.fillRect(thumb, pressed == BarPart::Thumb ? QColor(166, 166, 166) : QColor(205, 205, 205));
}

// ---------------------------------------------------------------- BarMouse

BarMouse::BarMouse(std::function<void(UINT, int)> send, std::function<ScrollState*()> state,
                   std::function<QRect()> geometry, bool vertical)
    : m_send(std::move(send)), m_state(std::move(state)), m_geometry(std::move(geometry)), m_vertical(vertical) {
  m_repeat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_repeat, &QTimer::timeout, [this] { Repeat(); });
}

void BarMouse::Command(BarPart part) {
  ScrollState* state = m_state();
  const int pos = state != nullptr ? state->info.nPos : 0;
  switch (part) {
    case BarPart::LineUp: m_send(SB_LINEUP, pos); break;
    case BarPart::LineDown: m_send(SB_LINEDOWN, pos); break;
    case BarPart::PageUp: m_send(SB_PAGEUP, pos); break;
    case BarPart::PageDown: m_send(SB_PAGEDOWN, pos); break;
    default: break;
  }
}

bool BarMouse::Press(QPoint p, bool enabled) {
  ScrollState* state = m_state();
  if (state == nullptr) return false;
  const BarLayout layout = LayoutBar(m_geometry(), m_vertical, *state, enabled);
  const BarPart part = HitBar(layout, m_vertical, p);
  if (part == BarPart::None || !enabled || state->disabled) return false;
  // Set before Command, whose message may come back as Cancel; the timer started below then finds
  // no part held and stops itself.
  m_part = part;
  m_mouse = p;
  if (part == BarPart::Thumb) {
    // A thumb at 92 pressed at 100 gives -8; Move adds it back, so the thumb keeps its place under
    // the mouse.
    m_grab = Start(layout.thumb, m_vertical) - (m_vertical ? p.y() : p.x());
    state->tracking = true;
    state->info.nTrackPos = state->info.nPos;
    return true;
  }
  Command(part);
  m_repeat.start(kScrollRepeatDelayMs);
  return true;
}

void BarMouse::Repeat() {
  ScrollState* state = m_state();
  if (m_part == BarPart::None || m_part == BarPart::Thumb || state == nullptr) {
    m_repeat.stop();
    return;
  }
  // Restarted before the command goes out, so a Release or Cancel made by the window's handler has
  // the last word on the timer. When the mouse has left the part the timer still runs, and
  // repeating resumes on its return.
  m_repeat.start(kScrollRepeatMs);
  const BarLayout layout = LayoutBar(m_geometry(), m_vertical, *state, true);
  // Held arrows repeat while the mouse stays on them; a held page click while the
  // mouse is still over that page area (the thumb has not reached the mouse).
  if (HitBar(layout, m_vertical, m_mouse) != m_part) return;
  Command(m_part);
}

void BarMouse::Move(QPoint p) {
  m_mouse = p;
  if (m_part != BarPart::Thumb) return;
  ScrollState* state = m_state();
  if (state == nullptr) return;
  ScrollState probe = *state;
  probe.tracking = false;
  const BarLayout layout = LayoutBar(m_geometry(), m_vertical, probe, true);
  if (layout.thumb.isEmpty()) return;
  const int free = Length(layout.track, m_vertical) - Length(layout.thumb, m_vertical);
  const int offset = std::clamp((m_vertical ? p.y() : p.x()) + m_grab - Start(layout.track, m_vertical), 0,
                                std::max(free, 0));
  const SCROLLINFO& info = state->info;
  const int span = ScrollLimit(info) - info.nMin;
  // Rounds to the nearest position: with 150 pixels of travel and a span of 90, offset 76 gives
  // (6840 + 75) / 150 = 46, where plain division would give 45.
  const int pos = info.nMin + (free > 0 ? static_cast<int>((static_cast<long long>(offset) * span + free / 2) / free) : 0);
  if (pos == info.nTrackPos && state->tracking) return;
  state->info.nTrackPos = pos;
  m_send(SB_THUMBTRACK, pos);
}

void BarMouse::Release(QPoint p) {
  if (m_part == BarPart::None) return;
  m_repeat.stop();
  if (m_part == BarPart::Thumb) Move(p);
  const BarPart part = std::exchange(m_part, BarPart::None);
  if (part == BarPart::Thumb) {
    ScrollState* state = m_state();
    const int pos = state != nullptr ? state->info.nTrackPos : 0;
    // Off before the message, so that a position the window sets now also sets nTrackPos; if it
    // sets none, the thumb falls back to nPos.
    if (state != nullptr) state->tracking = false;
    m_send(SB_THUMBPOSITION, pos);
    // Fetched again, as the handler may have destroyed the window.
    if ((state = m_state()) != nullptr) state->info.nTrackPos = state->info.nPos;
  }
  m_send(SB_ENDSCROLL, 0);
}

// The thumb returns to nPos, since no SB_THUMBPOSITION asks the window to take the dragged
// position.
void BarMouse::Cancel() {
  if (m_part == BarPart::None) return;
  m_repeat.stop();
  m_part = BarPart::None;
  if (ScrollState* state = m_state()) {
    state->tracking = false;
    state->info.nTrackPos = state->info.nPos;
  }
  m_send(SB_ENDSCROLL, 0);
}

}  // namespace qtlayer
