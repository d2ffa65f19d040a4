// The run entries: a last-bar run gives what a full run gives, called formulas give what a
// direct run gives, and the errors that end a run are stored in its result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <typeinfo>

#include "formula/compiler/CalledFormulaLibrary.h"
#include "formula/runtime/BarMarks.h"
#include "formula/runtime/ColumnRun.h"
#include "formula/runtime/tests/RuntimeTestSupport.h"
#include "store/stat/HXTJMemoryDb.h"

using namespace runtime_test;

namespace {


// Everything a result shows, as text, bar by bar.
std::string Describe(const CFormulaResult& r, const tag_KLINE_STRUCT& series) {
  std::string out = r.GetHasError() ? "error " + ToUtf8(r.GetErrorText()) + "\n" : "";
  for (int line = 0; line < r.GetOutputLineCount(); ++line) {
    const ResultRecordType& record = r.GetLineResult(line);
    out += "line " + ToUtf8(record.Name) + " style " + std::to_string(record.Style) + ":";
    for (size_t p = 0; p < record.Runners.size(); ++p) {
      const CRunnerBase* runner = record.Runners.get(p);
      char value[64];
      std::snprintf(value, sizeof(value), " %.9g", runner != nullptr ? runner->GetValue() : 0.0);
      out += runner == nullptr ? std::string(" -") : std::string(" ") + typeid(*runner).name() + value;
    }
    out += "\n";
  }
  CFormulaResult& mutableResult = const_cast<CFormulaResult&>(r);
  for (const CDrawLineRunner* line : mutableResult.GetDrawLineList()) {
    out += "drawline " + std::to_string(line->GetBar1()) + "-" + std::to_string(line->GetBar2()) + "\n";
  }
  for (int p = 0; p < r.GetExplainOutputCount(); ++p) {
    auto texts = r.GetPeriodExplainContainer(p);
    if (texts == nullptr) continue;
    for (const CExplainRunnerBase* runner : *texts) {
      auto text = dynamic_cast<const CExplainTextRunner*>(runner);
      out += "explain " + std::to_string(p) + " " + ToUtf8(text->GetText()) + " " + ToUtf8(text->GetFontName()) + "\n";
    }
    if (!mutableResult.GetDrawFlagHtmlText(p).empty()) {
      out += "flag " + std::to_string(p) + " " + ToUtf8(mutableResult.GetDrawFlagHtmlText(p)) + "\n";
    }
  }
  out += "marks";
  for (const auto& bar : series.m_BaseVector) out += " " + std::to_string(GetBarTradeMark(bar));
  return out;
}

std::vector<BarData> Bars(int n, unsigned seed) {
  std::vector<BarData> rows;
  unsigned x = seed;
  double price = 10;
  for (int i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    price = std::max(5.0, price + (int((x >> 16) % 61) - 30) / 100.0);
    const double spread = 0.05 + (x >> 8) % 20 / 100.0;
    rows.push_back({price - spread / 2, price + spread, price - spread, price, 1000.0 + (x >> 4) % 3000});
  }
  return rows;
}

tag_KLINE_STRUCT ChipReady(tag_KLINE_STRUCT series) {
  series.CalcPriceRange();
  series.m_fCapital = 200000;
  series.m_fGridScale = 100;
  series.m_nGridCount = static_cast<int32_t>((series.m_fMaxPrice - series.m_fMinPrice) * 100) + 1;
  return series;
}

struct Formula {
  const char* what;
  std::u16string source;
  FORMULA_TYPE type = FORMULA_TYPE_INDICATOR;
};

std::vector<Formula> Formulas() {
  return {
      {"MACD", u"DIF: EMA(CLOSE(),12)-EMA(CLOSE(),26); DEA: EMA(DIF,9); MACD: (DIF-DEA)*2, COLORSTICK;"},
      {"KDJ", u"RSV:=(CLOSE()-LLV(LOW(),9))/(HHV(HIGH(),9)-LLV(LOW(),9))*100; K: SMA(RSV,3,1); D: SMA(K,3,1);"},
      {"history", u"A: LLVBARS(LOW(),5)+HHVBARS(HIGH(),0); B: BARSLAST(CLOSE()>OPEN()); C: COUNT(CLOSE()>10,0);"},
      {"zigzag", u"Z: ZIG(3,2); P: PEAKBARS(3,2,1);"},
      {"sar", u"S: SAR(4,2,20);"},
      {"chips", u"C: COST(50); W: WINNER(CLOSE());"},
      {"backset", u"B: BACKSET(CLOSE()>REF(CLOSE(),1),3); F: FILTER(CLOSE()>OPEN(),2);"},
      {"lines",
       u"DRAWLINE(CLOSE()>OPEN(),LOW(),CLOSE()<OPEN(),HIGH(),0); V: DRAWLINEVAL(CLOSE()>OPEN(),LOW(),"
       u"CLOSE()<OPEN(),HIGH());"},
      {"drawing",
       u"DRAWTEXT(CLOSE()>OPEN(),HIGH(),'B'); DRAWBAND(OPEN(),255,CLOSE(),65280); "
       u"DRAWFLAGHTMLTEXT(CLOSE()>OPEN(),'up');"},
      {"explain",
       u"IF CLOSE()>OPEN() THEN SETEXPLAINFONT('黑体'); ELSE SETEXPLAINFONT('楷体'); "
       u"EXPLAINTEXT(NUMTOSTR(CLOSE(),2)); X: 1;"},
      {"signals", u"IF CLOSE()>OPEN() THEN SINGALSET(0,CLOSE()); S: SINGALGET(0); P: SINGALPOS(0);"},
      {"calls", u"A: LASTBARMA.MA1(4); B: LASTBARMA.MA1;"},
      {"chips in a call", u"A: LASTBARCHIPS.C + LASTBARMA.MA1(3); B: IF(CLOSE()>OPEN(),LASTBARCHIPS.W,0);"},
      {"periods and dates", u"P: CLOSE_P(7); D: DATE(); E: IF(DATE()>1000000,CLOSE(),OPEN());"},
      {"trading", u"IF CLOSE()>REF(CLOSE(),1) THEN BUY(); IF CLOSE()<REF(CLOSE(),1) THEN SELL();", FORMULA_TYPE_TRADE},
  };
}

class LastBar : public ::testing::Test {
 protected:
  void SetUp() override {
    AddFormula(u"LASTBARMA", u"INPUT: N(5,100,1); MA1: MA(CLOSE(),N);");
    AddFormula(u"LASTBARCHIPS", u"C: COST(50); W: WINNER(CLOSE());");
  }
};

// The newest bar appended, then changed twice by ticks, then another bar appended: each
// last-bar run gives what a full run over the same bars gives.
TEST_F(LastBar, EqualsFullRun) {
  for (const Formula& f : Formulas()) {
    const int id = AddFormula(NextName(), f.source, f.type);
    const std::vector<BarData> all = Bars(40, 11);
    tag_KLINE_STRUCT series = ChipReady(MakeSeries(std::vector<BarData>(all.begin(), all.begin() + 37)));
    auto result = RunFormula(id, KLINE_TYPE_DAY, series);
    ASSERT_FALSE(result->GetHasError()) << f.what << ": " << ErrorOf(*result);
    const auto step = [&](const char* how, const std::function<void()>& change) {
      change();
      RunFormulaLastBar(KLINE_TYPE_DAY, series, result, id);
      tag_KLINE_STRUCT fresh = series;
      auto full = RunFormula(id, KLINE_TYPE_DAY, fresh);
      EXPECT_EQ(Describe(*result, series), Describe(*full, fresh)) << f.what << " after " << how;
    };
    step("an appended bar", [&] { series.m_BaseVector.push_back(MakeSeries({all[37]}).m_BaseVector[0]); });
    step("a tick", [&] { series.m_BaseVector.back().m_fClose += 0.21f; });
    step("another tick", [&] { series.m_BaseVector.back().m_fClose -= 0.35f; });
    step("a second bar", [&] {
      auto bar = MakeSeries({all[38]}).m_BaseVector[0];
      bar.m_Time = CAdvDateTime(series.m_BaseVector.back().m_Time.GetTime() + 86400);
      series.m_BaseVector.push_back(bar);
    });
  }
}

TEST_F(LastBar, KeepsTheParametersOfTheRun) {
  const int id = AddFormula(NextName(), u"INPUT: N(5,100,1); M: MA(CLOSE(),N);");
  const std::vector<BarData> all = Bars(20, 3);
  tag_KLINE_STRUCT series = MakeSeries(std::vector<BarData>(all.begin(), all.begin() + 19));
  const std::vector<double> parameters = {3};
  auto result = RunFormula(id, KLINE_TYPE_DAY, series, &parameters);
  series.m_BaseVector.push_back(MakeSeries({all[19]}).m_BaseVector[0]);
  RunFormulaLastBar(KLINE_TYPE_DAY, series, result, id);
  auto full = RunFormula(id, KLINE_TYPE_DAY, series, &parameters);
  EXPECT_TRUE(SameValues(NamedValues(*result, u"M"), NamedValues(*full, u"M")));
}

TEST_F(LastBar, FollowsAFormulaChangedMeanwhile) {
  const std::u16string name = NextName();
  const int id = AddFormula(name, u"M: MA(CLOSE(),3);");
  tag_KLINE_STRUCT series = MakeSeries(Bars(10, 5));
  auto result = RunFormula(id, KLINE_TYPE_DAY, series);
  // The library record is replaced: the result must not run the old code from its last bar.
  tag_STOCK_FORMULALIBRARY_STRUCT record = *CFormulaLibraryMemoryDb::GetRecordByID(id);
  record._Machine = Compile(u"M: MA(CLOSE(),4); N: 1;");
  CFormulaLibraryMemoryDb::Delete(id);
  CFormulaLibraryMemoryDb::AddRecord(record);
  RunFormulaLastBar(KLINE_TYPE_DAY, series, result, id);
  auto full = RunFormula(id, KLINE_TYPE_DAY, series);
  EXPECT_EQ(Describe(*result, series), Describe(*full, series));
}

// A last-bar run keeps its called formulas' runs, but not past a change of the called
// formula in the library.
TEST_F(LastBar, FollowsACalledFormulaChangedMeanwhile) {
  const int callee = AddFormula(u"LASTBARCALLEE", u"M: MA(CLOSE(),3);");
  const int id = AddFormula(NextName(), u"X: LASTBARCALLEE.M;");
  tag_KLINE_STRUCT series = MakeSeries(Bars(10, 7));
  auto result = RunFormula(id, KLINE_TYPE_DAY, series);
  tag_STOCK_FORMULALIBRARY_STRUCT record = *CFormulaLibraryMemoryDb::GetRecordByID(callee);
  record._Machine = Compile(u"M: MA(CLOSE(),2);");
  CFormulaLibraryMemoryDb::Delete(callee);
  CFormulaLibraryMemoryDb::AddRecord(record);
  series.m_BaseVector.back().m_fClose += 0.5f;
  RunFormulaLastBar(KLINE_TYPE_DAY, series, result, id);
  auto full = RunFormula(id, KLINE_TYPE_DAY, series);
  EXPECT_EQ(Describe(*result, series), Describe(*full, series));
}

// ---- Called formulas
// ---- Called formulas

class Calls : public ::testing::Test {
 protected:
  void SetUp() override {
    m_callee = AddFormula(u"CALLEDMA", u"INPUT: N(5,100,1); MA1: MA(CLOSE(),N); HALF: IF(CLOSE()>10.3,MA1/2,NULL());");
  }
  int m_callee = 0;
};

TEST_F(Calls, GiveWhatADirectRunGives) {
  tag_KLINE_STRUCT series = MakeSeries(Bars(30, 7));
  auto caller = RunSource(u"A: CALLEDMA.MA1(10); B: CALLEDMA.MA1; C: calledma.half(3);", series);
  ASSERT_FALSE(caller->GetHasError()) << ErrorOf(*caller);
  const std::vector<double> ten = {10};
  const std::vector<double> three = {3};
  auto direct10 = RunFormula(m_callee, KLINE_TYPE_DAY, series, &ten);
  auto direct5 = RunFormula(m_callee, KLINE_TYPE_DAY, series);
  auto direct3 = RunFormula(m_callee, KLINE_TYPE_DAY, series, &three);
  EXPECT_TRUE(SameValues(NamedValues(*caller, u"A"), NamedValues(*direct10, u"MA1")));
  EXPECT_TRUE(SameValues(NamedValues(*caller, u"B"), NamedValues(*direct5, u"MA1")));
  // A called line that is not valid at a bar gives no value at that bar only.
  EXPECT_TRUE(SameValues(NamedValues(*caller, u"C"), NamedValues(*direct3, u"HALF")));
  const Values b = NamedValues(*caller, u"B");
  EXPECT_FALSE(b[3].has_value());
  EXPECT_TRUE(b[4].has_value());
}

TEST_F(Calls, NestedCallsGiveWhatADirectRunGives) {
  const int middle = AddFormula(u"CALLSTWICE", u"S: CALLEDMA.MA1(4)*2; T: ISLASTBAR();");
  tag_KLINE_STRUCT series = MakeSeries(Bars(25, 9));
  auto caller = RunSource(u"X: CALLSTWICE.S+1; Y: CALLSTWICE.T;", series);
  auto direct = RunFormula(middle, KLINE_TYPE_DAY, series);
  ASSERT_FALSE(caller->GetHasError()) << ErrorOf(*caller);
  Values expected;
  for (const Value& v : NamedValues(*direct, u"S")) expected.push_back(v ? Value(*v + 1) : none);
  EXPECT_TRUE(SameValues(NamedValues(*caller, u"X"), expected));
  EXPECT_TRUE(SameValues(NamedValues(*caller, u"Y"), NamedValues(*direct, u"T")));
}

TEST_F(Calls, RefusedCallsEndTheRun) {
  // A condition formula may not be called; a deleted formula is missing; a cycle of calls
  // and the future functions inside a called formula are refused.
  AddFormula(u"CONDITION", u"S: CLOSE()>1;", FORMULA_TYPE_CONDITION);
  const int deleted = AddFormula(u"GONE", u"G: 1;");
  const int backset = AddFormula(u"BACKSETTER", u"B: BACKSET(CLOSE()>1,2);");
  (void)backset;
  const int first = AddFormula(u"CYCLEA", u"A: 1;");
  const int second = AddFormula(u"CYCLEB", u"B: CYCLEA.A;");
  {
    tag_STOCK_FORMULALIBRARY_STRUCT record = *CFormulaLibraryMemoryDb::GetRecordByID(first);
    record._Machine = Compile(u"A: CYCLEB.B;", FORMULA_TYPE_INDICATOR, u"CYCLEA");
    CFormulaLibraryMemoryDb::Delete(first);
    CFormulaLibraryMemoryDb::AddRecord(record);
  }
  const int callsGone = AddFormula(NextName(), u"X: GONE.G;");
  CFormulaLibraryMemoryDb::Delete(deleted);

  const struct {
    int id;
    const char* message;
  } cases[] = {
      {AddFormula(NextName(), u"X: CONDITION.S;"), "公式<CONDITION>不属于技术指标分析类型，不允许被调用！"},
      {callsGone, "引用的公式<GONE>不存在，可能已经被删除"},
      {second, "运行时错误：公式<CYCLEB>被循环调用，拒绝运行！"},
      {AddFormula(NextName(), u"X: BACKSETTER.B;"),
       "运行时错误：被调用的公式里不能含有BACKSET()函数，可能会产生不正确的结果，拒绝运行！"},
  };
  for (const auto& c : cases) {
    tag_KLINE_STRUCT series = CloseSeries({1, 2, 3});
    auto result = RunFormula(c.id, KLINE_TYPE_DAY, series);
    ASSERT_TRUE(result);
    EXPECT_EQ(ErrorOf(*result), c.message);
  }
}

// ---- The entries themselves

TEST(RunEntries, PeriodsTheFormulaAllows) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = CFormulaLibraryMemoryDb::NewID();
  record._Name = u"DAYWEEK";
  record._IsDirectory = false;
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  record._Machine = Compile(u"M: CLOSE();");
  std::fill(std::begin(record._PeriodEnabled), std::end(record._PeriodEnabled), false);
  record._PeriodEnabled[KLINE_TYPE_DAY] = record._PeriodEnabled[KLINE_TYPE_WEEK] = true;
  CFormulaLibraryMemoryDb::AddRecord(record);
  tag_KLINE_STRUCT series = CloseSeries({1, 2});
  EXPECT_EQ(ErrorOf(*RunFormula(record._Id, KLINE_TYPE_MIN5, series)), "该公式只支持 <日线><周线> 周期类型");
  EXPECT_FALSE(RunFormula(record._Id, KLINE_TYPE_WEEK, series)->GetHasError());
  EXPECT_EQ(ErrorOf(*RunFormula(record._Id, KLINE_TYPE_NONE, series)), "当前的k线周期类型错误，无法运行任何公式!");

