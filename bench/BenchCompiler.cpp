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

#include "bench/RatioReporter.h"
#include "common/CompiledFormula.h"
#include "formula/compiler/FormulaLexer.h"
#include "formula/compiler/FormulaTokens.h"
#include "formula/compiler/Reckoner.h"

namespace {

constexpr int kFormulaCount = 500;

std::u16string Number(int value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// Indicators as users write them, each with its own parameters.
std::vector<std::u16string> Library() {
  std::vector<std::u16string> sources;
  for (int i = 0; sources.size() < kFormulaCount; ++i) {
    const std::u16string n = Number(5 + i % 50);
    const std::u16string m = Number(10 + i % 90);
    switch (i % 6) {
      case 0:
        sources.push_back(u"INPUT: N1(" + n + u",300,1), N2(" + m + u",300,1);\r\nMA1: MA(CLOSE(),N1);\r\n"
                          u"MA2: MA(CLOSE(),N2);\r\nMA3: MA(CLOSE(),N1+N2), COLORYELLOW;\r\n");
        break;
      case 1:
        sources.push_back(u"INPUT: SHORT(" + n + u",200,2), LONG(" + m + u",200,2), MID(9,200,2);\r\n"
                          u"DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);\r\nDEA: EMA(DIF,MID);\r\n"
                          u"MACD: (DIF-DEA)*2, COLORSTICK;\r\n");
        break;
      case 2:
        sources.push_back(u"INPUT: N(" + n + u",100,1), M1(3,100,1), M2(3,100,1);\r\n"
                          u"RSV:=(CLOSE()-LLV(LOW(),N))/(HHV(HIGH(),N)-LLV(LOW(),N))*100;\r\n"
                          u"K: SMA(RSV,M1,1);\r\nD: SMA(K,M2,1);\r\nJ: 3*K-2*D;\r\nREFLINE: 20, 50, 80;\r\n");
        break;
      case 3:
        sources.push_back(u"INPUT: N1(" + n + u",120,2), N2(" + m + u",250,2);\r\nLC:=REF(CLOSE(),1);\r\n"
                          u"RSI1: SMA(MAX(CLOSE()-LC,0),N1,1)/SMA(ABS(CLOSE()-LC),N1,1)*100;\r\n"
                          u"RSI2: SMA(MAX(CLOSE()-LC,0),N2,1)/SMA(ABS(CLOSE()-LC),N2,1)*100;\r\n");
        break;
      case 4:
        sources.push_back(u"INPUT: N(" + n + u",120,5), P(2,10,1);\r\nMID: MA(CLOSE(),N);\r\n"
                          u"UPPER: MID+P*STD(CLOSE(),N), COLORRED;\r\nLOWER: MID-P*STD(CLOSE(),N), COLORGREEN;\r\n");
        break;
      default:
        sources.push_back(u"// crossing with a mark\r\nA:=MA(CLOSE()," + n + u");\r\nB:=MA(CLOSE()," + m + u");\r\n"
                          u"UP:=CROSS(A,B);\r\nX: IF(UP, A, B), LINETHICK2;\r\n"
                          u"IF UP THEN BEGIN S:=1; END ELSE S:=0;\r\nDRAWTEXT(UP, LOW(), '金叉');\r\n");
        break;
    }
  }
  return sources;
}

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
  const std::vector<std::u16string> sources = Library();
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
  const std::vector<std::u16string> sources = Library();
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
