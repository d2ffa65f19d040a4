// One round of quotes on a maximised intraday main chart (1920 × 1040, price and volume
// areas, 150 minutes of the day drawn), from the chart being told of the round to the end
// of its repaint in the window's backing image. The newest minute trades on within the
// day's range, as most rounds do.
// - ours: the chart's own real-time path, which repaints the columns of the newest minutes
//   and the information row;
// - reference: the same round with the whole pane repainted, as every round was before.
#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/charts/MainGraphicWnd.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "bench/ChartBenchSupport.h"
#include "bench/ChartPageBench.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/window/Wnd.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1040, kMinutes = 150;

class CTopWnd : public CWnd {};

struct Screen {
  CTopWnd top;
  CTemplatePageManagerFrame page;
  CMainGraphicWndWithFormulaBar chart;
  CDataCacheEngine::CachePtr cache;
  tag_KLINE_STRUCT::BaseVector* minutes = nullptr;
};

Screen& TheScreen() {
  static Screen* screen = [] {
    auto* s = new Screen;
    CDataCacheEngine::SetNowKMode(KLINE_MODE_FST);
    CDataCacheEngine::SelectStock(vt::bench::ListBenchStock(), false, false);
    s->cache = CDataCacheEngine::GetSelectedCache();
    s->minutes = s->cache->GetKLBaseVector(KLINE_MODE_FST);
    s->minutes->clear();
    const CAdvDateTime day(2024, 6, 13);
    for (int pos = 0; pos < kMinutes; ++pos) {
      tag_KLINE_STRUCT::KLBaseType bar;
      bar.m_Time = CKFruZidido::PosToTime(pos, day);
      bar.m_fClose = 10 + 0.5f * static_cast<float>(std::sin(pos / 20.0));
      bar.m_fOpen = bar.m_fClose + (pos % 2 == 0 ? -0.01f : 0.01f);
      bar.m_fHigh = std::max(bar.m_fOpen, bar.m_fClose);
      bar.m_fLow = std::min(bar.m_fOpen, bar.m_fClose);
      bar.m_fLastClose = 10;
      bar.m_fVolume = static_cast<float>(100 + (pos * 53) % 400);
      bar.m_fAmount = bar.m_fVolume * bar.m_fClose;
      s->minutes->push_back(bar);
    }
    s->cache->ReBuildAllGraphResult();

    const int pageId = CStockTemplateMemoryDb::GetFstPageID(CStockTemplateMemoryDb::NewTemplate(u"分时"));
    vt::bench::ShowChartPage(s->top, s->page, pageId, KLINE_MODE_FST, kWidth, kHeight);
    s->chart.Create(&s->page, pageId, 10001);
    s->chart.MoveWindow(0, 0, kWidth, kHeight, TRUE);
    s->chart.ShowWindow(SW_SHOW);
    s->chart.UpdateWindow();
    QApplication::processEvents();
    s->chart.OnRealTimeUpdate();  // the first round the chart is told of
    s->chart.UpdateWindow();
    return s;
  }();
  return *screen;
}

// The newest minute trades on, within the day's range and volume.
void Trade(Screen& s, int round) {
  auto& last = s.minutes->back();
  last.m_fClose = 10 + 0.002f * static_cast<float>(round % 50);
  last.m_fHigh = std::max(last.m_fHigh, last.m_fClose);
  last.m_fLow = std::min(last.m_fLow, last.m_fClose);
}

// Each round: the newest minute trades, the chart is told (`tell`), the window repaints.
template <class Tell>
void Rounds(benchmark::State& state, Tell tell) {
  Screen& s = TheScreen();
  int round = 0;
  for (auto _ : state) {
    Trade(s, ++round);
    tell(s.chart);
    s.chart.UpdateWindow();
  }
}

void BM_TickOurs(benchmark::State& state) {
  Rounds(state, [](CMainGraphicWndWithFormulaBar& chart) { chart.OnRealTimeUpdate(); });
}

void BM_TickWholePane(benchmark::State& state) {
  Rounds(state, [](CMainGraphicWndWithFormulaBar& chart) { chart.InvalidateGrapher(); });
}

}  // namespace

BENCHMARK(BM_TickOurs)->Name("IntradayTickMaximised/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickWholePane)->Name("IntradayTickMaximised/reference")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return vt::bench::RunChartBenchmarks(argc, argv, "vantora_bench_intraday_tick", [] {
    Screen& s = TheScreen();
    s.chart.DestroyWindow();
    s.page.DestroyWindow();
    s.top.DestroyWindow();
    s.cache.reset();
    CDataCacheEngine::Stop();
  });
}
