/*
 * Copies the whole stock list between the memory store and one flat file, through a local vector
 * each way.
 */
#include "store/market/StockDbMarket.h"

#include <vector>

#include "common/ModuleDirectory.h"
#include "store/flatfile/DatFile.h"
#include "store/market/MarketMemoryDb.h"

namespace {

CXStringT FilePath() { return GetModuleDirectory() + u"/Data/Market.Dat"; }

}  // namespace

void CStockDbMarket::Save() {
  std::vector<tag_STOCK_MARKET_STRUCT> records;
  CMarketMemoryDb::GetAll(records);
  SaveDatFile(FilePath(), records);
}

void CStockDbMarket::Load() {
  std::vector<tag_STOCK_MARKET_STRUCT> records;
  // A readable file without records never reaches the store.
  if (LoadDatFile(FilePath(), records) && !records.empty()) CMarketMemoryDb::AddRecords(records, false);
}
