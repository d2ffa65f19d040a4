// The gap search over hand-made bars, and the overlay drawn over the real cache.
#include <gtest/gtest.h>

#include <vector>

#include "app/charts/ChartAxis.h"
#include "app/charts/KLineGapOverlay.h"
#include "app/charts/tests/ChartCanvas.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "store/setting/SystemSetting.h"

namespace {

struct LowHigh {
  float low;
  float high;
};

tag_KLINE_STRUCT::BaseVector GapBars(const std::vector<LowHigh>& ranges) {
  tag_KLINE_STRUCT::BaseVector bars;
  for (const auto& r : ranges) {
    tag_KLINE_STRUCT::KLBaseType bar;
    bar.m_fLow = r.low;
    bar.m_fHigh = r.high;
    bar.m_fOpen = bar.m_fClose = (r.low + r.high) / 2;
    bars.push_back(bar);
  }
  return bars;
}

struct GapCase {
  const char* what;
  std::vector<LowHigh> bars;
  int count;
  std::vector<tag_KLINE_GAP_STRUCT> expected;  // in the order found
};

TEST(KLineGaps, FindsOpenGapsFromTheRight) {
  const std::vector<GapCase> cases = {
      {"up gap left open", {{10, 11}, {12, 13}, {12.5f, 14}}, 3, {{0, 11, 12}}},
      {"up gap filled by a later low", {{10, 11}, {12, 13}, {12.5f, 14}, {10.5f, 14}}, 3, {}},
      {"down gap filled at its lower bound", {{12, 13}, {10, 11}, {10.8f, 11.5f}}, 3, {}},
      // The third bar opens a small up gap of its own, found first.
      {"down gap left open", {{12, 13}, {10, 11}, {11.2f, 11.5f}}, 3, {{1, 11, 11.2f}, {0, 12, 11}}},
      {"up gap narrowed by a later low", {{10, 11}, {12, 13}, {11.5f, 12.2f}}, 3, {{0, 11, 11.5f}}},
      {"four open gaps, three shown",
       {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}},
       3,
       {{3, 8, 9}, {2, 6, 7}, {1, 4, 5}}},
      {"count 1 shows the rightmost", {{1, 2}, {3, 4}, {5, 6}}, 1, {{1, 4, 5}}},
      {"count 0 shows none", {{1, 2}, {3, 4}}, 0, {}},
      {"the last two bars' gap is never filled", {{5, 6}, {1, 2}}, 3, {{0, 5, 2}}},
      {"one bar", {{1, 2}}, 3, {}},
      {"overlapping bars", {{1, 3}, {2, 4}, {3, 5}}, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bars = GapBars(c.bars);
    KLineGapList gaps;
    gaps.fill({7, 1, 1});  // stale records from an earlier search
    FindKLineGaps(c.count, gaps, bars, 0, static_cast<int>(bars.size()));
    for (size_t i = 0; i < gaps.size(); ++i) {
      if (i < c.expected.size()) {
        EXPECT_EQ(gaps[i].barIndex, c.expected[i].barIndex);
        EXPECT_FLOAT_EQ(gaps[i].first, c.expected[i].first);
        EXPECT_FLOAT_EQ(gaps[i].second, c.expected[i].second);
      } else {
        EXPECT_EQ(gaps[i].barIndex, -1);
      }
    }
  }
}

TEST(KLineGaps, SearchesOnlyTheVisibleBars) {
  // Gaps at 0|1 and 3|4; the window [1, 4) holds neither pair, [0, 2) only the first.
  const auto bars = GapBars({{1, 2}, {3, 4}, {3, 4}, {3, 4}, {6, 7}});
  KLineGapList gaps;
  FindKLineGaps(3, gaps, bars, 1, 4);
  EXPECT_EQ(gaps[0].barIndex, -1);
  FindKLineGaps(3, gaps, bars, 0, 2);
  EXPECT_EQ(gaps[0].barIndex, 0);
  EXPECT_EQ(gaps[1].barIndex, -1);
  // A window that runs past the series reads only the bars that exist.
  FindKLineGaps(3, gaps, bars, 0, 50);
  EXPECT_EQ(gaps[0].barIndex, 3);
  EXPECT_EQ(gaps[1].barIndex, 0);
}

class GapOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_test::MakeKLineFolders();
    // Closes 10 for 20 days, then a jump to 12 that stays: one up gap between bars 19 and 20.
    std::vector<double> closes(20, 10.0);
    closes.resize(40, 12.0);
    stock = engine_test::AddStock(u"600010", "SH", 10, engine_test::DayBars(CAdvDateTime(2024, 3, 1), closes));
    CDataCacheEngine::SelectStock(stock, false, false);
    cache = CDataCacheEngine::GetSelectedCache();
    ASSERT_NE(cache, nullptr);
    saved = CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode;
  }
  void TearDown() override {
    CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode = saved;
    cache.reset();
    CDataCacheEngine::Stop();
  }

  CPriceAxisConvertor Axis() const {
    CPriceAxisConvertor axis;
    axis.Left = 0;
    axis.Top = 0;
    axis.Width = 400;
    axis.Height = 200;
    axis.BarWidth = 400.0f / static_cast<float>(cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE));
    axis.TopPrice = 13;
    axis.BottomPrice = 9;
    return axis;
  }

  int stock = 0;
  int saved = 0;
  CDataCacheEngine::CachePtr cache;
};

