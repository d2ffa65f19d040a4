// The decoder's deliveries through the running dispatch centre: a quote block decoded on a
// driver thread reaches the real-time store, the selected stock's cache and a listening
// window on the UI thread, in that order; day bars reach the cache and tell the windows
// once per stock that a cache took them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "dispatch/Relayhub.h"
#include "drivers/twoway/RtDecoder.h"
#include "drivers/twoway/TwinfeedSink.h"
#include "drivers/twoway/tests/RtBlocks.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/core/Messages.h"
#include "standins/simmarket/SimMarket.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {

// 34200 seconds (9.5 hours) after the midnight held in kMarch2 below.
constexpr int32_t kSessionOpen = 1772415000;  // 2026-03-02 09:30 in Shanghai

// Runs the centre on the test's own thread, which plays the UI thread, with two listed stocks of
// which only the first is selected and so has a cache to take data.
class DispatchDeliveryTest : public testing::Test {
 protected:
  void SetUp() override {
    engine_test::MakeKLineFolders();
    simmarket::SimOptions options;
    options.stockCount = 20;
    options.sessionDate = 20260302;
    simmarket::CSimMarket::Configure(options);
    // Back to the default sink, which goes through the centre once Start has run.
    SetTwinfeedSink(nullptr);
    PeekMessage(nullptr, 0, 0, 0, PM_NOREMOVE);
    CRelayhub::Start();
    std::vector<double> closes;
    // The bars start 199 days before 27 February, so that the last of the 200 falls on that day
    // and a record of 2 March opens a new one.
    for (int i = 0; i < 200; ++i) closes.push_back(10 + std::sin(i / 9.0));
    // Day bars up to Friday 2026-02-27.
    const auto bars = engine_test::DayBars(CAdvDateTime(CAdvDateTime(2026, 2, 27).GetTime() - int64_t{86400} * 199),
                                           closes);
    shown = engine_test::AddStock(u"600000", "SH", 0, bars);
    other = engine_test::AddStock(u"000001", "SZ", 1, bars);
    lastClose = bars.back().m_fClose;
    CDataCacheEngine::SelectStock(shown, false, false);
  }
  // The centre stops first, since it is what hands data to the caches.
  void TearDown() override {
    CRelayhub::Stop();
    CDataCacheEngine::Stop();
  }

  // Decodes the packet on a driver thread while this thread runs the UI's messages.
  void DecodeOnDriverThread(int type, int32_t count, const std::vector<uint8_t>& bytes) {
    std::atomic<bool> done{false};
    std::thread driver([&] {
      // A heap block of exactly the packet's length lets a memory checker catch a read past the
      // end, which spare vector capacity could hide.
      std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
      std::memcpy(exact.get(), bytes.data(), bytes.size());
      EXPECT_TRUE(twinfeed::DecodeRtData(type, count, exact.get(), bytes.size()));
      done = true;
    });
    MSG msg;
    // Messages must be handled before the join: a delivery that waits for the UI thread could not
    // finish while this thread sat in join().
    while (!done) {
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      // The wait is bounded because setting done posts no message to wake this thread.
      WaitMessage(5);
    }
    // Messages queued after the loop's last look are still pending here, so the queue is drained
    // once more.
    driver.join();
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }

  int shown = 0;
  int other = 0;
  float lastClose = 0;
};

TEST_F(DispatchDeliveryTest, AQuoteBlockReachesStoreCacheAndWindowInOrder) {
  // Differs from the last close, so neither the store nor the cache can show it before the packet
  // is decoded.
  const float price = lastClose + 0.5f;
  const DWORD ui = GetCurrentThreadId();
  std::vector<std::string> order;
  const HWND wnd = CreateCoreWindow([&](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
    if (msg != 2024 + 34) return 0;
    EXPECT_EQ(GetCurrentThreadId(), ui);
    const auto& block = *reinterpret_cast<const std::vector<tag_REALTIME_STRUCT>*>(wParam);
    EXPECT_EQ(block.size(), 2u);
    // Both looks happen while the window is being told, so an entry appears only if that place
    // already held the new price.
    if (CRealtimeMemoryDb::GetRealTime(shown)->m_fNewPrice == price) order.push_back("store");
    const auto cache = CDataCacheEngine::GetSelectedCache();
    if (cache->GetKLBaseVector(KLINE_MODE_KLINE)->back().m_fClose == price) order.push_back("cache");
    order.push_back("window");
    return 0;
  });
  CRelayhub::RegisterMsg(wnd, SMT_UpdateRealTime);

  DecodeOnDriverThread(RT_DATA_REPORT, 2,
                       rtblocks::Reports({rtblocks::Report("SH", "600000", "", lastClose, price, kSessionOpen + 60),
                                          rtblocks::Report("SZ", "000001", "", lastClose, lastClose, kSessionOpen + 60)}));
  // Comparing the whole list also catches a second broadcast, which would add further entries.
  EXPECT_EQ(order, (std::vector<std::string>{"store", "cache", "window"}));
  // The 200 bars of SetUp plus the one that the quote of 2 March opened; folding it into the bar
  // of 27 February would leave 200.
  EXPECT_EQ(CDataCacheEngine::GetSelectedCache()->GetSizeOfData(KLINE_MODE_KLINE), 201);
}

TEST_F(DispatchDeliveryTest, DayBarsTellTheWindowsForTheStockWhoseCacheTookThem) {
  std::vector<WPARAM> told;
  const HWND wnd = CreateCoreWindow([&](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
    if (msg == 2024 + 36) told.push_back(wParam);
    return 0;
  });
  CRelayhub::RegisterMsg(wnd, SMT_UpdateKLDays);
  std::vector<uint8_t> bytes;
  constexpr int32_t kMarch2 = 1772380800;  // 2026-03-02 00:00 in Shanghai
  rtblocks::Append(bytes, rtblocks::StockItem("SZ", "000001"));
  rtblocks::Append(bytes, rtblocks::BarItem(kMarch2, lastClose, lastClose + 0.2f));
  rtblocks::Append(bytes, rtblocks::StockItem("SH", "600000"));
  rtblocks::Append(bytes, rtblocks::BarItem(kMarch2, lastClose, lastClose + 0.3f));
  // The count covers stock items and bar items alike: two of each make 4.
  DecodeOnDriverThread(RT_DATA_KLINE_DAY, 4, bytes);
  // 000001 is in the packet too but is not selected, so no cache takes its bar and no message
  // names it.
  EXPECT_EQ(told, (std::vector<WPARAM>{static_cast<WPARAM>(shown)}));
  const auto& bars = *CDataCacheEngine::GetSelectedCache()->GetKLBaseVector(KLINE_MODE_KLINE);
  // The two stocks' closes differ (0.2 and 0.3 above the last close), so a bar credited to the
  // wrong stock would show here.
  EXPECT_FLOAT_EQ(bars.back().m_fClose, lastClose + 0.3f);
}

}  // namespace
