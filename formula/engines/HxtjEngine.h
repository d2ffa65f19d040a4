// The cross-sectional statistics engine (横向统计). A statistics definition names a
// formula, one of its output lines (or a constant), a period, a set of stocks and a way of
// reducing the stocks' values of one period to one number: their sum, average, median,
// maximum or minimum. The engine runs the formula on every stock of the set, groups the
// valid values by period and writes the reduced series into the definition; a day
// statistic also gets week, month, quarter, half-year and year series, each period holding
// the values of its last day. Formulas read the series back through HXTJDATA.
//
// A statistics run: construct a CHxtjEngine; LoadResultVector(def); CalcResult(def) on
// every element of GetResultVector() in order; OrganizeResult(def); Final(def). Then the
// caller sets the definition's calculation time and stores it.
//
// Threading: the engine works on the caller's thread and takes no lock. The results may
// be computed on other threads than the UI thread: they read the formula from the
// snapshot LoadResultVector took, never the library. Final writes into
// the definition it is given: formula runs on other threads read the library's definitions
// through HXTJDATA, so a run works on a copy of the definition and hands the finished copy
// to CHXTJMemoryDb::AddOrReplaceRecord, which never changes a definition a reader holds.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/AdvDateTime.h"
#include "formula/engines/EngineException.h"
#include "formula/runtime/FormulaSnapshot.h"
#include "reckoner_export.h"
#include "store/formulalib/FormulaRecord.h"
#include "store/kline/KLineRecord.h"
#include "store/stat/HxtjRecord.h"

class CFormulaResult;

// The result record of one stock's bar, and of one period of a statistic.
using tag_ZBHXTJ_RECORD_STRUCT = tag_HXTJ_VALUE_STRUCT;

// The values of one period in ascending order, a value after any values equal to it. The
// values of a period are appended as the stocks come and put in order once, by Sort.
class RECKONER_EXPORT OrderSafeVector {
 public:
  void Append(double value) { m_values.push_back(value); }
  // A stable sort: equal values keep the order they came in.
  void Sort();

  const std::vector<double>& Values() const { return m_values; }
  size_t size() const { return m_values.size(); }
  bool empty() const { return m_values.empty(); }

 private:
  std::vector<double> m_values;
};

class RECKONER_EXPORT CHxtjResult {
 public:
  CHxtjResult() = default;
  CHxtjResult(const CHxtjResult&) = default;
  CHxtjResult& operator=(const CHxtjResult&) = default;
  ~CHxtjResult() = default;

  void SetStockID(int stockId) { m_stockId = stockId; }
  int GetStockID() const { return m_stockId; }

  // Runs the definition's formula over the stock's series of the definition's period and
  // keeps one record per bar: the bar's time, whether the operand is valid there and its
  // value (0 where not valid). The stock's search-cache entry is released on every path.
  // May throw CHxtjEngineException (formula deleted, parameters changed). The formula
  // comes from `snapshot` (that of CHxtjEngine::LoadResultVector); the first form takes a
  // snapshot of the library on the spot (on the UI thread).
  void CalcResult(const tag_ZBHXTJ_LIBRARY_STRUCT& def);
  void CalcResult(const tag_ZBHXTJ_LIBRARY_STRUCT& def, const std::shared_ptr<const CFormulaSnapshot>& snapshot);
  // The definition's parameter values by INPUT number, checked as a strategy condition's.
  std::vector<double> CheckFormulaParameterValid(const tag_STOCK_FORMULALIBRARY_STRUCT* formula,
                                                 const tag_ZBHXTJ_LIBRARY_STRUCT& def) const;
  // The operand (an output line of `result`, or a constant) at a bar, as a strategy
  // condition's operand is read.
  bool GetVariableValid(const tag_COMPAREDATA_STRUCT& operand, const CFormulaResult& result, int bar) const;
  double GetVariableValue(const tag_COMPAREDATA_STRUCT& operand, const CFormulaResult& result, int bar) const;

  std::vector<tag_ZBHXTJ_RECORD_STRUCT>& GetSingleResultResultVector() { return m_records; }
  const std::vector<tag_ZBHXTJ_RECORD_STRUCT>& GetSingleResultResultVector() const { return m_records; }

