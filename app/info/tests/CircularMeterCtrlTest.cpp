// The round gauge: its bands and the band of a value, the fonts by height, the scale's
// numbers clockwise from the lower left, the bezel's pens and the needle's direction on
// screen, the needle's steps, the animation paced by frames with the duration of its steps,
// and a render.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>

#include "app/info/mainforce/CircularMeterCtrl.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

class CCountingMeter : public CCircularMeterCtrl {
 public:
  int frames = 0;

 protected:
  void OnTimer(UINT_PTR id) override {
    if (id == kAnimationTimer) ++frames;
    CCircularMeterCtrl::OnTimer(id);
  }
};

std::vector<CCircularMeterCtrl::Band> FourBands() {
  return {{u"一", 0xFFFFE401}, {u"二", 0xFF597BBB}, {u"三", 0xFF3AAF3C}, {u"四", 0xFFFF6E1F}};
}

class CircularMeterCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    ASSERT_TRUE(host.Make(RECT{0, 0, 640, 480}));
  }
  void TearDown() override { host.DestroyWindow(); }

  void Make(CCircularMeterCtrl& meter, const CRect& rect = CRect(0, 0, 640, 480)) {
    ASSERT_TRUE(meter.CStockWndBase::Create(&host, 7));
    meter.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
    meter.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
  }

  widget_test::CHostWnd host;
};

TEST_F(CircularMeterCtrlTest, FourBandsSplitTheScaleAtQuartersAndTheMinimumLiesInNone) {
  CCircularMeterCtrl meter;
  meter.SetBands(FourBands());
  const struct {
    double value;
    const char16_t* name;
    Gdiplus::ARGB color;
  } cases[] = {{0, u"", 0xFFFFFFFF},          {-5, u"", 0xFFFFFFFF},        {0.1, u"一", 0xFFFFE401},
               {25, u"一", 0xFFFFE401},       {25.1, u"二", 0xFF597BBB},    {50, u"二", 0xFF597BBB},
               {75, u"三", 0xFF3AAF3C},       {75.5, u"四", 0xFFFF6E1F},    {100, u"四", 0xFFFF6E1F},
               {180, u"四", 0xFFFF6E1F}};
  for (const auto& c : cases) {
    meter.m_fCurrent = c.value;
    const auto [name, color] = meter.BandOf();
    EXPECT_EQ(name, CXStringT(c.name)) << c.value;
    EXPECT_EQ(color, c.color) << c.value;
  }
  meter.SetBands({});
  meter.m_fCurrent = 60;
  EXPECT_EQ(meter.BandOf().second, 0xFFFFFFFFu) << "no bands: white";
}

TEST_F(CircularMeterCtrlTest, FontsGrowWithTheHeightAndTheDialFitsBesideTheLegend) {
  CCircularMeterCtrl meter;
  meter.SetBands(FourBands());
  meter.m_strTitle = u"标题";
  const struct {
    int height;
    float scale;
    float title;
  } cases[] = {{400, 12, 25}, {1200, 30, 60}, {100, 12, 25}};
  for (const auto& c : cases) {
    const CRect client(0, 0, 800, c.height);
    meter.LayoutLegend(client);
    meter.LayoutDial(client);
    EXPECT_EQ(meter.m_fScaleFontSize, c.scale) << c.height;
    EXPECT_EQ(meter.m_fTitleFontSize, c.title) << c.height;
    // The legend stays inside the window, right of the dial's square, and the title is
    // centred over the dial.
    EXPECT_LE(meter.m_rcLegend.right, client.right) << c.height;
    EXPECT_EQ(meter.m_nBoxWidth, meter.m_nWidestName / 3);
    EXPECT_EQ(meter.m_rcDial.Width(), meter.m_rcDial.Height());
    EXPECT_EQ(meter.m_rcDial.top, meter.m_szTitle.cy + 10);
    EXPECT_EQ(meter.m_ptTitle.x, meter.m_ptCentre.x - meter.m_szTitle.cx / 2);
    EXPECT_EQ(meter.m_nR, meter.m_rcDial.Width() * 9 / 21);
  }
  // Without bands the dial takes the whole width.
  meter.SetBands({});
  const CRect wide(0, 0, 800, 400);
  meter.LayoutLegend(wide);
  meter.LayoutDial(wide);
  EXPECT_EQ(meter.m_rcLegend.Width(), 0);
  EXPECT_NEAR(meter.m_ptCentre.x, 400, 1);
}

