// Charts of formula results, each figure a ratio against the same work done by hand in
// the same run:
// - Repaint: 300 visible bars of candles with three MA lines, a volume pane and a MACD
//   pane, drawn by the main chart runners and the results into a 1200 × 900 memory DC,
//   against the same pens, brushes and strokes through the same DC from pixel positions
//   worked out inline.
// - Tick: one quote that changed the newest bar, as a cache holding five indicators
//   re-runs their newest bar (MA5, MA10, MA20, MACD, MA of volume), against those five
//   values worked out by hand from the bars.
#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ChartBenchSupport.h"
#include "common/CompiledFormula.h"
#include "common/StockId.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/compiler/Reckoner.h"
#include "formula/runtime/FormulaRunner.h"
#include "formula/runtime/MainGraphRunners.h"
#include "formula/runtime/RunnerDrawing.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/klstore/KLMemoryDb.h"

namespace {

// Times two chart workloads, each as a pair of benchmarks: the program's own path and a
// hand-written one. TheChart and TheTick build their fixtures once, on first call, before the
// caller enters its timed loop. Both repaint benchmarks take series, formula results and pane axes
// from the one Chart, so they draw the same values, each into a memory bitmap of its own. The tick
// pair shares no data: one side writes a new close into the cache's newest bar and has the cache
// recompute, the other keeps plain arrays and running averages.
constexpr int kBars = 1000;
constexpr int kVisible = 300;
constexpr int kWidth = 1200;
constexpr int kMainHeight = 500;
constexpr int kPaneHeight = 200;

// Builds the price-to-pixel mapping of one pane across the full width. Each bar gets 1200 / 300 =
// 4 pixels. The panes stack by their top: 0 for the candles, 500 for volume, 700 for MACD, ending
// at 900.
CPriceAxisConvertor Pane(float top, float height, double high, double low) {
  CPriceAxisConvertor axis;
  axis.Top = top;
  axis.Width = kWidth;
  axis.Height = height;
  axis.BarWidth = static_cast<float>(kWidth) / kVisible;
  axis.TopPrice = static_cast<float>(high);
  axis.BottomPrice = static_cast<float>(low);
  axis.Margin = 5;
  return axis;
}

struct Chart {
  std::shared_ptr<tag_KLINE_STRUCT> series;
  MainGraphRunnerListPtr candles;
  std::shared_ptr<CFormulaResult> ma, vol, macd;
  CPriceAxisConvertor main, volume, lower;
  // Index of the first bar drawn, 1000 - 300 = 700; the visible range is 700 up to but not
  // including 1000.
  int first = kBars - kVisible;
};

Chart& TheChart() {
  static Chart chart = [] {
    Chart c;
    c.series = std::make_shared<tag_KLINE_STRUCT>();
    c.series->m_BaseVector = vt::bench::WanderingDayBars(kBars);
    BuildKLineRunnerList(c.candles, true, c.series);
    c.ma = RunFormula(vt::bench::AddIndicatorFormula(u"MA", u"MA5:MA(CLOSE(),5);MA10:MA(CLOSE(),10);MA20:MA(CLOSE(),20);"), KLINE_TYPE_DAY,
                      *c.series);
    c.vol = RunFormula(vt::bench::AddIndicatorFormula(u"VOL", u"VOL:VOL(),VOLSTICK;"), KLINE_TYPE_DAY, *c.series);
    c.macd = RunFormula(
        vt::bench::AddIndicatorFormula(u"MACD", u"DIF:EMA(CLOSE(),12)-EMA(CLOSE(),26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;"),
        KLINE_TYPE_DAY, *c.series);
    // The extremes start beyond any ordinary price, so the first visible bar replaces both. Only
    // visible bars count, which makes the candles fill the pane's height.
    double high = 0, low = 1e9;
    for (int i = c.first; i < kBars; ++i) {
      high = std::max<double>(high, c.series->m_BaseVector[i].m_fHigh);
      low = std::min<double>(low, c.series->m_BaseVector[i].m_fLow);
    }
    c.main = Pane(0, kMainHeight, high, low);
    // The range has to be computed over the visible bars before GetMaxValue is read for the axis.
    // The volume axis starts at 0, so stick heights stay proportional to volume.
    c.vol->CalcMaxMinPrice(c.first, kBars);
    c.volume = Pane(kMainHeight, kPaneHeight, c.vol->GetMaxValue(), 0);
    c.macd->CalcMaxMinPrice(c.first, kBars);
    // Unlike volume, MACD values can be negative, so this axis takes its lower end from the
    // results too.
    c.lower = Pane(kMainHeight + kPaneHeight, kPaneHeight, c.macd->GetMaxValue(), c.macd->GetMinValue());
    return c;
  }();
  return chart;
}

class Surface {
 public:
  Surface() {
    dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&dc, kWidth, kMainHeight + 2 * kPaneHeight);
    m_old = dc.SelectObject(&m_bitmap);
  }
  // Members are destroyed in reverse order, the bitmap before the DC. Selecting the old bitmap
  // back first means m_bitmap is no longer in use by the DC when it is deleted.
  ~Surface() { dc.SelectObject(m_old); }
  CDC dc;

