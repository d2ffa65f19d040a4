// The sector import's reading of the other vendor's group file, against the least any reader
// does with the same text: split it into lines and take each line out of the system code
// page. Two files: as many groups as are taken, of one sector each; and 400,000 headers on
// one line (3.5 MB), which a reader that goes over the rest of the line for each header
// takes minutes for.
#include <string>
#include <vector>

#include "app/shell/tools/SectorImport.h"
#include "bench/RatioReporter.h"
#include "platform/core/Encoding.h"

namespace {

constexpr int kGroups = static_cast<int>(kMaxSectorGroups);
constexpr int kHeadersOnOneLine = 400000;

const std::string& BlockDef() {
  static const std::string text = [] {
    std::string out;
    for (int i = 0; i < kGroups; ++i) out += "[G" + std::to_string(i) + "]\r\nS" + std::to_string(i) + "\r\n";
    return out;
  }();
  return text;
}

const std::string& HeadersOnOneLine() {
  static const std::string text = [] {
    std::string out;
    for (int i = 0; i < kHeadersOnOneLine; ++i) out += "[" + std::to_string(i) + "]";
    return out + "\r\nS\r\n";
  }();
  return text;
}

template <const std::string& (*Text)()>
void ParseOurs(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    std::vector<tag_BLOCK_LIST_STRUCT> groups = ParseBlockDef(text);
    benchmark::DoNotOptimize(groups.data());
  }
}

template <const std::string& (*Text)()>
void ParseReference(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    std::vector<std::u16string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      std::u16string wide;
      GbkToUtf16(text.substr(at, end - at), wide);
      lines.push_back(std::move(wide));
    }
    benchmark::DoNotOptimize(lines.data());
  }
}

}  // namespace

BENCHMARK(ParseOurs<BlockDef>)->Name("BlockDefGroups/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ParseReference<BlockDef>)->Name("BlockDefGroups/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(ParseOurs<HeadersOnOneLine>)->Name("BlockDefHeadersOnOneLine/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ParseReference<HeadersOnOneLine>)
    ->Name("BlockDefHeadersOnOneLine/reference")
    ->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
