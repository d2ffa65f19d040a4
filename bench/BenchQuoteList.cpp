// The quote list of the quote-list view at market scale: the 5,000 stocks of two stock types
// in one CStockListCtrl showing a page of rows.
// - "QuoteBroadcast": one real-time broadcast of 1,000 quotes handled by the list (map
//   lookups, changed cells rewritten and recoloured, one redraw request); target at most
//   1.5 ms on one core and at most 10x the reference, a hand loop that looks the same quotes
//   up in a hash map of rows and stores their 17 figures.
// - "PageRepaint": the visible page painted again after a broadcast (a whole drawing, as
//   after a scroll or a sort); target at most 1.5x the same cells drawn straight with one
//   QPainter (backgrounds, colours, formatted texts).
// - "TickRepaint": what the list paints after a broadcast (at most ten times a second): the
//   cells of the page whose text or colour changed, found and drawn again; against the
//   whole page drawn again, as the list did before.
// - "FullPageTick": a broadcast that moves every figure of the page, then what the list paints
//   after it (the changed cells: here all of them); target at most 2 ms, so that the list can
//   be drawn after every broadcast message; against the same cells drawn straight.
// - "SortRenumber": a click's worth of sorting by another column and renumbering the rows;
//   target at most 5 ms, against std::sort of (value, index) pairs and a numbering loop.
// - "Fill": the list filled with the 5,000 stocks of the two types; target at most 30 ms, against
//   building 5,000 rows of 20 doubles in vectors.
// The absolute targets are read from the "ours" lines, the ratios from the table at the end.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/quotes/lists/StockListCtrl.h"
#include "bench/RatioReporter.h"
#include "bench/SortReference.h"
#include "common/StockId.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/gdi/FontMetrics.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {

constexpr int kStocks = 5000;
constexpr int kQuotes = 1000;
constexpr int kWidth = 1600;
constexpr int kHeight = 820;  // the header and 40 rows of 20 pixels

CXStringT SixDigits(int number) {
  std::u16string code(6, u'0');
  for (int d = 5; d >= 0; --d, number /= 10) code[d] = static_cast<char16_t>(u'0' + number % 10);
  return CXStringT(code.data(), code.size());
}

// 4,000 Shanghai A shares (codes 600000 on) and 1,000 Shenzhen main-board ones (000001 on),
// as the 沪深A股 tab lists them; their stock ids.
const std::vector<int>& Market() {
  static const std::vector<int> ids = [] {
    std::vector<tag_STOCK_MARKET_STRUCT> list;
    for (int i = 0; i < kStocks; ++i) {
      tag_STOCK_MARKET_STRUCT record;
      const bool shanghai = i < 4000;
      record.MarketID.Market[0] = 'S';
      record.MarketID.Market[1] = shanghai ? 'H' : 'Z';
      record.MarketID.Index = static_cast<int16_t>(shanghai ? i : i - 4000);
      record.StockCode = SixDigits(shanghai ? 600000 + i : 1 + i - 4000);
      record.StockName = u"股票";
      record.AvgMinuteVolume = 1000;
      list.push_back(record);
    }
    CMarketMemoryDb::AddRecords(list, true);
    std::vector<int> out;
    for (const tag_STOCK_MARKET_STRUCT& record : list) out.push_back(record.StockID);
    return out;
  }();
  return ids;
}

// The quote of stock i at a tick: every figure moves from one tick to the next.
tag_REALTIME_STRUCT QuoteAt(int i, int tick) {
  tag_REALTIME_STRUCT quote;
  quote.m_StockID = Market()[static_cast<size_t>(i)];
  const float lastClose = 5.0f + static_cast<float>(i % 300) / 10.0f;
  const float move = static_cast<float>(((i * 7919 + tick * 104729) % 2001) - 1000) / 10000.0f;
  quote.m_fLastClose = lastClose;
  quote.m_fOpen = lastClose;
  quote.m_fNewPrice = lastClose * (1 + move);
  quote.m_fHigh = std::max(quote.m_fNewPrice, lastClose);
  quote.m_fLow = std::min(quote.m_fNewPrice, lastClose);
  quote.m_fZhangDie = quote.m_fNewPrice - lastClose;
  quote.m_fZhangDieFu = move * 100;
  quote.m_fLiangBi = 1 + move;
  quote.m_fZhangSu = move * 10;
  quote.m_fVolume = static_cast<float>(100000 + tick * 10 + i);
  quote.m_fHuanShouLv = 1 + move;
  quote.m_fXianShou = static_cast<float>(10 + (tick + i) % 90);
  quote.m_fAmount = quote.m_fVolume * quote.m_fNewPrice * 100;
  quote.m_fZhenFu = 2 + move;
  quote.m_fJunJia = (quote.m_fNewPrice + lastClose) / 2;
  quote.m_fShiYingLv = 12.5f + move;
  quote.m_nReportQuarter = 3;
  quote.m_fShiJingLv = 1.5f + move;
  quote.m_nTradeSide = (i + tick) % 2;
  return quote;
}

