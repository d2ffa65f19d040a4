// The cross-sectional statistics engine: the reductions of one period's values, the roll-up
// of a day statistic into longer periods, a whole run over a stock list with day files,
// and HXTJDATA reading the result back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "formula/compiler/Reckoner.h"
#include "formula/engines/HxtjEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "formula/runtime/FormulaResult.h"
#include "formula/runtime/FormulaRunner.h"
#include "store/stat/HXTJMemoryDb.h"

namespace {

using namespace engine_test;

using Record = tag_ZBHXTJ_RECORD_STRUCT;

Record At(CAdvDateTime time, double value, bool valid = true) {
  Record record;
  record._Time = time;
  record._IsValid = valid;
  record._Value = value;
  return record;
}

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CHxtjEngineException& error) {
    return ToUtf8(error.GetText());
  }
  return "(nothing raised)";
}

// An engine whose stocks' records are given, reduced by `mode` with the day period.
tag_ZBHXTJ_LIBRARY_STRUCT Reduce(const std::vector<std::vector<Record>>& stocks, int mode, int period = 7) {
  CHxtjEngine engine;
  for (const std::vector<Record>& records : stocks) {
    engine.GetResultVector().emplace_back();
    engine.GetResultVector().back().GetSingleResultResultVector() = records;
  }
  tag_ZBHXTJ_LIBRARY_STRUCT def;
  def._KLineType = period;
  def._CalcMode = mode;
  engine.OrganizeResult(def);
  engine.Final(def);
  return def;
}

TEST(HxtjReductionTest, EachModeOverThePeriodsValidValues) {
  const CAdvDateTime d1(2024, 3, 4), d2(2024, 3, 5), d3(2024, 3, 6), d4(2024, 3, 7);
  // d1: 4, 1, 3, 2; d2: 2 (the others not valid); d3: 3, 1, 2; d4: none valid.
  const std::vector<std::vector<Record>> stocks = {
      {At(d1, 4), At(d2, 2), At(d3, 3), At(d4, 9, false)},
      {At(d1, 1), At(d2, 7, false), At(d3, 1)},
      {At(d1, 3), At(d2, std::numeric_limits<double>::quiet_NaN()), At(d3, 2)},
      {At(d1, 2)},
  };
  const struct {
    int mode;
    double d1, d2, d3;
  } modes[] = {
      {0, 10, 2, 6},   // sum
      {1, 2.5, 2, 2},  // average
      {2, 3, 2, 2},    // median: the upper of two middle values
      {3, 4, 2, 3},    // maximum
      {4, 1, 2, 1},    // minimum
  };
  for (const auto& m : modes) {
    const tag_ZBHXTJ_LIBRARY_STRUCT def = Reduce(stocks, m.mode);
    EXPECT_EQ(def._Results[7], (std::vector<Record>{At(d1, m.d1), At(d2, m.d2), At(d3, m.d3)})) << m.mode;
  }
}

TEST(HxtjReductionTest, AnUnknownModeLeavesEverySeriesEmpty) {
  CHxtjEngine engine;
  tag_ZBHXTJ_LIBRARY_STRUCT def;
  def._CalcMode = 5;
  for (HxtjSeries& series : def._Results) series.push_back(At(CAdvDateTime(2024, 1, 2), 1));
  EXPECT_EQ(MessageOf([&] { engine.Final(def); }), "错误的计算模式！内核错误，非常抱歉!");
  for (const HxtjSeries& series : def._Results) EXPECT_TRUE(series.empty());
}

