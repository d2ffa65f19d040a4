// The table of built-in functions, kept as data: one row per function in registration
// order, which is the order the formula editor lists them in.
#pragma once

#include <cstddef>
#include <span>

#include "formula/compiler/AsmOpType.h"

// How a row is registered.
enum BUILTIN_VARIANT {
  VARIANT_PLAIN,
  VARIANT_UNLIMITED,         // the parameters are a minimum; any further numeric arguments
  VARIANT_REFERENCE,         // looks back over earlier bars; one history per call site
  VARIANT_FUTURE,            // its value can depend on later bars
  VARIANT_DRAWLINE,          // one line state per call site
  VARIANT_DRAWLINE_FUTURE,   // both of the above
};

// What is set on the record after registration.
enum BUILTIN_ALSO : unsigned {
  ALSO_NONE = 0,
  ALSO_GRAPHIC = 1,
  ALSO_TRADE = 2,
  ALSO_EXPLAIN = 4,
  ALSO_LAST_OPTIONAL = 8,  // the last parameter may be left out; LastDefault is passed then
};

struct tag_BUILTIN_FUNCTION_ROW {
  const char16_t* Name;
  const char16_t* Category;
  const char16_t* ChineseName;
  const char16_t* HelpText;  // null: built at registration (FINANCE)
  DATATYPE Result;
  AsmOpType Opcode;
  BUILTIN_VARIANT Variant;
  const char* Parameters;  // one letter per parameter: N numeric, S string
  unsigned Also;
  double LastDefault;
};

std::span<const tag_BUILTIN_FUNCTION_ROW> BuiltinFunctionRows();
