// The driver's entry points and its request workers: each asynchronous request runs on a
// thread of its own in one process-wide group.
#include <boost/chrono.hpp>
#include <boost/thread.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/AdvDateTime.h"
#include "drivers/loader/DriverEntryPoints.h"
#include "drivers/twoway/DeliveryGate.h"
#include "drivers/twoway/RtReceiver.h"
#include "drivers/twoway/TwinfeedEntryPoints.h"
#include "drivers/twoway/TwinfeedSink.h"
#include "standins/quotewire/TDXSocket.h"
#include "store/mainforce/ZljkMemoryDb.h"
#include "store/news/NEWSMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/speedrank/SortZhangsuMemoryDb.h"

static_assert(std::is_same_v<decltype(&OpenReceive), PFN_OpenReceive>);
static_assert(std::is_same_v<decltype(&CloseReceive), PFN_CloseReceive>);
static_assert(std::is_same_v<decltype(&IsConnected), PFN_IsConnected>);
static_assert(std::is_same_v<decltype(&GetDriverID), PFN_GetDriverID>);
static_assert(std::is_same_v<decltype(&GetDriverName), PFN_GetDriverName>);
static_assert(std::is_same_v<decltype(&AskPanKou), PFN_AskPanKou>);
static_assert(std::is_same_v<decltype(&AskKline_Day), PFN_AskKline_Day>);
static_assert(std::is_same_v<decltype(&AskKline_5Min), PFN_AskKline_5Min>);
static_assert(std::is_same_v<decltype(&AskWeiTuoPan), PFN_AskWeiTuoPan>);
static_assert(std::is_same_v<decltype(&Ask_NEWS_TITLE), PFN_Ask_NEWS_TITLE>);
static_assert(std::is_same_v<decltype(&Ask_NEWS_TITLE_CONTENT), PFN_Ask_NEWS_TITLE_CONTENT>);
static_assert(std::is_same_v<decltype(&BlockAsk_DUV_Day), PFN_BlockAsk_DUV_Day>);
static_assert(std::is_same_v<decltype(&BlockAsk_DUV_WeiTuoPan), PFN_BlockAsk_DUV_WeiTuoPan>);

namespace {

constexpr int kZljkMessageType = 67;
constexpr auto kWorkerStopTimeout = boost::chrono::milliseconds(2000);

// The worker group: threads under a reader-writer lock. Finished workers are dropped
// when the next one starts.
class CWorkerGroup {
 public:
  // The library is being unloaded: its workers must not outlive its code.
  ~CWorkerGroup() { JoinAll(); }

  void Start(std::function<void()> work) {
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_threads.remove_if([](boost::thread& thread) { return thread.try_join_for(boost::chrono::milliseconds(0)); });
    try {
      m_threads.emplace_back([work = std::move(work)]() mutable {
        try {
          boost::this_thread::interruption_point();
          work();
        } catch (const boost::thread_interrupted&) {
        } catch (const std::exception&) {
          // A failed request produces no notice.
        }
        // What the work holds (an order book's in-flight mark) goes when it ends: the
        // thread object keeps it until the next start drops the finished thread, and a
        // stock whose asks all waited for that mark was never asked for again.
        work = nullptr;
      });
    } catch (const boost::thread_resource_error&) {
      // No thread to be had: the request is dropped, as a failed one is.
    }
  }

  void InterruptAll() {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    for (boost::thread& thread : m_threads) thread.interrupt();
  }

  // Joins every worker within one time-out; false when some did not end (they are left
  // running and this library stays loaded for them).
  bool JoinAll() {
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    const auto deadline = boost::chrono::steady_clock::now() + kWorkerStopTimeout;
    bool all = true;
    for (boost::thread& thread : m_threads) {
      if (!thread.try_join_until(deadline)) {
        thread.detach();
        all = false;
      }
    }
    m_threads.clear();
    return all;
  }

