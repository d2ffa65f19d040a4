// The quote-server client against a fake quote server on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drivers/tongshi/DuvStock.h"
#include "drivers/tongshi/tests/FakeQuoteServer.h"
#include "platform/core/Files.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using vt::test::CFakeQuoteServer;
using vt::test::WaitUntil;

struct Sent {
  uint16_t command;
  uint16_t market;
  uint16_t start;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& sent) {
  return out << sent.command << "(" << sent.market << "," << sent.start << ")";
}

// The requests of one whole cycle for the given market sizes.
std::vector<Sent> Cycle(uint16_t count0, uint16_t count1) {
  std::vector<Sent> sent;
  for (uint16_t market = 0; market < 2; ++market) {
    const uint16_t count = market == 0 ? count0 : count1;
    sent.push_back({kDuvCmdCount, market, 0});
    uint32_t start = 0;
    do {
      sent.push_back({kDuvCmdList, market, static_cast<uint16_t>(start)});
      start += kDuvListPage;
    } while (start < count);
  }
  sent.push_back({kDuvCmdQuote, 1, 0});  // its first field is 1
  return sent;
}

std::vector<Sent> Seen(const std::vector<CFakeQuoteServer::Request>& requests) {
  std::vector<Sent> seen;
  for (const auto& request : requests) seen.push_back({request.command, request.market, request.start});
  return seen;
}

void Connect(CDuvStock& client, const CFakeQuoteServer& server) {
  client.SetServers(server.LinkEndpoint(), server.QuoteEndpoint());
}

// The cycle is over once the 1324 reply has been taken: the tables are full and every
// request of the last connection has had its reply.
bool Finished(const CDuvStock& client, const CFakeQuoteServer& server, uint16_t count0, uint16_t count1,
              int connection) {
  const tag_DUV_STATUS_STRUCT status = client.GetStatus();
  return status.nState == 9 && status.bDone && client.IsStarted() && status.nTable[0] == count0 &&
         status.nTable[1] == count1 && server.Requests(connection).size() == Cycle(count0, count1).size() &&
         status.nBuffered == 0;
}

TEST(DuvStock, RunsTheRequestCycleOverBothMarkets) {
  struct Case {
    uint16_t count0;
    uint16_t count1;
  };
  const Case cases[] = {{2500, 1200}, {0, 1}, {1000, 999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count0 << "/" << c.count1);
    CFakeQuoteServer server(c.count0, c.count1);
    CDuvStock client;
    Connect(client, server);
    ASSERT_EQ(client.Start(), 1);
    const std::vector<Sent> expected = Cycle(c.count0, c.count1);
    ASSERT_TRUE(WaitUntil([&] {
      return Finished(client, server, c.count0, c.count1, 1) && client.GetStatus().dwSequence == expected.size() + 1;
    }));

    const auto requests = server.Requests(1);
    EXPECT_EQ(Seen(requests), expected);
    for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i].sequence, i + 1) << "one request at a time";
    const tag_DUV_STATUS_STRUCT status = client.GetStatus();
    EXPECT_EQ(status.wCount[0], c.count0);
    EXPECT_EQ(status.wCount[1], c.count1);
    EXPECT_EQ(server.LinkConnections(), 1);
    EXPECT_EQ(server.QuoteConnections(), 1);

    // The last entry of each market, read from a compressed list reply.
    for (uint16_t market = 0; market < 2; ++market) {
      const uint16_t count = market == 0 ? c.count0 : c.count1;
      if (count == 0) continue;
      const uint16_t index = count - 1;
      tag_DUV_SECURITY_STRUCT entry;
      ASSERT_TRUE(client.FindSecurity(market, CFakeQuoteServer::CodeOf(market, index), entry));
      EXPECT_EQ(entry.strName, CFakeQuoteServer::NameOf(index));
      EXPECT_EQ(entry.wValue, index);
      EXPECT_EQ(entry.byValue, static_cast<uint8_t>(index));
      EXPECT_EQ(entry.fValue, index * 0.5f);
    }
    EXPECT_EQ(client.Stop(), 1);
  }
}

