// The docking look: which caption alternative a tab shows, tab lengths by the width flags,
// the drawing order of a tab row, and a tab group drawn in the program's look (PNG).
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

#include "app/shell/base/DockingLook.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

// Checks the tab paint managers at two levels. The smaller tests call them directly, on a memory
// DC where text is involved, and take expected sizes from measured text, not fixed pixel numbers.
// The two rendering tests build a real site window with CLookManager, gather panes into one tab
// group and sample single pixels of the screen image. There the panes are attached and one is
// shown before the pending paints are pumped, and the image is taken only afterwards. LookPixel
// rebuilds Qt's QRgb as a COLORREF, whose red and blue bytes lie the other way round, so that
// samples compare with RGB values.
COLORREF LookPixel(const QImage& image, int x, int y) {
  const QRgb rgb = image.pixel(x, y);
  return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// A manager whose tab groups are the program's own, as the program's managers make them.
class CLookManager : public CXTPDockingPaneManager {
 public:
  CLookManager() { SetPaintManager(new CStockDockingPanePaintManager()); }
  // The static cast holds because the constructor installed this type; setting a paint manager of
  // another type would break it.
  CStockDockingPanePaintManager* Look() const { return static_cast<CStockDockingPanePaintManager*>(GetPaintManager()); }

 protected:
  // Ownership of the new container passes to AdoptTabbedContainer, and the raw pointer it returns
  // is what the caller works with.
  CXTPDockingPaneTabbedContainer* OnCreateTabbedContainer() override {
    return AdoptTabbedContainer(std::make_unique<CStockDockingPaneTabbedContainer>(this));
  }
};

// A plain coloured block standing for a pane's window.
class CLookBlockWnd : public CWnd {
 public:
  explicit CLookBlockWnd(COLORREF colour) : m_colour(colour) {}

 protected:
  void OnPaint() override {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(client, m_colour);
  }

 private:
  COLORREF m_colour;
};

class DockingLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before fonts can be measured, so this comes ahead of the DC.
    vt::test::QtApp();
    m_dc.CreateCompatibleDC(nullptr);
  }
  // Delivers what is still queued, so that no event of one test runs into the next.
  void TearDown() override { vt::test::PumpPending(); }
  CDC m_dc;
};

TEST_F(DockingLookTest, TabShowsTheLongestAlternativeThatFits) {
  CStockDocking_Rectangle_TabPaintManager tabs(false, true, 2);
  // m_dc is a fixture member and outlives the local tab managers, so the font it held before is
  // kept and put back at the end.
  CFont* old = m_dc.SelectObject(tabs.GetFont(false, false));
  const int longest = m_dc.GetTextExtent(u"板块列表").cx;
  const int middle = m_dc.GetTextExtent(u"热列").cx;
  ASSERT_GT(longest, middle);
  struct Case {
    const char16_t* caption;
    int width;
    const char16_t* shown;
  };
  // The alternatives run from short to long and the longest one that fits wins. The widths sit
  // right at the limits: at exactly `longest` the four-character text no longer fits and the
  // two-character one is taken.
  const Case cases[] = {
      {u"列,热列,板块列表", longest + 1, u"板块列表"},
      {u"列,热列,板块列表", longest, u"热列"},  // a text fits only when narrower than the tab
      {u"列,热列,板块列表", middle, u"列"},
      {u"列,热列", middle + 1, u"热列"},
      {u"个股资料很长的标题", 10, u"个股资料很长的标题"},  // no comma: whole, fitting or not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(tabs.ChooseTabText(&m_dc, c.caption, CRect(0, 0, c.width, 20)), CXStringT(c.shown));
  }
  m_dc.SelectObject(old);

  // On a vertical strip a text fits when its characters stacked are shorter than the tab.
  CStockDocking_RoundTail_TabPaintManager side;
  side.m_nPosition = xtpTabPositionLeft;
  m_dc.SelectObject(side.GetFont(false, true));
  TEXTMETRIC metrics;
  m_dc.GetTextMetrics(&metrics);
  // Four characters need more than 4 * tmHeight: at a height of 16, a tab of 65 pixels takes them
  // (64 < 65), while one of 64 falls back to the two-character text.
  EXPECT_EQ(side.ChooseTabText(&m_dc, u"列,热列,板块列表", CRect(0, 0, 20, 4 * metrics.tmHeight + 1)), CXStringT(u"板块列表"));
  EXPECT_EQ(side.ChooseTabText(&m_dc, u"列,热列,板块列表", CRect(0, 0, 20, 4 * metrics.tmHeight)), CXStringT(u"热列"));
  m_dc.SelectObject(old);
}

