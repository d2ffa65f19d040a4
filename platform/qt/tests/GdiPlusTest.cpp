// GDI+ over QPainter: path building, pixel centres, alpha and gradients.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/qt/gdi/GdiPlus.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using namespace Gdiplus;

// Qt fonts and pixmaps need an application object, so SetUp asks for one before each test body
// creates its DC, font or image.
class GdiPlusTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
};

// Sizes the buffer from the path's own count first. Bezier control points are included, so an
// index here counts stored points and not corners.
std::vector<PointF> PointsOf(const GraphicsPath& path) {
  std::vector<PointF> points(static_cast<size_t>(path.GetPointCount()));
  path.GetPathPoints(points.data(), path.GetPointCount());
  return points;
}

// Compares each axis within 0.001, because arc ends and rotated points are computed in floating
// point and need not come out exact.
bool Near(const PointF& a, const PointF& b) { return std::abs(a.X - b.X) < 1e-3 && std::abs(a.Y - b.Y) < 1e-3; }

TEST_F(GdiPlusTest, AQuarterArcIsOneBezierFromItsStartAngleClockwise) {
  // Angles are in degrees and y grows downwards, so a growing angle runs clockwise: a sweep of 90
  // from 180 goes from the left point (0, 5) to the top point (5, 0).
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
    // One cubic Bezier is a start, two control points and an end. The assertion stops the test
    // before a shorter path is read as four points below.
    ASSERT_EQ(points.size(), 4u) << c.start;
    EXPECT_TRUE(Near(points.front(), c.from)) << c.start;
    EXPECT_TRUE(Near(points.back(), c.to)) << c.start;
    BYTE types[4];
    path.GetPathTypes(types, 4);
    EXPECT_EQ(types[0], PathPointTypeStart);
    // The comparison is exact, so a close flag on the last point would fail it: an arc has to
    // leave its figure open.
    EXPECT_EQ(types[3], PathPointTypeBezier);
  }
  GraphicsPath reverse;
  // Angle 90 is the bottom point (5, 10); going back by 90 ends at angle 0, the right point (10,
  // 5).
  reverse.AddArc(0, 0, 10, 10, 90, -90);
  EXPECT_TRUE(Near(PointsOf(reverse).back(), PointF(10, 5))) << "a negative sweep runs counter-clockwise";
  GraphicsPath full;
  full.AddArc(0, 0, 10, 20, 0, 360);
  // One start point plus three more for each of the four curves: 1 + 4 * 3 = 13.
  EXPECT_EQ(full.GetPointCount(), 13) << "four quarters";
  // Every third point is the end of a quarter. Index 0 is the right point (10, 10), 3 the bottom
  // (5, 20), and 6 the left (0, 10), half way round the box.
  EXPECT_TRUE(Near(PointsOf(full)[6], PointF(0, 10)));
}

TEST_F(GdiPlusTest, PiecesJoinTheOpenFigureAndShapesAreClosedFiguresOfTheirOwn) {
  GraphicsPath path;
  // The last point repeats the first, but that alone does not close the figure. It stays open at
  // (5, 0), which is what the next piece joins to.
  const PointF arrow[] = {{5, 0}, {10, 8}, {0, 8}, {5, 0}};
  path.AddLines(arrow, 4);
  EXPECT_EQ(path.GetPointCount(), 4);
  // The start differs from the current end (5, 0), so both ends are stored: 4 + 2 = 6.
  path.AddLine(20, 20, 30, 20);  // joined by a line from (5, 0)
  EXPECT_EQ(path.GetPointCount(), 6);
  path.AddLine(30, 20, 30, 30);  // starts where the figure is: no extra point
  EXPECT_EQ(path.GetPointCount(), 7);
  // Closing sets a flag on the last point, index 6, and adds no point. The rectangle then brings
  // four of its own, indexes 7 to 10, which makes 11.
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
  // A single point makes no line, so the call fails. The path keeps that failure for the status
  // reads below.
  EXPECT_EQ(path.AddLines(arrow, 1), InvalidParameter);
  // This success must not wipe out the earlier failure, which is why it stands between the failing
  // call and the first status read.
  EXPECT_EQ(path.AddLine(0, 0, 1, 1), Ok);
  EXPECT_EQ(path.GetLastStatus(), InvalidParameter) << "a builder's failure stays until read";
  // Reading the status also resets it, so the order of these two reads matters.
  EXPECT_EQ(path.GetLastStatus(), Ok);
}

