// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace account_detail {

// Empties the account-server side stores. Every pointer they handed out dies with them,
// so only tests call this, between cases.
void ResetForTests();

}  // namespace account_detail
