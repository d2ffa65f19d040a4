// The chart painter's full repaint, as a ratio against the same picture drawn straight
// through QPainter in the same run: a 1600 × 900 day K-line chart of 300 visible bars in
// three panes (candles with three averages, volume sticks with their average, MACD lines
// and sticks), with the scale labels, title rows and grid lines of each pane. A repaint
// has to stay well inside a 16 ms frame.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/charts/DataGrapherModes.h"
#include "bench/ChartBenchSupport.h"
#include "common/StockId.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/compiler/Reckoner.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/klstore/KLMemoryDb.h"

namespace {

// Two timed loops are registered over pictures of one size. The first goes through three chart
// painters that share one data cache, built on first use and kept between runs. The second works
// out the averages, the MACD series and the value ranges from the bars before its timing starts,
// so its loop holds drawing alone. The constants below lay out both pictures, but the average
// periods and the main pane's margin are written once for each side, so a change to one has to be
// repeated in the other.
constexpr int kBars = 1000;
constexpr int kVisible = 300;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kMainBottom = 500;
constexpr int kVolumeBottom = 700;

// One cache serves all three painters, so they show the same stock and the same page of bars.
struct PainterChart {
  CDataCacheEngine::CachePtr cache;
  CDataGrapher_KLine_MainMode main;
  CDataGrapher_KLine_ViceMode volume, macd;
};

// The first call builds the chart and later calls return the same one. The object is never
// deleted, so no destructor runs for it at exit; the callback in main releases the cache instead.
PainterChart& TheChart() {
  static PainterChart* chart = [] {
    auto* c = new PainterChart;
    const int id = CalcStockId(u"600000SH");
    c->cache = CDataCacheEngine::New_Cache_Ptr(id, KLINE_TYPE_DAY);
    auto bars = vt::bench::WanderingDayBars(kBars);
    CKLMemoryDb::UpdateKLineDays(id, bars, true);
    // The cache gets a freshly generated vector, so it does not depend on what the store's update
    // left in the first one.
    bars = vt::bench::WanderingDayBars(kBars);
    c->cache->UpdateDay(bars, true);
    c->cache->Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(kVisible);
    // The reference's main pane has the same margin of 20; the two must stay equal for the price
    // scales to match.
    c->main.priceAxis.Margin = 20;
    // The list's type is spelled out because the addresses have different painter types, from
    // which no common element type can be deduced.
    for (CDataGrapherBase* painter : std::initializer_list<CDataGrapherBase*>{&c->main, &c->volume, &c->macd}) {
      painter->SetDataCache(c->cache);
    }
    c->main.SetFormula(vt::bench::AddIndicatorFormula(u"MA", u"MA5:MA(CLOSE(),5);MA10:MA(CLOSE(),10);MA20:MA(CLOSE(),20);"));
    c->volume.SetFormula(vt::bench::AddIndicatorFormula(u"VOL", u"VOLUME:VOL(),VOLSTICK;MA5:MA(VOL(),5);"));
    c->macd.SetFormula(vt::bench::AddIndicatorFormula(
        u"MACD", u"DIF:EMA(CLOSE(),12)-EMA(CLOSE(),26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;"));
    c->main.SetRect(CRect(0, 0, kWidth, kMainBottom));
    c->volume.SetRect(CRect(0, kMainBottom, kWidth, kVolumeBottom));
    c->macd.SetRect(CRect(0, kVolumeBottom, kWidth, kHeight));
    return c;
  }();
  return *chart;
}

void BM_PainterOurs(benchmark::State& state) {
  PainterChart& c = TheChart();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
  CBitmap* old = dc.SelectObject(&bitmap);
  // An error set before the loop keeps it from running, so a page of another size gives no timing
  // at all. The 300 in this text and in the registered names is written by hand and has to follow
  // kVisible.
  if (c.cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE) != kVisible) state.SkipWithError("page is not 300 bars");
  for (auto _ : state) {
    dc.FillSolidRect(0, 0, kWidth, kHeight, 0);
    c.main.Draw(&dc);
    c.volume.Draw(&dc);
    c.macd.Draw(&dc);
    // Reading a pixel back makes the drawing's result needed inside the timed part.
    benchmark::DoNotOptimize(dc.GetPixel(0, 0));
  }
  // The bitmap is destroyed before the DC, being declared after it, so it has to be selected out
  // first.
  dc.SelectObject(old);
}

using vt::bench::RefPane;

void Labels(QPainter& p, const RefPane& pane, const QFont& font, int spacing) {
  // The main pane is 446 high with a spacing of 50: 446 / 50 - 1 = 7.92, cut to 7 labels about
  // 63.7 apart. The lower panes, 182 high with a spacing of 30, get 5. The floor of 1 keeps the
  // step's division from a zero count in a very low pane.
  const int count = std::max(1, static_cast<int>(pane.height / spacing - 1));
  const double step = pane.height / count;
  p.setFont(font);
  QPen dash(QColor(0, 0, 0x39));
  dash.setDashPattern({1, 2});
  for (int i = 0; i < count; ++i) {
    const double y = pane.top + i * step;
    // Maps a height back to a value: top + margin gives high and bottom - margin gives low, so the
    // first label, at the very top, lies above high when there is a margin. The height must be
    // more than twice the margin.
    const double value = pane.high - (pane.high - pane.low) * (y - pane.top - pane.margin) / (pane.height - 2 * pane.margin);
    p.setPen(Qt::red);
    p.drawText(QPointF(10, y + 2), QString::number(value, 'f', 2));
    p.setPen(dash);
    p.drawLine(QPointF(pane.left + 1, y), QPointF(pane.left + pane.width, y));
  }
  p.setPen(QColor(0xC0, 0xC0, 0xC0));
  p.drawText(QPointF(pane.left + 2, pane.top - 22), QStringLiteral("股票600000 MA  MA5: 10.25 MA10: 10.31 MA20: 10.12"));
}

