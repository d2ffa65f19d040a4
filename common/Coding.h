// Fixed-width little-endian put/get helpers for every binary layout we read or write
// (byte archives, packets, records of the quote drivers), so no reader hand-rolls a shift.
// The pointers need no alignment; the caller has checked that the bytes are there.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline void EncodeFixed16(uint8_t* dst, uint16_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(dst, &value, sizeof(value));
  } else {
    dst[0] = static_cast<uint8_t>(value);
    dst[1] = static_cast<uint8_t>(value >> 8);
  }
}

inline void EncodeFixed32(uint8_t* dst, uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(dst, &value, sizeof(value));
  } else {
    for (int i = 0; i < 4; ++i) dst[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

inline void EncodeFixed64(uint8_t* dst, uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(dst, &value, sizeof(value));
  } else {
    for (int i = 0; i < 8; ++i) dst[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

inline uint16_t DecodeFixed16(const uint8_t* src) {
  if constexpr (std::endian::native == std::endian::little) {
    uint16_t value;
    std::memcpy(&value, src, sizeof(value));
    return value;
  } else {
    return static_cast<uint16_t>(src[0] | (src[1] << 8));
  }
}

inline uint32_t DecodeFixed32(const uint8_t* src) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t value;
    std::memcpy(&value, src, sizeof(value));
    return value;
  } else {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | src[i];
    return value;
  }
}

inline uint64_t DecodeFixed64(const uint8_t* src) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t value;
    std::memcpy(&value, src, sizeof(value));
    return value;
  } else {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | src[i];
    return value;
  }
}
