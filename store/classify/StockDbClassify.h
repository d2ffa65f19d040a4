// Moves the classification trees to and from GetModuleDirectory() + "/Data/SystemClassfy.Dat"
// and "/Data/CustomClassfy.Dat": the vector of all records in ascending id. Failures are
// not reported; a missing or damaged file leaves the tree as it was.
#pragma once

#include "datavault_export.h"

class DATAVAULT_EXPORT CStockDbClassifySystem {
 public:
  static void Save();
  // Each loaded record is inserted, or replaces the record of its id.
  static void Load();
};

// Its operations are members, called on the object in the storage core's aggregate of
// flat-file classes; they use no state of the object.
class DATAVAULT_EXPORT CStockDbClassifyCustom {
 public:
  void Save();
  // Hands the loaded records to CStockClassifyCustom::AddRecordFromDb, which drops the
  // entries of stocks not in the market store and computes the boards.
  void Load();
};
