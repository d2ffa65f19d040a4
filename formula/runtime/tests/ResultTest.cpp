// The data side of formula results: sizes and defaults, the runner a line gets for each
// style, replacement in a place, extremes of a window, emptying and copying, and reference
// records reused from ended results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <thread>
#include <typeinfo>

#include "formula/compiler/AsmOpType.h"
#include "formula/compiler/Reckoner.h"
#include "formula/runtime/FormulaProgram.h"
#include "formula/runtime/FormulaResult.h"
#include "formula/runtime/tests/RuntimeTestSupport.h"

using namespace runtime_test;

namespace {

void Size(CFormulaResult& r, int lines, int periods, std::vector<double, SafeAllocator<double>> axis = {}) {
  r.InitializeForAllPeriod(KLINE_TYPE_DAY, periods, lines, 0, periods, 0, 0, 0, axis, {});
}

void Output(CFormulaResult& r, int line, int period, double value, int style = 1) {
  const int32_t words[6] = {0xFF, style, 1, 0, 2, 0};
  r.MakeOutputRunner(line, period, words, value, nullptr);
}

TEST(Result, NewResult) {
  CFormulaResult r;
  EXPECT_EQ(r.GetFormulaID(), -1);
  EXPECT_EQ(r.GetOutputLineCount(), 0);
  EXPECT_EQ(r.GetPeriodCount(), 0);
  EXPECT_EQ(r.GetMaxValue(), -DBL_MAX);
  EXPECT_EQ(r.GetMinValue(), DBL_MAX);
  EXPECT_FALSE(r.GetMinMaxValid());
  EXPECT_EQ(r.GetNowExplainFontName(), CXStringT(u"宋体"));
  EXPECT_EQ(r.GetNowExplainFontSize(), CSize(8, 16));
  EXPECT_EQ(r.GetFormulaNamePointer(), nullptr);
}

TEST(Result, RunnerOfEachStyle) {
  const struct {
    int style;
    const std::type_info& type;
    bool visible;
  } styles[] = {
      {0, typeid(CDirectLineRunner), false},     {1, typeid(CDirectLineRunner), true},
      {2, typeid(CDirectCrossDotRunner), true},  {3, typeid(CDirectCycleDotRunner), true},
      {4, typeid(CDirectPointDotRunner), true},  {5, typeid(CDirectColorStickRunner), true},
      {6, typeid(CDirectLineStickRunner), true}, {7, typeid(CDirectColorStickRunner), true},
      {8, typeid(CDirectVolStickRunner), true},  {9, typeid(CDirectColor3DRunner), true},
      {10, typeid(CDirectStick3DRunner), true},  {11, typeid(CDirectLineRunner), true},
  };
  for (const auto& s : styles) {
    CFormulaResult r;
    Size(r, 1, 1);
    Output(r, 0, 0, 4.5, s.style);
    const CRunnerBase* runner = r.GetPeriodResult(0, 0);
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(typeid(*runner), s.type) << s.style;
    EXPECT_EQ(runner->IsVisible(), s.visible) << s.style;
    EXPECT_TRUE(runner->IsOutputLine());
    EXPECT_EQ(runner->GetValue(), 4.5);
    EXPECT_EQ(r.GetLineResult(0).Style, s.style);
  }
}

// A line keeps values and makes runners when asked: a period drawn in another style than
// the line's keeps its own, a value changed after its runner was made gets a new one, and
// an emptied line takes the style of its next value.
TEST(Result, ValueRunnersFollowTheirPeriodsStyleAndValue) {
  CFormulaResult r;
  Size(r, 1, 600);
  for (int p = 0; p < 600; ++p) Output(r, 0, p, p, p == 300 ? 3 : 1);
  const CRunnerBase* plain = r.GetPeriodResult(0, 299);
  const CRunnerBase* other = r.GetPeriodResult(0, 300);
  EXPECT_EQ(typeid(*plain), typeid(CDirectLineRunner));
  EXPECT_EQ(typeid(*other), typeid(CDirectCycleDotRunner));
  EXPECT_EQ(r.GetPeriodResult(0, 599)->GetValue(), 599);
  Output(r, 0, 599, -1.5);
  EXPECT_EQ(r.GetPeriodResult(0, 599)->GetValue(), -1.5);
  double value = 0;
  EXPECT_TRUE(r.GetLineResult(0).Runners.getValue(300, value));
  EXPECT_EQ(value, 300);
  r.GetLineResult(0).Runners.reset(5);
  EXPECT_EQ(r.GetPeriodResult(0, 5), nullptr);
  EXPECT_FALSE(r.GetLineResult(0).Runners.getValue(5, value));
  EXPECT_EQ(r.GetPeriodResult(0, 600), nullptr);

  r.GetLineResult(0).Runners.clear();
  r.GetLineResult(0).Runners.resize(2);
  Output(r, 0, 1, 7, 8);
  const CRunnerBase* stick = r.GetPeriodResult(0, 1);
  EXPECT_EQ(typeid(*stick), typeid(CDirectVolStickRunner));
  EXPECT_EQ(r.GetPeriodResult(0, 0), nullptr);
}

TEST(Result, LaterRunnerOfAPlaceWins) {
  CFormulaResult r;
  Size(r, 1, 2);
  r.Add_DrawIcon_Action(0, 1, 5.0, 1, 0);
  r.Add_DrawIcon_Action(0, 1, 6.0, 2, 0);
  auto icon = dynamic_cast<CDrawIconRunner*>(r.GetPeriodResult(0, 1));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetIcon(), 2);
  EXPECT_EQ(r.GetPeriodResult(0, 0), nullptr);
}

