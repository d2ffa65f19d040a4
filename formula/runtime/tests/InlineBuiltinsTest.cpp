// The built-ins the machine runs itself: math, texts, the bar's and the index's fields,
// fields of other periods, time, positions, drawing actions, finance, explain settings and
// the statistics lookup with its period keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "formula/runtime/HxtjSearchEngine.h"
#include "formula/runtime/PeriodKeys.h"
#include "formula/runtime/tests/RuntimeTestSupport.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/market/MarketRecord.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/stat/HXTJMemoryDb.h"
#include "store/timeaxis/KFruZidido.h"

using namespace runtime_test;

namespace {


// Checks built-in functions by running one-line formulas over small hand-made series and comparing
// the values bar by bar. Most tests go through this helper, which expects an error-free run with a
// single output line and gives back that line's values, or an empty list that then fails the
// comparison. Tests about drawings, explain texts or errors run the source directly and inspect
// the result object. The statistics tests also call the key function and the lookup engine without
// a formula, and they put their records into a store reached through static calls, so a record
// must be added before it is read.
Values Eval(const std::u16string& formula, tag_KLINE_STRUCT& series, KLINE_TYPE type = KLINE_TYPE_DAY) {
  auto result = RunSource(formula, series, type);
  EXPECT_FALSE(result->GetHasError()) << Utf16ToUtf8(formula) << ": " << ErrorOf(*result);
  EXPECT_EQ(result->GetOutputLineCount(), 1) << Utf16ToUtf8(formula);
  return result->GetOutputLineCount() > 0 ? LineValues(*result, 0) : Values();
}

// The value is the one expected at the single bar of the series. Text functions are checked
// through an equality inside the formula, so their expected value is 1 for a match.
struct InlineCase {
  std::u16string formula;
  Value expected;
};

TEST(InlineBuiltins, MathAndTexts) {
  // Some edges worth knowing: CEILING rounds toward positive infinity, so -3.5 gives -3, while
  // INTPART cuts toward zero. BETWEEN includes its bounds and does not swap them, and RANGE
  // excludes them. STRMID counts from 1 and treats 0 as 1, so position 4 of ABCDE starts at D. RGB
  // puts red in the lowest byte and keeps the low eight bits of a part, so 257 counts as 1 and the
  // result is 1+512+196608=197121.
  const InlineCase cases[] = {
      {u"R: FRACPART(-2.5);", -0.5},
      {u"R: INTPART(-2.5);", -2},
      {u"R: FLOOR(-2.5);", -3},
      {u"R: CEILING(-3.5);", -3},
      {u"R: CEILING(12.3);", 13},
      {u"R: SGN(0);", 0},
      {u"R: SGN(-0.2);", -1},
      {u"R: ABS(-4);", 4},
      {u"R: REVERSE(4);", -4},
      {u"R: POW(2,10);", 1024},
      {u"R: LOG(1000);", 3},
      {u"R: LN(EXP(2));", 2},
      {u"R: SQRT(16);", 4},
      {u"R: COS(0)+SIN(0)+TAN(0)+ATAN(0)+ASIN(0);", 1},
      {u"R: ACOS(2);", none},
      {u"R: POW(NULL(),2);", none},
      {u"R: INTPART(NULL());", none},
      {u"R: STRLEN('abc');", 3},
      {u"R: TRIM('\t a ')='\t a';", 1},  // only blanks are trimmed
      {u"R: TRIMLEFT('  a ')='a ';", 1},
      {u"R: TRIMRIGHT(' a  ')=' a';", 1},
      {u"R: STRMID('ABCDE',0,2)='AB';", 1},
      {u"R: STRMID('ABCDE',4,9)='DE';", 1},
      {u"R: STRMID('ABCDE',6,1)='';", 1},
      {u"R: STRMID('ABCDE',99,1)='';", 1},
      {u"R: STRLEFT('ABC',-1)='';", 1},
      {u"R: STRLEFT('ABC',2)='AB';", 1},
      {u"R: STRUPPER('aB中c')='AB中C';", 1},
      {u"R: RGB(255,0,0);", 255},
      {u"R: RGB(0,0,255);", 16711680},
      {u"R: RGB(256+1,2,3);", 1 + 2 * 256 + 3 * 65536},
      {u"R: BETWEEN(5,1,10);", 1},
      {u"R: BETWEEN(5,10,1);", 0},
      {u"R: BETWEEN(10,1,10);", 1},
      {u"R: RANGE(1,1,10);", 0},
      {u"R: RANGE(2,1,10);", 1},
      {u"R: BETWEEN(NULL(),1,10);", none},
      {u"R: DRAWNULL();", none},
  };
  for (const InlineCase& c : cases) {
    // The formulas here read no bar field, so one bar is enough and its close of 1 does not
    // matter.
    tag_KLINE_STRUCT series = CloseSeries({1});
    EXPECT_TRUE(SameValues(Eval(c.formula, series), {c.expected})) << Utf16ToUtf8(c.formula);
  }
}

TEST(InlineBuiltins, BarFieldsAndPositions) {
  // The columns are open, high, low, close, volume and amount. The four bars close above, below,
  // at and above their open, which is what ISUP, ISDOWN and ISEQUAL tell apart.
  tag_KLINE_STRUCT series = MakeSeries({{10, 12, 9, 11, 500, 5500},
                                        {11, 11, 10, 10, 600, 6000},
                                        {10, 10.5, 9.5, 10, 700, 7000},
                                        {10, 11, 10, 10.5, 800, 8400}});
  // Just bar 1 gets a stored last close. LCLOSE reads this field and does not derive it from the
  // bar before, so the other bars answer 0.
  series.m_BaseVector[1].m_fLastClose = 11;
  // The weights let one number check three fields: bar 0 gives 10+12*10+9*100=1030. The tolerance
  // allows for rounding in the stored prices.
  EXPECT_TRUE(SameValues(Eval(u"R: OPEN()+HIGH()*10+LOW()*100;", series), {1030, 1121, 1065, 1120}, 1e-6));
  EXPECT_TRUE(SameValues(Eval(u"R: VOL()+AMOUNT();", series), {6000, 6600, 7700, 9200}));
  EXPECT_TRUE(SameValues(Eval(u"R: LCLOSE();", series), {0, 11, 0, 0}));
  EXPECT_TRUE(SameValues(Eval(u"R: ISUP()*100+ISDOWN()*10+ISEQUAL();", series), {100, 10, 1, 100}));
  EXPECT_TRUE(SameValues(Eval(u"R: BARPOS();", series), {1, 2, 3, 4}));
  // Both counts are the length of the whole series on each bar, 4+4=8, unlike BARPOS, which counts
  // up from 1, and CURRBARSCOUNT, which counts down to 1 and includes the current bar.
  EXPECT_TRUE(SameValues(Eval(u"R: TOTALBARSCOUNT()+DATACOUNT();", series), {8, 8, 8, 8}));
  EXPECT_TRUE(SameValues(Eval(u"R: CURRBARSCOUNT();", series), {4, 3, 2, 1}));
  EXPECT_TRUE(SameValues(Eval(u"R: ISLASTBAR()*10+ISFIRSTBAR();", series), {1, 0, 0, 10}));
  // The first bar is 1, the last is 2 and those between are 0.
  EXPECT_TRUE(SameValues(Eval(u"R: BARSTATUS();", series), {1, 0, 0, 2}));
  // A NaN in a bar (a damaged file) is no value.
  series.m_BaseVector[2].m_fClose = std::nanf("");
  // The missing close affects its own bar alone; the last bar still answers 10.5.
  EXPECT_TRUE(SameValues(Eval(u"R: CLOSE();", series), {11, 10, none, 10.5}));
}

TEST(InlineBuiltins, TimeOfTheBar) {
  tag_KLINE_STRUCT series = CloseSeries({1});
  series.m_BaseVector[0].m_Time = CAdvDateTime(2014, 3, 5, 10, 35, 7);
  // DATE counts years from 1900: (2014-1900)*10000+3*100+5=1140305. YEAR gives the full year, so
  // the next formula yields 20140305.
  EXPECT_TRUE(SameValues(Eval(u"R: DATE();", series), {1140305}));
  EXPECT_TRUE(SameValues(Eval(u"R: YEAR()*10000+MONTH()*100+DAY();", series), {20140305}));
  // The time is packed as hour*10000+minute*100+second, so 10:35:07 gives 103507.
  EXPECT_TRUE(SameValues(Eval(u"R: TIME();", series), {103507}));
  EXPECT_TRUE(SameValues(Eval(u"R: HOUR()*100+MINUTE();", series), {1035}));
  // 5 March 2014 is a Wednesday, counted as 3 from Sunday as 0.
  EXPECT_TRUE(SameValues(Eval(u"R: WEEKDAY();", series), {3}));
  series.m_BaseVector[0].m_Time = CAdvDateTime(2024, 1, 7);  // a Sunday
  EXPECT_TRUE(SameValues(Eval(u"R: WEEKDAY();", series), {0}));
}

TEST(InlineBuiltins, StockRecords) {
  tag_STOCK_MARKET_STRUCT market;
  market.StockName = u"浦发银行";
  market.StockType = 3;
  tag_DUV_FINANCE_STRUCT finance;
  // Each value equals its one-based number, so a formula's answer shows directly which entry it
  // read.
  for (int k = 0; k < tag_DUV_FINANCE_STRUCT::kValueCount; ++k) finance.Values[k] = static_cast<float>(k + 1);
  tag_REALTIME_STRUCT quote;
  quote.m_Time = CAdvDateTime(2024, 1, 2, 10, 0, 0);
  quote.m_fVolume = 3000;
  tag_KLINE_STRUCT series = CloseSeries({1, 2});
  series.m_ExtVector.resize(2);
  // FSLB reads this entry of the bar's own extension record. Bar 1 leaves it unset and so has no
  // value.
  series.m_ExtVector[0].m_fExt[5] = 1.5f;

  // The copy is taken before the records are attached, so it shows the answers without them: the
  // name and XNCJL have no value, while CAPITAL, FINANCE and ISINDEX answer 0.
  tag_KLINE_STRUCT bare = series;
  EXPECT_TRUE(SameValues(Eval(u"R: STKNAME()='浦发银行';", bare), {none, none}));
  EXPECT_TRUE(SameValues(Eval(u"R: CAPITAL();", bare), {0, 0}));
  EXPECT_TRUE(SameValues(Eval(u"R: FINANCE(8);", bare), {0, 0}));
  EXPECT_TRUE(SameValues(Eval(u"R: ISINDEX();", bare), {0, 0}));
  EXPECT_TRUE(SameValues(Eval(u"R: XNCJL();", bare), {none, none}));
  EXPECT_TRUE(SameValues(Eval(u"R: FSLB();", bare), {1.5, none}));

  // The series holds plain pointers to these locals, so the records must outlive each run that
  // reads them.
  series.m_pMarket = &market;
  series.m_pFinance = &finance;
  series.m_pRealtime = &quote;
  EXPECT_TRUE(SameValues(Eval(u"R: STKNAME()='浦发银行';", series), {1, 1}));
  EXPECT_TRUE(SameValues(Eval(u"R: CAPITAL();", series), {6, 6}));  // a B-share type reads value 6
  // The record is changed through the pointer the series already holds, so the next run sees type
  // 1 without relinking. CAPITAL then reads value 8 instead of 6, and ISINDEX becomes 1.
  market.StockType = 1;
  EXPECT_TRUE(SameValues(Eval(u"R: CAPITAL();", series), {8, 8}));
  EXPECT_TRUE(SameValues(Eval(u"R: ISINDEX();", series), {1, 1}));
  // FINANCE numbers run from 1 to 45: 1*100+45=145. The numbers just outside, 0 and 46, answer 0.
  EXPECT_TRUE(SameValues(Eval(u"R: FINANCE(1)*100+FINANCE(45);", series), {145, 145}));
  EXPECT_TRUE(SameValues(Eval(u"R: FINANCE(0)+FINANCE(46);", series), {0, 0}));
  // XNCJL scales the quote's volume by 240 over the position of the quote's own time. It does not
  // depend on the bar, so both bars get the same value.
  const double position = CKFruZidido::TimeToPos(quote.m_Time);
  EXPECT_TRUE(SameValues(Eval(u"R: XNCJL();", series), {3000 * 240 / position, 3000 * 240 / position}));
}

TEST(InlineBuiltins, IndexBarsMatchByDay) {
  // The index has no bar on the stock's third day: that bar takes the index bar before.
  std::vector<BarData> indexBars;
  // The close carries the day number, 1000 to 1006, so an expected value names the index bar that
  // was matched. Volume 5 and amount 7 are the same on each bar.
  for (int d = 0; d < 7; ++d) indexBars.push_back({1000, 1000, 1000, 1000.0 + d, 5, 7});
  tag_KLINE_STRUCT index = MakeSeries(indexBars);
  index.m_BaseVector.erase(index.m_BaseVector.begin() + 3);
  for (auto& bar : index.m_BaseVector) bar.m_wReserved1 = 40;  // rising stocks
  tag_KLINE_STRUCT series = CloseSeries({1, 2, 3, 4, 5});
  for (size_t i = 0; i < series.m_BaseVector.size(); ++i) {
    // Moving the stock bars one day and one hour later puts stock bar 0 on index day 1, giving
    // 1001. The extra hour shows that the match is by day and not by exact time.
    series.m_BaseVector[i].m_Time = CAdvDateTime(series.m_BaseVector[i].m_Time.GetTime() + 86400 + 3600);
  }
  series.m_spIndex = std::make_shared<tag_KLINE_STRUCT>(index);
  EXPECT_TRUE(SameValues(Eval(u"R: INDEXC();", series), {1001, 1002, 1002, 1004, 1005}));
  // The sum is 40 rising stocks, amount 7 and volume 5, which makes 52.
  EXPECT_TRUE(SameValues(Eval(u"R: INDEXADV()+INDEXA()+INDEXV();", series), {52, 52, 52, 52, 52}));
  // An index series replaced meanwhile: remembered positions are checked again.
  index.m_BaseVector.erase(index.m_BaseVector.begin());
  // Without its first bar the index holds each day one position earlier. A position kept from the
  // last run would now give the following day's close, but the answers must stay the same.
  series.m_spIndex = std::make_shared<tag_KLINE_STRUCT>(index);
  EXPECT_TRUE(SameValues(Eval(u"R: INDEXC();", series), {1001, 1002, 1002, 1004, 1005}));

  tag_KLINE_STRUCT alone = CloseSeries({1});
  EXPECT_TRUE(SameValues(Eval(u"R: INDEXC();", alone), {none}));
  // An index's own series is linked to itself: on its chart the index functions read it.
  tag_KLINE_STRUCT own = CloseSeries({7, 8, 9});
  // Without this link a series has no index and INDEXC has no value, as the one-bar case above
  // shows.
  own.LinkIndexToSelf();
  EXPECT_TRUE(SameValues(Eval(u"R: INDEXC()-CLOSE();", own), {0, 0, 0}));
  // This goes through RunSource because Eval would report the expected error as a failure.
  auto ticks = RunSource(u"R: INDEXC();", series, KLINE_TYPE_PK);
  EXPECT_EQ(ErrorOf(*ticks), "运行时错误：大盘函数不允许在分笔成交周期里运行！");
}

TEST(InlineBuiltins, FieldsOfOtherPeriods) {
  // The argument of CLOSE_P is a period number: here 3 reads the 5-minute bars, 7 the day bars and
  // 11 the half-year bars.
  tag_ALL_PERIOD_KLSTRUCT all(CalcStockId(u"600000SH"));
  // Two trading days of 5-minute bars, and their day bars.
  std::vector<BarData> minuteBars;
  for (int k = 0; k < 6; ++k) minuteBars.push_back({1, 1, 1, 10.0 + k});
  auto minutes = std::make_shared<tag_KLINE_STRUCT>(MakeSeries(minuteBars));
  for (int k = 0; k < 6; ++k) {
    // Bars 0 to 2 fall on 4 March and bars 3 to 5 on 5 March, at 9:35, 9:40 and 9:45. Their closes
    // run from 10 to 15, so the last bars of the two days close at 12 and 15, the same as the day
    // bars.
    minutes->m_BaseVector[k].m_Time = CAdvDateTime(2024, 3, k < 3 ? 4 : 5, 9, 35 + 5 * (k % 3), 0);
  }
  auto days = std::make_shared<tag_KLINE_STRUCT>(MakeSeries({{1, 1, 1, 12}, {1, 1, 1, 15}}));
  days->m_BaseVector[0].m_Time = CAdvDateTime(2024, 3, 4);
  days->m_BaseVector[1].m_Time = CAdvDateTime(2024, 3, 5);
  auto halfYears = std::make_shared<tag_KLINE_STRUCT>(MakeSeries({{1, 1, 1, 99}}));
  halfYears->m_BaseVector[0].m_Time = CAdvDateTime(2024, 6, 28);
  // A series reaches the other periods through its owner. The orphan at the end has none, so it
  // gets no value even for the day period.
  for (auto* s : {minutes.get(), days.get(), halfYears.get()}) s->m_pOwner = &all;
  all.m_spKLine[KLINE_TYPE_MIN5] = minutes;
  all.m_spKLine[KLINE_TYPE_DAY] = days;
  all.m_spKLine[KLINE_TYPE_HALFYEAR] = halfYears;
  // The year entry is present but holds no series. Reading it must give no value, like the numbers
  // 13 and -1 in the sum below.
  all.m_spKLine[KLINE_TYPE_YEAR] = nullptr;

  EXPECT_TRUE(SameValues(Eval(u"R: CLOSE_P(7);", *days), {12, 15}));  // the bar itself
  // A minute bar takes the bar of the day it belongs to, so the 9:35 bar already shows that day's
  // final close of 12.
  EXPECT_TRUE(SameValues(Eval(u"R: CLOSE_P(7);", *minutes, KLINE_TYPE_MIN5), {12, 12, 12, 15, 15, 15}));
  EXPECT_TRUE(SameValues(Eval(u"R: CLOSE_P(3);", *days), {12, 15}));  // the day's last 5 minutes
  // The half-year bar is dated 28 June, after both March days, and still applies to them because
  // they lie in its period.
  EXPECT_TRUE(SameValues(Eval(u"R: CLOSE_P(11);", *days), {99, 99}));
  EXPECT_TRUE(SameValues(Eval(u"R: CLOSE_P(12)+CLOSE_P(13)+CLOSE_P(-1);", *days), {none, none}));
  tag_KLINE_STRUCT orphan = CloseSeries({1});
  EXPECT_TRUE(SameValues(Eval(u"R: CLOSE_P(7);", orphan), {none}));
}

// ---- Drawing actions go to the statement's line at the bar, with its style.

TEST(InlineBuiltins, DrawingActions) {
  tag_KLINE_STRUCT series = MakeSeries({{10, 12, 9, 11}, {11, 13, 10, 12}, {12, 12, 8, 9}});
  auto result = RunSource(
      u"DRAWTEXT(CLOSE()>10,HIGH(),'up',5), COLORRED;\r\n"
      u"STICKLINE(1,OPEN(),CLOSE(),0.8,0), LINETHICK2;\r\n"
      u"DRAWICON(BARPOS()=2,LOW(),3);\r\n"
      u"DRAWKLINE(HIGH(),OPEN(),LOW(),CLOSE());\r\n"
      u"DRAWBAND(OPEN(),RGB(255,0,0),CLOSE(),RGB(0,255,0));\r\n"
      u"FILLRGN(CLOSE()>10,OPEN(),CLOSE());\r\n"
      u"DRAWTEXTABS(10,20,'abs');\r\n"
      u"DRAWFLAGHTMLTEXT(BARPOS()=2,'<b>x</b>');\r\n",
      series);
  ASSERT_FALSE(result->GetHasError()) << ErrorOf(*result);
  ASSERT_EQ(result->GetOutputLineCount(), 8);
  // At bar 1 the close of 12 passes the condition and the text sits at the high, 13. The cast
  // gives null for another kind of runner, so the assertion checks the type as well as the
  // presence.
  auto text = dynamic_cast<CDrawTextRunner*>(result->GetPeriodResult(0, 1));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), CXStringT(u"up"));
  EXPECT_EQ(text->GetColor(), 0x0000FFu);
  EXPECT_EQ(text->GetYOffset(), 5);
  EXPECT_DOUBLE_EQ(text->GetValue(), 13);
  EXPECT_EQ(result->GetPeriodResult(0, 2), nullptr);  // close 9: no text

  auto stick = dynamic_cast<CDrawStickLineRunner*>(result->GetPeriodResult(1, 0));
  ASSERT_NE(stick, nullptr);
  EXPECT_DOUBLE_EQ(stick->GetPrice1(), 10);
  EXPECT_DOUBLE_EQ(stick->GetPrice2(), 11);
  EXPECT_DOUBLE_EQ(stick->GetWidthRatio(), 0.8);
  EXPECT_EQ(stick->GetLineWidth(), 2);

  // BARPOS counts from 1, so the condition BARPOS()=2 holds at bar index 1 and not at index 0.
  auto icon = dynamic_cast<CDrawIconRunner*>(result->GetPeriodResult(2, 1));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetIcon(), 3);
  EXPECT_EQ(icon->GetYOffset(), -7);  // the default offset of a left-out argument
  EXPECT_EQ(result->GetPeriodResult(2, 0), nullptr);

  auto candle = dynamic_cast<CDrawKLineRunner*>(result->GetPeriodResult(3, 2));
  ASSERT_NE(candle, nullptr);
  EXPECT_FLOAT_EQ(candle->GetLowPrice(), 8);

  // A band segment joins a bar to the one before. Bar 0 has nothing to join to, while bar 1
  // carries bar 0's open of 10 and close of 11 as its previous pair.
  auto firstBand = dynamic_cast<CDrawBandRunner*>(result->GetPeriodResult(4, 0));
  auto band = dynamic_cast<CDrawBandRunner*>(result->GetPeriodResult(4, 1));
  ASSERT_TRUE(firstBand && band);
  EXPECT_FALSE(firstBand->HasPrevious());
  EXPECT_TRUE(band->HasPrevious());
  EXPECT_FLOAT_EQ(band->GetPrevious1(), 10);
  EXPECT_FLOAT_EQ(band->GetPrevious2(), 11);
  EXPECT_EQ(band->GetColor2(), 0x00FF00u);

  EXPECT_NE(dynamic_cast<CFillRgnRunner*>(result->GetPeriodResult(5, 1)), nullptr);
  EXPECT_EQ(result->GetPeriodResult(5, 2), nullptr);
  auto absolute = dynamic_cast<CDrawTextAbsRunner*>(result->GetPeriodResult(6, 0));
  ASSERT_NE(absolute, nullptr);
  EXPECT_EQ(absolute->GetX(), 10);
  EXPECT_FALSE(absolute->IsScaled());

  // The flag texts are asked for by bar alone. A bar without a text and a bar past the end of the
  // series both report size 0.
  EXPECT_TRUE(result->GetHasDrawHtmlFlagTextApi());
  EXPECT_EQ(result->GetDrawFlagHtmlText(1), CXStringT(u"<b>x</b>"));
  EXPECT_EQ(result->GetDrawFlagHtmlTextSize(0), 0);
  EXPECT_EQ(result->GetDrawFlagHtmlTextSize(9), 0);
}

