#include "drivers/twoway/RtDecoder.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/Coding.h"
#include "common/RtRecords.h"
#include "common/StockId.h"
#include "common/XString.h"
#include "drivers/twoway/TwinfeedSink.h"
#include "platform/core/Encoding.h"
#include "standins/quotewire/TDXSocket.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"

namespace twinfeed {
namespace {

constexpr size_t kReportSize = sizeof(RT_REPORT_RECORD);    // 158
constexpr size_t kPankouHeadSize = sizeof(RT_PANKOU_HEAD);  // 28
constexpr size_t kMinuteSize = sizeof(RT_PANKOU_MINUTE);    // 108
constexpr size_t kHistorySize = sizeof(RT_HISTORY_ITEM);    // 32

bool NearZero(float value) { return std::fabs(value) < 0.000001f; }

// A damaged packet may carry NaN or infinite prices and volumes; no store or chart takes
// one, so such records, minutes and bars are skipped.
bool AllFinite(std::initializer_list<float> values) {
  for (float value : values) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

// Stock codes are six ASCII letters or digits ("600000", the index code "1A0001").
bool IsStockCode(std::string_view code) {
  if (code.size() != 6) return false;
  for (char c : code) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

bool IsMarket(std::string_view letters) { return letters == "SH" || letters == "SZ"; }

// Little-endian reads of fields whose place the caller has checked.
float FloatAt(const uint8_t* p) {
  float value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}
int32_t IntAt(const uint8_t* p) { return static_cast<int32_t>(DecodeFixed32(p)); }

// The bytes of a text field up to its first NUL, never beyond its width.
std::string_view TextAt(const uint8_t* p, size_t width) {
  const void* nul = std::memchr(p, 0, width);
  return {reinterpret_cast<const char*>(p), nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : width};
}

// A text field widened from the multi-byte code page; false when it is not valid GBK.
bool WideTextAt(const uint8_t* p, size_t width, CXStringT& text) {
  std::u16string wide;
  if (!GbkToUtf16(TextAt(p, width), wide)) return false;
  text.assign(wide.data(), wide.size());
  return true;
}

// The stock of a record from its market letters and code field. `known` is false unless
// the code is a stock code and the letters a market's: a damaged record must not list a
// stock, nor reach a listed one under another id.
struct StockRef {
  bool known = false;
  int32_t stockId = 0;
  CXStringT code;  // without market letters
  char letters[2] = {0, 0};
};

StockRef FindStock(const uint8_t* letters, const uint8_t* code, size_t codeWidth) {
  StockRef ref;
  const std::string_view marketText = TextAt(letters, 2);
  std::memcpy(ref.letters, letters, 2);
  const std::string_view codeText = TextAt(code, codeWidth);
  if (!IsStockCode(codeText) || !IsMarket(marketText)) return ref;
  ref.code.assign(codeText.begin(), codeText.end());
  CXStringT full = ref.code;
  for (char letter : marketText) full += static_cast<char16_t>(static_cast<uint8_t>(letter));
  ref.stockId = CalcStockId(full);
  ref.known = true;
  return ref;
}

CMarketMemoryDb::RecordPtr MarketOf(const StockRef& ref) {
  return ref.known ? CMarketMemoryDb::GetMarketFromStockID(ref.stockId) : nullptr;
}

// Adds a stock the list does not hold, or renames one whose report carries another name.
// A known stock keeps its market key and record, so a rename never adds a second record.
void AddOrRename(const StockRef& ref, const CXStringT& name, bool nameValid, float lastClose) {
  if (!ref.known || ref.code.empty()) return;
  tag_STOCK_MARKET_STRUCT record;
  bool found = false;
  CMarketMemoryDb::RecordPtr stored = CMarketMemoryDb::GetMarketFromStockID(ref.stockId);
  if (stored != nullptr) {
    auto lock = CMarketMemoryDb::ReadLock();
    if (!nameValid || stored->StockName == name) return;
    record = *stored;
    found = true;
  }
  if (found) {
    CXStringT bare = record.StockCode;
    GetBareStockCode(record.StockCode, bare);
    record.StockCode = bare;
  } else {
    record.MarketID.Market[0] = ref.letters[0];
    record.MarketID.Market[1] = ref.letters[1];
    // The next index after the greatest key may be taken in this market when the greatest
    // key is of the other one; a taken key would remove that stock (and the quotes of this
    // message that link to it), so the next free index is used.
    int32_t index = CMarketMemoryDb::GetMaxMarketIndex() + 1;
    for (;; ++index) {
      if (index > INT16_MAX) return;
      record.MarketID.Index = static_cast<int16_t>(index);
      if (!CMarketMemoryDb::ExistMarketId(record.MarketID)) break;
    }
    record.StockCode = ref.code;
  }
  record.StockName = nameValid ? name : CXStringT();
  record.PreClose = lastClose;
  CMarketMemoryDb::AddRecord(record, true);
}

// What the record at one place of the last report packet named: its letters, code and
// name bytes, the stock they gave and the stock list's version then.
constexpr size_t kIdentOffset = 6;
constexpr size_t kIdentSize = 44;  // market letters, code and name
struct RecentRecord {
  uint64_t version = UINT64_MAX;  // never a version: the first lookup is always made
  CMarketMemoryDb::RecordPtr market = nullptr;
  int32_t stockId = 0;
  uint8_t ident[kIdentSize] = {};
};

void DecodeReports(int32_t count, const uint8_t* data) {
  const size_t step = DecodeFixed16(data);
  // Per thread: the feed thread and the request workers decode at the same time.
  thread_local std::vector<RecentRecord> recentRecords;
  if (recentRecords.size() < static_cast<size_t>(count)) recentRecords.resize(static_cast<size_t>(count));
  std::vector<tag_REALTIME_STRUCT> quotes;
  quotes.reserve(static_cast<size_t>(count));
  const int32_t compositeId = CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_1A0001SH);
  const int32_t shareAId = CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_1A0002SH);
  const int32_t shareBId = CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_1A0003SH);
  long composite = -1, shareA = -1, shareB = -1;
  auto sumIndexes = [&](const tag_REALTIME_STRUCT& a, const tag_REALTIME_STRUCT& b) {
    quotes[composite].m_fVolume = a.m_fVolume + b.m_fVolume;
    quotes[composite].m_fAmount = a.m_fAmount + b.m_fAmount;
  };

  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* r = data + static_cast<size_t>(i) * step;
    bool finite = true;
    for (size_t offset = 50; offset + 4 <= kReportSize; offset += 4) finite = finite && std::isfinite(FloatAt(r + offset));
    if (!finite) continue;
    const float lastClose = FloatAt(r + 50);
    // The driver sends the same stocks in the same order packet after packet: a record
    // whose letters, code and name are those of the record at its place last time, while
    // the stock list has not changed, names the same stock with nothing to add or rename.
    RecentRecord& recent = recentRecords[static_cast<size_t>(i)];
    if (recent.version != CMarketMemoryDb::Version() || std::memcmp(recent.ident, r + kIdentOffset, kIdentSize) != 0) {
      const StockRef ref = FindStock(r + 6, r + 8, 10);
      CXStringT name;
      const bool nameValid = WideTextAt(r + 18, 32, name);
      AddOrRename(ref, name, nameValid, lastClose);
      // Read before the lookup: a change after it moves the version on, so the answer
      // is looked up again next time.
      recent.version = CMarketMemoryDb::Version();
      recent.market = MarketOf(ref);
      recent.stockId = ref.stockId;
      std::memcpy(recent.ident, r + kIdentOffset, kIdentSize);
    }
    const CMarketMemoryDb::RecordPtr market = recent.market;
    if (market == nullptr) continue;

