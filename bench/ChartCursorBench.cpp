// The cross line moved over 100 positions of a 1600 × 900 K-line chart of 300 bars: each
// move erases the drawn lines, sets the selected cache's cursor bar and draws the lines
// again with the inverting pen, through our DC, against the same erase-and-draw strokes
// straight through QPainter on an image of the same size. (Qt's raster operations take a
// slow general path for lines; our DC writes the inverted pixels itself, so the ratio is
// far below 1. The same lines without the raster operation cost Qt about what ours cost.)
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/charts/CrossLineCursor.h"
#include "bench/ChartBenchSupport.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "store/klfile/StockDbKL.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kBars = 300;
constexpr int kMoves = 100;
const Gdiplus::RectF kPlot(80, 36, 1520, 600);
const Gdiplus::RectF kVolume(80, 636, 1520, 246);

// The stock's day file and its selection, so that every move reaches the real cache.
CPriceAxisConvertor SelectStock() {
  const int id = vt::bench::ListBenchStock();
  tag_KLINE_STRUCT::BaseVector bars;
  CAdvDateTime day(2020, 1, 2);
  for (int i = 0; i < kBars; ++i) {
    tag_KLINE_STRUCT::KLBaseType bar;
    bar.m_Time = day;
    bar.m_fOpen = bar.m_fClose = static_cast<float>(10 + std::sin(i / 10.0));
    bar.m_fHigh = bar.m_fClose + 0.2f;
    bar.m_fLow = bar.m_fClose - 0.2f;
    bar.m_fVolume = 1000;
    bars.push_back(bar);
    day = CAdvDateTime(day.GetTime() + 86400);
  }
  CStockDbKL::SaveDay(id, bars);
  CDataCacheEngine::SelectStock(id, false, false);
  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  CDataCacheEngine::SetIsCrossLineMode(true);
  const auto cache = CDataCacheEngine::GetSelectedCache();
  if (cache == nullptr) std::abort();
  cache->Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(kBars);
  CPriceAxisConvertor axis;
  axis.Left = kPlot.X;
  axis.Top = kPlot.Y;
  axis.Width = kPlot.Width;
  axis.Height = kPlot.Height;
  axis.BarWidth = kPlot.Width / static_cast<float>(std::max(1, cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE)));
  axis.TopPrice = cache->GetMaxPrice(KLINE_MODE_KLINE);
  axis.BottomPrice = cache->GetMinPrice(KLINE_MODE_KLINE);
  axis.Margin = 20;
  return axis;
}

Gdiplus::PointF Position(int i) {
  return {kPlot.X + 3 + static_cast<float>(i) * 15.1f, kPlot.Y + 10 + static_cast<float>(i * 37 % 580)};
}

void BM_CrossLineOurs(benchmark::State& state) {
  const CPriceAxisConvertor axis = SelectStock();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
  CBitmap* old = dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, kWidth, kHeight, 0x000000);
  CCrossLineCursor line;
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i) line.TrackMouse(&dc, axis, Position(i), kPlot, kVolume);
  }
  dc.SelectObject(old);
}

void BM_CrossLineReference(benchmark::State& state) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  const QRectF rect(kPlot.X, kPlot.Y, kPlot.Width, kPlot.Height + kVolume.Height);
  QPointF drawn(-1, -1);
  const auto lines = [&](QPainter& painter, QPointF p) {
    const int x = static_cast<int>(p.x());
    const int y = static_cast<int>(p.y());
    painter.drawLine(QLine(static_cast<int>(rect.left()), y, static_cast<int>(rect.right()) - 1, y));
    painter.drawLine(QLine(x, static_cast<int>(rect.top()), x, static_cast<int>(rect.bottom()) - 1));
  };
  for (auto _ : state) {
    for (int i = 0; i < kMoves; ++i) {
      QPainter painter(&image);
      painter.setPen(QPen(QColor(0x6B, 0x6B, 0x6B), 0));  // cosmetic: Qt's fastest thin line
      painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
      if (drawn.x() >= 0) lines(painter, drawn);
      const auto p = Position(i);
      drawn = QPointF(p.X, p.Y);
      lines(painter, drawn);
    }
  }
}

}  // namespace

BENCHMARK(BM_CrossLineOurs)->Name("CrossLine100Moves/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrossLineReference)->Name("CrossLine100Moves/reference")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return vt::bench::RunChartBenchmarks(argc, argv, "vantora_bench_cursor", [] { CDataCacheEngine::Stop(); });
}