  // How the stock's stored days meet the day in progress its quote adds to them (day and
  // longer periods; CalcResult sets it). kStale: the quote's previous close is not the
  // last stored close, so days the stock traded between the two are missing here and its
  // stored days end at StoredDaysEnd(); kNoHistory: nothing stored, only the quote's day.
  enum class Days { kCurrent, kStale, kNoHistory };
  Days GetDays() const { return m_days; }
  CAdvDateTime StoredDaysEnd() const { return m_storedEnd; }
  void SetDays(Days days, CAdvDateTime storedEnd) {
    m_days = days;
    m_storedEnd = storedEnd;
  }

 private:
  void JudgeStoredDays(const tag_ZBHXTJ_LIBRARY_STRUCT& def, const tag_KLINE_STRUCT& series);

  int m_stockId = -1;
  std::vector<tag_ZBHXTJ_RECORD_STRUCT> m_records;
  Days m_days = Days::kCurrent;
  CAdvDateTime m_storedEnd;
};

class RECKONER_EXPORT CHxtjEngine {
 public:
  CHxtjEngine() = default;
  CHxtjEngine(const CHxtjEngine&) = default;
  CHxtjEngine& operator=(const CHxtjEngine&) = default;
  ~CHxtjEngine() = default;

  // Replaces the results with one empty result per stock of the definition's set (its
  // stock types and custom board directories), ascending by stock id, each stock once,
  // and takes the snapshot of the definition's formula that the results are computed
  // with. On the UI thread: the stores and libraries it reads change there.
  void LoadResultVector(const tag_ZBHXTJ_LIBRARY_STRUCT& def);
  std::vector<CHxtjResult>& GetResultVector() { return m_results; }
  const std::shared_ptr<const CFormulaSnapshot>& GetSnapshot() const { return m_snapshot; }

  // Groups the valid values of all results by the period that holds their time. A value
  // that is not a number (NaN) has no place in an order and counts as no value. Each
  // period averages the same stocks as far as the local data can tell: a stock with no
  // stored days takes no part, and when some stocks' stored days end before the day in
  // progress (days they traded are missing), the statistic ends with the earliest of those
  // ends; ShortData() then says so.
  void OrganizeResult(const tag_ZBHXTJ_LIBRARY_STRUCT& def);
  // After OrganizeResult: the stocks whose stored days end early and the day the
  // statistic ends with, the stocks left out for having no stored days; and the notice
  // that tells the user (empty when the data are whole).
  struct ShortDataNote {
    int staleStocks = 0;
    CAdvDateTime end;
    int stocksWithoutDays = 0;
  };
  const ShortDataNote& ShortData() const { return m_short; }
  CXStringT ShortDataText() const;
  // Empties the definition's 13 series and writes the series of its period: one valid
  // record per period that holds a value, stamped with the period's key; for a day
  // statistic also the week to year series, each period holding its last day's record
  // stamped with the period's end. A mode outside 0 to 4 raises (the series stay empty).
  void Final(tag_ZBHXTJ_LIBRARY_STRUCT& def);

  const std::map<CAdvDateTime, OrderSafeVector>& GetValuesByPeriod() const { return m_values; }

 private:
  static CAdvDateTime BuildEndTime(KLINE_TYPE type, CAdvDateTime time);
  static std::pair<bool, double> DoSum(OrderSafeVector& values);
  static std::pair<bool, double> DoAverage(OrderSafeVector& values);
  static std::pair<bool, double> DoMedian(OrderSafeVector& values);
  static std::pair<bool, double> DoMin(OrderSafeVector& values);
  static std::pair<bool, double> DoMax(OrderSafeVector& values);
  // The series of `target` (week to year) from the day series: consecutive days of one
  // period form a group, whose last record, stamped with the period's end, stands for it.
  static void RollUpDays(const std::vector<tag_ZBHXTJ_RECORD_STRUCT>& days, KLINE_TYPE target,
                         std::vector<tag_ZBHXTJ_RECORD_STRUCT>& out);

  std::vector<CHxtjResult> m_results;
  std::shared_ptr<const CFormulaSnapshot> m_snapshot;
  std::map<CAdvDateTime, OrderSafeVector> m_values;
  ShortDataNote m_short;
};
