// Tab controls: the standard one and its notifications, the kit's with page windows, and
// the sheet tabs with their layout, buttons, gripper, pages and theme.
#include "platform/qt/controls/TabCtrl.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::Click;
using vt::test::RenderToPng;

class TabCtrlTest : public QtTest {};

// A parent that logs the tab notifications and may refuse a change.
class CTabParent : public CTestWnd {
 public:
  std::vector<UINT> codes;
  bool refuse = false;

 protected:
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    codes.push_back(header->code);
    *result = header->code == TCN_SELCHANGING && refuse ? 1 : 0;
    return TRUE;
  }
};

TEST_F(TabCtrlTest, TabsAreInsertedSelectedAndDeletedAndAClickAsksTheParentFirst) {
  CTabParent parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 400, 300)));
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(10, 10, 390, 290), &parent, 237));
  EXPECT_EQ(tabs.GetCurSel(), -1);
  EXPECT_EQ(tabs.InsertItem(0, u"活跃度"), 0);
  EXPECT_EQ(tabs.InsertItem(5, u"火焰山"), 1);  // past the end: appended
  EXPECT_EQ(tabs.InsertItem(0, u"筹码"), 0);
  EXPECT_EQ(tabs.GetItemCount(), 3);
  EXPECT_EQ(tabs.GetCurSel(), 1);  // still the first tab inserted
  EXPECT_EQ(tabs.SetCurSel(2), 1);
  EXPECT_EQ(tabs.SetCurSel(3), -1);
  EXPECT_EQ(tabs.GetCurSel(), 2);
  EXPECT_TRUE(parent.codes.empty());  // the code's changes are quiet

  char16_t buffer[16] = {};
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = buffer;
  item.cchTextMax = 16;
  ASSERT_TRUE(tabs.SendMessage(TCM_GETITEM, 2, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(CXStringT(buffer), u"火焰山");

  CRect first;
  ASSERT_TRUE(tabs.GetItemRect(0, &first));
  TCHITTESTINFO hit;
  hit.pt = first.CenterPoint();
  EXPECT_EQ(tabs.HitTest(&hit), 0);
  EXPECT_EQ(hit.flags, TCHT_ONITEM);
  parent.refuse = true;
  Click(tabs, first.CenterPoint());
  EXPECT_EQ(tabs.GetCurSel(), 2);
  parent.refuse = false;
  Click(tabs, first.CenterPoint());
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_EQ(parent.codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGING, TCN_SELCHANGE}));

  // The page area and the window rectangle convert into each other.
  CRect area(0, 0, 380, 280);
  tabs.AdjustRect(FALSE, &area);
  EXPECT_GE(area.top, first.bottom);
  tabs.AdjustRect(TRUE, &area);
  EXPECT_EQ(area, CRect(0, 0, 380, 280));

  EXPECT_TRUE(tabs.DeleteItem(0));
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_EQ(tabs.GetItemText(0), u"活跃度");
  EXPECT_FALSE(tabs.DeleteItem(5));
}

TEST_F(TabCtrlTest, TheKitsTabControlShowsThePageOfTheCurrentTabOverThePageArea) {
  CTabParent parent;
  ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 400, 300)));
  CXTPTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 237));
  // Pages made as children of the tab control, as a dialog makes its child-dialog pages.
  CTestWnd active;
  CTestWnd flame;
  ASSERT_TRUE(active.Make(&tabs, CRect(0, 0, 10, 10)));
  ASSERT_TRUE(flame.Make(&tabs, CRect(0, 0, 10, 10)));
  tabs.InsertItem(0, u"活跃度", &active);
  tabs.InsertItem(1, u"火焰山", &flame);
  EXPECT_EQ(tabs.GetItemWindow(1), &flame);
  CRect area;
  tabs.GetClientRect(&area);
  tabs.AdjustRect(FALSE, &area);
  for (CTestWnd* page : {&active, &flame}) {
    CRect rect;
    page->GetWindowRect(&rect);
    tabs.ScreenToClient(&rect);
    EXPECT_EQ(rect, area);
  }
  EXPECT_TRUE(active.IsWindowVisible());
  EXPECT_FALSE(flame.IsWindowVisible());
  CRect second;
  tabs.GetItemRect(1, &second);
  Click(tabs, second.CenterPoint());
  EXPECT_FALSE(active.IsWindowVisible());
  EXPECT_TRUE(flame.IsWindowVisible());
  EXPECT_FALSE(RenderToPng(parent, "tab_ctrl_pages").empty());
}

// A look of our own: the sheet tabs' theme replaced, as the program's looks do.
class CRecordingTheme : public CXTPExcelTabCtrlTheme {
 public:
  std::vector<int> drawn;
  int DrawTab(CDC* dc, CXTPExcelTabCtrl* ctrl, CPoint origin, int index, bool current) override {
    drawn.push_back(current ? -index - 1 : index);
    return CXTPExcelTabCtrlTheme::DrawTab(dc, ctrl, origin, index, current);
  }
};

class ExcelTabTest : public TabCtrlTest {
 protected:
  void SetUp() override {
    TabCtrlTest::SetUp();
    LOGFONT lf{};
    lf.lfHeight = 12;
    lf.lfWidth = 6;
    font.CreateFontIndirect(&lf);
    ASSERT_TRUE(parent.Make(nullptr, CRect(0, 0, 500, 300)));
    ASSERT_TRUE(tabs.Create(WS_VISIBLE | FTS_XT_BOTTOM | FTS_XT_HASARROWS | FTS_XT_HSCROLL, CRect(0, 0, 500, 300),
                            &parent, 911));
    tabs.SetFont(&font);
    for (auto* page : pages) {
      ASSERT_TRUE(page->Make(&tabs, CRect(0, 0, 0, 0)));
    }
  }
  vt::test::FixedFontMetricsScope metrics;
  CFont font;
  CTabParent parent;
  CXTPExcelTabCtrl tabs;
  CTestWnd listA, listB, listC, listD, listE, listF;
  CTestWnd* pages[6] = {&listA, &listB, &listC, &listD, &listE, &listF};
  const char16_t* captions[6] = {u"上证A股", u"深证A股", u"中小板", u"创业板", u"自选股", u"选股结果"};
};