// 1,000 quotes of the tick, spread over the list.
std::vector<tag_REALTIME_STRUCT> Broadcast(int tick) {
  std::vector<tag_REALTIME_STRUCT> quotes;
  quotes.reserve(kQuotes);
  for (int q = 0; q < kQuotes; ++q) quotes.push_back(QuoteAt((q * 5 + tick) % kStocks, tick));
  return quotes;
}

void Deliver(CStockListCtrl& list, const std::vector<tag_REALTIME_STRUCT>& quotes) {
  list.SendMessage(StockMessage(SMT_UpdateRealTime), reinterpret_cast<WPARAM>(&quotes), 0);
}

// The list, with its paced redraw after quotes within reach.
class CBenchList : public CStockListCtrl {
 public:
  using CStockListCtrl::RedrawQuotedCells;
};

// The list: a shown top-level window holding it, filled with the 5,000 stocks.
struct List {
  CWnd frame;
  CBenchList list;
};

List& TheList() {
  static List* list = [] {
    vt::test::QtApp();
    CRelayhub::Start();
    Market();
    auto* l = new List;
    l->frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    l->list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &l->frame, 1);
    l->list.ShowStockType(2);
    l->list.AddStockType(14);
    Deliver(l->list, Broadcast(0));
    l->list.UpdateWindow();
    return l;
  }();
  return *list;
}

void BM_BroadcastOurs(benchmark::State& state) {
  List& list = TheList();
  std::vector<std::vector<tag_REALTIME_STRUCT>> ticks;
  for (int t = 0; t < 16; ++t) ticks.push_back(Broadcast(t));
  size_t tick = 0;
  for (auto _ : state) {
    Deliver(list.list, ticks[tick++ % ticks.size()]);
    benchmark::DoNotOptimize(list.list.IsChanged());
  }
  if (list.list.GetRows()->GetCount() != kStocks) state.SkipWithError(("the list has " + std::to_string(list.list.GetRows()->GetCount()) + " rows").c_str());
}

// The figures of a row, stored by hand.
struct HandRow {
  double values[20] = {};
};

void BM_BroadcastReference(benchmark::State& state) {
  std::unordered_map<int, HandRow> rows;
  for (int id : Market()) rows[id];
  std::vector<std::vector<tag_REALTIME_STRUCT>> ticks;
  for (int t = 0; t < 16; ++t) ticks.push_back(Broadcast(t));
  size_t tick = 0;
  for (auto _ : state) {
    for (const tag_REALTIME_STRUCT& quote : ticks[tick++ % ticks.size()]) {
      const auto found = rows.find(quote.m_StockID);
      if (found == rows.end()) continue;
      double* v = found->second.values;
      v[3] = quote.m_fShiYingLv;
      v[4] = quote.m_fShiJingLv;
      v[5] = quote.m_fNewPrice;
      v[6] = quote.m_fZhangDie;
      v[7] = quote.m_fZhangDieFu;
      v[8] = quote.m_fLiangBi;
      v[9] = quote.m_fZhangSu;
      v[10] = quote.m_fVolume;
      v[11] = quote.m_fHuanShouLv;
      v[12] = quote.m_fXianShou;
      v[13] = quote.m_fLastClose;
      v[14] = quote.m_fOpen;
      v[15] = quote.m_fHigh;
      v[16] = quote.m_fLow;
      v[17] = quote.m_fAmount / 10000;
      v[18] = quote.m_fZhenFu;
      v[19] = quote.m_fJunJia;
    }
    benchmark::DoNotOptimize(rows);
  }
}

// A broadcast (untimed), then the list's paint after it: the whole page, or the changed
// cells, as the list paints after broadcasts (at most ten times a second).
void BM_RepaintAfterBroadcast(benchmark::State& state, bool changedCellsOnly) {
  List& list = TheList();
  int tick = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Deliver(list.list, Broadcast(++tick));
    state.ResumeTiming();
    if (changedCellsOnly) {
      list.list.RedrawQuotedCells();
    } else {
      list.list.RedrawControl();
    }
    list.list.UpdateWindow();
    benchmark::DoNotOptimize(list.list.IsChanged());
  }
}

// A broadcast (untimed) that moves every figure of every row of the page, then the list's
// paint after it, as after each broadcast message: every cell of the page drawn again.
void BM_FullPageTick(benchmark::State& state) {
  List& list = TheList();
  const int top = list.list.GetTopRowIndex();
  const int end = std::min(top + list.list.GetVisibleRowsCount() + 1, list.list.GetRows()->GetCount());
  std::vector<int> pageStocks;
  for (int r = top; r < end; ++r) pageStocks.push_back(CStockListCtrl::StockIdOfRow(list.list.GetRows()->GetAt(r)));
  std::unordered_map<int, int> indexOf;
  for (size_t i = 0; i < Market().size(); ++i) indexOf[Market()[i]] = static_cast<int>(i);
  int tick = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++tick;
    std::vector<tag_REALTIME_STRUCT> quotes;
    for (const int stock : pageStocks) quotes.push_back(QuoteAt(indexOf[stock], tick));
    Deliver(list.list, quotes);
    state.ResumeTiming();
    list.list.RedrawQuotedCells();
    list.list.UpdateWindow();
    benchmark::DoNotOptimize(list.list.IsChanged());
  }
}

