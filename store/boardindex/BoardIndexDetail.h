// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace boardindex_detail {

// Removes every board. The board vectors of stored quotes then point at nothing, so only
// tests call this, between cases, after emptying the real-time store.
void ResetForTests();

}  // namespace boardindex_detail