  record._Id = CFormulaLibraryMemoryDb::NewID();
  record._PeriodEnabled[KLINE_TYPE_DAY] = record._PeriodEnabled[KLINE_TYPE_WEEK] = false;
  CFormulaLibraryMemoryDb::AddRecord(record);
  EXPECT_EQ(ErrorOf(*RunFormula(record._Id, KLINE_TYPE_DAY, series)),
            "该公式被错误的设定为不支持任何周期类型，请联系该公式的作者!");
}

// The decoded program is shared while the record keeps its compiled form, and never
// outlives a form replaced in the same record (as the library replaces records in place).
TEST(RunEntries, DecodedProgramFollowsTheCompiledForm) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._IsDirectory = false;
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  record._Machine = Compile(u"M: MA(CLOSE(),3);");
  const auto first = GetFormulaProgram(record);
  EXPECT_EQ(GetFormulaProgram(record), first);
  record._Machine = Compile(u"M: MA(CLOSE(),4); N: 1;");
  const auto second = GetFormulaProgram(record);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Machine(), record._Machine);
  // The same form again is still a new value of the record.
  record = tag_STOCK_FORMULALIBRARY_STRUCT(record);
  record._Machine = Compile(u"M: MA(CLOSE(),3);");
  EXPECT_NE(GetFormulaProgram(record), second);
  EXPECT_EQ(GetFormulaProgram(record)->Machine(), first->Machine());
}

