// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace links_detail {

// Empties the link table, as before the profile is filled. Only tests call this (through
// profile_detail::ResetForTests).
void ClearLinkTable();

}  // namespace links_detail
