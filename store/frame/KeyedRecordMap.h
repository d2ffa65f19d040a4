// The container of a side-data store: records by stock id in an ordered map, with a
// reader-writer lock. Map entries never move, so a pointer to a record stays valid until
// the map is cleared (only tests clear); a record that is overwritten changes in place.
// Not part of the library's interface: each store wraps one in static functions.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

template <class Record>
class CKeyedRecordMap {
 public:
  using Map = std::map<int32_t, Record>;

  std::shared_lock<std::shared_mutex> ReadLock() const { return std::shared_lock<std::shared_mutex>(m_lock); }

  // Inserts, or overwrites the stored record of the key; returns the stored record.
  const Record* Put(int32_t key, const Record& record) {
    std::unique_lock<std::shared_mutex> lock(m_lock);
    Record& stored = m_map[key];
    stored = record;
    return &stored;
  }
  // Inserts only when the key has no record; returns the stored record either way.
  const Record* Insert(int32_t key, const Record& record) {
    std::unique_lock<std::shared_mutex> lock(m_lock);
    return &m_map.try_emplace(key, record).first->second;
  }
  const Record* Find(int32_t key) const {
    std::shared_lock<std::shared_mutex> lock(m_lock);
    const auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
  }
  size_t Size() const {
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_map.size();
  }
  // Runs `read` on the map under the shared lock.
  template <class Read>
  decltype(auto) Visit(Read&& read) const {
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return read(static_cast<const Map&>(m_map));
  }
  // Runs `change` on the map under the exclusive lock.
  template <class Change>
  decltype(auto) Write(Change&& change) {
    std::unique_lock<std::shared_mutex> lock(m_lock);
    return change(m_map);
  }
  void Clear() {
    std::unique_lock<std::shared_mutex> lock(m_lock);
    m_map.clear();
  }

 private:
  mutable std::shared_mutex m_lock;
  Map m_map;
};

// Records by stock id with their lock in the open, for stores whose functions hold the lock
// across several steps (read a record, then copy it out; replace the whole map).
template <class Record>
struct CLockedRecordMap {
  std::shared_mutex mutex;
  std::map<int32_t, Record> records;

  // REQUIRES: the lock held.
  const Record* FindLocked(int32_t stockId) const {
    const auto it = records.find(stockId);
    return it == records.end() ? nullptr : &it->second;
  }
  const Record* Find(int32_t stockId) {
    std::shared_lock<std::shared_mutex> lock(mutex);
    return FindLocked(stockId);
  }
  // Copies the record out under the lock; false when there is none.
  bool CopyOut(int32_t stockId, Record& record) {
    std::shared_lock<std::shared_mutex> lock(mutex);
    const Record* found = FindLocked(stockId);
    if (found == nullptr) return false;
    record = *found;
    return true;
  }
};