TEST(InlineBuiltins, DrawLineRunsBetweenItsConditions) {
  // COND1 on bars 3 and 5, COND2 on bar 8: one line from bar 3 to bar 8.
  std::vector<double> closes;
  for (int i = 0; i < 10; ++i) closes.push_back(10 + i);
  // The closes run from 10 to 19, so a price names its bar: 13 is bar 3 and 18 is bar 8.
  tag_KLINE_STRUCT series = CloseSeries(closes);
  auto result = RunSource(u"DRAWLINE(BARPOS()=4 OR BARPOS()=6,CLOSE(),BARPOS()=9,CLOSE(),1), COLORGREEN;", series);
  ASSERT_FALSE(result->GetHasError()) << ErrorOf(*result);
  // A finished line spans two bars, so it is kept in a list of its own. The second start condition
  // on bar 5 neither moves the start nor adds a line.
  auto& lines = result->GetDrawLineList();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->GetBar1(), 3);
  EXPECT_EQ(lines[0]->GetBar2(), 8);
  EXPECT_DOUBLE_EQ(lines[0]->GetPrice1(), 13);
  EXPECT_DOUBLE_EQ(lines[0]->GetPrice2(), 18);
  EXPECT_EQ(lines[0]->GetExtend(), 1);
  EXPECT_EQ(lines[0]->GetColor(), 0x00FF00u);
}

