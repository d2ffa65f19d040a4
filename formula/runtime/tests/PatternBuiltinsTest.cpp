// The built-ins with routines of their own: turning points, the future functions and the
// values they change at earlier bars, the chip distribution, trading marks, signal slots,
// text helpers, the real-time accessors, PERIOD and WRITELOG.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "formula/compiler/AsmOpType.h"
#include "formula/runtime/BarMarks.h"
#include "formula/runtime/tests/RuntimeTestSupport.h"
#include "platform/core/Files.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/setting/SystemSetting.h"
#include "store/timeaxis/KFruZidido.h"
#include "testsupport/TestSupport.h"

using namespace runtime_test;

namespace {


// The values of output line `line` (a line never valid has no name yet, so lines are taken
// by number).
Values EvalLine(const std::u16string& formula, tag_KLINE_STRUCT& series, int line = 0, KLINE_TYPE type = KLINE_TYPE_DAY) {
  auto result = RunSource(formula, series, type);
  EXPECT_FALSE(result->GetHasError()) << ErrorOf(*result);
  EXPECT_GT(result->GetOutputLineCount(), line);
  return result->GetOutputLineCount() > line ? LineValues(*result, line) : Values();
}

TEST(Zig, WorkedExample) {
  // The fall 11 to 10.4 (0.6) reaches 5% of 11, rounded to 0.6: bar 1 is a peak.
  tag_KLINE_STRUCT series = CloseSeries({10, 11, 10.4, 11});
  EXPECT_TRUE(SameValues(EvalLine(u"R: ZIG(3,5);", series), {10, 11, 10.4, 11}, 1e-6));
}

TEST(Zig, LinesBetweenTurningPointsAndTheFamily) {
  // Turning points: trough 10 at bar 0, peak 11 at bar 2, trough 10.4 at bar 3, the last
  // bar 11.2 at bar 5; bars between lie on straight lines.
  tag_KLINE_STRUCT series = CloseSeries({10, 10.2, 11, 10.4, 10.5, 11.2});
  EXPECT_TRUE(SameValues(EvalLine(u"R: ZIG(3,5);", series), {10, 10.5, 11, 10.4, 10.8, 11.2}, 1e-6));
  EXPECT_TRUE(SameValues(EvalLine(u"R: PEAK(3,5,1);", series), {none, none, 11, 11, 11, 11}, 1e-6));
  EXPECT_TRUE(SameValues(EvalLine(u"R: PEAKBARS(3,5,1);", series), {none, none, 0, 1, 2, 3}));
  EXPECT_TRUE(SameValues(EvalLine(u"R: TROUGH(3,5,1);", series), {none, none, none, 10.4, 10.4, 10.4}, 1e-6));
  EXPECT_TRUE(SameValues(EvalLine(u"R: TROUGHBARS(3,5,1);", series), {none, none, none, 0, 1, 2}));
  EXPECT_TRUE(SameValues(EvalLine(u"R: PEAK(3,5,2);", series), {none, none, none, none, none, none}));
  // Absolute threshold: a move of 0.5 turns.
  EXPECT_TRUE(SameValues(EvalLine(u"R: ZIG(3,0.5,1);", series), {10, 10.5, 11, 10.4, 10.8, 11.2}, 1e-6));
  EXPECT_TRUE(SameValues(EvalLine(u"R: ZIG(4,5);", series), {none, none, none, none, none, none}));
}

TEST(Sar, WorkedExample) {
  // N 2, step 10%, maximum 20%. Bar 1 starts falling at the highest high 11; bar 2 turns
  // (its high 12 is above the SAR 10.9); bar 3 restarts rising at the lowest low 11; bar 5
  // turns again (its low 9.5 is below 11.33).
  tag_KLINE_STRUCT series = MakeSeries({{9.5, 10, 9, 9.5},
                                        {10.5, 11, 10, 10.5},
                                        {11.5, 12, 11, 11.5},
                                        {12.5, 13, 12, 12.5},
                                        {12, 12.5, 11.5, 12},
                                        {10, 11, 9.5, 10}});
  EXPECT_TRUE(SameValues(EvalLine(u"R: SAR(2,10,20);", series), {none, 11, 10.9, 11, 11.2, 11.33}, 1e-6));
  EXPECT_TRUE(SameValues(EvalLine(u"R: SARTURN(2,10,20);", series), {none, 0, 1, 0, 0, -1}));
}

TEST(Sar, WaitsForItsPeriod) {
  std::vector<double> closes;
  for (int i = 0; i < 12; ++i) closes.push_back(10 + i % 3);
  tag_KLINE_STRUCT series = CloseSeries(closes);
  const Values values = EvalLine(u"R: SAR(10,2,20);", series);
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(values[i].has_value()) << i;
  EXPECT_TRUE(values[9].has_value());
}

// BACKSET and DRAWLINEVAL change their own values at earlier bars; value lines drawn from
// them show the changed values, also through other functions.
TEST(FutureFunctions, BacksetSetsTheBarsBefore) {
  tag_KLINE_STRUCT series = CloseSeries({1, 2, 3, 9, 1, 1});
  EXPECT_TRUE(SameValues(EvalLine(u"R: BACKSET(CLOSE()>5,3);", series), {0, 1, 1, 1, 0, 0}));
  tag_KLINE_STRUCT early = CloseSeries({1, 9, 1, 1});
  EXPECT_TRUE(SameValues(EvalLine(u"R: BACKSET(CLOSE()>5,3);", early), {1, 1, 0, 0}));  // bar 1 sets only bar 0
  tag_KLINE_STRUCT nested = CloseSeries({1, 1, 1, 9, 1});
  EXPECT_TRUE(SameValues(EvalLine(u"A:=BACKSET(CLOSE()>5,2); R: BACKSET(A,2);", nested), {0, 1, 1, 1, 0}));
  EXPECT_TRUE(SameValues(EvalLine(u"A:=BACKSET(CLOSE()>5,2); R: REF(A,1);", nested), {none, 0, 0, 1, 1}));
}

TEST(FutureFunctions, FilterSuppressesTheNextBars) {
  tag_KLINE_STRUCT series = CloseSeries({1, 1, 1, 1, 1, 1, 1});
  EXPECT_TRUE(SameValues(EvalLine(u"R: FILTER(CLOSE()>0,2);", series), {1, 0, 0, 1, 0, 0, 1}));
  EXPECT_TRUE(SameValues(EvalLine(u"R: FILTER(CLOSE()>0,0);", series), {1, 1, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(SameValues(EvalLine(u"R: FILTER(CLOSE()>0,5);", series), {1, 0, 0, 0, 0, 0, 1}));
}

TEST(FutureFunctions, DrawLineValFillsTheLine) {
  tag_KLINE_STRUCT series = CloseSeries({1, 1, 1, 1, 1, 1});
  EXPECT_TRUE(SameValues(EvalLine(u"R: DRAWLINEVAL(BARPOS()=2,10,BARPOS()=5,16);", series), {none, 10, 12, 14, 16, none}));
}

// ---- COST and WINNER against a plain distribution.

struct CostSeries {
  tag_KLINE_STRUCT series;
};

tag_KLINE_STRUCT ChipSeries(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> move(-0.3, 0.3);
  std::uniform_real_distribution<double> spread(0.05, 0.4);
  std::uniform_int_distribution<int> volume(0, 4000);
  std::vector<BarData> rows;
  double price = 10;
  for (int i = 0; i < 80; ++i) {
    price = std::max(5.0, price + move(random));
    const double s = spread(random);
    rows.push_back({price, price + s, price - s, price, double(volume(random) < 200 ? 0 : volume(random))});
  }
  tag_KLINE_STRUCT series = MakeSeries(rows);
  series.CalcPriceRange();
  series.m_fCapital = 50000;
  series.m_fGridScale = 100;  // one level per 0.01
  series.m_nGridCount = static_cast<int32_t>((series.m_fMaxPrice - series.m_fMinPrice) * 100) + 1;
  return series;
}

// The chips held at each level after each bar, straight from the definition.
std::vector<std::vector<double>> PlainChips(const tag_KLINE_STRUCT& s, double factor) {
  const double c = s.m_fCapital, q = s.m_fGridScale, lo = s.m_fMinPrice, hi = s.m_fMaxPrice;
  const int levels = s.m_nGridCount;
  std::vector<double> table(levels, 0.0);
  std::vector<std::vector<double>> after;
  for (size_t i = 0; i < s.m_BaseVector.size(); ++i) {
    const auto& bar = s.m_BaseVector[i];
    const double v = bar.m_fVolume, h = bar.m_fHigh, l = bar.m_fLow;
    const long long n = (long long)((h - l) * q + 0.5);
    const long long b = std::max((long long)(q * l + 0.5), (long long)(lo * q)) - (long long)(lo * q);
    const double m = 1 - v * factor / c;
    if (v != 0 && h <= hi && n > 0 && m < 1) {
      const double share = i == 0 ? c / n : v * factor / n;
      for (double& level : table) level *= std::max(m, 0.0);
      for (long long k = b; k < b + n && k < levels; ++k) table[k] += share;
      double sum = 0;
      for (double level : table) sum += level;
      if (sum > 0) {
        for (double& level : table) level = level * c / sum;
      }
    }
    after.push_back(table);
  }
  return after;
}

TEST(Chips, CostAndWinnerFollowThePlainDistribution) {
  const double factor = CStockSystemSettingMemoryDb::GetCostInitialization().m_fDecay;
  tag_KLINE_STRUCT series = ChipSeries(7);
  const auto chips = PlainChips(series, factor);
  const double c = series.m_fCapital, q = series.m_fGridScale, lo = series.m_fMinPrice, hi = series.m_fMaxPrice;
  Values cost, winner;
  const double price = 10.0;
  for (const auto& table : chips) {
    double cumulated = 0;
    Value answer = 0.0;
    for (size_t k = 0; k < table.size(); ++k) {
      cumulated += table[k];
      if (50 * 0.01 <= cumulated / c) {
        answer = k / q + lo;
        break;
      }
    }
    cost.push_back(answer);
    const long long e = (long long)(q * price) - (long long)(q * lo);
    double w = 0;
    for (long long k = 0; k <= e && k < (long long)table.size(); ++k) w += table[k];
    winner.push_back(price > hi ? 1.0 : price < lo ? 0.0 : 1 - std::max(0.0, 1 - w / c));
  }
  EXPECT_TRUE(SameValues(EvalLine(u"R: COST(50);", series), cost, 1e-9));
  EXPECT_TRUE(SameValues(EvalLine(u"R: WINNER(10);", series), winner, 1e-9));
}

// A screening run's workers read the chip decay of their snapshot, never the setting, which
// the user may change while they run.
TEST(Chips, ARunOverASnapshotKeepsTheDecayItWasTakenWith) {
  float& decay = CStockSystemSettingMemoryDb::GetCostInitialization().m_fDecay;
  struct Restore {
    float& decay;
    const float before;
    ~Restore() { decay = before; }
  } restore{decay, decay};
  decay = 1;
  const std::u16string name = NextName();
  const int id = AddFormula(name, u"R: COST(50);");
  tag_KLINE_STRUCT series = ChipSeries(7);
  const Values underOne = LineValues(*RunFormula(id, KLINE_TYPE_DAY, series), 0);
  const std::shared_ptr<const CFormulaSnapshot> snapshot = CFormulaSnapshot::Take({{id, CXStringT(name)}});
  decay = 3;
  const Values underThree = LineValues(*RunFormula(id, KLINE_TYPE_DAY, series), 0);
  ASSERT_FALSE(SameValues(underOne, underThree, 1e-9)) << "the decay must tell in these bars";
  const CFormulaSnapshot::Formula* formula = snapshot->Find(id, CXStringT(name));
  ASSERT_NE(formula, nullptr);
  EXPECT_TRUE(SameValues(LineValues(*RunFormula(snapshot, *formula, KLINE_TYPE_DAY, series), 0), underOne, 1e-9));
}

TEST(Chips, NoCapitalOrNoPriceStepsGiveNoValue) {
  // Nothing may be divided by a capital or a price step of zero.
  for (int broken = 0; broken < 3; ++broken) {
    tag_KLINE_STRUCT series = ChipSeries(3);
    if (broken == 0) series.m_fCapital = 0;
    if (broken == 1) series.m_fGridScale = 0;
    if (broken == 2) series.m_nGridCount = 0;
    const Values values = EvalLine(u"R: COST(50)+WINNER(10);", series);
    for (const Value& v : values) EXPECT_FALSE(v.has_value()) << broken;
  }
}

// ---- Trading

TEST(Trading, MarksValidAndInvalidTrades) {
  tag_KLINE_STRUCT series = CloseSeries({1, 2, 3, 4, 5});
  auto result = RunSource(
      u"IF BARPOS()=1 THEN SELL(); IF BARPOS()=2 OR BARPOS()=3 THEN BUY(); "
      u"IF BARPOS()=4 OR BARPOS()=5 THEN SELL();",
      series, KLINE_TYPE_DAY, FORMULA_TYPE_TRADE);
  ASSERT_FALSE(result->GetHasError()) << ErrorOf(*result);
  const int expected[] = {4, 1, 2, 3, 4};  // sell before a buy, buy, buy while holding, sell, sell again
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetBarTradeMark(series.m_BaseVector[i]), expected[i]) << i;
}

TEST(Trading, EachRunKeepsItsOwnTradeState) {
  // A run that ends holding leaves no state behind: the next stock's first buy is valid.
  const int id = AddFormula(NextName(), u"IF BARPOS()=1 THEN BUY();", FORMULA_TYPE_TRADE);
  tag_KLINE_STRUCT first = CloseSeries({1, 2});
  tag_KLINE_STRUCT second = CloseSeries({1, 2});
  RunFormula(id, KLINE_TYPE_DAY, first);
  RunFormula(id, KLINE_TYPE_DAY, second);
  EXPECT_EQ(GetBarTradeMark(first.m_BaseVector[0]), 1);
  EXPECT_EQ(GetBarTradeMark(second.m_BaseVector[0]), 1);
  // A rerun on the same series marks as the first run did.
  RunFormula(id, KLINE_TYPE_DAY, first);
  EXPECT_EQ(GetBarTradeMark(first.m_BaseVector[0]), 1);
  EXPECT_EQ(GetBarTradeMark(first.m_BaseVector[1]), 0);
}

// A failed trading run leaves no marks, neither its own from before the failure nor an
// earlier run's: a reader of the marks would take them for this run's trades.
TEST(Trading, AFailedRunLeavesNoMarks) {
  MACHINE_TYPE damaged = Compile(u"IF BARPOS()=1 THEN BUY();", FORMULA_TYPE_TRADE);
  for (tag_MACHINE_CODE_STRUCT& code : damaged.Code) {
    if (code.Opcode == ASM_JUMPFALSE) code.Slot[SLOT_JUMP_TARGET] = 1000;
  }
  struct PatternCase {
    const char* what;
    int id;
  };
  const PatternCase cases[] = {
      {"failing before its first bar", AddMachine(NextName(), damaged, FORMULA_TYPE_TRADE)},
      {"failing after a buy",
       AddFormula(NextName(), u"VARIABLE: a[2]=0; IF BARPOS()=1 THEN BUY(); x:=a[BARPOS()];", FORMULA_TYPE_TRADE)},
  };
  const int earlier = AddFormula(NextName(), u"IF BARPOS()=2 THEN BUY();", FORMULA_TYPE_TRADE);
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.what);
    tag_KLINE_STRUCT series = CloseSeries({1, 2, 3});
    RunFormula(earlier, KLINE_TYPE_DAY, series);
    ASSERT_EQ(GetBarTradeMark(series.m_BaseVector[1]), 1);
    const auto result = RunFormula(c.id, KLINE_TYPE_DAY, series);
    EXPECT_TRUE(result->GetHasError());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetBarTradeMark(series.m_BaseVector[i]), 0) << i;
  }
}

