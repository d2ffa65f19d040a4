// CByteArchive: the one serialisation format of the stores, and a plain growable byte
// buffer besides (packets, LZMA bodies).
//
// The image carries no tags, no version and no names: only the record layout that wrote
// it can read it back. Values are appended at the end while writing and popped from the
// end while reading, like a stack, so a reader takes fields in exactly the reverse order
// of the writer, and every container writes its count after its elements. All numbers
// are little-endian at their natural width.
//
// A record takes part by one member `void Serialize(CByteArchive&)` that writes its
// persisted fields when IsStoring() and pops them in reverse order otherwise. Fields it
// leaves out keep their default values after a read. The container writers and readers
// set the mode before every element, so a nested Serialize sees the outer mode.
//
// Failures. Reading trusts nothing: every pop checks what is left, a string's byte count
// must be even, at least 2 and within what is left, and a container count must fit in
// what is left before anything is allocated. A pop that cannot be satisfied throws
// CArchiveError; the archive's position and the object being read are then unspecified,
// so a loader reads into a temporary and throws it away (see store/flatfile/DatFile.h).
// Writes throw std::bad_alloc when the heap has no room and std::length_error when the
// image would pass 4 GiB; the bytes already written stay as they were.
//
// REQUIRES: one thread at a time. The archive owns its buffer (process heap).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/Coding.h"
#include "common/Visibility.h"
#include "common/XString.h"

// Thrown by a pop that would read outside the bytes left. Shared across deliverables so
// that a caller in one library can catch what a reader in another throws.
class VT_SHARED_TYPE CArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest block an LZMA body may unpack to, whoever reads it: far above any text the
// program receives packed, far below what a forged length could make it allocate.
inline constexpr uint32_t kMaxLzmaUnpackedSize = 16 * 1024 * 1024;

class CByteArchive;

// A record with a Serialize member, written and read through it.
template <class T>
concept ArchiveRecord = requires(T& record, CByteArchive& ar) { record.Serialize(ar); };

namespace archive_detail {

template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class T, class C, class A>
struct IsSet<std::set<T, C, A>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

template <class T, size_t N>
concept IntegerOfSize = (std::is_integral_v<T> || std::is_enum_v<T>) && sizeof(T) == N;

template <class T>
constexpr uint32_t MinImageSize();

}  // namespace archive_detail

class CByteArchive {
 public:
  CByteArchive() = default;
  ~CByteArchive() { Clear(); }
  CByteArchive(const CByteArchive&) = delete;
  CByteArchive& operator=(const CByteArchive&) = delete;
  CByteArchive(CByteArchive&& other) noexcept
      : size(other.size), capacity(other.capacity), data(other.data), storing(other.storing) {
    other.size = other.capacity = 0;
    other.data = nullptr;
  }
  CByteArchive& operator=(CByteArchive&& other) noexcept {
    if (this != &other) {
      Clear();
      std::swap(size, other.size);
      std::swap(capacity, other.capacity);
      std::swap(data, other.data);
      storing = other.storing;
    }
    return *this;
  }

  // Writing: the bytes written. Reading: the bytes not yet read; the next value read
  // ends here.
  uint32_t Size() const { return size; }
  uint32_t Capacity() const { return capacity; }
  const uint8_t* Data() const { return data; }
  uint8_t* Data() { return data; }
  bool IsStoring() const { return storing; }
  void SetStoring(bool value) { storing = value; }

  // Frees the buffer; size and capacity 0.
  void Clear();
  // Size becomes n; a smaller buffer grows to exactly n bytes, zero-filled.
  void Resize(uint32_t n);
  // A copy of n bytes; size and capacity n.
  void Assign(const void* bytes, uint32_t n);
  // Capacity at least n (an absolute figure, not added to the size).
  void Reserve(uint32_t n);

  // ---- Values. Each returns the archive so that calls chain in field order.

  // 1 byte: bool as 0 or 1, any other 8-bit value as it is. A bool reads any non-zero
  // byte as true.
  template <class T>
    requires archive_detail::IntegerOfSize<T, 1>
  CByteArchive& WriteByte(T value) {
    *Extend(1) = std::is_same_v<T, bool> ? static_cast<uint8_t>(value ? 1 : 0) : std::bit_cast<uint8_t>(value);
    return *this;
  }
  template <class T>
    requires archive_detail::IntegerOfSize<T, 1>
  CByteArchive& ReadByte(T& value) {
    const uint8_t byte = *Pop(1);
    if constexpr (std::is_same_v<T, bool>) {
      value = byte != 0;
    } else {
      value = std::bit_cast<T>(byte);
    }
    return *this;
  }

