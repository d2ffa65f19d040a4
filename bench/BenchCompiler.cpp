// The formula compiler over a library of 500 formulas of typical size, as the terminal
// compiles them when it builds its formula library from a formula text. The reference is
// the lexer alone over the same sources (the share of a compile no implementation avoids).
// Targets: at most 3 times the reference ("target_ratio"), and under 0.2 ms per formula,
// median over the library: the counters "median_us" (each formula compiled and timed once
// more after the run) and "target_us" state both, in microseconds.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/FormulaLibrarySources.h"
#include "bench/RatioReporter.h"
#include "common/CompiledFormula.h"
#include "formula/compiler/FormulaLexer.h"
#include "formula/compiler/FormulaTokens.h"
#include "formula/compiler/Reckoner.h"

namespace {

// The median time of one compile over the library, in microseconds.
double MedianCompileUs(const std::vector<std::u16string>& sources) {
  std::vector<double> times;
  MACHINE_TYPE form;
  CXStringT error;
  for (const std::u16string& source : sources) {
    const auto start = std::chrono::steady_clock::now();
    CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"BENCH", source.c_str(), form, error);
    times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
  return times[times.size() / 2];
}

void CompileLibraryOurs(benchmark::State& state) {
  const std::vector<std::u16string> sources = FormulaLibrarySources();
  MACHINE_TYPE form;
  CXStringT error;
  for (auto _ : state) {
    for (const std::u16string& source : sources) {
      if (!CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"BENCH", source.c_str(), form, error)) {
        state.SkipWithError("a library formula failed to compile");
        return;
      }
      benchmark::DoNotOptimize(form.Code.data());
    }
  }
  state.counters["median_us"] = MedianCompileUs(sources);
  state.counters["target_us"] = 200;
  state.counters["target_ratio"] = 3;
}

void CompileLibraryReference(benchmark::State& state) {
  const std::vector<std::u16string> sources = FormulaLibrarySources();
  CFormulaLexer lexer;
  for (auto _ : state) {
    for (const std::u16string& source : sources) {
      lexer.Reset();
      int tokens = 0;
      while (lexer.NextToken(source.c_str()) != TOKEN_END) ++tokens;
      benchmark::DoNotOptimize(tokens);
    }
  }
}

}  // namespace

BENCHMARK(CompileLibraryOurs)->Name("CompileLibrary500/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CompileLibraryReference)->Name("CompileLibrary500/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
