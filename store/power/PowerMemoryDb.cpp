/*
 * Keeps the capital events of the stocks in one process-wide map behind a reader-writer lock and
 * answers the calendar's date queries. Writers replace a stock's whole event list; readers get
 * copies or pointers into the map. The three date queries differ just in the time test they hand
 * to Scan, which collects matching events under the shared lock and, once it is released, looks up
 * watch lists and market records.
 */
#include "store/power/PowerMemoryDb.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "store/frame/KeyedRecordMap.h"
#include "store/market/MarketMemoryDb.h"
#include "store/power/WatchedStocks.h"
#include "store/setting/SystemSetting.h"

const char16_t* tag_POWER_RECORD_STRUCT::GetTypeText() const {
  // Kinds 7, 11 and 12 have no text of their own and get the default. The answers are literals, so
  // the pointer outlives the record.
  switch (Kind) {
    case 1: return u"除权除息";
    case 2: return u"送配股上市";
    case 3: return u"非流通股上市";
    case 4: return u"未知股本变动";
    case 5: return u"股本变化";
    case 6: return u"增发新股";
    case 8: return u"增发新股上市";
    case 9: return u"转配股上市";
    case 10: return u"可转债上市";
    case 13: return u"送认购权证";
    case 14: return u"送认沽权证";
    default: return u"未知变动";
  }
}

void tag_POWER_RECORD_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteTime(Date).WriteInt32(Kind);
    ar.WriteFloat(Dividend).WriteFloat(RightsPrice).WriteFloat(BonusRatio).WriteFloat(RightsRatio);
  } else {
    ar.ReadFloat(RightsRatio).ReadFloat(BonusRatio).ReadFloat(RightsPrice).ReadFloat(Dividend);
    ar.ReadInt32(Kind).ReadTime(Date);
  }
}

CXStringT tag_POWER_RECORD_STRUCT::GetFieldName(int index) const {
  static const char16_t* const kDividendFields[4] = {u"每股红利", u"配股价", u"送转股", u"每股配"};
  static const char16_t* const kCapitalFields[4] = {u"前流通盘", u"前总股本", u"后流通盘", u"后总股本"};
  // Checked before either table is read. The same four floats mean different things by kind:
  // figure 2 is BonusRatio, captioned "送转股" for kind 1 but "后流通盘" for kind 5.
  if (index < 0 || index > 3) return {};
  return Kind == 1 ? kDividendFields[index] : kCapitalFields[index];
}

