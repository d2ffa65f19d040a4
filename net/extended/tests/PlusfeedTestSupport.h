// Helpers of the extended-data client's tests: the simulated market of the process and
// its stock list in the market store, a window that records the dispatch centre's messages
// of the extended-data types, and waiting while this thread handles its messages (the
// client's I/O thread sends the ranking pages to the windows and waits for them).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/Relayhub.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "platform/core/Encoding.h"
#include "platform/core/Messages.h"
#include "net/extended/PlusfeedSettings.h"
#include "standins/simmarket/SimMarket.h"
#include "standins/varnholt/VarnholtServer.h"
#include "store/profile/VersionControler.h"
#include "testsupport/TestSupport.h"

namespace plusfeed_test {

// The process's market: 30 stocks and four indexes, its clock not started, so the data
// day is the last history day. Listed in the market store, with the built-in profile (the
// application name the login token seals), once per test: every test starts with empty
// stores.
inline const simmarket::CSimMarket& Market() {
  static const bool configured = [] {
    simmarket::SimOptions options;
    options.seed = 58;
    options.stockCount = 30;
    options.sessionDate = 20260302;
    options.historyDays = 300;
    options.roundsPerSecond = 0;
    return simmarket::CSimMarket::Configure(options);
  }();
  (void)configured;
  static vt::test::COncePerTest once;
  if (once()) {
    simmarket_test::ListSimulatedStocks();
    CVersionControler profile;
  }
  return simmarket::CSimMarket::Get();
}

// The market position of the n-th stock that is no index.
inline int ListedStock(int n) {
  const auto& stocks = Market().Stocks();
  for (int i = 0; i < static_cast<int>(stocks.size()); ++i) {
    if (!stocks[static_cast<size_t>(i)].index && n-- == 0) return i;
  }
  return -1;
}

// The simulated server on a loopback port, with the login key and marker of `settings`,
// which then name it; null when it cannot listen.
inline std::unique_ptr<varnholt::CVarnholtServer> StartServer(tag_PLUSFEED_SETTING_STRUCT& settings) {
  varnholt::tag_VARNHOLT_OPTIONS_STRUCT options;
  options.LoginKey = settings.LoginKey;
  options.LoginMarker = settings.LoginMarker;
  auto server = std::make_unique<varnholt::CVarnholtServer>(options);
  if (!server->Start()) return nullptr;
  settings.Address = u"127.0.0.1";
  settings.Port = server->Port();
  return server;
}

// Handles this thread's messages until the condition holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = vt::test::kWaitDeadline) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    WaitMessage(5);
  }
}

// A window registered for the extended-data types 69 to 78. A sent page is copied while it
// is handled, as a window must; a posted message keeps its id.
class CRecordingWindow {
 public:
  struct Message {
    int type;
    WPARAM wParam;
    LPARAM lParam;
  };
  // Called during a sent message, with the pointed-to data still valid.
  std::function<void(const Message&)> onMessage;

  CRecordingWindow() {
    m_hwnd = CreateCoreWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      const int type = static_cast<int>(msg) - static_cast<int>(kStockMessageBase);
      if (type >= SMT_UpdateExtendServer_THS_GgybTitle && type <= SMT_UpdateExtendServer_DDX_Sort) {
        const Message message{type, w, l};
        m_messages.push_back(message);
        if (onMessage) onMessage(message);
        return 1;
      }
      return 0;
    });
    for (int type = SMT_UpdateExtendServer_THS_GgybTitle; type <= SMT_UpdateExtendServer_DDX_Sort; ++type) {
      CRelayhub::RegisterMsg(m_hwnd, static_cast<StockMessageType>(type));
    }
  }
  ~CRecordingWindow() {
    for (int type = SMT_UpdateExtendServer_THS_GgybTitle; type <= SMT_UpdateExtendServer_DDX_Sort; ++type) {
      CRelayhub::UnRegisterMsg(m_hwnd, static_cast<StockMessageType>(type));
    }
    DestroyWindow(m_hwnd);
  }
  CRecordingWindow(const CRecordingWindow&) = delete;
  CRecordingWindow& operator=(const CRecordingWindow&) = delete;

  const std::vector<Message>& Messages() const { return m_messages; }
  int Count(int type) const {
    int n = 0;
    for (const Message& m : m_messages) n += m.type == type;
    return n;
  }
  void Clear() { m_messages.clear(); }

 private:
  HWND m_hwnd = 0;
  std::vector<Message> m_messages;
};

// The log as UTF-8 (the file is UTF-16 with a byte-order mark).
inline std::string LogText() {
  const std::u16string text = vt::test::ReadUtf16(vt::test::HomeDir() + "/AppLog.txt");
  return text.empty() ? std::string() : Utf16ToUtf8(text.substr(1));
}

inline int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace plusfeed_test
