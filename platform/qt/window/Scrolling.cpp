// Scroll state of windows, ScrollWindow, and the scroll-bar control.
#include <QPainter>

#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/WndWidget.h"

using qtlayer::ScrollState;
using qtlayer::WndAccess;
using qtlayer::WndData;

namespace {

// These three values index the per-window scroll array, so each scroll method checks its bar here
// before it subscripts. SB_BOTH does not pass; only ShowScrollBar understands it.
bool ValidBar(int bar) { return bar == SB_HORZ || bar == SB_VERT || bar == SB_CTL; }

// Anything but SB_VERT gives WS_HSCROLL, SB_CTL included, so callers rule out SB_CTL first.
DWORD StyleOf(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// Shows or hides a window's standard bar as its range asks, as SetScrollInfo does.
void FitBar(CWnd& wnd, WndData& d, int bar, bool keepWhenIdle) {
  ScrollState& state = d.scroll[bar];
  const bool scrollable = qtlayer::Scrollable(state.info);
  const bool shown = (d.style & StyleOf(bar)) != 0;
  // SIF_DISABLENOSCROLL keeps an idle bar, disabled; otherwise it goes.
  state.disabled = !scrollable && keepWhenIdle;
  const bool show = scrollable || keepWhenIdle;
  // The disabled flag is already updated here, so a bar that stays visible but turns idle needs no
  // frame work, only the redraw its caller does.
  if (show == shown) return;
  d.style = show ? (d.style | StyleOf(bar)) : (d.style & ~StyleOf(bar));
  qtlayer::RecalcFrame(wnd, true);
}

void RedrawBar(const CWnd& wnd, const WndData& d, int bar) {
  // While redraw is off nothing is queued; the scroll state itself has been changed all the same.
  if (!d.widget || !d.redraw) return;
  if (bar == SB_CTL) {
    // A scroll-bar control draws its bar in its client area, so normal invalidation reaches it.
    // The standard bars lie outside the client area and are updated through the widget below.
    const_cast<CWnd&>(wnd).Invalidate(FALSE);
    return;
  }
  const QRect r = qtlayer::NonClientBar(wnd, bar);
  if (!r.isEmpty()) d.widget->update(r);
}

}  // namespace

// Answers the position as stored after ApplyScrollInfo, which is not necessarily the one passed
// in. 0 also stands for failure.
int CWnd::SetScrollInfo(int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (m_hWnd == 0 || info == nullptr || !ValidBar(bar)) return 0;
  WndData& d = *m_data;
  qtlayer::ApplyScrollInfo(d.scroll[bar], *info);
  if (bar != SB_CTL) FitBar(*this, d, bar, (info->fMask & SIF_DISABLENOSCROLL) != 0);
  // FitBar may recalculate the frame, and the window can be gone afterwards; `d` must not be
  // touched again before this test.
  if (m_hWnd == 0) return 0;
  if (redraw) RedrawBar(*this, d, bar);
  return d.scroll[bar].info.nPos;
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const {
  if (m_hWnd == 0 || info == nullptr || !ValidBar(bar)) return FALSE;
  const WndData& d = *m_data;
  const ScrollState& state = d.scroll[bar];
  // A window's bar exists once it has the style or its state was set, as in Win32.
  if (bar != SB_CTL && !state.used && (d.style & StyleOf(bar)) == 0) return FALSE;
  if ((mask & SIF_RANGE) != 0) {
    info->nMin = state.info.nMin;
    info->nMax = state.info.nMax;
  }
  if ((mask & SIF_PAGE) != 0) info->nPage = state.info.nPage;
  if ((mask & SIF_POS) != 0) info->nPos = state.info.nPos;
  // Outside a drag there is no separate track position, so the current position is given instead.
  if ((mask & SIF_TRACKPOS) != 0) info->nTrackPos = state.tracking ? state.info.nTrackPos : state.info.nPos;
  info->fMask = mask;
  return TRUE;
}

// Answers the position from before the call, so it is read before SetScrollInfo overwrites it.
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) {
  if (m_hWnd == 0 || !ValidBar(bar)) return 0;
  const int old = m_data->scroll[bar].info.nPos;
  SCROLLINFO info;
  info.fMask = SIF_POS;
  info.nPos = pos;
  SetScrollInfo(bar, &info, redraw);
  return old;
}

int CWnd::GetScrollPos(int bar) const { return m_hWnd != 0 && ValidBar(bar) ? m_data->scroll[bar].info.nPos : 0; }

// Goes through SetScrollInfo without SIF_DISABLENOSCROLL, so a range that leaves nothing to scroll
// hides a standard bar.
void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO info;
  info.fMask = SIF_RANGE;
  info.nMin = minPos;
  info.nMax = maxPos;
  SetScrollInfo(bar, &info, redraw);
}