float tag_POWER_RECORD_STRUCT::GetFigure(int index) const {
  switch (index) {
    case 0:
      return Dividend;
    case 1:
      return RightsPrice;
    case 2:
      return BonusRatio;
    case 3:
      return RightsRatio;
    default:
      return 0;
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

using Shared = std::shared_lock<std::shared_mutex>;
using Exclusive = std::unique_lock<std::shared_mutex>;

using PowerStore = CLockedRecordMap<tag_POWERSTRUCT>;

PowerStore& ThePower() {
  // Built on the first call, so the order in which static objects are initialised does not matter.
  static PowerStore store;
  return store;
}


// The earliest year the one-year query may start in: a date in 1971 starts from the same day of
// 1971, not of 1970.
constexpr int kMinYear = 1971;

template <class DateTest>
size_t Scan(std::vector<PowerEventPair>& events, bool allKinds, bool watchedOnly, DateTest passes) {
  // The events that pass are picked under the store's lock; the watch lists and the
  // market store are asked after it is released, so that this lock stays a leaf.
  std::vector<std::pair<int32_t, const tag_POWER_RECORD_STRUCT*>> picked;
  {
    PowerStore& store = ThePower();
    const Shared lock(store.mutex);
    for (const auto& [stockId, record] : store.records) {
      for (const tag_POWER_RECORD_STRUCT& event : record.Records) {
        if (passes(event.Date.GetTime()) && (event.Kind == 1 || allKinds)) picked.emplace_back(stockId, &event);
      }
    }
  }
  int32_t lastStock = 0;
  bool include = false;
  const tag_STOCK_MARKET_STRUCT* market = nullptr;
  for (size_t i = 0; i < picked.size(); ++i) {
    const auto [stockId, event] = picked[i];
    // Events of one stock lie next to each other, so the watch list and the market store are asked
    // once per stock rather than once per event. The test for i == 0 is needed because lastStock
    // starts as 0, which could equal the first id.
    if (i == 0 || stockId != lastStock) {
      lastStock = stockId;
      include = !watchedOnly || IsWatchedStock(stockId);
      // Null covers both an unwatched stock and one the market store does not hold; either way its
      // events are dropped below.
      market = include ? CMarketMemoryDb::GetMarketFromStockID(stockId) : nullptr;
    }
    if (market != nullptr) events.emplace_back(market, event);
  }
  return events.size();
}

}  // namespace

std::shared_lock<std::shared_mutex> CPowerMemoryDb::ReadLock() { return Shared(ThePower().mutex); }

size_t CPowerMemoryDb::size() {
  PowerStore& store = ThePower();
  const Shared lock(store.mutex);
  return store.records.size();
}

void CPowerMemoryDb::AddRecord(const std::vector<tag_POWERSTRUCT>& records) {
  // The lock is taken per record, not for the batch, so a reader may see some stocks updated and
  // others not yet.
  for (const tag_POWERSTRUCT& record : records) AddSingleRecord(record);
}

void CPowerMemoryDb::AddSingleRecord(const tag_POWERSTRUCT& record) {
  PowerStore& store = ThePower();
  const Exclusive lock(store.mutex);
  const auto [it, inserted] = store.records.try_emplace(record.StockID, record);
  // try_emplace copies nothing when the id exists, so the list is assigned here. The record object
  // stays where it is, which keeps pointers to it valid, while pointers to its old events are not.
  if (!inserted) it->second.Records = record.Records;
}

size_t CPowerMemoryDb::GetAll(std::vector<tag_POWERSTRUCT>& records) {
  records.clear();
  PowerStore& store = ThePower();
  const Shared lock(store.mutex);
  for (const auto& [id, record] : store.records) records.push_back(record);
  return records.size();
}

size_t CPowerMemoryDb::GetAll(std::vector<const tag_POWERSTRUCT*>& records) {
  records.clear();
  PowerStore& store = ThePower();
  const Shared lock(store.mutex);
  for (const auto& [id, record] : store.records) records.push_back(&record);
  return records.size();
}

const tag_POWERSTRUCT* CPowerMemoryDb::GetPower(int32_t stockId) { return ThePower().Find(stockId); }

bool CPowerMemoryDb::GetPower(int32_t stockId, tag_POWERSTRUCT& record) { return ThePower().CopyOut(stockId, record); }
bool CPowerMemoryDb::IsNeedReDownload() {
  // Compares calendar days, not elapsed hours: a download at 23:50 is out of date at 00:10.
  return !CStockSystemSettingMemoryDb::GetLastDownloadQxDate().IsSameDay(CAdvDateTime::Now());
}

size_t CPowerMemoryDb::GetFuturePower(const CAdvDateTime& date, std::vector<PowerEventPair>& events, bool allKinds,
                                      bool watchedOnly) {
  const int64_t after = date.GetTime();
  // Strictly later: an event exactly at `date` belongs to GetTodayPower.
  return Scan(events, allKinds, watchedOnly, [after](int64_t t) { return t > after; });
}

size_t CPowerMemoryDb::GetTodayPower(const CAdvDateTime& date, std::vector<PowerEventPair>& events, bool allKinds,
                                     bool watchedOnly) {
  const int64_t on = date.GetTime();
  // Compares the full time value, so a `date` of 14:30 does not match an event stored at midnight
  // of that day.
  return Scan(events, allKinds, watchedOnly, [on](int64_t t) { return t == on; });
}

size_t CPowerMemoryDb::GetToYearPower(const CAdvDateTime& date, std::vector<PowerEventPair>& events, bool allKinds,
                                      bool watchedOnly) {
  int year, month, day, hour, minute, second;
  date.GetParts(year, month, day, hour, minute, second);
  // For 2024-03-15 14:30 the window runs from 2023-03-15 00:00 to 2024-03-15 00:00; an event at
  // noon on the last day falls outside.
  const int64_t end = date.GetDate().GetTime();
  // mktime carries a day the year before lacks (29 February) into the next month.
  const int64_t start = CAdvDateTime(std::max(year - 1, kMinYear), (month >= 1 && month <= 12) ? month : 1,
                                     (day >= 1 && day <= 31) ? day : 0)
                            .GetTime();
  return Scan(events, allKinds, watchedOnly, [start, end](int64_t t) { return start <= t && t <= end; });
}
