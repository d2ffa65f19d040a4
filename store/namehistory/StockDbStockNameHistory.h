// Moves the former names to and from GetModuleDirectory() + "/Data/NameHisory.Dat" (the
// file name is spelled so). Failures are not reported.
#pragma once

#include "datavault_export.h"

class DATAVAULT_EXPORT CStockDbStockNameHistory {
 public:
  // Writes every record in stock-id order.
  static void Save();
  // Adds every (stock, date, name) of a whole, undamaged file to the store; any other
  // file leaves the store as it was.
  static void Load();
};
