// The capital-flow windows: the pie page window's period buttons, sums and requests, its
// sliders and picking; the small window's figures, table, pie picking, requests and timer;
// the catalogue's kinds; renders of both.
#include <gtest/gtest.h>

#include "app/charts/tests/MainChartTestSupport.h"
#include "app/info/extension/InfoWndTypes.h"
#include "app/info/capitalflow/ZjlxGraphSmallWnd.h"
#include "app/info/capitalflow/ZjlxPieWnd.h"
#include "app/info/tests/InfoTestSupport.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/account/AccountMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {

using Page = mainchart_test::ChartPage;

// The requests the windows made, by stock, in place of the account server's.
std::vector<int> g_historyAsks;
std::vector<int> g_realtimeAsks;

// SetUp puts recorders in place of the windows' two static ask functions before a test opens
// anything, so asks made during a window's creation are counted too. Each open helper makes a page
// of its own and keeps page and window in the fixture until TearDown, which lets a test hold plain
// references to them.
class ZjlxWindowsTest : public info_test::InfoFixture {
 protected:
  void SetUp() override {
    info_test::InfoFixture::SetUp();
    // The two lists are globals that outlive the fixture, so the asks of an earlier test would
    // otherwise be counted in this one.
    g_historyAsks.clear();
    g_realtimeAsks.clear();
    CStock3DPIECtrlZjlr::s_askHistory = [](int id) {
      g_historyAsks.push_back(id);
      return true;
    };
    CZjlxGraphSmallWnd::s_askRealtime = [](int id) {
      g_realtimeAsks.push_back(id);
      return true;
    };
  }
  void TearDown() override {
    // The windows were created on these pages, so they are destroyed while the pages still exist.
    // Left to the members' own destruction the order would be the reverse, because pages is
    // declared last and would go first.
    windows.clear();
    smalls.clear();
    pages.clear();
    CStock3DPIECtrlZjlr::SetPeriodIndex(0);  // the period outlives windows, not tests
    info_test::InfoFixture::TearDown();
  }

  // The vector holds pointers, not pages, so a returned reference stays valid when a later call
  // makes the vector grow.
  Page& NewPage(const CRect& size) {
    pages.push_back(std::make_unique<Page>(KLINE_MODE_NONE, size));
    return *pages.back();
  }
  CZjlxGraphWnd& OpenPie(const CRect& size = CRect(0, 0, 800, 700)) {
    Page& page = NewPage(size);
    windows.push_back(std::make_unique<CZjlxGraphWnd>());
    CZjlxGraphWnd& wnd = *windows.back();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a reference.
    EXPECT_TRUE(wnd.Create(&page.page, page.pageId, 3));
    wnd.MoveWindow(0, 0, size.Width(), size.Height(), TRUE);
    wnd.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
    return wnd;
  }
  // The default size is the one TheCatalogueMakesBothWindows expects from GetDefaultSize, 250 by
  // 220.
  CZjlxGraphSmallWnd& OpenSmall(const CRect& size = CRect(0, 0, 250, 220)) {
    Page& page = NewPage(size);
    smalls.push_back(std::make_unique<CZjlxGraphSmallWnd>());
    CZjlxGraphSmallWnd& wnd = *smalls.back();
    EXPECT_TRUE(wnd.Create(&page.page, page.pageId, 3));
    wnd.MoveWindow(0, 0, size.Width(), size.Height(), TRUE);
    wnd.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
    return wnd;
  }

