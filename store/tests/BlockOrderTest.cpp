// The block ordering of the real-time store against a plain list that applies the tie
// rule one update at a time: changes made singly and batches merged at once, that add
// items, change keys, move items onto keys that others hold (and away from them), and
// empty and refill whole stretches, over enough items that blocks split and join.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "store/frame/FloatOrder.h"
#include "store/realtime/BlockOrder.h"
#include "store/tests/TieRuleList.h"

namespace {

using Key = CBlockOrder::Key;
using Order = CBlockOrder;

Key KeyOf(int32_t group, float value) { return GroupedFloatRank(group, value); }

// The rule, on a list: the ids in order after the changes.
class Model {
 public:
  void Apply(const std::vector<Order::Change>& changes) {
    for (const Order::Change& c : changes) {
      if (c.inserted) m_list.Insert(c.id, c.key);
      else m_list.Update(c.id, c.key);
    }
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const auto& [id, key] : m_list.items()) ids.push_back(id);
    return ids;
  }

 private:
  CTieRuleList<uint32_t> m_list;
};

std::vector<uint32_t> Forward(const Order& order) {
  std::vector<uint32_t> ids;
  for (auto it = order.begin(); !(it == order.end()); ++it) ids.push_back(it->id);
  return ids;
}

std::vector<uint32_t> Backward(const Order& order) {
  std::vector<uint32_t> ids;
  for (auto it = order.end(); !(it == order.begin());) ids.insert(ids.begin(), (--it)->id);
  return ids;
}

struct Batch {
  const char* what;
  int add;       // new items
  int change;    // changes of existing items, spread over them
  int groups;    // keys fall into this many groups ...
  int values;    // ... and this many values per group (few values: many ties)
  bool withNaN;  // some keys NaN
  bool repeat;   // an item may change more than once in the batch
};

const Batch kBatches[] = {
    {"first items, few values", 300, 0, 2, 5, false, false},
    {"every item changes", 0, 300, 2, 5, false, false},
    {"new items among many ties", 150, 100, 3, 3, true, false},
    {"all onto one key", 0, 450, 1, 1, false, false},
    {"spread again, wide values", 0, 450, 3, 1000, false, false},
    {"half change, NaN among them", 20, 225, 3, 4, true, false},
    {"into one group, then back", 0, 470, 1, 2, false, true},
    {"many small moves", 0, 940, 3, 50, false, true},
    {"rises onto held keys", 0, 400, 1, 8, false, false},
    {"few changes", 0, 10, 2, 5, false, false},
    {"most change, some ties", 0, 430, 2, 200, false, false},
};

// Each batch of the table, made by `apply` on the ordering and one change at a time on
// the model, over a few rounds with different draws.
template <class ApplyFn>
void CheckBatches(ApplyFn apply) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  for (uint32_t round = 0; round < 6; ++round) {
    Order order;
    Model model;
    uint32_t count = 0;
    uint32_t seed = 12345 + round * 7919;
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return seed >> 8;
    };
    auto keyOf = [&](const Batch& b) {
      const auto group = static_cast<int32_t>(next() % static_cast<uint32_t>(b.groups));
      float value = static_cast<float>(next() % static_cast<uint32_t>(b.values));
      if (b.withNaN && next() % 10 == 0) value = kNaN;
      return KeyOf(group, value);
    };
    for (const Batch& b : kBatches) {
      std::vector<Order::Change> changes;
      std::vector<bool> changed(count, false);
      for (int i = 0; i < b.add; ++i) changes.push_back(Order::Change{count++, true, keyOf(b)});
      for (int i = 0; i < b.change && count > 0; ++i) {
        const uint32_t id = next() % (count - static_cast<uint32_t>(b.add));
        if (!b.repeat && changed[id]) continue;
        changed[id] = true;
        changes.push_back(Order::Change{id, false, keyOf(b)});
      }
      apply(order, changes);
      model.Apply(changes);
      const std::vector<uint32_t> expected = model.Ids();
      ASSERT_EQ(Forward(order), expected) << b.what << ", round " << round;
      ASSERT_EQ(Backward(order), expected) << b.what << ", round " << round;
      ASSERT_EQ(order.size(), count) << b.what;
    }
  }
}

TEST(BlockOrder, SingleChangesKeepTheRule) {
  CheckBatches([](Order& order, const std::vector<Order::Change>& changes) {
    for (const Order::Change& c : changes) {
      if (c.inserted) order.Insert(c.id, c.key);
      else order.Update(c.id, c.key);
    }
  });
}

TEST(BlockOrder, MergedBatchesEndAsOneChangeAtATime) {
  CheckBatches([](Order& order, const std::vector<Order::Change>& changes) { order.Apply(changes); });
}