// Days from Monday 2025-12-22 to Tuesday 2026-01-13; the week of 29 December holds 1 January.
TEST(HxtjReductionTest, DayRecordsRollUpToTheirPeriodsLastDay) {
  std::vector<Record> days;
  for (int i = 0; i < 23; ++i) days.push_back(At(CAdvDateTime(2025, 12, 22 + i), 100 + i));
  const tag_ZBHXTJ_LIBRARY_STRUCT def = Reduce({days}, 0);
  ASSERT_EQ(def._Results[7].size(), 23u);
  const auto rolled = [](std::vector<std::pair<CAdvDateTime, double>> expected) {
    std::vector<Record> records;
    for (const auto& [time, value] : expected) records.push_back(At(time, value));
    return records;
  };
  EXPECT_EQ(def._Results[8], rolled({{CAdvDateTime(2025, 12, 28), 106},
                                     {CAdvDateTime(2026, 1, 4), 113},
                                     {CAdvDateTime(2026, 1, 11), 120},
                                     {CAdvDateTime(2026, 1, 18), 122}}));
  EXPECT_EQ(def._Results[9], rolled({{CAdvDateTime(2025, 12, 31), 109}, {CAdvDateTime(2026, 1, 31), 122}}));
  EXPECT_EQ(def._Results[10], rolled({{CAdvDateTime(2025, 12, 31), 109}, {CAdvDateTime(2026, 3, 31), 122}}));
  EXPECT_EQ(def._Results[11], rolled({{CAdvDateTime(2025, 12, 31), 109}, {CAdvDateTime(2026, 6, 30), 122}}));
  EXPECT_EQ(def._Results[12], rolled({{CAdvDateTime(2025, 12, 31), 109}, {CAdvDateTime(2026, 12, 31), 122}}));

  // Days of one week make one record, stamped with the week's Sunday as every other.
  const tag_ZBHXTJ_LIBRARY_STRUCT oneWeek =
      Reduce({{At(CAdvDateTime(2026, 1, 6), 1), At(CAdvDateTime(2026, 1, 7), 2), At(CAdvDateTime(2026, 1, 8), 3)}}, 0);
  EXPECT_EQ(oneWeek._Results[8], rolled({{CAdvDateTime(2026, 1, 11), 3}}));

  // The same month number a year apart is two periods.
  const tag_ZBHXTJ_LIBRARY_STRUCT yearApart =
      Reduce({{At(CAdvDateTime(2024, 5, 6), 1), At(CAdvDateTime(2025, 5, 7), 2)}}, 0);
  EXPECT_EQ(yearApart._Results[9], rolled({{CAdvDateTime(2024, 5, 31), 1}, {CAdvDateTime(2025, 5, 31), 2}}));

  // Only a day statistic is rolled up.
  const tag_ZBHXTJ_LIBRARY_STRUCT minutes = Reduce({{At(CAdvDateTime(2026, 1, 6, 9, 35), 1)}}, 0, 3);
  EXPECT_EQ(minutes._Results[3].size(), 1u);
  for (int period = 8; period <= 12; ++period) EXPECT_TRUE(minutes._Results[static_cast<size_t>(period)].empty());
}

// ---- A whole run over day files, read back by HXTJDATA.

class HxtjRunTest : public testing::Test {
 protected:
  static constexpr int kDays = 23;  // Monday 2025-12-22 to Tuesday 2026-01-13

  void SetUp() override {
    MakeKLineFolders();
    const CAdvDateTime first(2025, 12, 22);
    // Four stocks; the third starts on the fourth day, the fourth ends on the eleventh.
    std::vector<double> rising, falling, flat, doubled;
    for (int i = 0; i < kDays; ++i) {
      rising.push_back(i + 1);
      falling.push_back(100 - i);
      if (i < 11) doubled.push_back(2 * i);
    }
    flat.assign(kDays - 3, 50);
    m_closes = {rising, falling, flat, doubled};
    m_starts = {0, 0, 3, 0};
    m_ids.push_back(AddStock(u"600000", "SH", 0, DayBars(first, rising)));
    m_ids.push_back(AddStock(u"000001", "SZ", 1, DayBars(first, falling)));
    m_ids.push_back(AddStock(u"600001", "SH", 2, DayBars(CAdvDateTime(2025, 12, 25), flat)));
    m_ids.push_back(AddStock(u"000002", "SZ", 3, DayBars(first, doubled)));

    m_def._Name = u"ABC";
    m_def._KLineType = 7;
    m_def._FormulaId = AddFormula(u"均价3", u"INPUT: N(3,10,1);\r\nX:MA(CLOSE(),N);");
    m_def._FormulaName = u"均价3";
    m_def._Params = {{u"N", 0, 3}};
    m_def._ResultLine._UseLine = true;
    m_def._ResultLine._LineIndex = 0;
    m_def._StockTypes = {2, 14};
  }
  void TearDown() override {
    CFormulaLibraryMemoryDb::Clear();
    CMarketMemoryDb::Clear();
    CHXTJMemoryDb::DeleteRecord(u"ABC");
  }