  // Twenty days of the stock: the main force buys 1e7 a day for five days, then sells 3e7
  // a day; the extra-large orders sell 1e6 a day throughout. Sums: 5 days +5e7 and -5e6,
  // 10 days -1e8 and -1e7, 20 days -4e8 and -2e7.
  static void StoreHistory(int stockId) {
    tag_STOCK_ZJLX_STRUCT record;
    // Day 0 goes in first and the periods are summed from the front: the 5-day sum takes only the
    // buying days, 5 x 1e7, while the 10-day sum adds five selling days, 5e7 - 1.5e8 = -1e8.
    for (int day = 0; day < 20; ++day) {
      tag_ZJLX_DETAIL_STRUCT detail;
      // The array index is the value's number less two. The amounts used here are whole numbers
      // that a float holds exactly, so the tests can compare sums with plain equality.
      detail.m_fValue[1] = day < 5 ? 1e7f : -3e7f;  // value 3: main force
      detail.m_fValue[3] = -1e6f;                   // value 5: extra-large
      record.m_DayVector.push_back(detail);
    }
    CZJLX_History_MemoryDb::AddRecord(stockId, record);
  }
  // Copies names and values in the model's own slice order, so a result stays comparable after the
  // model has been rebuilt for another period.
  static std::vector<std::pair<CXStringT, double>> Slices(C3DPieModel& model) {
    std::vector<std::pair<CXStringT, double>> out;
    for (const tag_PIE_SLICE_STRUCT* slice : model.GetSlices()) out.emplace_back(slice->m_strName, slice->m_dValue);
    return out;
  }
  // Gives one entry per button, so a comparison also fails when two buttons are checked at once or
  // none is.
  static std::vector<bool> Checks(CStock3DPIECtrlZjlr& control) {
    std::vector<bool> out;
    for (CMacRadioButton& radio : control.m_radios) out.push_back(radio.GetCheck() == BST_CHECKED);
    return out;
  }
  static void Choose(CStock3DPIECtrlZjlr& control, int index) {
    // This is what a clicked button sends its parent: its id in the low word, 0 (BN_CLICKED) in
    // the high word, its handle in lParam. The button itself is not clicked, so a changed check
    // mark comes from the control's handler.
    control.SendMessage(WM_COMMAND, CStock3DPIECtrlZjlr::kFirstRadioId + static_cast<UINT>(index),
                        static_cast<LPARAM>(control.m_radios[index].m_hWnd));
    vt::test::PumpPending();
  }

  std::vector<std::unique_ptr<CZjlxGraphWnd>> windows;
  std::vector<std::unique_ptr<CZjlxGraphSmallWnd>> smalls;
  std::vector<std::unique_ptr<Page>> pages;  // after the windows: they go first
};

