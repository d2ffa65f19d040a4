// Moves the ex-rights records to and from GetModuleDirectory() + "/Data/Power.Dat".
// Failures are not reported.
#pragma once

#include "datavault_export.h"

class DATAVAULT_EXPORT CStockDbPower {
 public:
  // Writes every record in stock-id order.
  static void Save();
  // Hands the records of a whole, undamaged file to CPowerMemoryDb::AddRecord; any other
  // file changes nothing.
  static void Load();
};
