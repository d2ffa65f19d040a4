// The cross line and the tags that follow it: the price of the cursor bar or of the mouse
// in the left strip, the change against the previous close in the intraday percent strip,
// the bar's time on the time-axis strip. Tags are inverted onto their strip, so a strip is
// always repainted from scratch before new tags are drawn on it.
#include <algorithm>
#include <cmath>

#include "app/charts/ChartAxis.h"
#include "app/charts/DataGrapher.h"
#include "app/drawing/MemDC.h"
#include "guicommon/Panecommon.h"
#include "store/timeaxis/KFruZidido.h"

using Gdiplus::PointF;

namespace {

// Both edges count as inside, unlike CRect::PtInRect, and a rectangle without width or height
// contains nothing, so an area that was never laid out gets no mouse tag.
bool Contains(const RectF& rect, const PointF& point) {
  return rect.Width > 0 && rect.Height > 0 && point.X >= rect.X && point.X <= rect.GetRight() && point.Y >= rect.Y &&
         point.Y <= rect.GetBottom();
}

// Truncates the far edges, not the size: X 10.6 with Width 50.6 ends at 61.2 and gives 10 to 61. A
// strip narrower than a pixel can come out empty, which is why callers test IsRectEmpty on the
// result.
CRect ToCRect(const RectF& rect) {
  return CRect(static_cast<int>(rect.X), static_cast<int>(rect.Y), static_cast<int>(rect.GetRight()),
               static_cast<int>(rect.GetBottom()));
}

// A 20-pixel tag centred on y across a strip.
CRect StripTag(const RectF& strip, float y) {
  // Only the top is truncated and the bottom is derived from it, so the tag is 20 pixels high
  // whatever the fraction: y 100.7 gives 90 to 110.
  const int top = static_cast<int>(y - 10);
  return CRect(static_cast<int>(strip.X), top, static_cast<int>(strip.GetRight()), top + 20);
}

}  // namespace

// ---- Tags drawn by the strips during a paint.

void CDataGrapherBase::DrawCursorPriceLabel(CDC* dc) {
  if (!isMain || cache == nullptr || !AxisUsable(priceAxis)) return;
  const int count = cache->GetSizeOfData(Mode());
  const int cursor = cache->GetCurPos(Mode());
  // The cursor is a position on the visible page; adding the page's start gives the index in the
  // whole series, so start 200 and cursor 15 mean bar 215.
  const int bar = cache->GetStartPos(Mode()) + cursor;
  // The cursor needs its own test for -1: with start 200 the sum would be 199, a valid index of a
  // bar that is not on the page.
  if (count == 0 || cursor == -1 || bar < 0 || bar >= count) return;
  const float close = (*cache->GetKLBaseVector(Mode()))[static_cast<size_t>(bar)].m_fClose;
  CXStringT text;
  text.Format(IsFenshi() ? u"%.3f" : u"%.2f", static_cast<double>(close));
  // Y grows downwards, so the maximum keeps the tag's centre from rising above the top margin.
  // With Top 20 and Margin 10, a close at y 25 is tagged at 30, and the tag covers 20 to 40.
  const float y = std::max(ValueToY(priceAxis, close), priceAxis.Top + priceAxis.Margin);
  DrawCursorTag(dc, StripTag(leftScaleRect, y), text, nullptr);
}

// Hands over both the page position, which places the tag, and the series index, which finds the
// bar's time. A cursor of -1 is turned away in DrawTimeLabel.
void CDataGrapherBase::DrawCursorTimeLabel(CDC* dc) {
  if (cache == nullptr) return;
  const int cursor = cache->GetCurPos(Mode());
  DrawTimeLabel(dc, cursor, cache->GetStartPos(Mode()) + cursor);
}

