// What the information windows' tests share: the simulated market listed in the market
// store with one of its stocks selected, a host window, records of each extended-data kind
// to put into the stores, and the simulated extended-data server with the client logged in
// to it, whose received requests a test can count.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/widgets/tests/WidgetTestSupport.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/extended/Plusfeed.h"
#include "net/extended/tests/PlusfeedTestSupport.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "standins/varnholt/VarnholtServer.h"
#include "store/extended/ExtendedMemoryDb.h"

namespace info_test {

// The stock id of the n-th listed stock of the simulated market (0: 600000SH).
inline int ListedId(int n) { return plusfeed_test::Market().StockId(plusfeed_test::ListedStock(n)); }
// The composite index, which has no extended data.
inline int IndexId() { return plusfeed_test::Market().StockId(0); }

inline tag_THS_ZG_STOCKINFO_STRUCT Diagnosis(int stockId, std::initializer_list<float> facets, int policy = 4) {
  tag_THS_ZG_STOCKINFO_STRUCT record;
  record.StockID = stockId;
  record.m_fZhpfval = 7.6f;
  record.m_fDefeatval = 83.4f;
  record.m_TradePolicy = policy;
  record.m_ZhzdDescribe = u"综合得分较高，建议买入。";
  record.m_Dqqs = u"近5日上涨3.20%，短线偏强。";
  record.m_Zqqs = u"近20日上涨6.10%，中期趋势向上。";
  record.m_Cqqs = u"近60日下跌1.40%，走势震荡。";
  size_t i = 0;
  for (const float value : facets) {
    record.m_ZDClassArray[i].m_fZdval = value;
    record.m_ZDClassArray[i].m_fDefeatval = value * 10 + 2.4f;
    record.m_ZDClassArray[i].m_fZdDescribe = u"该项表现较好。";
    ++i;
  }
  return record;
}

// The offscreen application, the dispatch centre, the simulated market listed, 600000SH
// selected, and a host window for the panels.
class InfoFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    boxes.emplace();
    CRelayhub::Start();
    plusfeed_test::Market();
    Select(ListedId(0));
    ASSERT_TRUE(host.Make(RECT{0, 0, 1100, 400}));
  }
  void TearDown() override {
    host.DestroyWindow();
    vt::test::PumpPending();
    CPlusfeed::Shutdown();
    server.reset();
    CRelayhub::Stop();
    CDataCacheEngine::Stop();
  }

  static void Select(int stockId) { CDataCacheEngine::SelectStock(stockId, false, false); }
  // A selection as the program makes it: the stock, then type 10 to the windows.
  static void SelectAndAnnounce(int stockId) {
    CRelayhub::SelectStock(0, stockId, false, false);
    vt::test::PumpPending();
  }
  // Makes `wnd` a shown child of the host at `rect`, as the report window does with a panel.
  void Show(CStockWndBase& wnd, const CRect& rect, UINT id = 5) {
    ASSERT_TRUE(wnd.CStockWndBase::Create(&host, id));
    wnd.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
    wnd.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
  }

  // The simulated extended-data server, with the client logged in to it.
  void StartServer() {
    tag_PLUSFEED_SETTING_STRUCT settings;
    varnholt::tag_VARNHOLT_OPTIONS_STRUCT options;
    options.LoginKey = settings.LoginKey;
    options.LoginMarker = settings.LoginMarker;
    server = std::make_unique<varnholt::CVarnholtServer>(options);
    ASSERT_TRUE(server->Start());
    settings.Address = u"127.0.0.1";
    settings.Port = server->Port();
    CPlusfeed::LoginTo(settings);
    ASSERT_TRUE(vt::test::PumpUntil([] { return CPlusfeed::IsLoggedIn(); })) << "no login";
  }
  // How many requests of the id the server has had once everything asked so far arrived:
  // the client sends in order, so a last request of its own marks the end.
  int Requests(int32_t msgId) {
    const auto count = [this](int32_t id) {
      const std::vector<int32_t> ids = server->ReceivedIds();
      return static_cast<int>(std::count(ids.begin(), ids.end(), id));
    };
    const int marks = count(10120);
    CPlusfeed::AskDDX(IndexId());
    EXPECT_TRUE(vt::test::PumpUntil([&] { return count(10120) > marks; })) << "the marker never arrived";
    return count(msgId);
  }

  widget_test::CHostWnd host;
  std::optional<CMessageBoxRecorder> boxes;  // made after the application, which sets its own presenter
  std::unique_ptr<varnholt::CVarnholtServer> server;
};

}  // namespace info_test
