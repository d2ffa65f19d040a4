// One real-time tick on a maximised K-line page (1920 × 1080): the main chart with its
// averages over 300 visible day bars and two indicator panes below it (MACD and KDJ, as a
// fresh template places them). The newest bar trades on within the page's range, as most
// ticks do, and no new bar starts.
// - ours: from the tick reaching the cache (the newest bar's graph runners and the panes'
//   formulas recomputed) and the dispatch centre's broadcast to the three windows, to the
//   end of their repaint in the windows' backing images;
// - reference: the same region drawn straight through QPainter: each pane's columns of the
//   newest bars (grid, candles, averages, indicator lines and sticks over the columns) and
//   the values of the rows that moved with the tick;
// - whole: the same tick with every pane repainted whole, for scale.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/charts/FormulaGraphicWnd.h"
#include "app/charts/MainGraphicWnd.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "bench/ChartBenchSupport.h"
#include "bench/ChartPageBench.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/window/Wnd.h"
#include "store/klfile/StockDbKL.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kBars = 1000, kVisible = 300;
constexpr int kMainBottom = 600, kMacdBottom = 840;

class CTopWnd : public CWnd {};

struct Screen {
  CTopWnd top;
  CTemplatePageManagerFrame page;
  CMainGraphicWndWithFormulaBar chart;
  CFormulaGraphicWnd macd, kdj;
  CDataCacheEngine::CachePtr cache;
  tag_KLINE_STRUCT::KLBaseType newest;  // the newest bar as it stood before the ticks
  tag_REALTIME_STRUCT quote;

  std::vector<CKLineAndFormulaWndBase*> Windows() { return {&chart, &macd, &kdj}; }
};

Screen& TheScreen() {
  static Screen* screen = [] {
    auto* s = new Screen;
    for (int id : CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile)) (void)id;
    const int stock = vt::bench::ListBenchStock();
    auto bars = vt::bench::WanderingDayBars(kBars);
    CStockDbKL::SaveDay(stock, bars);
    CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
    CDataCacheEngine::SelectStock(stock, false, false);
    s->cache = CDataCacheEngine::GetSelectedCache();
    s->cache->Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(kVisible);
    s->newest = s->cache->GetKLBaseVector(KLINE_MODE_KLINE)->back();
    s->quote.m_StockID = stock;

    const int pageId = CStockTemplateMemoryDb::GetKLinePageID(CStockTemplateMemoryDb::NewTemplate(u"技术分析"));
    vt::bench::ShowChartPage(s->top, s->page, pageId, KLINE_MODE_KLINE, kWidth, kHeight);
    s->chart.Create(&s->page, pageId, 10001);
    s->chart.MoveWindow(0, 0, kWidth, kMainBottom, TRUE);
    s->macd.Create(&s->page, pageId, 10002);
    s->macd.MoveWindow(0, kMainBottom, kWidth, kMacdBottom - kMainBottom, TRUE);
    s->kdj.Create(&s->page, pageId, 10003);
    s->kdj.MoveWindow(0, kMacdBottom, kWidth, kHeight - kMacdBottom, TRUE);
    s->macd.SendMessage(WM_COMMAND, static_cast<WPARAM>(CFormulaLibraryMemoryDb::GetIDByName(u"MACD")));
    s->kdj.SendMessage(WM_COMMAND, static_cast<WPARAM>(CFormulaLibraryMemoryDb::GetIDByName(u"KDJ")));
    for (CKLineAndFormulaWndBase* wnd : s->Windows()) {
      wnd->ShowWindow(SW_SHOW);
      wnd->UpdateWindow();
    }
    QApplication::processEvents();
    return s;
  }();
  return *screen;
}

// The newest bar trades on, inside its own range of the day, so no pane's scale moves.
void Trade(Screen& s, int round) {
  auto& last = s.cache->GetKLBaseVector(KLINE_MODE_KLINE)->back();
  last = s.newest;
  last.m_fClose = s.newest.m_fLow + (s.newest.m_fHigh - s.newest.m_fLow) * static_cast<float>(round % 7) / 7;
  last.m_fVolume = s.newest.m_fVolume + static_cast<float>(round % 13);
  s.cache->UpdateRealTime(s.quote, true);
}

