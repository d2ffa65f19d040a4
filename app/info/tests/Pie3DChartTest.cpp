// The 3-D pie: slices and their refusals, the fillers' slices, units, colours and pull-out,
// the layouts, the flattened geometry, the painting order and picking, and what a paint
// draws (labels, legend frame, panel, title).
#include <gtest/gtest.h>

#include <cmath>

#include "app/info/capitalflow/Pie3DChart.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using Gdiplus::ARGB;

// The fixture object is built anew for each test, so slice keys, totals and legend widths never
// carry over from another test. The model holds the slices and settings. The chart made by
// CreateChart works from them, and its layout and geometry are read after a Draw.
class Pie3DChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    model.CreateChart();
  }
  // Dereferences without a check, so CreateChart must have run first, as SetUp sees to.
  C3DPIE& Chart() { return *model.GetChart(); }

  // Slices of the values given (names "A", "B" ...), fractions updated.
  void Fill(std::initializer_list<double> values) {
    // Clearing first lets a test fill several times, with keys starting at 0 again. References to
    // slices taken before a refill must not be used after it.
    model.Clear();
    char16_t name = u'A';
    const ARGB colors[] = {0xFFFF0000, 0xFF0000FF, 0xFF8A2BE2, 0xFF808000, 0xFFDC143C, 0xFF006400, 0xFFFF8C00, 0xFFFAEBD7};
    int i = 0;
    for (const double v : values) {
      // The letter serves as both lookup and name, which keeps lookups distinct, since a repeated
      // one is refused. Values must be above zero for the same reason. A failed assertion leaves
      // only this helper, not the calling test.
      ASSERT_NE(model.AddSlice(CXStringT(1, name), CXStringT(1, name), u"万元", colors[i++ % 8], v), nullptr);
      ++name;
    }
    Chart().UpdateSliceFractions();
  }
  // Many tests call this for what it leaves in the chart rather than for the records: Geometry(),
  // the front and back keys and the pull-out distances are read after a Draw.
  std::vector<CDrawRecord> Draw(int width = 800, int height = 700) {
    CRecordingDC dc(width, height);
    Chart().Draw(&dc, CRect(0, 0, width, height));
    return dc.Records();
  }
  static std::vector<CXStringT> Texts(const std::vector<CDrawRecord>& records) {
    std::vector<CXStringT> texts;
    for (const CDrawRecord& r : records) {
      if (r.op == "DrawString") texts.push_back(r.text);
    }
    return texts;
  }
  static bool Has(const std::vector<CXStringT>& texts, const char16_t* text) {
    return std::find(texts.begin(), texts.end(), CXStringT(text)) != texts.end();
  }

  C3DPieModel model;
};

// Maps a field number to its place in the record: 2 to 12 go to m_fValue[0..10], 13 to 20 to
// m_fFlow[0..7], and other numbers are dropped. So {3, x} sets m_fValue[1] and {14, x} sets
// m_fFlow[1].
tag_ZJLX_DETAIL_STRUCT Record(std::initializer_list<std::pair<int, float>> values) {
  tag_ZJLX_DETAIL_STRUCT record;
  for (const auto& [n, v] : values) {
    if (n >= 2 && n <= 12) record.m_fValue[n - 2] = v;
    if (n >= 13 && n <= 20) record.m_fFlow[n - 13] = v;
  }
  return record;
}

