// The extended-data client's reply decoding: a DDX page of 50 rows of 54 values, as the
// simulated server writes it, read into its rows, against a plain jsoncpp parse of the same
// text. The decoding should stay within 3 times the parse and well under 5 ms.
#include <json/reader.h>
#include <json/value.h>

#include <string>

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

}  // namespace

VT_BENCHMARK_MAIN();