TEST(Signals, SlotsKeepValueAndBar) {
  tag_KLINE_STRUCT series = CloseSeries({1, 9, 2, 8});
  const std::u16string formula = u"IF CLOSE()>5 THEN SINGALSET(0,CLOSE()); R: SINGALGET(0); P: SINGALPOS(0);";
  EXPECT_TRUE(SameValues(EvalLine(formula, series), {none, 9, 9, 8}));
  EXPECT_TRUE(SameValues(EvalLine(formula, series, 1), {none, 1, 1, 3}));
  // A slot number far beyond any use is ignored rather than allocated.
  EXPECT_TRUE(SameValues(EvalLine(u"SINGALSET(100000000,1); R: IF(SINGALGET(100000000),1,0)+1;", series),
                         {none, none, none, none}));
}

// ---- Text and number helpers (compared as texts inside the formula).

TEST(Texts, NumbersAndSearches) {
  const char16_t* truths[] = {
      u"R: NUMTOSTR(3.14159,3)='3.142';", u"R: NUMTOSTR(2.5,3)='2.5';",         u"R: NUMTOSTR(7,3)='7';",
      u"R: NUMTOSTR(10.2,0)='10';",       u"R: NUMTOSTR(1.23456)='1.23';",      u"R: NUMTOSTR(1.5,1000000)='1.5';",
      u"R: NUMTOSTR(-2.75,1)='-2.8';",    u"R: STRFIND('abcdefgh','cde',1)=3;", u"R: STRFIND('abcdefgh','x',1)=-1;",
      u"R: STRFIND('abcabc','b',3)=5;",   u"R: STRFIND('abc','b',1000)=-1;",    u"R: STRRIGHT('abcdef',2)='ef';",
      u"R: STRRIGHT('ab',-1)='';",        u"R: STRRIGHT('ab',5)='ab';",         u"R: STRLOWER('AbC1')='abc1';",
      u"R: MAX(1,NULL(),3,2)=3;",         u"R: MIN(NULL(),NULL())=0;",          u"R: MIN(4,-2)=-2;",
  };
  for (const char16_t* formula : truths) {
    tag_KLINE_STRUCT series = CloseSeries({1});
    EXPECT_TRUE(SameValues(EvalLine(formula, series), {1})) << Utf16ToUtf8(formula);
  }
}

