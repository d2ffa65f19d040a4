// CFormulaLibraryMemoryDb: the formula library in memory, the tree of every formula the
// terminal knows and of the directories that group them, one process-wide store of
// tag_STOCK_FORMULALIBRARY_STRUCT records. It never touches a file: CStockDbFormula fills
// it from FormulaLib.dat and writes it back, and every caller that changes it writes the
// change to that table as well.
//
// Ids: 0 is the root (it has no record), -1 answers "not found"; a new record takes the
// largest id plus 1 (3025 in an empty store), or a freed id once the largest passed 13025.
// Names may repeat (only AddDirectory refuses one in use); a lookup by name finds the
// earliest-entered record of that name.
//
// Pointers handed out stay valid until their record is removed (Delete, Clear, InitLibrary);
// a replacement overwrites the record in place, so they see the new contents.
//
// Threading: no lock. The UI thread changes the store; lookups from other threads are
// safe only while nobody changes it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/CompiledFormula.h"
#include "common/SafeAllocator.h"
#include "common/XString.h"
#include "datavault_export.h"
#include "store/formulalib/FormulaRecord.h"
#include "store/frame/MemoryDbBase.h"

using FormulaRecordPtr = const tag_STOCK_FORMULALIBRARY_STRUCT*;
using FormulaPtrVector = std::vector<FormulaRecordPtr, SafeAllocator<FormulaRecordPtr>>;

// The key a call finds a formula by: blanks at both ends stripped, ASCII upper-cased, as
// the compiler writes a called name and the library compares it.
DATAVAULT_EXPORT CXStringT FormulaCallKey(const CXStringT& name);

class DATAVAULT_EXPORT CFormulaLibraryMemoryDb : public CMemoryDbBase {
 public:
  static void Clear();
  // Directories and formulas together.
  static int Size();
  static int GetRootID() { return 0; }
  static int GetNotFoundID() { return -1; }
  // The largest id; 3024 when empty.
  static int GetMaxID();
  // GetMaxID() + 1 up to 13025, the last id a formula command carries; past it the lowest
  // free id from 3025 up. Reserves nothing. With every id of 3025 to 13025 taken the log
  // says so and the answer is -1.
  static int NewID();

  // True for 0 and for any id with a record.
  static bool IsExistID(int id);
  // True for 0; the record's directory flag; false for an id without a record.
  static bool IsDirectory(int id);
  static bool IsExistName(const CXStringT& name);
  // The earliest-entered record of exactly this name; -1 when none.
  static int GetIDByName(const CXStringT& name);
  static FormulaRecordPtr GetRecordByID(int id);
  // The record GetIDByName finds, when it is a directory (a formula); else null.
  static FormulaRecordPtr GetDirectoryByName(const CXStringT& name);
  static FormulaRecordPtr GetFormulaByName(const CXStringT& name);
  // Points `name` at the stored name; false, `name` untouched, for an id without a record.
  static bool GetNameByID(int id, const CXStringT*& name);
  // The type of a directory's record; 0 for anything else.
  static FORMULA_TYPE GetFormulaTypeFromDirectory(int id);
  static bool GetFormulaUserful(int id);
  // A formula (not a directory) of the indicator type; trading and coloured-K formulas have
  // their own tests.
  static bool IsJsfxFormula(int id);
  static bool IsTradeFormula(int id);
  static bool IsWckxFormula(int id);
  // No record has the id as its parent.
  static bool IsEmptyDir(int id);
  // A name of the classic indicators a fresh library is given (AddBuiltInIndicators).
  static bool IsBuiltInIndicatorName(const CXStringT& name);

  // Lists: each empties the vector first. "Ascending id" unless said otherwise.
  static unsigned GetAll(FormulaPtrVector& records);
  static unsigned GetAllDirectory(int parent, FormulaPtrVector& records);
  static unsigned GetAllFormula(int parent, FormulaPtrVector& records);
  // The formulas of the type in the order they entered the store.
  static unsigned Get_AllFormula_ByType(FORMULA_TYPE type, FormulaPtrVector& records);
  // Technical indicators in common use.
  static void GetAllUserfulJsfxFormula(FormulaPtrVector& records);
  // Those drawn in a sub-chart (a main-chart overlay) that may run in period kLineType
  // (a KLINE_TYPE, 0 to 12; any other value lists nothing). The main-chart list starts
  // with "MA", then "云帆天衡线" (either in any letter case), when present.
  static void GetUserfulViceJsfxFormula(int kLineType, FormulaPtrVector& records);
  static void GetUserfulMainJsfxFormula(int kLineType, FormulaPtrVector& records);
  // Technical indicators that are not system items.
  static void GetAllUserJsfxFormula(FormulaPtrVector& records);
  // Every record, directory or not, not drawn in a sub-chart.
  static void GetMainFormula(FormulaPtrVector& records);
  // The keyboard search over technical indicators: `input` is upper-cased (ASCII) in
  // place; indicators whose name holds it come first, then those whose initials hold it,
  // each group by the position of the match. Returns the count.
  static unsigned GetFormulaVectorFromInput(CXStringT& input, FormulaPtrVector& records);

  // Inserts a copy as it stands; nothing when its id is present (the loader's insert).
  static void AddRecord(const tag_STOCK_FORMULALIBRARY_STRUCT& record);
  // A new directory under `parent`; its id, or -1 when any record has the name or no id
  // is left. A type of 0 takes the parent's type.
  static int AddDirectory(int parent, const CXStringT& name, FORMULA_TYPE type, bool system);
  // Stores the caller's formula under the directory `parent`, filling its initials and
  // type (and, for a new formula, its id and parent). A new formula (an id that no record
  // has, except 0) gets NewID(); otherwise the stored record of its id is replaced by it.
  // Under a parent without a record (the root included) it shows "错误：不允许在根目录下创建公式"
  // and answers -1. Answers the formula's id; -1, and nothing stored, for a new formula
  // when no id is left.
  static int AddFormulaScript(int parent, tag_STOCK_FORMULALIBRARY_STRUCT& record);
  // Renames the formula GetIDByName(oldName) finds, with new initials; directories and
  // unknown names are left alone.
  static void ChangeFormulaName(const CXStringT& oldName, const CXStringT& newName);
  static void SetFormulaUserful(int id, bool userful);
  // Removes the record only (records under a directory stay); true when one was removed.
  static bool Delete(int id);
  // Empties the store and builds the default tree of 32 untyped directories, 3025 up.
  static void InitLibrary();

  // The compiler the built-in indicators are compiled with (the formula compiler's
  // CReckoner::StartCompile): true and the compiled form, or false and an error text.
  using FormulaCompiler = bool (*)(FORMULA_TYPE type, const char16_t* name, const char16_t* source,
                                   MACHINE_TYPE& machine, CXStringT& error);
  // When the library holds no technical indicator, adds the classic set of
  // BuiltInIndicators.h (MA, BOLL, VOL, MACD, KDJ, RSI, DMI, ... about thirty) as system
  // indicators for every period, each compiled with `compile`, into the directories of the
  // default tree under "技术指标" (the default tree is built first when the library is
  // empty; a missing directory is made). One that does not compile is left out and
  // logged. Answers the records added or made (directories included), for the caller to
  // write to the library's table; empty when the library already had an indicator.
  static std::vector<int> AddBuiltInIndicators(FormulaCompiler compile);
};