TEST_F(DockingLookTest, TabLengthFollowsTheWidthFlags) {
  // The first two arguments are the equal-width and fixed-width flags, the third is the character
  // count: 2 gives 4 characters' width, 5 gives 7.
  CStockDocking_Rectangle_TabPaintManager fixed(false, true, 2);
  CStockDocking_Rectangle_TabPaintManager wide(false, true, 5);
  CStockDocking_Round_TabPaintManager equal(true, false, 2);
  CFont* old = m_dc.SelectObject(fixed.GetFont(false, false));
  const int han = m_dc.GetTextExtent(u"中").cx;
  m_dc.SelectObject(old);
  // Fixed width: the character count plus two, whatever the caption.
  EXPECT_EQ(fixed.GetTabLength(&m_dc, u"列,热列,板块列表", 400, 3), 4 * han);
  EXPECT_EQ(fixed.GetTabLength(&m_dc, u"列", 400, 3), 4 * han);
  EXPECT_EQ(wide.GetTabLength(&m_dc, u"列", 400, 3), 7 * han);
  // Equal width: at least an even share of the header.
  EXPECT_EQ(equal.GetTabLength(&m_dc, u"列", 600, 3), 200);
  EXPECT_GT(equal.GetTabLength(&m_dc, u"一个很长很长很长的标题", 30, 3), 10);
  // Neither flag on a vertical strip: the caption stacked, one character more.
  CStockDocking_RoundTail_TabPaintManager side;
  side.m_nPosition = xtpTabPositionLeft;
  m_dc.SelectObject(side.GetFont(false, true));
  TEXTMETRIC metrics;
  m_dc.GetTextMetrics(&metrics);
  m_dc.SelectObject(old);
  const int stacked = side.GetTabLength(&m_dc, u"分时", 400, 2);
  EXPECT_GE(stacked, 3 * metrics.tmHeight);
  // Two characters take 3 units and three take 4, so the difference is one unit, a third of the
  // first length.
  EXPECT_EQ(side.GetTabLength(&m_dc, u"分时图", 400, 2) - stacked, stacked / 3);
}

