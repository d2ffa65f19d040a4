#include "store/realtime/RealtimeMemoryDb.h"

#include <boost/multi_index/mem_fun.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "store/boardindex/HotBKMemoryDb.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/frame/FloatOrder.h"
#include "store/frame/FloatToInt.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeDetail.h"
#include "store/realtime/StockDbNewPrice.h"
#include "store/timeaxis/KFruZidido.h"
#include "store/timeaxis/LocalDay.h"

void tag_REALTIME_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(m_StockID).WriteInt32(m_dwReserved).WriteTime(m_Time);
    ar.WriteFloat(m_fLastClose).WriteFloat(m_fOpen).WriteFloat(m_fHigh).WriteFloat(m_fLow);
    ar.WriteFloat(m_fNewPrice).WriteFloat(m_fVolume).WriteFloat(m_fReserved).WriteFloat(m_fAmount);
    ar.WriteInt32(m_nReserved);
    ar.WriteRaw(m_fBuyPrice).WriteRaw(m_fBuyVolume).WriteRaw(m_fSellPrice).WriteRaw(m_fSellVolume);
    ar.WriteFloat(m_fZhangDie).WriteFloat(m_fZhangDieFu).WriteFloat(m_fXianShou).WriteFloat(m_fZhangSu);
    ar.WriteFloat(m_fZhenFu).WriteFloat(m_fLiangBi).WriteFloat(m_fJunJia).WriteFloat(m_fWeiBi);
    ar.WriteFloat(m_fWeiCha).WriteFloat(m_fHuanShouLv).WriteFloat(m_fWaiPan).WriteFloat(m_fNeiPan);
    ar.WriteFloat(m_fLiuTongPan);
    ar.WriteInt32(m_nTradeSide).WriteInt32(m_nReportQuarter).WriteFloat(m_fShiYingLv).WriteFloat(m_fShiJingLv);
  } else {
    ar.ReadFloat(m_fShiJingLv).ReadFloat(m_fShiYingLv).ReadInt32(m_nReportQuarter).ReadInt32(m_nTradeSide);
    ar.ReadFloat(m_fLiuTongPan);
    ar.ReadFloat(m_fNeiPan).ReadFloat(m_fWaiPan).ReadFloat(m_fHuanShouLv).ReadFloat(m_fWeiCha);
    ar.ReadFloat(m_fWeiBi).ReadFloat(m_fJunJia).ReadFloat(m_fLiangBi).ReadFloat(m_fZhenFu);
    ar.ReadFloat(m_fZhangSu).ReadFloat(m_fXianShou).ReadFloat(m_fZhangDieFu).ReadFloat(m_fZhangDie);
    ar.ReadRaw(m_fSellVolume).ReadRaw(m_fSellPrice).ReadRaw(m_fBuyVolume).ReadRaw(m_fBuyPrice);
    ar.ReadInt32(m_nReserved);
    ar.ReadFloat(m_fAmount).ReadFloat(m_fReserved).ReadFloat(m_fVolume).ReadFloat(m_fNewPrice);
    ar.ReadFloat(m_fLow).ReadFloat(m_fHigh).ReadFloat(m_fOpen).ReadFloat(m_fLastClose);
    ar.ReadTime(m_Time).ReadInt32(m_dwReserved).ReadInt32(m_StockID);
  }
}

namespace {

namespace bmi = boost::multi_index;

// A stored quote, and whether it has been counted: merged into the market counters and
// its boards by AddRecord. Records that GetRealTime or AddSingleRecord made are not.
struct Slot {
  tag_REALTIME_STRUCT record;
  bool counted = false;

