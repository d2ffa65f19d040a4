// The chip distribution of a 5,000-bar day series recomputed as the cursor moves over its
// last 100 bars (every bar of the series decays the chips, so each move costs bars × price
// levels), against a plain loop doing the same arithmetic over the same arrays.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/charts/CostDistribution.h"
#include "bench/RatioReporter.h"

namespace {

constexpr int kBars = 5000;
constexpr int kMoves = 100;
constexpr float kCoef = 1.0f;

// Day bars waving between about 10 and 30, on the store's own price grid and capital.
const tag_KLINE_STRUCT& Series() {
  static const tag_KLINE_STRUCT series = [] {
    tag_KLINE_STRUCT s;
    for (int i = 0; i < kBars; ++i) {
      tag_KLINE_STRUCT::KLBaseType bar;
      bar.m_fClose = static_cast<float>(20 + 9 * std::sin(i / 40.0) + (i % 7) * 0.05);
      bar.m_fOpen = bar.m_fClose + (i % 3 == 0 ? 0.3f : -0.2f);
      bar.m_fHigh = std::max(bar.m_fOpen, bar.m_fClose) + 0.4f;
      bar.m_fLow = std::min(bar.m_fOpen, bar.m_fClose) - 0.4f;
      bar.m_fVolume = static_cast<float>(20000 + (i * 7919) % 30000);
      s.m_BaseVector.push_back(bar);
    }
    s.UpdateStatistics();
    return s;
  }();
  return series;
}

void BM_ChipMoves_Ours(benchmark::State& state) {
  const tag_KLINE_STRUCT& series = Series();
  std::vector<float> levels;
  for (auto _ : state) {
    for (int cursor = kBars - kMoves; cursor < kBars; ++cursor) {
      levels.assign(static_cast<size_t>(series.m_nGridCount), 0.0f);
      CCostDistributionWnd::AccumulateChips(series, 0, cursor, levels, false, kCoef);
      benchmark::DoNotOptimize(levels.data());
    }
  }
}
BENCHMARK(BM_ChipMoves_Ours)->Name("chip_cursor_moves/ours")->Unit(benchmark::kMillisecond);

// The same decay, spread and rescaling written straight over plain arrays.
void BM_ChipMoves_Reference(benchmark::State& state) {
  const tag_KLINE_STRUCT& series = Series();
  std::vector<float> high, low, volume;
  for (const auto& bar : series.m_BaseVector) {
    high.push_back(bar.m_fHigh);
    low.push_back(bar.m_fLow);
    volume.push_back(bar.m_fVolume);
  }
  const int count = series.m_nGridCount;
  const float scale = series.m_fGridScale;
  const float capital = series.m_fCapital;
  const int base = static_cast<int>(series.m_fMinPrice * scale);
  std::vector<float> levels;
  for (auto _ : state) {
    for (int cursor = kBars - kMoves; cursor < kBars; ++cursor) {
      levels.assign(static_cast<size_t>(count), 0.0f);
      float* v = levels.data();
      for (int i = 0; i < kBars; ++i) {
        const int n = static_cast<int>(static_cast<double>((high[i] - low[i]) * scale) + 0.5);
        if (n < 1) continue;
        const int start = std::max(static_cast<int>(static_cast<double>(low[i] * scale) + 0.5), base) - base;
        const float add = (i == 0 ? capital : volume[i] * kCoef) / static_cast<float>(n);
        const float keep = std::max(0.0f, 1.0f - volume[i] * kCoef / capital);
        for (int k = 0; k < count; ++k) v[k] *= keep;
        if (i > cursor) continue;
        for (int k = start; k < std::min(start + n, count); ++k) v[k] += add;
        double sum = 0;
        for (int k = 0; k < count; ++k) sum += v[k];
        const float factor = static_cast<float>(capital / sum);
        for (int k = 0; k < count; ++k) v[k] *= factor;
      }
      benchmark::DoNotOptimize(levels.data());
    }
  }
}
BENCHMARK(BM_ChipMoves_Reference)->Name("chip_cursor_moves/reference")->Unit(benchmark::kMillisecond);

}  // namespace

VT_BENCHMARK_MAIN();