TEST_F(Pie3DChartTest, SlicesAreKeyedInOrderAndRefusedWithoutIdentityOrValue) {
  ASSERT_NE(model.AddSlice(u"Main", u"主力", u"万元", 0xFFFF0000, 3), nullptr);
  const struct {
    const char16_t* lookup;
    // The last two rows repeat the lookup already added, once in another case: lookups are
    // compared without regard to case.
    double value;
  } refused[] = {{u"", 1}, {u"zero", 0}, {u"negative", -2}, {u"mAIN", 5}, {u"Main", 5}};
  for (const auto& c : refused) EXPECT_EQ(model.AddSlice(c.lookup, u"x", u"", 0xFF000000, c.value), nullptr) << c.value;
  tag_PIE_SLICE_STRUCT* second = model.AddSlice(u"Other", u"其他", u"万元", 0xFF0000FF, 1);
  ASSERT_NE(second, nullptr);
  // The five refusals in between used up no key and, as the total of 3 + 1 shows, added nothing to
  // the sum.
  EXPECT_EQ(second->m_nKey, 1);
  EXPECT_EQ(model.m_nCount, 2);
  EXPECT_DOUBLE_EQ(model.m_dTotal, 4);
  EXPECT_EQ(second->m_crLight, LightenColor(0xFF0000FF, 120));
  EXPECT_EQ(second->m_crDark, 0xFF0000F5u) << "255 - 255 × 10 / 255";
  EXPECT_GT(model.m_fMaxNameWidth, 0);
  const float widest = model.m_fMaxNameWidth;
  model.Clear();
  EXPECT_EQ(model.m_nCount, 0);
  EXPECT_DOUBLE_EQ(model.m_dTotal, 0);
  EXPECT_EQ(model.m_fMaxNameWidth, widest) << "the legend's columns keep their widths";
  EXPECT_EQ(model.AddSlice(u"Main", u"主力", u"", 0xFFFF0000, 1)->m_nKey, 0);
}

TEST_F(Pie3DChartTest, ColoursLightenDarkenAndTheDataSetsSettingsReachItsChart) {
  // Each channel moves towards 255 by amount / 255 of its remaining distance, and alpha comes out
  // opaque even from 0. In the next case 0xC8 is 200 + 55 × 120 / 255 = 225.9, cut to 225 (0xE1).
  EXPECT_EQ(LightenColor(0x00000000, 80), 0xFF505050u);
  EXPECT_EQ(LightenColor(0xFFC81E00, 120), 0xFFE18778u);
  // The fraction is cut after the subtraction, not before: 10 - 10 × 10 / 255 = 9.6 gives 9, where
  // an integer quotient of 0 would have left 10.
  EXPECT_EQ(DarkenColor(0xFF0A1464, 10), 0xFF091360u);
  model.m_fTilt = 120;  // out of range: the chart takes 89
  model.CreateChart();
  // Taken after the second CreateChart, because the settings changed on the model reach the chart
  // through that call.
  const C3DPIE& chart = Chart();
  EXPECT_EQ(chart.m_pModel, &model);
  EXPECT_EQ(chart.m_fTilt, 89);
  EXPECT_EQ(model.m_crText, 0xFFF5F5F5u);
  EXPECT_EQ(chart.m_crTitle, 0xFFFFFF00u);
  EXPECT_EQ(chart.m_crBackLight, 0xFF505050u);
  EXPECT_EQ(chart.m_crBackDark, 0xFF000000u);
  EXPECT_EQ(chart.m_strTitle, CXStringT(u"资金流入流出"));
  EXPECT_EQ(chart.m_strTitleFace, CXStringT(u"黑体"));
  EXPECT_EQ(chart.m_nTitleStyle, Gdiplus::FontStyleBold | Gdiplus::FontStyleUnderline);
}

