// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace selection_detail {

// Empties the selection results.
void ResetForTests();

}  // namespace selection_detail
