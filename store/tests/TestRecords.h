// Records the store tests write and read: the worked example (an int, then a string) and
// helpers to look at images.
#pragma once

#include <cstdint>
#include <vector>

#include "common/XString.h"
#include "store/archive/ByteArchive.h"

namespace store_test {

// The worked example: an int holding 7, then the text "abc".
struct IntAndText {
  int32_t m_nValue = 0;
  CXStringT m_strText;
  int32_t m_nCache = 42;  // not persisted

  void Serialize(CByteArchive& ar) {
    if (ar.IsStoring()) {
      ar.WriteInt32(m_nValue).WriteString(m_strText);
    } else {
      ar.ReadString(m_strText).ReadInt32(m_nValue);
    }
  }
  bool operator==(const IntAndText& other) const { return m_nValue == other.m_nValue && m_strText == other.m_strText; }
};

inline std::vector<uint8_t> BytesOf(const CByteArchive& ar) {
  return std::vector<uint8_t>(ar.Data(), ar.Data() + ar.Size());
}

// The last n bytes of an image.
inline std::vector<uint8_t> Tail(const std::vector<uint8_t>& image, size_t n) {
  return std::vector<uint8_t>(image.end() - static_cast<std::ptrdiff_t>(n), image.end());
}

// The image of anything the archive can write, as a comparable value.
template <class T>
std::vector<uint8_t> ImageOf(const T& object) {
  CByteArchive ar;
  if constexpr (ArchiveRecord<T>) {
    ar << object;
  } else {
    ar.SetStoring(true);
    ar.Write(object);
  }
  return BytesOf(ar);
}

inline CByteArchive ArchiveOf(const std::vector<uint8_t>& bytes) {
  CByteArchive ar;
  ar.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ar.SetStoring(false);
  return ar;
}

}  // namespace store_test