    // Built in its place in the vector: the record is large, and most are kept.
    tag_REALTIME_STRUCT& quote = quotes.emplace_back();
    quote.m_pMarket = market;
    quote.m_StockID = recent.stockId;
    quote.m_Time = CAdvDateTime(static_cast<int64_t>(IntAt(r + 2)));
    quote.m_fLastClose = lastClose;
    quote.m_fOpen = FloatAt(r + 54);
    quote.m_fHigh = FloatAt(r + 58);
    quote.m_fLow = FloatAt(r + 62);
    quote.m_fNewPrice = FloatAt(r + 66);
    quote.m_fVolume = FloatAt(r + 70);
    quote.m_fAmount = FloatAt(r + 74);
    for (int k = 0; k < 3; ++k) {
      quote.m_fBuyPrice[k] = FloatAt(r + 78 + 4 * k);
      quote.m_fBuyVolume[k] = FloatAt(r + 90 + 4 * k);
      quote.m_fSellPrice[k] = FloatAt(r + 102 + 4 * k);
      quote.m_fSellVolume[k] = FloatAt(r + 114 + 4 * k);
    }
    for (int k = 0; k < 2; ++k) {
      quote.m_fBuyPrice[3 + k] = FloatAt(r + 126 + 16 * k);
      quote.m_fBuyVolume[3 + k] = FloatAt(r + 130 + 16 * k);
      quote.m_fSellPrice[3 + k] = FloatAt(r + 134 + 16 * k);
      quote.m_fSellVolume[3 + k] = FloatAt(r + 138 + 16 * k);
    }