  int32_t StockId() const { return record.m_StockID; }
  std::pair<int32_t, float> ByChange() const { return {record.m_nRankGroup, record.m_fZhangDieFu}; }
  std::pair<int32_t, float> ByAmplitude() const { return {record.m_nRankGroup, record.m_fZhenFu}; }
  std::pair<int32_t, float> ByTurnover() const { return {record.m_nRankGroup, record.m_fHuanShouLv}; }
  std::pair<int32_t, float> ByAmount() const { return {record.m_bRankable ? 1 : 0, record.m_fAmount}; }
};

struct ById {};
struct ByChange {};
struct ByAmplitude {};
struct ByTurnover {};
struct ByAmount {};

using Key = std::pair<int32_t, float>;

// Node-based: a record keeps its address for the life of the store. A new record goes
// after every record with an equal key; a replaced one keeps its place while its key still
// lies between its neighbours' and is otherwise entered again after the equal ones.
using SlotSet = bmi::multi_index_container<
    Slot, bmi::indexed_by<bmi::ordered_unique<bmi::tag<ById>, bmi::const_mem_fun<Slot, int32_t, &Slot::StockId>>,
                          bmi::ordered_non_unique<bmi::tag<ByChange>, bmi::const_mem_fun<Slot, Key, &Slot::ByChange>,
                                                  GroupedFloatOrder>,
                          bmi::ordered_non_unique<bmi::tag<ByAmplitude>,
                                                  bmi::const_mem_fun<Slot, Key, &Slot::ByAmplitude>, GroupedFloatOrder>,
                          bmi::ordered_non_unique<bmi::tag<ByTurnover>,
                                                  bmi::const_mem_fun<Slot, Key, &Slot::ByTurnover>, GroupedFloatOrder>,
                          bmi::ordered_non_unique<bmi::tag<ByAmount>, bmi::const_mem_fun<Slot, Key, &Slot::ByAmount>,
                                                  GroupedFloatOrder>>>;

enum Counter { kRise, kFall, kFlat, kUpLimit, kDownLimit, kSuspended, kCounterCount };

struct RealtimeState {
  std::shared_mutex mutex;
  SlotSet slots;
  int32_t counters[2][kCounterCount] = {};  // [0] Shanghai, [1] Shenzhen
  const tag_REALTIME_STRUCT* userful[USERFUL_STOCK_COUNT] = {};
};

RealtimeState& TheStore() {
  static RealtimeState state;
  return state;
}

using Shared = std::shared_lock<std::shared_mutex>;
using Exclusive = std::unique_lock<std::shared_mutex>;

constexpr float kEpsilon = 1e-6f;
bool NearZero(float value) { return std::fabs(value) <= kEpsilon; }

const Slot* FindSlot(const RealtimeState& s, int32_t stockId) {
  const auto& byId = s.slots.get<ById>();
  const auto it = byId.find(stockId);
  return it == byId.end() ? nullptr : &*it;
}

using SlotIterator = SlotSet::index<ById>::type::iterator;

// REQUIRES: the lock held exclusively. Overwrites the stored record in place; `counted`
// true marks the slot as counted, false leaves the mark as it was.
const tag_REALTIME_STRUCT* StoreOver(RealtimeState& s, SlotIterator it, const tag_REALTIME_STRUCT& record,
                                     bool counted) {
  s.slots.get<ById>().modify(it, [&](Slot& slot) {
    slot.record = record;
    slot.counted = slot.counted || counted;
  });
  return &it->record;
}

// REQUIRES: the lock held exclusively. Stores `record` over the stock's slot, or in a new one.
const tag_REALTIME_STRUCT* StoreLocked(RealtimeState& s, const tag_REALTIME_STRUCT& record, bool counted) {
  auto& byId = s.slots.get<ById>();
  const auto it = byId.find(record.m_StockID);
  if (it != byId.end()) return StoreOver(s, it, record, counted);
  return &byId.insert(Slot{record, counted}).first->record;
}

// Book levels the newer quote does not carry keep their last known values.
void MergeBookLevels(tag_REALTIME_STRUCT& record, const tag_REALTIME_STRUCT& stored) {
  auto merge = [](float(&into)[10], const float(&from)[10]) {
    for (int i = 0; i < 10; ++i) {
      if (NearZero(into[i])) into[i] = from[i];
    }
  };
  merge(record.m_fBuyPrice, stored.m_fBuyPrice);
  merge(record.m_fBuyVolume, stored.m_fBuyVolume);
  merge(record.m_fSellPrice, stored.m_fSellPrice);
  merge(record.m_fSellVolume, stored.m_fSellVolume);
}

void SetRankGroup(tag_REALTIME_STRUCT& record, int32_t stockType) {
  switch (stockType) {
    case 2:
      record.m_nRankGroup = 0;
      record.m_bRankable = true;
      break;
    case 14:
    case 15:
    case 28:
      record.m_nRankGroup = 1;
      record.m_bRankable = true;
      break;
    default:
      record.m_nRankGroup = 2;
      record.m_bRankable = false;
  }
}

// The counters' view of one quote: its change as a fraction against the price limit L.
struct Standing {
  bool rise, fall, flat, upLimit, downLimit, suspended;
};

Standing StandingOf(const tag_REALTIME_STRUCT& quote, float limit) {
  const float c = (quote.m_fNewPrice - quote.m_fLastClose) / quote.m_fLastClose;
  return Standing{c > 0,
                  c < 0,
                  std::fabs(c) <= kEpsilon,
                  c >= limit || std::fabs(c - limit) < kEpsilon,
                  c <= -limit || std::fabs(c + limit) < kEpsilon,
                  NearZero(quote.m_fVolume)};
}

// REQUIRES: the lock held exclusively.
void UpdateMarketCounters(RealtimeState& s, const tag_REALTIME_STRUCT* older, const tag_REALTIME_STRUCT& newer) {
  const tag_STOCK_MARKET_STRUCT* market = newer.m_pMarket;
  if (market == nullptr || market->ZhangDieRange < 0) return;
  int set;
  switch (market->StockType) {
    case 2:
    case 3:
      set = 0;
      break;
    case 14:
    case 15:
    case 16:
    case 28:
      set = 1;
      break;
    default:
      return;
  }
  const float limit = market->ZhangDieRange;
  int32_t* counters = s.counters[set];
  auto apply = [&](const Standing& standing, int step) {
    const bool hits[kCounterCount] = {standing.rise,    standing.fall,      standing.flat,
                                      standing.upLimit, standing.downLimit, standing.suspended};
    for (int i = 0; i < kCounterCount; ++i) {
      if (!hits[i]) continue;
      if (step < 0 && counters[i] <= 0) continue;  // a counter never goes below 0
      counters[i] += step;
    }
  };
  if (older != nullptr) apply(StandingOf(*older, limit), -1);
  apply(StandingOf(newer, limit), +1);
}

// REQUIRES: the lock held exclusively. Merges one quote of a batch; true when it stays
// in the batch.
bool MergeQuote(RealtimeState& s, tag_REALTIME_STRUCT& q, bool derive) {
  if (q.m_pMarket == nullptr) q.m_pMarket = CMarketMemoryDb::GetMarketFromStockID(q.m_StockID);
  if (q.m_pMarket == nullptr) return true;
  SetRankGroup(q, q.m_pMarket->StockType);

  auto& byId = s.slots.get<ById>();
  const SlotIterator found = byId.find(q.m_StockID);
  if (found == byId.end()) {
    q.m_pFinance = CTDX_FinanceMemoryDb::GetFinance(q.m_StockID);
    if (q.m_pFinance != nullptr) CRealtimeMemoryDb::CalcCWField(q);
    if (derive) CRealtimeMemoryDb::Calc(q, nullptr);
    // The stock's first quote of the session joins its boards, wherever it came from.
    if (q.m_BKVector.empty()) CStockDbNewPrice::InitializeBKData(q);
    UpdateMarketCounters(s, nullptr, q);
    CHotBKMemoryDb::UpdateBK(nullptr, &q);
    byId.insert(Slot{q, true});
    return true;
  }

  const Slot* stored = &*found;
  const tag_REALTIME_STRUCT& old = stored->record;
  const int64_t newTime = q.m_Time.GetTime();
  const int64_t oldTime = old.m_Time.GetTime();
  if (newTime < oldTime) return false;

  q.m_pFinance = old.m_pFinance != nullptr ? old.m_pFinance : CTDX_FinanceMemoryDb::GetFinance(q.m_StockID);
  q.m_nReportQuarter = old.m_nReportQuarter;
  q.m_fShiYingLv = old.m_fShiYingLv;
  q.m_fShiJingLv = old.m_fShiJingLv;
  if (q.m_pFinance != nullptr) CRealtimeMemoryDb::CalcCWField(q);
  if (derive) CRealtimeMemoryDb::Calc(q, &old);
  // A record made before the stock's first quote was never counted: nothing of it is
  // taken out of the counters or boards, and the quote joins its boards now.
  const tag_REALTIME_STRUCT* counted = stored->counted ? &old : nullptr;
  UpdateMarketCounters(s, counted, q);
  q.m_BKVector = old.m_BKVector;
  if (counted == nullptr && q.m_BKVector.empty()) CStockDbNewPrice::InitializeBKData(q);
  CHotBKMemoryDb::UpdateBK(counted, &q);

  if (newTime == oldTime) {
    MergeBookLevels(q, old);
    StoreOver(s, found, q, true);
    return false;
  }
  if (timeaxis_detail::SameLocalDay(q.m_Time, old.m_Time)) MergeBookLevels(q, old);
  StoreOver(s, found, q, true);
  return true;
}

template <size_t N>
void FillRanking(const RealtimeState& s, ZHPMPOSTYPE type, std::array<const tag_REALTIME_STRUCT*, N>& out) {
  auto walk = [&](const auto& index, int32_t group, bool largestFirst) {
    out.fill(nullptr);
    constexpr float kLowest = std::numeric_limits<float>::quiet_NaN();  // NaN sorts first
    auto first = index.lower_bound(Key{group, kLowest});
    auto last = index.lower_bound(Key{group + 1, kLowest});
    size_t n = 0;
    if (largestFirst) {
      while (last != first && n < N) out[n++] = &(--last)->record;
    } else {
      for (; first != last && n < N; ++first) out[n++] = &first->record;
    }
  };
  switch (type) {
    case ZHPM_SH_ZHANGFU:
      return walk(s.slots.get<ByChange>(), 0, true);
    case ZHPM_SH_DIEFU:
      return walk(s.slots.get<ByChange>(), 0, false);
    case ZHPM_SH_ZHENFU:
      return walk(s.slots.get<ByAmplitude>(), 0, true);
    case ZHPM_SH_HUANSHOU:
      return walk(s.slots.get<ByTurnover>(), 0, true);
    case ZHPM_SZ_ZHANGFU:
      return walk(s.slots.get<ByChange>(), 1, true);
    case ZHPM_SZ_DIEFU:
      return walk(s.slots.get<ByChange>(), 1, false);
    case ZHPM_SZ_ZHENFU:
      return walk(s.slots.get<ByAmplitude>(), 1, true);
    case ZHPM_SZ_HUANSHOU:
      return walk(s.slots.get<ByTurnover>(), 1, true);
    case ZHPM_AMOUNT:
      return walk(s.slots.get<ByAmount>(), 1, true);
    default:
      return;  // the speed rankings and unknown positions: left as they were
  }
}

bool ValidSlot(USERFUL_STOCK_ENUM_TYPE slot) { return slot >= 0 && slot < USERFUL_STOCK_COUNT; }

}  // namespace

