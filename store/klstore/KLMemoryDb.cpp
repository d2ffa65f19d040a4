#include "store/klstore/KLMemoryDb.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "common/StockId.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/kladjust/KLAdjust.h"
#include "store/klfile/KLFileDetail.h"
#include "store/klfile/StockDbKL.h"
#include "store/klfold/KLFold.h"
#include "store/klperiod/KLPeriod.h"
#include "store/klperiod/KLTimeRules.h"
#include "store/klstore/KLMerge.h"
#include "store/klstore/KLStoreDetail.h"
#include "store/market/MarketMemoryDb.h"
#include "store/power/PowerMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"

namespace {

using Record = tag_ALL_PERIOD_KLSTRUCT;
using SeriesPtr = CKLMemoryDb::SeriesPtr;
using Bars = tag_KLINE_STRUCT::BaseVector;
using Exclusive = std::unique_lock<std::shared_mutex>;
using Shared = std::shared_lock<std::shared_mutex>;

// Records are owned through pointers: every series of a record points back at it.
using Cache = std::map<int32_t, std::unique_ptr<Record>>;

constexpr size_t kIntradayRoom = 300;

// A private copy of a record for a reader that works on it at length on another thread:
// every series a deep copy that names the copy as its owner, with the quote, finance and
// market records they point to copied too. Nothing changes it once it is made; series
// handed out of it share its ownership.
struct PinnedRecord {
  explicit PinnedRecord(const Record& live) : record(live) {}
  Record record;
  std::optional<tag_REALTIME_STRUCT> quote;
  std::optional<tag_DUV_FINANCE_STRUCT> finance;
  std::optional<tag_STOCK_MARKET_STRUCT> market;
  std::shared_ptr<PinnedRecord> index;  // the copy of the index the series link to
  // The live series each slot was copied from; compared only, never read through.
  const tag_KLINE_STRUCT* source[kKLineTypeCount] = {};
};
using PinnedPtr = std::shared_ptr<PinnedRecord>;

// A composite index's copy, shared by the screening runs until the index changes.
struct IndexPin {
  uint64_t change = 0;
  PinnedPtr pinned;
};

struct Store {
  std::shared_mutex mutex;
  Cache chart;
  Cache search;
  // How often each record of the chart cache changed; an index copy is current while its
  // count is.
  std::unordered_map<int32_t, uint64_t> changes;
  // How often each stock's search record was changed in place (a quote folded in) or
  // released; a day series built without the lock is installed only while its count is
  // what it was when the build began.
  std::unordered_map<int32_t, uint64_t> searchChanges;
  // Each search record's own lock, made and dropped with the record. Changing a handed-out
  // series of the record in place (folding, linking the index) holds it exclusively, with
  // the store's lock; copying the record's series for a screening run holds it shared,
  // without the store's lock, so that copies do not hold up the other stocks' loads.
  std::unordered_map<int32_t, std::shared_ptr<std::shared_mutex>> searchLocks;
  // Guards `pins`: taken with the store's lock held, before the locks of the stores a
  // copy reads (real-time, finance, market).
  std::mutex pinLock;
  std::map<int32_t, IndexPin> pins;
  // The composite indexes of Shanghai and Shenzhen; 0 until first needed.
  int32_t shanghaiIndex = 0;
  int32_t shenzhenIndex = 0;
  // The Shanghai composite's quote, whose time a stock that has not traded today takes.
  const tag_REALTIME_STRUCT* reference = nullptr;
  // Stocks that SetActived is loading: it builds their week to year series once, at its
  // end, so the day and ex-rights loads on the way skip building them.
  std::set<int32_t> activating;
};

Store& TheStore() {
  static Store store;
  return store;
}

bool ValidType(int32_t type) { return type >= 0 && type < kKLineTypeCount; }

Record& FindOrCreate(Cache& cache, int32_t stockId) {
  auto it = cache.find(stockId);
  if (it == cache.end()) it = cache.emplace(stockId, std::make_unique<Record>(stockId)).first;
  return *it->second;
}

Record* Find(Cache& cache, int32_t stockId) {
  auto it = cache.find(stockId);
  return it == cache.end() ? nullptr : it->second.get();
}

// The stock's record of the chart cache for a change (created when missing), counted.
// REQUIRES: the store's lock held exclusively.
Record& Edit(Store& store, int32_t stockId) {
  ++store.changes[stockId];
  return FindOrCreate(store.chart, stockId);
}

Record* EditExisting(Store& store, int32_t stockId) {
  Record* r = Find(store.chart, stockId);
  if (r != nullptr) ++store.changes[stockId];
  return r;
}

std::unique_ptr<Record> NewSearchRecord(int32_t stockId) {
  auto made = std::make_unique<Record>(stockId);
  made->m_bActivated = 1;
  made->m_bActive = 1;
  return made;
}

// REQUIRES: the store's lock held exclusively.
void InsertSearch(Store& store, int32_t stockId, std::unique_ptr<Record>& made) {
  if (store.search.try_emplace(stockId, std::move(made)).second) {
    store.searchLocks[stockId] = std::make_shared<std::shared_mutex>();
  }
}

Record& FindOrCreateSearch(Store& store, int32_t stockId) {
  auto it = store.search.find(stockId);
  if (it == store.search.end()) {
    std::unique_ptr<Record> made = NewSearchRecord(stockId);
    InsertSearch(store, stockId, made);
    it = store.search.find(stockId);
  }
  return *it->second;
}

// The stock's search record, made when missing. A new record looks up the quote, finance,
// market and ex-rights stores, so it is made without the store's lock and put in under
// it, unless another thread put one in first.
void EnsureSearchRecord(Store& store, int32_t stockId) {
  {
    Shared lock(store.mutex);
    if (store.search.count(stockId) != 0) return;
  }
  std::unique_ptr<Record> made = NewSearchRecord(stockId);
  // Declared after `made`, so that a record that lost the race is freed after the unlock.
  Exclusive lock(store.mutex);
  InsertSearch(store, stockId, made);
}

uint64_t SearchChanges(const Store& store, int32_t stockId) {
  const auto counted = store.searchChanges.find(stockId);
  return counted == store.searchChanges.end() ? 0 : counted->second;
}

void EnsureIndexIds(Store& store) {
  if (store.shanghaiIndex == 0) store.shanghaiIndex = CalcStockId(u"1A0001SH");
  if (store.shenzhenIndex == 0) store.shenzhenIndex = CalcStockId(u"399001SZ");
}

// Whether the series' market record is of Shanghai; nullopt without a market record.
std::optional<bool> IsShanghai(const tag_KLINE_STRUCT& series) {
  if (series.m_pMarket == nullptr) return std::nullopt;
  Shared lock = CMarketMemoryDb::ReadLock();
  const char* letters = series.m_pMarket->MarketID.Market;
  return letters[0] == 'S' && letters[1] == 'H';
}

std::optional<CAdvDateTime> ReferenceTime(Store& store) {
  if (store.reference == nullptr) {
    store.reference = CRealtimeMemoryDb::ExistRealTime(CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_1A0001SH));
    if (store.reference == nullptr) return std::nullopt;
  }
  CAdvDateTime time;
  {
    Shared lock = CRealtimeMemoryDb::ReadLock();
    time = store.reference->m_Time;
  }
  // A record made before any quote of the index arrived has no time of its own.
  if (time == CAdvDateTime()) return std::nullopt;
  return time;
}

