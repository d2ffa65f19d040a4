// What the chart benchmarks share: a compiled indicator in the formula library, a day series
// that wanders like a price, and a main that runs the benchmarks in a program folder of the
// run's own (the caches read and write the stock's files there).
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "common/StockId.h"
#include "formula/compiler/Reckoner.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/market/MarketMemoryDb.h"

namespace vt::bench {

inline int AddIndicatorFormula(const std::u16string& name, const std::u16string& source) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = CFormulaLibraryMemoryDb::NewID();
  record._ParentId = 0;
  record._Name = CXStringT(name);
  record._IsDirectory = false;
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  CXStringT error;
  if (!CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, name.c_str(), source.c_str(), record._Machine, error)) {
    std::abort();
  }
  CFormulaLibraryMemoryDb::AddRecord(record);
  return record._Id;
}

// Lists 600000 of Shanghai in the market, as the quote server would; its stock id.
inline int ListBenchStock() {
  tag_STOCK_MARKET_STRUCT record;
  record.MarketID.Market[0] = 'S';
  record.MarketID.Market[1] = 'H';
  record.MarketID.Index = 1;
  record.StockCode = u"600000";
  record.StockName = u"浦发银行";
  CMarketMemoryDb::AddRecord(record, true);
  return CalcStockId(u"600000SH");
}

// `count` daily bars from 2020-01-02, the same for every run.
inline tag_KLINE_STRUCT::BaseVector WanderingDayBars(int count) {
  tag_KLINE_STRUCT::BaseVector bars;
  unsigned x = 12345;
  double close = 10;
  CAdvDateTime day(2020, 1, 2);
  for (int i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    const double open = close;
    close = std::max(1.0, close + (static_cast<int>((x >> 16) % 200) - 100) / 500.0);
    tag_KLINE_STRUCT::KLBaseType bar;
    bar.m_Time = day;
    bar.m_fOpen = static_cast<float>(open);
    bar.m_fClose = static_cast<float>(close);
    bar.m_fHigh = static_cast<float>(std::max(open, close) + 0.1);
    bar.m_fLow = static_cast<float>(std::min(open, close) - 0.1);
    bar.m_fLastClose = static_cast<float>(open);
    bar.m_fVolume = static_cast<float>(1000 + (x >> 8) % 5000);
    bar.m_fAmount = bar.m_fVolume * bar.m_fClose;
    bars.push_back(bar);
    day = CAdvDateTime(day.GetTime() + 86400);
  }
  return bars;
}

// A pane as the hand-written references draw it: the value mapping of a painter over
// `visible` bars.
struct RefPane {
  double left, top, width, height, margin, high, low;
  int visible = 300;
  double X(int b) const { return left + b * width / visible + width / visible / 2; }
  double Y(double v) const {
    const double inner = height - 2 * margin;
    return std::clamp(top + margin + inner * (1 - (v - low) / (high - low)), top + margin, top + margin + inner);
  }
};

// A candle of the hand-written references: the wick and the body of `bar` at x, hollow
// when it rose.
inline void DrawReferenceCandle(QPainter& p, const RefPane& pane, const tag_KLINE_STRUCT::KLBaseType& bar, double x) {
  const QColor rise(255, 0, 0), fall(0x52, 0xFF, 0xFF);
  const bool up = bar.m_fClose > bar.m_fOpen;
  const double half = pane.width / pane.visible * 0.35;
  p.setPen(up ? rise : fall);
  p.setBrush(up ? QBrush(Qt::black) : QBrush(fall));
  p.drawLine(QPointF(x, pane.Y(bar.m_fHigh)), QPointF(x, pane.Y(bar.m_fLow)));
  p.drawRect(QRectF(QPointF(x - half, pane.Y(std::max(bar.m_fOpen, bar.m_fClose))),
                    QPointF(x + half, pane.Y(std::min(bar.m_fOpen, bar.m_fClose)))));
}

// The `days`-bar moving average of `v` (fewer bars at the start), by hand.
inline std::vector<double> MovingAverage(const std::vector<double>& v, int days) {
  std::vector<double> out(v.size());
  double sum = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    sum += v[i];
    if (i >= static_cast<size_t>(days)) sum -= v[i - static_cast<size_t>(days)];
    out[i] = sum / static_cast<double>(std::min<size_t>(i + 1, static_cast<size_t>(days)));
  }
  return out;
}

// The `days`-bar exponential average of `v`, by hand.
inline std::vector<double> ExponentialAverage(const std::vector<double>& v, int days) {
  std::vector<double> out(v.size());
  if (v.empty()) return out;
  out[0] = v[0];
  for (size_t i = 1; i < v.size(); ++i) out[i] = (2 * v[i] + (days - 1) * out[i - 1]) / (days + 1);
  return out;
}

// Runs the registered benchmarks offscreen with the ratio reporter; `release` lets go of what
// the benchmarks kept before the application goes.
inline int RunChartBenchmarks(int argc, char** argv, const char* folder, const std::function<void()>& release) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::filesystem::path home = std::filesystem::temp_directory_path() / folder;
  std::filesystem::create_directories(home / "Data" / "Day");
  setenv("VANTORA_HOME", home.c_str(), 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  release();
  return 0;
}

}  // namespace vt::bench