TEST_F(GdiPlusTest, PixelCentresLieOnWholeCoordinates) {
  CRecordingDC dc(20, 20);
  Graphics graphics(dc.GetSafeHdc());
  SolidBrush red(Color(255, 255, 0, 0));
  // Covers columns 2 to 5 and rows 3 to 7. The far edges, 2 + 4 = 6 and 3 + 5 = 8, are exclusive,
  // and the four probes sit on both sides of them.
  graphics.FillRectangle(&red, 2.0f, 3.0f, 4.0f, 5.0f);
  EXPECT_EQ(dc.GetPixel(2, 3), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(5, 7), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(6, 7), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(5, 8), RGB(255, 255, 255));

  Pen blue(Color(255, 0, 0, 255), 1.0f);
  // With pixel centres on whole numbers, a width of 1 about y = 12 spans 11.5 to 12.5, which is
  // exactly row 12.
  graphics.DrawLine(&blue, 0.0f, 12.0f, 19.0f, 12.0f);
  EXPECT_EQ(dc.GetPixel(8, 12), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(8, 11), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(8, 13), RGB(255, 255, 255));

  // Anti-aliased, a one-pixel line on a whole coordinate still covers just its row.
  graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  // Were the centres at halves, this line would straddle two rows and anti-aliasing would leave
  // both half tinted. The rows on either side must therefore stay fully white.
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
  // Black at alpha 128 over white leaves 255 * (1 - 128 / 255) = 127; the tolerance allows for
  // rounding in the blend.
  EXPECT_NEAR(GetRValue(blended), 127, 2);

  // The gradient's rectangle matches the one filled below, so the colours run once over columns 0
  // to 39 without repeating.
  LinearGradientBrush gradient(RectF(0, 5, 40, 5), Color(255, 255, 0, 0), Color(255, 0, 0, 255),
                               LinearGradientModeHorizontal);
  graphics.FillRectangle(&gradient, 0.0f, 5.0f, 40.0f, 5.0f);
  EXPECT_GT(GetRValue(dc.GetPixel(0, 7)), 240);
  // The last column is just short of the end colour, about 39 / 40 of the way, or 249 of 255,
  // hence a bound below full blue.
  EXPECT_GT(GetBValue(dc.GetPixel(39, 7)), 230);
  // Half way along, red has fallen and blue has risen to about 128 each. Comparing them with each
  // other avoids relying on an exact value.
  EXPECT_NEAR(GetRValue(dc.GetPixel(20, 7)), GetBValue(dc.GetPixel(20, 7)), 16);

  const Color two[] = {Color(255, 0, 0, 0), Color(255, 255, 255, 255)};
  const REAL bad[] = {0.0f, 0.5f};
  EXPECT_EQ(gradient.SetInterpolationColors(two, bad, 2), InvalidParameter) << "must end at 1";
  const REAL good[] = {0.0f, 1.0f};
  // With a count of 1 only the stop at 0 is seen, so the positions do not run from 0 to 1 although
  // the array itself is good.
  EXPECT_EQ(gradient.SetInterpolationColors(two, good, 1), InvalidParameter);
  EXPECT_EQ(gradient.SetInterpolationColors(two, good, 2), Ok);
}