// The sign of an amount goes into the slice's name and its magnitude into the value. One amount
// above a hundred million puts all slices in 亿元: 250000000 and -30000000 become 2.5 and 0.3. With
// 25000000 both stay in 万元, as 2500 and 3000, and the outflow is then the larger.
TEST_F(Pie3DChartTest, NetFlowsBecomeSlicesInOneUnitAndTheLargestIsPulledOut) {
  const struct {
    float mainForce;
    std::vector<std::pair<const char16_t*, double>> slices;
    const char16_t* unit;
    const char16_t* selected;
  } cases[] = {
      {250000000, {{u"主力净流入", 2.5}, {u"超大单净流出", 0.3}}, u"亿元", u"主力净流入"},
      {25000000, {{u"主力净流入", 2500}, {u"超大单净流出", 3000}}, u"万元", u"超大单净流出"},
  };
  for (const auto& c : cases) {
    const tag_PIE_SLICE_STRUCT* chosen = model.FillNetFlow(Record({{3, c.mainForce}, {5, -30000000}}));
    const std::vector<tag_PIE_SLICE_STRUCT*> slices = model.GetSlices();
    ASSERT_EQ(slices.size(), c.slices.size());
    for (size_t i = 0; i < slices.size(); ++i) {
      EXPECT_EQ(slices[i]->m_strName, CXStringT(c.slices[i].first));
      EXPECT_EQ(slices[i]->m_strLookup, slices[i]->m_strName);
      EXPECT_NEAR(slices[i]->m_dValue, c.slices[i].second, 1e-6);
      EXPECT_EQ(slices[i]->m_strExtra, CXStringT(c.unit));
    }
    EXPECT_EQ(slices[1]->m_crBase, 0xFFA52A2Au) << "超大单 out";
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->m_strName, CXStringT(c.selected));
    EXPECT_TRUE(chosen->m_bSelected);
    EXPECT_EQ(chosen->m_nPullOutPercent, 10);
    // No UpdateSliceFractions call is made here, so the filler itself must leave the sweeps ready
    // for drawing.
    EXPECT_NEAR(slices[0]->m_fSweep + slices[1]->m_fSweep, 360, 1e-3) << "the fractions were updated";
  }
  // Nothing but zeros: no slice, nothing chosen.
  EXPECT_EQ(model.FillNetFlow(Record({{4, 12}, {13, 500}})), nullptr);
  // Fields 4 and 13 are set but are not among the amounts this filler turns into slices. The
  // slices of the previous fill are gone as well, so a record without net flows leaves an empty
  // pie.
  EXPECT_TRUE(model.m_slices.empty());
}

TEST_F(Pie3DChartTest, InflowsAndOutflowsKeepTheirCaptionAndTakeTheColourOfTheirSign) {
  tag_PIE_SLICE_STRUCT* chosen = model.FillInOutFlow(Record({{14, -5000}}));
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->m_strName, CXStringT(u"超大单流出"));
  // The magnitude is kept undivided, unlike the net flows, where the amount is divided by the
  // unit.
  EXPECT_DOUBLE_EQ(chosen->m_dValue, 5000);
  EXPECT_EQ(chosen->m_strExtra, CXStringT(u"万元"));
  EXPECT_EQ(chosen->m_crBase, 0xFFA52A2Au);

  chosen = model.FillInOutFlow(Record({{13, 800}, {14, -1200}, {15, 400}, {16, -400}, {19, 50}, {20, -50}}));
  // Fields 17 and 18 were left out of the record, and a zero amount makes no slice, so six of the
  // eight flows remain.
  ASSERT_EQ(model.m_slices.size(), 6u);
  EXPECT_EQ(model.FindSlice(u"超大单流入")->m_crBase, 0xFFFF0000u);
  EXPECT_EQ(model.FindSlice(u"大单流出")->m_crBase, 0xFF006400u);
  EXPECT_EQ(chosen, model.FindSlice(u"超大单流出"));
  // Equal amounts: the first keeps the choice.
  chosen = model.FillInOutFlow(Record({{15, 400}, {16, -400}}));
  EXPECT_EQ(chosen->m_strName, CXStringT(u"大单流入"));
}

