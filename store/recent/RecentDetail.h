// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace recent_detail {

// Empties both lists, the locked index and the result vector.
void ResetForTests();

}  // namespace recent_detail
