#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/Coding.h"
#include "common/Crc32.h"
#include "common/ModuleDirectory.h"
#include "platform/core/Files.h"
#include "lypowerstock_export.h"
#define RTDRIVER_API LYPOWERSTOCK_EXPORT
#include "standins/rtdriver/RtDriverApi.h"
#include "standins/simmarket/SimMarket.h"
#include "store/realtime/StockDbNewPrice.h"

using simmarket::CSimMarket;

namespace {

struct Request {
  int stock;
  int type;
};

// The state one feed thread shares with the entry points; the thread holds it too, so
// that a thread left running after a timed-out stop never touches freed memory.
struct Feed {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  bool finished = false;
  // `stop` as the sending loops see it between packets, without the mutex.
  std::atomic<bool> stopping{false};
  std::deque<Request> requests;
  RT_DATA_SIZED_CALLBACK callback = nullptr;
  int mode = 0;
};

std::mutex g_mutex;  // guards g_feed and g_thread

// The resume point: the time of the latest round the feed may have pushed, in
// Data/SimResume.Dat (the CRC-32 of the payload, then the time as a little-endian 64-bit
// count of seconds). The quotes of Today.Dat are saved only when the terminal ends; this
// is kept while the feed runs, so that a feed started after a kill goes on after what
// the killed run showed too, instead of turning the market back.
std::string ResumePointPath() { return ToFsPath(GetModuleDirectory() + u"/Data/SimResume.Dat"); }

bool WriteResumePoint(int64_t time) {
  uint8_t bytes[12];
  EncodeFixed64(bytes + 4, static_cast<uint64_t>(time));
  EncodeFixed32(bytes, CCrc32::Of(bytes + 4, 8));
  return ReplaceFileAtomically(ResumePointPath(), bytes, sizeof(bytes));
}

// The saved resume point; 0 for a missing or damaged file.
int64_t ReadResumePoint() {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(ResumePointPath(), bytes, 64) || bytes.size() != 12) return 0;
  if (DecodeFixed32(bytes.data()) != CCrc32::Of(bytes.data() + 4, 8)) return 0;
  return static_cast<int64_t>(DecodeFixed64(bytes.data() + 4));
}

int64_t RoundTime(int64_t round) {
  const CSimMarket& market = CSimMarket::Get();
  return market.MinuteTime(market.RoundDay(round), market.RoundMinute(round));
}

// How far ahead of the round being pushed the resume point is written: about two seconds
// of rounds, so that the file is replaced every two seconds or so however fast the
// market runs, and at most a day.
constexpr double kResumeAheadSeconds = 2;
std::shared_ptr<Feed> g_feed;
std::thread g_thread;

void Deliver(const Feed& feed, uint16_t type, int32_t count, const std::vector<uint8_t>& data) {
  RT_DATA_HEADER header{type, count, feed.mode, 0};
  RtSetData(header, data.data());
  feed.callback(type, &header, data.size());
}

template <class Record>
void Append(std::vector<uint8_t>& data, const Record& record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  data.insert(data.end(), bytes, bytes + sizeof(record));
}

