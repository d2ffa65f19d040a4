// The rest of GDI on memory DCs: saved states and origins, text alignment and measuring,
// patterned fills, extended pens, regions, arcs, edges and frame controls.
#include <gtest/gtest.h>

#include <vector>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using vt::test::kBlack;
using vt::test::kBlue;
using vt::test::kRed;
using vt::test::kWhite;


// Draws on in-memory recording DCs through an MFC-style GDI interface and checks the result by
// reading back pixels, return values, DC state and recorded calls. The tests start from white
// bitmaps and choose coordinates so that one or two pixels separate the right shape from its near
// misses. Helpers reduce a bitmap to something comparable: the bounding box of its ink, a full
// pixel list, or the runs in one row. They read through logical coordinates, so a test that moves
// an origin must put it back before using them. Text results rely on the fixed font metrics that
// the fixture holds during each test.
class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  // As a member it is in force before SetUp runs and until the fixture is destroyed. Under these
  // metrics an ASCII character is lfWidth wide and a CJK one twice that, with the ascent at four
  // fifths of the height, so a 10 by 5 font has ascent 8.
  vt::test::FixedFontMetricsScope m_fixed;
};

// The bounds of the pixels that are not white, logical = device here.
CRect Inked(const CDC& dc, int width, int height) {
  // Starts inside out so that the first inked pixel sets all four sides. A blank bitmap therefore
  // returns (width, height, 0, 0), not an empty box at the origin.
  CRect box(width, height, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (dc.GetPixel(x, y) == kWhite) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      // One past the pixel, because CRect's right and bottom are exclusive: a single dot at (3, 4)
      // gives (3, 4, 4, 5).
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  return box;
}

// Every pixel of the DC's bitmap, row by row.
std::vector<COLORREF> Pixels(const CDC& dc) {
  BITMAP info;
  // The size comes from the selected bitmap, so callers need not pass it, but a bitmap must be
  // selected and the origins must be zero for the loop to cover it.
  dc.GetCurrentBitmap()->GetBitmap(&info);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < info.bmHeight; ++y) {
    for (int x = 0; x < info.bmWidth; ++x) pixels.push_back(dc.GetPixel(x, y));
  }
  return pixels;
}

// The caller supplies the CFont because it must still exist when the caller draws; a local one
// would be destroyed on return while selected. A positive height is the cell height, and width is
// the advance of one ASCII character.
void SelectFont(CDC& dc, CFont& font, LONG height, LONG width) {
  LOGFONT logFont;
  logFont.lfHeight = height;
  logFont.lfWidth = width;
  font.CreateFontIndirect(&logFont);
  dc.SelectObject(&font);
}

// Level 1 holds the defaults, level 2 adds the pen, text colour, window origin and clip, and level
// 3 adds the background mode and viewport origin. Each group of changes sits between two saves, so
// the checks show which level a restore went back to.
TEST_F(DrawingTest, RestoreDcBringsBackWhatItsLevelSaved) {
  CRecordingDC dc(20, 20);
  CPen red(PS_SOLID, 1, kRed);
  EXPECT_EQ(dc.SaveDC(), 1);
  dc.SelectObject(&red);
  dc.SetTextColor(kBlue);
  dc.SetWindowOrg(3, 4);
  dc.IntersectClipRect(0, 0, 5, 5);
  EXPECT_EQ(dc.SaveDC(), 2);
  dc.SetBkMode(TRANSPARENT);
  dc.SetViewportOrg(1, 1);
  EXPECT_EQ(dc.SaveDC(), 3);
  // Made after the last save, so this is the one change that restoring level 3 has to undo; the
  // transparent mode was already part of that level.
  dc.SetROP2(R2_XORPEN);

  EXPECT_TRUE(dc.RestoreDC(-1));  // level 3
  EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
  EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
  // A positive argument names an absolute level, while a negative one counts back from the newest
  // save.
  EXPECT_TRUE(dc.RestoreDC(1));  // drops level 2 as well
  EXPECT_EQ(dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));
  EXPECT_EQ(dc.GetTextColor(), kBlack);
  EXPECT_EQ(dc.GetWindowOrg(), CPoint(0, 0));
  EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, 0));
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
  CRect clip;
  dc.GetClipBox(&clip);
  // The clip box is reported in logical coordinates, so the full bitmap appears as (0, 0, 20, 20)
  // only if both origins and the clip were restored.
  EXPECT_EQ(clip, CRect(0, 0, 20, 20));
  EXPECT_FALSE(dc.RestoreDC(-1)) << "nothing left to restore";
  // Level 5 was never saved, so an absolute level out of range must fail too.
  EXPECT_FALSE(dc.RestoreDC(5));
}

