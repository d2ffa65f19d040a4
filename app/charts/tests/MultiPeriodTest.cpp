// The multi-period chart window: its own cache beside the engine's, the period kept per
// window, page and stock kind and changed from the right-click menu, one bar per ten
// pixels, rebuilding only for another stock, refreshes on data messages, a page without a
// selected stock, the cross-line and arrow-key messages it ignores; and a render.
#include <gtest/gtest.h>

#include "app/charts/MultiPeriodGraphWnd.h"
#include "app/charts/tests/SubChartsTestSupport.h"
#include "platform/qt/frame/Menu.h"
#include "store/market/MarketMemoryDb.h"

namespace multiperiod_test {

using subchart_test::TestPage;

// Periods are stored by page and window id, so windows opened one after another under this id
// share the stored period.
constexpr UINT kWindowId = 7;

// Provides an index, a stock and a second stock, each with 300 bars of history. None is selected
// here: each test selects its own, or leaves the engine without one.
class MultiPeriodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    engine_test::MakeKLineFolders();
    index = engine_test::AddStock(u"1A0001", "SH", 901, subchart_test::History(300, 3000));
    stock = engine_test::AddStock(u"600000", "SH", 902, subchart_test::History(300));
    other = engine_test::AddStock(u"000001", "SZ", 902, subchart_test::History(300, 12));
  }
  void TearDown() override { CDataCacheEngine::Stop(); }

  // The right-click menu at a point, choosing `command`; the menu's top-level items.
  static std::vector<CMenuChooserRecorder::Item> ChooseFromMenu(CMultiPeriodMainGraphWnd& wnd, UINT command) {
    CMenuChooserRecorder chooser;
    // The answer is queued before the click, because the menu asks for it while it is open.
    chooser.QueueChoice(command);
    wnd.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
    vt::test::PumpPending();
    // An empty list when no menu came up, so the caller's comparison fails instead of an index
    // running out of range. The recorder is new in each call, so the first track is this call's
    // menu.
    return chooser.Tracks().empty() ? std::vector<CMenuChooserRecorder::Item>() : chooser.Tracks()[0].items;
  }

  int index = 0;
  int stock = 0;
  int other = 0;
};

// The page is an intraday one and the test stores no period beforehand, so both the K-line mode
// and the year period come from the window itself.
TEST_F(MultiPeriodTest, ANewWindowStartsOnTheYearChartWithItsOwnCache) {
  const auto selected = subchart_test::SelectStock(stock);
  TestPage page(KLINE_MODE_FST);
  CMultiPeriodMainGraphWnd_DefaultKDay wnd;
  ASSERT_TRUE(page.Place(wnd, kWindowId, CRect(0, 0, 600, 300)));
  EXPECT_EQ(wnd.GetPageKLineMode(), KLINE_MODE_KLINE);  // whatever its page
  EXPECT_EQ(wnd.periodKType, KLINE_TYPE_YEAR);
  EXPECT_EQ(wnd.GetCaption(), CXStringT(u"多周期副图(年线)"));
  const auto own = wnd.GetOwnCache();
  ASSERT_NE(own, nullptr);
  // Were the cache shared with the engine, switching this window's period would switch the main
  // chart's as well.
  EXPECT_NE(own, selected);
  EXPECT_EQ(own->GetStockID(), stock);
  EXPECT_EQ(own->GetKType(KLINE_MODE_KLINE), KLINE_TYPE_YEAR);
  // The engine's cache keeps the page's own period.
  EXPECT_NE(selected->GetKType(KLINE_MODE_KLINE), KLINE_TYPE_YEAR);
  // Painter below the caption band, its price axis 20 pixels in from either end.
  const RectF& whole = wnd.m_pGrapher->wholeRect;
  // The painter's float rectangle is turned into whole pixels for one comparison: the 23 pixels at
  // the top belong to the caption.
  EXPECT_EQ(CRect(static_cast<int>(whole.X), static_cast<int>(whole.Y), static_cast<int>(whole.X + whole.Width),
                  static_cast<int>(whole.Y + whole.Height)),
            CRect(0, 23, 600, 300));
  EXPECT_EQ(wnd.m_pGrapher->priceAxis.Margin, 20);
  EXPECT_TRUE(wnd.m_pGrapher->hideCursorTags);
  EXPECT_EQ(wnd.m_buttons.m_spRightButtons->size(), 0u);
}

