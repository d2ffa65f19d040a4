// The formula-library text of 10,000 formulas in one directory (the library holds at most
// 10,001 ids).
//
// LibraryTextWrite: the library written as text, against a plain loop that joins the same
// names and sources into one string. It should stay under 500 ms ("ms" counter).
// LibraryTextParse: the text read into declarations, against a plain count of its line
// breaks. It should stay under 500 ms ("ms" counter).
// LibraryRebuild: the library rebuilt from its text (parse, every formula compiled, the
// library swapped and FormulaLib.dat written), against compiling the same sources alone.
// What the rebuild adds to compiling should stay under 1 ms a formula on average
// ("ms_per_formula_besides_compiling" counter).
// ImportNames: the names of an .exp import of 1,000 records of one name, against that
// library, against a plain lookup and insert of 1,000 distinct names. It should stay well
// under a second ("ms" counter).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/formula_ui/FormulaLibraryText.h"
#include "app/formula_ui/FormulaTreeCtrl.h"
#include "app/formula_ui/InitializeFormulaLibDialog.h"
#include "bench/RatioReporter.h"
#include "formula/compiler/Reckoner.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/frame/MemoryDb.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDirectories = 1;
constexpr int kFormulasPerDirectory = 10000;
constexpr int kFormulas = kDirectories * kFormulasPerDirectory;
const CXStringT kSource = u"INPUT: N(5,100,3);\r\nMID: MA(CLOSE(),N);\r\nUP: MID+STD(CLOSE(),N)*2;\r\n";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The library of 10,000 compiled formulas, made once.
void MakeLibrary() {
  static bool made = false;
  if (made) return;
  made = true;
  CFormulaLibraryMemoryDb::Clear();
  MACHINE_TYPE machine;
  CXStringT error;
  if (!CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"F", kSource.c_str(), machine, error)) {
    std::fprintf(stderr, "%s\n", ToUtf8(error).c_str());
    std::abort();
  }
  for (int d = 0; d < kDirectories; ++d) {
    CXStringT name;
    name.Format(u"DIR%d", d);
    const int directory = CFormulaLibraryMemoryDb::AddDirectory(0, name, FORMULA_TYPE_INDICATOR, true);
    for (int f = 0; f < kFormulasPerDirectory; ++f) {
      tag_STOCK_FORMULALIBRARY_STRUCT record;
      record._IsDirectory = false;
      record._Name.Format(u"F%d_%d", d, f);
      record._Description = u"一个公式";
      record._Source = kSource;
      record._Parameters = u"N:param<N>\r\n";
      record._Machine = machine;
      record._PeriodEnabled[0] = false;
      if (CFormulaLibraryMemoryDb::AddFormulaScript(directory, record) == -1) {
        std::fprintf(stderr, "no id for formula %d\n", f);
        std::abort();
      }
    }
  }
}

const CXStringT& LibraryText() {
  static const CXStringT text = [] {
    MakeLibrary();
    CXStringT out;
    if (!ExportFormulaLibraryAsText(out, false, nullptr)) std::abort();
    return out;
  }();
  return text;
}

void LibraryTextWriteOurs(benchmark::State& state) {
  MakeLibrary();
  double ms = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    CXStringT text;
    ExportFormulaLibraryAsText(text, false, nullptr);
    benchmark::DoNotOptimize(text.data());
    ms = Ms(Clock::now() - start);
  }
  state.counters["ms"] = ms;
}

void LibraryTextWriteReference(benchmark::State& state) {
  MakeLibrary();
  FormulaPtrVector all;
  CFormulaLibraryMemoryDb::GetAll(all);
  for (auto _ : state) {
    CXStringT text;
    for (FormulaRecordPtr record : all) {
      text += record->_Name;
      text += record->_Source;
    }
    benchmark::DoNotOptimize(text.data());
  }
}

void LibraryTextParseOurs(benchmark::State& state) {
  const CXStringT& text = LibraryText();
  double ms = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto nodes = ParseFormulaLibraryText(text);
    if (nodes.size() != static_cast<size_t>(kDirectories + kFormulas)) std::abort();
    benchmark::DoNotOptimize(nodes.data());
    ms = Ms(Clock::now() - start);
  }
  state.counters["ms"] = ms;
}

void LibraryTextParseReference(benchmark::State& state) {
  const CXStringT& text = LibraryText();
  for (auto _ : state) {
    size_t breaks = 0;
    for (char16_t c : text) breaks += c == u'\n';
    benchmark::DoNotOptimize(breaks);
  }
}

// Every formula's source compiled once.
void CompileAll() {
  for (int i = 0; i < kFormulas; ++i) {
    MACHINE_TYPE machine;
    CXStringT error;
    CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"F", kSource.c_str(), machine, error);
    benchmark::DoNotOptimize(machine.Code.data());
  }
}

void LibraryRebuildOurs(benchmark::State& state) {
  const CXStringT& text = LibraryText();
  double rebuildMs = 0;
  double compileMs = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    if (!RebuildFormulaLibraryFromText(text, [](const CXStringT&) {})) std::abort();
    rebuildMs = Ms(Clock::now() - start);
    state.PauseTiming();
    start = Clock::now();
    CompileAll();
    compileMs = Ms(Clock::now() - start);
    state.ResumeTiming();
  }
  state.counters["ms_per_formula_besides_compiling"] = (rebuildMs - compileMs) / kFormulas;
}

void LibraryRebuildReference(benchmark::State& state) {
  for (auto _ : state) CompileAll();
}

constexpr int kImported = 1000;

void ImportNamesOurs(benchmark::State& state) {
  MakeLibrary();
  double ms = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    CImportNames names;
    for (int i = 0; i < kImported; ++i) benchmark::DoNotOptimize(names.Take(u"F0_7").data());
    ms = Ms(Clock::now() - start);
  }
  state.counters["ms"] = ms;
}

void ImportNamesReference(benchmark::State& state) {
  MakeLibrary();
  std::vector<CXStringT> distinct;
  for (int i = 0; i < kImported; ++i) distinct.push_back(CXStringT().Format(u"G%d", i));
  for (auto _ : state) {
    std::set<CXStringT> taken;
    for (const CXStringT& name : distinct) {
      if (!CFormulaLibraryMemoryDb::IsExistName(name)) taken.insert(name);
    }
    benchmark::DoNotOptimize(taken.size());
  }
}

BENCHMARK(LibraryTextWriteOurs)->Name("LibraryTextWrite/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryTextWriteReference)->Name("LibraryTextWrite/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryTextParseOurs)->Name("LibraryTextParse/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryTextParseReference)->Name("LibraryTextParse/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryRebuildOurs)->Name("LibraryRebuild/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryRebuildReference)->Name("LibraryRebuild/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(ImportNamesOurs)->Name("ImportNames/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ImportNamesReference)->Name("ImportNames/reference")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A program folder of its own for FormulaLib.dat.
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "vt_bench_formula_library_text";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / "Data");
  setenv("VANTORA_HOME", home.c_str(), 1);
  if (!DatavaultStart()) return 1;
  const int status = RunBenchmarksWithRatios(argc, argv);
  DatavaultStop();
  std::filesystem::remove_all(home);
  return status;
}
