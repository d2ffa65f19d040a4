// The commands that carry formulas: the main menu's special indicators and the shortcut
// panel's and formula manager's indicator trees send them to the main frame.
#pragma once

#include "platform/core/WinTypes.h"

// Formula items (the special indicators, the shortcut panel's indicator tree) carry the
// library's formula ids, 3024 to 13025, on commands of their own: the ids themselves
// would run into the classification items from 10000 on.
inline constexpr UINT kFormulaCommandFirst = 36000;
inline constexpr int kFormulaCommandFirstId = 3024;
inline constexpr int kFormulaCommandLastId = 13025;
inline constexpr UINT kFormulaCommandLast = kFormulaCommandFirst + (kFormulaCommandLastId - kFormulaCommandFirstId);

// The command of a formula id; 0 for an id outside the library's range.
constexpr UINT FormulaCommandOf(int formulaId) {
  if (formulaId < kFormulaCommandFirstId || formulaId > kFormulaCommandLastId) return 0;
  return kFormulaCommandFirst + static_cast<UINT>(formulaId - kFormulaCommandFirstId);
}
// The formula id of a command; -1 for a command outside the formula commands.
constexpr int FormulaIdOfCommand(UINT command) {
  if (command < kFormulaCommandFirst || command > kFormulaCommandLast) return -1;
  return kFormulaCommandFirstId + static_cast<int>(command - kFormulaCommandFirst);
}
