// The client against the account server's stand-in: the login and its messages, every
// data request with its store and announcement, the server's faults, TLS, and requests on
// a connection that is not up.
#include <gtest/gtest.h>

#include <cmath>

#include "common/Coding.h"
#include "net/account/tests/AccountServerFixture.h"
#include "standins/account/AccountData.h"
#include "store/account/AccountMemoryDb.h"
#include "store/frame/MemoryDb.h"

namespace {

using account_test::AccountServerFixture;
using simmarket::CSimMarket;

class KWLSocketTest : public AccountServerFixture {};

// The requests of a type the server has read.
std::vector<std::array<uint8_t, 130>> RequestsOf(const accountsim::CAccountServer& server, uint16_t type) {
  std::vector<std::array<uint8_t, 130>> found;
  for (const auto& request : server.Requests()) {
    if (DecodeFixed16(request.data()) == type) found.push_back(request);
  }
  return found;
}

TEST_F(KWLSocketTest, NoRequestGoesOutBeforeALoginAttemptOrAfterTheSocketIsClosed) {
  EXPECT_FALSE(CWirebridge::Ask_Ggyb(StockIdOf(5)));
  EXPECT_FALSE(CWirebridge::Ask_Human_Top10());
  EXPECT_FALSE(CWirebridge::Ask_Lgxg());
  ASSERT_TRUE(LogIn());
  EXPECT_FALSE(CWirebridge::Ask_Ggyb(12345)) << "a stock the list does not know";
  CWirebridge::CloseKWLSocket();
  CWirebridge::CloseKWLSocket();  // the second close does nothing
  EXPECT_FALSE(CWirebridge::IsConnected());
  EXPECT_FALSE(CWirebridge::Ask_Human_Top10());
  Settle();
  EXPECT_EQ(RequestsOf(*m_server, 39).size(), 0u);
  EXPECT_EQ(RequestsOf(*m_server, 256).size(), 0u);
  EXPECT_NE(Log().find(u"请求 256 没有发出"), std::u16string::npos);
}

TEST_F(KWLSocketTest, ALoginIsAnnouncedAndItsMarqueeAndPopupFollow) {
  ASSERT_TRUE(LogIn());
  ASSERT_TRUE(WaitFor(SMT_UpdateSocketPopMsg));
  const account_test::Notice* marquee = Last(SMT_UpdateSocketPmdMsg);
  ASSERT_NE(marquee, nullptr);
  EXPECT_NE(marquee->first.find(u"万拓模拟行情"), std::u16string::npos);
  EXPECT_EQ(marquee->first, marquee->second);
  EXPECT_EQ(Last(SMT_UpdateSocketPopMsg)->first, u"系统消息");
  EXPECT_TRUE(CWirebridge::IsConnected());
  // The login named the account and the markers, never a password the server keeps.
  const auto logins = RequestsOf(*m_server, 0);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(DecodeFixed32(logins[0].data() + 2), 800001u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(logins[0].data() + 38)), "VT");
}

// The login brings its marquee and pop-up before the main frame, whose windows show them,
// is up: the last of each is kept and goes to the windows once they are there.
TEST_F(KWLSocketTest, MessagesThatComeBeforeTheirWindowsAreKeptForThem) {
  for (StockMessageType type : {SMT_UpdateSocketPmdMsg, SMT_UpdateSocketPopMsg}) CRelayhub::UnRegisterMsg(m_window, type);
  ASSERT_TRUE(LogIn());
  ASSERT_TRUE(CWirebridge::Ask_Human_Top10());
  ASSERT_TRUE(WaitFor(SMT_UpdateSocketHumanMsg)) << "answered after the messages, which have come";
  CWirebridge::DeliverHeldMessages();  // still no window for them
  EXPECT_EQ(Count(SMT_UpdateSocketPmdMsg) + Count(SMT_UpdateSocketPopMsg), 0);

  for (StockMessageType type : {SMT_UpdateSocketPmdMsg, SMT_UpdateSocketPopMsg}) CRelayhub::RegisterMsg(m_window, type);
  CWirebridge::DeliverHeldMessages();
  ASSERT_EQ(Count(SMT_UpdateSocketPmdMsg), 1);
  ASSERT_EQ(Count(SMT_UpdateSocketPopMsg), 1);
  EXPECT_NE(Last(SMT_UpdateSocketPmdMsg)->first.find(u"万拓模拟行情"), std::u16string::npos);
  EXPECT_EQ(Last(SMT_UpdateSocketPopMsg)->first, u"系统消息");
  CWirebridge::DeliverHeldMessages();  // delivered once
  EXPECT_EQ(Count(SMT_UpdateSocketPmdMsg), 1);
}

