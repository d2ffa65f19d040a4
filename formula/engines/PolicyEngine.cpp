/*
 * Finds the stocks a strategy matches. Prepare gathers the range, the groups and a formula
 * snapshot; MatchAll lets its threads draw stocks from a shared index and joins their finds into
 * one sorted list. For each stock, IsMatch runs every condition it reaches as a formula over the
 * stock's bars, and IsFormulaMatch looks for one bar in the group's window that satisfies it.
 * Indicator conditions go on to IsMatchJsfx, which compares operands bar by bar. Prepare must be
 * called again after the strategy changes, since the run sees only the copies.
 */
#include "formula/engines/PolicyEngine.h"

#include <sched.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "formula/engines/EngineDetail.h"
#include "formula/runtime/BarMarks.h"
#include "formula/runtime/FormulaResult.h"
#include "formula/runtime/FormulaRunner.h"
#include "store/classify/StockClassify.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/selection/SearchResultMemoryDb.h"

namespace {

// An absolute margin, whatever the size of the values: 10.0000005 equals 10, while 10.00001 does
// not.
constexpr double kTolerance = 0.000001;

bool NearlyEqual(double a, double b) { return std::fabs(a - b) < kTolerance; }

}  // namespace

// A process confined to some cores would otherwise run more threads than it has cores, and
// a thread holding a store's lock would lose its core to another.
unsigned UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof(cores), &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  // Reached when the affinity call fails; hardware_concurrency may answer 0 when the count is
  // unknown, hence the floor of one.
  return std::max(1u, std::thread::hardware_concurrency());
}

// ---- CPolicyEngine

void CPolicyEngine::GetPolicyDataVector(std::vector<CPolicyData>& list) const {
  if (m_policy == nullptr || m_policy->_IsDirectory) return;
  // The set drops stocks named by several sources and yields the ids in ascending order, the order
  // on which MatchAll's choice of the first failure rests.
  std::set<int> ids;
  for (const CXStringT& folder : m_policy->_SearchResultDirs) {
    std::vector<int32_t> folderIds;
    CSearchResultMemoryDb::GetStockUnderDir(folder, folderIds);
    ids.insert(folderIds.begin(), folderIds.end());
  }
  for (const int32_t type : m_policy->_StockTypes) {
    std::vector<CMarketMemoryDb::RecordPtr> records;
    CMarketMemoryDb::GetStocksByStockType(type, records);
    // The quote driver may write the records meanwhile: read them under the store's lock.
    const auto guard = CMarketMemoryDb::ReadLock();
    for (const CMarketMemoryDb::RecordPtr record : records) ids.insert(record->StockID);
  }
  for (const int32_t directory : m_policy->_ClassifyDirIds) {
    std::vector<CStockClassifyCustom::RecordPtr> entries;
    CStockClassifyCustom::GetStockUnderDir(directory, entries);
    // The guard lasts for one turn of the loop, so the store is not kept locked between
    // directories.
    const auto guard = CStockClassifyCustom::ReadLock();
    for (const CStockClassifyCustom::RecordPtr entry : entries) ids.insert(entry->_StockId);
  }
  list.reserve(list.size() + ids.size());
  for (const int id : ids) {
    CPolicyData data;
    data.SetStockID(id);
    list.push_back(data);
  }
}

// The groups are copied before the snapshot is taken because the snapshot is built from the copy.
// Without a strategy all lists stay empty and MatchAll answers with no ids.
void CPolicyEngine::Prepare() {
  m_stocks.clear();
  m_groups.clear();
  GetPolicyDataVector(m_stocks);
  if (m_policy != nullptr) m_groups = m_policy->_Groups;
  m_snapshot = CFormulaSnapshot::Take(CPolicyData::FormulasOf(m_groups));
  m_prepared = true;
}

