// CStockDbHxtj: the statistics library's table, "Hxtj.dat" in the storage core's
// environment: each definition's image under the archive string of its name. Same rules
// as the other table stores: a failed load's DbException reaches the caller, a write
// answers whether it reached the table (and why not), the table lock is taken here.
#pragma once

#include "common/XString.h"
#include "datavault_export.h"
#include "store/bdb/StockDbBase.h"
#include "store/stat/HxtjRecord.h"

class DATAVAULT_EXPORT CStockDbHxtj : public CStockDbBase {
 public:
  // Stores the definition under its name, inserting or replacing.
  static bool AddOrReplaceRecord(const tag_ZBHXTJ_LIBRARY_STRUCT& record, CXStringT* why = nullptr);
  static bool DeleteRecord(const CXStringT& name, CXStringT* why = nullptr);
  // Hands every stored definition, in the table's key order, to
  // CHXTJMemoryDb::AddOrReplaceRecord (so it replaces one of the same name in memory);
  // the library is not cleared first. A value that does not decode is skipped.
  static void Load();
};
