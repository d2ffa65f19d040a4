// The chip distribution: chips of hand-made bars on a known price grid (spread, decay,
// turnover, the outside pool), the rows sampled on the main chart's axis with the profit
// ratio, average cost, cost ranges and concentration, and the guards against an empty
// price range or a step lost in a price's precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/charts/CostDistribution.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/setting/SystemSetting.h"

namespace cost_distribution_test {

struct Bar {
  float low;
  float high;
  float close;
  float volume;
};

// A series on a grid of `scale` levels per unit from `minPrice` to `maxPrice`, with the
// given share capital; level k stands for (trunc(minPrice × scale) + k) / scale.
tag_KLINE_STRUCT Series(const std::vector<Bar>& bars, float minPrice, float maxPrice, float scale, float capital) {
  tag_KLINE_STRUCT series;
  for (const Bar& b : bars) {
    tag_KLINE_STRUCT::KLBaseType bar;
    bar.m_fLow = b.low;
    bar.m_fHigh = b.high;
    bar.m_fOpen = b.close;
    bar.m_fClose = b.close;
    bar.m_fVolume = b.volume;
    series.m_BaseVector.push_back(bar);
  }
  series.m_fMinPrice = minPrice;
  series.m_fMaxPrice = maxPrice;
  series.m_fGridScale = scale;
  series.m_nGridCount = static_cast<int>((maxPrice - minPrice) * scale + 10.0f);
  series.m_fCapital = capital;
  return series;
}

std::vector<float> Chips(const tag_KLINE_STRUCT& series, int first, int last, bool pool, float coef) {
  std::vector<float> levels(static_cast<size_t>(series.m_nGridCount), 0.0f);
  CCostDistributionWnd::AccumulateChips(series, first, last, levels, pool, coef);
  return levels;
}

double Sum(const std::vector<float>& levels) { return std::accumulate(levels.begin(), levels.end(), 0.0); }

constexpr float kCapital = 1e6f;

TEST(CostDistribution, TheFirstBarSpreadsTheWholeCapitalEvenlyOverItsRange) {
  // Levels 0 .. 9 stand for 10.0 .. 10.9.
  const tag_KLINE_STRUCT series = Series({{10.0f, 11.0f, 10.5f, 5000}}, 10.0f, 11.0f, 10, kCapital);
  const std::vector<float> levels = Chips(series, 0, 0, false, 1.0f);
  ASSERT_EQ(levels.size(), 20u);
  for (size_t k = 0; k < levels.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(levels[k], k < 10 ? kCapital / 10 : 0.0f, 1.0f);
  }
  EXPECT_NEAR(Sum(levels), kCapital, 10.0);
}

TEST(CostDistribution, ABarWithinOneLevelOrWithoutVolumeChangesNothing) {
  const std::vector<Bar> start = {{10.0f, 11.0f, 10.5f, 5000}, {10.2f, 10.6f, 10.4f, 80000}};
  const std::vector<float> before = Chips(Series(start, 10.0f, 11.0f, 10, kCapital), 0, 1, false, 1.0f);
  for (const Bar& quiet : {Bar{10.7f, 10.7f, 10.7f, 90000}, Bar{10.0f, 11.0f, 10.5f, 0}}) {
    std::vector<Bar> bars = start;
    bars.push_back(quiet);
    const std::vector<float> after = Chips(Series(bars, 10.0f, 11.0f, 10, kCapital), 0, 2, false, 1.0f);
    for (size_t k = 0; k < before.size(); ++k) EXPECT_FLOAT_EQ(after[k], before[k]) << k;
  }
}

TEST(CostDistribution, TurnoverOfTheWholeCapitalLeavesOnlyTheNewChips) {
  // Volume × coefficient reaches the capital: the old chips vanish, the bar's own make up
  // the capital after rescaling.
  const tag_KLINE_STRUCT series =
      Series({{10.0f, 11.0f, 10.5f, 5000}, {12.0f, 12.5f, 12.2f, 200000}}, 10.0f, 12.5f, 10, kCapital);
  const std::vector<float> levels = Chips(series, 0, 1, false, 5.0f);
  for (size_t k = 0; k < levels.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(levels[k], k >= 20 && k < 25 ? kCapital / 5 : 0.0f, 1.0f);
  }
}

TEST(CostDistribution, BarsAfterTheCursorOnlyShrinkTheChipsUniformly) {
  const std::vector<Bar> bars = {
      {10.0f, 11.0f, 10.5f, 5000}, {10.4f, 10.8f, 10.6f, 100000}, {11.0f, 11.5f, 11.2f, 150000},
      {10.1f, 10.9f, 10.3f, 50000}};
  const std::vector<float> upToCursor = Chips(Series({bars[0], bars[1]}, 10.0f, 11.5f, 10, kCapital), 0, 1, false, 1);
  const std::vector<float> whole = Chips(Series(bars, 10.0f, 11.5f, 10, kCapital), 0, 1, false, 1);
  // Two later bars with 15% and 5% turnover: 0.85 × 0.95 of the chips remain.
  for (size_t k = 0; k < whole.size(); ++k) EXPECT_NEAR(whole[k], upToCursor[k] * 0.85f * 0.95f, 0.5f) << k;
  EXPECT_GT(Sum(upToCursor), Sum(whole));

  // Turnover of the whole capital after the cursor: nothing remains.
  std::vector<Bar> sold = bars;
  sold.push_back({10.0f, 11.0f, 10.5f, kCapital});
  EXPECT_EQ(Sum(Chips(Series(sold, 10.0f, 11.5f, 10, kCapital), 0, 1, false, 1)), 0.0);
}

TEST(CostDistribution, ThePoolKeepsChipsFormedOutsideTheRangeAside) {
  // Bar 1 alone, beside the undecayed capital of bar 0 in the pool: 1e5 / 1.1e6 of it.
  const tag_KLINE_STRUCT series =
      Series({{10.0f, 11.0f, 10.5f, 5000}, {12.0f, 12.4f, 12.2f, 100000}}, 10.0f, 12.4f, 10, kCapital);
  const std::vector<float> levels = Chips(series, 1, 1, true, 1.0f);
  for (size_t k = 0; k < levels.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(levels[k], k >= 20 && k < 24 ? 1e5f / 1.1f / 4 : 0.0f, 1.0f);
  }
  // Without the pool the same range holds the whole capital.
  EXPECT_NEAR(Sum(Chips(series, 1, 1, false, 1.0f)), kCapital, 10.0);
}

TEST(CostDistribution, NoChipsWithoutCapitalOrACursorBarInTheSeries) {
  const std::vector<Bar> bars = {{10.0f, 11.0f, 10.5f, 5000}};
  struct Case {
    float capital;
    int last;
  } cases[] = {{10000.0f, 0}, {0.0f, 0}, {kCapital, 1}, {kCapital, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Sum(Chips(Series(bars, 10.0f, 11.0f, 10, c.capital), 0, c.last, false, 1.0f)), 0.0)
        << c.capital << " " << c.last;
  }
}

// The walk as the distribution is defined: every bar decays every level, every bar in the
// range rescales them all. The window keeps a scale aside instead; both must agree.
std::vector<float> PlainWalk(const tag_KLINE_STRUCT& series, int first, int last, bool pool, float coef) {
  const int size = series.m_nGridCount;
  std::vector<float> levels(static_cast<size_t>(size), 0.0f);
  std::vector<float> outside(static_cast<size_t>(size), 0.0f);
  const float scale = series.m_fGridScale;
  const int base = static_cast<int>(series.m_fMinPrice * scale);
  const float capital = series.m_fCapital;
  for (int i = 0; i < static_cast<int>(series.m_BaseVector.size()); ++i) {
    const auto& bar = series.m_BaseVector[static_cast<size_t>(i)];
    if (bar.m_fVolume <= 0 || bar.m_fHigh > series.m_fMaxPrice) continue;
    const int n = static_cast<int>(static_cast<double>((bar.m_fHigh - bar.m_fLow) * scale) + 0.5);
    if (n < 1) continue;
    const int start = std::max(static_cast<int>(static_cast<double>(bar.m_fLow * scale) + 0.5), base) - base;
    const float add = (i == 0 ? capital : bar.m_fVolume * coef) / static_cast<float>(n);
    const float keep = std::max(0.0f, 1.0f - bar.m_fVolume * coef / capital);
    if (keep >= 1) continue;
    for (float& v : levels) v *= keep;
    if (i >= first && i <= last) {
      for (int k = start; k < std::min(start + n, size); ++k) levels[static_cast<size_t>(k)] += add;
      double sum = Sum(levels) + (pool ? Sum(outside) : 0.0);
      if (sum > 0) {
        for (float& v : levels) v = static_cast<float>(v * (capital / sum));
        for (float& v : outside) v = static_cast<float>(v * (capital / sum));
      }
    } else if (pool) {
      for (int k = start; k < std::min(start + n, size); ++k) outside[static_cast<size_t>(k)] += add;
    }
  }
  return levels;
}

TEST(CostDistribution, AgreesWithThePlainWalkOverALongSeries) {
  std::vector<Bar> bars;
  for (int i = 0; i < 1500; ++i) {
    const float close = 20.0f + 8.0f * std::sin(static_cast<float>(i) / 37.0f) + static_cast<float>(i % 5) * 0.1f;
    // Every 97th bar turns over the whole capital at coefficient 3; every 11th has no volume.
    const float volume = i % 97 == 50 ? 400000.0f : i % 11 == 3 ? 0.0f : 5000.0f + static_cast<float>((i * 37) % 20000);
    bars.push_back({close - 0.6f, close + 0.5f, close, volume});
  }
  const tag_KLINE_STRUCT series = Series(bars, 11.0f, 29.0f, 50, kCapital);
  struct Case {
    int first, last;
    bool pool;
    float coef;
    bool gone;  // a later bar sells the whole capital
  } cases[] = {{0, 1499, false, 1, false}, {0, 700, false, 1, false}, {0, 1200, false, 3, true},
               {0, 1450, false, 3, false}, {1380, 1499, true, 1, false}, {900, 1000, true, 3, true},
               {0, 0, true, 0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " pool " << c.pool << " coef " << c.coef);
    const std::vector<float> ours = Chips(series, c.first, c.last, c.pool, c.coef);
    const std::vector<float> plain = PlainWalk(series, c.first, c.last, c.pool, c.coef);
    const double total = Sum(plain);
    EXPECT_EQ(total == 0, c.gone);
    for (size_t k = 0; k < plain.size(); ++k) ASSERT_NEAR(ours[k], plain[k], std::max(total, 1.0) * 1e-5) << k;
  }
}

TEST(CostDistribution, CursorBarIndexFollowsTheCursorWithinTheSeries) {
  struct Case {
    int curPos, startPos, bars, expected;
  } cases[] = {{-1, 0, 10, 9}, {3, 5, 10, 8}, {8, 5, 10, 9}, {0, 0, 1, 0}, {-1, 0, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(CCostDistributionWnd::CurrentBarIndex(c.curPos, c.startPos, c.bars), c.expected)
        << c.curPos << "," << c.startPos << "," << c.bars;
  }
}

TEST(CostDistribution, CostRangesAndConcentrationCutTheRestEvenlyAtBothEnds) {
  const std::vector<CChipRow> rows = {{10, 1}, {11, 2}, {12, 3}, {13, 4}};
  struct Case {
    std::vector<CChipRow> rows;
    float ratio, low, high, concentration;
  } cases[] = {
      {rows, 0.9f, 10, 13, 0.130f},  // 3 / 23
      {rows, 0.7f, 11, 13, 0.083f},  // 2 / 24
      {{{12, 5}}, 0.9f, 12, 12, 0},  // one row: a range, no concentration
      {{}, 0.9f, 0, 0, 0},
      {{{10, 0.00005f}, {11, 0.00004f}}, 0.9f, 0, 0, 0},  // too few chips to cut
  };
  for (const Case& c : cases) {
    float low = -1, high = -1, concentration = -1;
    CCostDistributionWnd::CalcConcentration(c.rows, c.ratio, low, high, concentration);
    EXPECT_FLOAT_EQ(low, c.low);
    EXPECT_FLOAT_EQ(high, c.high);
    EXPECT_FLOAT_EQ(concentration, c.concentration);
  }
}

class CostWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    CDataCacheEngine::UnSelect();
  }
  void TearDown() override {
    CStockSystemSettingMemoryDb::GetCostInitialization() = tag_COSTWND_DEFAULT_STRUCT();
    CDataCacheEngine::Stop();
  }

