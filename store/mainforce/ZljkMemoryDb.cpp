/*
 * Keeps two process-wide stores: events in one table with a key index and a time index, and GGDL
 * records in one ordered set per stock. Adds take the store's lock exclusively and drop
 * duplicates; reads share it and hand out pointers to the stored elements. The containers keep
 * each element in a node of its own, so later inserts leave those pointers good.
 */
#include "store/mainforce/ZljkMemoryDb.h"

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "store/mainforce/MainForceDetail.h"

namespace {

namespace bmi = boost::multi_index;

// Unique by event key; by time, a new event after those of an equal time.
using EventTable = bmi::multi_index_container<
    tag_DUV_ZLJK_STRUCT,
    bmi::indexed_by<
        bmi::ordered_unique<bmi::member<tag_DUV_ZLJK_STRUCT, int64_t, &tag_DUV_ZLJK_STRUCT::m_EventKey>>,
        bmi::ordered_non_unique<bmi::member<tag_DUV_ZLJK_STRUCT, CAdvDateTime, &tag_DUV_ZLJK_STRUCT::m_Time>>>>;

struct Events {
  std::shared_mutex lock;
  EventTable table;
};

Events& Zljk() {
  static Events events;
  return events;
}

struct GgdlOrder {
  // m_Text1 and m_fValue take no part, so a record that differs from a stored one only in these
  // counts as a duplicate and the stored one stays.
  bool operator()(const tag_DUV_GGDL_INFO_STRUCT& a, const tag_DUV_GGDL_INFO_STRUCT& b) const {
    if (a.m_GgdlKey != b.m_GgdlKey) return a.m_GgdlKey < b.m_GgdlKey;
    return a.m_Text2 < b.m_Text2;
  }
};

struct Ggdl {
  std::shared_mutex lock;
  std::map<int32_t, std::set<tag_DUV_GGDL_INFO_STRUCT, GgdlOrder>> sets;
};

Ggdl& GgdlStore() {
  static Ggdl store;
  return store;
}

}  // namespace

bool CZljkMemoryDb::AddZljkRecords(const std::vector<tag_DUV_ZLJK_STRUCT>& records) {
  Events& events = Zljk();
  std::unique_lock<std::shared_mutex> lock(events.lock);
  bool anyNew = false;
  // |= still calls insert once anyNew is true; a short-circuiting || would skip the remaining
  // records.
  for (const tag_DUV_ZLJK_STRUCT& record : records) anyNew |= events.table.insert(record).second;
  return anyNew;
}

void CZljkMemoryDb::GetLastSomeRecordsByTime(std::vector<const tag_DUV_ZLJK_STRUCT*>& records, int32_t n) {
  Events& events = Zljk();
  std::shared_lock<std::shared_mutex> lock(events.lock);
  const auto& byTime = events.table.get<1>();
  // A negative n is raised to 0 before the cast, which would otherwise turn -1 into a huge size_t
  // and select the whole table.
  const size_t count = std::min(static_cast<size_t>(std::max(n, 0)), byTime.size());
  records.resize(count);
  auto it = byTime.end();
  // Walks back from the latest event while filling from the last slot: of 5 events with n = 3, the
  // fifth goes to slot 2 and the third to slot 0.
  for (size_t i = count; i > 0; --i) records[i - 1] = &*--it;
}

int32_t CZljkMemoryDb::Size() {
  Events& events = Zljk();
  std::shared_lock<std::shared_mutex> lock(events.lock);
  return static_cast<int32_t>(events.table.size());
}

int32_t CGGDLMemoryDb::AddDL(int32_t stockId, const std::vector<tag_DUV_GGDL_INFO_STRUCT>& records,
                             std::vector<const tag_DUV_GGDL_INFO_STRUCT*>& added) {
  Ggdl& store = GgdlStore();
  std::unique_lock<std::shared_mutex> lock(store.lock);
  auto& set = store.sets[stockId];
  for (const tag_DUV_GGDL_INFO_STRUCT& record : records) {
    const auto [it, inserted] = set.insert(record);
    if (inserted) added.push_back(&*it);
  }
  // Pointers the vector held before the call count too: 2 there and 1 new give 3.
  return static_cast<int32_t>(added.size());
}

unsigned CGGDLMemoryDb::GetDL(int32_t stockId, std::vector<const tag_DUV_GGDL_INFO_STRUCT*>& records) {
  Ggdl& store = GgdlStore();
  std::shared_lock<std::shared_mutex> lock(store.lock);
  const auto it = store.sets.find(stockId);
  if (it != store.sets.end()) {
    for (const tag_DUV_GGDL_INFO_STRUCT& record : it->second) records.push_back(&record);
  }
  return static_cast<unsigned>(records.size());
}

namespace mainforce_detail {

void ResetForTests() {
  {
    std::unique_lock<std::shared_mutex> lock(Zljk().lock);
    Zljk().table.clear();
  }
  // The block above has released the event lock, so the two locks are not held together.
  std::unique_lock<std::shared_mutex> lock(GgdlStore().lock);
  GgdlStore().sets.clear();
}

}  // namespace mainforce_detail