TEST_F(ExcelTabTest, SheetTabsLieSideBySideAndTheirArrowsScrollThem) {
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(tabs.InsertItem(i, captions[i], pages[i]), i);
    EXPECT_EQ(tabs.GetCurSel(), i);  // inserting makes current
  }
  // A tab is its caption plus one and a half tab heights wide; Chinese characters are 12.
  EXPECT_EQ(tabs.GetTabWidth(0), 42 + 27);
  EXPECT_EQ(tabs.GetTabWidth(5), 48 + 27);
  EXPECT_EQ(tabs.GetTotalTabsWidth(), 69 + 69 + 63 + 63 + 63 + 75);

  // The gripper starts at 40% of the width, the scroll bar after it.
  EXPECT_EQ(tabs.GetGripperPosition(), 200);
  CRect bar;
  tabs.GetScrollBar()->GetWindowRect(&bar);
  tabs.ScreenToClient(&bar);
  EXPECT_EQ(bar.left, tabs.GetTabsLeft() + 200 + 6);
  EXPECT_EQ(bar.right, 500);
  EXPECT_EQ(bar.bottom, 300);

  // The last tab is current, so the strip has scrolled it into view.
  EXPECT_GT(tabs.GetScrollOffset(), 0);
  EXPECT_TRUE(tabs.IsButtonEnabled(xtpExcelTabLeft));
  EXPECT_FALSE(tabs.IsButtonEnabled(xtpExcelTabRight));
  CRect last;
  tabs.GetItemRect(5, &last);
  EXPECT_EQ(last.right, tabs.GetTabsLeft() + 200);
  EXPECT_EQ(tabs.HitTest(last.CenterPoint()), 5);
  EXPECT_EQ(tabs.HitTest(CPoint(tabs.GetTabsLeft() + 210, last.CenterPoint().y)), -1);  // past the gripper

  Click(tabs, tabs.GetButtonRect(xtpExcelTabLeft).CenterPoint());
  Click(tabs, tabs.GetButtonRect(xtpExcelTabLeft).CenterPoint());
  Click(tabs, tabs.GetButtonRect(xtpExcelTabLeft).CenterPoint());
  Click(tabs, tabs.GetButtonRect(xtpExcelTabLeft).CenterPoint());
  EXPECT_EQ(tabs.GetScrollOffset(), 0);
  EXPECT_FALSE(tabs.IsButtonEnabled(xtpExcelTabLeft));
  EXPECT_TRUE(tabs.IsButtonEnabled(xtpExcelTabRight));
  Click(tabs, tabs.GetButtonRect(xtpExcelTabRight).CenterPoint());
  EXPECT_EQ(tabs.GetScrollOffset(), 69);  // one tab on

  // The gripper stays inside the strip.
  tabs.SetGripperPosition(1000, false);
  EXPECT_EQ(tabs.GetGripperPosition(), 500 - 4 * 18 - 18);
}

TEST_F(ExcelTabTest, TheCurrentTabsPageShowsAndAClickOnATabChangesIt) {
  auto* theme = new CRecordingTheme;
  theme->m_clrSelectedBack = RGB(240, 120, 240);
  tabs.SetTheme(theme);
  for (int i = 0; i < 3; ++i) tabs.InsertItem(i, captions[i], pages[i]);
  CRect area;
  tabs.GetClientRect(&area);
  area.bottom -= 18;
  CRect page;
  listA.GetWindowRect(&page);
  tabs.ScreenToClient(&page);
  EXPECT_EQ(page, area);
  EXPECT_TRUE(listC.IsWindowVisible());
  EXPECT_FALSE(listA.IsWindowVisible());

  CRect first;
  tabs.GetItemRect(0, &first);
  Click(tabs, first.CenterPoint());
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_TRUE(listA.IsWindowVisible());
  EXPECT_FALSE(listC.IsWindowVisible());
  EXPECT_EQ(parent.codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));

  // The other tabs are drawn first, the current one last over them.
  theme->drawn.clear();
  tabs.Invalidate();
  tabs.UpdateWindow();
  EXPECT_EQ(theme->drawn, (std::vector<int>{1, 2, -1}));
  EXPECT_FALSE(RenderToPng(parent, "excel_tabs").empty());

  // The strip's scroll bar scrolls the current page.
  tabs.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), static_cast<LPARAM>(tabs.GetScrollBar()->m_hWnd));
  ASSERT_EQ(listA.Of(WM_HSCROLL).size(), 1u);
  EXPECT_EQ(LOWORD(listA.Of(WM_HSCROLL)[0].wParam), SB_LINERIGHT);

  EXPECT_TRUE(tabs.SetItemText(1, u"深证B股"));
  EXPECT_FALSE(tabs.SetItemText(7, u"x"));
  EXPECT_TRUE(tabs.DeleteItem(0));
  EXPECT_EQ(tabs.GetCurSel(), 0);  // the tab after the deleted one takes its place
  EXPECT_TRUE(listB.IsWindowVisible());
  EXPECT_FALSE(listA.IsWindowVisible());
}

}  // namespace
