// Intraday drawing: the previous close as reference, the percent scale, the grid with its
// trading-hours marks, and the volume area.
#include "app/charts/DataGrapherModes.h"

#include <cmath>

#include "guicommon/dialogkit/GdiPath.h"
#include "guicommon/Panecommon.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

constexpr ARGB kGridArgb = 0xFF370000;

// The previous close stored in the first minute, and the one of the linked quote.
double FirstBarLastClose(const CDataCacheEngine::CachePtr& cache, bool& has) {
  // has separates "no minute yet" from a stored value of 0; the three reference methods below
  // treat those cases differently.
  const auto* bars = cache->GetKLBaseVector(KLINE_MODE_FST);
  has = bars != nullptr && !bars->empty();
  return has ? bars->front().m_fLastClose : 0;
}

// Returns 0 when the series or its quote is absent, which WithinRange then replaces.
double QuoteLastClose(const CDataCacheEngine::CachePtr& cache) {
  const auto series = cache->GetDataContainer(KLINE_MODE_FST);
  return series != nullptr && series->m_pRealtime != nullptr ? series->m_pRealtime->m_fLastClose : 0;
}

// The middle of the axis range stands in for a reference that is 0 or outside the range.
double WithinRange(const CPriceAxisConvertor& axis, double ref) {
  // NaN passes the comparisons because each one is false for it, so it takes isfinite to catch it.
  if (std::fabs(ref) < 1e-6 || ref > axis.TopPrice || ref < axis.BottomPrice || !std::isfinite(ref)) {
    // A range from 10 to 12 gives 11.
    return (static_cast<double>(axis.TopPrice) - axis.BottomPrice) * 0.5 + axis.BottomPrice;
  }
  return ref;
}

}  // namespace

// Does not consult priceAxis, so unlike the next two the result can be 0 or lie outside the axis
// range; callers must allow for that.
double CDataGrapherBase::RangeReferencePrice() const {
  if (cache == nullptr) return 0;
  bool has = false;
  const double first = FirstBarLastClose(cache, has);
  return has ? first : QuoteLastClose(cache);
}

// A stored close of 0 or less gives way to the linked quote before the range check. With 0 stored,
// a quote of 10.5 and an axis from 10 to 12 this returns 10.5, while PercentReferencePrice returns
// 11.
double CDataGrapherBase::LabelReferencePrice() const {
  if (cache == nullptr) return 0;
  bool has = false;
  const double first = FirstBarLastClose(cache, has);
  return WithinRange(priceAxis, has && first > 0 ? first : QuoteLastClose(cache));
}

// Asks the quote only when there is no minute at all; a stored 0 is kept and then replaced by the
// middle of the axis.
double CDataGrapherBase::PercentReferencePrice() const {
  if (cache == nullptr) return 0;
  bool has = false;
  const double first = FirstBarLastClose(cache, has);
  return WithinRange(priceAxis, has ? first : QuoteLastClose(cache));
}

// Shading goes first so that the grid lines stay visible on top of it. volume selects which label
// heights the horizontal lines follow, so the lines meet the labels of their own scale.
void CDataGrapherBase::DrawFenshiGrid(CDC* dc, const CPriceAxisConvertor& axis, const RectF& area, bool volume) {
  if (area.Width <= 0 || area.Height <= 0) return;
  const bool auction = CKFruZidido::GetIsUseJhjj();
  const int top = static_cast<int>(area.Y), bottom = static_cast<int>(area.GetBottom());
  {
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush hatch;
    hatch.CreateHatchBrush(HS_DIAGCROSS, 0x690000);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&hatch);
    // GDI fills the gaps of a hatch brush with the background colour, so it is set for the shading
    // and put back afterwards.
    const COLORREF oldBk = dc->SetBkColor(RGB(0, 0, 0));
    const auto shade = [&](int from, int to) {
      dc->Rectangle(static_cast<int>(PosToX(axis, from)), top, static_cast<int>(PosToX(axis, to)), bottom);
    };
    // The auction takes the first 15 positions and moves the rest along by as many: the shaded
    // block at 240 to 270 becomes 255 to 285.
    if (auction) shade(0, 15);
    if (auction) {
      shade(255, 285);
    } else {
      shade(240, 270);
    }
    dc->SetBkColor(oldBk);
    // Brush and pen must be deselected before this block ends, because their destructors delete
    // the GDI objects and one still selected in a DC cannot be deleted.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
  }
  const std::vector<float>& ys = volume ? volumeLabelYs : priceLabelYs;
  const int n = static_cast<int>(ys.size());
  for (int i = 0; i < n; ++i) {
    // On a main chart the heavy line is the first one in the volume area and the middle one in the
    // price area: index 4 of 9.
    const bool thick = isMain && (volume ? i == 0 : i == n / 2);
    const float y = !volume && i == 0 ? ys[i] - 2 : ys[i];
    DrawSmoothLine(dc, kGridArgb, thick ? 3.f : 0.f, area.X + 1, y, area.X + area.Width, y);
  }
  static constexpr int kPlain[] = {30, 60, 90, 120, 150, 180, 210, 240};
  static constexpr int kAuction[] = {15, 45, 75, 105, 135, 165, 195, 225, 255};
  const int* positions = auction ? kAuction : kPlain;
  const int count = auction ? 9 : 8;
  // Index 3 of the plain list is 120 and index 4 of the auction list is 135, the same moment
  // shifted by 15. Changing either list means changing this index and the count too.
  const int midday = auction ? 4 : 3;
  for (int i = 0; i < count; ++i) {
    const float x = PosToX(axis, positions[i]);
    if (i == midday) {
      DrawSmoothLine(dc, kGridArgb, 2, x, area.Y, x, area.GetBottom());
    } else if (i % 2 == 0) {
      DrawDashLine(dc, kGridArgb, 1, 1, 2, x, area.Y, x, area.GetBottom());
    } else {
      DrawSmoothLine(dc, kGridArgb, 1, x, area.Y, x, area.GetBottom());
    }
  }
}