struct Window {
  const char* what;
  std::vector<double> values;
  std::vector<double, SafeAllocator<double>> axis;
  double max, min;
  bool valid;
};

TEST(Result, ExtremesOfAWindow) {
  const Window windows[] = {
      {"no runner: an empty range at 0, widened by 1", {}, {}, 1.0, -1.0, false},
      {"equal extremes widen by 7%", {10, 10}, {}, 10.7, 9.3, true},
      {"negative equal extremes keep the maximum on top", {-5}, {}, -4.65, -5.35, true},
      {"all zero widens by 1", {0, 0, 0}, {}, 1.0, -1.0, true},
      {"values that are not finite occupy nothing", {NAN, 4, INFINITY, 6}, {}, 6, 4, true},
      {"axis lines bound a wide window", {-20, 50, 130}, {0, 50, 100}, 100, 0, true},
      {"axis lines leave a narrow window", {30, 70}, {0, 50, 100}, 70, 30, true},
  };
  for (const Window& w : windows) {
    CFormulaResult r;
    Size(r, 1, 4, w.axis);
    for (size_t i = 0; i < w.values.size(); ++i) Output(r, 0, static_cast<int>(i), w.values[i]);
    r.CalcMaxMinPrice(0, 4);
    EXPECT_NEAR(r.GetMaxValue(), w.max, 1e-9) << w.what;
    EXPECT_NEAR(r.GetMinValue(), w.min, 1e-9) << w.what;
    EXPECT_EQ(r.GetMinMaxValid(), w.valid) << w.what;
  }
}

