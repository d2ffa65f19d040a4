// Fonts: Windows faces drawn with the installed fonts, measured with the Windows faces'
// line proportions; the fixed metrics for tests.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using vt::test::LogFont;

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

}  // namespace