void CDataGrapherBase::DrawVolumeGrid(CDC* dc) { DrawFenshiGrid(dc, volumeAxis, volumeRect, true); }

void CDataGrapherBase::DrawVolumeBars(CDC* dc) {
  if (cache == nullptr || !AxisUsable(volumeAxis)) return;
  const auto* bars = cache->GetKLBaseVector(KLINE_MODE_FST);
  if (bars == nullptr) return;
  // COLORREF keeps red in the low byte, so 0x403FFF is a red and 0x64FF00 a green.
  CPen up(PS_SOLID, 1, 0x403FFF), down(PS_SOLID, 1, 0x64FF00);
  CPen* old = dc->SelectObject(&up);
  for (const auto& bar : *bars) {
    // The place comes from the bar's time, not its index, so missing minutes leave gaps. Position
    // 10 with BarWidth 2 and Left 50 gives x 71, the middle of the slot.
    const int x = static_cast<int>(CKFruZidido::TimeToPos(bar.m_Time) * volumeAxis.BarWidth + volumeAxis.Left +
                                   volumeAxis.BarWidth / 2);
    // A minute that closes where it opened takes the down pen.
    dc->SelectObject(bar.m_fClose > bar.m_fOpen ? &up : &down);
    dc->MoveTo(x, static_cast<int>(ValueToY(volumeAxis, bar.m_fVolume)));
    dc->LineTo(x, static_cast<int>(ValueToY(volumeAxis, 0)));
  }
  dc->SelectObject(old);
}

// The base paints the strip, the percent labels go over it, and the cursor tag comes last because
// it is inverted onto what is already there.
void CDataGrapher_Fenshi_MainMode::DrawRightScale(CDC* dc, bool withCursorLabel) {
  CDataGrapherBase::DrawRightScale(dc, withCursorLabel);
  if (cache == nullptr) return;
  CFont* oldFont = dc->SelectObject(&System_12_6_Font);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const double ref = PercentReferencePrice();
  const int n = static_cast<int>(priceLabelYs.size());
  if (AxisUsable(priceAxis) && std::fabs(ref) > 1e-6) {
    for (int i = 0; i < n; ++i) {
      const float y = priceLabelYs[i];
      // The percent is worked back from the label's height, so it belongs to the line drawn there.
      // With a reference of 10, a label at 9.8 gives -2.00 and is shown as 2.00%.
      const double percent = (YToValue(priceAxis, y) - ref) / ref * 100;
      CXStringT text;
      text.Format(u"%.2f%%", percent);
      COLORREF color = EqualTextColor;
      // Colour follows the label's rank, not its sign: of 9 labels 0 to 3 take the raise colour, 4
      // the equal one and 5 to 8 the fall colour.
      if (i < n / 2) {
        color = RaiseTextColor;
      } else if (i > n / 2) {
        color = FallTextColor;
        // The lower half shows magnitudes.
        if (!text.empty() && text.front() == u'-') text.erase(0, 1);
      }
      dc->SetTextColor(color);
      dc->TextOut(static_cast<int>(rightScaleRect.X) + 4, static_cast<int>(y - 10), text);
    }
  }
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
  if (withCursorLabel) DrawCursorPercentTag(dc);
}