TEST_F(DockingLookTest, SelectedTabIsDrawnLastOverItsNeighbours) {
  using Set = CStockDockingTabPaintManagerBase::CStockAppearanceSet;
  // Tabs left of the selected one go in rising order, then the rest from the last one down to the
  // selected one. With 5 tabs and 2 selected that is 0, 1, then 4, 3, 2, so the tabs nearer the
  // selection cover those further away on both sides.
  EXPECT_EQ(Set::DrawOrder(5, 2), (std::vector<int>{0, 1, 4, 3, 2}));
  EXPECT_EQ(Set::DrawOrder(3, 0), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(Set::DrawOrder(3, 2), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(Set::DrawOrder(0, 0).empty());
}

TEST_F(DockingLookTest, VerticalTabNarrowerThanFourPixelsDrawsNoText) {
  CStockDocking_RoundTail_TabPaintManager side;
  side.m_nPosition = xtpTabPositionLeft;
  CBitmap bitmap;
  bitmap.CreateBitmap(40, 80, 1, 32, nullptr);
  CBitmap* oldBitmap = m_dc.SelectObject(&bitmap);
  // The two widths lie on either side of the limit, so the test also proves that text does appear
  // on a wide enough tab.
  for (int width : {3, 20}) {
    SCOPED_TRACE(width);
    // Cleared in each round, because the scan below counts any pixel that is not black as text.
    m_dc.FillSolidRect(0, 0, 40, 80, RGB(0, 0, 0));
    side.DrawTabText(&m_dc, u"分时", CRect(0, 0, width, 80), false, 0);
    bool drawn = false;
    // Scans the whole bitmap, not just the tab, so text spilling outside a narrow tab would be
    // found too.
    for (int y = 0; y < 80 && !drawn; ++y) {
      for (int x = 0; x < 40 && !drawn; ++x) drawn = m_dc.GetPixel(x, y) != RGB(0, 0, 0);
    }
    EXPECT_EQ(drawn, width > 3);
  }
  // The bitmap is local while m_dc lives on, so it is deselected before it goes out of scope.
  m_dc.SelectObject(oldBitmap);
}

TEST_F(DockingLookTest, TabGroupRendersInTheProgramLook) {
  CWnd site;
  ASSERT_TRUE(site.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 260), nullptr, 0));
  CLookManager manager;
  ASSERT_TRUE(manager.InstallDockingPanes(&site));
  manager.HideClient(true);
  manager.Look()->SetTabPaintManager(new CStockDocking_Rectangle_TabPaintManager(false, true, 2));
  manager.Look()->m_bShowCaption = true;
  CXTPDockingPane* chart = manager.CreatePane(1, CRect(0, 0, 260, 260), xtpPaneDockLeft);
  CXTPDockingPane* list = manager.CreatePane(2, CRect(0, 0, 156, 260), xtpPaneDockRight, chart);
  CXTPDockingPane* f10 = manager.CreatePane(3, CRect(0, 0, 156, 260), xtpPaneDockRight, chart);
  CXTPDockingPane* flow = manager.CreatePane(4, CRect(0, 0, 156, 260), xtpPaneDockRight, chart);
  chart->SetTitle(u"分时走势");
  list->SetTitle(u"列,热列,板块列表");
  f10->SetTitle(u"资,资料,个股资料");
  flow->SetTitle(u"资金,资金流向");
  // Both panes join the group of `list`, giving the tab order list, f10, flow (0, 1, 2). The chart
  // stays in a group of its own, which leaves a splitter to sample.
  manager.AttachPane(f10, list);
  manager.AttachPane(flow, list);
  std::vector<std::unique_ptr<CLookBlockWnd>> blocks;
  const COLORREF colours[] = {RGB(20, 30, 60), RGB(10, 50, 10), RGB(60, 20, 20), RGB(40, 40, 10)};
  for (CXTPDockingPane* pane : {chart, list, f10, flow}) {
    // The size is read before the new block is added, so the panes take colours 0 to 3 in turn.
    blocks.push_back(std::make_unique<CLookBlockWnd>(colours[blocks.size()]));
    ASSERT_TRUE(blocks.back()->CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 10, 10), &site, 100 + pane->GetID()));
    // The pane gets a plain pointer and `blocks` remains the owner, so the vector has to live
    // until the site window is destroyed at the end.
    pane->Attach(blocks.back().get());
  }
  // Selects tab 1, which the samples below rely on.
  manager.ShowPane(f10);
  for (auto& block : blocks) block->Invalidate();
  vt::test::PumpPending();

  auto* group = list->GetTabbedContainer();
  ASSERT_NE(dynamic_cast<CStockDockingPaneTabbedContainer*>(group), nullptr);
  const CRect strip = group->GetTabsRect();
  ASSERT_FALSE(strip.IsRectEmpty());
  EXPECT_EQ(group->GetTabRect(0).Width(), group->GetTabRect(1).Width());  // fixed width
  EXPECT_EQ(group->GetTabRect(1).left, group->GetTabRect(0).right);

  const std::string path = vt::test::RenderToPng(site, "docking_look_tab_group");
  EXPECT_FALSE(path.empty());
  const QImage image = vt::test::ScreenImage(site);
  const CRect selected = group->GetTabRect(1);
  const CRect other = group->GetTabRect(0);
  // Three pixels in from the corner, the sample misses the differently coloured edge line and
  // shows the tab's face.
  EXPECT_EQ(LookPixel(image, selected.left + 3, selected.bottom - 3), RGB(63, 63, 63));
  EXPECT_EQ(LookPixel(image, other.left + 3, other.bottom - 3), RGB(37, 37, 37));
  EXPECT_EQ(LookPixel(image, other.left, other.bottom - 3), RGB(56, 56, 56));  // left edge
  EXPECT_EQ(LookPixel(image, strip.right - 2, strip.top), UITEMPLATE_PAGE_SPLITTER_COLOR);  // header line
  // The caption frame and the splitter between the groups.
  const CRect caption = group->GetCaptionRect();
  ASSERT_FALSE(caption.IsRectEmpty());
  EXPECT_EQ(LookPixel(image, caption.left, caption.top + 2), RGB(128, 128, 0));
  EXPECT_EQ(LookPixel(image, chart->GetPaneWindowRect().right + 1, 100), UITEMPLATE_PAGE_SPLITTER_COLOR);
  // The selected tab's text is yellow somewhere inside it, the others' white.
  auto hasColour = [&](const CRect& rect, COLORREF colour) {
    // The match is exact, so one pixel in the full text colour is enough; blended pixels at the
    // edges of the letters don't count.
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        if (LookPixel(image, x, y) == colour) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(hasColour(selected, RGB(255, 255, 0)));
  EXPECT_TRUE(hasColour(other, RGB(255, 255, 255)));
  EXPECT_FALSE(hasColour(other, RGB(255, 255, 0)));
  site.DestroyWindow();
}