namespace realtime_detail {

void ResetForTests() {
  RealtimeState& s = TheStore();
  const Exclusive lock(s.mutex);
  s.slots.clear();
  for (auto& set : s.counters) {
    for (int32_t& counter : set) counter = 0;
  }
  for (auto& cached : s.userful) cached = nullptr;
}

}  // namespace realtime_detail

std::shared_lock<std::shared_mutex> CRealtimeMemoryDb::ReadLock() { return Shared(TheStore().mutex); }

void CRealtimeMemoryDb::AddRecord(std::vector<tag_REALTIME_STRUCT>& quotes, bool derive) {
  RealtimeState& s = TheStore();
  const Exclusive lock(s.mutex);
  // Dropped quotes are squeezed out in one pass; the survivors keep their order.
  size_t kept = 0;
  for (size_t i = 0; i < quotes.size(); ++i) {
    if (!MergeQuote(s, quotes[i], derive)) continue;
    if (kept != i) quotes[kept] = std::move(quotes[i]);
    ++kept;
  }
  quotes.resize(kept);
}

CRealtimeMemoryDb::RecordPtr CRealtimeMemoryDb::AddSingleRecord(const tag_REALTIME_STRUCT& record) {
  RealtimeState& s = TheStore();
  const Exclusive lock(s.mutex);
  return StoreLocked(s, record, false);
}

