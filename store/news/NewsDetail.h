// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

#include <cstdint>
#include <vector>

#include "common/XString.h"

namespace news_detail {

// The numbers n from 1 to `limit` for which the section holds the key `prefix` + n (n in
// decimal) followed by blanks and "=", found as GetConfigValue finds keys; ascending,
// each once. A loop from 1 to a count read from the settings text needs to visit only
// these: every other key of the loop is missing and reads its default. So a count of
// two billion costs no more than the keys that are really there.
std::vector<int32_t> FindKeyNumbers(const CXStringT& section, const CXStringT& prefix, int32_t limit);

// Empties the news store: groups, filters and the arrival counter. Only tests call this,
// between cases.
void ResetForTests();

}  // namespace news_detail
