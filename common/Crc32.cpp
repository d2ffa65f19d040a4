#include "common/Crc32.h"

#include <zlib.h>

size_t CCrc32::Update(const void* bytes, size_t n) {
  // zlib keeps the complemented form (it inverts on the way in and out); our state is the
  // raw register, so it crosses over complemented both ways.
  if (n > 0) m_state = ~static_cast<uint32_t>(crc32_z(~m_state, static_cast<const Bytef*>(bytes), n));
  return n;
}

uint32_t CCrc32::Of(const void* bytes, size_t n) {
  CCrc32 crc;
  crc.Update(bytes, n);
  return crc.Value();
}
