// The trade-model client against a service on loopback: the requests it sends, the pool,
// signals and trade points it reads from the replies, and how every kind of failure ends.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <string>

#include "common/ModuleDirectory.h"
#include "common/StockId.h"
#include "formula/engines/LfcsDataDriver.h"
#include "formula/engines/LfcsHttpSession.h"
#include "formula/engines/LfcsReplies.h"
#include "formula/engines/tests/FakeLfcsServer.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "standins/lingfeng/LingfengData.h"
#include "standins/simmarket/SimMarket.h"
#include "testsupport/TestSupport.h"

// Runs the client in CLfcsDataDriver through real HTTP exchanges with a server each test starts on
// loopback. A test points the service setting at the server's port, calls the client, then
// compares the returned records, the request targets the server noted and the message boxes shown.
// The HTTP session and the stock pool are static state shared by the whole process, so the fixture
// empties the pool around each test and sets the session up again afterwards. The last tests need
// no server: they exercise the setting file and the reply readers directly.
struct LfcsDriverTestAccess {
  static CLfcsHttpSession& Session() { return CLfcsDataDriver::GetHttpSession(); }
  // Leaves the pool empty, the state in which IsExistInPool asks the service. The lock is taken
  // exclusively because readers elsewhere hold the same mutex through PoolReadLock.
  static void ClearPool() {
    std::unique_lock<std::shared_mutex> guard(CLfcsDataDriver::s_poolLock);
    CLfcsDataDriver::LfcsStockPool.clear();
  }
  // Returns a copy, made while the read guard is still held, so the caller can compare it without
  // any lock.
  static std::set<int> Pool() {
    auto guard = CLfcsDataDriver::PoolReadLock();
    return CLfcsDataDriver::LfcsStockPool;
  }
};

namespace {

using vt::test::CFakeLfcsServer;
using Reply = CFakeLfcsServer::Reply;

// Handlers compare the whole target with this text, so a changed soft name or version in the
// client makes the handshake look like a data request.
constexpr char kHandshake[] = "/clientsender?request=handshake&soft=testclient&version=0.1";
constexpr char16_t kPoolFailed[] = u"连接岭峰测算股票池失败！";

int Id(const char16_t* code) { return CalcStockId(code); }

class LfcsDataDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    GetLfcsDataDriver();
    LfcsDriverTestAccess::ClearPool();
  }
  void TearDown() override {
    // Tests shorten or lengthen the receive time-out of the shared session; without this step the
    // next test would start with that value.
    CLfcsDataDriver::InitHttpSession();
    LfcsDriverTestAccess::ClearPool();
  }

  // The pool id must be nine digits or the setting is not valid. A failing ASSERT here leaves only
  // this helper, not the calling test.
  void UseService(uint16_t port, const char16_t* poolId = u"123456789") {
    tag_LFCS_SERVICE_SETTING_STRUCT setting;
    setting._Host = u"127.0.0.1";
    setting._Port = port;
    setting._PoolId = poolId;
    ASSERT_TRUE(CLfcsDataDriver::SetServiceSetting(setting));
  }

  // A server that answers the handshake with an empty 200 and every other request with
  // `reply`.
  static CFakeLfcsServer::Handler Answer(Reply reply) {
    // The reply is captured by value because the server calls the handler long after this
    // function's parameter is gone.
    return [reply](const std::string& target) { return target == kHandshake ? Reply{} : reply; };
  }
};

TEST_F(LfcsDataDriverTest, PoolReplyFillsThePoolWithShanghaiAndShenzhenCodes) {
  // Three records go in and two ids come out: StockIdOfPoolCode gives -1 for 300001, and such a
  // code must not enter the pool.
  CFakeLfcsServer server(Answer({200, "600000,浦发银行\r\n000001,平安银行\r\n300001,特锐德\r\n"}));
  UseService(server.Port());
  CMessageBoxRecorder boxes;

  CLfcsDataDriver::Update_StockPoolAll();

  EXPECT_EQ(LfcsDriverTestAccess::Pool(), (std::set<int>{Id(u"600000SH"), Id(u"000001SZ")}));
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{kHandshake, "/clientsender?request=pool"}));
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(LfcsDataDriverTest, IsExistInPoolAsksOnlyWhileThePoolIsEmpty) {
  CFakeLfcsServer server(Answer({200, "600000,A\n"}));
  UseService(server.Port());

  // The first call finds the pool empty and fetches it. The second finds 600000 there, so it
  // answers false for 000001 without a request; asking on each miss would raise the target count
  // above two.
  EXPECT_TRUE(CLfcsDataDriver::IsExistInPool(Id(u"600000SH")));
  EXPECT_FALSE(CLfcsDataDriver::IsExistInPool(Id(u"000001SZ")));
  EXPECT_EQ(server.Targets().size(), 2u);  // one handshake and one pool request in all
}

