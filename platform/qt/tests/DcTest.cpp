// Device contexts: GDI's selection, pixel, text and blit rules on memory DCs.
#include <gtest/gtest.h>

#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using vt::test::LogFont;
using vt::test::kBlack;
using vt::test::kBlue;
using vt::test::kRed;
using vt::test::kWhite;


// gtest constructs the fixture before SetUp and destroys it after the body, so the fixed font
// metrics cover the whole test. The exact text widths expected below depend on them.
class DcTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  vt::test::FixedFontMetricsScope m_fixed;
};

// SelectObject hands back the previously selected object of the same kind, which callers keep in
// order to restore it. A new DC starts with the black pen, the white brush and the system font.
TEST_F(DcTest, SelectReturnsWhatWasSelectedStartingFromTheStockObjects) {
  CRecordingDC dc;
  CPen pen(PS_SOLID, 1, kRed);
  CPen* first = dc.SelectObject(&pen);
  ASSERT_NE(first, nullptr);
  // The handle is compared, not the wrapper's address, because the stock object was not selected
  // through a C++ object of this test.
  EXPECT_EQ(first->m_hObject, GetStockObject(BLACK_PEN));
  EXPECT_EQ(dc.SelectObject(first), &pen);

  CBrush brush(kBlue);
  EXPECT_EQ(dc.SelectObject(&brush)->m_hObject, GetStockObject(WHITE_BRUSH));
  CFont font;
  const LOGFONT logFont = LogFont(u"宋体", 12, 6);
  font.CreateFontIndirect(&logFont);
  EXPECT_EQ(dc.SelectObject(&font)->m_hObject, GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(dc.GetCurrentFont(), &font);
  // Selecting a stock object follows the same rule and returns the brush it replaces.
  EXPECT_EQ(dc.SelectStockObject(NULL_BRUSH), &brush);
}

TEST_F(DcTest, TheDeviceAnswersItsResolutionAndTheDisplaysRefreshRate) {
  CRecordingDC dc;
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);
  // Animations pace their frames by it: a rate a display can have, 60 when it does not say.
  const int rate = dc.GetDeviceCaps(VREFRESH);
  EXPECT_GE(rate, 1);
  EXPECT_LE(rate, 1000);
  // An index the DC doesn't know is answered with 0 instead of an error.
  EXPECT_EQ(dc.GetDeviceCaps(12345), 0);
}

// While a holds the bitmap, b's attempt to select it returns null. Once a has its original bitmap
// back, the same call succeeds.
TEST_F(DcTest, ABitmapIsSelectedIntoOneMemoryDcAtATime) {
  CDC a;
  CDC b;
  a.CreateCompatibleDC(nullptr);
  b.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&a, 8, 8));
  CBitmap* original = a.SelectObject(&bitmap);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(b.SelectObject(&bitmap), nullptr);
  a.SelectObject(original);
  EXPECT_NE(b.SelectObject(&bitmap), nullptr);
  BITMAP info;
  // GetBitmap returns the number of bytes it filled in, so the size of BITMAP means success.
  ASSERT_EQ(bitmap.GetBitmap(&info), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(info.bmWidth, 8);
  EXPECT_EQ(info.bmHeight, 8);
}

// Each round creates a bitmap of the same 7 × 5 size and leaves it red. If its memory were reused
// without clearing, the next round would find red in the first or last pixel.
TEST_F(DcTest, ACompatibleBitmapStartsBlackThoughItsPixelsMayBeAnEarlierOnes) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  for (int round = 0; round < 3; ++round) {
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 7, 5));
    CBitmap* original = dc.SelectObject(&bitmap);
    EXPECT_EQ(dc.GetPixel(0, 0), kBlack) << round;
    EXPECT_EQ(dc.GetPixel(6, 4), kBlack) << round;
    dc.FillSolidRect(0, 0, 7, 5, kRed);
    dc.TextOut(0, 0, u"x", 1);  // a painter on the pixels, ended when the bitmap is deselected
    // The bitmap is deselected before it goes out of scope at the end of the round, which leaves
    // the DC free to take the next one.
    dc.SelectObject(original);
  }
}

