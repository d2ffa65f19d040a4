// Stock ids and market codes. A stock id is computed from the full code (six-character
// code followed by the market letters, 600000SH) as the sum of each UTF-16 unit times ten
// to the power of its position, in wrapping 32-bit arithmetic. The same function is
// compiled into every deliverable, so an id computed anywhere equals one computed
// anywhere else.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "common/XString.h"

// The market key of a stock: two ASCII market letters (first letter in the first byte)
// and a number of the stock inside its market.
struct tag_MARKETID_STRUCT {
  char Market[2] = {0, 0};
  int16_t Index = 0;

  // The letters as one unsigned 16-bit little-endian value (SB < SH < SZ).
  uint16_t MarketValue() const {
    return static_cast<uint16_t>(static_cast<uint8_t>(Market[0]) | (static_cast<uint8_t>(Market[1]) << 8));
  }
  bool operator==(const tag_MARKETID_STRUCT& other) const {
    return MarketValue() == other.MarketValue() && Index == other.Index;
  }
  // By the market value, then by the index as a signed number.
  bool operator<(const tag_MARKETID_STRUCT& other) const {
    return MarketValue() != other.MarketValue() ? MarketValue() < other.MarketValue() : Index < other.Index;
  }
};
static_assert(sizeof(tag_MARKETID_STRUCT) == 4);

// The stock id of a code text, used unchanged (no trimming, no case change). An empty
// text has no id: std::invalid_argument.
int32_t CalcStockId(const char16_t* code, size_t length);
inline int32_t CalcStockId(const CXStringT& code) { return CalcStockId(code.data(), code.size()); }
inline int32_t CalcStockId(const char16_t* code) {
  return CalcStockId(code, std::char_traits<char16_t>::length(code));
}

// The two market letters of a key as a text ("SH", "SZ").
CXStringT MarketLettersToText(const tag_MARKETID_STRUCT& key);

// For an 8-character full code, `bare` receives its first six characters; any other code
// leaves `bare` unchanged. Always true.
bool GetBareStockCode(const CXStringT& code, CXStringT& bare);