    if (NearZero(quote.m_fNewPrice)) {
      quote.m_fNewPrice = !NearZero(quote.m_fBuyPrice[0]) ? quote.m_fBuyPrice[0] : quote.m_fLastClose;
      if (NearZero(quote.m_fHigh) || quote.m_fHigh < quote.m_fNewPrice) quote.m_fHigh = quote.m_fNewPrice;
      if (NearZero(quote.m_fLow) || quote.m_fLow > quote.m_fNewPrice) quote.m_fLow = quote.m_fNewPrice;
      if (NearZero(quote.m_fOpen)) quote.m_fOpen = quote.m_fLastClose;
    }
    if (NearZero(quote.m_fVolume)) quote.m_fVolume = quote.m_fBuyVolume[0];
    if (quote.m_fNewPrice <= 0 || quote.m_fLastClose <= 0) {
      quotes.pop_back();
      continue;
    }
    if (quote.m_fHigh == 0 || quote.m_fLow == 0) quote.m_fHigh = quote.m_fLow = quote.m_fNewPrice;
    if (quote.m_fOpen == 0) quote.m_fOpen = quote.m_fNewPrice;

    const long position = static_cast<long>(quotes.size()) - 1;
    if (quote.m_StockID == compositeId) composite = position;
    if (quote.m_StockID == shareAId) shareA = position;
    if (quote.m_StockID == shareBId) shareB = position;
    if (composite >= 0 && shareA >= 0 && shareB >= 0) sumIndexes(quotes[shareA], quotes[shareB]);
  }

  if (composite >= 0 && (shareA < 0 || shareB < 0)) {
    // The message lacks one of the two: the stored quote stands in for it.
    CRealtimeMemoryDb::RecordPtr storedA = shareA < 0 ? CRealtimeMemoryDb::GetUserfulStockRealTime(USERFUL_STOCK_1A0002SH) : nullptr;
    CRealtimeMemoryDb::RecordPtr storedB = shareB < 0 ? CRealtimeMemoryDb::GetUserfulStockRealTime(USERFUL_STOCK_1A0003SH) : nullptr;
    tag_REALTIME_STRUCT a, b;
    bool atHand = true;
    {
      auto lock = CRealtimeMemoryDb::ReadLock();
      // Only a stored quote of the composite's own day is at hand: one that never had a
      // quote (its time unset) would wipe the composite's own volume, and one of an earlier
      // day would give the new day's first minute the whole of that day's volume.
      const CAdvDateTime day = quotes[composite].m_Time;
      auto take = [&](long position, CRealtimeMemoryDb::RecordPtr stored, tag_REALTIME_STRUCT& out) {
        if (position >= 0) out = quotes[position];
        else if (stored != nullptr && stored->m_Time.IsSameDay(day)) out = *stored;
        else atHand = false;
      };
      take(shareA, storedA, a);
      take(shareB, storedB, b);
    }
    if (atHand) sumIndexes(a, b);
  }

