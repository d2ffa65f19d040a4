// TCP sockets shaped like MFC's CAsyncSocket and CSocket, for a client that lives on a
// thread with windows (the UI thread).
//
// CAsyncSocket: Create makes a non-blocking IPv4 stream socket and a message-only window
// of the calling thread. A watcher thread of the socket posts the notifications asked for
// with AsyncSelect to that window, and the window calls OnReceive, OnClose and OnConnect
// on the creating thread, as Winsock does. FD_READ is posted once and then waits until
// OnReceive has returned (or AsyncSelect asks again): so a peer that sends two replies in
// one segment gives one notification per read round, and the notification comes again
// while unread bytes remain. A notification whose bytes were read meanwhile is dropped. FD_CLOSE comes once, after the last byte has been
// read, when the peer has closed (or reset) the connection.
//
// CSocket adds blocking calls: Connect, Receive and Send wait for the socket while the
// calling thread's message pump keeps running (PumpMessagesUntil), so the windows of the
// thread, and other sockets' notifications, go on inside them. Each wait has a deadline
// (m_nTimeoutMs); a wait that runs out fails with WSAETIMEDOUT. A socket's own
// notifications are not delivered while one of its blocking calls runs.
//
// TLS: a socket given a TLS client setting before Connect makes the TLS handshake inside
// Connect (OpenSSL, TlsClient.h) and verifies the peer against the trust anchors given (a
// PEM text, a file, or the system's store) and the host name or IP address; Send and
// Receive then go through TLS. A read notification that carries no application data (TLS records of the
// protocol itself) is not passed on.
//
// Threading: every member is called on the creating thread; Close must be called there
// (the destructor does). The errors are errno values, read with WSAGetLastError.
#pragma once

#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/core/TlsClient.h"
#include "platform/core/WinTypes.h"
#include "platform_core_export.h"

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// Notification kinds (Winsock's values).
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

// ShutDown directions.
inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;

// Errors that callers test for, under Winsock's names.
inline constexpr int WSAETIMEDOUT = ETIMEDOUT;
inline constexpr int WSAENOTCONN = ENOTCONN;
inline constexpr int WSAEWOULDBLOCK = EWOULDBLOCK;
inline constexpr int WSAECONNABORTED = ECONNABORTED;  // the TLS handshake or verification failed
inline constexpr int WSAENOTSOCK = ENOTSOCK;          // no socket, or it was closed meanwhile

// The calling thread's last socket error.
PLATFORM_CORE_EXPORT int WSAGetLastError();

// While it lives, a write on the calling thread to a socket whose peer has gone fails with
// EPIPE instead of raising SIGPIPE (which ends the process). For OpenSSL's calls, which send
// without MSG_NOSIGNAL; the signal is held back and a pending one of the scope dropped.
class PLATFORM_CORE_EXPORT CNoSigpipeScope {
 public:
  CNoSigpipeScope();
  ~CNoSigpipeScope();
  CNoSigpipeScope(const CNoSigpipeScope&) = delete;
  CNoSigpipeScope& operator=(const CNoSigpipeScope&) = delete;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};


class PLATFORM_CORE_EXPORT CAsyncSocket {
 public:
  CAsyncSocket();
  virtual ~CAsyncSocket();
  CAsyncSocket(const CAsyncSocket&) = delete;
  CAsyncSocket& operator=(const CAsyncSocket&) = delete;

  SOCKET m_hSocket = INVALID_SOCKET;

  // A TCP socket for IPv4 with the notifications asked for. False (and the error set)
  // when the socket or its window cannot be made, or when it exists already.
  BOOL Create(long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
  // The system's option levels and names (SOL_SOCKET, SO_KEEPALIVE ...).
  BOOL SetSockOpt(int option, const void* value, int length, int level = SOL_SOCKET);
  BOOL GetSockOpt(int option, void* value, int* length, int level = SOL_SOCKET);
  // Asks for these notifications from now on; FD_READ is armed again. (It is armed again
  // as well each time OnReceive returns.)
  BOOL AsyncSelect(long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
  // Without waiting: bytes read, 0 when the peer has closed, SOCKET_ERROR with
  // WSAEWOULDBLOCK when nothing is there.
  virtual int Receive(void* buffer, int length, int flags = 0);
  // Without waiting: bytes written, or SOCKET_ERROR.
  virtual int Send(const void* buffer, int length, int flags = 0);
  BOOL ShutDown(int how = SD_SEND);
  // Stops the watcher, drops the window (posted notifications die with it) and closes
  // the socket; nothing when there is none.
  virtual void Close();
  // Whether the connection was made (and, with TLS, the handshake done) and the socket
  // has not been closed since; a peer's close does not change it.
  bool IsConnected() const;

  // A TLS client setting for the next Connect; empty host: no TLS.
  void SetTlsClient(const SocketTlsClient& tls);

 protected:
  // Called on the creating thread; `error` is 0 or the socket's error.
  virtual void OnReceive(int error);
  virtual void OnSend(int error);
  virtual void OnOutOfBandData(int error);
  virtual void OnAccept(int error);
  virtual void OnConnect(int error);
  virtual void OnClose(int error);

  struct Impl;
  std::unique_ptr<Impl> m_impl;

  friend struct SocketAccess;
};

class PLATFORM_CORE_EXPORT CSocket : public CAsyncSocket {
 public:
  // The longest one blocking call waits, in milliseconds.
  int m_nTimeoutMs = 30000;

  // Connects to an IPv4 literal or a host name (the name is looked up off the thread) and
  // port, then makes the TLS handshake when a TLS setting is given; waits with the pump.
  // False with the error set on failure; the socket stays open and can be closed.
  BOOL Connect(const char16_t* address, UINT port);
  // Waits with the pump until some bytes are there (returns how many), the peer has
  // closed (0), or an error or the deadline (SOCKET_ERROR).
  int Receive(void* buffer, int length, int flags = 0) override;
  // Waits with the pump until every byte is written; the length, or SOCKET_ERROR.
  int Send(const void* buffer, int length, int flags = 0) override;
  // True while one of this socket's blocking calls waits.
  bool IsBlocking() const;
};
