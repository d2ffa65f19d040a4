// CBlockOrder: a non-unique ordering of numbered items by a 64-bit key, kept as a run of
// sorted blocks of a few dozen entries. The real-time store moves thousands of records in
// four such orderings on every quote batch; a balanced tree spreads its nodes over the
// heap, so each move walks a dozen nodes that are rarely in the cache, while here a move
// reads one or two blocks and a short array of the blocks' last keys, and a whole batch
// is merged in one pass over the blocks. Internal to the storage core.
//
// Order among equal keys, the rule of the store's orderings: a new item goes after every
// item with an equal key; an item whose key changes keeps its place while its new key
// still lies between its neighbours' (equal counts as between), and is otherwise taken
// out and entered again after every item with an equal key.
//
// Items are numbered by the caller from 0 up, densely (the number of a record's slot):
// the ordering keeps each item's block and key in arrays by number.
//
// REQUIRES: the caller serialises all use.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CBlockOrder {
 public:
  using Key = uint64_t;

  struct Entry {
    Key key;
    uint32_t id;
  };

  // One step of a batch: item `id` enters with `key` (`inserted`), or takes `key`.
  struct Change {
    uint32_t id;
    bool inserted;
    Key key;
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

  size_t size() const { return m_size; }

  void clear() {
    m_blocks.clear();
    m_spare.clear();
    m_lastKeys.clear();
    m_homes.clear();
    m_keys.clear();
    m_stamps.clear();
    m_times.clear();
    m_size = 0;
  }

  // Enters a new item after every item with an equal key.
  void Insert(uint32_t id, Key key) {
    Reserve(id);
    if (m_blocks.empty()) {
      m_blocks.push_back(NewBlock());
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
    *at = Entry{key, id};
    ++block.count;
    m_homes[id] = &block;
    m_keys[id] = key;
    ++m_size;
    m_lastKeys[b] = block.back().key;
    if (block.count > kMaxEntries) Split(b);
  }

  // Gives an ordered item its new key, by the rule above.
  void Update(uint32_t id, Key key) {
    Block& block = *m_homes[id];
    const size_t i = IndexIn(block, id);
    Entry& entry = block.entries[i];
    const bool afterPrevious = i > 0 ? key >= block.entries[i - 1].key
                                     : block.number == 0 || key >= m_lastKeys[block.number - 1];
    const bool beforeNext = i + 1 < block.count ? block.entries[i + 1].key >= key
                                                : block.number + 1 == m_blocks.size() ||
                                                      m_blocks[block.number + 1]->entries[0].key >= key;
    m_keys[id] = key;
    if (afterPrevious && beforeNext) {
      entry.key = key;
      if (i + 1 == block.count) m_lastKeys[block.number] = key;
      return;
    }
    Erase(block, i);
    Insert(id, key);
  }

  // Makes the changes, in their order, with the result of Insert and Update one at a time.
  // A batch that moves many items is merged into the blocks in one pass: each item's place
  // then follows from its new key, and among equal keys from where the rule puts it.
  void Apply(const std::vector<Change>& changes) {
    if (changes.size() < m_size / kMergeWhenOneIn + kMergeAtLeast || !Merge(changes)) {
      for (const Change& change : changes) {
        if (change.inserted) {
          Insert(change.id, change.key);
        } else if (change.key != m_keys[change.id]) {
          Update(change.id, change.key);
        }
      }
    }
  }

  Cursor begin() const { return Cursor(this, 0, 0); }
  Cursor end() const { return Cursor(this, m_blocks.size(), 0); }
  // The first entry whose key is not less than `key`.
  Cursor LowerBound(Key key) const {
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
  static constexpr size_t kMergeFill = kMaxEntries * 3 / 4;  // room for later single moves
  // A batch moving fewer items than this is made one change at a time.
  static constexpr size_t kMergeWhenOneIn = 16;
  static constexpr size_t kMergeAtLeast = 64;
  static constexpr unsigned kDigitBits = 11;  // of the sort's passes
  static constexpr Key kDigitMask = (Key{1} << kDigitBits) - 1;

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

  // A change of a merged batch: its item, new key, place in the batch, and whether the
  // rule puts the item before the items that hold its new key when it arrives.
  struct Placed {
    Key key;
    uint32_t id;
    uint32_t time;
    bool front;
  };

  static const Key& KeyItself(const Key& key) { return key; }
  static const Key& KeyOfEntry(const Entry& entry) { return entry.key; }

  // The first of `count` elements from `first` whose key is greater than `key` (or not
  // less, for LowerBound); past them when there is none. Halving by selects instead of
  // branches: a search's turns are as good as random, and with keys whose order compiles
  // to plain compares the processor then never stalls on a mispredicted one.
  template <class T, class KeyOfT>
  static const T* UpperBound(const T* first, size_t count, Key key, KeyOfT keyOf) {
    if (count == 0) return first;
    while (count > 1) {
      const size_t half = count / 2;
      first = key < keyOf(first[half]) ? first : first + half;
      count -= half;
    }
    return first + (key < keyOf(*first) ? 0 : 1);
  }
  template <class T, class KeyOfT>
  static const T* LowerBound(const T* first, size_t count, Key key, KeyOfT keyOf) {
    if (count == 0) return first;
    while (count > 1) {
      const size_t half = count / 2;
      first = keyOf(first[half]) < key ? first + half : first;
      count -= half;
    }
    return first + (keyOf(*first) < key ? 1 : 0);
  }

  static size_t IndexIn(const Block& block, uint32_t id) {
    size_t i = 0;
    while (block.entries[i].id != id) ++i;
    return i;
  }

  void Reserve(uint32_t id) {
    if (id < m_homes.size()) return;
    const size_t size = std::max<size_t>(id + 1, m_homes.size() * 2);
    m_homes.resize(size, nullptr);
    m_keys.resize(size, 0);
    m_stamps.resize(size, 0);
    m_times.resize(size, 0);
  }

  std::unique_ptr<Block> NewBlock() {
    if (m_spare.empty()) return std::make_unique<Block>();
    std::unique_ptr<Block> block = std::move(m_spare.back());
    m_spare.pop_back();
    block->count = 0;
    return block;
  }

  void Renumber(size_t from) {
    for (size_t b = from; b < m_blocks.size(); ++b) m_blocks[b]->number = b;
  }

  // Moves the upper half of block b into a new block after it.
  void Split(size_t b) {
    std::unique_ptr<Block> upper = NewBlock();
    Block& lower = *m_blocks[b];
    const size_t keep = lower.count / 2;
    std::copy(lower.begin() + keep, lower.end(), upper->entries);
    upper->count = lower.count - keep;
    lower.count = keep;
    for (const Entry& e : *upper) m_homes[e.id] = upper.get();
    m_lastKeys[b] = lower.back().key;
    m_lastKeys.insert(m_lastKeys.begin() + static_cast<std::ptrdiff_t>(b + 1), upper->back().key);
    m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
    Renumber(b + 1);
  }

  void RemoveBlock(size_t b) {
    m_spare.push_back(std::move(m_blocks[b]));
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
      for (const Entry& e : next) m_homes[e.id] = &block;
      std::copy(next.begin(), next.end(), block.end());
      block.count += next.count;
      m_lastKeys[b] = block.back().key;
      RemoveBlock(b + 1);
    }
  }

  // Blocks lie apart on the heap, so a walk along them asks for the next one ahead.
  void Prefetch(size_t b) const {
    if (b >= m_blocks.size()) return;
    const char* block = reinterpret_cast<const char*>(m_blocks[b].get());
    for (size_t line = 0; line < sizeof(Block); line += 64) __builtin_prefetch(block + line);
  }

  // Whether item `id` changed in the batch being merged.
  bool Moved(uint32_t id) const { return m_stamps[id] == m_epoch; }

  // Sorts by key, keeping the order of equal keys: by bytes from the lowest, skipping the
  // bytes that all keys share (the group's upper bytes).
  void SortByKey(std::vector<Placed>& items) {
    Key all = ~Key{0}, any = 0;
    for (const Placed& p : items) {
      all &= p.key;
      any |= p.key;
    }
    const Key varying = all ^ any;
    m_sortScratch.resize(items.size());
    for (unsigned shift = 0; shift < 64; shift += kDigitBits) {
      if (((varying >> shift) & kDigitMask) == 0) continue;
      std::array<uint32_t, kDigitMask + 1> count{};
      for (const Placed& p : items) ++count[(p.key >> shift) & kDigitMask];
      uint32_t start = 0;
      for (uint32_t& c : count) {
        const uint32_t n = c;
        c = start;
        start += n;
      }
      for (const Placed& p : items) m_sortScratch[count[(p.key >> shift) & kDigitMask]++] = p;
      items.swap(m_sortScratch);
    }
  }

  // The batch in one pass; false, with nothing changed, when an item changes twice or the
  // places among equal keys would take more work than the changes one at a time.
  bool Merge(const std::vector<Change>& changes) {
    if (++m_epoch == 0) {  // the stamps wrapped: none may look current
      std::fill(m_stamps.begin(), m_stamps.end(), 0);
      m_epoch = 1;
    }
    std::vector<Placed>& placed = m_placed;
    placed.clear();
    for (size_t t = 0; t < changes.size(); ++t) {
      const Change& c = changes[t];
      Reserve(c.id);
      if (Moved(c.id)) return false;
      if (c.inserted == (m_homes[c.id] != nullptr)) return false;  // not as the caller says
      if (!c.inserted && c.key == m_keys[c.id]) continue;  // keeps its place
      m_stamps[c.id] = m_epoch;
      m_times[c.id] = static_cast<uint32_t>(t);
      placed.push_back(Placed{c.key, c.id, static_cast<uint32_t>(t), false});
    }
    if (placed.empty()) return true;
    SortByKey(placed);

    // Among equal keys the rule puts a newcomer after the items that hold the key when it
    // arrives, with one exception: an item whose key grows and whose next neighbour then
    // holds a key not below its new one keeps its place, before those items. Only a rise
    // onto a key that some other item holds at some time in the batch can meet them:
    // found by a walk along both sorted lists.
    // Those rises, in the batch's order: an earlier one's place can decide a later one's.
    m_order.clear();
    {
      size_t b = 0, i = 0;
      Prefetch(0);
      Prefetch(1);
      for (size_t j = 0; j < placed.size(); ++j) {
        const Key key = placed[j].key;
        // The first ordered entry not below the key: blocks that end below it are passed whole.
        while (b < m_blocks.size() && m_lastKeys[b] < key) {
          ++b;
          i = 0;
          Prefetch(b + 1);
        }
        bool held = (j > 0 && placed[j - 1].key == key) || (j + 1 < placed.size() && placed[j + 1].key == key);
        if (!held && b < m_blocks.size()) {
          const Block& block = *m_blocks[b];
          while (block.entries[i].key < key) ++i;  // the block's last key is not below it
          held = block.entries[i].key == key;
        }
        if (held && m_homes[placed[j].id] != nullptr && key > m_keys[placed[j].id]) {
          m_order.push_back(static_cast<uint32_t>(j));
        }
      }
    }
    std::sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) { return placed[a].time < placed[b].time; });
    size_t budget = 8 * changes.size() + 1024;
    for (uint32_t j : m_order) {
      bool front = false;
      if (!KeepsPlace(placed, placed[j], budget, front)) return false;
      placed[j].front = front;
    }

    // Within a run of equal keys: the items kept before the holders, the latest first,
    // then (after the holders that did not move) the newcomers in the batch's order.
    for (size_t j = 0; j < placed.size();) {
      size_t end = j + 1;
      while (end < placed.size() && placed[end].key == placed[j].key) ++end;
      if (end - j > 1) {
        const auto mid = std::stable_partition(placed.begin() + static_cast<std::ptrdiff_t>(j),
                                               placed.begin() + static_cast<std::ptrdiff_t>(end),
                                               [](const Placed& p) { return p.front; });
        std::reverse(placed.begin() + static_cast<std::ptrdiff_t>(j), mid);
      }
      j = end;
    }
    Rebuild(placed);
    return true;
  }

  // For a rise of `p`'s item from its key k0 to k1 onto a held key: whether its next
  // neighbour at that time holds a key not below k1, so that it keeps its place. It
  // does unless an item after it at that time holds k0, or any item then holds a key
  // between k0 and k1. False when `budget` runs out.
  bool KeepsPlace(const std::vector<Placed>& placed, const Placed& p, size_t& budget, bool& front) {
    const Key k0 = m_keys[p.id];
    const Key k1 = p.key;
    const uint32_t t = p.time;
    front = false;
    // Items ordered before the batch, after this one, up to the new key: each still there
    // at time t (unmoved, or moved later) is a neighbour below k1 — unless it holds k0 and
    // has moved by then, or holds a key in between and has moved by then.
    const Block& block = *m_homes[p.id];
    Cursor c(this, block.number, IndexIn(block, p.id));
    const Cursor last = end();
    for (++c; !(c == last) && c->key < k1; ++c) {
      if (budget-- == 0) return false;
      if (!Moved(c->id) || m_times[c->id] > t) return true;  // front stays false
    }
    // Items moved earlier in the batch onto k0 after it (a newcomer goes after the
    // holders) or onto a key in between.
    const Placed* first = std::lower_bound(placed.data(), placed.data() + placed.size(), k0,
                                           [](const Placed& q, Key key) { return q.key < key; });
    for (const Placed* q = first; q != placed.data() + placed.size() && q->key < k1; ++q) {
      if (budget-- == 0) return false;
      if (q->time >= t) continue;
      if (q->key > k0 || !q->front) return true;
    }
    front = true;
    return true;
  }

  // Lays the unmoved items and the placed ones, in order, into fresh blocks.
  void Rebuild(const std::vector<Placed>& placed) {
    std::vector<std::unique_ptr<Block>> blocks;
    blocks.reserve((m_size + placed.size()) / kMergeFill + 2);
    std::vector<Key> lastKeys;
    lastKeys.reserve(blocks.capacity());
    size_t size = 0;
    Block* out = nullptr;
    auto put = [&](Key key, uint32_t id) {
      if (out == nullptr || out->count == kMergeFill) {
        if (out != nullptr) lastKeys.push_back(out->back().key);
        blocks.push_back(NewBlock());
        out = blocks.back().get();
        out->number = blocks.size() - 1;
      }
      out->entries[out->count++] = Entry{key, id};
      m_homes[id] = out;
      m_keys[id] = key;
      ++size;
    };
    size_t j = 0;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
      Prefetch(b + 1);
      for (const Entry& e : *m_blocks[b]) {
        if (Moved(e.id)) continue;
        while (j < placed.size() && (placed[j].key < e.key || (placed[j].key == e.key && placed[j].front))) {
          put(placed[j].key, placed[j].id);
          ++j;
        }
        put(e.key, e.id);
      }
    }
    for (; j < placed.size(); ++j) put(placed[j].key, placed[j].id);
    if (out != nullptr) lastKeys.push_back(out->back().key);
    for (std::unique_ptr<Block>& block : m_blocks) m_spare.push_back(std::move(block));
    m_blocks.swap(blocks);
    m_lastKeys.swap(lastKeys);
    m_size = size;
  }

  std::vector<std::unique_ptr<Block>> m_blocks;
  std::vector<std::unique_ptr<Block>> m_spare;  // blocks taken out, for reuse
  std::vector<Key> m_lastKeys;  // the last key of each block, for the search of a block
  size_t m_size = 0;
  // By item number: its block (null while it is not ordered), its key, and while a batch
  // is merged whether it moves (its stamp is the batch's epoch) and its place in the batch.
  std::vector<Block*> m_homes;
  std::vector<Key> m_keys;
  std::vector<uint32_t> m_stamps;
  std::vector<uint32_t> m_times;
  uint32_t m_epoch = 0;
  // Kept for their capacity between batches.
  std::vector<Placed> m_placed;
  std::vector<Placed> m_sortScratch;
  std::vector<uint32_t> m_order;
};
