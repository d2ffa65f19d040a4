#include "store/finance/FinanceMemoryDb.h"

#include <map>

#include "store/finance/TdxFinanceMemoryDb.h"

namespace {

std::map<int32_t, tag_FINANCE_STRUCT>& TheFinance() {
  static std::map<int32_t, tag_FINANCE_STRUCT> finance;
  return finance;
}

}  // namespace

size_t CFinanceMemoryDb::size() { return TheFinance().size(); }

void CFinanceMemoryDb::AddRecord(const std::vector<tag_FINANCE_STRUCT>& records) {
  for (const tag_FINANCE_STRUCT& record : records) {
    const auto [it, inserted] = TheFinance().try_emplace(record.StockID, record);
    if (!inserted && record.UpdateDate > it->second.UpdateDate) it->second = record;
  }
}

const tag_FINANCE_STRUCT* CFinanceMemoryDb::GetFinance(int32_t stockId) {
  const auto& finance = TheFinance();
  const auto it = finance.find(stockId);
  return it == finance.end() ? nullptr : &it->second;
}

size_t CFinanceMemoryDb::GetAll(std::vector<const tag_FINANCE_STRUCT*>& records) {
  records.clear();
  for (const auto& [id, record] : TheFinance()) records.push_back(&record);
  return records.size();
}

size_t CFinanceMemoryDb::GetAll(std::vector<tag_FINANCE_STRUCT>& records) {
  records.clear();
  for (const auto& [id, record] : TheFinance()) records.push_back(record);
  return records.size();
}

bool CFinanceMemoryDb::IsNeedReDownload() { return CTDX_FinanceMemoryDb::IsNeedReDownload(); }