// Follows a chosen period into the window, its cache, its caption and the store, then reopens the
// window for an index and for the stock to show that the two stored periods stay apart.
TEST_F(MultiPeriodTest, ThePeriodMenuStoresThePeriodPerStockKind) {
  subchart_test::SelectStock(stock);
  TestPage page(KLINE_MODE_KLINE);
  CMultiPeriodMainGraphWnd wnd;
  ASSERT_TRUE(page.Place(wnd, kWindowId, CRect(0, 0, 600, 300)));

  const auto items = ChooseFromMenu(wnd, 1078);  // "5分钟"
  std::vector<std::u16string> texts;
  // A separator has neither id nor text and is written as "-", so the layout of the menu can be
  // compared as one list.
  for (const auto& item : items) texts.push_back(item.id == 0 && item.text.empty() ? u"-" : std::u16string(item.text));
  const std::vector<std::u16string> expected = {u"Tick图", u"1分钟", u"5分钟", u"15分钟", u"30分钟", u"60分钟", u"-",
                                                u"日线",   u"周线",  u"月线",  u"季线",   u"半年线", u"年线",   u"-",
                                                u"常用指标"};
  EXPECT_EQ(texts, expected);
  ASSERT_EQ(items.size(), expected.size());
  EXPECT_EQ(items[2].id, 1078u);
  // Separators take up places too: the one after the six short periods is entry 6, so the year
  // line is entry 12.
  EXPECT_EQ(items[12].id, 1087u);

  EXPECT_EQ(wnd.periodKType, KLINE_TYPE_MIN5);
  EXPECT_EQ(wnd.GetOwnCache()->GetKType(KLINE_MODE_KLINE), KLINE_TYPE_MIN5);
  EXPECT_EQ(wnd.GetCaption(), CXStringT(u"多周期副图(5分钟)"));
  EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultkType(false, page.pageId, kWindowId), KLINE_TYPE_MIN5);
  // The menu wrote only the slot for stocks; the one for indexes still holds the year period.
  EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultkType(true, page.pageId, kWindowId), KLINE_TYPE_YEAR);

  // Choosing the period it shows changes nothing.
  ChooseFromMenu(wnd, 1078);
  EXPECT_EQ(wnd.periodKType, KLINE_TYPE_MIN5);

  // A window opened while an index is selected takes the period stored for indexes; one
  // opened for a stock again, the stock's.
  ASSERT_TRUE(CMarketMemoryDb::IsBelongZS(index));
  // The window goes before the next one takes its id and place in the page. Each new window picks
  // its slot by the stock selected when it opens.
  wnd.DestroyWindow();
  subchart_test::SelectStock(index);
  CMultiPeriodMainGraphWnd forIndex;
  ASSERT_TRUE(page.Place(forIndex, kWindowId, CRect(0, 0, 600, 300)));
  EXPECT_EQ(forIndex.periodKType, KLINE_TYPE_YEAR);
  ChooseFromMenu(forIndex, 1083);  // "周线"
  EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultkType(true, page.pageId, kWindowId), KLINE_TYPE_WEEK);
  EXPECT_EQ(CStockTemplateMemoryDb::GetDefaultkType(false, page.pageId, kWindowId), KLINE_TYPE_MIN5);
  forIndex.DestroyWindow();
  subchart_test::SelectStock(stock);
  CMultiPeriodMainGraphWnd forStock;
  ASSERT_TRUE(page.Place(forStock, kWindowId, CRect(0, 0, 600, 300)));
  EXPECT_EQ(forStock.periodKType, KLINE_TYPE_MIN5);
}

