// Inside the layer only: drains the UI thread's core queue from Qt's event loop.
//
// The core calls the wake handler from any thread whenever something arrives for the UI
// thread's queue; the handler posts one Qt event (coalesced), and the drain runs on the
// UI thread inside whatever Qt loop is running, nested modal loops included. Timers are
// armed from NextTimerDueMs after each drain. Before each dispatch another drain is asked
// for, so a handler that runs a nested loop keeps the queue moving.
//
// Each drain is a bounded slice (kDrainSliceMessages messages or kDrainSliceMs, whichever
// comes first): a quote stream posting faster than its handlers run must not starve
// painting and input. When the slice is spent with messages left, the rest waits for a
// zero-time Qt timer, which Qt's loop serves only after the window-system events and
// the paint requests that came meanwhile.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/Messages.h"

namespace qtlayer {

inline constexpr int kDrainSliceMessages = 256;
inline constexpr int kDrainSliceMs = 8;

class QueuePump : public QObject {
 public:
  // `preTranslate` sees each message first; true keeps it from its window.
  explicit QueuePump(std::function<bool(MSG*)> preTranslate);
  ~QueuePump() override;

  // One bounded slice; returns whether messages may be left for the next one.
  bool Drain();
  // While Run's Qt loop is running, WM_QUIT ends it with its code. Set only from inside
  // that loop's reach: Qt's exit before its loop starts would end every later loop.
  void SetRunning(bool running) { m_running = running; }
  void ForgetQuit() { m_quitTaken = false; }
  bool QuitTaken() const { return m_quitTaken; }
  int QuitCode() const { return m_quitCode; }

 protected:
  bool event(QEvent* event) override;

 private:
  struct Shared {
    std::mutex mutex;           // held while posting, so that the pump stays
    QueuePump* pump = nullptr;  // null once the pump is gone
    // A drain event is on its way. Atomic, so that the UI thread taking the event never
    // waits for the poster's lock (it would sleep and wake once more for every arrival).
    std::atomic<bool> posted{false};
  };
  void RequestDrain();
  void ArmTimer();

  std::shared_ptr<Shared> m_shared;
  std::function<bool(MSG*)> m_preTranslate;
  QTimer m_timer;
  QTimer m_continue;  // the next slice, after Qt's own events
  MessagePump m_previousPump;
  int m_depth = 0;    // drains on the stack (a handler may run a nested loop)
  bool m_running = false;
  bool m_quitTaken = false;
  int m_quitCode = 0;
};

}  // namespace qtlayer
