#include "store/power/PowerMemoryDb.h"

#include <algorithm>
#include <map>

#include "store/market/MarketMemoryDb.h"
#include "store/power/WatchedStocks.h"
#include "store/setting/SystemSetting.h"

void tag_POWER_RECORD_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteTime(Date).WriteInt32(Kind);
    ar.WriteFloat(Dividend).WriteFloat(RightsPrice).WriteFloat(BonusRatio).WriteFloat(RightsRatio);
  } else {
    ar.ReadFloat(RightsRatio).ReadFloat(BonusRatio).ReadFloat(RightsPrice).ReadFloat(Dividend);
    ar.ReadInt32(Kind).ReadTime(Date);
  }
}

void tag_POWERSTRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(StockID).WriteVector(Records);
  } else {
    ar.ReadVector(Records).ReadInt32(StockID);
  }
}

namespace {

std::map<int32_t, tag_POWERSTRUCT>& ThePower() {
  static std::map<int32_t, tag_POWERSTRUCT> power;
  return power;
}

constexpr int kMinYear = 1971;

template <class DateTest>
size_t Scan(std::vector<PowerEventPair>& events, bool allKinds, bool watchedOnly, DateTest passes) {
  for (const auto& [stockId, record] : ThePower()) {
    if (record.Records.empty()) continue;
    if (watchedOnly && !IsWatchedStock(stockId)) continue;
    const tag_STOCK_MARKET_STRUCT* market = nullptr;
    bool looked = false;
    for (const tag_POWER_RECORD_STRUCT& event : record.Records) {
      if (!passes(event.Date.GetTime()) || (event.Kind != 1 && !allKinds)) continue;
      if (!looked) {
        market = CMarketMemoryDb::GetMarketFromStockID(stockId);
        looked = true;
      }
      if (market != nullptr) events.emplace_back(market, &event);
    }
  }
  return events.size();
}

}  // namespace

size_t CPowerMemoryDb::size() { return ThePower().size(); }

void CPowerMemoryDb::AddRecord(const std::vector<tag_POWERSTRUCT>& records) {
  for (const tag_POWERSTRUCT& record : records) AddSingleRecord(record);
}

void CPowerMemoryDb::AddSingleRecord(const tag_POWERSTRUCT& record) {
  const auto [it, inserted] = ThePower().try_emplace(record.StockID, record);
  if (!inserted) it->second.Records = record.Records;
}

size_t CPowerMemoryDb::GetAll(std::vector<tag_POWERSTRUCT>& records) {
  records.clear();
  for (const auto& [id, record] : ThePower()) records.push_back(record);
  return records.size();
}

size_t CPowerMemoryDb::GetAll(std::vector<const tag_POWERSTRUCT*>& records) {
  records.clear();
  for (const auto& [id, record] : ThePower()) records.push_back(&record);
  return records.size();
}

const tag_POWERSTRUCT* CPowerMemoryDb::GetPower(int32_t stockId) {
  const auto& power = ThePower();
  const auto it = power.find(stockId);
  return it == power.end() ? nullptr : &it->second;
}

bool CPowerMemoryDb::GetPower(int32_t stockId, tag_POWERSTRUCT& record) {
  const tag_POWERSTRUCT* found = GetPower(stockId);
  if (found == nullptr) return false;
  record = *found;
  return true;
}

bool CPowerMemoryDb::IsNeedReDownload() {
  return !CStockSystemSettingMemoryDb::GetLastDownloadQxDate().IsSameDay(CAdvDateTime::Now());
}

size_t CPowerMemoryDb::GetFuturePower(const CAdvDateTime& date, std::vector<PowerEventPair>& events, bool allKinds,
                                      bool watchedOnly) {
  const int64_t after = date.GetTime();
  return Scan(events, allKinds, watchedOnly, [after](int64_t t) { return t > after; });
}

size_t CPowerMemoryDb::GetTodayPower(const CAdvDateTime& date, std::vector<PowerEventPair>& events, bool allKinds,
                                     bool watchedOnly) {
  const int64_t on = date.GetTime();
  return Scan(events, allKinds, watchedOnly, [on](int64_t t) { return t == on; });
}

size_t CPowerMemoryDb::GetToYearPower(const CAdvDateTime& date, std::vector<PowerEventPair>& events, bool allKinds,
                                      bool watchedOnly) {
  int year, month, day, hour, minute, second;
  date.GetParts(year, month, day, hour, minute, second);
  const int64_t end = date.GetDate().GetTime();
  // mktime carries a day the year before lacks (29 February) into the next month.
  const int64_t start = CAdvDateTime(std::max(year - 1, kMinYear), (month >= 1 && month <= 12) ? month : 1,
                                     (day >= 1 && day <= 31) ? day : 0)
                            .GetTime();
  return Scan(events, allKinds, watchedOnly, [start, end](int64_t t) { return start <= t && t <= end; });
}
