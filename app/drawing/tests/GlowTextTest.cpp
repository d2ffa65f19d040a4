// Glow text and the outline text kit: where the halo, the glows, the shadow and the glyphs
// land, what the measures give, and a render of both.
#include <gtest/gtest.h>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/drawing/OutlineText.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using namespace Gdiplus;

// Each test calls QtApp() first: under Qt, fonts and text outlines need an application object, and
// every test here draws or measures text.
class GlowTextTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
};

// A DC painted black all over.
struct BlackDC : CRecordingDC {
  // The fill makes an untouched pixel read 0. A plain CRecordingDC reads white where nothing was
  // drawn, and the halo test without a fill relies on that.
  BlackDC(int width, int height) : CRecordingDC(width, height) { FillSolidRect(0, 0, width, height, 0); }
};

// Builds the outline of the same text with a GDI+ path and returns its bounds. Expected positions
// then come from the font in use and not from fixed pixel numbers. The size is the em height in
// path units, so it compares with a pixel-sized font without any dpi step.
RectF GlyphBounds(const CXStringT& text, const char16_t* face, int style, float size, const PointF& at) {
  const FontFamily family(face);
  GraphicsPath path;
  path.AddString(text.c_str(), static_cast<INT>(text.size()), &family, style, size, at, nullptr);
  RectF bounds;
  path.GetBounds(&bounds);
  return bounds;
}

// Red and green need only pass 40, so a halo that has faded over black still counts. White fails
// because its blue is 255, and black fails on red and green.
bool Yellowish(COLORREF c) { return GetRValue(c) > 40 && GetGValue(c) > 40 && GetBValue(c) < 10; }

// The left edge of an "I" at mid height: its bounds' left.
int LeftEdge(const RectF& bounds) { return static_cast<int>(bounds.X); }

// The second rectangle is the first moved by (100, 20), and the text start moves with it, from
// (20, 10) to (120, 30). A halo placed relative to the DC and not to the rectangle would pass the
// first round and miss in the second.
TEST_F(GlowTextTest, TheHaloLiesUnderTheTextWhereverTheRectangleLiesAndTheGlyphsAreBlack) {
  for (const CRect rect : {CRect(0, 0, 200, 60), CRect(100, 20, 300, 80)}) {
    BlackDC dc(320, 100);
    const int x = rect.left + 20, y = rect.top + 10;
    DrawGlowText(&dc, x, y, rect, u"I", u"Arial", FontStyleBold, 30);
    const RectF glyph = GlyphBounds(u"I", u"Arial", FontStyleBold, 30, PointF(static_cast<REAL>(x), static_cast<REAL>(y)));
    const int midY = static_cast<int>(glyph.Y + glyph.Height / 2);
    EXPECT_TRUE(Yellowish(dc.GetPixel(LeftEdge(glyph) - 2, midY))) << rect.left << ": the halo beside the glyph";
    EXPECT_EQ(dc.GetPixel(static_cast<int>(glyph.X + glyph.Width / 2), midY), 0u) << "the glyph itself is black";
    // For the first rectangle this is pixel (195, 55), inside the rectangle but far from the
    // narrow "I" that starts near x = 20.
    EXPECT_EQ(dc.GetPixel(rect.right - 5, rect.bottom - 5), 0u) << "no halo far from the text";
  }
}

TEST_F(GlowTextTest, ARectangleUnderFivePixelsLeavesTheHaloOutAndNoDcDrawsNothing) {
  // This DC stays white, so a missing halo reads as pure white beside the glyph while the black
  // glyph still stands out.
  CRecordingDC dc(100, 60);
  // The width of 4 alone drops the halo, although the height is 60. The text starts at x = 10,
  // right of the rectangle, and is still expected, so the rectangle does not clip the glyphs.
  DrawGlowText(&dc, 10, 5, CRect(0, 0, 4, 60), u"I", u"Arial", FontStyleBold, 30);
  const RectF glyph = GlyphBounds(u"I", u"Arial", FontStyleBold, 30, PointF(10, 5));
  const int midY = static_cast<int>(glyph.Y + glyph.Height / 2);
  EXPECT_EQ(dc.GetPixel(LeftEdge(glyph) - 2, midY), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(static_cast<int>(glyph.X + glyph.Width / 2), midY), 0u);
  // This looks at the recorded calls and not at one pixel, so an image drawn anywhere on the DC
  // would fail it.
  EXPECT_TRUE(dc.Find("DrawImage").empty());
  // Nothing is expected of a null DC except that the call returns.
  DrawGlowText(nullptr, 0, 0, CRect(0, 0, 100, 100), u"I", u"Arial", 0, 30);
}

