// Every value the formula machine gives, held bit for bit. A broad set of formulas (the
// built-in indicators of a fresh library, formulas over every category of built-in
// function, invalid values, short series, periods of 0 and 1, branches, loops and called
// formulas) runs over fixed series: in full, continued by a last-bar run after an appended
// bar, and again after a tick changed that bar. A digest of each result, taken over the
// exact bytes of every value (NaN patterns included), validity, style, drawing action,
// explain text, trade mark and extreme, must equal the one recorded in
// FormulaValues.golden; the same runs with column runs off must give it too. A change of
// the machine that moves any value by one bit fails here.
//
// VT_RECORD_FORMULA_VALUES=1 writes the file anew from the runs of the build at hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "formula/runtime/BarMarks.h"
#include "formula/runtime/ColumnRun.h"
#include "formula/runtime/tests/RuntimeTestSupport.h"
#include "store/finance/TdxFinanceMemoryDb.h"
#include "store/market/MarketRecord.h"
#include "store/realtime/RealtimeRecord.h"

using namespace runtime_test;

namespace {

// FNV-1a over bytes: equal bytes give equal digests, and a change of one bit changes it.
class Digest {
 public:
  // Hashing depends on the order of the calls: the same values fed in another order give another
  // digest, so moving a line in the functions below changes the recorded values. A size of 0
  // leaves the digest as it is.
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    // The product wraps modulo 2^64, which is defined for unsigned types. The multiplier is odd,
    // so each step can be inverted: two states that differ once stay different while equal bytes
    // follow.
    for (size_t i = 0; i < size; ++i) m_value = (m_value ^ p[i]) * 1099511628211ull;
  }
  // Takes the stored bytes and not the numeric value, so 0.0 and -0.0 differ here although they
  // compare equal, and two NaNs match only if their bit patterns do.
  void Number(double value) { Bytes(&value, sizeof(value)); }
  // Flags, colors and counts are all widened to eight bytes, so a field's C++ type does not shift
  // the bytes that follow it.
  void Int(int64_t value) { Bytes(&value, sizeof(value)); }
  // The length goes in first, so that "ab" then "c" cannot give the same bytes as "a" then "bc".
  void Text(const CXStringT& text) {
    Int(static_cast<int64_t>(text.size()));
    Bytes(text.data(), text.size() * sizeof(char16_t));
  }
  // The terminating zero is hashed too and parts neighbouring texts the way the length does above.
  void Text(const char* text) { Bytes(text, std::strlen(text) + 1); }
  uint64_t Value() const { return m_value; }

 private:
  uint64_t m_value = 14695981039346656037ull;
};

void DigestRunner(Digest& d, const CRunnerBase& runner) {
  // The name is that of the runner's actual class, not of the base. Its spelling is up to the
  // compiler, and renaming a runner class changes each digest that holds one.
  d.Text(typeid(runner).name());
  d.Number(runner.GetValue());
  // The shifts bind tighter than the ors, so each flag has its own bit: an output line that is
  // visible and scaled but has a title gives 1 + 2 + 8 = 11.
  d.Int(runner.IsOutputLine() | runner.IsVisible() << 1 | runner.IsNoTitle() << 2 | runner.IsScaled() << 3);
  d.Number(runner.GetLow());
  d.Number(runner.GetHigh());
  // At most one branch adds fields of its own. A runner of a kind not listed here adds just its
  // class name, value, flags, low and high, so a new kind with further fields needs a branch.
  if (const auto* text = dynamic_cast<const CDrawTextRunner*>(&runner)) {
    d.Text(text->GetText());
    d.Int(text->GetColor());
    d.Int(text->GetYOffset());
  } else if (const auto* abs = dynamic_cast<const CDrawTextAbsRunner*>(&runner)) {
    d.Text(abs->GetText());
    // Two coordinates go into one number: 10 and 20 give 10 * 65536 + 20 = 655380. Pairs stay
    // distinct while the second part lies in 0 to 65535.
    d.Int(abs->GetX() * 65536 + abs->GetY());
  } else if (const auto* stick = dynamic_cast<const CDrawStickLineRunner*>(&runner)) {
    d.Number(stick->GetWidthRatio());
    d.Int(stick->GetEmpty());
    d.Int(stick->GetColor());
  } else if (const auto* icon = dynamic_cast<const CDrawIconRunner*>(&runner)) {
    d.Number(icon->GetPrice());
    d.Int(icon->GetIcon() * 65536 + icon->GetYOffset());
  }
}