TEST(RunEntries, DirectoriesUnknownIdsAndEmptySeries) {
  tag_STOCK_FORMULALIBRARY_STRUCT directory;
  directory._Id = CFormulaLibraryMemoryDb::NewID();
  directory._Name = u"DIR";
  CFormulaLibraryMemoryDb::AddRecord(directory);
  tag_KLINE_STRUCT series = CloseSeries({1});
  EXPECT_EQ(RunFormula(directory._Id, KLINE_TYPE_DAY, series), nullptr);
  EXPECT_EQ(RunFormula(987654, KLINE_TYPE_DAY, series), nullptr);

  const int id = AddFormula(NextName(), u"M: CLOSE();");
  tag_KLINE_STRUCT empty;
  auto result = RunFormula(id, KLINE_TYPE_DAY, empty);
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->GetHasError());
  EXPECT_EQ(result->GetPeriodCount(), 0);
  EXPECT_EQ(RunFormulaLastBar(KLINE_TYPE_DAY, empty, result, id), result);
}

TEST(RunEntries, ResultOwnsItsNameAndDefaults) {
  const int id =
      AddFormula(u"OWNED", u"INPUT: SHORT(12,200,2), LONG(26,200,2); DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);");
  tag_KLINE_STRUCT series = CloseSeries({1, 2, 3});
  auto result = RunFormula(id, KLINE_TYPE_DAY, series);
  CFormulaLibraryMemoryDb::Delete(id);
  CFormulaLibraryMemoryDb::AddRecord(tag_STOCK_FORMULALIBRARY_STRUCT{});  // new records take the freed place
  ASSERT_NE(result->GetFormulaNamePointer(), nullptr);
  EXPECT_EQ(*result->GetFormulaNamePointer(), CXStringT(u"OWNED"));
  EXPECT_EQ(result->GetInitValVector(), (std::vector<double>{12, 26}));
  EXPECT_EQ(result->GetFormulaID(), id);
  // A last-bar run for an id no longer in the library leaves the result alone.
  EXPECT_EQ(RunFormulaLastBar(KLINE_TYPE_DAY, series, result, id), nullptr);
  EXPECT_EQ(result->GetPeriodCount(), 3);
}

