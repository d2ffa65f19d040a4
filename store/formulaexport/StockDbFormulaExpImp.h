// CStockDbFormulaExpImp: formula export files. A file is a Berkeley DB record-number table
// (DB_RECNO, DB_RENUMBER) holding one formula image per record, numbered 1 to n in export
// order, and nothing else. It is written and read in a plain environment of its own (no
// transactions, so nothing but the table is written to the folder), whose home is the
// file's folder and which lives only for the call; the storage core's environment and the
// formula library are never touched.
//
// An imported file is outside input. It is verified by Berkeley DB, read and decoded in a
// process of its own, the reader program FormulaExpReader beside the program
// (ExportFileReader.h), since Berkeley DB's verifier itself crashes on some damaged files;
// the records come back through a pipe, every length checked. And no imported formula
// keeps compiled code it brought along unchecked: with a compiler installed
// (SetCompileHook) a formula is recompiled from its source; without one, or for an
// enciphered source, its compiled form must pass IsMachineConsistent. A record that fails
// is left out of the import. Formulas of one file may call each other: a formula is
// compiled with those of the file accepted before it callable, and one that failed for
// want of a formula the file holds is tried again once that one is accepted.
//
// Threading: the UI thread (the compiler it calls runs there too).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/bdb/StockDbBase.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/FormulaRecord.h"

// The formulas an imported formula may call besides the library's: those of its file
// accepted so far, which are not in the library yet. Asked with a called name as the
// compiler writes it (blanks stripped, upper-cased); null when the file has none of it.
using ImportedFormulaLookup = std::function<const tag_STOCK_FORMULALIBRARY_STRUCT*(const CXStringT& calledName)>;
// Compiles `source` as the formula `name` of `type` into `machine`, with the formulas of
// `alsoCallable` callable by name besides the library's; false, with the compiler's
// message in `error`, when it does not compile. The program installs one that calls the
// formula compiler.
using FormulaCompileHook = bool (*)(FORMULA_TYPE type, const CXStringT& name, const CXStringT& source,
                                    const ImportedFormulaLookup& alsoCallable, MACHINE_TYPE& machine,
                                    CXStringT& error);

// An import that could not read its file, with the reason for the user.
class DATAVAULT_EXPORT CFormulaImportError : public std::runtime_error {
 public:
  enum Kind {
    kRefused,   // damaged, or not a formula export file
    kTooMany,   // more records than the import may take
    kCrashed,   // the reader ended by a signal
    kTimedOut,  // the reader took longer than its deadline
    kFailed,    // the reader could not be started, failed, or sent a malformed stream
    kUnreadable,  // not a regular file (a FIFO, a device), not readable, or gone
    kCancelled,   // the caller asked to stop (options.cancelled)
  };
  CFormulaImportError(Kind kind, const CXStringT& reason);
  Kind GetKind() const { return m_kind; }
  // In Chinese, for the message box.
  const CXStringT& GetReason() const { return m_reason; }

 private:
  Kind m_kind;
  CXStringT m_reason;
};

// What an import left out of a file it could read, so that the user is told.
struct CFormulaImportRefusals {
  struct Refused {
    CXStringT name;
    CXStringT reason;  // in Chinese: the compiler's message, or what else is wrong with it
  };
  std::vector<Refused> formulas;  // in file order
  uint32_t damaged = 0;           // records that did not decode, so have no name to tell
};

// What an import may take and what it does while it waits.
struct CFormulaImportOptions {
  // Reading stops with kTooMany as soon as the file has more records than this.
  uint32_t maxRecords = 10000;
  // Called every few tens of milliseconds while the reader works, and after each record
  // checked (done, total; total 0 while reading), so that a caller can show progress.
  std::function<void(size_t done, size_t total)> progress;
  // Asked as often: true ends the reader at once and the import with kCancelled, having
  // appended nothing.
  std::function<bool()> cancelled;
  // The caller chose an existing file: one gone by the time it is read is a failure
  // (kUnreadable), not an import of nothing.
  bool missingFails = false;
  // When set, receives what the import left out (cleared first).
  CFormulaImportRefusals* refusals = nullptr;
};

class DATAVAULT_EXPORT CStockDbFormulaExpImp : public CStockDbBase {
 public:
  // Writes a new export file `folder` + `fileName` (the folder ends with its separator)
  // holding the records in the vector's order. The file is built under a temporary name
  // beside it and replaces a file already there only when complete, so a failure leaves
  // that file as it was. Null entries are skipped. Failures reach the caller as
  // DbException.
  void SaveToFile(const CXStringT& folder, const CXStringT& fileName, const FormulaPtrVector& records);
  // Appends the file's records to `records` in record-number order, ids, parents and flags
  // as they were exported. A missing file appends nothing (unless options.missingFails);
  // a path that is not a regular file, or cannot be read, throws kUnreadable before
  // anything reads it, so that a FIFO or a device is never waited on. A record that does not decode,
  // has a type outside 0 to 4, or whose compiled code is refused (see above) is skipped,
  // and told in options.refusals.
  // A file that cannot be read whole (damaged, not a record-number table, too many
  // records, a reader that crashes, fails or takes too long) appends nothing and throws
  // CFormulaImportError.
  void LoadToFile(const CXStringT& folder, const CXStringT& fileName,
                  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT>& records);
  void LoadToFile(const CXStringT& folder, const CXStringT& fileName,
                  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT>& records, const CFormulaImportOptions& options);

  // Installs the compiler used for imports (null: none). Set once at start-up.
  static void SetCompileHook(FormulaCompileHook hook);
  // The reader program (an absolute path); empty, the default: FormulaExpReader in the
  // folder of the running executable. Tests point it at the built one.
  static void SetReaderProgram(const std::string& path);
  // How long the reader may take for one file (a minute unless set).
  static void SetReaderDeadline(std::chrono::milliseconds deadline);
};
