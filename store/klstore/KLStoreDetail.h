// Internal to the storage core and its tests; not part of the library's interface.
#pragma once

#include <cstdint>

#include "store/kline/KLineRecord.h"

namespace klstore_detail {

// Copies the bars and extensions of the stock's ticks (slot 0) of the chart cache under
// the store's lock; false, and `out` untouched, when the store does not hold the stock.
bool CopyTicks(int32_t stockId, tag_KLINE_STRUCT& out);

// Empties both caches and forgets the composite indexes and the reference quote. Every
// series pointer the store handed out keeps its series, but the records die, so only
// tests call this, between cases, before the stores the records point into are emptied.
void ResetForTests();

}  // namespace klstore_detail