SeriesPtr CopyOf(const SeriesPtr& series) { return std::make_shared<tag_KLINE_STRUCT>(*series); }

// A new copy of the unadjusted day series, adjusted for the events when adjustment is on.
SeriesPtr AdjustedDay(const SeriesPtr& delivered, bool usePower,
                      const std::shared_ptr<tag_ALL_PERIOD_KLSTRUCT::PowerVector>& events) {
  SeriesPtr day = CopyOf(delivered);
  if (!day->m_BaseVector.empty() && usePower && events && !events->empty()) {
    kladjust::AdjustForPower(day->m_BaseVector, *events);
  }
  return day;
}

// ---- Rebuilding the derived series (all under the store's lock).

void RebuildMinutePeriods(Record& r) {
  const tag_KLINE_STRUCT& min5 = *r.m_spKLine[KLINE_TYPE_MIN5];
  r.m_spKLine[KLINE_TYPE_MIN15] = klperiod::BuildMin15Series(min5);
  r.m_spKLine[KLINE_TYPE_MIN30] = klperiod::BuildMin30Series(min5);
  r.m_spKLine[KLINE_TYPE_MIN60] = klperiod::BuildMin60Series(min5);
}

// The intraday grid, 1 minute and the day of the 5-minute series from the ticks, then
// 15 to 60 minutes.
void RebuildFromTicks(Record& r) {
  const tag_KLINE_STRUCT& ticks = *r.m_spKLine[KLINE_TYPE_PK];
  r.m_spKLine[KLINE_TYPE_FENSHI] = klperiod::BuildIntradaySeries(ticks);
  r.m_spKLine[KLINE_TYPE_MIN1] = klperiod::BuildMin1Series(ticks);
  if (SeriesPtr min5 = klperiod::MergeTodayMin5(*r.m_spKLine[KLINE_TYPE_MIN5], *r.m_spKLine[KLINE_TYPE_MIN1])) {
    r.m_spKLine[KLINE_TYPE_MIN5] = std::move(min5);
  }
  RebuildMinutePeriods(r);
}

// Week to year: each from the period before it (`chained`), or each from the day series.
void RebuildLongPeriods(Record& r, bool chained) {
  SeriesPtr* slots = r.m_spKLine;
  auto source = [&](int type) -> const tag_KLINE_STRUCT& { return *slots[chained ? type - 1 : KLINE_TYPE_DAY]; };
  slots[KLINE_TYPE_WEEK] = klperiod::BuildWeekSeries(*slots[KLINE_TYPE_DAY]);
  slots[KLINE_TYPE_MONTH] = klperiod::BuildMonthSeries(source(KLINE_TYPE_MONTH));
  slots[KLINE_TYPE_QUARTER] = klperiod::BuildQuarterSeries(source(KLINE_TYPE_QUARTER));
  slots[KLINE_TYPE_HALFYEAR] = klperiod::BuildHalfYearSeries(source(KLINE_TYPE_HALFYEAR));
  slots[KLINE_TYPE_YEAR] = klperiod::BuildYearSeries(source(KLINE_TYPE_YEAR));
}

void RestoreDaySeries(Record& r, bool chained, bool longPeriods = true) {
  CKLMemoryDb::RestorePower(r);
  r.m_spKLine[KLINE_TYPE_DAY]->UpdateStatistics();
  if (longPeriods) RebuildLongPeriods(r, chained);
}

