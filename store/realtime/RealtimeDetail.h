// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace realtime_detail {

// Empties the real-time store: records, counters and the well-known-stock cache. Every
// pointer the store handed out dies with it, so only tests call this, between cases.
void ResetForTests();

}  // namespace realtime_detail