TEST(RunEntries, CalledFormulaLibraryNames) {
  // Called names arrive stripped and upper-cased; the library keeps the author's spelling.
  const int id = AddFormula(u" MixedCase ", u"R: CLOSE();");
  const tag_STOCK_FORMULALIBRARY_STRUCT* record = CCalledFormulaLibrary::FindRecord(u"MIXEDCASE");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->_Id, id);
  EXPECT_EQ(CCalledFormulaLibrary::FindRecord(u"NOSUCH"), nullptr);
  tag_KLINE_STRUCT series = CloseSeries({4, 5});
  EXPECT_TRUE(SameValues(NamedValues(*RunSource(u"X: mixedcase.r;", series), u"X"), {4, 5}));
}

// ---- Block and column runs

// The output lines of two results, bit for bit.
void ExpectSameLines(const CFormulaResult& expected, const CFormulaResult& actual, const std::string& what) {
  ASSERT_EQ(actual.GetOutputLineCount(), expected.GetOutputLineCount()) << what;
  for (int line = 0; line < expected.GetOutputLineCount(); ++line) {
    const ResultRecordType& a = expected.GetLineResult(line);
    const ResultRecordType& b = actual.GetLineResult(line);
    EXPECT_EQ(b.Name, a.Name) << what;
    EXPECT_EQ(b.Style, a.Style) << what;
    ASSERT_EQ(b.Runners.size(), a.Runners.size()) << what;
    for (size_t p = 0; p < a.Runners.size(); ++p) {
      const CRunnerBase* x = a.Runners.get(p);
      const CRunnerBase* y = b.Runners.get(p);
      ASSERT_EQ(x == nullptr, y == nullptr) << what << " line " << line << " bar " << p;
      if (x == nullptr) continue;
      EXPECT_EQ(typeid(*y), typeid(*x)) << what << " line " << line << " bar " << p;
      const double u = x->GetValue(), v = y->GetValue();
      EXPECT_EQ(std::memcmp(&u, &v, sizeof(u)), 0) << what << " line " << line << " bar " << p << ": " << u << " " << v;
    }
  }
}