// The second buffer is made from the first, so the recording has to be passed down through two
// levels of CreateCompatibleDC.
TEST_F(DcTest, MemoryDcsRecordIntoTheirRecordingDcOnlyWhenItAsks) {
  CRecordingDC dc(40, 20);
  const auto drawThroughBuffer = [&dc] {
    CDC buffer;
    buffer.CreateCompatibleDC(&dc);
    CDC nested;
    nested.CreateCompatibleDC(&buffer);
    buffer.TextOut(0, 0, CXStringT(u"a"));
    nested.TextOut(0, 0, CXStringT(u"b"));
  };
  drawThroughBuffer();
  EXPECT_TRUE(dc.Find("TextOut").empty());
  dc.RecordCompatibleDCs();
  drawThroughBuffer();
  const auto texts = dc.Find("TextOut");
  // Two texts, not four: what was drawn before RecordCompatibleDCs is not added afterwards.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, u"a");
  EXPECT_EQ(texts[1].text, u"b");
}

// The pen object dies while the DC still uses it. The DC has to keep what it needs to draw, and
// must return something that can be selected again later.
TEST_F(DcTest, AnObjectDeletedWhileSelectedKeepsDrawingAndCanBeSelectedBack) {
  CRecordingDC dc(10, 10);
  CGdiObject* previous = nullptr;
  {
    CPen pen(PS_SOLID, 1, kRed);
    dc.SelectObject(&pen);
  }  // deleted while selected
  dc.MoveTo(0, 0);
  dc.LineTo(5, 0);
  EXPECT_EQ(dc.GetPixel(2, 0), kRed);
  CPen other(PS_SOLID, 1, kBlue);
  previous = dc.SelectObject(&other);
  ASSERT_NE(previous, nullptr);
  // The returned object can't be found through its handle any more, yet selecting it brings the
  // red pen back, as the second line shows.
  EXPECT_EQ(CGdiObject::FromHandle(previous->m_hObject), nullptr) << "its handle is gone";
  EXPECT_EQ(dc.SelectObject(previous), &other);
  dc.MoveTo(0, 1);
  dc.LineTo(5, 1);
  EXPECT_EQ(dc.GetPixel(2, 1), kRed);
}

// The four cases run right, down, diagonally and back to the left, since the end point must be
// left out in every direction. For example, (1,5) to (8,5) paints x = 1 to 7.
TEST_F(DcTest, LinesLeaveOutTheirEndPoint) {
  struct Case {
    CPoint from;
    CPoint to;
  };
  for (const Case& c : {Case{{1, 5}, {8, 5}}, Case{{5, 1}, {5, 8}}, Case{{1, 1}, {8, 8}}, Case{{8, 2}, {1, 6}}}) {
    CRecordingDC dc(10, 10);
    dc.MoveTo(c.from);
    dc.LineTo(c.to);
    EXPECT_EQ(dc.GetPixel(c.from.x, c.from.y), RGB(0, 0, 0)) << c.from.x << "," << c.from.y;
    EXPECT_EQ(dc.GetPixel(c.to.x, c.to.y), kWhite) << c.to.x << "," << c.to.y;
    // The current position still moves to the unpainted end point, so a following LineTo starts
    // there and fills it in.
    EXPECT_EQ(dc.GetCurrentPosition(), c.to);
  }
  // A polyline draws each corner once and leaves out only its last point.
  CRecordingDC dc(10, 10);
  // XOR with white on a white surface makes painting countable: one pass gives black and a second
  // one gives white again.
  dc.SetROP2(R2_XORPEN);
  CPen white(PS_SOLID, 1, kWhite);
  dc.SelectObject(&white);
  const POINT corner[] = {{1, 1}, {6, 1}, {6, 6}};
  dc.Polyline(corner, 3);
  // (6,1) ends one segment and begins the next. If both painted it, it would be white again.
  EXPECT_EQ(dc.GetPixel(6, 1), RGB(0, 0, 0)) << "the corner is drawn once";
  EXPECT_EQ(dc.GetPixel(6, 6), kWhite);
}

