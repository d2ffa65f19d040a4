// The formula library's table with 2,000 formulas of a realistic size (a source of a few
// lines, some 40 compiled instructions): saving the whole library to FormulaLib.dat and
// loading it back into an empty library, against the same records through one checksummed
// flat file (what the other stores use), saved and loaded the same way.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "store/bdb/StockDbBase.h"
#include "store/flatfile/DatFile.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"

namespace {

// Times the way between the in-memory formula library and the disk, in both directions, with
// records computed from their index so that each run stores the same data. TheFolder prepares a
// temporary home, opens the database and fills the library on first use. The library is global
// state shared by the four benchmarks, and the load ones empty it, so each benchmark calls
// TheFolder and then Refill before its loop. The reference side goes through a vector of record
// copies, SaveDatFile and LoadDatFile.
constexpr int kFormulas = 2000;

// A compiled form shaped like a real indicator's: two inputs, three outputs.
MACHINE_TYPE Machine(int seed) {
  MACHINE_TYPE m;
  m.OutputLineCount = 3;
  m.SlotCount = 5;
  m.InputCount = 2;
  m.ReferenceCallCount = 6;
  const char16_t* names[] = {u"N", u"M", u"DIF", u"DEA", u"MACD"};
  // Slots 0 and 1 are the inputs, numbered 0 and 1; slots 2 to 4 are outputs with input number -1.
  // The counts set above must agree with this split.
  for (int i = 0; i < 5; ++i) {
    tag_MACHINE_VAR_STRUCT var;
    var.DataType = 2;
    var.Slot = i;
    var.IsInput = i < 2;
    var.InputNumber = i < 2 ? i : -1;
    var.IsOutput = i >= 2;
    var.InputMax = 200;
    var.InputMin = 2;
    m.Variables[names[i]] = var;
  }
  for (int i = 0; i < 40; ++i) {
    tag_MACHINE_CODE_STRUCT code;
    // The seed shifts the opcodes so that neighbouring formulas differ: seed 5 at i = 18 gives
    // 1001 + 23 % 20 = 1004. The last instruction is 15 in every formula.
    code.Opcode = i == 39 ? 15 : 1001 + (i + seed) % 20;
    code.Number = i * 0.5;
    // Ten of the 40 instructions carry a text; i = 8, for example, takes names[3], DEA.
    if (i % 4 == 0) code.Text2 = names[i % 5];
    m.Code.push_back(code);
  }
  m.RefLines = {0, 50, 100};
  return m;
}

tag_STOCK_FORMULALIBRARY_STRUCT Formula(int i) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = 3100 + i;
  record._ParentId = 3026 + i % 18;
  // Letter and digit repeat together after 130 formulas, so i = 0 and i = 130 are both 公式A0. Only
  // _Id, 3100 to 5099, is unique.
  record._Name =
      u"公式" + CXStringT(1, static_cast<char16_t>(u'A' + i % 26)) + CXStringT(1, static_cast<char16_t>(u'0' + i % 10));
  record._Pysm = u"GS";
  record._Description = u"指数平滑异同移动平均线";
  record._IsDirectory = false;
  record._IsUserful = i % 3 == 0;
  record._Source =
      u"INPUT: SHORT(12,200,2), LONG(26,200,2), MID(9,200,2);\r\n"
      u"DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);\r\nDEA: EMA(DIF,MID);\r\nMACD: (DIF-DEA)*2, COLORSTICK;\r\n";
  record._UsageNotes = u"DIF上穿DEA为买入信号，DIF下穿DEA为卖出信号。";
  record._Machine = Machine(i);
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  return record;
}

