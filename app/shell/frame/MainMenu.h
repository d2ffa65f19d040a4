// The main menu every page shows: the pages' menu resource reshaped once at start-up, with
// the menus built from live data (the market menus and the board menu from the two
// classification trees, the special indicators, the professional-data and outside links,
// the UI templates). The classification menus come from CStockTabListDynamicMenu
// (ClassifyMenu.h), which the toolbar's pop-ups and the quote list's tabs use too.
//
// UI thread only.
#pragma once

#include <vector>

#include "app/shell/base/ClassifyMenu.h"
#include "common/XString.h"
#include "platform/qt/frame/Menu.h"

// Command ids the main menu makes (and the classification ids of ClassifyMenu.h).
inline constexpr UINT ID_CHANGE_PASSWORD = 403;
inline constexpr UINT ID_DRIVER_HISTORY_DOWNLOAD = 404;
inline constexpr UINT kTemplateMenuFirstCommand = 32201;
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

// The position of the first item of `menu` whose text contains `text`; -1 when none.
int FindMenuItemByText(HMENU menu, const CXStringT& text);

// The formulas the main menu offers as special indicators, in menu order: the user's own
// technical indicators.
std::vector<int> MainMenuFormulaList();

// The main menu built from the pages' menu resource, the stores and the driver; the caller
// owns it (DestroyMenu). `formulaIds` is the list of special indicators to offer.
HMENU MakeMainMenu(const std::vector<int>& formulaIds);