// Everything a run leaves that a window or an engine reads.
uint64_t DigestOf(CFormulaResult& r, const tag_KLINE_STRUCT& series) {
  Digest d;
  // The error state and text are part of the digest, so a formula that fails must go on failing
  // with the same text.
  d.Int(r.GetHasError());
  d.Text(r.GetErrorText());
  d.Int(r.GetOutputLineCount());
  for (int line = 0; line < r.GetOutputLineCount(); ++line) {
    const ResultRecordType& record = r.GetLineResult(line);
    d.Text(record.Name);
    // The braced list compiles only while all six fields share one type.
    for (int word : {record.Color, record.Style, record.LineWidth, record.Shift, record.Precision, record.NoTitle}) {
      d.Int(word);
    }
    d.Int(static_cast<int64_t>(record.Runners.size()));
    for (size_t p = 0; p < record.Runners.size(); ++p) {
      const CRunnerBase* runner = record.Runners.get(p);
      // The marker records which bars have no runner. Without it, a lone value at bar 3 and the
      // same value at bar 4 would add the same bytes.
      d.Int(runner != nullptr);
      if (runner != nullptr) DigestRunner(d, *runner);
    }
  }
  for (const CDrawLineRunner* line : r.GetDrawLineList()) {
    d.Int(line->GetBar1());
    d.Int(line->GetBar2());
    d.Number(line->GetLow());
    d.Number(line->GetHigh());
    // The width starts at bit 24 and the extend setting at bit 32. The latter is widened before
    // the shift, since shifting a 32-bit int by 32 is undefined.
    d.Int(line->GetColor() ^ line->GetWidth() << 24 ^ static_cast<int64_t>(line->GetExtend()) << 32);
  }
  d.Int(r.GetExplainOutputCount());
  for (int p = 0; p < r.GetExplainOutputCount(); ++p) {
    const CFormulaResult::ExplainSlot texts = r.GetPeriodExplainContainer(p);
    // A bar without explain texts has a null slot and adds nothing here; its flag text is still
    // hashed below.
    if (texts != nullptr) {
      for (const CExplainRunnerBase* runner : *texts) {
        const auto* text = dynamic_cast<const CExplainTextRunner*>(runner);
        d.Text(text->GetText());
        d.Text(text->GetFontName());
        d.Int(text->GetFontSize().cx * 65536 + text->GetFontSize().cy);
        d.Int(text->IsBold() | text->IsUnderline() << 1);
        // Text color in the low half, back color from bit 32 on, widened first for the same reason
        // as the extend setting above.
        d.Int(text->GetTextColor() ^ static_cast<int64_t>(text->GetBackColor()) << 32);
      }
    }
    d.Text(r.GetDrawFlagHtmlText(p));
  }
  // Trade marks are read from the bars, not from the result, so the caller must pass the very
  // series that the formula ran over.
  for (const auto& bar : series.m_BaseVector) d.Int(GetBarTradeMark(bar));
  if (!r.GetHasError()) {
    // The extremes are asked for over the whole result before they are read, which is why the
    // result is not const here. A run that ended in an error has this step left out.
    r.CalcMaxMinPrice(0, r.GetPeriodCount());
    d.Number(r.GetMaxValue());
    d.Number(r.GetMinValue());
    d.Int(r.GetMinMaxValid());
  }
  return d.Value();
}

// ---- The series

// What the stock records behind a series hold: market, finance, quote, index, other periods.
struct Surroundings {
  // The series keep plain pointers to these members, so an object of this type must outlive each
  // series built with it and must not move.
  tag_STOCK_MARKET_STRUCT market;
  tag_DUV_FINANCE_STRUCT finance;
  tag_REALTIME_STRUCT quote;
  std::shared_ptr<tag_KLINE_STRUCT> index;
  tag_ALL_PERIOD_KLSTRUCT all{CalcStockId(CXStringT(u"600000SH"))};
};

// A random walk on a grid of cents (ties happen), a bar a day; about one bar in seventeen
// without volume. `faults` puts NaN and infinite fields into a few bars.
std::vector<BarData> Walk(int n, unsigned seed, bool faults) {
  std::vector<BarData> rows;
  unsigned x = seed;
  int cents = 1000;
  for (int i = 0; i < n; ++i) {
    // The next state follows from the last one alone, with unsigned wrap-around, so a seed gives
    // the same rows on each run. The recorded digests rest on that: a changed constant or an extra
    // draw changes them.
    x = x * 1103515245u + 12345u;
    // The remainder is 0 to 40, so a step is -20 to +20 cents, and the price stops at 3.00. From
    // 1000 cents, a remainder of 33 gives 1013, a close of 10.13.
    cents = std::max(300, cents + static_cast<int>((x >> 16) % 41) - 20);
    const double close = cents / 100.0;
    // The spread is 0 to 24 cents, and the row below places the prices around the close: with
    // 10.13 and a spread of 0.10, open is 10.08, high 10.23 and low 10.03. A spread of 0 makes all
    // four equal.
    const double spread = ((x >> 8) % 25) / 100.0;
    // A bar has either no volume or 1000 to 5999, and its amount is that volume times the close.
    const double volume = (x >> 3) % 17 == 0 ? 0.0 : 1000.0 + (x >> 4) % 5000;
    rows.push_back({close - spread / 2, close + spread, close - spread, close, volume, volume * close});
  }
  // A stretch of equal bars: flat windows, zero spreads.
  for (int i = 60; i < 72 && i < n; ++i) rows[static_cast<size_t>(i)] = rows[60];
  // These are fixed positions, the last of them 131, so a series with faults needs at least 132
  // rows.
  if (faults) {
    rows[7].close = std::nan("");
    rows[50].volume = INFINITY;
    rows[90].high = std::nan("");
    rows[131].open = -INFINITY;
  }
  return rows;
}

