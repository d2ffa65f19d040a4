/*
 * Holds the recent and the locked stocks in one function-local static, built on first use. Entries
 * come in through the recent list, move to the locked list and back, and each change ends in
 * Changed, once both lists and the locked index agree again. FindRecent scans the recent list,
 * while locked stocks are found through a map of positions that ReIndexLocked rebuilds after the
 * locked list has changed.
 */
#include "store/recent/RecallStockMemoryDb.h"

#include <map>
#include <utility>

#include "platform/core/MessageBox.h"
#include "store/market/MarketMemoryDb.h"
#include "store/recent/RecentDetail.h"

namespace {

struct RecallLists {
  std::vector<tag_RECALLSTOCK_STRUCT> recent;  // front: the most recently added
  std::vector<tag_RECALLSTOCK_STRUCT> locked;  // in locking order
  std::map<int32_t, size_t> lockedIndex;       // stock id -> position in `locked`
  std::vector<tag_RECALLSTOCK_STRUCT> result;
};

RecallLists& Lists() {
  static RecallLists lists;
  return lists;
}

std::function<void()>& ChangeHandler() {
  static std::function<void()> handler;
  return handler;
}

// Calling an empty std::function throws, so the handler is tested first.
void Changed() {
  if (ChangeHandler()) ChangeHandler()();
}

void FillResult() {
  RecallLists& lists = Lists();
  lists.result = lists.locked;
  lists.result.insert(lists.result.end(), lists.recent.begin(), lists.recent.end());
}

}  // namespace

namespace recent_detail {

// The change handler lives outside RecallLists and stays set.
void ResetForTests() { Lists() = RecallLists{}; }

}  // namespace recent_detail

void tag_RECALLSTOCK_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(_StockId).WriteString(_Text).WriteByte(_IsLocked);
  } else {
    // Fields are read in the reverse of the order they were written: the archive gives back the
    // last value first.
    ar.ReadByte(_IsLocked).ReadString(_Text).ReadInt32(_StockId);
  }
}

bool CRecallStockMemoryDb::AddRecallStock(int32_t stockId, bool atEnd) {
  tag_RECALLSTOCK_STRUCT entry;
  if (!MakeRecallEntry(stockId, entry)) return false;
  if (IsLockNow(stockId)) return false;
  std::vector<tag_RECALLSTOCK_STRUCT>& recent = Lists().recent;
  size_t position = 0;
  const bool found = FindRecent(stockId, position);
  // Already where it would go, with the same text: nothing changes.
  if (found && position == (atEnd ? recent.size() - 1 : 0) && recent[position]._Text == entry._Text &&
      recent.size() <= static_cast<size_t>(GetRecallMax())) {
    return true;
  }
  if (found) recent.erase(recent.begin() + static_cast<ptrdiff_t>(position));
  // With `atEnd` on a full list the new entry is itself the one cut off: behind 30 others it
  // becomes the 31st, the loop below drops it, and the call still returns true.
  recent.insert(atEnd ? recent.end() : recent.begin(), std::move(entry));
  while (recent.size() > static_cast<size_t>(GetRecallMax())) recent.pop_back();
  Changed();
  return true;
}

bool CRecallStockMemoryDb::IsLockNow(int32_t stockId) { return Lists().lockedIndex.count(stockId) > 0; }

bool CRecallStockMemoryDb::LockStock(int32_t stockId) {
  RecallLists& lists = Lists();
  // The limit is tested before the lookup, so a full locked list shows the message even for a
  // stock that is not recent.
  if (lists.locked.size() >= static_cast<size_t>(GetRecallMax())) {
    MessageBox(0, u"锁定的股票不能超过30支：", u"错误信息：", MB_OK);
    return false;
  }
  size_t position = 0;
  if (!FindRecent(stockId, position)) return false;
  // The entry is copied before the erase below makes its position invalid.
  AppendLocked(lists.recent[position]);
  ReIndexLocked();
  lists.recent.erase(lists.recent.begin() + static_cast<ptrdiff_t>(position));
  Changed();
  return true;
}

bool CRecallStockMemoryDb::UnLockStock(int32_t stockId) {
  RecallLists& lists = Lists();
  const auto found = lists.lockedIndex.find(stockId);
  if (found == lists.lockedIndex.end()) return false;
  const size_t position = found->second;
  lists.recent.insert(lists.recent.begin(), lists.locked[position]);
  // Later entries move down by one: removing position 1 of 3 turns position 2 into 1, so the index
  // must be rebuilt before the next lookup.
  lists.locked.erase(lists.locked.begin() + static_cast<ptrdiff_t>(position));
  ReIndexLocked();
  Changed();
  return true;
}

void CRecallStockMemoryDb::LoadRecallStock(std::vector<tag_RECALLSTOCK_STRUCT>& locked,
                                           std::vector<tag_RECALLSTOCK_STRUCT>& recent) {
  locked = Lists().locked;
  recent = Lists().recent;
}

const std::vector<tag_RECALLSTOCK_STRUCT>& CRecallStockMemoryDb::LoadRecallStock() {
  FillResult();
  return Lists().result;
}

const std::vector<tag_RECALLSTOCK_STRUCT>& CRecallStockMemoryDb::LoadRecallStockForSave() {
  RecallLists& lists = Lists();
  for (tag_RECALLSTOCK_STRUCT& entry : lists.locked) entry._IsLocked = true;
  // An entry unlocked since the last save still carries a true flag, so the recent ones are
  // cleared as well.
  for (tag_RECALLSTOCK_STRUCT& entry : lists.recent) entry._IsLocked = false;
  FillResult();
  return lists.result;
}

void CRecallStockMemoryDb::ClearRecentStock() {
  if (Lists().recent.empty()) return;
  Lists().recent.clear();
  Changed();
}

std::function<void()> CRecallStockMemoryDb::SetChangeHandler(std::function<void()> handler) {
  // Handing back the old handler lets a caller silence the store for a while and then restore it.
  return std::exchange(ChangeHandler(), std::move(handler));
}

bool CRecallStockMemoryDb::MakeRecallEntry(int32_t stockId, tag_RECALLSTOCK_STRUCT& entry) {
  CXStringT name;
  if (!CMarketMemoryDb::GetStockName(stockId, name)) return false;
  entry._StockId = stockId;
  entry._Text = u" " + name + u" ";
  entry._IsLocked = false;
  return true;
}

bool CRecallStockMemoryDb::FindRecent(int32_t stockId, size_t& position) {
  const std::vector<tag_RECALLSTOCK_STRUCT>& recent = Lists().recent;
  for (size_t i = 0; i < recent.size(); ++i) {
    if (recent[i]._StockId == stockId) {
      position = i;
      return true;
    }
  }
  return false;
}

void CRecallStockMemoryDb::AppendLocked(const tag_RECALLSTOCK_STRUCT& entry) { Lists().locked.push_back(entry); }

void CRecallStockMemoryDb::ReIndexLocked() {
  RecallLists& lists = Lists();
  lists.lockedIndex.clear();
  for (size_t i = 0; i < lists.locked.size(); ++i) lists.lockedIndex[lists.locked[i]._StockId] = i;
}
