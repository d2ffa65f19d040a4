// The painter's cross line and tags over a real day K-line chart: the mouse moves the
// cache's cursor and brings its tags, the line leaves the plot as it was, the arrow keys
// start the line on an indicator pane, the time tag keeps its width at the strip's end; and
// a render of the chart with its cross line, tags and a price gap.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/charts/DataGrapherModes.h"
#include "app/charts/KLineGapOverlay.h"
#include "app/charts/tests/ChartCanvas.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/setting/SystemSetting.h"
#include "store/timeaxis/KFruZidido.h"

using Gdiplus::PointF;

namespace {

constexpr int kPaneWidth = 1000;
constexpr int kPaneHeight = 480;

// 150 day bars of a wave that jumps up by 6 at bar 120 and stays there: one open gap.
tag_KLINE_STRUCT::BaseVector GappedHistory() {
  std::vector<double> closes;
  for (int i = 0; i < 150; ++i) closes.push_back(20 + 2 * std::sin(i / 8.0) + (i >= 120 ? 6 : 0));
  auto bars = engine_test::DayBars(CAdvDateTime(2024, 1, 2), closes);
  for (size_t i = 0; i < bars.size(); ++i) {
    bars[i].m_fOpen = bars[i].m_fClose + (i % 3 == 0 ? 0.3f : -0.2f);
    bars[i].m_fHigh = std::max(bars[i].m_fOpen, bars[i].m_fClose) + 0.3f;
    bars[i].m_fLow = std::min(bars[i].m_fOpen, bars[i].m_fClose) - 0.3f;
    bars[i].m_fLastClose = i > 0 ? bars[i - 1].m_fClose : bars[i].m_fOpen;
  }
  return bars;
}

class CursorPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    engine_test::MakeKLineFolders();
    const int id = engine_test::AddStock(u"600030", "SH", 30, GappedHistory());
    CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
    CDataCacheEngine::SelectStock(id, false, false);
    cache = CDataCacheEngine::GetSelectedCache();
    ASSERT_NE(cache, nullptr);
    savedGaps = CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode;
    CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode = 3;
    painter.priceAxis.Margin = 20;
    painter.SetDataCache(cache);
    painter.SetRect(CRect(0, 0, kPaneWidth, kPaneHeight));
  }
  void TearDown() override {
    CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode = savedGaps;
    CDataCacheEngine::SetIsCrossLineMode(false);
    cache.reset();
    CDataCacheEngine::Stop();
  }
  int Cursor() const { return cache->GetCurPos(KLINE_MODE_KLINE); }
  std::vector<COLORREF> Column(const chart_test::ChartCanvas& canvas, int x) const {
    std::vector<COLORREF> pixels;
    // From the plot's second row: its first is the information row's dotted line, which the
    // row redraws over the inverted line while the mouse moves.
    for (int y = static_cast<int>(painter.plotRect.Y) + 1; y < static_cast<int>(painter.plotRect.GetBottom()); ++y) {
      pixels.push_back(canvas.At(x, y));
    }
    return pixels;
  }
  bool AnyLit(const chart_test::ChartCanvas& canvas, const CRect& rect) const {
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        if (canvas.At(x, y) != 0) return true;
      }
    }
    return false;
  }

  CDataCacheEngine::CachePtr cache;
  CDataGrapher_KLine_MainMode painter;
  CKLineGapOverlay gaps;
  int savedGaps = 0;
};

TEST_F(CursorPaneTest, TheMouseMovesTheCursorAndItsTagsAndTheLineLeavesNoTrace) {
  chart_test::ChartCanvas canvas(kPaneWidth, kPaneHeight);
  painter.Draw(&canvas.dc);
  gaps.Draw(&canvas.dc, painter.klineMode, painter.priceAxis, cache);
  ASSERT_EQ(gaps.Gaps()[0].barIndex, 119);

  const int x = static_cast<int>(CDataGrapherBase::PosToX(painter.priceAxis, 60));
  const auto before = Column(canvas, x);
  CDataCacheEngine::SetIsCrossLineMode(true);
  const PointF point(static_cast<float>(x), 200);
  painter.OnMouseMove(&canvas.dc, point);
  EXPECT_EQ(Cursor(), 60);
  EXPECT_NE(Column(canvas, x), before);
  // The price tag at the mouse in the left strip, the time tag under the line.
  EXPECT_TRUE(AnyLit(canvas, CRect(2, 195, 60, 205)));
  EXPECT_FALSE(AnyLit(canvas, CRect(2, 225, 60, 232)));
  EXPECT_TRUE(AnyLit(canvas, CRect(x + 2, kPaneHeight - 10, x + 100, kPaneHeight - 2)));

  // Leaving cross-line mode removes the line without a trace.
  CDataCacheEngine::SetIsCrossLineMode(false);
  painter.OnMouseMove(&canvas.dc, PointF(point.X + 1, point.Y));
  EXPECT_EQ(Column(canvas, x), before);
  EXPECT_EQ(Cursor(), 60);
}

