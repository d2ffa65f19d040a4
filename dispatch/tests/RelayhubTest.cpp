// The dispatch centre: registration, broadcasts in list order, market data passing from a
// driver thread through the store and the caches to the windows on the UI thread, and a
// window that registers from its handler while another thread broadcasts.
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <cmath>
#include <thread>

#include "dispatch/HookSection.h"
#include "dispatch/Relayhub.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/core/Messages.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace {

struct HubMessage {
  HWND wnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Windows that record what reaches them, in arrival order, with an optional handler.
class HubRecorder {
 public:
  // Builds a window whose procedure captures this recorder by address, so the recorder must
  // outlive its windows. Creation and destruction messages are answered with 0 and not recorded,
  // which keeps the counts in the tests down to what was sent or posted.
  HWND Make(std::function<void(const HubMessage&)> onMessage = {}) {
    return CreateCoreWindow([this, onMessage](HWND wnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg == WM_CREATE || msg == WM_DESTROY || msg == WM_NCDESTROY) return 0;
      const HubMessage m{wnd, msg, w, l};
      {
        // The lock covers the push only and is released before onMessage runs. The mutex is not
        // recursive, so a handler that called Seen(), or led to another message for this recorder
        // on the same thread, would otherwise block on itself.
        std::lock_guard<std::mutex> lock(m_lock);
        m_seen.push_back(m);
      }
      if (onMessage) onMessage(m);
      return 0;
    });
  }
  // Hands out a copy made under the lock, so a test can walk it while messages still arrive.
  std::vector<HubMessage> Seen() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_seen;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_seen.clear();
  }

 private:
  std::mutex m_lock;
  std::vector<HubMessage> m_seen;
};

void PumpHub() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// Runs `work` on a thread of its own while this (UI) thread handles what is sent to it.
void OnDriverThread(const std::function<void()>& work) {
  // Atomic because the driver thread writes it while this thread polls it. It is set after work()
  // returns, so leaving the loop means the work is complete.
  std::atomic<bool> done{false};
  std::thread driver([&] {
    work();
    done = true;
  });
  while (!done) {
    // Joining straight away would hang as soon as the work sends a message: the sender waits for
    // this thread's handler, and this thread would be waiting for the sender.
    PumpHub();
    WaitMessage(5);
  }
  driver.join();
  // Picks up messages posted after the loop's last pump but before the flag was seen, so callers
  // can check the results at once.
  PumpHub();
}

// Closes follow a sine between 15 and 25. The first date lies count - 1 days before 13 June 2024,
// so with count 3 the series starts on 11 June and one bar a day brings it to the 13th, the day
// before the date HubQuote uses.
tag_KLINE_STRUCT::BaseVector HubHistory(int count) {
  std::vector<double> closes;
  for (int i = 0; i < count; ++i) closes.push_back(20 + 5 * std::sin(i / 7.0));
  return engine_test::DayBars(CAdvDateTime(CAdvDateTime(2024, 6, 13).GetTime() - int64_t{86400} * (count - 1)),
                              closes);
}

// The quote opens at the last close, so high and low are the larger and smaller of that and the
// price. With lastClose 10 and price 10.5 the high is 10.5, the low 10 and the amount 100 * 10.5 *
// 100 = 105000.
tag_REALTIME_STRUCT HubQuote(int id, float lastClose, float price) {
  tag_REALTIME_STRUCT quote;
  quote.m_StockID = id;
  quote.m_Time = CAdvDateTime(2024, 6, 14, 9, 31, 0);
  quote.m_fLastClose = lastClose;
  quote.m_fOpen = lastClose;
  quote.m_fHigh = std::max(price, lastClose);
  quote.m_fLow = std::min(price, lastClose);
  quote.m_fNewPrice = price;
  quote.m_fVolume = 100;
  quote.m_fAmount = 100 * price * 100;
  return quote;
}

class RelayhubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_test::MakeKLineFolders();
    // PM_NOREMOVE takes nothing off the queue. Peeking is the usual Windows way to give a thread
    // its message queue before others post to it, hence its place ahead of Start().
    PeekMessage(nullptr, 0, 0, 0, PM_NOREMOVE);
    CRelayhub::Start();
  }
  void TearDown() override {
    // The centre stops first, since its updates feed the caches that the next line takes down. One
    // test has already called Stop() itself by this point, so a second call has to be harmless.
    CRelayhub::Stop();
    CDataCacheEngine::Stop();
  }
  HubRecorder windows;
};