TEST_F(Pie3DChartTest, TheSampleDrawsFromAGeneratorOfTheClassicRange) {
  CSampleRandom random;
  random.Seed(1);
  // These are the first three numbers the Microsoft C runtime's rand() gives after srand(1).
  EXPECT_EQ(random.Next(), 41);
  EXPECT_EQ(random.Next(), 18467);
  EXPECT_EQ(random.Next(), 6334);
  int lowest = CSampleRandom::kMax, highest = 0;
  for (int i = 0; i < 20000; ++i) {
    const int r = random.Next();
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  EXPECT_GE(lowest, 0);
  EXPECT_LE(highest, CSampleRandom::kMax);

  for (const uint32_t seed : {1u, 77u, 20260302u}) {
    const tag_PIE_SLICE_STRUCT* chosen = model.FillSample(seed);
    ASSERT_EQ(model.m_slices.size(), 8u) << seed;
    // Seeding again replays the draws FillSample made, which works only while it takes exactly one
    // draw per slice, in slice order.
    random.Seed(seed);
    double largest = 0;
    for (const tag_PIE_SLICE_STRUCT* slice : model.GetSlices()) {
      const double d = random.Next() * 10000.0;
      // Here each slice chooses its own unit, unlike the net flows. A draw of 41 is 410000, shown
      // as 41 万元, while 18467 is 184670000, shown as 1.8467 亿元.
      const bool yi = d > 1e8;
      EXPECT_EQ(slice->m_strExtra, CXStringT(yi ? u"亿元" : u"万元"));
      EXPECT_NEAR(slice->m_dValue, d / (yi ? 1e8 : 1e4), 1e-9);
      largest = std::max(largest, slice->m_dValue);
    }
    ASSERT_NE(chosen, nullptr);
    // The bare numbers are compared, so 41 万元 would win over 1.8467 亿元.
    EXPECT_EQ(chosen->m_dValue, largest) << "the largest value, whatever its unit";
  }
  EXPECT_EQ(model.FillSample()->m_bSelected, true);
}

// Exactly 1e8 still counts as 万元. A single amount's magnitude decides, not the sum: 5 and 1e8 add
// up to more than a hundred million and yet keep the smaller unit.
TEST_F(Pie3DChartTest, TheUnitIsYiOnlyAboveAHundredMillion) {
  EXPECT_EQ(ChooseAmountUnit({}), 1e4);
  EXPECT_EQ(ChooseAmountUnit({5, 1e8}), 1e4);
  EXPECT_EQ(ChooseAmountUnit({5, -1.5e8}), 1e8);
}

TEST_F(Pie3DChartTest, LayoutsPlaceLegendPieAndToolArea) {
  Fill({1, 3});
  C3DPIE& chart = Chart();
  chart.m_rcFull = CRect(0, 0, 800, 700);
  CRect pie;
  chart.Layout(pie);
  const CSize legend = chart.GetLegendSize();
  // Two rows of 20 pixels, or as many taller rows as the font's line asks for.
  const float rowHeight = model.m_slices.at(0).m_fNameHeight + 5;
  EXPECT_EQ(legend.cy, std::max(30, static_cast<int>(std::ceil(6 + 2 * rowHeight))));
  EXPECT_EQ(legend.cx, static_cast<int>(model.m_fMaxNameWidth + 40 + model.m_fMaxValueWidth + 10 +
                                        model.m_fMaxExtraWidth + 20));
  EXPECT_EQ(chart.m_rcLegend, CRect(800 - legend.cx, 50, 790, 700));
  const int side = 800 - legend.cx;  // narrower than high: the square is centred vertically
  const int top = (700 - side) / 2;
  // The margins keep the pie square. With a legend 200 wide, side is 600 and top is 50, which
  // gives (50, 120, 550, 620), 500 each way.
  EXPECT_EQ(pie, CRect(50, top + 70, side - 50, 700 - top - 30));
  const int toolX = 800 - legend.cx + 4;
  // The tool area follows the legend: 24 pixels below the legend's height, 45 high and inset by 4
  // on both sides.
  EXPECT_EQ(chart.GetToolRect(), CRect(toolX, 50 + legend.cy + 24, toolX + legend.cx - 8, 50 + legend.cy + 24 + 45));
  model.Clear();
  EXPECT_TRUE(chart.GetToolRect().IsRectEmpty()) << "no slices, no tool area";

  C3DPieSmall small;
  small.m_rcFull = CRect(0, 0, 200, 200);
  // The offset moves the left and right edges together, so the pie shifts sideways without
  // changing size or height.
  for (const int offset : {0, 7}) {
    small.m_nOffsetX = offset;
    small.Layout(pie);
    EXPECT_EQ(pie, CRect(15 + offset, -50, 190 + offset, 130));
  }
  small.m_rcFull = CRect(125, 0, 250, 220);  // the small window's pie area
  small.m_nOffsetX = 0;
  small.Layout(pie);
  // The area is 125 wide and 220 high, so the centring margin is (220 - 125) / 2 = 47. The top is
  // 47 - 50 = -3 and the bottom 220 - 47 - 70 = 103. Sideways the insets are 15 and 10.
  EXPECT_EQ(pie, CRect(140, -3, 240, 103));
  EXPECT_FALSE(small.IsLegendSet());
}

TEST_F(Pie3DChartTest, TheTiltFlattensThePieAndGivesItAWall) {
  Fill({1, 1, 2});
  C3DPIE& chart = Chart();
  const CRect pie(50, 70, 450, 470);
  for (const float tilt : {0.0f, 30.0f, 89.0f}) {
    chart.m_fTilt = tilt;
    const tag_PIE_GEOMETRY_STRUCT g = chart.ComputeGeometry(pie);
    // The flattening is taken off both the top and the bottom of the face. At 30° it is 400 × 30 /
    // 180 = 66.7, leaving a face 266.7 high with a wall of 33.3. At 89° the face is only 4.4 high.
    const float d = 400 * tilt / 180;
    EXPECT_FLOAT_EQ(g.flattening, d);
    EXPECT_FLOAT_EQ(g.depth, d / 2);
    EXPECT_FLOAT_EQ(g.top.Height, 400 - 2 * d);
    EXPECT_FLOAT_EQ(g.bottom.Y - g.top.Y, d / 2);
  }
  chart.m_fTilt = 89;
  EXPECT_LT(chart.ComputeGeometry(pie).top.Height, 5) << "nearly flat";

  // Without a tilt only the faces are drawn: two fills per slice, no wall.
  chart.m_fTilt = 0;
  std::vector<CDrawRecord> records = Draw();
  EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const CDrawRecord& r) { return r.op == "FillPath"; }),
            2 /* panel, title */ + 2 * 3);
  chart.m_fTilt = 30;
  records = Draw();
  EXPECT_GT(std::count_if(records.begin(), records.end(), [](const CDrawRecord& r) { return r.op == "FillPath"; }),
            2 + 4 * 3);
}