  if (!quotes.empty()) TwinfeedSink().UpdateRealTime(quotes);
}

void DecodeMinutes(int32_t count, const uint8_t* data) {
  const StockRef ref = FindStock(data, data + 2, 10);
  const CMarketMemoryDb::RecordPtr market = MarketOf(ref);
  if (market == nullptr) return;
  int32_t avgMinuteVolume = 0;
  {
    auto lock = CMarketMemoryDb::ReadLock();
    avgMinuteVolume = market->AvgMinuteVolume;
  }
  const float headLastClose = FloatAt(data + 16);
  const float headOpen = FloatAt(data + 20);
  if (!AllFinite({headLastClose, headOpen})) return;

  tag_KLINE_STRUCT series;
  series.m_BaseVector.reserve(static_cast<size_t>(count));
  series.m_ExtVector.reserve(static_cast<size_t>(count));
  float previousPrice = 0, previousVolume = 0, previousAmount = 0;
  bool first = true;  // the first minute read (a skipped one is not read)
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t* m = data + kPankouHeadSize + static_cast<size_t>(k) * kMinuteSize;
    const float price = FloatAt(m + 12);
    const float totalVolume = FloatAt(m + 16);
    const float totalAmount = FloatAt(m + 20);
    if (!AllFinite({price, totalVolume, totalAmount, FloatAt(m + 28), FloatAt(m + 48)})) continue;
    tag_KLINE_STRUCT::KLBaseType bar;
    bar.m_Time = CAdvDateTime(static_cast<int64_t>(IntAt(m)));
    if (first) {
      bar.m_fOpen = count > 20 ? headOpen : price;
      bar.m_fVolume = totalVolume;
      bar.m_fAmount = totalAmount;
    } else {
      bar.m_fOpen = previousPrice;
      bar.m_fVolume = std::max(totalVolume - previousVolume, 0.0f);
      bar.m_fAmount = std::max(totalAmount - previousAmount, 0.0f);
    }
    bar.m_fClose = price;
    bar.m_fHigh = std::max(bar.m_fOpen, bar.m_fClose);
    bar.m_fLow = std::min(bar.m_fOpen, bar.m_fClose);
    bar.m_fLastClose = headLastClose;
    bar.m_fTotalVolume = totalVolume;
    bar.m_fTotalAmount = totalAmount;
    const float comparedTo = first ? price : previousPrice;
    first = false;
    previousPrice = price;
    previousVolume = totalVolume;
    previousAmount = totalAmount;

    if (NearZero(bar.m_fClose)) bar.m_fClose = !NearZero(FloatAt(m + 28)) ? FloatAt(m + 28) : headLastClose;
    if (NearZero(bar.m_fVolume)) bar.m_fVolume = FloatAt(m + 48);
    if (bar.m_fClose <= 0 || headLastClose <= 0) continue;

    tag_KLINE_STRUCT::ExtKLType extension;
    extension.m_fExt[2] = bar.m_fVolume;
    extension.m_nTradeSide = price > comparedTo ? 1 : price < comparedTo ? 0 : 2;
    const int32_t position = CKFruZidido::TimeToPos(bar.m_Time);
    if (avgMinuteVolume > 0 && position > 0) {
      extension.m_fExt[5] = totalVolume / (static_cast<float>(position) * static_cast<float>(avgMinuteVolume));
    }
    series.m_BaseVector.push_back(bar);
    series.m_ExtVector.push_back(extension);
  }

  if (!CMarketMemoryDb::ExistStockId(ref.stockId) || series.m_BaseVector.empty()) return;
  tag_KLINE_STRUCT withAuction;
  if (CTDXSocket::AskJHJJ(ref.stockId, withAuction) &&
      withAuction.m_BaseVector.size() == withAuction.m_ExtVector.size()) {
    withAuction.m_BaseVector.insert(withAuction.m_BaseVector.end(), series.m_BaseVector.begin(),
                                    series.m_BaseVector.end());
    withAuction.m_ExtVector.insert(withAuction.m_ExtVector.end(), series.m_ExtVector.begin(),
                                   series.m_ExtVector.end());
    TwinfeedSink().UpdatePK(ref.stockId, withAuction);
  } else {
    TwinfeedSink().UpdatePK(ref.stockId, series);
  }
}

