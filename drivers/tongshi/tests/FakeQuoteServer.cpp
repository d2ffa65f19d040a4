/*
 * Serves both ports from one background thread while a test drives it from its own. Run polls the
 * wake descriptor, the listening sockets and the open connections. Bytes from quote connections
 * gather in Connection::received, and TakeRequests cuts them into requests, records them, and
 * answers through the handler or Standard, or parks them in m_held. Holding, listening and
 * stopping are set under m_lock and followed by a write to the wake descriptor, so that a sleeping
 * poll returns. While the thread runs, only it changes m_connections, and does so under the lock,
 * so it may look things up there unlocked.
 */
#include "drivers/tongshi/tests/FakeQuoteServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/Coding.h"

namespace vt::test {

namespace {

// Binds to port 0, as the zeroed address leaves it, so the system picks a free port and
// getsockname tells which. Connection attempts are refused until listen is called on the socket.
int BoundSocket(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("bind");
  }
  port = ntohs(address.sin_port);
  return fd;
}

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  const size_t at = out.size();
  out.resize(at + 2);
  EncodeFixed16(&out[at], value);
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  const size_t at = out.size();
  out.resize(at + 4);
  EncodeFixed32(&out[at], value);
}

}  // namespace

CFakeQuoteServer::CFakeQuoteServer(uint16_t count0, uint16_t count1, bool listening)
    : m_count{count0, count1}, m_listening(listening) {
  m_linkListen = BoundSocket(m_linkPort);
  m_quoteListen = BoundSocket(m_quotePort);
  if (listening) {
    listen(m_linkListen, 8);
    listen(m_quoteListen, 8);
  }
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The thread starts last: Run needs the sockets and the wake descriptor at once, and m_lock,
  // declared after m_thread, must already be constructed.
  m_thread = std::thread(&CFakeQuoteServer::Run, this);
}

// Joins the thread before closing anything, so no descriptor goes away while Run still polls it. A
// handler or afterSegment callback that is still waiting holds up the join.
CFakeQuoteServer::~CFakeQuoteServer() {
  {
    std::lock_guard lock(m_lock);
    m_stop = true;
  }
  Wake();
  m_thread.join();
  for (const auto& [fd, connection] : m_connections) close(fd);
  close(m_linkListen);
  close(m_quoteListen);
  close(m_wakeFd);
}

void CFakeQuoteServer::SetHandler(Handler handler) {
  std::lock_guard lock(m_lock);
  m_handler = std::move(handler);
}

void CFakeQuoteServer::HoldAnswers(bool hold) {
  {
    std::lock_guard lock(m_lock);
    m_hold = hold;
  }
  // Run sleeps in poll without a timeout and looks at m_held only after it returns, so without the
  // wake a release would wait for other traffic.
  Wake();
}

void CFakeQuoteServer::Listen() {
  {
    std::lock_guard lock(m_lock);
    listen(m_linkListen, 8);
    listen(m_quoteListen, 8);
    m_listening = true;
  }
  Wake();
}

void CFakeQuoteServer::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof(one));
}

// Six characters for any 16-bit index, which keeps list records at a fixed width: index 7 gives
// 600007 in market 0 and 000007 otherwise.
std::string CFakeQuoteServer::CodeOf(uint16_t market, uint16_t index) {
  char code[16];
  std::snprintf(code, sizeof(code), "%c%05u", market == 0 ? '6' : '0', static_cast<unsigned>(index));
  return code;
}

std::string CFakeQuoteServer::NameOf(uint16_t index) { return "N" + std::to_string(index); }

std::string CFakeQuoteServer::WireNameOf(uint16_t index) {
  // Every blank the client trims, in turn.
  static const char kBlanks[] = " \t\r\n \t\r\n";
  std::string name = NameOf(index);
  // The index picks the first blank, so the padding varies: index 7 gives N7, then newline, space,
  // tab, return, newline, space. Even N65535 gets two blanks.
  for (size_t i = 0; name.size() < 8; ++i) name += kBlanks[(index + i) % 8];
  return name;
}