// Straight-line programs: a full run by RunFormula goes by blocks and keeps no call-site
// records; a last-bar run after it runs in full by columns, with the records. Each gives,
// bit for bit, the output lines of a run bar by bar, and the columns its records (which
// later last-bar runs continue from). Bars with NaN fields and invalid starts of averages
// test the validity rules; programs the loop must run (jumps, texts) fall back to it, and
// periods that change by bar to the columns.
TEST(ColumnRuns, GiveWhatTheLoopGives) {
  const struct {
    std::u16string source;
    bool byBlocks;
  } cases[] = {
      {u"X: CROSS(MA(CLOSE(),5),MA(CLOSE(),10)) AND VOL()>MA(VOL(),5)*1.5;", true},
      {u"INPUT: SHORT(12,200,2), LONG(26,200,2), MID(9,200,2);\r\n"
       u"DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG); DEA: EMA(DIF,MID); MACD: (DIF-DEA)*2, COLORSTICK;",
       true},
      {u"RSV:=(CLOSE()-LLV(LOW(),9))/(HHV(HIGH(),9)-LLV(LOW(),9))*100; K: SMA(RSV,3,1); D: SMA(K,3,1); J: 3*K-2*D;",
       true},
      {u"A: MA(CLOSE(),0) / (HIGH()-HIGH()); B: NOT(A>10) OR MA(CLOSE(),30)>CLOSE(); C: SUM(VOL(),3) >= 4000 AND B;",
       true},
      {u"M: MAX(ABS(OPEN()-CLOSE()),MIN(HIGH()-LOW(),0.1)); N: M <= 0.2; E: M = 0.1; F: M != 0.1; G: M < MA(M,4);",
       true},
      {u"X:=CLOSE()*2; Y: X-1; X:=X+OPEN(); Z: X+Y, NODRAW;", true},
      {u"G: CLOSE()>CLOSE(); H: CLOSE()>=CLOSE(); L: CLOSE()<CLOSE(); K: CLOSE()<=CLOSE(); P: 0.5 AND 1;", true},
      {u"X: IF(CLOSE()>OPEN(),CLOSE(),OPEN());", false},
      // Periods beyond the series, negative, fractional (kept as given), and one by bar.
      {u"A: MA(CLOSE(),100); B: MA(CLOSE(),-3); C: MA(VOL(),2.5); D: MA(CLOSE(),ABS(OPEN()-CLOSE())*10+1);", false},
      // Several averages in one expression, and one over another.
      {u"A: MA(CLOSE(),2)+MA(OPEN(),3)*MA(HIGH(),4); B: MA(MA(CLOSE(),5),3) > MA(LOW(),7);", true},
      // Averages over averages several levels deep, and references back by a value.
      {u"A: EMA(EMA(EMA(CLOSE(),3),4),5); B: SMA(A,3,1)+MEMA(A,4)+DMA(CLOSE(),0.2); C: REF(A,BARSLAST(CROSS(A,B)));",
       true},
  };
  std::vector<BarData> rows = Bars(300, 17);
  rows[3].close = std::nan("");
  rows[20].volume = std::nan("");
  rows[140].close = std::nan("");
  for (const auto& c : cases) {
    const int id = AddFormula(NextName(), c.source);
    tag_KLINE_STRUCT series = MakeSeries(rows);
    formula_detail::SetColumnRuns(false);
    auto loop = RunFormula(id, KLINE_TYPE_DAY, series);
    formula_detail::SetColumnRuns(true);
    auto blocks = RunFormula(id, KLINE_TYPE_DAY, series);
    auto columns = RunFormula(id, KLINE_TYPE_DAY, series);
    RunFormulaLastBar(KLINE_TYPE_DAY, series, columns, id);
    const std::string what = ToUtf8(CXStringT(c.source));
    ASSERT_FALSE(loop->GetHasError()) << what << ": " << ErrorOf(*loop);
    // A run by blocks keeps none of the records the loop keeps.
    const size_t sites = loop->GetReferenceVarContainer().SiteCount();
    EXPECT_EQ(blocks->GetReferenceVarContainer().SiteCount(), c.byBlocks ? 0 : sites) << what;
    ExpectSameLines(*loop, *blocks, what + " (blocks)");
    ExpectSameLines(*loop, *columns, what + " (columns)");
    const CReferenceVarContainer& a = loop->GetReferenceVarContainer();
    const CReferenceVarContainer& b = columns->GetReferenceVarContainer();
    ASSERT_EQ(b.SiteCount(), a.SiteCount()) << what;
    for (size_t site = 0; site < a.SiteCount(); ++site) {
      ASSERT_EQ(b.Records(site).size(), a.Records(site).size()) << what;
      for (size_t bar = 0; bar < a.Records(site).size(); ++bar) {
        const tag_REFERENCE_VAR_STRUCT& x = a.Records(site)[bar];
        const tag_REFERENCE_VAR_STRUCT& y = b.Records(site)[bar];
        const bool same = std::memcmp(&x.Argument, &y.Argument, sizeof(double)) == 0 &&
                          std::memcmp(&x.Result, &y.Result, sizeof(double)) == 0 &&
                          std::memcmp(&x.PeriodCount, &y.PeriodCount, sizeof(double)) == 0 &&
                          x.ArgumentValid == y.ArgumentValid && x.ResultValid == y.ResultValid &&
                          x.PeriodCountValid == y.PeriodCountValid;
        EXPECT_TRUE(same) << what << " site " << site << " bar " << bar;
      }
    }
  }
}

