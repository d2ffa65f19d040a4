// The sector analysis window's lists and the ex-rights search at market scale.
// - "MemberBroadcast": a real-time broadcast handled by the member list of a 500-stock sector
//   (each row's quote looked up, its 15 figures by the change rule, the colour pass) and the
//   one repaint that follows; target at most 2 ms, against a hand loop that looks the same
//   quotes up in a hash map and stores their 15 figures.
// - "SectorBroadcast": the same for the list of 300 sectors (14 figures each, with the
//   market shares); target at most 2 ms, against the hand loop over the board records.
// - "YearFill": the "一年来" query of 5,000 events and the list filled with them; target at
//   most 100 ms, against copying the same events into rows of 14 doubles.
// - "YearResort": the 5,000 rows sorted by another column; target at most 30 ms, against
//   std::sort of (value, index) pairs and a numbering loop.
// The absolute targets are read from the "ours" lines (manual times for the broadcasts), the
// ratios from the table at the end.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/info/analysis/QXSearchDialog.h"
#include "app/info/analysis/SectorAnalysisDialog.h"
#include "bench/RatioReporter.h"
#include "bench/SortReference.h"
#include "dispatch/Relayhub.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/power/PowerMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {

constexpr int kStocks = 500;
constexpr int kSectors = 300;
constexpr int kEventsPerStock = 10;
constexpr int kRootId = 1;
constexpr int kBigSectorId = 2;  // all 500 stocks
constexpr int kFirstSectorId = 10;

CXStringT SixDigits(int number) {
  std::u16string code(6, u'0');
  for (int d = 5; d >= 0; --d, number /= 10) code[d] = static_cast<char16_t>(u'0' + number % 10);
  return CXStringT(code.data(), code.size());
}

// 500 Shanghai shares and the two composite indexes; their stock ids.
const std::vector<int>& Market() {
  static const std::vector<int> ids = [] {
    std::vector<tag_STOCK_MARKET_STRUCT> list;
    const auto add = [&](const CXStringT& code, char second, int16_t index) {
      tag_STOCK_MARKET_STRUCT record;
      record.MarketID.Market[0] = 'S';
      record.MarketID.Market[1] = second;
      record.MarketID.Index = index;
      record.StockCode = code;
      record.StockName = u"股票";
      record.AvgMinuteVolume = 1000;
      list.push_back(record);
    };
    for (int i = 0; i < kStocks; ++i) add(SixDigits(600000 + i), 'H', static_cast<int16_t>(i));
    add(u"1A0001", 'H', kStocks);
    add(u"399001", 'Z', 0);
    CMarketMemoryDb::AddRecords(list, true);
    std::vector<int> out;
    for (int i = 0; i < kStocks; ++i) out.push_back(list[static_cast<size_t>(i)].StockID);
    return out;
  }();
  return ids;
}

// The root "行业" with one sector of every stock and 300 sectors of five stocks each.
void BoardTree() {
  std::vector<tag_STOCKCLASSIFY_STRUCT> records;
  int next = 100000;
  const auto directory = [&](int id, int parent, const CXStringT& name) {
    tag_STOCKCLASSIFY_STRUCT record;
    record._Id = id;
    record._ParentId = parent;
    record._Name = name;
    records.push_back(record);
  };
  const auto entry = [&](int parent, int stockId) {
    tag_STOCKCLASSIFY_STRUCT record;
    record._Id = next++;
    record._ParentId = parent;
    record._IsDirectory = false;
    record._StockId = stockId;
    records.push_back(record);
  };
  directory(kRootId, 0, u"行业");
  directory(kBigSectorId, kRootId, u"全部");
  for (int s = 0; s < kSectors; ++s) directory(kFirstSectorId + s, kRootId, u"板块" + SixDigits(s));
  for (int i = 0; i < kStocks; ++i) entry(kBigSectorId, Market()[static_cast<size_t>(i)]);
  for (int s = 0; s < kSectors; ++s) {
    for (int k = 0; k < 5; ++k) entry(kFirstSectorId + s, Market()[static_cast<size_t>((s * 5 + k) % kStocks)]);
  }
  CStockClassifyCustom::AddRecordFromDb(records);
  CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
}