// A range widened only because its values were all equal (the first minute of a new day)
// gives way to the first spread of values the real-time updates bring; it never sticks.
TEST(Result, AWidenedFlatRangeGivesWayToTheValuesThatFollow) {
  struct Case {
    const char* what;
    std::vector<double> first;  // period 0 (empty: no value)
    std::vector<double> later;  // periods 1.., each added by an update
    double max, min;
  };
  const Case cases[] = {
      {"zero, then small values", {0}, {0.003, 0.001}, 0.003, 0},
      {"equal values stay widened", {10}, {10, 10}, 10.7, 9.3},
      {"a value, then a spread", {10}, {10, 10.2}, 10.2, 10},
      {"no value, then one", {}, {5}, 5.35, 4.65},
      {"a real range only widens", {1, 3}, {2}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFormulaResult r;
    Size(r, 1, 8);
    int period = 0;
    for (double v : c.first) Output(r, 0, period++, v);
    r.CalcMaxMinPrice(0, std::max(period, 1));
    if (period == 0) period = 1;
    for (double v : c.later) {
      Output(r, 0, period, v);
      r.UpdateMaxMinPrice(period, period + 1);
      ++period;
    }
    EXPECT_NEAR(r.GetMaxValue(), c.max, 1e-9);
    EXPECT_NEAR(r.GetMinValue(), c.min, 1e-9);
    EXPECT_TRUE(r.GetMinMaxValid());
  }
}

TEST(Result, HiddenLinesAndDrawingRunnersInTheExtremes) {
  CFormulaResult r;
  Size(r, 2, 3);
  Output(r, 0, 0, 1000, 0);                            // NODRAW: found, but adds no value
  r.Add_StickLine_Action(1, 1, 2.0, 8.0, 1, 0, 0, 1);  // its prices count
  r.Add_DrawTextAbs_Action(1, 2, 5, 5, u"t", 0);       // no scale
  r.CalcMaxMinPrice(0, 3);
  EXPECT_TRUE(r.GetMinMaxValid());
  EXPECT_EQ(r.GetMaxValue(), 8.0);
  EXPECT_EQ(r.GetMinValue(), 2.0);
  CFormulaResult hidden;
  Size(hidden, 1, 1);
  Output(hidden, 0, 0, 1000, 0);
  EXPECT_TRUE(hidden.UpdateMaxMinPrice(0, 1));
  EXPECT_EQ(hidden.GetMaxValue(), -DBL_MAX);
  // A window of NODRAW lines alone is found but places nothing: a range around 0 that a
  // pane can scale by, not the float extremes.
  hidden.CalcMaxMinPrice(0, 1);
  EXPECT_TRUE(hidden.GetMinMaxValid());
  EXPECT_EQ(hidden.GetMaxValue(), 1.0);
  EXPECT_EQ(hidden.GetMinValue(), -1.0);
}

TEST(Result, EmptyingKeepsExplainPlacesAndLines) {
  CFormulaResult r;
  Size(r, 1, 3);
  CXStringT text = u"x";
  r.Add_ExplainText_Action(1, text, u"宋体", CSize(8, 16), false, false, 0, 0);
  EXPECT_TRUE(text.empty());  // taken over
  Output(r, 0, 0, 1);
  r.GetNowExplainFontName() = u"黑体";
  r.EmptyResult();
  EXPECT_EQ(r.GetExplainOutputCount(), 3);
  ASSERT_NE(r.GetPeriodExplainContainer(1), nullptr);
  EXPECT_TRUE(r.GetPeriodExplainContainer(1)->empty());
  EXPECT_EQ(r.GetPeriodExplainContainer(0), nullptr);
  EXPECT_EQ(r.GetOutputLineCount(), 1);
  EXPECT_EQ(r.GetPeriodCount(), 0);
  EXPECT_EQ(r.GetNowExplainFontName(), CXStringT(u"宋体"));
}

TEST(Result, CopiesDuplicateRunnersAndShareExplainTexts) {
  CFormulaResult r;
  Size(r, 1, 400);  // more places than one chunk of a line
  for (int p = 0; p < 400; ++p) Output(r, 0, p, p);
  r.Add_DrawText_Action(0, 7, 3.0, u"long enough not to sit in the place itself", 0, 0);
  r.Add_DrawLine_Action(1, 2.0, 5, 6.0, 0, 1, 0);
  CXStringT text = u"e";
  r.Add_ExplainText_Action(2, text, u"宋体", CSize(8, 16), false, false, 0, 0);
  r.SetFormulaName(u"NAME");
  CFormulaResult copy(r);
  ASSERT_EQ(copy.GetPeriodCount(), 400);
  EXPECT_NE(copy.GetPeriodResult(0, 399), r.GetPeriodResult(0, 399));
  EXPECT_EQ(copy.GetPeriodResult(0, 399)->GetValue(), 399);
  EXPECT_EQ(dynamic_cast<CDrawTextRunner*>(copy.GetPeriodResult(0, 7))->GetText(),
            CXStringT(u"long enough not to sit in the place itself"));
  EXPECT_EQ(copy.GetDrawLineList().size(), 1u);
  EXPECT_EQ(copy.GetPeriodExplainContainer(2), r.GetPeriodExplainContainer(2));
  EXPECT_EQ(*copy.GetFormulaNamePointer(), CXStringT(u"NAME"));
  r.EmptyResult();
  EXPECT_EQ(copy.GetPeriodResult(0, 5)->GetValue(), 5);
}

TEST(Result, RiseDecisionByStyle) {
  tag_KLINE_STRUCT series = MakeSeries({{10, 11, 9, 10.5}, {10, 11, 9, 9.5}});
  CFormulaResult r;
  Size(r, 3, 2);
  Output(r, 0, 0, 1, 7);
  Output(r, 0, 1, -1, 7);
  Output(r, 1, 0, 1, 8);
  Output(r, 1, 1, 1, 8);
  Output(r, 2, 0, 1, 1);
  EXPECT_TRUE(r.GetIsUp(0, 0, series));
  EXPECT_FALSE(r.GetIsUp(0, 1, series));
  EXPECT_TRUE(r.GetIsUp(1, 0, series));
  EXPECT_FALSE(r.GetIsUp(1, 1, series));
  EXPECT_FALSE(r.GetIsUp(2, 0, series));
}

// Every registered built-in has a handler that takes the registered arguments and leaves a
// value exactly when the registry says it returns one.
// A container made after others ended on its thread takes their memory, never their
// records: every record starts zero and not valid, at the sizes asked for. The same on a
// thread that ends with memory in its pool.
TEST(Result, ReferenceRecordsOfEndedResultsStartEmpty) {
  auto check = [] {
    for (const int bars : {300, 50, 1000}) {
      {
        CReferenceVarContainer used;
        used.Resize(3, 1, 400);
        for (size_t site = 0; site < 3; ++site) {
          for (tag_REFERENCE_VAR_STRUCT& record : used.Records(site)) {
            record = {1.5, 2.5, 3.5, 4.5, true, true, true, true};
          }
        }
      }
      CReferenceVarContainer fresh;
      fresh.Resize(4, 0, bars);
      ASSERT_EQ(fresh.SiteCount(), 4u);
      for (size_t site = 0; site < 4; ++site) {
        const REFERENCE_RECORDS& records = fresh.Records(site);
        ASSERT_EQ(records.size(), static_cast<size_t>(bars));
        for (const tag_REFERENCE_VAR_STRUCT& record : records) {
          EXPECT_EQ(record.Argument, 0.0);
          EXPECT_EQ(record.Result, 0.0);
          EXPECT_EQ(record.PeriodCount, 0.0);
          EXPECT_EQ(record.SecondResult, 0.0);
          EXPECT_FALSE(record.ArgumentValid || record.ResultValid || record.PeriodCountValid ||
                       record.SecondResultValid);
        }
      }
    }
  };
  check();
  std::thread other(check);
  other.join();
}

TEST(Result, EveryRegisteredBuiltinHasAHandler) {
  API_RECORD_LIST all;
  CReckoner::GetSystemApiInfo().GetAllFunction(all);
  ASSERT_EQ(all.size(), 165u);
  for (const APITYPE* api : all) {
    const tag_BUILTIN_INFO* info = FindBuiltin(api->GetOpFunction());
    ASSERT_NE(info, nullptr) << ToUtf8(api->GetFunctionName());
    EXPECT_TRUE(info->Handler != nullptr || (info->Flags & BUILTIN_BARFIELD)) << ToUtf8(api->GetFunctionName());
    const bool value = api->GetRetType() != DATATYPE_NONE;
    EXPECT_EQ((info->Flags & BUILTIN_VALUE) != 0, value) << ToUtf8(api->GetFunctionName());
    EXPECT_EQ((info->Flags & BUILTIN_REFERENCE) != 0, api->IsReference()) << ToUtf8(api->GetFunctionName());
    EXPECT_EQ((info->Flags & BUILTIN_DRAWLINE) != 0, api->IsDrawLine()) << ToUtf8(api->GetFunctionName());
    if (api->GetOpFunction() == API_HXTJDATA) continue;  // its name is not evaluated
    EXPECT_EQ(info->Arguments, static_cast<int>(api->GetParameterVector().size())) << ToUtf8(api->GetFunctionName());
  }
  EXPECT_EQ(AllBuiltins().size(), 162u);
}

}  // namespace
