/*
 * Runs TCP client sockets on one notification thread. Run rebuilds its poll list from the attached
 * sockets on each round, asks TakeEvent what a result means, and calls the matching handler with
 * the socket's own lock released, so that handlers may send, receive, close or detach. Connect,
 * Close and Detach end with Wake, because a poll already under way still watches the old set.
 * Locks are taken in the order m_dispatchLock, m_socketsLock, then a socket's m_lock; the reverse
 * order can deadlock.
 */
#include "drivers/tongshi/AsyncSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <tuple>

namespace {

// How long a send waits for room in the socket's buffer before it gives up.
constexpr int kSendWaitMs = 1000;

}  // namespace

CSocketThreadManager::~CSocketThreadManager() { Stop(); }

bool CSocketThreadManager::Start() {
  if (m_thread.joinable()) return true;
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_wakeFd < 0) return false;
  m_stop = false;
  try {
    m_thread = std::thread(&CSocketThreadManager::Run, this);
  } catch (const std::system_error&) {
    close(m_wakeFd);
    m_wakeFd = -1;
    return false;
  }
  return true;
}

// The thread is joined before the descriptor is closed, since Run still polls and reads it. A
// second Stop finds no thread and m_wakeFd at -1 and does nothing.
void CSocketThreadManager::Stop() {
  if (m_thread.joinable()) {
    m_stop = true;
    Wake();
    m_thread.join();
  }
  if (m_wakeFd >= 0) {
    close(m_wakeFd);
    m_wakeFd = -1;
  }
}

void CSocketThreadManager::Attach(CTCPSocketAsync* socket) {
  std::lock_guard lock(m_socketsLock);
  m_sockets.push_back(socket);
}

void CSocketThreadManager::Detach(CTCPSocketAsync* socket) {
  // The mutex is recursive, so a handler may detach its own socket on the notification thread
  // without blocking on itself.
  std::lock_guard dispatch(m_dispatchLock);
  std::lock_guard lock(m_socketsLock);
  std::erase(m_sockets, socket);
}

void CSocketThreadManager::Wake() {
  if (m_wakeFd < 0) return;
  // An eventfd adds up what is written, so several wakes before the next read count as one. A
  // write refused because the counter is full loses nothing: the descriptor is readable anyway.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof(one));
}

void CSocketThreadManager::Run() {
  std::vector<pollfd> fds;
  std::vector<std::tuple<CTCPSocketAsync*, uint64_t>> owners;
  while (!m_stop) {
    fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
    owners.assign(1, {nullptr, 0});
    {
      std::lock_guard lock(m_socketsLock);
      for (CTCPSocketAsync* socket : m_sockets) {
        std::lock_guard socketLock(socket->m_lock);
        // An idle socket is not watched: poll reports an unconnected socket as hung up.
        if (socket->m_fd < 0 || socket->m_state == CTCPSocketAsync::State::kIdle) continue;
        const short events = socket->m_state == CTCPSocketAsync::State::kConnecting ? POLLOUT : POLLIN;
        fds.push_back(pollfd{socket->m_fd, events, 0});
        owners.emplace_back(socket, socket->m_generation);
      }
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR
    // Reading sets the counter back to zero; left unread, it would make the next poll return at
    // once.
    if (fds[0].revents != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(m_wakeFd, &count, sizeof(count));
    }
    for (size_t i = 1; i < fds.size() && !m_stop; ++i) {
      if (fds[i].revents == 0) continue;
      auto [socket, generation] = owners[i];
      // The socket may have been detached, even destroyed, since the list was built, so its
      // pointer is only compared until it is found in m_sockets. Holding this lock until the
      // handler returns keeps it valid.
      std::lock_guard dispatch(m_dispatchLock);
      {
        std::lock_guard lock(m_socketsLock);
        if (std::find(m_sockets.begin(), m_sockets.end(), socket) == m_sockets.end()) continue;
      }
      int error = 0;
      switch (socket->TakeEvent(fds[i].fd, generation, fds[i].revents, error)) {
        case CTCPSocketAsync::Event::kConnect:
          socket->OnSocketConnect(error);
          break;
        case CTCPSocketAsync::Event::kClose:
          socket->OnSocketClose(error);
          break;
        case CTCPSocketAsync::Event::kReceive:
          socket->OnSocketReceive(0);
          break;
        case CTCPSocketAsync::Event::kNone:
          break;
      }
    }
  }
}

CTCPSocketAsync::CTCPSocketAsync(CSocketThreadManager& manager) : m_manager(manager) { m_manager.Attach(this); }

CTCPSocketAsync::~CTCPSocketAsync() { Detach(); }

bool CTCPSocketAsync::Create() {
  std::lock_guard lock(m_lock);
  return CreateLocked();
}

bool CTCPSocketAsync::CreateLocked() {
  // Numbers are unique in the process, so that a poll result can never be taken for a
  // later socket that got the same descriptor.
  static std::atomic<uint64_t> s_generation{0};
  if (m_fd >= 0) return true;
  m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_fd < 0) return false;
  m_generation = ++s_generation;
  m_state = State::kIdle;
  return true;
}

