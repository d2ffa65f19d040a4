// The default quote driver as the program meets it: Twinfeed.drv and the RT driver
// stand-in installed in the test's program folder and loaded through the loader, serving
// the simulated market of this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "common/Coding.h"
#include "common/ModuleDirectory.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "formula/cache/DataCacheEngine.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Messages.h"
#include "standins/quotewire/TDXSocket.h"
#include "standins/simmarket/SimMarket.h"
#include "store/klfile/StockDbKL.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/realtime/StockDbNewPrice.h"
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
  const int64_t first = Market().Round();  // the session clock runs on from earlier tests
  Market().SetRate(2000, 30);  // thirty minutes of the session, then the feed pauses
  Connect();
  EXPECT_EQ(CStockDriverInterFace::m_DriverTable[0].m_nDriverID, 0);
  EXPECT_EQ(CStockDriverInterFace::m_DriverTable[0].m_strDriverName, u"岚屿最新版万能接口");
  const int64_t last = first + 30;
  ASSERT_TRUE(vt::test::WaitUntil([&] { return Market().Round() == last; }));

  const int64_t requests = CTDXSocket::RequestCount();
  const int stock = 2;  // 600000SH
  const int32_t id = Market().StockId(stock);
  const int today = Market().RoundDay(last);
  const int lastMinute = Market().RoundMinute(last);
  for (const auto& [folder, extension] : {std::pair{u"Day", u"day"}, {u"Min5", u"min"}, {u"Pankou", u"pk"}}) {
    std::remove(ToFsPath(CStockDbKL::MakeFilePath(id, folder, extension)).c_str());
  }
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

  // The call-auction bar, then the minutes so far.
  tag_KLINE_STRUCT ticks;
  CStockDbKL::LoadPKForSearch(id, ticks);
  ASSERT_EQ(ticks.m_BaseVector.size(), static_cast<size_t>(lastMinute + 2));
  EXPECT_EQ(ticks.m_BaseVector[0].m_Time.FormatTime(), u"09:25:00");
  EXPECT_EQ(ticks.m_BaseVector.back().m_Time.GetTime(), Market().MinuteTime(today, lastMinute));
  EXPECT_FLOAT_EQ(ticks.m_BaseVector.back().m_fClose, Market().Quote(stock, today, lastMinute).price);
}

// The stand-in's news look like news: each headline carries its day's date, the three of a
// column differ, the next day brings other ones, and an item's text repeats its headline.
TEST_F(TwinfeedDriverTest, TheNewsOfADayAreDatedAndDifferFromTheDayBefore) {
  const int64_t saved = Market().Round();
  std::vector<std::vector<tag_DUV_NEWS_STRUCT>> days;
  for (int64_t round : {int64_t{10}, int64_t{CSimMarket::kMinutesPerDay + 10}}) {
    Market().SetRound(round);
    std::vector<tag_DUV_NEWS_STRUCT> items;
    ASSERT_TRUE(CTDXSocket::AskNewsTitle(1, 2, items));
    ASSERT_EQ(items.size(), 3u);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    CAdvDateTime(Market().DayTime(Market().RoundDay(round))).GetParts(year, month, day, hour, minute, second);
    CXStringT date;
    date.Format(u"%d月%d日 ", month, day);
    for (const tag_DUV_NEWS_STRUCT& item : items) {
      EXPECT_EQ(item.m_Title.rfind(date, 0), 0u) << Utf16ToUtf8(item.m_Title);
      EXPECT_GT(item.m_Title.size(), date.size() + 4);
      CXStringT text;
      ASSERT_TRUE(CTDXSocket::AskNewsContent(item.m_Key, text));
      EXPECT_NE(text.find(item.m_Title), CXStringT::npos);
    }
    EXPECT_NE(items[0].m_Title, items[1].m_Title);
    EXPECT_NE(items[1].m_Title, items[2].m_Title);
    days.push_back(std::move(items));
  }
  for (size_t n = 0; n < 3; ++n) EXPECT_NE(days[0][n].m_Title, days[1][n].m_Title) << n;
  Market().SetRound(saved);
}

TEST_F(TwinfeedDriverTest, AChartOfTheStockTakesTheDayBars) {
  simmarket_test::ListSimulatedStocks();
  Connect();
  const int32_t id = Market().StockId(3);
  CKLMemoryDb::SetActived(id);
  CStockDriverInterFace::BlockAsk_DUV_Day(id);  // on this thread: done when it returns
  const CKLMemoryDb::SeriesPtr series = CKLMemoryDb::GetDayKLRecordNoPower(id);
  // The day before the session's current day (quotes of earlier tests may have added
  // the current day itself).
  const int yesterday = Market().RoundDay(Market().Round()) - 1;
  auto lock = CKLMemoryDb::ReadLock();
  const auto bar = std::find_if(series->m_BaseVector.begin(), series->m_BaseVector.end(), [&](const auto& b) {
    return b.m_Time.GetTime() == Market().DayTime(yesterday);
  });
  ASSERT_NE(bar, series->m_BaseVector.end());
  EXPECT_FLOAT_EQ(bar->m_fClose, Market().DayBar(3, yesterday).close);
}

