// The chart painter over a real stock cache: its layout, label positions and price range,
// formula selection, the intraday reference price and scales, the information row's
// change against a previous close of 0, and renders of a day K-line chart and an intraday
// chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <QDir>
#include <QImage>

#include "app/charts/tests/ChartTestData.h"
#include "app/charts/DataGrapherModes.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/timeaxis/KFruZidido.h"

using namespace engine_test;

namespace {

tag_KLINE_STRUCT::BaseVector PainterHistory(int count) { return chart_test::WaveDays(count); }

bool SameRect(const RectF& a, const RectF& b) {
  return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height;
}

// The DC's picture as a PNG in the renders folder.
void SavePainterRender(CDC& dc, int width, int height, const char* name) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF c = dc.GetPixel(x, y);
      image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  }
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(VT_RENDER_DIR)));
  EXPECT_TRUE(image.save(QStringLiteral(VT_RENDER_DIR "/") + QString::fromUtf8(name) + ".png", "PNG"));
}

// How many pixels of a band of rows are not black.
int LitPixels(CDC& dc, int width, int top, int bottom) {
  int lit = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < width; x += 2) lit += dc.GetPixel(x, y) != 0;
  }
  return lit;
}

class DataGrapherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    MakeKLineFolders();
  }
  void TearDown() override { CDataCacheEngine::Stop(); }

  CDataCacheEngine::CachePtr Select(int bars, const char16_t* code = u"600000") {
    const int id = AddStock(code, "SH", 1, PainterHistory(bars));
    CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
    CDataCacheEngine::SelectStock(id, false, false);
    return CDataCacheEngine::GetSelectedCache();
  }

  // A whole trading day of minutes around a previous close, the first minute carrying it.
  static void FillDay(const CDataCacheEngine::CachePtr& cache, float lastClose, float high, float low) {
    auto* minutes = cache->GetKLBaseVector(KLINE_MODE_FST);
    ASSERT_NE(minutes, nullptr);
    minutes->clear();
    const CAdvDateTime day(2024, 6, 13);
    for (int pos = 0; pos <= 240; ++pos) {
      tag_KLINE_STRUCT::KLBaseType bar;
      bar.m_Time = CKFruZidido::PosToTime(pos, day);
      const float wave = static_cast<float>(std::sin(pos / 30.0));
      bar.m_fClose = wave >= 0 ? lastClose + wave * (high - lastClose) : lastClose + wave * (lastClose - low);
      bar.m_fOpen = std::clamp(pos % 2 == 0 ? bar.m_fClose - 0.01f : bar.m_fClose + 0.01f, low, high);
      bar.m_fHigh = std::max(bar.m_fOpen, bar.m_fClose);
      bar.m_fLow = std::min(bar.m_fOpen, bar.m_fClose);
      bar.m_fLastClose = lastClose;
      bar.m_fVolume = static_cast<float>(100 + (pos * 53) % 400);
      bar.m_fAmount = bar.m_fVolume * bar.m_fClose;
      minutes->push_back(bar);
    }
    cache->ReBuildAllGraphResult();
  }
};

TEST_F(DataGrapherTest, FormatNumberTextDropsTrailingZeros) {
  const std::pair<double, const char16_t*> cases[] = {
      {12.5, u"12.5"}, {3.0, u"3"}, {0.001, u"0"}, {100.0, u"100"}, {2.50, u"2.5"}, {-1.25, u"-1.25"}};
  for (const auto& [value, expected] : cases) {
    CXStringT text = u"x";
    EXPECT_EQ(FormatNumberText(value, text), CXStringT(u"x") + expected) << value;
  }
}