bool CTCPSocketAsync::Connect(const std::string& address, uint16_t port) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) return false;
  {
    std::lock_guard lock(m_lock);
    // An idle socket whose descriptor was closed gets a new one here, so a caller can connect
    // again without calling Create.
    if (!m_attached || m_state != State::kIdle || !CreateLocked()) return false;
    if (connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0 && errno != EINPROGRESS) {
      CloseLocked();
      return false;
    }
    // Also a connection made at once is reported through the poll, as every other.
    m_state = State::kConnecting;
  }
  m_manager.Wake();
  return true;
}

bool CTCPSocketAsync::IsConnected() const {
  std::lock_guard lock(m_lock);
  return m_state == State::kConnected;
}

bool CTCPSocketAsync::IsConnecting() const {
  std::lock_guard lock(m_lock);
  return m_state == State::kConnecting;
}

// The lock is held for the whole send, so the bytes of two senders never mix, and Close has to
// wait. The time limit applies to each wait for room, not to the whole call. A result of 0 may
// follow a partial send, with the start of the message already out.
int CTCPSocketAsync::Send(const void* bytes, size_t size) {
  std::lock_guard lock(m_lock);
  if (m_state != State::kConnected) return 0;
  const auto* data = static_cast<const uint8_t*>(bytes);
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(m_fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{m_fd, POLLOUT, 0};
      if (poll(&room, 1, kSendWaitMs) <= 0) return 0;
    } else {
      return 0;
    }
  }
  return static_cast<int>(size);
}

int CTCPSocketAsync::Receive(void* buffer, size_t size) {
  std::lock_guard lock(m_lock);
  if (m_state != State::kConnected || size == 0) return 0;
  const ssize_t n = recv(m_fd, buffer, size, MSG_DONTWAIT);
  return n > 0 ? static_cast<int>(n) : 0;
}

void CTCPSocketAsync::Close() {
  {
    std::lock_guard lock(m_lock);
    CloseLocked();
  }
  m_manager.Wake();
}

void CTCPSocketAsync::Detach() {
  {
    std::lock_guard lock(m_lock);
    if (!m_attached) return;
  }
  // This comes first and without m_lock: a running handler may need that lock to finish, and Run
  // takes it while holding m_socketsLock.
  m_manager.Detach(this);
  {
    std::lock_guard lock(m_lock);
    CloseLocked();
    m_attached = false;
  }
  m_manager.Wake();
}

void CTCPSocketAsync::OnSocketReceive(int) {
  // Bytes nobody reads are dropped, or the notification thread would be called for them
  // without end.
  uint8_t sink[4096];
  while (Receive(sink, sizeof(sink)) > 0) {
  }
}

CTCPSocketAsync::Event CTCPSocketAsync::TakeEvent(int fd, uint64_t generation, short revents, int& error) {
  std::lock_guard lock(m_lock);
  if (m_fd != fd || m_generation != generation) return Event::kNone;
  if (m_state == State::kConnecting) {
    if ((revents & (POLLOUT | POLLERR | POLLHUP)) == 0) return Event::kNone;
    int status = 0;
    socklen_t length = sizeof(status);
    // SO_ERROR holds the outcome of a non-blocking connect; being writable does not mean success.
    // A hang-up without an error code becomes ECONNREFUSED, because 0 tells the handler that it
    // worked.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length) != 0) status = errno;
    if (status == 0 && (revents & POLLHUP) != 0) status = ECONNREFUSED;
    if (status == 0) {
      m_state = State::kConnected;
    } else {
      error = status;
      CloseLocked();
    }
    return Event::kConnect;
  }
  if (m_state == State::kConnected) {
    uint8_t next = 0;
    // Peeking at one byte tells data from an end without taking anything. Bytes that came before
    // the peer's end are delivered first; once they are read, recv returns 0 and the socket closes
    // with error 0.
    const ssize_t n = recv(fd, &next, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return Event::kReceive;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Event::kNone;
    // errno is saved before CloseLocked, whose close call may change it.
    error = n == 0 ? 0 : errno;
    CloseLocked();
    return Event::kClose;
  }
  return Event::kNone;
}

void CTCPSocketAsync::CloseLocked() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_state = State::kIdle;
}