  template <class T>
    requires archive_detail::IntegerOfSize<T, 2>
  CByteArchive& WriteInt16(T value) {
    EncodeFixed16(Extend(2), std::bit_cast<uint16_t>(value));
    return *this;
  }
  template <class T>
    requires archive_detail::IntegerOfSize<T, 2>
  CByteArchive& ReadInt16(T& value) {
    value = std::bit_cast<T>(DecodeFixed16(Pop(2)));
    return *this;
  }

  // 32-bit integers and enums.
  template <class T>
    requires archive_detail::IntegerOfSize<T, 4>
  CByteArchive& WriteInt32(T value) {
    EncodeFixed32(Extend(4), std::bit_cast<uint32_t>(value));
    return *this;
  }
  template <class T>
    requires archive_detail::IntegerOfSize<T, 4>
  CByteArchive& ReadInt32(T& value) {
    value = std::bit_cast<T>(DecodeFixed32(Pop(4)));
    return *this;
  }

  // The IEEE-754 single bits.
  CByteArchive& WriteFloat(float value) {
    EncodeFixed32(Extend(4), std::bit_cast<uint32_t>(value));
    return *this;
  }
  CByteArchive& ReadFloat(float& value) {
    value = std::bit_cast<float>(DecodeFixed32(Pop(4)));
    return *this;
  }

  template <class T>
    requires archive_detail::IntegerOfSize<T, 8>
  CByteArchive& WriteInt64(T value) {
    EncodeFixed64(Extend(8), std::bit_cast<uint64_t>(value));
    return *this;
  }
  template <class T>
    requires archive_detail::IntegerOfSize<T, 8>
  CByteArchive& ReadInt64(T& value) {
    value = std::bit_cast<T>(DecodeFixed64(Pop(8)));
    return *this;
  }

  // The 64-bit count of seconds.
  CByteArchive& WriteTime(const CAdvDateTime& time) { return WriteInt64(time.GetTime()); }
  CByteArchive& ReadTime(CAdvDateTime& time) {
    int64_t seconds = 0;
    ReadInt64(seconds);
    time.SetTime(seconds);
    return *this;
  }

  // n bytes as they are, no count. `bytes` must not point into this archive.
  CByteArchive& WriteRaw(const void* bytes, uint32_t n) {
    uint8_t* at = Extend(n);
    if (n > 0) std::memcpy(at, bytes, n);
    return *this;
  }
  CByteArchive& ReadRaw(void* bytes, uint32_t n) {
    const uint8_t* at = Pop(n);
    if (n > 0) std::memcpy(bytes, at, n);
    return *this;
  }
  // A fixed-size array of numbers: its bytes as they lie in memory, no count.
  template <class T, size_t N>
    requires std::is_arithmetic_v<T>
  CByteArchive& WriteRaw(const T (&values)[N]) {
    static_assert(sizeof(values) <= UINT32_MAX);
    return WriteRaw(values, static_cast<uint32_t>(sizeof(values)));
  }
  template <class T, size_t N>
    requires std::is_arithmetic_v<T>
  CByteArchive& ReadRaw(T (&values)[N]) {
    return ReadRaw(values, static_cast<uint32_t>(sizeof(values)));
  }

  // The code units and one zero unit, then the u32 byte count (zero unit included). A
  // text read back ends at its first zero unit; the position still moves by the count.
  CByteArchive& WriteString(const CXStringT& text);
  CByteArchive& ReadString(CXStringT& text);

  // Another archive's bytes, then their u32 count. The one read holds exactly them.
  CByteArchive& WriteBuffer(const CByteArchive& other);
  CByteArchive& ReadBuffer(CByteArchive& other);

  // First, then second; read back second, then first.
  template <class A, class B>
  CByteArchive& WritePair(const std::pair<A, B>& pair) {
    Write(pair.first);
    return Write(pair.second);
  }
  template <class A, class B>
  CByteArchive& ReadPair(std::pair<A, B>& pair) {
    Read(pair.second);
    return Read(pair.first);
  }