TEST(InlineBuiltins, ExplainSettingsGoWithEachText) {
  // Bar 0 closes at 1 and skips the settings, while bar 1 closes at 2 and runs them before its
  // text. Comparing the two texts shows the defaults and the changed style side by side.
  tag_KLINE_STRUCT series = CloseSeries({1, 2});
  auto result = RunSource(
      u"IF CLOSE()>1 THEN BEGIN SETEXPLAINFONT('黑体'); SETEXPLAINFONTSIZE(10,20); SETEXPLAINFONTBOLD(1); "
      u"SETEXPLAINBKCOLOR(RGB(0,0,255)); END EXPLAINTEXT('说明'+NUMTOSTR(CLOSE(),0));",
      series);
  ASSERT_FALSE(result->GetHasError()) << ErrorOf(*result);
  ASSERT_EQ(result->GetExplainOutputCount(), 2);
  auto first = result->GetPeriodExplainContainer(0);
  auto second = result->GetPeriodExplainContainer(1);
  // Each bar has its own container, and the sizes must be checked before the first element is
  // taken.
  ASSERT_TRUE(first && second && first->size() == 1 && second->size() == 1);
  auto plain = dynamic_cast<CExplainTextRunner*>((*first)[0]);
  auto styled = dynamic_cast<CExplainTextRunner*>((*second)[0]);
  ASSERT_TRUE(plain && styled);
  EXPECT_EQ(plain->GetText(), CXStringT(u"说明1"));
  EXPECT_EQ(plain->GetFontName(), CXStringT(u"宋体"));
  EXPECT_EQ(plain->GetTextColor(), 0x0000FFu);  // an explain text without attributes is red
  EXPECT_EQ(styled->GetFontName(), CXStringT(u"黑体"));
  EXPECT_EQ(styled->GetFontSize(), CSize(10, 20));
  EXPECT_TRUE(styled->IsBold());
  EXPECT_FALSE(styled->IsUnderline());
  // Blue is in the highest of the three bytes, so RGB(0,0,255) reads back as 0xFF0000.
  EXPECT_EQ(styled->GetBackColor(), 0xFF0000u);
}

