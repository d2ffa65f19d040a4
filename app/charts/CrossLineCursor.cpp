/*
 * Draws a chart pane's cross line and its boxed tags so that a second identical drawing undoes the
 * first, and moves the selected stock's cursor bar with the mouse. TrackMouse and Begin keep one
 * order: erase with the old mode and point, work out the new mode, then draw and store. So mode, x
 * and y must describe what is on the screen. Tags are built in an off-screen DC that reaches the
 * target only when it is destroyed.
 */
#include "app/charts/CrossLineCursor.h"

#include <algorithm>

#include "app/charts/ChartAxis.h"
#include "guicommon/dialogkit/GdiPath.h"
#include "formula/cache/DataCacheEngine.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr COLORREF kCrossLineColor = 0x6B6B6B;

bool WithinX(const RectF& rect, float x) { return x >= rect.X && x <= rect.X + rect.Width; }
bool WithinY(const RectF& rect, float y) { return y >= rect.Y && y <= rect.Y + rect.Height; }

// The cross-line mode for a point: both lines inside the plot, the vertical one when only
// the x lies over the plot, nothing outside cross-line mode.
int ModeFor(const RectF& rect, const PointF& point) {
  if (!CDataCacheEngine::GetIsCrossLineMode() || !WithinX(rect, point.X)) return 0;
  return WithinY(rect, point.Y) ? 2 : 1;
}

}  // namespace

RectF CCrossLineCursor::LineRect(const RectF& plotRect, const RectF& volumeRect) {
  RectF rect = plotRect;
  // Only the height grows, so the volume area must lie directly below the plot with the same left
  // edge and width.
  if (volumeRect.Width > 0 && volumeRect.Height > 0) rect.Height += volumeRect.Height;
  return rect;
}

void CCrossLineCursor::DrawLines(CDC* dc, const RectF& rect, float px, float py) const {
  CPen pen(PS_SOLID, 1, kCrossLineColor);
  CPen* oldPen = dc->SelectObject(&pen);
  // The result is NOT(screen XOR pen): on black, 0x00 with 0x6B gives 0x94, and a second pass over
  // 0x94 gives 0x00 again.
  const int oldRop = dc->SetROP2(R2_NOTXORPEN);
  if (mode == 2) {
    dc->MoveTo(static_cast<int>(rect.X), static_cast<int>(py));
    dc->LineTo(static_cast<int>(rect.X + rect.Width), static_cast<int>(py));
  }
  dc->MoveTo(static_cast<int>(px), static_cast<int>(rect.Y));
  dc->LineTo(static_cast<int>(px), static_cast<int>(rect.Y + rect.Height));
  dc->SetROP2(oldRop);
  dc->SelectObject(oldPen);
}

void CCrossLineCursor::Erase(CDC* dc, const RectF& rect) {
  if (mode == 0) {
    x = y = -1;
    return;
  }
  // The stored mode and point stay set, so a second Erase with no drawing between would bring the
  // line back.
  if (WithinX(rect, x)) DrawLines(dc, rect, x, y);
}

void CCrossLineCursor::DrawAt(CDC* dc, const RectF& rect, const PointF& point) {
  if (mode == 0) {
    // With the point forgotten, TrackMouse does not take the next move to the same place for a
    // repeat.
    x = y = -1;
    return;
  }
  DrawLines(dc, rect, point.X, point.Y);
  x = point.X;
  y = point.Y;
}

void CCrossLineCursor::Draw(CDC* dc, const RectF& rect) {
  // For a surface where the line was painted over; with the line still visible this would remove
  // it.
  if (mode == 0 || !WithinX(rect, x)) return;
  DrawLines(dc, rect, x, y);
}

void CCrossLineCursor::TrackMouse(CDC* dc, const CPriceAxisConvertor& axis, const PointF& point,
                                  const RectF& plotRect, const RectF& volumeRect) {
  if (point.X == x && point.Y == y) return;  // the same point again: no flicker
  const RectF rect = LineRect(plotRect, volumeRect);
  // Must come before mode changes, since DrawLines reads mode to decide whether the horizontal
  // line is included.
  Erase(dc, rect);
  if (CDataCacheEngine::GetIsCrossLineMode()) {
    if (const auto cache = CDataCacheEngine::GetSelectedCache()) {
      const KLINE_MODE kmode = CDataCacheEngine::GetNowKMode();
      const int last = cache->GetDisplaySizeOfPage(kmode) - 1;
      int pos = 0;
      if (point.X > rect.X + rect.Width) {
        pos = last;
      } else if (WithinX(rect, point.X)) {
        // The plot's right edge lies one bar past the page: keep the cursor on the page.
        pos = std::min(chart_axis::PagePosAt(axis, point.X), last);
      }
      // The lower bound covers a point left of the plot and an empty page, where last is -1.
      cache->SetCurPos(kmode, std::max(pos, 0));
    }
  }
  mode = ModeFor(rect, point);
  DrawAt(dc, rect, point);
}

