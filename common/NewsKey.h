// The key of one news text: three 32-bit words. The program, the store and the quote
// driver all pass it, and none of them may link another, so it lives here.
#pragma once

#include <compare>
#include <cstdint>

struct tag_DUV_NEWS_SEARCH_KEY_STRUCT {
  uint32_t m_dwKey0 = 0;
  uint32_t m_dwKey1 = 0;
  uint32_t m_dwKey2 = 0;

  // Word by word as unsigned numbers, m_dwKey0 first.
  friend auto operator<=>(const tag_DUV_NEWS_SEARCH_KEY_STRUCT&, const tag_DUV_NEWS_SEARCH_KEY_STRUCT&) = default;
};

static_assert(sizeof(tag_DUV_NEWS_SEARCH_KEY_STRUCT) == 12);