// The values are indexed by bar over the whole history, while x counts from the first visible bar:
// with first = 700, bar 700 lands in slot 0.
void Polyline(QPainter& p, const RefPane& pane, const std::vector<double>& values, int first, QColor color) {
  QPainterPath path;
  for (int i = first; i < kBars; ++i) {
    const QPointF point(pane.X(i - first), pane.Y(values[static_cast<size_t>(i)]));
    if (i == first) {
      path.moveTo(point);
    } else {
      path.lineTo(point);
    }
  }
  p.setPen(color);
  // drawPath also fills with the current brush, so a brush left from earlier drawing would fill
  // the area under the line.
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void BM_PainterReference(benchmark::State& state) {
  const auto bars = vt::bench::WanderingDayBars(kBars);
  // Bars 700 to 999 are drawn, but the averages run over all 1000, so even the longest one has its
  // full history at the left edge.
  const int first = kBars - kVisible;
  std::vector<double> closes, volumes;
  for (const auto& bar : bars) closes.push_back(bar.m_fClose), volumes.push_back(bar.m_fVolume);
  const auto ma = vt::bench::MovingAverage;
  const auto ema = vt::bench::ExponentialAverage;
  const auto ma5 = ma(closes, 5), ma10 = ma(closes, 10), ma20 = ma(closes, 20), vma = ma(volumes, 5);
  const auto e12 = ema(closes, 12), e26 = ema(closes, 26);
  std::vector<double> dif(closes.size()), macd(closes.size());
  for (size_t i = 0; i < dif.size(); ++i) dif[i] = e12[i] - e26[i];
  const auto dea = ema(dif, 9);
  for (size_t i = 0; i < dif.size(); ++i) macd[i] = (dif[i] - dea[i]) * 2;
  double high = -1e9, low = 1e9, vhigh = 0, mhigh = -1e9, mlow = 1e9;
  for (int i = first; i < kBars; ++i) {
    high = std::max<double>(high, bars[i].m_fHigh);
    low = std::min<double>(low, bars[i].m_fLow);
    vhigh = std::max(vhigh, volumes[i]);
    // All three series enter the range, so both lines and the sticks fit the lower pane.
    mhigh = std::max({mhigh, dif[i], dea[i], macd[i]});
    mlow = std::min({mlow, dif[i], dea[i], macd[i]});
  }
  // The 80 pixels on the left hold the scale labels. The pane runs from 36 to 482, which leaves 18
  // above the main area's bottom at 500.
  const RefPane main{80, 36, kWidth - 80, kMainBottom - 54, 20, high, low};
  // A low of 0 with no margin stands the volume sticks on the pane's bottom edge.
  const RefPane volume{80, kMainBottom + 18.0, kWidth - 80, kVolumeBottom - kMainBottom - 18.0, 0, vhigh, 0};
  const RefPane lower{80, kVolumeBottom + 18.0, kWidth - 80, kHeight - kVolumeBottom - 18.0, 0, mhigh, mlow};
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const QFont font(QStringLiteral("Noto Sans CJK SC"), 9);
  const QColor rise(255, 0, 0), fall(0x52, 0xFF, 0xFF);
  for (auto _ : state) {
    image.fill(Qt::black);
    QPainter p(&image);
    Labels(p, main, font, 50);
    Labels(p, volume, font, 30);
    Labels(p, lower, font, 30);
    for (int i = first; i < kBars; ++i) {
      const auto& bar = bars[static_cast<size_t>(i)];
      // Half a stick is 0.35 of a bar's slot: 1520 / 300 is about 5 pixels, so about 1.8 to each
      // side and a gap between neighbours.
      const double x = main.X(i - first), half = main.width / kVisible * 0.35;
      vt::bench::DrawReferenceCandle(p, main, bar, x);
      // No pen or brush is set here: the stick takes what the painter holds after the candle call,
      // so the order of the two matters.
      p.drawRect(QRectF(QPointF(x - half, volume.Y(bar.m_fVolume)), QPointF(x + half, volume.Y(0))));
      p.setPen(macd[static_cast<size_t>(i)] > 0 ? rise : fall);
      p.drawLine(QPointF(x, lower.Y(macd[static_cast<size_t>(i)])), QPointF(x, lower.Y(0)));
    }
    // The lines come after the loop so that they lie over the candles and sticks.
    Polyline(p, main, ma5, first, Qt::white);
    Polyline(p, main, ma10, first, Qt::yellow);
    Polyline(p, main, ma20, first, Qt::magenta);
    Polyline(p, volume, vma, first, Qt::white);
    Polyline(p, lower, dif, first, Qt::white);
    Polyline(p, lower, dea, first, Qt::yellow);
    // The painter has to finish with the image before the pixel is read.
    p.end();
    benchmark::DoNotOptimize(image.pixel(0, 0));
  }
}

}  // namespace

BENCHMARK(BM_PainterOurs)->Name("PainterRepaint300/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterReference)->Name("PainterRepaint300/reference")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return vt::bench::RunChartBenchmarks(argc, argv, "vantora_bench_painter", [] { TheChart().cache.reset(); });
}