TEST_F(Pie3DChartTest, WholeAndQuarterSlicesSweepAndLabelAsTheyShould) {
  Fill({7});
  Draw();
  const tag_PIE_SLICE_STRUCT& whole = model.m_slices.at(0);
  // A lone slice must keep its full turn; an angle reduced modulo 360 would make it vanish.
  EXPECT_EQ(whole.m_fVisualSweep, 360);
  EXPECT_TRUE(Has(Texts(Draw()), u"100.00%"));

  Fill({1, 3});
  EXPECT_FLOAT_EQ(model.m_slices.at(0).m_fSweep, 90);
  EXPECT_FLOAT_EQ(model.m_slices.at(1).m_fSweep, 270);
  const std::vector<CXStringT> texts = Texts(Draw());
  EXPECT_TRUE(Has(texts, u"25.00%"));
  EXPECT_TRUE(Has(texts, u"75.00%"));
  EXPECT_TRUE(Has(texts, u"1.00"));
  EXPECT_TRUE(Has(texts, u"万元"));
}

TEST_F(Pie3DChartTest, SlicesArePaintedFromTheBackAndPickedFromTheFront) {
  // Quarters from 10°: A 10-100 over the front, B 100-190 on the left, C 190-280 over the
  // back, D 280-370 on the right.
  Fill({1, 1, 1, 1});
  C3DPIE& chart = Chart();
  chart.m_fStartAngle = 10;
  Draw();
  // Angles run clockwise on the screen, with 90° nearest the viewer and 270° farthest. The start
  // of 10° keeps slice borders off both directions, so exactly one slice covers each.
  EXPECT_EQ(chart.m_nFrontKey, 0);
  EXPECT_EQ(chart.m_nBackKey, 2);
  std::vector<int> order;
  std::vector<C3DPIE::Position> positions;
  for (const C3DPIE::Step& step : chart.PaintSteps()) {
    order.push_back(step.key);
    positions.push_back(step.position);
  }
  // Back first and front last, so that the walls of nearer slices cover those behind them.
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 0}));
  EXPECT_EQ(positions, (std::vector<C3DPIE::Position>{C3DPIE::Position::Back, C3DPIE::Position::Left,
                                                      C3DPIE::Position::Right, C3DPIE::Position::Front}));

  // A point inside each slice's top face, in the direction of its middle.
  const tag_PIE_GEOMETRY_STRUCT& g = chart.Geometry();
  const auto inside = [&](int key) {
    const tag_PIE_SLICE_STRUCT& s = model.m_slices.at(key);
    const double m = (s.m_fVisualStart + s.m_fVisualSweep / 2) * std::numbers::pi / 180;
    // A quarter of the width and height is half of each semi-axis, so the point stays inside the
    // flattened ellipse at any direction.
    return CPoint(static_cast<int>(g.top.X + g.top.Width / 2 + std::cos(m) * g.top.Width / 4),
                  static_cast<int>(g.top.Y + g.top.Height / 2 + std::sin(m) * g.top.Height / 4));
  };
  for (const int key : {0, 1, 2, 3}) EXPECT_EQ(chart.HitTest(inside(key)), &model.m_slices.at(key)) << key;
  // The front wall belongs to the front slice; far outside is nothing.
  const CPoint wall(static_cast<int>(g.top.X + g.top.Width / 2), static_cast<int>(g.bottom.GetBottom() - 1));
  // The point lies one pixel above the lowest edge of the bottom ellipse, below the top face, so
  // only the wall can be hit.
  EXPECT_EQ(chart.HitTest(wall), &model.m_slices.at(0));
  EXPECT_EQ(chart.HitTest(CPoint(2, 690)), nullptr);

  // A slice over both the front and the back is drawn in two passes around the others.
  Fill({5, 1});
  chart.m_fStartAngle = 200;
  Draw();
  // The sweeps are 300° and 60°. From 200° the first runs to 500°, passing 270° and then 450°,
  // which is 90° again, so it is both the back and the front slice.
  EXPECT_EQ(chart.m_nFrontKey, chart.m_nBackKey);
  const std::vector<C3DPIE::Step> steps = chart.PaintSteps();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps.front().pass, 1);
  EXPECT_EQ(steps.back().pass, 2);
  // With keys 0 and 1 only, 1 - key is the other slice, painted between the two passes.
  EXPECT_EQ(steps[1].key, 1 - steps.front().key);
}

