// CStockDbFormulaExpImp: formula export files. A file is a Berkeley DB record-number table
// (DB_RECNO, DB_RENUMBER) holding one formula image per record, numbered 1 to n in export
// order, and nothing else. It is written and read in a plain environment of its own (no
// transactions, so nothing but the table is written to the folder), whose home is the
// file's folder and which lives only for the call; the storage core's environment and the
// formula library are never touched.
//
// An imported file is outside input. Besides the reader's own checks, the file is
// verified by Berkeley DB before it is read, and no imported formula keeps compiled code
// it brought along unchecked: with a compiler installed (SetCompileHook) a formula is
// recompiled from its source; without one, or for an enciphered source, its compiled
// form must pass IsMachineConsistent. A record that fails is left out of the import.
//
// Threading: the UI thread (the compiler it calls runs there too).
#pragma once

#include <vector>

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/bdb/StockDbBase.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/FormulaRecord.h"

// Compiles `source` as the formula `name` of `type` into `machine`; false when it does
// not compile. The program installs one that calls the formula compiler.
using FormulaCompileHook = bool (*)(FORMULA_TYPE type, const CXStringT& name, const CXStringT& source,
                                    MACHINE_TYPE& machine);

class DATAVAULT_EXPORT CStockDbFormulaExpImp : public CStockDbBase {
 public:
  // Writes a new export file `folder` + `fileName` (the folder ends with its separator)
  // holding the records in the vector's order. The file is built under a temporary name
  // beside it and replaces a file already there only when complete, so a failure leaves
  // that file as it was. Null entries are skipped. Failures reach the caller as
  // DbException.
  void SaveToFile(const CXStringT& folder, const CXStringT& fileName, const FormulaPtrVector& records);
  // Appends the file's records to `records` in record-number order, ids, parents and flags
  // as they were exported. A missing file appends nothing; so does a file that is not a
  // record-number table (the failure is caught, nothing is reported); a failure part-way
  // keeps what was appended before it; a record that does not decode, has a type outside
  // 0 to 4, or whose compiled code is refused (see above) is skipped. Only a failure to
  // open the environment (a missing folder) reaches the caller, as DbException.
  void LoadToFile(const CXStringT& folder, const CXStringT& fileName,
                  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT>& records);

  // Installs the compiler used for imports (null: none). Set once at start-up.
  static void SetCompileHook(FormulaCompileHook hook);
};
