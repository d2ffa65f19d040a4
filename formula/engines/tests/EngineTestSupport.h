// Helpers of the screening engines' tests: formulas compiled into the formula library, a
// stock list of A shares with their day files in the test's program folder, and series
// built in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/CompiledFormula.h"
#include "common/ModuleDirectory.h"
#include "common/StockId.h"
#include "common/XString.h"
#include "formula/compiler/Reckoner.h"
#include "platform/core/Files.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/klfile/StockDbKL.h"
#include "store/kline/KLineRecord.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace engine_test {

using Bar = tag_KLINE_STRUCT::KLBaseType;

// Compiles `source` into the formula library under `name`; its id.
inline int AddFormula(const std::u16string& name, const std::u16string& source,
                      FORMULA_TYPE type = FORMULA_TYPE_INDICATOR) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  CXStringT error;
  EXPECT_TRUE(CReckoner::StartCompile(type, name.c_str(), source.c_str(), record._Machine, error))
      << Utf16ToUtf8(source) << "\n"
      << ToUtf8(error);
  record._Id = CFormulaLibraryMemoryDb::NewID();
  record._ParentId = 0;
  record._Name = CXStringT(name);
  record._IsDirectory = false;
  record._IsSystem = false;
  record._FormulaType = type;
  CFormulaLibraryMemoryDb::AddRecord(record);
  return record._Id;
}

// Day bars at local midnight of consecutive days from `first`, the four prices all the
// close.
inline tag_KLINE_STRUCT::BaseVector DayBars(CAdvDateTime first, const std::vector<double>& closes) {
  tag_KLINE_STRUCT::BaseVector bars;
  for (size_t i = 0; i < closes.size(); ++i) {
    Bar bar;
    bar.m_Time = CAdvDateTime(first.GetTime() + static_cast<int64_t>(i) * 86400).GetDate();
    bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = static_cast<float>(closes[i]);
    bar.m_fVolume = 1000;
    bar.m_fAmount = 1000 * bar.m_fClose;
    bars.push_back(bar);
  }
  return bars;
}

inline tag_KLINE_STRUCT Series(const std::vector<double>& closes, CAdvDateTime first = CAdvDateTime(2024, 1, 2)) {
  tag_KLINE_STRUCT series;
  series.m_BaseVector = DayBars(first, closes);
  return series;
}

// The six-digit code of a number.
inline CXStringT SixDigits(int number) {
  std::u16string code(6, u'0');
  for (int d = 5; d >= 0; --d, number /= 10) code[static_cast<size_t>(d)] = static_cast<char16_t>(u'0' + number % 10);
  return CXStringT(code.data(), code.size());
}

// Adds a stock to the stock list (its type derived from the code: 600xxx Shanghai A shares
// are type 2, 000xxx Shenzhen A shares type 14) and writes its day file; its id. The
// stock starts without a quote: the process-wide quote store keeps its records for the
// life of the process, so a quote an earlier test stored is blanked.
inline int AddStock(const CXStringT& code, const char* market, int16_t index,
                    const tag_KLINE_STRUCT::BaseVector& days) {
  tag_STOCK_MARKET_STRUCT record;
  record.MarketID.Market[0] = market[0];
  record.MarketID.Market[1] = market[1];
  record.MarketID.Index = index;
  record.StockCode = code;
  record.StockName = u"股票" + code;
  CMarketMemoryDb::AddRecord(record, true);
  const int id = CalcStockId(code + CXStringT(FromUtf8(market)));
  const CXStringT path = CStockDbKL::MakeFilePath(id, u"Day", u"day");
  DeleteFile(ToFsPath(path));
  tag_KLINE_STRUCT::BaseVector bars = days;
  CStockDbKL::SaveDay(id, bars);
  if (CRealtimeMemoryDb::ExistRealTime(id) != nullptr) {
    tag_REALTIME_STRUCT blank;
    blank.m_StockID = id;
    CRealtimeMemoryDb::AddSingleRecord(blank);
  }
  return id;
}

// The K-line folders of the program folder, made once per process.
inline void MakeKLineFolders() {
  for (const char16_t* folder : {u"/Data/Day", u"/Data/Min5", u"/Data/Pankou"}) {
    ASSERT_TRUE(CreateDirectories(ToFsPath(GetModuleDirectory() + folder)));
  }
}

}  // namespace engine_test
