// CStockDbPolicy: the strategy library's table, "PolicyLib.dat" in the storage core's
// environment: each strategy or directory's image under its id as 4 little-endian bytes.
// Same rules as CStockDbFormula: DbException reaches the caller, nothing happens while no
// environment is open, the table lock is taken here.
#pragma once

#include "datavault_export.h"
#include "store/bdb/StockDbBase.h"
#include "store/policy/PolicyRecord.h"

class DATAVAULT_EXPORT CStockDbPolicy : public CStockDbBase {
 public:
  // Adds every stored record as CPolicyLibraryMemoryDb::AddRecord does, without clearing
  // the library; a value that does not decode is skipped.
  static void Load();
  // Replaces the table by the library's records; a failure part-way leaves the old table.
  static void Save();
  // Stores the record under its id, inserting or replacing; null does nothing.
  static void AddRecord(const tag_POLICY_LIBRARY_STRUCT* record);
  static void SaveRecord(const tag_POLICY_LIBRARY_STRUCT* record);
  static void DeleteRecord(int id);
};