// The dotted pen paints three pixels and leaves three. The test follows that pattern in both
// directions, around a corner and in both background modes.
TEST_F(DcTest, StyledLinesKeepTheirPatternAndFarReachingLinesDrawWhatShows) {
  CRecordingDC dc(20, 5);
  CPen dots(PS_DOT, 1, kRed);
  dc.SelectObject(&dots);
  dc.SetBkColor(kBlue);  // OPAQUE: the gaps take the background colour
  dc.MoveTo(0, 1);
  dc.LineTo(12, 1);
  // Pixels 0 to 11 alternate in threes between pen and background colour. The thirteenth, x = 12,
  // is the end point and stays white.
  const COLORREF expected[] = {kRed, kRed, kRed, kBlue, kBlue, kBlue, kRed, kRed, kRed, kBlue, kBlue, kBlue, kWhite};
  for (int x = 0; x <= 12; ++x) EXPECT_EQ(dc.GetPixel(x, 1), expected[x]) << x;
  dc.SetBkMode(TRANSPARENT);
  dc.MoveTo(0, 3);
  dc.LineTo(12, 3);
  // With a transparent background x = 4 falls in the gap 3..5 and is left alone, while x = 7 falls
  // in the next dash, 6..8.
  EXPECT_EQ(dc.GetPixel(4, 3), kWhite);
  EXPECT_EQ(dc.GetPixel(7, 3), kRed);
  // Right to left, and on from a polyline's earlier segment: the pattern runs along the line.
  dc.MoveTo(12, 0);
  dc.LineTo(0, 0);
  // The pattern starts at the line's own beginning, x = 12: red at 12 to 10, a gap at 9 to 7, red
  // at 6 to 4, a gap at 3 to 1, and the end point 0 left out.
  const COLORREF leftward[] = {kWhite, kWhite, kWhite, kWhite, kRed, kRed, kRed, kWhite, kWhite, kWhite, kRed, kRed, kRed};
  for (int x = 0; x <= 12; ++x) EXPECT_EQ(dc.GetPixel(x, 0), leftward[x]) << x;
  const POINT corner[] = {{19, 0}, {19, 3}, {14, 3}};
  dc.Polyline(corner, 3);
  // The downward segment uses up the first dash at y = 0 to 2. The gap therefore falls on x = 19
  // to 17, the next dash on 16 and 15, and 14 is the end point.
  const COLORREF along[] = {kWhite, kRed, kRed, kWhite, kWhite, kWhite};
  for (int x = 14; x <= 19; ++x) EXPECT_EQ(dc.GetPixel(x, 3), along[x - 14]) << x;
  EXPECT_EQ(dc.GetPixel(19, 2), kRed);

  // Coordinates far outside the surface (a chart axis with no range) cost only what shows.
  CPen solid(PS_SOLID, 1, kRed);
  dc.SelectObject(&solid);
  // The two ends are 4,000,000,000 apart, more than a signed 32-bit integer holds, so a length
  // computed in that type would overflow.
  dc.MoveTo(-2000000000, 2);
  dc.LineTo(2000000000, 2);
  EXPECT_EQ(dc.GetPixel(10, 2), kRed);
  dc.MoveTo(0, -2000000000);
  dc.LineTo(19, 2000000000);
  // The line passes y = 0 at x = 9.5 and has hardly moved by y = 4, so the pixel painted is 10 and
  // not 9.
  EXPECT_EQ(dc.GetPixel(10, 4), kRed) << "the steep line crosses the middle";
  EXPECT_EQ(dc.GetPixel(9, 4), kWhite);
}

// The right and bottom edges given are the first column and row outside. Rectangle(2, 3, 10, 8)
// covers x = 2 to 9 and y = 3 to 7.
TEST_F(DcTest, RectanglesAndEllipsesAreHalfOpen) {
  CRecordingDC dc(20, 20);
  CPen pen(PS_SOLID, 1, kRed);
  CBrush brush(kBlue);
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  dc.Rectangle(2, 3, 10, 8);
  EXPECT_EQ(dc.GetPixel(2, 3), kRed);
  EXPECT_EQ(dc.GetPixel(9, 7), kRed);
  EXPECT_EQ(dc.GetPixel(5, 5), kBlue);
  EXPECT_EQ(dc.GetPixel(10, 5), kWhite);
  EXPECT_EQ(dc.GetPixel(5, 8), kWhite);

  // Without a pen the fill is one pixel smaller on the right and at the bottom.
  CRecordingDC bare(20, 20);
  bare.SelectStockObject(NULL_PEN);
  bare.SelectObject(&brush);
  bare.Rectangle(2, 3, 10, 8);
  EXPECT_EQ(bare.GetPixel(2, 3), kBlue);
  // With the null pen the fill covers x = 2 to 8 and y = 3 to 6, so (8,6) is its last pixel.
  EXPECT_EQ(bare.GetPixel(8, 6), kBlue);
  EXPECT_EQ(bare.GetPixel(9, 6), kWhite);
  EXPECT_EQ(bare.GetPixel(8, 7), kWhite);

  CRecordingDC round(20, 20);
  round.SelectObject(&pen);
  // The box 0..11 covers pixels 0 to 10, with the centre at 5, so the outline touches 0 and 10 on
  // both axes and never 11.
  round.Ellipse(0, 0, 11, 11);
  EXPECT_EQ(round.GetPixel(10, 5), kRed);
  EXPECT_EQ(round.GetPixel(11, 5), kWhite);
  EXPECT_EQ(round.GetPixel(5, 10), kRed);
  EXPECT_EQ(round.GetPixel(0, 5), kRed);
}

