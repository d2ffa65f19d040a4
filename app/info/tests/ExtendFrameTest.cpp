// The stock extension frame: the default panel of a fresh setting record, the layout open,
// collapsed and too low, panel choice and collapse per chart mode kept in the setting
// record, the same panel kept on its own button, the buttons' places and faces, the
// catalogue kind, and renders of the frame with each panel.
#include <gtest/gtest.h>

#include "app/charts/tests/MainChartTestSupport.h"
#include "app/info/extension/ExtendFrame.h"
#include "app/info/extension/ExtendGgybList.h"
#include "app/info/extension/ExtendNxzgWnd.h"
#include "app/info/extension/ExtendSdfxInduceList.h"
#include "app/info/extension/ExtendYjdqList.h"
#include "app/info/extension/InfoWndTypes.h"
#include "app/info/tests/InfoTestSupport.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/setting/SystemSetting.h"

namespace {

using Frame = CMain_And_Formula_GraphicWnd_Extend_Frame;

using Page = mainchart_test::ChartPage;

// Fixture for frames on chart pages. A test holds its frames as locals, so they are destroyed when
// the test body ends, before TearDown releases the pages they were created on.
class ExtendFrameTest : public info_test::InfoFixture {
 protected:
  void TearDown() override {
    // Pages go before the base teardown. Left to the member's destructor, they would outlive what
    // the base class takes down.
    pages.clear();
    info_test::InfoFixture::TearDown();
  }
  // A frame on a page of the mode, filling it.
  std::unique_ptr<Frame> Open(int mode, const CRect& size = CRect(0, 0, 1000, 700)) {
    // The page is stored before the frame is made because the frame's parent is inside it. Holding
    // pages by unique_ptr keeps their addresses steady when a test opens several frames and the
    // vector grows.
    pages.push_back(std::make_unique<Page>(mode, size));
    auto frame = std::make_unique<Frame>();
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value.
    EXPECT_TRUE(frame->Create(&pages.back()->page, pages.back()->pageId, 3));
    frame->MoveWindow(0, 0, size.Width(), size.Height(), TRUE);
    frame->ShowWindow(SW_SHOW);
    vt::test::PumpPending();
    return frame;
  }
  // The rectangle is relative to the window's direct parent, so a panel inside m_reportWnd is
  // measured from that window's corner and not from the frame's.
  static CRect Placed(CWnd& wnd) {
    CRect rect;
    wnd.GetWindowRect(&rect);
    wnd.GetParent()->ScreenToClient(&rect);
    return rect;
  }
  static CStockButtonBase* Button(Frame& frame, int id) { return frame.m_commandBar.m_helper.FindButton(static_cast<UINT>(id)); }
  static void Press(Frame& frame, int id) {
    CStockButtonBase* button = Button(frame, id);
    // The assertion leaves only this helper; the calling test goes on after a missing button.
    ASSERT_NE(button, nullptr) << id;
    vt::test::Click(*button, CPoint(5, 5));
    vt::test::PumpPending();
  }
  // Reads the group of left buttons. The collapse button's own check does not show here: a
  // collapsed frame still reports its panel's id.
  static int Checked(Frame& frame) {
    return CIntelligenceBarHelper::GetCheckedButtonId(frame.m_commandBar.m_helper.m_spLeftButtons);
  }

