// The account server's stand-in on a loopback port of its own for each test, over a small
// simulated market whose stocks are in the stock list, with the client pointed at it and
// a window that records what the dispatch centre announces.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/AppLog.h"
#include "dispatch/Relayhub.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "net/account/KWLSocket.h"
#include "net/account/Wirebridge.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Messages.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "standins/account/AccountServer.h"
#include "standins/simmarket/SimMarket.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"
#include "testsupport/TestSupport.h"

namespace account_test {

// A notification as a window of the program sees it; texts copied while it is handled.
struct Notice {
  int type = 0;
  WPARAM wParam = 0;
  std::u16string first;
  std::u16string second;
};

class AccountServerFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    vt::test::QtApp();
    simmarket::SimOptions options;
    options.seed = 9;
    options.stockCount = 60;
    options.sessionDate = 20260302;
    options.historyDays = 120;
    options.roundsPerSecond = 0;
    simmarket::CSimMarket::Configure(options);
    CRelayhub::Start();
  }

  void SetUp() override {
    // Each test has a fresh program folder and empty stores: the brand's profile and the
    // market's stock list go in again.
    CVersionControler profile;
    InitAppLog();  // the log goes to this test's folder
    simmarket_test::ListSimulatedStocks();
    CreateDirectories(vt::test::HomeDir() + "/Data");
    m_server = std::make_unique<accountsim::CAccountServer>(simmarket::CSimMarket::Get());
    m_options.accountsFile = vt::test::HomeDir() + "/SimAccounts.txt";
    StartServer();
    m_window = CreateCoreWindow([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message < kStockMessageBase) return 0;
      Notice notice{static_cast<int>(message - kStockMessageBase), wParam, {}, {}};
      if (notice.type == SMT_UpdateSocketPmdMsg || notice.type == SMT_UpdateSocketPopMsg) {
        notice.first = reinterpret_cast<const CXStringT*>(wParam)->View();
        notice.second = reinterpret_cast<const CXStringT*>(lParam)->View();
        notice.wParam = 0;
      }
      m_notices.push_back(notice);
      return 0;
    });
    for (int type = SMT_UpdateSocketConnectFail; type <= SMT_UpdateSocketLgxgMsg; ++type) {
      CRelayhub::RegisterMsg(m_window, static_cast<StockMessageType>(type));
    }
  }

  void TearDown() override {
    CWirebridge::CloseKWLSocket();
    for (int type = SMT_UpdateSocketConnectFail; type <= SMT_UpdateSocketLgxgMsg; ++type) {
      CRelayhub::UnRegisterMsg(m_window, static_cast<StockMessageType>(type));
    }
    DestroyWindow(m_window);
    m_server.reset();
  }

  void StartServer() {
    ASSERT_TRUE(m_server->Start(m_options));
    tag_ACCOUNT_ENDPOINT_STRUCT endpoint;
    endpoint.m_strAddress = CXStringT(u"127.0.0.1");
    endpoint.m_nPort = m_server->Port();
    endpoint.m_bTls = m_options.tls;
    endpoint.m_TrustPem = m_server->CertificatePem();
    endpoint.m_nConnectTimeoutMs = 3000;
    endpoint.m_nReplyTimeoutMs = 400;
    CWirebridge::SetAccountEndpoint(endpoint);
  }

  // Connects and logs the demo account in, as the login dialog does.
  bool LogIn(const char16_t* password = u"vantora") {
    CKWLSocket& socket = CKWLSocket::Get();
    if (!socket.CreateSocket() || !socket.ConnectServer()) return false;
    KWLRequest request;
    if (MakeKWLLoginRequest(CXStringT(std::u16string(u"800001")), CXStringT(password), CXStringT(u"VT"),
                            CXStringT(u"1"), request) != KWLRequestError::None) {
      return false;
    }
    socket.SendRequest(request);
    return vt::test::PumpUntil([&] { return Count(SMT_UpdateSocketLoginSuccessful) + Count(SMT_UpdateSocketLoginFail) > 1; }) &&
           Count(SMT_UpdateSocketLoginSuccessful) == 1;
  }

  int Count(int type) const {
    int count = 0;
    for (const Notice& notice : m_notices) count += notice.type == type ? 1 : 0;
    return count;
  }
  const Notice* Last(int type) const {
    for (auto it = m_notices.rbegin(); it != m_notices.rend(); ++it) {
      if (it->type == type) return &*it;
    }
    return nullptr;
  }
  bool WaitFor(int type, int count = 1) {
    return vt::test::PumpUntil([&] { return Count(type) >= count; });
  }
  // Gives whatever might still come a moment to arrive.
  void Settle(int ms = 150) {
    vt::test::PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
  }

  static std::u16string Log() { return vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt"); }

  static int32_t StockIdOf(int stock) { return simmarket::CSimMarket::Get().StockId(stock); }
  static const std::string& CodeOf(int stock) { return simmarket::CSimMarket::Get().Stocks()[stock].code; }

  std::unique_ptr<accountsim::CAccountServer> m_server;
  accountsim::AccountServerOptions m_options;
  HWND m_window = 0;
  std::vector<Notice> m_notices;
  CMessageBoxRecorder m_boxes;
};

}  // namespace account_test
