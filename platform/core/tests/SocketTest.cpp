/*
 * Runs the socket classes against real loopback connections. In most tests a Peer plays a scripted
 * server on its own thread while the client works on the test's thread, where its notifications
 * arrive only as messages are pumped. ChunkReader records those notifications; a plain CSocket is
 * used for the blocking calls, which must keep handling the thread's messages and stop at their
 * deadline. The remaining tests use bare descriptors to provoke refused, stalled and broken
 * connections.
 */
#include "platform/core/Socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Messages.h"
#include "testsupport/TestSupport.h"

namespace {

// A TCP socket bound to a free port of 127.0.0.1 (listening with `backlog` when >= 0);
// its port goes to `port`.
int BoundLoopback(int backlog, UINT& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Zero-initialising leaves the port at 0, which asks the kernel to pick a free one; getsockname
  // reads the choice back below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  // With a backlog of -1 the port is taken but nobody listens, so connects to it are refused.
  if (backlog >= 0) listen(fd, backlog);
  socklen_t size = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  port = ntohs(address.sin_port);
  return fd;
}

// A peer on 127.0.0.1: accepts one connection on a thread of its own and runs the script
// given on it with the connection's descriptor.
class Peer {
 public:
  explicit Peer(std::function<void(int)> script) {
    m_listen = BoundLoopback(4, m_port);
    // The thread starts after m_listen and m_port are set, so it never sees them unfinished. The
    // script is moved into the lambda because the constructor's argument is gone by the time it
    // runs.
    m_thread = std::thread([this, script = std::move(script)] {
      const int connection = accept(m_listen, nullptr, nullptr);
      if (connection < 0) return;
      script(connection);
      close(connection);
    });
  }
  ~Peer() {
    // Wakes an accept that is still blocked because no client came; without it the join could wait
    // for ever. The join also waits for a running script, so a draining one must first see its
    // connection end.
    shutdown(m_listen, SHUT_RDWR);
    close(m_listen);
    m_thread.join();
  }
  UINT Port() const { return m_port; }

 private:
  int m_listen = -1;
  UINT m_port = 0;
  std::thread m_thread;
};

// MSG_NOSIGNAL turns a write to a closed connection into a test failure instead of a fatal
// SIGPIPE. The function returns void because a fatal gtest assertion needs that.
void Write(int fd, const std::string& bytes) { ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }

// Waits (as the peer) until the client has closed its side.
void DrainUntilClosed(int fd) {
  char buffer[256];
  while (recv(fd, buffer, sizeof(buffer), 0) > 0) {
  }
}

// A client that reads `chunk` bytes per read notification and records what it saw.
class ChunkReader : public CSocket {
 public:
  explicit ChunkReader(int chunk) : m_chunk(chunk) {}
  std::vector<std::string> reads;
  int closes = 0;
  int closeError = -1;

 protected:
  void OnReceive(int) override {
    std::string bytes(static_cast<size_t>(m_chunk), '\0');
    // The qualified call bypasses CSocket's own Receive, which waits for data; a notification
    // handler should just take what is there.
    const int got = CAsyncSocket::Receive(bytes.data(), m_chunk);
    // Errors and end of stream add no entry, so reads holds received bytes alone.
    if (got > 0) reads.push_back(bytes.substr(0, static_cast<size_t>(got)));
  }
  void OnClose(int error) override {
    ++closes;
    closeError = error;
  }

 private:
  int m_chunk;
};

bool Pump(const std::function<bool()>& done, int ms = 5000) { return PumpMessagesUntil(done, ms); }

TEST(SocketTest, ReadNotificationsComeOncePerRoundWhileBytesRemainAndTheCloseComesLastAndOnce) {
  Peer peer([](int fd) {
    Write(fd, "AAAABBBB");  // two "replies" in one segment
    DrainUntilClosed(fd);
  });
  ChunkReader client(4);
  ASSERT_TRUE(client.Create());
  ASSERT_TRUE(client.Connect(u"127.0.0.1", peer.Port()));
  EXPECT_TRUE(client.IsConnected());
  // Eight bytes at four per notification need two notifications, although the peer wrote them in
  // one go.
  ASSERT_TRUE(Pump([&] { return client.reads.size() == 2; }));
  EXPECT_EQ(client.reads, (std::vector<std::string>{"AAAA", "BBBB"}));
  EXPECT_EQ(client.closes, 0);
  client.ShutDown(SD_BOTH);
  client.Close();
  client.Close();  // a second close does nothing
  EXPECT_FALSE(client.IsConnected());
}

TEST(SocketTest, APeersCloseIsToldOnceAfterTheLastBytesAreRead) {
  Peer peer([](int fd) { Write(fd, "XY"); });  // then the peer closes
  ChunkReader client(1);
  ASSERT_TRUE(client.Create());
  ASSERT_TRUE(client.Connect(u"127.0.0.1", peer.Port()));
  // Waiting for the close, not for the bytes, lets the next check prove that both one-byte reads
  // came before it.
  ASSERT_TRUE(Pump([&] { return client.closes > 0; }));
  EXPECT_EQ(client.reads, (std::vector<std::string>{"X", "Y"}));
  // The condition is never true, so this pumps for the full 100 ms and gives a wrongly repeated
  // close time to show up.
  Pump([] { return false; }, 100);
  EXPECT_EQ(client.closes, 1);
  EXPECT_EQ(client.closeError, 0);
  EXPECT_TRUE(client.IsConnected()) << "a peer's close leaves the socket open in name";
}

TEST(SocketTest, ABlockingReceiveKeepsTheThreadsWindowsGoingAndEndsAtItsDeadline) {
  Peer peer([](int fd) { DrainUntilClosed(fd); });  // silent
  CSocket client;
  ASSERT_TRUE(client.Create());
  ASSERT_TRUE(client.Connect(u"127.0.0.1", peer.Port()));
  int handled = 0;
  const HWND window = CreateCoreWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_USER + 5) ++handled;
    return 0;
  });
  // Posted before the receive starts, so it can be handled only if the wait itself dispatches
  // messages.
  PostMessage(window, WM_USER + 5, 0, 0);
  client.m_nTimeoutMs = 150;
  char byte;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Receive(&byte, 1), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  // The bound sits 10 ms under the 150 ms time-out to allow for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
  EXPECT_EQ(handled, 1) << "the posted message ran inside the wait";
  DestroyWindow(window);
  client.Close();
}

