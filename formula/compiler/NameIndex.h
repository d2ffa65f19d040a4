// CNameIndex: a hash index from names to positions in its owner's own list (the variable
// table of a compile, the built-in registry). The owner keeps the names; the index keeps
// only positions and asks the owner for the name at a position, so the list may grow and
// move its texts. Emptying it keeps its room, so a compile after a compile allocates
// nothing here. Open addressing with linear probing, at most half full.
//
// REQUIRES: one writer at a time; readers may share it once it is filled.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CNameIndex {
 public:
  // Forgets every name; keeps the room.
  void Clear() {
    std::fill(m_slots.begin(), m_slots.end(), 0);
    m_count = 0;
  }

  // The position stored for `name`, or -1. `nameAt(position)` gives the owner's name there.
  template <class NameAt>
  int Find(std::u16string_view name, const NameAt& nameAt) const {
    if (m_slots.empty()) return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
      const int32_t slot = m_slots[i];
      if (slot == 0) return -1;
      if (nameAt(slot - 1) == name) return slot - 1;
    }
  }

  // Stores `position` for `name`; an equal name stored before now gives `position`.
  template <class NameAt>
  void Put(std::u16string_view name, int position, const NameAt& nameAt) {
    if (2 * (m_count + 1) > m_slots.size()) Grow(nameAt);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
      int32_t& slot = m_slots[i];
      if (slot == 0) {
        slot = position + 1;
        ++m_count;
        return;
      }
      if (nameAt(slot - 1) == name) {
        slot = position + 1;
        return;
      }
    }
  }

  // FNV-1a over the UTF-16 units.
  static size_t Hash(std::u16string_view name) {
    uint64_t hash = 14695981039346656037ull;
    for (const char16_t unit : name) hash = (hash ^ unit) * 1099511628211ull;
    return static_cast<size_t>(hash ^ (hash >> 32));
  }

 private:
  template <class NameAt>
  void Grow(const NameAt& nameAt) {
    std::vector<int32_t> old(std::max<size_t>(16, 2 * m_slots.size()), 0);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const int32_t slot : old) {
      if (slot == 0) continue;
      size_t i = Hash(nameAt(slot - 1)) & mask;
      while (m_slots[i] != 0) i = (i + 1) & mask;
      m_slots[i] = slot;
    }
  }

  std::vector<int32_t> m_slots;  // position + 1; 0 is an empty slot
  size_t m_count = 0;
};