TEST_F(DataGrapherTest, MainKLinePaneLaysOutAndLabelsAHundredPixelPlot) {
  auto cache = Select(100);
  ASSERT_NE(cache, nullptr);
  const int ma = AddFormula(u"MA", u"MA5:MA(CLOSE(),5);MA10:MA(CLOSE(),10);");
  CDataGrapher_KLine_MainMode painter;
  painter.priceAxis.Margin = 20;
  painter.SetDataCache(cache);
  painter.SetFormula(ma);
  ASSERT_NE(painter.formulaResult, nullptr);
  // Plot height 100: 154 less the title, information and time-axis rows.
  painter.SetRect(CRect(0, 0, 600, 154));
  EXPECT_PRED2(SameRect, painter.leftScaleRect, RectF(0, 0, 80, 154));
  EXPECT_PRED2(SameRect, painter.titleRect, RectF(80, 0, 520, 18));
  EXPECT_PRED2(SameRect, painter.infoRect, RectF(80, 18, 520, 18));
  EXPECT_PRED2(SameRect, painter.timeAxisRect, RectF(81, 136, 519, 18));
  EXPECT_PRED2(SameRect, painter.plotRect, RectF(80, 36, 520, 100));
  EXPECT_PRED2(SameRect, painter.rightScaleRect, RectF());
  EXPECT_FLOAT_EQ(painter.priceAxis.BarWidth, 520.f / cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE));

  CRecordingDC dc(600, 154);
  painter.Draw(&dc);
  ASSERT_EQ(painter.priceLabelYs.size(), 3u);
  EXPECT_FLOAT_EQ(painter.priceLabelYs[0], 36);
  EXPECT_NEAR(painter.priceLabelYs[1], 36 + 33.333, 1e-3);
  EXPECT_NEAR(painter.priceLabelYs[2], 36 + 66.667, 1e-3);
  // The range covers the bars and the averages, and the engine publishes it.
  EXPECT_GE(painter.priceAxis.TopPrice, cache->GetMaxPrice(KLINE_MODE_KLINE));
  EXPECT_LE(painter.priceAxis.BottomPrice, cache->GetMinPrice(KLINE_MODE_KLINE));
  EXPECT_FLOAT_EQ(CDataCacheEngine::GetMainKLineWndTopPrice(), painter.priceAxis.TopPrice);
  EXPECT_FLOAT_EQ(CDataCacheEngine::GetMainKLineWndLowPrice(), painter.priceAxis.BottomPrice);
  EXPECT_FALSE(painter.UpdatePriceRange());

  // An indicator pane keeps its formula when it is chosen again; a main pane turns it off.
  CDataGrapher_KLine_ViceMode vice;
  vice.SetDataCache(cache);
  vice.SetFormula(ma);
  vice.SetFormula(ma);
  EXPECT_EQ(vice.formulaId, ma);
  EXPECT_EQ(painter.formulaResult->GetBeUsedCount(), 2);
  painter.SetFormula(ma);
  EXPECT_EQ(painter.formulaId, -1);
  EXPECT_EQ(vice.formulaResult->GetBeUsedCount(), 1);
}

TEST_F(DataGrapherTest, LastBarsRepaintOnlyTheirColumnsAndRangesSnapToBars) {
  auto cache = Select(100);
  CDataGrapher_KLine_MainMode painter;
  painter.SetDataCache(cache);
  painter.SetRect(CRect(0, 0, 600, 154));
  CRecordingDC dc(600, 154);
  painter.Draw(&dc);
  dc.Clear();
  painter.DrawLastBars(&dc);
  // The title and information rows, then the columns of the last three bars.
  const auto blits = dc.Find("BitBlt");
  ASSERT_EQ(blits.size(), 3u);
  const int n = cache->GetSizeOfData(KLINE_MODE_KLINE);
  const int x0 = static_cast<int>((n - 3 - cache->GetStartPos(KLINE_MODE_KLINE)) * painter.priceAxis.BarWidth +
                                  painter.priceAxis.Left);
  EXPECT_EQ(blits[2].rect, CRect(x0, 36, 600, 136));

  // A selection of 50 pixels from x = 100 covers whole bars and ends on their closes.
  CRect range(100, 40, 150, 120);
  int first = 0, last = 0;
  ASSERT_TRUE(painter.SnapRangeToBars(range, first, last));
  const float w = painter.priceAxis.BarWidth;
  EXPECT_EQ(first, static_cast<int>((100 - 80) / w));
  EXPECT_EQ(last, static_cast<int>((150 - 80) / w));
  EXPECT_EQ(range.left, static_cast<int>(CDataGrapherBase::PosToX(painter.priceAxis, first)));
  const auto& close = cache->GetBaseData(KLINE_MODE_KLINE, last).m_fClose;
  EXPECT_EQ(range.bottom, static_cast<int>(CDataGrapherBase::ValueToY(painter.priceAxis, close)));
  // Two bars are not a range.
  CRect narrow(100, 40, 100 + static_cast<int>(w * 2), 120);
  EXPECT_FALSE(painter.SnapRangeToBars(narrow, first, last));
}

TEST_F(DataGrapherTest, PanesGiveUpTheirFormulaUseWithTheirCacheOrThemselves) {
  auto cache = Select(100);
  auto other = Select(60, u"600036");
  const int ma = AddFormula(u"MA5", u"MA5:MA(CLOSE(),5);");
  CDataGrapher_KLine_ViceMode kept;
  kept.SetDataCache(cache);
  kept.SetFormula(ma);
  {
    CDataGrapher_KLine_ViceMode pane;
    pane.SetDataCache(cache);
    pane.SetFormula(ma);
    EXPECT_EQ(kept.formulaResult->GetBeUsedCount(), 2);
    pane.SetDataCache(cache);  // the same cache again
    EXPECT_EQ(kept.formulaResult->GetBeUsedCount(), 2);
    pane.SetDataCache(other);
    EXPECT_EQ(kept.formulaResult->GetBeUsedCount(), 1);
    EXPECT_NE(other->IsExistFormula(KLINE_MODE_KLINE, ma), nullptr);
  }
  EXPECT_EQ(other->IsExistFormula(KLINE_MODE_KLINE, ma), nullptr);
}