TEST_F(LfcsDataDriverTest, ThePoolOnlyGrows) {
  std::atomic<bool> second{false};
  CFakeLfcsServer server([&](const std::string& target) {
    if (target == kHandshake) return Reply{};
    return Reply{200, second ? "600036,C\n" : "600000,A\n000001,B\n"};
  });
  UseService(server.Port());

  CLfcsDataDriver::Update_StockPoolAll();
  // The second reply names neither 600000 nor 000001, yet both must stay: two old ids plus 600036
  // make three.
  second = true;
  CLfcsDataDriver::Update_StockPoolAll();

  EXPECT_EQ(LfcsDriverTestAccess::Pool(), (std::set<int>{Id(u"600000SH"), Id(u"000001SZ"), Id(u"600036SH")}));
}

TEST_F(LfcsDataDriverTest, PointReplyGivesTradePointsInReplyOrder) {
  // The side letter is read in either case, so the lower-case s is a sell (false). The third line
  // has x where the price belongs and gives no point.
  CFakeLfcsServer server(Answer({200, "2013-05-02,10.5,B\r\n2013-06-03,11,s\r\nnoise 2013-07-01,x,B\r\n"}));
  UseService(server.Port(), u"987654321");

  const std::vector<tag_TRADEPOINT_STRUCT> points = CLfcsDataDriver::Update_StockTradePoint(u"600000SH");

  EXPECT_EQ(points,
            (std::vector<tag_TRADEPOINT_STRUCT>{{CAdvDateTime(2013, 5, 2), true}, {CAdvDateTime(2013, 6, 3), false}}));
  // The market suffix is cut off: 600000SH is sent as symbol=600000, and the pool id comes from
  // the setting.
  EXPECT_EQ(server.Targets(),
            (std::vector<std::string>{kHandshake, "/clientsender?request=point&pool=987654321&symbol=600000"}));
}

TEST_F(LfcsDataDriverTest, OnlySixDigitCodesAreSent) {
  CFakeLfcsServer server(Answer({200, "2013-05-02,10.5,B\n"}));
  UseService(server.Port());
  // A code may come with or without its market suffix. The one with an ampersand would add a
  // parameter to the query if it were sent, so the whole code is refused instead of being trimmed.
  const struct {
    const char16_t* code;
    const char* symbol;  // null: nothing is sent
  } cases[] = {
      {u"600000SH", "600000"}, {u"000001", "000001"},  {u"6000001", nullptr},
      {u"60000A", nullptr},    {u"60&x=1SH", nullptr}, {u"", nullptr},
  };
  for (const auto& c : cases) {
    // Each call makes its own handshake before its request, so with the list emptied here entry 1
    // is this case's point request. For a refused code even the handshake must be absent.
    server.ClearTargets();
    const std::vector<tag_TRADEPOINT_STRUCT> points = CLfcsDataDriver::Update_StockTradePoint(c.code);
    if (c.symbol == nullptr) {
      EXPECT_TRUE(points.empty()) << ToUtf8(CXStringT(c.code));
      EXPECT_TRUE(server.Targets().empty()) << ToUtf8(CXStringT(c.code));
    } else {
      EXPECT_EQ(points.size(), 1u);
      ASSERT_EQ(server.Targets().size(), 2u);
      EXPECT_EQ(server.Targets()[1], std::string("/clientsender?request=point&pool=123456789&symbol=") + c.symbol);
    }
  }
}