  // A chip area whose 20-pixel plot samples one row per unit from 10 to 13 (step
  // (14 - 10) / (20 div 5)).
  static void PlaceAxis(CCostDistributionWnd& wnd) {
    wnd.m_rcChipArea = Gdiplus::RectF(0, 20, 200, 60);
    wnd.m_rcChip = CRect(0, 20, 200, 80);
    wnd.m_fTopPrice = 14;
    wnd.m_fBottomPrice = 10;
  }
};

TEST_F(CostWindowTest, RowsOnTheChartAxisGiveTheProfitRatioAverageCostAndRanges) {
  // Without a selected stock the cursor bar is the last bar: close 11.5.
  const tag_KLINE_STRUCT series = Series({{10.0f, 11.0f, 10.5f, 5000}, {11.0f, 12.0f, 11.5f, 100}}, 10, 14, 10, kCapital);
  CCostDistributionWnd wnd;
  PlaceAxis(wnd);
  wnd.m_ChipLevels.assign(static_cast<size_t>(series.m_nGridCount), 0.0f);
  // Chips 1 : 2 : 3 : 4 at 10, 11, 12, 13; 10.5 holds chips between the sampled rows.
  for (const auto& [level, value] : {std::pair{0, 1.f}, {5, 9.f}, {10, 2.f}, {20, 3.f}, {30, 4.f}}) {
    wnd.m_ChipLevels[static_cast<size_t>(level)] = value;
  }
  wnd.m_fProbePrice = 12;
  CRecordingDC dc(200, 100);
  wnd.DrawChipLines(series, &dc);
  EXPECT_FLOAT_EQ(wnd.m_fRowMax, 4);
  EXPECT_FLOAT_EQ(wnd.m_fProfitRatio, 0.3f);
  EXPECT_FLOAT_EQ(wnd.m_fProbeProfitRatio, 0.6f);
  EXPECT_FLOAT_EQ(wnd.m_fAverageCost, 12.0f);
  EXPECT_FLOAT_EQ(wnd.m_f90Range[0], 10);
  EXPECT_FLOAT_EQ(wnd.m_f90Range[1], 13);
  EXPECT_FLOAT_EQ(wnd.m_f90Concentration, 0.130f);
  EXPECT_FLOAT_EQ(wnd.m_f70Range[0], 11);
  EXPECT_FLOAT_EQ(wnd.m_f70Range[1], 13);
  EXPECT_FLOAT_EQ(wnd.m_f70Concentration, 0.083f);

  // Each row a line from the left edge to its share of the width, orange below the close,
  // light blue at or above it, and the joins between the line ends.
  const std::vector<CDrawRecord> lines = dc.Find("LineTo");
  ASSERT_EQ(lines.size(), 7u);
  struct Expected {
    int y, x;
    COLORREF pen;
  } rows[] = {{60, 50, 0x0080FF}, {55, 100, 0x0080FF}, {50, 150, 0xFFA0A0}, {45, 200, 0xFFA0A0}};
  for (size_t r = 0; r < std::size(rows); ++r) {
    const CDrawRecord& line = lines[r == 0 ? 0 : 2 * r - 1];
    SCOPED_TRACE(r);
    EXPECT_EQ(line.points[0], CPoint(1, rows[r].y));
    EXPECT_EQ(line.points[1], CPoint(rows[r].x, rows[r].y));
    EXPECT_EQ(line.penColor, rows[r].pen);
    if (r > 0) {
      EXPECT_EQ(lines[2 * r].points[0], CPoint(rows[r - 1].x, rows[r - 1].y));
    }
  }
}

