#include "common/StockId.h"

int32_t CalcStockId(const char16_t* code, size_t length) {
  if (length == 0) throw std::invalid_argument("CalcStockId: an empty code has no stock id");
  // Unsigned, so that the wrap of long texts is defined; the bits are the id.
  uint32_t id = 0;
  uint32_t power = 1;
  for (size_t i = 0; i < length; ++i) {
    id += static_cast<uint32_t>(code[i]) * power;
    power *= 10u;
  }
  return static_cast<int32_t>(id);
}

CXStringT MarketLettersToText(const tag_MARKETID_STRUCT& key) {
  const char letters[3] = {key.Market[0], key.Market[1], '\0'};
  CXStringT text;
  text.FromMultiByte(letters);
  return text;
}

bool GetBareStockCode(const CXStringT& code, CXStringT& bare) {
  if (code.size() == 8) bare = code.Left(6);
  return true;
}