TEST_F(GdiPlusTest, GraphicsFollowsTheDcOriginAndRecordsItsCalls) {
  CRecordingDC dc(20, 20);
  // Logical (5, 5) now falls on device pixel (0, 0), so the 3 by 3 square added at (5, 5) should
  // land on device pixels 0 to 2.
  dc.SetWindowOrg(5, 5);
  Graphics graphics(dc.GetSafeHdc());
  SolidBrush green(Color(255, 0, 200, 0));
  GraphicsPath path;
  path.AddRectangle(RectF(5, 5, 3, 3));
  EXPECT_EQ(graphics.FillPath(&green, &path), Ok);
  // GetPixel takes logical coordinates too. With the origin back at zero, the probes below read
  // plain device pixels, and (3, 3) is the first one past the square.
  dc.SetWindowOrg(0, 0);
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 200, 0));
  EXPECT_EQ(dc.GetPixel(3, 3), RGB(255, 255, 255));
  const std::vector<CDrawRecord> fills = dc.Find("FillPath");
  ASSERT_EQ(fills.size(), 1u);
  // The record holds the colour as ARGB, not in COLORREF order: FF is the alpha and C8 is the
  // green of 200.
  EXPECT_EQ(fills[0].color, 0xFF00C800u);
  // The recorded rectangle is in logical coordinates, from 5 to 5 + 3 = 8, even though the ink
  // landed at the device's corner.
  EXPECT_EQ(fills[0].rect, CRect(5, 5, 8, 8));
  EXPECT_EQ(graphics.FillPath(nullptr, &path), InvalidParameter);
}

// The colour of pixels on a CRecordingDC that nothing has drawn on; the tests below use it to show
// that a pixel was left alone.
constexpr COLORREF kWhiteRef = RGB(255, 255, 255);

TEST_F(GdiPlusTest, MatricesComposeInTheOrderAsked) {
  // Prepending applies the new operation first: rotate, then move.
  Matrix m;
  m.Translate(20, 0);
  // The default order prepends: (10, 0) turns clockwise to (0, 10) and then moves to (20, 10).
  m.Rotate(90);
  PointF p(10, 0);
  m.TransformPoints(&p);
  EXPECT_TRUE(Near(p, PointF(20, 10)));
  // Appending applies it last: move, then rotate.
  Matrix a;
  a.Translate(20, 0);
  // Here (10, 0) moves to (30, 0) first, and the turn takes it to (0, 30).
  a.Rotate(90, MatrixOrderAppend);
  PointF q(10, 0);
  a.TransformPoints(&q);
  EXPECT_TRUE(Near(q, PointF(0, 30)));
  // Inverts a copy and applies it to q, which already holds the transformed (0, 30), so a correct
  // inverse has to give back the starting point.
  Matrix inverse = a;
  ASSERT_EQ(inverse.Invert(), Ok);
  inverse.TransformPoints(&q);
  EXPECT_TRUE(Near(q, PointF(10, 0)));
  // The determinant is 1 * 0 - 0 * 2 = 0: the matrix squashes the plane onto a line, and no
  // inverse exists.
  Matrix flat(1, 0, 2, 0, 0, 0);
  EXPECT_EQ(flat.Invert(), InvalidParameter);
  EXPECT_FALSE(flat.IsInvertible());
}

