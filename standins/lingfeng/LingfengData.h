// What the trade-model stand-in serves, computed from the process's simulated market: a
// pool of stocks, and the model's buy and sell points, which fall on the days where a
// stock's 5-day average close crosses its 20-day average (upward: buy, downward: sell).
// The replies are the service's text records, UTF-8, one per line ended by "\r\n":
//   pool:   code,name
//   search: date,code,price,side      (side B or S, date yyyy-mm-dd, oldest first)
//   point:  date,price,side
//
// Threading: every function may run on any thread (the market is built before use).
#pragma once

#include <string>
#include <vector>

namespace lingfeng {

// One signal: a trading day of the simulated market, the stock, its close that day.
struct tag_LINGFENG_SIGNAL_STRUCT {
  int Day = 0;
  int Stock = 0;
  float Price = 0;
  bool Buy = true;
};

// At most this many trading days back are searched, however early a search starts.
inline constexpr int kMaxSearchDays = 500;
// A point request covers this many trading days.
inline constexpr int kPointDays = 250;

// The pool: every 7th stock whose code starts with 6 or 0 (the markets the client maps),
// indexes left out, as positions in the market's stock list.
std::vector<int> PoolStocks();
// The last trading day whose close is known: the day before the running session's.
int LastClosedDay();
// The signals of one stock on the days [firstDay, lastDay], oldest first.
std::vector<tag_LINGFENG_SIGNAL_STRUCT> Signals(int stock, int firstDay, int lastDay);
// The first trading day on or after a local date "yyyy-mm-dd"; -1 for a text that is not
// such a date.
int FirstDayFrom(const std::string& date);
// "yyyy-mm-dd" of a trading day.
std::string DateOfDay(int day);

std::string PoolReply();
// `side`: 1 buy points only, 0 sell points only, -1 both.
std::string SearchReply(int firstDay, int side);
// The points of a six-digit code (of the pool or not); empty for an unknown code.
std::string PointReply(const std::string& code);

}  // namespace lingfeng