TEST_F(DrawingTest, TheViewportOriginIsWhereTheWindowOriginShows) {
  CRecordingDC dc(20, 20);
  dc.SetWindowOrg(5, 5);
  // The setter returns the previous origin. From here device = logical - window origin + viewport
  // origin, so logical (5, 5) becomes 5 - 5 + 10 = 10 across and 5 - 5 + 12 = 12 down.
  EXPECT_EQ(dc.SetViewportOrg(10, 12), CPoint(0, 0));
  dc.SetPixel(5, 5, kRed);
  // With both origins back at zero, GetPixel's logical coordinates are device coordinates, and the
  // dot can be looked up where it really landed.
  dc.SetWindowOrg(0, 0);
  dc.SetViewportOrg(0, 0);
  EXPECT_EQ(dc.GetPixel(10, 12), kRed);
  dc.OffsetViewportOrg(2, 3);
  CRect clip;
  dc.GetClipBox(&clip);
  // Device (0, 0) is now logical (-2, -3), so the 20 by 20 bitmap spans -2 to 18 and -3 to 17.
  EXPECT_EQ(clip, CRect(-2, -3, 18, 17));
}

TEST_F(DrawingTest, TextAlignmentPlacesTheCellAroundTheReferencePoint) {
  // Cells of spaces: 10 × 10 per two characters, ascent 8, filled by OPAQUE mode.
  struct Case {
    UINT align;
    CRect cell;
  };
  const Case cases[] = {
      {TA_LEFT | TA_TOP, CRect(20, 20, 30, 30)},
      {TA_RIGHT | TA_TOP, CRect(10, 20, 20, 30)},
      {TA_CENTER | TA_TOP, CRect(15, 20, 25, 30)},
      {TA_LEFT | TA_BOTTOM, CRect(20, 10, 30, 20)},
      {TA_LEFT | TA_BASELINE, CRect(20, 12, 30, 22)},
  };
  for (const Case& c : cases) {
    // A new DC for each case, since Inked looks at the whole bitmap and would include cells left
    // by earlier cases.
    CRecordingDC dc(40, 40);
    CFont font;
    SelectFont(dc, font, 10, 5);
    dc.SetBkColor(kRed);
    dc.SetTextAlign(c.align);
    // Spaces leave no glyph pixels, so the ink is exactly the background cell. For the baseline
    // case its top is 20 - 8 = 12 and its bottom 12 + 10 = 22.
    dc.TextOut(20, 20, u"  ");
    EXPECT_EQ(Inked(dc, 40, 40), c.cell) << "align " << c.align;
  }
  // TA_UPDATECP draws at the current position and moves it past the text.
  CRecordingDC dc(60, 20);
  CFont font;
  SelectFont(dc, font, 10, 5);
  dc.SetTextAlign(TA_UPDATECP);
  dc.MoveTo(4, 2);
  // The (0, 0) passed here is ignored in favour of the current position: three characters of 5
  // move x from 4 to 19.
  dc.TextOut(0, 0, u"abc");
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(19, 2));
  dc.SetTextAlign(TA_UPDATECP | TA_RIGHT);
  // Right aligned, the text ends at the current position and the position moves to its left end:
  // 19 - 2 * 5 = 9.
  dc.TextOut(0, 0, u"ab");
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(9, 2));
}

TEST_F(DrawingTest, ExtTextOutFillsAndClipsToItsRectangleAndTakesAdvances) {
  CRecordingDC dc(40, 40);
  CFont font;
  SelectFont(dc, font, 10, 5);
  dc.SetBkColor(kBlue);
  const CRect box(2, 2, 12, 8);
  // Five spaces would fill a cell from (2, 2) to (27, 12), larger than the box both ways, so the
  // ink equals the box only if clipping works.
  dc.ExtTextOut(2, 2, ETO_OPAQUE | ETO_CLIPPED, &box, u"     ");
  EXPECT_EQ(Inked(dc, 40, 40), box) << "the cell is clipped to the rectangle";
  EXPECT_EQ(dc.GetBkColor(), kBlue);

  dc.SetTextAlign(TA_UPDATECP);
  dc.MoveTo(0, 20);
  // The sum, 7 + 3 + 9 = 19, differs from the 15 that the font's own widths would give, so the
  // final position tells which were used.
  const int advances[] = {7, 3, 9};
  dc.ExtTextOut(0, 0, 0, nullptr, u"abc", advances);
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(19, 20));
  ASSERT_EQ(dc.Find("ExtTextOut").size(), 2u);
  EXPECT_EQ(dc.Find("ExtTextOut")[0].format, static_cast<UINT>(ETO_OPAQUE | ETO_CLIPPED));
}