// Whether a change of the stock's day series builds its week to year series now.
bool BuildsLongPeriods(const Store& store, int32_t stockId) { return store.activating.count(stockId) == 0; }

void MergeMinutes(Record& r, const Bars& bars, bool fromFile) {
  SeriesPtr min5 = CopyOf(r.m_spKLine[KLINE_TYPE_MIN5]);
  klmerge::MergeMinuteBars(*min5, bars);
  if (!fromFile) r.m_bMin5Ready = 1;
  min5->UpdateStatistics();
  r.m_spKLine[KLINE_TYPE_MIN5] = std::move(min5);
  RebuildMinutePeriods(r);
}

// A new empty series with the old one's links.
SeriesPtr EmptyLike(const tag_KLINE_STRUCT& old) {
  auto series = std::make_shared<tag_KLINE_STRUCT>();
  series->m_pRealtime = old.m_pRealtime;
  series->m_pFinance = old.m_pFinance;
  series->m_pMarket = old.m_pMarket;
  series->ShareIndexLink(old);
  return series;
}

void ClearSeries(Record& r) {
  for (int type = KLINE_TYPE_FENSHI; type < kKLineTypeCount; ++type) r.m_spKLine[type] = EmptyLike(*r.m_spKLine[type]);
  r.m_spKLine[KLINE_TYPE_FENSHI]->m_BaseVector.reserve(kIntradayRoom);
  r.m_spDayNoPower = EmptyLike(*r.m_spDayNoPower);
}

// The stock's quote, when it has one of its own (a record made before any quote arrived
// has the unset time), copied under the real-time store's lock.
std::optional<tag_REALTIME_STRUCT> QuoteOf(int32_t stockId) {
  const tag_REALTIME_STRUCT* record = CRealtimeMemoryDb::ExistRealTime(stockId);
  if (record == nullptr) return std::nullopt;
  Shared lock = CRealtimeMemoryDb::ReadLock();
  if (record->m_Time == CAdvDateTime()) return std::nullopt;
  return *record;
}

// Whether the search record holds the data a period is built from.
bool SearchReady(const Record& r, int32_t type) {
  if (type <= KLINE_TYPE_MIN1) return r.m_bPKReady;
  if (type <= KLINE_TYPE_MIN60) return r.m_bMin5Ready;
  return r.m_bDayReady;
}

// Whether linking a search series to its index would leave it as it is: it has a link with
// bars, or no market record, or its link is the index's series already.
// REQUIRES: the store's lock held, shared at least.
bool IndexLinked(Store& store, const tag_KLINE_STRUCT& series, int32_t type) {
  if (series.m_spIndex && !series.m_spIndex->m_BaseVector.empty()) return true;
  const std::optional<bool> shanghai = IsShanghai(series);
  if (!shanghai) return true;
  const Record* index =
      Find(store.chart, CMarketMemoryDb::GetUserfulStockID(*shanghai ? USERFUL_STOCK_1A0001SH : USERFUL_STOCK_399001SZ));
  return index != nullptr && index->m_spKLine[type] == series.m_spIndex;
}

// ---- Private copies for screening runs (under the store's lock, held shared at least; a
// search record's own series under that record's lock).

// Copies of the quote, finance and market records the live record's series point to, each
// under its own store's lock; the series of `pinned` are then pointed at the copies.
void PinHeaders(PinnedRecord& pinned, const tag_KLINE_STRUCT& live) {
  if (live.m_pRealtime != nullptr) {
    Shared lock = CRealtimeMemoryDb::ReadLock();
    pinned.quote = *live.m_pRealtime;
  }
  if (live.m_pFinance != nullptr) {
    Shared lock = CTDX_FinanceMemoryDb::ReadLock();
    pinned.finance = *live.m_pFinance;
  }
  if (live.m_pMarket != nullptr) {
    Shared lock = CMarketMemoryDb::ReadLock();
    pinned.market = *live.m_pMarket;
  }
}

// A series of the live record copied into `pinned`: owned by the copy, its header pointers
// moved to the copied records (a pointer to anything else, which the store never sets,
// is kept), not yet linked to an index.
SeriesPtr CopyInto(PinnedRecord& pinned, const tag_KLINE_STRUCT& from, const tag_KLINE_STRUCT& headers) {
  auto series = std::make_shared<tag_KLINE_STRUCT>(from);
  // A series built by aggregation has no owner, and its copy none either.
  series->m_pOwner = from.m_pOwner != nullptr ? &pinned.record : nullptr;
  series->m_spIndex = nullptr;
  if (pinned.quote && from.m_pRealtime == headers.m_pRealtime) series->m_pRealtime = &*pinned.quote;
  if (pinned.finance && from.m_pFinance == headers.m_pFinance) series->m_pFinance = &*pinned.finance;
  if (pinned.market && from.m_pMarket == headers.m_pMarket) series->m_pMarket = &*pinned.market;
  return series;
}

std::shared_ptr<PinnedRecord> Pin(const Record& live, int32_t type) {
  auto pinned = std::make_shared<PinnedRecord>(live);
  const tag_KLINE_STRUCT& headers = *live.m_spKLine[type];
  PinHeaders(*pinned, headers);
  for (int t = 0; t < kKLineTypeCount; ++t) {
    pinned->record.m_spKLine[t] = CopyInto(*pinned, *live.m_spKLine[t], headers);
    pinned->source[t] = live.m_spKLine[t].get();
  }
  return pinned;
}

