// The shared value types on hot paths: the formatter behind every log line and caption, and
// the calendar behind every bar's day.
// (The checksum of flat files and packets is zlib's own, so it has no figure here.)
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench/RatioReporter.h"
#include "common/AdvDateTime.h"
#include "common/XString.h"

namespace {

void FormatOurs(benchmark::State& state) {
  CXStringT text;
  for (auto _ : state) {
    text.Format(u"%s %d %.2f %I64d", u"600000SH", 42, 3.14159, int64_t{123456789012});
    benchmark::DoNotOptimize(text.data());
  }
}

// The C library's narrow formatter on the same conversions.
void FormatReference(benchmark::State& state) {
  char text[128];
  for (auto _ : state) {
    std::snprintf(text, sizeof(text), "%s %d %.2f %lld", "600000SH", 42, 3.14159, 123456789012LL);
    benchmark::DoNotOptimize(text);
  }
}

// Calendar parts of dates of two eras of the zone in turn, with an unset value made between
// them, as a K-line fold does (the zone's daylight flag differs between the eras).
void CalendarTwoErasOurs(benchmark::State& state) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  const CAdvDateTime old(1988, 6, 5, 10, 30), recent(2024, 3, 5, 10, 30);
  for (auto _ : state) {
    const CAdvDateTime unset;
    int year, month, day, hour, minute, second;
    recent.GetParts(year, month, day, hour, minute, second);
    int sum = day + recent.GetWeekOfYear();
    old.GetParts(year, month, day, hour, minute, second);
    sum += day + (unset.GetTime() > 0 ? 1 : 0);
    benchmark::DoNotOptimize(sum);
  }
}

// The same parts by hand at the zone's fixed offset since 1992.
void CalendarTwoErasReference(benchmark::State& state) {
  const int64_t old = 581480000, recent = 1709605800;
  for (auto _ : state) {
    int sum = 0;
    for (int64_t t : {recent, old}) {
      const time_t local = static_cast<time_t>(t + 8 * 3600);
      std::tm tm{};
      gmtime_r(&local, &tm);
      sum += tm.tm_mday + tm.tm_yday / 7;
    }
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

BENCHMARK(FormatOurs)->Name("Format/ours");
BENCHMARK(FormatReference)->Name("Format/reference");
BENCHMARK(CalendarTwoErasOurs)->Name("CalendarTwoEras/ours");
BENCHMARK(CalendarTwoErasReference)->Name("CalendarTwoEras/reference");

VT_BENCHMARK_MAIN()
