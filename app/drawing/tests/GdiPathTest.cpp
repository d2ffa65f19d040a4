// GDI+ path builders and painters; a render of shapes, gradients and underlined decimals.
#include <gtest/gtest.h>

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/drawing/GdiText.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

class GdiPathTest : public ::testing::Test {
 protected:
  // Qt needs its application object before fonts and pictures are used, so each test makes sure of
  // it first.
  void SetUp() override { vt::test::QtApp(); }
};

int FigureCount(const GraphicsPath& path) {
  int figures = 0;
  // The type byte also carries flags such as the closing of a figure, so the mask has to take them
  // off before the comparison. Each start point counts as one figure.
  for (BYTE type : path.Types()) figures += (type & Gdiplus::PathPointTypePathTypeMask) == Gdiplus::PathPointTypeStart;
  return figures;
}

TEST_F(GdiPathTest, BuildersMakeTheProgramsShapes) {
  CGdiPath path;
  path.MakeArrow(RectF(0, 0, 10, 8), 3);
  // The first point is the middle of the top edge, and y grows downwards, so kind 3 points up. The
  // first point comes again at the end to close the triangle.
  EXPECT_EQ(path.Points(), (std::vector<PointF>{{5, 0}, {10, 8}, {0, 8}, {5, 0}}));
  path.MakeArrow(RectF(0, 0, 10, 8), 9);
  // An unknown kind does not leave the path empty or as it was: it gives four points at the
  // origin.
  EXPECT_EQ(path.Points(), (std::vector<PointF>(4, PointF(0, 0))));

  path.MakeRectangle(RectF(0, 0, 50, 20));
  path.MakeRoundRect(RectF(0, 0, 50, 20), 4);
  // MakeRoundRect adds to what the path holds, here the rectangle, which itself replaced the
  // arrow. The free MakeRoundRectPath below starts the path anew and leaves one figure.
  EXPECT_EQ(FigureCount(path), 2);
  MakeRoundRectPath(path, 4, RectF(0, 0, 50, 20));
  EXPECT_EQ(FigureCount(path), 1);
  // The outline starts on the left edge, one radius of 4 below the corner.
  EXPECT_EQ(path.Points().front(), PointF(0, 4));
  EXPECT_TRUE(path.Types().back() & Gdiplus::PathPointTypeCloseSubpath);

  path.MakeRoundTailTabShape(RectF(0, 0, 80, 20), 3);
  RectF bounds;
  path.GetBounds(&bounds);
  EXPECT_EQ(bounds.Y, 2);
  // The tail goes 10 beyond the rectangle's width of 80: the top edge ends at x = 72 and the slope
  // comes down to (90, 19).
  EXPECT_EQ(bounds.GetRight(), 90);
  EXPECT_EQ(bounds.GetBottom(), 19);
  const auto& points = path.Points();
  EXPECT_NE(std::find(points.begin(), points.end(), PointF(72, 2)), points.end());
  EXPECT_NE(std::find(points.begin(), points.end(), PointF(90, 19)), points.end());

  path.MakeRoundTabShape(RectF(0, 0, 80, 20), 7);
  // Here an unknown kind empties the path, unlike in MakeArrow.
  EXPECT_EQ(path.GetPointCount(), 0);

  // The left scroll-bar button starts on its rounded end and ends cut beyond its right edge.
  MakeLeftButtonPath(path, 3, RectF(0, 0, 16, 12));
  EXPECT_EQ(path.Points().front(), PointF(0, 3));
  EXPECT_EQ(path.GetPointCount(), 16);
  path.GetBounds(&bounds);
  EXPECT_EQ(bounds.GetRight(), 17);
}