// A copy of an index series that is no longer in a slot of the index's record (a search
// series keeps the one it was first linked to): its owner and header pointers are those of
// the index's copy, or none without one.
SeriesPtr LoneCopy(const tag_KLINE_STRUCT& from, PinnedRecord* index) {
  auto series = std::make_shared<tag_KLINE_STRUCT>(from);
  series->m_spIndex = nullptr;
  series->m_pOwner = index != nullptr && from.m_pOwner != nullptr ? &index->record : nullptr;
  series->m_pRealtime = index != nullptr && index->quote ? &*index->quote : nullptr;
  series->m_pFinance = index != nullptr && index->finance ? &*index->finance : nullptr;
  series->m_pMarket = index != nullptr && index->market ? &*index->market : nullptr;
  return series;
}

// The shared copy of the composite index's chart record, made anew when the record
// changed since the last one was made.
PinnedPtr PinnedIndex(Store& store, int32_t indexId) {
  const Record* live = Find(store.chart, indexId);
  if (live == nullptr) return nullptr;
  const auto counted = store.changes.find(indexId);
  const uint64_t change = counted == store.changes.end() ? 0 : counted->second;
  const std::lock_guard<std::mutex> pins(store.pinLock);
  IndexPin& pin = store.pins[indexId];
  if (!pin.pinned || pin.change != change) {
    pin.pinned = Pin(*live, KLINE_TYPE_DAY);
    pin.change = change;
  }
  return pin.pinned;
}

}  // namespace

namespace klstore_detail {

bool CopyTicks(int32_t stockId, tag_KLINE_STRUCT& out) {
  Store& store = TheStore();
  Shared lock(store.mutex);
  const Record* r = Find(store.chart, stockId);
  if (r == nullptr) return false;
  out.m_BaseVector = r->m_spKLine[KLINE_TYPE_PK]->m_BaseVector;
  out.m_ExtVector = r->m_spKLine[KLINE_TYPE_PK]->m_ExtVector;
  return true;
}

void ResetForTests() {
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  store.chart.clear();
  store.search.clear();
  store.changes.clear();
  store.searchChanges.clear();
  store.searchLocks.clear();
  {
    const std::lock_guard<std::mutex> pins(store.pinLock);
    store.pins.clear();
  }
  store.shanghaiIndex = 0;
  store.shenzhenIndex = 0;
  store.reference = nullptr;
  store.activating.clear();
}

}  // namespace klstore_detail

std::shared_lock<std::shared_mutex> CKLMemoryDb::ReadLock() { return Shared(TheStore().mutex); }

CKLMemoryDb::SeriesPtr CKLMemoryDb::GetKlData(int32_t stockId, int32_t type) {
  if (!ValidType(type)) return nullptr;
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  SeriesPtr series = Edit(store, stockId).m_spKLine[type];
  EnsureIndexIds(store);
  if (const std::optional<bool> shanghai = IsShanghai(*series)) {
    const int32_t index = *shanghai ? store.shanghaiIndex : store.shenzhenIndex;
    // An index's own series is its index: the index built-ins read it on the index's own
    // chart too. The self-link owns nothing, so replaced series of the index still go.
    if (index == stockId) {
      series->LinkIndexToSelf();
    } else {
      series->m_spIndex = FindOrCreate(store.chart, index).m_spKLine[type];
    }
  }
  return series;
}

CKLMemoryDb::SeriesPtr CKLMemoryDb::GetMin5KLData(int32_t stockId) { return GetKlData(stockId, KLINE_TYPE_MIN5); }
CKLMemoryDb::SeriesPtr CKLMemoryDb::GetMin15KLData(int32_t stockId) { return GetKlData(stockId, KLINE_TYPE_MIN15); }
CKLMemoryDb::SeriesPtr CKLMemoryDb::GetMin30KLData(int32_t stockId) { return GetKlData(stockId, KLINE_TYPE_MIN30); }
CKLMemoryDb::SeriesPtr CKLMemoryDb::GetMin60KLData(int32_t stockId) { return GetKlData(stockId, KLINE_TYPE_MIN60); }
CKLMemoryDb::SeriesPtr CKLMemoryDb::GetDayKLData(int32_t stockId) { return GetKlData(stockId, KLINE_TYPE_DAY); }
CKLMemoryDb::SeriesPtr CKLMemoryDb::GetWeekKLData(int32_t stockId) { return GetKlData(stockId, KLINE_TYPE_WEEK); }
CKLMemoryDb::SeriesPtr CKLMemoryDb::GetMonthKLData(int32_t stockId) { return GetKlData(stockId, KLINE_TYPE_MONTH); }
CKLMemoryDb::SeriesPtr CKLMemoryDb::GetQuarterKLData(int32_t stockId) {
  return GetKlData(stockId, KLINE_TYPE_QUARTER);
}
CKLMemoryDb::SeriesPtr CKLMemoryDb::GetHalfYearKLData(int32_t stockId) {
  return GetKlData(stockId, KLINE_TYPE_HALFYEAR);
}
CKLMemoryDb::SeriesPtr CKLMemoryDb::GetYearKLData(int32_t stockId) { return GetKlData(stockId, KLINE_TYPE_YEAR); }

CKLMemoryDb::SeriesPtr CKLMemoryDb::GetDayKLRecordNoPower(int32_t stockId) {
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  return FindOrCreate(store.chart, stockId).m_spDayNoPower;
}

