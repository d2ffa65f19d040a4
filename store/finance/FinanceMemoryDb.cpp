/*
 * Holds one finance record per stock in memory behind a reader-writer lock. AddRecord merges a
 * whole batch under the exclusive lock, while size and GetAll share it, the latter giving either
 * pointers into the store or copies. The re-download test passes straight to the other finance
 * store.
 */
#include "store/finance/FinanceMemoryDb.h"

#include <map>
#include <mutex>

#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/frame/KeyedRecordMap.h"

namespace {

using Shared = std::shared_lock<std::shared_mutex>;
using Exclusive = std::unique_lock<std::shared_mutex>;

using FinanceStore = CLockedRecordMap<tag_FINANCE_STRUCT>;

FinanceStore& TheFinance() {
  // Built on the first call, which the language makes thread-safe.
  static FinanceStore store;
  return store;
}

}  // namespace

std::shared_lock<std::shared_mutex> CFinanceMemoryDb::ReadLock() { return Shared(TheFinance().mutex); }

size_t CFinanceMemoryDb::size() {
  FinanceStore& store = TheFinance();
  const Shared lock(store.mutex);
  return store.records.size();
}

void CFinanceMemoryDb::AddRecord(const std::vector<tag_FINANCE_STRUCT>& records) {
  FinanceStore& store = TheFinance();
  const Exclusive lock(store.mutex);
  for (const tag_FINANCE_STRUCT& record : records) {
    // try_emplace stores the record only when its stock is new. Otherwise a strictly later date
    // wins, so of two records with equal dates the one already stored stays, also within a single
    // batch.
    const auto [it, inserted] = store.records.try_emplace(record.StockID, record);
    if (!inserted && record.UpdateDate > it->second.UpdateDate) it->second = record;
  }
}

const tag_FINANCE_STRUCT* CFinanceMemoryDb::GetFinance(int32_t stockId) { return TheFinance().Find(stockId); }

size_t CFinanceMemoryDb::GetAll(std::vector<const tag_FINANCE_STRUCT*>& records) {
  records.clear();
  FinanceStore& store = TheFinance();
  const Shared lock(store.mutex);
  for (const auto& [id, record] : store.records) records.push_back(&record);
  return records.size();
}

size_t CFinanceMemoryDb::GetAll(std::vector<tag_FINANCE_STRUCT>& records) {
  records.clear();
  FinanceStore& store = TheFinance();
  const Shared lock(store.mutex);
  for (const auto& [id, record] : store.records) records.push_back(record);
  return records.size();
}

bool CFinanceMemoryDb::IsNeedReDownload() { return CTDX_FinanceMemoryDb::IsNeedReDownload(); }