TEST_F(CircularMeterCtrlTest, TheScaleReadsZeroToAHundredClockwiseFromTheLowerLeft) {
  CCircularMeterCtrl meter;
  meter.LayoutLegend(CRect(0, 0, 600, 600));
  meter.LayoutDial(CRect(0, 0, 600, 600));
  const CPoint c = meter.m_ptCentre;
  EXPECT_EQ(meter.ScaleText(0), u"0");
  EXPECT_EQ(meter.ScaleText(5), u"50");
  EXPECT_EQ(meter.ScaleText(10), u"100");
  const CPoint zero = meter.MajorTickEnd(0), top = meter.MajorTickEnd(5), full = meter.MajorTickEnd(10);
  EXPECT_LT(zero.x, c.x);
  EXPECT_GT(zero.y, c.y);
  EXPECT_NEAR(top.x, c.x, 1);
  EXPECT_LT(top.y, c.y);
  EXPECT_GT(full.x, c.x);
  EXPECT_GT(full.y, c.y);
  // The tick ends lie on the band's outer edge.
  const double radius = meter.m_nK + meter.m_nW / 2.0;
  EXPECT_NEAR(std::hypot(zero.x - c.x, zero.y - c.y), radius, 1.5);
  // The number of 0 sits right of and above its tick end (angle 225: the first row).
  const int s = meter.m_nR / 8;
  EXPECT_EQ(meter.ScaleNumberPoint(0), CPoint(zero.x + (s + 10) / 2, zero.y - (s + 10) / 2));
  EXPECT_EQ(meter.ScaleNumberPoint(10), CPoint(full.x - s / 2 - 5, full.y - s / 2));
}

TEST_F(CircularMeterCtrlTest, TheNeedleMovesTwoThirdsOfAUnitAStepAndArrivesExactly) {
  CCircularMeterCtrl meter;
  const struct {
    double from;
    double to;
    int steps;
  } cases[] = {{0, 60, 90}, {0, 100, 150}, {60, 0, 90}, {30, 30.5, 1}, {10, 10, 1}};
  for (const auto& c : cases) {
    meter.m_fCurrent = c.from;
    meter.MoveTo(c.to);  // no window: no timer, the steps are made by hand
    int steps = 0;
    bool arrived = false;
    while (!arrived && steps < 1000) {
      arrived = meter.AnimationStep();
      ++steps;
    }
    EXPECT_EQ(steps, c.steps) << c.from << " to " << c.to;
    EXPECT_EQ(meter.m_fCurrent, c.to);
    EXPECT_FALSE(meter.IsAnimating());
  }
  meter.m_fCurrent = 0;
  meter.MoveTo(60);
  while (!meter.AnimationStep()) {
  }
  EXPECT_EQ(meter.ValueText(), u"60.0");
}

TEST_F(CircularMeterCtrlTest, TheSweepIsPacedByTheDisplayAndLastsAsLongAsItsSteps) {
  CCountingMeter meter;
  Make(meter);
  EXPECT_GE(meter.GetFrameInterval(), 4u) << "frames, not milliseconds";
  EXPECT_LE(meter.GetFrameInterval(), 100u);
  const auto start = std::chrono::steady_clock::now();
  meter.MoveTo(60);
  ASSERT_TRUE(vt::test::PumpUntil([&] { return !meter.IsAnimating(); }));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(meter.m_fCurrent, 60);
  EXPECT_EQ(meter.GetStepsDone(), 90);
  // 90 steps of a millisecond each: never sooner, and a repaint per frame, not per step.
  EXPECT_GE(took, std::chrono::milliseconds(89));
  EXPECT_LT(meter.frames, 45);
  EXPECT_GE(meter.frames, 1);
}