// The reply stream as a server may cut it: the client frames replies by their headers
// and finishes the cycle on the one connection.
TEST(DuvStock, FramesRepliesHoweverTheyArrive) {
  constexpr uint16_t kCount0 = 1500;
  constexpr uint16_t kCount1 = 20;
  const std::vector<uint8_t> garbage = {0x00, 0xB1, 0xCB, 0x74, 0x17, 0xB1, 0xCB, 'x', 0xB1};

  struct Case {
    const char* name;
    // Builds the answer to the first request of `command`; `client` may be waited on.
    std::function<CFakeQuoteServer::Answer(const CFakeQuoteServer&, CDuvStock&, const CFakeQuoteServer::Request&)>
        answer;
    uint16_t command;
  };
  const Case cases[] = {
      {"garbage, then the reply in its own segment",
       [&](const auto& server, CDuvStock&, const auto& request) {
         return CFakeQuoteServer::Send({garbage, server.StandardReply(request)});
       },
       kDuvCmdCount},
      {"garbage and the reply in one segment",
       [&](const auto& server, CDuvStock&, const auto& request) {
         std::vector<uint8_t> bytes = garbage;
         const auto reply = server.StandardReply(request);
         bytes.insert(bytes.end(), reply.begin(), reply.end());
         return CFakeQuoteServer::Send({bytes});
       },
       kDuvCmdList},
      {"a reply in segments of 7 bytes, each read before the next",
       [&](const auto& server, CDuvStock& client, const auto& request) {
         const auto reply = server.StandardReply(request);
         CFakeQuoteServer::Answer answer;
         for (size_t at = 0; at < reply.size(); at += 7) {
           answer.segments.emplace_back(reply.begin() + at, reply.begin() + std::min(reply.size(), at + 7));
         }
         answer.afterSegment = [&client](size_t written) {
           WaitUntil([&] { return client.GetStatus().nBuffered == written; });
         };
         return answer;
       },
       kDuvCmdList},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeQuoteServer server(kCount0, kCount1);
    CDuvStock client;
    bool done = false;
    server.SetHandler([&](const CFakeQuoteServer::Request& request) {
      if (request.command != c.command || done) return server.Standard(request);
      done = true;
      return c.answer(server, client, request);
    });
    Connect(client, server);
    ASSERT_EQ(client.Start(), 1);
    ASSERT_TRUE(WaitUntil([&] { return Finished(client, server, kCount0, kCount1, 1); }));
    EXPECT_EQ(Seen(server.Requests(1)), Cycle(kCount0, kCount1));
    EXPECT_EQ(server.QuoteConnections(), 1);
  }
}

TEST(DuvStock, KeepsASecondReplyThatCameInTheSameRead) {
  const std::string folder = vt::test::HomeDir() + "/dumps-two-replies";
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(CreateDirectories(folder));
  CFakeQuoteServer server(30, 40);
  constexpr uint16_t kExtraCommand = 0x0FA1;
  server.SetHandler([&](const CFakeQuoteServer::Request& request) {
    if (request.command != kDuvCmdQuote) return server.Standard(request);
    std::vector<uint8_t> bytes = server.StandardReply(request);
    const auto extra = CFakeQuoteServer::Reply(kExtraCommand, {1, 2, 3}, false);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    return CFakeQuoteServer::Send({bytes});
  });
  CDuvStock client;
  Connect(client, server);
  client.SetDumpFolder(folder);
  ASSERT_EQ(client.Start(), 1);
  const size_t requests = Cycle(30, 40).size();
  ASSERT_TRUE(WaitUntil([&] { return client.GetStatus().dwSequence == requests + 2; }));

  // Each reply was taken on its own: the 1324 reply (with its inflated body) and the
  // extra one were dumped, as was the 1324 request; list and count packets never are.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 4u);
  auto has = [&](const std::string& command, size_t length, char kind) {
    const std::string tail = " - " + command + " - " + std::to_string(length) + " - " + kind;
    return std::count_if(names.begin(), names.end(), [&](const std::string& name) {
      return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    });
  };
  const size_t quoteReply = server.StandardReply(server.Requests().back()).size();
  EXPECT_EQ(has("052c", 28, '0'), 1) << "the request";
  EXPECT_EQ(has("052c", quoteReply, '0'), 1) << "the reply";
  EXPECT_EQ(has("052c", quoteReply, '1'), 1) << "the inflated body";
  EXPECT_EQ(has("0fa1", 19, '0'), 1) << "the second reply";
}

// The sequence number counts replies modulo 5000 from 1: a server that answers the
// first request with 4997 replies the client keeps no record of before the real one
// brings the client to 4999, so the next request carries 4999, the one after it 0 (the
// 4999th reply has come) and then 1.
TEST(DuvStock, TheSequenceNumberWrapsAfter4999) {
  constexpr uint16_t kCount0 = 2500;
  constexpr uint16_t kCount1 = 10;
  constexpr size_t kExtraReplies = 4997;
  CFakeQuoteServer server(kCount0, kCount1);
  server.SetHandler([&](const CFakeQuoteServer::Request& request) {
    if (request.command != kDuvCmdCount || request.market != 0) return server.Standard(request);
    std::vector<uint8_t> bytes;
    const std::vector<uint8_t> extra = CFakeQuoteServer::Reply(0x0FA1, {}, false);
    for (size_t i = 0; i < kExtraReplies; ++i) bytes.insert(bytes.end(), extra.begin(), extra.end());
    const std::vector<uint8_t> reply = server.StandardReply(request);
    bytes.insert(bytes.end(), reply.begin(), reply.end());
    return CFakeQuoteServer::Send({bytes});
  });
  CDuvStock client;
  Connect(client, server);
  ASSERT_EQ(client.Start(), 1);
  std::vector<uint32_t> expected = {1, 4999};
  for (uint32_t next = 0; expected.size() < Cycle(kCount0, kCount1).size(); ++next) expected.push_back(next);
  // Done once the last reply has been taken too.
  ASSERT_TRUE(WaitUntil([&] {
    return Finished(client, server, kCount0, kCount1, 1) && client.GetStatus().dwSequence == expected.back() + 1;
  }));

  const auto requests = server.Requests(1);
  EXPECT_EQ(Seen(requests), Cycle(kCount0, kCount1)) << "the extra replies do not disturb the cycle";
  std::vector<uint32_t> sequences;
  for (const auto& request : requests) sequences.push_back(request.sequence);
  EXPECT_EQ(sequences, expected);
}