TEST_F(DrawingTest, CharacterWidthsAndPrefixExtentsFollowTheFont) {
  CRecordingDC dc;
  CFont font;
  SelectFont(dc, font, 12, 6);
  int widths[3] = {};
  // Both ends of the character range are included, so 'a' to 'c' fills three entries.
  ASSERT_TRUE(dc.GetCharWidth(u'a', u'c', widths));
  EXPECT_EQ(widths[0], 6);
  EXPECT_EQ(widths[2], 6);
  int wide = 0;
  dc.GetCharWidth(u'中', u'中', &wide);
  EXPECT_EQ(wide, 12);

  // Starts at a value no measurement gives, so a call that leaves it unwritten is noticed.
  int fit = -1;
  int dx[4] = {};
  SIZE size;
  // dx receives running totals, not single widths: 6, 12, then 24 after the double-width
  // character, then 30. Two prefixes stay within the limit of 20, so fit is 2, while size still
  // describes the whole string.
  ASSERT_TRUE(dc.GetTextExtentExPoint(u"ab中c", 4, 20, &fit, dx, &size));
  EXPECT_EQ(dx[0], 6);
  EXPECT_EQ(dx[1], 12);
  EXPECT_EQ(dx[2], 24);
  EXPECT_EQ(dx[3], 30);
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(size.cx, 30);
  EXPECT_EQ(size.cy, 12);
  // The extents and the size are optional outputs; fit is still computed without them.
  dc.GetTextExtentExPoint(u"ab", 2, 100, &fit, nullptr, nullptr);
  EXPECT_EQ(fit, 2);
}

TEST_F(DrawingTest, InvertingOperationsUndoThemselves) {
  CRecordingDC dc(20, 20);
  dc.FillSolidRect(0, 0, 10, 20, kRed);
  const std::vector<COLORREF> before = Pixels(dc);
  CBrush blue(kBlue);
  dc.SelectObject(&blue);
  // Straddles the edge at x = 10 between red and white, so both colours are inverted. The PatBlt
  // steps cover the same area as 13 by 10 from (2, 2).
  const CRect box(2, 2, 15, 12);
  struct Step {
    const char* name;
    std::function<void()> draw;
  };
  const Step steps[] = {
      {"InvertRect", [&] { dc.InvertRect(&box); }},
      {"PatBlt PATINVERT", [&] { dc.PatBlt(2, 2, 13, 10, PATINVERT); }},
      {"PatBlt DSTINVERT", [&] { dc.PatBlt(2, 2, 13, 10, DSTINVERT); }},
      {"DrawFocusRect", [&] { dc.DrawFocusRect(&box); }},
  };
  for (const Step& step : steps) {
    step.draw();
    // Without this check an operation that drew nothing would pass the comparison after the second
    // call.
    EXPECT_NE(Pixels(dc), before) << step.name;
    step.draw();
    EXPECT_EQ(Pixels(dc), before) << step.name;
  }
  dc.InvertRect(&box);
  EXPECT_EQ(dc.GetPixel(3, 3), RGB(0, 255, 255));
  EXPECT_EQ(dc.GetPixel(14, 11), kBlack);
  EXPECT_EQ(dc.GetPixel(15, 12), kWhite) << "half-open";
  // Puts the red and white picture back, because the focus frame checks below start from it.
  dc.InvertRect(&box);

  // The focus frame inverts every other pixel of the outline and nothing inside.
  dc.DrawFocusRect(&box);
  // On the outline, pixels with an even x + y are inverted: (2, 2) and (14, 4) change, while (3,
  // 2), with sum 5, stays red. (5, 5) lies inside the frame.
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 255, 255));
  EXPECT_EQ(dc.GetPixel(3, 2), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(14, 4), kBlack);
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
  EXPECT_FALSE(dc.PatBlt(0, 0, 5, 5, SRCCOPY)) << "PatBlt takes no source";
  // Paints with the selected blue brush, replacing what was there.
  dc.PatBlt(0, 0, 3, 3, PATCOPY);
  EXPECT_EQ(dc.GetPixel(1, 1), kBlue);
}