TEST_F(GdiPlusTest, TheWorldTransformMovesDrawingAndTheClipStaysWhereItLanded) {
  CRecordingDC dc(60, 40);
  SolidBrush red(Color(255, 255, 0, 0));
  {
    Graphics g(dc);
    g.TranslateTransform(20, 0);
    g.RotateTransform(90);  // rotate first, then move
    // The turn sends (x, y) to (-y, x) and the move adds 20, so the 10 by 2 bar stands upright
    // over columns 18 and 19, rows 0 to 9. Pixel (5, 1) is where it would lie untransformed.
    g.FillRectangle(&red, 0, 0, 10, 2);
  }
  EXPECT_EQ(dc.GetPixel(19, 5), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(5, 1), kWhiteRef);

  CRecordingDC clipped(60, 40);
  Graphics g(clipped);
  // Set while the transform is still the identity, so the clip is fixed at device 0 to 10 on both
  // axes.
  g.SetClip(RectF(0, 0, 10, 10));
  g.TranslateTransform(30, 0);  // the clip does not move with it
  EXPECT_FALSE(g.IsVisible(5, 5)) << "world (5, 5) lands at (35, 5)";
  // World -25 plus 30 is 5, which is back inside the clip.
  EXPECT_TRUE(g.IsVisible(-25, 5));
  g.ResetTransform();
  // Cuts 5 to 15 out of the clip, which leaves the 10 by 10 square without its lower right
  // quarter. The transform is reset first so that this rectangle is not shifted by 30.
  g.SetClip(RectF(5, 5, 10, 10), CombineModeExclude);
  g.FillRectangle(&red, 0, 0, 40, 40);
  EXPECT_EQ(clipped.GetPixel(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(clipped.GetPixel(7, 7), kWhiteRef) << "excluded";
  EXPECT_EQ(clipped.GetPixel(20, 5), kWhiteRef) << "outside the clip";
  g.ResetClip();
  g.FillRectangle(&red, 20, 20, 5, 5);
  EXPECT_EQ(clipped.GetPixel(22, 22), RGB(255, 0, 0));
  // Without a clip every point counts as visible, even one beyond the 60 by 40 surface.
  EXPECT_TRUE(g.IsVisible(100, 100));
}

TEST_F(GdiPlusTest, PiesAndArcsRunClockwiseFromTheirStartAngle) {
  CRecordingDC dc(40, 40);
  Graphics g(dc);
  SolidBrush blue(Color(255, 0, 0, 255));
  // Centre (20, 20), radius 20. The three probes are equally far from the centre, about 11, so
  // they differ only by quadrant, and just the lower right one is filled.
  ASSERT_EQ(g.FillPie(&blue, RectF(0, 0, 40, 40), 0, 90), Ok);
  EXPECT_EQ(dc.GetPixel(28, 28), RGB(0, 0, 255)) << "from the right to the bottom";
  EXPECT_EQ(dc.GetPixel(12, 12), kWhiteRef);
  EXPECT_EQ(dc.GetPixel(28, 12), kWhiteRef);
  Pen pen(Color(255, 0, 0, 0), 1);
  g.DrawArc(&pen, RectF(0, 0, 40, 40), 180, 90);
  // Unlike the arc, the pie also draws its two radii. The one from the centre to the left point
  // runs along row 20 and crosses (5, 20), which the arc alone does not touch.
  g.DrawPie(&pen, RectF(0, 0, 40, 40), 180, 90);
  EXPECT_EQ(dc.Find("DrawArc").size(), 1u);
  // The record keeps the bounds of the slice itself, not the ellipse's box of 0 to 40 that was
  // passed in.
  EXPECT_EQ(dc.Find("FillPie")[0].rect, CRect(20, 20, 40, 40));
  EXPECT_NE(dc.GetPixel(5, 20), kWhiteRef) << "the pie's radius along the left";
}

TEST_F(GdiPlusTest, RegionsAndPathsAnswerHitTests) {
  GraphicsPath ellipse;
  ellipse.AddEllipse(0, 0, 20, 20);
  Region region(RectF(0, 0, 10, 10));
  // The probes tell the two shapes apart: (1, 1) is in the rectangle but about 12.7 from the
  // circle's centre, (15, 10) is in the circle alone, and (19, 1) is in neither.
  region.Union(&ellipse);
  EXPECT_TRUE(region.IsVisible(1, 1));
  EXPECT_TRUE(region.IsVisible(15, 10));
  EXPECT_FALSE(region.IsVisible(19, 1));
  region.Exclude(RectF(8, 8, 4, 4));
  EXPECT_FALSE(region.IsVisible(10, 10));
  Region infinite;
  EXPECT_TRUE(infinite.IsInfinite());
  EXPECT_TRUE(infinite.IsVisible(-1000, 5000));
  // An unbounded region has no GDI handle to give, so callers must expect null here and not treat
  // it as an empty region.
  EXPECT_EQ(infinite.GetHRGN(), nullptr);

  // As a GDI region: the pixels whose centres are inside.
  HRGN handle = region.GetHRGN();
  ASSERT_NE(handle, nullptr);
  CRgn gdi;
  // Attach hands the handle to the CRgn, so the test does not delete it itself.
  gdi.Attach(handle);
  EXPECT_TRUE(gdi.PtInRegion(1, 1));
  EXPECT_FALSE(gdi.PtInRegion(10, 10));
  EXPECT_FALSE(gdi.PtInRegion(19, 1));

  // Paths: inside by the fill mode, or on the outline a pen would draw.
  GraphicsPath square;
  square.AddRectangle(RectF(0, 0, 20, 20));
  square.AddRectangle(RectF(5, 5, 10, 10));
  EXPECT_TRUE(square.IsVisible(2, 2));
  EXPECT_FALSE(square.IsVisible(10, 10)) << "alternate: the inner square is a hole";
  // Both rectangles run the same way round, so the inner point is wound twice: an even count is
  // outside in alternate mode, a non-zero one is inside in winding mode.
  square.SetFillMode(FillModeWinding);
  EXPECT_TRUE(square.IsVisible(10, 10));
  Pen wide(Color(255, 0, 0, 0), 4);
  // A pen of width 4 on the edge at x = 20 reaches from 18 to 22, so 21 is hit and 24 is missed.
  EXPECT_TRUE(square.IsOutlineVisible(21, 10, &wide));
  EXPECT_FALSE(square.IsOutlineVisible(24, 10, &wide));

  CRecordingDC dc(30, 30);
  Graphics g(dc);
  SolidBrush green(Color(255, 0, 128, 0));
  g.FillRegion(&green, &region);
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 128, 0));
  EXPECT_EQ(dc.GetPixel(10, 10), kWhiteRef);
}