tag_KLINE_STRUCT WithSurroundings(tag_KLINE_STRUCT series, Surroundings& around) {
  // The price range has to be worked out first: the lines below raise its maximum and size the
  // grid from it.
  series.CalcPriceRange();
  series.m_fMaxPrice += 1;  // room for ticks
  series.m_fCapital = 300000;
  series.m_fGridScale = 100;
  // The extra one gives both ends of the range a cell at 100 cells per unit of price: a range from
  // 9 to 12 has 3 * 100 + 1 = 301. It must follow the raised maximum, or the added room would have
  // no cells.
  series.m_nGridCount = static_cast<int32_t>((series.m_fMaxPrice - series.m_fMinPrice) * 100) + 1;
  // From here on the series points into the surroundings rather than owning a copy, except for the
  // index, which is held by a shared pointer.
  series.m_pMarket = &around.market;
  series.m_pFinance = &around.finance;
  series.m_pRealtime = &around.quote;
  series.m_spIndex = around.index;
  series.m_pOwner = &around.all;
  return series;
}

struct NamedSeries {
  // Becomes the middle part of a digest's key, as in "math1/walk/full", so renaming a series
  // orphans its recorded values.
  const char* name;
  KLINE_TYPE type;
  tag_KLINE_STRUCT series;
};

Surroundings& TheSurroundings() {
  // Built once, on the first call, and kept until the program ends, which gives the pointers
  // stored in the series a lasting target.
  static Surroundings around = [] {
    Surroundings s;
    s.market.StockName = u"浦发银行";
    s.market.StockCode = u"600000";
    s.market.StockType = 2;
    s.market.MarketID.Market[0] = 'S';
    s.market.MarketID.Market[1] = 'H';
    // Each field gets a value of its own (1.5, 3, 4.5 and so on), so that reading a neighbouring
    // field shows in the digest.
    for (int k = 0; k < tag_DUV_FINANCE_STRUCT::kValueCount; ++k) s.finance.Values[k] = 1.5f * (k + 1);
    // A fixed moment and not the clock, so that nothing drawn from the quote varies between runs.
    s.quote.m_Time = CAdvDateTime(2025, 3, 4, 10, 30, 0);
    s.quote.m_fLastClose = 10.2f;
    s.quote.m_fOpen = 10.3f;
    s.quote.m_fHigh = 10.9f;
    s.quote.m_fLow = 10.1f;
    s.quote.m_fNewPrice = 10.6f;
    s.quote.m_fVolume = 35000;
    s.quote.m_fAmount = 371000;
    std::vector<BarData> indexRows = Walk(400, 99, false);
    // Only the prices are scaled, which puts the index around 3000; volume and amount keep the
    // figures of the walk.
    for (BarData& row : indexRows) {
      row.open *= 300;
      row.high *= 300;
      row.low *= 300;
      row.close *= 300;
    }
    s.index = std::make_shared<tag_KLINE_STRUCT>(MakeSeries(indexRows, 2023));
    // Bars after this one move up a place, so matching the index by position instead of by date
    // picks another bar from here on.
    s.index->m_BaseVector.erase(s.index->m_BaseVector.begin() + 40);  // a day the index lacks
    // Runs after the erase, so the counts follow the remaining bars without a gap. The first rises
    // from 300 to 499 while the second falls from 500 to 301, and then both start over; their sum
    // stays 800.
    for (size_t i = 0; i < s.index->m_BaseVector.size(); ++i) {
      s.index->m_BaseVector[i].m_wReserved1 = static_cast<uint16_t>(300 + i % 200);
      s.index->m_BaseVector[i].m_wReserved2 = static_cast<uint16_t>(500 - i % 200);
    }
    // The seed differs from those of the series under test, so bars taken from the owner can be
    // told from the series' own.
    s.all.m_spKLine[KLINE_TYPE_DAY] = std::make_shared<tag_KLINE_STRUCT>(MakeSeries(Walk(400, 5, false), 2023));
    return s;
  }();
  return around;
}

// Five-minute bars over trading days: 48 a day from 9:35.
tag_KLINE_STRUCT Minutes(int n) {
  tag_KLINE_STRUCT series = MakeSeries(Walk(n, 31, false), 2023);
  for (int i = 0; i < n; ++i) {
    const int day = i / 48, slot = i % 48;
    // Slots 0 to 23 run from 9:35 to 11:30, and slots 24 to 47 from 13:05 to 15:00, with the
    // midday break left out. Slot 24 gives 13 * 60 + 5 = 785 minutes, which is 13:05.
    const int minutes = slot < 24 ? 9 * 60 + 35 + slot * 5 : 13 * 60 + 5 + (slot - 24) * 5;
    // The day number is added to 6 March 2023, a Monday, with no carry for weekends or the month's
    // end. The 150 bars in use reach day 3, 9 March, which has just 6 bars.
    series.m_BaseVector[static_cast<size_t>(i)].m_Time = CAdvDateTime(2023, 3, 6 + day, minutes / 60, minutes % 60, 0);
  }
  return series;
}