// The cases of the rule among equal keys that a merge must reproduce, each on a small
// ordering of its own (the merge takes batches of at least 64 changes: padded with
// items that move far away in a group of their own).
TEST(BlockOrder, MergeKeepsThePlacesAmongEqualKeys) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, float>> before;  // (id, value) entered in this order
    std::vector<std::pair<uint32_t, float>> moves;   // (id, new value) in this order
  };
  const Case cases[] = {
      // 1 rises from 1 to 2 with nothing between: it keeps its place, before 2's holders.
      {"rise next to the holders", {{0, 0}, {1, 1}, {2, 2}, {3, 2}}, {{1, 2}}},
      // Something between 1 and 3: the riser goes after 3's holders.
      {"rise over an item", {{0, 1}, {1, 2}, {2, 3}}, {{0, 3}}},
      // The item between moves away first: the rise then keeps its place.
      {"the item between leaves first", {{0, 1}, {1, 2}, {2, 3}}, {{1, 9}, {0, 3}}},
      // ... and after it: the riser goes after the holders.
      {"the item between leaves later", {{0, 1}, {1, 2}, {2, 3}}, {{0, 3}, {1, 9}}},
      // Another holder of the old key after the riser: it goes after the new key's holders.
      {"a holder of the old key after it", {{0, 1}, {1, 1}, {2, 2}}, {{0, 2}}},
      // ... which left first: it keeps its place.
      {"that holder left first", {{0, 1}, {1, 1}, {2, 2}}, {{1, 0}, {0, 2}}},
      // A newcomer onto the old key came first and sits after the riser.
      {"a newcomer onto the old key", {{0, 1}, {1, 0}, {2, 2}}, {{1, 1}, {0, 2}}},
      // Two rises onto one key, each keeping its place: the later one first.
      {"two rises kept in place", {{0, 1}, {1, 1}, {2, 2}}, {{1, 2}, {0, 2}}},
      // A fall onto a held key goes after its holders.
      {"fall onto a held key", {{0, 1}, {1, 1}, {2, 2}}, {{2, 1}}},
      // A rise, then a fall, then a rise onto one key.
      {"rise, fall, rise", {{0, 1}, {1, 2}, {2, 3}, {3, 2}}, {{0, 2}, {2, 2}, {1, 5}, {3, 5}}},
  };
  for (const Case& c : cases) {
    Order order;
    Model model;
    std::vector<Order::Change> changes;
    for (const auto& [id, value] : c.before) changes.push_back(Order::Change{id, true, KeyOf(0, value)});
    constexpr uint32_t kPadding = 100;
    for (uint32_t i = 0; i < kPadding; ++i) changes.push_back(Order::Change{1000 + i, true, KeyOf(1, static_cast<float>(i))});
    order.Apply(changes);
    model.Apply(changes);
    changes.clear();
    for (const auto& [id, value] : c.moves) changes.push_back(Order::Change{id, false, KeyOf(0, value)});
    for (uint32_t i = 0; i < kPadding; ++i) {
      changes.push_back(Order::Change{1000 + i, false, KeyOf(2, static_cast<float>(kPadding - i))});
    }
    order.Apply(changes);
    model.Apply(changes);
    EXPECT_EQ(Forward(order), model.Ids()) << c.what;
  }
}

TEST(BlockOrder, LowerBoundFindsTheFirstKeyNotBelow) {
  Order order;
  // 200 items: group 0 with values 0..99, group 1 with values 0..99, entered shuffled.
  for (uint32_t i = 0; i < 200; ++i) {
    const uint32_t n = (i * 37) % 200;
    order.Insert(i, KeyOf(static_cast<int32_t>(n / 100), static_cast<float>(n % 100)));
  }
  const float lowest = std::numeric_limits<float>::quiet_NaN();
  auto keyAt = [](const Order::Cursor& c) { return c->key; };
  EXPECT_EQ(keyAt(order.LowerBound(KeyOf(0, lowest))), KeyOf(0, 0.0f));
  EXPECT_EQ(keyAt(order.LowerBound(KeyOf(1, lowest))), KeyOf(1, 0.0f));
  EXPECT_EQ(keyAt(order.LowerBound(KeyOf(0, 50.5f))), KeyOf(0, 51.0f));
  EXPECT_TRUE(order.LowerBound(KeyOf(2, lowest)) == order.end());
  Order empty;
  EXPECT_TRUE(empty.LowerBound(KeyOf(0, 0)) == empty.end());
  EXPECT_TRUE(empty.begin() == empty.end());
}

}  // namespace
