// What the conversions of vendor data make, and the small helpers they share. A
// conversion is a pure function from the vendor's bytes to RT packets (RtRecords.h): it
// checks every count and size against the bytes it was given and makes nothing when they
// do not add up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/RtRecords.h"

// One RT packet before delivery: its data type, the count of its header, and either the
// records that were built or the vendor's own records passed on unchanged.
struct RtPacket {
  uint16_t wDataType = 0;
  int32_t nCount = 0;
  std::vector<uint8_t> data;
  const void* pPassedOn = nullptr;

  const void* Data() const { return pPassedOn != nullptr ? pPassedOn : data.data(); }
};

// The 158-byte TongShi report records last seen per stock, under the text of market
// letters and code; the FoxTrader driver names its code lists and minute data from it.
using ReportCache = std::map<std::string, std::array<uint8_t, 158>>;

// The text of at most `width` bytes at `src`, up to its first NUL.
inline std::string TextAt(const uint8_t* src, size_t width) {
  const void* nul = std::memchr(src, 0, width);
  return std::string(reinterpret_cast<const char*>(src),
                     nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - src) : width);
}

// Copies a text field of `srcWidth` bytes into a field of `width` bytes: at most width - 1
// bytes up to the first NUL, the rest zero, so the copy is always terminated.
inline void CopyText(void* dst, size_t width, const uint8_t* src, size_t srcWidth) {
  auto* out = static_cast<uint8_t*>(dst);
  std::memset(out, 0, width);
  if (width == 0) return;
  const std::string text = TextAt(src, srcWidth < width - 1 ? srcWidth : width - 1);
  std::memcpy(out, text.data(), text.size());
}

// Whether `count` records of `size` bytes from `offset` fit into `available` bytes.
inline bool RecordsFit(size_t available, size_t offset, uint64_t count, uint64_t size) {
  if (offset > available) return false;
  const uint64_t left = available - offset;
  return size == 0 || count <= left / size;
}

inline float FloatAt(const uint8_t* src) {
  float value;
  std::memcpy(&value, src, sizeof(value));
  return value;
}

// Starts the data of an RT_DATA_PANKOU packet with its block header; the minute records
// are appended after it.
inline void PutPankouHead(std::vector<uint8_t>& out, const uint8_t* market, const uint8_t* code, size_t codeWidth,
                          int32_t date, float lastClose, float open, int16_t vendor, int16_t count) {
  RT_PANKOU_HEAD head{};
  std::memcpy(head.szMarket, market, sizeof(head.szMarket));
  CopyText(head.szCode, sizeof(head.szCode), code, codeWidth);
  head.nDate = date;
  head.fLastClose = lastClose;
  head.fOpen = open;
  head.nVendor = vendor;
  head.nCount = count;
  out.resize(sizeof(head));
  std::memcpy(out.data(), &head, sizeof(head));
}

// RT_DATA_LOGINED: one 72-byte block, 1 first and the rest zero.
inline RtPacket LoginedPacket(int32_t count) {
  RtPacket packet{RT_DATA_LOGINED, count, std::vector<uint8_t>(sizeof(RT_LOGINED_BLOCK), 0), nullptr};
  packet.data[0] = 1;
  return packet;
}
