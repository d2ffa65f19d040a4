// Moves the watch lists to and from GetModuleDirectory() + "/Data/CustomChoiceLib.Dat":
// the folder map (per folder in name order: the name, its ids from the largest down and
// their count; then the folder count). The indexes are not stored.
#pragma once

#include "datavault_export.h"

class DATAVAULT_EXPORT CStockCustomChoice {
 public:
  // False when the file could not be written (the previous one stays).
  static bool Save();
  // The store's folders become the file's, or none when the file is missing or damaged;
  // then a store without folders gets the default one, and the indexes are rebuilt (the
  // custom classification tree must be loaded first). From then on the ex-rights store's
  // watched-only filter asks these watch lists.
  static void Load();
};