void CKLMemoryDb::GetStockIDVector(std::vector<int32_t>& stockIds) {
  stockIds.clear();
  Store& store = TheStore();
  Shared lock(store.mutex);
  stockIds.reserve(store.chart.size());
  for (const auto& [stockId, record] : store.chart) stockIds.push_back(stockId);
}

bool CKLMemoryDb::UpdateKLineDays(int32_t stockId, BaseVector& bars, bool fromFile, bool* written) {
  if (bars.empty()) return false;
  Store& store = TheStore();
  {
    Exclusive lock(store.mutex);
    if (!FindOrCreate(store.chart, stockId).m_bActive) return false;
  }
  // The file is merged and written without the store's lock; the store then goes on
  // with the file's whole merged series. Unless asked whether it was written, the file's
  // write is queued (the caller may be the UI thread).
  if (!fromFile && !CStockDbKL::SaveDay(stockId, bars, written != nullptr) && written != nullptr) *written = false;

  Exclusive lock(store.mutex);
  Record& r = Edit(store, stockId);
  if (!r.m_bActive) return false;
  SeriesPtr day = CopyOf(r.m_spDayNoPower);
  klmerge::MergeDayBars(*day, bars, !r.m_bDayReady);
  r.m_spDayNoPower = std::move(day);
  if (!fromFile) r.m_bDayReady = 1;
  RestoreDaySeries(r, true, BuildsLongPeriods(store, stockId));
  return true;
}

bool CKLMemoryDb::UpdateKLineMins(int32_t stockId, const BaseVector& bars, bool fromFile, bool* written) {
  if (bars.empty()) return false;
  Store& store = TheStore();
  if (fromFile) {
    Exclusive lock(store.mutex);
    Record& r = Edit(store, stockId);
    if (!r.m_bActive) return false;
    MergeMinutes(r, bars, true);
    return true;
  }

  {
    Exclusive lock(store.mutex);
    if (!FindOrCreate(store.chart, stockId).m_bActive) return false;
  }
  // The delivery is merged into the file's history first, so that saving the store's
  // series never drops stored bars the store did not hold; the files' lock keeps another
  // delivery out until the merged series is written.
  std::lock_guard<CShareSection> files(klfile_detail::FileLock());
  BaseVector merged = bars;
  CStockDbKL::MergeMinFile(stockId, merged);
  BaseVector whole;
  {
    Exclusive lock(store.mutex);
    Record& r = Edit(store, stockId);
    if (!r.m_bActive) return false;
    MergeMinutes(r, merged, false);
    whole = r.m_spKLine[KLINE_TYPE_MIN5]->m_BaseVector;
  }
  if (!CStockDbKL::SaveMin(stockId, whole, written != nullptr) && written != nullptr) *written = false;
  return true;
}

bool CKLMemoryDb::UpdatePK(int32_t stockId, tag_KLINE_STRUCT& ticks, bool fromFile) {
  if (ticks.m_BaseVector.empty()) return false;
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  Record& r = Edit(store, stockId);
  if (!r.m_bActive) return false;
  if (!fromFile) r.m_bPKReady = 1;
  SeriesPtr copy = CopyOf(r.m_spKLine[KLINE_TYPE_PK]);
  klmerge::MergeTicks(*copy, ticks);
  copy->UpdateStatistics();
  r.m_spKLine[KLINE_TYPE_PK] = std::move(copy);
  RebuildFromTicks(r);
  return true;
}

void CKLMemoryDb::UpdateRealtime(int32_t stockId, const tag_REALTIME_STRUCT& quote) {
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  Record* r = EditExisting(store, stockId);
  if (r == nullptr) return;
  klfold::FoldQuote(*r, quote, ReferenceTime(store));
}

void CKLMemoryDb::UpdateRealtime(const std::vector<tag_REALTIME_STRUCT>& quotes) {
  if (quotes.empty()) return;
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  for (const tag_REALTIME_STRUCT& quote : quotes) {
    if (Record* r = EditExisting(store, quote.m_StockID)) klfold::FoldQuote(*r, quote, ReferenceTime(store));
  }
}

void CKLMemoryDb::UpdateFinance(int32_t stockId) {
  const tag_DUV_FINANCE_STRUCT* finance = CTDX_FinanceMemoryDb::GetFinance(stockId);
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  for (SeriesPtr& series : Edit(store, stockId).m_spKLine) series->m_pFinance = finance;
}

bool CKLMemoryDb::UpdatePower(int32_t stockId, std::vector<tag_POWER_RECORD_STRUCT>& events, bool fromFile) {
  if (events.empty()) return false;
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  Record& r = Edit(store, stockId);
  if (!r.m_bActive) return false;
  if (!fromFile) r.m_bPowerReady = 1;
  const tag_ALL_PERIOD_KLSTRUCT::PowerVector& held = *r.m_spPower;
  if (events.size() == held.size() && events.back().Date == held.back().Date) return false;
  r.m_spPower = std::make_shared<tag_ALL_PERIOD_KLSTRUCT::PowerVector>(std::move(events));
  events.clear();
  if (!r.m_bUsePower) return false;
  RestoreDaySeries(r, false, BuildsLongPeriods(store, stockId));
  return true;
}