CRealtimeMemoryDb::RecordPtr CRealtimeMemoryDb::AddSingleRecord(tag_REALTIME_STRUCT& record, RecordPtr stored) {
  RealtimeState& s = TheStore();
  const Exclusive lock(s.mutex);
  if (stored != nullptr && timeaxis_detail::SameLocalDay(record.m_Time, stored->m_Time)) {
    MergeBookLevels(record, *stored);
  }
  return StoreLocked(s, record, false);
}

CRealtimeMemoryDb::RecordPtr CRealtimeMemoryDb::GetRealTime(int32_t stockId) {
  RealtimeState& s = TheStore();
  {
    const Shared lock(s.mutex);
    if (const Slot* slot = FindSlot(s, stockId)) return &slot->record;
  }
  const Exclusive lock(s.mutex);
  if (const Slot* slot = FindSlot(s, stockId)) return &slot->record;  // made meanwhile
  tag_REALTIME_STRUCT record;
  record.m_StockID = stockId;
  record.m_pFinance = CTDX_FinanceMemoryDb::GetFinance(stockId);
  record.m_pMarket = CMarketMemoryDb::GetMarketFromStockID(stockId);
  return StoreLocked(s, record, false);
}

bool CRealtimeMemoryDb::GetRecord(int32_t stockId, RecordPtr& record) {
  record = GetRealTime(stockId);
  return true;
}

