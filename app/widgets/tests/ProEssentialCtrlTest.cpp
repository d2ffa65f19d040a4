// The chart control wrapper: CreateChart sends the helper's data as the library's property
// sequence (checked on a recording library), replaces an earlier chart, pads short series;
// the host window fits its chart and does not erase under it; and the same chart drawn by
// Qt Charts.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QValueAxis>
#include <QLegend>
#include <QString>
#include <string>
#include <vector>

#include "app/widgets/ProEssentialCtrl.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/qt/detail/WindowInternals.h"

namespace {

using widget_test::CHostWnd;

// "ordinal:property[index][point]=value", one line per call.
std::string Describe(const CRecordingChartLibrary::Call& call) {
  std::string text = std::to_string(call.ordinal);
  // These two ordinals are compared by number alone; nothing else in the record is looked at.
  if (call.ordinal == 33 || call.ordinal == 20) return text;
  // Here the index and point fields hold the call's two plain arguments, so they are written even
  // when zero.
  if (call.ordinal == 24) return text + "(" + std::to_string(call.index) + "," + std::to_string(call.point) + ")";
  text += ":" + std::to_string(call.property);
  if (call.ordinal == 19) return text;
  // A negative index or point means the call has none. Zero is a real position and is written, as
  // in "99:2125[0]='A'".
  if (call.index >= 0) text += "[" + std::to_string(call.index) + "]";
  if (call.point >= 0) text += "[" + std::to_string(call.point) + "]";
  if (call.ordinal == 76) {
    text += "=(";
    // Values are cut to whole numbers and joined without a separator: -2 alone gives "(-2)", while
    // 1 and 2 would give "(12)".
    for (double v : call.values) text += std::to_string(static_cast<int>(v));
    return text + ")";
  }
  text += "=";
  std::visit(
      [&text](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The branches must be `if constexpr`: the lambda is compiled for each type the variant
        // can hold, and std::to_string takes no string.
        if constexpr (std::is_same_v<T, CXStringT>) {
          text += "'" + QString::fromUtf16(v.data(), static_cast<qsizetype>(v.size())).toStdString() + "'";
        } else if constexpr (std::is_same_v<T, float>) {
          // Tenths, cut toward zero, avoid long decimals: 1.5 becomes "15/10f". The "f" and the
          // "d" below keep a float and a double apart, so a value sent as the wrong type fails the
          // comparison.
          text += std::to_string(static_cast<int>(v * 10)) + "/10f";
        } else if constexpr (std::is_same_v<T, double>) {
          text += std::to_string(v) + "d";
        } else {
          text += std::to_string(v);
        }
      },
      call.value);
  return text;
}

// Keeps the order of the calls, so comparing two lists checks the sequence as well as the values.
std::vector<std::string> Describe(const std::vector<CRecordingChartLibrary::Call>& calls) {
  std::vector<std::string> lines;
  for (const auto& call : calls) lines.push_back(Describe(call));
  return lines;
}

// An empty list of points gives a series with a label and no points, which the cases with "S" rely
// on.
CSingleDataContainer Series(const char16_t* label, std::vector<std::pair<const char16_t*, float>> points) {
  CSingleDataContainer s;
  s.m_strLabel = label;
  for (const auto& [text, value] : points) s.m_points.push_back({CXStringT(text), value});
  return s;
}

// A chart window as the extended-data windows make them.
class CChartWnd : public CProEssentialCtrlBase {
 public:
  int erased = 0;
  void OnDraw(CDC*) override {}

