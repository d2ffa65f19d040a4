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
#include "app/shell/base/FormulaCommands.h"
#include "common/XString.h"
#include "platform/qt/frame/Menu.h"

// Command ids the main menu makes (and the classification ids of ClassifyMenu.h, the
// formula commands of FormulaCommands.h).
inline constexpr UINT ID_CHANGE_PASSWORD = 403;
inline constexpr UINT ID_DRIVER_HISTORY_DOWNLOAD = 404;
inline constexpr UINT kTemplateMenuFirstCommand = 32201;
// The position of the first item of `menu` whose text contains `text`; -1 when none.
int FindMenuItemByText(HMENU menu, const CXStringT& text);

// The formulas the main menu offers as special indicators, in menu order: the user's own
// technical indicators.
std::vector<int> MainMenuFormulaList();

// The main menu built from the pages' menu resource, the stores and the driver; the caller
// owns it (DestroyMenu). `formulaIds` is the list of special indicators to offer.
HMENU MakeMainMenu(const std::vector<int>& formulaIds);