TEST_F(RelayhubTest, RegistrationKeepsOneEntryPerLiveWindowAndSkipsDeadOnes) {
  const HWND a = windows.Make(), b = windows.Make(), c = windows.Make();
  CRelayhub::RegisterMsg(a, SMT_SwitchToF10Page);
  CRelayhub::RegisterMsg(a, SMT_SwitchToF10Page);
  CRelayhub::RegisterMsg(b, SMT_SwitchToF10Page);
  CRelayhub::RegisterMsg(c, SMT_SwitchToF10Page);
  CRelayhub::RegisterMsg(0, SMT_SwitchToF10Page);
  CRelayhub::RegisterMsg(0x7FFF, SMT_SwitchToF10Page);  // no such window
  CRelayhub::RegisterMsg(a, static_cast<StockMessageType>(79));
  // Three distinct live windows were listed: the second call for a, the null handle and the handle
  // of no window add nothing.
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_SwitchToF10Page), 3);
  DestroyWindow(b);
  CRelayhub::SwitchToF10Page();
  PumpHub();
  const auto seen = windows.Seen();
  // The destroyed b is passed over during the broadcast, and the rest get it in the order they
  // registered, a before c.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].wnd, a);
  EXPECT_EQ(seen[1].wnd, c);
  // A message number is 2024 plus the value of its type, 18 here. The other tests rely on the same
  // base, such as 2024 + 34 for real-time quotes.
  EXPECT_EQ(seen[0].msg, 2024u + 18);
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_SwitchToF10Page), 3);  // the dead one until it leaves
  CRelayhub::UnRegisterMsg(b, SMT_SwitchToF10Page);
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_SwitchToF10Page), 2);
}

TEST_F(RelayhubTest, QuoteBlockFromTheDriverThreadReachesStoreCacheThenWindow) {
  // Stocks of their own: a quote no newer than the stored one would be dropped.
  const int stock = engine_test::AddStock(u"600010", "SH", 11, HubHistory(200));
  CDataCacheEngine::SelectStock(stock, false, false);
  const auto cache = CDataCacheEngine::GetSelectedCache();
  ASSERT_NE(cache, nullptr);
  const float close = cache->GetKLBaseVector(KLINE_MODE_KLINE)->back().m_fClose;
  // The offset makes the new price differ from the last historical close, so finding it in the
  // cache cannot be the old bar read back.
  const float price = close + 1.25f;
  const DWORD ui = GetCurrentThreadId();

  // What the window finds when its message arrives: the store and the cache already hold
  // the quote, and the address is the driver's block.
  struct Seen {
    DWORD thread = 0;
    float stored = 0;
    float cached = 0;
    size_t block = 0;
  } seen;
  const HWND wnd = windows.Make([&](const HubMessage& m) {
    if (m.msg != 2024u + 34) return;
    seen.thread = GetCurrentThreadId();
    seen.stored = CRealtimeMemoryDb::GetRealTime(stock)->m_fNewPrice;
    seen.cached = CDataCacheEngine::GetSelectedCache()->GetKLBaseVector(KLINE_MODE_KLINE)->back().m_fClose;
    // wParam is the address of the vector that lives on the driver thread's stack. It can be read
    // here because the driver is still inside UpdateRealTime; a window that kept the pointer would
    // be left with a dangling one.
    seen.block = reinterpret_cast<const std::vector<tag_REALTIME_STRUCT>*>(m.wParam)->size();
  });
  CRelayhub::RegisterMsg(wnd, SMT_UpdateRealTime);

  OnDriverThread([&] {
    std::vector<tag_REALTIME_STRUCT> block = {HubQuote(stock, close, price)};
    CRelayhub::UpdateRealTime(block);
  });
  EXPECT_EQ(seen.thread, ui);
  EXPECT_FLOAT_EQ(seen.stored, price);
  EXPECT_FLOAT_EQ(seen.cached, price);
  EXPECT_EQ(seen.block, 1u);
  // The 200 historical bars end before the quote's day, 14 June, so the quote adds a bar of its
  // own instead of changing the last one: 200 + 1.
  EXPECT_EQ(cache->GetSizeOfData(KLINE_MODE_KLINE), 201);
}

