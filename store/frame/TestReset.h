// DatavaultResetForTests: every store of the library back to the state it has when the
// library has just loaded, so that the cases of a test binary that runs as one process
// each start from empty stores, as the program does. Every record, series and pointer the
// stores handed out dies with it: call it between cases only, with no other thread in the
// library and after the caches over the stores have stopped. The program never calls it.
#pragma once

#include "datavault_export.h"

DATAVAULT_EXPORT void DatavaultResetForTests();

// Waits for the library's own threads (queued K-line file writes) to end. Call it before
// the program folder changes between cases: those threads read where the folder is.
DATAVAULT_EXPORT void DatavaultQuiesceForTests();