TEST_F(GlowTextTest, PathBoundsMeasureTheGlyphOutlinesAtTheOrigin) {
  // UnitPixel makes the font's 20 the same measure as the em size of 20 given to GlyphBounds
  // below.
  const Gdiplus::Font font(u"Arial", 20, FontStyleRegular, UnitPixel);
  const SizeF one = MeasureStringPathBounds(font, nullptr, u"8");
  const RectF bounds = GlyphBounds(u"8", u"Arial", FontStyleRegular, 20, PointF(0, 0));
  EXPECT_FLOAT_EQ(one.Width, bounds.Width);
  EXPECT_FLOAT_EQ(one.Height, bounds.Height);
  // Three digits measure two advances plus one outline, which is not an exact multiple of one
  // outline. The factor 2.5 leaves room for the blank space around each digit.
  EXPECT_GT(MeasureStringPathBounds(font, nullptr, u"888").Width, 2.5f * one.Width);
  EXPECT_EQ(MeasureStringPathBounds(font, nullptr, u"").Width, 0);
}

// Glyph colour inside, the inner glow next to the outline, the outer glow beyond it and
// the background past both; the measured box is the glyphs' grown by both glows.
TEST_F(GlowTextTest, ADoubleGlowRingsTheGlyphsAndTheMeasureCoversIt) {
  BlackDC dc(200, 100);
  Graphics graphics(dc);
  TextDesigner::OutlineText text;
  text.TextDblGlow(Color(0xFFFF0000), Color(0xFF00FF00), Color(0xFF0000FF), 4, 6);
  const FontFamily family(u"Arial");
  const PointF at(60, 20);
  ASSERT_TRUE(text.DrawString(&graphics, &family, FontStyleBold, 50, u"I", at, nullptr));
  const RectF glyph = GlyphBounds(u"I", u"Arial", FontStyleBold, 50, at);
  const int midY = static_cast<int>(glyph.Y + glyph.Height / 2);
  const int edge = LeftEdge(glyph);
  EXPECT_EQ(dc.GetPixel(static_cast<int>(glyph.X + glyph.Width / 2), midY), RGB(255, 0, 0));
  // With glow widths 4 and 6, green covers 0 to 4 pixels from the edge and blue 4 to 10. The
  // samples at 2, 7 and 14 pixels sit well inside green, blue and background, so rounding of the
  // edge does not matter.
  EXPECT_EQ(dc.GetPixel(edge - 2, midY), RGB(0, 255, 0));
  EXPECT_EQ(dc.GetPixel(edge - 7, midY), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(edge - 14, midY), 0u);

  float x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(text.MeasureString(&graphics, &family, FontStyleBold, 50, u"I", at, nullptr, &x, &y, &w, &h));
  // Each side grows by 4 + 6 = 10, so the origin moves by 10 and the width and height gain 20.
  EXPECT_FLOAT_EQ(x, glyph.X - 10);
  EXPECT_FLOAT_EQ(y, glyph.Y - 10);
  EXPECT_FLOAT_EQ(w, glyph.Width + 20);
  EXPECT_FLOAT_EQ(h, glyph.Height + 20);
  // A null graphics or a null family makes the call return false.
  EXPECT_FALSE(text.DrawString(nullptr, &family, 0, 50, u"I", at, nullptr));
  EXPECT_FALSE(text.MeasureString(&graphics, nullptr, 0, 50, u"I", at, nullptr, &x, &y, &w, &h));
}

