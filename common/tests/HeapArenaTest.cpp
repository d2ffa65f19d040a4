#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/HeapArena.h"

namespace {

bool Aligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % 8 == 0; }

TEST(HeapArena, PiecesAreAlignedAndSeparate) {
  CHeapArena arena;
  struct Piece {
    uint8_t* start;
    size_t size;
  };
  std::vector<Piece> pieces;
  for (size_t n = 0; n < 300; ++n) {
    const size_t size = n % 2 == 0 ? n % 37 : 2 * (n % 19);
    uint8_t* p = n % 2 == 0 ? static_cast<uint8_t*>(arena.Alloc(size))
                            : reinterpret_cast<uint8_t*>(arena.AllocChars(size / 2));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(Aligned(p)) << n;
    std::memset(p, static_cast<int>(n), size);
    pieces.push_back({p, size});
  }
  // A piece that overlapped another would have been overwritten by it.
  for (size_t n = 0; n < pieces.size(); ++n) {
    for (size_t i = 0; i < pieces[n].size; ++i) ASSERT_EQ(pieces[n].start[i], static_cast<uint8_t>(n)) << n;
  }
  EXPECT_GT(arena.BlockCount(), 1u);
}

TEST(HeapArena, OneBlockHoldsAKilobyteAndTheFirstRequest) {
  CHeapArena arena(1024);
  EXPECT_EQ(arena.BlockCount(), 0u);
  // The first block has room for its block size plus the request that opened it.
  for (int i = 0; i < 1032 / 8; ++i) arena.AllocChars(3);  // 6 bytes, rounded to 8
  EXPECT_EQ(arena.BlockCount(), 1u);
  arena.AllocChars(1);
  EXPECT_EQ(arena.BlockCount(), 2u);
}

TEST(HeapArena, BigRequestsGetABlockOfTheirOwnSize) {
  CHeapArena arena(1024);
  arena.Alloc(8);
  char16_t* big = arena.AllocChars(100000);
  ASSERT_TRUE(Aligned(big));
  for (size_t i = 0; i < 100000; ++i) big[i] = static_cast<char16_t>(i);
  EXPECT_EQ(arena.BlockCount(), 2u);
  // The big block keeps a normal block's room after the request.
  arena.Alloc(1024);
  EXPECT_EQ(arena.BlockCount(), 2u);
  EXPECT_EQ(big[99999], static_cast<char16_t>(99999));
}

TEST(HeapArena, RecycleKeepsTheBlocksAndHandsTheirRoomOutAgain) {
  CHeapArena arena(1024);
  std::vector<void*> first;
  for (int i = 0; i < 300; ++i) first.push_back(arena.Alloc(24));  // several blocks
  char16_t* big = arena.AllocChars(5000);                          // one of its own size
  const size_t blocks = arena.BlockCount();
  ASSERT_GT(blocks, 2u);

  arena.Recycle();
  EXPECT_EQ(arena.BlockCount(), blocks);
  // The same requests in the same order get the same room back, and no block is added.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(arena.Alloc(24), first[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(arena.AllocChars(5000), big);
  EXPECT_EQ(arena.BlockCount(), blocks);

  // A request bigger than any kept block's room passes them over and gets a new block at
  // the end of the chain; pieces already handed out stay where they are.
  arena.Recycle();
  auto* small = static_cast<uint8_t*>(arena.Alloc(16));
  std::memset(small, 0x5A, 16);
  auto* huge = static_cast<uint8_t*>(arena.Alloc(200000));
  std::memset(huge, 0xA5, 200000);
  EXPECT_EQ(arena.BlockCount(), blocks + 1);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(small[i], 0x5A);
  EXPECT_TRUE(Aligned(arena.Alloc(8)));
}

TEST(HeapArena, SizesThatOverflowAreRefused) {
  CHeapArena arena;
  EXPECT_THROW(arena.AllocChars(SIZE_MAX / 2 + 1), std::bad_alloc);
  EXPECT_THROW(arena.Alloc(SIZE_MAX - 2), std::bad_alloc);
  EXPECT_THROW(arena.Alloc(SIZE_MAX - 40), std::bad_alloc);
  EXPECT_THROW(arena.NewArray<uint64_t>(SIZE_MAX / 4), std::bad_alloc);
  EXPECT_NE(arena.Alloc(8), nullptr);  // still usable
}

struct Tracked {
  static inline int live = 0;
  static inline int failAt = -1;  // the constructor that throws, counted from 0
  std::string text = std::string(40, 'x');  // owns heap memory, so a leak shows
  Tracked() {
    if (failAt == 0) throw std::runtime_error("no");
    --failAt;
    ++live;
  }
  ~Tracked() { --live; }
};

TEST(HeapArena, ClearDestroysArraysAndFreesBlocks) {
  {
    CHeapArena arena;
    Tracked* first = arena.NewArray<Tracked>(3);
    arena.NewArray<Tracked>(200);
    EXPECT_EQ(Tracked::live, 203);
    EXPECT_EQ(first[2].text, std::string(40, 'x'));
    arena.Clear();
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(arena.BlockCount(), 0u);

    // Usable again after Clear; the destructor clears what is left.
    arena.NewArray<Tracked>(2);
    EXPECT_EQ(Tracked::live, 2);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(HeapArena, AThrowingConstructorLeavesNoHalfArray) {
  CHeapArena arena;
  Tracked::failAt = 2;
  EXPECT_THROW(arena.NewArray<Tracked>(5), std::runtime_error);
  Tracked::failAt = -1;
  EXPECT_EQ(Tracked::live, 0);
  arena.Clear();
  EXPECT_EQ(Tracked::live, 0);  // nothing destroyed twice
}

}  // namespace
