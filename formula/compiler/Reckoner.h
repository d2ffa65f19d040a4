// CReckoner: the entry of the formula compiler. StartCompile turns the source of one
// formula into its compiled form, or into one error text naming the line at fault;
// StartSmartComposing re-formats a source for the formula editor; GetSystemApiInfo hands
// out the registry of built-in functions.
//
// REQUIRES: the compiler keeps its working state process-wide without a lock, so
// StartCompile and StartSmartComposing never run at the same time (callers make them one
// at a time). The registry may be read from any thread.
#pragma once

#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "formula/compiler/SystemApiInfo.h"
#include "reckoner_export.h"

class RECKONER_EXPORT CReckoner {
 public:
  // Compiles `source` as the formula `name` of type `type`. True: `machine` receives the
  // compiled form. False: `error` receives the message ("错误(Line n): ..." for errors of
  // the text) and `machine` is untouched. Never throws. Null texts count as empty.
  static bool StartCompile(FORMULA_TYPE type, const char16_t* name, const char16_t* source, MACHINE_TYPE& machine,
                           CXStringT& error);

  // Re-reads `source` token by token and writes it out again with the editor's spacing,
  // line breaks and tab indentation, one-letter price names and parameterless built-ins
  // written in full, all upper-cased. Only text the lexer cannot read makes it fail (then
  // `error` holds the lexer's message). Never throws.
  static bool StartSmartComposing(const char16_t* source, CXStringT& text, CXStringT& error);

  // The registry of the 165 built-in functions, built on first use.
  static const CSystemApiInfo& GetSystemApiInfo();

 private:
  // The rules that the formula type imposes on a finished compile; throws.
  static void FinalCheckValid();
};