TEST_F(Pie3DChartTest, PickingPullsASliceOutAndFramesItsLegendRow) {
  Fill({1, 2, 3});
  C3DPIE& chart = Chart();
  Draw();
  const tag_PIE_GEOMETRY_STRUCT& g = chart.Geometry();
  tag_PIE_SLICE_STRUCT& first = model.m_slices.at(0);
  model.SelectSlice(&first);
  std::vector<CDrawRecord> records = Draw();
  // Selecting sets the percentage; the distance in pixels is read after the next Draw, since it
  // depends on the pie's width.
  EXPECT_EQ(first.m_nPullOutDistance, static_cast<int>(g.pie.Width * 10 / 100));
  // The title is yellow too but is drawn with FillPath, so counting DrawRectangle singles out the
  // legend row.
  EXPECT_EQ(std::count_if(records.begin(), records.end(),
                          [](const CDrawRecord& r) { return r.op == "DrawRectangle" && r.color == 0xFFFFFF00u; }),
            1)
      << "the chosen row's yellow frame";
  model.SelectSlice(&model.m_slices.at(2));
  Draw();
  EXPECT_EQ(first.m_nPullOutDistance, 0) << "the first goes back";
  EXPECT_FALSE(first.m_bSelected);
  EXPECT_EQ(model.m_slices.at(2).m_nPullOutPercent, 10);
}