TEST_F(KWLSocketTest, AWrongPasswordShowsTheThreeLineBoxAndErasesTheSavedLogin) {
  tag_STOCK_SYSTEMSETTING_STRUCT& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
  setting.m_bRememberLogin = true;
  setting.m_strLoginAccount = u"800001";
  setting.m_strLoginPassword = u"old secret";
  EXPECT_FALSE(LogIn(u"wrong"));
  EXPECT_EQ(Count(SMT_UpdateSocketLoginFail), 2);
  EXPECT_EQ(m_boxes.Texts(), std::vector<std::u16string>{u"登录失败：\r\n错误代码 3 \r\n错误原因:密码错误"});
  EXPECT_TRUE(setting.m_strLoginAccount.empty());
  EXPECT_TRUE(setting.m_strLoginPassword.empty());
}

TEST_F(KWLSocketTest, EachDataRequestFillsItsStoreAndIsAnnounced) {
  ASSERT_TRUE(LogIn());
  const CSimMarket& market = CSimMarket::Get();
  const int stock = 7;
  const int32_t id = StockIdOf(stock);

  ASSERT_TRUE(CWirebridge::Ask_Zjlx_History(id));
  ASSERT_TRUE(WaitFor(SMT_UpdateSocketZjlxHistoryMsg));
  EXPECT_EQ(static_cast<int32_t>(Last(SMT_UpdateSocketZjlxHistoryMsg)->wParam), id);
  const tag_STOCK_ZJLX_STRUCT* history = CZJLX_History_MemoryDb::GetRecord(id);
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(static_cast<int>(history->m_DayVector.size()), accountsim::ZjlxHistoryDays(market, stock));
  for (const tag_ZJLX_DETAIL_STRUCT& day : history->m_DayVector) {
    // Value 3 is the main force's net flow: super-large (5) plus large (7), in yuan (floats).
    EXPECT_NEAR(day.m_fValue[1], day.m_fValue[3] + day.m_fValue[5],
                1e-6 * (std::abs(day.m_fValue[3]) + std::abs(day.m_fValue[5])) + 0.01);
  }
  const auto request = RequestsOf(*m_server, 33).at(0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.data() + 2)), CodeOf(stock));

  ASSERT_TRUE(CWirebridge::Ask_Zjlx_Realtime(id));
  ASSERT_TRUE(WaitFor(SMT_UpdateSocketZjlxRealtimeMsg));
  const tag_ZJLX_DETAIL_STRUCT* today = CZJLX_Realtime_MemoryDb::GetRecord(id);
  ASSERT_NE(today, nullptr);
  EXPECT_LT(today->m_fFlow[1], 0) << "outflows are negative";
  EXPECT_GT(today->m_fFlow[0], 0);

  ASSERT_TRUE(CWirebridge::Ask_Zlkpd_Cbjg_Jgcyd(id));
  ASSERT_TRUE(WaitFor(SMT_UpdateSocketZlkpd_Cbjg_JgcydMsg));
  const tag_ZLKP_CBJG_JGCYD_STRUCT* control = CZLKPD_MemoryDb::GetRecord(id);
  ASSERT_NE(control, nullptr);
  EXPECT_GE(control->m_wHead, 1);
  EXPECT_LE(control->m_wHead, 4);
  EXPECT_LE(control->m_ItemVector.size(), 20u);

  ASSERT_TRUE(CWirebridge::Ask_Ggyb(id));
  ASSERT_TRUE(WaitFor(SMT_UpdateSocketGgybMsg));
  const tag_GGYB_STRUCT* report = CGgyb_MemoryDb::GetRecord(id);
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->m_SummaryVector.size(), 5u);
  EXPECT_EQ(report->m_SummaryVector[1].m_Period, u"2026E");
  EXPECT_FALSE(report->m_MgsyDetailVector.empty());
  EXPECT_EQ(report->m_MgsyDetailVector[0].m_ValueVector.size(), 3u);

  ASSERT_TRUE(CWirebridge::Ask_Human_Top10());
  ASSERT_TRUE(WaitFor(SMT_UpdateSocketHumanMsg));
  const tag_HUMAN_STOCK_TOP10_STRUCT* top = MemoryDb.m_HumanTop10MemoryDb.GetData();
  for (size_t list = 0; list < 4; ++list) {
    EXPECT_FALSE(top->m_TopVector[list].empty());
    for (const tag_HUMAN_TOP10_ROW_STRUCT& row : top->m_TopVector[list]) {
      EXPECT_EQ(row.m_fValue > 0, list < 2);
      EXPECT_EQ(row.m_Code.front() == u'6', list % 2 == 0) << "Shanghai lists hold Shanghai codes";
    }
  }

  ASSERT_TRUE(CWirebridge::Ask_Lgxg());
  ASSERT_TRUE(WaitFor(SMT_UpdateSocketLgxgMsg));
  EXPECT_EQ(Last(SMT_UpdateSocketLgxgMsg)->wParam, 1u);
  EXPECT_FALSE(CLGSearchResultMemoryDb::GetAll().empty());

  // The forecast details request goes out and nothing comes back for it.
  EXPECT_TRUE(CWirebridge::Ask_Yjdq(id));
  Settle();
  EXPECT_EQ(RequestsOf(*m_server, 0xA021).size(), 1u);
  EXPECT_TRUE(CWirebridge::IsConnected());
}

