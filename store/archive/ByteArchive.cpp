#include "store/archive/ByteArchive.h"

#include <lzma/LzmaDec.h>

#include <cstdlib>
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

void* LzmaAlloc(void*, size_t size) { return std::malloc(size); }
void LzmaFree(void*, void* address) { std::free(address); }

// The SDK's error names; codes without one write nothing.
struct LzmaErrorName {
  SRes code;
  const char16_t* name;
};
constexpr LzmaErrorName kLzmaErrorNames[] = {
    {SZ_ERROR_DATA, u"DATA"},
    {SZ_ERROR_MEM, u"MEM"},
    {SZ_ERROR_CRC, u"CRC"},
    {SZ_ERROR_UNSUPPORTED, u"UNSUPPORTED"},
    {SZ_ERROR_PARAM, u"PARAM"},
    {SZ_ERROR_INPUT_EOF, u"INPUT_EOF"},
    {SZ_ERROR_OUTPUT_EOF, u"OUTPUT_EOF"},
    {SZ_ERROR_READ, u"READ"},
    {SZ_ERROR_WRITE, u"WRITE"},
    {SZ_ERROR_PROGRESS, u"PROGRESS"},
    {SZ_ERROR_FAIL, u"FAIL"},
    {SZ_ERROR_THREAD, u"THREAD"},
    {SZ_ERROR_ARCHIVE, u"ARCHIVE"},
    {SZ_ERROR_NO_ARCHIVE, u"NO_ARCHIVE"},
};

void LogLzmaError(SRes code) {
  for (const LzmaErrorName& entry : kLzmaErrorNames) {
    if (entry.code == code) GetAppLog().Printf(u"解压缩的时候出现 SZ_ERROR_%s 错误!\r\n", entry.name);
  }
}

}  // namespace

bool CByteArchive::UnpackLzma(std::span<const uint8_t, 5> properties, uint32_t unpackedSize) {
  uint8_t* block = nullptr;
  if (unpackedSize > 0) {
    block = static_cast<uint8_t*>(std::calloc(unpackedSize, 1));
    if (block == nullptr) {
      LogLzmaError(SZ_ERROR_MEM);
      return false;
    }
  }
  SizeT unpacked = unpackedSize;
  SizeT packed = size;
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  ISzAlloc alloc = {LzmaAlloc, LzmaFree};
  const SRes result =
      LzmaDecode(block, &unpacked, data, &packed, properties.data(), LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &alloc);
  if (result != SZ_OK) {
    LogLzmaError(result);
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