// Puts a 16-byte header before the body. It holds the size as sent and the plain size, equal for a
// plain reply, in 16 bits each, so neither may exceed 65535 bytes.
std::vector<uint8_t> CFakeQuoteServer::Reply(uint16_t command, const std::vector<uint8_t>& body, bool compress) {
  std::vector<uint8_t> sent = body;
  if (compress) {
    uLongf length = compressBound(body.size());
    sent.resize(length);
    compress2(sent.data(), &length, body.data(), body.size(), Z_DEFAULT_COMPRESSION);
    sent.resize(length);
  }
  std::vector<uint8_t> reply;
  Put32(reply, kDuvReplyMark);
  reply.push_back(compress ? kDuvCompressedFlag : 0);
  reply.insert(reply.end(), 5, 0);
  Put16(reply, command);
  Put16(reply, static_cast<uint16_t>(sent.size()));
  Put16(reply, static_cast<uint16_t>(body.size()));
  reply.insert(reply.end(), sent.begin(), sent.end());
  return reply;
}

std::vector<uint8_t> CFakeQuoteServer::StandardReply(const Request& request) const {
  std::vector<uint8_t> body;
  switch (request.command) {
    case kDuvCmdCount:
      Put16(body, m_count[request.market & 1]);
      return Reply(request.command, body, false);
    case kDuvCmdList: {
      const uint16_t count = m_count[request.market & 1];
      // A start at or past the end gives an empty page instead of a negative difference: with 5
      // listed, start 3 leaves at most 2 and start 5 gives 0.
      const uint16_t n = request.start < count ? std::min<uint16_t>(kDuvListPage, count - request.start) : 0;
      Put16(body, n);
      for (uint16_t index = request.start; index < request.start + n; ++index) {
        // A record takes 29 bytes: code 6, index 2, name 8, four zeros, one byte, the float's 4
        // and four more zeros.
        const std::string code = CodeOf(request.market, index);
        const std::string name = WireNameOf(index);
        body.insert(body.end(), code.begin(), code.end());
        Put16(body, index);
        body.insert(body.end(), name.begin(), name.end());
        body.insert(body.end(), 4, 0);
        body.push_back(static_cast<uint8_t>(index));
        const float value = index * 0.5f;
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        Put32(body, bits);
        body.insert(body.end(), 4, 0);
      }
      return Reply(request.command, body, true);
    }
    case kDuvCmdQuote:
      Put16(body, 3);
      for (uint8_t i = 1; i <= 12 + 5; ++i) body.push_back(i);  // three counted items, then bytes not read
      return Reply(request.command, body, true);
    default:
      return Reply(request.command, body, false);
  }
}

CFakeQuoteServer::Answer CFakeQuoteServer::Standard(const Request& request) const {
  Answer answer;
  answer.segments.push_back(StandardReply(request));
  return answer;
}

std::string CFakeQuoteServer::LinkServerText() const { return "127.0.0.1:" + std::to_string(m_linkPort); }

std::string CFakeQuoteServer::QuoteServerText() const { return "127.0.0.1:" + std::to_string(m_quotePort); }

std::vector<CFakeQuoteServer::Request> CFakeQuoteServer::Requests() const {
  std::lock_guard lock(m_lock);
  return m_requests;
}

std::vector<CFakeQuoteServer::Request> CFakeQuoteServer::Requests(int connection) const {
  std::vector<Request> requests;
  for (Request& request : Requests()) {
    if (request.connection == connection) requests.push_back(std::move(request));
  }
  return requests;
}

int CFakeQuoteServer::LinkConnections() const {
  std::lock_guard lock(m_lock);
  return m_linkConnections;
}

int CFakeQuoteServer::QuoteConnections() const {
  std::lock_guard lock(m_lock);
  return m_quoteConnections;
}

int CFakeQuoteServer::OpenConnections() const {
  std::lock_guard lock(m_lock);
  return static_cast<int>(m_connections.size());
}