 private:
  std::shared_mutex m_mutex;
  std::list<boost::thread> m_threads;
};

CWorkerGroup& Workers() {
  static CWorkerGroup group;
  return group;
}

// The last request times, at 1971-01-01 00:00 local time at start. The timers ask on the
// receive thread and the program on its own, so they are atomic.
std::atomic<int64_t> g_lastZljk{CAdvDateTime().GetTime()};
std::atomic<int64_t> g_lastZspm{CAdvDateTime().GetTime()};
std::atomic<int64_t> g_lastNews{CAdvDateTime().GetTime()};

bool WasTradeTime(const std::atomic<int64_t>& last) { return CRealtimeMemoryDb::IsTradeTime(CAdvDateTime(last.load())); }

// Set when the last speed-ranking request was made outside trading time and the server
// answered all four asks with the lists as they were: until a session opens, asking again
// only brings the same lists back.
std::atomic<bool> g_zspmSettled{false};
// Speed-ranking rounds that ran to their end, cut ones not counted.
std::atomic<int64_t> g_zspmRounds{0};


// Each request asks the server with no lock held, then stores and announces the reply
// through the delivery gate, in the session in which it was made: a reply that comes back
// after the driver was closed is dropped.
using twinfeed::DeliveryGate;

uint64_t Session() { return DeliveryGate().Session(); }

void RequestDays(int stockId, CAdvDateTime start, uint64_t session) {
  GetDUVSocket();
  tag_KLINE_STRUCT::BaseVector bars;
  if (CTDXSocket::AskDay(stockId, start, bars)) {
    DeliveryGate().Pass(session, [&] { TwinfeedSink().UpdateKLDays(stockId, bars); });
  } else {
    twinfeed::RtRequest(stockId, 5);
  }
}

void RequestMin5(int stockId, uint64_t session) {
  GetDUVSocket();
  tag_KLINE_STRUCT::BaseVector bars;
  if (CTDXSocket::AskMin5(stockId, bars)) {
    DeliveryGate().Pass(session, [&] { TwinfeedSink().UpdateKLMins(stockId, bars); });
  } else {
    twinfeed::RtRequest(stockId, 5);
  }
}

bool NearZero(float value) { return std::fabs(value) < 0.000001f; }

void StoreOrderBook(int stockId, const tag_REALTIME_STRUCT& reply, bool withBook) {
  // Only the book and the pair of floats directly before the float shares (outer and inner
  // volume) are written, under one lock: a copy of the whole record written back would put
  // an older price and volume over a quote merged since it was taken.
  CRealtimeMemoryDb::UpdateOrderBook(stockId, reply, withBook);
  TwinfeedSink().UpdateDUVWeiTuoPan(stockId);
}

// The stocks whose order book is being fetched. The quote panel asks again on each
// broadcast that brings its stock; while one request for the stock is on its way, a
// further one would only fetch the same book twice.
std::mutex g_bookMutex;
std::set<int> g_booksInFlight;

// Marks the stock's book as asked for; false when it already is.
bool BeginOrderBook(int stockId) {
  std::lock_guard<std::mutex> lock(g_bookMutex);
  return g_booksInFlight.insert(stockId).second;
}

void EndOrderBook(int stockId) {
  std::lock_guard<std::mutex> lock(g_bookMutex);
  g_booksInFlight.erase(stockId);
}

void RequestOrderBook(int stockId, uint64_t session) {
  GetDUVSocket();
  tag_REALTIME_STRUCT reply;
  if (!CTDXSocket::AskWeiTuoPan(stockId, reply)) return;
  bool empty = true;
  for (int k = 0; k < 5; ++k) {
    if (!NearZero(reply.m_fBuyPrice[k]) || !NearZero(reply.m_fSellPrice[k])) empty = false;
  }
  // A reply without prices leaves the stored book as it is, but the outer and inner volume
  // of the day it names still go over: an index has no book, and those are its only source.
  if (empty && reply.m_Time.GetTime() == CAdvDateTime().GetTime()) return;
  DeliveryGate().Pass(session, [&] { StoreOrderBook(stockId, reply, !empty); });
}

void RequestNewsTitles(const std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>>& groups,
                       uint64_t session) {
  GetDUVSocket();
  std::vector<tag_DUV_NEWS_STRUCT> titles;
  for (const auto& [groupId, asks] : groups) {
    for (const auto& [category, title] : asks) {
      titles.clear();
      if (!CTDXSocket::AskNewsTitle(category, title, titles)) continue;
      DeliveryGate().Pass(session, [&, groupId = groupId] {
        if (CNEWSMemoryDb::Add_NEWS_Title(groupId, titles)) TwinfeedSink().UpdateNewsTitle(groupId);
      });
    }
  }
}

bool SameRanking(const CSortZhangsuMemoryDb::ZSPMArray& a, const CSortZhangsuMemoryDb::ZSPMArray& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](const tag_DUV_SORT_DATA_STRUCT& x, const tag_DUV_SORT_DATA_STRUCT& y) {
    return x.m_pRealTime == y.m_pRealTime && x.m_fSortValue == y.m_fSortValue;
  });
}

