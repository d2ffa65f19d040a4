/*
 * Runs non-blocking IPv4 TCP sockets, plain or over TLS, for a thread that lives by window
 * messages. Each open socket has a message-only window and a watcher thread that polls the
 * descriptor and posts to that window, whose procedure calls the handlers on the creating thread.
 * Blocking calls try the operation once, ask the watcher for readiness and run the message pump
 * until it comes or a deadline passes; notifications are held back meanwhile and posted again
 * afterwards. Create comes first, then Connect, and Close must run on the creating thread, which
 * owns the window.
 */
#include "platform/core/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/core/Encoding.h"
#include "platform/core/Messages.h"

namespace {

// Set on failure and left alone by success, so it has a meaning only after a call that failed on
// the same thread.
thread_local int t_lastError = 0;

// The window message the watcher posts: wParam the FD_ kind (0: only a wake-up for a
// blocking wait), lParam the error.
constexpr UINT kSocketNotify = WM_USER + 0x7A1;

int Fail(int error) {
  t_lastError = error;
  return SOCKET_ERROR;
}

BOOL Refuse(int error) {
  t_lastError = error;
  return FALSE;
}

using Clock = std::chrono::steady_clock;

// Rounds up, so that 0.3 ms left gives 1 and not a 0 that would end the wait early. A deadline
// already passed gives 0, never the -1 that PumpMessagesUntil takes as no limit.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

int WSAGetLastError() { return t_lastError; }

struct CNoSigpipeScope::State {
  sigset_t previous;
  bool wasPending = false;
};

// Blocks SIGPIPE for the calling thread only. Plain sends pass MSG_NOSIGNAL, but OpenSSL writes to
// the descriptor without it, so a write to a closed peer could otherwise end the process.
CNoSigpipeScope::CNoSigpipeScope() : m_state(std::make_unique<State>()) {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  m_state->wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe, &m_state->previous);
}

CNoSigpipeScope::~CNoSigpipeScope() {
  // A SIGPIPE raised inside the scope is taken back before the old mask returns, or it would be
  // delivered then. One that was pending before the scope is left for its owner.
  if (!m_state->wasPending) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const timespec now{0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &m_state->previous, nullptr);
}

struct CAsyncSocket::Impl {
  CAsyncSocket* owner = nullptr;
  HWND window = 0;
  int wakeFd = -1;
  std::thread watcher;

  // Shared with the watcher, under the mutex.
  std::mutex mutex;
  long events = 0;
  // One-shot: cleared with each notification and set again by Arm, so unread bytes do not flood
  // the queue with messages.
  bool readArmed = false;
  // Once set, the watcher no longer polls for reads; only Create resets it.
  bool closePosted = false;
  short waitEvents = 0;  // what a blocking call waits for
  bool waitReady = false;
  bool stop = false;

  // The creating thread's alone.
  bool connected = false;
  bool closeDelivered = false;
  int blockingDepth = 0;
  long deferred = 0;  // notifications that came during a blocking call
  SocketTlsClient tls;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;

  // Makes the watcher's poll return so that it reads the shared fields again. The eventfd adds up
  // writes, so several wakes before the watcher runs cost one turn.
  void Wake() const {
    const uint64_t one = 1;
    if (wakeFd >= 0) [[maybe_unused]] const ssize_t written = write(wakeFd, &one, sizeof(one));
  }

  // Asks for the next read notification. Bytes that TLS holds already decrypted are not
  // seen by the watcher: they are announced at once.
  void Arm(long newEvents) {
    bool buffered = false;
    {
      std::lock_guard lock(mutex);
      events = newEvents;
      readArmed = connected && !closePosted;
      // If 400 bytes of a 1000-byte record were read, 600 remain inside OpenSSL and the descriptor
      // may be empty, so poll would stay silent. The notification is posted from here instead, and
      // the watcher stays disarmed so that it does not add a second one.
      if (readArmed && ssl != nullptr && SSL_pending(ssl) > 0) {
        readArmed = false;
        buffered = (events & FD_READ) != 0;
      }
    }
    if (buffered) {
      PostMessage(window, kSocketNotify, FD_READ, 0);
    } else {
      Wake();
    }
  }