TEST_F(GdiPlusTest, StringsMeasureDrawAndBecomePaths) {
  FontFamily family(u"微软雅黑");
  // UnitPixel keeps the size at 12 pixels whatever the resolution. The font found may differ
  // between machines, so the size checks below are loose bounds.
  Font font(&family, 12, FontStyleBold, UnitPixel);
  CRecordingDC dc(120, 60);
  Graphics g(dc);
  RectF one;
  ASSERT_EQ(g.MeasureString(u"综合评分", -1, &font, PointF(0, 0), nullptr, &one), Ok);
  EXPECT_GT(one.Width, 30);
  EXPECT_GT(one.Height, 10);
  RectF wrapped;
  INT lines = 0;
  // The 40-pixel layout width forces a break between the words, and the count starts at 0 so that
  // a call that leaves it unset fails.
  g.MeasureString(u"aaaa bbbb cccc", -1, &font, RectF(0, 0, 40, 100), nullptr, &wrapped, nullptr, &lines);
  EXPECT_GE(lines, 2);
  EXPECT_LE(wrapped.Width, 40);

  // Centred in a box and clipped to it.
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  centred.SetLineAlignment(StringAlignmentCenter);
  SolidBrush black(Color(255, 0, 0, 0));
  ASSERT_EQ(g.DrawString(u"88", -1, &font, RectF(40, 10, 40, 30), &centred, &black), Ok);
  ASSERT_EQ(dc.Find("DrawString").size(), 1u);
  const CRect drawn = dc.Find("DrawString")[0].rect;
  // The box spans 40 to 80, so its centre is 60; dividing by 2.0 keeps a half pixel.
  EXPECT_NEAR((drawn.left + drawn.right) / 2.0, 60, 2);
  bool inked = false;
  // Glyph shapes depend on the font, so any inked pixel in the box will do.
  for (int y = 10; y < 40; ++y) {
    for (int x = 40; x < 80; ++x) inked = inked || dc.GetPixel(x, y) != kWhiteRef;
  }
  EXPECT_TRUE(inked);
  // Columns 39 and 80 are the nearest ones outside the box, where ink escaping the clip would show
  // first.
  for (int y = 0; y < 60; ++y) {
    EXPECT_EQ(dc.GetPixel(39, y), kWhiteRef);
    EXPECT_EQ(dc.GetPixel(80, y), kWhiteRef);
  }

  // At a point: centred about it, or ending at it.
  for (const StringAlignment alignment : {StringAlignmentCenter, StringAlignmentFar}) {
    StringFormat format;
    format.SetAlignment(alignment);
    // Records pile up over the test, so the count before the call is also the index of the new
    // record.
    const size_t before = dc.Find("DrawString").size();
    // The anchor at 150 is beyond the 120-pixel surface, so the recorded rectangle is checked and
    // not the pixels.
    ASSERT_EQ(g.DrawString(u"88", -1, &font, PointF(150, 10), &format, &black), Ok);
    ASSERT_EQ(dc.Find("DrawString").size(), before + 1);
    const CRect atPoint = dc.Find("DrawString")[before].rect;
    const double anchor = alignment == StringAlignmentCenter ? (atPoint.left + atPoint.right) / 2.0 : atPoint.right;
    EXPECT_NEAR(anchor, 150, 2) << alignment;
    EXPECT_EQ(atPoint.top, 10);
  }

  // As a path: glyph outlines below and right of the origin, filled inside.
  GraphicsPath path;
  // At an em size of 20 from y = 5, the outline of one digit should end above 30.
  ASSERT_EQ(path.AddString(u"8", -1, &family, FontStyleRegular, 20, PointF(5, 5), nullptr), Ok);
  RectF bounds;
  path.GetBounds(&bounds);
  EXPECT_GE(bounds.X, 5);
  EXPECT_GE(bounds.Y, 5);
  EXPECT_LT(bounds.GetBottom(), 30);
  EXPECT_GT(bounds.Width, 4);
}

