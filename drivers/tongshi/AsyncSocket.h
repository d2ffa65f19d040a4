// The library's asynchronous TCP client sockets. A CSocketThreadManager runs one
// notification thread that watches its sockets (poll) and calls their connect, close and
// receive handlers there; any thread may connect, send, receive and close.
//
// Lifetime: a socket is attached to its manager while it exists. A class derived from
// CTCPSocketAsync calls Detach() in its destructor, so that no handler of the half-
// destroyed object runs; Detach waits for a handler running on another thread. Every
// socket is destroyed before its manager.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CTCPSocketAsync;

class CSocketThreadManager {
 public:
  CSocketThreadManager() = default;
  ~CSocketThreadManager();
  CSocketThreadManager(const CSocketThreadManager&) = delete;
  CSocketThreadManager& operator=(const CSocketThreadManager&) = delete;

  // Starts the notification thread; false when it cannot.
  bool Start();
  // Ends the notification thread (no handler runs afterwards).
  void Stop();

 private:
  friend class CTCPSocketAsync;

  void Attach(CTCPSocketAsync* socket);
  void Detach(CTCPSocketAsync* socket);
  // Makes the notification thread look at its sockets again.
  void Wake();
  void Run();

  std::thread m_thread;
  int m_wakeFd = -1;
  std::atomic<bool> m_stop{false};
  std::mutex m_socketsLock;
  std::vector<CTCPSocketAsync*> m_sockets;
  // Held while a handler runs, so that Detach can wait for it.
  std::recursive_mutex m_dispatchLock;
};

class CTCPSocketAsync {
 public:
  explicit CTCPSocketAsync(CSocketThreadManager& manager);
  virtual ~CTCPSocketAsync();
  CTCPSocketAsync(const CTCPSocketAsync&) = delete;
  CTCPSocketAsync& operator=(const CTCPSocketAsync&) = delete;

  // Makes the system socket; false when it cannot.
  bool Create();
  // Starts connecting to an IPv4 address; the outcome comes to OnSocketConnect. False
  // when the address is not IPv4 text, the socket is busy, or the attempt failed at once.
  bool Connect(const std::string& address, uint16_t port);
  bool IsConnected() const;
  bool IsConnecting() const;
  // Sends every byte; returns the count, or 0 when the socket is not connected or the
  // bytes could not all go out.
  int Send(const void* bytes, size_t size);
  // Takes up to `size` received bytes; 0 when none are there.
  int Receive(void* buffer, size_t size);
  // Closes the connection. No close event follows a close asked for here.
  void Close();
  // Closes and leaves the manager; handlers no longer run once it returns.
  void Detach();

 protected:
  // On the notification thread. `error` is 0 on success, else the system's error code.
  virtual void OnSocketConnect(int error) { (void)error; }
  // The peer ended the connection or it broke; the socket is closed already.
  virtual void OnSocketClose(int error) { (void)error; }
  // Bytes are waiting; a handler that takes none is called again. By default they are
  // read and dropped.
  virtual void OnSocketReceive(int error);

 private:
  friend class CSocketThreadManager;
  enum class State { kIdle, kConnecting, kConnected };
  enum class Event { kNone, kConnect, kClose, kReceive };

  // What the poll result of `fd` means, on the notification thread; closes the socket
  // when the connection failed or ended.
  Event TakeEvent(int fd, uint64_t generation, short revents, int& error);
  bool CreateLocked();
  void CloseLocked();

  CSocketThreadManager& m_manager;
  mutable std::mutex m_lock;
  int m_fd = -1;
  uint64_t m_generation = 0;  // new with every system socket, so stale poll results are ignored
  State m_state = State::kIdle;
  bool m_attached = true;
};
