// The payloads of Market.Dat, NameHisory.Dat, Finance.Dat and Power.Dat are outside
// bytes. Each is read as its record vector: the read must stay inside the buffer, what
// reads must write an image that reads back to the same image, and the stock list and
// former names that read go through the stores (derivation rules, former names, search).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "store/archive/ByteArchive.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/flatfile/DatFile.h"
#include "store/market/MarketMemoryDb.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/power/PowerMemoryDb.h"

namespace {

template <class T>
CByteArchive ImageOf(const T& object) {
  CByteArchive ar;
  ar.SetStoring(true);
  ar.Write(object);
  return ar;
}

bool SameBytes(const CByteArchive& a, const CByteArchive& b) {
  return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

template <class T>
bool ReadAndRewrite(const uint8_t* data, size_t size, std::vector<T>& records) {
  CByteArchive payload;
  payload.Assign(data, static_cast<uint32_t>(size));
  if (!ReadDatPayload(payload, records)) return false;
  CByteArchive image = ImageOf(records);
  CByteArchive copy;
  copy.Assign(image.Data(), image.Size());
  std::vector<T> again;
  if (!ReadDatPayload(copy, again)) std::abort();
  if (!SameBytes(ImageOf(again), image)) std::abort();
  return true;
}

// The input's first bytes as a search text.
CXStringT SearchText(const uint8_t* data, size_t size) {
  CXStringT text;
  for (size_t i = 0; i + 1 < size && text.size() < 3; i += 2) {
    text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;

  std::vector<tag_STOCKNAME_HISTORY_STRUCT> history;
  if (ReadAndRewrite(data, size, history)) {
    for (const tag_STOCKNAME_HISTORY_STRUCT& record : history) {
      for (const auto& [date, name] : record.Names) CStockNameHistoryMemoryDb::AddRecord(record.StockID, date, name);
    }
  }

  std::vector<tag_STOCK_MARKET_STRUCT> market;
  if (ReadAndRewrite(data, size, market)) {
    for (const tag_STOCK_MARKET_STRUCT& record : market) {
      CMarketMemoryDb::CalcType(record.StockCode, record.MarketID.MarketValue());
      CMarketMemoryDb::CalcZhangDieRange(record.StockName);
      CMarketMemoryDb::GetPysm(record.StockName);
    }
    std::vector<tag_STOCK_MARKET_STRUCT> derived = market;
    CMarketMemoryDb::AddRecords(market, false);
    CMarketMemoryDb::AddRecords(derived, true);
    CXStringT input = SearchText(data, size);
    std::vector<tag_STOCK_KEY_INPUT_STRUCT> matches;
    CMarketMemoryDb::GetStockVectorFromInput(input, matches);
    for (const tag_STOCK_KEY_INPUT_STRUCT& match : matches) {
      if (match.Code == nullptr || match.Name == nullptr) std::abort();
    }
  }
  CMarketMemoryDb::Clear();
  CStockNameHistoryMemoryDb::Clear();

  std::vector<tag_DUV_FINANCE_STRUCT> finance;
  ReadAndRewrite(data, size, finance);
  std::vector<tag_POWERSTRUCT> power;
  ReadAndRewrite(data, size, power);
  return 0;
}
