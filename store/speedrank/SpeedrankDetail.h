// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace speedrank_detail {

// Empties the four speed rankings: their entries point into the real-time store, so they
// go with it between test cases.
void ResetForTests();

}  // namespace speedrank_detail
