// A program run of the storage core over an existing Data folder, for the round-trip test
// of DataFolderTest.cpp: start the library, load every store from its file, table or
// K-line files in the start-up order, remove the files, save every store back, stop. Run in a process of
// its own, so that the stores start empty as they do in the program. The program folder
// is VANTORA_HOME. Exit code 0 when it ran through.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/ModuleDirectory.h"
#include "store/finance/StockDbFinance.h"
#include "store/flatfiletable/StockDbFile.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/frame/MemoryDb.h"
#include "store/klfile/StockDbKL.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/market/StockDbMarket.h"
#include "store/namehistory/StockDbStockNameHistory.h"
#include "store/policy/StockDbPolicy.h"
#include "store/power/StockDbPower.h"

namespace {

// The stock ids that have a K-line file of any kind.
std::set<int32_t> StocksWithKLineFiles() {
  std::set<int32_t> stocks;
  const std::filesystem::path data = ToUtf8(GetModuleDirectory() + u"/Data");
  for (const char* folder : {"Day", "Min5", "Pankou"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(data / folder, error)) {
      stocks.insert(std::stoi(entry.path().stem().string()));
    }
  }
  return stocks;
}

}  // namespace

int main() {
  if (!DatavaultStart()) {
    std::fprintf(stderr, "the environment did not open\n");
    return 2;
  }
  CStockDbSystemSetting::Load();
  // The program downloads the stock list; here it comes from Market.Dat, and the other
  // reference sets from their files, whatever their dates say.
  CStockDbStockNameHistory::Load();
  CStockDbMarket::Load();
  CStockDbPower::Load();
  CStockDbFinance::Load();
  CStockDbFile::LoadLibraryFiles();
  const std::set<int32_t> charted = StocksWithKLineFiles();
  for (const int32_t stockId : charted) CKLMemoryDb::SetActived(stockId);
  // Day and 5-minute files are written as bars arrive, never from the store's series
  // (which hold today's bar folded from the quote): the bars read back go through the
  // same writes.
  std::map<int32_t, std::pair<CStockDbKL::BaseVector, CStockDbKL::BaseVector>> bars;
  for (const int32_t stockId : charted) {
    CStockDbKL::LoadDayForSearch(stockId, bars[stockId].first);
    CStockDbKL::LoadMinForSearch(stockId, bars[stockId].second);
  }

  // Every file but the tables and their log goes, so that each must be written again
  // from what was loaded: a store that lost data on the way in cannot hide behind its
  // old file.
  const std::filesystem::path data = ToUtf8(GetModuleDirectory() + u"/Data");
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
    const std::string extension = entry.path().extension().string();
    const bool log = entry.path().filename().string().starts_with("log.");
    if (entry.is_regular_file() && extension != ".dat" && !log) files.push_back(entry.path());
  }
  for (const auto& file : files) std::filesystem::remove(file);

  CStockDbFile::SaveAtExit();
  CStockDbFile::SaveClassifyTrees();
  CStockDbMarket::Save();
  CStockDbStockNameHistory::Save();
  CStockDbPower::Save();
  CStockDbFinance::Save();
  for (auto& [stockId, series] : bars) {
    if (!series.first.empty()) CStockDbKL::SaveDay(stockId, series.first);
    if (!series.second.empty()) CStockDbKL::SaveMin(stockId, series.second);
  }
  CStockDbFormula::Save();
  CStockDbPolicy::Save();
  DatavaultStop();
  return 0;
}
