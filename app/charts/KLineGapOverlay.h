// Open price gaps of the visible K-line bars: a jump between two neighbouring bars whose
// price ranges do not overlap and that no later visible bar has filled. The main K-line
// chart shades up to three of them, the most recent first, from the bar before the gap to
// the chart's right end, each labelled with its two bounds.
#pragma once

#include <array>
#include <memory>

#include "formula/runtime/Runners.h"
#include "store/kline/KLineRecord.h"

class CDC;
class CCache_Lfcs_Trade;

// One open gap: the absolute index of the bar before it and its two bounds (first on the
// side of the earlier bar). barIndex -1 ends a list.
struct tag_KLINE_GAP_STRUCT {
  int barIndex = -1;
  float first = 0;
  float second = 0;
};

using KLineGapList = std::array<tag_KLINE_GAP_STRUCT, 3>;

// Searches the visible bars [start, end) from the right for up to `count` (at most 3) open
// gaps. A bound strictly inside the range of the later bars fills the gap; an up gap is
// first narrowed to the lowest later low.
void FindKLineGaps(int count, KLineGapList& gaps, const tag_KLINE_STRUCT::BaseVector& series, int start, int end);

class CKLineGapOverlay {
 public:
  // Draws the gaps of the cache's visible K-line bars over the main K-line chart; only for
  // chart mode 1 and with a cache. The search runs again when the stock, the visible range
  // or the setting's gap count changed since the last one.
  void Draw(CDC* dc, int klineMode, const CPriceAxisConvertor& axis, const std::shared_ptr<CCache_Lfcs_Trade>& cache);

  const KLineGapList& Gaps() const { return m_gaps; }

 private:
  KLineGapList m_gaps{};
  int m_stockId = -1;
  int m_start = -1;
  int m_end = -1;
  int m_count = 0;
};
