// The trade-model stand-in: its pool and signals over the simulated market, the server's
// answers to good, bad and oversized requests, and its guards against a hostile neighbour.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "standins/lingfeng/LingfengData.h"
#include "standins/lingfeng/LingfengServer.h"
#include "standins/simmarket/SimMarket.h"
#include "standins/tests/DescriptorShortage.h"
#include "testsupport/TestSupport.h"

namespace {

using lingfeng::CLingfengServer;

void SmallMarket() {
  simmarket::SimOptions options;
  options.stockCount = 300;
  options.historyDays = 400;
  simmarket::CSimMarket::Configure(options);  // refused when the market was built already
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The whole answer of the server to the raw request bytes (empty when it closed unanswered).
std::string Ask(uint16_t port, const std::string& request) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  boost::system::error_code error;
  boost::asio::write(socket, boost::asio::buffer(request), error);
  std::string answer;
  char buffer[4096];
  for (;;) {
    const size_t n = socket.read_some(boost::asio::buffer(buffer), error);
    answer.append(buffer, n);
    if (error) break;
  }
  return answer;
}

// A plain socket connected to the loopback port (-1 when the connect fails).
int Connect(uint16_t port, int fd = -1) {
  if (fd < 0) fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// Whether the server has closed the connection (it sent nothing before).
bool ClosedByServer(int fd) {
  pollfd readable{fd, POLLIN, 0};
  if (poll(&readable, 1, 0) <= 0) return false;
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

const std::string kPoolRequest = "GET /clientsender?request=pool HTTP/1.1\r\nHost: x\r\n\r\n";

TEST(LingfengTest, ThePoolAndItsSignalsComeFromTheSimulatedMarket) {
  SmallMarket();
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  const std::vector<int> pool = lingfeng::PoolStocks();
  ASSERT_FALSE(pool.empty());
  for (const int stock : pool) {
    const simmarket::SimStock& s = market.Stocks()[static_cast<size_t>(stock)];
    EXPECT_FALSE(s.index);
    EXPECT_TRUE(s.code[0] == '6' || s.code[0] == '0') << s.code;
  }
  EXPECT_EQ(Lines(lingfeng::PoolReply()).size(), pool.size());

  // Crossings alternate: a buy point comes after a sell point and the other way round.
  const int last = lingfeng::LastClosedDay();
  int total = 0;
  for (const int stock : pool) {
    const std::vector<lingfeng::tag_LINGFENG_SIGNAL_STRUCT> signals = lingfeng::Signals(stock, last - 200, last);
    for (size_t i = 1; i < signals.size(); ++i) {
      EXPECT_NE(signals[i].Buy, signals[i - 1].Buy) << stock;
      EXPECT_GT(signals[i].Day, signals[i - 1].Day) << stock;
    }
    total += static_cast<int>(signals.size());
  }
  EXPECT_GT(total, 0);

  // A search: pool codes from the first day on, oldest first; a point reply: one stock's.
  const int first = last - 60;
  const std::vector<std::string> search = Lines(lingfeng::SearchReply(first, -1));
  ASSERT_FALSE(search.empty());
  std::string previous = lingfeng::DateOfDay(first);
  for (const std::string& line : search) {
    EXPECT_GE(line.substr(0, 10), previous) << line;
    previous = line.substr(0, 10);
  }
  EXPECT_EQ(lingfeng::FirstDayFrom(lingfeng::DateOfDay(first)), first);
  EXPECT_EQ(lingfeng::FirstDayFrom("2024-13-01"), -1);
  const std::string code = market.Stocks()[static_cast<size_t>(pool[0])].code;
  EXPECT_EQ(Lines(lingfeng::PointReply(code)).size(),
            lingfeng::Signals(pool[0], last - lingfeng::kPointDays, last).size());
  EXPECT_TRUE(lingfeng::PointReply("999999").empty());
}

TEST(LingfengTest, TheServerAnswersTheClientsRequestsAndDropsOthers) {
  SmallMarket();
  CLingfengServer server;
  ASSERT_TRUE(server.Start());
  const auto get = [&](const std::string& target) {
    return Ask(server.Port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
  };
  EXPECT_EQ(get("/clientsender?request=handshake&soft=testclient&version=0.1").rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_NE(get("/clientsender?request=pool").find(lingfeng::PoolReply()), std::string::npos);
  EXPECT_EQ(get("/clientsender?request=search&pool=000000001&from=not-a-date").rfind("HTTP/1.1 400", 0), 0u);
  EXPECT_EQ(get("/other").rfind("HTTP/1.1 404", 0), 0u);
  // A request that never ends its headers within the bound is dropped unanswered.
  EXPECT_EQ(Ask(server.Port(), "GET /clientsender?request=pool HTTP/1.1\r\n" + std::string(20000, 'x')), "");
  EXPECT_EQ(server.Targets().size(), 4u);
  server.Stop();
}

// Only this program's user is served, a bounded number of connections at a time, each
// with its request in good time.
TEST(LingfengTest, AHostileNeighbourIsKeptWithinBounds) {
  SmallMarket();
  lingfeng::tag_LINGFENG_SERVER_OPTIONS_STRUCT options;
  options.MaxConnections = 4;
  // Longer than the test takes to open its connections on a busy machine.
  options.RequestWithinMs = 60'000;
  CLingfengServer server(nullptr, options);
  ASSERT_TRUE(server.Start());
  if (const auto stranger = vt::test::ExchangeAsOtherUser(
          server.Port(), std::vector<uint8_t>(kPoolRequest.begin(), kPoolRequest.end()))) {
    EXPECT_TRUE(stranger->empty()) << "another user's process is not served";
    EXPECT_TRUE(server.Targets().empty());
  }

  // A hundred idle connections: the cap stays open, the others are closed unserved.
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) {
    const int fd = Connect(server.Port());
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
  }
  const auto closed = [&] {
    return static_cast<int>(std::count_if(idle.begin(), idle.end(), [](int fd) { return ClosedByServer(fd); }));
  };
  ASSERT_TRUE(vt::test::WaitUntil([&] { return closed() == 96; })) << closed();
  EXPECT_EQ(server.OpenConnections(), 4);
  for (const int fd : idle) close(fd);
  ASSERT_TRUE(vt::test::WaitUntil([&] { return server.OpenConnections() == 0; }));
  EXPECT_NE(Ask(server.Port(), kPoolRequest).find(lingfeng::PoolReply()), std::string::npos) << "room again";
  server.Stop();

  // A connection that sends no request goes when its time is up.
  options.RequestWithinMs = 200;
  CLingfengServer hasty(nullptr, options);
  ASSERT_TRUE(hasty.Start());
  const int silent = Connect(hasty.Port());
  ASSERT_GE(silent, 0);
  EXPECT_TRUE(vt::test::WaitUntil([&] { return ClosedByServer(silent); }));
  close(silent);
}

// Out of descriptors, the acceptor waits and accepts again: the connection that came
// meanwhile is served once a descriptor is free.
TEST(LingfengTest, TheAcceptorLivesThroughADescriptorShortage) {
  SmallMarket();
  CLingfengServer server;
  ASSERT_TRUE(server.Start());
  int fd = -1;
  {
    standins_test::CDescriptorShortage shortage;
    shortage.FreeOne();
    fd = Connect(server.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(vt::test::WaitUntil([&] { return server.AcceptPauses() > 0; }));
  }
  ASSERT_EQ(send(fd, kPoolRequest.data(), kPoolRequest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(kPoolRequest.size()));
  const timeval wait{static_cast<time_t>(vt::test::kWaitDeadline.count()), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  std::string answer;
  char buffer[4096];
  for (ssize_t got; (got = recv(fd, buffer, sizeof(buffer), 0)) > 0;) answer.append(buffer, static_cast<size_t>(got));
  close(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
}

}  // namespace
