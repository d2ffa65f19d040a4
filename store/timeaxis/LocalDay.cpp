/*
 * Answers questions about local days from one remembered day per thread, and turns to CAdvDateTime
 * when that day does not hold the time. The three public functions all ask FindDay first. When it
 * answers false, two of them fall back to CAdvDateTime's own methods and OrdinaryDayOf passes the
 * false on. FindDay hands out a copy, so callers never touch the cache.
 */
#include "store/timeaxis/LocalDay.h"

#include <cstdint>

namespace timeaxis_detail {

namespace {

constexpr int64_t kDaySeconds = 86400;

struct Day {
  bool valid = false;
  int64_t start = 0;
  int64_t end = 0;
  int year = 0, month = 0, day = 0;
};

// The ordinary day that holds `t`, from this thread's cache or computed and cached.
bool FindDay(int64_t t, Day& found) {
  thread_local Day cache;
  if (cache.valid && t >= cache.start && t < cache.end) {
    found = cache;
    return true;
  }
  int year, month, day, hour, minute, second;
  if (!CAdvDateTime(t).GetParts(year, month, day, hour, minute, second) || year <= 1970 || year > 9999) return false;
  const int64_t start = CAdvDateTime(year, month, day).GetTime();
  const int64_t end = CAdvDateTime(year, month, day + 1).GetTime();
  // A day with a one-hour clock change lasts 82,800 or 90,000 seconds and must be refused, because
  // LocalParts divides the seconds since midnight as if no hour were skipped or repeated.
  if (end - start != kDaySeconds || t < start || t >= end) return false;
  // Midnight must exist and begin the day (a clock change at midnight makes no ordinary day).
  int y, mo, d, h, mi, s;
  if (!CAdvDateTime(start).GetParts(y, mo, d, h, mi, s) || y != year || mo != month || d != day || h != 0 || mi != 0 ||
      s != 0) {
    return false;
  }
  // Reached only after every check, so a refused time leaves the previously cached day in place.
  cache = Day{true, start, end, year, month, day};
  found = cache;
  return true;
}

}  // namespace

bool LocalParts(CAdvDateTime time, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  Day found;
  if (!FindDay(time.GetTime(), found)) return time.GetParts(year, month, day, hour, minute, second);
  // For example, 34,215 seconds into the day give hour 9, minute 570 % 60 = 30 and second 15.
  const int64_t into = time.GetTime() - found.start;
  year = found.year;
  month = found.month;
  day = found.day;
  hour = static_cast<int>(into / 3600);
  minute = static_cast<int>(into / 60 % 60);
  second = static_cast<int>(into % 60);
  return true;
}

bool SameLocalDay(CAdvDateTime a, CAdvDateTime b) {
  Day found;
  if (!FindDay(a.GetTime(), found)) return a.IsSameDay(b);
  return b.GetTime() >= found.start && b.GetTime() < found.end;
}

bool OrdinaryDayOf(CAdvDateTime time, int64_t& start, int64_t& end) {
  Day found;
  if (!FindDay(time.GetTime(), found)) return false;
  start = found.start;
  end = found.end;
  return true;
}

}  // namespace timeaxis_detail
