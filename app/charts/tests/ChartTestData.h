// Day bars the chart tests draw from: a wave around `base` with bodies, shadows and volumes,
// ending on 2024-06-13.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "formula/engines/tests/EngineTestSupport.h"

namespace chart_test {

inline tag_KLINE_STRUCT::BaseVector WaveDays(int count, double base = 20) {
  std::vector<double> closes;
  for (int i = 0; i < count; ++i) closes.push_back(base + 4 * std::sin(i / 9.0) + (i % 5) * 0.2);
  auto bars = engine_test::DayBars(CAdvDateTime(CAdvDateTime(2024, 6, 13).GetTime() - int64_t{86400} * (count - 1)),
                                   closes);
  for (size_t i = 0; i < bars.size(); ++i) {
    bars[i].m_fOpen = bars[i].m_fClose + (i % 3 == 0 ? 0.4f : -0.3f);
    bars[i].m_fHigh = std::max(bars[i].m_fOpen, bars[i].m_fClose) + 0.5f;
    bars[i].m_fLow = std::min(bars[i].m_fOpen, bars[i].m_fClose) - 0.5f;
    bars[i].m_fLastClose = i > 0 ? bars[i - 1].m_fClose : bars[i].m_fOpen;
    bars[i].m_fVolume = static_cast<float>(1000 + (i * 37) % 900);
  }
  return bars;
}

}  // namespace chart_test