void CWnd::GetScrollRange(int bar, int* minPos, int* maxPos) const {
  const bool ok = m_hWnd != 0 && ValidBar(bar);
  if (minPos != nullptr) *minPos = ok ? m_data->scroll[bar].info.nMin : 0;
  if (maxPos != nullptr) *maxPos = ok ? m_data->scroll[bar].info.nMax : 0;
}

// The highest position that can be reached, held at nMin or above when the limit computes lower.
int CWnd::GetScrollLimit(int bar) const {
  if (m_hWnd == 0 || !ValidBar(bar)) return 0;
  return std::max(qtlayer::ScrollLimit(m_data->scroll[bar].info), m_data->scroll[bar].info.nMin);
}

void CWnd::ShowScrollBar(UINT bar, BOOL show) {
  if (m_hWnd == 0) return;
  DWORD flags = 0;
  if (bar == SB_HORZ || bar == SB_BOTH) flags |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) flags |= WS_VSCROLL;
  // With SB_CTL the window is itself the bar, so the whole window is shown, without activation, or
  // hidden.
  if (bar == SB_CTL) {
    ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    return;
  }
  const DWORD style = show ? (m_data->style | flags) : (m_data->style & ~flags);
  if (style == m_data->style) return;
  m_data->style = style;
  qtlayer::RecalcFrame(*this, true);
}

void CWnd::ScrollWindow(int dx, int dy, LPCRECT rect, LPCRECT clip) {
  if (m_hWnd == 0 || !m_data->widget) return;
  WndData& d = *m_data;
  const QRect client(QPoint(0, 0), d.clientSize.expandedTo(QSize(0, 0)));
  // RECT excludes its right and bottom edges while QRect's corner points are inclusive, hence the
  // -1: {0, 0, 100, 50} becomes a QRect 100 wide and 50 high.
  const auto toQ = [](const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); };
  const QRect area = (rect != nullptr ? toQ(*rect) : client) & client;
  const QRect bounds = clip != nullptr ? (area & toQ(*clip)) : area;
  if (!bounds.isEmpty() && (dx != 0 || dy != 0)) {
    // The pixels that stay within the area move; what they leave behind is to be painted.
    const QRect moved = area.translated(dx, dy) & bounds;
    // Example: a client area 100 by 50 with dy = -10 gives `moved` rows 0 to 39, filled from rows
    // 10 to 49; rows 40 to 49 are left uncovered.
    QImage& image = d.surface->image;
    if (!moved.isEmpty()) {
      // Source and target usually overlap within the same image, so the pixels are copied out
      // before they are drawn back.
      const QImage source = image.copy(moved.translated(-dx, -dy));
      QPainter painter(&image);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(moved.topLeft(), source);
    }
    // The pending update region moves with the pixels.
    const QRegion pending = d.update & QRegion(area);
    // In the same example, pending rows 20 to 29 become 10 to 19. Pending parts outside the area
    // stay where they are.
    d.update = (d.update - QRegion(area)) | (pending.translated(dx, dy) & QRegion(bounds));
    QRegion uncovered = QRegion(bounds) - QRegion(moved);
    d.update |= uncovered;
    if (!uncovered.isEmpty()) d.erase = true;
    // The work above is in client coordinates; the widget's update region has to be shifted by the
    // client offset.
    d.widget->update(QRegion(bounds).translated(d.surface->clientOffset));
  }
  // Scrolling the whole client area takes the children along.
  if (rect == nullptr) {
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
      CRect r;
      child->GetWindowRect(&r);
      ScreenToClient(&r);
      // SWP_NOZORDER keeps the sibling order unchanged, which the GW_HWNDNEXT walk relies on;
      // SWP_NOSIZE makes the zero sizes ignored.
      child->SetWindowPos(nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return qtlayer::kScrollBarSize;
    default: return 0;
  }
}

