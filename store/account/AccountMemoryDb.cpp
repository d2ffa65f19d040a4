/*
 * Keeps six process-wide stores behind static member functions and one stateless object, so
 * callers share the same data wherever they call from. Four stores map a stock id to a record and
 * leave locking and lookup to CKeyedRecordMap; the other two hold a single value beside a lock of
 * their own. Data enters through the add and set calls, which derive sums, detect changes or swap
 * contents on the way in, and leaves as pointers or references into the stores. Those accessors
 * hold no lock once they return, so a reader takes ReadLock() first where the store offers one.
 */
#include "store/account/AccountMemoryDb.h"

#include <cmath>
#include <utility>

#include "store/account/AccountDetail.h"
#include "store/frame/KeyedRecordMap.h"

namespace {

// A function-local static is built on first use, and C++ makes that initialisation thread-safe, so
// no start-up order between source files matters.
CKeyedRecordMap<tag_STOCK_ZJLX_STRUCT>& ZjlxHistory() {
  static CKeyedRecordMap<tag_STOCK_ZJLX_STRUCT> map;
  return map;
}
CKeyedRecordMap<tag_ZJLX_DETAIL_STRUCT>& ZjlxRealtime() {
  static CKeyedRecordMap<tag_ZJLX_DETAIL_STRUCT> map;
  return map;
}
CKeyedRecordMap<tag_ZLKP_CBJG_JGCYD_STRUCT>& Zlkpd() {
  static CKeyedRecordMap<tag_ZLKP_CBJG_JGCYD_STRUCT> map;
  return map;
}
CKeyedRecordMap<tag_GGYB_STRUCT>& Ggyb() {
  static CKeyedRecordMap<tag_GGYB_STRUCT> map;
  return map;
}

struct Top10 {
  std::shared_mutex lock;
  tag_HUMAN_STOCK_TOP10_STRUCT record;
};
Top10& HumanTop10() {
  static Top10 top10;
  return top10;
}

struct SearchResult {
  std::shared_mutex lock;
  std::vector<tag_LGSEARCHRESULT_STRUCT> rows;
};
SearchResult& LGSearch() {
  static SearchResult result;
  return result;
}

// Time and day value are overwritten rather than added, so the last day passed in decides them;
// calls must therefore follow the vector's order.
void AddDay(const tag_ZJLX_DETAIL_STRUCT& day, tag_ZJLX_DETAIL_STRUCT& sum) {
  sum.m_Time = day.m_Time;
  sum.m_DayValue = day.m_DayValue;
  for (size_t i = 0; i < std::size(sum.m_fValue); ++i) sum.m_fValue[i] += day.m_fValue[i];
}

}  // namespace

void CalcZjlxPeriodSums(tag_STOCK_ZJLX_STRUCT& record) {
  // Starting from fresh sums lets a record be calculated again without counting its days twice.
  record.m_Sum5 = tag_ZJLX_DETAIL_STRUCT();
  record.m_Sum10 = tag_ZJLX_DETAIL_STRUCT();
  record.m_Sum20 = tag_ZJLX_DETAIL_STRUCT();
  // With 7 days, m_Sum5 covers indexes 0 to 4, while m_Sum10 and m_Sum20 both cover 0 to 6 and
  // take their time from index 6. Days from index 20 on are ignored.
  for (size_t i = 0; i < record.m_DayVector.size() && i < 20; ++i) {
    const tag_ZJLX_DETAIL_STRUCT& day = record.m_DayVector[i];
    if (i < 5) AddDay(day, record.m_Sum5);
    if (i < 10) AddDay(day, record.m_Sum10);
    AddDay(day, record.m_Sum20);
  }
}

std::shared_lock<std::shared_mutex> CZJLX_History_MemoryDb::ReadLock() { return ZjlxHistory().ReadLock(); }

const tag_STOCK_ZJLX_STRUCT* CZJLX_History_MemoryDb::AddRecord(int32_t stockId, tag_STOCK_ZJLX_STRUCT& record) {
  // The sums must be ready before Put, since the stored copy is not recalculated later.
  CalcZjlxPeriodSums(record);
  return ZjlxHistory().Put(stockId, record);
}

const tag_STOCK_ZJLX_STRUCT* CZJLX_History_MemoryDb::GetRecord(int32_t stockId) { return ZjlxHistory().Find(stockId); }

bool CZJLX_History_MemoryDb::IsNeedAskLSZJLX(int32_t stockId) {
  return ZjlxHistory().Visit([stockId](const auto& map) {
    const auto it = map.find(stockId);
    return it == map.end() || it->second.m_DayVector.empty();
  });
}

