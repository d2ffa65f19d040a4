/*
 * Finds unfilled price gaps among the visible K-line bars and shades them on the chart. Draw
 * compares the setting's count, stock and visible range with the values kept from its last search
 * and calls FindKLineGaps only when one differs. Otherwise it paints from the stored list, whose
 * bounds are prices and are converted to pixels at each paint.
 */
#include "app/charts/KLineGapOverlay.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/charts/ChartAxis.h"
#include "guicommon/dialogkit/GdiPath.h"
#include "formula/cache/Cache_Trade.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/gdi/Dc.h"
#include "store/setting/SystemSetting.h"

void FindKLineGaps(int count, KLineGapList& gaps, const tag_KLINE_STRUCT::BaseVector& series, int start, int end) {
  // Cleared before the early return, so a series too short for a pair leaves an empty list.
  for (auto& gap : gaps) gap.barIndex = -1;
  const int size = static_cast<int>(series.size());
  if (size < 2) return;
  // The caller's window may lag behind a series that shrank: read only bars that exist.
  end = std::min(end, size);
  start = std::max(start, 0);
  // Keeps writes inside the array; a zero or negative count ends the loop before its first step.
  count = std::min(count, static_cast<int>(gaps.size()));

  int found = 0;
  // Price range of the bars right of the pair. It starts inverted, so a gap at the newest pair
  // can't count as filled.
  float lowMin = FLT_MAX;
  float highMax = -FLT_MAX;
  for (int i = end - 1; i > start && found < count; --i) {
    const auto& before = series[static_cast<size_t>(i - 1)];
    const auto& bar = series[static_cast<size_t>(i)];
    bool isGap = false;
    float first = 0;
    float second = 0;
    if (before.m_fLow > bar.m_fHigh) {
      isGap = true;
      first = before.m_fLow;
      second = bar.m_fHigh;
    } else if (bar.m_fLow > before.m_fHigh) {
      isGap = true;
      first = before.m_fHigh;
      // With an earlier high of 10, a low of 12 and a later low of 11, the band kept is 10 to 11.
      second = std::min(bar.m_fLow, lowMin);  // later lows have filled the range above
    }
    if (isGap) {
      // A down gap from 10 to 8 is dropped once later bars span 7 to 9, because 8 lies strictly
      // inside.
      const bool filled = (lowMin < first && first < highMax) || (lowMin < second && second < highMax);
      if (!filled) gaps[static_cast<size_t>(found++)] = {i - 1, first, second};
    }
    // Added after the test, so a bar never counts as later than its own gap.
    lowMin = std::min(lowMin, bar.m_fLow);
    highMax = std::max(highMax, bar.m_fHigh);
  }
}

void CKLineGapOverlay::Draw(CDC* dc, int klineMode, const CPriceAxisConvertor& axis,
                            const std::shared_ptr<CCache_Lfcs_Trade>& cache) {
  if (dc == nullptr || klineMode != KLINE_MODE_KLINE || cache == nullptr) return;
  const int count = CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode;
  const int start = cache->GetStartPos(KLINE_MODE_KLINE);
  const int end = cache->GetEndPos(KLINE_MODE_KLINE);
  if (count != m_count || cache->GetStockID() != m_stockId || start != m_start || end != m_end) {
    m_count = count;
    m_stockId = cache->GetStockID();
    m_start = start;
    m_end = end;
    const auto series = cache->GetDataContainer(KLINE_MODE_KLINE);
    if (series != nullptr) {
      FindKLineGaps(count, m_gaps, series->m_BaseVector, start, end);
    } else {
      for (auto& gap : m_gaps) gap.barIndex = -1;
    }
  }
  // Without a price range the bounds have no place on the chart.
  if (!chart_axis::HasRange(axis)) return;

  CFont* oldFont = dc->SelectObject(&SongTi_12_6_Font);
  const COLORREF oldColor = dc->SetTextColor(0xBEBEBE);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const int cy = dc->GetTextExtent(u"中").cy;
  // Gaps are stored from the front, so the first -1 ends the list.
  for (const auto& gap : m_gaps) {
    if (gap.barIndex == -1) break;
    // Bar indexes are absolute: with start 100, width 8 and left 50, bar 103 has its centre at 78.
    const float x1 = static_cast<float>(gap.barIndex - start) * axis.BarWidth + axis.Left + axis.BarWidth / 2;
    const float xEnd = static_cast<float>(end - start) * axis.BarWidth + axis.Left;
    const float y1 = chart_axis::ValueToY(axis, gap.first);
    const float y2 = chart_axis::ValueToY(axis, gap.second);
    const float top = std::min(y1, y2);
    // At least one pixel, so a narrow gap stays visible.
    const float height = std::max(std::fabs(y2 - y1), 1.0f);
    FillSolidRectangle(dc, 0x80BEBEBE, x1, top, std::fabs(xEnd - x1), height);

    CXStringT label;
    label.Format(u"%.2f - %.2f", static_cast<double>(gap.first), static_cast<double>(gap.second));
    const float xLabel = static_cast<float>(gap.barIndex - start + 1) * axis.BarWidth + axis.Left + axis.BarWidth / 2;
    // An up gap is labelled under its band, a down gap above it.
    const float yLabel = gap.second > gap.first ? top + height + 2 : top - static_cast<float>(cy) - 2;
    dc->TextOut(static_cast<int>(xLabel), static_cast<int>(yLabel), label);
  }
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColor);
  dc->SelectObject(oldFont);
}
