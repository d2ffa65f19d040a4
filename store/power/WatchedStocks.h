// Which stocks lie in the user's watch lists, as the ex-rights queries' watched-only
// filter asks. The watch-list store installs its test here; until one is installed no
// stock counts as watched.
//
// Threading: install once (start-up or a test fixture); asking is safe from any thread.
#pragma once

#include <cstdint>

#include "datavault_export.h"

using WatchedStockTest = bool (*)(int32_t stockId);

// Null removes the test.
DATAVAULT_EXPORT void SetWatchedStockTest(WatchedStockTest test);
DATAVAULT_EXPORT bool IsWatchedStock(int32_t stockId);
