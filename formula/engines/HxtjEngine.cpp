/*
 * Runs one formula over a set of stocks and merges the values of all stocks into one figure per
 * period, such as their sum or median. LoadResultVector picks the stocks and makes an empty
 * CHxtjResult for each, CalcResult fills one with a record per bar, OrganizeResult groups the
 * values by period end, and Final reduces each group and writes the series. The steps need this
 * order, as each reads what the one before left in the members. Stocks whose stored daily data lag
 * behind shorten the statistic or are left out, and ShortDataText tells the user.
 */
#include "formula/engines/HxtjEngine.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "formula/engines/EngineDetail.h"
#include "formula/runtime/FormulaResult.h"
#include "formula/runtime/FormulaRunner.h"
#include "formula/runtime/HxtjSearchEngine.h"
#include "store/classify/StockClassify.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/market/MarketMemoryDb.h"

// ---- OrderSafeVector

void OrderSafeVector::Sort() { std::stable_sort(m_values.begin(), m_values.end()); }

// ---- CHxtjResult

void CHxtjResult::CalcResult(const tag_ZBHXTJ_LIBRARY_STRUCT& def) {
  // Takes a snapshot holding just this formula; with the overload below, several stocks can share
  // one.
  CalcResult(def, CFormulaSnapshot::Take({{def._FormulaId, def._FormulaName}}));
}

void CHxtjResult::CalcResult(const tag_ZBHXTJ_LIBRARY_STRUCT& def,
                             const std::shared_ptr<const CFormulaSnapshot>& snapshot) {
  // Cleared first, so that a throw or a run without a result leaves no records of an earlier
  // calculation.
  m_records.clear();
  // Declared before the series, so it is destroyed after it: the cache entry is released once this
  // function's pointer to the series is gone.
  const engine_detail::CSearchDataRelease release(m_stockId);
  const CKLMemoryDb::SeriesPtr series = engine_detail::SearchSeries(m_stockId, def._KLineType, def._IsUsePower);
  // A formula deleted, or one whose id went to another formula, is gone for the statistic.
  const CFormulaSnapshot::Formula* kept =
      snapshot != nullptr ? snapshot->Find(def._FormulaId, def._FormulaName) : nullptr;
  if (kept == nullptr) engine_detail::ThrowFormulaDeleted<CHxtjEngineException>(def._FormulaName);
  // Done before the parameter check and the run, so the verdict on the stored days is there even
  // if no records come of it.
  JudgeStoredDays(def, *series);
  const std::vector<double> values = CheckFormulaParameterValid(&kept->Record, def);
  const std::shared_ptr<CFormulaResult> result =
      RunFormula(snapshot, *kept, static_cast<KLINE_TYPE>(def._KLineType), *series, &values);
  if (result == nullptr) return;
  // The length of the first output line limits the count, whichever line the definition reads.
  // With 300 bars and 250 runners, 250 records are made.
  const size_t lineBars = result->GetOutputLineCount() > 0 ? result->GetLineResult(0).Runners.size() : 0;
  const size_t count = std::min(lineBars, series->m_BaseVector.size());
  m_records.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const int bar = static_cast<int>(i);
    tag_ZBHXTJ_RECORD_STRUCT record;
    record._Time = series->m_BaseVector[i].m_Time;
    // A bar without a value still gets a record, marked invalid with 0.0, so that record i stays
    // bar i.
    record._IsValid = GetVariableValid(def._ResultLine, *result, bar);
    record._Value = record._IsValid ? GetVariableValue(def._ResultLine, *result, bar) : 0.0;
    m_records.push_back(record);
  }
}

void CHxtjResult::JudgeStoredDays(const tag_ZBHXTJ_LIBRARY_STRUCT& def, const tag_KLINE_STRUCT& series) {
  // Set first, so each early return below leaves the stock counted as current.
  SetDays(Days::kCurrent, CAdvDateTime());
  if (def._KLineType < KLINE_TYPE_DAY) return;  // intraday periods hold no stored days
  CKLMemoryDb::SeriesPtr owned;
  const tag_KLINE_STRUCT* days = &series;
  // For longer periods the daily series is fetched as well; owned keeps it alive while days points
  // into it. SearchSeries gives an empty series rather than null.
  if (def._KLineType != KLINE_TYPE_DAY) {
    owned = engine_detail::SearchSeries(m_stockId, KLINE_TYPE_DAY, def._IsUsePower);
    days = owned.get();
  }
  const tag_REALTIME_STRUCT* quote = days->m_pRealtime;
  const tag_KLINE_STRUCT::BaseVector& bars = days->m_BaseVector;
  // Only a quote of a day it traded adds a day to the stored ones.
  if (quote == nullptr || std::fabs(quote->m_fOpen) <= 1e-6 || bars.empty() ||
      !bars.back().m_Time.IsSameDay(quote->m_Time)) {
    return;
  }
  // The only bar is the quote's own day, so nothing is stored before it.
  if (bars.size() == 1) {
    SetDays(Days::kNoHistory, CAdvDateTime());
    return;
  }
  // A stock suspended in between closed where it stopped; one that traded has another
  // previous close (a cent apart at least).
  const tag_KLINE_STRUCT::KLBaseType& stored = bars[bars.size() - 2];
  // The bar before the quote's day is the last stored one. If it closed at 10.00 and the quote
  // gives 10.00 as the previous close, nothing is missing; 10.01 means that days in between are.
  // Half a cent lets float rounding pass but catches a difference of one cent.
  if (std::fabs(stored.m_fClose - quote->m_fLastClose) >= 0.005f) SetDays(Days::kStale, stored.m_Time);
}

