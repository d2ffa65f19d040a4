// Stock-list records for the store tests, built the way the market-list download hands
// them over: bare six-character code, market letters and index, name.
#pragma once

#include <cstdint>
#include <string>

#include "common/StockId.h"
#include "store/market/MarketRecord.h"

namespace store_test {

inline tag_MARKETID_STRUCT Key(const char* letters, int16_t index) {
  tag_MARKETID_STRUCT key;
  key.Market[0] = letters[0];
  key.Market[1] = letters[1];
  key.Index = index;
  return key;
}

inline tag_STOCK_MARKET_STRUCT Raw(const char16_t* code, const char* letters, int16_t index, const char16_t* name) {
  tag_STOCK_MARKET_STRUCT record;
  record.MarketID = Key(letters, index);
  record.StockCode = code;
  record.StockName = name;
  return record;
}

inline int32_t Id(const char16_t* fullCode) { return CalcStockId(fullCode); }

}  // namespace store_test