  void Watch(SOCKET fd);
  void Notify(long kind, int error);
  bool HasApplicationData(int& closeError);
  void PostDeferred();
};

// The watcher: polls the socket for what is asked and posts one notification per event.
// A peer's close is told apart from data by peeking at one byte.
void CAsyncSocket::Impl::Watch(SOCKET fd) {
  for (;;) {
    short wanted = 0;
    {
      std::lock_guard lock(mutex);
      if (stop) return;
      if (readArmed && !closePosted && (events & (FD_READ | FD_CLOSE)) != 0) wanted |= POLLIN;
      wanted |= waitEvents;
    }
    // A socket nobody waits on stays out of the poll: a hung-up socket would wake it at once.
    pollfd fds[2] = {{wanted != 0 ? fd : -1, wanted, 0}, {wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((fds[1].revents & POLLIN) != 0) {
      uint64_t count;
      [[maybe_unused]] const ssize_t got = read(wakeFd, &count, sizeof(count));
    }
    const short happened = fds[0].revents;
    if (happened == 0) continue;
    std::lock_guard lock(mutex);
    if (stop) return;
    // Cleared on the first hit, because a writable socket would otherwise make poll return on
    // every turn. Errors and hang-ups count as ready too: the retried call then reports them.
    if (waitEvents != 0 && (happened & (waitEvents | POLLERR | POLLHUP)) != 0) {
      waitEvents = 0;
      waitReady = true;
      PostMessage(window, kSocketNotify, 0, 0);
    }
    // Tested again, since Arm may have changed the state while poll ran without the lock. A peek
    // of 0 bytes is an orderly close; EAGAIN or EINTR leaves the read armed; any other error is
    // passed on with FD_CLOSE.
    if (readArmed && !closePosted && (happened & (POLLIN | POLLERR | POLLHUP)) != 0) {
      char byte;
      const ssize_t peeked = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (peeked > 0) {
        readArmed = false;
        if ((events & FD_READ) != 0) PostMessage(window, kSocketNotify, FD_READ, 0);
      } else if (peeked == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        const int error = peeked == 0 ? 0 : errno;
        readArmed = false;
        closePosted = true;
        if ((events & FD_CLOSE) != 0) PostMessage(window, kSocketNotify, FD_CLOSE, error);
      }
    }
  }
}

// Whether a read now finds application bytes; false with closeError set (>= 0) when the
// peer has closed, false with -1 when there is nothing yet.
bool CAsyncSocket::Impl::HasApplicationData(int& closeError) {
  closeError = -1;
  const SOCKET fd = owner->m_hSocket;
  if (ssl == nullptr) {
    char byte;
    const ssize_t peeked = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked > 0) return true;
    if (peeked == 0) closeError = 0;
    if (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) closeError = errno;
    return false;
  }
  if (SSL_pending(ssl) > 0) return true;
  char byte;
  const CNoSigpipeScope noSigpipe;
  // SSL_peek works through waiting records but leaves application bytes for the reader. A session
  // ticket after the handshake, for instance, makes the descriptor readable yet gives
  // SSL_ERROR_WANT_READ here, so the answer is false with -1 and Notify arms again without calling
  // OnReceive.
  const int peeked = SSL_peek(ssl, &byte, 1);
  if (peeked > 0) return true;
  const int reason = SSL_get_error(ssl, peeked);
  // OpenSSL's error queue is per thread; a leftover entry would make the next SSL_get_error
  // misjudge its call.
  ERR_clear_error();
  if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) return false;
  closeError = reason == SSL_ERROR_ZERO_RETURN ? 0 : ECONNABORTED;
  return false;
}

