// The default quote driver as the program meets it: Twinfeed.drv and the RT driver
// stand-in installed in the test's program folder and loaded through the loader, serving
// the simulated market of this process.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/ModuleDirectory.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/standins/quotewire/TDXSocket.h"
#include "platform/standins/simmarket/SimMarket.h"
#include "store/klfile/StockDbKL.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace {

using simmarket::CSimMarket;

class TwinfeedDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    simmarket::SimOptions options;
    options.seed = 7;
    options.stockCount = 40;
    options.sessionDate = 20260302;
    options.historyDays = 400;  // less than six years: the day request gets all of it
    options.roundsPerSecond = 0;
    CSimMarket::Configure(options);
    Market().SetRate(0, -1);
    Market().SetRound(-1);  // the session starts again: an earlier case's feed moved the clock
    for (const char* folder : {"/Data/Day", "/Data/Min5", "/Data/Pankou", "/driver"}) {
      ASSERT_TRUE(CreateDirectories(vt::test::HomeDir() + folder));
    }
    CStockDriverInterFace::m_DriverTable.clear();
    CStockDriverInterFace::m_nCurrentDriverIndex = -1;
  }

  void TearDown() override { CStockDriverInterFace::QuitStockDriver(); }

  static CSimMarket& Market() { return CSimMarket::Get(); }

  static void Install(const char* build, const char* name) {
    ASSERT_TRUE(ReplaceFileAtomically(vt::test::HomeDir() + "/driver/" + name, vt::test::ReadBytes(build)));
  }

  void Connect() {
    Install(TWINFEED_PATH, "Twinfeed.drv");
    Install(RTDRIVER_PATH, "LyPowerStock.dll");
    CStockDriverInterFace::LoadDriverTable();
    ASSERT_EQ(CStockDriverInterFace::m_DriverTable.size(), 1u);
    CStockDriverInterFace::ConnectLYDriverDirectly();
    ASSERT_TRUE(CStockDriverInterFace::IsDriverConnected(0));
  }

  static bool FileExists(const CXStringT& path) { return !vt::test::ReadBytes(ToFsPath(path)).empty(); }

  CMessageBoxRecorder m_boxes;
};

TEST_F(TwinfeedDriverTest, AnswersDayBarsFiveMinuteBarsAndTicksWithTheSimulatedData) {
  simmarket_test::ListSimulatedStocks();
  Market().SetRate(2000, 30);  // thirty minutes of the session, then the feed pauses
  Connect();
  EXPECT_EQ(CStockDriverInterFace::m_DriverTable[0].m_nDriverID, 0);
  EXPECT_EQ(CStockDriverInterFace::m_DriverTable[0].m_strDriverName, u"岚屿最新版万能接口");
  ASSERT_TRUE(vt::test::WaitUntil([] { return Market().Round() == 29; }));

  const int64_t requests = CTDXSocket::RequestCount();
  const int stock = 2;  // 600000SH
  const int32_t id = Market().StockId(stock);
  const int today = Market().SessionDay();
  CStockDriverInterFace::AskKline_Day(id);
  CStockDriverInterFace::AskKline_5Min(id);
  CStockDriverInterFace::AskPanKou(id);
  ASSERT_TRUE(vt::test::WaitUntil([&] {
    return FileExists(CStockDbKL::MakeFilePath(id, u"Day", u"day")) &&
           FileExists(CStockDbKL::MakeFilePath(id, u"Min5", u"min")) &&
           FileExists(CStockDbKL::MakeFilePath(id, u"Pankou", u"pk"));
  }));

  EXPECT_GE(CTDXSocket::RequestCount(), requests + 3);  // day, 5-minute and call-auction requests

  // Day bars from 1 January six years back to the day before the session.
  tag_KLINE_STRUCT::BaseVector days;
  CStockDbKL::LoadDayForSearch(id, days);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  ASSERT_TRUE(CAdvDateTime::Now().GetParts(year, month, day, hour, minute, second));
  const int64_t start = CAdvDateTime(year - 6, 1, 1).GetTime();
  int firstDay = 0;
  while (Market().DayTime(firstDay) < start) ++firstDay;
  const std::vector<simmarket::SimBar> expectedDays = Market().DayBars(stock, firstDay, today - 1);
  ASSERT_EQ(days.size(), expectedDays.size());
  EXPECT_EQ(days.front().m_Time.GetTime(), expectedDays.front().time);
  EXPECT_FLOAT_EQ(days.back().m_fClose, expectedDays.back().close);
  EXPECT_FLOAT_EQ(days.back().m_fHigh, expectedDays.back().high);

  tag_KLINE_STRUCT::BaseVector min5;
  CStockDbKL::LoadMinForSearch(id, min5);
  size_t expectedMin5 = 0;
  for (int d = today - 5; d < today; ++d) expectedMin5 += Market().Min5Bars(stock, d).size();
  ASSERT_EQ(min5.size(), expectedMin5);
  EXPECT_EQ(min5.back().m_Time.FormatTime(), u"15:00:00");

  // The call-auction bar, then the thirty minutes so far.
  tag_KLINE_STRUCT ticks;
  CStockDbKL::LoadPKForSearch(id, ticks);
  ASSERT_EQ(ticks.m_BaseVector.size(), 31u);
  EXPECT_EQ(ticks.m_BaseVector[0].m_Time.FormatTime(), u"09:25:00");
  EXPECT_EQ(ticks.m_BaseVector.back().m_Time.GetTime(), Market().MinuteTime(today, 29));
  EXPECT_FLOAT_EQ(ticks.m_BaseVector.back().m_fClose, Market().Quote(stock, today, 29).price);
}