CRealtimeMemoryDb::RecordPtr CRealtimeMemoryDb::ExistRealTime(int32_t stockId) {
  RealtimeState& s = TheStore();
  const Shared lock(s.mutex);
  const Slot* slot = FindSlot(s, stockId);
  return slot == nullptr ? nullptr : &slot->record;
}

size_t CRealtimeMemoryDb::GetAll(std::vector<RecordPtr>& records) {
  records.clear();
  RealtimeState& s = TheStore();
  const Shared lock(s.mutex);
  records.reserve(s.slots.size());
  for (const Slot& slot : s.slots.get<ById>()) records.push_back(&slot.record);
  return records.size();
}

size_t CRealtimeMemoryDb::GetAll(std::vector<tag_REALTIME_STRUCT>& records) {
  records.clear();
  RealtimeState& s = TheStore();
  const Shared lock(s.mutex);
  records.reserve(s.slots.size());
  for (const Slot& slot : s.slots.get<ById>()) records.push_back(slot.record);
  return records.size();
}

size_t CRealtimeMemoryDb::size() {
  RealtimeState& s = TheStore();
  const Shared lock(s.mutex);
  return s.slots.size();
}

void CRealtimeMemoryDb::UpdateFinance(const std::vector<tag_DUV_FINANCE_STRUCT>&) {
  RealtimeState& s = TheStore();
  const Exclusive lock(s.mutex);
  auto& byId = s.slots.get<ById>();
  // Changing a record moves it in the other orderings only; the walk by id is undisturbed.
  for (auto it = byId.begin(); it != byId.end(); ++it) {
    tag_REALTIME_STRUCT copy = it->record;
    CalcCWField(copy);
    byId.modify(it, [&](Slot& slot) { slot.record = copy; });
  }
}

