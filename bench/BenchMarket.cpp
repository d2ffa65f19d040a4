// The stock list on its hot paths: the keyboard search over 15,000 stocks per keystroke
// (a two-letter input; it should stay well under 1 ms), against a plain scan of the codes
// with std::u16string::find; and loading a downloaded list of 15,000 records with
// derivation (type, id, initials, limit, former names), against copying the records.
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "common/StockId.h"
#include "store/market/MarketMemoryDb.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"

namespace {

constexpr int kStocks = 15000;

// A GB2312 character of the pinyin-ordered zones, picked by a fixed sequence.
CXStringT Character(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  const int zone = 16 + static_cast<int>((seed >> 16) % 40);
  const int place = 1 + static_cast<int>((seed >> 8) % 89);
  const char bytes[3] = {static_cast<char>(0xA0 + zone), static_cast<char>(0xA0 + place), 0};
  CXStringT text;
  text.FromMultiByte(bytes);
  return text;
}

// A downloaded list: Shanghai and Shenzhen shares with four-character names, every tenth
// stock with a former name.
std::vector<tag_STOCK_MARKET_STRUCT> DownloadedList() {
  std::vector<tag_STOCK_MARKET_STRUCT> list;
  list.reserve(kStocks);
  uint32_t seed = 20240614;
  for (int i = 0; i < kStocks; ++i) {
    tag_STOCK_MARKET_STRUCT record;
    const bool shanghai = i % 2 == 0;
    record.MarketID.Market[0] = 'S';
    record.MarketID.Market[1] = shanghai ? 'H' : 'Z';
    record.MarketID.Index = static_cast<int16_t>(i / 2);
    const int number = (shanghai ? 600000 : 1) + i / 2;
    std::u16string code = std::u16string(6, u'0');
    for (int d = 5, n = number; d >= 0; --d, n /= 10) code[d] = static_cast<char16_t>(u'0' + n % 10);
    record.StockCode = CXStringT(code.data(), code.size());
    for (int c = 0; c < 4; ++c) record.StockName += Character(seed);
    list.push_back(record);
  }
  return list;
}

void FillFormerNames(const std::vector<tag_STOCK_MARKET_STRUCT>& derived) {
  CStockNameHistoryMemoryDb::Clear();
  uint32_t seed = 7;
  for (size_t i = 0; i < derived.size(); i += 10) {
    CXStringT former;
    for (int c = 0; c < 4; ++c) former += Character(seed);
    CStockNameHistoryMemoryDb::AddRecord(derived[i].StockID, CAdvDateTime(2001, 1, 1), former);
  }
}

// The store filled once for the search benchmarks.
void FillStore() {
  static const bool filled = [] {
    std::vector<tag_STOCK_MARKET_STRUCT> list = DownloadedList();
    std::vector<tag_STOCK_MARKET_STRUCT> derived = list;
    CMarketMemoryDb::AddRecords(derived, true);
    FillFormerNames(derived);
    CMarketMemoryDb::Clear();
    CMarketMemoryDb::AddRecords(list, true);
    return true;
  }();
  (void)filled;
}

void SearchOurs(benchmark::State& state) {
  FillStore();
  std::vector<tag_STOCK_KEY_INPUT_STRUCT> matches;
  for (auto _ : state) {
    CXStringT input = u"zg";
    CMarketMemoryDb::GetStockVectorFromInput(input, matches);
    benchmark::DoNotOptimize(matches.data());
  }
  state.counters["matches"] = static_cast<double>(matches.size());
}

// One find per stock over a plain vector of codes.
void SearchReference(benchmark::State& state) {
  std::vector<std::u16string> codes;
  for (const tag_STOCK_MARKET_STRUCT& record : DownloadedList()) codes.emplace_back(record.StockCode + u"SH");
  std::vector<const std::u16string*> found;
  for (auto _ : state) {
    const std::u16string input = u"ZG";
    found.clear();
    for (const std::u16string& code : codes) {
      if (code.find(input) != std::u16string::npos) found.push_back(&code);
    }
    benchmark::DoNotOptimize(found.data());
  }
}

void LoadOurs(benchmark::State& state) {
  const std::vector<tag_STOCK_MARKET_STRUCT> list = DownloadedList();
  {
    std::vector<tag_STOCK_MARKET_STRUCT> derived = list;
    CMarketMemoryDb::AddRecords(derived, true);
    FillFormerNames(derived);
  }
  for (auto _ : state) {
    state.PauseTiming();
    CMarketMemoryDb::Clear();
    std::vector<tag_STOCK_MARKET_STRUCT> records = list;
    state.ResumeTiming();
    CMarketMemoryDb::AddRecords(records, true);
  }
  state.SetItemsProcessed(state.iterations() * kStocks);
}

void LoadReference(benchmark::State& state) {
  const std::vector<tag_STOCK_MARKET_STRUCT> list = DownloadedList();
  for (auto _ : state) {
    std::vector<tag_STOCK_MARKET_STRUCT> copy;
    copy.reserve(list.size());
    for (const tag_STOCK_MARKET_STRUCT& record : list) copy.push_back(record);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * kStocks);
}

}  // namespace

BENCHMARK(SearchOurs)->Name("KeySearch15000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SearchReference)->Name("KeySearch15000/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadOurs)->Name("ListLoadDerived15000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadReference)->Name("ListLoadDerived15000/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