TEST_F(CostWindowTest, TheFineFlagSamplesEveryThreePixels) {
  const tag_KLINE_STRUCT series = Series({{10.0f, 14.0f, 12.0f, 5000}}, 10, 14, 10, kCapital);
  CCostDistributionWnd wnd;
  PlaceAxis(wnd);
  wnd.m_ChipLevels = Chips(series, 0, 0, false, 1.0f);
  CRecordingDC coarse(200, 100);
  wnd.DrawChipLines(series, &coarse);
  CStockSystemSettingMemoryDb::GetCostInitialization().m_bFine = true;
  CRecordingDC fine(200, 100);
  wnd.DrawChipLines(series, &fine);
  // 4 rows (step 1) against 6 (step 4 / 6), each a line and a join but the first.
  EXPECT_EQ(coarse.Find("LineTo").size(), 7u);
  EXPECT_EQ(fine.Find("LineTo").size(), 11u);
}

TEST_F(CostWindowTest, AnEmptyPriceRangeOrAStepBelowThePricesPrecisionDrawsNothingAndEnds) {
  const tag_KLINE_STRUCT series = Series({{1000.0f, 1001.0f, 1000.5f, 5000}}, 1000, 1001, 10, kCapital);
  CCostDistributionWnd wnd;
  PlaceAxis(wnd);
  wnd.m_ChipLevels = Chips(series, 0, 0, false, 1.0f);
  struct Case {
    float top, bottom;
    bool plot;
  } cases[] = {{1000.5f, 1000.5f, false}, {999.0f, 1001.0f, false}, {1000.5f + 1e-4f, 1000.5f, true}};
  for (const Case& c : cases) {
    wnd.m_fTopPrice = c.top;
    wnd.m_fBottomPrice = c.bottom;
    CRecordingDC dc(200, 100);
    wnd.DrawChipLines(series, &dc);
    wnd.DrawChipBand(series, 0, 0, 0x0000FF, &dc, false);
    // At most the first row: the next price equals it.
    EXPECT_EQ(dc.Find("LineTo").size(), c.plot ? 1u : 0u) << c.top;
    EXPECT_EQ(dc.Find("Polygon").size(), c.plot ? 1u : 0u) << c.top;
    if (!c.plot) {
      EXPECT_EQ(wnd.PriceToY(1000.5f), 40) << c.top;  // no plot: its top, no division
    }
  }
}