// Whether a ranking holds every one of the `answered` stocks an answer named, up to its length.
bool KeptWholly(const CSortZhangsuMemoryDb::ZSPMArray& ranking, size_t answered) {
  const auto held = std::count_if(ranking.begin(), ranking.end(),
                                  [](const tag_DUV_SORT_DATA_STRUCT& entry) { return entry.m_pRealTime != nullptr; });
  return static_cast<size_t>(held) >= std::min(answered, ranking.size());
}

}  // namespace

CAdvDateTime twinfeed::DayHistoryStart(CAdvDateTime now) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!now.GetParts(year, month, day, hour, minute, second) || year - 6 < 1971) return CAdvDateTime(1971, 1, 1);
  return CAdvDateTime(year - 6, 1, 1);
}

extern "C" {

bool OpenReceive() { return twinfeed::StartReceive(); }

void CloseReceive() {
  Workers().InterruptAll();
  twinfeed::StopReceive();
  GetDUVSocket();
  CTDXSocket::DisConnect();
  if (!Workers().JoinAll()) twinfeed::PinThisLibrary();
}

bool IsConnected() { return twinfeed::IsReceiving(); }

int GetDriverID() { return 0; }

const char16_t* GetDriverName() { return u"岚屿最新版万能接口"; }

bool AskPanKou(int stockId) { return twinfeed::RtRequest(stockId, 0); }

bool AskKline_Day(int stockId) {
  const CAdvDateTime start = twinfeed::DayHistoryStart(CAdvDateTime::Now());
  Workers().Start([stockId, start, session = Session()] { RequestDays(stockId, start, session); });
  return true;
}

bool AskKline_5Min(int stockId) {
  Workers().Start([stockId, session = Session()] { RequestMin5(stockId, session); });
  return true;
}

bool AskWeiTuoPan(int stockId) {
  if (!BeginOrderBook(stockId)) return true;
  // The mark goes with the work's last copy: however the request ends, an interruption
  // or a worker that could not be started included.
  std::shared_ptr<void> mark(nullptr, [stockId](void*) { EndOrderBook(stockId); });
  Workers().Start([stockId, session = Session(), mark] { RequestOrderBook(stockId, session); });
  return true;
}

bool Ask_NEWS_TITLE(bool wait) {
  std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>> groups;
  bool anyEmpty = false;
  {
    auto lock = CNEWSMemoryDb::ReadLock();
    for (const tag_DUV_NEWS_GROUP_STRUCT& group : CNEWSMemoryDb::GetNEWSContainer()) {
      groups.emplace_back(group.m_GroupID, group.m_AskVector);
      if (group.m_NewsMap.empty()) anyEmpty = true;
    }
  }
  const CAdvDateTime now = CAdvDateTime::Now();
  if (!anyEmpty && !CRealtimeMemoryDb::IsTradeTime(now) && !CSortZhangsuMemoryDb::IsNeedUpdateStrictly() &&
      !WasTradeTime(g_lastNews)) {
    return true;
  }
  if (wait) {
    RequestNewsTitles(groups, Session());
  } else {
    Workers().Start([groups = std::move(groups), session = Session()] { RequestNewsTitles(groups, session); });
  }
  g_lastNews = now.GetTime();
  return true;
}

bool Ask_NEWS_TITLE_CONTENT(const tag_DUV_NEWS_SEARCH_KEY_STRUCT& key) {
  Workers().Start([key, session = Session()] {
    GetDUVSocket();
    CXStringT text;
    if (!CTDXSocket::AskNewsContent(key, text)) return;
    DeliveryGate().Pass(session, [&] {
      if (CNEWSMemoryDb::Update_NEWS_Title_Content(key, text)) TwinfeedSink().UpdateNewsContent();
    });
  });
  return true;
}

void BlockAsk_DUV_Day(int stockId) { RequestDays(stockId, CAdvDateTime(1991, 1, 1), Session()); }

void BlockAsk_DUV_WeiTuoPan(int stockId) { RequestOrderBook(stockId, Session()); }

void AskZljk() {
  if (TwinfeedSink().GetNumberOfMsgWnd(kZljkMessageType) < 1) return;
  const CAdvDateTime now = CAdvDateTime::Now();
  if (!CRealtimeMemoryDb::IsTradeTime(now) && CZljkMemoryDb::Size() != 0 && !WasTradeTime(g_lastZljk)) {
    return;
  }
  Workers().Start([session = Session()] {
    GetDUVSocket();
    std::vector<tag_DUV_ZLJK_STRUCT> records;
    CTDXSocket::AskZljk(records);
    if (records.empty()) return;
    DeliveryGate().Pass(session, [&] {
      if (CZljkMemoryDb::AddZljkRecords(records)) TwinfeedSink().UpdateZljk();
    });
  });
  g_lastZljk = now.GetTime();
}

void AskZSPM() { twinfeed::AskSpeedRankingsWhenDue(CAdvDateTime::Now()); }

}  // extern "C"

