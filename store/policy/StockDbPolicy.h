// CStockDbPolicy: the strategy library's table, "PolicyLib.dat" in the storage core's
// environment: each strategy or directory's image under its id as 4 little-endian bytes.
// Same rules as CStockDbFormula: a failed load's DbException reaches the caller, a write
// answers whether it reached the table (and why not), the table lock is taken here.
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
  static bool Save(CXStringT* why = nullptr);
  // Stores the record under its id, inserting or replacing; null does nothing (true).
  static bool AddRecord(const tag_POLICY_LIBRARY_STRUCT* record, CXStringT* why = nullptr);
  static bool SaveRecord(const tag_POLICY_LIBRARY_STRUCT* record, CXStringT* why = nullptr);
  static bool DeleteRecord(int id, CXStringT* why = nullptr);
};