  std::vector<std::unique_ptr<Page>> pages;
};

TEST_F(ExtendFrameTest, AFreshSettingRecordOpensTheDiagnosisPanelInAnOpenArea) {
  auto frame = Open(KLINE_MODE_KLINE);
  EXPECT_FALSE(frame->m_bCollapsed);
  // The chart takes three quarters of the height, 700 * 3 / 4 = 525. The bar adds 20, ending at
  // 545, and the panel area gets the remaining 155.
  EXPECT_EQ(Placed(frame->m_chartStack), CRect(0, 0, 1000, 525));
  EXPECT_EQ(Placed(frame->m_commandBar), CRect(0, 525, 1000, 545));
  EXPECT_EQ(Placed(frame->m_reportWnd), CRect(0, 545, 1000, 700));
  EXPECT_EQ(frame->m_chartStack.GetDlgCtrlID(), 99);
  EXPECT_EQ(frame->m_commandBar.GetDlgCtrlID(), 98);
  EXPECT_EQ(frame->m_reportWnd.GetDlgCtrlID(), 97);
  EXPECT_EQ(Checked(*frame), kExtendPanelNxzg);
  // The literal pins the number kept in the setting record, which a comparison with the constant
  // would not do.
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE_KLINE), 1024);
  auto* panel = dynamic_cast<CExtend_THS_NxzgWnd*>(frame->m_reportWnd.m_spPanel.get());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetDlgCtrlID(), 196);
  EXPECT_EQ(Placed(*panel), CRect(0, 0, 1000, 155));
  EXPECT_TRUE(panel->IsWindowVisible());

  // The buttons: the panels from x 2, 80 wide a pixel apart, the collapse button at the right.
  for (int i = 0; i < 4; ++i) {
    CStockButtonBase* button = Button(*frame, kExtendPanels[i].id);
    EXPECT_EQ(button->m_strCaption, CXStringT(kExtendPanels[i].caption));
    // For i = 3 this gives 245 to 325: 80 wide, starting one pixel after the third button's end at
    // 244.
    EXPECT_EQ(Placed(*button), CRect(2 + 81 * i, 2, 82 + 81 * i, 18)) << i;
  }
  // 50 wide and two pixels short of the right edge, so its place follows the frame's width.
  EXPECT_EQ(Placed(*Button(*frame, kExtendCollapseId)), CRect(948, 2, 998, 18));
  EXPECT_EQ(Button(*frame, kExtendCollapseId)->m_strCaption, CXStringT(u"收起"));
}

// The choice is kept per chart mode: a frame of the same mode opens on it, one of the other
// mode keeps its own choice and its own collapse flag.
TEST_F(ExtendFrameTest, ThePanelChoiceAndTheCollapseAreKeptPerChartMode) {
  {
    // The inner scope destroys this frame before the record is read, so what is checked below has
    // outlived the window.
    auto frame = Open(KLINE_MODE_KLINE);
    Press(*frame, kExtendPanelYjdq);
    EXPECT_NE(dynamic_cast<CExtendYjdqList*>(frame->m_reportWnd.m_spPanel.get()), nullptr);
    EXPECT_EQ(frame->m_reportWnd.m_spPanel->GetDlgCtrlID(), 199);
    EXPECT_EQ(Checked(*frame), kExtendPanelYjdq);
    Press(*frame, kExtendCollapseId);
    EXPECT_TRUE(frame->m_bCollapsed);
  }
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE_KLINE), 1027);
  // The stored flag has the opposite sense of m_bCollapsed: false means collapsed, true means
  // open.
  EXPECT_FALSE(CStockSystemSettingMemoryDb::GetSettingRecord().m_bExtendWndKLine);
  EXPECT_TRUE(CStockSystemSettingMemoryDb::GetSettingRecord().m_bExtendWndFst);

  auto again = Open(KLINE_MODE_KLINE);
  EXPECT_NE(dynamic_cast<CExtendYjdqList*>(again->m_reportWnd.m_spPanel.get()), nullptr);
  EXPECT_EQ(Checked(*again), kExtendPanelYjdq);
  EXPECT_TRUE(again->m_bCollapsed);
  EXPECT_TRUE(Button(*again, kExtendCollapseId)->m_bChecked);

  // The first mode's frame is still open here, so the two frames must keep their states apart
  // while both exist.
  auto intraday = Open(KLINE_MODE_FST);
  EXPECT_NE(dynamic_cast<CExtend_THS_NxzgWnd*>(intraday->m_reportWnd.m_spPanel.get()), nullptr);
  EXPECT_FALSE(intraday->m_bCollapsed);
  Press(*intraday, kExtendPanelGgyb);
  EXPECT_NE(dynamic_cast<CExtend_THS_GgybList*>(intraday->m_reportWnd.m_spPanel.get()), nullptr);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE_FST), 1025);
  // Read again after the press in the other mode, to show that the choice there did not overwrite
  // this one.
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetGraphicExtendWndDefaultButtonIDByChecked(KLINE_MODE_KLINE), 1027);
}