// Measures against the first minute's m_fLastClose itself and gives up when that is 0; it does not
// use the middle of the axis as PercentReferencePrice does.
void CDataGrapherBase::DrawCursorPercentTag(CDC* dc) {
  if (!IsFenshi() || !isMain || cache == nullptr) return;
  const auto* bars = cache->GetKLBaseVector(KLINE_MODE_FST);
  if (bars == nullptr || bars->empty()) return;
  const int cursor = cache->GetCurPos(KLINE_MODE_FST);
  const int bar = cache->GetStartPos(KLINE_MODE_FST) + cursor;
  if (cursor == -1 || bar < 0 || bar >= static_cast<int>(bars->size()) || !AxisUsable(priceAxis)) return;
  const double ref = bars->front().m_fLastClose;
  // Without a previous close there is no change to show.
  if (std::fabs(ref) < 1e-6) return;
  const float close = (*bars)[static_cast<size_t>(bar)].m_fClose;
  CXStringT text;
  // With a reference of 10 and a close of 10.25 this prints 2.50%.
  text.Format(u"%.2f%%", (close - ref) / ref * 100);
  const float y = std::max(ValueToY(priceAxis, close), priceAxis.Top + priceAxis.Margin);
  DrawCursorTag(dc, StripTag(rightScaleRect, y), text, nullptr);
}

void CDataGrapherBase::DrawCrossLine(CDC* dc, const RectF& area) { crossLine.Draw(dc, area); }

// ---- Tags at the mouse.

void CDataGrapherBase::DrawPointPriceLabel(CDC* dc, const PointF& point) {
  // Outside the plot the y has no price to convert, so the tag is left out and the freshly painted
  // strip stays as it is.
  if (!Contains(plotRect, point) || !AxisUsable(priceAxis)) return;
  CXStringT text;
  text.Format(IsFenshi() ? u"%.3f" : u"%.2f", YToValue(priceAxis, point.Y));
  DrawCursorTag(dc, StripTag(leftScaleRect, point.Y), text, nullptr);
}

// The volume counterpart of DrawPointPriceLabel: same strip, but the value is read from volumeAxis
// and only while the mouse is in volumeRect.
void CDataGrapherBase::DrawPointVolumeLabel(CDC* dc, const PointF& point) {
  if (!Contains(volumeRect, point) || !AxisUsable(volumeAxis)) return;
  CXStringT text;
  text.Format(IsFenshi() ? u"%.3f" : u"%.2f", YToValue(volumeAxis, point.Y));
  DrawCursorTag(dc, StripTag(leftScaleRect, point.Y), text, nullptr);
}

// Uses PercentReferencePrice, the same reference as the labels of the intraday right scale, so the
// tag agrees with the labels beside it even when the middle of the axis has replaced the previous
// close.
void CDataGrapherBase::DrawPointPercentLabel(CDC* dc, const PointF& point) {
  if (!IsFenshi() || !isMain || cache == nullptr) return;
  if (!Contains(plotRect, point) || !AxisUsable(priceAxis)) return;
  const double ref = PercentReferencePrice();
  if (std::fabs(ref) < 1e-6) return;
  CXStringT text;
  text.Format(u"%.2f%%", (YToValue(priceAxis, point.Y) - ref) / ref * 100);
  DrawCursorTag(dc, StripTag(rightScaleRect, point.Y), text, nullptr);
}

// pagePos sets where the tag stands. In intraday mode it also gives the time, so a minute that has
// no bar yet can still be labelled; in K-line mode the time comes from the bar at barIndex, and an
// index outside the series draws nothing.
void CDataGrapherBase::DrawTimeLabel(CDC* dc, int pagePos, int barIndex) {
  if (cache == nullptr) return;
  CAdvDateTime time;
  if (IsFenshi()) {
    // Only the time of day shows, so any day does.
    time = CKFruZidido::PosToTime(pagePos, CAdvDateTime(2010, 1, 1));
  } else {
    const auto* bars = cache->GetKLBaseVector(Mode());
    if (bars == nullptr || barIndex < 0 || barIndex >= static_cast<int>(bars->size())) return;
    time = (*bars)[static_cast<size_t>(barIndex)].m_Time;
  }
  // The range check on barIndex does not catch a missing position: page start 200 and position -1
  // give index 199, which exists.
  if (pagePos == -1 || !chart_axis::IsSet(priceAxis)) return;
  constexpr int kTagSide = 110;
  // If the strip ends at 800 and x is 750, only 50 pixels remain, so x is moved to 690 and the tag
  // covers 690 to 800.
  float x = PosToX(priceAxis, pagePos);
  // Near the strip's right end the tag keeps its width and ends at the end.
  if (timeAxisRect.GetRight() - x < kTagSide) x = timeAxisRect.GetRight() - kTagSide;
  const CRect box(static_cast<int>(x), static_cast<int>(timeAxisRect.Y), static_cast<int>(x) + kTagSide,
                  static_cast<int>(timeAxisRect.Y) + kTagSide);
  DrawCursorTag(dc, box, FormatCursorTimeText(cache->GetKType(Mode()), time), &SongTi_12_6_Font);
}