void CCrossLineCursor::Begin(CDC* dc, const CPriceAxisConvertor& axis, const RectF& plotRect,
                             const RectF& volumeRect, bool isMain, bool startAtFirstBar) {
  // Set first because ModeFor gives 0 outside cross-line mode. It stays set even when a return
  // below draws nothing.
  CDataCacheEngine::SetIsCrossLineMode(true);
  const auto cache = CDataCacheEngine::GetSelectedCache();
  if (cache == nullptr) return;
  const KLINE_MODE kmode = CDataCacheEngine::GetNowKMode();
  if (cache->GetSizeOfData(kmode) == 0) return;
  const int page = cache->GetDisplaySizeOfPage(kmode);
  if (page <= 0) return;
  int cursor = cache->GetCurPos(kmode);
  // This fallback only places the line; unlike TrackMouse, Begin does not write the position back
  // to the cache.
  if (cursor < 0 || cursor >= page) cursor = startAtFirstBar ? 0 : page - 1;

  const RectF rect = LineRect(plotRect, volumeRect);
  const float px = chart_axis::PagePosX(axis, cursor);
  // An indicator pane, or a main pane without a price range, shows the vertical line only:
  // its y lies above the plot.
  float py = rect.Y - 2;
  if (isMain && chart_axis::HasRange(axis)) py = chart_axis::ValueToY(axis, cache->GetBaseData(kmode, cursor).m_fClose);
  Erase(dc, rect);
  mode = ModeFor(rect, PointF(px, py));
  DrawAt(dc, rect, PointF(px, py));
}

CTransparentMemDC::CTransparentMemDC(CDC* target, const RECT& rect) : m_target(target), m_rect(rect) {
  if (target == nullptr || m_rect.Width() <= 0 || m_rect.Height() <= 0) return;
  if (CreateCompatibleDC(target) && m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height())) {
    m_oldBitmap = SelectObject(&m_bitmap);
    // Lets callers draw in the target's coordinates: with a left edge of 300, x = 300 lands on
    // bitmap column 0.
    SetWindowOrg(m_rect.left, m_rect.top);
    FillSolidRect(&m_rect, 0x000000);  // black leaves the target unchanged under XOR
    m_ready = true;
  }
}

CTransparentMemDC::~CTransparentMemDC() {
  // If the bitmap could not be made, nothing is copied and only the DC is released. The target
  // must outlive this object.
  if (m_ready) {
    m_target->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                     SRCINVERT);
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(m_oldBitmap);
    m_bitmap.DeleteObject();
  }
  if (m_hDC != nullptr) DeleteDC();
}

void DrawCursorTag(CDC* dc, const CRect& box, const CXStringT& text, CFont* font, int borderWidth) {
  if (dc == nullptr || box.IsRectEmpty()) return;
  CTransparentMemDC mem(dc, box);
  if (mem.GetSafeHdc() == nullptr) return;
  CPen pen(PS_SOLID, borderWidth, 0x6B6B6B);
  CPen* oldPen = mem.SelectObject(&pen);
  CGdiObject* oldBrush = mem.SelectStockObject(NULL_BRUSH);
  mem.Rectangle(&box);
  FillSolidRectangle(&mem, 0x8000009B, static_cast<float>(box.left), static_cast<float>(box.top),
                     static_cast<float>(box.Width()), static_cast<float>(box.Height()));
  CFont* oldFont = font != nullptr ? mem.SelectObject(font) : nullptr;
  mem.SetBkMode(TRANSPARENT);
  mem.SetTextColor(0xFFFFFF);
  CRect textRect = box;
  // DT_VCENTER works only together with DT_SINGLELINE, so the text stays at the top of the box.
  mem.DrawText(text, &textRect, DT_CENTER | DT_VCENTER);
  if (oldFont != nullptr) mem.SelectObject(oldFont);
  mem.SelectObject(oldBrush);
  // The pen is destroyed before mem, so it must be deselected here; mem's destructor then combines
  // the finished tag with dc.
  mem.SelectObject(oldPen);
}

CXStringT FormatCursorTimeText(KLINE_TYPE type, const CAdvDateTime& time) {
  if (type >= KLINE_TYPE_PK && type <= KLINE_TYPE_MIN60) return time.Format(u"%H:%M:%S");
  static constexpr char16_t kWeekdays[] = u"日一二三四五六";
  const CXStringT weekday = time.Format(u"%w");
  CXStringT text = time.Format(u"%Y-%m-%d");
  // Guards the table index: "0" picks 日 for a Sunday, and anything but a single digit from 0 to 6
  // leaves the date without a weekday.
  if (weekday.size() == 1 && weekday[0] >= u'0' && weekday[0] <= u'6') {
    text += u'(';
    text += kWeekdays[weekday[0] - u'0'];
    text += u')';
  }
  return text;
}
