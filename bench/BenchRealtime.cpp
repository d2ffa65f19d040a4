// One batch of the quote driver merged into the real-time store: 5,000 quotes of stocks
// that already have a record, each a member of three of 300 boards, with derivation, the
// counters, the five orderings and the board indexes kept up to date (it should stay
// under 5 ms on one core), against copying the same records into a vector.
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "common/StockId.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {

constexpr int kStocks = 5000;
constexpr int kBoards = 300;

CXStringT SixDigits(int number) {
  std::u16string code(6, u'0');
  for (int d = 5; d >= 0; --d, number /= 10) code[d] = static_cast<char16_t>(u'0' + number % 10);
  return CXStringT(code.data(), code.size());
}

// The market list, 300 boards under the industry and concept roots, the board indexes,
// and a first quote of every stock. Returns the stock ids.
const std::vector<int32_t>& Market() {
  static const std::vector<int32_t> ids = [] {
    std::vector<tag_STOCK_MARKET_STRUCT> list;
    for (int i = 0; i < kStocks; ++i) {
      tag_STOCK_MARKET_STRUCT record;
      const bool shanghai = i % 2 == 0;
      record.MarketID.Market[0] = 'S';
      record.MarketID.Market[1] = shanghai ? 'H' : 'Z';
      record.MarketID.Index = static_cast<int16_t>(i / 2);
      record.StockCode = SixDigits((shanghai ? 600000 : 1) + i / 2);
      record.StockName = u"股票";
      record.AvgMinuteVolume = 1000;
      list.push_back(record);
    }
    CMarketMemoryDb::AddRecords(list, true);

    std::vector<tag_STOCKCLASSIFY_STRUCT> tree;
    auto add = [&](int32_t parent, const CXStringT& name, int32_t stockId, bool directory) {
      tag_STOCKCLASSIFY_STRUCT record;
      record._Id = 50 + static_cast<int32_t>(tree.size());
      record._ParentId = parent;
      record._Name = name;
      record._StockId = stockId;
      record._IsDirectory = directory;
      tree.push_back(record);
      return record._Id;
    };
    const int32_t roots[2] = {add(0, u"行业", 0, true), add(0, u"概念", 0, true)};
    int32_t boards[kBoards];
    for (int b = 0; b < kBoards; ++b) boards[b] = add(roots[b % 2], u"板块" + SixDigits(b), 0, true);
    std::vector<int32_t> stockIds;
    for (const tag_STOCK_MARKET_STRUCT& record : list) stockIds.push_back(record.StockID);
    for (int i = 0; i < kStocks; ++i) {
      for (int b : {i % kBoards, (i * 7 + 1) % kBoards, (i * 13 + 5) % kBoards})
        add(boards[b], u"", stockIds[i], false);
    }
    CStockClassifyCustom::AddRecordFromDb(tree);
    CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
    return stockIds;
  }();
  return ids;
}

// Quotes of every stock at 9:30 plus `second` seconds, prices moving with the second.
std::vector<tag_REALTIME_STRUCT> Batch(const std::vector<int32_t>& ids, int second) {
  std::vector<tag_REALTIME_STRUCT> batch(ids.size());
  const int64_t open = CAdvDateTime(2024, 6, 14, 9, 30, 0).GetTime();
  for (size_t i = 0; i < ids.size(); ++i) {
    tag_REALTIME_STRUCT& q = batch[i];
    q.m_StockID = ids[i];
    q.m_Time = CAdvDateTime(open + second);
    q.m_fLastClose = 10;
    q.m_fOpen = 10;
    q.m_fNewPrice = 10 + static_cast<float>((i * 31 + second * 17) % 200) / 100 - 1;
    q.m_fHigh = 11;
    q.m_fLow = 9;
    q.m_fVolume = static_cast<float>(1000 + second * 10 + i % 100);
    q.m_fAmount = q.m_fVolume * q.m_fNewPrice * 100;
    for (int level = 0; level < 5; ++level) {
      q.m_fBuyPrice[level] = q.m_fNewPrice - 0.01f * (level + 1);
      q.m_fSellPrice[level] = q.m_fNewPrice + 0.01f * (level + 1);
      q.m_fBuyVolume[level] = q.m_fSellVolume[level] = 100;
    }
  }
  return batch;
}

void MergeOurs(benchmark::State& state) {
  const std::vector<int32_t>& ids = Market();
  static int second = 0;
  {
    std::vector<tag_REALTIME_STRUCT> first = Batch(ids, second++);
    CRealtimeMemoryDb::AddRecord(first, true);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<tag_REALTIME_STRUCT> batch = Batch(ids, second++);
    state.ResumeTiming();
    CRealtimeMemoryDb::AddRecord(batch, true);
    benchmark::DoNotOptimize(batch.data());
  }
  state.SetItemsProcessed(state.iterations() * kStocks);
}

void MergeReference(benchmark::State& state) {
  const std::vector<tag_REALTIME_STRUCT> batch = Batch(Market(), 0);
  for (auto _ : state) {
    std::vector<tag_REALTIME_STRUCT> copy;
    copy.reserve(batch.size());
    for (const tag_REALTIME_STRUCT& quote : batch) copy.push_back(quote);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * kStocks);
}

}  // namespace

BENCHMARK(MergeOurs)->Name("RealtimeBatch5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(MergeReference)->Name("RealtimeBatch5000/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
