// Fuzz target of the RT packet decoder: the first two bytes choose the data type and the
// next four the header's count; the rest is the packet's records, with its exact length.
// Whatever the decoder hands on is checked to hold finite prices, volumes and amounts
// before it is stored.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "common/RtRecords.h"
#include "drivers/twoway/RtDecoder.h"
#include "drivers/twoway/TwinfeedSink.h"
#include "standins/simmarket/SimMarket.h"
#include "store/fuzz/FuzzSupport.h"

namespace {

void RequireFinite(std::initializer_list<float> values) {
  for (float value : values) {
    if (!std::isfinite(value)) std::abort();
  }
}

void RequireFinite(const tag_KLINE_STRUCT::BaseVector& bars) {
  for (const auto& bar : bars) {
    RequireFinite({bar.m_fOpen, bar.m_fHigh, bar.m_fLow, bar.m_fClose, bar.m_fVolume, bar.m_fAmount,
                   bar.m_fLastClose});
  }
}

// The default sink, after a check of what it is given.
class CheckingSink : public CTwinfeedSink {
 public:
  void UpdateRealTime(std::vector<tag_REALTIME_STRUCT>& quotes) override {
    for (const tag_REALTIME_STRUCT& q : quotes) {
      RequireFinite({q.m_fLastClose, q.m_fOpen, q.m_fHigh, q.m_fLow, q.m_fNewPrice, q.m_fVolume, q.m_fAmount});
      for (int k = 0; k < 5; ++k) {
        RequireFinite({q.m_fBuyPrice[k], q.m_fBuyVolume[k], q.m_fSellPrice[k], q.m_fSellVolume[k]});
      }
    }
    CTwinfeedSink::UpdateRealTime(quotes);
  }
  bool UpdatePK(int32_t stockId, tag_KLINE_STRUCT& series) override {
    RequireFinite(series.m_BaseVector);
    return CTwinfeedSink::UpdatePK(stockId, series);
  }
  bool UpdateKLDays(int32_t stockId, tag_KLINE_STRUCT::BaseVector& bars) override {
    RequireFinite(bars);
    return CTwinfeedSink::UpdateKLDays(stockId, bars);
  }
  bool UpdateKLMins(int32_t stockId, tag_KLINE_STRUCT::BaseVector& bars) override {
    RequireFinite(bars);
    return CTwinfeedSink::UpdateKLMins(stockId, bars);
  }
};

CheckingSink g_sink;

const uint16_t kTypes[] = {RT_DATA_LOGINED, RT_DATA_REPORT, RT_DATA_PANKOU, RT_DATA_KLINE_5MIN, RT_DATA_KLINE_DAY,
                           RT_DATA_KLINE_EXTRA};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::MakeProgramFolder({"Data", "Data/Day", "Data/Min5", "Data/Pankou"});
  fuzz_support::AnswerMessageBoxesAtOnce();
  fuzz_support::AddSmallStockList(100);
  // The call-auction requests of intraday packets go to a small simulated market.
  simmarket::SimOptions options;
  options.stockCount = 20;
  options.historyDays = 30;
  options.roundsPerSecond = 0;
  simmarket::CSimMarket::Configure(options);
  SetTwinfeedSink(&g_sink);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const int type = kTypes[data[0] % (sizeof(kTypes) / sizeof(kTypes[0]))];
  int32_t count;
  std::memcpy(&count, data + 2, sizeof(count));
  // A copy of exactly the record bytes, so that any read beyond them is caught.
  std::vector<uint8_t> records(data + 6, data + size);
  twinfeed::DecodeRtData(type, count, records.empty() ? nullptr : records.data(), records.size());
  return 0;
}