void CRealtimeMemoryDb::Calc(tag_REALTIME_STRUCT& r, RecordPtr p) {
  if (p != nullptr) {
    const float traded = r.m_fVolume - p->m_fVolume;
    r.m_fXianShou = traded > 0 ? traded : 0;

    const float bestBid = p->m_fBuyPrice[0];
    const float bestAsk = p->m_fSellPrice[0];
    if (std::fabs(r.m_fNewPrice - bestBid) <= kEpsilon || r.m_fNewPrice < bestBid) {
      r.m_nTradeSide = 1;
    } else if (std::fabs(r.m_fNewPrice - bestAsk) <= kEpsilon || r.m_fNewPrice > bestAsk) {
      r.m_nTradeSide = 0;
    } else {
      r.m_nTradeSide = 2;
    }

    int year, month, day, hour, minute, second;
    timeaxis_detail::LocalParts(r.m_Time, year, month, day, hour, minute, second);
    if (!timeaxis_detail::SameLocalDay(r.m_Time, p->m_Time) || NearZero(p->m_f5MinRefPrice)) {
      r.m_f5MinRefPrice = r.m_fLastClose;
    } else if (minute % 5 == 0) {
      r.m_f5MinRefPrice = r.m_fNewPrice;
    } else {
      r.m_f5MinRefPrice = p->m_f5MinRefPrice;
    }
    if (r.m_f5MinRefPrice > 0) r.m_fZhangSu = (r.m_fNewPrice - r.m_f5MinRefPrice) / r.m_f5MinRefPrice * 100;
  }

  if (NearZero(r.m_fNewPrice) || NearZero(r.m_fLastClose)) {
    r.m_fZhangDie = r.m_fZhangDieFu = r.m_fZhenFu = 0;
  } else {
    r.m_fZhangDie = r.m_fNewPrice - r.m_fLastClose;
    r.m_fZhangDieFu = r.m_fZhangDie / r.m_fLastClose * 100;
    r.m_fZhenFu = (r.m_fHigh - r.m_fLow) / r.m_fLastClose * 100;
  }

  // Minutes traded, with the midday break taken out, as the time axis counts them.
  const int64_t minutes = CKFruZidido::TimeToPos(r.m_Time);
  const int64_t perMinute = r.m_pMarket != nullptr ? r.m_pMarket->AvgMinuteVolume : 0;
  r.m_fLiangBi = perMinute > 0 && minutes > 0 ? r.m_fVolume / static_cast<float>(minutes * perMinute) : 0;

  r.m_fJunJia = NearZero(r.m_fVolume) ? 0 : r.m_fAmount / r.m_fVolume / 100;

  float bids = 0;
  float asks = 0;
  for (int i = 0; i < 5; ++i) {
    bids += r.m_fBuyVolume[i];
    asks += r.m_fSellVolume[i];
  }
  const float both = bids + asks;
  r.m_fWeiBi = NearZero(both) ? 0 : static_cast<float>((static_cast<double>(bids) - asks) / both * 100);
  r.m_fWeiCha = bids - asks;

  r.m_fHuanShouLv = r.m_fLiuTongPan > 0 ? r.m_fVolume / r.m_fLiuTongPan * 100 : 0;
  if (NearZero(r.m_fVolume)) r.m_fXianShou = 0;
}

void CRealtimeMemoryDb::CalcCWField(tag_REALTIME_STRUCT& r) {
  if (r.m_pMarket == nullptr || r.m_pFinance == nullptr) return;
  // A finance download overwrites the record in place: read the values under its lock.
  float values[tag_DUV_FINANCE_STRUCT::kValueCount];
  {
    const auto financeLock = CTDX_FinanceMemoryDb::ReadLock();
    std::copy(std::begin(r.m_pFinance->Values), std::end(r.m_pFinance->Values), values);
  }
  const bool bShares = r.m_pMarket->StockType == 3 || r.m_pMarket->StockType == 16;
  r.m_fLiuTongPan = values[bShares ? 5 : 7] * 100;  // the finance values count 10,000 shares
  r.m_fHuanShouLv = r.m_fLiuTongPan > 0 ? r.m_fVolume / r.m_fLiuTongPan * 100 : 0;

  r.m_nReportQuarter = TruncateToInt32(values[0]);
  static constexpr float kAnnualise[] = {4.0f, 2.0f, 4.0f / 3.0f, 1.0f};
  if (r.m_nReportQuarter < 1 || r.m_nReportQuarter > 4) return;

  const float earnings = values[33] * kAnnualise[r.m_nReportQuarter - 1];
  const float pe = std::fabs(earnings) <= kEpsilon ? 0 : r.m_fNewPrice / earnings;
  if (std::fabs(pe) > kEpsilon) r.m_fShiYingLv = pe;
  const float pb = NearZero(values[34]) ? 0 : r.m_fNewPrice / values[34];
  if (std::fabs(pb) > kEpsilon) r.m_fShiJingLv = pb;
}

