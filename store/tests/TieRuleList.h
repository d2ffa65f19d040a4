// The order of the real-time store's rankings written out on a plain list, one change at
// a time: a newcomer goes after every item with an equal key; an item whose key changes
// stays while its new key lies between its neighbours' (equal counts as between), and is
// otherwise taken out and entered again after every item with an equal key. The tests of
// the orderings and of the decoder hold the store to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class Id>
class CTieRuleList {
 public:
  using Items = std::vector<std::pair<Id, uint64_t>>;

  void Insert(Id id, uint64_t key) {
    auto at = m_items.begin();
    while (at != m_items.end() && key >= at->second) ++at;
    m_items.insert(at, {id, key});
  }
  // Gives a listed item its new key; an item not listed yet enters.
  void Update(Id id, uint64_t key) {
    size_t i = 0;
    while (i < m_items.size() && m_items[i].first != id) ++i;
    if (i == m_items.size()) return Insert(id, key);
    const bool afterPrevious = i == 0 || key >= m_items[i - 1].second;
    const bool beforeNext = i + 1 == m_items.size() || m_items[i + 1].second >= key;
    if (afterPrevious && beforeNext) {
      m_items[i].second = key;
      return;
    }
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
    Insert(id, key);
  }
  const Items& items() const { return m_items; }

 private:
  Items m_items;
};