 private:
  CBitmap m_bitmap;
  CBitmap* m_old;
};

void BM_RepaintOurs(benchmark::State& state) {
  Chart& c = TheChart();
  Surface surface;
  CDC& dc = surface.dc;
  for (auto _ : state) {
    // Every iteration starts by clearing all 900 rows, as the reference does, so both sides pay
    // for the same background.
    dc.FillSolidRect(0, 0, kWidth, kMainHeight + 2 * kPaneHeight, 0);
    DrawMainGraphRunners(c.candles, &dc, c.main, c.first, c.first, kBars, 1, c.series);
    c.ma->DrawByKLineMode(&dc, *c.series, c.first, c.first, kBars, c.main);
    c.vol->DrawByKLineMode(&dc, *c.series, c.first, c.first, kBars, c.volume);
    c.macd->DrawByKLineMode(&dc, *c.series, c.first, c.first, kBars, c.lower);
    benchmark::DoNotOptimize(dc.GetPixel(0, 0));
  }
}

void BM_RepaintReference(benchmark::State& state) {
  Chart& c = TheChart();
  Surface surface;
  CDC& dc = surface.dc;
  const auto& bars = c.series->m_BaseVector;
  for (auto _ : state) {
    dc.FillSolidRect(0, 0, kWidth, kMainHeight + 2 * kPaneHeight, 0);
    // The geometries are built inside the timed loop, so the reference also pays for deriving them
    // on each repaint.
    const CAxisGeometry main(c.main), volume(c.volume), lower(c.lower);
    for (int i = c.first; i < kBars; ++i) {
      const auto& bar = bars[i];
      // Pixel positions count from the left edge of the pane, so bar 700 is slot 0 and bar 999 is
      // slot 299.
      const int b = i - c.first;
      // A bar that closes exactly at its open counts as falling here.
      const bool rising = bar.m_fClose > bar.m_fOpen;
      CPen pen(PS_SOLID, 0, rising ? kRiseColor : kFallColor);
      // A rising body is filled with the background's black and so looks hollow; a falling one is
      // filled with its own colour.
      CBrush brush(rising ? RGB(0, 0, 0) : kFallColor);
      CPen* oldPen = dc.SelectObject(&pen);
      CBrush* oldBrush = dc.SelectObject(&brush);
      const int x = main.PixelX(b);
      // The high-low line goes first, because the body drawn next must cover the part of it that
      // lies between open and close.
      dc.MoveTo(x, main.PixelY(bar.m_fHigh));
      dc.LineTo(x, main.PixelY(bar.m_fLow));
      dc.Rectangle(main.BodyLeft(b), main.PixelY(std::max(bar.m_fOpen, bar.m_fClose)), main.BodyRight(b),
                   main.PixelY(std::min(bar.m_fOpen, bar.m_fClose)));
      const CRect stick = volume.ZeroStick(b, bar.m_fVolume);
      dc.Rectangle(&stick);
      // Pen and brush live for one bar only, so the old objects go back into the DC before these
      // are destroyed at the end of the iteration.
      dc.SelectObject(oldBrush);
      dc.SelectObject(oldPen);
    }
    // Strokes the first count lines of a result, each in its own colour. A bar without a value is
    // skipped and does not break the line: the next value is joined to the last one drawn.
    const auto lines = [&](const CFormulaResult& r, const CAxisGeometry& g, int count) {
      for (int line = 0; line < count; ++line) {
        CPen pen(PS_SOLID, 1, static_cast<COLORREF>(r.GetLineResult(line).Color));
        CPen* old = dc.SelectObject(&pen);
        const CRunnerSlots& values = r.GetLineResult(line).Runners;
        bool started = false;
        for (int i = c.first; i < kBars; ++i) {
          double v = 0;
          if (!values.getValue(i, v)) continue;
          const int x = g.PixelX(i - c.first), y = g.PixelY(v);
          if (started) {
            dc.LineTo(x, y);
          } else {
            dc.MoveTo(x, y);
          }
          started = true;
        }
        dc.SelectObject(old);
      }
    };
    lines(*c.ma, main, 3);
    lines(*c.macd, lower, 2);
    const CRunnerSlots& sticks = c.macd->GetLineResult(2).Runners;
    for (int i = c.first; i < kBars; ++i) {
      double v = 0;
      if (!sticks.getValue(i, v)) continue;
      // Sticks above zero take the rise colour; zero and negative values take the fall colour.
      CPen pen(PS_SOLID, 1, v > 0 ? kRiseColor : kFallColor);
      CPen* old = dc.SelectObject(&pen);
      const int x = lower.PixelX(i - c.first);
      dc.MoveTo(x, lower.PixelY(v));
      dc.LineTo(x, lower.PixelY(0));
      dc.SelectObject(old);
    }
    benchmark::DoNotOptimize(dc.GetPixel(0, 0));
  }
}