// Runs on the creating thread, called by the window procedure. During a blocking call it only
// records the kind as a bit, so repeats merge and OnReceive cannot take bytes that the blocking
// call is waiting for.
void CAsyncSocket::Impl::Notify(long kind, int error) {
  if (blockingDepth > 0) {
    deferred |= kind;
    return;
  }
  if (kind == FD_READ) {
    int closeError = -1;
    if (!HasApplicationData(closeError)) {
      if (closeError < 0) {
        Arm(events);  // nothing for the reader (read meanwhile, or TLS records only)
        return;
      }
      // A TLS close notice arrives as ordinary bytes, which the watcher can only report as
      // FD_READ; here it becomes a close.
      kind = FD_CLOSE;
      error = closeError;
    }
  }
  if (kind == FD_READ) {
    owner->OnReceive(error);
    // Armed only after the handler, which may have closed the socket. If 100 bytes came and it
    // read 40, the descriptor is still readable and another FD_READ follows for the other 60.
    if (owner->m_hSocket != INVALID_SOCKET) Arm(events);
  } else if (kind == FD_CLOSE) {
    // A close can be found through FD_READ as well as by the watcher, so this holds OnClose to one
    // call per Create.
    if (closeDelivered) return;
    closeDelivered = true;
    owner->OnClose(error);
  }
}

// Only the outermost blocking call posts: at depth 2 the inner one leaves the bits alone. FD_READ
// goes first, so remaining data is offered before the close. Notify looks at the socket again, so
// an FD_READ whose bytes the blocking call has already taken does not reach OnReceive.
void CAsyncSocket::Impl::PostDeferred() {
  if (blockingDepth > 0 || deferred == 0) return;
  for (const long kind : {FD_READ, FD_CLOSE}) {
    if ((deferred & kind) != 0) PostMessage(window, kSocketNotify, static_cast<WPARAM>(kind), 0);
  }
  deferred = 0;
}

// The blocking calls' view of the socket, shared by CSocket's members.
struct SocketAccess {
  // Waits with the pump until the socket is ready for `what`, it is closed, or the
  // deadline passes; false with the error set otherwise.
  static bool WaitFor(CAsyncSocket& socket, short what, Clock::time_point deadline) {
    // Close keeps the Impl, so this reference holds even when a handler run by the pump closes the
    // socket.
    CAsyncSocket::Impl& impl = *socket.m_impl;
    {
      std::lock_guard lock(impl.mutex);
      impl.waitEvents = what;
      impl.waitReady = false;
    }
    impl.Wake();
    ++impl.blockingDepth;
    const bool ready = PumpMessagesUntil(
        [&] {
          if (socket.m_hSocket == INVALID_SOCKET) return true;
          std::lock_guard lock(impl.mutex);
          return impl.waitReady;
        },
        MillisecondsLeft(deadline));
    --impl.blockingDepth;
    if (socket.m_hSocket == INVALID_SOCKET) {
      t_lastError = WSAENOTSOCK;
      return false;
    }
    {
      // After a timeout the request is still set; without this the watcher would go on polling for
      // it.
      std::lock_guard lock(impl.mutex);
      impl.waitEvents = 0;
    }
    impl.PostDeferred();
    if (!ready) t_lastError = WSAETIMEDOUT;
    return ready;
  }