TEST_F(RelayhubTest, CountsTheQuotesItReceivesAndThoseItTellsTheWindowsOf) {
  const int stock = engine_test::AddStock(u"600020", "SH", 21, HubHistory(20));
  const int other = engine_test::AddStock(u"600026", "SH", 22, HubHistory(20));
  // The counters are static and may already hold counts from earlier tests, so only differences
  // from these starting values are checked.
  const int64_t received = CRelayhub::GetRealTimeQuotesReceived();
  const int64_t broadcast = CRelayhub::GetRealTimeQuotesBroadcast();
  const int64_t broadcasts = CRelayhub::GetRealTimeBroadcasts();
  // While the window handles the block, it is received and not yet told of.
  int64_t receivedSeen = -1, broadcastSeen = -1;
  const HWND wnd = windows.Make([&](const HubMessage& m) {
    if (m.msg != 2024u + 34) return;
    receivedSeen = CRelayhub::GetRealTimeQuotesReceived() - received;
    broadcastSeen = CRelayhub::GetRealTimeQuotesBroadcast() - broadcast;
  });
  CRelayhub::RegisterMsg(wnd, SMT_UpdateRealTime);

  OnDriverThread([&] {
    const float close = 10;
    std::vector<tag_REALTIME_STRUCT> block = {HubQuote(stock, close, 10.5f), HubQuote(other, close, 10.5f)};
    CRelayhub::UpdateRealTime(block);
  });
  EXPECT_EQ(receivedSeen, 2);
  EXPECT_EQ(broadcastSeen, 0);
  EXPECT_EQ(CRelayhub::GetRealTimeQuotesReceived() - received, 2);
  EXPECT_EQ(CRelayhub::GetRealTimeQuotesBroadcast() - broadcast, 2);
  // Broadcasts are counted by block, not by quote: one block of two quotes adds 2 to the quote
  // counters and 1 here.
  EXPECT_EQ(CRelayhub::GetRealTimeBroadcasts() - broadcasts, 1);
}

// Once the centre has stopped, a late delivery from a driver thread reaches no store.
TEST_F(RelayhubTest, AfterTheStopUpdatesFromOtherThreadsAreRefused) {
  const int stock = engine_test::AddStock(u"600030", "SH", 31, HubHistory(20));
  CRelayhub::Stop();
  // A bare thread and join, with no pumping in between: the refused call has to return without
  // waiting for a window on this thread.
  std::thread driver([&] {
    std::vector<tag_REALTIME_STRUCT> block = {HubQuote(stock, 10, 10.5f)};
    CRelayhub::UpdateRealTime(block);
  });
  driver.join();
  EXPECT_EQ(CRealtimeMemoryDb::ExistRealTime(stock), nullptr);
}

TEST_F(RelayhubTest, DayBarsPostTheirTypeOnlyForAStockWhoseCacheTookThem) {
  const int shown = engine_test::AddStock(u"600000", "SH", 1, HubHistory(100));
  const int other = engine_test::AddStock(u"600036", "SH", 2, HubHistory(100));
  CDataCacheEngine::SelectStock(shown, false, false);
  const HWND wnd = windows.Make();
  CRelayhub::RegisterMsg(wnd, SMT_UpdateKLDays);

  // Works on its own copy of the bars and moves each one 30 days on. HubHistory(3) starts on 11
  // June, so its bars move to 11 July and later, past the end of the stored history, and are
  // appended instead of meeting existing dates.
  auto later = [](tag_KLINE_STRUCT::BaseVector bars) {
    for (auto& bar : bars) bar.m_Time = CAdvDateTime(bar.m_Time.GetTime() + int64_t{86400} * 30);
    return bars;
  };
  OnDriverThread([&] {
    auto forShown = later(HubHistory(3));
    auto forOther = later(HubHistory(3));
    CRelayhub::UpdateKLDays(shown, forShown);
    CRelayhub::UpdateKLDays(other, forOther);
  });
  const auto seen = windows.Seen();
  // Both stocks were updated, but only the selected one has a cache to take the bars, so one
  // message arrives, with the stock id in wParam. Its cache grows from 100 to 103 bars.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].msg, 2024u + 36);
  EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(shown));
  EXPECT_EQ(CDataCacheEngine::GetSelectedCache()->GetSizeOfData(KLINE_MODE_KLINE), 103);
}

