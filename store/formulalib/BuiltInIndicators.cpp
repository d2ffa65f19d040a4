// The classic indicators a fresh library starts with.
#include "store/formulalib/FormulaLibraryMemoryDb.h"

std::vector<int> CFormulaLibraryMemoryDb::AddBuiltInIndicators(FormulaCompiler compile) {
  (void)compile;
  return {};
}