// A server that fails the client on its first connection: the client gives that
// connection up, connects again and runs the whole cycle from its start on the new one.
TEST(DuvStock, StartsTheCycleAgainOnANewConnectionAfterAFault) {
  constexpr uint16_t kCount0 = 1500;
  constexpr uint16_t kCount1 = 300;
  std::vector<uint8_t> tooLong = CFakeQuoteServer::Reply(kDuvCmdList, {}, false);
  tooLong[12] = tooLong[13] = 0xFF;  // a body of 65535 bytes cannot fit the receive buffer
  std::vector<uint8_t> badInflate = CFakeQuoteServer::Reply(kDuvCmdList, {0, 0, 0, 0}, true);
  badInflate[14] += 1;  // announces one byte more than the stream holds

  struct Case {
    const char* name;
    uint16_t command;  // the first request of this command meets the fault
    CFakeQuoteServer::Answer answer;
  };
  const std::vector<Case> cases = {
      {"closes the connection", kDuvCmdList, CFakeQuoteServer::Close()},
      {"stalls before replying", kDuvCmdCount, CFakeQuoteServer::Send({})},
      {"stalls inside a reply", kDuvCmdList,
       CFakeQuoteServer::Send({{0xB1, 0xCB, 0x74, 0x00, 0x1C, 0, 0, 0, 0, 0, 0x50, 0x04}})},
      {"announces a reply longer than the buffer", kDuvCmdList, CFakeQuoteServer::Send({tooLong})},
      {"sends a body that does not inflate to its length", kDuvCmdList, CFakeQuoteServer::Send({badInflate})},
      {"sends only garbage", kDuvCmdCount, CFakeQuoteServer::Send({{'n', 'o', 'i', 's', 'e'}})},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeQuoteServer server(kCount0, kCount1);
    server.SetHandler([&](const CFakeQuoteServer::Request& request) {
      if (request.connection == 1 && request.command == c.command) return c.answer;
      return server.Standard(request);
    });
    CDuvStock client;
    Connect(client, server);
    // Long enough that a loaded machine answers in time on the good connection, which
    // must be the last one.
    client.SetReplyTimeout(500ms);
    ASSERT_EQ(client.Start(), 1);
    ASSERT_TRUE(WaitUntil([&] { return Finished(client, server, kCount0, kCount1, 2); }));
    EXPECT_EQ(Seen(server.Requests(2)), Cycle(kCount0, kCount1));
    EXPECT_EQ(server.QuoteConnections(), 2);
    EXPECT_EQ(server.LinkConnections(), 1) << "the link connection is not touched";
  }
}

TEST(DuvStock, RetriesARefusedConnectionAndStopsWhileRefused) {
  CFakeQuoteServer server(10, 10, /*listening=*/false);
  CDuvStock client;
  Connect(client, server);
  ASSERT_EQ(client.Start(), 1);
  ASSERT_TRUE(WaitUntil([&] { return client.GetStatus().nQuoteAttempts >= 3; }));
  EXPECT_EQ(client.GetStatus().nQuoteConnects, 0);

  // Stopped while it cannot connect, then started again with new sockets.
  EXPECT_EQ(client.Stop(), 1);
  EXPECT_FALSE(client.IsStarted());
  ASSERT_EQ(client.Start(), 1);
  const int attempts = client.GetStatus().nQuoteAttempts;
  ASSERT_TRUE(WaitUntil([&] { return client.GetStatus().nQuoteAttempts > attempts; }));

  server.Listen();
  ASSERT_TRUE(WaitUntil([&] { return Finished(client, server, 10, 10, 1); }));
  EXPECT_EQ(server.QuoteConnections(), 1);
}

TEST(DuvStock, StartFailsWhenTheWorkerDoesNotStart) {
  CFakeQuoteServer server(5, 5);
  CDuvStock client;
  Connect(client, server);
  CManagedThread::FailStartsForTesting(true);
  EXPECT_EQ(client.Start(), 0);
  CManagedThread::FailStartsForTesting(false);
  EXPECT_FALSE(client.IsStarted());
  EXPECT_EQ(client.Stop(), 1);

  ASSERT_EQ(client.Start(), 1);
  EXPECT_TRUE(WaitUntil([&] { return Finished(client, server, 5, 5, 1); }));
}

}  // namespace