std::vector<NamedSeries> AllSeries() {
  Surroundings& around = TheSurroundings();
  std::vector<NamedSeries> all;
  all.push_back({"walk", KLINE_TYPE_DAY, WithSurroundings(MakeSeries(Walk(400, 7, false), 2023), around)});
  all.push_back({"faults", KLINE_TYPE_DAY, WithSurroundings(MakeSeries(Walk(220, 13, true), 2023), around)});
  // The three short series share a seed, so each is the beginning of the longer ones. With a
  // single bar, the append run in RunCase starts from an empty series.
  all.push_back({"one", KLINE_TYPE_DAY, WithSurroundings(MakeSeries(Walk(1, 3, false), 2023), around)});
  all.push_back({"two", KLINE_TYPE_DAY, WithSurroundings(MakeSeries(Walk(2, 3, false), 2023), around)});
  all.push_back({"five", KLINE_TYPE_DAY, WithSurroundings(MakeSeries(Walk(5, 3, false), 2023), around)});
  all.push_back({"min5", KLINE_TYPE_MIN5, WithSurroundings(Minutes(150), around)});
  return all;
}

// ---- The formulas

struct Case {
  // First part of the digest's key. It must be unique among the cases, because a second case of
  // the same name would overwrite the first one's digests in the map.
  const char* name;
  std::u16string source;
  FORMULA_TYPE type = FORMULA_TYPE_INDICATOR;
  std::vector<double> parameters = {};  // empty: the defaults
};

