// The sector import's reading of the other vendor's group file: 80,000 groups of one sector
// each, parsed in one pass, against the least any reader does with the same text: split it
// into lines and take each line out of the system code page.
#include <string>
#include <vector>

#include "app/shell/tools/SectorImport.h"
#include "bench/RatioReporter.h"
#include "platform/core/Encoding.h"

namespace {

constexpr int kGroups = 80000;

const std::string& BlockDef() {
  static const std::string text = [] {
    std::string out;
    for (int i = 0; i < kGroups; ++i) out += "[G" + std::to_string(i) + "]\r\nS" + std::to_string(i) + "\r\n";
    return out;
  }();
  return text;
}

void ParseOurs(benchmark::State& state) {
  const std::string& text = BlockDef();
  for (auto _ : state) {
    std::vector<tag_BLOCK_LIST_STRUCT> groups = ParseBlockDef(text);
    benchmark::DoNotOptimize(groups.data());
  }
}

void ParseReference(benchmark::State& state) {
  const std::string& text = BlockDef();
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

BENCHMARK(ParseOurs)->Name("BlockDef80000Groups/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ParseReference)->Name("BlockDef80000Groups/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