  // Each day's valid values: a stock's 3-bar average from its third bar on.
  std::map<int, std::vector<double>> ValuesByDay() const {
    std::map<int, std::vector<double>> days;
    for (size_t s = 0; s < m_closes.size(); ++s) {
      const std::vector<double>& c = m_closes[s];
      for (size_t i = 2; i < c.size(); ++i)
        days[m_starts[s] + static_cast<int>(i)].push_back((c[i - 2] + c[i - 1] + c[i]) / 3);
    }
    return days;
  }

  std::vector<CHxtjResult> Run(CHxtjEngine& engine) {
    engine.LoadResultVector(m_def);
    for (CHxtjResult& result : engine.GetResultVector()) result.CalcResult(m_def);
    engine.OrganizeResult(m_def);
    engine.Final(m_def);
    return engine.GetResultVector();
  }

  std::vector<std::vector<double>> m_closes;
  std::vector<int> m_starts;
  std::vector<int> m_ids;
  tag_ZBHXTJ_LIBRARY_STRUCT m_def;
};

TEST_F(HxtjRunTest, SumsOfAFormulaOutputAcrossStocksAndHxtjDataReadsThemBack) {
  CHxtjEngine engine;
  const std::vector<CHxtjResult> results = Run(engine);
  std::vector<int> ids;
  for (const CHxtjResult& result : results) ids.push_back(result.GetStockID());
  std::vector<int> expectedIds = m_ids;
  std::sort(expectedIds.begin(), expectedIds.end());
  EXPECT_EQ(ids, expectedIds);

  std::vector<Record> expected;
  for (const auto& [day, values] : ValuesByDay()) {
    double sum = 0;
    for (const double value : values) sum += value;
    expected.push_back(At(CAdvDateTime(2025, 12, 22 + day), sum));
  }
  ASSERT_EQ(expected.front()._Time, CAdvDateTime(2025, 12, 24));  // the first two days have no value
  EXPECT_EQ(m_def._Results[7], expected);
  // The sixth day: 5, 96, 50 and 8.
  EXPECT_EQ(m_def._Results[7][3], At(CAdvDateTime(2025, 12, 27), 159));

  // HXTJDATA finds the statistic by its name upper-cased, on day bars and on week bars.
  CHXTJMemoryDb::AddOrReplaceRecord(m_def);
  const int reader = AddFormula(u"读统计", u"H:HXTJDATA('abc');");
  tag_KLINE_STRUCT days = Series(std::vector<double>(kDays, 1), CAdvDateTime(2025, 12, 22));
  const std::shared_ptr<CFormulaResult> daily = RunFormula(reader, KLINE_TYPE_DAY, days);
  ASSERT_EQ(daily->GetOutputLineCount(), 1);
  for (int i = 0; i < kDays; ++i) {
    const CRunnerBase* runner = daily->GetPeriodResult(0, i);
    if (i < 2) {
      EXPECT_EQ(runner, nullptr) << i;
    } else {
      ASSERT_NE(runner, nullptr) << i;
      EXPECT_EQ(runner->GetValue(), expected[static_cast<size_t>(i - 2)]._Value) << i;
    }
  }
  tag_KLINE_STRUCT weeks = Series({1, 1, 1, 1}, CAdvDateTime(2025, 12, 26));
  for (int w = 0; w < 4; ++w) weeks.m_BaseVector[static_cast<size_t>(w)].m_Time = CAdvDateTime(2025, 12, 26 + 7 * w);
  weeks.m_BaseVector[3].m_Time = CAdvDateTime(2026, 1, 13);
  const std::shared_ptr<CFormulaResult> weekly = RunFormula(reader, KLINE_TYPE_WEEK, weeks);
  ASSERT_EQ(m_def._Results[8].size(), 4u);
  for (int w = 0; w < 4; ++w) {
    ASSERT_NE(weekly->GetPeriodResult(0, w), nullptr) << w;
    EXPECT_EQ(weekly->GetPeriodResult(0, w)->GetValue(), m_def._Results[8][static_cast<size_t>(w)]._Value) << w;
  }
}

