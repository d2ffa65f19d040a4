// The whole import of a formula export file of 1,000 formulas, and of a library's whole
// room, 10,000 records (the directory imported into and 9,999 formulas), as the formula
// manager does it: the file read by the reader program, every record added to the library
// and written to its table in one transaction; against the same import with each record
// written in a transaction of its own, as it was before. Wall time, the reader being a
// process of its own.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "store/bdb/StockDbBase.h"
#include "store/formulaexport/StockDbFormulaExpImp.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"

namespace {

tag_STOCK_FORMULALIBRARY_STRUCT Formula(int i) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = 3100 + i;
  record._ParentId = 3026;
  record._Name = u"公式" + FromUtf8(std::to_string(i));
  record._Pysm = u"GS";
  record._Description = u"指数平滑异同移动平均线";
  record._Source =
      u"INPUT: SHORT(12,200,2), LONG(26,200,2), MID(9,200,2);\r\n"
      u"DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);\r\nDEA: EMA(DIF,MID);\r\nMACD: (DIF-DEA)*2, COLORSTICK;\r\n";
  record._UsageNotes = u"DIF上穿DEA为买入信号，DIF下穿DEA为卖出信号。";
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  record._IsEncrypted = true;  // no compiler here: the file's code is checked, as for a protected formula
  return record;
}

// A program folder of its own, with an export file of each size beside Data.
struct Folder {
  std::string home;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantora-bench-XXXXXX").string();
    home = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    setenv("VANTORA_HOME", home.c_str(), 1);
    CStockDbFormulaExpImp::SetReaderProgram(FORMULA_EXP_READER);
    for (int count : {1000, 9999}) {
      std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> records;
      for (int i = 0; i < count; ++i) records.push_back(Formula(i));
      FormulaPtrVector pointers;
      for (const auto& record : records) pointers.push_back(&record);
      CStockDbFormulaExpImp().SaveToFile(FromUtf8(home + "/"), FromUtf8(Name(count)), pointers);
    }
  }
  ~Folder() {
    CStockDbBase::CloseDb();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }
  static std::string Name(int count) { return "f" + std::to_string(count) + ".exp"; }
  // An empty library and table, as before each import.
  void Fresh() const {
    CStockDbBase::CloseDb();
    std::error_code ignored;
    std::filesystem::remove_all(home + "/Data", ignored);
    std::filesystem::create_directories(home + "/Data");
    CStockDbBase::OpenDb();
    CFormulaLibraryMemoryDb::Clear();
    target = CFormulaLibraryMemoryDb::AddDirectory(0, u"导入", FORMULA_TYPE_INDICATOR, false);
  }
  mutable int target = -1;
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

void Import(benchmark::State& state, int count, bool oneTransaction) {
  Folder& folder = TheFolder();
  for (auto _ : state) {
    folder.Fresh();
    const auto start = std::chrono::steady_clock::now();
    std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> records;
    CStockDbFormulaExpImp().LoadToFile(FromUtf8(folder.home + "/"), FromUtf8(Folder::Name(count)), records);
    std::vector<int> added;
    for (auto& record : records) {
      record._Id = -1;
      const int id = CFormulaLibraryMemoryDb::AddFormulaScript(folder.target, record);
      if (id == -1) continue;
      added.push_back(id);
      if (!oneTransaction) CStockDbFormula::AddRecord(CFormulaLibraryMemoryDb::GetRecordByID(id));
    }
    if (oneTransaction) {
      FormulaPtrVector stored;
      for (int id : added) stored.push_back(CFormulaLibraryMemoryDb::GetRecordByID(id));
      CStockDbFormula::AddRecords(stored);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (static_cast<int>(added.size()) != count) state.SkipWithError("import incomplete");
  }
  state.SetItemsProcessed(state.iterations() * count);
}

template <int kCount>
void ImportOurs(benchmark::State& state) {
  Import(state, kCount, true);
}
template <int kCount>
void ImportReference(benchmark::State& state) {
  Import(state, kCount, false);
}

}  // namespace

BENCHMARK(ImportOurs<1000>)->Name("FormulaImport1000/ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportReference<1000>)->Name("FormulaImport1000/reference")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportOurs<9999>)->Name("FormulaImport10000/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportReference<9999>)->Name("FormulaImport10000/reference")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

VT_BENCHMARK_MAIN()