TEST_F(RelayhubTest, UpdatesWithoutAcceptancePostOnlyWhatAlwaysPosts) {
  const HWND wnd = windows.Make();
  for (StockMessageType t : {SMT_UpdatePK, SMT_UpdateFinance, SMT_UpdateFormulaChanged, SMT_UpdateRealTime}) {
    CRelayhub::RegisterMsg(wnd, t);
  }
  tag_KLINE_STRUCT series;
  CRelayhub::UpdatePK(12345, series);  // no cache takes it
  std::vector<tag_DUV_FINANCE_STRUCT> finance;
  CRelayhub::UpdateFinance(finance);
  CRelayhub::UpdateFormulaChanged(0);
  std::vector<tag_STOCK_MARKET_STRUCT> market;
  CRelayhub::UpdateMarket(market);
  PumpHub();
  std::vector<UINT> types;
  for (const auto& m : windows.Seen()) types.push_back(m.msg - 2024);
  // The empty finance list and the formula notice still post, in call order. The refused PK update
  // leaves no message, and the empty market list brings no real-time message, 34, although the
  // window listens for it.
  EXPECT_EQ(types, (std::vector<UINT>{38, 14}));
}

TEST_F(RelayhubTest, PlainNoticesCarryTheirValuesPostedOrSent) {
  const HWND wnd = windows.Make();
  for (StockMessageType t : {SMT_ShortCut, SMT_UpdateNewsTitle, SMT_UpdateSocketLoginFail, SMT_UpdateDLKDAY,
                             SMT_UpdateExtendServer_DFCF_YjdqSort}) {
    CRelayhub::RegisterMsg(wnd, t);
  }
  // The addresses of reason and rows travel in the messages and are compared below. Both belong to
  // notices that are sent, so the handler has run before the call returns.
  const CXStringT reason = u"密码错误";
  const std::vector<tag_YJDQ_STRUCT> rows;
  // The last argument of ShortCut chooses the route: false posts the message, true sends it. The
  // same type therefore appears on both sides of the pump.
  CRelayhub::ShortCut(1121, -1, false);
  CRelayhub::UpdateNewsTitle(7);  // the group's id
  CRelayhub::UpdateDLKDAY(3, 9);
  EXPECT_EQ(windows.Seen().size(), 0u);  // posted: not yet
  CRelayhub::UpdateSocketLoginFail(&reason);
  CRelayhub::UpdateExtendServer_DFCF_YjdqSort(rows, 42);
  CRelayhub::ShortCut(1116, 5, true);
  ASSERT_EQ(windows.Seen().size(), 3u);  // sent: at once
  PumpHub();
  const auto seen = windows.Seen();
  ASSERT_EQ(seen.size(), 6u);
  // The three sent messages come first in call order, then the three posted ones in theirs, even
  // though the posting calls were made earlier.
  EXPECT_EQ(seen[0].msg, 2024u + 43);
  EXPECT_EQ(seen[0].lParam, reinterpret_cast<LPARAM>(&reason));
  EXPECT_EQ(seen[1].msg, 2024u + 76);
  EXPECT_EQ(seen[1].wParam, reinterpret_cast<WPARAM>(&rows));
  EXPECT_EQ(seen[1].lParam, 42);
  EXPECT_EQ(seen[2].wParam, 1116u);
  EXPECT_EQ(seen[2].lParam, 5);
  EXPECT_EQ(seen[3].wParam, 1121u);
  // The negative value must come through LPARAM with its sign kept.
  EXPECT_EQ(seen[3].lParam, -1);
  EXPECT_EQ(seen[4].msg, 2024u + 63);
  EXPECT_EQ(seen[4].wParam, 7u);
  EXPECT_EQ(seen[5].msg, 2024u + 55);
  EXPECT_EQ(seen[5].wParam, 3u);
  EXPECT_EQ(seen[5].lParam, 9);
}

TEST_F(RelayhubTest, TypedTextGoesToTheLastTypeTwoWindowOnly) {
  const HWND first = windows.Make(), second = windows.Make(), third = windows.Make();
  CRelayhub::Key_Ime_Composition(7, 0);  // nobody listens: nothing
  for (HWND w : {first, second, third}) CRelayhub::RegisterMsg(w, SMT_Key_Ime_Composition);
  CRelayhub::Key_Ime_Composition(7, 0);
  const auto seen = windows.Seen();
  // There was no pump, so the message was sent directly. A count of one also shows that the
  // earlier call, made with nobody registered, left nothing behind for later windows.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wnd, third);
  EXPECT_EQ(seen[0].wParam, 7u);
}

