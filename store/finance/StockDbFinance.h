// Moves the finance records to and from GetModuleDirectory() + "/Data/Finance.Dat".
// Failures are not reported.
#pragma once

#include "datavault_export.h"

class DATAVAULT_EXPORT CStockDbFinance {
 public:
  // Writes every record in stock-id order.
  static void Save();
  // Hands the records of a whole, undamaged file to CTDX_FinanceMemoryDb::AddRecord (a
  // stored record stays unless the file's is newer); any other file changes nothing.
  static void Load();
};