bool CKLMemoryDb::UsedPowerChanged(int32_t stockId, bool on) {
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  Record& r = Edit(store, stockId);
  if (static_cast<bool>(r.m_bUsePower) == on) return false;
  r.m_bUsePower = on ? 1 : 0;
  RestoreDaySeries(r, true);
  return true;
}

void CKLMemoryDb::RestorePower(tag_ALL_PERIOD_KLSTRUCT& record) {
  record.m_spKLine[KLINE_TYPE_DAY] = AdjustedDay(record.m_spDayNoPower, record.m_bUsePower, record.m_spPower);
}

bool CKLMemoryDb::UsedJhjjChanged(int32_t stockId, bool useJhjj) {
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  if (CKFruZidido::GetIsUseJhjj() == useJhjj) return false;
  CKFruZidido::SetIsUseJhjj(useJhjj);
  FindOrCreate(store.chart, stockId);
  // The grid is process-wide, so every cached intraday series moves to it at once.
  for (auto& [id, r] : store.chart) {
    ++store.changes[id];
    r->m_spKLine[KLINE_TYPE_FENSHI] = klperiod::BuildIntradaySeries(*r->m_spKLine[KLINE_TYPE_PK]);
  }
  for (auto& [id, r] : store.search) {
    if (r->m_spKLine[KLINE_TYPE_FENSHI]->m_BaseVector.empty()) continue;  // built when asked for
    r->m_spKLine[KLINE_TYPE_FENSHI] = klperiod::BuildIntradaySeries(*r->m_spKLine[KLINE_TYPE_PK]);
  }
  return true;
}

void CKLMemoryDb::CheckCacheReady(int32_t stockId) {
  bool ticks, days, minutes;
  {
    Store& store = TheStore();
    Exclusive lock(store.mutex);
    const Record& r = FindOrCreate(store.chart, stockId);
    ticks = r.m_bPKReady;
    days = r.m_bDayReady;
    minutes = r.m_bMin5Ready;
  }
  if (!ticks) CStockDriverInterFace::AskPanKou(stockId);
  if (!days) CStockDriverInterFace::AskKline_Day(stockId);
  if (!minutes) CStockDriverInterFace::AskKline_5Min(stockId);
}

bool CKLMemoryDb::SetActived(int32_t stockId) {
  Store& store = TheStore();
  bool first = false;
  {
    Exclusive lock(store.mutex);
    Record& r = FindOrCreate(store.chart, stockId);
    if (r.m_bActive) return false;
    r.m_bActive = 1;
    first = !r.m_bActivated;
    store.activating.insert(stockId);
  }
  // Should a load throw, the stock's later day deliveries build its long periods again.
  struct Activation {
    Store& store;
    int32_t stockId;
    ~Activation() {
      Exclusive lock(store.mutex);
      store.activating.erase(stockId);
    }
  } activation{store, stockId};
  // The files show the stock's history before the driver delivers anything; its ticks
  // are read the first time only (deactivation keeps them).
  CStockDbKL::Load(stockId, first);
  if (first) {
    tag_POWERSTRUCT power;
    if (CPowerMemoryDb::GetPower(stockId, power)) UpdatePower(stockId, power.Records, false);
  }

  Exclusive lock(store.mutex);
  Record& r = Edit(store, stockId);
  r.m_bActivated = 1;
  RebuildFromTicks(r);
  // Under the same lock as the build, so that no delivery after it skips its own.
  store.activating.erase(stockId);
  RebuildLongPeriods(r, false);
  return true;
}

void CKLMemoryDb::SetInActived(int32_t stockId) {
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  EnsureIndexIds(store);
  if (stockId == store.shanghaiIndex || stockId == CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_399001SZ)) return;
  Record& r = Edit(store, stockId);
  if (!r.m_bActive) return;
  r.m_bActive = 0;
  ClearSeries(r);
}

void CKLMemoryDb::ClearCache(int32_t stockId) {
  Store& store = TheStore();
  Exclusive lock(store.mutex);
  if (Record* r = EditExisting(store, stockId)) ClearSeries(*r);
}

tag_ALL_PERIOD_KLSTRUCT* CKLMemoryDb::GetArrayRecordForSearch(int32_t stockId) {
  Store& store = TheStore();
  EnsureSearchRecord(store, stockId);
  {
    Shared lock(store.mutex);
    if (Record* r = Find(store.search, stockId)) return r;
  }
  // Released meanwhile by another engine's run on the stock.
  Exclusive lock(store.mutex);
  return &FindOrCreateSearch(store, stockId);
}