TEST_F(CursorPaneTest, ArrowKeysOnAnIndicatorPaneShowTheVerticalLineOnly) {
  CDataGrapher_KLine_ViceMode vice;
  vice.SetDataCache(cache);
  vice.SetRect(CRect(0, 0, kPaneWidth, 200));
  chart_test::ChartCanvas canvas(kPaneWidth, 200);
  vice.Draw(&canvas.dc);
  vice.ShowCrossLineAtCursor(&canvas.dc, false, true);
  EXPECT_TRUE(CDataCacheEngine::GetIsCrossLineMode());
  EXPECT_EQ(vice.crossLine.mode, 1);
  EXPECT_EQ(vice.crossLine.x, CDataGrapherBase::PosToX(vice.priceAxis, 0));
  EXPECT_LT(vice.crossLine.y, vice.plotRect.Y);
}

TEST_F(CursorPaneTest, TheTimeTagKeepsItsWidthAtTheStripsEnd) {
  chart_test::ChartCanvas canvas(kPaneWidth, kPaneHeight);
  const int last = cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE) - 1;
  painter.DrawTimeLabel(&canvas.dc, last, cache->GetStartPos(KLINE_MODE_KLINE) + last);
  const int right = static_cast<int>(painter.timeAxisRect.GetRight());
  const int y = static_cast<int>(painter.timeAxisRect.Y) + 8;
  EXPECT_TRUE(AnyLit(canvas, CRect(right - 110, y, right - 100, y + 4)));
  EXPECT_FALSE(AnyLit(canvas, CRect(right - 118, y, right - 111, y + 4)));
  // A page position of -1 (no cursor) shows no tag.
  chart_test::ChartCanvas empty(kPaneWidth, kPaneHeight);
  painter.DrawTimeLabel(&empty.dc, -1, cache->GetStartPos(KLINE_MODE_KLINE) - 1);
  EXPECT_FALSE(AnyLit(empty, CRect(0, static_cast<int>(painter.timeAxisRect.Y), kPaneWidth, kPaneHeight)));
}

TEST_F(CursorPaneTest, TheIntradayChangeTagNeedsAPreviousClose) {
  const auto tagsIn = [](const CRecordingDC& dc, const RectF& strip) {
    int count = 0;
    for (const auto& blit : dc.Find("BitBlt")) {
      if (blit.format == SRCINVERT && blit.rect.left == static_cast<int>(strip.X)) ++count;
    }
    return count;
  };
  for (const float lastClose : {10.0f, 0.0f}) {
    SCOPED_TRACE(lastClose);
    auto* minutes = cache->GetKLBaseVector(KLINE_MODE_FST);
    ASSERT_NE(minutes, nullptr);
    minutes->clear();
    for (int pos = 0; pos <= 120; ++pos) {
      tag_KLINE_STRUCT::KLBaseType bar;
      bar.m_Time = CKFruZidido::PosToTime(pos, CAdvDateTime(2024, 6, 13));
      bar.m_fOpen = bar.m_fHigh = bar.m_fLow = bar.m_fClose = 10 + static_cast<float>(std::sin(pos / 20.0)) * 0.3f;
      bar.m_fLastClose = lastClose;
      bar.m_fVolume = 100;
      minutes->push_back(bar);
    }
    cache->ReBuildAllGraphResult();
    cache->SetCurPos(KLINE_MODE_FST, 30);
    CDataGrapher_Fenshi_MainMode fenshi;
    fenshi.hasVolumeArea = true;
    fenshi.SetDataCache(cache);
    fenshi.SetRect(CRect(0, 0, 900, 400));
    CRecordingDC dc(900, 400);
    fenshi.Draw(&dc);
    // A change against a previous close of 0 has no value: no tag rather than a division by it.
    EXPECT_EQ(tagsIn(dc, fenshi.rightScaleRect), lastClose > 0 ? 1 : 0);
    EXPECT_EQ(tagsIn(dc, fenshi.leftScaleRect), 1);  // the cursor's price
  }
}

TEST_F(CursorPaneTest, RendersADayChartWithItsCrossLineTagsAndAPriceGap) {
  chart_test::ChartCanvas canvas(kPaneWidth, kPaneHeight);
  CDataCacheEngine::SetIsCrossLineMode(true);
  cache->SetCurPos(KLINE_MODE_KLINE, 90);
  painter.Draw(&canvas.dc);
  gaps.Draw(&canvas.dc, painter.klineMode, painter.priceAxis, cache);
  const float x = CDataGrapherBase::PosToX(painter.priceAxis, 100);
  painter.OnMouseMove(&canvas.dc, PointF(x, 190));
  EXPECT_EQ(Cursor(), 100);
  EXPECT_EQ(painter.crossLine.mode, 2);
  EXPECT_FALSE(canvas.SavePng("chart_kline_cross_line_gap").empty());
}

}  // namespace
