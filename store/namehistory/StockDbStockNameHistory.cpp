/*
 * Copies the former names between the memory store and one flat file, whole records on saving and
 * single names on loading.
 */
#include "store/namehistory/StockDbStockNameHistory.h"

#include <vector>

#include "common/ModuleDirectory.h"
#include "store/flatfile/DatFile.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"

namespace {

CXStringT FilePath() { return GetModuleDirectory() + u"/Data/NameHisory.Dat"; }

}  // namespace

void CStockDbStockNameHistory::Save() {
  std::vector<tag_STOCKNAME_HISTORY_STRUCT> records;
  CStockNameHistoryMemoryDb::GetAll(records);
  SaveDatFile(FilePath(), records);
}

void CStockDbStockNameHistory::Load() {
  std::vector<tag_STOCKNAME_HISTORY_STRUCT> records;
  if (!LoadDatFile(FilePath(), records)) return;
  for (const tag_STOCKNAME_HISTORY_STRUCT& record : records) {
    // AddRecord keeps the name a date already has, so loading merges into the store and does not
    // overwrite it.
    for (const auto& [date, name] : record.Names) CStockNameHistoryMemoryDb::AddRecord(record.StockID, date, name);
  }
}