TEST_F(LfcsDataDriverTest, SearchReplyGivesPoolSignalsSinceTheStartDate) {
  CFakeLfcsServer server(Answer({200,
                                 "2013-05-02,600000,10.5,B\n"
                                 "2013-05-03,300001,9,S\n"
                                 "2013-05-06,000001,7,s\n"
                                 "2013-05-07,600000,11.25,b\n"}));
  UseService(server.Port());

  // The argument counts days back from today. 20000 days is nearly 55 years, and the start date is
  // held at 1975-01-01 instead of going further back.
  const std::vector<std::pair<int, bool>> signals = CLfcsDataDriver::Update_StockPoolTradePointRange(20000);

  // Reply order and repeats are kept: 600000 appears twice, once per signal. Only 300001 is
  // dropped, so four lines give three signals.
  EXPECT_EQ(signals, (std::vector<std::pair<int, bool>>{
                         {Id(u"600000SH"), true}, {Id(u"000001SZ"), false}, {Id(u"600000SH"), true}}));
  ASSERT_EQ(server.Targets().size(), 2u);
  EXPECT_EQ(server.Targets()[1], "/clientsender?request=search&pool=123456789&from=1975-01-01");

  server.ClearTargets();
  CLfcsDataDriver::Update_StockPoolTradePointRange(0);
  const std::string today = ToUtf8(CAdvDateTime::Now().Format(u"%Y-%m-%d"));
  ASSERT_EQ(server.Targets().size(), 2u);
  EXPECT_EQ(server.Targets()[1], "/clientsender?request=search&pool=123456789&from=" + today);
}

