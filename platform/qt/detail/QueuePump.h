// Inside the layer only: drains the UI thread's core queue from Qt's event loop.
//
// The core calls the wake handler from any thread whenever something arrives for the UI
// thread's queue; the handler posts one Qt event (coalesced), and the drain runs on the
// UI thread inside whatever Qt loop is running, nested modal loops included. Timers are
// armed from NextTimerDueMs after each drain. Before each dispatch another drain is asked
// for, so a handler that runs a nested loop keeps the queue moving.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/WinTypes.h"

namespace qtlayer {

class QueuePump : public QObject {
 public:
  // `preTranslate` sees each message first; true keeps it from its window.
  explicit QueuePump(std::function<bool(MSG*)> preTranslate);
  ~QueuePump() override;

  void Drain();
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
    std::mutex mutex;
    QueuePump* pump = nullptr;  // null once the pump is gone
    bool posted = false;
  };
  void RequestDrain();
  void ArmTimer();

  std::shared_ptr<Shared> m_shared;
  std::function<bool(MSG*)> m_preTranslate;
  QTimer m_timer;
  bool m_running = false;
  bool m_quitTaken = false;
  int m_quitCode = 0;
};

}  // namespace qtlayer
