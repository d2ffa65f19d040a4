/*
 * Checks that news keys compare as three unsigned words with key 0 most significant, running each
 * pair through both operators.
 */
#include <gtest/gtest.h>

#include "common/NewsKey.h"

namespace {

TEST(NewsKey, OrdersWordByWordAsUnsignedNumbersKey0First) {
  using Key = tag_DUV_NEWS_SEARCH_KEY_STRUCT;
  struct Case {
    Key a;
    Key b;
    bool less;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, true},
      {{0, 0, 1}, {0, 0, 0}, false},
      {{0, 1, 0}, {0, 0, 0xFFFFFFFFu}, false},              // key 1 before key 2
      {{1, 0, 0}, {0, 0xFFFFFFFFu, 0xFFFFFFFFu}, false},    // key 0 before the rest
      {{0x7FFFFFFFu, 0, 0}, {0x80000000u, 0, 0}, true},     // unsigned, not signed
      {{5, 0x80000000u, 0}, {5, 1, 0}, false},
      {{5, 6, 7}, {5, 6, 7}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.m_dwKey0 << ' ' << c.a.m_dwKey1 << ' ' << c.a.m_dwKey2 << " vs "
                                    << c.b.m_dwKey0 << ' ' << c.b.m_dwKey1 << ' ' << c.b.m_dwKey2);
    EXPECT_EQ(c.a < c.b, c.less);
    // Equality is expected exactly when neither key is less than the other: {5, 6, 7} against
    // itself gives !false && !false, so true.
    EXPECT_EQ(c.a == c.b, !c.less && !(c.b < c.a));
  }
}

}  // namespace
