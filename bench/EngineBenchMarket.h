// The market the engine benchmarks share: 5,000 stocks of 1,500 day bars each, written to
// their day files in a temporary program folder made once per process (and removed at its
// end), with a strategy of one group with two conditions (a 5-day average above the 20-day
// one within the last ten days, and a selection formula: the close above its 60-day
// average) and a statistic of the 5-day average, averaged over the stocks day by day, each
// over the whole stock list.
#pragma once

#include <malloc.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ModuleDirectory.h"
#include "common/StockId.h"
#include "formula/compiler/Reckoner.h"
#include "platform/core/Files.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/klfile/StockDbKL.h"
#include "store/market/MarketMemoryDb.h"
#include "store/policy/PolicyRecord.h"
#include "store/stat/HxtjRecord.h"

namespace engine_bench {

constexpr int kStocks = 5000;
constexpr int kBars = 1500;

using Bars = tag_KLINE_STRUCT::BaseVector;

inline CXStringT SixDigits(int number) {
  std::u16string code(6, u'0');
  for (int d = 5; d >= 0; --d, number /= 10) code[static_cast<size_t>(d)] = static_cast<char16_t>(u'0' + number % 10);
  return CXStringT(code.data(), code.size());
}

inline int AddFormula(const char16_t* name, const char16_t* source, FORMULA_TYPE type) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  CXStringT error;
  if (!CReckoner::StartCompile(type, name, source, record._Machine, error)) {
    std::fprintf(stderr, "compile failed: %s\n", ToUtf8(error).c_str());
    std::exit(1);
  }
  record._Id = CFormulaLibraryMemoryDb::NewID();
  record._ParentId = 0;
  record._Name = name;
  record._IsDirectory = false;
  record._FormulaType = type;
  CFormulaLibraryMemoryDb::AddRecord(record);
  return record._Id;
}

struct Market {
  std::string home;
  tag_POLICY_LIBRARY_STRUCT policy;
  tag_ZBHXTJ_LIBRARY_STRUCT statistic;
  std::vector<int> ids;
};

// The program folder with the stock list, the day files and the strategy; made once.
inline Market& TheMarket() {
  static Market* market = [] {
    // Keep freed blocks in the heap, as the K-line benchmarks do: each stock's series are
    // freed together when the screen moves on, which lets glibc hand the heap top back to
    // the kernel and fault it in again for the next stock. A fault costs tens of
    // microseconds on the virtualised machines that run these benchmarks, so both loops
    // would measure the host's page faults, not the code.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    auto* m = new Market;
    char folder[] = "/tmp/vantora-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::exit(1);
    m->home = folder;
    // Market time, as the tests run. (Without TZ, glibc's mktime reads the zone file again
    // on every call under its own lock.)
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    setenv("VANTORA_HOME", folder, 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(TheMarket().home, ignored);
    });
    for (const char16_t* sub : {u"/Data/Day", u"/Data/Min5", u"/Data/Pankou"}) {
      CreateDirectories(ToFsPath(GetModuleDirectory() + sub));
    }
    uint32_t state = 12345;
    for (int i = 0; i < kStocks; ++i) {
      const bool shanghai = i % 2 == 0;
      tag_STOCK_MARKET_STRUCT record;
      record.MarketID.Market[0] = 'S';
      record.MarketID.Market[1] = shanghai ? 'H' : 'Z';
      record.MarketID.Index = static_cast<int16_t>(i / 2);
      record.StockCode = SixDigits(shanghai ? 600000 + i / 2 : 1 + i / 2);
      record.StockName = u"股票";
      CMarketMemoryDb::AddRecord(record, true);
      const int id = CalcStockId(record.StockCode);
      m->ids.push_back(id);

      Bars bars(kBars);
      double price = 10 + i % 17;
      for (int b = 0; b < kBars; ++b) {
        state = state * 1664525u + 1013904223u;
        const int step = static_cast<int>((state >> 8) % 2001) - 1000;  // -2% to +2% a day
        price = std::max(1.0, price * (1 + step / 50000.0));
        tag_KLINE_STRUCT::KLBaseType& bar = bars[static_cast<size_t>(b)];
        bar.m_Time = CAdvDateTime(2018, 1, 1 + b);
        bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = static_cast<float>(price);
        bar.m_fVolume = 1000;
        bar.m_fAmount = 1000 * bar.m_fClose;
      }
      CStockDbKL::SaveDay(id, bars);
    }
    std::sort(m->ids.begin(), m->ids.end());

    const int averages =
        AddFormula(u"MA2", u"INPUT: N1(5,300,1), N2(20,300,1);\r\nMA1:MA(CLOSE(),N1);\r\nMA2:MA(CLOSE(),N2);",
                   FORMULA_TYPE_INDICATOR);
    const int above = AddFormula(u"ABOVE60", u"CLOSE()>MA(CLOSE(),60);", FORMULA_TYPE_CONDITION);
    tag_SEARCH_FORMULA_STRUCT rising;
    rising._FormulaId = averages;
    rising._FormulaName = u"MA2";
    rising._CompareOp = 0;
    rising._Left._LineIndex = 0;
    rising._Right._LineIndex = 1;
    tag_SEARCH_FORMULA_STRUCT trend;
    trend._FormulaId = above;
    trend._FormulaName = u"ABOVE60";
    tag_GROUP_CONDITION_STRUCT group;
    group._MatchMode = 0;
    group._BackFrom = 0;
    group._BackTo = 10;
    group._IsUsePower = false;
    group._Conditions = {rising, trend};
    m->policy._Groups = {group};
    m->policy._StockTypes = {2, 14, 15};  // 600xxx, 000xxx and 002xxx

    tag_ZBHXTJ_LIBRARY_STRUCT& statistic = m->statistic;
    statistic._Name = u"BENCHSTAT";
    statistic._KLineType = KLINE_TYPE_DAY;
    statistic._CalcMode = 1;  // the average
    statistic._IsUsePower = false;
    statistic._FormulaId =
        AddFormula(u"MA5", u"INPUT: N(5,300,1);\r\nX:MA(CLOSE(),N);", FORMULA_TYPE_INDICATOR);
    statistic._FormulaName = u"MA5";
    statistic._Params = {{u"N", 0, 5}};
    statistic._ResultLine._UseLine = true;
    statistic._ResultLine._LineIndex = 0;
    statistic._StockTypes = {2, 14, 15};
    return m;
  }();
  return *market;
}

}  // namespace engine_bench
