// Fonts: Windows faces drawn with the installed fonts, measured with the Windows faces'
// line proportions; the fixed metrics for tests.
#include <gtest/gtest.h>

#include <vector>

#include <QFontDatabase>

#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using vt::test::LogFont;

using PixelRows = std::vector<std::vector<COLORREF>>;

// The pixels, row by row, of a `width` x `height` memory DC with `logFont` (underlined if
// asked) selected, after `paint` drew on it.
template <class Paint>
PixelRows DrawnRows(const LOGFONT& logFont, bool underline, int width, int height, Paint paint) {
  LOGFONT shown = logFont;
  shown.lfUnderline = underline ? 1 : 0;
  CFont font;
  EXPECT_TRUE(font.CreateFontIndirect(&shown));
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, width, height);
  CBitmap* oldBitmap = dc.SelectObject(&bitmap);
  CFont* oldFont = dc.SelectObject(&font);
  paint(dc);
  PixelRows rows(height, std::vector<COLORREF>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rows[y][x] = dc.GetPixel(x, y);
  }
  dc.SelectObject(oldFont);
  dc.SelectObject(oldBitmap);
  return rows;
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
};

TEST_F(FontTest, WindowsFacesAreDrawnWithInstalledFamilies) {
  struct Case {
    std::u16string_view face;
    const char* family;  // the one that must be installed and come first
  };
  const Case cases[] = {
      {u"宋体", "Noto Serif CJK SC"},    {u"SimSun", "Noto Serif CJK SC"},   {u"黑体", "Noto Sans CJK SC"},
      {u"SimHei", "Noto Sans CJK SC"},   {u"微软雅黑", "Noto Sans CJK SC"}, {u"Microsoft YaHei", "Noto Sans CJK SC"},
      {u"MS Shell Dlg", "DejaVu Sans"},  {u"arial", "DejaVu Sans"},        {u"Tahoma", "DejaVu Sans"},
      {u"Courier New", "DejaVu Sans Mono"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> families = GetSubstituteFamilies(c.face);
    ASSERT_FALSE(families.empty());
    EXPECT_EQ(families.front(), c.family);
    EXPECT_TRUE(QFontDatabase::hasFamily(QString::fromStdString(c.family))) << c.family;
  }
  // 楷体 takes a Kai face when one is installed and always has an installed fallback.
  const std::vector<std::string> kai = GetSubstituteFamilies(u"楷体");
  EXPECT_TRUE(std::any_of(kai.begin(), kai.end(), [](const std::string& f) {
    return QFontDatabase::hasFamily(QString::fromStdString(f));
  }));
  // An unknown face is tried under its own name first, before the fallbacks.
  const std::vector<std::string> unknown = GetSubstituteFamilies(u"Foo Sans");
  ASSERT_GE(unknown.size(), 2u);
  EXPECT_EQ(unknown.front(), "Foo Sans");
}

TEST_F(FontTest, RealMetricsKeepTheWindowsCellHeight) {
  const CFontMetricsProvider& real = GetFontMetricsProvider();
  // Positive heights are cell heights; a CJK face's cell is one em.
  EXPECT_EQ(real.GetMetrics(LogFont(u"宋体", 12, 6)).tmHeight, 12);
  EXPECT_EQ(real.GetMetrics(LogFont(u"黑体", -16)).tmHeight, 16);
  const TEXTMETRIC yahei = real.GetMetrics(LogFont(u"微软雅黑", -12));
  EXPECT_EQ(yahei.tmHeight, 16) << "YaHei's cell is taller than its em";
  EXPECT_EQ(yahei.tmAscent + yahei.tmDescent, yahei.tmHeight);

  // A CJK character is about one em wide, a Latin one about half; lfWidth stretches.
  const int ideograph = real.GetTextWidth(LogFont(u"宋体", 16, 8), u"国");
  EXPECT_GE(ideograph, 14);
  EXPECT_LE(ideograph, 18);
  const int narrow = real.GetTextWidth(LogFont(u"宋体", 16, 8), u"国国国国");
  const int wide = real.GetTextWidth(LogFont(u"宋体", 16, 16), u"国国国国");
  EXPECT_GT(wide, narrow * 3 / 2);
}

TEST_F(FontTest, FixedMetricsAreNarrowForAsciiAndWideForTheRest) {
  vt::test::FixedFontMetricsScope fixed;
  const CFontMetricsProvider& metrics = GetFontMetricsProvider();
  EXPECT_EQ(metrics.GetTextWidth(LogFont(u"宋体", 12, 6), u"ab股票"), 6 + 6 + 12 + 12);
  EXPECT_EQ(metrics.GetTextWidth(LogFont(u"宋体", -14), u"a"), 7) << "half the height without lfWidth";
  EXPECT_EQ(metrics.GetTextWidth(LogFont(u"宋体", 12, 6), u"\U00020000"), 12) << "a pair is one character";
  const TEXTMETRIC tm = metrics.GetMetrics(LogFont(u"Arial", -20));
  EXPECT_EQ(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmAscent, 16);
}

TEST_F(FontTest, PointFontsUse96DotsPerInchAndFacesNeverOverrunTheRecord) {
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(90, u"宋体"));
  LOGFONT logFont;
  ASSERT_EQ(font.GetLogFont(&logFont), static_cast<int>(sizeof(LOGFONT)));
  EXPECT_EQ(logFont.lfHeight, -12);
  EXPECT_EQ(std::u16string(logFont.lfFaceName), u"宋体");

  LOGFONT full;
  std::fill(std::begin(full.lfFaceName), std::end(full.lfFaceName), u'x');  // no terminator
  CFont truncated;
  ASSERT_TRUE(truncated.CreateFontIndirect(&full));
  truncated.GetLogFont(&logFont);
  EXPECT_EQ(std::u16string(logFont.lfFaceName).size(), static_cast<size_t>(LF_FACESIZE - 1));
}

