#include "store/realtime/RealtimeMemoryDb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

#include "store/boardindex/HotBKMemoryDb.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/frame/FloatOrder.h"
#include "store/frame/FloatToInt.h"
#include "store/market/MarketMemoryDb.h"
#include "store/market/MarketTable.h"
#include "store/realtime/BlockOrder.h"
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

// A (group, value) key as its place in GroupedFloatOrder: compared as one number.
using Key = CBlockOrder::Key;

// The four non-unique orderings. Each keeps a copy of its key beside the record's number,
// so that finding a record's place reads small entries that lie close together instead of
// the records themselves.
enum Ordering { kByChange, kByAmplitude, kByTurnover, kByAmount, kOrderingCount };

using Ranking = CBlockOrder;

Key KeyOf(Ordering ordering, const tag_REALTIME_STRUCT& r) {
  switch (ordering) {
    case kByChange:
      return GroupedFloatRank(r.m_nRankGroup, r.m_fZhangDieFu);
    case kByAmplitude:
      return GroupedFloatRank(r.m_nRankGroup, r.m_fZhenFu);
    case kByTurnover:
      return GroupedFloatRank(r.m_nRankGroup, r.m_fHuanShouLv);
    default:
      return GroupedFloatRank(r.m_bRankable ? 1 : 0, r.m_fAmount);
  }
}


// A stored quote, and whether it has been counted: merged into the market counters and
// its boards by AddRecord. Records that GetRealTime or AddSingleRecord made are not.
struct Slot {
  tag_REALTIME_STRUCT record;
  bool counted = false;
  uint32_t number = 0;  // its place among the slots: its number in the orderings
  // The market record the last lookup of the stock found, and the market store's version
  // it was found at: the answer of a new lookup while the version has not moved.
  bool marketKnown = false;
  uint64_t marketVersion = 0;
  const tag_STOCK_MARKET_STRUCT* market = nullptr;
  // The finance store's size when the stock was last found to have no finance record
  // there. That store only gains records, so while its size stays the same it still has
  // none, and the record's next quote need not look again.
  size_t noFinanceAt = SIZE_MAX;
};


enum Counter { kRise, kFall, kFlat, kUpLimit, kDownLimit, kSuspended, kCounterCount };

// A record's moves in the orderings, held back while a batch is merged: each ordering then
// takes the batch's moves at once, in the batch's order, and merges them into its blocks
// in one pass instead of searching its place for every quote. The ordering's merge ends
// as the moves made one quote at a time would, ties included.
struct Move {
  Slot* slot;
  uint32_t number;  // the slot's
  std::array<Key, kOrderingCount> keys;
  bool inserted;     // a new record: entered into every ordering
  uint8_t changed;   // otherwise a bit for each ordering whose key changed
};