// The sloping edge of the triangle runs along x + y = 16. That puts (5,5) inside and (12,12)
// outside.
TEST_F(DcTest, PolygonsFillInsideAndOutlineEveryCornerOnce) {
  CRecordingDC dc(20, 20);
  CPen pen(PS_SOLID, 1, kRed);
  CBrush brush(kBlue);
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  const POINT triangle[] = {{2, 2}, {14, 2}, {2, 14}};
  ASSERT_TRUE(dc.Polygon(triangle, 3));
  EXPECT_EQ(dc.GetPixel(14, 2), kRed) << "closed: every corner is drawn";
  EXPECT_EQ(dc.GetPixel(8, 2), kRed);
  EXPECT_EQ(dc.GetPixel(2, 8), kRed);
  EXPECT_EQ(dc.GetPixel(5, 5), kBlue);
  EXPECT_EQ(dc.GetPixel(12, 12), kWhite);
  // A single point makes no polygon, and the call reports failure.
  EXPECT_FALSE(dc.Polygon(triangle, 1));

  // With a mixing pen and no brush, the outline touches each pixel once.
  CRecordingDC xored(20, 20);
  CPen white(PS_SOLID, 1, kWhite);
  xored.SelectObject(&white);
  // Without a brush the interior isn't mixed in, so the pixels checked show the outline alone.
  xored.SelectStockObject(NULL_BRUSH);
  xored.SetROP2(R2_XORPEN);
  xored.Polygon(triangle, 3);
  // Each corner belongs to two edges. Black means it was XORed once, while a second pass would
  // have turned it white again.
  for (const POINT& corner : triangle) EXPECT_EQ(xored.GetPixel(corner.x, corner.y), RGB(0, 0, 0));
}

// A three-pixel line at y = 5 spreads one pixel to each side and covers 4 to 6. PS_INSIDEFRAME
// instead pushes the whole width inwards from the rectangle's edge.
TEST_F(DcTest, WidePensAreCentredOnTheOutlineOrKeptInsideTheFrame) {
  CRecordingDC dc(30, 30);
  CPen wide(PS_SOLID, 3, kRed);
  dc.SelectObject(&wide);
  dc.MoveTo(5, 5);
  dc.LineTo(20, 5);
  EXPECT_EQ(dc.GetPixel(10, 4), kRed);
  EXPECT_EQ(dc.GetPixel(10, 6), kRed);
  EXPECT_EQ(dc.GetPixel(10, 3), kWhite);
  EXPECT_EQ(dc.GetPixel(10, 7), kWhite);

  CPen frame(PS_INSIDEFRAME, 3, kRed);
  CBrush brush(kBlue);
  dc.SelectObject(&frame);
  dc.SelectObject(&brush);
  dc.Rectangle(10, 10, 20, 20);
  EXPECT_EQ(dc.GetPixel(10, 10), kRed);
  // The rectangle covers 10 to 19, so the left side of the frame takes x = 10 to 12. The brush
  // begins at 13, and x = 9 and x = 20 stay untouched.
  EXPECT_EQ(dc.GetPixel(12, 15), kRed);
  EXPECT_EQ(dc.GetPixel(19, 19), kRed);
  EXPECT_EQ(dc.GetPixel(13, 15), kBlue);
  EXPECT_EQ(dc.GetPixel(20, 15), kWhite);
  EXPECT_EQ(dc.GetPixel(9, 15), kWhite);
}

