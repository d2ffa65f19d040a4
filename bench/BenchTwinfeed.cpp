// One RT report packet of 5,000 quotes decoded and stored by the default quote driver:
// every record checked and read, the stock list looked up (and filled on the first
// packet), the quotes merged into the real-time store and offered to the K-line store;
// against copying the packet's bytes.
#include <cstring>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "common/RtRecords.h"
#include "drivers/twoway/RtDecoder.h"
#include "standins/simmarket/SimMarket.h"

namespace {

using simmarket::CSimMarket;

constexpr int kStocks = 5000;

CSimMarket& Market() {
  static CSimMarket& market = [] () -> CSimMarket& {
    simmarket::SimOptions options;
    options.stockCount = kStocks - CSimMarket::kIndexCount;  // the packet holds every security
    options.sessionDate = 20260302;
    options.roundsPerSecond = 0;
    CSimMarket::Configure(options);
    return CSimMarket::Get();
  }();
  return market;
}

// The packet of one session minute, as the RT driver builds it.
std::vector<uint8_t> Packet(int minute) {
  CSimMarket& market = Market();
  const int day = market.SessionDay() + minute / CSimMarket::kMinutesPerDay;
  minute %= CSimMarket::kMinutesPerDay;
  std::vector<uint8_t> bytes(market.Stocks().size() * sizeof(RT_REPORT_RECORD));
  for (size_t stock = 0; stock < market.Stocks().size(); ++stock) {
    const RT_REPORT_RECORD r = market.ReportRecord(static_cast<int>(stock), day, minute);
    std::memcpy(bytes.data() + stock * sizeof(r), &r, sizeof(r));
  }
  return bytes;
}

void DecodeOurs(benchmark::State& state) {
  static int minute = 0;
  {
    const std::vector<uint8_t> first = Packet(minute++);  // lists the stocks
    twinfeed::DecodeRtData(RT_DATA_REPORT, kStocks, first.data(), first.size());
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<uint8_t> packet = Packet(minute++);
    state.ResumeTiming();
    twinfeed::DecodeRtData(RT_DATA_REPORT, kStocks, packet.data(), packet.size());
  }
  state.SetItemsProcessed(state.iterations() * kStocks);
}

void DecodeReference(benchmark::State& state) {
  const std::vector<uint8_t> packet = Packet(0);
  std::vector<uint8_t> copy(packet.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), packet.data(), packet.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kStocks);
}

}  // namespace

BENCHMARK(DecodeOurs)->Name("RtReports5000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeReference)->Name("RtReports5000/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
