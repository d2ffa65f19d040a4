// CSortZhangsuMemoryDb: the four five-minute speed rankings the quote server computes
// (fastest risers and fallers of Shanghai and of Shenzhen), ten entries each. They fill
// the positions 4, 5, 10 and 11 of the composite ranking panel, which the real-time store
// leaves to this one. An entry points at the stock's record in the real-time store and
// carries the rise speed the server gave; entries follow the server's order.
//
// Threading: the quote driver's worker writes the rankings while the main thread reads
// them, so the arrays are guarded by a lock of the store's own. GetZSPMArray copies under
// it into an array of the calling thread. The records the entries point at live in the
// real-time store for the life of the process; read their fields under its ReadLock().
#pragma once

#include <array>
#include <vector>

#include "datavault_export.h"
#include "store/realtime/RealtimeRecord.h"

struct tag_DUV_SORT_DATA_STRUCT {
  const tag_REALTIME_STRUCT* m_pRealTime = nullptr;  // null for an empty entry
  float m_fSortValue = 0;                            // the rise speed % the server gave
};

class DATAVAULT_EXPORT CSortZhangsuMemoryDb {
 public:
  using ZSPMArray = std::array<tag_DUV_SORT_DATA_STRUCT, 10>;

  // For 4, 5, 10 or 11: rebuilds that ranking from the server's list. Each quote whose
  // stock has a record in the real-time store, linked to a market record, takes the next
  // entry, until ten are filled; other quotes are skipped; entries left over are emptied.
  // Any other position is ignored.
  static void Update_ZSPM(ZHPMPOSTYPE type, const std::vector<tag_REALTIME_STRUCT>& quotes);
  // A copy of the ranking of 4, 5, 10 or 11; ten empty entries for any other position.
  // The array belongs to the calling thread and is overwritten by its next call.
  static const ZSPMArray& GetZSPMArray(ZHPMPOSTYPE type);
  // True while the first entry of position 4 is empty.
  static bool IsNeedUpdate();
  // True when any of the 40 entries is empty or has a value not above 1e-6.
  static bool IsNeedUpdateStrictly();
};