TEST_F(GapOverlayTest, ShadesTheOpenGapFromTheBarBeforeItToTheRightEnd) {
  CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode = 3;
  const auto axis = Axis();
  chart_test::ChartCanvas canvas(400, 200);
  CKLineGapOverlay overlay;
  overlay.Draw(&canvas.dc, KLINE_MODE_KLINE, axis, cache);
  ASSERT_EQ(overlay.Gaps()[0].barIndex, 19);
  EXPECT_FLOAT_EQ(overlay.Gaps()[0].first, 10);
  EXPECT_FLOAT_EQ(overlay.Gaps()[0].second, 12);
  // The band spans 10 .. 12 from the middle of bar 19 to the right end.
  const int yMid = static_cast<int>(chart_axis::ValueToY(axis, 11));
  const int x19 = static_cast<int>(chart_axis::PagePosX(axis, 19));
  EXPECT_NE(canvas.At(x19 + 2, yMid), 0u);
  EXPECT_NE(canvas.At(398, yMid), 0u);
  EXPECT_EQ(canvas.At(x19 - 3, yMid), 0u);
  EXPECT_EQ(canvas.At(398, static_cast<int>(chart_axis::ValueToY(axis, 12.5f))), 0u);

  // Switched off in the setting: a new search that finds nothing.
  CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode = 0;
  overlay.Draw(&canvas.dc, KLINE_MODE_KLINE, axis, cache);
  EXPECT_EQ(overlay.Gaps()[0].barIndex, -1);
}

TEST_F(GapOverlayTest, DrawsNothingOutsideTheKLineModeOrWithoutARange) {
  CStockSystemSettingMemoryDb::GetSettingRecord().m_nGapMode = 3;
  chart_test::ChartCanvas canvas(400, 200);
  CKLineGapOverlay overlay;
  overlay.Draw(&canvas.dc, KLINE_MODE_FST, Axis(), cache);
  overlay.Draw(&canvas.dc, KLINE_MODE_KLINE, Axis(), nullptr);
  EXPECT_EQ(overlay.Gaps()[0].barIndex, -1);
  // Maximum equal to minimum would divide by zero: the gap is found but not drawn.
  auto flat = Axis();
  flat.TopPrice = flat.BottomPrice = 11;
  overlay.Draw(&canvas.dc, KLINE_MODE_KLINE, flat, cache);
  EXPECT_EQ(overlay.Gaps()[0].barIndex, 19);
  for (int y = 0; y < 200; y += 5) {
    for (int x = 0; x < 400; x += 5) ASSERT_EQ(canvas.At(x, y), 0u) << x << "," << y;
  }
}

}  // namespace