// ---- One tick into a cache holding five indicators.

struct Tick {
  CDataCacheEngine::CachePtr cache;
  // Not owned here; the pointer comes from the cache.
  tag_KLINE_STRUCT::BaseVector* bars = nullptr;
};

Tick& TheTick() {
  static Tick tick = [] {
    Tick t;
    const int id = CalcStockId(u"600000SH");
    t.cache = CDataCacheEngine::New_Cache_Ptr(id, KLINE_TYPE_DAY);
    auto bars = vt::bench::WanderingDayBars(kBars);
    CKLMemoryDb::UpdateKLineDays(id, bars, true);
    // The bars are generated anew for the cache, so whatever the store call did to its argument
    // has no effect on them.
    bars = vt::bench::WanderingDayBars(kBars);
    t.cache->UpdateDay(bars, true);
    for (const auto& [name, source] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"T_MA5", u"MA5:MA(CLOSE(),5);"},
             {u"T_MA10", u"MA10:MA(CLOSE(),10);"},
             {u"T_MA20", u"MA20:MA(CLOSE(),20);"},
             {u"T_MACD", u"DIF:EMA(CLOSE(),12)-EMA(CLOSE(),26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;"},
             {u"T_VMA", u"VMA5:MA(VOL(),5);"}}) {
      t.cache->FormulaReady(KLINE_MODE_KLINE, vt::bench::AddIndicatorFormula(name, source));
    }
    t.bars = t.cache->GetKLBaseVector(KLINE_MODE_KLINE);
    return t;
  }();
  return tick;
}

void BM_TickOurs(benchmark::State& state) {
  Tick& t = TheTick();
  float price = t.bars->back().m_fClose;
  for (auto _ : state) {
    // The close climbs by 0.01 per tick and drops back to 10 once it has passed 20, so each tick
    // brings a changed price within a bounded range.
    price = price > 20 ? 10 : price + 0.01f;
    t.bars->back().m_fClose = price;
    t.cache->ReCompileExistFormulaLastDay(KLINE_MODE_KLINE);
  }
}

void BM_TickReference(benchmark::State& state) {
  const auto bars = vt::bench::WanderingDayBars(kBars);
  const int n = static_cast<int>(bars.size());
  std::vector<double> closes(n), volumes(n);
  for (int i = 0; i < n; ++i) closes[i] = bars[i].m_fClose, volumes[i] = bars[i].m_fVolume;
  // The exponential averages as they stood before the newest bar.
  double ema12 = closes[0], ema26 = closes[0], dea = 0;
  // Stops at n - 2, leaving out the newest bar, whose close changes with each tick. An N-day
  // average weighs the new close by 2 and the old average by N - 1, over N + 1: with ema12 at 10
  // and a close of 11.3, (22.6 + 110) / 13 = 10.2.
  for (int i = 1; i < n - 1; ++i) {
    ema12 = (2 * closes[i] + 11 * ema12) / 13;
    ema26 = (2 * closes[i] + 25 * ema26) / 27;
    dea = (2 * (ema12 - ema26) + 8 * dea) / 10;
  }
  double price = closes.back();
  for (auto _ : state) {
    price = price > 20 ? 10 : price + 0.01;
    closes.back() = price;
    // Sums the last days entries, for 5 days indexes 995 to 999 of the 1000 bars.
    const auto ma = [&](const std::vector<double>& v, int days) {
      double sum = 0;
      for (int i = n - days; i < n; ++i) sum += v[i];
      return sum / days;
    };
    // The results go into locals and leave ema12, ema26 and dea untouched. Each tick replaces the
    // newest bar rather than adding one, so it must start again from the state before that bar.
    const double e12 = (2 * price + 11 * ema12) / 13;
    const double e26 = (2 * price + 25 * ema26) / 27;
    const double dif = e12 - e26;
    const double d = (2 * dif + 8 * dea) / 10;
    // Adding all five values into one used result keeps the compiler from dropping any of them.
    benchmark::DoNotOptimize(ma(closes, 5) + ma(closes, 10) + ma(closes, 20) + (dif - d) * 2 + ma(volumes, 5));
  }
}

}  // namespace

BENCHMARK(BM_RepaintOurs)->Name("ChartRepaint300/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintReference)->Name("ChartRepaint300/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickOurs)->Name("TickFiveIndicators/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickReference)->Name("TickFiveIndicators/reference")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // The callback releases the cache held by the static Tick, which would otherwise keep it until
  // static destruction, after main has returned.
  return vt::bench::RunChartBenchmarks(argc, argv, "vantora_bench_charts", [] { TheTick().cache.reset(); });
}