// ---- Real-time accessors

TEST(DynaInfo, ReadsTheQuoteOfTheSeries) {
  tag_REALTIME_STRUCT quote;
  quote.m_fNewPrice = 10.5f;
  quote.m_fLastClose = 10;
  for (int k = 0; k < 10; ++k) quote.m_fBuyVolume[k] = static_cast<float>(k + 1);
  quote.m_fSellPrice[1] = 10.6f;
  tag_KLINE_STRUCT series = CloseSeries({1, 2});
  series.m_pRealtime = &quote;
  EXPECT_TRUE(SameValues(EvalLine(u"R: DYNAINFO(7);", series), {10.5, 10.5}));
  EXPECT_TRUE(SameValues(EvalLine(u"R: DYNAINFO(3);", series), {10, 10}));
  EXPECT_TRUE(SameValues(EvalLine(u"R: DYNAINFO(18);", series), {15, 15}));  // bid volumes 1 to 5
  EXPECT_TRUE(SameValues(EvalLine(u"R: DYNAINFO(35);", series), {10.6, 10.6}, 1e-6));
  EXPECT_TRUE(SameValues(EvalLine(u"R: DYNAINFO(2);", series), {none, none}));
  EXPECT_TRUE(SameValues(EvalLine(u"R: DYNAINFO(38);", series), {none, none}));
  tag_KLINE_STRUCT bare = CloseSeries({1});
  EXPECT_TRUE(SameValues(EvalLine(u"R: DYNAINFO(7);", bare), {none}));
  // Without index data INDEXDYNAINFO leaves exactly one cell, invalid.
  EXPECT_TRUE(SameValues(EvalLine(u"R: MAX(INDEXDYNAINFO(7),5);", bare), {5}));
  EXPECT_TRUE(SameValues(EvalLine(u"R: INDEXDYNAINFO(7);", bare), {none}));
}

