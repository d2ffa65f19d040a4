/*
 * Saves and loads the ex-rights store as one file; Save writes from a copy, so the store's lock is
 * not held during file access.
 */
#include "store/power/StockDbPower.h"

#include <vector>

#include "common/ModuleDirectory.h"
#include "store/flatfile/DatFile.h"
#include "store/power/PowerMemoryDb.h"

namespace {

CXStringT FilePath() { return GetModuleDirectory() + u"/Data/Power.Dat"; }

}  // namespace

void CStockDbPower::Save() {
  std::vector<tag_POWERSTRUCT> records;
  CPowerMemoryDb::GetAll(records);
  SaveDatFile(FilePath(), records);
}

void CStockDbPower::Load() {
  std::vector<tag_POWERSTRUCT> records;
  // This merges: stocks absent from the file keep their events.
  if (LoadDatFile(FilePath(), records) && !records.empty()) CPowerMemoryDb::AddRecord(records);
}
