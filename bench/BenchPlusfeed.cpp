// The extended-data client's reply decoding of a DDX page of 50 rows of 54 values, as the
// simulated server writes it.
// DdxPage: the text read into its rows, against a plain jsoncpp parse of the same text. The
// decoding should stay within 3 times the parse and well under 5 ms.
// DdxPacket: the whole way of the packet as it arrives (LZMA-packed): the CRC, unpacking,
// the text read into rows and the rows converted into the store's records, against the
// CRC, the unpacking and a plain jsoncpp parse. It should stay within 3 times that.
#include <json/reader.h>
#include <json/value.h>

#include <span>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "common/Crc32.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "net/extended/PacketFrame.h"
#include "net/extended/ReplyReaders.h"
#include "store/archive/Lzma.h"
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
