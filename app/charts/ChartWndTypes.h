// The chart windows' kinds in the window-type catalogue: what a page pane may hold of the
// K-line and intraday charts.
#pragma once

// Registers the chart window kinds (start-up code; a second call changes nothing).
void RegisterChartWndTypes();