TEST_F(TwinfeedDriverTest, ALiveRoundReachesTheRealtimeStoreWithItsGbkNames) {
  const int64_t round = Market().Round() + 1;  // one round, after those of earlier tests
  Market().SetRate(1000, 1);
  Connect();
  const int today = Market().RoundDay(round);
  const int minute = Market().RoundMinute(round);
  const int stocks = static_cast<int>(Market().Stocks().size());
  ASSERT_TRUE(vt::test::WaitUntil([&] {
    for (int stock = 0; stock < stocks; ++stock) {
      auto lock = CRealtimeMemoryDb::ReadLock();
      const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::ExistRealTime(Market().StockId(stock));
      if (quote == nullptr || quote->m_Time.GetTime() != Market().MinuteTime(today, minute)) return false;
    }
    return true;
  }));

  for (const int stock : {0, 1, 2, 3, 17}) {
    const int32_t id = Market().StockId(stock);
    CXStringT name;
    ASSERT_TRUE(CMarketMemoryDb::GetStockName(id, name)) << stock;
    EXPECT_EQ(name, CXStringT(Market().Name(stock, today)));
    const simmarket::SimQuote expected = Market().Quote(stock, today, minute);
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
  const int64_t round = Market().Round();
  const simmarket::SimQuote expected = Market().Quote(4, Market().RoundDay(round), Market().RoundMinute(round));
  auto lock = CRealtimeMemoryDb::ReadLock();
  const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::ExistRealTime(id);
  ASSERT_NE(quote, nullptr);
  EXPECT_FLOAT_EQ(quote->m_fSellPrice[0], expected.sellPrice[0]);
  EXPECT_FLOAT_EQ(quote->m_fBuyVolume[4], expected.buyVolume[4]);
  EXPECT_FLOAT_EQ(quote->m_fWaiPan + quote->m_fNeiPan, expected.volume);
}

// Started again over the quotes a run before saved, the feed goes on after the latest of
// them, at the next minute of that day: its first round is one the store takes.
TEST_F(TwinfeedDriverTest, AFeedStartedAgainGoesOnAfterTheSavedQuotes) {
  simmarket_test::ListSimulatedStocks();
  const int day = Market().SessionDay() + 2;
  std::vector<tag_REALTIME_STRUCT> saved = simmarket_test::SimulatedQuotes(day, 100);
  saved.resize(3);
  saved[1].m_Time = CAdvDateTime(Market().MinuteTime(day, 90));
  CRealtimeMemoryDb::AddRecord(saved, false);
  ASSERT_TRUE(CStockDbNewPrice::Save());
  Market().SetRate(1000, 1);
  Connect();
  const int32_t id = Market().StockId(2);
  ASSERT_TRUE(vt::test::WaitUntil([&] {
    auto lock = CRealtimeMemoryDb::ReadLock();
    const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::ExistRealTime(id);
    return quote != nullptr && quote->m_Time.GetTime() == Market().MinuteTime(day, 101);
  }));
  EXPECT_EQ(Market().Round(), 2 * CSimMarket::kMinutesPerDay + 101);
}

// A run killed while its feed flows leaves the resume point at or past every quote the
// terminal was given (it is written before the rounds go out), and a clean stop leaves it
// at the last round pushed. Started again over what a kill leaves, without the quotes that
// only a clean exit saves, the feed goes on after what the killed run showed.
TEST_F(TwinfeedDriverTest, AFeedStartedAgainAfterAKillGoesOnAfterWhatTheKilledRunShowed) {
  simmarket_test::ListSimulatedStocks();
  Market().SetRate(1000, -1);
  Connect();
  const int32_t id = Market().StockId(2);
  const auto quoteTime = [id]() -> int64_t {
    auto lock = CRealtimeMemoryDb::ReadLock();
    const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::ExistRealTime(id);
    return quote != nullptr ? quote->m_Time.GetTime() : 0;
  };
  const auto roundTime = [](int64_t round) { return Market().MinuteTime(Market().RoundDay(round), Market().RoundMinute(round)); };
  const auto resumeTime = [](const std::vector<uint8_t>& file) {
    return file.size() == 12 ? static_cast<int64_t>(DecodeFixed64(file.data() + 4)) : int64_t{0};
  };
  ASSERT_TRUE(vt::test::WaitUntil([&] { return quoteTime() >= Market().MinuteTime(Market().SessionDay(), 30); }));
  const int64_t shown = quoteTime();
  const std::string resumeFile = vt::test::HomeDir() + "/Data/SimResume.Dat";
  const std::vector<uint8_t> killed = vt::test::ReadBytes(resumeFile);
  EXPECT_GE(resumeTime(killed), shown);

  CStockDriverInterFace::QuitStockDriver();
  const int64_t last = roundTime(Market().Round());
  EXPECT_EQ(resumeTime(vt::test::ReadBytes(resumeFile)), last);

  ASSERT_TRUE(ReplaceFileAtomically(resumeFile, killed));
  Market().SetRound(-1);  // a new process
  Market().SetRate(1000, 1);
  Connect();
  ASSERT_TRUE(vt::test::WaitUntil([&] { return quoteTime() > last; }));
  EXPECT_EQ(Market().Round(), Market().RoundAt(resumeTime(killed)) + 1);
}

// The lines of this process's memory map that name a file.
int MappedLines(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  int lines = 0;
  for (std::string line; std::getline(maps, line);) {
    if (line.find(name) != std::string::npos) ++lines;
  }
  return lines;
}

// The driver's libraries in this process's memory map. Under ThreadSanitizer the plug-in
// itself stays mapped after the loader frees it (its runtime holds it), so only the RT
// driver is looked for there.
int MappedLibraries() {
#if defined(__SANITIZE_THREAD__)
  constexpr bool kPlugInUnloads = false;
#elif defined(__has_feature)
  constexpr bool kPlugInUnloads = !__has_feature(thread_sanitizer);
#else
  constexpr bool kPlugInUnloads = true;
#endif
  return MappedLines("/driver/LyPowerStock.dll") + (kPlugInUnloads ? MappedLines("/driver/Twinfeed.drv") : 0);
}

// Pumps this thread's messages, as the program's UI thread does, until `done` or the
// tests' deadline.
template <class Done>
bool PumpUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + vt::test::kWaitDeadline;
  MSG msg;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    WaitMessage(5);
  }
  return true;
}