TEST_F(GdiPlusTest, ImagesDrawAtTheirSizeOrStretched) {
  // Two of the four pixels are set below; the others stay transparent and let the DC show through.
  Bitmap bitmap(2, 2);
  bitmap.SetPixel(0, 0, Color(255, 255, 0, 0));
  bitmap.SetPixel(1, 1, Color(255, 0, 0, 255));
  Color back;
  bitmap.GetPixel(0, 0, &back);
  EXPECT_EQ(back.GetValue(), Color(255, 255, 0, 0).GetValue());
  CRecordingDC dc(40, 40);
  Graphics g(dc);
  g.DrawImage(&bitmap, 10.0f, 10.0f);
  EXPECT_EQ(dc.GetPixel(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(11, 10), kWhiteRef) << "see-through";
  // Stretching 2 pixels to 16 makes each one 8 wide: the red one fills 20 to 27 and the blue one
  // 28 to 35. The probes keep away from the seam, where neighbours may blend.
  g.DrawImage(&bitmap, RectF(20, 20, 16, 16));
  EXPECT_EQ(dc.GetPixel(22, 22), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(33, 33), RGB(0, 0, 255));

  Image logo(u":/res/PNG/400");
  ASSERT_EQ(logo.GetLastStatus(), Ok);
  EXPECT_EQ(logo.GetWidth(), 8u);
  // A failed load is reported through the status and leaves an object that exists but cannot be
  // drawn.
  Image missing(u"/nonexistent.png");
  EXPECT_NE(missing.GetLastStatus(), Ok);
  EXPECT_EQ(g.DrawImage(&missing, 0.0f, 0.0f), InvalidParameter);
}

}  // namespace