TEST_F(Pie3DChartTest, TheBackgroundPanelIsAtLeast300WideAndTheTitleGlowsInItsColour) {
  C3DPIE& chart = Chart();
  // No slices were added: the panel and title must be drawn for an empty pie as well, without a
  // drawing error.
  const std::vector<CDrawRecord> records = Draw(250, 400);
  const auto panel = std::find_if(records.begin(), records.end(), [](const CDrawRecord& r) {
    return r.op == "FillPath" && r.color == 0xFF505050u;
  });
  ASSERT_NE(panel, records.end());
  EXPECT_EQ(panel->rect.left, 0);
  EXPECT_EQ(panel->rect.right, 300);
  EXPECT_EQ(panel->color2, 0xFF000000u);
  EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                          [](const CDrawRecord& r) { return r.op == "FillPath" && r.color == 0xFFFFFF00u; }))
      << "the yellow title";
  EXPECT_TRUE(chart.GetToolRect().IsRectEmpty());
  EXPECT_EQ(chart.m_firstError, Gdiplus::Ok);
}

TEST_F(Pie3DChartTest, Renders) {
  model.m_strTitle = u"浦发银行5日资金流向";
  model.CreateChart();
  model.FillNetFlow(Record({{3, 183000000}, {5, 121000000}, {7, 62000000}, {9, -95000000}, {11, -88000000}}));
  CRecordingDC dc(800, 700);
  Chart().SetTitleText(model.m_strTitle);
  Chart().Draw(&dc, CRect(0, 0, 800, 700));
  EXPECT_FALSE(vt::test::RenderToPng(dc, 800, 700, "pie3d_net_flow").empty());
  // Each of the five slices labelled with its share, the legend with its names, the title
  // glowing yellow over the panel's top, and the panel dark at its lower corner.
  const std::vector<CXStringT> texts = Texts(dc.Records());
  // Shares are of the magnitudes' sum, 549 million: 183 / 549 is 33.33% and the outflow of 95 is
  // 17.30%.
  for (const char16_t* label : {u"33.33%", u"22.04%", u"17.30%", u"16.03%", u"11.29%", u"主力净流入", u"小单净流出"}) {
    EXPECT_TRUE(Has(texts, label)) << Utf16ToUtf8(label);
  }
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const CXStringT& t) { return t.ends_with(u"%"); }), 5);
  const auto yellow = [&dc](int left, int top, int right, int bottom) {
    return vt::test::CountPixels(dc, CRect(left, top, right, bottom), [](COLORREF c) {
      // The limit on blue keeps the near-white label text from being counted as yellow.
      return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 80;
    });
  };
  EXPECT_GT(yellow(230, 15, 570, 65), 500) << "the title";
  EXPECT_EQ(yellow(0, 620, 150, 700), 0) << "nothing yellow in the panel's lower left";
  // The panel shades from 0x50 (80) to black, so a value under 60 shows that the gradient has
  // darkened at this corner.
  EXPECT_LT(GetRValue(dc.GetPixel(790, 690)), 60);

  model.FillSample(5);
  Chart().m_fTilt = 0;
  Chart().m_fStartAngle = 120;
  CRecordingDC flat(800, 700);
  Chart().Draw(&flat, CRect(0, 0, 800, 700));
  EXPECT_FALSE(vt::test::RenderToPng(flat, 800, 700, "pie3d_sample_flat").empty());
  // Flat, the eight sample slices are eight filled paths with their labels, no side walls.
  const std::vector<CXStringT> sample = Texts(flat.Records());
  EXPECT_EQ(std::count_if(sample.begin(), sample.end(), [](const CXStringT& t) { return t.ends_with(u"%"); }), 8);
  // The first draw for seed 5 is 54, so 54 万元. The other seven are 亿元 amounts whose numbers add up
  // to about 16.6, and 54 / 70.6 is 76.48%. Shares, like the choice of the largest, use the shown
  // numbers without converting units.
  EXPECT_TRUE(Has(sample, u"76.48%"));
}

}  // namespace