// Every stock's and both indexes' quotes at a tick, merged into the store (which moves the
// boards): every figure moves from one tick to the next.
void MergeTick(int tick) {
  std::vector<tag_REALTIME_STRUCT> quotes;
  for (int i = 0; i < kStocks + 2; ++i) {
    tag_REALTIME_STRUCT quote;
    const bool index = i >= kStocks;
    quote.m_StockID = index ? CMarketMemoryDb::GetUserfulStockID(i == kStocks ? USERFUL_STOCK_1A0001SH
                                                                              : USERFUL_STOCK_399001SZ)
                            : Market()[static_cast<size_t>(i)];
    const float lastClose = index ? 3000.0f : 5.0f + static_cast<float>(i % 300) / 10.0f;
    const float move = static_cast<float>(((i * 7919 + tick * 104729) % 2001) - 1000) / 10000.0f;
    quote.m_Time = CAdvDateTime(2024, 6, 14, 10, 0, tick % 60);
    quote.m_fLastClose = lastClose;
    quote.m_fOpen = lastClose;
    quote.m_fNewPrice = lastClose * (1 + move);
    quote.m_fHigh = std::max(quote.m_fNewPrice, lastClose);
    quote.m_fLow = std::min(quote.m_fNewPrice, lastClose);
    quote.m_fVolume = static_cast<float>((index ? 10000000 : 100000) + tick * 10 + i);
    quote.m_fAmount = quote.m_fVolume * quote.m_fNewPrice * 100;
    quotes.push_back(quote);
  }
  CRealtimeMemoryDb::AddRecord(quotes, true);
}

// 5,000 events in the year before the reference day, every kind.
void Events() {
  std::vector<tag_POWERSTRUCT> records;
  const CAdvDateTime reference = QXSearchReferenceDay();
  for (int i = 0; i < kStocks; ++i) {
    tag_POWERSTRUCT power;
    power.StockID = Market()[static_cast<size_t>(i)];
    for (int k = 0; k < kEventsPerStock; ++k) {
      tag_POWER_RECORD_STRUCT event;
      event.Date = CAdvDateTime(reference.GetTime() - static_cast<int64_t>(1 + (i * 7 + k * 31) % 360) * 86400);
      event.Kind = 1 + (i + k) % 14;
      event.Dividend = static_cast<float>((i * 13 + k) % 1000);
      event.RightsPrice = static_cast<float>((i * 17 + k) % 2000);
      event.BonusRatio = event.Dividend + static_cast<float>(k);
      event.RightsRatio = event.RightsPrice + static_cast<float>(i % 10);
      power.Records.push_back(event);
    }
    records.push_back(std::move(power));
  }
  CPowerMemoryDb::AddRecord(records);
}

struct Windows {
  CWnd frame;
  CStock_BKFX_List_Ctrl sectors;
  CStock_BKFX_StockListCtrl members;
  CStock_QXSearch_StockListCtrl events;
};

Windows& TheWindows() {
  static Windows* windows = [] {
    vt::test::QtApp();
    CRelayhub::Start();
    Market();
    BoardTree();
    MergeTick(0);
    Events();
    auto* w = new Windows;
    w->frame.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 820), nullptr, 0);
    w->sectors.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 400), &w->frame, 1);
    w->sectors.FillGroup(u"行业");
    w->members.Create(WS_CHILD | WS_VISIBLE, CRect(0, 400, 1200, 820), &w->frame, 2);
    w->members.FillSector(kBigSectorId);
    w->events.Create(WS_CHILD, CRect(0, 0, 1200, 820), &w->frame, 3);
    w->frame.UpdateWindow();
    return w;
  }();
  return *windows;
}