// Each tick: the cache takes it, the three windows are told (`tell`), and they repaint.
template <class Tell>
void Ticks(benchmark::State& state, Tell tell) {
  Screen& s = TheScreen();
  if (s.cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE) != kVisible) state.SkipWithError("page is not 300 bars");
  int round = 0;
  for (auto _ : state) {
    Trade(s, ++round);
    for (CKLineAndFormulaWndBase* wnd : s.Windows()) tell(*wnd);
    for (CKLineAndFormulaWndBase* wnd : s.Windows()) wnd->UpdateWindow();
  }
}

void BM_TickOurs(benchmark::State& state) {
  Ticks(state, [](CKLineAndFormulaWndBase& wnd) { wnd.SendMessage(StockMessage(SMT_UpdateRealTime)); });
}

void BM_TickWholePanes(benchmark::State& state) {
  Ticks(state, [](CKLineAndFormulaWndBase& wnd) { wnd.InvalidateGrapher(); });
}

// ---- The reference: the same columns and rows, drawn by hand.

using vt::bench::RefPane;
const auto Ma = vt::bench::MovingAverage;
const auto Ema = vt::bench::ExponentialAverage;

// The pane's columns from the bar before the newest (less a line's reach: no candle
// carries a trade mark) to the plot's right edge: black, the grid's and the title row's dotted lines across
// them, and the segments of each line through the bars that reach into them.
void Columns(QPainter& p, const RefPane& pane, const std::vector<float>& grid, double reach,
             const std::vector<const std::vector<double>*>& lines, int first) {
  const double x0 = pane.X(kBars - 2 - first) - reach;
  const QRectF area(QPointF(x0, pane.top), QPointF(pane.left + pane.width, pane.top + pane.height));
  p.setClipRect(area);
  p.fillRect(area, Qt::black);
  QPen dash(QColor(0, 0, 0x37));
  dash.setDashPattern({1, 2});
  p.setPen(dash);
  for (float y : grid) p.drawLine(QPointF(x0, y), QPointF(area.right(), y));
  p.drawLine(QPointF(x0, pane.top), QPointF(area.right(), pane.top));
  const QColor colors[] = {Qt::white, Qt::yellow, Qt::magenta, Qt::green};
  for (size_t line = 0; line < lines.size(); ++line) {
    QPainterPath path;
    for (int i = kBars - 4; i < kBars; ++i) {
      const QPointF point(pane.X(i - first), pane.Y((*lines[line])[static_cast<size_t>(i)]));
      if (i == kBars - 4) {
        path.moveTo(point);
      } else {
        path.lineTo(point);
      }
    }
    p.setPen(colors[line % 4]);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  }
}

// The values of a row at the newest bar, each in its colour, from where the row's fixed
// text ends.
void RowValues(QPainter& p, const RefPane& pane, double top, const QFont& font, double x,
               const std::vector<QString>& values) {
  const QRectF row(x - 2, top + 1, pane.left + pane.width - 200 - x, 15);
  p.setClipRect(row);
  p.fillRect(row, Qt::black);
  p.setFont(font);
  const QColor colors[] = {Qt::white, Qt::yellow, Qt::magenta, Qt::green};
  for (size_t i = 0; i < values.size(); ++i) {
    p.setPen(colors[i % 4]);
    p.drawText(QPointF(x, top + 13), values[i]);
    x += values[i].size() * 6 + 5;
  }
}

