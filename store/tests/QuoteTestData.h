// Fixtures for the quote-side store tests: a small market list, quotes, init texts, and
// one reset of the stores that link to each other (quotes point at boards, boards at
// market records), emptied in that order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"
#include "store/boardindex/BoardIndexDetail.h"
#include "store/classify/ClassifyTree.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeDetail.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/tests/MarketTestData.h"
#include "store/timeaxis/KFruZidido.h"
#include "testsupport/TestSupport.h"

namespace store_test {

inline void ResetQuoteStores() {
  realtime_detail::ResetForTests();
  boardindex_detail::ResetForTests();
  classify_detail::ResetForTests();
  CMarketMemoryDb::Clear();
  CKFruZidido::SetIsUseJhjj(true);
}

// Shanghai A (type 2), Shanghai B (3), Shenzhen main board (14), small and medium board
// (15), growth board (28), Shenzhen B (16), the Shanghai composite index (1), a fund.
// Every stock trades 100 hands a minute on average.
inline void AddMarketList() {
  std::vector<tag_STOCK_MARKET_STRUCT> list = {
      Raw(u"600000", "SH", 1, u"浦发银行"), Raw(u"600036", "SH", 2, u"招商银行"), Raw(u"601398", "SH", 3, u"工商银行"),
      Raw(u"900901", "SH", 4, u"云赛B股"),  Raw(u"000001", "SZ", 1, u"平安银行"), Raw(u"002415", "SZ", 2, u"海康威视"),
      Raw(u"300750", "SZ", 3, u"宁德时代"), Raw(u"200002", "SZ", 4, u"万科B"),    Raw(u"1A0001", "SH", 5, u"上证指数"),
      Raw(u"510050", "SH", 6, u"50ETF"),
  };
  for (tag_STOCK_MARKET_STRUCT& record : list) record.AvgMinuteVolume = 100;
  CMarketMemoryDb::AddRecords(list, true);
}

// A third-quarter report for 600000SH: 50,000,000 tradable shares, earnings 0.3, net
// assets 5.15. The finance store keeps it for the process, so every fixture adds the same.
inline void AddPufaFinance() {
  tag_DUV_FINANCE_STRUCT finance;
  finance.StockID = Id(u"600000SH");
  finance.Values[0] = 3;
  finance.Values[7] = 5000;
  finance.Values[33] = 0.3f;
  finance.Values[34] = 5.15f;
  CTDX_FinanceMemoryDb::AddRecord(finance);
}

// A trading day: Friday 2024-06-14, local time.
inline CAdvDateTime At(int hour, int minute, int second = 0, int day = 14) {
  return CAdvDateTime(2024, 6, day, hour, minute, second);
}

inline tag_REALTIME_STRUCT Quote(const char16_t* code, CAdvDateTime time, float lastClose, float price,
                                 float volume = 1000) {
  tag_REALTIME_STRUCT quote;
  quote.m_StockID = Id(code);
  quote.m_Time = time;
  quote.m_fLastClose = lastClose;
  quote.m_fOpen = lastClose;
  quote.m_fHigh = price > lastClose ? price : lastClose;
  quote.m_fLow = price < lastClose ? price : lastClose;
  quote.m_fNewPrice = price;
  quote.m_fVolume = volume;
  quote.m_fAmount = volume * price * 100;
  return quote;
}

// An init text in the program folder: UTF-16LE with or without its byte-order mark.
inline void WriteInitText(const char* name, const std::u16string& text, bool withMark = true) {
  const std::string folder = vt::test::HomeDir();
  std::vector<uint8_t> bytes;
  if (withMark) bytes = {0xFF, 0xFE};
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  vt::test::WriteBytes(folder + "/" + name, bytes);
}

inline void WriteUtf8InitText(const char* name, const std::string& text) {
  const std::string folder = vt::test::HomeDir();
  vt::test::WriteBytes(folder + "/" + name, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace store_test