void CopyText(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

void SendReports(const Feed& feed, int64_t round) {
  CSimMarket& market = CSimMarket::Get();
  const int day = market.RoundDay(round);
  const int minute = market.RoundMinute(round);
  std::vector<uint8_t> data;
  int32_t count = 0;
  // The composite's halves travel in its packet: a receiver that sums them into it would
  // otherwise take the halves of the round before (at a day's start, of the day before).
  static const std::vector<int> order = market.ReportOrder();
  const size_t stocks = order.size();
  for (size_t i = 0; i < stocks; ++i) {
    const RT_REPORT_RECORD record = market.ReportRecord(order[i], day, minute);
    Append(data, record);
    if (++count == kReportsPerPacket || i + 1 == stocks) {
      // A stop asked for meanwhile ends the round: its receiver is going away.
      if (feed.stopping) return;
      Deliver(feed, RT_DATA_REPORT, count, data);
      data.clear();
      count = 0;
    }
  }
}

void SendMinutes(const Feed& feed, int stock, int64_t round) {
  CSimMarket& market = CSimMarket::Get();
  const simmarket::SimStock& s = market.Stocks()[stock];
  const int day = market.RoundDay(round);
  const int lastMinute = market.RoundMinute(round);
  std::vector<simmarket::SimBar> minutes, totals;
  market.Minutes(stock, day, lastMinute, minutes, totals);
  const simmarket::SimQuote open = market.Quote(stock, day, 0);

  RT_PANKOU_HEAD head{};
  std::memcpy(head.szMarket, s.market, 2);
  CopyText(head.szCode, sizeof(head.szCode), s.code);
  int year = 0, month = 0, dayOfMonth = 0, hour = 0, minuteOfHour = 0, second = 0;
  CAdvDateTime(market.DayTime(day)).GetParts(year, month, dayOfMonth, hour, minuteOfHour, second);
  head.nDate = year * 10000 + month * 100 + dayOfMonth;
  head.fLastClose = open.lastClose;
  head.fOpen = open.suspended ? 0 : open.open;
  head.nCount = static_cast<int16_t>(minutes.size());
  std::vector<uint8_t> data;
  Append(data, head);
  for (size_t m = 0; m < minutes.size(); ++m) {
    const simmarket::SimQuote quote = market.Quote(stock, day, static_cast<int>(m));
    RT_PANKOU_MINUTE record{};
    record.tTime = static_cast<int32_t>(minutes[m].time);
    record.fPrice = quote.suspended ? 0 : minutes[m].close;
    record.fVolume = totals[m].volume;
    record.fAmount = totals[m].amount;
    record.fBuyPrice1 = quote.buyPrice[0];
    record.fBuyVolume1 = quote.buyVolume[0];
    Append(data, record);
  }
  Deliver(feed, RT_DATA_PANKOU, static_cast<int32_t>(minutes.size()), data);
}

void SendHistory(const Feed& feed, int stock, int64_t round) {
  CSimMarket& market = CSimMarket::Get();
  const simmarket::SimStock& s = market.Stocks()[stock];
  const int today = market.RoundDay(round);
  auto send = [&](uint16_t type, const std::vector<simmarket::SimBar>& bars) {
    std::vector<uint8_t> data;
    RT_HISTORY_STOCK item{};
    item.nMarker = RT_STOCK_UNIT_MARKER;
    std::memcpy(item.szMarket, s.market, 2);
    CopyText(item.szCode, sizeof(item.szCode), s.code);
    Append(data, item);
    for (const simmarket::SimBar& bar : bars) {
      RT_HISTORY_ITEM record{};
      record.tTime = static_cast<int32_t>(bar.time);
      record.fOpen = bar.open;
      record.fHigh = bar.high;
      record.fLow = bar.low;
      record.fClose = bar.close;
      record.fVolume = bar.volume;
      record.fAmount = bar.amount;
      Append(data, record);
    }
    if (!feed.stopping) Deliver(feed, type, static_cast<int32_t>(bars.size() + 1), data);
  };
  send(RT_DATA_KLINE_DAY, market.DayBars(stock, today - 1500, today - 1));
  std::vector<simmarket::SimBar> min5;
  for (int day = today - 5; day < today; ++day) {
    for (const simmarket::SimBar& bar : market.Min5Bars(stock, day)) min5.push_back(bar);
  }
  send(RT_DATA_KLINE_5MIN, min5);
}

void RunFeed(std::shared_ptr<Feed> feed) {
  CSimMarket& market = CSimMarket::Get();
  const double roundsPerSecond = market.RoundsPerSecond();
  const int64_t maxRounds = market.MaxRounds();
  RT_LOGINED_BLOCK logined{};
  logined.nLogined = 1;
  std::vector<uint8_t> block(sizeof(logined));
  std::memcpy(block.data(), &logined, sizeof(logined));
  Deliver(*feed, RT_DATA_LOGINED, 0, block);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int64_t pushed = 0;
  int64_t reserved = -1;  // the round the resume point names; rounds up to it may be pushed
  for (;;) {
    Request request{-1, 0};
    bool roundDue = false;
    {
      std::unique_lock<std::mutex> lock(feed->mutex);
      const bool rounds = roundsPerSecond > 0 && (maxRounds < 0 || pushed < maxRounds);
      const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(rounds ? pushed / roundsPerSecond : 0));
      auto ready = [&] { return feed->stop || !feed->requests.empty() || (rounds && Clock::now() >= due); };
      if (rounds) feed->wake.wait_until(lock, due, ready); else feed->wake.wait(lock, ready);
      if (feed->stop) break;
      if (!feed->requests.empty()) {
        request = feed->requests.front();
        feed->requests.pop_front();
      } else {
        roundDue = rounds && Clock::now() >= due;
      }
    }
    if (request.stock >= 0) {
      const int64_t round = market.Round();
      if (request.type == 0) SendMinutes(*feed, request.stock, round); else SendHistory(*feed, request.stock, round);
    } else if (roundDue) {
      const int64_t round = market.Round() + 1;
      if (round > reserved) {
        // Written before the round goes out, never after: a kill at any moment leaves a
        // resume point at or past every quote the terminal has seen. A failed write is
        // tried again with the next batch.
        int64_t ahead = std::clamp<int64_t>(std::llround(roundsPerSecond * kResumeAheadSeconds), 1,
                                            CSimMarket::kMinutesPerDay);
        if (maxRounds >= 0) ahead = std::min(ahead, maxRounds - pushed);
        reserved = round + ahead - 1;
        WriteResumePoint(RoundTime(reserved));
      }
      market.SetRound(round);
      SendReports(*feed, round);
      ++pushed;
    }
  }
  std::lock_guard<std::mutex> lock(feed->mutex);
  feed->finished = true;
  feed->wake.notify_all();
}

