// The shared value types on hot paths: the checksum of every flat file and packet, and
// the formatter behind every log line and caption.
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "bench/RatioReporter.h"
#include "common/Crc32.h"
#include "common/XString.h"

namespace {

constexpr size_t kPayloadSize = 64 << 10;

std::vector<uint8_t> Payload(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
  return bytes;
}

void Crc32Ours(benchmark::State& state) {
  const auto bytes = Payload(kPayloadSize);
  for (auto _ : state) {
    CCrc32 crc;
    crc.Update(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(crc.Value());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kPayloadSize});
}

// zlib: the established implementation of the same checksum.
void Crc32Reference(benchmark::State& state) {
  const auto bytes = Payload(kPayloadSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kPayloadSize});
}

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

BENCHMARK(Crc32Ours)->Name("Crc32_64KiB/ours");
BENCHMARK(Crc32Reference)->Name("Crc32_64KiB/reference");
BENCHMARK(FormatOurs)->Name("Format/ours");
BENCHMARK(FormatReference)->Name("Format/reference");

VT_BENCHMARK_MAIN()
