/*
 * Keeps four ten-entry rankings behind one mutex, in a function-local static built on first use.
 * Update_ZSPM assembles a ranking locally and then stores it whole, so a reader in GetZSPMArray
 * gets either the old or the new one, not a mixture. The two IsNeedUpdate checks look for gaps in
 * the stored arrays.
 */
#include "store/speedrank/SortZhangsuMemoryDb.h"

#include <mutex>

#include "store/realtime/RealtimeMemoryDb.h"

namespace {

struct Rankings {
  std::mutex lock;
  std::array<CSortZhangsuMemoryDb::ZSPMArray, 4> arrays{};  // positions 4, 5, 10, 11
};

Rankings& State() {
  static Rankings rankings;
  return rankings;
}

// The slot of a position, or -1.
int SlotOf(ZHPMPOSTYPE type) {
  switch (type) {
    case ZHPM_SH_ZHANGSU:
      return 0;
    case ZHPM_SH_DIESU:
      return 1;
    case ZHPM_SZ_ZHANGSU:
      return 2;
    case ZHPM_SZ_DIESU:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

void CSortZhangsuMemoryDb::Update_ZSPM(ZHPMPOSTYPE type, const std::vector<tag_REALTIME_STRUCT>& quotes) {
  const int slot = SlotOf(type);
  if (slot < 0) return;
  ZSPMArray ranking{};
  size_t filled = 0;
  for (const tag_REALTIME_STRUCT& quote : quotes) {
    if (filled == ranking.size()) break;
    const tag_REALTIME_STRUCT* stored = CRealtimeMemoryDb::ExistRealTime(quote.m_StockID);
    if (stored == nullptr) continue;
    bool hasMarket = false;
    {
      // This read lock ends with the inner block, before the rankings' mutex is taken below, so
      // this function does not hold both at once.
      const auto lock = CRealtimeMemoryDb::ReadLock();
      hasMarket = stored->m_pMarket != nullptr;
    }
    // Skipped quotes leave no hole: if A and C qualify but B does not, A takes entry 0 and C entry
    // 1.
    if (hasMarket) ranking[filled++] = {stored, quote.m_fZhangSu};
  }
  Rankings& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  state.arrays[slot] = ranking;
}

const CSortZhangsuMemoryDb::ZSPMArray& CSortZhangsuMemoryDb::GetZSPMArray(ZHPMPOSTYPE type) {
  thread_local ZSPMArray copy;
  const int slot = SlotOf(type);
  if (slot < 0) {
    copy = ZSPMArray{};
    return copy;
  }
  Rankings& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  copy = state.arrays[slot];
  return copy;
}

bool CSortZhangsuMemoryDb::IsNeedUpdate() {
  Rankings& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  // Entries fill from the front, so an empty first entry means the whole ranking is empty.
  return state.arrays[0][0].m_pRealTime == nullptr;
}

bool CSortZhangsuMemoryDb::IsNeedUpdateStrictly() {
  Rankings& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  for (const ZSPMArray& ranking : state.arrays) {
    for (const tag_DUV_SORT_DATA_STRUCT& entry : ranking) {
      // The negated comparison also catches NaN, for which a plain <= 1e-6 would be false.
      if (entry.m_pRealTime == nullptr || !(entry.m_fSortValue > 1e-6)) return true;
    }
  }
  return false;
}

namespace speedrank_detail {

void ResetForTests() {
  Rankings& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.arrays = {};
}

}  // namespace speedrank_detail