TEST(SocketTest, ABlockingReceiveWaitsForSlowBytesAndSendWritesThemAll) {
  Peer peer([](int fd) {
    char request[4];
    // MSG_WAITALL holds the peer until all four bytes have come, however the stream splits them.
    ASSERT_EQ(recv(fd, request, 4, MSG_WAITALL), 4);
    // The pause makes the client's first Receive start with nothing to read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Write(fd, std::string(request, 4));
    DrainUntilClosed(fd);
  });
  CSocket client;
  ASSERT_TRUE(client.Create());
  ASSERT_TRUE(client.Connect(u"127.0.0.1", peer.Port()));
  EXPECT_EQ(client.Send("ping", 4), 4);
  char reply[4] = {};
  int got = 0;
  // A stream may deliver fewer bytes than asked for, so the client goes on until it has all four.
  while (got < 4) {
    const int n = client.Receive(reply + got, 4 - got);
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(std::string(reply, 4), "ping");
}

TEST(SocketTest, ConnectFailsCleanlyAndCallsOnAClosedSocketFail) {
  // A port bound but not listening refuses.
  UINT port = 0;
  const int bound = BoundLoopback(-1, port);
  CSocket client;
  char byte = 0;
  // No Create has been called yet, so there is no descriptor to send on.
  EXPECT_EQ(client.Send(&byte, 1), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_FALSE(client.Connect(u"127.0.0.1", 1));
  ASSERT_TRUE(client.Create());
  const int one = 1;
  EXPECT_TRUE(client.SetSockOpt(SO_KEEPALIVE, &one, sizeof(one)));
  const int sendBuffer = 130;
  EXPECT_TRUE(client.SetSockOpt(SO_SNDBUF, &sendBuffer, sizeof(sendBuffer)));
  EXPECT_FALSE(client.SetSockOpt(-7, &one, sizeof(one)));
  EXPECT_FALSE(client.Connect(u"127.0.0.1", port));
  EXPECT_EQ(WSAGetLastError(), ECONNREFUSED);
  EXPECT_FALSE(client.IsConnected());
  // The .invalid top-level domain is reserved and never resolves, so this fails at the name
  // lookup.
  EXPECT_FALSE(client.Connect(u"no-such-host.invalid", 80));
  client.Close();
  // Kept open until now so that no other program could take the port and start listening on it.
  close(bound);
}

TEST(SocketTest, ABlockingConnectEndsAtItsDeadlineWithTheThreadsMessagesHandled) {
  // A listener whose accept queue is full drops further handshakes: the connect waits.
  UINT port = 0;
  const int listener = BoundLoopback(0, port);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    // Non-blocking sockets start their handshakes and return at once. Nobody accepts them, so they
    // use up the queue before the client under test tries.
    fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
  }
  int handled = 0;
  const HWND window = CreateCoreWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_USER + 6) ++handled;
    return 0;
  });
  PostMessage(window, WM_USER + 6, 0, 0);
  CSocket client;
  ASSERT_TRUE(client.Create());
  client.m_nTimeoutMs = 200;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Connect(u"127.0.0.1", port));
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  // The system's own handshake time-out is two minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, vt::test::kWaitDeadline) << "ended by the system, not the deadline";
  EXPECT_EQ(handled, 1);
  DestroyWindow(window);
  for (const int fd : fillers) close(fd);
  close(listener);
}

TEST(SocketTest, AWriteToAPeerThatHasGoneFailsInsteadOfEndingTheProcess) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  // With the other end closed, the next write raises SIGPIPE, whose default action ends the
  // process.
  close(pair[1]);
  {
    const CNoSigpipeScope noSigpipe;
    const char byte = 1;
    EXPECT_EQ(write(pair[0], &byte, 1), -1);  // write(), as OpenSSL's socket layer uses
    EXPECT_EQ(errno, EPIPE);
  }
  close(pair[0]);
}

}  // namespace