std::vector<double> CHxtjResult::CheckFormulaParameterValid(const tag_STOCK_FORMULALIBRARY_STRUCT* formula,
                                                            const tag_ZBHXTJ_LIBRARY_STRUCT& def) const {
  // A directory entry of the library has no formula to run, so it is reported like a deleted one.
  if (formula == nullptr || formula->_IsDirectory) {
    engine_detail::ThrowFormulaDeleted<CHxtjEngineException>(def._FormulaName);
  }
  return engine_detail::CheckParameters<CHxtjEngineException>(*formula, def._FormulaName, def._Params);
}

// Shares its lookup with GetVariableValue, so the two agree; a constant operand is valid at every
// bar.
bool CHxtjResult::GetVariableValid(const tag_COMPAREDATA_STRUCT& operand, const CFormulaResult& result, int bar) const {
  return engine_detail::CompareDataValid(operand, result, bar);
}

double CHxtjResult::GetVariableValue(const tag_COMPAREDATA_STRUCT& operand, const CFormulaResult& result,
                                     int bar) const {
  return engine_detail::CompareDataValue(operand, result, bar);
}

// ---- CHxtjEngine

void CHxtjEngine::LoadResultVector(const tag_ZBHXTJ_LIBRARY_STRUCT& def) {
  m_results.clear();
  m_snapshot = CFormulaSnapshot::Take({{def._FormulaId, def._FormulaName}});
  // A stock can be in several types and directories. The set keeps it once, as it would otherwise
  // weigh twice in a sum or average, and puts the ids in ascending order.
  std::set<int> ids;
  for (const int32_t type : def._StockTypes) {
    std::vector<CMarketMemoryDb::RecordPtr> records;
    CMarketMemoryDb::GetStocksByStockType(type, records);
    // Held while the record pointers are read; only the ids are kept beyond it.
    const auto guard = CMarketMemoryDb::ReadLock();
    for (const CMarketMemoryDb::RecordPtr record : records) ids.insert(record->StockID);
  }
  for (const int32_t directory : def._ClassifyDirIds) {
    std::vector<CStockClassifyCustom::RecordPtr> entries;
    CStockClassifyCustom::GetStockUnderDir(directory, entries);
    const auto guard = CStockClassifyCustom::ReadLock();
    for (const CStockClassifyCustom::RecordPtr entry : entries) ids.insert(entry->_StockId);
  }
  m_results.reserve(ids.size());
  for (const int id : ids) {
    m_results.emplace_back();
    m_results.back().SetStockID(id);
  }
}

// Works in two passes, because the cut-off day is known only after all stocks have been looked at.
void CHxtjEngine::OrganizeResult(const tag_ZBHXTJ_LIBRARY_STRUCT& def) {
  m_values.clear();
  m_short = ShortDataNote();
  const KLINE_TYPE period = static_cast<KLINE_TYPE>(def._KLineType);
  // A day the local data lack for some stocks (they traded, but their stored days end
  // before it) would average fewer stocks than the days before: the statistic ends
  // before the first such day instead.
  for (const CHxtjResult& result : m_results) {
    if (result.GetDays() == CHxtjResult::Days::kNoHistory) ++m_short.stocksWithoutDays;
    if (result.GetDays() != CHxtjResult::Days::kStale) continue;
    // Keeps the earliest end: stocks ending on 5 March and 3 March give 3 March. The count is
    // tested before it goes up, so the first stale stock sets the date whatever it held.
    if (m_short.staleStocks++ == 0 || result.StoredDaysEnd() < m_short.end) m_short.end = result.StoredDaysEnd();
  }
  for (const CHxtjResult& result : m_results) {
    if (result.GetDays() == CHxtjResult::Days::kNoHistory) continue;
    for (const tag_ZBHXTJ_RECORD_STRUCT& record : result.GetSingleResultResultVector()) {
      // A NaN would spoil the sum and has no place in a sorted order.
      if (!record._IsValid || std::isnan(record._Value)) continue;
      // The end day itself is kept whatever its time of day; only later records are dropped.
      if (m_short.staleStocks > 0 && !record._Time.IsSameDay(m_short.end) && m_short.end < record._Time) continue;
      // The period end is the key, so bars of different stocks meet in one group even if their own
      // times differ. A group is made with its first value and so is never empty.
      m_values[BuildEndTime(period, record._Time)].Append(record._Value);
    }
  }
  // Median, minimum and maximum are read by position and need ascending values.
  for (auto& [key, values] : m_values) values.Sort();
}