// Compares each raster mode with the same bit operation done on the two colours directly. The
// three channels differ in both colours, so mixed-up channels would show.
TEST_F(DcTest, Rop2ModesMixThePenWithWhatIsThere) {
  constexpr COLORREF kDest = RGB(0xF0, 0x0F, 0x55);
  constexpr COLORREF kPen = RGB(0x33, 0xCC, 0x0F);
  // The inverted results also set the top byte, which is not part of the colour, so it is masked
  // off. As an example, XOR gives RGB(0xC3, 0xC3, 0x5A).
  const auto mix = [](COLORREF (*f)(COLORREF, COLORREF)) { return f(kPen, kDest) & 0xFFFFFF; };
  struct Case {
    int rop;
    COLORREF expected;
  };
  const Case cases[] = {
      {R2_COPYPEN, kPen},
      {R2_XORPEN, mix([](COLORREF p, COLORREF d) { return p ^ d; })},
      {R2_NOTXORPEN, mix([](COLORREF p, COLORREF d) { return ~(p ^ d); })},
      {R2_NOT, mix([](COLORREF, COLORREF d) { return ~d; })},
      {R2_MASKPEN, mix([](COLORREF p, COLORREF d) { return p & d; })},
      {R2_MERGEPEN, mix([](COLORREF p, COLORREF d) { return p | d; })},
      {R2_NOTCOPYPEN, mix([](COLORREF p, COLORREF) { return ~p; })},
      {R2_MASKPENNOT, mix([](COLORREF p, COLORREF d) { return p & ~d; })},
      {R2_NOP, kDest},
      {R2_BLACK, RGB(0, 0, 0)},
      {R2_WHITE, kWhite},
  };
  CPen pen(PS_SOLID, 1, kPen);
  for (const Case& c : cases) {
    // Each mode gets a fresh surface filled with kDest, so no result builds on the one before. The
    // pixel a row below checks that the line mixed nothing beside it.
    CRecordingDC dc(10, 10);
    dc.FillSolidRect(0, 0, 10, 10, kDest);
    dc.SelectObject(&pen);
    dc.SetROP2(c.rop);
    dc.MoveTo(0, 4);
    dc.LineTo(9, 4);
    EXPECT_EQ(dc.GetPixel(3, 4), c.expected) << "rop " << c.rop;
    EXPECT_EQ(dc.GetPixel(3, 5), kDest) << "rop " << c.rop;
  }
}

// Both calls change the DC's background colour as a side effect. A caller that draws opaque text
// afterwards has to set its own colour again.
TEST_F(DcTest, FillSolidRectAndDraw3dRectLeaveTheBackgroundColourSet) {
  CRecordingDC dc(20, 20);
  dc.SetBkColor(kWhite);
  dc.FillSolidRect(0, 0, 5, 5, kRed);
  EXPECT_EQ(dc.GetBkColor(), kRed);

  // The last four numbers are not two corners: 10 and 6 are width and height, so the frame covers
  // x = 2 to 11 and y = 2 to 7.
  dc.Draw3dRect(2, 2, 10, 6, RGB(1, 1, 1), RGB(2, 2, 2));
  EXPECT_EQ(dc.GetBkColor(), RGB(2, 2, 2));
  // Top and left without the far corners, right and bottom whole.
  EXPECT_EQ(dc.GetPixel(10, 2), RGB(1, 1, 1));
  // The corners at (11,2) and (2,7) belong to the right and bottom sides, so they take the second
  // colour.
  EXPECT_EQ(dc.GetPixel(11, 2), RGB(2, 2, 2));
  EXPECT_EQ(dc.GetPixel(2, 6), RGB(1, 1, 1));
  EXPECT_EQ(dc.GetPixel(2, 7), RGB(2, 2, 2));
  EXPECT_EQ(dc.GetPixel(12, 4), kWhite);
  EXPECT_EQ(dc.GetPixel(5, 5), kWhite);
  ASSERT_EQ(dc.Find("Draw3dRect").size(), 1u);
  // The record holds edges, not a size: 2 + 10 = 12 and 2 + 6 = 8.
  EXPECT_EQ(dc.Find("Draw3dRect")[0].rect, CRect(2, 2, 12, 8));
}

TEST_F(DcTest, TextMeasuresWithTheSelectedFontAndFillsItsCellWhenOpaque) {
  CRecordingDC dc(100, 40);
  CFont font;
  const LOGFONT logFont = LogFont(u"宋体", 12, 6);
  font.CreateFontIndirect(&logFont);
  dc.SelectObject(&font);
  // Latin letters are 6 wide and the Chinese character 12, so the width is 6 + 6 + 12 = 24.
  EXPECT_EQ(dc.GetTextExtent(u"AB国"), CSize(24, 12));

  // Spaces: the cells show without any glyph pixels around them.
  dc.SetBkColor(kBlue);
  dc.SetTextColor(kRed);
  dc.TextOut(10, 5, u"  ");  // OPAQUE is the default: the cell 10..22 × 5..17 turns blue
  EXPECT_EQ(dc.GetPixel(10, 5), kBlue);
  EXPECT_EQ(dc.GetPixel(21, 16), kBlue);
  EXPECT_EQ(dc.GetPixel(22, 5), kWhite);
  EXPECT_EQ(dc.GetPixel(10, 17), kWhite);
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut(10, 25, u"  ");
  // In transparent mode spaces leave no mark at all, although the call is still recorded, as the
  // two records below show.
  EXPECT_EQ(dc.GetPixel(10, 25), kWhite);

  const std::vector<CDrawRecord> texts = dc.Find("TextOut");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, CXStringT(u"  "));
  EXPECT_EQ(texts[0].textColor, kRed);
  EXPECT_EQ(texts[0].bkMode, OPAQUE);
  EXPECT_EQ(texts[1].bkMode, TRANSPARENT);
  EXPECT_EQ(texts[0].fontFace, CXStringT(u"宋体"));
  EXPECT_EQ(texts[0].fontHeight, 12);
}

