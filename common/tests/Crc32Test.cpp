#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/Crc32.h"

namespace {

TEST(Crc32, KnownChecksums) {
  EXPECT_EQ(CCrc32::Of("123456789", 9), 0xCBF43926u);  // the standard check value
  const char* fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(CCrc32::Of(fox, std::strlen(fox)), 0x414FA339u);
  EXPECT_EQ(CCrc32::Of("", 0), 0u);

  // Every byte value once: every entry of the table takes part.
  std::vector<uint8_t> all(256);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(CCrc32::Of(all.data(), all.size()), 0x29058C73u);
}

TEST(Crc32, PiecesGiveTheWholeChecksum) {
  CCrc32 crc;
  EXPECT_EQ(crc.m_state, 0xFFFFFFFFu);
  EXPECT_EQ(crc.Update("1234", 4), 4u);
  EXPECT_EQ(crc.Update("", 0), 0u);
  EXPECT_EQ(crc.Update("56789", 5), 5u);
  EXPECT_EQ(crc.Value(), 0xCBF43926u);
  EXPECT_EQ(~crc.m_state, 0xCBF43926u);
}

// The checksum one bit at a time, straight from the polynomial.
uint32_t BitwiseCrc(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc32, BlocksAndTailsAtEveryAlignmentMatchTheBitwiseChecksum) {
  std::vector<uint8_t> bytes(96);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 151 + 13);
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t n = 0; offset + n <= bytes.size(); ++n) {
      ASSERT_EQ(CCrc32::Of(bytes.data() + offset, n), BitwiseCrc(bytes.data() + offset, n)) << offset << " " << n;
    }
  }
  // Pieces that split 8-byte blocks still add up.
  CCrc32 crc;
  crc.Update(bytes.data(), 5);
  crc.Update(bytes.data() + 5, 50);
  crc.Update(bytes.data() + 55, 41);
  EXPECT_EQ(crc.Value(), BitwiseCrc(bytes.data(), bytes.size()));
}

}  // namespace