void CHxtjEngine::Final(tag_ZBHXTJ_LIBRARY_STRUCT& def) {
  // All periods are cleared before the mode is checked, so an unknown mode throws with the old
  // results already gone.
  for (HxtjSeries& series : def._Results) series.clear();
  std::pair<bool, double> (*reduce)(OrderSafeVector&) = nullptr;
  switch (def._CalcMode) {
    case 0:
      reduce = &DoSum;
      break;
    case 1:
      reduce = &DoAverage;
      break;
    case 2:
      reduce = &DoMedian;
      break;
    case 3:
      reduce = &DoMax;
      break;
    case 4:
      reduce = &DoMin;
      break;
    default:
      throw CHxtjEngineException::Plain(u"错误的计算模式！内核错误，非常抱歉!");
  }
  const int period = def._KLineType;
  if (period < 0 || period >= kHxtjPeriodCount) return;  // a period no series stands for
  HxtjSeries& out = def._Results[static_cast<size_t>(period)];
  out.reserve(m_values.size());
  for (auto& [key, values] : m_values) {
    const auto [valid, value] = reduce(values);
    tag_ZBHXTJ_RECORD_STRUCT record;
    record._Time = key;
    record._IsValid = valid;
    record._Value = value;
    out.push_back(record);
  }
  // Only a daily statistic also fills the longer periods; any other fills just its own series. The
  // targets are other elements than out, which matters because RollUpDays clears its target first.
  if (period == KLINE_TYPE_DAY && !out.empty()) {
    for (const KLINE_TYPE target :
         {KLINE_TYPE_WEEK, KLINE_TYPE_MONTH, KLINE_TYPE_QUARTER, KLINE_TYPE_HALFYEAR, KLINE_TYPE_YEAR}) {
      RollUpDays(out, target, def._Results[static_cast<size_t>(target)]);
    }
  }
}

// Without the leading :: the member would call itself without end.
CAdvDateTime CHxtjEngine::BuildEndTime(KLINE_TYPE type, CAdvDateTime time) { return ::BuildEndTime(type, time); }

// Stays empty when no stock lacks data; the advice to download is added only after at least one of
// the two notes.
CXStringT CHxtjEngine::ShortDataText() const {
  CXStringT text;
  if (m_short.staleStocks > 0) {
    text.Format(u"有%d只股票的日线数据只到%s，之后的交易日缺少它们的数据，统计只计算到这一天。", m_short.staleStocks,
                m_short.end.Format(u"%Y-%m-%d").c_str());
  }
  if (m_short.stocksWithoutDays > 0) {
    CXStringT line;
    line.Format(u"有%d只股票没有历史日线数据，没有参加统计。", m_short.stocksWithoutDays);
    text += text.empty() ? line : u"\r\n" + line;
  }
  if (!text.empty()) text += u"\r\n请先用 系统→历史数据下载 补齐这些股票的日线数据，再重新计算。";
  return text;
}

std::pair<bool, double> CHxtjEngine::DoSum(OrderSafeVector& values) {
  if (values.empty()) return {false, 0.0};
  double sum = 0.0;
  for (const double value : values.Values()) sum += value;
  return {true, sum};
}

std::pair<bool, double> CHxtjEngine::DoAverage(OrderSafeVector& values) {
  if (values.empty()) return {false, 0.0};
  return {true, DoSum(values).second / static_cast<double>(values.size())};
}

// Needs sorted values. With an even count it takes the upper of the two middle ones, not their
// mean: 1, 2, 3, 10 gives index 2, so 3.
std::pair<bool, double> CHxtjEngine::DoMedian(OrderSafeVector& values) {
  if (values.empty()) return {false, 0.0};
  return {true, values.Values()[values.size() / 2]};
}

std::pair<bool, double> CHxtjEngine::DoMin(OrderSafeVector& values) {
  if (values.empty()) return {false, 0.0};
  return {true, values.Values().front()};
}

std::pair<bool, double> CHxtjEngine::DoMax(OrderSafeVector& values) {
  if (values.empty()) return {false, 0.0};
  return {true, values.Values().back()};
}

// Days are grouped by the end of the period that holds them, not by a week or month
// number, so a week across 1 January is one group and a gap of a year never joins two
// periods of the same number.
void CHxtjEngine::RollUpDays(const std::vector<tag_ZBHXTJ_RECORD_STRUCT>& days, KLINE_TYPE target,
                             std::vector<tag_ZBHXTJ_RECORD_STRUCT>& out) {
  out.clear();
  for (const tag_ZBHXTJ_RECORD_STRUCT& day : days) {
    const CAdvDateTime end = BuildEndTime(target, day._Time);
    // Only the last group is compared, so the days must come in time order or a period would
    // appear twice.
    if (out.empty() || out.back()._Time != end) out.emplace_back();
    // Each day overwrites the one before, so a period ends up with the value and validity of its
    // last day, not a total: 5 on Monday and 7 on Tuesday give 7, dated at the week's end.
    out.back() = day;
    out.back()._Time = end;
  }
}