void DecodeHistory(bool days, int32_t count, const uint8_t* data) {
  tag_KLINE_STRUCT::BaseVector bars;
  StockRef stock;
  bool haveStock = false;
  bool firstBar = true;
  float previousClose = 0;
  auto hand = [&](tag_KLINE_STRUCT::BaseVector& gathered) {
    if (days) TwinfeedSink().UpdateKLDays(stock.stockId, gathered);
    else TwinfeedSink().UpdateKLMins(stock.stockId, gathered);
  };
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* item = data + static_cast<size_t>(i) * kHistorySize;
    if (IntAt(item) == RT_STOCK_UNIT_MARKER) {
      if (haveStock && MarketOf(stock) != nullptr && !bars.empty()) hand(bars);
      bars.clear();
      stock = FindStock(item + 4, item + 6, 10);
      haveStock = true;
      firstBar = true;
      continue;
    }
    tag_KLINE_STRUCT::KLBaseType bar;
    bar.m_Time = CAdvDateTime(static_cast<int64_t>(IntAt(item)));
    bar.m_fOpen = FloatAt(item + 4);
    bar.m_fHigh = FloatAt(item + 8);
    bar.m_fLow = FloatAt(item + 12);
    bar.m_fClose = FloatAt(item + 16);
    bar.m_fVolume = FloatAt(item + 20);
    bar.m_fAmount = FloatAt(item + 24);
    if (!AllFinite({bar.m_fOpen, bar.m_fHigh, bar.m_fLow, bar.m_fClose, bar.m_fVolume, bar.m_fAmount})) continue;
    bar.m_fLastClose = firstBar ? bar.m_fOpen : previousClose;
    previousClose = bar.m_fClose;
    firstBar = false;
    // Bars before the first stock item belong to no stock.
    if (haveStock) bars.push_back(bar);
  }
  if (haveStock && stock.known && CMarketMemoryDb::ExistStockId(stock.stockId) && !bars.empty()) hand(bars);
}

}  // namespace

bool DecodeRtData(int dataType, int32_t count, const uint8_t* data, size_t bytes) {
  if (data == nullptr) bytes = 0;
  switch (dataType) {
    case RT_DATA_LOGINED:
      TwinfeedSink().UpdateMarketServerLogined();
      return true;
    case RT_DATA_REPORT: {
      if (count <= 0) return count == 0;
      if (bytes < 2) return false;
      const size_t step = DecodeFixed16(data);
      if (step < kReportSize || static_cast<uint64_t>(count) > bytes / step) return false;
      DecodeReports(count, data);
      return true;
    }
    case RT_DATA_PANKOU:
      if (bytes < kPankouHeadSize || count < 0) return false;
      if (static_cast<uint64_t>(count) > (bytes - kPankouHeadSize) / kMinuteSize) return false;
      DecodeMinutes(count, data);
      return true;
    case RT_DATA_KLINE_5MIN:
    case RT_DATA_KLINE_DAY:
      if (count < 0 || static_cast<uint64_t>(count) > bytes / kHistorySize) return false;
      DecodeHistory(dataType == RT_DATA_KLINE_DAY, count, data);
      return true;
    default:
      return false;
  }
}

}  // namespace twinfeed