  // ---- Containers. Each writes its elements, then a u32 count.

  // Elements in index order, then the count; read back into the same order.
  template <class T, class A>
  CByteArchive& WriteVector(const std::vector<T, A>& values) {
    // Room for most records at once; in-memory size is the estimate.
    const uint64_t estimate = uint64_t{size} + uint64_t{values.size()} * sizeof(T) + 4;
    if (!values.empty() && estimate <= UINT32_MAX) Reserve(static_cast<uint32_t>(estimate));
    for (const T& value : values) Write(value);
    return WriteCount(values.size());
  }
  template <class T, class A>
  CByteArchive& ReadVector(std::vector<T, A>& values) {
    const uint32_t count = PopCount(archive_detail::MinImageSize<T>());
    values.clear();
    // Room for the elements at once, but never for more than the bytes left could hold at
    // their in-memory size: a damaged count cannot make the reader allocate beyond the
    // image. Elements are kept only as they decode. The last element written comes first.
    values.reserve(std::min<size_t>(count, size / sizeof(T)));
    T element{};
    for (uint32_t i = 0; i < count; ++i) {
      Read(element);
      values.push_back(element);
    }
    std::reverse(values.begin(), values.end());
    return *this;
  }

  // Plain 4- or 8-byte values as one block, then the count.
  template <class T, class A>
  CByteArchive& WriteRawVector(const std::vector<T, A>& values) {
    static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));
    const uint64_t bytes = uint64_t{values.size()} * sizeof(T);
    if (bytes > UINT32_MAX) throw std::length_error("byte archive: image over 4 GiB");
    uint8_t* at = Extend(static_cast<uint32_t>(bytes));
    if (bytes > 0) std::memcpy(at, values.data(), bytes);
    return WriteCount(values.size());
  }
  template <class T, class A>
  CByteArchive& ReadRawVector(std::vector<T, A>& values) {
    static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));
    const uint32_t count = PopCount(sizeof(T));
    const uint8_t* at = Pop(count * static_cast<uint32_t>(sizeof(T)));
    values.resize(count);
    if (count > 0) std::memcpy(values.data(), at, count * sizeof(T));
    return *this;
  }

  // From the last element to the first, then the count; the reader meets the first
  // element first and appends each at the end.
  template <class T, class C, class A>
  CByteArchive& WriteSet(const std::set<T, C, A>& values) {
    for (auto it = values.rbegin(); it != values.rend(); ++it) Write(*it);
    return WriteCount(values.size());
  }
  template <class T, class C, class A>
  CByteArchive& ReadSet(std::set<T, C, A>& values) {
    const uint32_t count = PopCount(archive_detail::MinImageSize<T>());
    values.clear();
    for (uint32_t i = 0; i < count; ++i) {
      T value{};
      Read(value);
      values.insert(values.end(), std::move(value));
    }
    return *this;
  }

  // A sequence of (key, value) pairs kept sorted by key in `order`, equal keys in the
  // order they were added (the colour bands of the setting record). Written from the last
  // element to the first; each element read goes after every element with an equal key.
  template <class Seq>
  CByteArchive& WriteSorted(const Seq& sequence) {
    for (auto it = sequence.rbegin(); it != sequence.rend(); ++it) Write(*it);
    return WriteCount(sequence.size());
  }
  template <class Seq, class KeyOrder = std::less<>>
  CByteArchive& ReadSorted(Seq& sequence, KeyOrder order = {}) {
    using Element = typename Seq::value_type;
    const uint32_t count = PopCount(archive_detail::MinImageSize<Element>());
    sequence.clear();
    for (uint32_t i = 0; i < count; ++i) {
      Element element{};
      Read(element);
      const auto at = std::upper_bound(sequence.begin(), sequence.end(), element,
                                       [&](const Element& a, const Element& b) { return order(a.first, b.first); });
      sequence.insert(at, std::move(element));
    }
    return *this;
  }

  // Entries in ascending key order, each key then value, then the count.
  template <class K, class V, class C, class A>
  CByteArchive& WriteMap(const std::map<K, V, C, A>& entries) {
    for (const auto& [key, value] : entries) {
      Write(key);
      Write(value);
    }
    return WriteCount(entries.size());
  }
  template <class K, class V, class C, class A>
  CByteArchive& ReadMap(std::map<K, V, C, A>& entries) {
    const uint32_t count =
        PopCount(archive_detail::MinImageSize<K>() + archive_detail::MinImageSize<V>());
    entries.clear();
    for (uint32_t i = 0; i < count; ++i) {
      V value{};
      K key{};
      Read(value);
      Read(key);
      entries.emplace(std::move(key), std::move(value));
    }
    return *this;
  }

  // A fixed-size array of records or strings: in index order, no count; read from the
  // last index down.
  template <class T, size_t N>
  CByteArchive& WriteArray(const T (&values)[N]) {
    for (const T& value : values) Write(value);
    return *this;
  }
  template <class T, size_t N>
  CByteArchive& ReadArray(T (&values)[N]) {
    for (size_t i = N; i > 0; --i) Read(values[i - 1]);
    return *this;
  }
  template <class T, size_t N>
  CByteArchive& WriteArray(const std::array<T, N>& values) {
    for (const T& value : values) Write(value);
    return *this;
  }
  template <class T, size_t N>
  CByteArchive& ReadArray(std::array<T, N>& values) {
    for (size_t i = N; i > 0; --i) Read(values[i - 1]);
    return *this;
  }

  // ---- Any value by its type, as the table of encodings says: numbers by width, a
  // double as 8 bytes, CAdvDateTime, CXStringT, another archive, pairs, vectors, sets,
  // maps, fixed arrays, and records through their Serialize (the mode set first).
  template <class T>
  CByteArchive& Write(const T& value);
  template <class T>
  CByteArchive& Read(T& value);

  // Decodes the raw LZMA stream this archive holds (liblzma's LZMA1 decoder; the five
  // property bytes and an optional end mark, as the LZMA SDK writes it) into a zero-filled
  // block of `unpackedSize` bytes. The stream ends when the block is full or at its end
  // mark. On success the archive holds that block (size and capacity `unpackedSize`, bytes
  // the stream did not fill stay 0) and is set to reading. On failure the error goes to
  // this deliverable's log ("解压缩的时候出现 SZ_ERROR_DATA 错误!\r\n", and INPUT_EOF for a
  // stream cut short, UNSUPPORTED for properties the decoder refuses, MEM, FAIL), the
  // archive is left as it was and the result is false; so is a block that the heap cannot
  // give (SZ_ERROR_MEM). The size is the sender's word: one past kMaxLzmaUnpackedSize fails
  // as SZ_ERROR_MEM before anything is allocated.
  bool UnpackLzma(std::span<const uint8_t, 5> properties, uint32_t unpackedSize);

 private:
  // Room for n more bytes at the end; returns where they go.
  uint8_t* Extend(uint32_t n) {
    if (n > capacity - size) GrowFor(n);
    uint8_t* at = data + size;
    size += n;
    return at;
  }
  void GrowFor(uint32_t n);
  // The n bytes that end at the position; moves the position back over them.
  const uint8_t* Pop(uint32_t n) {
    if (n > size) ThrowUnderflow();
    size -= n;
    return data + size;
  }
  [[noreturn]] static void ThrowUnderflow();

  CByteArchive& WriteCount(size_t count) {
    if (count > UINT32_MAX) throw std::length_error("byte archive: count over 32 bits");
    return WriteInt32(static_cast<uint32_t>(count));
  }
  // A container's count, checked against what is left: every element takes at least
  // `minEach` bytes.
  uint32_t PopCount(uint32_t minEach) {
    uint32_t count = 0;
    ReadInt32(count);
    if (minEach > 0 && count > size / minEach) throw CArchiveError("byte archive: count larger than what is left");
    return count;
  }

  uint32_t size = 0;
  uint32_t capacity = 0;
  uint8_t* data = nullptr;
  bool storing = false;
};

