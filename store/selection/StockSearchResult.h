// Moves the selection results to and from GetModuleDirectory() + "/Data/SearchResultLib.Dat",
// in the watch lists' form (per folder in name order: the name, its ids from the largest
// down and their count; then the folder count).
#pragma once

#include "datavault_export.h"

class DATAVAULT_EXPORT CStockSearchResult {
 public:
  // False when the file could not be written (the previous one stays).
  static bool Save();
  // The store's folders become the file's; a missing or damaged file changes nothing.
  static void Load();
};