// Sends until each segment is out, as send may take only part. False covers a failed send as well
// as an answer that asks to close.
bool CFakeQuoteServer::Write(int fd, const Answer& answer) {
  size_t written = 0;
  for (size_t i = 0; i < answer.segments.size(); ++i) {
    const std::vector<uint8_t>& segment = answer.segments[i];
    size_t sent = 0;
    while (sent < segment.size()) {
      // With MSG_NOSIGNAL a client that has gone gives an error here instead of a SIGPIPE, which
      // would by default end the process.
      const ssize_t n = send(fd, segment.data() + sent, segment.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    written += segment.size();
    // Segments of 4, 6 and 2 bytes call back with 4 and then with 10.
    if (answer.afterSegment && i + 1 < answer.segments.size()) answer.afterSegment(written);
  }
  return !answer.close;
}

// Cuts whole requests off the front of the buffer, as one recv may bring part of a request or
// several. An incomplete one stays for the next call. The 16-bit length at offset 6 doesn't
// include the header.
void CFakeQuoteServer::TakeRequests(int fd, Connection& connection) {
  std::vector<uint8_t>& bytes = connection.received;
  while (bytes.size() >= kDuvRequestHeaderSize) {
    const size_t total = kDuvRequestHeaderSize + DecodeFixed16(&bytes[6]);
    if (bytes.size() < total) return;
    Request request;
    request.connection = connection.number;
    request.sequence = DecodeFixed32(&bytes[1]);
    if (total >= 12) request.command = DecodeFixed16(&bytes[10]);
    if (total >= 14) request.market = DecodeFixed16(&bytes[12]);
    if (total >= 16 && request.command == kDuvCmdList) request.start = DecodeFixed16(&bytes[14]);
    request.bytes.assign(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(total));
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(total));

    Handler handler;
    {
      std::lock_guard lock(m_lock);
      // Recorded before it is answered, so a client that has its reply can find the request in
      // Requests.
      m_requests.push_back(request);
      if (m_hold) {
        m_held.emplace_back(fd, request);
        continue;
      }
      handler = m_handler;
    }
    // Called without the lock, so a handler may wait or call Requests without a deadlock.
    const Answer answer = handler ? handler(request) : Standard(request);
    if (!Write(fd, answer)) {
      std::lock_guard lock(m_lock);
      close(fd);
      m_connections.erase(fd);
      // The erase destroyed connection and its buffer, so the loop can't go on.
      return;
    }
  }
}

void CFakeQuoteServer::Run() {
  for (;;) {
    std::vector<pollfd> fds{{m_wakeFd, POLLIN, 0}};
    {
      std::lock_guard lock(m_lock);
      if (m_stop) return;
      if (m_listening) {
        fds.push_back({m_linkListen, POLLIN, 0});
        fds.push_back({m_quoteListen, POLLIN, 0});
      }
      for (const auto& [fd, connection] : m_connections) fds.push_back({fd, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) {
      uint64_t count;
      [[maybe_unused]] const ssize_t got = read(m_wakeFd, &count, sizeof(count));
    }

    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      const int fd = fds[i].fd;
      if (fd == m_linkListen || fd == m_quoteListen) {
        const int accepted = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) continue;
        const int one = 1;
        setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::lock_guard lock(m_lock);
        Connection& connection = m_connections[accepted];
        connection.quote = fd == m_quoteListen;
        connection.number = connection.quote ? ++m_quoteConnections : ++m_linkConnections;
        continue;
      }
      const auto found = m_connections.find(fd);
      if (found == m_connections.end()) continue;
      uint8_t chunk[65536];
      const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
      if (n <= 0) {
        std::lock_guard lock(m_lock);
        close(fd);
        m_connections.erase(found);
        continue;
      }
      // Link connections are read only to notice that they close; what they send is dropped.
      if (!found->second.quote) continue;
      found->second.received.insert(found->second.received.end(), chunk, chunk + n);
      TakeRequests(fd, found->second);
    }

    // Answers held back are written once released.
    std::vector<std::pair<int, Request>> released;
    Handler handler;
    {
      std::lock_guard lock(m_lock);
      if (!m_hold) released.swap(m_held);
      handler = m_handler;
    }
    for (const auto& [fd, request] : released) {
      // The client may have gone while its answer was held, or an earlier answer in this batch may
      // have closed the connection.
      if (m_connections.count(fd) == 0) continue;
      if (!Write(fd, handler ? handler(request) : Standard(request))) {
        std::lock_guard lock(m_lock);
        close(fd);
        m_connections.erase(fd);
      }
    }
  }
}

}  // namespace vt::test
