#include "store/archive/ByteArchive.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "common/AppLog.h"

void CByteArchive::Clear() {
  std::free(data);
  data = nullptr;
  size = 0;
  capacity = 0;
}

void CByteArchive::Reserve(uint32_t n) {
  if (n <= capacity) return;
  // Exact growth, zero-filled: an image is built in few, known-size steps.
  void* block = std::realloc(data, n);
  if (block == nullptr) throw std::bad_alloc();
  data = static_cast<uint8_t*>(block);
  std::memset(data + capacity, 0, n - capacity);
  capacity = n;
}

void CByteArchive::Resize(uint32_t n) {
  Reserve(n);
  size = n;
}

void CByteArchive::Assign(const void* bytes, uint32_t n) {
  uint8_t* block = nullptr;
  if (n > 0) {
    block = static_cast<uint8_t*>(std::malloc(n));
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, bytes, n);
  }
  std::free(data);
  data = block;
  size = n;
  capacity = n;
}

void CByteArchive::GrowFor(uint32_t n) {
  const uint64_t needed = uint64_t{size} + n;
  if (needed > UINT32_MAX) throw std::length_error("byte archive: image over 4 GiB");
  Reserve(static_cast<uint32_t>(needed));
}

void CByteArchive::ThrowUnderflow() { throw CArchiveError("byte archive: read past the start"); }

CByteArchive& CByteArchive::WriteString(const CXStringT& text) {
  const uint64_t bytes = (uint64_t{text.size()} + 1) * 2;
  if (bytes + 4 > UINT32_MAX) throw std::length_error("byte archive: image over 4 GiB");
  // One growth for the text, its zero unit and its count.
  uint8_t* at = Extend(static_cast<uint32_t>(bytes + 4));
  for (char16_t unit : text) {
    EncodeFixed16(at, unit);
    at += 2;
  }
  EncodeFixed16(at, 0);
  EncodeFixed32(at + 2, static_cast<uint32_t>(bytes));
  return *this;
}

CByteArchive& CByteArchive::ReadString(CXStringT& text) {
  uint32_t bytes = 0;
  ReadInt32(bytes);
  if (bytes < 2 || bytes % 2 != 0 || bytes > size) throw CArchiveError("byte archive: bad string length");
  const uint8_t* at = Pop(bytes);
  // The text ends at its first zero unit; a missing one ends it at the stored count.
  size_t units = 0;
  while (units < bytes / 2 && DecodeFixed16(at + 2 * units) != 0) ++units;
  CXStringT value;
  value.resize(units);
  for (size_t i = 0; i < units; ++i) value[i] = static_cast<char16_t>(DecodeFixed16(at + 2 * i));
  text = std::move(value);
  return *this;
}

CByteArchive& CByteArchive::WriteBuffer(const CByteArchive& other) {
  const uint32_t n = other.size;
  if (uint64_t{n} + 4 > UINT32_MAX) throw std::length_error("byte archive: image over 4 GiB");
  uint8_t* at = Extend(n + 4);
  // Read the source only after growing: it may be this archive.
  if (n > 0) std::memcpy(at, other.data, n);
  EncodeFixed32(at + n, n);
  return *this;
}

CByteArchive& CByteArchive::ReadBuffer(CByteArchive& other) {
  uint32_t n = 0;
  ReadInt32(n);
  const uint8_t* at = Pop(n);
  other.Assign(at, n);  // copies before it frees, so `other` may be this archive
  return *this;
}

namespace {

// The log line of a failed unpack, under the error names the decoder has always logged.
void LogLzmaError(const char16_t* name) { GetAppLog().Printf(u"解压缩的时候出现 SZ_ERROR_%s 错误!\r\n", name); }

const char16_t* LzmaErrorName(lzma_ret result) {
  switch (result) {
    case LZMA_DATA_ERROR:
      return u"DATA";
    case LZMA_MEM_ERROR:
    case LZMA_MEMLIMIT_ERROR:
      return u"MEM";
    case LZMA_OPTIONS_ERROR:
    case LZMA_FORMAT_ERROR:
      return u"UNSUPPORTED";
    default:
      return u"FAIL";
  }
}

constexpr size_t kRangeCoderStart = 5;  // bytes before the first symbol; the first is 0
constexpr uint32_t kSmallestDictionary = 4096;

// Decodes the raw stream `packed` into `out` with liblzma's LZMA1 decoder. The decoding
// ends well when `out` is full (whatever follows in the stream) or at an end mark (the
// rest of `out` left as it is); a stream that runs out before either is cut short.
// Returns null, or the name of the error to log.
const char16_t* DecodeLzma1(std::span<const uint8_t, 5> properties, std::span<const uint8_t> packed,
                            std::span<uint8_t> out) {
  if (packed.size() < kRangeCoderStart) return u"INPUT_EOF";
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  const lzma_ret decoded = lzma_properties_decode(&filters[0], nullptr, properties.data(), properties.size());
  if (decoded != LZMA_OK) return LzmaErrorName(decoded);
  std::unique_ptr<lzma_options_lzma, decltype(&std::free)> options(static_cast<lzma_options_lzma*>(filters[0].options),
                                                                   &std::free);
  if (packed[0] != 0) return u"DATA";
  if (out.empty()) return nullptr;
  // The stated dictionary is what a match may reach back over; the output is all there is
  // to reach back over, so a larger one would only be memory the stream names.
  options->dict_size = std::min<uint32_t>(options->dict_size,
                                          std::max<uint32_t>(static_cast<uint32_t>(out.size()), kSmallestDictionary));

  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret result = lzma_raw_decoder(&stream, filters);
  if (result != LZMA_OK) return LzmaErrorName(result);
  std::unique_ptr<lzma_stream, decltype(&lzma_end)> owner(&stream, &lzma_end);
  stream.next_in = packed.data();
  stream.avail_in = packed.size();
  stream.next_out = out.data();
  stream.avail_out = out.size();
  for (;;) {
    result = lzma_code(&stream, LZMA_RUN);
    if (result == LZMA_STREAM_END) return nullptr;
    if (result != LZMA_OK) return LzmaErrorName(result);
    if (stream.avail_out == 0) return nullptr;
    if (stream.avail_in == 0) return u"INPUT_EOF";
  }
}

}  // namespace

bool CByteArchive::UnpackLzma(std::span<const uint8_t, 5> properties, uint32_t unpackedSize) {
  if (unpackedSize > kMaxLzmaUnpackedSize) {
    LogLzmaError(u"MEM");
    return false;
  }
  uint8_t* block = nullptr;
  if (unpackedSize > 0) {
    block = static_cast<uint8_t*>(std::calloc(unpackedSize, 1));
    if (block == nullptr) {
      LogLzmaError(u"MEM");
      return false;
    }
  }
  const char16_t* error =
      DecodeLzma1(properties, std::span<const uint8_t>(data, size), std::span<uint8_t>(block, unpackedSize));
  if (error != nullptr) {
    LogLzmaError(error);
    std::free(block);
    return false;
  }
  std::free(data);
  data = block;
  size = unpackedSize;
  capacity = unpackedSize;
  storing = false;
  return true;
}
