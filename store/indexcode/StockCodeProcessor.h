// CStockCodeProcessor: converts the full code of a Shanghai market index into the form a
// given quote-driver convention writes it in (1A0001SH, 999999SH and 000001SH are the same
// composite index). The table is fixed and process-wide; it is ready once any
// CStockCodeProcessor has been constructed (the storage core's aggregate holds one).
//
// Threading: the table is built once under the C++ static-initialisation guard and only
// read afterwards, so any thread may convert.
#pragma once

#include <cstdint>

#include "common/XString.h"
#include "datavault_export.h"

// The code convention of a quote driver: one column of the conversion table. Column 1
// writes the Shanghai indexes as 999999SH, 000004SH ...; the others as 1A0001SH, 1B0001SH ...
enum STOCKCODE_INTERFACE_ENUM_TYPE : int32_t {
  STOCKCODE_INTERFACE_TYPE0 = 0,
  STOCKCODE_INTERFACE_TYPE1 = 1,
  STOCKCODE_INTERFACE_TYPE2 = 2,
  STOCKCODE_INTERFACE_TYPE3 = 3,
  STOCKCODE_INTERFACE_TYPE4 = 4,
};

class DATAVAULT_EXPORT CStockCodeProcessor {
 public:
  // Makes sure the process-wide table is built; a second object adds nothing.
  CStockCodeProcessor();

  // When `stockId` (CalcStockId of an index code) is in the table and `type` is 0 to 4,
  // `result` receives the code of that convention; otherwise `result` keeps its text.
  // Returns `result`.
  CXStringT& ConvertTo(int32_t stockId, CXStringT& result, STOCKCODE_INTERFACE_ENUM_TYPE type) const;
};