std::vector<Case> Cases() {
  return {
      // Math: every function, with arguments outside their domains.
      {"math1", u"A: ABS(CLOSE()-OPEN()); B: SGN(CLOSE()-OPEN()); X: REVERSE(CLOSE()); Y: INTPART(CLOSE()*3.7);"
                u"Z: FRACPART(-CLOSE()*1.3); W: CEILING(CLOSE()*1.5)+FLOOR(-CLOSE()*1.5);"},
      {"math2", u"A: SQRT(CLOSE()-10); B: LN(CLOSE()-10); X: LOG(VOL()); Y: EXP(CLOSE()/5); Z: POW(CLOSE()-10,0.5);"
                u"W: POW(CLOSE(),2);"},
      {"math3", u"A: SIN(CLOSE()); B: COS(CLOSE()); X: TAN(CLOSE()); Y: ASIN(CLOSE()/20); Z: ACOS(CLOSE()/20-0.9);"
                u"W: ATAN(CLOSE());"},
      {"math4", u"A: MAX(CLOSE(),OPEN()); B: MIN(CLOSE(),OPEN(),HIGH(),LOW()); X: MAX(CLOSE()-OPEN(),0);"
                u"Y: MIN(NULL(),CLOSE()); Z: MAX(NULL(),NULL());"},
      // The machine's own operations, invalid operands and the division guard.
      {"operators", u"A: CLOSE()/(CLOSE()-CLOSE()); B: (CLOSE()-OPEN())/(HIGH()-LOW()); X: CLOSE()%3; Y: -CLOSE()%3;"
                    u"Z: 0.5 AND 1; W: CLOSE()>OPEN() OR CLOSE()<OPEN(); U: NOT(CLOSE()>OPEN());"
                    u"V: NULL() OR 1; T: NOT(NULL());"},
      {"compare", u"A: CLOSE()=OPEN(); B: CLOSE()!=OPEN(); X: CLOSE()<>REF(CLOSE(),1); Y: CLOSE()>=OPEN();"
                  u"Z: CLOSE()<=OPEN(); W: CLOSE()>OPEN()+0.0000005;"},
      {"strings", u"A: STRLEN(NUMTOSTR(CLOSE(),2)); B: STRFIND('ABCDEFCD','CD',4); X: STRLEN(STKNAME());"
                  u"Y: STRLEFT('ABC',2)='AB' AND STRRIGHT('ABC',5)='ABC'; Z: STRMID('ABCDE',2,2)='BC';"
                  u"W: STRUPPER('ab')='AB' AND STRLOWER('AB')='ab' AND TRIM(' a ')='a';"
                  u"U: TRIMLEFT(' a')='a' AND TRIMRIGHT('a ')='a'; V: 'abc'<'abd';"
                  u"DRAWTEXT(CLOSE()>OPEN(),HIGH(),NUMTOSTR(CLOSE(),3)); DRAWTEXT(ISLASTBAR(),LOW(),STKNAME(),2);"},
      // Drawing actions.
      {"graph1", u"DRAWTEXTABS(10,20,'ABS'); STICKLINE(CLOSE()>OPEN(),OPEN(),CLOSE(),0.8,0), COLORRED;"
                 u"STICKLINE(CLOSE()<OPEN(),OPEN(),CLOSE(),0.6,1), COLORGREEN, LINETHICK2;"
                 u"DRAWICON(CROSS(CLOSE(),MA(CLOSE(),5)),LOW(),1,0); DRAWKLINE(HIGH(),OPEN(),LOW(),CLOSE());"
                 u"X: RGB(255,128,0);"},
      {"graph2", u"DRAWBAND(MA(CLOSE(),5),RGB(255,0,0),MA(CLOSE(),10),RGB(0,255,0));"
                 u"FILLRGN(OPEN(),CLOSE(),RGB(0,0,255)); DRAWFLAGHTMLTEXT(CLOSE()>OPEN(),'<b>up</b>');"
                 u"DRAWLINE(HIGH()>=HHV(HIGH(),5),HIGH(),LOW()<=LLV(LOW(),5),LOW(),1);"
                 u"V: DRAWLINEVAL(CLOSE()>OPEN(),LOW(),CLOSE()<OPEN(),HIGH());"},
      {"styles", u"A: CLOSE(), COLORSTICK; B: VOL(), VOLSTICK; X: OPEN(), CROSSDOT, COLORRED; Y: HIGH(), CYCLEDOT;"
                 u"Z: LOW(), POINTDOT, LINETHICK3; W: CLOSE()-OPEN(), LINESTICK; U: CLOSE(), COLOR3D;"
                 u"V: CLOSE(), STICK3D; T: CLOSE(), NODRAW; S: CLOSE(), STICK, PRECISION3, NOTITLE;"},
      // Quotation: fields, the index, the quote, other periods.
      {"fields", u"A: LCLOSE(); B: VOL(); X: AMOUNT(); Y: ISUP()+ISDOWN()*2+ISEQUAL()*4+ISINDEX()*8; Z: XNCJL();"
                 u"W: FSLB();"},
      {"index", u"A: INDEXC(); B: INDEXO()+INDEXH()+INDEXL(); X: INDEXV()+INDEXA(); Y: INDEXADV()-INDEXDEC();"
                u"Z: INDEXLC();"},
      {"quote", u"A: DYNAINFO(3); B: DYNAINFO(7)+DYNAINFO(8); X: DYNAINFO(2); Y: DYNAINFO(38); Z: DYNAINFO(14);"
                u"W: INDEXDYNAINFO(7);"},
      {"periods", u"A: CLOSE_P(7); B: OPEN_P(7)+HIGH_P(7)+LOW_P(7); X: VOL_P(7)+AMOUNT_P(7); Y: LCLOSE_P(7);"
                  u"Z: CLOSE_P(8); W: INDEXC_P(7)+INDEXO_P(7)+INDEXH_P(7)+INDEXL_P(7)+INDEXV_P(7)+INDEXA_P(7);"
                  u"U: INDEXLC_P(7);"},
      // Reference functions, with periods of 0, 1 and beyond the series.
      {"average", u"A: MA(CLOSE(),5); B: MA(CLOSE(),0); X: MA(CLOSE(),1); Y: MA(CLOSE(),500); Z: MA(VOL(),3);"},
      {"smooth", u"A: EMA(CLOSE(),12); B: EMA(CLOSE(),0); X: EMA(CLOSE(),1); Y: EXPMA(CLOSE(),5);"
                 u"Z: SMA(CLOSE(),3,1); W: SMA(CLOSE(),0,1); U: SMA(CLOSE(),1,1); V: SMA(VOL(),5,2);"},
      {"smooth2", u"A: MEMA(CLOSE(),5); B: MEMA(CLOSE(),0); X: DMA(CLOSE(),0.3); Y: DMA(CLOSE(),2);"
                  u"Z: EXPMEMA(CLOSE(),5); W: EXPMEMA(CLOSE(),1); U: WMA(CLOSE(),5); V: WMA(CLOSE(),0);"},
      {"window", u"A: HHV(HIGH(),5); B: LLV(LOW(),5); X: HHV(HIGH(),0); Y: LLV(LOW(),1); Z: HHVBARS(HIGH(),5);"
                 u"W: LLVBARS(LOW(),0); U: HHVBARS(CLOSE(),1); V: LLVBARS(CLOSE(),10);"},
      {"sums", u"A: SUM(VOL(),5); B: SUM(VOL(),0); X: SUMANY(VOL(),5); Y: SUMANY(CLOSE(),0); Z: SUMBARS(VOL(),10000);"
               u"W: SUMBARS(VOL(),0); U: SUM(CLOSE(),1);"},
      {"ref", u"A: REF(CLOSE(),1); B: REF(CLOSE(),0); X: REF(CLOSE(),5); Y: REFANY(CLOSE(),3); Z: REFANY(CLOSE(),0);"
              u"W: REF(CLOSE(),500);"},
      {"counts", u"A: COUNT(CLOSE()>OPEN(),5); B: COUNT(CLOSE()>OPEN(),0); X: ALL(CLOSE()>OPEN(),3);"
                 u"Y: ANY(CLOSE()>OPEN(),3); Z: ALL(CLOSE()>0,0); W: ANY(CLOSE()>100,1);"},
      {"bars", u"A: BARSCOUNT(CLOSE()); B: BARSLAST(CLOSE()>OPEN()); X: BARSSINCE(CLOSE()>OPEN());"
               u"Y: BARSLAST(VOL()=0); Z: BARSSINCE(NULL()); W: TOPRANGE(CLOSE()); U: LOWRANGE(CLOSE());"},
      {"cross", u"A: CROSS(MA(CLOSE(),5),MA(CLOSE(),10)); B: CROSS(CLOSE(),OPEN());"
                u"X: LONGCROSS(MA(CLOSE(),5),MA(CLOSE(),10),3); Y: LONGCROSS(CLOSE(),OPEN(),1);"},
      {"barslast_ref", u"A:=BARSLAST(CROSS(MA(CLOSE(),5),MA(CLOSE(),10))); B:=BARSLAST(CLOSE()>REF(CLOSE(),1));"
                       u"X: REF(CLOSE(),A); Y: (CLOSE()-REF(CLOSE(),B+1))/REF(CLOSE(),B+1)*100;"
                       u"Z: REF(HIGH(),1)-REF(LOW(),2); W: BARSLAST(VOL()>REF(VOL(),1)*1.2);"},
      // A field read by a window before another window keeps a copy of its history.
      {"field_history", u"A: MA(CLOSE(),5); B: HHV(CLOSE(),5); X: SUM(LOW(),3); Y: REF(LOW(),BARSLAST(CLOSE()>OPEN()));"
                        u"Z: LLV(LOW(),4);"},
      {"future", u"A: BACKSET(CLOSE()>REF(CLOSE(),1),3); B: FILTER(CLOSE()>OPEN(),2); X: FILTER(CLOSE()>OPEN(),0);"
                 u"Y: BACKSET(CLOSE()>OPEN(),1);"},
      // Statistics.
      {"statistics", u"A: AVEDEV(CLOSE(),5); B: DEVSQ(CLOSE(),5); X: STD(CLOSE(),5); Y: STDDEV(CLOSE(),5);"
                     u"Z: STDP(CLOSE(),5); W: VAR(CLOSE(),5); U: VARP(CLOSE(),5); V: FORCAST(CLOSE(),5);"
                     u"T: SLOPE(CLOSE(),5);"},
      {"statistics01", u"A: AVEDEV(CLOSE(),1); B: STD(CLOSE(),1); X: STDP(CLOSE(),0); Y: VAR(CLOSE(),1);"
                       u"Z: FORCAST(CLOSE(),1); W: SLOPE(CLOSE(),0); U: STDDEV(CLOSE(),0);"},
      // Turning points.
      {"zig", u"A: ZIG(3,5); B: PEAK(3,5,1); X: PEAKBARS(3,5,2); Y: TROUGH(1,3,1); Z: TROUGHBARS(2,3,1,1);"
              u"W: ZIG(3,0.5,1);"},
      {"sar", u"A: SAR(10,2,20); B: SARTURN(10,2,20); X: SAR(1,2,20); Y: SAR(4,0,20);"},
      // Time and positions.
      {"time", u"A: DATE(); B: YEAR()*10000+MONTH()*100+DAY(); X: TIME(); Y: HOUR()*100+MINUTE(); Z: WEEKDAY();"
               u"W: PERIOD(); U: FROMOPEN();"},
      {"positions", u"A: BARPOS(); B: TOTALBARSCOUNT(); X: DATACOUNT(); Y: CURRBARSCOUNT(); Z: ISLASTBAR();"
                    u"W: ISFIRSTBAR(); U: BARSTATUS();"},
      // Other functions: branches, loops, arrays, signal slots.
      {"other", u"A: NULL(); B: DRAWNULL(); X: BETWEEN(CLOSE(),OPEN(),HIGH()); Y: RANGE(CLOSE(),LOW(),HIGH());"
                u"Z: HXTJDATA('NOSUCH');"},
      {"branches", u"A: IF(CLOSE()>OPEN(),CLOSE(),OPEN()); B: IF(NULL(),1,2); X: IF(0.0000005,1,2);"
                   u"IF CLOSE()>REF(CLOSE(),1) THEN Y:=1; ELSE Y:=-1; Z: Y*MA(CLOSE(),3);"},
      {"loops", u"VARIABLE: S[5]=0; S[0]:=CLOSE(); FOR I:=1; I<5; I:=I+1 DO S[I]:=S[I-1]*0.5+1; T:=0; I:=0;"
                u"WHILE I<5 DO BEGIN T:=T+S[I]; I:=I+1; END DO T:=T-1; WHILE T>100; X: T; Y: S[4]+0.7;"},
      {"signals", u"IF CLOSE()>OPEN() THEN SINGALSET(0,CLOSE()); IF VOL()=0 THEN SINGALSET(2,NULL());"
                  u"A: SINGALGET(0); B: SINGALPOS(0); X: SINGALGET(2); Y: SINGALGET(5);"},
      // Finance and chips.
      {"finance", u"A: CAPITAL(); B: FINANCE(1); X: FINANCE(45); Y: FINANCE(0)+FINANCE(46); Z: COST(50);"
                  u"W: WINNER(CLOSE()); U: COST(90)-COST(10); V: WINNER(NULL());"},
      // Explain texts and their settings.
      {"explain", u"IF CLOSE()>OPEN() THEN SETEXPLAINFONT('黑体'); ELSE SETEXPLAINFONT('楷体');"
                  u"SETEXPLAINFONTSIZE(9,18); SETEXPLAINFONTBOLD(CLOSE()>OPEN()); SETEXPLAINFONTUNDERLINE(VOL()>3000);"
                  u"SETEXPLAINBKCOLOR(RGB(1,2,3)); EXPLAINTEXT(NUMTOSTR(CLOSE(),2)); X: 1;"},
      // A called formula's lines, with and without parameters.
      {"calls", u"A: GOLDENCALLEE.M(3)+GOLDENCALLEE.E; B: GOLDENCALLEE.M; X: GOLDENCALLEE.E(1);"},
      // Kinds other than indicators.
      {"condition", u"CROSS(MA(CLOSE(),5),MA(CLOSE(),10)) AND VOL()>MA(VOL(),5)*1.5;", FORMULA_TYPE_CONDITION},
      {"colork", u"CLOSE()>MA(CLOSE(),10);", FORMULA_TYPE_COLORK},
      {"trade", u"IF CROSS(MA(CLOSE(),5),MA(CLOSE(),10)) THEN BUY(); IF CROSS(MA(CLOSE(),10),MA(CLOSE(),5)) THEN SELL();"
                u"IF CLOSE()<REF(CLOSE(),3)*0.9 THEN SELL(); X:=TRADEPROFIT();",
       FORMULA_TYPE_TRADE},
      // Indicators with parameters given by the caller.
      {"macd_params", u"INPUT: SHORT(12,200,2), LONG(26,200,2), MID(9,200,2);\r\n"
                      u"DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);\r\nDEA: EMA(DIF,MID);\r\nMACD: (DIF-DEA)*2, COLORSTICK;",
       FORMULA_TYPE_INDICATOR, {5, 10, 3}},
      {"ma_params", u"INPUT: N(5,100,0), M(10,100,0); A: MA(CLOSE(),N); B: MA(OPEN(),M); X: SUM(VOL(),N)/M;",
       FORMULA_TYPE_INDICATOR, {0, 1}},
      {"screen", u"X: CROSS(MA(CLOSE(),5),MA(CLOSE(),10)) AND VOL()>MA(VOL(),5)*1.5;"},
      {"nested", u"A: MA(MA(CLOSE(),5),3) > MA(LOW(),7); B: EMA(EMA(EMA(CLOSE(),3),3),3); X: SMA(SMA(CLOSE(),5,1),5,1);"
                 u"Y: MA(CLOSE(),ABS(OPEN()-CLOSE())*10+1); Z: MA(VOL(),2.5); W: MA(CLOSE(),-3);"},
  };
}