// A calculation's stocks run on a thread of their own while the UI thread replaces the
// statistic's formula and rebuilds the library (初始化公式库 frees every record): each
// stock's values are those of the formula the engine took when it loaded its stocks, and
// under ThreadSanitizer no read of a library record is reported.
// The day in progress comes from each stock's quote. A stock whose stored days end before
// days it traded (its quote's previous close is not its last stored close) would leave
// those days averaging fewer stocks than the days before: the statistic ends with that
// stock's last stored day and the engine says so. A stock suspended in between (its
// previous close is where it stopped) is whole; one with no stored days takes no part.
TEST_F(HxtjRunTest, AStatisticEndsBeforeTheDaysSomeStocksLackAndSaysSo) {
  const CAdvDateTime today(2026, 1, 14, 10, 30, 0);  // the Wednesday after the stored days
  std::vector<int> quoted;
  const auto quote = [&](int id, float lastClose, float price) {
    tag_REALTIME_STRUCT q;
    q.m_StockID = id;
    q.m_Time = today;
    q.m_fLastClose = lastClose;
    q.m_fOpen = q.m_fHigh = q.m_fLow = q.m_fNewPrice = price;
    q.m_fVolume = 100;
    q.m_fAmount = 100 * price;
    CRealtimeMemoryDb::AddSingleRecord(q);
    quoted.push_back(id);
  };
  const int unstored = AddStock(u"600002", "SH", 4, {});
  quote(unstored, 9, 9.5);
  const auto lastDay = [&] { return m_def._Results[KLINE_TYPE_DAY].back()._Time; };

  // Each quote joins its stock's stored days; 000002, stopped since the eleventh, resumes.
  quote(m_ids[0], 23, 24);
  quote(m_ids[1], 78, 77);
  quote(m_ids[2], 50, 50.5f);
  quote(m_ids[3], 20, 21);
  {
    CHxtjEngine engine;
    Run(engine);
    EXPECT_TRUE(lastDay().IsSameDay(today));
    EXPECT_EQ(engine.ShortData().staleStocks, 0);
    EXPECT_EQ(engine.ShortData().stocksWithoutDays, 1);
    EXPECT_NE(engine.ShortDataText().find(u"有1只股票没有历史日线数据"), CXStringT::npos);
    for (const auto& [key, values] : engine.GetValuesByPeriod()) EXPECT_LE(values.size(), 4u);
  }

  // 000002 traded on the days after its stored ones (its previous close is another).
  quote(m_ids[3], 30, 31);
  {
    CHxtjEngine engine;
    Run(engine);
    EXPECT_TRUE(lastDay().IsSameDay(CAdvDateTime(2026, 1, 1))) << ToUtf8(lastDay().FormatDateTime());
    EXPECT_EQ(engine.ShortData().staleStocks, 1);
    EXPECT_TRUE(engine.ShortData().end.IsSameDay(CAdvDateTime(2026, 1, 1)));
    EXPECT_NE(engine.ShortDataText().find(u"有1只股票的日线数据只到2026-01-01"), CXStringT::npos);
  }

  for (const int id : quoted) {
    tag_REALTIME_STRUCT blank;
    blank.m_StockID = id;
    CRealtimeMemoryDb::AddSingleRecord(blank);
  }
}

