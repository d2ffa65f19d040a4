// Outside bytes of the K-line files: the input is taken as the payload of a day or
// 5-minute file and of a tick file, decoded and fed into the K-line store as read back
// from file, then written as all three files of a stock (with a matching checksum) and
// read back through activation and the search cache. The tick and intraday series must
// keep their shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "common/Coding.h"
#include "common/Crc32.h"
#include "common/StockId.h"
#include "platform/core/Files.h"
#include "store/fuzz/FuzzSupport.h"
#include "store/klfile/KLFileDetail.h"
#include "store/klfile/StockDbKL.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/klstore/KLStoreDetail.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

int32_t g_stock = 0;
std::string g_home;

void Setup() {
  static const bool ready = [] {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    g_home = fuzz_support::MakeProgramFolder({"Data/Day", "Data/Min5", "Data/Pankou"});

    std::vector<tag_STOCK_MARKET_STRUCT> list(2);
    const char16_t* codes[] = {u"600000", u"1A0001"};
    for (int i = 0; i < 2; ++i) {
      list[i].MarketID.Market[0] = 'S';
      list[i].MarketID.Market[1] = 'H';
      list[i].MarketID.Index = static_cast<int16_t>(i);
      list[i].StockCode = codes[i];
      list[i].StockName = u"名称";
    }
    CMarketMemoryDb::AddRecords(list, true);
    g_stock = CalcStockId(u"600000SH");
    // The quote day, so that tick files of 2024-06-14 are taken.
    tag_REALTIME_STRUCT quote;
    quote.m_StockID = g_stock;
    quote.m_Time = CAdvDateTime(2024, 6, 14, 10, 0, 0);
    quote.m_fLastClose = quote.m_fOpen = quote.m_fLow = 10;
    quote.m_fHigh = quote.m_fNewPrice = 10.2f;
    quote.m_fVolume = 1000;
    std::vector<tag_REALTIME_STRUCT> batch = {quote};
    CRealtimeMemoryDb::AddRecord(batch, true);
    return true;
  }();
  (void)ready;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// One extension per tick and per intraday position; the grid within its positions.
void CheckStock(int32_t stockId) {
  const CKLMemoryDb::SeriesPtr ticks = CKLMemoryDb::GetKlData(stockId, KLINE_TYPE_PK);
  const CKLMemoryDb::SeriesPtr grid = CKLMemoryDb::GetKlData(stockId, KLINE_TYPE_FENSHI);
  auto lock = CKLMemoryDb::ReadLock();
  Check(ticks->m_BaseVector.size() == ticks->m_ExtVector.size());
  Check(grid->m_BaseVector.size() == grid->m_ExtVector.size());
  Check(grid->m_BaseVector.size() <= 287);
}

// Each file is made anew: truncating one that holds data and writing it again makes ext4
// start writing it back at close (its guard for files replaced by truncation), which cost
// more than everything else an input does.
void WriteFramed(const std::string& path, const uint8_t* data, size_t size) {
  uint8_t crc[4];
  EncodeFixed32(crc, CCrc32::Of(data, size));
  std::filesystem::remove(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(crc), 4);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

tag_REALTIME_STRUCT QuoteAt(int64_t seconds) {
  tag_REALTIME_STRUCT quote;
  quote.m_StockID = g_stock;
  quote.m_Time = CAdvDateTime(seconds);
  quote.m_fLastClose = quote.m_fOpen = quote.m_fLow = 10;
  quote.m_fHigh = quote.m_fNewPrice = 10.5f;
  quote.m_fVolume = 5000;
  return quote;
}

void FeedDecoded(const uint8_t* data, size_t size) {
  CByteArchive payload;
  payload.Assign(data, static_cast<uint32_t>(size));
  tag_KLINE_STRUCT::BaseVector bars;
  if (klfile_detail::ReadBarsPayload(payload, bars)) {
    tag_KLINE_STRUCT::BaseVector copy = bars;
    CStockDbKL::MergeDayBars(bars, copy);
    CKLMemoryDb::UpdateKLineDays(g_stock, bars, true);
    CKLMemoryDb::UpdateKLineMins(g_stock, bars, true);
    std::vector<tag_POWER_RECORD_STRUCT> events(1);
    events[0].Date = CAdvDateTime(2024, 6, 12);
    events[0].Dividend = 0.5f;
    CKLMemoryDb::UpdatePower(g_stock, events, true);
    CKLMemoryDb::UsedPowerChanged(g_stock, true);
  }
  payload.Assign(data, static_cast<uint32_t>(size));
  tag_KLINE_STRUCT ticks;
  if (klfile_detail::ReadPKPayload(payload, ticks)) {
    tag_KLINE_STRUCT delivered = ticks;
    CStockDbKL::MergeLoadedPK(g_stock, ticks);
    CKLMemoryDb::UpdatePK(g_stock, delivered, false);
    // Quotes after the last tick, and at its time.
    int64_t last = CAdvDateTime(2024, 6, 14, 9, 30, 0).GetTime();
    if (!delivered.m_BaseVector.empty()) last = delivered.m_BaseVector.back().m_Time.GetTime();
    if (last < INT64_MAX - 120) {
      CKLMemoryDb::UpdateRealtime(g_stock, QuoteAt(last));
      CKLMemoryDb::UpdateRealtime(g_stock, QuoteAt(last + 61));
    }
    CKLMemoryDb::UsedJhjjChanged(g_stock, !CKFruZidido::GetIsUseJhjj());
  }
  CheckStock(g_stock);
}

void LoadFiles(const uint8_t* data, size_t size) {
  const std::string id = std::to_string(g_stock);
  const std::string paths[] = {g_home + "/Data/Day/" + id + ".day", g_home + "/Data/Min5/" + id + ".min",
                               g_home + "/Data/Pankou/" + id + ".pk"};
  for (const std::string& path : paths) WriteFramed(path, data, size);
  CKLMemoryDb::SetActived(g_stock);
  CheckStock(g_stock);
  for (int type = 0; type < kKLineTypeCount; ++type) CKLMemoryDb::GetKLDataForSearch(g_stock, type, type % 2 == 0);
  CKLMemoryDb::ClearSearchData(g_stock);
  // The next input starts without them: its first activation reads no files of this one.
  for (const std::string& path : paths) std::filesystem::remove(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  Setup();
  CKLMemoryDb::SetActived(g_stock);
  FeedDecoded(data, size);
  klstore_detail::ResetForTests();
  LoadFiles(data, size);
  klstore_detail::ResetForTests();
  CKFruZidido::SetIsUseJhjj(true);
  return 0;
}
