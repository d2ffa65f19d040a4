// The extended-data client's reply decoding: a DDX page of 50 rows of 54 values, as the
// simulated server writes it, read into its rows, against a plain jsoncpp parse of the same
// text. The decoding should stay within 3 times the parse and well under 5 ms.
//
// The simulated server's first ranking page on the default market (5,000 stocks, ten years
// of history), from a market just made, against the least that page needs: one walk of
// every stock's history to the data day with the market's own walk, in wall time from the
// market's making. The page should take no longer than that walk (its first walk is shared
// over a few threads) and answer within 2 s of start.
#include <json/reader.h>
#include <json/value.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "net/extended/ReplyReaders.h"
#include "platform/standins/simmarket/SimMarket.h"
#include "platform/standins/varnholt/VarnholtReplies.h"

namespace {

const std::string& DdxPageText() {
  static const std::string text = [] {
    simmarket::SimOptions options;
    options.stockCount = 60;
    options.historyDays = 300;
    options.roundsPerSecond = 0;
    simmarket::CSimMarket::Configure(options);
    varnholt::CVarnholtData data(simmarket::CSimMarket::Get());
    varnholt::tag_VARNHOLT_REQUEST_STRUCT request;
    request.SortCode = 8;
    request.Count = 50;
    return varnholt::ReplyDocument(data, 10130, request);
  }();
  return text;
}

void BM_DdxPage_ours(benchmark::State& state) {
  const std::string& text = DdxPageText();
  for (auto _ : state) {
    DDX_SORT_PAGE page = ReadDdxPage(text);
    if (page.second.size() != 50) state.SkipWithError("not 50 rows");
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_DdxPage_ours)->Name("DdxPage/ours")->Unit(benchmark::kMicrosecond);

void BM_DdxPage_reference(benchmark::State& state) {
  const std::string& text = DdxPageText();
  for (auto _ : state) {
    Json::Value root;
    Json::Reader reader;
    reader.parse(text.data(), text.data() + text.size(), root, false);
    benchmark::DoNotOptimize(root);
  }
}
BENCHMARK(BM_DdxPage_reference)->Name("DdxPage/reference")->Unit(benchmark::kMicrosecond);

simmarket::SimOptions DefaultMarket() {
  simmarket::SimOptions options;  // 5,000 stocks, 2,500 days of history
  options.sessionDate = 20260302;
  options.roundsPerSecond = 0;
  return options;
}

// Wall time from the market's making: the first build walks on a few threads.
template <class Work>
void TimeFromStart(benchmark::State& state, Work work) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    simmarket::CSimMarket market(DefaultMarket());
    if (!work(market)) state.SkipWithError("no page");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_FirstRankingPage_ours(benchmark::State& state) {
  TimeFromStart(state, [](const simmarket::CSimMarket& market) {
    varnholt::CVarnholtData data(market);
    int32_t following = 0;
    const std::vector<tag_DDX_INFO> page = data.DdxPage(0, false, 0, 35, following);
    benchmark::DoNotOptimize(page);
    return page.size() == 35;
  });
}
BENCHMARK(BM_FirstRankingPage_ours)
    ->Name("FirstRankingPage/ours")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_FirstRankingPage_reference(benchmark::State& state) {
  TimeFromStart(state, [](const simmarket::CSimMarket& market) {
    const int day = market.SessionDay() - 1;
    float sum = 0;
    for (int stock = 0; stock < static_cast<int>(market.Stocks().size()); ++stock) {
      if (market.Stocks()[static_cast<size_t>(stock)].index) continue;
      sum += market.Closes(stock, day - 60, day).back();
    }
    benchmark::DoNotOptimize(sum);
    return sum > 0;
  });
}
BENCHMARK(BM_FirstRankingPage_reference)
    ->Name("FirstRankingPage/reference")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

VT_BENCHMARK_MAIN();
