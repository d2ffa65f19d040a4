// The extended-data client's reply decoding of a DDX page of 50 rows of 54 values, as the
// simulated server writes it.
// DdxPage: the text read into its rows, against a plain jsoncpp parse of the same text. The
// decoding should stay within 3 times the parse and well under 5 ms.
// DdxPacket: the whole way of the packet as it arrives (LZMA-packed): the CRC, unpacking,
// the text read into rows and the rows converted into the store's records, against the
// CRC, the unpacking and a plain jsoncpp parse. It should stay within 3 times that.
//
// The simulated server's first ranking page on the default market (5,000 stocks, ten years
// of history), from a market just made, against the least that page needs: one walk of
// every stock's history to the data day with the market's own walk, in wall time from the
// market's making. The page should take no longer than that walk (its first walk is shared
// over a few threads) and answer within 2 s of start.
#include <json/reader.h>
#include <json/value.h>

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "common/Crc32.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "net/extended/PacketFrame.h"
#include "net/extended/ReplyReaders.h"
#include "store/archive/Lzma.h"
#include "standins/simmarket/SimMarket.h"
#include "standins/varnholt/VarnholtReplies.h"

namespace {

const std::string& DdxPageText() {
  static const std::string text = [] {
    simmarket::SimOptions options;
    options.stockCount = 60;
    options.historyDays = 300;
    options.roundsPerSecond = 0;
    simmarket::CSimMarket::Configure(options);
    simmarket_test::ListSimulatedStocks();  // the rows convert for listed stocks only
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

// The page as it comes over the wire: its header and its packed body.
struct WirePage {
  tag_PACKET_HEAD_STRUCT head;
  std::vector<uint8_t> body;
};

const WirePage& DdxPagePacket() {
  static const WirePage wire = [] {
    CDbArchive text;
    PushNarrowText(text, DdxPageText());
    CDbArchive packet;
    BuildPacket(packet, EXTEND_MSG_DDX_SORT, text);
    WirePage page;
    ParsePacketHead(std::span<const uint8_t>(packet.Data(), kPacketHeadSize), page.head);
    page.body.assign(packet.Data() + kPacketHeadSize, packet.Data() + packet.Size());
    return page;
  }();
  return wire;
}

void BM_DdxPacket_ours(benchmark::State& state) {
  const WirePage& wire = DdxPagePacket();
  if (wire.head.IsPacked != 1) state.SkipWithError("the page went unpacked");
  for (auto _ : state) {
    CDbArchive body;
    std::string text;
    if (!VerifyAndUnpackBody(wire.head, wire.body.data(), body) || !PopNarrowText(body, text)) {
      state.SkipWithError("the packet did not read");
    }
    const DDX_SORT_PAGE page = ReadDdxPage(text, 50);
    const std::vector<tag_DDX_INFO> records = ConvertDdxRows(page.second);
    if (records.size() != 50) state.SkipWithError("not 50 records");
    benchmark::DoNotOptimize(records.data());
  }
}
BENCHMARK(BM_DdxPacket_ours)->Name("DdxPacket/ours")->Unit(benchmark::kMicrosecond);

void BM_DdxPacket_reference(benchmark::State& state) {
  const WirePage& wire = DdxPagePacket();
  const uint32_t sent = static_cast<uint32_t>(wire.head.BodyLength) - 4;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CCrc32::Of(wire.body.data(), sent));
    CByteArchive body;
    body.Assign(wire.body.data(), sent);
    UnpackLzma(body, wire.head.LzmaProps, static_cast<uint32_t>(wire.head.RawLength));
    Json::Value root;
    Json::Reader reader;
    reader.parse(reinterpret_cast<const char*>(body.Data()), reinterpret_cast<const char*>(body.Data()) + body.Size(),
                 root, false);
    benchmark::DoNotOptimize(root);
  }
}
BENCHMARK(BM_DdxPacket_reference)->Name("DdxPacket/reference")->Unit(benchmark::kMicrosecond);

}  // namespace

VT_BENCHMARK_MAIN();
