// The records of the stock list: one stock's market record, its browse-order entry, one
// match of the keyboard search, and the slots of the well-known stocks.
#pragma once

#include <cstdint>
#include <map>

#include "common/StockId.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"

// One listed security of the Shanghai (SH), Shenzhen (SZ) or third-board (SB) market.
struct DATAVAULT_EXPORT tag_STOCK_MARKET_STRUCT {
  tag_MARKETID_STRUCT MarketID;
  int32_t StockID = 0;
  CXStringT StockCode;  // six characters and the market letters: 600000SH
  CXStringT StockName;
  CXStringT Pysm;          // pinyin initials of the name
  int32_t StockType = 0;   // 0 to 28, see CMarketMemoryDb::CalcType
  CXStringT Text1;         // Text1, Text2, Short1 and Byte1 come from the market-list
  CXStringT Text2;         // supplier; nothing here reads them, they are kept and saved
  int16_t Short1 = 0;
  float ZhangDieRange = 0.095f;  // price-limit fraction; -1 for none
  uint8_t Byte1 = 2;
  float PreClose = 0;
  int32_t AvgMinuteVolume = 0;  // average volume per trading minute of the last five days
  // Former names: former name + "(历史名)" -> its pinyin initials. Rebuilt by every add
  // from the name-history store; never saved.
  std::map<CXStringT, CXStringT> HistoryNames;

  // MarketID (letters as u16, index as i16), StockType, StockID, StockCode, StockName,
  // Pysm, Text1, Text2, Short1, ZhangDieRange, Byte1, PreClose, AvgMinuteVolume.
  void Serialize(CByteArchive& ar);
};

// A stock's place in the browse order: its type, its 0-based position among the stocks
// of that type sorted by code, and the number of stocks of the type.
struct tag_STOCK_INDEXMAP_STRUCT {
  int32_t StockID = 0;
  int32_t StockType = 0;
  int32_t Position = 0;
  int32_t Count = 0;
};

// One match of the keyboard search. The pointers point into the market store's record:
// `Code` to its StockCode, `Name` to its StockName or, for a match on a former name, to
// that HistoryNames key. See CMarketMemoryDb for how long they stay valid.
struct tag_STOCK_KEY_INPUT_STRUCT {
  int32_t StockID = 0;
  const CXStringT* Code = nullptr;
  const CXStringT* Name = nullptr;
};

// The well-known stocks, named by their codes.
enum USERFUL_STOCK_ENUM_TYPE : int32_t {
  USERFUL_STOCK_1A0001SH = 0,
  USERFUL_STOCK_399001SZ,
  USERFUL_STOCK_000300SH,
  USERFUL_STOCK_399006SZ,
  USERFUL_STOCK_1A0002SH,
  USERFUL_STOCK_1A0003SH,
  USERFUL_STOCK_399107SZ,
  USERFUL_STOCK_399108SZ,
  USERFUL_STOCK_1B0007SH,
  USERFUL_STOCK_1B0016SH,
  USERFUL_STOCK_000009SH,
  USERFUL_STOCK_000132SH,
  USERFUL_STOCK_000133SH,
  USERFUL_STOCK_1B0009SH,
  USERFUL_STOCK_1B0008SH,
  USERFUL_STOCK_1B0010SH,
  USERFUL_STOCK_399002SZ,
  USERFUL_STOCK_399003SZ,
  USERFUL_STOCK_399004SZ,
  USERFUL_STOCK_399005SZ,
  USERFUL_STOCK_399007SZ,
  USERFUL_STOCK_399008SZ,
  USERFUL_STOCK_COUNT
};