// The page drawn straight: the header, then every visible cell's background and its text
// formatted from its value, in its colour.
void BM_RepaintReference(benchmark::State& state) {
  List& list = TheList();
  CRect client;
  list.list.GetClientRect(&client);
  QImage image(client.Width(), client.Height(), QImage::Format_RGB32);
  const int rowHeight = 20;
  const int pageRows = (client.Height() - rowHeight) / rowHeight;
  std::vector<int> widths;
  for (const CStockListCtrl::ColumnInfo& column : CStockListCtrl::kColumns) widths.push_back(column.width);
  QFont font(QString::fromStdString(GetSubstituteFamilies(u"宋体").front()));
  font.setPixelSize(12);
  std::vector<double> values(static_cast<size_t>(pageRows) * 20);
  for (int r = 0; r < pageRows; ++r) {
    for (int c = 0; c < 20; ++c) values[static_cast<size_t>(r * 20 + c)] = 10.0 + ((r * 7919 + c * 104729) % 10007) / 100.0;
  }
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::black);
    painter.setFont(font);
    painter.setPen(Qt::white);
    int x = 0;
    for (int c = 0; c < 20 && x < client.Width(); ++c) {
      painter.drawText(QRect(x, 0, widths[static_cast<size_t>(c)], rowHeight), Qt::AlignCenter,
                       QString::fromUtf16(CStockListCtrl::kColumns[c].caption));
      x += widths[static_cast<size_t>(c)];
    }
    for (int r = 0; r < pageRows; ++r) {
      x = 0;
      for (int c = 0; c < 20 && x < client.Width(); ++c) {
        const QRect cell(x, rowHeight + r * rowHeight, widths[static_cast<size_t>(c)], rowHeight);
        x += widths[static_cast<size_t>(c)];
        const double value = values[static_cast<size_t>(r * 20 + c)];
        if (c >= 5 && c <= 7) painter.fillRect(cell, QColor(0x19, 0x19, 0x19));
        painter.setPen(value > 60 ? QColor(0xDB, 0x46, 0x2E) : QColor(0x50, 0xFF, 0x50));
        painter.drawText(cell, Qt::AlignCenter, QString::asprintf("%.2f", value));
      }
    }
    painter.end();
    benchmark::DoNotOptimize(image.pixel(0, 0));
  }
}

void BM_SortOurs(benchmark::State& state) {
  List& list = TheList();
  static constexpr int kSortColumns[] = {7, 5, 10, 9, 17};
  int turn = 0;
  for (auto _ : state) {
    CXTPReportColumn* column = list.list.GetColumns()->GetAt(kSortColumns[turn++ % 5]);
    list.list.GetColumns()->SetSortColumn(column, turn % 2 == 0);
    list.list.ReSortRows();
    list.list.OnRowsReordered(column->GetIndex());
  }
  list.list.GetColumns()->SetSortColumn(nullptr, TRUE);
}

void BM_SortReference(benchmark::State& state) { RunSortReference(state, kStocks); }

void BM_FillOurs(benchmark::State& state) {
  List& list = TheList();
  for (auto _ : state) {
    list.list.ShowStockType(2);
    list.list.AddStockType(14);
    benchmark::DoNotOptimize(list.list.GetRows()->GetCount());
  }
}

void BM_FillReference(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::vector<double>> rows;
    rows.reserve(kStocks);
    for (int i = 0; i < kStocks; ++i) {
      std::vector<double> row(20);
      for (int c = 0; c < 20; ++c) row[static_cast<size_t>(c)] = i + c;
      rows.push_back(std::move(row));
    }
    benchmark::DoNotOptimize(rows.data());
  }
}

}  // namespace

BENCHMARK(BM_BroadcastOurs)->Name("QuoteBroadcast/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BroadcastReference)->Name("QuoteBroadcast/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RepaintAfterBroadcast, page, false)->Name("PageRepaint/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintReference)->Name("PageRepaint/reference")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RepaintAfterBroadcast, cells, true)->Name("TickRepaint/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RepaintAfterBroadcast, page, false)
    ->Name("TickRepaint/reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPageTick)->Name("FullPageTick/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintReference)->Name("FullPageTick/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortOurs)->Name("SortRenumber/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortReference)->Name("SortRenumber/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillOurs)->Name("Fill/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillReference)->Name("Fill/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN();