  // One read or write without waiting; -1 with `want` set to what to wait for, -2 on an
  // error (set), else the count (0: the peer closed).
  static int ReadOnce(CAsyncSocket& socket, void* buffer, int length, short& want) {
    CAsyncSocket::Impl& impl = *socket.m_impl;
    if (impl.ssl == nullptr) {
      const ssize_t got = recv(socket.m_hSocket, buffer, static_cast<size_t>(length), MSG_DONTWAIT);
      if (got >= 0) return static_cast<int>(got);
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        want = POLLIN;
        return -1;
      }
      t_lastError = errno;
      return -2;
    }
    const CNoSigpipeScope noSigpipe;
    const int got = SSL_read(impl.ssl, buffer, length);
    if (got > 0) return got;
    return TlsOutcome(impl.ssl, got, want, true);
  }

  static int WriteOnce(CAsyncSocket& socket, const void* buffer, int length, short& want) {
    CAsyncSocket::Impl& impl = *socket.m_impl;
    if (impl.ssl == nullptr) {
      const ssize_t put = send(socket.m_hSocket, buffer, static_cast<size_t>(length), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (put >= 0) return static_cast<int>(put);
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        want = POLLOUT;
        return -1;
      }
      t_lastError = errno;
      return -2;
    }
    const CNoSigpipeScope noSigpipe;
    const int put = SSL_write(impl.ssl, buffer, length);
    if (put > 0) return put;
    return TlsOutcome(impl.ssl, put, want, false);
  }

  // Turns a failed OpenSSL call into the codes of ReadOnce. `want` may be the other direction: a
  // write can need POLLIN first when TLS has records of its own to read. A close notice is an end
  // (0) for a read only; any other caller gets an error.
  static int TlsOutcome(SSL* ssl, int result, short& want, bool reading) {
    const int reason = SSL_get_error(ssl, result);
    ERR_clear_error();
    if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) {
      want = reason == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
      return -1;
    }
    if (reading && reason == SSL_ERROR_ZERO_RETURN) return 0;
    t_lastError = reason == SSL_ERROR_SYSCALL && errno != 0 ? errno : ECONNABORTED;
    return -2;
  }

  // On failure ctx and ssl stay in the Impl, and Close frees them.
  static bool Handshake(CAsyncSocket& socket, Clock::time_point deadline) {
    CAsyncSocket::Impl& impl = *socket.m_impl;
    impl.ctx = NewTlsClientContext(impl.tls);
    if (impl.ctx == nullptr) return FailTls();
    impl.ssl = SSL_new(impl.ctx);
    if (impl.ssl == nullptr || SSL_set_fd(impl.ssl, socket.m_hSocket) != 1) return FailTls();
    if (!SetTlsPeerName(impl.ssl, impl.tls.host)) return FailTls();
    for (;;) {
      int result = 0;
      {
        const CNoSigpipeScope noSigpipe;
        result = SSL_connect(impl.ssl);
      }
      if (result == 1) return true;
      short want = 0;
      if (TlsOutcome(impl.ssl, result, want, false) == -2) {
        t_lastError = WSAECONNABORTED;
        return false;
      }
      if (!WaitFor(socket, want, deadline)) return false;
    }
  }

  static bool FailTls() {
    ERR_clear_error();
    t_lastError = WSAECONNABORTED;
    return false;
  }

  // The IPv4 address of a literal or a host name; the name is looked up on a thread of its
  // own while the pump runs, so a slow resolver holds nobody up.
  static bool Resolve(CAsyncSocket& socket, const std::string& host, in_addr& address, Clock::time_point deadline) {
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
    struct Lookup {
      std::mutex mutex;
      bool done = false;
      bool found = false;
      in_addr address{};
    };
    // Shared with the detached thread, which may outlive this call: after a timeout getaddrinfo
    // still runs and later writes its answer here, never into `address`. The thread holds copies
    // of the host and the window handle, not the socket.
    auto lookup = std::make_shared<Lookup>();
    const HWND window = socket.m_impl->window;
    std::thread([lookup, host, window] {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* result = nullptr;
      const bool found = getaddrinfo(host.c_str(), nullptr, &hints, &result) == 0 && result != nullptr;
      std::lock_guard lock(lookup->mutex);
      if (found) lookup->address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
      if (result != nullptr) freeaddrinfo(result);
      lookup->found = found;
      lookup->done = true;
      PostMessage(window, kSocketNotify, 0, 0);  // wakes the pump
    }).detach();
    ++socket.m_impl->blockingDepth;
    PumpMessagesUntil(
        [&] {
          std::lock_guard lock(lookup->mutex);
          return lookup->done || socket.m_hSocket == INVALID_SOCKET;
        },
        MillisecondsLeft(deadline));
    --socket.m_impl->blockingDepth;
    std::lock_guard lock(lookup->mutex);
    if (!lookup->done) {
      t_lastError = WSAETIMEDOUT;
      return false;
    }
    if (!lookup->found) {
      t_lastError = EHOSTUNREACH;
      return false;
    }
    address = lookup->address;
    return true;
  }
};

CAsyncSocket::CAsyncSocket() : m_impl(std::make_unique<Impl>()) { m_impl->owner = this; }

CAsyncSocket::~CAsyncSocket() { CAsyncSocket::Close(); }