// Each fault of the server ends in a clean state: what can be read is read, what cannot is
// dropped whole, and a stream without a frame to read next is closed with a line in the log.
TEST_F(KWLSocketTest, EveryServerFaultEndsCleanly) {
  struct Case {
    const char* name;
    accountsim::AccountFaults faults;
    bool stored;         // the history reply reaches its store
    bool staysUp;        // the connection is still up afterwards
    const char16_t* log;  // a line the log must hold, or null
  };
  using Faults = accountsim::AccountFaults;
  const Case cases[] = {
      {"two replies in one segment", Faults{.coalesce = true}, true, true, nullptr},
      // (Without pauses: a reply must be whole within the reply time, 400 ms here.)
      {"replies in pieces", Faults{.splitBytes = 7, .piecePauseMs = 0}, true, true, nullptr},
      {"a short body, then close", Faults{.truncateThenClose = true}, false, false, u"与云岫服务器断开连接!"},
      {"a huge length", Faults{.hugeLength = true}, false, false, u"应答长度超出限制"},
      {"a negative length first", Faults{.negativeLength = true}, true, true, nullptr},
      {"a count past the body", Faults{.extraCount = 5}, false, true, nullptr},
      {"texts without a zero", Faults{.unterminatedTexts = true}, true, true, nullptr},
      {"a reply of another type first", Faults{.wrongReply = true}, true, true, nullptr},
      {"a silent server", Faults{.silent = true}, false, true, nullptr},
  };
  int stock = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_notices.clear();
    ASSERT_TRUE(LogIn());
    m_server->SetFaults(c.faults);
    const int32_t id = StockIdOf(stock++);
    const size_t asked = RequestsOf(*m_server, 33).size();
    ASSERT_TRUE(CWirebridge::Ask_Zjlx_History(id));
    if (c.faults.coalesce) {
      ASSERT_TRUE(CWirebridge::Ask_Zjlx_History(StockIdOf(stock++)));
    }
    const int expected = c.faults.coalesce ? 2 : 1;
    // The faults hold until the server has read what was asked.
    ASSERT_TRUE(vt::test::PumpUntil([&] { return RequestsOf(*m_server, 33).size() >= asked + expected; }));
    if (c.stored) {
      ASSERT_TRUE(WaitFor(SMT_UpdateSocketZjlxHistoryMsg, expected));
    } else if (!c.staysUp) {
      vt::test::PumpUntil([] { return !CWirebridge::IsConnected(); });
    }
    EXPECT_EQ(CWirebridge::IsConnected(), c.staysUp);
    if (c.log != nullptr) {
      EXPECT_NE(Log().find(c.log), std::u16string::npos);
    }
    m_server->SetFaults({});
    if (c.staysUp) {
      // The next reply is read normally; replies come in order, so the faulty one is past.
      ASSERT_TRUE(CWirebridge::Ask_Human_Top10());
      EXPECT_TRUE(WaitFor(SMT_UpdateSocketHumanMsg));
    } else {
      EXPECT_FALSE(CWirebridge::Ask_Human_Top10());
    }
    EXPECT_EQ(Count(SMT_UpdateSocketZjlxHistoryMsg), c.stored ? expected : 0);
    EXPECT_EQ(CZJLX_History_MemoryDb::GetRecord(id) != nullptr, c.stored);
    CWirebridge::CloseKWLSocket();
  }
  EXPECT_TRUE(m_boxes.Texts().empty());
}