// Text drawn through a DC keeps the glyphs it was shaped into for the next time. Drawn
// from them (first and again) it looks as the text drawn by Qt itself, which is how an
// underlined font's text is drawn: the two agree above the baseline, where no underline is.
TEST_F(FontTest, TextDrawnFromItsKeptGlyphsLooksAsTheTextItself) {
  struct Case {
    std::u16string_view face;
    LONG height;
    LONG weight;
    std::u16string_view text;
  };
  const Case cases[] = {
      {u"Courier New", 18, FW_BOLD, u"MA5:=MA(CLOSE,5);"},
      {u"宋体", 12, FW_NORMAL, u"达安电子 600001 +1.25%"},
      {u"黑体", 16, FW_BOLD, u"涨幅 Ag"},
  };
  constexpr int kWidth = 300;
  constexpr int kHeight = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    LOGFONT logFont = LogFont(c.face, c.height);
    logFont.lfWeight = c.weight;
    const int baseline = 4 + static_cast<int>(GetFontMetricsProvider().GetMetrics(logFont).tmAscent);
    // The pixels of the text drawn at (5, 4) in black on white, row by row.
    auto draw = [&](bool underline) {
      return DrawnRows(logFont, underline, kWidth, kHeight, [&](CDC& dc) {
        dc.FillSolidRect(0, 0, kWidth, kHeight, 0xFFFFFF);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(0x000000);
        dc.TextOut(5, 4, c.text.data(), static_cast<int>(c.text.size()));
      });
    };
    const auto first = draw(false);
    const auto again = draw(false);
    const auto asText = draw(true);
    EXPECT_EQ(first, again);
    int inked = 0;
    for (int y = 0; y < baseline; ++y) {
      EXPECT_EQ(first[y], asText[y]) << "row " << y;
      inked += static_cast<int>(std::count_if(first[y].begin(), first[y].end(), [](COLORREF p) { return p != 0xFFFFFF; }));
    }
    EXPECT_GT(inked, 20) << "the text was drawn";
  }
}

// Glyphs copied from the ones kept per pen and background (a list's cells) are the pixels
// Qt blends for them: in several pens over several backgrounds, cut by the text's
// rectangle, over a background with a line across it (where Qt draws the rest), and in one
// pen after another at the same place.
TEST_F(FontTest, CopiedGlyphsAreThePixelsQtDraws) {
  struct Case {
    const char* name;
    COLORREF pen;
    COLORREF back;
    CRect box;       // the DrawText rectangle: it clips the text
    bool line;       // a grey line across the text's middle first
  };
  const Case cases[] = {
      {"white on black", 0xFFFFFF, 0x000000, CRect(5, 4, 295, 36), false},
      {"red on dark grey", RGB(0xDB, 0x46, 0x2E), RGB(0x19, 0x19, 0x19), CRect(5, 4, 295, 36), false},
      {"green on white", RGB(0x50, 0xFF, 0x50), 0xFFFFFF, CRect(5, 4, 295, 36), false},
      {"cut on both sides and below", 0x00FFFF, 0x000000, CRect(9, 4, 60, 14), false},
      {"over a line", 0xFFFFFF, 0x000000, CRect(5, 4, 295, 36), true},
  };
  constexpr int kWidth = 300;
  constexpr int kHeight = 40;
  const std::u16string_view text = u"+12.34% 9876万 股票";
  LOGFONT logFont = LogFont(u"宋体", 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int baseline = c.box.top + static_cast<int>(GetFontMetricsProvider().GetMetrics(logFont).tmAscent);
    auto draw = [&](bool underline, COLORREF first) {
      return DrawnRows(logFont, underline, kWidth, kHeight, [&](CDC& dc) {
        dc.FillSolidRect(0, 0, kWidth, kHeight, c.back);
        if (c.line) dc.FillSolidRect(0, c.box.top + 6, kWidth, 1, 0x808080);
        dc.SetBkMode(TRANSPARENT);
        CRect box = c.box;
        // First in another pen over the same place, wiped, then in the case's pen.
        dc.SetTextColor(first);
        dc.DrawText(text.data(), static_cast<int>(text.size()), &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        dc.FillSolidRect(0, 0, kWidth, kHeight, c.back);
        if (c.line) dc.FillSolidRect(0, c.box.top + 6, kWidth, 1, 0x808080);
        dc.SetTextColor(c.pen);
        dc.DrawText(text.data(), static_cast<int>(text.size()), &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
      });
    };
    const auto copied = draw(false, RGB(0x10, 0x20, 0xF0));
    const auto asText = draw(true, c.pen);
    int inked = 0;
    for (int y = 0; y < baseline; ++y) {
      EXPECT_EQ(copied[y], asText[y]) << "row " << y;
      inked += static_cast<int>(std::count_if(copied[y].begin(), copied[y].end(), [&](COLORREF p) { return p != c.back; }));
    }
    EXPECT_GT(inked, 20) << "the text was drawn";
    // Nothing outside the rectangle (and the line).
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (c.box.PtInRect(CPoint(x, y)) || (c.line && y == c.box.top + 6)) continue;
        ASSERT_EQ(copied[y][x], c.back) << x << "," << y;
      }
    }
  }
}

}  // namespace