void BM_TickReference(benchmark::State& state) {
  const auto bars = vt::bench::WanderingDayBars(kBars);
  const int first = kBars - kVisible;
  std::vector<double> closes, lows, highs;
  for (const auto& bar : bars) closes.push_back(bar.m_fClose), lows.push_back(bar.m_fLow), highs.push_back(bar.m_fHigh);
  const auto ma5 = Ma(closes, 5), ma10 = Ma(closes, 10), ma20 = Ma(closes, 20), ma60 = Ma(closes, 60);
  const auto e12 = Ema(closes, 12), e26 = Ema(closes, 26);
  std::vector<double> dif(closes.size()), macd(closes.size()), k(closes.size()), d(closes.size()), j(closes.size());
  for (size_t i = 0; i < dif.size(); ++i) dif[i] = e12[i] - e26[i];
  const auto dea = Ema(dif, 9);
  for (size_t i = 0; i < dif.size(); ++i) macd[i] = (dif[i] - dea[i]) * 2;
  for (size_t i = 0; i < closes.size(); ++i) {
    const size_t from = i >= 8 ? i - 8 : 0;
    const double low = *std::min_element(lows.begin() + from, lows.begin() + i + 1);
    const double high = *std::max_element(highs.begin() + from, highs.begin() + i + 1);
    const double rsv = high > low ? (closes[i] - low) / (high - low) * 100 : 50;
    k[i] = i == 0 ? rsv : (rsv + 2 * k[i - 1]) / 3;
    d[i] = i == 0 ? k[i] : (k[i] + 2 * d[i - 1]) / 3;
    j[i] = 3 * k[i] - 2 * d[i];
  }
  double high = -1e9, low = 1e9, mhigh = -1e9, mlow = 1e9, khigh = -1e9, klow = 1e9;
  for (int i = first; i < kBars; ++i) {
    high = std::max<double>(high, bars[static_cast<size_t>(i)].m_fHigh);
    low = std::min<double>(low, bars[static_cast<size_t>(i)].m_fLow);
    mhigh = std::max({mhigh, dif[i], dea[i], macd[i]});
    mlow = std::min({mlow, dif[i], dea[i], macd[i]});
    khigh = std::max({khigh, k[i], d[i], j[i]});
    klow = std::min({klow, k[i], d[i], j[i]});
  }
  // The panes where the windows have them.
  Screen& s = TheScreen();
  const auto pane = [](const CKLineAndFormulaWndBase& wnd, double high, double low) {
    const CDataGrapherBase& painter = *wnd.m_pGrapher;
    const RectF& plot = painter.plotRect;
    return RefPane{plot.X, plot.Y, plot.Width, plot.Height, painter.priceAxis.Margin, high, low};
  };
  const RefPane main = pane(s.chart, high, low), lower = pane(s.macd, mhigh, mlow), lowest = pane(s.kdj, khigh, klow);
  const auto& mainGrid = s.chart.m_pGrapher->priceLabelYs;
  const auto& macdGrid = s.macd.m_pGrapher->priceLabelYs;
  const auto& kdjGrid = s.kdj.m_pGrapher->priceLabelYs;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  const QFont font(QStringLiteral("Noto Sans CJK SC"), 9);
  const QColor rise(255, 0, 0), fall(0x52, 0xFF, 0xFF);
  for (auto _ : state) {
    QPainter p(&image);
    Columns(p, main, mainGrid, 6, {&ma5, &ma10, &ma20, &ma60}, first);
    for (int i = kBars - 3; i < kBars; ++i) {
      vt::bench::DrawReferenceCandle(p, main, bars[static_cast<size_t>(i)], main.X(i - first));
    }
    Columns(p, lower, macdGrid, 6, {&dif, &dea}, first);
    for (int i = kBars - 3; i < kBars; ++i) {
      const double x = lower.X(i - first);
      p.setPen(macd[static_cast<size_t>(i)] > 0 ? rise : fall);
      p.drawLine(QPointF(x, lower.Y(macd[static_cast<size_t>(i)])), QPointF(x, lower.Y(0)));
    }
    Columns(p, lowest, kdjGrid, 6, {&k, &d, &j}, first);
    // The values that moved: every indicator line's, and the close and change of the
    // information row.
    RowValues(p, main, main.top - 36, font, main.left + 160,
              {QStringLiteral("MA1: 10.25"), QStringLiteral("MA2: 10.31"), QStringLiteral("MA3: 10.12"),
               QStringLiteral("MA4: 9.98")});
    RowValues(p, main, main.top - 18, font, main.left + 330, {QStringLiteral(" 收: 10.30, "), QStringLiteral(" 涨: 1.78%, ")});
    RowValues(p, lower, lower.top - 18, font, lower.left + 160,
              {QStringLiteral("DIF: 0.12"), QStringLiteral("DEA: 0.08"), QStringLiteral("MACD: 0.08")});
    RowValues(p, lowest, lowest.top - 18, font, lowest.left + 130,
              {QStringLiteral("K: 61.2"), QStringLiteral("D: 55.4"), QStringLiteral("J: 72.8")});
    p.end();
    benchmark::DoNotOptimize(image.pixel(kWidth - 1, kHeight - 1));
  }
}

}  // namespace

BENCHMARK(BM_TickOurs)->Name("KLineTickMaximised/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickReference)->Name("KLineTickMaximised/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickWholePanes)->Name("KLineTickMaximised/whole")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return vt::bench::RunChartBenchmarks(argc, argv, "vantora_bench_kline_tick", [] {
    Screen& s = TheScreen();
    for (CKLineAndFormulaWndBase* wnd : s.Windows()) wnd->DestroyWindow();
    s.page.DestroyWindow();
    s.top.DestroyWindow();
    s.cache.reset();
    CDataCacheEngine::Stop();
  });
}