TEST_F(DrawingTest, HatchAndPatternBrushesTileFromTheBrushOrigin) {
  CRecordingDC dc(16, 16);
  CBrush hatch;
  ASSERT_TRUE(hatch.CreateHatchBrush(HS_HORIZONTAL, kBlue));
  LOGBRUSH log;
  hatch.GetLogBrush(&log);
  EXPECT_EQ(log.lbStyle, BS_HATCHED);
  EXPECT_EQ(log.lbHatch, static_cast<uintptr_t>(HS_HORIZONTAL));
  dc.SetBkColor(kRed);
  const CRect all(0, 0, 16, 16);
  dc.FillRect(&all, &hatch);
  EXPECT_EQ(dc.GetPixel(5, 3), kBlue);
  // The hatch tile is 8 pixels high, so the line in row 3 returns in row 11.
  EXPECT_EQ(dc.GetPixel(5, 11), kBlue);
  EXPECT_EQ(dc.GetPixel(5, 4), kRed) << "gaps take the background colour when opaque";

  dc.FillSolidRect(&all, kWhite);
  dc.SetBkMode(TRANSPARENT);
  // Moves the tiling down by 2: the line of row 3 now falls in row 5, and row 3 becomes a gap.
  dc.SetBrushOrg(0, 2);
  dc.FillRect(&all, &hatch);
  EXPECT_EQ(dc.GetPixel(5, 5), kBlue);
  EXPECT_EQ(dc.GetPixel(5, 3), kWhite) << "and are left alone when transparent";

  // A one-bit pattern: 0 bits in the text colour, 1 bits in the background colour.
  const uint8_t rows[16] = {0x11, 0, 0x22, 0, 0x44, 0, 0x88, 0, 0x11, 0, 0x22, 0, 0x44, 0, 0x88, 0};
  CBitmap bits;
  // CreateBitmap pads each row to 16 bits, so an 8-pixel row takes two bytes and the second is
  // filler; 16 bytes make 8 rows.
  ASSERT_TRUE(bits.CreateBitmap(8, 8, 1, 1, rows));
  CBrush pattern;
  ASSERT_TRUE(pattern.CreatePatternBrush(&bits));
  // Undoes the shift made for the hatch; the checks below count tile rows from the top of the
  // bitmap.
  dc.SetBrushOrg(0, 0);
  dc.SetTextColor(kBlack);
  dc.SetBkColor(kRed);
  dc.SelectObject(&pattern);
  // The background mode is still TRANSPARENT here, yet the 1 bits are painted red: the mode
  // decides about hatch gaps, not about a one-bit pattern.
  dc.PatBlt(0, 0, 16, 16, PATCOPY);
  EXPECT_EQ(dc.GetPixel(3, 0), kRed);    // 0x11: bits 3 and 7
  EXPECT_EQ(dc.GetPixel(11, 0), kRed);   // tiled
  EXPECT_EQ(dc.GetPixel(0, 0), kBlack);
  EXPECT_EQ(dc.GetPixel(2, 1), kRed);    // 0x22
}

TEST_F(DrawingTest, ExtendedPensTakeCapsJoinsAndUserDashes) {
  LOGBRUSH solid{BS_SOLID, kBlue, 0};
  struct Case {
    DWORD style;
    bool beyondEnd;  // a pixel past the line's end is drawn
  };
  for (const Case& c : {Case{PS_GEOMETRIC | PS_ENDCAP_FLAT, false}, Case{PS_GEOMETRIC | PS_ENDCAP_SQUARE, true},
                        Case{PS_GEOMETRIC | PS_ENDCAP_ROUND, true}}) {
    CRecordingDC dc(40, 20);
    CPen pen;
    ASSERT_TRUE(pen.CreatePen(static_cast<int>(c.style), 6, &solid));
    dc.SelectObject(&pen);
    dc.MoveTo(10, 10);
    dc.LineTo(30, 10);
    // A pen 6 wide centred on y = 10 reaches about 3 pixels up and down, so row 8 is covered only
    // if the width is honoured.
    EXPECT_EQ(dc.GetPixel(20, 8), kBlue);
    // Looks 2 pixels before the line's start at x = 10. Square and round caps extend by half the
    // width, 3 pixels, and cover it; a flat cap does not.
    EXPECT_EQ(dc.GetPixel(8, 10) == kBlue, c.beyondEnd) << std::hex << c.style;
  }
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC, 3, &solid, 0, nullptr), nullptr) << "a cosmetic pen is one pixel";
  const DWORD dashes[] = {2, 3};
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 1, &solid, 2, dashes), nullptr) << "runs need PS_USERSTYLE";

  CRecordingDC dc(20, 5);
  CPen user;
  ASSERT_TRUE(user.CreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &solid, 2, dashes));
  dc.SelectObject(&user);
  dc.SetBkMode(TRANSPARENT);
  dc.MoveTo(0, 1);
  dc.LineTo(12, 1);
  std::string seen;
  for (int x = 0; x < 12; ++x) seen += dc.GetPixel(x, 1) == kBlue ? 'x' : '.';
  // Two pixels on and three off repeat every 5, so the runs start at x = 0, 5 and 10.
  EXPECT_EQ(seen, "xx...xx...xx");
}