TEST_F(ZjlxWindowsTest, ThePeriodButtonsChooseTheSumAndTheButtonOfThePeriodShownIsChecked) {
  const int stock = info_test::ListedId(0);
  StoreHistory(stock);
  CStock3DPIECtrlZjlr& control = OpenPie().m_control;
  using Slices_ = std::vector<std::pair<CXStringT, double>>;
  // The sign goes into the name and the value is the magnitude in units of 1e4: +5e7 becomes an
  // inflow of 5000, -5e6 an outflow of 500.
  EXPECT_EQ(Slices(control.m_model), (Slices_{{u"主力净流入", 5000}, {u"超大单净流出", 500}}));
  EXPECT_EQ(Checks(control), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(control.m_model.m_strTitle.ends_with(u"5日资金流向"));
  EXPECT_TRUE(control.m_model.FindSlice(u"主力净流入")->m_bSelected) << "the largest is pulled out";

  Choose(control, 1);
  EXPECT_EQ(CStock3DPIECtrlZjlr::GetPeriodIndex(), 1);
  // The 10-day sum is exactly -1e8 and is still shown as 10000 in units of 1e4; the larger unit
  // starts only above 1e8.
  EXPECT_EQ(Slices(control.m_model), (Slices_{{u"主力净流出", 10000}, {u"超大单净流出", 1000}}));
  EXPECT_EQ(Checks(control), (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(control.m_model.m_strTitle.ends_with(u"10日资金流向"));

  // A second window shows the period chosen, and checks its button (not "5日资金流向").
  CStock3DPIECtrlZjlr& second = OpenPie().m_control;
  // The period index is static, shared by all the pie controls, so the new window opens on the 10
  // days chosen in the first one.
  EXPECT_EQ(Slices(second.m_model), Slices(control.m_model));
  EXPECT_EQ(Checks(second), (std::vector<bool>{false, true, false}));

  Choose(control, 2);
  const auto twenty = Slices(control.m_model);
  // Both slices take the same unit: -4e8 gives 4, and -2e7 gives 0.2 although it would fit the
  // smaller unit by itself.
  EXPECT_EQ(twenty, (Slices_{{u"主力净流出", 4}, {u"超大单净流出", 0.2}})) << "in 亿元 beyond 1e8";
  EXPECT_EQ(control.m_model.FindSlice(u"主力净流出")->m_strExtra, CXStringT(u"亿元"));
  // The chosen period's button again: nothing changes, the pulled slice stays where it was.
  control.m_model.SelectSlice(control.m_model.GetSlices()[1]);
  Choose(control, 2);
  // A rebuild would pull out the largest slice, index 0, again. Index 1 still being out shows that
  // the model was left alone.
  EXPECT_TRUE(control.m_model.GetSlices()[1]->m_bSelected);
  EXPECT_EQ(Checks(control), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(g_historyAsks.empty()) << "the record is there";
}

TEST_F(ZjlxWindowsTest, AStockWithoutHistoryIsAskedForOncePerTriggerAndOnlyOnTheActivePage) {
  const int first = info_test::ListedId(0);
  const int second = info_test::ListedId(1);
  CZjlxGraphWnd& wnd = OpenPie();
  CStock3DPIECtrlZjlr& control = wnd.m_control;
  // No history was stored before the window opened, so its creation had to ask.
  EXPECT_EQ(g_historyAsks, std::vector<int>{first}) << "on creation";
  EXPECT_TRUE(control.m_model.m_slices.empty());

  SelectAndAnnounce(second);
  EXPECT_EQ(g_historyAsks, (std::vector<int>{first, second})) << "on a selection";
  CRelayhub::UpdateUITemplatePageActive();
  vt::test::PumpPending();
  EXPECT_EQ(g_historyAsks.size(), 3u) << "on the page's activation";
  Choose(control, 1);
  EXPECT_EQ(g_historyAsks.size(), 4u) << "on a change of period";

  // The answer arrives: the pie fills, and nothing more is asked.
  StoreHistory(second);
  // The message carries only the stock's id, so the record has to be in the store before it is
  // sent.
  CRelayhub::UpdateSocketZjlxHistoryMsg(second);
  vt::test::PumpPending();
  EXPECT_EQ(control.m_model.m_slices.size(), 2u);
  SelectAndAnnounce(second);
  // The same kind of selection asked earlier in this test; with the record stored the count stays
  // at 4.
  EXPECT_EQ(g_historyAsks.size(), 4u);

  // On a page that is not in front, a selection only redraws.
  pages.front()->page.m_bActivePage = false;
  // The first stock still has no record, so on an active page both this selection and the
  // activation below would ask. That is what makes the unchanged count mean something.
  SelectAndAnnounce(first);
  CRelayhub::UpdateUITemplatePageActive();
  vt::test::PumpPending();
  EXPECT_EQ(g_historyAsks.size(), 4u);
  // The pie did follow the selection: the two slices of the second stock are gone, although
  // nothing was asked.
  EXPECT_TRUE(control.m_model.m_slices.empty());
}

TEST_F(ZjlxWindowsTest, TheSlidersTurnAndTiltThePieAndAClickPullsASliceOut) {
  StoreHistory(info_test::ListedId(0));
  CStock3DPIECtrlZjlr& control = OpenPie().m_control;
  C3DPIE& chart = control.Chart();
  const CRect tool = chart.GetToolRect();
  ASSERT_FALSE(tool.IsRectEmpty());
  // GetWindowRect answers in screen coordinates; they are turned into the control's client
  // coordinates, the ones the tool area is given in.
  const auto placed = [&](CWnd& wnd) {
    CRect rect;
    wnd.GetWindowRect(&rect);
    control.ScreenToClient(&rect);
    return rect;
  };
  // The sliders are two adjoining rows 16 pixels high, from 8 to 24 and from 24 to 40 below the
  // tool area's top, each 4 pixels in from the sides.
  EXPECT_EQ(placed(control.m_rotateSlider), CRect(tool.left + 4, tool.top + 8, tool.right - 4, tool.top + 24));
  EXPECT_EQ(placed(control.m_tiltSlider), CRect(tool.left + 4, tool.top + 24, tool.right - 4, tool.top + 40));
  EXPECT_EQ(control.m_tiltSlider.GetPos(), 30);
  EXPECT_EQ(control.m_tiltSlider.GetRangeMax(), 89);
  EXPECT_EQ(control.m_rotateSlider.GetRangeMax(), 360);
  // The radio panel under the tool area, its buttons inside it.
  const CRect panel = control.GetRadioPanelRect();
  EXPECT_EQ(panel, CRect(tool.left, tool.top + 60, tool.right, tool.top + 170));
  EXPECT_EQ(placed(control.m_radios[2]), CRect(panel.left + 10, panel.top + 75, panel.right - 10, panel.top + 95));

  const auto scroll = [&](CSliderCtrl& slider, int pos) {
    // Setting the position from code sends no notification, so the scroll message is sent by hand.
    // Its high word, where a position could travel, is 0, so the 90 expected below must have been
    // read from the slider itself, which lParam identifies.
    slider.SetPos(pos);
    control.SendMessage(WM_HSCROLL, SB_THUMBPOSITION, static_cast<LPARAM>(slider.m_hWnd));
  };
  scroll(control.m_rotateSlider, 90);
  EXPECT_EQ(chart.m_fStartAngle, 90);
  scroll(control.m_rotateSlider, 360);
  EXPECT_EQ(chart.m_fStartAngle, 0) << "a whole turn is the start";
  scroll(control.m_tiltSlider, 0);
  EXPECT_EQ(chart.m_fTilt, 0);
  // The tilt is kept in the model as well as in the chart, and the slider has to change both.
  EXPECT_EQ(control.m_model.m_fTilt, 0);
  // Runs the pending repaint at once, before the flat pie's geometry is read.
  control.UpdateWindow();
  EXPECT_EQ(chart.Geometry().depth, 0) << "flat: no wall";
  EXPECT_EQ(chart.Geometry().top.Height, chart.Geometry().pie.Height) << "and round";

  // A click in the middle of the smaller slice's top face pulls it out instead.
  tag_PIE_SLICE_STRUCT& smaller = *control.m_model.GetSlices()[1];
  // A slice that was already out would let the click prove nothing, so the test stops here in that
  // case.
  ASSERT_FALSE(smaller.m_bSelected);
  const Gdiplus::RectF& top = chart.Geometry().top;
  // The direction of the slice's middle, in radians: a slice from 300 degrees with a sweep of 40
  // is aimed at along 320 degrees.
  const double middle = (smaller.m_fVisualStart + smaller.m_fVisualSweep / 2) * std::numbers::pi / 180;
  // A third of the width is two thirds of the radius: on a face 300 wide the point lies 100 from
  // the centre and 50 inside the rim, clear of both. Adding the sine moves down the screen, so the
  // angles run clockwise.
  const CPoint at(static_cast<int>(top.X + top.Width / 2 + std::cos(middle) * top.Width / 3),
                  static_cast<int>(top.Y + top.Height / 2 + std::sin(middle) * top.Height / 3));
  vt::test::Click(control, at);
  EXPECT_TRUE(smaller.m_bSelected);
  // Only one slice is out at a time; pulling out the smaller one puts the largest back.
  EXPECT_FALSE(control.m_model.GetSlices()[0]->m_bSelected);
}

TEST_F(ZjlxWindowsTest, WithoutSlicesTheRadioPanelStandsAtTheTopRight) {
  CStock3DPIECtrlZjlr& control = OpenPie(CRect(0, 0, 260, 400)).m_control;
  // No history is stored, so there is no pie to stand beside. In a window 260 wide the panel ends
  // 10 pixels from the right edge and keeps the height of 110 it has under the tool area.
  EXPECT_EQ(control.GetRadioPanelRect(), CRect(60, 20, 250, 130));
  // The recorder is attached before the repaint is forced, so that it catches everything that
  // repaint draws.
  CWindowDrawRecorder recorder(control, true);
  control.Invalidate();
  control.UpdateWindow();
  const std::vector<CDrawRecord> paths = recorder.Find("DrawPath");
  EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [](const CDrawRecord& r) {
    return r.color == 0xFF808080u && r.rect == CRect(60, 20, 250, 130);
  })) << "the panel's frame";
}

TEST_F(ZjlxWindowsTest, TheSmallWindowShowsTheMainForceAndTheClassTable) {
  // The four cases fix the format: no trailing zeros, no decimal point on a whole number, and the
  // minus sign kept.
  EXPECT_EQ(CZjlxGraphSmallWnd::FormatMoney(1234.5), CXStringT(u"1234.5"));
  EXPECT_EQ(CZjlxGraphSmallWnd::FormatMoney(0.25), CXStringT(u"0.25"));
  EXPECT_EQ(CZjlxGraphSmallWnd::FormatMoney(3), CXStringT(u"3"));
  EXPECT_EQ(CZjlxGraphSmallWnd::FormatMoney(-1.5), CXStringT(u"-1.5"));

  const int stock = info_test::ListedId(0);
  tag_ZJLX_DETAIL_STRUCT record;
  // Extra-large in/out, large in/out, medium in/out, small in/out (万元).
  const float flows[8] = {1200, -800, 600.4f, -1001.25f, 300, -300, 90, -40};
  std::copy(std::begin(flows), std::end(flows), record.m_fFlow);
  CZJLX_Realtime_MemoryDb::AddRecord(stock, record);
  CZjlxGraphSmallWnd& wnd = OpenSmall();
  // The record was stored before the window opened, so its creation had nothing to ask for.
  EXPECT_TRUE(g_realtimeAsks.empty());
  // The main force is the extra-large and large classes together: 1200 + 600.4 in and 800 +
  // 1001.25 out. The long fraction is what the float nearest to 600.4 becomes as a double.
  EXPECT_DOUBLE_EQ(CZjlxGraphSmallWnd::MainInflow(record), 1800.4000244140625);
  EXPECT_DOUBLE_EQ(CZjlxGraphSmallWnd::MainOutflow(record), 1801.25);
  // That float error, about 0.00002, carries over into the net flow, hence a tolerance instead of
  // equality.
  EXPECT_NEAR(CZjlxGraphSmallWnd::MainNetFlow(record), -0.85, 1e-4);

  CWindowDrawRecorder recorder(wnd, true);
  wnd.Invalidate();
  wnd.UpdateWindow();
  std::vector<CXStringT> texts;
  for (const CDrawRecord& r : recorder.Find("DrawText")) texts.push_back(r.text);
  // The summary keeps decimals while the table cells are whole numbers: 600.4 shows as 600 and
  // 1001.25 as 1001. The net of -0.85 is named an outflow and drawn without its sign.
  for (const char16_t* text : {u"主力流入(万元)", u"1800.4", u"主力流出(万元)", u"1801.25", u"主力净流出(万元)：", u"0.85",
                               u"(万元)", u"流入", u"流出", u"超大", u"小单", u"1200", u"800", u"600", u"1001", u"40"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), CXStringT(text)), texts.end()) << Utf16ToUtf8(text);
  }
  // The largest class (extra-large in) is framed in the inflow colour; a click on another
  // slice moves the frame there.
  auto cells = wnd.GatherCells();
  // Cells follow the order of the flows array, in before out for each class: 0 is extra-large in,
  // 1 extra-large out, 3 large out. Their values are magnitudes.
  EXPECT_TRUE(cells[0].m_bSelected);
  EXPECT_EQ(cells[0].m_nValue, 1200);
  EXPECT_EQ(cells[3].m_nValue, 1001);
  EXPECT_EQ(cells[1].m_crColor, 0x2A2AA5u) << "extra-large out, 0xFFA52A2A as a COLORREF";
  // Picks frames out of all recorded paths by the two frame colours alone. The checks for exactly
  // one hit therefore also fail if some other path is drawn in either colour.
  const auto frames = [&] {
    std::vector<CRect> out;
    for (const CDrawRecord& r : recorder.Find("DrawPath")) {
      if (r.color == 0xFFFF5252u || r.color == 0xFF54FFFFu) out.push_back(r.rect);
    }
    return out;
  };
  const CRect cell0 = wnd.CellRect(0);
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_EQ(frames()[0].left, cell0.left + 4);
  EXPECT_EQ(frames()[0].top, cell0.top + 2);

  C3DPIE& chart = *wnd.m_model.GetChart();
  const tag_PIE_SLICE_STRUCT* large = wnd.m_model.FindSlice(u"大单流出");
  // The slice is dereferenced just below, so a missing one has to end the test here.
  ASSERT_NE(large, nullptr);
  const Gdiplus::RectF& top = chart.Geometry().top;
  const double middle = (large->m_fVisualStart + large->m_fVisualSweep / 2) * std::numbers::pi / 180;
  // Width and height are scaled separately because the tilted pie's top face is an ellipse; one
  // common radius could miss it.
  vt::test::Click(wnd, CPoint(static_cast<int>(top.X + top.Width / 2 + std::cos(middle) * top.Width / 3),
                              static_cast<int>(top.Y + top.Height / 2 + std::sin(middle) * top.Height / 3)));
  cells = wnd.GatherCells();
  EXPECT_FALSE(cells[0].m_bSelected);
  EXPECT_TRUE(cells[3].m_bSelected);
  // Drops the frames of earlier paints. Nothing is invalidated by hand this time, so the one frame
  // found below also shows that the click itself called for the repaint.
  recorder.Clear();
  wnd.UpdateWindow();
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_EQ(frames()[0].left, wnd.CellRect(3).left + 4);
}

