/*
 * Picks a sample of the simulated market's stocks, finds where their short average close crosses
 * the long one, and writes the results as comma-separated text lines ending in CRLF. The reply
 * builders take their days up to LastClosedDay, get crossings from Signals and turn day indexes
 * into dates with DateOfDay; FirstDayFrom goes the other way, from a date to a day index. Nothing
 * is cached here: each call reads the shared market anew.
 */
#include "standins/lingfeng/LingfengData.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/XString.h"
#include "standins/simmarket/SimMarket.h"

namespace lingfeng {

namespace {

constexpr int kPoolStep = 7;
constexpr int kShort = 5;
constexpr int kLong = 20;

std::string Code(const simmarket::SimStock& stock) { return stock.code; }

// A close with two decimals.
std::string PriceText(float price) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(price));
  return text;
}

}  // namespace

// Returns indexes into Stocks(), in ascending order. Only eligible stocks advance the counter, so
// with a step of 7 the 1st, 8th and 15th eligible ones are taken, however many others lie between.
std::vector<int> PoolStocks() {
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  std::vector<int> pool;
  int eligible = 0;
  for (int i = 0; i < static_cast<int>(market.Stocks().size()); ++i) {
    const simmarket::SimStock& stock = market.Stocks()[static_cast<size_t>(i)];
    if (stock.index || stock.code.empty() || (stock.code[0] != '6' && stock.code[0] != '0')) continue;
    if (eligible++ % kPoolStep == 0) pool.push_back(i);
  }
  return pool;
}

// The day before the current round's day, or before the session day while the round is negative;
// never below 0, so it can serve as a day index.
int LastClosedDay() {
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  const int64_t round = market.Round();
  const int session = round >= 0 ? market.RoundDay(round) : market.SessionDay();
  return std::max(0, session - 1);
}

std::vector<tag_LINGFENG_SIGNAL_STRUCT> Signals(int stock, int firstDay, int lastDay) {
  std::vector<tag_LINGFENG_SIGNAL_STRUCT> signals;
  if (lastDay < firstDay) return signals;
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  // Enough days before the first for both averages of the first day and the day before.
  std::vector<int> days;
  std::vector<float> closes;
  // With firstDay 100 this starts at day 60. The first day needs 20 traded days before it, so up
  // to 20 suspended days among those 40 do no harm.
  const int start = std::max(0, firstDay - 2 * kLong);
  const std::vector<float> all = market.Closes(stock, start, lastDay);
  for (int day = start; day <= lastDay; ++day) {
    // Suspended days are dropped, so the averages span traded days, and days and closes stay
    // parallel.
    if (market.IsSuspended(stock, day)) continue;
    days.push_back(day);
    closes.push_back(all[static_cast<size_t>(day - start)]);
  }
  const auto average = [&closes](size_t end, int count) {
    double sum = 0;
    // Needs end + 1 >= count, or the unsigned subtraction wraps.
    for (size_t i = end + 1 - static_cast<size_t>(count); i <= end; ++i) sum += closes[i];
    return sum / count;
  };
  // Starting at 20 lets the long average of the day before cover closes 0 to 19. A shorter history
  // yields no signals.
  for (size_t i = kLong; i < closes.size(); ++i) {
    if (days[i] < firstDay) continue;
    const double before = average(i - 1, kShort) - average(i - 1, kLong);
    const double now = average(i, kShort) - average(i, kLong);
    // Equal averages the day before count for either direction, so a move away from a tie is a
    // signal too.
    if (before <= 0 && now > 0) signals.push_back({days[i], stock, closes[i], true});
    if (before >= 0 && now < 0) signals.push_back({days[i], stock, closes[i], false});
  }
  return signals;
}

std::string DateOfDay(int day) {
  const std::time_t time = static_cast<std::time_t>(simmarket::CSimMarket::Get().DayTime(day));
  std::tm local{};
  localtime_r(&time, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

int FirstDayFrom(const std::string& date) {
  int year = 0;
  int month = 0;
  int mday = 0;
  char tail = 0;
  // The extra %c must find nothing: a fourth conversion means trailing characters.
  if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &mday, &tail) != 3) return -1;
  // Day 31 passes for every month; mktime then rolls 2026-02-31 over to 3 March.
  if (year < 1971 || month < 1 || month > 12 || mday < 1 || mday > 31) return -1;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = mday;
  // Lets mktime work out daylight saving for that date.
  local.tm_isdst = -1;
  const int64_t from = static_cast<int64_t>(std::mktime(&local));
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  // Trading days run forward in time: the first one at or after the date.
  int low = 0;
  // One past the last closed day, the result when the date is later than all of them; Signals then
  // gets an empty range.
  int high = LastClosedDay() + 1;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (market.DayTime(middle) < from) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::string PoolReply() {
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  const int day = LastClosedDay();
  std::string reply;
  for (const int stock : PoolStocks()) {
    reply += Code(market.Stocks()[static_cast<size_t>(stock)]) + "," + Utf16ToUtf8(market.Name(stock, day)) + "\r\n";
  }
  return reply;
}

std::string SearchReply(int firstDay, int side) {
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  const int lastDay = LastClosedDay();
  // Bounds the work however early the requested day is. A -1 from FirstDayFrom would pass as an
  // early day here, so callers must check for it first.
  firstDay = std::max(firstDay, lastDay - kMaxSearchDays);
  std::vector<tag_LINGFENG_SIGNAL_STRUCT> all;
  for (const int stock : PoolStocks()) {
    for (const tag_LINGFENG_SIGNAL_STRUCT& signal : Signals(stock, firstDay, lastDay)) {
      // A negative side keeps both kinds, 1 keeps buys, any other value sells.
      if (side < 0 || signal.Buy == (side == 1)) all.push_back(signal);
    }
  }
  // Oldest first; a day's signals in pool order.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.Day < b.Day; });
  std::string reply;
  for (const tag_LINGFENG_SIGNAL_STRUCT& signal : all) {
    reply += DateOfDay(signal.Day) + "," + Code(market.Stocks()[static_cast<size_t>(signal.Stock)]) + "," +
             PriceText(signal.Price) + "," + (signal.Buy ? "B" : "S") + "\r\n";
  }
  return reply;
}

std::string PointReply(const std::string& code) {
  const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
  // The request carries the six digits only: a stock's, never an index's.
  const int stock = market.FindBareCode(code, true);
  // An unknown code and a stock without signals both give an empty reply.
  if (stock < 0) return std::string();
  const int lastDay = LastClosedDay();
  std::string reply;
  for (const tag_LINGFENG_SIGNAL_STRUCT& signal : Signals(stock, lastDay - kPointDays, lastDay)) {
    reply += DateOfDay(signal.Day) + "," + PriceText(signal.Price) + "," + (signal.Buy ? "B" : "S") + "\r\n";
  }
  return reply;
}

}  // namespace lingfeng