// ---------------------------------------------------------------- CScrollBar

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The redraw styles repaint the whole bar on a size change, since its layout depends on its
  // length.
  return CreateEx(0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW), nullptr, style | WS_CHILD, rect, parent, id);
}

// MAKEWPARAM keeps only the low 16 bits of the position: 70000 arrives as 4464. The handle in
// lParam tells the parent which control scrolled.
void CScrollBar::DoScroll(UINT code, int pos) {
  const HWND parent = ::GetParent(m_hWnd);
  if (parent != 0) {
    ::SendMessage(parent, IsVertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), static_cast<LPARAM>(m_hWnd));
  }
}

// Nothing to erase: OnPaint hands PaintBar the whole client rectangle.
BOOL CScrollBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CScrollBar::OnPaint() {
  // Drawing goes straight to the surface image, but the CPaintDC is still needed to begin and end
  // the paint cycle.
  CPaintDC dc(this);
  const WndData& d = WndAccess::Of(*this);
  QImage& image = d.surface->image;
  QPainter painter(&image);
  const auto pressed = d.controlMouse ? d.controlMouse->Pressed() : qtlayer::BarPart::None;
  qtlayer::PaintBar(painter, QRect(QPoint(0, 0), d.clientSize), IsVertical() != FALSE, d.scroll[SB_CTL],
                    IsWindowEnabled() != FALSE, pressed);
}

void CScrollBar::OnLButtonDown(UINT, CPoint point) {
  WndData& d = WndAccess::Of(*this);
  const HWND hwnd = m_hWnd;
  // The callbacks capture the handle, not `this`, and look the window up on each call, because a
  // parent's scroll handler may destroy the bar while the mouse action is running.
  d.controlMouse = std::make_unique<qtlayer::BarMouse>(
      [hwnd](UINT code, int pos) {
        if (auto* bar = dynamic_cast<CScrollBar*>(CWnd::FromHandle(hwnd))) bar->DoScroll(code, pos);
      },
      [hwnd]() -> ScrollState* {
        CWnd* w = CWnd::FromHandle(hwnd);
        return w != nullptr ? &WndAccess::Of(*w).scroll[SB_CTL] : nullptr;
      },
      [hwnd] {
        CWnd* w = CWnd::FromHandle(hwnd);
        return w != nullptr ? QRect(QPoint(0, 0), WndAccess::Of(*w).clientSize) : QRect();
      },
      IsVertical() != FALSE);
  if (!d.controlMouse->Press(QPoint(point.x, point.y), IsWindowEnabled() != FALSE)) {
    d.controlMouse.reset();
    return;
  }
  // Press can already have notified the parent, so the window is tested before capture is taken.
  if (::IsWindow(hwnd)) {
    SetCapture();
    Invalidate(FALSE);
  }
}

// The second press of a quick pair comes as a double click; treating it as a press keeps fast
// clicking on the bar scrolling.
void CScrollBar::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void CScrollBar::OnMouseMove(UINT, CPoint point) {
  // Move may run the parent's handler, so the next line tests the window and fetches controlMouse
  // afresh.
  if (WndAccess::Of(*this).controlMouse && WndAccess::Of(*this).controlMouse->Active()) WndAccess::Of(*this).controlMouse->Move(QPoint(point.x, point.y));
  if (m_hWnd != 0 && WndAccess::Of(*this).controlMouse && WndAccess::Of(*this).controlMouse->Pressed() == qtlayer::BarPart::Thumb) Invalidate(FALSE);
}

void CScrollBar::OnLButtonUp(UINT, CPoint point) {
  if (!WndAccess::Of(*this).controlMouse || !WndAccess::Of(*this).controlMouse->Active()) return;
  const HWND hwnd = m_hWnd;
  WndAccess::Of(*this).controlMouse->Release(QPoint(point.x, point.y));
  if (!::IsWindow(hwnd)) return;
  // Capture is released only if this bar still holds it; the parent's handler may have given it to
  // another window.
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  Invalidate(FALSE);
}

void CScrollBar::OnCaptureChanged(CWnd*) {
  // Losing the capture mid-drag ends the action.
  if (WndAccess::Of(*this).controlMouse && WndAccess::Of(*this).controlMouse->Active()) {
    WndAccess::Of(*this).controlMouse->Cancel();
    if (m_hWnd != 0) Invalidate(FALSE);
  }
}
