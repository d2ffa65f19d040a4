// The standard CRC-32 (zlib, ISO-HDLC: reflected, polynomial 0xEDB88320). The caller sets
// the state to 0xFFFFFFFF, feeds the bytes and takes the complement of the state. The
// arithmetic is zlib's `crc32_z`.
#pragma once

#include <cstddef>
#include <cstdint>

class CCrc32 {
 public:
  uint32_t m_state = 0xFFFFFFFFu;

  // Folds n bytes into the state; returns n.
  size_t Update(const void* bytes, size_t n);

  // The checksum of the bytes fed so far.
  uint32_t Value() const { return ~m_state; }
  // The checksum of one block.
  static uint32_t Of(const void* bytes, size_t n);
};