TEST(Period, CodesOfEveryPeriod) {
  const int codes[kKLineTypeCount] = {13, 14, 0, 1, 2, 3, 4, 5, 6, 7, 10, 12, 11};
  for (int type = 0; type < kKLineTypeCount; ++type) {
    tag_KLINE_STRUCT series = CloseSeries({1});
    EXPECT_TRUE(SameValues(EvalLine(u"R: PERIOD();", series, 0, static_cast<KLINE_TYPE>(type)), {double(codes[type])}))
        << type;
  }
}

TEST(FromOpen, MinutesSinceTheOpenOfTheQuote) {
  tag_REALTIME_STRUCT quote;
  quote.m_Time = CAdvDateTime(2024, 1, 2, 10, 0, 0);
  tag_KLINE_STRUCT series = CloseSeries({1});
  series.m_pRealtime = &quote;
  EXPECT_TRUE(SameValues(EvalLine(u"R: FROMOPEN();", series), {double(CKFruZidido::TimeToPos(quote.m_Time))}));
  tag_KLINE_STRUCT bare = CloseSeries({1});
  EXPECT_TRUE(SameValues(EvalLine(u"R: FROMOPEN();", bare), {none}));
}

// ---- WRITELOG writes plain file names inside the formula log folder only.

TEST(WriteLog, PlainNamesInsideTheLogFolderOnly) {
  tag_KLINE_STRUCT series = CloseSeries({1, 2});
  RunSource(u"WRITELOG('run.txt','第'+NUMTOSTR(CLOSE(),0),1); R: 1;", series);
  const std::string folder = vt::test::HomeDir() + "/Data/FormulaLog";
  const std::u16string text = vt::test::ReadUtf16(folder + "/run.txt");
  EXPECT_EQ(text, std::u16string(u"\uFEFF第1\r\n第2\r\n"));

  const std::u16string absolute = Utf8ToUtf16(vt::test::HomeDir() + "/outside.txt");
  for (const std::u16string& name : {std::u16string(u"../escape.txt"), std::u16string(u"sub/inner.txt"), absolute,
                                     std::u16string(u".."), std::u16string(u"a\\b.txt")}) {
    RunSource(u"WRITELOG('" + name + u"','x',1); R: 1;", series);
  }
  EXPECT_FALSE(FileExists(vt::test::HomeDir() + "/Data/escape.txt"));
  EXPECT_FALSE(FileExists(folder + "/sub/inner.txt"));
  EXPECT_FALSE(FileExists(vt::test::HomeDir() + "/outside.txt"));
}

}  // namespace