 protected:
  BOOL OnEraseBkgnd(CDC* dc) override {
    const BOOL answer = CProEssentialCtrlBase::OnEraseBkgnd(dc);
    // Counts an erase request only while there is no live chart: the handle is zero or its window
    // is gone. The base class has already answered by then, and its answer is returned unchanged.
    if (m_hChart == 0 || !::IsWindow(m_hChart)) ++erased;
    return answer;
  }
};

class ProEssentialCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    ASSERT_TRUE(host.Make(RECT{100, 100, 740, 580}));
    // The setter returns the library it replaces. TearDown has to put that one back, because
    // `recorder` is a member and dies with the fixture.
    previous = SetProEssentialLibrary(&recorder);
  }
  void TearDown() override {
    SetProEssentialLibrary(previous);
    vt::test::PumpPending();
  }

  CHostWnd host;
  CRecordingChartLibrary recorder;
  CProEssentialLibrary* previous = nullptr;
};

// The fixed part after the subsets, with the defaults of the helper's fields.
const std::vector<std::string> kAfterSubsets = {
    "7:2240=2", "7:2632=0", "7:3100=0", "7:3091=1", "7:3282=0", "7:3154=1", "7:3305=0", "7:2938=1",
    "7:2703=1", "7:2672=12", "7:2974=1", "7:2973=1", "7:2975=1", "7:3178=8", "7:2122=1", "7:2450=1",
    "7:2490=1", "7:2530=1", "7:3177=1", "7:2435=0", "7:2148=600", "7:2149=600", "7:2658=0", "7:2180=0",
    "7:2165=0", "7:2425=1", "7:3355=2", "7:3215=0", "7:3032=2"};

// Parts are appended in the order given and an empty part adds nothing, so a case can leave out a
// stretch of calls with {}.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(ProEssentialCtrlTest, CreateChartSendsTheHelpersDataAsThePropertySequence) {
  CProEssentialHelper helper;
  helper.m_strMainTitle = u"Holders";
  helper.m_strSubTitle = u"2024";
  helper.m_strYAxisLabel = u"pct";
  helper.m_strXAxisLabel = u"date";
  helper.m_subsets.push_back(Series(u"A", {{u"a0", 1.5f}, {u"a1", 2}, {u"a2", 3}}));
  helper.m_subsets.push_back(Series(u"B", {{u"b0", 4}, {u"b1", 5}, {u"b2", 6}, {u"b3", 7}, {u"b4", 8}}));
  // Shows up as "99:2190[1]=255" below, while the first series sends the field's default of 0.
  helper.m_subsets[1].m_nProp2190 = 0x0000FF;
  HWND chart = 0;
  helper.CreateChart(&chart, &host, RECT{0, 0, 300, 200});
  ASSERT_NE(chart, 0u);
  EXPECT_TRUE(::IsWindow(chart));

  // Most of the head is fixed. 2115 carries the number of subsets, 2, and 2120 the points of the
  // longer series, 5.
  const std::vector<std::string> head = {
      "19:300",       "97:2105='Holders'", "97:2110='2024'", "97:3005='pct'", "97:3000='date'", "7:2115=2",
      "7:2120=5",     "7:3452=1",          "7:3443=13",      "7:3442=2",      "7:3440=13",      "7:3441=2",
      "7:2155=1",     "7:2574=1"};
  // The first series is padded to five points; the labels sent last are the second's.
  const std::vector<std::string> subsets = {
      "99:3103[0]=1", "99:2125[0]='A'", "99:2190[0]=0", "99:3271[0]=5", "99:3270[0]=3",
      "101:2140[0][0]=15/10f", "99:2130[0]='a0'", "101:2140[0][1]=20/10f", "99:2130[1]='a1'",
      "101:2140[0][2]=30/10f", "99:2130[2]='a2'", "101:2140[0][3]=0/10f", "99:2130[3]=''",
      "101:2140[0][4]=0/10f", "99:2130[4]=''",
      "99:3103[1]=1", "99:2125[1]='B'", "99:2190[1]=255", "99:3271[1]=5", "99:3270[1]=3",
      "101:2140[1][0]=40/10f", "99:2130[0]='b0'", "101:2140[1][1]=50/10f", "99:2130[1]='b1'",
      "101:2140[1][2]=60/10f", "99:2130[2]='b2'", "101:2140[1][3]=70/10f", "99:2130[3]='b3'",
      "101:2140[1][4]=80/10f", "99:2130[4]='b4'"};
  // The helper's y bounds are left equal here, so no range calls come before 2154.
  const std::vector<std::string> tail = {"7:2154=1", "7:2156=1", "7:2153=2", "33", "24(0,0)"};
  EXPECT_EQ(Describe(recorder.calls), Join({head, subsets, kAfterSubsets, tail}));
  // The padding is done in the helper's own data: the first series grows from three points to
  // five, the new ones with empty labels. A caller that uses the helper again finds the longer
  // series.
  EXPECT_EQ(helper.m_subsets[0].m_points.size(), 5u);
  EXPECT_TRUE(helper.m_subsets[0].m_points[4].m_strLabel.empty());
}

