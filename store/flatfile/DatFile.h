// Flat data files: one byte-archive image behind the CRC-32 of that image.
//
//   offset 0  u32 little-endian: the standard CRC-32 (zlib's) of the payload
//   offset 4  the payload, to the end of the file
//
// No signature, version or length field. A save replaces the file through a temporary
// file renamed over it, so a save that fails leaves the previous file whole; a load
// changes the object only when the whole file was read and decoded.
//
// Nothing here reports why an operation failed. No lock: callers run them one at a time.
#pragma once

#include <exception>
#include <utility>

#include "common/XString.h"
#include "store/archive/ByteArchive.h"

// Writes the CRC of `payload` and the payload to `path` with the file mode given. False
// (and the file as it was) for an empty payload or when the file cannot be written.
bool WriteDatFile(const CXStringT& path, const CByteArchive& payload, unsigned mode = 0644);

// Fills `payload` with the file's payload, set to reading, when the file is longer than
// 4 bytes and its CRC matches; false otherwise (`payload` is then unspecified).
bool ReadDatFile(const CXStringT& path, CByteArchive& payload);

// Reads one object from a payload into a temporary and moves it into `object` only when
// the whole read succeeded; on any failure `object` keeps what it held. Records are read
// through operator>>, containers through their reader. Bytes left before the object are
// ignored.
template <class T>
bool ReadDatPayload(CByteArchive& payload, T& object) {
  try {
    T loaded{};
    if constexpr (ArchiveRecord<T>) {
      payload >> loaded;
    } else {
      payload.SetStoring(false);
      payload.Read(loaded);
    }
    object = std::move(loaded);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// One object (a record, or a vector, map or set of them) into a framed file. True when
// the CRC and the payload were both written and the file replaced.
template <class T>
bool SaveDatFile(const CXStringT& path, const T& object, unsigned mode = 0644) {
  CByteArchive payload;
  try {
    if constexpr (ArchiveRecord<T>) {
      payload << object;
    } else {
      payload.SetStoring(true);
      payload.Write(object);
    }
  } catch (const std::exception&) {
    return false;
  }
  return WriteDatFile(path, payload, mode);
}

// The framed file at `path` into `object`; false, and `object` untouched, for a missing,
// unreadable, short or damaged file and for a payload that does not decode as a T.
template <class T>
bool LoadDatFile(const CXStringT& path, T& object) {
  CByteArchive payload;
  return ReadDatFile(path, payload) && ReadDatPayload(payload, object);
}
