// CStockNameHistoryMemoryDb: the former names of listed stocks, each with the date from
// which it was used, as the quote server delivers them. The market store reads it on
// every add to give a record its former names for the keyboard search.
//
// Threading: no lock. The store is filled during start-up, before the market list
// arrives, and only read afterwards. Pointers handed out stay valid until Clear.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"

struct DATAVAULT_EXPORT tag_STOCKNAME_HISTORY_STRUCT {
  int32_t StockID = -1;
  std::map<CAdvDateTime, CXStringT> Names;  // date -> name used from that date

  // StockID, then the map (each date and name in date order, then the count).
  void Serialize(CByteArchive& ar);
};

class DATAVAULT_EXPORT CStockNameHistoryMemoryDb {
 public:
  static size_t size();
  static void Clear();
  // Records `name` under `date` for the stock; a date the stock has already keeps its name.
  static void AddRecord(int32_t stockId, const CAdvDateTime& date, const CXStringT& name);
  // Copies of every record in stock-id order (vector cleared first); returns the count.
  static size_t GetAll(std::vector<tag_STOCKNAME_HISTORY_STRUCT>& records);
  // The stock's record inside the store, or null.
  static const tag_STOCKNAME_HISTORY_STRUCT* GetStockNameHistory(int32_t stockId);
  // A copy of the stock's record; false (record untouched) when it has none.
  static bool GetStockNameHistory(int32_t stockId, tag_STOCKNAME_HISTORY_STRUCT& record);
  // True unless the last former-names download of the system setting lies in the
  // current local year and month: they are downloaded at most once a month.
  static bool IsNeedReDownload();
};
