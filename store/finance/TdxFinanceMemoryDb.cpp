#include "store/finance/TdxFinanceMemoryDb.h"

#include <map>

#include "store/setting/SystemSetting.h"

static_assert(sizeof(float) * tag_DUV_FINANCE_STRUCT::kValueCount == 180);

void tag_DUV_FINANCE_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(StockID).WriteTime(UpdateDate).WriteTime(OtherDate).WriteRaw(Values);
  } else {
    ar.ReadRaw(Values).ReadTime(OtherDate).ReadTime(UpdateDate).ReadInt32(StockID);
  }
}

namespace {

std::map<int32_t, tag_DUV_FINANCE_STRUCT>& TheFinance() {
  static std::map<int32_t, tag_DUV_FINANCE_STRUCT> finance;
  return finance;
}

}  // namespace

size_t CTDX_FinanceMemoryDb::size() { return TheFinance().size(); }

void CTDX_FinanceMemoryDb::AddRecord(const tag_DUV_FINANCE_STRUCT& record) {
  const auto [it, inserted] = TheFinance().try_emplace(record.StockID, record);
  if (!inserted && record.UpdateDate > it->second.UpdateDate) it->second = record;
}

void CTDX_FinanceMemoryDb::AddRecord(const std::vector<tag_DUV_FINANCE_STRUCT>& records) {
  for (const tag_DUV_FINANCE_STRUCT& record : records) AddRecord(record);
}

const tag_DUV_FINANCE_STRUCT* CTDX_FinanceMemoryDb::GetFinance(int32_t stockId) {
  const auto& finance = TheFinance();
  const auto it = finance.find(stockId);
  return it == finance.end() ? nullptr : &it->second;
}

size_t CTDX_FinanceMemoryDb::GetAll(std::vector<const tag_DUV_FINANCE_STRUCT*>& records) {
  records.clear();
  for (const auto& [id, record] : TheFinance()) records.push_back(&record);
  return records.size();
}

size_t CTDX_FinanceMemoryDb::GetAll(std::vector<tag_DUV_FINANCE_STRUCT>& records) {
  records.clear();
  for (const auto& [id, record] : TheFinance()) records.push_back(record);
  return records.size();
}

bool CTDX_FinanceMemoryDb::IsNeedReDownload() {
  return !CStockSystemSettingMemoryDb::GetLastDownloadFinanceDate().IsSameDay(CAdvDateTime::Now());
}