namespace {

int32_t ReadCounter(bool shanghai, Counter counter) {
  RealtimeState& s = TheStore();
  const Shared lock(s.mutex);
  return s.counters[shanghai ? 0 : 1][counter];
}

}  // namespace

int32_t CRealtimeMemoryDb::GetSZJS(bool shanghai) { return ReadCounter(shanghai, kRise); }
int32_t CRealtimeMemoryDb::GetXDJS(bool shanghai) { return ReadCounter(shanghai, kFall); }
int32_t CRealtimeMemoryDb::GetPPJS(bool shanghai) { return ReadCounter(shanghai, kFlat); }
int32_t CRealtimeMemoryDb::GetZTJS(bool shanghai) { return ReadCounter(shanghai, kUpLimit); }
int32_t CRealtimeMemoryDb::GetDTJS(bool shanghai) { return ReadCounter(shanghai, kDownLimit); }
int32_t CRealtimeMemoryDb::GetTPJS(bool shanghai) { return ReadCounter(shanghai, kSuspended); }

const CRealtimeMemoryDb::ZHPMArray& CRealtimeMemoryDb::GetZHPMArray(ZHPMPOSTYPE type) {
  // Per thread, so that a window's list is never overwritten by another thread's call.
  thread_local ZHPMArray ranking{};
  RealtimeState& s = TheStore();
  const Shared lock(s.mutex);
  FillRanking(s, type, ranking);
  return ranking;
}

const CRealtimeMemoryDb::ZHPMWndArray& CRealtimeMemoryDb::GetZHPMWndArray(ZHPMPOSTYPE type) {
  thread_local ZHPMWndArray ranking{};
  RealtimeState& s = TheStore();
  const Shared lock(s.mutex);
  FillRanking(s, type, ranking);
  return ranking;
}

CRealtimeMemoryDb::RecordPtr CRealtimeMemoryDb::GetUserfulStockRealTime(USERFUL_STOCK_ENUM_TYPE slot) {
  if (!ValidSlot(slot)) return nullptr;
  RealtimeState& s = TheStore();
  {
    const Shared lock(s.mutex);
    if (s.userful[slot] != nullptr) return s.userful[slot];
  }
  RecordPtr record = GetRealTime(CMarketMemoryDb::GetUserfulStockID(slot));
  const Exclusive lock(s.mutex);
  s.userful[slot] = record;
  return record;
}

bool CRealtimeMemoryDb::IsTradeTime(CAdvDateTime time) {
  RecordPtr index = GetUserfulStockRealTime(USERFUL_STOCK_1A0001SH);
  {
    const Shared lock(TheStore().mutex);
    if (!time.IsSameDay(index->m_Time)) return false;
  }
  int year, month, day, hour, minute, second;
  time.GetParts(year, month, day, hour, minute, second);
  const int64_t t = time.GetTime();
  if (t < CAdvDateTime(year, month, day, 9, 15, 0).GetTime()) return false;
  if (t > CAdvDateTime(year, month, day, 11, 31, 0).GetTime() &&
      t < CAdvDateTime(year, month, day, 13, 0, 0).GetTime()) {
    return false;
  }
  return t <= CAdvDateTime(year, month, day, 14, 35, 0).GetTime();
}