std::vector<int> CPolicyEngine::MatchAll(unsigned threadCount, const std::atomic<bool>* stop,
                                        std::atomic<size_t>* done) const {
  // This method is const, so the preparation happens on a copy; the copy is marked prepared, which
  // ends the recursion after one step.
  if (!m_prepared) {
    CPolicyEngine prepared(*this);
    prepared.Prepare();
    return prepared.MatchAll(threadCount, stop, done);
  }
  const std::vector<CPolicyData>& list = m_stocks;
  if (list.empty()) return {};
  const std::vector<tag_GROUP_CONDITION_STRUCT>& groups = m_groups;
  const std::shared_ptr<const CFormulaSnapshot>& snapshot = m_snapshot;
  if (threadCount == 0) threadCount = UsableCores();
  // More threads than stocks would find nothing to do: 8 cores and 3 stocks give 3 threads. The
  // list is not empty here, so at least one remains.
  threadCount = static_cast<unsigned>(std::min<size_t>(threadCount, list.size()));

  std::atomic<size_t> next{0};
  // Once a stock raised, no stock after it in the list is started; the stocks before it
  // finish, so the exception kept is the one of the first failing stock.
  std::atomic<size_t> failedAt{SIZE_MAX};
  // Guards `error` together with the compare-and-store on failedAt, which must happen as one step.
  std::mutex errorLock;
  std::exception_ptr error;
  std::vector<std::vector<int>> found(threadCount);
  auto work = [&](unsigned worker) {
    // Each thread collects into its own vector and hands it over at the end: the vectors'
    // headers lie side by side, and writing them on every match would bounce that cache
    // line between the cores.
    std::vector<int> matched;
    for (;;) {
      if (stop != nullptr && stop->load()) break;
      const size_t i = next.fetch_add(1);
      // Indexes are handed out in ascending order, so every stock before a failed one has already
      // been taken by some thread and will be finished.
      if (i >= list.size() || i > failedAt.load()) break;
      // An exception leaving a thread's function would end the process, so it is caught here and
      // raised again on the caller's thread.
      try {
        if (list[i].IsMatch(groups, snapshot)) matched.push_back(list[i].GetStockID());
      } catch (...) {
        std::lock_guard<std::mutex> guard(errorLock);
        // If stock 7 raises while stock 5 is still being tested and 5 then raises too, the
        // exception of 5 replaces that of 7; in the opposite order 5 stays.
        if (i < failedAt.load()) {
          failedAt.store(i);
          error = std::current_exception();
        }
      }
      if (done != nullptr) done->fetch_add(1);
    }
    found[worker] = std::move(matched);
  };

  std::vector<std::thread> threads;
  for (unsigned worker = 1; worker < threadCount; ++worker) {
    try {
      threads.emplace_back(work, worker);
    } catch (const std::system_error&) {
      break;  // the threads there are do the work
    }
  }
  // The caller's thread is worker 0, so a count of 4 starts only three threads, and the run still
  // completes if none could be started.
  work(0);
  // `found` and `error` may be read without a lock only after every thread has been joined.
  for (std::thread& thread : threads) thread.join();
  if (error) std::rethrow_exception(error);

  std::vector<int> ids;
  for (const std::vector<int>& part : found) ids.insert(ids.end(), part.begin(), part.end());
  // Which thread got which stock varies from run to run; sorting makes the answer the same each
  // time.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// ---- CPolicyData

std::vector<CFormulaSnapshot::Reference> CPolicyData::FormulasOf(const std::vector<tag_GROUP_CONDITION_STRUCT>& groups) {
  std::vector<CFormulaSnapshot::Reference> formulas;
  for (const tag_GROUP_CONDITION_STRUCT& group : groups) {
    for (const tag_SEARCH_FORMULA_STRUCT& condition : group._Conditions) {
      formulas.push_back({condition._FormulaId, condition._FormulaName});
    }
  }
  return formulas;
}

bool CPolicyData::IsMatch(const std::vector<tag_GROUP_CONDITION_STRUCT>& groups) const {
  return IsMatch(groups, CFormulaSnapshot::Take(FormulasOf(groups)));
}

bool CPolicyData::IsMatch(const std::vector<tag_GROUP_CONDITION_STRUCT>& groups,
                          const std::shared_ptr<const CFormulaSnapshot>& snapshot) const {
  // Lives until the method returns or throws, so the stock's search entry is released on each of
  // the exits below.
  const engine_detail::CSearchDataRelease release(m_stockId);
  bool matched = false;
  for (const tag_GROUP_CONDITION_STRUCT& group : groups) {
    // A group without conditions neither fails the stock nor counts as a match; if all groups are
    // empty, `matched` stays false.
    if (group._Conditions.empty()) continue;
    bool answer = false;
    for (const tag_SEARCH_FORMULA_STRUCT& condition : group._Conditions) {
      CKLMemoryDb::GetArrayRecordForSearch(m_stockId);
      const CKLMemoryDb::SeriesPtr series =
          engine_detail::SearchSeries(m_stockId, condition._KLineType, group._IsUsePower);
      // A formula deleted, or one whose id went to another formula, is gone for the strategy.
      const CFormulaSnapshot::Formula* kept =
          snapshot != nullptr ? snapshot->Find(condition._FormulaId, condition._FormulaName) : nullptr;
      if (kept == nullptr) engine_detail::ThrowFormulaDeleted<CPolicyEngineException>(condition._FormulaName);
      const tag_STOCK_FORMULALIBRARY_STRUCT* formula = &kept->Record;
      const std::vector<double> values = CheckFormulaParameterValid(formula, &condition);
      std::shared_ptr<CFormulaResult> result =
          RunFormula(snapshot, *kept, static_cast<KLINE_TYPE>(condition._KLineType), *series, &values);
      answer = IsFormulaMatch(formula->_FormulaType, result, &condition, *series, group._BackFrom, group._BackTo);
      // Leaving the loop is part of the logic, not just a saving: with mode 1 and answers false,
      // true, false, going on to the third condition would overwrite the true.
      if ((group._MatchMode == 0 && !answer) || (group._MatchMode == 1 && answer)) break;
    }
    if (!answer) return false;
    matched = true;
  }
  return matched;
}

std::vector<double> CPolicyData::CheckFormulaParameterValid(const tag_STOCK_FORMULALIBRARY_STRUCT* formula,
                                                            const tag_SEARCH_FORMULA_STRUCT* condition) const {
  // A library directory cannot be run, so it is reported in the same way as a deleted formula.
  if (formula == nullptr || formula->_IsDirectory) {
    engine_detail::ThrowFormulaDeleted<CPolicyEngineException>(condition->_FormulaName);
  }
  return engine_detail::CheckParameters<CPolicyEngineException>(*formula, condition->_FormulaName, condition->_Params);
}

bool CPolicyData::IsFormulaMatch(FORMULA_TYPE kind, std::shared_ptr<CFormulaResult>& result,
                                 const tag_SEARCH_FORMULA_STRUCT* condition, tag_KLINE_STRUCT& series, int from,
                                 int to) const {
  if (result == nullptr) return false;
  // A trading system is tested on the marks its run left in the bars; it may have no line.
  int64_t count = 0;
  if (kind == FORMULA_TYPE_TRADE) {
    count = static_cast<int64_t>(series.m_BaseVector.size());
  } else if (result->GetOutputLineCount() > 0) {
    count = static_cast<int64_t>(result->GetLineResult(0).Runners.size());
  }
  // Tested before the window, so a result without bars answers false even when the window's ends
  // are reversed.
  if (count == 0) return false;
  if (to < from) throw CPolicyEngineException::Plain(u"条件组历史范围设定非法，请重新编辑策略");

  // The window counts back from the last bar: with 100 bars, from 0 and to 5 cover the indexes 95
  // to 99.
  int64_t start = count - to;
  int64_t end = count - from;
  // Equal ends mean one bar, the one before the shared end: with 100 bars, from and to both 0
  // select index 99, both 3 select index 96.
  if (start == end) start = end - 1;
  // A window longer than the history is cut to the bars there are: 3 bars and to 5 give a start of
  // -2, which becomes 0.
  start = std::clamp<int64_t>(start, 0, count);
  end = std::clamp<int64_t>(end, 0, count);  // a negative near end reaches no bar after the last
  if (start >= end) return false;

  switch (kind) {
    case FORMULA_TYPE_INDICATOR:
      for (int64_t i = start; i < end; ++i) {
        if (IsMatchJsfx(result, static_cast<int>(i), condition)) return true;
      }
      return false;
    case FORMULA_TYPE_CONDITION:
    case FORMULA_TYPE_COLORK: {
      // A nonzero count for these kinds proves that the first output line exists. A bar whose slot
      // yields no value is passed over.
      const CRunnerSlots& signal = result->GetLineResult(0).Runners;
      for (int64_t i = start; i < end; ++i) {
        double value = 0.0;
        if (signal.getValue(static_cast<size_t>(i), value) && value > 0) return true;
      }
      return false;
    }
    case FORMULA_TYPE_TRADE:
      for (int64_t i = start; i < end; ++i) {
        // Reads the marks in the bars themselves, so `series` must be the one the formula was run
        // over.
        if (GetBarTradeMark(series.m_BaseVector[static_cast<size_t>(i)]) == condition->_TradeSignal) return true;
      }
      return false;
    default:
      throw CPolicyEngineException::Plain(u"内部引擎错误：发现未知的公式类型!");
  }
}

bool CPolicyData::IsMatchJsfx(std::shared_ptr<CFormulaResult>& result, int bar,
                              const tag_SEARCH_FORMULA_STRUCT* condition) const {
  const tag_COMPAREDATA_STRUCT& a = condition->_Left;
  const tag_COMPAREDATA_STRUCT& b = condition->_Right;
  const tag_COMPAREDATA_STRUCT& c = condition->_Third;
  // Each comparison below asks valid() first and relies on && to skip value() for an operand that
  // has none at this bar.
  const auto valid = [&](const tag_COMPAREDATA_STRUCT& operand) { return GetCompareDataValid(operand, result, bar); };
  const auto value = [&](const tag_COMPAREDATA_STRUCT& operand) { return GetCompareDataValue(operand, result, bar); };
  switch (condition->_CompareOp) {
    case 0:  // "大于"
      // Strict and without the tolerance, so two values 0.0000001 apart can satisfy both this
      // operator and "等于".
      return valid(a) && valid(b) && value(a) > value(b);
    case 1:  // "小于"
      return valid(a) && valid(b) && value(a) < value(b);
    case 2:  // "等于"
      return valid(a) && valid(b) && NearlyEqual(value(a), value(b));
    case 3:  // "上穿"
      return IsCross(result, bar, condition, true);
    case 4:  // "下破"
      return IsCross(result, bar, condition, false);
    case 5:  // "介于"
      // Both bounds are included and compared exactly; a lower bound above the upper one matches
      // nothing.
      return valid(a) && valid(b) && valid(c) && value(b) <= value(a) && value(a) <= value(c);
    case 6:  // "维持"
      return IsKeep(result, bar, condition);
    case 7:  // "保持"
      return IsHold(result, bar, condition);
    default:
      throw CPolicyEngineException::Plain(u"内部搜股引擎错误：发现未知的条件判断是否成立条件操作符类型!");
  }
}

// Line a crosses line b at the bar: upward, a reaches b from below; downward, from above.
bool CPolicyData::IsCross(std::shared_ptr<CFormulaResult>& result, int bar, const tag_SEARCH_FORMULA_STRUCT* condition,
                          bool upward) const {
  const tag_COMPAREDATA_STRUCT& a = condition->_Left;
  const tag_COMPAREDATA_STRUCT& b = condition->_Right;
  // A cross needs the bar before as well, so the first bar never has one.
  if (bar <= 0) return false;
  if (!GetCompareDataValid(a, result, bar) || !GetCompareDataValid(b, result, bar) ||
      !GetCompareDataValid(a, result, bar - 1) || !GetCompareDataValid(b, result, bar - 1)) {
    return false;
  }
  const double a1 = GetCompareDataValue(a, result, bar), b1 = GetCompareDataValue(b, result, bar);
  const double a0 = GetCompareDataValue(a, result, bar - 1), b0 = GetCompareDataValue(b, result, bar - 1);
  // Touching counts as arriving but not as starting below: with b at 10, a going from 9 to 10
  // crosses, a going from 10 to 11 does not.
  if (upward) return (a1 > b1 || NearlyEqual(a1, b1)) && a0 < b0;
  return (a1 < b1 || NearlyEqual(a1, b1)) && a0 > b0;
}

bool CPolicyData::IsKeep(std::shared_ptr<CFormulaResult>& result, int bar,
                         const tag_SEARCH_FORMULA_STRUCT* condition) const {
  return result != nullptr && IsKeepOrHold(*result, bar, *condition, true);
}

bool CPolicyData::IsHold(std::shared_ptr<CFormulaResult>& result, int bar,
                         const tag_SEARCH_FORMULA_STRUCT* condition) const {
  return result != nullptr && IsKeepOrHold(*result, bar, *condition, false);
}

// "维持" (keep): A stayed strictly below C on the n - 1 bars before t and reaches or passes
// C at t, n being B at t. "保持" (hold) is the mirror: strictly above, then reaches or falls
// below.
bool CPolicyData::IsKeepOrHold(const CFormulaResult& result, int bar, const tag_SEARCH_FORMULA_STRUCT& condition,
                               bool keep) const {
  using engine_detail::CompareDataValid;
  using engine_detail::CompareDataValue;
  const tag_COMPAREDATA_STRUCT& a = condition._Left;
  const tag_COMPAREDATA_STRUCT& b = condition._Right;
  const tag_COMPAREDATA_STRUCT& c = condition._Third;
  if (!CompareDataValid(a, result, bar) || !CompareDataValid(b, result, bar) || !CompareDataValid(c, result, bar)) {
    return false;
  }
  const double at = CompareDataValue(a, result, bar);
  // The bar count comes from an operand and may be fractional; 3.9 counts as 3.
  const double count = std::trunc(CompareDataValue(b, result, bar));
  const double ct = CompareDataValue(c, result, bar);
  if (bar <= 0 || std::isnan(count)) return false;
  // first = t - n + 1, worked in doubles: n may be any value a formula computes.
  const double first = static_cast<double>(bar) - count + 1.0;
  // The run would begin before the first bar: bar 1 with n = 3 gives -1. An infinite n ends here
  // too.
  if (first < 0) return false;
  // With bar 10 and n = 3 the loop checks bars 8 and 9. For n of 1 or less, first is at or past
  // `bar`; the minimum keeps the cast within int range and the loop is empty, leaving only the
  // test at the bar itself.
  for (int i = static_cast<int>(std::min(first, static_cast<double>(bar))); i < bar; ++i) {
    if (!CompareDataValid(a, result, i) || !CompareDataValid(c, result, i)) return false;
    const double ai = CompareDataValue(a, result, i);
    const double ci = CompareDataValue(c, result, i);
    // Equality already breaks the run; the tolerance applies only to the final bar.
    if (keep ? ai >= ci : ai <= ci) return false;
  }
  // For keep with n = 3 and C at 10, A values of 8, 9, 10 hold, while 8, 10, 11 have failed in the
  // loop.
  return (keep ? at > ct : at < ct) || NearlyEqual(at, ct);
}

bool CPolicyData::GetCompareDataValid(const tag_COMPAREDATA_STRUCT& operand, std::shared_ptr<CFormulaResult>& result,
                                      int bar) const {
  return result != nullptr && engine_detail::CompareDataValid(operand, *result, bar);
}

double CPolicyData::GetCompareDataValue(const tag_COMPAREDATA_STRUCT& operand, std::shared_ptr<CFormulaResult>& result,
                                        int bar) const {
  // The 0.0 for a null result looks like a real value, so callers ask GetCompareDataValid first.
  return result != nullptr ? engine_detail::CompareDataValue(operand, *result, bar) : 0.0;
}
