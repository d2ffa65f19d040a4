// CBlockOrder: a non-unique ordering of items by key, kept as a run of sorted blocks of a
// few dozen entries. The real-time store moves thousands of records in four such orderings
// on every quote batch; a balanced tree spreads its nodes over the heap, so each move
// walks a dozen nodes that are rarely in the cache, while here a move reads one or two
// blocks and a short array of the blocks' last keys. Internal to the storage core.
//
// Order among equal keys, the rule of the store's orderings: a new item goes after every
// item with an equal key; an item whose key changes keeps its place while its new key
// still lies between its neighbours' (equal counts as between), and is otherwise taken
// out and entered again after every item with an equal key.
//
// Each item keeps a handle through which the ordering finds its block (`m_home(item)`
// returns a reference to a `void*` stored with the item). Items are compared by address
// and must stay at one address while they are ordered. A block holds its entries within
// itself, so that reaching an entry from its block costs no second trip to memory.
//
// REQUIRES: the caller serialises all use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

template <class Key, class Less, class Item, class HomeOf>
class CBlockOrder {
 public:
  struct Entry {
    Key key;
    Item* item;
  };

  // A position: block number and index in the block; the end is (block count, 0).
  class Cursor {
   public:
    Cursor(const CBlockOrder* order, size_t block, size_t index) : m_order(order), m_block(block), m_index(index) {}
    const Entry& operator*() const { return m_order->m_blocks[m_block]->entries[m_index]; }
    const Entry* operator->() const { return &**this; }
    Cursor& operator++() {
      if (++m_index == m_order->m_blocks[m_block]->count) {
        ++m_block;
        m_index = 0;
      }
      return *this;
    }
    Cursor& operator--() {
      if (m_index == 0) {
        --m_block;
        m_index = m_order->m_blocks[m_block]->count;
      }
      --m_index;
      return *this;
    }
    bool operator==(const Cursor& other) const { return m_block == other.m_block && m_index == other.m_index; }

   private:
    const CBlockOrder* m_order;
    size_t m_block;
    size_t m_index;
  };

  explicit CBlockOrder(HomeOf home = HomeOf()) : m_home(home) {}

  size_t size() const { return m_size; }

  void clear() {
    m_blocks.clear();
    m_lastKeys.clear();
    m_size = 0;
  }

  // Enters a new item after every item with an equal key.
  void Insert(Item* item, const Key& key) {
    if (m_blocks.empty()) {
      m_blocks.push_back(std::make_unique<Block>());
      m_blocks.back()->number = 0;
      m_lastKeys.push_back(key);
    }
    // The first block that ends with a larger key holds the place; past every block, the last.
    size_t b = static_cast<size_t>(UpperBound(m_lastKeys.data(), m_lastKeys.size(), key, KeyItself) -
                                   m_lastKeys.data());
    if (b == m_blocks.size()) --b;
    Block& block = *m_blocks[b];
    Entry* const at = block.begin() + (UpperBound(block.begin(), block.count, key, KeyOfEntry) - block.begin());
    std::move_backward(at, block.end(), block.end() + 1);
    *at = Entry{key, item};
    ++block.count;
    m_home(item) = &block;
    ++m_size;
    m_lastKeys[b] = block.back().key;
    if (block.count > kMaxEntries) Split(b);
  }

  // Gives an ordered item its new key, by the rule above.
  void Update(Item* item, const Key& key) {
    Block& block = *static_cast<Block*>(m_home(item));
    const size_t i = IndexIn(block, item);
    Entry& entry = block.entries[i];
    const bool afterPrevious = i > 0 ? !m_less(key, block.entries[i - 1].key)
                                     : block.number == 0 || !m_less(key, m_lastKeys[block.number - 1]);
    const bool beforeNext = i + 1 < block.count ? !m_less(block.entries[i + 1].key, key)
                                                : block.number + 1 == m_blocks.size() ||
                                                      !m_less(m_blocks[block.number + 1]->entries[0].key, key);
    if (afterPrevious && beforeNext) {
      entry.key = key;
      if (i + 1 == block.count) m_lastKeys[block.number] = key;
      return;
    }
    Erase(block, i);
    Insert(item, key);
  }