TEST_F(DrawingTest, ShapedRegionsHoldWhatTheirShapeCovers) {
  struct Case {
    const char* name;
    std::function<bool(CRgn&)> make;
    // Points that must belong to the region, including ones near its border. The outside list also
    // names points on the right and bottom bounds, such as (20, 5) for the ellipse, which are
    // excluded.
    std::vector<CPoint> inside;
    std::vector<CPoint> outside;
  };
  const POINT triangle[] = {{0, 0}, {20, 0}, {0, 20}};
  // The two diagonals cross at (10, 10), which leaves a triangle on the left and one on the right.
  // Points straight above and below the crossing are outside.
  const POINT bowtie[] = {{0, 0}, {20, 20}, {20, 0}, {0, 20}};
  const std::vector<Case> cases = {
      {"ellipse", [](CRgn& r) { return r.CreateEllipticRgn(0, 0, 20, 10); }, {{10, 5}, {1, 5}, {18, 5}},
       {{0, 0}, {19, 9}, {20, 5}, {10, 10}}},
      {"round rect", [](CRgn& r) { return r.CreateRoundRectRgn(0, 0, 20, 20, 8, 8); }, {{10, 0}, {0, 10}, {3, 3}},
       {{0, 0}, {19, 19}, {20, 10}}},
      {"triangle", [&](CRgn& r) { return r.CreatePolygonRgn(triangle, 3, ALTERNATE); }, {{1, 1}, {10, 5}},
       {{15, 15}, {20, 0}}},
      {"bow tie, alternate", [&](CRgn& r) { return r.CreatePolygonRgn(bowtie, 4, ALTERNATE); },
       {{3, 10}, {17, 10}}, {{10, 3}, {10, 17}}},
  };
  for (const Case& c : cases) {
    CRgn region;
    ASSERT_TRUE(c.make(region)) << c.name;
    for (CPoint p : c.inside) EXPECT_TRUE(region.PtInRegion(p)) << c.name << " " << p.x << "," << p.y;
    for (CPoint p : c.outside) EXPECT_FALSE(region.PtInRegion(p)) << c.name << " " << p.x << "," << p.y;
  }
  CRgn a;
  CRgn b;
  a.CreateEllipticRgn(0, 0, 10, 10);
  b.CreateEllipticRgn(0, 0, 10, 10);
  EXPECT_TRUE(a.EqualRgn(&b));
  // The return value is the kind of region, not a success flag; an ellipse is not a single
  // rectangle, hence COMPLEXREGION.
  EXPECT_EQ(b.OffsetRgn(5, 0), COMPLEXREGION);
  // x = 13 lies beyond the original right bound of 10, so it is inside only after the move.
  EXPECT_TRUE(b.PtInRegion(13, 5));
  RECT box;
  b.GetRgnBox(&box);
  EXPECT_EQ(CRect(box), CRect(5, 0, 15, 10));
}

TEST_F(DrawingTest, RegionsFillFrameAndInvertInLogicalCoordinates) {
  CRecordingDC dc(30, 30);
  // Logical (0, 0) now shows at device (5, 5), so the 10 by 10 square covers device pixels 5 to
  // 14.
  dc.SetWindowOrg(-5, -5);
  CRgn square;
  square.CreateRectRgn(0, 0, 10, 10);
  CBrush red(kRed);
  EXPECT_TRUE(dc.FillRgn(&square, &red));
  CBrush blue(kBlue);
  // The vertical sides are 2 thick and the horizontal ones 1, which is why x = 6 is blue but y = 6
  // is already red.
  EXPECT_TRUE(dc.FrameRgn(&square, &blue, 2, 1));
  dc.SetWindowOrg(0, 0);  // checked in device coordinates
  EXPECT_EQ(Inked(dc, 30, 30), CRect(5, 5, 15, 15));
  EXPECT_EQ(dc.GetPixel(6, 10), kBlue);
  EXPECT_EQ(dc.GetPixel(7, 10), kRed);
  EXPECT_EQ(dc.GetPixel(10, 5), kBlue);
  EXPECT_EQ(dc.GetPixel(10, 6), kRed);

  const std::vector<COLORREF> before = Pixels(dc);
  // The window origin is zero by now, so moving the region by (5, 5) lays it over the pixels drawn
  // above.
  square.OffsetRgn(5, 5);
  EXPECT_TRUE(dc.InvertRgn(&square));
  EXPECT_EQ(dc.GetPixel(10, 10), RGB(0, 255, 255));
  dc.InvertRgn(&square);
  EXPECT_EQ(Pixels(dc), before);
  CBrush black(kBlack);
  dc.SelectObject(&black);
  // Unlike FillRgn, this takes no brush and uses the selected one, so the black brush has to be
  // selected first.
  EXPECT_TRUE(dc.PaintRgn(&square));
  EXPECT_EQ(dc.GetPixel(10, 10), kBlack);
  // The recorded rectangle also keeps its value from the time of the call, although the region was
  // moved afterwards.
  EXPECT_EQ(dc.Find("FrameRgn")[0].rect, CRect(0, 0, 10, 10)) << "logical, as drawn";
}