// The record protocol: `ar << record` writes (reserving about the record's size first),
// `ar >> record` reads. Serialize is not const because it reads as well; while storing it
// only looks at the record.
template <ArchiveRecord T>
CByteArchive& operator<<(CByteArchive& ar, const T& record) {
  ar.SetStoring(true);
  if constexpr (sizeof(T) <= UINT32_MAX) ar.Reserve(static_cast<uint32_t>(sizeof(T)));
  const_cast<T&>(record).Serialize(ar);
  return ar;
}
template <ArchiveRecord T>
CByteArchive& operator>>(CByteArchive& ar, T& record) {
  ar.SetStoring(false);
  record.Serialize(ar);
  return ar;
}

namespace archive_detail {

// The fewest bytes one value of T can take in an image: what a count is checked against.
// A record is taken to write at least one byte.
template <class T>
constexpr uint32_t MinImageSize() {
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    return sizeof(T);
  } else if constexpr (std::is_same_v<T, CAdvDateTime>) {
    return 8;
  } else if constexpr (std::is_same_v<T, CXStringT>) {
    return 6;
  } else if constexpr (std::is_same_v<T, CByteArchive> || IsVector<T>::value || IsSet<T>::value ||
                       IsMap<T>::value) {
    return 4;
  } else if constexpr (IsPair<T>::value) {
    return MinImageSize<typename T::first_type>() + MinImageSize<typename T::second_type>();
  } else if constexpr (std::is_array_v<T>) {
    return static_cast<uint32_t>(std::extent_v<T>) * MinImageSize<std::remove_extent_t<T>>();
  } else if constexpr (IsStdArray<T>::value) {
    return static_cast<uint32_t>(std::tuple_size_v<T>) * MinImageSize<typename T::value_type>();
  } else {
    return 1;
  }
}

}  // namespace archive_detail

