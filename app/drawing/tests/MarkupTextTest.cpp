// The markup language: runs, entities, tags and their styles.
#include <gtest/gtest.h>

#include "app/drawing/MarkupText.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

// The text runs with the style each is drawn in, as the label assigns them.
struct StyledRun {
  CXStringT text;
  CMarkupStyle style;
};

// Walks the runs in document order. Tags change the style stack, and each other run takes a copy
// of whatever is on top at that moment. The optional list receives every run, tags and breaks
// included, with its style.
std::vector<StyledRun> Styled(const CXStringT& markup, std::vector<CMarkupRun>* all = nullptr) {
  CMarkupStyleStack stack(CMarkupStyle(u"宋体", 12, 0xFFFFFF));
  CMarkupTagParser parser;
  std::vector<CMarkupRun> runs = TokenizeMarkup(markup);
  std::vector<StyledRun> texts;
  for (CMarkupRun& run : runs) {
    if (run.kind == CMarkupRun::kTag) {
      parser.Parse(run.text, stack);
      run.style = stack.Top();
      // The parser reports a br through the lineBreak flag on the top style, and the run then
      // changes from a tag into a break.
      if (run.style.lineBreak) run.kind = CMarkupRun::kLineBreak;
      stack.Top().lineBreak = false;  // only the br tag's own run breaks the line
    } else {
      run.style = stack.Top();
      run.style.lineBreak = run.kind == CMarkupRun::kLineBreak;
    }
    if (run.kind == CMarkupRun::kText) texts.push_back({run.text, run.style});
  }
  if (all != nullptr) *all = runs;
  return texts;
}

TEST(MarkupRuns, TextEntitiesTabsAndBreaks) {
  std::vector<CMarkupRun> runs = TokenizeMarkup(u"a&amp;b");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, u"a");
  // The entity starts a run of its own and is still undecoded here.
  EXPECT_EQ(runs[1].text, u"&amp;b");

  runs = TokenizeMarkup(u"&#20013;&alpha;&Alpha;\tx");
  ASSERT_EQ(runs.size(), 1u);
  // The numeric entity and the capital Alpha are decoded, the small alpha stays as typed, and the
  // tab becomes four spaces.
  EXPECT_EQ(runs[0].text, u"中&alpha;Α    x");

  runs = TokenizeMarkup(u"abc\r\ndef<br>g");
  // "\r\n" counts as one break and the br tag as another, which gives three texts and two breaks.
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].text, u"abc");
  EXPECT_EQ(runs[1].kind, CMarkupRun::kLineBreak);
  EXPECT_EQ(runs[2].text, u"def");
  EXPECT_EQ(runs[3].kind, CMarkupRun::kLineBreak);
  EXPECT_EQ(runs[4].kind, CMarkupRun::kText);

  // A NUL entity adds nothing; a character past the first plane becomes a surrogate pair.
  runs = TokenizeMarkup(u"a&#0;b&#128512;");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].text, u"b");
  EXPECT_EQ(runs[2].text, u"\U0001F600");
  runs = TokenizeMarkup(u"&#99999999999;x");
  ASSERT_EQ(runs.size(), 1u);
  // A number far beyond the last code point is dropped like the NUL entity, and the text after it
  // survives.
  EXPECT_EQ(runs[0].text, u"x");
}