// The fused block forms of RSI, of REF by a BARSLAST count and of windows run in pairs
// against the loop, over series of no bar, one, two and a dozen bars and a long one, with NaN
// closes at the first bar and later: REF by counts that reach back past the start, by 0, by a
// constant offset beyond the series, of a constant and of a value that keeps its history.
TEST(ColumnRuns, FusedFormsGiveWhatTheLoopGives) {
  const std::u16string sources[] = {
      u"LC:=REF(CLOSE(),1); UP:=BARSLAST(CLOSE()>LC); DN:=BARSLAST(CLOSE()<LC);"
      u"X: REF(CLOSE(),UP)-REF(CLOSE(),DN); Y: (CLOSE()-REF(CLOSE(),10))/REF(CLOSE(),10)*100;"
      u"Z: BARSLAST(CROSS(MA(CLOSE(),5),MA(CLOSE(),10)));",
      u"LC:=REF(CLOSE(),1); RSI1: SMA(MAX(CLOSE()-LC,0),6,1)/SMA(ABS(CLOSE()-LC),6,1)*100;"
      u"RSI2: SMA(MAX(CLOSE()-LC,0),12,1)/SMA(ABS(CLOSE()-LC),12,1)*100;"
      u"RSI3: SMA(MAX(CLOSE()-LC,0),24,1)/SMA(ABS(CLOSE()-LC),24,1)*100;",
      u"A: REF(CLOSE(),0); B: REF(OPEN(),400); C: REF(5,BARSLAST(CLOSE()>OPEN())); D: REF(7,2);"
      u"E: REF(ABS(CLOSE()-OPEN()),BARSLAST(CLOSE()<OPEN())); F: MA(ABS(CLOSE()-OPEN()),3);"
      u"G: REF(HIGH(),BARSLAST(CLOSE()>OPEN())+1); H: MA(3,2); K: HHV(4,3)+SUM(2,0);",
      // Windows that run in pairs: from the bars and from kept histories, periods of 0 and
      // beyond the series, and one whose argument is made after the other ran.
      u"A: MA(CLOSE(),3)+SUM(VOL(),4); B: MA(OPEN(),2); C: SUM(CLOSE(),0)+MA(HIGH(),500);"
      u"D: MA(A,2)+SUM(B,3); E: MA(D*2,2); F: CROSS(CLOSE(),MA(CLOSE(),3)); G: CROSS(MA(OPEN(),2),A);",
  };
  for (const std::u16string& source : sources) {
    const int id = AddFormula(NextName(), source);
    for (const int bars : {0, 1, 2, 12, 300}) {
      std::vector<BarData> rows = Bars(bars, 23);
      if (bars > 0) rows[0].close = std::nan("");
      if (bars > 140) {
        rows[7].close = std::nan("");
        rows[140].close = std::nan("");
        rows[141].open = std::nan("");
      }
      tag_KLINE_STRUCT series = MakeSeries(rows);
      formula_detail::SetColumnRuns(false);
      auto loop = RunFormula(id, KLINE_TYPE_DAY, series);
      formula_detail::SetColumnRuns(true);
      auto blocks = RunFormula(id, KLINE_TYPE_DAY, series);
      const std::string what = ToUtf8(CXStringT(source)) + " over " + std::to_string(bars) + " bars";
      ASSERT_FALSE(loop->GetHasError()) << what << ": " << ErrorOf(*loop);
      EXPECT_EQ(blocks->GetReferenceVarContainer().SiteCount(), 0u) << what;
      ExpectSameLines(*loop, *blocks, what);
    }
  }
}

}  // namespace
