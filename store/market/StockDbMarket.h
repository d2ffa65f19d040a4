// Moves the stock list to and from GetModuleDirectory() + "/Data/Market.Dat". Failures
// are not reported.
#pragma once

#include "datavault_export.h"

class DATAVAULT_EXPORT CStockDbMarket {
 public:
  // Writes every record in stock-id order (former names are not saved).
  static void Save();
  // Hands the records of a whole, undamaged file that holds at least one to
  // CMarketMemoryDb::AddRecords without derivation; any other file changes nothing.
  static void Load();
};