CKLMemoryDb::SeriesPtr CKLMemoryDb::GetKLDataForSearch(int32_t stockId, int32_t type, bool usePower) {
  if (!ValidType(type)) return nullptr;
  Store& store = TheStore();
  for (;;) {
    // A record released meanwhile counts as a new one: nothing of it is ready.
    bool ticksReady = false, minutesReady = false, daysReady = false;
    // The day series is merged and adjusted without the lock, on a copy of the record's
    // unadjusted one (the merge drops its bars but keeps the rest, which folding changes
    // in place), with the adjustment setting and events the record holds.
    SeriesPtr delivered;
    bool heldUsePower = false;
    std::shared_ptr<tag_ALL_PERIOD_KLSTRUCT::PowerVector> heldEvents;
    uint64_t changes = 0;
    EnsureSearchRecord(store, stockId);
    {
      Shared lock(store.mutex);
      if (const Record* r = Find(store.search, stockId)) {
        // Loaded, built and linked already, and no quote to fold in: nothing to change.
        const tag_KLINE_STRUCT& series = *r->m_spKLine[type];
        if (SearchReady(*r, type) && !series.m_BaseVector.empty() && IndexLinked(store, series, type) &&
            !QuoteOf(stockId)) {
          return r->m_spKLine[type];
        }
        ticksReady = r->m_bPKReady;
        minutesReady = r->m_bMin5Ready;
        daysReady = r->m_bDayReady;
        if (type >= KLINE_TYPE_DAY && !daysReady) {
          delivered = CopyOf(r->m_spDayNoPower);
          heldUsePower = r->m_bUsePower;
          heldEvents = r->m_spPower;
          changes = SearchChanges(store, stockId);
        }
      }
    }
    const bool needTicks = type <= KLINE_TYPE_MIN1 && !ticksReady;
    const bool needMinutes = type >= KLINE_TYPE_MIN5 && type <= KLINE_TYPE_MIN60 && !minutesReady;
    const bool needDays = type >= KLINE_TYPE_DAY && !daysReady;

    // The files are read without the store's lock.
    tag_KLINE_STRUCT ticks;
    bool ticksRead = false;
    if (needTicks) {
      CStockDbKL::LoadPKForSearch(stockId, ticks);
      ticksRead = !ticks.m_BaseVector.empty() || !ticks.m_ExtVector.empty();
    }
    Bars bars;
    if (needMinutes) CStockDbKL::LoadMinForSearch(stockId, bars);
    std::shared_ptr<tag_ALL_PERIOD_KLSTRUCT::PowerVector> events;
    SeriesPtr adjusted;
    if (needDays) {
      CStockDbKL::LoadDayForSearch(stockId, bars);
      // The day of each bar from the shared cache of days: a screen does this for every bar.
      for (tag_KLINE_STRUCT::KLBaseType& bar : bars) bar.m_Time = klperiod::DayStart(bar.m_Time);
      tag_POWERSTRUCT power;
      if (usePower) {
        events = std::make_shared<tag_ALL_PERIOD_KLSTRUCT::PowerVector>();
        if (CPowerMemoryDb::GetPower(stockId, power)) *events = std::move(power.Records);
      }
      if (delivered) {
        klmerge::MergeDayBars(*delivered, bars, true);
        adjusted = usePower ? AdjustedDay(delivered, true, events) : AdjustedDay(delivered, heldUsePower, heldEvents);
        adjusted->UpdateStatistics();
      }
    }
    const std::optional<tag_REALTIME_STRUCT> quote = QuoteOf(stockId);

    Exclusive lock(store.mutex);
    Record& r = FindOrCreateSearch(store, stockId);
    SeriesPtr* slots = r.m_spKLine;
    if (needTicks && !r.m_bPKReady) {
      if (ticksRead) {
        SeriesPtr copy = CopyOf(slots[KLINE_TYPE_PK]);
        copy->m_BaseVector.swap(ticks.m_BaseVector);
        copy->m_ExtVector.swap(ticks.m_ExtVector);
        copy->m_ExtVector.resize(copy->m_BaseVector.size());  // one extension per tick
        slots[KLINE_TYPE_PK] = std::move(copy);
      }
      r.m_bPKReady = 1;
    }
    if (needMinutes && !r.m_bMin5Ready) {
      if (!bars.empty()) {
        SeriesPtr copy = CopyOf(slots[KLINE_TYPE_MIN5]);
        klmerge::MergeMinuteBars(*copy, bars);
        slots[KLINE_TYPE_MIN5] = std::move(copy);
      }
      r.m_bMin5Ready = 1;
    }
    if (needDays && !r.m_bDayReady) {
      // What was built without the lock stands while the record is the one it was built
      // from and nothing changed it since; otherwise the series is built here.
      const bool current = delivered != nullptr && SearchChanges(store, stockId) == changes;
      if (!current) {
        delivered = CopyOf(r.m_spDayNoPower);
        klmerge::MergeDayBars(*delivered, bars, true);
      }
      r.m_spDayNoPower = std::move(delivered);
      r.m_bDayReady = 1;
      if (usePower) {
        r.m_spPower = std::move(events);
        r.m_bUsePower = 1;
      }
      if (current) {
        slots[KLINE_TYPE_DAY] = std::move(adjusted);
      } else {
        RestorePower(r);
        slots[KLINE_TYPE_DAY]->UpdateStatistics();
      }
    }

    // Another run on the stock may have released the record after its flags were read
    // here, and the record made anew holds nothing yet: it is loaded again.
    if (!SearchReady(r, type)) continue;

    // Derived series are built when first asked for.
    if (slots[type]->m_BaseVector.empty()) {
      const tag_KLINE_STRUCT& ticksHeld = *slots[KLINE_TYPE_PK];
      const tag_KLINE_STRUCT& min5 = *slots[KLINE_TYPE_MIN5];
      const tag_KLINE_STRUCT& day = *slots[KLINE_TYPE_DAY];
      switch (type) {
        case KLINE_TYPE_FENSHI:
          if (!ticksHeld.m_BaseVector.empty()) slots[type] = klperiod::BuildIntradaySeries(ticksHeld);
          break;
        case KLINE_TYPE_MIN1:
          if (!ticksHeld.m_BaseVector.empty()) slots[type] = klperiod::BuildMin1Series(ticksHeld);
          break;
        case KLINE_TYPE_MIN15:
          if (!min5.m_BaseVector.empty()) slots[type] = klperiod::BuildMin15Series(min5);
          break;
        case KLINE_TYPE_MIN30:
          if (!min5.m_BaseVector.empty()) slots[type] = klperiod::BuildMin30Series(min5);
          break;
        case KLINE_TYPE_MIN60:
          if (!min5.m_BaseVector.empty()) slots[type] = klperiod::BuildMin60Series(min5);
          break;
        case KLINE_TYPE_WEEK:
          if (!day.m_BaseVector.empty()) slots[type] = klperiod::BuildWeekSeries(day);
          break;
        case KLINE_TYPE_MONTH:
          if (!day.m_BaseVector.empty()) slots[type] = klperiod::BuildMonthSeries(day);
          break;
        case KLINE_TYPE_QUARTER:
          if (!day.m_BaseVector.empty()) slots[type] = klperiod::BuildQuarterSeries(day);
          break;
        case KLINE_TYPE_HALFYEAR:
          if (!day.m_BaseVector.empty()) slots[type] = klperiod::BuildHalfYearSeries(day);
          break;
        case KLINE_TYPE_YEAR:
          if (!day.m_BaseVector.empty()) slots[type] = klperiod::BuildYearSeries(day);
          break;
        default:
          break;
      }
    }

    // The index link and the quote change the handed-out series in place.
    const std::unique_lock<std::shared_mutex> inPlace(*store.searchLocks.at(stockId));
    tag_KLINE_STRUCT& series = *slots[type];
    if (!series.m_spIndex || series.m_spIndex->m_BaseVector.empty()) {
      if (const std::optional<bool> shanghai = IsShanghai(series)) {
        const int32_t index =
            CMarketMemoryDb::GetUserfulStockID(*shanghai ? USERFUL_STOCK_1A0001SH : USERFUL_STOCK_399001SZ);
        series.m_spIndex = FindOrCreate(store.chart, index).m_spKLine[type];
      }
    }
    if (quote) {
      klfold::FoldQuote(r, *quote, ReferenceTime(store));
      ++store.searchChanges[stockId];
    }
    return slots[type];
  }
}