// ---- Running

struct Prepared {
  std::string key;
  int id;
  // Empty means the formula's default parameters; RunCase then passes a null pointer.
  std::vector<double> parameters;
};

std::vector<Prepared> PrepareFormulas() {
  std::vector<Prepared> all;
  // The built-in indicators of a fresh library, as it installs them (into a library without
  // indicators).
  CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile);
  FormulaPtrVector indicators;
  // Read before the callee and the cases are added, so the list does not pick up formulas this
  // call adds later.
  CFormulaLibraryMemoryDb::Get_AllFormula_ByType(FORMULA_TYPE_INDICATOR, indicators);
  for (FormulaRecordPtr record : indicators) {
    // The prefix keeps library names from clashing with case names in the keys.
    if (record->_IsSystem) all.push_back({"builtin_" + ToUtf8(record->_Name), record->_Id, {}});
  }
  // An expectation and not an assertion, since a fatal assertion cannot be used in a function that
  // returns a value. The runs go on after a mismatch.
  EXPECT_EQ(all.size(), 35u) << "the built-in indicators";
  // Added before the cases, because the "calls" case refers to this formula by name.
  AddFormula(u"GOLDENCALLEE", u"INPUT: N(5,100,1); M: MA(CLOSE(),N); E: EMA(CLOSE(),N);");
  // The library gets a generated name while the key uses the case's own, so recorded keys do not
  // depend on the generated names.
  for (const Case& c : Cases()) all.push_back({c.name, AddFormula(NextName(), c.source, c.type), c.parameters});
  return all;
}

