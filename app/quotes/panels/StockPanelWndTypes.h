// The side panels of a stock page in the window-type catalogue.
#pragma once

// Registers the kinds (start-up code; a second call changes nothing).
void RegisterStockPanelWndTypes();
