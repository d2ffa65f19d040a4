// Helpers of the runtime tests: series of bars, formulas compiled into the formula library,
// runs, and the values of a result's lines.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/CompiledFormula.h"
#include "common/XString.h"
#include "formula/compiler/Reckoner.h"
#include "formula/runtime/FormulaResult.h"
#include "formula/runtime/FormulaRunner.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/kline/KLineRecord.h"

namespace runtime_test {

// An expected value that is not valid.
inline constexpr auto none = std::nullopt;

using Value = std::optional<double>;  // nullopt: no valid value at the bar
using Values = std::vector<Value>;

struct BarData {
  double open, high, low, close, volume = 1000, amount = 0;
};

// Day bars from 2024-01-02 on, one a day.
inline tag_KLINE_STRUCT MakeSeries(const std::vector<BarData>& rows, int firstYear = 2024) {
  tag_KLINE_STRUCT series;
  CAdvDateTime day(firstYear, 1, 2);
  for (const BarData& row : rows) {
    tag_KLINE_STRUCT::KLBaseType bar;
    bar.m_Time = day;
    bar.m_fOpen = static_cast<float>(row.open);
    bar.m_fHigh = static_cast<float>(row.high);
    bar.m_fLow = static_cast<float>(row.low);
    bar.m_fClose = static_cast<float>(row.close);
    bar.m_fVolume = static_cast<float>(row.volume);
    bar.m_fAmount = static_cast<float>(row.amount);
    series.m_BaseVector.push_back(bar);
    day = CAdvDateTime(day.GetTime() + 86400);
  }
  return series;
}

// Bars whose four prices are all `close`.
inline tag_KLINE_STRUCT CloseSeries(const std::vector<double>& closes) {
  std::vector<BarData> rows;
  for (double c : closes) rows.push_back({c, c, c, c});
  return MakeSeries(rows);
}

inline MACHINE_TYPE Compile(const std::u16string& source, FORMULA_TYPE type = FORMULA_TYPE_INDICATOR,
                            const char16_t* name = u"TEST") {
  MACHINE_TYPE machine;
  CXStringT error;
  EXPECT_TRUE(CReckoner::StartCompile(type, name, source.c_str(), machine, error)) << Utf16ToUtf8(source) << "\n"
                                                                                   << ToUtf8(error);
  return machine;
}

// Stores a compiled form as it stands (also one no compiler would make); its id.
inline int AddMachine(const std::u16string& name, const MACHINE_TYPE& machine,
                      FORMULA_TYPE type = FORMULA_TYPE_INDICATOR) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = CFormulaLibraryMemoryDb::NewID();
  record._ParentId = 0;
  record._Name = CXStringT(name);
  record._IsDirectory = false;
  record._IsSystem = false;
  record._FormulaType = type;
  record._Machine = machine;
  CFormulaLibraryMemoryDb::AddRecord(record);
  return record._Id;
}

// Stores a compiled formula in the formula library; its id.
inline int AddFormula(const std::u16string& name, const std::u16string& source,
                      FORMULA_TYPE type = FORMULA_TYPE_INDICATOR) {
  return AddMachine(name, Compile(source, type, name.c_str()), type);
}

inline std::u16string NextName() {
  static int counter = 0;
  return u"F" + Utf8ToUtf16(std::to_string(++counter));
}

inline std::string ErrorOf(const CFormulaResult& result) { return ToUtf8(result.GetErrorText()); }

inline std::shared_ptr<CFormulaResult> RunSource(const std::u16string& source, tag_KLINE_STRUCT& series,
                                                 KLINE_TYPE type = KLINE_TYPE_DAY,
                                                 FORMULA_TYPE formulaType = FORMULA_TYPE_INDICATOR) {
  const int id = AddFormula(NextName(), source, formulaType);
  return RunFormula(id, type, series);
}

// The values of one output line, bar by bar.
inline Values LineValues(const CFormulaResult& result, int line) {
  Values values;
  const ResultRecordType& record = result.GetLineResult(line);
  for (size_t i = 0; i < record.Runners.size(); ++i) {
    const CRunnerBase* runner = record.Runners.get(i);
    values.push_back(runner != nullptr ? Value(runner->GetValue()) : std::nullopt);
  }
  return values;
}

// The values of the line named `name`.
inline Values NamedValues(const CFormulaResult& result, const std::u16string& name) {
  for (int line = 0; line < result.GetOutputLineCount(); ++line) {
    if (result.GetLineResult(line).Name == CXStringT(name)) return LineValues(result, line);
  }
  ADD_FAILURE() << "no line " << Utf16ToUtf8(name);
  return {};
}

inline std::string Text(const Value& v) { return v ? std::to_string(*v) : std::string("-"); }

// Equal validity, and values within a relative tolerance.
inline ::testing::AssertionResult SameValues(const Values& actual, const Values& expected, double tolerance = 1e-9) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size();
  }
  for (size_t i = 0; i < actual.size(); ++i) {
    const bool same =
        actual[i].has_value() == expected[i].has_value() &&
        (!actual[i] || std::fabs(*actual[i] - *expected[i]) <= tolerance * std::max(1.0, std::fabs(*expected[i])));
    if (!same) {
      return ::testing::AssertionFailure()
             << "bar " << i << ": " << Text(actual[i]) << ", expected " << Text(expected[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace runtime_test
