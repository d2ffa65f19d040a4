// Moves the recent and locked stocks to and from GetModuleDirectory() + "/Data/RecallStock.Dat":
// one vector of entries, the locked ones (flagged) first, then the recent ones, each list
// in its own order.
#pragma once

#include "datavault_export.h"

class DATAVAULT_EXPORT CStockDbRecallStock {
 public:
  // False when the file could not be written (the previous one stays).
  static bool Save();
  // Rebuilds the lists from a whole, undamaged file: each entry in file order is added at
  // the end of the recent list and locked when flagged. Display texts come from the
  // current market names, so stocks that lost theirs are dropped. Any other file changes
  // nothing. The market store must be loaded first.
  static void Load();
};
