// CStockDbFormula: the formula library's table, "FormulaLib.dat" in the storage core's
// environment: one value per record (directory or formula), the record's image under its
// id as 4 little-endian bytes. The program loads it at start-up, writes a record after
// each change in the formula manager, deletes one when the user deletes an item, and
// rewrites the whole table after rebuilding the library.
//
// A failed load reaches the caller as DbException. A write that fails (a full disk, a
// file that cannot be written) answers false, with the reason for the user in `why` when
// given, and leaves the table as it was. Nothing happens while no environment is open. Threading: see CStockDbBase (the table lock is taken here).
#pragma once

#include "datavault_export.h"
#include "store/bdb/StockDbBase.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/FormulaRecord.h"

class DATAVAULT_EXPORT CStockDbFormula : public CStockDbBase {
 public:
  // Adds every stored record to the library the way CFormulaLibraryMemoryDb::AddRecord
  // does (an id already held keeps its record); the library is not cleared first. A
  // stored value that does not decode is skipped.
  static void Load();
  // Replaces the table by every record the library holds. The new table is complete
  // before it takes the old one's place, so a failure part-way leaves the old table.
  static bool Save(CXStringT* why = nullptr);
  // Stores the record under its id, inserting or replacing; null does nothing (true).
  static bool AddRecord(const tag_STOCK_FORMULALIBRARY_STRUCT* record, CXStringT* why = nullptr);
  static bool SaveRecord(const tag_STOCK_FORMULALIBRARY_STRUCT* record, CXStringT* why = nullptr);
  // Stores every record under its id, as AddRecord does, in one transaction: a kill or a
  // failure part-way leaves none of them stored. Null entries are skipped.
  static bool AddRecords(const FormulaPtrVector& records, CXStringT* why = nullptr);
  // Removes the record stored under the id, if any.
  static bool DeleteRecord(int id, CXStringT* why = nullptr);
  // Adds the stored formula of this id to the library (as Load does); a directory, an
  // absent id or a value that does not decode adds nothing.
  static void LoadSingleFormula(int id);
};