// The handler of a broadcast and the repaint it asks for, timed by hand: the store's merge
// between them is the driver's work, not the list's.
template <class List>
void TimeBroadcasts(benchmark::State& state, List& list, int expectedRows) {
  int tick = 0;
  for (auto _ : state) {
    MergeTick(++tick);
    const auto start = std::chrono::steady_clock::now();
    list.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
    list.UpdateWindow();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (list.GetRows()->GetCount() != expectedRows) {
    state.SkipWithError(("the list has " + std::to_string(list.GetRows()->GetCount()) + " rows").c_str());
  }
}

void BM_MemberOurs(benchmark::State& state) { TimeBroadcasts(state, TheWindows().members, kStocks); }

void BM_SectorOurs(benchmark::State& state) { TimeBroadcasts(state, TheWindows().sectors, kSectors + 1); }

// The hand loop: each row's record looked up in a hash map, `figures` of its values stored.
template <class Lookup>
void TimeHandLoop(benchmark::State& state, int rows, int figures, Lookup lookup) {
  std::vector<double> values(static_cast<size_t>(rows) * static_cast<size_t>(figures));
  int tick = 0;
  for (auto _ : state) {
    MergeTick(++tick);
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rows; ++r) {
      const float* source = lookup(r);
      for (int f = 0; f < figures; ++f) values[static_cast<size_t>(r * figures + f)] = source[f % 8];
    }
    benchmark::DoNotOptimize(values.data());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_MemberReference(benchmark::State& state) {
  TheWindows();
  std::unordered_map<int, const tag_REALTIME_STRUCT*> quotes;
  for (int id : Market()) quotes[id] = CRealtimeMemoryDb::GetRealTime(id);
  TimeHandLoop(state, kStocks, 15, [&](int r) { return &quotes.at(Market()[static_cast<size_t>(r)])->m_fLastClose; });
}

void BM_SectorReference(benchmark::State& state) {
  TheWindows();
  std::unordered_map<int, const tag_REALTIME_BKJC_STRUCT*> boards;
  for (int s = 0; s < kSectors; ++s) boards[kFirstSectorId + s] = CHotBKMemoryDb::GetBKRecord(kFirstSectorId + s);
  TimeHandLoop(state, kSectors, 14, [&](int r) { return &boards.at(kFirstSectorId + r)->m_fTotalPrice; });
}

void BM_YearFillOurs(benchmark::State& state) {
  Windows& w = TheWindows();
  for (auto _ : state) {
    std::vector<PowerEventPair> pairs;
    CPowerMemoryDb::GetToYearPower(QXSearchReferenceDay(), pairs, true, false);
    w.events.FillResults(pairs);
  }
  if (w.events.GetRows()->GetCount() != kStocks * kEventsPerStock) {
    state.SkipWithError(("the list has " + std::to_string(w.events.GetRows()->GetCount()) + " rows").c_str());
  }
}

void BM_YearFillReference(benchmark::State& state) {
  TheWindows();
  std::vector<const tag_POWERSTRUCT*> stocks;
  CPowerMemoryDb::GetAll(stocks);
  for (auto _ : state) {
    std::vector<std::vector<double>> rows;
    for (const tag_POWERSTRUCT* stock : stocks) {
      for (const tag_POWER_RECORD_STRUCT& e : stock->Records) {
        rows.push_back({static_cast<double>(stock->StockID), static_cast<double>(e.Date.GetTime()), double(e.Kind),
                        e.BonusRatio, e.Dividend, e.RightsRatio, e.BonusRatio - e.Dividend, e.Dividend, e.BonusRatio,
                        e.RightsRatio - e.RightsPrice, e.RightsPrice, e.RightsRatio, 0, 0});
      }
    }
    benchmark::DoNotOptimize(rows.data());
  }
}

void BM_YearResortOurs(benchmark::State& state) {
  Windows& w = TheWindows();
  std::vector<PowerEventPair> pairs;
  CPowerMemoryDb::GetToYearPower(QXSearchReferenceDay(), pairs, true, false);
  w.events.FillResults(pairs);
  static constexpr int kSortColumns[] = {CQXSearch_StockList_RowType::kDate, CQXSearch_StockList_RowType::kDividend,
                                         CQXSearch_StockList_RowType::kFloatAfter, CQXSearch_StockList_RowType::kKind};
  int turn = 0;
  for (auto _ : state) {
    CXTPReportColumn* column = w.events.GetColumns()->GetAt(kSortColumns[turn++ % 4]);
    w.events.GetColumns()->SetSortColumn(column, turn % 2 == 0);
    w.events.ReSortRows();
    w.events.OnRowsReordered(column->GetIndex());
  }
  w.events.GetColumns()->SetSortColumn(nullptr, TRUE);
}

void BM_YearResortReference(benchmark::State& state) { RunSortReference(state, kStocks * kEventsPerStock); }

}  // namespace

BENCHMARK(BM_MemberOurs)->Name("MemberBroadcast/ours")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberReference)->Name("MemberBroadcast/reference")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SectorOurs)->Name("SectorBroadcast/ours")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SectorReference)->Name("SectorBroadcast/reference")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_YearFillOurs)->Name("YearFill/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearFillReference)->Name("YearFill/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearResortOurs)->Name("YearResort/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearResortReference)->Name("YearResort/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN();
