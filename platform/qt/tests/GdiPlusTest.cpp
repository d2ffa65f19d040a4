// GDI+ over QPainter: path building, pixel centres, alpha and gradients.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/qt/GdiPlus.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using namespace Gdiplus;

class GdiPlusTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
};

std::vector<PointF> PointsOf(const GraphicsPath& path) {
  std::vector<PointF> points(static_cast<size_t>(path.GetPointCount()));
  path.GetPathPoints(points.data(), path.GetPointCount());
  return points;
}

bool Near(const PointF& a, const PointF& b) { return std::abs(a.X - b.X) < 1e-3 && std::abs(a.Y - b.Y) < 1e-3; }

TEST_F(GdiPlusTest, AQuarterArcIsOneBezierFromItsStartAngleClockwise) {
  struct Case {
    REAL start;
    PointF from;
    PointF to;
  };
  // Box (0, 0, 10, 10): 180 is the left point, 270 the top, 0 the right, 90 the bottom.
  for (const Case& c : {Case{180, {0, 5}, {5, 0}}, Case{270, {5, 0}, {10, 5}}, Case{0, {10, 5}, {5, 10}},
                        Case{90, {5, 10}, {0, 5}}}) {
    GraphicsPath path;
    ASSERT_EQ(path.AddArc(0, 0, 10, 10, c.start, 90), Ok);
    const std::vector<PointF> points = PointsOf(path);
    ASSERT_EQ(points.size(), 4u) << c.start;
    EXPECT_TRUE(Near(points.front(), c.from)) << c.start;
    EXPECT_TRUE(Near(points.back(), c.to)) << c.start;
    BYTE types[4];
    path.GetPathTypes(types, 4);
    EXPECT_EQ(types[0], PathPointTypeStart);
    EXPECT_EQ(types[3], PathPointTypeBezier);
  }
  GraphicsPath reverse;
  reverse.AddArc(0, 0, 10, 10, 90, -90);
  EXPECT_TRUE(Near(PointsOf(reverse).back(), PointF(10, 5))) << "a negative sweep runs counter-clockwise";
  GraphicsPath full;
  full.AddArc(0, 0, 10, 20, 0, 360);
  EXPECT_EQ(full.GetPointCount(), 13) << "four quarters";
  EXPECT_TRUE(Near(PointsOf(full)[6], PointF(0, 10)));
}

TEST_F(GdiPlusTest, PiecesJoinTheOpenFigureAndShapesAreClosedFiguresOfTheirOwn) {
  GraphicsPath path;
  const PointF arrow[] = {{5, 0}, {10, 8}, {0, 8}, {5, 0}};
  path.AddLines(arrow, 4);
  EXPECT_EQ(path.GetPointCount(), 4);
  path.AddLine(20, 20, 30, 20);  // joined by a line from (5, 0)
  EXPECT_EQ(path.GetPointCount(), 6);
  path.AddLine(30, 20, 30, 30);  // starts where the figure is: no extra point
  EXPECT_EQ(path.GetPointCount(), 7);
  path.CloseFigure();
  path.AddRectangle(RectF(0, 0, 4, 4));
  EXPECT_EQ(path.GetPointCount(), 11);
  std::vector<BYTE> types(11);
  path.GetPathTypes(types.data(), 11);
  EXPECT_EQ(types[6], PathPointTypeLine | PathPointTypeCloseSubpath);
  EXPECT_EQ(types[7], PathPointTypeStart);
  EXPECT_EQ(types[10], PathPointTypeLine | PathPointTypeCloseSubpath);

  path.Reset();
  EXPECT_EQ(path.GetPointCount(), 0);
  EXPECT_EQ(path.AddLines(arrow, 1), InvalidParameter);
  EXPECT_EQ(path.AddLine(0, 0, 1, 1), Ok);
  EXPECT_EQ(path.GetLastStatus(), InvalidParameter) << "a builder's failure stays until read";
  EXPECT_EQ(path.GetLastStatus(), Ok);
}

TEST_F(GdiPlusTest, PixelCentresLieOnWholeCoordinates) {
  CRecordingDC dc(20, 20);
  Graphics graphics(dc.GetSafeHdc());
  SolidBrush red(Color(255, 255, 0, 0));
  graphics.FillRectangle(&red, 2.0f, 3.0f, 4.0f, 5.0f);
  EXPECT_EQ(dc.GetPixel(2, 3), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(5, 7), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(6, 7), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(5, 8), RGB(255, 255, 255));

  Pen blue(Color(255, 0, 0, 255), 1.0f);
  graphics.DrawLine(&blue, 0.0f, 12.0f, 19.0f, 12.0f);
  EXPECT_EQ(dc.GetPixel(8, 12), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(8, 11), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(8, 13), RGB(255, 255, 255));

  // Anti-aliased, a one-pixel line on a whole coordinate still covers just its row.
  graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  graphics.DrawLine(&blue, 0.0f, 16.0f, 19.0f, 16.0f);
  EXPECT_EQ(dc.GetPixel(8, 16), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(8, 15), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(8, 17), RGB(255, 255, 255));
}

TEST_F(GdiPlusTest, AlphaBlendsAndGradientsRunFromColourToColour) {
  CRecordingDC dc(40, 10);
  Graphics graphics(dc.GetSafeHdc());
  SolidBrush half(Color(128, 0, 0, 0));
  graphics.FillRectangle(&half, 0.0f, 0.0f, 4.0f, 4.0f);
  const COLORREF blended = dc.GetPixel(1, 1);
  EXPECT_NEAR(GetRValue(blended), 127, 2);

  LinearGradientBrush gradient(RectF(0, 5, 40, 5), Color(255, 255, 0, 0), Color(255, 0, 0, 255),
                               LinearGradientModeHorizontal);
  graphics.FillRectangle(&gradient, 0.0f, 5.0f, 40.0f, 5.0f);
  EXPECT_GT(GetRValue(dc.GetPixel(0, 7)), 240);
  EXPECT_GT(GetBValue(dc.GetPixel(39, 7)), 230);
  EXPECT_NEAR(GetRValue(dc.GetPixel(20, 7)), GetBValue(dc.GetPixel(20, 7)), 16);

  const Color two[] = {Color(255, 0, 0, 0), Color(255, 255, 255, 255)};
  const REAL bad[] = {0.0f, 0.5f};
  EXPECT_EQ(gradient.SetInterpolationColors(two, bad, 2), InvalidParameter) << "must end at 1";
  const REAL good[] = {0.0f, 1.0f};
  EXPECT_EQ(gradient.SetInterpolationColors(two, good, 1), InvalidParameter);
  EXPECT_EQ(gradient.SetInterpolationColors(two, good, 2), Ok);
}

TEST_F(GdiPlusTest, GraphicsFollowsTheDcOriginAndRecordsItsCalls) {
  CRecordingDC dc(20, 20);
  dc.SetWindowOrg(5, 5);
  Graphics graphics(dc.GetSafeHdc());
  SolidBrush green(Color(255, 0, 200, 0));
  GraphicsPath path;
  path.AddRectangle(RectF(5, 5, 3, 3));
  EXPECT_EQ(graphics.FillPath(&green, &path), Ok);
  dc.SetWindowOrg(0, 0);
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 200, 0));
  EXPECT_EQ(dc.GetPixel(3, 3), RGB(255, 255, 255));
  const std::vector<CDrawRecord> fills = dc.Find("FillPath");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, 0xFF00C800u);
  EXPECT_EQ(fills[0].rect, CRect(5, 5, 8, 8));
  EXPECT_EQ(graphics.FillPath(nullptr, &path), InvalidParameter);
}

}  // namespace