TEST_F(LfcsDataDriverTest, TheSimulatedServiceAnswersFromTheMarketOnceTheTerminalNamesItsPort) {
  simmarket::SimOptions options;
  options.stockCount = 200;
  options.historyDays = 300;
  simmarket::CSimMarket::Configure(options);  // refused when another test built the market first
  tag_LFCS_SERVICE_SETTING_STRUCT setting;
  ASSERT_TRUE(setting.IsSimulated());
  ASSERT_TRUE(CLfcsDataDriver::SetServiceSetting(setting));
  CMessageBoxRecorder boxes;
  // The setting is simulated but no port has been named yet, so the search returns nothing and, as
  // the last check shows, opens no message box.
  EXPECT_TRUE(CLfcsDataDriver::Update_StockPoolTradePointRange(30).empty()) << "no stand-in started";

  lingfeng::CLingfengServer server;
  ASSERT_TRUE(server.Start());
  CLfcsDataDriver::SetSimulatedServicePort(server.Port());
  CLfcsDataDriver::Update_StockPoolAll();
  const std::set<int> pool = LfcsDriverTestAccess::Pool();
  EXPECT_EQ(pool.size(), lingfeng::PoolStocks().size());
  const std::vector<std::pair<int, bool>> signals = CLfcsDataDriver::Update_StockPoolTradePointRange(60);
  EXPECT_FALSE(signals.empty());
  for (const auto& [stockId, buy] : signals) EXPECT_EQ(pool.count(stockId), 1u) << stockId;
  CLfcsDataDriver::SetSimulatedServicePort(0);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(LfcsDataDriverTest, ACancelledSearchEndsAtOnceAndConnectingMayTakeSecondsOnly) {
  EXPECT_EQ(LfcsDriverTestAccess::Session().GetConnectTimeout(), std::chrono::milliseconds(4000));
  CFakeLfcsServer server([](const std::string& target) { return target == kHandshake ? Reply{} : Reply{200, "", true}; });
  UseService(server.Port());
  // The receive time-out is made longer than the tests' deadline: a cancel that waited for
  // it would show.
  LfcsDriverTestAccess::Session().SetReceiveTimeout(2 * std::chrono::duration_cast<std::chrono::milliseconds>(vt::test::kWaitDeadline));
  std::atomic<bool> cancel{false};
  // The search blocks the test's thread, so the cancel has to come from another one. The 100 ms
  // let the request get under way first.
  std::thread user([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(CLfcsDataDriver::Update_StockPoolTradePointRange(3, &cancel).empty());
  // The receive time-out is twice the deadline, so finishing within the deadline proves that the
  // cancel ended the wait. EXPECT is needed here: an ASSERT would return before the join, and
  // destroying a joinable thread ends the process.
  EXPECT_LT(std::chrono::steady_clock::now() - start, vt::test::kWaitDeadline) << "the receive time-out ran";
  user.join();
}

// Every failure ends the request with no records, the pool request with its message, and
// nothing of an earlier answer is handed out again.
TEST_F(LfcsDataDriverTest, FailuresEndTheRequestCleanly) {
  // Holds one line in each reply format, so a reader given this body by mistake would produce a
  // record for whichever request was made. Each format matches only its own line, hence the single
  // trade point expected below.
  const std::string good = "600000,A\n2013-05-02,600000,10.5,B\n2013-05-02,10.5,B\n";
  // The cases with the last Reply field set send their text as the raw response, status line
  // included. The streamed body passes the bound by the length of `good`, and the cut one
  // announces 1000 bytes but carries 52.
  const struct {
    const char* name;
    Reply reply;
    bool failHandshake;
  } cases[] = {
      {"slow server", {200, "", true}, false},
      {"status 404", {404, good}, false},
      {"status 500 on the handshake", {200, good}, true},
      {"not HTTP", {200, "HELLO\r\n\r\n" + good, false, true}, false},
      {"announced body over the bound",
       {200, "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n" + good, false, true},
       false},
      {"streamed body over the bound",
       {200, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + good + std::string(CLfcsHttpSession::kMaxBodyBytes, 'x'),
        false, true},
       false},
      {"body cut short", {200, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + good, false, true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the server, so it outlives the handler that refers to it.
    std::atomic<bool> failing{false};
    CFakeLfcsServer server([&](const std::string& target) {
      if (!failing) return Reply{200, good};
      if (target == kHandshake) return c.failHandshake ? Reply{500, ""} : Reply{};
      return c.reply;
    });
    UseService(server.Port());
    // Keeps the slow-server case short, as each of its requests has to run into this limit.
    LfcsDriverTestAccess::Session().SetReceiveTimeout(std::chrono::milliseconds(300));
    ASSERT_EQ(CLfcsDataDriver::Update_StockTradePoint(u"600000").size(), 1u);  // a good answer first

    failing = true;
    LfcsDriverTestAccess::ClearPool();
    CMessageBoxRecorder boxes;
    EXPECT_TRUE(CLfcsDataDriver::Update_StockTradePoint(u"600000").empty());
    EXPECT_TRUE(CLfcsDataDriver::Update_StockPoolTradePointRange(10).empty());
    CLfcsDataDriver::Update_StockPoolAll();
    EXPECT_TRUE(LfcsDriverTestAccess::Pool().empty());
    // Three requests have failed, but only the pool request tells the user, so exactly one box is
    // expected.
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{kPoolFailed});
  }
}

TEST_F(LfcsDataDriverTest, RefusedConnectionAndMissingServiceGiveNothing) {
  uint16_t closedPort;
  {
    // Binding to port 0 gets a free port from the system; leaving the block closes the acceptor,
    // so nothing listens there and the connection is refused.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    closedPort = acceptor.local_endpoint().port();
  }
  UseService(closedPort);
  CMessageBoxRecorder boxes;
  EXPECT_TRUE(CLfcsDataDriver::Update_StockTradePoint(u"600000SH").empty());
  // The pool is empty, so this call requests it, fails and shows the one box; the trade-point
  // request before it fails silently.
  EXPECT_FALSE(CLfcsDataDriver::IsExistInPool(Id(u"600000SH")));
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{kPoolFailed});

  // Without a setting file the simulated service is meant; while the terminal has started
  // none, nothing is asked.
  EXPECT_TRUE(DeleteFile(ToFsPath(GetLfcsServiceSettingPath())));
  tag_LFCS_SERVICE_SETTING_STRUCT unset;
  EXPECT_FALSE(LoadLfcsServiceSetting(GetLfcsServiceSettingPath(), unset));
  EXPECT_TRUE(unset.IsSimulated());
  EXPECT_TRUE(unset.IsPoolIdValid());
}

TEST(LfcsServiceSettingTest, SavedSettingReadsBackAndBadValuesAreRefused) {
  const CXStringT path = CXStringT(FromUtf8(vt::test::HomeDir())) + u"/Data/LfcsServiceTest.Dat";
  tag_LFCS_SERVICE_SETTING_STRUCT saved;
  saved._Host = u"lfcs.example.com";
  saved._Port = 8080;
  saved._PoolId = u"012345678";
  ASSERT_TRUE(SaveLfcsServiceSetting(path, saved));
  tag_LFCS_SERVICE_SETTING_STRUCT loaded;
  ASSERT_TRUE(LoadLfcsServiceSetting(path, loaded));
  EXPECT_EQ(loaded, saved);

  std::vector<uint8_t> bytes = vt::test::ReadBytes(ToFsPath(path));
  // One flipped bit in the last byte must make the load fail, and the failed load must leave
  // `loaded` as it was.
  bytes.back() ^= 1;
  vt::test::WriteBytes(ToFsPath(path), bytes);
  EXPECT_FALSE(LoadLfcsServiceSetting(path, loaded));
  EXPECT_EQ(loaded, saved);

  const struct {
    const char16_t* host;
    const char16_t* poolId;
    bool hostValid, poolValid;
  } cases[] = {
      {u"127.0.0.1", u"123456789", true, true},
      {u"a\r\nX-Evil: 1", u"12345678", false, false},
      {u"host/path", u"1234567890", false, false},
      {u"host:81", u"12345678a", false, false},
      {u"", u"", false, false},
  };
  // A host may hold no line break, slash or colon, since it would otherwise carry a header, path
  // or port of its own. A pool id is exactly nine digits: eight, ten or a letter fail.
  for (const auto& c : cases) {
    tag_LFCS_SERVICE_SETTING_STRUCT setting;
    setting._Host = c.host;
    setting._PoolId = c.poolId;
    EXPECT_EQ(setting.IsHostValid(), c.hostValid) << ToUtf8(setting._Host);
    EXPECT_EQ(setting.IsPoolIdValid(), c.poolValid) << ToUtf8(setting._PoolId);
  }
}

TEST(LfcsRepliesTest, BodiesAreTextUpToTheirFirstZeroByte) {
  // Bytes that are not UTF-8 are converted anyway and do not hide the records after them.
  const std::string body =
      std::string("\xff\xfe", 2) + "2013-05-02,10.5,B\n" + std::string(1, '\0') + "2013-06-03,11,S\n";
  const std::vector<tag_TRADEPOINT_STRUCT> points = lfcs::ParsePointReply(lfcs::DecodeBody(body));
  EXPECT_EQ(points, (std::vector<tag_TRADEPOINT_STRUCT>{{CAdvDateTime(2013, 5, 2), true}}));
  // The zero byte is built with a count because a plain literal would end at it when converted to
  // std::string. With the zero in front, no text is left.
  EXPECT_TRUE(lfcs::DecodeBody(std::string(1, '\0') + "600000,A").empty());
}

TEST(LfcsRepliesTest, ReplyDatesAndCodes) {
  const struct {
    const char16_t* text;
    CAdvDateTime expected;
  } dates[] = {
      {u"2013-05-02", CAdvDateTime(2013, 5, 2)},  {u"1969-07-04", CAdvDateTime(1971, 7, 4)},
      {u"2013-13-05", CAdvDateTime(2013, 1, 5)},  {u"2013-03-00", CAdvDateTime(2013, 2, 28)},
      {u"2013-03-32", CAdvDateTime(2013, 2, 28)},
  };
  // A year before the accepted range is raised to 1971 with month and day kept, and month 13 is
  // read as 1. Days 0 and 32 both give the day before the month's first, here 28 February.
  for (const auto& d : dates) EXPECT_EQ(lfcs::DateOfReply(d.text), d.expected) << ToUtf8(CXStringT(d.text));

  EXPECT_EQ(lfcs::StockIdOfPoolCode(u"600000"), Id(u"600000SH"));
  EXPECT_EQ(lfcs::StockIdOfPoolCode(u"000001"), Id(u"000001SZ"));
  // Codes outside the accepted Shanghai and Shenzhen ones, and an empty code, give -1 instead of
  // an id.
  EXPECT_EQ(lfcs::StockIdOfPoolCode(u"300001"), -1);
  EXPECT_EQ(lfcs::StockIdOfPoolCode(u""), -1);
}

}  // namespace