// A reply whose bytes trickle in, each well within the reply time, still has one deadline:
// the read ends there and the connection is dropped. While it waits, the thread's messages
// go on; a login attempt among them makes no socket under the read.
TEST_F(KWLSocketTest, AReplyThatTricklesInEndsAtOneDeadlineAndNoSocketIsMadeUnderIt) {
  ASSERT_TRUE(LogIn());
  accountsim::AccountFaults trickle;
  trickle.splitBytes = 1;
  trickle.piecePauseMs = 100;  // the reply time is 400 ms
  m_server->SetFaults(trickle);
  CKWLSocket& socket = CKWLSocket::Get();
  int attempts = 0;
  bool made = false;
  const HWND ticker = CreateCoreWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    // Tried once the read is under way, as a click on 确定 would be.
    if (message == WM_TIMER && attempts == 0 && socket.IsBlocking()) {
      ++attempts;
      made = socket.CreateSocket();
    }
    return 0;
  });
  SetTimer(ticker, 1, 20);
  ASSERT_TRUE(CWirebridge::Ask_Zjlx_History(StockIdOf(12)));
  ASSERT_TRUE(vt::test::PumpUntil([] { return !CWirebridge::IsConnected(); }, std::chrono::seconds(20)));
  DestroyWindow(ticker);
  EXPECT_EQ(attempts, 1);
  EXPECT_FALSE(made);
  EXPECT_NE(Log().find(u"应答不完整"), std::u16string::npos);
  EXPECT_EQ(Count(SMT_UpdateSocketZjlxHistoryMsg), 0);
  // Once the read is over a new attempt goes ahead.
  m_server->SetFaults({});
  m_notices.clear();
  EXPECT_TRUE(LogIn());
}

TEST_F(KWLSocketTest, ALateServerKeepsTheWindowsGoingAndAnEndpointThatIsNotThereFails) {
  // Over TLS the connect waits for the late server's handshake.
  m_server->Stop();
  m_options.tls = true;
  StartServer();
  accountsim::AccountFaults late;
  late.acceptDelayMs = 300;
  m_server->SetFaults(late);
  int ticks = 0;
  const HWND ticker = CreateCoreWindow([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_TIMER) ++ticks;
    return 0;
  });
  SetTimer(ticker, 1, 20);
  CKWLSocket& socket = CKWLSocket::Get();
  ASSERT_TRUE(socket.CreateSocket());
  ASSERT_TRUE(socket.ConnectServer());
  EXPECT_GE(ticks, 5) << "the timer ran while the connect waited";
  DestroyWindow(ticker);
  CWirebridge::CloseKWLSocket();

  m_server->Stop();  // nobody listens there now
  ASSERT_TRUE(socket.CreateSocket());
  EXPECT_FALSE(socket.ConnectServer());
  EXPECT_EQ(m_boxes.Texts().back(), u"连接服务器失败！");
  EXPECT_EQ(Count(SMT_UpdateSocketLoginFail), 2) << "each connection attempt ends with type 43";
}

TEST_F(KWLSocketTest, AnEndpointThatAsksForTlsIsVerifiedAndSpokenOverTls) {
  m_server->Stop();
  m_options.tls = true;
  StartServer();
  ASSERT_TRUE(LogIn());
  ASSERT_TRUE(CWirebridge::Ask_Human_Top10());
  EXPECT_TRUE(WaitFor(SMT_UpdateSocketHumanMsg));
  CWirebridge::CloseKWLSocket();

  // Another server's certificate is not this one's: the handshake fails.
  accountsim::CAccountServer other(CSimMarket::Get());
  accountsim::AccountServerOptions otherOptions = m_options;
  otherOptions.accountsFile += ".other";
  ASSERT_TRUE(other.Start(otherOptions));
  tag_ACCOUNT_ENDPOINT_STRUCT endpoint = CWirebridge::GetAccountEndpoint();
  endpoint.m_TrustPem = other.CertificatePem();
  CWirebridge::SetAccountEndpoint(endpoint);
  CKWLSocket& socket = CKWLSocket::Get();
  ASSERT_TRUE(socket.CreateSocket());
  EXPECT_FALSE(socket.ConnectServer());
  EXPECT_EQ(m_boxes.Texts().back(), u"连接服务器失败！");
  EXPECT_EQ(m_server->SuccessfulLogins(), 1);
}

}  // namespace
