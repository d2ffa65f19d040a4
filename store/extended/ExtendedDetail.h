// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace extended_detail {

// Empties the extended-data side stores. Plain pointers they handed out die with them,
// so only tests call this, between cases.
void ResetForTests();

}  // namespace extended_detail