// Twice the collapse button: layout, caption, flag and the checked panel button come back.
// The button of the panel shown keeps the same panel and its check.
TEST_F(ExtendFrameTest, CollapsingTwiceRestoresEverythingAndTheShownPanelsButtonKeepsIt) {
  auto frame = Open(KLINE_MODE_KLINE);
  // Fetched once and used through both presses, so the button must stay the same object while its
  // caption and check change.
  CStockButtonBase* collapse = Button(*frame, kExtendCollapseId);
  Press(*frame, kExtendCollapseId);
  EXPECT_TRUE(frame->m_bCollapsed);
  EXPECT_TRUE(collapse->m_bChecked);
  EXPECT_EQ(Placed(frame->m_chartStack), CRect(0, 0, 1000, 680));
  EXPECT_EQ(Placed(frame->m_commandBar), CRect(0, 680, 1000, 700));
  // Only the height is checked; where an empty panel area sits is left open.
  EXPECT_EQ(Placed(frame->m_reportWnd).Height(), 0);
  {
    // The recording surface has the button's own size, 50 by 16.
    CRecordingDC dc(50, 16);
    collapse->OnDraw(&dc);
    ASSERT_FALSE(dc.Find("DrawText").empty());
    EXPECT_EQ(dc.Find("DrawText")[0].text, CXStringT(u"展开"));
    // Two up-pointing triangles of 8 × 4, white.
    std::vector<CDrawRecord> marks;
    for (const CDrawRecord& r : dc.Find("FillPath")) {
      // Other paths may be filled while drawing the button, so only the opaque white ones count as
      // marks.
      if (r.color == 0xFFFFFFFF) marks.push_back(r);
    }
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[1].rect.top - marks[0].rect.top, 4);
  }
  EXPECT_FALSE(CStockSystemSettingMemoryDb::GetSettingRecord().m_bExtendWndKLine);
  EXPECT_FALSE(vt::test::RenderToPng(*frame, "extend_frame_collapsed").empty());

  Press(*frame, kExtendCollapseId);
  EXPECT_FALSE(frame->m_bCollapsed);
  EXPECT_FALSE(collapse->m_bChecked);
  EXPECT_EQ(Placed(frame->m_reportWnd), CRect(0, 545, 1000, 700));
  EXPECT_TRUE(CStockSystemSettingMemoryDb::GetSettingRecord().m_bExtendWndKLine);
  EXPECT_EQ(Checked(*frame), kExtendPanelNxzg);
  {
    CRecordingDC dc(50, 16);
    collapse->OnDraw(&dc);
    EXPECT_EQ(dc.Find("DrawText")[0].text, CXStringT(u"收起"));
  }

  CStockWndBase* shown = frame->m_reportWnd.m_spPanel.get();
  Press(*frame, kExtendPanelNxzg);
  // Comparing addresses shows that the press left the existing panel in place, not merely one of
  // the same type.
  EXPECT_EQ(frame->m_reportWnd.m_spPanel.get(), shown);
  EXPECT_EQ(Checked(*frame), kExtendPanelNxzg);
  EXPECT_TRUE(Button(*frame, kExtendPanelNxzg)->m_bChecked);
}

TEST_F(ExtendFrameTest, AFrameSixtyPixelsHighShowsNoPanel) {
  auto frame = Open(KLINE_MODE_KLINE, CRect(0, 0, 800, 60));
  EXPECT_EQ(Placed(frame->m_chartStack), CRect(0, 0, 800, 45));
  // The chart takes 60 * 3 / 4 = 45 and the bar keeps its full 20, so it ends at 65, five pixels
  // below the frame. The panel area must then come out as 0 high, not -5.
  EXPECT_EQ(Placed(frame->m_commandBar), CRect(0, 45, 800, 65));
  EXPECT_EQ(Placed(frame->m_reportWnd).Height(), 0);
}

// A narrow frame offers the panel buttons that do not fit in the menu of ">>".
TEST_F(ExtendFrameTest, PanelButtonsThatDoNotFitGoToTheOverflowMenu) {
  auto frame = Open(KLINE_MODE_KLINE, CRect(0, 0, 300, 400));
  EXPECT_TRUE(Button(*frame, kExtendPanelSdfx)->IsWindowVisible());
  // At 300 wide the third place still fits, ending at 244, but the fourth would run from 245 to
  // 325, past the right edge.
  EXPECT_FALSE(Button(*frame, kExtendPanelYjdq)->IsWindowVisible());
  CIntelligenceBarHelper& helper = frame->m_commandBar.m_helper;
  ASSERT_NE(helper.m_spMoreButton, nullptr);
  EXPECT_TRUE(helper.m_spMoreButton->IsWindowVisible());
  // Fatal, because the next check reads item 0.
  ASSERT_EQ(helper.m_overflowMenu.GetMenuItemCount(), 1);
  EXPECT_EQ(helper.m_overflowMenu.GetMenuItemID(0), static_cast<UINT>(kExtendPanelYjdq));
}

