// The shared value types on hot paths: the formatter behind every log line and caption.
// (The checksum of flat files and packets is zlib's own, so it has no figure here.)
#include <cstdio>

#include "bench/RatioReporter.h"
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

}  // namespace

BENCHMARK(FormatOurs)->Name("Format/ours");
BENCHMARK(FormatReference)->Name("Format/reference");

VT_BENCHMARK_MAIN()
