// The information windows' kinds in the window-type catalogue: what a page pane may hold of
// the extended-data windows.
#pragma once

// Registers the kinds (start-up code; a second call changes nothing).
void RegisterInfoWndTypes();