BOOL CAsyncSocket::Create(long events) {
  if (m_hSocket != INVALID_SOCKET) return Refuse(EISCONN);
  const SOCKET fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Refuse(errno);
  const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  Impl* impl = m_impl.get();
  const HWND window = wakeFd < 0 ? 0 : CreateCoreWindow(
                                          [impl](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                                            // WM_CREATE comes before impl->window is set, and
                                            // wParam 0 is the wake-up of a waiting call; neither
                                            // reaches Notify.
                                            if (message == kSocketNotify && hwnd == impl->window && wParam != 0) {
                                              impl->Notify(static_cast<long>(wParam), static_cast<int>(lParam));
                                            }
                                            return 0;
                                          },
                                          HWND_MESSAGE);
  if (window == 0) {
    const int error = wakeFd < 0 ? errno : ENOMEM;
    if (wakeFd >= 0) close(wakeFd);
    close(fd);
    return Refuse(error);
  }
  m_hSocket = fd;
  impl->window = window;
  impl->wakeFd = wakeFd;
  impl->events = events;
  impl->readArmed = false;  // armed once connected
  impl->closePosted = false;
  impl->stop = false;
  impl->connected = false;
  impl->closeDelivered = false;
  impl->deferred = 0;
  // Started last, when the fields it reads are set. It gets its own copy of the descriptor and so
  // does not touch m_hSocket, which belongs to the creating thread.
  impl->watcher = std::thread([impl, fd] { impl->Watch(fd); });
  return TRUE;
}

BOOL CAsyncSocket::SetSockOpt(int option, const void* value, int length, int level) {
  if (m_hSocket == INVALID_SOCKET) return Refuse(WSAENOTSOCK);
  if (setsockopt(m_hSocket, level, option, value, static_cast<socklen_t>(length)) != 0) return Refuse(errno);
  return TRUE;
}

BOOL CAsyncSocket::GetSockOpt(int option, void* value, int* length, int level) {
  if (m_hSocket == INVALID_SOCKET || length == nullptr) return Refuse(WSAENOTSOCK);
  socklen_t size = static_cast<socklen_t>(*length);
  if (getsockopt(m_hSocket, level, option, value, &size) != 0) return Refuse(errno);
  *length = static_cast<int>(size);
  return TRUE;
}

BOOL CAsyncSocket::AsyncSelect(long events) {
  if (m_hSocket == INVALID_SOCKET) return Refuse(WSAENOTSOCK);
  m_impl->Arm(events);
  return TRUE;
}

// Tries once and ignores the flags argument. 0 means that the peer closed, or that length was not
// positive.
int CAsyncSocket::Receive(void* buffer, int length, int) {
  if (m_hSocket == INVALID_SOCKET) return Fail(WSAENOTSOCK);
  if (length <= 0) return 0;
  short want = 0;
  const int got = SocketAccess::ReadOnce(*this, buffer, length, want);
  if (got == -1) return Fail(WSAEWOULDBLOCK);
  return got < 0 ? SOCKET_ERROR : got;
}

int CAsyncSocket::Send(const void* buffer, int length, int) {
  if (m_hSocket == INVALID_SOCKET) return Fail(WSAENOTSOCK);
  if (length <= 0) return 0;
  short want = 0;
  const int put = SocketAccess::WriteOnce(*this, buffer, length, want);
  if (put == -1) return Fail(WSAEWOULDBLOCK);
  return put < 0 ? SOCKET_ERROR : put;
}

BOOL CAsyncSocket::ShutDown(int how) {
  if (m_hSocket == INVALID_SOCKET) return Refuse(WSAENOTSOCK);
  // The close notice has to go out while the sending side is still open, so before shutdown.
  if (m_impl->ssl != nullptr && how != SD_RECEIVE) {
    const CNoSigpipeScope noSigpipe;
    SSL_shutdown(m_impl->ssl);  // the close notice; nothing waits for the peer's
    ERR_clear_error();
  }
  const int direction = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
  if (shutdown(m_hSocket, direction) != 0) return Refuse(errno);
  return TRUE;
}