TEST_F(GdiPathTest, PaintersDrawOrSkip) {
  CRecordingDC dc(100, 60);
  CGdiPath path;
  path.MakeRectangle(RectF(0, 0, 100, 60));
  // A blend needs at least two colours and one position for each: this call has a single colour,
  // the next one three colours for two positions, and both draw nothing.
  FillPathWithBlend(&dc, path, RectF(0, 0, 100, 60), {0xFFFF0000}, {0.0f}, true);
  FillPathWithBlend(&dc, path, RectF(0, 0, 100, 60), {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {0.0f, 1.0f}, true);
  EXPECT_TRUE(dc.Records().empty());
  FillPathWithBlend(&dc, path, RectF(0, 0, 100, 60), {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {0.0f, 0.5f, 1.0f}, true);
  EXPECT_EQ(dc.Find("FillPath").size(), 1u);
  dc.Clear();

  const COLORREF before = dc.GetTextColor();
  DrawGradientCaption(&dc, CRect(0, 0, 100, 20), u"", 0x0000FF, 0xFF0000, 0xFFFFFF, &SongTi_12_6_Font, true);
  EXPECT_EQ(dc.Find("FillPath").size(), 1u);
  // An empty caption still gets its background, only the text is left out.
  EXPECT_TRUE(dc.Find("DrawText").empty());
  DrawGradientCaption(&dc, CRect(0, 20, 100, 40), u"标题", 0x0000FF, 0xFF0000, 0xFFFFFF, &SongTi_12_6_Font, false);
  const auto texts = dc.Find("DrawText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].textColor, 0xFFFFFFu);
  EXPECT_EQ(texts[0].format, static_cast<UINT>(0x25));
  EXPECT_EQ(dc.GetTextColor(), before);
  // The left end is the start colour, made opaque; the right end the end colour.
  EXPECT_GT(GetRValue(dc.GetPixel(2, 10)), 220);
  // Pixel 2 of 100 is about 2 percent into the blend, so red is near 250 and blue near 5; the
  // bounds leave room for rounding.
  EXPECT_LT(GetBValue(dc.GetPixel(2, 10)), 30);
  EXPECT_GT(GetBValue(dc.GetPixel(97, 10)), 220);

  DrawSmoothLine(nullptr, 0xFF000000, 1, 0, 0, 10, 10);  // no DC: nothing
}

TEST_F(GdiPathTest, RendersShapesGradientsAndUnderlinedDecimals) {
  const int width = 420;
  const int height = 200;
  CRecordingDC dc(width, height);
  // The black ground gives the corner check at the end a known colour.
  dc.FillSolidRect(0, 0, width, height, 0x000000);
  CGdiPath path;
  // The path functions take ARGB colours, where 0xFF in the top byte means opaque. The captions
  // and numbers below take COLORREFs, so 0x0000C0 there is a dark red.
  FillPathSolid(&dc, MakeRoundRectPath(path, 8, RectF(10, 10, 120, 50)), 0xFF3060C0, true);
  // The path still holds the rounded rectangle from the call above, so the outline follows the
  // same shape.
  DrawPathOutline(&dc, path, 0xFFFFFFFF, true, 1.5f);
  for (int kind = 1; kind <= 4; ++kind) {
    // The arrows start at x = 150, 175, 200 and 225, which leaves 9 pixels between neighbours of
    // 16.
    FillPathSolid(&dc, path.MakeArrow(RectF(150.0f + 25 * (kind - 1), 15, 16, 16), kind), 0xFFFFD700, true);
  }
  FillPathSolid(&dc, MakeLeftButtonPath(path, 4, RectF(260, 10, 30, 16)), 0xFF808080, true);
  FillPathSolid(&dc, MakeUpButtonPath(path, 4, RectF(300, 10, 16, 30)), 0xFF808080, true);
  FillPathWithLinearGradient(&dc, path.MakeRoundTabShape(RectF(330, 10, 80, 24), 3), RectF(330, 10, 80, 24),
                             0xFF505050, 0xFF202020, 1);
  DrawGradientCaption(&dc, CRect(10, 80, 200, 104), u"涨幅排名 Gradient", 0x0000C0, 0x200000, 0xFFFFFF,
                      &HeiTi_16_8_Font, true);
  DrawGradientCaption(&dc, CRect(210, 70, 410, 110), u"Vertical", 0x505050, 0x101010, 0x00FFFF,
                      &HeiTi_16_8_Font, false);
  DrawSmoothLine(&dc, 0xFF00FF00, 2, 10, 130, 200, 180);
  DrawDashLine(&dc, 0xFFFF8000, 1, 4, 2, 10, 190, 200, 190);
  DrawNumberWithDecimals(&dc, 230, 130, HeiTi_20_10_Font, RaiseTextColor, 1234.56);
  DrawNumberWithDecimals(&dc, 230, 160, HeiTi_20_10_Font, FallTextColor, -0.25);
  FillArrowShape(&dc, 3, 380, 140);

  // An empty result means that no picture was written.
  EXPECT_FALSE(vt::test::RenderToPng(dc, width, height, "drawing_kit").empty());
  // The rounded corner leaves its very corner dark; the inside is filled.
  EXPECT_EQ(dc.GetPixel(10, 10), 0u);
  EXPECT_NE(dc.GetPixel(60, 35), 0u);
}

}  // namespace
