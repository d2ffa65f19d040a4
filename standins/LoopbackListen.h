// The stand-in servers' listening socket: an acceptor on 127.0.0.1 only, so nothing off the
// machine reaches a simulated server; and what every stand-in does to a connection from
// the machine itself: only a process of the program's own user is served (another local
// user would otherwise log in with the published demo account), and what a stand-in keeps
// of its requests for the state query is a bounded ring. An acceptor short of descriptors
// waits a moment and accepts again rather than stopping for good.
#pragma once

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace loopback_detail {

// The owner of the connecting end, asked of the kernel's socket table by the connection's
// four addresses (sock_diag; SO_PEERCRED knows Unix sockets only).
inline bool AskSocketTable(const sockaddr_in& peer, const sockaddr_in& local, uid_t& uid) {
  const int link = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (link < 0) return false;
  const timeval wait{2, 0};
  setsockopt(link, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof(message);
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  // The connecting end's own socket: its source is the peer, its destination this server.
  message.request.id.idiag_sport = peer.sin_port;
  message.request.id.idiag_dport = local.sin_port;
  message.request.id.idiag_src[0] = peer.sin_addr.s_addr;
  message.request.id.idiag_dst[0] = local.sin_addr.s_addr;
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  bool found = false;
  if (sendto(link, &message, sizeof(message), 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel)) ==
      static_cast<ssize_t>(sizeof(message))) {
    alignas(nlmsghdr) char reply[8192];
    const ssize_t got = recv(link, reply, sizeof(reply), 0);
    // The first message answers: a socket's record, whole within what came.
    const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
    if (got >= static_cast<ssize_t>(sizeof(nlmsghdr)) && header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
        header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)) && header->nlmsg_len <= static_cast<size_t>(got)) {
      uid = reinterpret_cast<const inet_diag_msg*>(NLMSG_DATA(header))->idiag_uid;
      found = true;
    }
  }
  close(link);
  return found;
}

// The same from /proc/net/tcp, where the kernel gives no netlink answer.
inline bool ReadProcTable(const sockaddr_in& peer, const sockaddr_in& local, uid_t& uid) {
  std::ifstream table("/proc/net/tcp");
  char want[64];
  std::snprintf(want, sizeof(want), "%08X:%04X %08X:%04X", static_cast<unsigned>(peer.sin_addr.s_addr),
                static_cast<unsigned>(ntohs(peer.sin_port)), static_cast<unsigned>(local.sin_addr.s_addr),
                static_cast<unsigned>(ntohs(local.sin_port)));
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, from, to, state, queues, timer, retransmits;
    unsigned long owner = 0;
    if (!(fields >> slot >> from >> to >> state >> queues >> timer >> retransmits >> owner)) continue;
    if (from + " " + to != want) continue;
    uid = static_cast<uid_t>(owner);
    return true;
  }
  return false;
}

}  // namespace loopback_detail

// Whether the process at the other end of an accepted loopback connection runs as this
// program's user. False when it does not, or when that cannot be found out.
inline bool IsOwnUserPeer(int fd) {
  sockaddr_in peer{};
  sockaddr_in local{};
  socklen_t size = sizeof(peer);
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET) return false;
  size = sizeof(local);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
  uid_t owner = 0;
  if (!loopback_detail::AskSocketTable(peer, local, owner) && !loopback_detail::ReadProcTable(peer, local, owner)) {
    return false;
  }
  return owner == geteuid();
}

// The latest entries up to a bound, oldest first: what a stand-in keeps of its traffic.
template <class T>
class CRecentRing {
 public:
  explicit CRecentRing(size_t bound = 1024) : m_bound(bound) {}
  void Push(T entry) {
    if (m_entries.size() >= m_bound) m_entries.pop_front();
    m_entries.push_back(std::move(entry));
  }
  std::vector<T> Entries() const { return std::vector<T>(m_entries.begin(), m_entries.end()); }
  size_t Size() const { return m_entries.size(); }

 private:
  size_t m_bound;
  std::deque<T> m_entries;
};

// Whether an accept failed for want of a descriptor, the process's or the system's: the
// connection waits in the listen queue, and once a descriptor is free it can be taken.
inline bool IsDescriptorShortage(int error) { return error == EMFILE || error == ENFILE; }
inline bool IsDescriptorShortage(const boost::system::error_code& error) {
  return error.category() == boost::system::system_category() && IsDescriptorShortage(error.value());
}

// How long an acceptor short of descriptors waits before it accepts again.
inline constexpr std::chrono::milliseconds kAcceptRetryDelay{100};

// An asio acceptor's way through a shortage of descriptors: after one, the accept is made
// again a moment later; any other error (the listener closed as the server stops) ends
// accepting. Pauses() counts the waits, for the tests.
class CAcceptRetry {
 public:
  explicit CAcceptRetry(boost::asio::io_context& io) : m_timer(io) {}
  // True when `error` was a shortage: `accept` then runs after the wait.
  template <class Accept>
  bool After(const boost::system::error_code& error, Accept accept) {
    if (!IsDescriptorShortage(error)) return false;
    ++m_pauses;
    m_timer.expires_after(kAcceptRetryDelay);
    m_timer.async_wait([accept](const boost::system::error_code& cancelled) {
      if (!cancelled) accept();
    });
    return true;
  }
  void Cancel() { m_timer.cancel(); }
  int Pauses() const { return m_pauses.load(); }

 private:
  boost::asio::steady_timer m_timer;
  std::atomic<int> m_pauses{0};
};

// Opens, binds and listens on 127.0.0.1:port (0: a free port the system picks); false, with
// the acceptor closed again, when any step fails.
inline bool ListenOnLoopback(boost::asio::ip::tcp::acceptor& acceptor, uint16_t port) {
  using boost::asio::ip::tcp;
  boost::system::error_code error;
  const tcp::endpoint endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), port);
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(boost::asio::socket_base::max_listen_connections, error);
  if (!error) return true;
  boost::system::error_code ignored;
  acceptor.close(ignored);
  return false;
}

// A stand-in's server thread over its state: `io`, `acceptor`, its `acceptRetry`, the `open`
// connections, `Accept()` to take the next one and `Drop(connection)` to close one, and the
// `thread`.
// Starts taking connections on the thread.
template <class Impl>
void RunLoopbackServer(Impl* impl) {
  impl->io.restart();
  impl->Accept();
  impl->thread = std::thread([impl] { impl->io.run(); });
}

// Closes the listener and every connection on the server's own thread, then waits for it.
template <class Impl>
void StopLoopbackServer(Impl* impl) {
  if (!impl->thread.joinable()) return;
  boost::asio::post(impl->io, [impl] {
    boost::system::error_code ignored;
    impl->acceptor.close(ignored);
    impl->acceptRetry.Cancel();
    const auto open = impl->open;
    for (const auto& connection : open) impl->Drop(connection);
    impl->io.stop();
  });
  impl->thread.join();
}
