// The quote lists' kinds in the window-type catalogue: what a page pane may hold of the
// watch list and the trade-model list.
#pragma once

// Registers the kinds (start-up code; a second call changes nothing).
void RegisterQuotesWndTypes();
