/*
 * Writes a payload behind its checksum and reads it back only when the checksum matches. Both
 * functions turn standard exceptions into false, so a caller sees one kind of failure.
 */
#include "store/flatfile/DatFile.h"

#include <cstdio>
#include <memory>

#include "common/Coding.h"
#include "common/Crc32.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"

bool WriteDatFile(const CXStringT& path, const CByteArchive& payload, unsigned mode) {
  // Every payload holds at least a count; an empty one is a caller's mistake.
  if (payload.Size() == 0) return false;
  try {
    uint8_t crc[4];
    EncodeFixed32(crc, CCrc32::Of(payload.Data(), payload.Size()));
    CAtomicFileWriter writer;
    // Commit is reached only when every write succeeded; until then the file at the path is
    // unchanged.
    return writer.Open(ToFsPath(path), mode) && writer.Write(crc, sizeof(crc)) &&
           writer.Write(payload.Data(), payload.Size()) && writer.Commit();
  } catch (const std::exception&) {
    return false;
  }
}

bool ReadDatFile(const CXStringT& path, CByteArchive& payload) {
  try {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(ToFsPath(path).c_str(), "rbe"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    // ftell gives -1 on failure, which the length test below also rejects. A file of 204 bytes
    // gives a payload of 200.
    const long length = std::ftell(file.get());
    // A file of 4 bytes or fewer has no payload.
    if (length <= 4 || static_cast<unsigned long>(length - 4) > UINT32_MAX) return false;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
    payload.Resize(static_cast<uint32_t>(length - 4));
    uint8_t crc[4];
    if (std::fread(crc, 1, sizeof(crc), file.get()) != sizeof(crc)) return false;
    if (std::fread(payload.Data(), 1, payload.Size(), file.get()) != payload.Size()) return false;
    // Covers the payload only, as on writing; the leading 4 bytes are the expected value.
    if (CCrc32::Of(payload.Data(), payload.Size()) != DecodeFixed32(crc)) return false;
    payload.SetStoring(false);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