unsigned CZJLX_History_MemoryDb::size() { return static_cast<unsigned>(ZjlxHistory().Size()); }

std::shared_lock<std::shared_mutex> CZJLX_Realtime_MemoryDb::ReadLock() { return ZjlxRealtime().ReadLock(); }

bool CZJLX_Realtime_MemoryDb::AddRecord(int32_t stockId, const tag_ZJLX_DETAIL_STRUCT& record) {
  return ZjlxRealtime().Write([&](auto& map) {
    // try_emplace leaves an existing entry untouched, so the old flows are still there to compare
    // with.
    const auto [it, inserted] = map.try_emplace(stockId, record);
    if (inserted) return true;
    bool changed = false;
    for (size_t i = 0; i < std::size(record.m_fFlow) && !changed; ++i) {
      changed = std::fabs(record.m_fFlow[i] - it->second.m_fFlow[i]) >= 1e-6;
    }
    // Must follow the comparison. It also runs when the result is false, so a new time or new
    // m_fValue entries are stored without being reported as a change.
    it->second = record;
    return changed;
  });
}

const tag_ZJLX_DETAIL_STRUCT* CZJLX_Realtime_MemoryDb::GetRecord(int32_t stockId) {
  return ZjlxRealtime().Find(stockId);
}

unsigned CZJLX_Realtime_MemoryDb::size() { return static_cast<unsigned>(ZjlxRealtime().Size()); }

const tag_ZLKP_CBJG_JGCYD_STRUCT* CZLKPD_MemoryDb::AddRecord(int32_t stockId,
                                                             const tag_ZLKP_CBJG_JGCYD_STRUCT& record) {
  return Zlkpd().Insert(stockId, record);
}

const tag_ZLKP_CBJG_JGCYD_STRUCT* CZLKPD_MemoryDb::GetRecord(int32_t stockId) { return Zlkpd().Find(stockId); }

unsigned CZLKPD_MemoryDb::size() { return static_cast<unsigned>(Zlkpd().Size()); }

const tag_GGYB_STRUCT* CGgyb_MemoryDb::AddRecord(int32_t stockId, const tag_GGYB_STRUCT& record) {
  return Ggyb().Insert(stockId, record);
}

const tag_GGYB_STRUCT* CGgyb_MemoryDb::GetRecord(int32_t stockId) { return Ggyb().Find(stockId); }

unsigned CGgyb_MemoryDb::size() { return static_cast<unsigned>(Ggyb().Size()); }

std::shared_lock<std::shared_mutex> CHumanTop10MemoryDb::ReadLock() {
  return std::shared_lock<std::shared_mutex>(HumanTop10().lock);
}

void CHumanTop10MemoryDb::SetData(const tag_HUMAN_STOCK_TOP10_STRUCT& record) {
  tag_HUMAN_STOCK_TOP10_STRUCT copy = record;  // copied outside the lock; `record` may be the stored one
  Top10& top10 = HumanTop10();
  std::unique_lock<std::shared_mutex> lock(top10.lock);
  top10.record = std::move(copy);
}

// The address is the same for every call; before the first SetData it leads to four empty lists.
const tag_HUMAN_STOCK_TOP10_STRUCT* CHumanTop10MemoryDb::GetData() const { return &HumanTop10().record; }

std::shared_lock<std::shared_mutex> CLGSearchResultMemoryDb::ReadLock() {
  return std::shared_lock<std::shared_mutex>(LGSearch().lock);
}

void CLGSearchResultMemoryDb::AddLGSearchs(std::vector<tag_LGSEARCHRESULT_STRUCT>& rows) {
  SearchResult& result = LGSearch();
  if (&rows == &result.rows) return;
  std::unique_lock<std::shared_mutex> lock(result.lock);
  // Swapping keeps the exclusive lock short: no row is copied, and the old rows are left for the
  // caller to free after the lock is released.
  result.rows.swap(rows);
}

const std::vector<tag_LGSEARCHRESULT_STRUCT>& CLGSearchResultMemoryDb::GetAll() { return LGSearch().rows; }

namespace account_detail {

void ResetForTests() {
  ZjlxHistory().Clear();
  ZjlxRealtime().Clear();
  Zlkpd().Clear();
  Ggyb().Clear();
  {
    // The inner block releases this lock before the next one is taken, so the two are not held
    // together.
    std::unique_lock<std::shared_mutex> lock(HumanTop10().lock);
    HumanTop10().record = tag_HUMAN_STOCK_TOP10_STRUCT();
  }
  std::unique_lock<std::shared_mutex> lock(LGSearch().lock);
  LGSearch().rows.clear();
}

}  // namespace account_detail
