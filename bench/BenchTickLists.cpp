// The tick panels of a stock page over a day of 5,000 ticks.
// - "TickFill": the tick list filled from the whole series; target at most 5 ms on one core,
//   against a hand loop that makes the same 5,000 rows and appends them.
// - "TickIncrement": one new tick taken into a list that holds the day's 5,000; target at
//   most 50 µs, against a hand loop that appends one row.
// - "PriceFill": the volume-by-price list filled from the whole series (a hundred prices);
//   target at most 3 ms, against summing the volumes per price in a std::map.
// The absolute targets are read from the "ours" lines, the ratios from the table at the end.
#include <map>
#include <memory>
#include <vector>

#include "app/quotes/panels/RealTimeListWnd.h"
#include "bench/RatioReporter.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

constexpr int kTicks = 5000;

// A trading day's ticks from 09:30, three seconds apart, over a hundred prices.
tag_KLINE_STRUCT::KLBaseType TickAt(int i) {
  tag_KLINE_STRUCT::KLBaseType bar;
  bar.m_Time = CAdvDateTime(CAdvDateTime(2024, 6, 14, 9, 30).GetTime() + i * 3);
  bar.m_fClose = 10.0f + static_cast<float>((i * 37) % 100) / 100.0f;
  bar.m_fLastClose = 10.5f;
  bar.m_fVolume = static_cast<float>(100 + i % 700);
  return bar;
}

std::shared_ptr<tag_KLINE_STRUCT> Day(int ticks) {
  auto series = std::make_shared<tag_KLINE_STRUCT>();
  for (int i = 0; i < ticks; ++i) {
    series->m_BaseVector.push_back(TickAt(i));
    tag_KLINE_STRUCT::ExtKLType ext;
    ext.m_nTradeSide = i % 3;
    series->m_ExtVector.push_back(ext);
  }
  return series;
}

struct HandRow {
  CAdvDateTime time;
  float price, reference, volume;
  int side;
};

void BM_TickFillOurs(benchmark::State& state) {
  vt::test::QtApp();
  const auto series = Day(kTicks);
  CRealTimeListByPankouWnd list;
  for (auto _ : state) {
    list.TakeTicks(series, true);
    benchmark::DoNotOptimize(list.m_spRows->GetRowCount());
  }
}

void BM_TickFillReference(benchmark::State& state) {
  const auto series = Day(kTicks);
  for (auto _ : state) {
    std::vector<std::unique_ptr<HandRow>> rows;
    for (size_t i = 0; i < series->m_BaseVector.size(); ++i) {
      const auto& bar = series->m_BaseVector[i];
      rows.push_back(std::make_unique<HandRow>(
          HandRow{bar.m_Time, bar.m_fClose, bar.m_fLastClose, bar.m_fVolume, series->m_ExtVector[i].m_nTradeSide}));
    }
    benchmark::DoNotOptimize(rows.data());
  }
}

void BM_TickIncrementOurs(benchmark::State& state) {
  vt::test::QtApp();
  const auto series = Day(kTicks);
  CRealTimeListByPankouWnd list;
  list.TakeTicks(series, true);
  int next = kTicks;
  for (auto _ : state) {
    series->m_BaseVector.push_back(TickAt(next));
    series->m_ExtVector.emplace_back();
    ++next;
    list.TakeTicks(series, false);
    benchmark::DoNotOptimize(list.m_spRows->GetRowCount());
  }
}

void BM_TickIncrementReference(benchmark::State& state) {
  const auto series = Day(kTicks);
  std::vector<std::unique_ptr<HandRow>> rows;
  for (int i = 0; i < kTicks; ++i) rows.push_back(std::make_unique<HandRow>());
  int next = kTicks;
  for (auto _ : state) {
    series->m_BaseVector.push_back(TickAt(next));
    series->m_ExtVector.emplace_back();
    ++next;
    const auto& bar = series->m_BaseVector.back();
    rows.push_back(std::make_unique<HandRow>(HandRow{bar.m_Time, bar.m_fClose, bar.m_fLastClose, bar.m_fVolume, 2}));
    benchmark::DoNotOptimize(rows.data());
  }
}

void BM_PriceFillOurs(benchmark::State& state) {
  vt::test::QtApp();
  const auto series = Day(kTicks);
  CRealTimeListByPriceWnd list;
  for (auto _ : state) {
    list.TakeTicks(series, true);
    benchmark::DoNotOptimize(list.m_spRows->GetRowCount());
  }
}

void BM_PriceFillReference(benchmark::State& state) {
  const auto series = Day(kTicks);
  for (auto _ : state) {
    std::map<float, float, std::greater<float>> prices;
    for (const auto& bar : series->m_BaseVector) prices[bar.m_fClose] += bar.m_fVolume;
    benchmark::DoNotOptimize(prices.size());
  }
}

}  // namespace

BENCHMARK(BM_TickFillOurs)->Name("TickFill/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickFillReference)->Name("TickFill/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickIncrementOurs)->Name("TickIncrement/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickIncrementReference)->Name("TickIncrement/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PriceFillOurs)->Name("PriceFill/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PriceFillReference)->Name("PriceFill/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN();