TEST_F(HxtjRunTest, StocksRunOnTheirSnapshotWhileTheFormulaIsReplacedAndTheLibraryRebuilt) {
  CHxtjEngine engine;
  engine.LoadResultVector(m_def);
  std::vector<CHxtjResult>& results = engine.GetResultVector();
  ASSERT_EQ(results.size(), m_ids.size());
  std::vector<std::vector<Record>> expected;
  for (CHxtjResult& result : results) {
    result.CalcResult(m_def, engine.GetSnapshot());
    expected.push_back(result.GetSingleResultResultVector());
  }

  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> saved;
  FormulaPtrVector all;
  CFormulaLibraryMemoryDb::GetAll(all);
  for (FormulaRecordPtr record : all) saved.push_back(*record);
  tag_STOCK_FORMULALIBRARY_STRUCT zero = *CFormulaLibraryMemoryDb::GetRecordByID(m_def._FormulaId);
  CXStringT error;
  ASSERT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"均价3", u"INPUT: N(3,10,1);\r\nX:MA(CLOSE(),N)*0;",
                                      zero._Machine, error));

  std::atomic<int> changes{0};
  std::atomic<bool> finished{false};
  int runs = 0;
  int differing = 0;
  std::thread calculation([&] {
    for (; runs < 3 || changes.load() < 30; ++runs) {
      for (size_t i = 0; i < results.size(); ++i) {
        results[i].CalcResult(m_def, engine.GetSnapshot());
        if (results[i].GetSingleResultResultVector() != expected[i]) ++differing;
      }
    }
    finished = true;
  });
  while (!finished.load()) {
    CFormulaLibraryMemoryDb::Delete(m_def._FormulaId);
    CFormulaLibraryMemoryDb::AddRecord(zero);
    CFormulaLibraryMemoryDb::Clear();
    for (const tag_STOCK_FORMULALIBRARY_STRUCT& record : saved) {
      CFormulaLibraryMemoryDb::AddRecord(record._Id == zero._Id ? zero : record);
    }
    changes.fetch_add(1);
  }
  calculation.join();
  EXPECT_GE(runs, 3);
  EXPECT_EQ(differing, 0);

  // The library as changed: a calculation loaded now gives the rising stock's average as 0.
  CHxtjEngine later;
  later.LoadResultVector(m_def);
  CHxtjResult& first = later.GetResultVector()[0];
  first.CalcResult(m_def, later.GetSnapshot());
  ASSERT_FALSE(first.GetSingleResultResultVector().empty());
  EXPECT_EQ(first.GetSingleResultResultVector().back()._Value, 0);
}

TEST_F(HxtjRunTest, DefectsRaiseAndReleaseTheStocksEntry) {
  CHxtjResult result;
  result.SetStockID(m_ids[0]);
  tag_ZBHXTJ_LIBRARY_STRUCT def = m_def;
  def._Params = {{u"N", 0, 11}};
  EXPECT_EQ(
      MessageOf([&] { result.CalcResult(def); }),
      "公式<均价3>可能已经被改变，导致输入变量N的值不在公式里该变量允许的范围之内，无法进行搜股！请重新编辑策略。");
  def._FormulaId = 999999;
  EXPECT_EQ(MessageOf([&] { result.CalcResult(def); }), "公式<均价3>可能已经被删除，无法进行搜股！请重新编辑策略。");
  // The statistic named another formula, whose id went to 均价3 later.
  def = m_def;
  def._FormulaName = u"均价5";
  EXPECT_EQ(MessageOf([&] { result.CalcResult(def); }), "公式<均价5>可能已经被删除，无法进行搜股！请重新编辑策略。");

  // The entry read before the error is gone: a changed file is read afresh.
  AddStock(u"600000", "SH", 0, DayBars(CAdvDateTime(2025, 12, 22), std::vector<double>(kDays, 7)));
  result.CalcResult(m_def);
  ASSERT_EQ(result.GetSingleResultResultVector().size(), static_cast<size_t>(kDays));
  EXPECT_EQ(result.GetSingleResultResultVector().back(), At(CAdvDateTime(2026, 1, 13), 7));
  EXPECT_FALSE(result.GetSingleResultResultVector().front()._IsValid);
}

}  // namespace