TEST_F(MultiPeriodTest, OneBarPerTenPixelsAndRebuildOnlyForAnotherStock) {
  subchart_test::SelectStock(stock);
  TestPage page(KLINE_MODE_KLINE, CSize(1000, 400));
  // Stored before the window is placed, since the window takes its period when it is created.
  CStockTemplateMemoryDb::SetDefaultkType(false, page.pageId, kWindowId, KLINE_TYPE_DAY);
  CMultiPeriodMainGraphWnd wnd;
  ASSERT_TRUE(page.Place(wnd, kWindowId, CRect(0, 0, 800, 300)));
  const auto first = wnd.GetOwnCache();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetKType(KLINE_MODE_KLINE), KLINE_TYPE_DAY);
  // 800 pixels at ten per bar give 80 bars; the narrower window below gives 500 / 10 = 50.
  EXPECT_EQ(first->GetDisplaySizeOfPage(KLINE_MODE_KLINE), 80);
  EXPECT_EQ(first->GetEndPos(KLINE_MODE_KLINE), first->GetSizeOfData(KLINE_MODE_KLINE));
  wnd.MoveWindow(0, 0, 500, 300);
  EXPECT_EQ(first->GetDisplaySizeOfPage(KLINE_MODE_KLINE), 50);

  const UINT selectStock = StockMessage(SMT_SelectStock);
  wnd.SendMessage(selectStock);
  // The message names the stock already shown, so the very same cache object must remain, not an
  // equal one built anew.
  EXPECT_EQ(wnd.GetOwnCache(), first);

  subchart_test::SelectStock(other);
  wnd.SendMessage(selectStock);
  const auto second = wnd.GetOwnCache();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_NE(second, CDataCacheEngine::GetSelectedCache());
  EXPECT_EQ(second->GetStockID(), other);
  EXPECT_EQ(second->GetKType(KLINE_MODE_KLINE), KLINE_TYPE_DAY);
  // The new cache takes its page size from the present width of 500, not from the 800 the window
  // opened with.
  EXPECT_EQ(second->GetDisplaySizeOfPage(KLINE_MODE_KLINE), 50);
  EXPECT_EQ(second->GetEndPos(KLINE_MODE_KLINE), second->GetSizeOfData(KLINE_MODE_KLINE));
}

// The cache must be refreshed in place, so the same object is expected with one bar more and with
// its page moved on to the new bar.
TEST_F(MultiPeriodTest, DataMessagesRefreshTheOwnCacheFromTheStore) {
  subchart_test::SelectStock(stock);
  TestPage page(KLINE_MODE_KLINE, CSize(1000, 400));
  CStockTemplateMemoryDb::SetDefaultkType(false, page.pageId, kWindowId, KLINE_TYPE_DAY);
  CMultiPeriodMainGraphWnd wnd;
  ASSERT_TRUE(page.Place(wnd, kWindowId, CRect(0, 0, 800, 300)));
  const auto own = wnd.GetOwnCache();
  const int before = own->GetSizeOfData(KLINE_MODE_KLINE);

  // A new day reaches the store through the engine, which knows nothing of this cache.
  auto day = engine_test::DayBars(CAdvDateTime(2024, 6, 14), {26.5});
  ASSERT_TRUE(CDataCacheEngine::UpdateKLDays(stock, day));
  // A 5-minute message does not concern a day chart.
  wnd.SendMessage(StockMessage(SMT_UpdateKLMins));
  // Still the old size, although the new day is already in the store: only a message that concerns
  // the window's period makes it read again.
  EXPECT_EQ(own->GetSizeOfData(KLINE_MODE_KLINE), before);
  wnd.SendMessage(StockMessage(SMT_UpdateKLDays));
  EXPECT_EQ(wnd.GetOwnCache(), own);
  ASSERT_EQ(own->GetSizeOfData(KLINE_MODE_KLINE), before + 1);
  EXPECT_EQ(own->GetEndPos(KLINE_MODE_KLINE), before + 1);
  // Bars are addressed from the first one on the page, so the last visible bar is the page size
  // minus 1.
  EXPECT_FLOAT_EQ(own->GetBaseData(KLINE_MODE_KLINE, own->GetDisplaySizeOfPage(KLINE_MODE_KLINE) - 1).m_fClose, 26.5f);
}

