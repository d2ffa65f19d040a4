#include "common/Crc32.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;  // reflected 0x04C11DB7

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1u) != 0 ? (value >> 1) ^ kPolynomial : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

size_t CCrc32::Update(const void* bytes, size_t n) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t state = m_state;
  for (size_t i = 0; i < n; ++i) state = (state >> 8) ^ kTable[(state ^ p[i]) & 0xFFu];
  m_state = state;
  return n;
}

uint32_t CCrc32::Of(const void* bytes, size_t n) {
  CCrc32 crc;
  crc.Update(bytes, n);
  return crc.Value();
}
