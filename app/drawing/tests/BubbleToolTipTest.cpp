// The bubble's shape, placement, schemes and the allow-list of its flag texts.
#include <gtest/gtest.h>

#include "app/drawing/BubbleToolTip.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

TEST(BubblePlacement, TipAtThePointFlippingAtTheEdges) {
  const CRect screen(0, 0, 1920, 1080);
  BubblePlacement p = PlaceBubble(kBubbleDefaultDirection, CPoint(500, 400), CSize(120, 60), screen);
  // The tip lies 16 below the window's top, so the window starts at 400 - 16 = 384 and ends at 384
  // + 60 = 444. Its width is the 16 of the anchor plus the 120 of the body.
  EXPECT_EQ(p.direction, 32);
  EXPECT_EQ(p.tip, CPoint(0, 16));
  EXPECT_EQ(p.window, CRect(500, 384, 500 + 16 + 120, 444));

  // Near the right edge the anchor moves to the right edge and the body lies left.
  p = PlaceBubble(kBubbleDefaultDirection, CPoint(1900, 400), CSize(120, 60), screen);
  // To the right the window would end at 1900 + 136 = 2036, past the screen's 1920, so the
  // direction goes from 32 to 48.
  EXPECT_EQ(p.direction, 48);
  EXPECT_EQ(p.window.right, 1900);
  EXPECT_EQ(p.window.left + p.tip.x, 1900);
  EXPECT_EQ(p.window.top + p.tip.y, 400);

  // Near the bottom the anchor goes to the other end of its edge.
  p = PlaceBubble(kBubbleDefaultDirection, CPoint(500, 1050), CSize(120, 60), screen);
  // With the tip 16 below the top the window would end at 1050 - 16 + 60 = 1094, past 1080. The
  // tip moves to 16 above the bottom instead, which gives 1066 and still points at y = 1050.
  EXPECT_EQ(p.direction, 33);
  EXPECT_EQ(p.window.bottom, 1050 + 16);
  EXPECT_EQ(p.window.top + p.tip.y, 1050);
}

TEST(BubbleRegion, BodyAndAnchorFollowTheDirection) {
  vt::test::QtApp();
  CRgn region;
  // Attach hands the region handle to the CRgn, which deletes it at the end of the test. The tip
  // is at (0, 16) in a window of 136 by 60, the same numbers as in the placement test.
  region.Attach(MakeBubbleRegion(32, 0, 16, 136, 60));
  EXPECT_TRUE(region.PtInRegion(1, 16));     // the anchor tip
  EXPECT_TRUE(region.PtInRegion(70, 30));    // the body
  EXPECT_FALSE(region.PtInRegion(1, 50));    // beside the anchor
  EXPECT_FALSE(region.PtInRegion(16, 0));    // the rounded top-left corner
  EXPECT_FALSE(region.PtInRegion(135, 0));   // the rounded top-right corner
  CRgn right;
  // The mirrored bubble: the tip is on the right edge, and the strip beside the anchor is now at
  // the right.
  right.Attach(MakeBubbleRegion(48, 136, 16, 136, 60));
  EXPECT_TRUE(right.PtInRegion(134, 16));
  EXPECT_TRUE(right.PtInRegion(60, 30));
  EXPECT_FALSE(right.PtInRegion(134, 50));

  COLORREF begin = 0, middle = 0, end = 0;
  // The colours are COLORREFs with red in the lowest byte, so 0x00FFFF is yellow and not cyan.
  ASSERT_TRUE(BubbleSchemeColors(10, begin, middle, end));
  EXPECT_EQ(begin, 0x00FFFFu);
  EXPECT_EQ(middle, 0x2068FFu);
  EXPECT_EQ(end, 0x0003C2u);
  // A scheme number without colours gives false.
  EXPECT_FALSE(BubbleSchemeColors(13, begin, middle, end));
}

TEST(BubbleMarkup, OnlyAllowedTagsAttributesAndLinks) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  // A tag that is not allowed goes away but the text around and inside it stays. An allowed tag
  // stays without its refused attributes, and what is kept is written in one form: lower-case
  // names and values in double quotes.
  const Case cases[] = {
      {u"<b>涨停</b> plain", u"<b>涨停</b> plain"},
      {u"<FONT color=red face='黑体'>x</FONT>", u"<font color=\"red\" face=\"黑体\">x</font>"},
      {u"<bmp file=\"c:\\x.bmp\">a<icon iddll=evil.dll idres=1>b<ilst handle=0x1234>", u"ab"},
      {u"<a href=\"http://example.com/p?q=1\" msg=1234>l</a>", u"<a href=\"http://example.com/p?q=1\">l</a>"},
      {u"<a href=\"file:///etc/passwd\">l</a>", u"<a>l</a>"},
      {u"<a href='javascript:alert(1)'>l</a><a href=cmd.exe>m</a>", u"<a>l</a><a>m</a>"},
      {u"<table background=\"c:\\bg.bmp\" border=1><tr><td bgcolor=#ff0000>1</td></tr></table>",
       u"<table border=\"1\"><tr><td bgcolor=\"#ff0000\">1</td></tr></table>"},
      {u"<string idres=5><script>x</script>", u"x"},
      {u"a << b < c", u"a << b << c"},
      // Only the kit's style properties, with plain values: no url(), no expressions.
      {u"<span style=\"color:red; background-image:url(/etc/passwd); FONT-SIZE : 12pt\">x</span>",
       u"<span style=\"color: red; font-size: 12pt;\">x</span>"},
      {u"<font style='background-color: url(file:///dev/zero)'>x</font>", u"<font>x</font>"},
      {u"<b style=\"font-family: 宋体, 'Courier New'; border-width: thin\">x</b>",
       u"<b style=\"font-family: 宋体, 'Courier New'; border-width: thin;\">x</b>"},
      {u"<i style=\"color: expression(alert(1)); margin: 1px\\;x; padding\">x</i>", u"<i>x</i>"},
      {u"<u style=\"color: \\75 rl(x)\">x</u>", u"<u>x</u>"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeBubbleMarkup(c.in), c.out);

  EXPECT_TRUE(IsBubbleLinkAllowed(u"https://example.com"));
  EXPECT_TRUE(IsBubbleLinkAllowed(u"HTTP://example.com/a"));
  EXPECT_FALSE(IsBubbleLinkAllowed(u"ftp://example.com"));
  // A scheme with no host after it is not a link.
  EXPECT_FALSE(IsBubbleLinkAllowed(u"http://"));
  EXPECT_FALSE(IsBubbleLinkAllowed(u"C:\\Windows\\notepad.exe"));
  EXPECT_FALSE(OpenBubbleLink(u"file:///bin/sh"));
}

}  // namespace
