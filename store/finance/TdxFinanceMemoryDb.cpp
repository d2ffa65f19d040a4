/*
 * Keeps one finance record per stock in a shared in-memory store and defines the record's byte
 * image. Both AddRecord forms end in the same newer-date-wins merge under the exclusive lock; size
 * and GetAll take the lock shared. The download test reads only the system setting, not the stored
 * records.
 */
#include "store/finance/TdxFinanceMemoryDb.h"

#include <map>
#include <mutex>

#include "store/frame/KeyedRecordMap.h"
#include "store/setting/SystemSetting.h"

// 45 floats of 4 bytes make the 180-byte block that Serialize moves raw; a different count or
// float size would change the stored image.
static_assert(sizeof(float) * tag_DUV_FINANCE_STRUCT::kValueCount == 180);

void tag_DUV_FINANCE_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(StockID).WriteTime(UpdateDate).WriteTime(OtherDate).WriteRaw(Values);
  } else {
    ar.ReadRaw(Values).ReadTime(OtherDate).ReadTime(UpdateDate).ReadInt32(StockID);
  }
}

namespace {

using Shared = std::shared_lock<std::shared_mutex>;
using Exclusive = std::unique_lock<std::shared_mutex>;

using FinanceStore = CLockedRecordMap<tag_DUV_FINANCE_STRUCT>;

FinanceStore& TheFinance() {
  static FinanceStore store;
  return store;
}


}  // namespace

std::shared_lock<std::shared_mutex> CTDX_FinanceMemoryDb::ReadLock() { return Shared(TheFinance().mutex); }

size_t CTDX_FinanceMemoryDb::size() {
  FinanceStore& store = TheFinance();
  const Shared lock(store.mutex);
  return store.records.size();
}

void CTDX_FinanceMemoryDb::AddRecord(const tag_DUV_FINANCE_STRUCT& record) {
  FinanceStore& store = TheFinance();
  const Exclusive lock(store.mutex);
  const auto [it, inserted] = store.records.try_emplace(record.StockID, record);
  // Assigning into the existing element keeps its address, so pointers handed out earlier see the
  // newer figures.
  if (!inserted && record.UpdateDate > it->second.UpdateDate) it->second = record;
}

void CTDX_FinanceMemoryDb::AddRecord(const std::vector<tag_DUV_FINANCE_STRUCT>& records) {
  // The lock is taken and released for each record, so another thread can see a batch half merged.
  for (const tag_DUV_FINANCE_STRUCT& record : records) AddRecord(record);
}

const tag_DUV_FINANCE_STRUCT* CTDX_FinanceMemoryDb::GetFinance(int32_t stockId) { return TheFinance().Find(stockId); }

bool CTDX_FinanceMemoryDb::GetFinance(int32_t stockId, tag_DUV_FINANCE_STRUCT& record) { return TheFinance().CopyOut(stockId, record); }

size_t CTDX_FinanceMemoryDb::GetAll(std::vector<const tag_DUV_FINANCE_STRUCT*>& records) {
  records.clear();
  FinanceStore& store = TheFinance();
  const Shared lock(store.mutex);
  for (const auto& [id, record] : store.records) records.push_back(&record);
  return records.size();
}

size_t CTDX_FinanceMemoryDb::GetAll(std::vector<tag_DUV_FINANCE_STRUCT>& records) {
  records.clear();
  FinanceStore& store = TheFinance();
  const Shared lock(store.mutex);
  for (const auto& [id, record] : store.records) records.push_back(record);
  return records.size();
}

bool CTDX_FinanceMemoryDb::IsNeedReDownload() {
  // Compares calendar days, not elapsed hours: after a download at 23:50 the next is due at 00:10.
  return !CStockSystemSettingMemoryDb::GetLastDownloadFinanceDate().IsSameDay(CAdvDateTime::Now());
}