TEST_F(ExtendFrameTest, PanelButtonsLightRedWhenCheckedAndAStrangeIdEmptiesTheArea) {
  auto frame = Open(KLINE_MODE_KLINE);
  CStockButtonBase* on = Button(*frame, kExtendPanelNxzg);
  CStockButtonBase* off = Button(*frame, kExtendPanelGgyb);
  CRecordingDC dc(80, 16);
  on->OnDraw(&dc);
  ASSERT_FALSE(dc.Find("FillPath").empty());
  EXPECT_EQ(dc.Find("FillPath")[0].color, 0xFFAA2902u);
  EXPECT_EQ(dc.Find("FillPath")[0].color2, 0xFFE23701u);
  // A checked button draws three lines, an unchecked one two.
  EXPECT_EQ(dc.Find("LineTo").size(), 3u);
  EXPECT_EQ(dc.Find("LineTo")[0].penColor, 0x020A83u);
  EXPECT_EQ(dc.Find("DrawText")[0].textColor, 0xFFFFFFu);
  // Without clearing, index 0 and the counts below would still refer to the checked button's
  // records.
  dc.Clear();
  off->OnDraw(&dc);
  EXPECT_EQ(dc.Find("FillPath")[0].color, 0xFF282828u);
  EXPECT_EQ(dc.Find("LineTo").size(), 2u);
  EXPECT_EQ(dc.Find("DrawText")[0].textColor, 0xC6C6C6u);

  // An id that belongs to no panel must remove the current one instead of leaving it shown.
  frame->m_reportWnd.ShowPanel(4242);
  EXPECT_EQ(frame->m_reportWnd.m_spPanel, nullptr);
}

TEST_F(ExtendFrameTest, TheCatalogueMakesTheFrameByItsDescription) {
  // The types are registered first, since the name lookup and the creation below both go by the
  // description.
  RegisterInfoWndTypes();
  EXPECT_EQ(GetWndTypeNames(Frame::kDescription), CXStringT(u"扩,扩展,扩展框架"));
  // Declared before the window so that it is destroyed after it.
  Page page(KLINE_MODE_KLINE, CRect(0, 0, 800, 600));
  std::unique_ptr<CGraphWndBase> wnd(CreateWndByType(Frame::kDescription, &page.page, page.pageId, 5));
  ASSERT_NE(dynamic_cast<Frame*>(wnd.get()), nullptr);
  EXPECT_EQ(wnd->m_nPageID, page.pageId);
}

// With the server: each panel in turn, with what the server says of 600000.
TEST_F(ExtendFrameTest, RendersTheFrameWithEachPanel) {
  StartServer();
  auto frame = Open(KLINE_MODE_KLINE, CRect(0, 0, 1100, 800));
  // Waits for the data to reach the store. The extra pump that follows lets the frame handle the
  // pending messages before it is rendered.
  ASSERT_TRUE(vt::test::PumpUntil([] { return CTHS_NXZG_MemoryDb::GetNXZGInfo(info_test::ListedId(0)) != nullptr; }));
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(*frame, "extend_frame_nxzg").empty());
  const struct {
    int id;
    const char* name;
    // Each panel's data lands in a different store, so each row brings its own test for arrival.
    std::function<bool()> arrived;
  } panels[] = {
      {kExtendPanelGgyb, "extend_frame_ggyb",
       [] { return CTHS_StockYBZXReportMemoryDb::ExistReportByStockID(info_test::ListedId(0)); }},
      {kExtendPanelSdfx, "extend_frame_sdfx",
       [] { return CUPCHINA_SDFX_Report_Induce_MemoryDb::GetInduceInfo(info_test::ListedId(0)) != nullptr; }},
      {kExtendPanelYjdq, "extend_frame_yjdq", [] { return CYjdqMemoryDb::GetRecord(info_test::ListedId(0)) != nullptr; }},
  };
  for (const auto& panel : panels) {
    // The panel is switched before the wait, so its data is looked for while it is the one on
    // show.
    Press(*frame, panel.id);
    ASSERT_TRUE(vt::test::PumpUntil(panel.arrived)) << panel.name;
    vt::test::PumpPending();
    EXPECT_FALSE(vt::test::RenderToPng(*frame, panel.name).empty());
  }
}

}  // namespace
