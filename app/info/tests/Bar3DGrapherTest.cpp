// The 3-D bars and their dock: the layout of the worked example, bars in proportion, items
// without a bar, and what each box draws.
#include <gtest/gtest.h>

#include "app/info/extension/Bar3DGrapher.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

class Bar3DGrapherTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }

  // Five items of width 36 with the values given, preset i for item i.
  static std::vector<BarItem> Items(std::initializer_list<float> values) {
    std::vector<BarItem> items;
    const char16_t* names[] = {u"技术面", u"资金面", u"消息面", u"行业面", u"基本面"};
    int i = 0;
    for (const float value : values) {
      BarItem item;
      item.name = names[i % 5];
      item.width = 36;
      item.nameHeight = 12;
      item.preset = i % 5;
      item.value = value;
      items.push_back(item);
      ++i;
    }
    return items;
  }
};

TEST_F(Bar3DGrapherTest, TheWorkedExamplePlacesDockAreaAndBars) {
  C3DBarAndDockGrapher grapher;
  const std::vector<BarItem> items = Items({8, 4, 0, 2, 6});
  grapher.SetItems(items.data(), 5);
  grapher.SetRect(CRect(300, 10, 600, 190));
  EXPECT_EQ(grapher.m_rcDock, CRect(310, 165, 570, 185));
  EXPECT_EQ(grapher.m_nBarWidth, 36);
  EXPECT_EQ(grapher.m_nBarGap, 13);
  EXPECT_FLOAT_EQ(grapher.m_rcBars.X, 320);
  EXPECT_FLOAT_EQ(grapher.m_rcBars.Y, 45);
  EXPECT_FLOAT_EQ(grapher.m_rcBars.Width, 280);
  EXPECT_FLOAT_EQ(grapher.m_rcBars.Height, 115);
  EXPECT_FLOAT_EQ(grapher.m_fMaxValue, 8);

  // Heights in proportion 8 : 4 : 2 : 6, the largest reaching the area's top; the zero
  // item is not placed. Fronts start one gap apart after each bar.
  const struct {
    int item;
    CRect front;
  } expected[] = {{0, CRect(333, 45, 369, 160)},
                  {1, CRect(382, 102, 418, 160)},
                  {3, CRect(480, 131, 516, 160)},
                  {4, CRect(529, 73, 565, 160)}};
  for (const auto& c : expected) {
    const C3DBox& box = *grapher.m_items[static_cast<size_t>(c.item)].box;
    EXPECT_EQ(box.m_rcFront, c.front) << c.item;
    EXPECT_EQ(box.m_nDepthX, 20);
    EXPECT_EQ(box.m_nDepthY, -15);
  }
  EXPECT_EQ(grapher.m_items[2].box->m_rcFront, CRect(0, 0, 0, 0));
  // The item's copy shares its box; the preset coloured it.
  EXPECT_EQ(grapher.m_items[1].box, items[1].box);
  EXPECT_EQ(items[1].box->m_crEdge, 0x055050u);
  EXPECT_EQ(items[1].box->m_crFaces[5], 0x055050u);
  EXPECT_EQ(items[1].box->m_nAlpha, 148);
}

TEST_F(Bar3DGrapherTest, ABoxsFacesFollowItsFrontAndDepth) {
  C3DBox box;
  box.SetFront(CRect(10, 50, 30, 90), 20, -15);
  const std::array<PointF, 5> back = {PointF(30, 35), PointF(50, 35), PointF(50, 75), PointF(30, 75), PointF(30, 35)};
  EXPECT_EQ(box.m_points[2], back);
  const std::array<PointF, 5> top = {PointF(10, 50), PointF(30, 35), PointF(50, 35), PointF(30, 50), PointF(10, 50)};
  EXPECT_EQ(box.m_points[3], top);
  EXPECT_EQ(C3DBox::ToArgb(0x050568, 148), 0x94680505u) << "red from the low byte";
  box.SetPreset(7);  // no such preset: the colours stay
  EXPECT_EQ(box.m_crEdge, 0x050568u);
}

TEST_F(Bar3DGrapherTest, WhatTheDockAndTheBarsDraw) {
  struct Case {
    std::vector<float> values;
    size_t fills;   // the dock's 4 faces, front and top, then 6 per bar (an unplaced one's are empty)
    size_t lines;   // 24 edges per box, the dock included
    size_t labels;  // value labels and names
  };
  const Case cases[] = {{{}, 6, 24, 0}, {{0, 0, 0, 0, 0}, 36, 144, 10}, {{4, 2}, 18, 72, 4}};
  for (const Case& c : cases) {
    CRecordingDC dc(600, 200);
    C3DBarAndDockGrapher grapher;
    std::vector<BarItem> items = Items({});
    for (const float v : c.values) {
      items.push_back(Items({v}).front());
    }
    grapher.SetItems(items.data(), static_cast<int>(items.size()));
    grapher.SetRect(CRect(300, 10, 600, 190));
    grapher.Draw(&dc);
    EXPECT_EQ(dc.Find("FillPath").size(), c.fills) << c.values.size();
    EXPECT_EQ(dc.Find("DrawLine").size(), c.lines) << c.values.size();
    const std::vector<CDrawRecord> texts = dc.Find("TextOut");
    ASSERT_EQ(texts.size(), c.labels) << c.values.size();
    if (c.values.size() == 5) {
      // Labels of unplaced items lie above the top; the names sit on the dock's front.
      EXPECT_LT(texts[0].points[0].y, -12);
      EXPECT_EQ(texts[5].text, CXStringT(u"技术面"));
      EXPECT_EQ(texts[5].textColor, 0x00FFFFu);
      EXPECT_EQ(texts[5].points[0], CPoint(grapher.m_nBarGap + 310, 165 + (20 - 12) / 2));
    }
    if (c.values.size() == 2) {
      // The smaller bar's top is halfway down; its label sits above its top face.
      EXPECT_EQ(grapher.m_items[1].box->m_rcFront.top, 102);
      EXPECT_EQ(texts[1].text, CXStringT(u"2.0"));
      EXPECT_EQ(texts[1].textColor, 0xFFFFFFu);
      dc.SelectObject(&System_12_6_Font);
      EXPECT_EQ(texts[1].points[0].y + dc.GetTextExtent(u"2.0").cy, 102 - 15 - 2);
    }
  }
}

}  // namespace