// ---- Statistics lookup

tag_HXTJ_VALUE_STRUCT Point(CAdvDateTime time, double value, bool valid = true) {
  tag_HXTJ_VALUE_STRUCT point;
  point._Time = time;
  point._Value = value;
  point._IsValid = valid;
  return point;
}

// Period 3 moves the minute up to the next multiple of five and keeps the seconds, so 10:32:17
// becomes 10:35:17, while 10:35:00 stays. Period 6 cuts down to the hour instead. Periods 8 to 12
// give midnight of the last day of the week, month, quarter, half-year or year, and period 0
// returns the time unchanged.
TEST(Statistics, PeriodKeys) {
  const struct {
    int period;
    CAdvDateTime time;
    CAdvDateTime key;
  } cases[] = {
      {2, CAdvDateTime(2024, 3, 6, 10, 32, 17), CAdvDateTime(2024, 3, 6, 10, 32, 0)},
      {3, CAdvDateTime(2024, 3, 6, 10, 32, 17), CAdvDateTime(2024, 3, 6, 10, 35, 17)},
      {3, CAdvDateTime(2024, 3, 6, 10, 35, 0), CAdvDateTime(2024, 3, 6, 10, 35, 0)},
      {5, CAdvDateTime(2024, 3, 6, 10, 31, 0), CAdvDateTime(2024, 3, 6, 11, 0, 0)},
      {6, CAdvDateTime(2024, 3, 6, 10, 32, 17), CAdvDateTime(2024, 3, 6, 10, 0, 0)},
      {7, CAdvDateTime(2024, 3, 6, 10, 32, 17), CAdvDateTime(2024, 3, 6)},
      {8, CAdvDateTime(2024, 3, 6, 10, 0, 0), CAdvDateTime(2024, 3, 10)},  // a Wednesday: its Sunday
      {8, CAdvDateTime(2024, 3, 10, 10, 0, 0), CAdvDateTime(2024, 3, 10)},
      {9, CAdvDateTime(2024, 2, 15), CAdvDateTime(2024, 2, 29)},  // a leap year
      {10, CAdvDateTime(2023, 8, 20), CAdvDateTime(2023, 9, 30)},
      {11, CAdvDateTime(2023, 8, 20), CAdvDateTime(2023, 12, 31)},
      {11, CAdvDateTime(2023, 2, 20), CAdvDateTime(2023, 6, 30)},
      {12, CAdvDateTime(2023, 2, 20), CAdvDateTime(2023, 12, 31)},
      {0, CAdvDateTime(2023, 2, 20, 9, 1, 2), CAdvDateTime(2023, 2, 20, 9, 1, 2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildEndTime(c.period, c.time).GetTime(), c.key.GetTime())
        << c.period << " " << ToUtf8(c.time.FormatDateTime());
  }
}

// Calendar parts and statistics keys are computed without the C library's local-time
// calls; they agree with them across zones with daylight saving (and half-hour changes).
TEST(Statistics, CalendarAgreesWithTheCLibrary) {
  const char* saved = std::getenv("TZ");
  // The text is copied because a later setenv may overwrite what getenv returned. Afterwards the
  // pointer serves just to tell whether the variable was set.
  const std::string previous = saved != nullptr ? saved : "";
  const auto local = [](int year, int month, int day, int hour) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    // The value -1 lets mktime decide whether daylight saving applies. mktime also carries a day
    // past the month's end into the next month, which the week calculation below relies on.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
  };
  for (const char* zone : {"Asia/Shanghai", "America/New_York", "Australia/Lord_Howe", "Europe/London"}) {
    setenv("TZ", zone, 1);
    // localtime_r is not required to read TZ again, so the new zone must be applied explicitly.
    tzset();
    // The step of 19:37:13 is not a whole number of hours or days, so the samples wander through
    // the hours, minutes and seconds, with roughly 17400 of them per zone.
    for (int64_t t = local(1992, 1, 1, 0); t < local(2031, 1, 1, 0); t += 19 * 3600 + 37 * 60 + 13) {
      const time_t value = static_cast<time_t>(t);
      std::tm tm{};
      ASSERT_NE(localtime_r(&value, &tm), nullptr);
      tag_LOCAL_TIME_PARTS parts;
      ASSERT_TRUE(SplitLocalTime(CAdvDateTime(t), parts));
      const int y = tm.tm_year + 1900, m = tm.tm_mon + 1;
      ASSERT_EQ(std::vector<int>({parts.Year, parts.Month, parts.Day, parts.Hour, parts.Minute, parts.Second,
                                  parts.Weekday}),
                std::vector<int>({y, m, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday}))
          << zone << " " << t;
      // Weeks end on Sunday here, so Sunday counts as day 7 and adds no days.
      const int fromMonday = tm.tm_wday == 0 ? 7 : tm.tm_wday;
      const auto monthEnd = [&](int month) {
        const int64_t first = local(y, month, 1, 0);
        // Half a day is added before dividing because a clock change makes a month an hour or so
        // short or long. A 31-day month that loses an hour has 2674800 seconds, which alone would
        // divide down to 30 days.
        const int64_t next = month == 12 ? local(y + 1, 1, 1, 0) : local(y, month + 1, 1, 0);
        return local(y, month, static_cast<int>((next - first + 43200) / 86400), 0);
      };
      // The entries must stay in the order of the period list below. For August the quarter's last
      // month is 3*((8+2)/3)=9.
      const int64_t expected[] = {
          local(y, m, tm.tm_mday, tm.tm_hour),
          local(y, m, tm.tm_mday + (7 - fromMonday), 0),
          monthEnd(m),
          monthEnd(3 * ((m + 2) / 3)),
          monthEnd(m <= 6 ? 6 : 12),
          monthEnd(12),
      };
      const int periods[] = {6, 8, 9, 10, 11, 12};
      for (size_t k = 0; k < std::size(periods); ++k) {
        ASSERT_EQ(BuildEndTime(periods[k], CAdvDateTime(t)).GetTime(), expected[k]) << zone << " " << t << " "
                                                                                   << periods[k];
      }
    }
  }
  // TZ belongs to the whole process, so it is put back, or removed if it was not set, and then
  // applied again for the tests that follow.
  if (saved != nullptr) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// The lookup uses the longer of the chart's period and the period of the definition. A 5-minute
// chart therefore reads the day points of a day statistic, and a week chart reads its week points.
TEST(Statistics, HxtjDataReadsTheLongerPeriod) {
  tag_ZBHXTJ_LIBRARY_STRUCT day;
  day._Name = u"ABC";
  day._KLineType = KLINE_TYPE_DAY;
  day._Results[KLINE_TYPE_DAY] = {Point(CAdvDateTime(2024, 3, 4), 1.5), Point(CAdvDateTime(2024, 3, 5), 2.5)};
  day._Results[KLINE_TYPE_WEEK] = {Point(CAdvDateTime(2024, 3, 10), 7)};
  CHXTJMemoryDb::AddOrReplaceRecord(day);
  // The copy differs in its name alone, so the missing values further down can come from nothing
  // but the name.
  tag_ZBHXTJ_LIBRARY_STRUCT lower = day;
  lower._Name = u"lower";
  CHXTJMemoryDb::AddOrReplaceRecord(lower);

  std::vector<BarData> rows(6, {1, 1, 1, 1});
  tag_KLINE_STRUCT minutes = MakeSeries(rows);
  for (int k = 0; k < 6; ++k) {
    // The bars are split three, two and one over 4, 5 and 6 March. The last day has no day point
    // and so no value, yet all six lie in the week keyed by Sunday, 10 March.
    minutes.m_BaseVector[k].m_Time = CAdvDateTime(2024, 3, k < 3 ? 4 : (k < 5 ? 5 : 6), 9, 35 + 5 * (k % 3), 0);
  }
  // A 5-minute chart reading a day statistic: every bar of a day gets the day's value.
  EXPECT_TRUE(SameValues(Eval(u"R: HXTJDATA('abc');", minutes, KLINE_TYPE_MIN5), {1.5, 1.5, 1.5, 2.5, 2.5, none}));
  EXPECT_TRUE(SameValues(Eval(u"R: HXTJDATA('ABC');", minutes, KLINE_TYPE_WEEK), {7, 7, 7, 7, 7, 7}));
  // The name is upper-cased: a definition named in lower case is never found.
  EXPECT_TRUE(
      SameValues(Eval(u"R: HXTJDATA('lower');", minutes, KLINE_TYPE_MIN5), {none, none, none, none, none, none}));

  // A 5-minute statistic read on a day chart: its day series is empty.
  tag_ZBHXTJ_LIBRARY_STRUCT fine;
  fine._Name = u"FINE";
  fine._KLineType = KLINE_TYPE_MIN5;
  fine._Results[KLINE_TYPE_MIN5] = {Point(CAdvDateTime(2024, 3, 4, 9, 35, 0), 3)};
  CHXTJMemoryDb::AddOrReplaceRecord(fine);
  tag_KLINE_STRUCT days = MakeSeries({{1, 1, 1, 1}});
  days.m_BaseVector[0].m_Time = CAdvDateTime(2024, 3, 4);
  EXPECT_TRUE(SameValues(Eval(u"R: HXTJDATA('FINE');", days), {none}));
}

// The record of 5 March exists but is marked invalid, so its stored 9 must not appear. Rule 0
// gives the earlier valid 1.5, rule 1 gives no value, and rule 2 gives the initial value of 4.
TEST(Statistics, NoDataRuleForARecordWithoutValue) {
  tag_ZBHXTJ_LIBRARY_STRUCT definition;
  definition._Name = u"RULE";
  definition._Results[KLINE_TYPE_DAY] = {Point(CAdvDateTime(2024, 3, 4), 1.5),
                                         Point(CAdvDateTime(2024, 3, 5), 9, false)};
  definition._InitialValue = 4;
  CHxtjSearchEngine engine;
  for (int rule : {0, 1, 2}) {
    definition._NoDataRule = rule;
    CHXTJMemoryDb::AddOrReplaceRecord(definition);
    // The engine is initialized again after each replacement so that it works with the new rule.
    // The lower-case name finds RULE because names are upper-cased for the lookup.
    engine.Initialize(u"rule");
    EXPECT_EQ(engine.GetValue(KLINE_TYPE_DAY, CAdvDateTime(2024, 3, 4, 15, 0, 0)), std::make_pair(true, 1.5));
    const auto second = engine.GetValue(KLINE_TYPE_DAY, CAdvDateTime(2024, 3, 5));
    // The array is indexed by the rule number, so its order must follow the rules 0, 1 and 2.
    const std::pair<bool, double> expected[] = {{true, 1.5}, {false, 0.0}, {true, 4.0}};
    EXPECT_EQ(second, expected[rule]) << rule;
  }
}

}  // namespace