// The box is 80 × 40 and the font 5 × 10, so four spaces make a 20 × 10 cell. Centred, it starts
// at 10 + (80 - 20) / 2 = 40 across and 10 + (40 - 10) / 2 = 25 down.
TEST_F(DcTest, DrawTextPlacesLinesByItsFormat) {
  CFont font;
  const LOGFONT logFont = LogFont(u"宋体", 10, 5);
  font.CreateFontIndirect(&logFont);
  const CRect box(10, 10, 90, 50);
  struct Case {
    UINT format;
    const char16_t* text;
    CRect cell;  // where the opaque cell of the (first) line lands
    // DrawText returns the distance from the top of the rectangle to the bottom of the text, not
    // just the text height. The centred line ends at 35, which gives 35 - 10 = 25, and the
    // two-line text gives 20.
    int result;
  };
  // Spaces again, and the text in the background colour, so that only cells show.
  const Case cases[] = {
      {DT_LEFT | DT_TOP | DT_SINGLELINE, u"    ", CRect(10, 10, 30, 20), 10},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, u"    ", CRect(40, 25, 60, 35), 25},
      {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, u"    ", CRect(70, 40, 90, 50), 40},
      {DT_RIGHT, u"  \r\n    ", CRect(80, 10, 90, 20), 20},
      {DT_LEFT | DT_SINGLELINE, u"& ", CRect(10, 10, 15, 20), 10},
      {DT_LEFT | DT_SINGLELINE | DT_NOPREFIX, u"& ", CRect(10, 10, 20, 20), 10},
  };
  for (const Case& c : cases) {
    // In the prefix cases "&" is taken as a mark and only the space is drawn, 5 wide. With
    // DT_NOPREFIX both characters are drawn, 10 wide.
    CRecordingDC dc(100, 60);
    dc.SelectObject(&font);
    dc.SetBkColor(kBlue);
    dc.SetTextColor(kBlue);
    CRect rect = box;
    EXPECT_EQ(dc.DrawText(c.text, -1, &rect, c.format), c.result) << c.format;
    // The first and last pixel of the cell have to be blue and its neighbours to the left and
    // right white, which fixes the horizontal placement exactly.
    EXPECT_EQ(dc.GetPixel(c.cell.left, c.cell.top), kBlue) << c.format;
    EXPECT_EQ(dc.GetPixel(c.cell.right - 1, c.cell.bottom - 1), kBlue) << c.format;
    EXPECT_EQ(dc.GetPixel(c.cell.right, c.cell.top), kWhite) << c.format;
    EXPECT_EQ(dc.GetPixel(c.cell.left - 1, c.cell.top), kWhite) << c.format;
  }
  // Clipped to the rectangle unless DT_NOCLIP.
  for (UINT noclip : {0u, DT_NOCLIP}) {
    CRecordingDC dc(100, 60);
    dc.SelectObject(&font);
    dc.SetBkColor(kBlue);
    // Six spaces are 30 wide and reach x = 40, but the rectangle ends at 20. The pixel at 25 is
    // therefore blue only if clipping is off.
    CRect narrow(10, 10, 20, 20);
    dc.DrawText(u"      ", -1, &narrow, DT_SINGLELINE | noclip);
    EXPECT_EQ(dc.GetPixel(25, 12), noclip != 0 ? kBlue : kWhite);
  }
}

// With DT_CALCRECT the rectangle is an output: its left and top stay, and its right and bottom are
// moved to fit the text.
TEST_F(DcTest, DrawTextCalcRectMeasuresWithoutDrawing) {
  CRecordingDC dc(100, 60);
  CFont font;
  const LOGFONT logFont = LogFont(u"宋体", 12, 6);
  font.CreateFontIndirect(&logFont);
  dc.SelectObject(&font);
  CRect one(5, 5, 6, 6);
  EXPECT_EQ(dc.DrawText(u"股票ab", -1, &one, DT_CALCRECT | DT_SINGLELINE), 12);
  // Two Chinese characters and two letters are 12 + 12 + 6 + 6 = 36 wide, so the right edge
  // becomes 5 + 36 = 41 and the bottom 5 + 12 = 17.
  EXPECT_EQ(one, CRect(5, 5, 41, 17));
  CRect lines(0, 0, 0, 0);
  EXPECT_EQ(dc.DrawText(u"a\nbbb\r\ncc", -1, &lines, DT_CALCRECT), 36);
  // The widest line, "bbb", sets the width of 18. "\r\n" counts as one break, giving three lines
  // of 12.
  EXPECT_EQ(lines, CRect(0, 0, 18, 36));
  EXPECT_TRUE(dc.Find("DrawText").empty());
  EXPECT_EQ(dc.GetPixel(6, 6), kWhite);
}