TEST_F(ProEssentialCtrlTest, NoSubsetsARangeAndTheRightAxis) {
  struct Case {
    const char* name;
    bool withSeriesWithoutPoints;
    // Equal bounds, zero or not, mean that no range is sent.
    double yMin, yMax;
    bool rightAxis;
    std::vector<std::string> subsets;
    // Calls expected between the fixed part and 2154; used for the y range.
    std::vector<std::string> end;
  };
  // The third case sends a point count of 0 but still one cell, [0][0], with value 0. In the
  // fourth, the bounds -2 and 9 add 3050 and one ordinal 76 call for each bound, and the right
  // axis takes 3103 out of the subset's calls.
  const Case cases[] = {
      {"no subsets: S = P = 0 and no cell calls", false, 0, 0, false, {}, {}},
      {"equal y bounds send no range", false, 5, 5, false, {}, {}},
      {"a series without points sends one empty point", true, 0, 0, false,
       {"99:3103[0]=1", "99:2125[0]='S'", "99:2190[0]=0", "99:3271[0]=5", "99:3270[0]=3", "101:2140[0][0]=0/10f",
        "99:2130[0]=''"},
       {}},
      {"a y range, and the right axis (which drops 3103)", true, -2, 9, true,
       {"99:2125[0]='S'", "99:2190[0]=0", "99:3271[0]=5", "99:3270[0]=3", "101:2140[0][0]=0/10f", "99:2130[0]=''"},
       {"7:3050=3", "76:3055=(-2)", "76:3060=(9)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by the cases and keeps adding to its list, so each case starts by
    // emptying it.
    recorder.calls.clear();
    CProEssentialHelper helper;
    if (c.withSeriesWithoutPoints) helper.m_subsets.push_back(Series(u"S", {}));
    helper.m_fYMin = c.yMin;
    helper.m_fYMax = c.yMax;
    helper.m_rightAxis.m_bEnabled = c.rightAxis ? 1 : 0;
    helper.m_strProp3071 = c.rightAxis ? u"x" : u"";
    // A zero handle means there is no earlier chart to destroy, so the sequence starts with
    // ordinal 19 and not with 20.
    HWND chart = 0;
    helper.CreateChart(&chart, &host, RECT{0, 0, 100, 100});
    const std::string count = c.withSeriesWithoutPoints ? "7:2115=1" : "7:2115=0";
    std::vector<std::string> expected = {"19:300",   "97:2105=''", "97:2110=''", "97:3005=''", "97:3000=''",
                                         count,      "7:2120=0",   "7:3452=1",   "7:3443=13",  "7:3442=2",
                                         "7:3440=13", "7:3441=2",  "7:2155=1",   "7:2574=1"};
    expected = Join({expected, c.subsets, kAfterSubsets});
    if (c.rightAxis) expected.push_back("97:3071='x'");
    expected = Join({expected, c.end, {"7:2154=1", "7:2156=1", "7:2153=2"}});
    // The right axis adds its own block after 2153, ahead of the closing 33 and 24 that end each
    // sequence.
    if (c.rightAxis) expected = Join({expected, {"7:3090=1", "7:3225=1", "7:3011=15", "97:3255='右坐标'", "97:3072='||'"}});
    expected = Join({expected, {"33", "24(0,0)"}});
    const std::vector<std::string> got = Describe(recorder.calls);
    EXPECT_EQ(got, expected);
  }
}

TEST_F(ProEssentialCtrlTest, ASecondChartReplacesTheFirstAndAFailedOneStaysNull) {
  CChartWnd wnd;
  ASSERT_TRUE(wnd.Create(&host, 7));
  wnd.MoveWindow(0, 0, 320, 240);
  wnd.ShowWindow(SW_SHOW);
  CProEssentialHelper helper;
  // The handle is read as well as written: a chart it already names is destroyed, then the new
  // handle is stored in it.
  helper.CreateChart(&wnd.m_hChart, &wnd, RECT{0, 0, 320, 240});
  const HWND first = wnd.m_hChart;
  ASSERT_NE(first, 0u);
  // Drops the calls of the first chart, so that index 0 below is the first call of the second
  // CreateChart.
  recorder.calls.clear();
  helper.CreateChart(&wnd.m_hChart, &wnd, RECT{0, 0, 320, 240});
  ASSERT_GE(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[0].ordinal, 20) << "the old chart goes before the new one is made";
  EXPECT_EQ(recorder.calls[1].ordinal, 19);
  EXPECT_EQ(recorder.destroyed, (std::vector<HWND>{first}));
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_NE(wnd.m_hChart, 0u);

  // The window keeps its chart at its own size and does not erase under it.
  wnd.MoveWindow(0, 0, 200, 150);
  CRect rect;
  // Only the window was resized, so the chart's new size shows that the window passes its own on.
  CWnd::FromHandle(wnd.m_hChart)->GetClientRect(&rect);
  EXPECT_EQ(rect, CRect(0, 0, 200, 150));
  wnd.Invalidate(TRUE);
  wnd.UpdateWindow();
  EXPECT_EQ(wnd.erased, 0);

  recorder.calls.clear();
  // The old chart is destroyed before the new one is asked for. A refusal therefore leaves the
  // handle at zero and not at the earlier chart.
  recorder.refuseCreate = true;
  helper.CreateChart(&wnd.m_hChart, &wnd, RECT{0, 0, 320, 240});
  EXPECT_EQ(wnd.m_hChart, 0u);
  EXPECT_EQ(Describe(recorder.calls), (std::vector<std::string>{"20", "19:300"})) << "no property without a chart";
  wnd.Invalidate(TRUE);
  wnd.UpdateWindow();
  EXPECT_GT(wnd.erased, 0) << "without a chart the window erases as any other";

  recorder.calls.clear();
  // A CWnd on which Create was never called has no window, which stands for a dead parent here.
  CWnd gone;
  helper.CreateChart(&wnd.m_hChart, &gone, RECT{0, 0, 10, 10});
  helper.CreateChart(&wnd.m_hChart, nullptr, RECT{0, 0, 10, 10});
  EXPECT_TRUE(recorder.calls.empty()) << "nothing for a null or dead parent";
}

TEST_F(ProEssentialCtrlTest, QtChartsDrawsTheSameChart) {
  // TearDown still restores `previous`, so this choice does not outlast the test.
  SetProEssentialLibrary(nullptr);  // the program's library
  CChartWnd wnd;
  ASSERT_TRUE(wnd.Create(&host, 7));
  wnd.MoveWindow(0, 0, 640, 480);
  wnd.ShowWindow(SW_SHOW);
  CProEssentialHelper helper;
  helper.m_strMainTitle = u"机构持仓";
  helper.m_strSubTitle = u"最近五期";
  helper.m_strYAxisLabel = u"持股比例(%)";
  helper.m_strXAxisLabel = u"报告期";
  helper.m_subsets.push_back(Series(u"基金", {{u"2023Q1", 12.5f}, {u"2023Q2", 14}, {u"2023Q3", 9.5f}}));
  helper.m_subsets.push_back(
      Series(u"社保", {{u"2023Q1", 3}, {u"2023Q2", 4.5f}, {u"2023Q3", 6}, {u"2023Q4", 5}, {u"2024Q1", 7.5f}}));
  helper.m_subsets[0].m_nProp2190 = RGB(230, 60, 60);
  helper.m_subsets[1].m_nProp2190 = RGB(60, 160, 230);
  helper.m_fYMin = 0;
  helper.m_fYMax = 20;
  helper.CreateChart(&wnd.m_hChart, &wnd, RECT{0, 0, 640, 480});
  ASSERT_NE(wnd.m_hChart, 0u);

  // The chart handle names a host widget, and the Qt view is looked up among its descendants.
  // findChild gives null when there is none.
  auto* view = qobject_cast<QChartView*>(qtlayer::WidgetOf(wnd.m_hChart)->findChild<QChartView*>());
  ASSERT_NE(view, nullptr);
  QChart* chart = view->chart();
  EXPECT_EQ(chart->title(), QStringLiteral("机构持仓\n最近五期"));
  // Both subsets share one chart series, yet the legend has a marker for each of them.
  ASSERT_EQ(chart->series().size(), 1);
  EXPECT_EQ(chart->legend()->markers().size(), 2);
  EXPECT_EQ(view->size(), QSize(640, 480));
  EXPECT_FALSE(vt::test::RenderToPng(host, "proessential_chart").empty());

  // With the right axis, the last subset is drawn against it on a scale of its own: small
  // values on the left stay readable beside large ones on the right.
  CProEssentialHelper twoScales;
  // The axis is switched on in a helper of its own, so the titles, range and series of the first
  // chart do not carry over.
  twoScales.m_rightAxis.m_bEnabled = 1;
  twoScales.m_rightAxis.m_strProp3255 = u"净利润(亿元)";
  twoScales.m_subsets.push_back(Series(u"每股盈利:", {{u"2025A", 0.3f}, {u"2026E", 0.35f}}));
  twoScales.m_subsets.push_back(Series(u"净利润:", {{u"2025A", 20}, {u"2026E", 24}}));
  twoScales.CreateChart(&wnd.m_hChart, &wnd, RECT{0, 0, 640, 480});
  // The second CreateChart destroyed the first chart, so the old `view` and `chart` pointers are
  // dead and both must be fetched again.
  view = qobject_cast<QChartView*>(qtlayer::WidgetOf(wnd.m_hChart)->findChild<QChartView*>());
  ASSERT_NE(view, nullptr);
  chart = view->chart();
  ASSERT_EQ(chart->series().size(), 2);
  // Asking by series returns the axes attached to that series, which shows that the two do not
  // share a vertical axis.
  const auto left = chart->axes(Qt::Vertical, chart->series()[0]);
  const auto right = chart->axes(Qt::Vertical, chart->series()[1]);
  ASSERT_EQ(left.size(), 1);
  ASSERT_EQ(right.size(), 1);
  EXPECT_EQ(left[0]->alignment(), Qt::AlignLeft);
  EXPECT_EQ(right[0]->alignment(), Qt::AlignRight);
  // The left values end at 0.35. On one common scale this axis would have to reach 24, and the
  // small bars would all but vanish.
  EXPECT_LE(qobject_cast<QValueAxis*>(left[0])->max(), 1.0);
  EXPECT_GE(qobject_cast<QValueAxis*>(right[0])->max(), 24.0);
  int shown = 0;
  // Visible markers are counted, not the size of the list, because a hidden marker stays in it.
  for (const QLegendMarker* marker : chart->legend()->markers()) shown += marker->isVisible() ? 1 : 0;
  EXPECT_EQ(shown, 2) << "one legend entry a subset";
}

}  // namespace