TEST_F(DataGrapherTest, IndicatorPaneWithoutRangeDrawsNothing) {
  // Without a formula an indicator pane has no range to place values in.
  auto cache = Select(100);
  CDataGrapher_KLine_ViceMode painter;
  painter.SetDataCache(cache);
  painter.SetRect(CRect(0, 0, 400, 120));
  CRecordingDC dc(400, 120);
  painter.Draw(&dc);
  EXPECT_LE(painter.priceAxis.TopPrice, painter.priceAxis.BottomPrice);
  EXPECT_TRUE(painter.priceLabelYs.empty());
  EXPECT_TRUE(dc.Find("TextOut").empty());

  // A main pane of bars that never moved: its maximum equals its minimum.
  const int flatId = AddStock(u"600016", "SH", 3, DayBars(CAdvDateTime(2024, 1, 2), std::vector<double>(40, 10.0)));
  CDataCacheEngine::SelectStock(flatId, false, false);
  CDataGrapher_KLine_MainMode flat;
  flat.SetDataCache(CDataCacheEngine::GetSelectedCache());
  flat.SetRect(CRect(0, 0, 400, 200));
  CRecordingDC flatDc(400, 200);
  flat.Draw(&flatDc);
  EXPECT_FLOAT_EQ(flat.priceAxis.TopPrice, flat.priceAxis.BottomPrice);
  EXPECT_TRUE(flat.priceLabelYs.empty());
  EXPECT_TRUE(flatDc.Find("TextOut").empty());
  EXPECT_TRUE(flatDc.Find("Rectangle").empty());  // no candles at undefined heights
}

TEST_F(DataGrapherTest, IntradayRangeCentresOnThePreviousClose) {
  auto cache = Select(30);
  FillDay(cache, 10.00f, 10.50f, 9.80f);
  CDataGrapher_Fenshi_MainMode painter;
  painter.hasVolumeArea = true;
  painter.SetDataCache(cache);
  // Plot 200 pixels high above a volume area of 100.
  painter.SetRect(CRect(0, 0, 700, 354));
  EXPECT_PRED2(SameRect, painter.plotRect, RectF(80, 36, 564, 200));
  EXPECT_PRED2(SameRect, painter.volumeRect, RectF(80, 236, 564, 100));
  EXPECT_PRED2(SameRect, painter.rightScaleRect, RectF(644, 0, 56, 354));
  CRecordingDC dc(700, 354);
  painter.Draw(&dc);
  EXPECT_NEAR(painter.priceAxis.TopPrice, 10.50, 1e-4);
  EXPECT_NEAR(painter.priceAxis.BottomPrice, 9.50, 1e-4);
  ASSERT_EQ(painter.priceLabelYs.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(painter.priceLabelYs[i], 36 + i * 200 / 6.0, 1e-3) << i;
  EXPECT_NEAR(CDataGrapherBase::YToValue(painter.priceAxis, painter.priceLabelYs[3]), 10.00, 1e-4);

  // A flat day spans ±0.1 %.
  FillDay(cache, 10.00f, 10.00f, 10.00f);
  painter.Draw(&dc);
  EXPECT_NEAR(painter.priceAxis.TopPrice, 10.01, 1e-4);
  EXPECT_NEAR(painter.priceAxis.BottomPrice, 9.99, 1e-4);
}

TEST_F(DataGrapherTest, PercentScaleShowsMagnitudesBelowTheMiddle) {
  auto cache = Select(30);
  FillDay(cache, 10.00f, 10.50f, 9.80f);
  CDataGrapher_Fenshi_MainMode painter;
  painter.SetDataCache(cache);
  painter.SetRect(CRect(0, 0, 700, 254));
  CRecordingDC dc(700, 254);
  painter.Draw(&dc);
  std::vector<CDrawRecord> texts;
  for (const auto& record : dc.Find("TextOut")) {
    if (record.text.find(u'%') != CXStringT::npos) texts.push_back(record);
  }
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0].text, CXStringT(u"5.00%"));
  EXPECT_EQ(texts[0].textColor, RaiseTextColor);
  EXPECT_EQ(texts[3].text, CXStringT(u"0.00%"));
  EXPECT_EQ(texts[3].textColor, EqualTextColor);
  EXPECT_EQ(texts[4].text, CXStringT(u"1.67%"));  // -1.67 % without its sign
  EXPECT_EQ(texts[4].textColor, FallTextColor);
}