// A device coordinate is the logical one minus the window origin. With the origin at (10,10), the
// pixel set at (10,10) lands on device (0,0).
TEST_F(DcTest, TheWindowOriginShiftsDrawingAndClipping) {
  CRecordingDC dc(20, 20);
  EXPECT_EQ(dc.SetWindowOrg(10, 10), CPoint(0, 0));
  dc.SetPixel(10, 10, kRed);
  dc.SetWindowOrg(0, 0);
  EXPECT_EQ(dc.GetPixel(0, 0), kRed);

  dc.SetWindowOrg(5, 5);
  dc.IntersectClipRect(5, 5, 10, 10);  // device 0..5
  dc.FillSolidRect(0, 0, 30, 30, kBlue);
  dc.SetWindowOrg(0, 0);
  CRect box;
  EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
  // The clip was given as 5..10 with the origin at (5,5). It stays where it is on the device, so
  // with the origin back at zero it reads as 0..5.
  EXPECT_EQ(box, CRect(0, 0, 5, 5));
  EXPECT_EQ(dc.GetPixel(4, 4), kBlue);
  EXPECT_EQ(dc.GetPixel(5, 5), CLR_INVALID) << "outside the clip, as GDI answers";
  dc.ExcludeClipRect(0, 0, 2, 2);
  // Cutting a corner out of the square leaves a shape that is no single rectangle, so the answer
  // changes to COMPLEXREGION.
  EXPECT_EQ(dc.GetClipBox(&box), COMPLEXREGION);
  // A null region removes the clip altogether, and the box becomes the whole surface again. Pixel
  // (5,5) can be read once more and shows that the blue fill stopped at the clip.
  dc.SelectClipRgn(nullptr);
  EXPECT_EQ(dc.GetClipBox(&box), SIMPLEREGION);
  EXPECT_EQ(box, CRect(0, 0, 20, 20));
  EXPECT_EQ(dc.GetPixel(5, 5), kWhite);
  CRgn region;
  region.CreateRectRgn(10, 10, 12, 12);
  dc.SelectClipRgn(&region);
  dc.FillSolidRect(0, 0, 20, 20, kRed);
  dc.SelectClipRgn(nullptr);
  EXPECT_EQ(dc.GetPixel(11, 11), kRed);
  EXPECT_EQ(dc.GetPixel(12, 11), kWhite);
}