CKLMemoryDb::SeriesPtr CKLMemoryDb::GetKLDataCopyForSearch(int32_t stockId, int32_t type, bool usePower) {
  if (!ValidType(type)) return nullptr;
  Store& store = TheStore();
  // Another run on the same stock may release the search entry between the two steps,
  // and a third make it anew before loading it: the copy is taken only of the entry that
  // holds the series this call loaded, else the stock is loaded again. (Each run releases
  // a stock once, so this ends.)
  for (;;) {
    const SeriesPtr loaded = GetKLDataForSearch(stockId, type, usePower);
    if (loaded == nullptr) return nullptr;
    Shared lock(store.mutex);
    const Record* live = Find(store.search, stockId);
    if (live == nullptr || live->m_spKLine[type] != loaded) continue;

    // The record's slots, flags and headers and the index copies are taken under the
    // store's lock (the index is a chart record, folded in place); the record's own series
    // are copied under its own lock only. The shell shares the live series until then,
    // which keeps them alive should the record be released meanwhile.
    auto pinned = std::make_shared<PinnedRecord>(*live);
    const SeriesPtr headers = live->m_spKLine[type];
    PinHeaders(*pinned, *headers);
    PinnedPtr index;
    if (pinned->market) {
      const char* letters = pinned->market->MarketID.Market;
      const bool shanghai = letters[0] == 'S' && letters[1] == 'H';
      index = PinnedIndex(store, CMarketMemoryDb::GetUserfulStockID(shanghai ? USERFUL_STOCK_1A0001SH
                                                                                : USERFUL_STOCK_399001SZ));
    }
    SeriesPtr indexes[kKLineTypeCount];
    for (int t = 0; t < kKLineTypeCount; ++t) {
      const SeriesPtr& linked = live->m_spKLine[t]->m_spIndex;
      if (!linked) continue;
      if (index && index->source[t] == linked.get()) {
        indexes[t] = SeriesPtr(index, index->record.m_spKLine[t].get());
      } else {
        indexes[t] = LoneCopy(*linked, index.get());
      }
    }
    // Held by its pointer: the record, and its lock, may be released while the copy is made.
    const std::shared_ptr<std::shared_mutex> recordLock = store.searchLocks.at(stockId);
    Shared own(*recordLock);
    lock.unlock();

    for (int t = 0; t < kKLineTypeCount; ++t) {
      SeriesPtr& slot = pinned->record.m_spKLine[t];
      pinned->source[t] = slot.get();
      slot = CopyInto(*pinned, *slot, *headers);
    }
    own.unlock();
    for (int t = 0; t < kKLineTypeCount; ++t) {
      if (indexes[t]) pinned->record.m_spKLine[t]->m_spIndex = std::move(indexes[t]);
    }
    pinned->index = std::move(index);
    return SeriesPtr(pinned, pinned->record.m_spKLine[type].get());
  }
}

void CKLMemoryDb::ClearSearchData(int32_t stockId) {
  Store& store = TheStore();
  // The record and its series are freed after the unlock.
  std::unique_ptr<Record> released;
  Exclusive lock(store.mutex);
  const auto it = store.search.find(stockId);
  if (it == store.search.end()) return;
  released = std::move(it->second);
  store.search.erase(it);
  store.searchLocks.erase(stockId);
  ++store.searchChanges[stockId];
}
