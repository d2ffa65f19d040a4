// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace mainforce_detail {

// Empties the main-force and GGDL stores. Every pointer they handed out dies with them,
// so only tests call this, between cases.
void ResetForTests();

}  // namespace mainforce_detail
