// A test-only view of the running terminal's state, for the end-to-end tests: when the
// environment variable VANTORA_PROBE names a file, SIGUSR2 makes the UI thread write there,
// as one JSON object, what a test cannot tell from the screen: the active view, the current
// template and page with the screen rectangles of the page tabs, the selected stock and the
// recent stocks, whether the keyboard wizard shows (with its text and first entries), the active window, whether the keyboard
// is in the page's view and whether a modal dialog holds the frame, the other visible
// windows with their titles and places (and the shown controls of the program's own with a
// tree's items, a list view's rows in view and a source editor's text, or the entries of an
// open pop-up menu, the rows of its lists and its web page's loading), the current page's
// panes with their window kinds
// and screen rectangles, each chart's stock, mode, period, formula, bars and value range,
// an extension frame's collapse, buttons and what its panel shows, whether the frame is
// maximised, the shortcut panel's state and place, the toolbar buttons' places and states,
// the menu bar's entries with their places and whether each opens a pop-up, whether a
// pop-up menu is open, the DDX ranking dialog's rows, order, paging and header and button
// places, the quote-list page's tabs and the current list's sort, headers and first rows,
// the company-information and web page windows of the page, the history download dialog's
// buttons, classes and progress, the ranking requests the simulated extended-data server
// has read, the active window's caption and focused control with a message box that is up,
// the account server's connection with the marquee and pop-up messages kept, and the
// counters that the program's modules registered, and the home page's panes with their
// rows. Every shown window comes with its kind (its class), title and screen rectangle, and
// each window named above with "screen": a digest of what the X server shows there
// (TestProbeScreen.h), so that a window that paints nothing is seen as such; while a file
// "<probe file>.noscreen" exists the answers leave the screen out (a test that measures the
// program's own time asks often). The file is written beside and renamed, so a reader never
// sees half of it.
//
// Without the variable nothing is installed. The probe only reads program state.
// UI thread only (counters are read on the UI thread, when the file is written).
#pragma once

#include <QRect>
#include <functional>
#include <string>

class QWidget;

// Installs the signal handler when VANTORA_PROBE is set; false otherwise. Call once, on
// the UI thread, after the main frame exists.
bool InstallTestProbe();

// A named counter the probe writes under "counters"; a later registration of the same name
// replaces the earlier one. Cheap to call when no probe is installed.
void RegisterTestProbeCounter(const std::string& name, std::function<long long()> read);

// The area of a chart window where its bars and lines go, in its client coordinates; empty for
// any other widget (what VANTORA_PAINT_OFF=plot blanks).
QRect TestChartPlotArea(const QWidget& widget);

// The probe's JSON text of the current state (what SIGUSR2 writes).
std::string TestProbeSnapshot();

// The file VANTORA_SCREENSHOT names, where the end-to-end tests have the screen saved, when
// VANTORA_PROBE is set too; empty otherwise, so that outside a test nothing is written.
std::string TestScreenshotFile();

// A test-only stop inside a save, for the tests that kill the program during one: when the
// environment variable VANTORA_SAVE_PAUSE says "<end of a path>[#<n>]" (and VANTORA_PROBE is
// set), the nth atomic replace (the first without "#n") of a file whose path ends so stops
// once the new bytes lie under the temporary name, before the rename. On the UI thread it
// first writes the probe's answer and calls `atPause` (a screenshot); then it writes the
// path into "<probe file>.paused" and the thread sleeps until the process is killed.
// Without the variables nothing is installed; false then.
bool InstallTestSavePause(std::function<void()> atPause);
