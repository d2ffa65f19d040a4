// Set-up shared by the store's fuzz targets: a program folder of the run's own, message
// boxes answered at once instead of going to the log, and a small stock list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "store/market/MarketMemoryDb.h"

namespace fuzz_support {

// Makes a temporary program folder with the given subfolders, points VANTORA_HOME at it
// and removes it when the process ends; returns its path.
inline std::string MakeProgramFolder(const std::vector<std::string>& subfolders = {}) {
  static std::string home;
  const char* tmp = std::getenv("TMPDIR");
  home = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vantora-fuzz-XXXXXX";
  if (mkdtemp(home.data()) == nullptr) std::abort();
  setenv("VANTORA_HOME", home.c_str(), 1);
  for (const std::string& folder : subfolders) {
    if (!CreateDirectories(home + "/" + folder)) std::abort();
  }
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  });
  return home;
}

inline void AnswerMessageBoxesAtOnce() {
  SetMessageBoxPresenter([](const MessageBoxRequest&) { return IDOK; });
}

// Four stocks: 600000SH, 600036SH, 000001SZ, 300750SZ.
inline void AddSmallStockList(int32_t avgMinuteVolume = 0) {
  std::vector<tag_STOCK_MARKET_STRUCT> list;
  const char16_t* codes[] = {u"600000", u"600036", u"000001", u"300750"};
  for (int i = 0; i < 4; ++i) {
    tag_STOCK_MARKET_STRUCT record;
    record.MarketID.Market[0] = 'S';
    record.MarketID.Market[1] = i < 2 ? 'H' : 'Z';
    record.MarketID.Index = static_cast<int16_t>(i);
    record.StockCode = codes[i];
    record.StockName = u"名称";
    record.AvgMinuteVolume = avgMinuteVolume;
    list.push_back(record);
  }
  CMarketMemoryDb::AddRecords(list, true);
}

}  // namespace fuzz_support
