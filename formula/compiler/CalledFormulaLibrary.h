// What the compiler asks of the formula library: the stored compiled form of another
// formula, when a formula calls one of its outputs. Stand-in: the formula library lives in
// the storage core (Datavault) and lands with the Berkeley DB libraries; until then this
// small in-memory library answers, and Find's body becomes a call of
// CFormulaLibraryMemoryDb::GetFormulaByName then.
//
// REQUIRES: one thread at a time (compiles run one at a time).
#pragma once

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "reckoner_export.h"

class RECKONER_EXPORT CCalledFormulaLibrary {
 public:
  // The compiled form of the formula stored under exactly this name; null when there is
  // none. The compiler passes the name with blanks stripped and upper-cased.
  static const MACHINE_TYPE* GetCompiledForm(const CXStringT& name);

  // The in-memory library: put or replace a formula, or forget them all.
  static void Put(const CXStringT& name, const MACHINE_TYPE& form);
  static void Clear();
};