TEST_F(DcTest, BlitsCopyBetweenDcsInTheirOwnCoordinates) {
  CRecordingDC source(20, 20);
  source.FillSolidRect(0, 0, 20, 20, kRed);
  source.FillSolidRect(4, 4, 2, 2, kBlue);
  CRecordingDC target(20, 20);
  target.SetWindowOrg(-10, 0);  // logical (0, 0) is device (10, 0)
  source.SetWindowOrg(-2, -2);  // logical (2, 2) is device (4, 4), the blue square
  // The source's origin applies to its coordinates and the target's to its own. Device pixels 4..7
  // of the source, with the blue square first, arrive at 10..13 in the target.
  ASSERT_TRUE(target.BitBlt(0, 0, 4, 4, &source, 2, 2, SRCCOPY));
  target.SetWindowOrg(0, 0);
  source.SetWindowOrg(0, 0);
  EXPECT_EQ(target.GetPixel(10, 0), kBlue);
  EXPECT_EQ(target.GetPixel(11, 1), kBlue);
  EXPECT_EQ(target.GetPixel(12, 2), kRed);
  EXPECT_EQ(target.GetPixel(14, 0), kWhite);

  // SRCINVERT twice gives the picture back, as the charts' tags rely on.
  CRecordingDC picture(8, 8);
  picture.FillSolidRect(0, 0, 8, 8, RGB(12, 34, 56));
  // XOR with the same source twice cancels out. This holds as long as neither the source nor the
  // position changes between the two calls.
  picture.BitBlt(0, 0, 8, 8, &source, 0, 0, SRCINVERT);
  EXPECT_NE(picture.GetPixel(1, 1), RGB(12, 34, 56));
  picture.BitBlt(0, 0, 8, 8, &source, 0, 0, SRCINVERT);
  EXPECT_EQ(picture.GetPixel(1, 1), RGB(12, 34, 56));

  // A stretch doubles each pixel; a blit within one DC handles the overlap.
  CRecordingDC wide(20, 20);
  wide.StretchBlt(0, 0, 4, 4, &source, 4, 4, 2, 2, SRCCOPY);
  EXPECT_EQ(wide.GetPixel(3, 3), kBlue);
  wide.BitBlt(1, 1, 4, 4, &wide, 0, 0, SRCCOPY);
  // After the shift by one pixel, (4,4) holds what was at (3,3) before the copy. The source area
  // has to be read as it was before any of it is overwritten.
  EXPECT_EQ(wide.GetPixel(4, 4), kBlue);
  EXPECT_EQ(wide.GetPixel(1, 1), kBlue);
  EXPECT_FALSE(wide.BitBlt(0, 0, 2, 2, &source, 0, 0, 0x12345678)) << "an unknown raster operation";

  // Only what lies within the source is copied; a huge request copies just that.
  CRecordingDC small(4, 4);
  small.FillSolidRect(0, 0, 4, 4, kRed);
  CRecordingDC partial(10, 10);
  // The request starts two pixels before the source, so its four real pixels land at 2 to 5. The
  // rest of the target is left alone, and the call still succeeds.
  ASSERT_TRUE(partial.BitBlt(0, 0, 8, 8, &small, -2, -2, SRCCOPY));
  EXPECT_EQ(partial.GetPixel(1, 1), kWhite);
  EXPECT_EQ(partial.GetPixel(2, 2), kRed);
  EXPECT_EQ(partial.GetPixel(5, 5), kRed);
  EXPECT_EQ(partial.GetPixel(6, 6), kWhite);
  CRecordingDC huge(10, 10);
  ASSERT_TRUE(huge.BitBlt(0, 0, 1000000, 1000000, &small, 0, 0, SRCCOPY));
  EXPECT_EQ(huge.GetPixel(3, 3), kRed);
  EXPECT_EQ(huge.GetPixel(4, 4), kWhite);

  // A copy lands only inside the clip, a region of several rectangles too.
  CRecordingDC clipped(10, 10);
  clipped.IntersectClipRect(1, 1, 9, 9);
  clipped.ExcludeClipRect(3, 3, 5, 5);
  // The copy covers 0 to 3, but the clip starts at 1 and has a hole at 3..5. So (0,0) and (3,3)
  // stay white through the clip, and (4,2) because the source ends before it.
  ASSERT_TRUE(clipped.BitBlt(0, 0, 4, 4, &small, 0, 0, SRCCOPY));
  clipped.SelectClipRgn(nullptr);
  EXPECT_EQ(clipped.GetPixel(0, 0), kWhite);
  EXPECT_EQ(clipped.GetPixel(1, 1), kRed);
  EXPECT_EQ(clipped.GetPixel(3, 1), kRed);
  EXPECT_EQ(clipped.GetPixel(3, 3), kWhite);
  EXPECT_EQ(clipped.GetPixel(4, 2), kWhite);
}

// A record keeps the pen, brush, raster mode and origin in force at the call, so a test can check
// them without reading pixels.
TEST_F(DcTest, RecordsCarryTheStateTheCallDrewWith) {
  CRecordingDC dc;
  CPen pen(PS_DOT, 1, kRed);
  CBrush brush(kBlue);
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  dc.SetROP2(R2_NOTXORPEN);
  dc.SetWindowOrg(3, 4);
  dc.Rectangle(1, 2, 30, 40);
  const std::vector<CDrawRecord> rects = dc.Find("Rectangle");
  ASSERT_EQ(rects.size(), 1u);
  // The rectangle is recorded in the logical coordinates passed in, not shifted by the origin.
  // That is why windowOrg is recorded beside it.
  EXPECT_EQ(rects[0].rect, CRect(1, 2, 30, 40));
  EXPECT_EQ(rects[0].penColor, kRed);
  EXPECT_EQ(rects[0].penStyle, PS_DOT);
  EXPECT_EQ(rects[0].brushColor, kBlue);
  EXPECT_EQ(rects[0].rop2, R2_NOTXORPEN);
  EXPECT_EQ(rects[0].windowOrg, CPoint(3, 4));
}

}  // namespace
