// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace watch_detail {

// Empties the watch lists, both indexes included, with no default folder.
void ResetForTests();

}  // namespace watch_detail
