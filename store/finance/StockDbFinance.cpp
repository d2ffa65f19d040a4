/*
 * Carries the finance records between the in-memory store and their flat file, through a vector of
 * copies each way.
 */
#include "store/finance/StockDbFinance.h"

#include <vector>

#include "common/ModuleDirectory.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/flatfile/DatFile.h"

namespace {

CXStringT FilePath() { return GetModuleDirectory() + u"/Data/Finance.Dat"; }

}  // namespace

void CStockDbFinance::Save() {
  std::vector<tag_DUV_FINANCE_STRUCT> records;
  // Copies first, so the store is not locked while the file is written.
  CTDX_FinanceMemoryDb::GetAll(records);
  SaveDatFile(FilePath(), records);
}

void CStockDbFinance::Load() {
  std::vector<tag_DUV_FINANCE_STRUCT> records;
  if (LoadDatFile(FilePath(), records) && !records.empty()) CTDX_FinanceMemoryDb::AddRecord(records);
}
