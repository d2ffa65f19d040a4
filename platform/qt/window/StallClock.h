// How long the UI thread went without returning to its event loop: each time the loop is
// about to wait, the time since it first delivered an event after its last wait is a
// stall (input that came meanwhile waited that long), and the thread's own CPU time over
// the same round is the work in it (without the time other processes held the core).
// Nested loops (modal dialogs) count their own rounds. A test-only measure: nothing runs
// until Start.
//
// Threading: UI thread only (the thread of Qt's application object).
#pragma once

#include "platform_qt_export.h"

class PLATFORM_QT_EXPORT CStallClock {
 public:
  // Starts measuring (once per process; later calls do nothing).
  static void Start();
  // The longest stall since the last call, in microseconds; 0 when none or not started.
  static long long TakeLongestUs();
  // The most CPU time of the UI thread in one round since the last call, in microseconds.
  static long long TakeLongestCpuUs();
  // The round of the event loop under way is left out (a test's own query, whose answer
  // is slow by design).
  static void LeaveOutThisRound();
};
