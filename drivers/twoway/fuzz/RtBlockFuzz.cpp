// Fuzz target of the RT packet decoder: the first two bytes choose the data type and the
// next four the header's count; the rest is the packet's records, with its exact length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/RtRecords.h"
#include "drivers/twoway/RtDecoder.h"
#include "platform/standins/simmarket/SimMarket.h"
#include "store/fuzz/FuzzSupport.h"

namespace {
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