// The three runs of one formula over one series: in full; over all bars but the last, then
// continued by a last-bar run once the last bar is appended; and that result again after a
// tick changed the last bar.
void RunCase(const Prepared& formula, const NamedSeries& named, std::map<std::string, uint64_t>& digests) {
  const std::string key = formula.key + "/" + named.name;
  const std::vector<double>* parameters = formula.parameters.empty() ? nullptr : &formula.parameters;
  {
    // A copy for each run: the series is shared by all formulas, and trade marks are read from its
    // bars, so a run must not start from bars that another has used.
    tag_KLINE_STRUCT series = named.series;
    auto result = RunFormula(formula.id, named.type, series, parameters);
    // Leaves RunCase only. The other formulas still run, and this one's absent digests are
    // reported by ExpectGolden.
    ASSERT_NE(result, nullptr) << key;
    digests[key + "/full"] = DigestOf(*result, series);
  }
  tag_KLINE_STRUCT series = named.series;
  const tag_KLINE_STRUCT::KLBaseType last = series.m_BaseVector.back();
  // The order matters: the full run must see the series without its last bar, and the bar has to
  // be back before the last-bar run that continues the result.
  series.m_BaseVector.pop_back();
  auto result = RunFormula(formula.id, named.type, series, parameters);
  series.m_BaseVector.push_back(last);
  RunFormulaLastBar(named.type, series, result, formula.id);
  digests[key + "/append"] = DigestOf(*result, series);
  // The bar count stays as it is, so the last bar is worked out a second time. High and low are
  // not moved, so the close may pass the high; the room added in WithSurroundings keeps it within
  // the price range.
  series.m_BaseVector.back().m_fClose += 0.07f;
  series.m_BaseVector.back().m_fVolume += 300.0f;
  RunFormulaLastBar(named.type, series, result, formula.id);
  digests[key + "/tick"] = DigestOf(*result, series);
}