// The bezel: three pens on the dial's circle, 6, 4 and 2 wide, the narrowest and lightest on
// top, so that from the rim inwards the screen shows rings 3, 2 and 1 in their colours. The
// needle points to the lower left at 0, straight up at 50 and to the lower right at 100.
TEST_F(CircularMeterCtrlTest, TheBezelsPensAndTheNeedlesDirectionOnScreen) {
  const struct {
    int ring;
    int red, green, blue;
  } rings[] = {{1, 190, 199, 213}, {2, 126, 144, 171}, {3, 62, 89, 129}};
  for (const auto& r : rings) {
    EXPECT_EQ(CCircularMeterCtrl::BezelColor(r.ring), Gdiplus::Color::MakeARGB(255, static_cast<BYTE>(r.red),
                                                                               static_cast<BYTE>(r.green),
                                                                               static_cast<BYTE>(r.blue)))
        << r.ring;
  }

  CCircularMeterCtrl meter;
  Make(meter);
  const auto pixel = [&](const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
  };
  const double cx = meter.m_ptCentre.x;
  const double cy = meter.m_ptCentre.y;
  const double r = meter.m_nR;
  ASSERT_GT(r, 100);
  {
    meter.UpdateWindow();
    const QImage image = vt::test::BackingImage(meter);
    ASSERT_FALSE(image.isNull());
    // Straight above the centre, where the circle runs level. A coordinate is a pixel's
    // centre, so the circle's own row is ring 1 alone and each row further out is half the
    // ring inside it and half the ring outside: ring 1, then 1 with 2, then 2 with 3.
    const auto mix = [&](int inner, int outer) {
      const auto& a = rings[inner - 1];
      const auto& b = outer == inner ? a : rings[outer - 1];
      return std::array<double, 3>{(a.red + b.red) / 2.0, (a.green + b.green) / 2.0, (a.blue + b.blue) / 2.0};
    };
    const std::pair<int, int> rows[] = {{1, 1}, {1, 2}, {2, 3}};
    for (int out = 0; out < 3; ++out) {
      const QColor seen = pixel(image, cx, cy - r - out);
      const std::array<double, 3> expected = mix(rows[out].first, rows[out].second);
      EXPECT_NEAR(seen.red(), expected[0], 1) << "row " << out << " outside the circle";
      EXPECT_NEAR(seen.green(), expected[1], 1) << "row " << out << " outside the circle";
      EXPECT_NEAR(seen.blue(), expected[2], 1) << "row " << out << " outside the circle";
    }
    EXPECT_EQ(pixel(image, cx, cy - r), QColor(190, 199, 213)) << "ring 1 alone, exactly";
  }
  // The needle: red along its axis, the grey dial face elsewhere.
  const auto reddish = [](const QColor& c) { return c.red() > 200 && c.red() - c.green() > 60; };
  const struct {
    double value;
    double angle;  // where the needle points: degrees counter-clockwise from the right, y up
  } needles[] = {{0, 225}, {50, 90}, {100, -45}};
  for (const auto& n : needles) {
    meter.SetValue(n.value);
    meter.UpdateWindow();
    const QImage image = vt::test::BackingImage(meter);
    for (const auto& other : needles) {
      const double a = other.angle * std::numbers::pi / 180;
      const QColor seen = pixel(image, cx + 0.5 * r * std::cos(a), cy - 0.5 * r * std::sin(a));
      EXPECT_EQ(reddish(seen), other.value == n.value) << "value " << n.value << ", looking at " << other.angle;
    }
    vt::test::RenderToPng(meter, "circular_meter_needle_" + std::to_string(static_cast<int>(n.value)));
  }
}

TEST_F(CircularMeterCtrlTest, ARenderShowsTitleLegendScaleNeedleAndValue) {
  CCircularMeterCtrl meter;
  meter.SetBands({{u"   不控盘 ", 0xFFFFE401},
                  {u"  轻度控盘  ", 0xFF597BBB},
                  {u"  中度控盘  ", 0xFF3AAF3C},
                  {u"  完全控盘  ", 0xFFFF6E1F}});
  meter.SetTitle(u"浦发银行主力控盘度");
  meter.SetUnitText(u"℃");
  meter.m_fCurrent = 63;
  Make(meter);
  EXPECT_EQ(meter.BandOf().first, u"  中度控盘  ");
  EXPECT_FALSE(vt::test::RenderToPng(meter, "circular_meter").empty());
}

}  // namespace
