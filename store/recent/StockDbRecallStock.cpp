/*
 * Saves the recall lists as one vector and rebuilds them by replaying each entry through the
 * store's own add and lock calls, with the change handler taken out meanwhile.
 */
#include "store/recent/StockDbRecallStock.h"

#include <functional>
#include <utility>
#include <vector>

#include "common/ModuleDirectory.h"
#include "store/flatfile/DatFile.h"
#include "store/recent/RecallStockMemoryDb.h"

namespace {

CXStringT FilePath() { return GetModuleDirectory() + u"/Data/RecallStock.Dat"; }

}  // namespace

bool CStockDbRecallStock::Save() { return SaveDatFile(FilePath(), CRecallStockMemoryDb::LoadRecallStockForSave()); }

void CStockDbRecallStock::Load() {
  std::vector<tag_RECALLSTOCK_STRUCT> entries;
  if (!LoadDatFile(FilePath(), entries)) return;
  // What the file holds is not a change to be saved again.
  std::function<void()> handler = CRecallStockMemoryDb::SetChangeHandler({});
  for (const tag_RECALLSTOCK_STRUCT& entry : entries) {
    // A flagged entry must pass through the recent list first, because LockStock accepts only
    // stocks it finds there.
    CRecallStockMemoryDb::AddRecallStock(entry._StockId, true);
    if (entry._IsLocked) CRecallStockMemoryDb::LockStock(entry._StockId);
  }
  CRecallStockMemoryDb::SetChangeHandler(std::move(handler));
}