// The stop ends the feed, the receive thread and the workers at once: none is left to its
// time-out, which would keep the libraries loaded for it.
TEST_F(TwinfeedDriverTest, StoppingWhileQuotesFlowAtFullSpeedEndsDeliveryAtOnce) {
  Market().SetRate(1e9, -1);  // as fast as the receiver takes them
  const int mappedBefore = MappedLibraries();
  for (int cycle = 0; cycle < 3; ++cycle) {
    Connect();
    const int64_t from = Market().Round();
    ASSERT_TRUE(vt::test::WaitUntil([&] { return Market().Round() > from + 20; }));
    CStockDriverInterFace::AskKline_Day(Market().StockId(2));
    CStockDriverInterFace::AskPanKou(Market().StockId(2));
    CStockDriverInterFace::QuitStockDriver();
    EXPECT_EQ(MappedLibraries(), mappedBefore) << "a thread outlived the stop; cycle " << cycle;
    EXPECT_FALSE(CStockDriverInterFace::IsDriverConnected(0));
    const int64_t stoppedAt = Market().Round();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Market().Round(), stoppedAt);
  }
}

// The program's close: the UI thread stops the driver while the feed thread is sending it
// quotes through the dispatch centre. The stop finishes the delivery under way, nothing
// arrives after it, and both libraries are unloaded.
TEST_F(TwinfeedDriverTest, ClosingOnTheUiThreadWhileQuotesFlowThroughTheCentreDeliversNothingAfter) {
  PeekMessage(nullptr, 0, 0, 0, PM_NOREMOVE);
  CRelayhub::Start();
  Market().SetRate(1e9, -1);
  const int mappedBefore = MappedLibraries();
  for (int cycle = 0; cycle < 2; ++cycle) {
    Connect();
    const int64_t from = CRelayhub::GetRealTimeBroadcasts();
    ASSERT_TRUE(PumpUntil([&] { return CRelayhub::GetRealTimeBroadcasts() > from + 20; }));
    CStockDriverInterFace::AskKline_Day(Market().StockId(2));
    CStockDriverInterFace::QuitStockDriver();
    const int64_t received = CRelayhub::GetRealTimeQuotesReceived();
    const int64_t round = Market().Round();
    const auto quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    PumpUntil([&] { return std::chrono::steady_clock::now() > quiet; });
    EXPECT_EQ(CRelayhub::GetRealTimeQuotesReceived(), received) << "cycle " << cycle;
    EXPECT_EQ(Market().Round(), round);
    EXPECT_EQ(MappedLibraries(), mappedBefore) << "a library stayed loaded";
  }
  CRelayhub::Stop();
  CDataCacheEngine::Stop();
}

TEST_F(TwinfeedDriverTest, WithoutTheRtDriverTheBoxNamesTheLibraryThatWasLoaded) {
  std::remove((vt::test::HomeDir() + "/driver/LyPowerStock.dll").c_str());
  Install(TWINFEED_PATH, "Twinfeed.drv");
  CStockDriverInterFace::LoadDriverTable();
  CStockDriverInterFace::ConnectLYDriverDirectly();
  EXPECT_FALSE(CStockDriverInterFace::IsDriverConnected(0));
  const std::vector<std::u16string> texts = m_boxes.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], u"加载岚屿专用服务器驱动LyPowerStock.dll失败,程序将无法接收任何数据!！");
}

}  // namespace
