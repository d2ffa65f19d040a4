// The command-UI update of bars and toolbars when the program has done something, as
// MFC's idle processing runs it after the queue empties: after input, or after a window
// message other than a timer tick or a paint, the registered updates run once the events
// at hand are handled, at most every kSpacingMs. An idle program is never woken for them,
// however many bars it shows: a message within the spacing of the last run leaves its
// run to the thread's next wake-up (at the latest kLongestDeferMs after the last run).
//
// Threading: UI thread only.
#pragma once

#include <functional>

#include "platform_qt_export.h"

class PLATFORM_QT_EXPORT CIdleUpdate {
 public:
  // The spacing of the updates while the program is busy.
  static constexpr int kSpacingMs = 250;
  // How long a message's run may wait for a wake-up that comes anyway.
  static constexpr int kLongestDeferMs = 1000;

  // `update` runs on each idle update until Remove(key).
  static void Add(const void* key, std::function<void()> update);
  static void Remove(const void* key);
  // Something happened: the updates run once, however often this is called before.
  static void Request();
  // The message `message` was handled: a request unless it is a timer tick or a paint.
  static void MessageHandled(unsigned message);
  // The UI thread woke to handle its queue: a run that waits for a wake-up is due.
  static void Woken();
  // True while an update is due (for tests).
  static bool Pending();
};