TEST_F(TwinfeedDriverTest, AChartOfTheStockTakesTheDayBars) {
  simmarket_test::ListSimulatedStocks();
  Connect();
  const int32_t id = Market().StockId(3);
  CKLMemoryDb::SetActived(id);
  CStockDriverInterFace::BlockAsk_DUV_Day(id);  // on this thread: done when it returns
  const CKLMemoryDb::SeriesPtr series = CKLMemoryDb::GetDayKLRecordNoPower(id);
  auto lock = CKLMemoryDb::ReadLock();
  ASSERT_FALSE(series->m_BaseVector.empty());
  EXPECT_FLOAT_EQ(series->m_BaseVector.back().m_fClose, Market().DayBar(3, Market().SessionDay() - 1).close);
}

TEST_F(TwinfeedDriverTest, ALiveRoundReachesTheRealtimeStoreWithItsGbkNames) {
  Market().SetRate(1000, 1);
  Connect();
  const int stocks = static_cast<int>(Market().Stocks().size());
  ASSERT_TRUE(vt::test::WaitUntil([&] {
    for (int stock = 0; stock < stocks; ++stock) {
      if (CRealtimeMemoryDb::ExistRealTime(Market().StockId(stock)) == nullptr) return false;
    }
    return true;
  }));

  const int today = Market().SessionDay();
  for (const int stock : {0, 1, 2, 3, 17}) {
    const int32_t id = Market().StockId(stock);
    CXStringT name;
    ASSERT_TRUE(CMarketMemoryDb::GetStockName(id, name)) << stock;
    EXPECT_EQ(name, CXStringT(Market().Name(stock, today)));
    const simmarket::SimQuote expected = Market().Quote(stock, today, 0);
    auto lock = CRealtimeMemoryDb::ReadLock();
    const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::ExistRealTime(id);
    ASSERT_NE(quote, nullptr);
    EXPECT_EQ(quote->m_Time.GetTime(), expected.time);
    EXPECT_FLOAT_EQ(quote->m_fNewPrice, expected.price);
    EXPECT_FLOAT_EQ(quote->m_fLastClose, expected.lastClose);
    if (!expected.suspended) {
      EXPECT_FLOAT_EQ(quote->m_fVolume, expected.volume);
    }
    EXPECT_FLOAT_EQ(quote->m_fBuyPrice[4], expected.buyPrice[4]);
  }
}

TEST_F(TwinfeedDriverTest, TheOrderBookRequestStoresTheBookAndTheOuterAndInnerVolume) {
  simmarket_test::ListSimulatedStocks();
  Connect();
  const int32_t id = Market().StockId(4);
  CStockDriverInterFace::BlockAsk_DUV_WeiTuoPan(id);
  const simmarket::SimQuote expected = Market().Quote(4, Market().SessionDay(), 0);
  auto lock = CRealtimeMemoryDb::ReadLock();
  const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::ExistRealTime(id);
  ASSERT_NE(quote, nullptr);
  EXPECT_FLOAT_EQ(quote->m_fSellPrice[0], expected.sellPrice[0]);
  EXPECT_FLOAT_EQ(quote->m_fBuyVolume[4], expected.buyVolume[4]);
  EXPECT_FLOAT_EQ(quote->m_fWaiPan + quote->m_fNeiPan, expected.volume);
}

TEST_F(TwinfeedDriverTest, StoppingWhileQuotesFlowAtFullSpeedEndsDeliveryAtOnce) {
  Market().SetRate(1e9, -1);  // as fast as the receiver takes them
  for (int cycle = 0; cycle < 3; ++cycle) {
    Connect();
    const int64_t from = Market().Round();
    ASSERT_TRUE(vt::test::WaitUntil([&] { return Market().Round() > from + 20; }));
    CStockDriverInterFace::AskKline_Day(Market().StockId(2));
    CStockDriverInterFace::AskPanKou(Market().StockId(2));
    const auto begin = std::chrono::steady_clock::now();
    CStockDriverInterFace::QuitStockDriver();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_FALSE(CStockDriverInterFace::IsDriverConnected(0));
    const int64_t stoppedAt = Market().Round();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Market().Round(), stoppedAt);
  }
}

TEST_F(TwinfeedDriverTest, WithoutTheRtDriverTheBoxNamesTheLibraryThatWasLoaded) {
  Install(TWINFEED_PATH, "Twinfeed.drv");
  CStockDriverInterFace::LoadDriverTable();
  CStockDriverInterFace::ConnectLYDriverDirectly();
  EXPECT_FALSE(CStockDriverInterFace::IsDriverConnected(0));
  const std::vector<std::u16string> texts = m_boxes.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], u"加载岚屿专用服务器驱动LyPowerStock.dll失败,程序将无法接收任何数据!！");
}

}  // namespace