TEST_F(DockingLookTest, PageTabsOnTheLeftRenderRoundTailed) {
  CWnd site;
  ASSERT_TRUE(site.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 240), nullptr, 0));
  CLookManager manager;
  ASSERT_TRUE(manager.InstallDockingPanes(&site));
  manager.HideClient(true);
  // With both width flags off, each tab's length follows its own caption.
  auto* tabs = new CStockDocking_RoundTail_TabPaintManager(false, false, 2);
  tabs->m_nPosition = xtpTabPositionLeft;
  manager.Look()->SetTabPaintManager(tabs);
  manager.Look()->m_bShowCaption = false;
  // The side was set on the tab manager only; the look has to report the same one after the
  // handover.
  EXPECT_EQ(manager.Look()->m_nTabPosition, xtpTabPositionLeft);
  CXTPDockingPane* first = manager.CreatePane(11, CRect(0, 0, 300, 240), xtpPaneDockTop);
  first->SetTitle(u"分时");
  for (int id : {12, 13}) {
    CXTPDockingPane* page = manager.CreatePane(id, CRect(0, 0, 300, 240), xtpPaneDockBottom, first);
    page->SetTitle(id == 12 ? u"技术分析" : u"基本资料");
    // Each page is first docked below `first` and then moved into its group, so panes 11, 12 and
    // 13 become tabs 0, 1 and 2.
    manager.AttachPane(page, first);
  }
  manager.ShowPane(12);
  vt::test::PumpPending();
  auto* group = first->GetTabbedContainer();
  const CRect strip = group->GetTabsRect();
  ASSERT_EQ(strip.left, 0);
  ASSERT_GT(strip.Height(), strip.Width());
  // Each tab as tall as its caption stacked, one character more.
  EXPECT_GT(group->GetTabRect(1).Height(), group->GetTabRect(0).Height());
  EXPECT_FALSE(vt::test::RenderToPng(site, "docking_look_page_tabs_left").empty());
  const QImage image = vt::test::ScreenImage(site);
  const CRect selected = group->GetTabRect(1);
  EXPECT_EQ(LookPixel(image, selected.CenterPoint().x - 6, selected.top + 6), RGB(0, 0, 64));
  // On a left strip the header line is expected at the right edge, where the horizontal strip has
  // it at the top.
  EXPECT_EQ(LookPixel(image, strip.right - 2, strip.bottom - 2), UITEMPLATE_PAGE_SPLITTER_COLOR);
  site.DestroyWindow();
}

}  // namespace
