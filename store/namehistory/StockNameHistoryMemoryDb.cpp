/*
 * Keeps the former names in one process-wide map from stock id to record, and decides when they
 * are due for another download. AddRecord fills the map, and the other methods copy from it or
 * point into it. The map's nodes stay in place while other stocks are added, which is why a
 * pointer to a record survives later calls of AddRecord.
 */
#include "store/namehistory/StockNameHistoryMemoryDb.h"

#include "store/setting/SystemSetting.h"

void tag_STOCKNAME_HISTORY_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(StockID).WriteMap(Names);
  } else {
    // Reverse of the writing order, as the archive hands back the last value first.
    ar.ReadMap(Names).ReadInt32(StockID);
  }
}

namespace {

std::map<int32_t, tag_STOCKNAME_HISTORY_STRUCT>& TheHistory() {
  static std::map<int32_t, tag_STOCKNAME_HISTORY_STRUCT> history;
  return history;
}

// Local year and month; 0 for a part that cannot be computed.
void YearMonth(const CAdvDateTime& time, int& year, int& month) {
  int day, hour, minute, second;
  time.GetParts(year, month, day, hour, minute, second);
}

}  // namespace

size_t CStockNameHistoryMemoryDb::size() { return TheHistory().size(); }

void CStockNameHistoryMemoryDb::Clear() { TheHistory().clear(); }

void CStockNameHistoryMemoryDb::AddRecord(int32_t stockId, const CAdvDateTime& date, const CXStringT& name) {
  // Creates the record on the first name of a stock, with StockID still -1; the next line sets it.
  tag_STOCKNAME_HISTORY_STRUCT& record = TheHistory()[stockId];
  record.StockID = stockId;
  record.Names.emplace(date, name);
}

size_t CStockNameHistoryMemoryDb::GetAll(std::vector<tag_STOCKNAME_HISTORY_STRUCT>& records) {
  records.clear();
  for (const auto& [id, record] : TheHistory()) records.push_back(record);
  return records.size();
}

const tag_STOCKNAME_HISTORY_STRUCT* CStockNameHistoryMemoryDb::GetStockNameHistory(int32_t stockId) {
  const auto& history = TheHistory();
  const auto it = history.find(stockId);
  return it == history.end() ? nullptr : &it->second;
}

bool CStockNameHistoryMemoryDb::GetStockNameHistory(int32_t stockId, tag_STOCKNAME_HISTORY_STRUCT& record) {
  const tag_STOCKNAME_HISTORY_STRUCT* found = GetStockNameHistory(stockId);
  if (found == nullptr) return false;
  record = *found;
  return true;
}

bool CStockNameHistoryMemoryDb::IsNeedReDownload() {
  int nowYear, nowMonth, lastYear, lastMonth;
  YearMonth(CAdvDateTime::Now(), nowYear, nowMonth);
  YearMonth(CStockSystemSettingMemoryDb::GetLastDownloadStockNameHistoryDate(), lastYear, lastMonth);
  // The year counts too: January of one year against January of the year before is due.
  return nowYear != lastYear || nowMonth != lastMonth;
}