TEST(MarkupTags, StylesOfTheRuns) {
  vt::test::QtApp();
  auto runs = Styled(u"<b>x</b>y");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].style.bold);
  EXPECT_FALSE(runs[1].style.bold);

  runs = Styled(u"<font color=red><b>x</font>y");
  ASSERT_EQ(runs.size(), 2u);
  // COLORREF keeps red in the low byte, so red is 0x0000FF and blue 0xFF0000.
  EXPECT_EQ(runs[0].style.textColor, 0x0000FFu);
  EXPECT_TRUE(runs[0].style.bold);
  EXPECT_EQ(runs[1].style.textColor, 0xFFFFFFu);
  // Closing the font while the b is still open restores the colour but not the weight, so tags
  // need not be nested strictly.
  EXPECT_TRUE(runs[1].style.bold);

  runs = Styled(u"<font size=+2>x</font><font size=-9>y</font>");
  // +2 counts from the starting level 3 and gives 5, whose scale of 1.5 turns 12 into 18. -9 would
  // give -6 and is held at level 1.
  EXPECT_EQ(runs[0].style.level, 5);
  EXPECT_DOUBLE_EQ(runs[0].style.size, 18);
  EXPECT_EQ(runs[1].style.level, 1);
  EXPECT_DOUBLE_EQ(runs[1].style.size, 12 * 0.625);
  // Sizes past what an int holds are held to a thousand levels, not overflowed.
  runs = Styled(u"<font size=99999999999999999999>x</font><font size=-99999999999999999999>y</font>");
  EXPECT_EQ(runs[0].style.level, 1000);
  EXPECT_EQ(runs[1].style.level, 1);

  // Syntax errors leave the style alone; the closing tag then pops the enclosing level.
  runs = Styled(u"<font color=blue><font>a<font face=a>b<font color=red font=x>c</font>d");
  // Only the blue tag added a level. The three faulty tags after it added none, so a, b and c are
  // blue, and the single closing tag brings d back to the base white.
  EXPECT_EQ(runs[0].style.textColor, 0xFF0000u);
  EXPECT_EQ(runs[1].style.textColor, 0xFF0000u);
  EXPECT_EQ(runs[2].style.textColor, 0xFF0000u);
  EXPECT_EQ(runs[3].style.textColor, 0xFFFFFFu);

  runs = Styled(u"<font color=#FF0000>a</font><font color='rgb(1 ,2,3)'>b</font><font face=Courier_New>c");
  EXPECT_EQ(runs[0].style.textColor, 0x0000FFu);
  // With the blank before the first comma, only the red part is taken and green and blue stay 0.
  EXPECT_EQ(runs[1].style.textColor, 0x000001u);
  // The unquoted name with an underscore leaves the face as it was.
  EXPECT_EQ(runs[2].style.face, u"宋体");

  runs = Styled(u"<font face=\"黑体\" bgcolor=sapphire size=4>z");
  EXPECT_EQ(runs[0].style.face, u"黑体");
  EXPECT_TRUE(runs[0].style.hasBackground);
  EXPECT_EQ(runs[0].style.backColor, RGB(8, 37, 103));

  std::vector<CMarkupRun> all;
  runs = Styled(u"<BR>x<b>y", &all);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].kind, CMarkupRun::kLineBreak);
  EXPECT_EQ(all[2].kind, CMarkupRun::kTag);
  // The br before it set the flag, and Styled cleared it again, so the b tag does not inherit a
  // break.
  EXPECT_FALSE(all[2].style.lineBreak);

  // Links and commands are accepted and change nothing.
  runs = Styled(u"<a href=http://example.com/x>l</a><command id=5>m</command>");
  EXPECT_EQ(runs[0].style.textColor, 0xFFFFFFu);
}

TEST(MarkupTables, ColoursLevelsAndFonts) {
  vt::test::QtApp();
  // Blanks around a name and its letter case do not matter.
  EXPECT_EQ(LookupColourName(u"  lightGrey "), static_cast<long>(RGB(211, 211, 211)));
  // An unknown name gives -1, which no RGB value can equal.
  EXPECT_EQ(LookupColourName(u"fuchsia"), -1);
  EXPECT_EQ(LookupColourName(u"rosyred"), static_cast<long>(RGB(252, 33, 94)));
  EXPECT_EQ(LookupColourName(u"WINDOW"), static_cast<long>(GetSysColor(5)));
  EXPECT_DOUBLE_EQ(MarkupLevelScale(0), 1.0);
  EXPECT_DOUBLE_EQ(MarkupLevelScale(14), 6.0);

  CMarkupStyle style(u"宋体", 12, 0);
  style.bigCount = 2;
  style.smallCount = -1;
  style.bold = true;
  // CreateFont also settles the style itself: the two big steps raise level 3 to 5, and the
  // negative small count becomes 0.
  auto font = style.CreateFont(nullptr);
  EXPECT_EQ(style.level, 5);
  EXPECT_EQ(style.smallCount, 0);
  LOGFONT made{};
  font->GetLogFont(&made);
  EXPECT_EQ(made.lfHeight, -24);  // 96 dpi × 18 pt ÷ 72
  EXPECT_EQ(made.lfWeight, 700);
  EXPECT_EQ(made.lfCharSet, 134);
}

}  // namespace
