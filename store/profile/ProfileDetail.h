// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace profile_detail {

// Puts the profile back to its defaults and empties the link table, as before the first
// call. Pointers into either die with them, so only tests call this, between cases.
void ResetForTests();

}  // namespace profile_detail
