// Internal to the storage core, its tests and fuzz targets; not part of the library's
// interface.
#pragma once

#include "common/ShareSection.h"
#include "store/archive/ByteArchive.h"
#include "store/kline/KLineRecord.h"

namespace klfile_detail {

// Held across each read-merge-write of a K-line file; taken before the K-line store's lock.
CShareSection& FileLock();

// The payload of a day or 5-minute file: the bars, then their count. False, and `bars`
// untouched, when it does not decode.
bool ReadBarsPayload(CByteArchive& payload, tag_KLINE_STRUCT::BaseVector& bars);
// The payload of a tick file: the bars and their count, then the extensions and their
// count. False, and `series` untouched, when it does not decode.
bool ReadPKPayload(CByteArchive& payload, tag_KLINE_STRUCT& series);

}  // namespace klfile_detail
