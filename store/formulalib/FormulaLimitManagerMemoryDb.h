// CFormulaLimitManagerMemoryDb: which formulas the chart windows take without being asked:
// the classic indicators that a new indicator window starts with, looked up by name in
// the formula library.
#pragma once

#include <vector>

#include "datavault_export.h"

class DATAVAULT_EXPORT CFormulaLimitManagerMemoryDb {
 public:
  // Empties `ids` and fills it with the library ids of the classic indicators "MACD",
  // "KDJ", "RSI", "VOL", "BOLL", "WR", "DMI", in that order, leaving out a name the library
  // has no technical indicator of.
  static void GetDynamicFormulaWndDefaultSwitchClassicFormulaIDVector(std::vector<int>& ids);
};