std::map<std::string, uint64_t> RunAll() {
  std::map<std::string, uint64_t> digests;
  const std::vector<Prepared> formulas = PrepareFormulas();
  const std::vector<NamedSeries> series = AllSeries();
  for (const Prepared& formula : formulas) {
    // Three digests for each pair, so with six series a new formula adds 18 lines to the recorded
    // file.
    for (const NamedSeries& named : series) RunCase(formula, named, digests);
  }
  return digests;
}

std::string GoldenPath() { return std::string(VT_FORMULA_VALUES_DIR) + "/FormulaValues.golden"; }

std::map<std::string, uint64_t> ReadGolden() {
  // A file that is absent or cannot be opened gives an empty map, which ExpectGolden turns into a
  // failure.
  std::map<std::string, uint64_t> golden;
  std::ifstream in(GoldenPath());
  // Reading splits at white space, so keys must hold none, and the value must be hexadecimal or
  // the conversion throws.
  std::string key, value;
  while (in >> key >> value) golden[key] = std::stoull(value, nullptr, 16);
  return golden;
}

void WriteGolden(const std::map<std::string, uint64_t>& digests) {
  // The old content is dropped as a whole, so runs that no longer exist vanish. The map is sorted
  // by key, which keeps unchanged lines in the same order from one recording to the next.
  std::ofstream out(GoldenPath(), std::ios::trunc);
  for (const auto& [key, value] : digests) {
    // Sixteen digits, padded with zeros, and the terminating zero.
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(value));
    out << key << " " << hex << "\n";
  }
}

void ExpectGolden(const std::map<std::string, uint64_t>& digests, const char* how) {
  const std::map<std::string, uint64_t> golden = ReadGolden();
  ASSERT_FALSE(golden.empty()) << "no recorded values in " << GoldenPath();
  int differing = 0;
  // Goes through the recorded keys, so a formula or series that has vanished is named here. Runs
  // that were added show up in the size check at the end.
  for (const auto& [key, value] : golden) {
    const auto it = digests.find(key);
    if (it == digests.end()) {
      ADD_FAILURE() << how << ": no run for " << key;
    } else if (it->second != value && ++differing <= 40) {
      ADD_FAILURE() << how << ": " << key << " differs from the recorded values";
    }
  }
  // The count goes on past the 40 differences that are named, so this line reports the full
  // number.
  EXPECT_EQ(differing, 0) << how;
  EXPECT_EQ(digests.size(), golden.size()) << how << ": runs the file does not hold";
}

TEST(FormulaValues, StayWhatTheyWereBitForBit) {
  const std::map<std::string, uint64_t> digests = RunAll();
  // Only the presence of the variable counts, so even a value of 0 records. The file is written
  // and the comparison skipped, as it would compare the digests with themselves.
  if (std::getenv("VT_RECORD_FORMULA_VALUES") != nullptr) {
    WriteGolden(digests);
    GTEST_SKIP() << "recorded " << digests.size() << " digests in " << GoldenPath();
  }
  ExpectGolden(digests, "runs as configured");
}

TEST(FormulaValues, BarByBarRunsGiveTheSame) {
  formula_detail::SetColumnRuns(false);
  const std::map<std::string, uint64_t> digests = RunAll();
  // Switched back before the skip or the comparison can leave the test, so that later tests run
  // with column runs on again.
  formula_detail::SetColumnRuns(true);
  // Recording is left to the test above, so the file holds values from the runs as configured, and
  // this one has to match them without column runs.
  if (std::getenv("VT_RECORD_FORMULA_VALUES") != nullptr) GTEST_SKIP();
  ExpectGolden(digests, "bar by bar");
}

}  // namespace