bool twinfeed::AskSpeedRankingsWhenDue(CAdvDateTime now) {
  if (!CRealtimeMemoryDb::IsTradeTime(now) && !CSortZhangsuMemoryDb::IsNeedUpdateStrictly() &&
      !WasTradeTime(g_lastZspm)) {
    return false;
  }
  const bool trading = CRealtimeMemoryDb::IsTradeTime(now);
  Workers().Start([session = Session(), trading] {
    GetDUVSocket();
    struct Call {
      DUV_SORT_FROM_RANGE_TYPE range;
      bool descending;
      ZHPMPOSTYPE slot;
    };
    static constexpr Call kCalls[] = {{DUV_SORT_FROM_SH_A, true, ZHPM_SH_ZHANGSU},
                                      {DUV_SORT_FROM_SH_A, false, ZHPM_SH_DIESU},
                                      {DUV_SORT_FROM_SZ_A, true, ZHPM_SZ_ZHANGSU},
                                      {DUV_SORT_FROM_SZ_A, false, ZHPM_SZ_DIESU}};
    std::vector<tag_REALTIME_STRUCT> rows;
    bool changed = false;
    bool answered = true;
    bool kept = true;
    for (const Call& call : kCalls) {
      answered = CTDXSocket::AskSortRealtime(call.range, DUV_SORT_BY_ZHANGSU, call.descending, 0, 10, rows) && answered;
      if (!DeliveryGate().Pass(session, [&] {
            const CSortZhangsuMemoryDb::ZSPMArray before = CSortZhangsuMemoryDb::GetZSPMArray(call.slot);
            CSortZhangsuMemoryDb::Update_ZSPM(call.slot, rows);
            const CSortZhangsuMemoryDb::ZSPMArray after = CSortZhangsuMemoryDb::GetZSPMArray(call.slot);
            changed = changed || !SameRanking(before, after);
            kept = kept && KeptWholly(after, rows.size());
          })) {
        // A round cut by the session's end says nothing of the lists: a settled flag
        // left from an earlier round would keep the next session's timer from asking.
        g_zspmSettled = false;
        return;
      }
    }
    // With the market closed the fallers' negative speeds keep the lists "incomplete", so
    // they are asked for every few seconds; an answer that leaves them as they were would
    // only wake the windows to paint the same rows again. An answer naming stocks the
    // real-time store does not hold yet (its first quotes still coming) settles nothing:
    // the same short lists twice would otherwise leave the boards short until the next session.
    g_zspmSettled = !trading && answered && kept && !changed;
    if (trading || changed) DeliveryGate().Pass(session, [] { TwinfeedSink().UpdateZSPM(); });
    ++g_zspmRounds;
  });
  g_lastZspm = now.GetTime();
  return true;
}

int64_t twinfeed::SecondsToNextSession(CAdvDateTime now) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!now.GetParts(year, month, day, hour, minute, second)) return 0;
  const int64_t t = now.GetTime();
  const int64_t morning = CAdvDateTime(year, month, day, 9, 15).GetTime();
  const int64_t morningEnd = CAdvDateTime(year, month, day, 11, 31).GetTime();
  const int64_t afternoon = CAdvDateTime(year, month, day, 13, 0).GetTime();
  const int64_t afternoonEnd = CAdvDateTime(year, month, day, 14, 35).GetTime();
  if (t < morning) return morning - t;
  if (t <= morningEnd) return 0;
  if (t < afternoon) return afternoon - t;
  if (t <= afternoonEnd) return 0;
  // mktime carries the 32nd of a month over into the next one.
  return CAdvDateTime(year, month, day + 1, 9, 15).GetTime() - t;
}

unsigned twinfeed::SpeedRankingWaitMs(CAdvDateTime now, bool asked) {
  const int64_t seconds = asked ? 0 : SecondsToNextSession(now);
  return static_cast<unsigned>(std::max<int64_t>(seconds * 1000, kSpeedRankingPeriodMs));
}

bool twinfeed::SpeedRankingsSettled() { return g_zspmSettled; }

int64_t twinfeed::SpeedRankingRoundsEnded() { return g_zspmRounds; }

unsigned twinfeed::SpeedRankingTick() {
  const CAdvDateTime now = CAdvDateTime::Now();
  const bool settled = g_zspmSettled && !CRealtimeMemoryDb::IsTradeTime(now) && !WasTradeTime(g_lastZspm);
  return SpeedRankingWaitMs(now, !settled && AskSpeedRankingsWhenDue(now));
}
