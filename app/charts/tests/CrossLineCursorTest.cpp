// The cross line over the selected stock's real cache: the mouse and the arrow keys move
// the cache's cursor bar, the line is drawn and removed in place, and the tags' texts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/charts/ChartAxis.h"
#include "app/charts/CrossLineCursor.h"
#include "app/charts/tests/ChartCanvas.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr int kCursorBars = 300;

class CrossLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_test::MakeKLineFolders();
    std::vector<double> closes;
    for (int i = 0; i < kCursorBars; ++i) closes.push_back(20 + 5 * std::sin(i / 9.0));
    stock = engine_test::AddStock(u"600020", "SH", 20, engine_test::DayBars(CAdvDateTime(2023, 6, 1), closes));
    CDataCacheEngine::SelectStock(stock, false, false);
    CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
    cache = CDataCacheEngine::GetSelectedCache();
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE), 120);
    axis.Left = 80;
    axis.Top = 36;
    axis.Width = 600;
    axis.Height = 300;
    axis.BarWidth = 5;
    axis.TopPrice = cache->GetMaxPrice(KLINE_MODE_KLINE);
    axis.BottomPrice = cache->GetMinPrice(KLINE_MODE_KLINE);
    axis.Margin = 20;
  }
  void TearDown() override {
    cache.reset();
    CDataCacheEngine::Stop();
  }
  int Cursor() const { return cache->GetCurPos(KLINE_MODE_KLINE); }

  int stock = 0;
  CDataCacheEngine::CachePtr cache;
  CPriceAxisConvertor axis;
  const RectF plot{80, 36, 600, 300};
  const RectF noVolume{};
};

TEST_F(CrossLineTest, TheMouseSetsTheCachesCursor) {
  struct Case {
    const char* what;
    PointF point;
    int cursor;
    int mode;
  };
  const std::vector<Case> cases = {
      {"inside the plot", {80 + 5 * 10 + 2, 100}, 10, 2},
      {"over the plot, above it", {102, 20}, 4, 1},
      {"left of the plot", {50, 100}, 0, 0},
      {"right of the plot", {700, 100}, 119, 0},
      {"on the plot's right edge", {680, 100}, 119, 2},
  };
  chart_test::ChartCanvas canvas(760, 400);
  CDataCacheEngine::SetIsCrossLineMode(true);
  CCrossLineCursor line;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    line.TrackMouse(&canvas.dc, axis, c.point, plot, noVolume);
    EXPECT_EQ(Cursor(), c.cursor);
    EXPECT_EQ(line.mode, c.mode);
    if (c.mode == 0) {
      EXPECT_EQ(line.x, -1);
    } else {
      EXPECT_EQ(line.x, c.point.X);
      EXPECT_EQ(line.y, c.point.Y);
    }
  }

  // The same point again changes nothing, not even a cursor moved elsewhere meanwhile.
  line.TrackMouse(&canvas.dc, axis, {200, 100}, plot, noVolume);
  cache->SetCurPos(KLINE_MODE_KLINE, 3);
  line.TrackMouse(&canvas.dc, axis, {200, 100}, plot, noVolume);
  EXPECT_EQ(Cursor(), 3);

  // Outside cross-line mode the mouse leaves the cursor alone and draws nothing.
  CDataCacheEngine::SetIsCrossLineMode(false);
  line.TrackMouse(&canvas.dc, axis, {300, 100}, plot, noVolume);
  EXPECT_EQ(Cursor(), 3);
  EXPECT_EQ(line.mode, 0);
}