TEST_F(DataGrapherTest, ChangeAgainstAZeroPreviousCloseShowsDashes) {
  EXPECT_TRUE(std::isnan(CDataGrapherBase::ChangePercent(10, 0)));
  EXPECT_NEAR(CDataGrapherBase::ChangePercent(11, 10), 10, 1e-9);
  CDataGrapher_KLine_MainMode painter;
  CRecordingDC dc(400, 40);
  painter.DrawInfoItem(&dc, 0, 0, u" 涨: ", CDataGrapherBase::ChangePercent(10, 0), 0, true);
  painter.DrawInfoItem(&dc, 0, 0, u" 涨: ", -1.5, 0, true);
  painter.DrawInfoItem(&dc, 0, 0, u" 收: ", 10, 10, false);
  const auto texts = dc.Find("TextOut");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, CXStringT(u" 涨: --, "));
  EXPECT_EQ(texts[0].textColor, EqualTextColor);
  EXPECT_EQ(texts[1].text, CXStringT(u" 涨: -1.50%, "));
  EXPECT_EQ(texts[1].textColor, FallTextColor);
  EXPECT_EQ(texts[2].text, CXStringT(u" 收: 10.00, "));
  EXPECT_EQ(texts[2].textColor, EqualTextColor);
}

TEST_F(DataGrapherTest, RendersADayChartWithVolumeAndMacdPanes) {
  auto cache = Select(300);
  constexpr int kWidth = 900, kHeight = 600;
  CDataGrapher_KLine_MainMode main;
  main.priceAxis.Margin = 20;
  CDataGrapher_KLine_ViceMode volume, macd;
  main.SetDataCache(cache);
  volume.SetDataCache(cache);
  macd.SetDataCache(cache);
  main.SetFormula(AddFormula(u"MA", u"MA5:MA(CLOSE(),5);MA10:MA(CLOSE(),10);MA20:MA(CLOSE(),20);"));
  volume.SetFormula(AddFormula(u"VOL", u"VOLUME:VOL(),VOLSTICK;MA5:MA(VOL(),5);"));
  macd.SetFormula(AddFormula(
      u"MACD", u"DIF:EMA(CLOSE(),12)-EMA(CLOSE(),26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;"));
  main.SetRect(CRect(0, 0, kWidth, 340));
  volume.SetRect(CRect(0, 340, kWidth, 470));
  macd.SetRect(CRect(0, 470, kWidth, kHeight));
  CRecordingDC dc(kWidth, kHeight);
  dc.FillSolidRect(0, 0, kWidth, kHeight, 0);
  for (CDataGrapherBase* painter : std::initializer_list<CDataGrapherBase*>{&main, &volume, &macd}) painter->Draw(&dc);
  SavePainterRender(dc, kWidth, kHeight, "charts_day_kline");
  EXPECT_EQ(main.priceLabelYs.size(), 4u);  // a 286-pixel plot: trunc(286 / 50 - 1)
  // Every pane shows its graphs.
  EXPECT_GT(LitPixels(dc, kWidth, 40, 320), 2000);
  EXPECT_GT(LitPixels(dc, kWidth, 360, 470), 1000);
  EXPECT_GT(LitPixels(dc, kWidth, 490, kHeight), 500);
}

TEST_F(DataGrapherTest, RendersAnIntradayChartWithItsAverageLine) {
  auto cache = Select(30);
  FillDay(cache, 10.00f, 10.50f, 9.80f);
  constexpr int kWidth = 900, kHeight = 500;
  CDataGrapher_Fenshi_MainMode painter;
  painter.hasVolumeArea = true;
  painter.SetDataCache(cache);
  painter.SetRect(CRect(0, 0, kWidth, kHeight));
  CRecordingDC dc(kWidth, kHeight);
  dc.FillSolidRect(0, 0, kWidth, kHeight, 0);
  painter.Draw(&dc);
  SavePainterRender(dc, kWidth, kHeight, "charts_intraday");
  // The volume bars: one line for every minute, red for a rise and green for a fall.
  int up = 0, down = 0;
  for (const auto& record : dc.Find("LineTo")) {
    up += record.penColor == 0x403FFF;
    down += record.penColor == 0x64FF00;
  }
  EXPECT_EQ(up + down, 241);
  EXPECT_GT(up, 0);
  EXPECT_GT(down, 0);
}

}  // namespace