TEST_F(RelayhubTest, ViceFocusMovesAndPendingCommandsAreDeliveredOnce) {
  const HWND main = windows.Make(), vice1 = windows.Make(), vice2 = windows.Make();
  // Returns the focus messages as window and wParam, 1 for gaining and 0 for losing the focus,
  // then clears the recorder so that each check sees only what came since the previous one.
  const auto focusNotes = [&] {
    std::vector<std::pair<HWND, WPARAM>> notes;
    for (const auto& m : windows.Seen()) {
      if (m.msg == kViceFormulaFocusMessage) notes.emplace_back(m.wnd, m.wParam);
    }
    windows.Clear();
    return notes;
  };
  const KLINE_MODE mode = CDataCacheEngine::GetNowKMode();
  CRelayhub::RegisterViceFormulaFocusWnd(mode, vice1);
  // The first vice window registered for the mode gets the focus at once; the second, below, joins
  // without taking it.
  EXPECT_EQ(focusNotes(), (std::vector<std::pair<HWND, WPARAM>>{{vice1, 1}}));
  CRelayhub::RegisterViceFormulaFocusWnd(mode, vice2);
  EXPECT_TRUE(focusNotes().empty());
  CRelayhub::SetViceFormulaFocus(mode, vice2);
  // The window losing the focus is told before the one gaining it.
  EXPECT_EQ(focusNotes(), (std::vector<std::pair<HWND, WPARAM>>{{vice1, 0}, {vice2, 1}}));

  // A command with no main window waits for the next focus move, and goes once.
  CRelayhub::Force_KeyInputMainFormulaChange(mode, 4711);
  // The command is parked in the shared hook section, where -1 stands for nothing pending.
  EXPECT_EQ(HookSection().nPendingMainFormulaCmd, 4711);
  CRelayhub::RegisterMainFormulaFocusWnd(mode, main);
  CRelayhub::SetViceFormulaFocus(mode, vice2);  // already focused: no 1106
  const auto seen = windows.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wnd, main);
  EXPECT_EQ(seen[0].msg, WM_COMMAND_MESSAGE);
  EXPECT_EQ(seen[0].wParam, 4711u);
  // Delivery puts the field back to -1, so a later focus move has nothing to send again.
  EXPECT_EQ(HookSection().nPendingMainFormulaCmd, -1);
  windows.Clear();
  EXPECT_TRUE(CRelayhub::KeyInputViceFormulaChange(mode, 5));
  ASSERT_EQ(windows.Seen().size(), 1u);
  EXPECT_EQ(windows.Seen()[0].wnd, vice2);
}

// A window registers and unregisters another from its handler, on the UI thread, while a
// second thread keeps sending to it and a third registers: no one waits for anyone.
TEST_F(RelayhubTest, RegisteringFromAHandlerDuringABroadcastStormDoesNotDeadlock) {
  std::atomic<int> handled{0};
  const HWND extra = windows.Make();
  const HWND listener = windows.Make([&](const HubMessage& m) {
    if (m.msg != 2024u + 24) return;
    // The old value of the counter decides: sends 0, 2, 4 and so on register the extra window, the
    // odd ones take it off again.
    if (handled++ % 2 == 0) {
      CRelayhub::RegisterMsg(extra, SMT_ShortCut);
    } else {
      CRelayhub::UnRegisterMsg(extra, SMT_ShortCut);
    }
  });
  CRelayhub::RegisterMsg(listener, SMT_ShortCut);
  constexpr int kSends = 400;
  std::atomic<bool> stop{false};
  std::thread registrar([&] {
    while (!stop) {
      // Uses another message type, so this thread competes for the registration lists without
      // changing who receives ShortCut.
      CRelayhub::RegisterMsg(listener, SMT_UpdateZljk);
      CRelayhub::UnRegisterMsg(listener, SMT_UpdateZljk);
    }
  });
  OnDriverThread([&] {
    // Each call passes true and so waits for the listener's handler before the next begins. That
    // keeps the register and unregister steps in strict alternation.
    for (int i = 0; i < kSends; ++i) CRelayhub::ShortCut(1000 + i, i, true);
  });
  // Raised only after the last send, so the competing registrations go on through the whole storm.
  // The join must come before the locals used by that thread disappear.
  stop = true;
  registrar.join();
  // Every send reached the listener; the extra window, listed on every other one, too.
  EXPECT_EQ(handled.load(), kSends);
  int toExtra = 0;
  for (const auto& m : windows.Seen()) toExtra += m.wnd == extra ? 1 : 0;
  // Each register and unregister pair lets one message through to the extra window, so 400 sends
  // give 200.
  EXPECT_EQ(toExtra, kSends / 2);
}

}  // namespace
