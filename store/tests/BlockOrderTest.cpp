// The block ordering of the real-time store against a plain list that applies the tie
// rule one update at a time: batches that add items, change keys, move items onto keys
// that others hold, and empty and refill whole stretches, over enough items that blocks
// split and join.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include "store/frame/FloatOrder.h"
#include "store/realtime/BlockOrder.h"

namespace {

using Key = std::pair<int32_t, float>;

struct Item {
  int id = 0;
  void* home = nullptr;
};

struct Home {
  void*& operator()(Item* item) const { return item->home; }
};

using Order = CBlockOrder<Key, GroupedFloatOrder, Item, Home>;

// The rule, written out on a list.
class Model {
 public:
  void Insert(Item* item, Key key) {
    m_items.insert(UpperBound(key), {item, key});
  }
  void Update(Item* item, Key key) {
    size_t i = 0;
    while (m_items[i].first != item) ++i;
    const GroupedFloatOrder less;
    const bool afterPrevious = i == 0 || !less(key, m_items[i - 1].second);
    const bool beforeNext = i + 1 == m_items.size() || !less(m_items[i + 1].second, key);
    if (afterPrevious && beforeNext) {
      m_items[i].second = key;
      return;
    }
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
    Insert(item, key);
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& [item, key] : m_items) ids.push_back(item->id);
    return ids;
  }

 private:
  std::vector<std::pair<Item*, Key>>::iterator UpperBound(Key key) {
    auto it = m_items.begin();
    while (it != m_items.end() && !GroupedFloatOrder()(key, it->second)) ++it;
    return it;
  }
  std::vector<std::pair<Item*, Key>> m_items;
};

std::vector<int> Forward(const Order& order) {
  std::vector<int> ids;
  for (auto it = order.begin(); !(it == order.end()); ++it) ids.push_back(it->item->id);
  return ids;
}

std::vector<int> Backward(const Order& order) {
  std::vector<int> ids;
  for (auto it = order.end(); !(it == order.begin());) ids.insert(ids.begin(), (--it)->item->id);
  return ids;
}

TEST(BlockOrder, BatchesKeepTheOrderOfOneUpdateAtATime) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Batch {
    const char* what;
    int add;       // new items
    int change;    // updates of existing items, spread over them
    int groups;    // keys fall into this many groups ...
    int values;    // ... and this many values per group (few values: many ties)
    bool withNaN;  // some keys NaN
  };
  const Batch batches[] = {
      {"first items, few values", 300, 0, 2, 5, false},
      {"every item changes", 0, 300, 2, 5, false},
      {"new items among many ties", 150, 100, 3, 3, true},
      {"all onto one key", 0, 450, 1, 1, false},
      {"spread again, wide values", 0, 450, 3, 1000, false},
      {"half change, NaN among them", 20, 225, 3, 4, true},
      {"into one group, then back", 0, 470, 1, 2, false},
      {"many small moves", 0, 940, 3, 50, false},
  };

  std::deque<Item> items;
  Order order{Home{}};
  Model model;
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  auto keyOf = [&](const Batch& b) {
    const auto group = static_cast<int32_t>(next() % static_cast<uint32_t>(b.groups));
    float value = static_cast<float>(next() % static_cast<uint32_t>(b.values));
    if (b.withNaN && next() % 10 == 0) value = kNaN;
    return Key{group, value};
  };

  for (const Batch& b : batches) {
    for (int i = 0; i < b.add; ++i) {
      Item& item = items.emplace_back();
      item.id = static_cast<int>(items.size());
      const Key key = keyOf(b);
      order.Insert(&item, key);
      model.Insert(&item, key);
    }
    for (int i = 0; i < b.change; ++i) {
      Item& item = items[next() % items.size()];
      const Key key = keyOf(b);
      order.Update(&item, key);
      model.Update(&item, key);
    }
    const std::vector<int> expected = model.Ids();
    EXPECT_EQ(Forward(order), expected) << b.what;
    EXPECT_EQ(Backward(order), expected) << b.what;
    EXPECT_EQ(order.size(), items.size()) << b.what;
  }
}

TEST(BlockOrder, LowerBoundFindsTheFirstKeyNotBelow) {
  std::deque<Item> items;
  Order order{Home{}};
  // 200 items: group 0 with values 0..99, group 1 with values 0..99, entered shuffled.
  for (int i = 0; i < 200; ++i) {
    Item& item = items.emplace_back();
    item.id = i;
    const int n = (i * 37) % 200;
    order.Insert(&item, Key{n / 100, static_cast<float>(n % 100)});
  }
  const float lowest = std::numeric_limits<float>::quiet_NaN();
  auto keyAt = [](const Order::Cursor& c) { return c->key; };
  EXPECT_EQ(keyAt(order.LowerBound(Key{0, lowest})), (Key{0, 0.0f}));
  EXPECT_EQ(keyAt(order.LowerBound(Key{1, lowest})), (Key{1, 0.0f}));
  EXPECT_EQ(keyAt(order.LowerBound(Key{0, 50.5f})), (Key{0, 51.0f}));
  EXPECT_TRUE(order.LowerBound(Key{2, lowest}) == order.end());
  Order empty{Home{}};
  EXPECT_TRUE(empty.LowerBound(Key{0, 0}) == empty.end());
  EXPECT_TRUE(empty.begin() == empty.end());
}

}  // namespace