TEST_F(CrossLineTest, TheLineIsDrawnAndRemovedInPlace) {
  chart_test::ChartCanvas canvas(760, 400, 0x202020);
  CDataCacheEngine::SetIsCrossLineMode(true);
  CCrossLineCursor line;
  line.TrackMouse(&canvas.dc, axis, {200, 150}, plot, noVolume);
  EXPECT_NE(canvas.At(200, 60), 0x202020u);   // the vertical line
  EXPECT_NE(canvas.At(400, 150), 0x202020u);  // the horizontal line
  line.TrackMouse(&canvas.dc, axis, {300, 250}, plot, noVolume);
  EXPECT_EQ(canvas.At(200, 60), 0x202020u);   // the old line is gone
  EXPECT_EQ(canvas.At(400, 150), 0x202020u);
  EXPECT_NE(canvas.At(300, 60), 0x202020u);
  // Leaving cross-line mode erases it without a trace.
  CDataCacheEngine::SetIsCrossLineMode(false);
  line.TrackMouse(&canvas.dc, axis, {310, 250}, plot, noVolume);
  for (int y = 0; y < 400; y += 3) {
    for (int x = 0; x < 760; x += 3) ASSERT_EQ(canvas.At(x, y), 0x202020u) << x << "," << y;
  }

  // With a volume area the vertical line runs through it as well.
  CDataCacheEngine::SetIsCrossLineMode(true);
  const RectF volume{80, 336, 600, 60};
  line.TrackMouse(&canvas.dc, axis, {250, 100}, plot, volume);
  EXPECT_NE(canvas.At(250, 380), 0x202020u);
}

TEST_F(CrossLineTest, ArrowKeysStartAtTheFirstOrLastBarOfThePage) {
  chart_test::ChartCanvas canvas(760, 400);
  CCrossLineCursor line;
  ASSERT_EQ(Cursor(), -1);
  line.Begin(&canvas.dc, axis, plot, noVolume, true, true);
  EXPECT_TRUE(CDataCacheEngine::GetIsCrossLineMode());
  EXPECT_EQ(line.x, chart_axis::PagePosX(axis, 0));
  const float close0 = cache->GetBaseData(KLINE_MODE_KLINE, 0).m_fClose;
  EXPECT_FLOAT_EQ(line.y, chart_axis::ValueToY(axis, close0));
  EXPECT_EQ(line.mode, 2);

  line.Begin(&canvas.dc, axis, plot, noVolume, true, false);
  EXPECT_EQ(line.x, chart_axis::PagePosX(axis, 119));

  // A cursor on the page is kept; an indicator pane shows the vertical line only.
  cache->SetCurPos(KLINE_MODE_KLINE, 42);
  line.Begin(&canvas.dc, axis, plot, noVolume, false, true);
  EXPECT_EQ(line.x, chart_axis::PagePosX(axis, 42));
  EXPECT_EQ(line.y, plot.Y - 2);
  EXPECT_EQ(line.mode, 1);

  // Without a selected stock only the mode is switched on.
  CDataCacheEngine::UnSelect();
  line.x = line.y = -0.1f;
  line.Begin(&canvas.dc, axis, plot, noVolume, true, true);
  EXPECT_TRUE(CDataCacheEngine::GetIsCrossLineMode());
  EXPECT_EQ(line.x, -0.1f);
}

TEST(CursorTags, TimeTextsAndTheTagsXorPicture) {
  // Day-long periods show the date and its weekday; a Sunday bar of a week chart shows 日.
  EXPECT_EQ(FormatCursorTimeText(KLINE_TYPE_WEEK, CAdvDateTime(2024, 6, 16)), CXStringT(u"2024-06-16(日)"));
  EXPECT_EQ(FormatCursorTimeText(KLINE_TYPE_DAY, CAdvDateTime(2024, 6, 17)), CXStringT(u"2024-06-17(一)"));
  EXPECT_EQ(FormatCursorTimeText(KLINE_TYPE_MIN60, CAdvDateTime(2024, 6, 17, 10, 30)), CXStringT(u"10:30:00"));
  EXPECT_EQ(FormatCursorTimeText(KLINE_TYPE_MIN5, CAdvDateTime(2024, 6, 17, 14, 5)), CXStringT(u"14:05:00"));

  // A tag drawn twice at one place leaves the picture as it was.
  chart_test::ChartCanvas canvas(100, 40, 0x303030);
  const CRect box(0, 10, 80, 30);
  DrawCursorTag(&canvas.dc, box, u"12.34", nullptr);
  EXPECT_NE(canvas.At(40, 25), 0x303030u);
  EXPECT_NE(canvas.At(0, 20), 0x303030u);  // its frame
  EXPECT_EQ(canvas.At(90, 20), 0x303030u);
  DrawCursorTag(&canvas.dc, box, u"12.34", nullptr);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) ASSERT_EQ(canvas.At(x, y), 0x303030u) << x << "," << y;
  }
}

}  // namespace