// The watcher is joined first because it polls the descriptor and posts to the window; a
// descriptor closed under it could be reused by another open. Notifications still queued die with
// the window. OnClose is not called, and a second Close returns at once.
void CAsyncSocket::Close() {
  if (m_hSocket == INVALID_SOCKET) return;
  Impl& impl = *m_impl;
  {
    std::lock_guard lock(impl.mutex);
    impl.stop = true;
  }
  impl.Wake();
  if (impl.watcher.joinable()) impl.watcher.join();
  DestroyWindow(impl.window);
  impl.window = 0;
  if (impl.ssl != nullptr) SSL_free(impl.ssl);
  if (impl.ctx != nullptr) SSL_CTX_free(impl.ctx);
  impl.ssl = nullptr;
  impl.ctx = nullptr;
  close(impl.wakeFd);
  impl.wakeFd = -1;
  close(m_hSocket);
  m_hSocket = INVALID_SOCKET;
  impl.connected = false;
  impl.deferred = 0;
}

// Stays true after the peer has closed, until Close is called on this side.
bool CAsyncSocket::IsConnected() const { return m_hSocket != INVALID_SOCKET && m_impl->connected; }

void CAsyncSocket::SetTlsClient(const SocketTlsClient& tls) { m_impl->tls = tls; }

void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}

// One deadline covers lookup, connection and handshake: with a timeout of 10000 ms, a lookup that
// takes 4000 leaves 6000 for the rest.
BOOL CSocket::Connect(const char16_t* address, UINT port) {
  if (m_hSocket == INVALID_SOCKET) return Refuse(WSAENOTSOCK);
  if (address == nullptr || port == 0 || port > 65535) return Refuse(EINVAL);
  const auto deadline = Clock::now() + std::chrono::milliseconds(m_nTimeoutMs);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  if (!SocketAccess::Resolve(*this, Utf16ToUtf8(address), peer.sin_addr, deadline)) return FALSE;
  if (m_hSocket == INVALID_SOCKET) return Refuse(WSAENOTSOCK);
  if (connect(m_hSocket, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
    if (errno != EINPROGRESS) return Refuse(errno);
    if (!SocketAccess::WaitFor(*this, POLLOUT, deadline)) return FALSE;
    // POLLOUT only says that the attempt has ended; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t size = sizeof(error);
    if (getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    if (error != 0) return Refuse(error);
  }
  if (!m_impl->tls.host.empty() && !SocketAccess::Handshake(*this, deadline)) return FALSE;
  if (m_hSocket == INVALID_SOCKET) return Refuse(WSAENOTSOCK);
  // Set after the handshake, so the watcher does not announce handshake bytes as data to read.
  m_impl->connected = true;
  m_impl->Arm(m_impl->events);
  return TRUE;
}

// Returns as soon as some bytes are there, not when the buffer is full. The deadline is fixed
// once, so repeated waits do not extend it.
int CSocket::Receive(void* buffer, int length, int) {
  if (m_hSocket == INVALID_SOCKET) return Fail(WSAENOTSOCK);
  if (length <= 0) return 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(m_nTimeoutMs);
  for (;;) {
    short want = 0;
    const int got = SocketAccess::ReadOnce(*this, buffer, length, want);
    if (got >= 0) return got;
    if (got == -2) return SOCKET_ERROR;
    if (!SocketAccess::WaitFor(*this, want, deadline)) return SOCKET_ERROR;
  }
}

// Sends everything or fails: 1000 bytes taken as 600 and 400 return 1000, while a timeout after
// the 600 returns SOCKET_ERROR with no count of what went out.
int CSocket::Send(const void* buffer, int length, int) {
  if (m_hSocket == INVALID_SOCKET) return Fail(WSAENOTSOCK);
  if (length <= 0) return 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(m_nTimeoutMs);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  int sent = 0;
  while (sent < length) {
    short want = 0;
    const int put = SocketAccess::WriteOnce(*this, bytes + sent, length - sent, want);
    if (put > 0) {
      sent += put;
      continue;
    }
    if (put == -2 || put == 0) return put == 0 ? Fail(ECONNRESET) : SOCKET_ERROR;
    // `sent` has not moved, so the retry passes the same pointer and length, as OpenSSL expects
    // for an unfinished write.
    if (!SocketAccess::WaitFor(*this, want, deadline)) return SOCKET_ERROR;
  }
  return sent;
}

bool CSocket::IsBlocking() const { return m_impl->blockingDepth > 0; }
