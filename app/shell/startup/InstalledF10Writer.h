// The company information an installation comes with: at every start the start-up has the
// quote-server library's record of each listed stock that the F10 table lacks written on a
// worker (every stock in a fresh installation; after a start whose run was killed or closed
// midway, the rest), one stock at a time, through the dispatch centre as any record from the
// quote server goes (the table keeps it and an open company-information window showing
// that stock hears of it). Packing the records takes seconds for a whole market, which the
// start-up does not wait for.
//
// Threading: Start and Stop on the UI thread; the worker reads the stock list it was given.
#pragma once

#include <functional>
#include <thread>

#include "store/f10/F10Record.h"

// The record of one stock; false when the stock has none.
using InstalledF10Source = std::function<bool(int, TAG_F10_STRUCT&)>;

// Starts the worker over the stocks of the market store, indexes aside, that have no record
// in the F10 table (a writer still running is stopped first); nothing without stocks. A
// worker the system refuses is logged, and the records wait for the next start.
void StartInstalledF10Writer(InstalledF10Source source);
// Stops the worker after its current stock and waits for it. The worker's notifications are
// sent to windows of the UI thread, so both calls below are made while no
// company-information window is open (at shut-down: once the windows are gone).
void StopInstalledF10Writer();
// Waits for the worker to write every missing record; true when it did (tests).
bool WaitInstalledF10Writer();
// Starts the worker's thread (a plain std::thread when empty); throws std::system_error when
// the system refuses one (tests refuse it).
using InstalledF10ThreadStarter = std::function<std::thread(std::function<void()>)>;
void SetInstalledF10ThreadStarter(InstalledF10ThreadStarter starter);