// Resizing, data messages and the menu all have to cope with a missing cache. Selecting a stock
// afterwards must bring the chart up with the period stored beforehand.
TEST_F(MultiPeriodTest, WithoutASelectedStockTheWindowWaitsForOne) {
  CDataCacheEngine::Stop();
  ASSERT_EQ(CDataCacheEngine::GetSelectedCache(), nullptr);
  TestPage page(KLINE_MODE_KLINE);
  CStockTemplateMemoryDb::SetDefaultkType(false, page.pageId, kWindowId, KLINE_TYPE_WEEK);
  CMultiPeriodMainGraphWnd wnd;
  ASSERT_TRUE(page.Place(wnd, kWindowId, CRect(0, 0, 600, 300)));
  wnd.MoveWindow(0, 0, 640, 320);
  for (const StockMessageType type : {SMT_UpdateRealTime, SMT_UpdateKLDays, SMT_UpdateKLMins, SMT_UpdatePK,
                                      SMT_UpdatePower, SMT_SelectStock}) {
    wnd.SendMessage(StockMessage(type));
  }
  // The choice must not disturb the stored period: the chart still comes up in weeks once a stock
  // is selected.
  ChooseFromMenu(wnd, 1082);
  EXPECT_EQ(wnd.GetOwnCache(), nullptr);
  // The pane's frame shows, but no bar, label or title inside it.
  const RectF& plot = wnd.m_pGrapher->plotRect;
  // Two pixels in from the left, right and bottom leave out the frame; thirty above the plot take
  // in the place of the title.
  const CRect inside(static_cast<int>(plot.X) + 2, static_cast<int>(plot.Y) - 30, static_cast<int>(plot.GetRight()) - 2,
                     static_cast<int>(plot.GetBottom()) - 2);
  EXPECT_EQ(subchart_test::LitPixels(wnd, inside), 0);

  subchart_test::SelectStock(stock);
  wnd.SendMessage(StockMessage(SMT_SelectStock));
  ASSERT_NE(wnd.GetOwnCache(), nullptr);
  EXPECT_EQ(wnd.GetOwnCache()->GetKType(KLINE_MODE_KLINE), KLINE_TYPE_WEEK);
  // A width of 640 has room for 64 bars, but the history may hold fewer weeks than that, so the
  // smaller number counts.
  EXPECT_EQ(wnd.GetOwnCache()->GetDisplaySizeOfPage(KLINE_MODE_KLINE),
            std::min(64, wnd.GetOwnCache()->GetSizeOfData(KLINE_MODE_KLINE)));
  EXPECT_GT(subchart_test::LitPixels(wnd, inside), 500);
}

TEST_F(MultiPeriodTest, CrossLineAndArrowKeyMessagesAreIgnored) {
  subchart_test::SelectStock(stock);
  TestPage page(KLINE_MODE_KLINE);
  CMultiPeriodMainGraphWnd wnd;
  ASSERT_TRUE(page.Place(wnd, kWindowId, CRect(0, 0, 600, 300)));
  const auto own = wnd.GetOwnCache();
  const int start = own->GetStartPos(KLINE_MODE_KLINE);
  const int end = own->GetEndPos(KLINE_MODE_KLINE);
  // A marked selection, so that a handler moving or clearing it would be noticed.
  wnd.m_tracker.m_rect = CRect(100, 60, 200, 120);
  POINT screen{300, 150};
  // The point is passed by address, which holds because SendMessage returns only after the message
  // has been handled.
  wnd.SendMessage(StockMessage(SMT_MouseMove), 0, reinterpret_cast<LPARAM>(&screen));
  for (const StockMessageType type : {SMT_Key_Left, SMT_Key_Right, SMT_Key_Up, SMT_Key_Down}) {
    wnd.SendMessage(StockMessage(type), 0, 1);
  }
  EXPECT_EQ(wnd.m_tracker.m_rect, CRect(100, 60, 200, 120));
  EXPECT_EQ(own->GetStartPos(KLINE_MODE_KLINE), start);
  EXPECT_EQ(own->GetEndPos(KLINE_MODE_KLINE), end);
}

TEST_F(MultiPeriodTest, RenderOfADayChartWindow) {
  subchart_test::SelectStock(stock);
  TestPage page(KLINE_MODE_KLINE, CSize(800, 360));
  CStockTemplateMemoryDb::SetDefaultkType(false, page.pageId, kWindowId, KLINE_TYPE_DAY);
  CMultiPeriodMainGraphWnd wnd;
  ASSERT_TRUE(page.Place(wnd, kWindowId, CRect(0, 0, 800, 360)));
  EXPECT_EQ(wnd.GetCaption(), CXStringT(u"多周期副图(日线)"));
  // Counted from 23 down, so that the caption cannot make up for a chart that painted nothing.
  EXPECT_GT(subchart_test::LitPixels(wnd, CRect(0, 23, 800, 360)), 1000);
  EXPECT_FALSE(vt::test::RenderToPng(page.host, "multiperiod_day_chart").empty());
}

}  // namespace multiperiod_test