struct RealtimeState {
  std::shared_mutex mutex;
  std::deque<Slot> slots;  // a slot never moves: records keep their addresses
  std::map<int32_t, Slot*> byId;
  std::unordered_map<int32_t, Slot*> lookup;
  std::array<Ranking, kOrderingCount> rankings;
  int32_t counters[2][kCounterCount] = {};  // [0] Shanghai, [1] Shenzhen
  // Of the batch being merged, kept for their capacity: the moves in the orderings, and
  // the quotes for the board indexes with the boards they name, handed over in one call.
  std::vector<Move> moves;
  std::vector<CBlockOrder::Change> changes;  // of one ordering
  std::vector<tag_BK_UPDATE_STRUCT> boardUpdates;
  std::vector<tag_REALTIME_BKJC_STRUCT*> boardList;
  std::vector<Slot*> found;  // each quote's slot as the batch began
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

Slot* FindSlot(const RealtimeState& s, int32_t stockId) {
  const auto it = s.lookup.find(stockId);
  return it == s.lookup.end() ? nullptr : it->second;
}

// REQUIRES: the lock held exclusively.
void ApplyMove(RealtimeState& s, const Move& move) {
  for (size_t o = 0; o < kOrderingCount; ++o) {
    if (move.inserted) {
      s.rankings[o].Insert(move.slot->number, move.keys[o]);
    } else if ((move.changed >> o) & 1) {
      s.rankings[o].Update(move.slot->number, move.keys[o]);
    }
  }
}

void ApplyMoves(RealtimeState& s, const std::vector<Move>& moves) {
  for (size_t o = 0; o < kOrderingCount; ++o) {
    s.changes.clear();
    for (const Move& move : moves) {
      if (move.inserted || ((move.changed >> o) & 1)) {
        s.changes.push_back(CBlockOrder::Change{move.number, move.inserted, move.keys[o]});
      }
    }
    if (!s.changes.empty()) s.rankings[o].Apply(s.changes);
  }
}

// REQUIRES: the lock held exclusively. Overwrites the stored record in place and moves it
// in each ordering whose key changed: at once, or with `moves` given, later through
// ApplyMoves. `counted` true marks the slot as counted, false leaves the mark as it was.
const tag_REALTIME_STRUCT* StoreOver(RealtimeState& s, Slot& slot, const tag_REALTIME_STRUCT& record, bool counted,
                                     std::vector<Move>* moves = nullptr) {
  Move move{&slot, slot.number, {}, false, 0};
  for (size_t o = 0; o < kOrderingCount; ++o) {
    const Key before = KeyOf(static_cast<Ordering>(o), slot.record);
    move.keys[o] = KeyOf(static_cast<Ordering>(o), record);
    // An equal key keeps its place whatever the neighbours.
    if (move.keys[o] != before) move.changed = static_cast<uint8_t>(move.changed | (1u << o));
  }
  slot.record = record;
  slot.counted = slot.counted || counted;
  if (move.changed == 0) return &slot.record;
  if (moves != nullptr) {
    moves->push_back(move);
  } else {
    ApplyMove(s, move);
  }
  return &slot.record;
}

// REQUIRES: the lock held exclusively, and no slot for the record's stock. Enters it into
// the orderings as StoreOver moves a record.
Slot& Insert(RealtimeState& s, const tag_REALTIME_STRUCT& record, bool counted, std::vector<Move>* moves = nullptr) {
  Slot& slot = s.slots.emplace_back();
  slot.number = static_cast<uint32_t>(s.slots.size() - 1);
  slot.record = record;
  slot.counted = counted;
  s.byId.emplace(record.m_StockID, &slot);
  s.lookup.emplace(record.m_StockID, &slot);
  Move move{&slot, slot.number, {}, true, 0};
  for (size_t o = 0; o < kOrderingCount; ++o) move.keys[o] = KeyOf(static_cast<Ordering>(o), record);
  if (moves != nullptr) {
    moves->push_back(move);
  } else {
    ApplyMove(s, move);
  }
  return slot;
}

// REQUIRES: the lock held exclusively. Stores `record` over the stock's slot, or in a new one.
const tag_REALTIME_STRUCT* StoreLocked(RealtimeState& s, const tag_REALTIME_STRUCT& record, bool counted) {
  if (Slot* slot = FindSlot(s, record.m_StockID)) return StoreOver(s, *slot, record, counted);
  return &Insert(s, record, counted).record;
}

void RememberMarket(Slot& slot, const tag_STOCK_MARKET_STRUCT* market, uint64_t version) {
  slot.marketKnown = true;
  slot.marketVersion = version;
  slot.market = market;
}

// The stock's market record as CMarketMemoryDb::GetMarketFromStockID gives it, without a
// search while the market store has not changed since `slot`'s last lookup.
const tag_STOCK_MARKET_STRUCT* MarketOf(int32_t stockId, Slot* slot, uint64_t& version) {
  version = market_detail::TheMarket().version.load();
  if (slot != nullptr && slot->marketKnown && slot->marketVersion == version) return slot->market;
  const tag_STOCK_MARKET_STRUCT* market = CMarketMemoryDb::GetMarketFromStockID(stockId);
  if (slot != nullptr) RememberMarket(*slot, market, version);
  return market;
}

// Book levels the newer quote does not carry keep their last known values. So do the
// outer and inner volume, which only the order-book reply brings: a quote of the same day
// (the only kind merged here) without them keeps the stored pair, which then trails the
// day's volume by the minutes since that reply and never exceeds it.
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
  if (NearZero(record.m_fWaiPan) && NearZero(record.m_fNeiPan)) {
    record.m_fWaiPan = stored.m_fWaiPan;
    record.m_fNeiPan = stored.m_fNeiPan;
  }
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

// The counters' view of one quote, a bit for each counter it counts in: its change as a
// fraction against the price limit L, and whether it traded.
uint32_t StandingOf(const tag_REALTIME_STRUCT& quote, float limit) {
  const float c = (quote.m_fNewPrice - quote.m_fLastClose) / quote.m_fLastClose;
  const bool hits[kCounterCount] = {c > 0,
                                    c < 0,
                                    std::fabs(c) <= kEpsilon,
                                    c >= limit || std::fabs(c - limit) < kEpsilon,
                                    c <= -limit || std::fabs(c + limit) < kEpsilon,
                                    NearZero(quote.m_fVolume)};
  uint32_t bits = 0;
  for (int i = 0; i < kCounterCount; ++i) bits |= static_cast<uint32_t>(hits[i]) << i;
  return bits;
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
  const uint32_t out = older != nullptr ? StandingOf(*older, limit) : 0;
  const uint32_t in = StandingOf(newer, limit);
  // Without branches: which counters a quote hits is as good as random.
  int32_t* counters = s.counters[set];
  for (int i = 0; i < kCounterCount; ++i) {
    const int32_t taken = static_cast<int32_t>((out >> i) & 1) & static_cast<int32_t>(counters[i] > 0);  // never below 0
    counters[i] += static_cast<int32_t>((in >> i) & 1) - taken;
  }
}

// REQUIRES: the lock held exclusively. Queues the boards' update for a merged quote: `older`
// (null or the stock's counted previous quote, which lists the same boards) out, `newer` in.
void QueueBoards(RealtimeState& s, const tag_REALTIME_STRUCT* older, const tag_REALTIME_STRUCT& newer) {
  if (newer.m_BKVector.empty()) return;
  tag_BK_UPDATE_STRUCT& update = s.boardUpdates.emplace_back();
  update.m_bHasOlder = older != nullptr;
  if (older != nullptr) update.m_Older = tag_BK_QUOTE_STRUCT::Of(*older);
  update.m_Newer = tag_BK_QUOTE_STRUCT::Of(newer);
  update.m_nFirstBoard = static_cast<uint32_t>(s.boardList.size());
  update.m_nBoardCount = static_cast<uint32_t>(newer.m_BKVector.size());
  s.boardList.insert(s.boardList.end(), newer.m_BKVector.begin(), newer.m_BKVector.end());
}

// The local-time answers that deriving a quote asks, remembered for the last times met:
// a packet's quotes nearly all carry one time and follow stored quotes of one earlier
// time. Kept for one batch (or one quote) only.
class TimeMemo {
 public:
  // The minute of the local time.
  int Minute(CAdvDateTime t) {
    if (!m_minuteKnown || t.GetTime() != m_minuteOf) {
      int year = 0, month = 0, day = 0, hour = 0, second = 0;
      m_minute = 0;
      timeaxis_detail::LocalParts(t, year, month, day, hour, m_minute, second);
      m_minuteOf = t.GetTime();
      m_minuteKnown = true;
    }
    return m_minute;
  }
  // CKFruZidido::TimeToPos.
  int32_t Position(CAdvDateTime t) {
    if (!m_positionKnown || t.GetTime() != m_positionOf) {
      m_position = CKFruZidido::TimeToPos(t);
      m_positionOf = t.GetTime();
      m_positionKnown = true;
    }
    return m_position;
  }
  // timeaxis_detail::SameLocalDay.
  bool SameDay(CAdvDateTime a, CAdvDateTime b) {
    if (!m_dayKnown || a.GetTime() != m_dayA || b.GetTime() != m_dayB) {
      m_sameDay = timeaxis_detail::SameLocalDay(a, b);
      m_dayA = a.GetTime();
      m_dayB = b.GetTime();
      m_dayKnown = true;
    }
    return m_sameDay;
  }