TEST_F(DrawingTest, ArcsPiesAndChordsRunCounterClockwiseBetweenTheirRays) {
  // The quarter from the ray to the right to the ray upwards, in a 41 × 41 box.
  const auto draw = [](CDC& dc, const char* which) {
    // After the bounding box come a point on the start ray, (40, 20) to the right, and one on the
    // end ray, (20, 0) straight up; the centre is near (20, 20).
    if (std::string(which) == "Arc") dc.Arc(0, 0, 41, 41, 40, 20, 20, 0);
    if (std::string(which) == "Pie") dc.Pie(0, 0, 41, 41, 40, 20, 20, 0);
    if (std::string(which) == "Chord") dc.Chord(0, 0, 41, 41, 40, 20, 20, 0);
  };
  for (const char* which : {"Arc", "Pie", "Chord"}) {
    CRecordingDC dc(41, 41);
    CBrush red(kRed);
    dc.SelectObject(&red);
    draw(dc, which);
    const CRect inked = Inked(dc, 41, 41);
    // The bounds leave a pixel or so around the centre for the outline, yet would catch ink in any
    // other quarter.
    EXPECT_GE(inked.left, 19) << which;
    EXPECT_LE(inked.bottom, 22) << which;
    EXPECT_GE(inked.right, 40) << which;
    // Half way round the quarter, about 14 pixels right of and above the centre.
    EXPECT_EQ(dc.GetPixel(34, 6) != kWhite, true) << which << ": the rim";
    const bool filled = std::string(which) != "Arc";
    // The chord cuts from (40, 20) to (20, 0), along y = x - 20. (34, 10) lies on the rim's side
    // of it, so both pie and chord fill it, while an arc has no interior.
    EXPECT_EQ(dc.GetPixel(34, 10) == kRed, filled) << which;
    // (22, 18) lies on the centre's side of that cut, so only the pie reaches it.
    EXPECT_EQ(dc.GetPixel(22, 18) == kRed, std::string(which) == "Pie") << which << ": near the centre";
  }
  // The other way round it is the three other quarters.
  CRecordingDC dc(41, 41);
  CBrush red(kRed);
  dc.SelectObject(&red);
  // The same two rays with start and end swapped: the sweep now runs from the top through left and
  // bottom to the right.
  dc.Pie(0, 0, 41, 41, 20, 0, 40, 20);
  EXPECT_EQ(dc.GetPixel(10, 30), kRed);
  EXPECT_EQ(dc.GetPixel(30, 10), kWhite);
}