TEST_F(ZjlxWindowsTest, TheSmallWindowAsksForWhatItLacksAndSwitchesToYiForAnIndex) {
  CZjlxGraphSmallWnd& wnd = OpenSmall();
  const int stock = info_test::ListedId(0);
  EXPECT_EQ(g_realtimeAsks, std::vector<int>{stock});
  EXPECT_TRUE(wnd.m_model.m_slices.empty());
  CWindowDrawRecorder recorder(wnd, true);
  // Forces a full repaint and returns only its texts; without the clearing, those of earlier
  // paints would be counted again.
  const auto texts = [&] {
    recorder.Clear();
    wnd.Invalidate();
    wnd.UpdateWindow();
    std::vector<CXStringT> out;
    for (const CDrawRecord& r : recorder.Find("DrawText")) out.push_back(r.text);
    return out;
  };
  std::vector<CXStringT> shown = texts();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), CXStringT(u"0")), 8) << "every cell 0";
  // A net flow of zero takes the inflow caption.
  EXPECT_NE(std::find(shown.begin(), shown.end(), CXStringT(u"主力净流入(万元)：")), shown.end());

  // Each minute without a record asks again; with one, outside trading hours, it does not.
  wnd.SendMessage(WM_TIMER, CZjlxGraphSmallWnd::kAskTimer);
  EXPECT_EQ(g_realtimeAsks.size(), 2u);
  tag_ZJLX_DETAIL_STRUCT record;
  record.m_fFlow[0] = 5;
  CZJLX_Realtime_MemoryDb::AddRecord(stock, record);
  CRelayhub::UpdateSocketZjlxRealtimeMsg(stock);
  vt::test::PumpPending();
  // Only one of the eight flows is not zero, and a zero flow makes no slice.
  EXPECT_EQ(wnd.m_model.m_slices.size(), 1u);
  wnd.SendMessage(WM_TIMER, CZjlxGraphSmallWnd::kAskTimer);
  // The result depends on the real clock: in trading hours the timer asks again even with a
  // record, making 3 asks; otherwise the count stays at 2.
  const size_t expected = CRealtimeMemoryDb::IsTradeTime(CAdvDateTime::Now()) ? 3u : 2u;
  EXPECT_EQ(g_realtimeAsks.size(), expected);

  // An index: every unit in 亿元.
  SelectAndAnnounce(info_test::IndexId());
  shown = texts();
  for (const char16_t* text : {u"主力流入(亿元)", u"主力流出(亿元)", u"主力净流入(亿元)：", u"(亿元)"}) {
    EXPECT_NE(std::find(shown.begin(), shown.end(), CXStringT(text)), shown.end()) << Utf16ToUtf8(text);
  }
}