namespace {

// A graphics on a bitmap draws on its pixels; the bitmap then stretches over a DC with or
// without blending neighbours, and a part of it can be drawn alone.
TEST_F(GdiPlusTest, AGraphicsOnABitmapDrawsOnItsPixelsAndTheBitmapStretchesByTheInterpolation) {
  CRecordingDC dc(40, 40);
  Graphics target(dc);
  Bitmap small(4, 4, &target);
  ASSERT_EQ(small.GetLastStatus(), Ok);
  Graphics onSmall(&small);
  SolidBrush red(Color(255, 255, 0, 0));
  // Fills columns 0 and 1, so the bitmap has one vertical edge at x = 2 between opaque red and
  // transparent.
  onSmall.FillRectangle(&red, RectF(0, 0, 2, 4));
  Color pixel;
  small.GetPixel(1, 1, &pixel);
  EXPECT_EQ(pixel.GetValue(), 0xFFFF0000u);
  small.GetPixel(3, 1, &pixel);
  EXPECT_EQ(pixel.GetA(), 0) << "the rest stays see-through";
  // This has to be checked before target draws anything, since those calls would add records.
  EXPECT_TRUE(dc.Records().empty()) << "drawing on the bitmap records nothing on the DC";
  EXPECT_EQ(onSmall.DrawImage(&small, RectF(0, 0, 4, 4)), InvalidParameter) << "not onto itself";

  target.SetInterpolationMode(InterpolationModeNearestNeighbor);
  // Scaling 4 to 16 moves the edge from 2 to 8, so pixel 7 is the last red one and 8 the first
  // untouched one.
  target.DrawImage(&small, RectF(0, 0, 16, 16), 0, 0, 4, 4, UnitPixel);
  EXPECT_EQ(dc.GetPixel(7, 8), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(8, 8), RGB(255, 255, 255)) << "nearest: a hard edge";
  target.SetInterpolationMode(InterpolationModeHighQualityBicubic);
  EXPECT_EQ(target.GetInterpolationMode(), InterpolationModeHighQualityBicubic);
  target.DrawImage(&small, RectF(20, 0, 16, 16), 0, 0, 4, 4, UnitPixel);
  // The picture starts at 20, so its edge falls at 20 + 8 = 28. Red is 255 on both sides of it, so
  // green, 0 in red and 255 in white, shows the mixing.
  const COLORREF edge = dc.GetPixel(28, 8);
  EXPECT_EQ(GetRValue(edge), 255);
  EXPECT_GT(GetGValue(edge), 0);
  EXPECT_LT(GetGValue(edge), 255) << "smooth: the edge blends";
  // The source's right half alone is see-through: nothing changes.
  target.DrawImage(&small, RectF(0, 20, 10, 10), 2, 0, 2, 4, UnitPixel);
  EXPECT_EQ(dc.GetPixel(5, 25), RGB(255, 255, 255));
  // The source rectangle has to be given in pixels; another unit is refused and not converted.
  EXPECT_EQ(target.DrawImage(&small, RectF(0, 0, 4, 4), 0, 0, 4, 4, UnitPoint), InvalidParameter);
  EXPECT_EQ(Bitmap(0, 4, &target).GetLastStatus(), InvalidParameter);
  EXPECT_EQ(Bitmap(4, 4, nullptr).GetLastStatus(), InvalidParameter);
}

TEST_F(GdiPlusTest, ARoundJoinRoundsTheCornersOfAWideOutline) {
  // The path turns at (10, 10). With a width of 8 the miter's tip is at (6, 6), about 5.7 from the
  // turn and beyond the round join's radius of 4, while (8, 8), about 2.8 away, is covered by
  // both.
  const PointF corner[] = {{10, 30}, {10, 10}, {30, 10}};
  for (const bool round : {false, true}) {
    CRecordingDC dc(40, 40);
    Graphics g(dc);
    Pen pen(Color(255, 0, 0, 0), 8);
    if (round) {
      EXPECT_EQ(pen.SetLineJoin(LineJoinRound), Ok);
    }
    GraphicsPath path;
    path.AddLines(corner, 3);
    g.DrawPath(&pen, &path);
    // The miter fills the corner's outer square; the round join leaves its tip out.
    EXPECT_EQ(dc.GetPixel(6, 6) == RGB(0, 0, 0), !round) << round;
    EXPECT_EQ(dc.GetPixel(8, 8), RGB(0, 0, 0)) << round;
  }
  Pen pen(Color(255, 0, 0, 0));
  // 7 is not a LineJoin value. The refused call must leave the pen with the join it had.
  EXPECT_EQ(pen.SetLineJoin(static_cast<LineJoin>(7)), InvalidParameter);
  EXPECT_EQ(pen.GetLineJoin(), LineJoinMiter);
}

}  // namespace
