// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

namespace template_detail {

// Empties the store; every pointer it handed out dies with it.
void ResetForTests();

}  // namespace template_detail