template <class T>
CByteArchive& CByteArchive::Write(const T& value) {
  using namespace archive_detail;
  if constexpr (IntegerOfSize<T, 1>) {
    return WriteByte(value);
  } else if constexpr (IntegerOfSize<T, 2>) {
    return WriteInt16(value);
  } else if constexpr (IntegerOfSize<T, 4>) {
    return WriteInt32(value);
  } else if constexpr (IntegerOfSize<T, 8>) {
    return WriteInt64(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return WriteFloat(value);
  } else if constexpr (std::is_same_v<T, double>) {
    return WriteInt64(std::bit_cast<uint64_t>(value));
  } else if constexpr (std::is_same_v<T, CAdvDateTime>) {
    return WriteTime(value);
  } else if constexpr (std::is_same_v<T, CXStringT>) {
    return WriteString(value);
  } else if constexpr (std::is_same_v<T, CByteArchive>) {
    return WriteBuffer(value);
  } else if constexpr (IsPair<T>::value) {
    return WritePair(value);
  } else if constexpr (IsVector<T>::value) {
    return WriteVector(value);
  } else if constexpr (IsSet<T>::value) {
    return WriteSet(value);
  } else if constexpr (IsMap<T>::value) {
    return WriteMap(value);
  } else if constexpr (std::is_array_v<T> || IsStdArray<T>::value) {
    return WriteArray(value);
  } else {
    static_assert(ArchiveRecord<T>, "no archive encoding for this type");
    storing = true;
    const_cast<T&>(value).Serialize(*this);
    return *this;
  }
}

template <class T>
CByteArchive& CByteArchive::Read(T& value) {
  using namespace archive_detail;
  if constexpr (IntegerOfSize<T, 1>) {
    return ReadByte(value);
  } else if constexpr (IntegerOfSize<T, 2>) {
    return ReadInt16(value);
  } else if constexpr (IntegerOfSize<T, 4>) {
    return ReadInt32(value);
  } else if constexpr (IntegerOfSize<T, 8>) {
    return ReadInt64(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return ReadFloat(value);
  } else if constexpr (std::is_same_v<T, double>) {
    uint64_t bits = 0;
    ReadInt64(bits);
    value = std::bit_cast<double>(bits);
    return *this;
  } else if constexpr (std::is_same_v<T, CAdvDateTime>) {
    return ReadTime(value);
  } else if constexpr (std::is_same_v<T, CXStringT>) {
    return ReadString(value);
  } else if constexpr (std::is_same_v<T, CByteArchive>) {
    return ReadBuffer(value);
  } else if constexpr (IsPair<T>::value) {
    return ReadPair(value);
  } else if constexpr (IsVector<T>::value) {
    return ReadVector(value);
  } else if constexpr (IsSet<T>::value) {
    return ReadSet(value);
  } else if constexpr (IsMap<T>::value) {
    return ReadMap(value);
  } else if constexpr (std::is_array_v<T> || IsStdArray<T>::value) {
    return ReadArray(value);
  } else {
    static_assert(ArchiveRecord<T>, "no archive encoding for this type");
    storing = false;
    value.Serialize(*this);
    return *this;
  }
}
