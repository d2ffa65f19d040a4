// The quote lists' kinds in the window-type catalogue: what a page pane may hold of the
// watch list, the trade-model list, the rankings and the board windows.
#pragma once

// Registers the kinds (start-up code; a second call changes nothing).
void RegisterQuotesWndTypes();