// A program folder of its own for the whole run, with the environment open in it.
struct Folder {
  std::string home;
  // The home variable is set and Data created before OpenDb, so that the environment opens inside
  // this folder.
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantora-bench-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself, so pattern then holds the created path; a
    // failure leaves home empty.
    home = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    setenv("VANTORA_HOME", home.c_str(), 1);
    std::filesystem::create_directories(home + "/Data");
    CStockDbBase::OpenDb();
    CFormulaLibraryMemoryDb::Clear();
    for (int i = 0; i < kFormulas; ++i) CFormulaLibraryMemoryDb::AddRecord(Formula(i));
  }
  ~Folder() {
    // Closed first, so that the files are no longer in use when the folder is deleted. The
    // error_code overload reports a failed removal without throwing from the destructor.
    CStockDbBase::CloseDb();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }
  CXStringT FlatFile() const { return FromUtf8(home) + u"/Data/FormulaLib.Dat"; }
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

// The library as it stands, restored after a load benchmark emptied it.
void Refill() {
  // Only the number of records is compared, so a complete library costs nothing here and a partial
  // one is rebuilt from scratch.
  if (CFormulaLibraryMemoryDb::Size() == kFormulas) return;
  CFormulaLibraryMemoryDb::Clear();
  for (int i = 0; i < kFormulas; ++i) CFormulaLibraryMemoryDb::AddRecord(Formula(i));
}

void SaveOurs(benchmark::State& state) {
  TheFolder();
  Refill();
  for (auto _ : state) CStockDbFormula::Save();
  state.SetItemsProcessed(state.iterations() * kFormulas);
}

void SaveReference(benchmark::State& state) {
  const Folder& folder = TheFolder();
  Refill();
  for (auto _ : state) {
    FormulaPtrVector all;
    CFormulaLibraryMemoryDb::GetAll(all);
    std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> records;
    records.reserve(all.size());
    // SaveDatFile is given records, while GetAll yields pointers, so the copying counts towards
    // the reference time.
    for (FormulaRecordPtr record : all) records.push_back(*record);
    benchmark::DoNotOptimize(SaveDatFile(folder.FlatFile(), records));
  }
  state.SetItemsProcessed(state.iterations() * kFormulas);
}

void LoadOurs(benchmark::State& state) {
  TheFolder();
  Refill();
  // Writes the table before the timing starts, so the benchmark also works when it is run alone,
  // without a save benchmark before it.
  CStockDbFormula::Save();
  for (auto _ : state) {
    // Emptying is timed here and in LoadReference alike, so it weighs on both sides.
    CFormulaLibraryMemoryDb::Clear();
    CStockDbFormula::Load();
  }
  // Checked once after the loop, outside the timing, so it judges the library left by the last
  // round.
  if (CFormulaLibraryMemoryDb::Size() != kFormulas) state.SkipWithError("library incomplete");
  state.SetItemsProcessed(state.iterations() * kFormulas);
}

void LoadReference(benchmark::State& state) {
  const Folder& folder = TheFolder();
  Refill();
  {
    // The block frees the copies and drops the pointers into the library before the loop clears
    // it.
    FormulaPtrVector all;
    CFormulaLibraryMemoryDb::GetAll(all);
    std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> records;
    for (FormulaRecordPtr record : all) records.push_back(*record);
    SaveDatFile(folder.FlatFile(), records);
  }
  for (auto _ : state) {
    CFormulaLibraryMemoryDb::Clear();
    std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> records;
    LoadDatFile(folder.FlatFile(), records);
    // Putting the records back into the library belongs to the load, so it is timed as well.
    for (const tag_STOCK_FORMULALIBRARY_STRUCT& record : records) CFormulaLibraryMemoryDb::AddRecord(record);
  }
  if (CFormulaLibraryMemoryDb::Size() != kFormulas) state.SkipWithError("library incomplete");
  state.SetItemsProcessed(state.iterations() * kFormulas);
}

}  // namespace

BENCHMARK(SaveOurs)->Name("FormulaLibSave2000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SaveReference)->Name("FormulaLibSave2000/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadOurs)->Name("FormulaLibLoad2000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadReference)->Name("FormulaLibLoad2000/reference")->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