// Only x is tested, so the time tag also follows the mouse when it is above or below the price
// plot, for instance over the volume area.
void CDataGrapherBase::DrawPointTimeLabel(CDC* dc, const PointF& point) {
  if (cache == nullptr || point.X < plotRect.X || point.X > plotRect.GetRight()) return;
  const int pagePos = chart_axis::PagePosAt(priceAxis, point.X);
  DrawTimeLabel(dc, pagePos, cache->GetStartPos(Mode()) + pagePos);
}

// ---- Following the mouse and the arrow keys.

void CDataGrapherBase::OnMouseMove(CDC* dc, const PointF& point) {
  crossLine.TrackMouse(dc, priceAxis, point, plotRect, volumeRect);
  // Title and info row are redrawn only in cross-line mode, while the strips below are repainted
  // on each move.
  if (CDataCacheEngine::GetIsCrossLineMode()) {
    DrawTitle(dc);
    DrawInfoRow(dc);
  }
  if (!noLeftScale) {
    const CRect strip = ToCRect(leftScaleRect);
    if (!strip.IsRectEmpty()) {
      CMyMemDC mem(dc, &strip);
      mem.FillSolidRect(&strip, RGB(0, 0, 0));
      // false asks for no tag at the cursor bar, because the tags at the mouse are drawn onto this
      // strip right after.
      DrawFrame(&mem, false);
      DrawVolumeScale(&mem);
      if (!hideCursorTags) {
        DrawPointPriceLabel(&mem, point);
        DrawPointVolumeLabel(&mem, point);
      }
    }
  }
  // An indicator painter ends here; the time strip and the percent strip are repainted by main
  // painters only.
  if (!isMain) return;
  if (!noLeftScale && hasTimeAxis) {
    const CRect strip = ToCRect(timeAxisRect);
    if (!strip.IsRectEmpty()) {
      CMyMemDC mem(dc, &strip);
      mem.FillSolidRect(&strip, RGB(0, 0, 0));
      DrawTimeAxis(&mem, false);
      if (!hideCursorTags) DrawPointTimeLabel(&mem, point);
    }
  }
  // Does not depend on noLeftScale, so a chart without a left scale, such as the minute windows,
  // still gets its percent strip updated.
  if (IsFenshi()) {
    const CRect strip = ToCRect(rightScaleRect);
    if (!strip.IsRectEmpty()) {
      CMyMemDC mem(dc, &strip);
      mem.FillSolidRect(&strip, RGB(0, 0, 0));
      DrawRightScale(&mem, false);
      DrawPointPercentLabel(&mem, point);
    }
  }
}

// The counterpart of OnMouseMove for a cursor set by bar: the strips are asked for their own
// cursor labels (true) instead of getting tags at a mouse point.
void CDataGrapherBase::ShowCrossLineAtCursor(CDC* dc, bool cursorOnly, bool startAtFirstBar) {
  crossLine.Begin(dc, priceAxis, plotRect, volumeRect, isMain, startAtFirstBar);
  // With cursorOnly just the cross line is handled; title, info row and strips keep what they
  // show.
  if (cursorOnly) return;
  DrawTitle(dc);
  DrawInfoRow(dc);
  if (!noLeftScale) {
    const CRect strip = ToCRect(leftScaleRect);
    if (!strip.IsRectEmpty()) {
      CMyMemDC mem(dc, &strip);
      mem.FillSolidRect(&strip, RGB(0, 0, 0));
      DrawFrame(&mem, true);
      DrawVolumeScale(&mem);
    }
  }
  if (!isMain) return;
  // Here hideCursorTags skips the whole strip, whereas OnMouseMove repaints the strip and leaves
  // out only the tag.
  if (!noLeftScale && !hideCursorTags && hasTimeAxis) {
    const CRect strip = ToCRect(timeAxisRect);
    if (!strip.IsRectEmpty()) {
      CMyMemDC mem(dc, &strip);
      mem.FillSolidRect(&strip, RGB(0, 0, 0));
      DrawTimeAxis(&mem, true);
    }
  }
  if (IsFenshi()) {
    const CRect strip = ToCRect(rightScaleRect);
    if (!strip.IsRectEmpty()) {
      CMyMemDC mem(dc, &strip);
      mem.FillSolidRect(&strip, RGB(0, 0, 0));
      DrawRightScale(&mem, true);
    }
  }
}