TEST_F(DrawingTest, RoundRectsAndPolyPolygons) {
  CRecordingDC dc(30, 30);
  CBrush red(kRed);
  dc.SelectObject(&red);
  dc.RoundRect(0, 0, 20, 20, 10, 10);
  EXPECT_EQ(dc.GetPixel(0, 0), kWhite) << "the corner is cut";
  // The outline comes from the DC's default black pen; only the brush was replaced.
  EXPECT_EQ(dc.GetPixel(10, 0), kBlack);
  EXPECT_EQ(dc.GetPixel(10, 19), kBlack);
  EXPECT_EQ(dc.GetPixel(10, 20), kWhite) << "half-open";
  EXPECT_EQ(dc.GetPixel(10, 10), kRed);

  // A square inside a square: a hole when alternating, filled when winding the same way.
  const POINT squares[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
  // Splits the eight points into two polygons of four, taken in order.
  const int counts[] = {4, 4};
  for (int mode : {ALTERNATE, WINDING}) {
    CRecordingDC poly(30, 30);
    poly.SelectObject(&red);
    // Without an outline, only the fill rule decides the colours that are checked.
    poly.SelectStockObject(NULL_PEN);
    poly.SetPolyFillMode(mode);
    ASSERT_TRUE(poly.PolyPolygon(squares, counts, 2));
    EXPECT_EQ(poly.GetPixel(2, 2), kRed);
    // The inner square is enclosed twice in the same direction: an even count makes it a hole when
    // alternating, a nonzero count fills it when winding.
    EXPECT_EQ(poly.GetPixel(10, 10) == kRed, mode == WINDING) << mode;
  }
  const int bad[] = {4, 1};
  // A polygon of a single point makes the call fail, even though the first polygon is valid.
  EXPECT_FALSE(dc.PolyPolygon(squares, bad, 2));
}

TEST_F(DrawingTest, EdgesUseTheSystemColoursLayerByLayer) {
  struct Case {
    UINT edge;
    // The outer layer is the outermost pixel line of the rectangle, and the inner layer the line
    // one pixel further in.
    COLORREF outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
  };
  const Case cases[] = {
      {EDGE_RAISED, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DHIGHLIGHT),
       GetSysColor(COLOR_3DSHADOW)},
      {EDGE_SUNKEN, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW),
       GetSysColor(COLOR_3DLIGHT)},
      {EDGE_ETCHED, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DHIGHLIGHT),
       GetSysColor(COLOR_3DSHADOW)},
      {EDGE_BUMP, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DDKSHADOW),
       GetSysColor(COLOR_3DLIGHT)},
  };
  for (const Case& c : cases) {
    CRecordingDC dc(20, 20);
    CRect r(2, 2, 12, 12);
    ASSERT_TRUE(dc.DrawEdge(&r, c.edge, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(dc.GetPixel(5, 2), c.outerTopLeft) << c.edge;
    EXPECT_EQ(dc.GetPixel(2, 5), c.outerTopLeft) << c.edge;
    // The top and right sides meet here, and the pixel must take the bottom-right colour, so the
    // order in which sides are drawn matters.
    EXPECT_EQ(dc.GetPixel(11, 2), c.outerBottomRight) << c.edge << ": the far corner";
    EXPECT_EQ(dc.GetPixel(5, 11), c.outerBottomRight) << c.edge;
    EXPECT_EQ(dc.GetPixel(5, 3), c.innerTopLeft) << c.edge;
    EXPECT_EQ(dc.GetPixel(10, 5), c.innerBottomRight) << c.edge;
    EXPECT_EQ(dc.GetPixel(6, 6), GetSysColor(COLOR_3DFACE)) << c.edge;
    // BF_ADJUST shrinks the rectangle by the two layers on each side, from 2..12 to 4..10.
    EXPECT_EQ(r, CRect(4, 4, 10, 10)) << c.edge;
  }
  // Only the sides asked for.
  CRecordingDC dc(20, 20);
  CRect r(2, 2, 12, 12);
  dc.DrawEdge(&r, BDR_RAISEDOUTER, BF_BOTTOM);
  // One layer on one side is a single row, the last inside the rectangle: y = 11.
  EXPECT_EQ(Inked(dc, 20, 20), CRect(2, 11, 12, 12));
}

TEST_F(DrawingTest, FrameControlsDrawTheirPartInTheirState) {
  const auto draw = [](UINT type, UINT state) {
    auto dc = std::make_unique<CRecordingDC>(17, 17);
    CRect r(0, 0, 17, 17);
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(dc->DrawFrameControl(&r, type, state));
    return dc;
  };
  // A scroll arrow: a raised face with a dark arrow in the middle, grey when inactive.
  auto down = draw(DFC_SCROLL, DFCS_SCROLLDOWN);
  EXPECT_EQ(down->GetPixel(0, 0), GetSysColor(COLOR_3DHIGHLIGHT));
  EXPECT_EQ(down->GetPixel(16, 16), GetSysColor(COLOR_3DDKSHADOW));
  // The centre of the 17 by 17 control, which the arrow covers; (8, 4) is above the arrow and
  // still shows the face.
  EXPECT_EQ(down->GetPixel(8, 8), GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(down->GetPixel(8, 4), GetSysColor(COLOR_3DFACE));
  auto up = draw(DFC_SCROLL, DFCS_SCROLLUP);
  EXPECT_NE(Pixels(*up), Pixels(*down));
  EXPECT_EQ(draw(DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE)->GetPixel(8, 8), GetSysColor(COLOR_GRAYTEXT));
  auto pushed = draw(DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED);
  EXPECT_EQ(pushed->GetPixel(0, 0), GetSysColor(COLOR_3DSHADOW));
  // Check boxes: the mark only when checked.
  EXPECT_NE(Pixels(*draw(DFC_BUTTON, DFCS_BUTTONCHECK)), Pixels(*draw(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED)));
  EXPECT_EQ(draw(DFC_BUTTON, DFCS_BUTTONCHECK)->GetPixel(8, 8), GetSysColor(COLOR_WINDOW));
  EXPECT_NE(Pixels(*draw(DFC_BUTTON, DFCS_BUTTONRADIO)), Pixels(*draw(DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED)));
  // The temporary DC is destroyed at the end of this statement, so the records are held by value.
  auto record = draw(DFC_CAPTION, DFCS_CAPTIONCLOSE)->Find("DrawFrameControl");
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0].kind, DFC_CAPTION);
  CRecordingDC dc;
  CRect r(0, 0, 5, 5);
  // 9 is not a control type that is known here, so the call reports failure.
  EXPECT_FALSE(dc.DrawFrameControl(&r, 9, 0));
}

// The inked runs of one pixel row, as "[left,right)" pieces.
std::string Runs(const CDC& dc, int y, int width) {
  std::string out;
  int start = -1;
  // Runs one step past the row: at x == width nothing counts as inked, which closes a run touching
  // the right edge. GetPixel is not called for that step.
  for (int x = 0; x <= width; ++x) {
    const bool inked = x < width && dc.GetPixel(x, y) != kWhite;
    if (inked && start < 0) start = x;
    if (!inked && start >= 0) {
      out += "[" + std::to_string(start) + "," + std::to_string(x) + ")";
      start = -1;
    }
  }
  return out;
}

