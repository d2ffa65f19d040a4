// Types whose type_info must be one across deliverables (they are thrown or caught across
// a library boundary) are marked VT_SHARED_TYPE. Everything else in common/ is compiled
// into each deliverable with hidden visibility, so each keeps its own copy of its state.
#pragma once

#define VT_SHARED_TYPE __attribute__((visibility("default")))