// ---- Hit tests and the flag text.

bool CDataGrapherBase::HitTestFormulaLines(const CPoint& point, CXStringT& title, CXStringT& text) {
  // Hit tests answer nothing in cross-line mode, nor before both the data and a formula result are
  // there.
  if (CDataCacheEngine::GetIsCrossLineMode() || cache == nullptr || formulaResult == nullptr) return false;
  const int pagePos = chart_axis::PagePosAt(priceAxis, static_cast<float>(point.x));
  const int start = cache->GetStartPos(Mode());
  // The end position is exclusive: start 200 and end 320 allow page positions 0 to 119. A mouse in
  // the blank space after the last bar is therefore a miss.
  if (pagePos < 0 || pagePos >= cache->GetEndPos(Mode()) - start) return false;
  return formulaResult->IsHitOutputLine(start + pagePos, point, priceAxis, pagePos, title, text);
}

// Same page mapping as HitTestFormulaLines, but main painters only, and the cache does the test
// rather than the formula result.
bool CDataGrapherBase::HitTestKLine(const CPoint& point, CXStringT& title, CXStringT& text) {
  if (CDataCacheEngine::GetIsCrossLineMode() || !isMain || cache == nullptr) return false;
  const int pagePos = chart_axis::PagePosAt(priceAxis, static_cast<float>(point.x));
  const int start = cache->GetStartPos(Mode());
  if (pagePos < 0 || pagePos >= cache->GetEndPos(Mode()) - start) return false;
  return cache->IsHitKLine(point, priceAxis, start + pagePos, pagePos, title, text);
}

// Returns the length of the text, 0 when there is none to show. html is emptied first, but anchor
// is written only on success, so callers must not read it after a 0.
int CDataGrapherBase::GetCursorFlagHtml(POINT& anchor, CXStringT& html) {
  html.clear();
  if (!isMain || !CDataCacheEngine::GetIsCrossLineMode() || cache == nullptr || formulaResult == nullptr) return 0;
  const int periods = formulaResult->GetPeriodCount();
  if (periods <= 0 || !formulaResult->GetHasDrawHtmlFlagTextApi()) return 0;
  const int cursor = cache->GetCurPos(Mode());
  // std::clamp needs its lower bound not above the upper one, which the periods test above
  // ensures. With 300 periods, start 200 and cursor 150 the sum 350 becomes 299; start 0 and
  // cursor -1 become 0.
  const int bar = std::clamp(cache->GetStartPos(Mode()) + cursor, 0, periods - 1);
  if (formulaResult->GetDrawFlagHtmlTextSize(bar) <= 0) return 0;
  html = formulaResult->GetDrawFlagHtmlText(bar);
  anchor.x = static_cast<int>(PosToX(priceAxis, cursor));
  // The top of the axis is the fallback height; it is replaced by the close only when the series
  // has a bar at this index and the axis can convert it, as the formula's period count and the bar
  // count are separate numbers.
  anchor.y = static_cast<int>(priceAxis.Top);
  const auto* bars = cache->GetKLBaseVector(Mode());
  if (bars != nullptr && bar < static_cast<int>(bars->size()) && AxisUsable(priceAxis)) {
    anchor.y = static_cast<int>(ValueToY(priceAxis, (*bars)[static_cast<size_t>(bar)].m_fClose));
  }
  return static_cast<int>(html.size());
}