TEST_F(DrawingTest, DrawTextBreaksWordsExpandsTabsAndShortensWithEllipses) {
  // Characters 5 pixels wide (CJK 10) and lines 10 high in a box 52 wide and 25 high; the
  // text in its background colour, so each line shows as a bar as wide as its text (seen
  // on its bottom row, below the glyphs of the letters used).
  struct Case {
    const char* name;
    // With DT_TABSTOP, bits 8 to 15 hold the tab distance in characters, so 2 << 8 puts the second
    // letter at 2 * 5 = 10. By default the distance is 8 characters, or 40 pixels.
    UINT format;
    const char16_t* text;
    std::vector<std::string> rows;  // the runs of each line's bottom row
    bool thirdLineShows = false;   // the line cut by the box's bottom
  };
  // The widths follow from the box of 52. "aaaa oooo" is 9 characters, 45 pixels, and a third word
  // would need 70, so it wraps. Fourteen letters are 70 wide: kept whole they are clipped at 52,
  // while edit control splits them into 10 and 4. With an ellipsis, 7 letters and 3 dots make 50.
  // Five CJK characters also make 50, leaving 3 for the next line.
  const Case cases[] = {
      {"word break", DT_WORDBREAK, u"aaaa oooo cccc", {"[0,45)", "[0,20)"}},
      {"long word stays whole", DT_WORDBREAK, u"aaaaaaaaaaaaaa", {"[0,52)", ""}},
      {"long word, edit control", DT_WORDBREAK | DT_EDITCONTROL, u"aaaaaaaaaaaaaa", {"[0,50)", "[0,20)"}},
      {"long word, word ellipsis", DT_WORDBREAK | DT_WORD_ELLIPSIS, u"aaaaaaaaaaaaaa", {"[0,50)", ""}},
      {"CJK breaks anywhere", DT_WORDBREAK, u"股票股票股票股票", {"[0,50)", "[0,30)"}},
      {"CJK kept together", DT_WORDBREAK | DT_NOFULLWIDTHCHARBREAK, u"股票股票股票股票", {"[0,52)", ""}},
      {"explicit breaks and wrapping", DT_WORDBREAK, u"aa\r\noooo cccc eeee", {"[0,10)", "[0,45)"}, true},
      {"end ellipsis", DT_SINGLELINE | DT_END_ELLIPSIS, u"aaaaaaaaaaaaaa", {"[0,50)"}},
      {"path ellipsis", DT_SINGLELINE | DT_PATH_ELLIPSIS, u"c:\\abcdef\\x.txt", {"[0,50)"}},
      {"fits, no ellipsis", DT_SINGLELINE | DT_END_ELLIPSIS, u"aaaa", {"[0,20)"}},
      {"tabs expanded", DT_SINGLELINE | DT_EXPANDTABS, u"a\tb", {"[0,5)[40,45)"}},
      {"tab stops of 2", DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (2 << 8), u"a\tb", {"[0,5)[10,15)"}},
      {"tabs not expanded", DT_SINGLELINE, u"a\tb", {"[0,15)"}},
      {"partial last line shown", DT_WORDBREAK, u"aaaa oooo cccc eeee ssss", {"[0,45)", "[0,45)"}, true},
      {"edit control drops it", DT_WORDBREAK | DT_EDITCONTROL, u"aaaa oooo cccc eeee ssss", {"[0,45)", "[0,45)"}},
      {"and ends the last line with an ellipsis", DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS,
       u"aaaa oooo cccc eeee ssss", {"[0,45)", "[0,50)"}},
  };
  for (const Case& c : cases) {
    CRecordingDC dc(60, 40);
    CFont font;
    SelectFont(dc, font, 10, 5);
    dc.SetBkColor(kBlue);
    dc.SetTextColor(kBlue);
    CRect box(0, 0, 52, 25);
    dc.DrawText(c.text, -1, &box, c.format);
    for (size_t line = 0; line < c.rows.size(); ++line) {
      // Lines are 10 high, so their bottom rows are y = 9 and 19. An empty string means that no
      // second line was drawn.
      EXPECT_EQ(Runs(dc, static_cast<int>(line) * 10 + 9, 60), c.rows[line]) << c.name << ", line " << line;
    }
    // A third line would start at y = 20 and be cut at 25; row 22 lies in the part that can show.
    EXPECT_EQ(dc.GetPixel(2, 22) == kBlue, c.thirdLineShows) << c.name;
  }
  // Measuring breaks the same way, with the box's width.
  CRecordingDC dc;
  CFont font;
  SelectFont(dc, font, 10, 5);
  CRect box(0, 0, 52, 0);
  // Returns the height of two lines and shrinks the box to the longest one, 45 wide. The box's
  // initial height of 0 does not limit the measurement.
  EXPECT_EQ(dc.DrawText(u"aaaa oooo cccc", -1, &box, DT_CALCRECT | DT_WORDBREAK), 20);
  EXPECT_EQ(box, CRect(0, 0, 45, 20));
  // The no-items text of the lists: centred, word breaks, edit control, ellipses.
  CRect wide(0, 0, 52, 40);
  EXPECT_EQ(dc.DrawText(u"aaaa bbbb cccc", -1, &wide, 0x4A811), 20);
}

}  // namespace