 private:
  bool m_minuteKnown = false, m_positionKnown = false, m_dayKnown = false;
  int64_t m_minuteOf = 0, m_positionOf = 0, m_dayA = 0, m_dayB = 0;
  int m_minute = 0;
  int32_t m_position = 0;
  bool m_sameDay = false;
};

void Derive(tag_REALTIME_STRUCT& r, const tag_REALTIME_STRUCT* p, TimeMemo& times) {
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

    const int minute = times.Minute(r.m_Time);
    if (!times.SameDay(r.m_Time, p->m_Time) || NearZero(p->m_f5MinRefPrice)) {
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
  const int64_t minutes = times.Position(r.m_Time);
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

// REQUIRES: the lock held exclusively. Merges one quote of a batch; true when it stays
// in the batch. Its moves in the orderings and its boards' update are queued.
bool MergeQuote(RealtimeState& s, tag_REALTIME_STRUCT& q, bool derive, std::vector<Move>& moves, Slot* found,
                size_t financeCount, TimeMemo& times) {
  uint64_t marketVersion = 0;
  const bool lookedUp = q.m_pMarket == nullptr;
  if (lookedUp) q.m_pMarket = MarketOf(q.m_StockID, found, marketVersion);
  if (q.m_pMarket == nullptr) return true;
  SetRankGroup(q, q.m_pMarket->StockType);

  if (found == nullptr) {
    q.m_pFinance = CTDX_FinanceMemoryDb::GetFinance(q.m_StockID);
    if (q.m_pFinance != nullptr) CRealtimeMemoryDb::CalcCWField(q);
    if (derive) Derive(q, nullptr, times);
    // The stock's first quote of the session joins its boards, wherever it came from.
    if (q.m_BKVector.empty()) CStockDbNewPrice::InitializeBKData(q);
    UpdateMarketCounters(s, nullptr, q);
    QueueBoards(s, nullptr, q);
    Slot& slot = Insert(s, q, true, &moves);
    if (lookedUp) RememberMarket(slot, q.m_pMarket, marketVersion);
    return true;
  }

  const tag_REALTIME_STRUCT& old = found->record;
  const int64_t newTime = q.m_Time.GetTime();
  const int64_t oldTime = old.m_Time.GetTime();
  if (newTime < oldTime) return false;

  q.m_pFinance = old.m_pFinance;
  if (q.m_pFinance == nullptr && found->noFinanceAt != financeCount) {
    q.m_pFinance = CTDX_FinanceMemoryDb::GetFinance(q.m_StockID);
    if (q.m_pFinance == nullptr) found->noFinanceAt = financeCount;
  }
  q.m_nReportQuarter = old.m_nReportQuarter;
  q.m_fShiYingLv = old.m_fShiYingLv;
  q.m_fShiJingLv = old.m_fShiJingLv;
  if (q.m_pFinance != nullptr) CRealtimeMemoryDb::CalcCWField(q);
  if (derive) Derive(q, &old, times);
  // A record made before the stock's first quote was never counted: nothing of it is
  // taken out of the counters or boards, and the quote joins its boards now.
  const tag_REALTIME_STRUCT* counted = found->counted ? &old : nullptr;
  UpdateMarketCounters(s, counted, q);
  q.m_BKVector = old.m_BKVector;
  if (counted == nullptr && q.m_BKVector.empty()) CStockDbNewPrice::InitializeBKData(q);
  QueueBoards(s, counted, q);

  if (newTime == oldTime) {
    MergeBookLevels(q, old);
    StoreOver(s, *found, q, true, &moves);
    return false;
  }
  if (times.SameDay(q.m_Time, old.m_Time)) MergeBookLevels(q, old);
  StoreOver(s, *found, q, true, &moves);
  return true;
}

template <size_t N>
void FillRanking(const RealtimeState& s, ZHPMPOSTYPE type, std::array<const tag_REALTIME_STRUCT*, N>& out) {
  auto walk = [&](const Ranking& ranking, int32_t group, bool largestFirst) {
    out.fill(nullptr);
    constexpr float kLowest = std::numeric_limits<float>::quiet_NaN();  // NaN sorts first
    auto first = ranking.LowerBound(GroupedFloatRank(group, kLowest));
    auto last = ranking.LowerBound(GroupedFloatRank(group + 1, kLowest));
    size_t n = 0;
    if (largestFirst) {
      while (!(last == first) && n < N) out[n++] = &s.slots[(--last)->id].record;
    } else {
      for (; !(first == last) && n < N; ++first) out[n++] = &s.slots[first->id].record;
    }
  };
  switch (type) {
    case ZHPM_SH_ZHANGFU:
      return walk(s.rankings[kByChange], 0, true);
    case ZHPM_SH_DIEFU:
      return walk(s.rankings[kByChange], 0, false);
    case ZHPM_SH_ZHENFU:
      return walk(s.rankings[kByAmplitude], 0, true);
    case ZHPM_SH_HUANSHOU:
      return walk(s.rankings[kByTurnover], 0, true);
    case ZHPM_SZ_ZHANGFU:
      return walk(s.rankings[kByChange], 1, true);
    case ZHPM_SZ_DIEFU:
      return walk(s.rankings[kByChange], 1, false);
    case ZHPM_SZ_ZHENFU:
      return walk(s.rankings[kByAmplitude], 1, true);
    case ZHPM_SZ_HUANSHOU:
      return walk(s.rankings[kByTurnover], 1, true);
    case ZHPM_AMOUNT:
      return walk(s.rankings[kByAmount], 1, true);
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
  for (Ranking& ranking : s.rankings) ranking.clear();
  s.lookup.clear();
  s.byId.clear();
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
  s.moves.clear();
  s.boardUpdates.clear();
  s.boardList.clear();
  // The slots are looked up first, in a loop whose lookups do not wait for each other, and
  // each quote's record and market record are fetched into the cache a few quotes ahead.
  // The finance store as the batch begins: a record it gains meanwhile counts from the next batch.
  const size_t financeCount = CTDX_FinanceMemoryDb::size();
  TimeMemo times;
  s.found.resize(quotes.size());
  for (size_t i = 0; i < quotes.size(); ++i) s.found[i] = FindSlot(s, quotes[i].m_StockID);
  constexpr size_t kAhead = 4;
  auto prefetch = [&](size_t i) {
    if (i >= quotes.size() || s.found[i] == nullptr) return;
    const Slot* slot = s.found[i];
    const char* record = reinterpret_cast<const char*>(&slot->record);
    for (size_t line = 0; line < sizeof(tag_REALTIME_STRUCT); line += 64) __builtin_prefetch(record + line);
    if (quotes[i].m_pMarket != nullptr) __builtin_prefetch(quotes[i].m_pMarket);
  };
  for (size_t i = 0; i < kAhead; ++i) prefetch(i);
  size_t kept = 0;
  for (size_t i = 0; i < quotes.size(); ++i) {
    prefetch(i + kAhead);
    // A stock new to the store may have come earlier in this batch.
    Slot* found = s.found[i] != nullptr ? s.found[i] : FindSlot(s, quotes[i].m_StockID);
    if (!MergeQuote(s, quotes[i], derive, s.moves, found, financeCount, times)) continue;
    if (kept != i) quotes[kept] = std::move(quotes[i]);
    ++kept;
  }
  ApplyMoves(s, s.moves);
  if (!s.boardUpdates.empty()) CHotBKMemoryDb::UpdateBK(s.boardUpdates, s.boardList);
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

CRealtimeMemoryDb::RecordPtr CRealtimeMemoryDb::UpdateOrderBook(int32_t stockId, const tag_REALTIME_STRUCT& book,
                                                                bool withBook) {
  GetRealTime(stockId);  // records are never removed: the slot is there below
  RealtimeState& s = TheStore();
  const Exclusive lock(s.mutex);
  Slot* slot = FindSlot(s, stockId);
  if (slot == nullptr) return nullptr;
  tag_REALTIME_STRUCT& record = slot->record;
  if (withBook) {
    std::copy(std::begin(book.m_fBuyPrice), std::end(book.m_fBuyPrice), record.m_fBuyPrice);
    std::copy(std::begin(book.m_fBuyVolume), std::end(book.m_fBuyVolume), record.m_fBuyVolume);
    std::copy(std::begin(book.m_fSellPrice), std::end(book.m_fSellPrice), record.m_fSellPrice);
    std::copy(std::begin(book.m_fSellVolume), std::end(book.m_fSellVolume), record.m_fSellVolume);
  }
  // No ordering is keyed on these: the record keeps its places. They count the trades of
  // the reply's day, so they go only over a quote of that day: figures of another day (a
  // reply for yesterday over today's first quotes, or the other way round) would not add
  // up to the quote's volume. A reply that names no time, or a record without a quote yet,
  // takes them as they stand.
  const int64_t unset = CAdvDateTime().GetTime();
  if (book.m_Time.GetTime() == unset || record.m_Time.GetTime() == unset ||
      timeaxis_detail::SameLocalDay(book.m_Time, record.m_Time)) {
    record.m_fWaiPan = book.m_fWaiPan;
    record.m_fNeiPan = book.m_fNeiPan;
  }
  return &record;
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
  records.reserve(s.byId.size());
  for (const auto& [id, slot] : s.byId) records.push_back(&slot->record);
  return records.size();
}

size_t CRealtimeMemoryDb::GetAll(std::vector<tag_REALTIME_STRUCT>& records) {
  records.clear();
  RealtimeState& s = TheStore();
  const Shared lock(s.mutex);
  records.reserve(s.byId.size());
  for (const auto& [id, slot] : s.byId) records.push_back(slot->record);
  return records.size();
}

size_t CRealtimeMemoryDb::size() {
  RealtimeState& s = TheStore();
  const Shared lock(s.mutex);
  return s.byId.size();
}

void CRealtimeMemoryDb::UpdateFinance(const std::vector<tag_DUV_FINANCE_STRUCT>&) {
  RealtimeState& s = TheStore();
  const Exclusive lock(s.mutex);
  for (const auto& [id, slot] : s.byId) {
    tag_REALTIME_STRUCT copy = slot->record;
    CalcCWField(copy);
    StoreOver(s, *slot, copy, false);
  }
}

void CRealtimeMemoryDb::Calc(tag_REALTIME_STRUCT& r, RecordPtr p) {
  TimeMemo times;
  Derive(r, p, times);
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
  const bool known = time.GetParts(year, month, day, hour, minute, second);
  const int64_t t = time.GetTime();
  // The clock reading hh:mm:00 of the time's day. Shifting the time by the difference of
  // the readings is right unless the zone's offset changes in between, which reading the
  // result back through the cached calendar shows; only then is it built with mktime,
  // which takes a process-wide lock.
  auto at = [&](int hh, int mm) {
    if (known) {
      const int64_t shifted = t + (hh * 3600 + mm * 60) - (hour * 3600 + minute * 60 + second);
      int y, mo, d, h, mi, sec;
      if (CAdvDateTime(shifted).GetParts(y, mo, d, h, mi, sec) && y == year && mo == month && d == day && h == hh &&
          mi == mm && sec == 0) {
        return shifted;
      }
    }
    return CAdvDateTime(year, month, day, hh, mm, 0).GetTime();
  };
  if (t < at(9, 15)) return false;
  if (t > at(11, 31) && t < at(13, 0)) return false;
  return t <= at(14, 35);
}