TEST_F(ZjlxWindowsTest, TheCatalogueMakesBothWindows) {
  RegisterInfoWndTypes();
  Page& page = NewPage(CRect(0, 0, 600, 400));
  // Owned by the test body, so both windows are destroyed before TearDown releases their page.
  std::unique_ptr<CGraphWndBase> pie(CreateWndByType(u"资金流向", &page.page, page.pageId, 5));
  EXPECT_NE(dynamic_cast<CZjlxGraphWnd*>(pie.get()), nullptr);
  std::unique_ptr<CGraphWndBase> small(CreateWndByType(u"资金流向(小窗口)", &page.page, page.pageId, 6));
  ASSERT_NE(dynamic_cast<CZjlxGraphSmallWnd*>(small.get()), nullptr);
  EXPECT_EQ(small->GetDefaultSize(), CSize(250, 220));
  EXPECT_EQ(GetWndTypeNames(u"资金流向"), CXStringT(u"流,流向,资金流向"));
}

TEST_F(ZjlxWindowsTest, Renders) {
  StoreHistory(info_test::ListedId(0));
  CZjlxGraphWnd& pie = OpenPie(CRect(0, 0, 900, 620));
  // The 10-day sums are 10000 and 1000, so the main-force outflow takes 10/11 of the pie.
  Choose(pie.m_control, 1);
  EXPECT_FALSE(vt::test::RenderToPng(pie, "zjlx_pie_window").empty());
  // The ten-day pie: the title glowing yellow over it, the outflow slice of nine tenths blue
  // on the left, nothing blue under the buttons on the right.
  const QImage pieImage = vt::test::RenderImage(pie);
  // The colour tests are ranges, not exact values, so that shades of a colour count as well.
  const auto blue = [](COLORREF c) { return GetBValue(c) > 200 && GetRValue(c) < 120; };
  const auto yellow = [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 80; };
  EXPECT_GT(vt::test::CountPixels(pieImage, QRect(280, 10, 340, 50), yellow), 2000) << "the title";
  // QRect takes a position and a size, unlike CRect with its four edges: this area is 580 by 400,
  // or 232000 pixels, of which more than 100000 must be blue.
  EXPECT_GT(vt::test::CountPixels(pieImage, QRect(30, 140, 580, 400), blue), 100000) << "the outflow slice";
  EXPECT_EQ(vt::test::CountPixels(pieImage, QRect(650, 300, 250, 320), blue), 0);

  tag_ZJLX_DETAIL_STRUCT record;
  const float flows[8] = {1200, -800, 600.4f, -1001.25f, 300, -300, 90, -40};
  std::copy(std::begin(flows), std::end(flows), record.m_fFlow);
  CZJLX_Realtime_MemoryDb::AddRecord(info_test::ListedId(0), record);
  CZjlxGraphSmallWnd& small = OpenSmall(CRect(0, 0, 250, 220));
  EXPECT_FALSE(vt::test::RenderToPng(small, "zjlx_small_window").empty());
  // The flows table under the pie: inflows in the rise colour's red, outflows in cyan, each
  // in its own column.
  const QImage table = vt::test::RenderImage(small);
  const auto red = [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 100 && GetBValue(c) < 100; };
  const auto cyan = [](COLORREF c) { return GetGValue(c) > 150 && GetBValue(c) > 150 && GetRValue(c) < 120; };
  // The two areas adjoin at x = 170 and reach the window's right and lower edges at 250 and 220.
  // The zero counts below thus catch a figure drawn in the wrong column.
  const QRect in(80, 135, 90, 85);
  const QRect out(170, 135, 80, 85);
  EXPECT_GT(vt::test::CountPixels(table, in, red), 100);
  EXPECT_EQ(vt::test::CountPixels(table, out, red), 0);
  EXPECT_GT(vt::test::CountPixels(table, out, cyan), 100);
  EXPECT_EQ(vt::test::CountPixels(table, in, cyan), 0);
}

}  // namespace
