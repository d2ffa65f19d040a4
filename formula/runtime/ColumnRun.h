// Column runs of straight-line programs (ColumnRun.cpp): internal to the runtime and its
// tests.
#pragma once

#include "reckoner_export.h"

namespace formula_detail {

// On (the default), full runs of programs that allow it go by blocks or by columns; off,
// every run goes bar by bar through the machine's loop, so that tests can compare them.
RECKONER_EXPORT void SetColumnRuns(bool on);
// Whether they are on; runs by blocks (BlockRun.cpp) follow the same switch.
bool ColumnRuns();

}  // namespace formula_detail
