// Builders of RT packets for the decoder tests, the fuzz corpus and the benchmark.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/RtRecords.h"

namespace rtblocks {

// Lays out RT records byte for byte, giving the decoder the same memory image a packet has. A
// report packet is records back to back, a minutes packet is a head followed by its minutes, and a
// history packet is put together by the caller, appending each stock item before the bars that
// belong to it. The item count is not added to the bytes, so callers hand it to the decoder
// separately.
template <class Record>
void Append(std::vector<uint8_t>& bytes, const Record& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  bytes.insert(bytes.end(), p, p + sizeof(record));
}

inline void PutText(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  // Text that fills the field leaves no NUL, and longer text is cut at the width, even inside a
  // GBK character.
  std::memcpy(field, text.data(), text.size() < width ? text.size() : width);
}

// A report with the given market, code, GBK name and prices; the book's first level only.
inline RT_REPORT_RECORD Report(const char* market, const std::string& code, const std::string& gbkName,
                               float lastClose, float price, int32_t time = 1772415000) {
  RT_REPORT_RECORD r{};
  // The decoder steps by the first record's size, so a test that wraps this in a larger record
  // must overwrite it.
  r.wSize = sizeof(RT_REPORT_RECORD);
  r.tTime = time;
  std::memcpy(r.szMarket, market, 2);
  PutText(r.szCode, sizeof(r.szCode), code);
  PutText(r.szName, sizeof(r.szName), gbkName);
  r.fLastClose = lastClose;
  r.fOpen = lastClose;
  r.fHigh = price > lastClose ? price : lastClose;
  r.fLow = price < lastClose ? price : lastClose;
  r.fNewPrice = price;
  r.fVolume = 1000;
  // Volume is in hands of 100 shares: at 10.5 the amount is 1,050,000.
  r.fAmount = 1000 * 100 * price;
  r.fBuyPrice[0] = price - 0.01f;
  r.fBuyVolume[0] = 10;
  r.fSellPrice[0] = price + 0.01f;
  r.fSellVolume[0] = 20;
  return r;
}

inline std::vector<uint8_t> Reports(const std::vector<RT_REPORT_RECORD>& records) {
  std::vector<uint8_t> bytes;
  for (const RT_REPORT_RECORD& r : records) Append(bytes, r);
  return bytes;
}

inline RT_HISTORY_STOCK StockItem(const char* market, const std::string& code) {
  RT_HISTORY_STOCK item{};
  // Stock items count as items too: three stocks with five bars make a count of 8.
  item.nMarker = RT_STOCK_UNIT_MARKER;
  std::memcpy(item.szMarket, market, 2);
  PutText(item.szCode, sizeof(item.szCode), code);
  return item;
}

inline RT_HISTORY_ITEM BarItem(int32_t time, float open, float close) {
  RT_HISTORY_ITEM item{};
  item.tTime = time;
  item.fOpen = open;
  item.fHigh = open > close ? open : close;
  item.fLow = open < close ? open : close;
  item.fClose = close;
  item.fVolume = 100;
  item.fAmount = 100 * 100 * close;
  return item;
}

// An intraday packet of `minutes` minutes from 9:30 of the day whose 9:30 is `open930`.
inline std::vector<uint8_t> Minutes(const char* market, const std::string& code, float lastClose, float open,
                                    int minutes, int32_t open930) {
  RT_PANKOU_HEAD head{};
  std::memcpy(head.szMarket, market, 2);
  PutText(head.szCode, sizeof(head.szCode), code);
  head.fLastClose = lastClose;
  head.fOpen = open;
  head.nCount = static_cast<int16_t>(minutes);
  std::vector<uint8_t> bytes;
  Append(bytes, head);
  for (int m = 0; m < minutes; ++m) {
    RT_PANKOU_MINUTE minute{};
    // Times run on without a lunch break: m = 150 is 12:00.
    minute.tTime = open930 + 60 * m;
    minute.fPrice = lastClose + 0.01f * static_cast<float>(m % 7);
    // A running total, not the minute's own trades: 100, 200, 300, so each minute adds 100.
    minute.fVolume = 100.0f * static_cast<float>(m + 1);
    minute.fAmount = minute.fVolume * 100 * minute.fPrice;
    minute.fBuyPrice1 = minute.fPrice - 0.01f;
    minute.fBuyVolume1 = 5;
    Append(bytes, minute);
  }
  return bytes;
}

}  // namespace rtblocks
