// The common indicators over thirty day bars of a stock, with the values worked out by hand
// from the functions' definitions (EMA starts at the first close; SMA answers 0 on the
// first bar and starts from its argument; a divisor of 0 gives 0).
#include <gtest/gtest.h>

#include "formula/runtime/tests/RuntimeTestSupport.h"

using namespace runtime_test;

namespace {


// Runs four indicator formulas from source text over one fixed thirty-bar series and compares
// their named lines with stored numbers. Each test passes its formula and expected lines to one
// shared check, which builds a fresh series and looks at zero-based bars 1, 19 and 29. Bar 1 shows
// how the averages start, bar 19 is the first with twenty closes to average, and bar 29 is the
// last, so changing a price here invalidates the expected numbers.
tag_KLINE_STRUCT Fixture() {
  return MakeSeries({
      {10.00, 10.12, 9.91, 10.05},  {10.05, 10.20, 10.01, 10.18}, {10.18, 10.25, 10.02, 10.06},
      {10.06, 10.10, 9.88, 9.92},   {9.92, 10.05, 9.85, 10.01},   {10.01, 10.30, 9.99, 10.27},
      {10.27, 10.45, 10.20, 10.41}, {10.41, 10.48, 10.30, 10.35}, {10.35, 10.62, 10.33, 10.58},
      {10.58, 10.70, 10.50, 10.66}, {10.66, 10.69, 10.40, 10.44}, {10.44, 10.55, 10.38, 10.52},
      {10.52, 10.80, 10.50, 10.77}, {10.77, 10.95, 10.70, 10.90}, {10.90, 11.05, 10.85, 11.02},
      {11.02, 11.10, 10.90, 10.96}, {10.96, 11.20, 10.94, 11.18}, {11.18, 11.25, 11.00, 11.05},
      {11.05, 11.08, 10.80, 10.84}, {10.84, 10.92, 10.70, 10.75}, {10.75, 10.88, 10.66, 10.86},
      {10.86, 11.00, 10.82, 10.97}, {10.97, 11.02, 10.75, 10.79}, {10.79, 10.81, 10.52, 10.56},
      {10.56, 10.70, 10.50, 10.68}, {10.68, 10.74, 10.55, 10.60}, {10.60, 10.65, 10.38, 10.41},
      {10.41, 10.58, 10.35, 10.55}, {10.55, 10.76, 10.52, 10.72}, {10.72, 10.90, 10.70, 10.88},
  });
}

struct Expectation {
  const char16_t* line;
  Value bar1, bar19, bar29;
};

void Check(const std::u16string& formula, const std::vector<Expectation>& lines) {
  tag_KLINE_STRUCT series = Fixture();
  auto result = RunSource(formula, series);
  ASSERT_FALSE(result->GetHasError()) << ErrorOf(*result);
  for (const Expectation& e : lines) {
    // Looking lines up by name keeps a statement such as REFLINE from mattering here. The size
    // must be asserted before index 29 is read.
    const Values values = NamedValues(*result, e.line);
    ASSERT_EQ(values.size(), 30u);
    EXPECT_TRUE(SameValues({values[1], values[19], values[29]}, {e.bar1, e.bar19, e.bar29}, 1e-8))
        << Utf16ToUtf8(e.line);
  }
}

// At bar 1 DIF is 0.13*(2/13-2/27)=0.01037, where 0.13 is the rise in the close.
TEST(Indicators, Macd) {
  Check(
      u"INPUT: SHORT(12,200,2), LONG(26,200,2), MID(9,200,2);\r\n"
      u"DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);\r\nDEA: EMA(DIF,MID);\r\nMACD: (DIF-DEA)*2, COLORSTICK;\r\n",
      {{u"DIF", 0.0103703795, 0.2235613786, 0.07805465802},
       {u"DEA", 0.0020740759, 0.2012021459, 0.113390423},
       {u"MACD", 0.0165926072, 0.04471846553, -0.07067152999}});
}

// RSV is 66.67 on bar 0 and 93.10 on bar 1, so K becomes (93.10+2*66.67)/3=75.48. D builds on the
// 0 that K answered on bar 0: 75.48/3=25.16.
TEST(Indicators, Kdj) {
  Check(
      u"INPUT: N(9,100,1), M1(3,100,1), M2(3,100,1);\r\n"
      u"RSV:=(CLOSE()-LLV(LOW(),N))/(HHV(HIGH(),N)-LLV(LOW(),N))*100;\r\n"
      u"K: SMA(RSV,M1,1);\r\nD: SMA(K,M2,1);\r\nJ: 3*K-2*D;\r\nREFLINE: 20, 50, 80;\r\n",
      {{u"K", 75.47908482, 64.43006755, 48.22423508},
       {u"D", 25.15969494, 77.19903075, 35.54862207},
       {u"J", 176.1178646, 38.89214115, 73.57546112}});
}

// LC has no value on bar 0, so the averages start at bar 1 with 0, and 0/0 gives 0.
TEST(Indicators, Rsi) {
  Check(
      u"INPUT: N1(6,120,2), N2(12,250,2), N3(24,500,2);\r\nLC:=REF(CLOSE(),1);\r\n"
      u"RSI1: SMA(MAX(CLOSE()-LC,0),N1,1)/SMA(ABS(CLOSE()-LC),N1,1)*100;\r\n"
      u"RSI2: SMA(MAX(CLOSE()-LC,0),N2,1)/SMA(ABS(CLOSE()-LC),N2,1)*100;\r\n"
      u"RSI3: SMA(MAX(CLOSE()-LC,0),N3,1)/SMA(ABS(CLOSE()-LC),N3,1)*100;\r\n",
      {{u"RSI1", 0, 47.23499625, 61.64329705},
       {u"RSI2", 0, 57.38698207, 58.1038274},
       {u"RSI3", 0, 61.87572725, 59.02284772}});
}

// STD divides by N-1: at bar 19 the squared deviations sum to 2.81008, and the root of 2.81008/19
// is 0.38458, doubled for the bands.
TEST(Indicators, Boll) {
  Check(
      u"INPUT: N(20,120,5), P(2,10,1);\r\nMID: MA(CLOSE(),N);\r\n"
      u"UPPER: MID+P*STD(CLOSE(),N);\r\nLOWER: MID-P*STD(CLOSE(),N);\r\n",
      {{u"MID", none, 10.54600015, 10.77250013},
       {u"UPPER", none, 11.31515273, 11.19819468},
       {u"LOWER", none, 9.776847562, 10.34680559}});
}

}  // namespace
