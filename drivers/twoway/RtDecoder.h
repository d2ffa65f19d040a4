// The decoder of the RT packets the RT driver delivers: logins, quote reports, the
// intraday minutes of one stock and history bars, turned into the stores' records and
// handed to the sink (TwinfeedSink.h).
//
// Every packet comes with the byte length of its records, and nothing outside them is
// read: a packet whose counts and sizes do not fit its length is refused whole, and the
// text fields are read within their widths whether or not they hold a NUL.
//
// Threading: runs on the RT driver's feed thread; the stores' own locks apply.
#pragma once

#include <cstddef>
#include <cstdint>

namespace twinfeed {

// Decodes one packet of `dataType` whose header says `count` records, at `data` with
// `bytes` bytes. False when the packet was refused (its sizes do not fit) or its type is
// not one the decoder reads; true otherwise, also when every record was skipped.
bool DecodeRtData(int dataType, int32_t count, const uint8_t* data, size_t bytes);

}  // namespace twinfeed
