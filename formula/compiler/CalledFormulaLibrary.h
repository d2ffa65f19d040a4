// What the compiler and the formula runtime ask of the formula library when a formula
// calls another formula's output: the called formula's record, found by name in
// CFormulaLibraryMemoryDb.
//
// Names: the compiler passes a called name with blanks stripped and upper-cased, while the
// library keeps names as their authors wrote them. A name is looked up exactly first; when
// no formula has exactly that name, the formula (not a directory) with the lowest id whose
// name, stripped of blanks at both ends and upper-cased (ASCII), equals it answers.
//
// Threading: the library's own rules: lookups are safe while nobody changes it.
#pragma once

#include <functional>

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "reckoner_export.h"
#include "store/formulalib/FormulaRecord.h"

class RECKONER_EXPORT CCalledFormulaLibrary {
 public:
  // The formula record of that name, or null when there is none (or only a directory).
  static const tag_STOCK_FORMULALIBRARY_STRUCT* FindRecord(const CXStringT& name);
  // The stored compiled form of that formula; null when there is none.
  static const MACHINE_TYPE* GetCompiledForm(const CXStringT& name);

  // For tests and tools that need a formula to call: stores an indicator formula of that
  // name with that compiled form in the formula library (replacing one Put stored under the
  // name before), and removes every formula Put stored.
  static void Put(const CXStringT& name, const MACHINE_TYPE& form);
  static void Clear();

  // While one lives, a name the library does not have is also looked up in `lookup`, on
  // this thread only: an import compiles the file's formulas against those of the file it
  // has accepted so far, which are not in the library yet. The lookup gets the name as the
  // caller asked for it and answers a record that outlives the scope, or null.
  using Lookup = std::function<const tag_STOCK_FORMULALIBRARY_STRUCT*(const CXStringT& name)>;
  class RECKONER_EXPORT CAlsoCallable {
   public:
    explicit CAlsoCallable(const Lookup& lookup);
    ~CAlsoCallable();
    CAlsoCallable(const CAlsoCallable&) = delete;
    CAlsoCallable& operator=(const CAlsoCallable&) = delete;

   private:
    const Lookup* m_outer;
  };
};