// Stops the running feed; false when its thread did not end in time (it is then left to
// end on its own).
bool StopFeed() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_feed) return true;
  std::shared_ptr<Feed> feed = std::move(g_feed);
  bool ended = false;
  {
    std::unique_lock<std::mutex> state(feed->mutex);
    feed->stop = true;
    feed->stopping = true;
    feed->wake.notify_all();
    ended = feed->wake.wait_for(state, std::chrono::seconds(2), [&] { return feed->finished; });
  }
  if (ended) {
    g_thread.join();
    // Nothing is pushed any more: the next start goes on right after the last round
    // pushed rather than after the rounds written ahead.
    const int64_t round = CSimMarket::Get().Round();
    if (round >= 0) WriteResumePoint(RoundTime(round));
  } else {
    g_thread.detach();
  }
  return ended;
}

}  // namespace

extern "C" {

int RTStockInit(int mode, STK_SOFT_DATA* receiver) {
  if (receiver == nullptr || receiver->nUseCallback != RT_USE_SIZED_CALLBACK) return 0;
  const RT_DATA_SIZED_CALLBACK callback = RtGetSizedCallback(*receiver);
  if (callback == nullptr) return 0;
  if (!StopFeed()) return 0;
  // A real feed's clock has run on while the terminal was closed. The simulated one goes
  // on after the quotes the terminal saved at its last exit, which the store would refuse
  // as older otherwise (it reads them before the start-up loads them into the store), and
  // after the resume point the last run kept, which is newer when that run was killed.
  CSimMarket::Get().ResumeAfter(CStockDbNewPrice::SavedUntil().GetTime());
  if (const int64_t resume = ReadResumePoint(); resume > 0) CSimMarket::Get().ResumeAfter(resume);
  auto feed = std::make_shared<Feed>();
  feed->callback = callback;
  feed->mode = mode;
  std::lock_guard<std::mutex> lock(g_mutex);
  try {
    g_thread = std::thread(RunFeed, feed);
  } catch (const std::system_error&) {
    return 0;
  }
  g_feed = std::move(feed);
  return 1;
}

int RTStockQuit(int, STK_SOFT_DATA*) { return StopFeed() ? 1 : 0; }

int RTRequestData(int market, const char* code, int type) {
  if (code == nullptr || (type != 0 && type != 5)) return 0;
  char letters[2];
  std::memcpy(letters, &market, sizeof(letters));
  const int stock = CSimMarket::Get().FindStock(letters, std::string(code, strnlen(code, 16)));
  if (stock < 0) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_feed) return 0;
  std::lock_guard<std::mutex> state(g_feed->mutex);
  g_feed->requests.push_back(Request{stock, type});
  g_feed->wake.notify_all();
  return 1;
}

}  // extern "C"
