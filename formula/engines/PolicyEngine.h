// The strategy screening engine. A strategy of the strategy library is an ordered list of
// condition groups; a group holds formula conditions combined by all-must-hold (logic 0) or
// one-is-enough (logic 1), each tested over a window of the latest bars. A condition names
// a library formula, its parameter values and a chart period: the formula runs over the
// stock's series of that period and its result is tested, by the formula's kind, as two
// or three operands compared by one of eight operators (technical indicators), as the
// signal line (condition selection and coloured K-line formulas) or as the buy or sell
// mark the run left in the bars (trading systems). A strategy matches a stock when every
// group that holds a condition holds.
//
// CPolicyEngine holds a strategy and lists the stocks of its range; CPolicyData stands for
// one stock and evaluates the strategy on it, reading the K-line files once per stock
// through the K-line store's search cache, whose entry it releases before it returns.
// Defects of a stored strategy (a deleted or changed formula, an invalid bar window, an
// operator outside the table) are raised as CPolicyEngineException.
//
// Threading: IsMatch works on the caller's thread and touches only its stock's search
// entry and its own formula results, so different stocks may be tested on different
// threads at once; MatchAll does that. A run on threads other than the UI thread reads
// nothing of the libraries and lists the UI thread may change meanwhile: Prepare, on the
// UI thread, copies what it needs (the stocks of the range, the strategy's groups and a
// snapshot of the formulas they name, FormulaSnapshot.h) before the run starts.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "common/CompiledFormula.h"
#include "formula/engines/EngineException.h"
#include "formula/runtime/FormulaSnapshot.h"
#include "reckoner_export.h"
#include "store/formulalib/FormulaRecord.h"
#include "store/kline/KLineRecord.h"
#include "store/policy/PolicyRecord.h"

class CFormulaResult;

// The processor cores this process may run on: how many threads a run over the stocks
// spreads over.
RECKONER_EXPORT unsigned UsableCores();

class RECKONER_EXPORT CPolicyData {
 public:
  CPolicyData() = default;
  CPolicyData(const CPolicyData&) = default;
  CPolicyData& operator=(const CPolicyData&) = default;
  ~CPolicyData() = default;

  void SetStockID(int stockId) { m_stockId = stockId; }
  int GetStockID() const { return m_stockId; }

  // The strategy's answer for this stock: every group that holds a condition must hold. A
  // group's answer is that of its last condition tested: a logic-0 group stops at the first
  // condition that fails, a logic-1 group at the first that holds. Groups after one that
  // fails are not tested. False without groups. May throw CPolicyEngineException. The
  // formulas come from `snapshot`; the first form takes one of the library on the spot
  // (on the UI thread).
  bool IsMatch(const std::vector<tag_GROUP_CONDITION_STRUCT>& groups) const;
  bool IsMatch(const std::vector<tag_GROUP_CONDITION_STRUCT>& groups,
               const std::shared_ptr<const CFormulaSnapshot>& snapshot) const;
  // The formulas the conditions of `groups` name, for CFormulaSnapshot::Take.
  static std::vector<CFormulaSnapshot::Reference> FormulasOf(const std::vector<tag_GROUP_CONDITION_STRUCT>& groups);

  // The condition's parameter values by INPUT number (the vector only grows, new places
  // 0.0). Raises for a parameter the formula no longer has (or has as a plain variable),
  // one whose number changed, and a value outside the parameter's bounds.
  std::vector<double> CheckFormulaParameterValid(const tag_STOCK_FORMULALIBRARY_STRUCT* formula,
                                                 const tag_SEARCH_FORMULA_STRUCT* condition) const;

  // One condition over the bars [N - far end, N - near end) of the result (one bar when the
  // two ends are equal), N being the first output line's bar count, or for a trading
  // system, which needs no output line, the series' bar count.
  bool IsFormulaMatch(FORMULA_TYPE kind, std::shared_ptr<CFormulaResult>& result,
                      const tag_SEARCH_FORMULA_STRUCT* condition, tag_KLINE_STRUCT& series, int from, int to) const;
  // One indicator condition at one bar, by its operator.
  bool IsMatchJsfx(std::shared_ptr<CFormulaResult>& result, int bar, const tag_SEARCH_FORMULA_STRUCT* condition) const;
  // Operators 3 "上穿", 4 "下破", 6 "维持" and 7 "保持".
  bool IsCross(std::shared_ptr<CFormulaResult>& result, int bar, const tag_SEARCH_FORMULA_STRUCT* condition,
               bool upward) const;
  bool IsKeep(std::shared_ptr<CFormulaResult>& result, int bar, const tag_SEARCH_FORMULA_STRUCT* condition) const;
  bool IsHold(std::shared_ptr<CFormulaResult>& result, int bar, const tag_SEARCH_FORMULA_STRUCT* condition) const;

  bool GetCompareDataValid(const tag_COMPAREDATA_STRUCT& operand, std::shared_ptr<CFormulaResult>& result,
                           int bar) const;
  double GetCompareDataValue(const tag_COMPAREDATA_STRUCT& operand, std::shared_ptr<CFormulaResult>& result,
                             int bar) const;

 private:
  bool IsKeepOrHold(const CFormulaResult& result, int bar, const tag_SEARCH_FORMULA_STRUCT& condition, bool keep) const;

  int m_stockId = -1;
};

class RECKONER_EXPORT CPolicyEngine {
 public:
  CPolicyEngine() = default;
  CPolicyEngine(const CPolicyEngine&) = default;
  CPolicyEngine& operator=(const CPolicyEngine&) = default;
  ~CPolicyEngine() = default;

  // Keeps the pointer; the caller owns the record and keeps it alive while it is used.
  void SetPolicy(tag_POLICY_LIBRARY_STRUCT* record) {
    m_policy = record;
    m_prepared = false;
  }
  const tag_POLICY_LIBRARY_STRUCT* GetPolicy() const { return m_policy; }

  // On the UI thread, before a run that goes on on other threads: the stocks of the range
  // (GetPolicyDataVector), a copy of the strategy's groups and the snapshot of the formulas
  // they name, which MatchAll then reads alone.
  void Prepare();
  const std::vector<CPolicyData>& GetPreparedStocks() const { return m_stocks; }

  // Appends one CPolicyData per stock of the range, ascending by stock id and each stock
  // once: the selection-result folders, the stock types and the custom board directories
  // of the strategy. Nothing without a strategy or for a directory. `list` is not cleared.
  void GetPolicyDataVector(std::vector<CPolicyData>& list) const;

  // The stock ids of the range that match the strategy, ascending: the answer of IsMatch
  // on every stock in turn, worked on `threadCount` threads (0: one per processor core the
  // process may run on), over what Prepare copied (an engine not prepared prepares a copy
  // of itself first, on the caller's thread).
  // The run ends early when `stop` becomes true (the ids found so far are answered); `done`,
  // when given, counts the stocks tested so far, for a caller that shows progress. An
  // exception ends the whole run and is raised here: the one the stock first in the range
  // order raised, as a run on one thread would.
  std::vector<int> MatchAll(unsigned threadCount = 0, const std::atomic<bool>* stop = nullptr,
                            std::atomic<size_t>* done = nullptr) const;

 private:
  tag_POLICY_LIBRARY_STRUCT* m_policy = nullptr;
  bool m_prepared = false;
  std::vector<CPolicyData> m_stocks;
  std::vector<tag_GROUP_CONDITION_STRUCT> m_groups;
  std::shared_ptr<const CFormulaSnapshot> m_snapshot;
};