  Cursor begin() const { return Cursor(this, 0, 0); }
  Cursor end() const { return Cursor(this, m_blocks.size(), 0); }
  // The first entry whose key is not less than `key`.
  Cursor LowerBound(const Key& key) const {
    const size_t b = static_cast<size_t>(LowerBound(m_lastKeys.data(), m_lastKeys.size(), key, KeyItself) -
                                         m_lastKeys.data());
    if (b == m_blocks.size()) return end();
    const Block& block = *m_blocks[b];
    const Entry* const at = LowerBound(block.begin(), block.count, key, KeyOfEntry);
    return Cursor(this, b, static_cast<size_t>(at - block.begin()));
  }

 private:
  static constexpr size_t kMaxEntries = 32;
  static constexpr size_t kMergeBelow = kMaxEntries / 4;

  struct Block {
    size_t number = 0;  // place in m_blocks
    size_t count = 0;
    Entry entries[kMaxEntries + 1];  // one over the most: a block splits once it holds more

    Entry* begin() { return entries; }
    Entry* end() { return entries + count; }
    const Entry* begin() const { return entries; }
    const Entry* end() const { return entries + count; }
    const Entry& back() const { return entries[count - 1]; }
  };

  static const Key& KeyItself(const Key& key) { return key; }
  static const Key& KeyOfEntry(const Entry& entry) { return entry.key; }

  // The first of `count` elements from `first` whose key is greater than `key` (or not
  // less, for LowerBound); past them when there is none. Halving by selects instead of
  // branches: a search's turns are as good as random, and with keys whose order compiles
  // to plain compares the processor then never stalls on a mispredicted one.
  template <class T, class KeyOfT>
  const T* UpperBound(const T* first, size_t count, const Key& key, KeyOfT keyOf) const {
    if (count == 0) return first;
    while (count > 1) {
      const size_t half = count / 2;
      first = m_less(key, keyOf(first[half])) ? first : first + half;
      count -= half;
    }
    return first + (m_less(key, keyOf(*first)) ? 0 : 1);
  }
  template <class T, class KeyOfT>
  const T* LowerBound(const T* first, size_t count, const Key& key, KeyOfT keyOf) const {
    if (count == 0) return first;
    while (count > 1) {
      const size_t half = count / 2;
      first = m_less(keyOf(first[half]), key) ? first + half : first;
      count -= half;
    }
    return first + (m_less(keyOf(*first), key) ? 1 : 0);
  }

  static size_t IndexIn(const Block& block, const Item* item) {
    size_t i = 0;
    while (block.entries[i].item != item) ++i;
    return i;
  }

  void Renumber(size_t from) {
    for (size_t b = from; b < m_blocks.size(); ++b) m_blocks[b]->number = b;
  }

  // Moves the upper half of block b into a new block after it.
  void Split(size_t b) {
    auto upper = std::make_unique<Block>();
    Block& lower = *m_blocks[b];
    const size_t keep = lower.count / 2;
    std::copy(lower.begin() + keep, lower.end(), upper->entries);
    upper->count = lower.count - keep;
    lower.count = keep;
    for (const Entry& e : *upper) m_home(e.item) = upper.get();
    m_lastKeys[b] = lower.back().key;
    m_lastKeys.insert(m_lastKeys.begin() + static_cast<std::ptrdiff_t>(b + 1), upper->back().key);
    m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
    Renumber(b + 1);
  }

  void RemoveBlock(size_t b) {
    m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(b));
    m_lastKeys.erase(m_lastKeys.begin() + static_cast<std::ptrdiff_t>(b));
    Renumber(b);
  }

  // Takes entry i out of its block. An emptied block goes; a thin one joins the next
  // block when both fit in one, so that blocks stay full enough over a long session.
  void Erase(Block& block, size_t i) {
    std::move(block.begin() + i + 1, block.end(), block.begin() + i);
    --block.count;
    --m_size;
    const size_t b = block.number;
    if (block.count == 0) {
      RemoveBlock(b);
      return;
    }
    m_lastKeys[b] = block.back().key;
    if (block.count < kMergeBelow && b + 1 < m_blocks.size() && block.count + m_blocks[b + 1]->count <= kMaxEntries) {
      Block& next = *m_blocks[b + 1];
      for (const Entry& e : next) m_home(e.item) = &block;
      std::copy(next.begin(), next.end(), block.end());
      block.count += next.count;
      m_lastKeys[b] = block.back().key;
      RemoveBlock(b + 1);
    }
  }

  std::vector<std::unique_ptr<Block>> m_blocks;
  std::vector<Key> m_lastKeys;  // the last key of each block, for the search of a block
  size_t m_size = 0;
  Less m_less;
  HomeOf m_home;
};