TEST_F(CostWindowTest, ABandWalkEndsAtTheHighestHigh) {
  // The chart's top far above the series; rows a unit apart (a 100-pixel plot from 10 to 30).
  const tag_KLINE_STRUCT series = Series({{10.0f, 12.0f, 11.0f, 5000}}, 10, 12, 10, kCapital);
  CCostDistributionWnd wnd;
  PlaceAxis(wnd);
  wnd.m_rcChipArea.Height = 140;
  wnd.m_rcChip.bottom = 160;
  wnd.m_fTopPrice = 30;
  CRecordingDC dc(200, 200);
  wnd.DrawChipBand(series, 0, 0, 0x0055FF, &dc, false);
  const std::vector<CDrawRecord> polygons = dc.Find("Polygon");
  ASSERT_EQ(polygons.size(), 1u);
  const CDrawRecord& band = polygons[0];
  EXPECT_EQ(band.brushColor, 0x0055FFu);
  EXPECT_EQ(band.penColor, 0xFFA0A0u);
  // 10 and 11 hold chips; 12 (the highest high, visited twice) holds none; 13 .. 29 are
  // never visited. Left edge, the points, left edge again.
  const std::vector<CPoint> expected = {{0, 140}, {200, 140}, {200, 135}, {0, 135}};
  EXPECT_EQ(band.points, expected);
  EXPECT_FLOAT_EQ(wnd.m_fRowMax, kCapital / 20);
}

}  // namespace cost_distribution_test