TEST_F(GlowTextTest, TheShadowFallsBehindAtItsOffsetAndABrushFillsTheGlyphs) {
  BlackDC dc(200, 100);
  Graphics graphics(dc);
  TextDesigner::OutlineText text;
  const RectF glyph = GlyphBounds(u"I", u"Arial", FontStyleBold, 50, PointF(40, 10));
  // The brush rectangle is only 10 wide and ends left of the glyph. That is enough because a
  // vertical gradient varies with y alone and the brush repeats sideways.
  LinearGradientBrush gradient(RectF(0, glyph.Y, 10, glyph.Height), Color(0xFFFFFF00), Color(0xFFFF00FF),
                               LinearGradientModeVertical);
  // Zero glow widths keep the measured box at the bare glyph, so whatever it gains below comes
  // from the shadow.
  text.TextDblGlow(gradient, Color(0xFF00FF00), Color(0x00000000), 0, 0);
  text.EnableShadow(true);
  // An offset of 60 is wider than the "I", so the shadow lies clear of the glyph and can be
  // sampled on its own.
  text.SetShadow(Color(0xFF808080), 2, PointF(60, 0));
  const FontFamily family(u"Arial");
  ASSERT_TRUE(text.DrawString(&graphics, &family, FontStyleBold, 50, u"I", PointF(40, 10), nullptr));
  const int midX = static_cast<int>(glyph.X + glyph.Width / 2);
  EXPECT_EQ(dc.GetPixel(midX + 60, static_cast<int>(glyph.Y + glyph.Height / 2)), RGB(128, 128, 128));
  // Green runs from 255 at the top to 0 at the bottom. On a glyph 36 pixels high, two pixels in
  // from the ends gives about 241 and 14, inside the limits of 200 and 60.
  const COLORREF top = dc.GetPixel(midX, static_cast<int>(glyph.Y) + 2);
  const COLORREF bottom = dc.GetPixel(midX, static_cast<int>(glyph.GetBottom()) - 2);
  EXPECT_GT(GetGValue(top), 200) << "yellow at the top";
  EXPECT_LT(GetGValue(bottom), 60) << "magenta at the bottom";

  float x = 0, y = 0, w = 0, h = 0;
  text.MeasureString(&graphics, &family, FontStyleBold, 50, u"I", PointF(40, 10), nullptr, &x, &y, &w, &h);
  EXPECT_FLOAT_EQ(x, glyph.X);
  EXPECT_FLOAT_EQ(x + w, glyph.GetRight() + 60 + 1) << "to the shadow's right edge";
}

TEST_F(GlowTextTest, RendersGlowTextAndAGlowingScore) {
  BlackDC dc(360, 120);
  DrawGlowText(&dc, 10, 10, CRect(0, 0, 180, 60), u"强势股", u"黑体", FontStyleBold, 28);
  Graphics graphics(dc);
  graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  TextDesigner::OutlineText text;
  text.TextDblGlow(Color(0xFFFF8040), Color(0xFF400040), Color(0x40FF80FF), 5, 5);
  text.EnableShadow(true);
  text.SetShadow(Color(0xFF000000), 8, PointF(4, 4));
  const FontFamily family(u"Arial Black");
  float x = 0, y = 0, w = 0, h = 0;
  // The gradient needs the text's box, so measuring comes first, with a plain fill. The second
  // TextDblGlow call swaps in the gradient but repeats the glow widths of 5 and 5, which keeps the
  // measured box valid.
  text.MeasureString(&graphics, &family, FontStyleRegular, 40, u"7.6", PointF(200, 20), nullptr, &x, &y, &w, &h);
  LinearGradientBrush gradient(RectF(x, y, w, h), Color(0xFFFF8040), Color(0xFFFF0000), LinearGradientModeVertical);
  text.TextDblGlow(gradient, Color(0xFF400040), Color(0x40FF80FF), 5, 5);
  text.DrawString(&graphics, &family, FontStyleRegular, 40, u"7.6", PointF(200, 20), nullptr);
  EXPECT_FALSE(vt::test::RenderToPng(dc, 360, 120, "glow_text").empty());
  // What shows where: the yellow words on the left, the score's orange-to-red fill and its
  // purple outline on the right inside its measured box, black elsewhere.
  const auto count = [&dc](const CRect& rect, const std::function<bool(COLORREF)>& wanted) {
    return vt::test::CountPixels(dc, rect, wanted);
  };
  const auto yellowish = [](COLORREF c) { return GetRValue(c) > 180 && GetGValue(c) > 180 && GetBValue(c) < 100; };
  // Both ends of the score's gradient pass: the orange is (255, 128, 64) and the red (255, 0, 0).
  // The outline colour (64, 0, 64) is left to the purplish test.
  const auto reddish = [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 140 && GetBValue(c) < 90; };
  const auto purplish = [](COLORREF c) { return GetRValue(c) > 40 && GetBValue(c) > 40 && GetGValue(c) < 30; };
  const CRect score(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w), static_cast<int>(y + h));
  EXPECT_GT(count(CRect(10, 10, 180, 60), yellowish), 200) << "强势股";
  // Yellow blended with black keeps red and green equal, so the soft edges of the words cannot
  // count as reddish.
  EXPECT_EQ(count(CRect(10, 10, 180, 60), reddish), 0);
  EXPECT_GT(count(score, reddish), 100) << "the score's fill";
  EXPECT_GT(count(score, purplish), 50) << "the score's outline";
  EXPECT_EQ(count(CRect(0, 100, 360, 120), [](COLORREF c) { return c != RGB(0, 0, 0); }), 0) << "black below";
}

}  // namespace
