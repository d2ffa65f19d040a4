// The chart painter over a real stock cache: its layout, label positions and price range,
// formula selection, the intraday reference price and scales, the information row's
// change against a previous close of 0, and renders of a day K-line chart and an intraday
// chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QImage>

#include "app/charts/tests/ChartTestData.h"
#include "app/charts/DataGrapherModes.h"
#include "app/drawing/MemDC.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "formula/runtime/RunnerDrawing.h"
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

  // An intraday main pane with its volume area over (0, 0, width, height), painted whole
  // onto a black `dc`.
  static void ShowIntraday(CDataGrapher_Fenshi_MainMode& painter, const CDataCacheEngine::CachePtr& cache,
                           CRecordingDC& dc, int width, int height) {
    painter.hasVolumeArea = true;
    painter.SetDataCache(cache);
    painter.SetRect(CRect(0, 0, width, height));
    dc.FillSolidRect(0, 0, width, height, 0);
    painter.Draw(&dc);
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
      {12.5, u"12.5"}, {3.0, u"3"}, {0.001, u"0"}, {100.0, u"100"}, {2.50, u"2.5"}, {-1.25, u"-1.25"},
      {3000000000.0, u"3000000000"}, {1099511627776.5, u"1099511627776.5"}, {-4294967296.0, u"-4294967296"},
      {-0.0, u"0"}, {-0.001, u"0"}};
  for (const auto& [value, expected] : cases) {
    CXStringT text = u"x";
    EXPECT_EQ(FormatNumberText(value, text), CXStringT(u"x") + expected) << value;
  }
}

// An indicator's values keep their two decimals, small ones get the decimals they need, and
// none reads "-0".
TEST_F(DataGrapherTest, FormatValueTextKeepsItsDecimalsAndNeverShowsMinusZero) {
  const std::pair<double, const char16_t*> cases[] = {
      {1.7, u"1.70"},        {1.74, u"1.74"},       {-2.5, u"-2.50"},       {12.0, u"12"},
      {-0.0, u"0"},          {0.0042, u"0.004"},    {-0.0042, u"-0.004"},   {0.00042, u"0.0004"},
      {-0.00063, u"-0.001"}, {0.00004, u"0.00"},   {-0.00004, u"0.00"},    {-0.004999, u"-0.005"},
      {0.015, u"0.01"},      {123456.4, u"123456.40"}, {-3.0, u"-3"}};
  for (const auto& [value, expected] : cases) {
    CXStringT text = u"DIF: ";
    EXPECT_EQ(FormatValueText(value, text), CXStringT(u"DIF: ") + expected) << value;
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

// The texts the title and information rows draw through their buffers, each closed by "|".
std::string RowTexts(CDataGrapherBase& painter) {
  CRecordingDC dc(900, 60);
  dc.RecordCompatibleDCs();
  painter.DrawTitle(&dc);
  painter.DrawInfoRow(&dc);
  std::string texts;
  for (const auto& record : dc.Find("TextOut")) texts += ToUtf8(record.text) + "|";
  return texts;
}

TEST_F(DataGrapherTest, WithoutACursorTheRowsShowTheLastBarOfThePage) {
  auto cache = Select(300);
  const int ma = AddFormula(u"MA", u"MA5:MA(CLOSE(),5);");
  CDataGrapher_KLine_MainMode painter;
  painter.SetDataCache(cache);
  painter.SetFormula(ma);
  painter.SetRect(CRect(0, 0, 900, 300));
  const int count = cache->GetSizeOfData(KLINE_MODE_KLINE);
  const auto& bars = *cache->GetKLBaseVector(KLINE_MODE_KLINE);
  struct Case {
    const char* what;
    int start, end, cursor;
    int bar;
  };
  const Case cases[] = {
      {"the newest page, no cursor", count - 100, count, -1, count - 1},
      {"a page scrolled back, no cursor", 50, 150, -1, 149},
      {"a page scrolled back, a cursor", 50, 150, 7, 57},
      {"the first page, a cursor", 0, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A zoom moves both ends, so the page goes elsewhere first.
    cache->ZoomTo(KLINE_MODE_KLINE, c.start + 1, c.end - 1);
    cache->ZoomTo(KLINE_MODE_KLINE, c.start, c.end);
    ASSERT_EQ(cache->GetStartPos(KLINE_MODE_KLINE), c.start);
    ASSERT_EQ(cache->GetEndPos(KLINE_MODE_KLINE), c.end);
    cache->SetCurPos(KLINE_MODE_KLINE, c.cursor);
    CXStringT date = bars[static_cast<size_t>(c.bar)].m_Time.Format(u"%Y-%m-%d : ");
    CXStringT close;
    close.Format(u" 收: %.2f, ", static_cast<double>(bars[static_cast<size_t>(c.bar)].m_fClose));
    std::vector<CXStringT> expected = {date, close};
    // The title's average, where the bar has one.
    if (const CRunnerBase* runner = painter.formulaResult->GetPeriodResult(0, c.bar)) {
      CXStringT average = u"MA5: ";
      expected.push_back(FormatValueText(runner->GetValue(), average));
    }
    const std::string texts = RowTexts(painter);
    for (const CXStringT& text : expected) EXPECT_NE(texts.find(ToUtf8(text) + "|"), std::string::npos) << texts;
  }

  // An intraday chart with no cursor shows its newest minute, not the opening one.
  FillDay(cache, 10.00f, 10.50f, 9.80f);
  cache->GetKLBaseVector(KLINE_MODE_FST)->resize(100);
  cache->ReBuildAllGraphResult();
  cache->SetCurPos(KLINE_MODE_FST, -1);
  CDataGrapher_Fenshi_MainMode intraday;
  intraday.SetDataCache(cache);
  intraday.SetRect(CRect(0, 0, 900, 300));
  const CXStringT newest = cache->GetKLBaseVector(KLINE_MODE_FST)->back().m_Time.Format(u"%Y-%m-%d %H:%M:%S : ");
  const std::string texts = RowTexts(intraday);
  EXPECT_NE(texts.find(ToUtf8(newest) + "|"), std::string::npos) << texts;
}

// MACD and averages of a stock priced below 2 yuan: every title value is readable.
TEST_F(DataGrapherTest, TitlesOfALowPricedStockShowTheirSmallValues) {
  std::vector<double> closes;
  for (int i = 0; i < 200; ++i) closes.push_back(1.70 + 0.03 * std::sin(i / 7.0) + (i % 4) * 0.004);
  auto bars = engine_test::DayBars(CAdvDateTime(2024, 1, 2), closes);
  for (size_t i = 0; i < bars.size(); ++i) {
    bars[i].m_fOpen = i > 0 ? bars[i - 1].m_fClose : bars[i].m_fClose;
    bars[i].m_fHigh = std::max(bars[i].m_fOpen, bars[i].m_fClose) + 0.01f;
    bars[i].m_fLow = std::min(bars[i].m_fOpen, bars[i].m_fClose) - 0.01f;
    bars[i].m_fLastClose = bars[i].m_fOpen;
    bars[i].m_fVolume = static_cast<float>(5000 + (i * 37) % 900);
  }
  const int id = AddStock(u"600010", "SH", 2, bars);
  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  CDataCacheEngine::SelectStock(id, false, false);
  auto cache = CDataCacheEngine::GetSelectedCache();
  ASSERT_NE(cache, nullptr);
  constexpr int kWidth = 900, kHeight = 400;
  CDataGrapher_KLine_MainMode main;
  CDataGrapher_KLine_ViceMode macd;
  main.priceAxis.Margin = 20;
  main.SetDataCache(cache);
  macd.SetDataCache(cache);
  main.SetFormula(AddFormula(u"MA", u"MA1:MA(CLOSE(),5);MA2:MA(CLOSE(),10);"));
  macd.SetFormula(AddFormula(
      u"MACD", u"DIF:EMA(CLOSE(),12)-EMA(CLOSE(),26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;"));
  main.SetRect(CRect(0, 0, kWidth, 260));
  macd.SetRect(CRect(0, 260, kWidth, kHeight));
  const std::string mainTexts = RowTexts(main);
  const std::string macdTexts = RowTexts(macd);
  // No value reads as a bare zero; each is written as the formatter writes it.
  for (const std::string* texts : {&mainTexts, &macdTexts}) {
    EXPECT_EQ(texts->find(": -0|"), std::string::npos) << *texts;
    EXPECT_EQ(texts->find(": 0|"), std::string::npos) << *texts;
  }
  for (int line = 0; line < 3; ++line) {
    const CRunnerBase* runner = macd.formulaResult->GetPeriodResult(line, static_cast<int>(closes.size()) - 1);
    ASSERT_NE(runner, nullptr);
    CXStringT item = macd.formulaResult->GetLineResult(line).Name + u": ";
    FormatValueText(runner->GetValue(), item);
    EXPECT_NE(macdTexts.find(ToUtf8(item) + "|"), std::string::npos) << macdTexts;
  }
  CRecordingDC dc(kWidth, kHeight);
  dc.FillSolidRect(0, 0, kWidth, kHeight, 0);
  main.Draw(&dc);
  macd.Draw(&dc);
  SavePainterRender(dc, kWidth, kHeight, "charts_low_price_macd");
  EXPECT_GT(LitPixels(dc, kWidth, 280, kHeight), 300);
}

TEST_F(DataGrapherTest, ABarWithoutPreviousCloseIsComparedWithTheCloseBeforeIt) {
  // Day bars as the files give them: no previous close.
  const int id = AddStock(u"600000", "SH", 1, DayBars(CAdvDateTime(2024, 6, 3), {10.0, 10.5, 10.5, 9.8}));
  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  CDataCacheEngine::SelectStock(id, false, false);
  auto cache = CDataCacheEngine::GetSelectedCache();
  CDataGrapher_KLine_MainMode painter;
  painter.SetDataCache(cache);
  painter.SetRect(CRect(0, 0, 900, 300));
  struct Case {
    int cursor;
    const char16_t* previous;
    const char16_t* close;
    COLORREF closeColor;
    const char16_t* change;
  };
  const Case cases[] = {
      {1, u" 昨: 10.00, ", u" 收: 10.50, ", RaiseTextColor, u" 涨: 5.00%, "},
      {2, u" 昨: 10.50, ", u" 收: 10.50, ", EqualTextColor, u" 涨: 0.00%, "},
      {3, u" 昨: 10.50, ", u" 收: 9.80, ", FallTextColor, u" 涨: -6.67%, "},
      // The first bar has nothing before it: no change to show.
      {0, u" 昨: 0.00, ", u" 收: 10.00, ", RaiseTextColor, u" 涨: --, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    cache->SetCurPos(KLINE_MODE_KLINE, c.cursor - cache->GetStartPos(KLINE_MODE_KLINE));
    CRecordingDC dc(900, 60);
    dc.RecordCompatibleDCs();
    painter.DrawInfoRow(&dc);
    const auto texts = dc.Find("TextOut");
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[1].text, c.previous);
    EXPECT_EQ(texts[5].text, c.close);
    EXPECT_EQ(texts[5].textColor, c.closeColor);
    EXPECT_EQ(texts[6].text, c.change);
  }
}

// The information row in a pane too narrow for it as it stands: the row closes up (the
// items closer together, the date shorter, then narrower letters) until it fits whole, and
// where even that cannot hold it, whole items up to the percent strip.
TEST_F(DataGrapherTest, TheInformationRowClosesUpAndShowsWholeItemsUpToThePercentStrip) {
  auto cache = Select(30);
  FillDay(cache, 3000.00f, 3060.00f, 2950.00f);
  // The painter of the small minute windows, at widths that cut the row in different places.
  for (const int width : {260, 330, 450, 600, 900}) {
    SCOPED_TRACE(width);
    CDataGrapher_Fenshi_MainMode painter;
    painter.labelSpacing = 15;
    painter.noLeftScale = true;
    painter.hasVolumeArea = true;
    painter.SetDataCache(cache);
    painter.SetRect(CRect(0, 23, width, 300));
    CRecordingDC dc(width, 300);
    dc.RecordCompatibleDCs();
    painter.DrawInfoRow(&dc);
    const int rowEnd = static_cast<int>(painter.infoRect.GetRight());
    ASSERT_LE(rowEnd, static_cast<int>(painter.rightScaleRect.X));
    const auto& texts = painter.GetInfoRow().texts;
    for (const auto& text : texts) EXPECT_LE(text.right, rowEnd) << ToUtf8(text.text);
    // Each text drawn is one laid out.
    EXPECT_EQ(dc.Find("TextOut").size(), texts.size());
    // What is shown is the row's beginning: the date, then the items in their order.
    const char16_t captions[] = {u'昨', u'开', u'高', u'低', u'收', u'涨'};
    for (size_t i = 1; i < texts.size(); ++i) EXPECT_LE(texts[i].text.find(captions[i - 1]), 1u) << i;
    if (width >= 600) {
      EXPECT_EQ(texts.size(), 7u) << "room for the whole row";
    }
    if (width == 900) {
      EXPECT_EQ(texts[1].text, CXStringT(u" 昨: 3000.00, ")) << "the row as it stands";
    }
  }
}

// The rows of a main K-line pane as narrow as a 1024-pixel screen leaves it beside the
// stock's column and a pinned panel, the buttons of its title row at the end: the title
// shows every average and the information row every price, each text whole inside its row.
TEST_F(DataGrapherTest, ANarrowPaneShowsEveryAverageAndEveryPrice) {
  auto cache = Select(300);
  const int ma = AddFormula(u"MA", u"MA1:MA(CLOSE(),5);MA2:MA(CLOSE(),10);MA3:MA(CLOSE(),20);MA4:MA(CLOSE(),60);");
  for (const int width : {900, 437}) {
    SCOPED_TRACE(width);
    CDataGrapher_KLine_MainMode painter;
    painter.titleReserve = 70;  // the title row's button
    painter.SetDataCache(cache);
    painter.SetFormula(ma);
    painter.SetRect(CRect(0, 0, width, 300));
    CRecordingDC dc(width, 300);
    dc.RecordCompatibleDCs();
    painter.DrawTitle(&dc);
    painter.DrawInfoRow(&dc);
    const int titleEnd = static_cast<int>(painter.titleRect.GetRight());
    const auto& title = painter.GetTitleRow().texts;
    ASSERT_EQ(title.size(), 5u);
    for (size_t i = 0; i < title.size(); ++i) {
      EXPECT_LE(title[i].right, titleEnd) << ToUtf8(title[i].text);
      if (i > 0) {
        CXStringT name = u"MA";
        name += static_cast<char16_t>(u'0' + i);
        EXPECT_EQ(title[i].text.rfind(name, 0), 0u) << ToUtf8(title[i].text);
      }
    }
    const int infoEnd = static_cast<int>(painter.infoRect.GetRight());
    const auto& info = painter.GetInfoRow().texts;
    ASSERT_EQ(info.size(), 7u);
    for (const auto& text : info) EXPECT_LE(text.right, infoEnd) << ToUtf8(text.text);
    if (width == 900) {
      EXPECT_EQ(title[0].text, CXStringT(u"股票600000 MA  ")) << "the title as it stands";
    }
  }
}

TEST_F(DataGrapherTest, TheIntradayGridFollowsTheCallAuctionSetting) {
  auto cache = Select(30);
  FillDay(cache, 10.00f, 10.50f, 9.80f);
  struct Case {
    bool auction;
    std::vector<std::pair<int, int>> shaded;  // from and to position
    std::vector<int> timeLines;
  };
  const Case cases[] = {
      // 15:00-15:30 shaded; lines from 10:00 to 15:00.
      {false, {{240, 270}}, {30, 60, 90, 120, 150, 180, 210, 240}},
      // 9:15-9:30 shaded too; every line 15 positions right, from 9:30.
      {true, {{0, 15}, {255, 285}}, {15, 45, 75, 105, 135, 165, 195, 225, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.auction);
    CKFruZidido::SetIsUseJhjj(c.auction);
    CDataGrapher_Fenshi_MainMode painter;
    painter.SetDataCache(cache);
    painter.SetRect(CRect(0, 0, 700, 254));
    CRecordingDC dc(700, 254);
    painter.DrawGrid(&dc);
    const auto x = [&](int pos) { return static_cast<int>(CDataGrapherBase::PosToX(painter.priceAxis, pos)); };
    std::vector<std::pair<int, int>> shaded;
    for (const auto& record : dc.Find("Rectangle")) shaded.emplace_back(record.rect.left, record.rect.right);
    std::vector<std::pair<int, int>> expectedShade;
    for (const auto& [from, to] : c.shaded) expectedShade.emplace_back(x(from), x(to));
    EXPECT_EQ(shaded, expectedShade);
    std::vector<int> lines;
    for (const auto& record : dc.Find("DrawLine")) {
      if (record.rect.Width() <= 1 && record.rect.Height() > 1) lines.push_back(record.rect.left);
    }
    std::vector<int> expectedLines;
    for (int pos : c.timeLines) expectedLines.push_back(x(pos));
    EXPECT_EQ(lines, expectedLines);
  }
  CKFruZidido::SetIsUseJhjj(false);
}

TEST_F(DataGrapherTest, FlagTextsAndLineHitsFollowTheCursorAndTheMouse) {
  auto cache = Select(100);
  // Every third bar of the test history opens above its close; the others rise.
  const int flag = AddFormula(u"FLAG", u"MA5:MA(CLOSE(),5);DRAWFLAGHTMLTEXT(CLOSE()>OPEN(),'<b>收阳</b>');");
  CDataGrapher_KLine_MainMode main;
  CDataGrapher_KLine_ViceMode vice;
  // The panes share the result, whose lines keep the points drawn last: the main pane's.
  for (CDataGrapherBase* painter : std::initializer_list<CDataGrapherBase*>{&vice, &main}) {
    painter->SetDataCache(cache);
    painter->SetFormula(flag);
    painter->SetRect(CRect(0, 0, 600, 300));
    CRecordingDC dc(600, 300);
    painter->Draw(&dc);
  }
  ASSERT_NE(main.formulaResult, nullptr);
  const int start = cache->GetStartPos(KLINE_MODE_KLINE);
  // Page positions of a rising and of a falling bar.
  const int rising = start % 3 == 0 ? 1 : 0;
  const int falling = (3 - start % 3) % 3;

  struct FlagCase {
    const char* what;
    bool crossLine;
    bool onMain;
    int cursor;
    bool shows;
  };
  const FlagCase flags[] = {
      {"a rising bar in cross-line mode", true, true, rising, true},
      {"a falling bar", true, true, falling, false},
      {"outside cross-line mode", false, true, rising, false},
      {"an indicator pane", true, false, rising, false},
  };
  for (const FlagCase& c : flags) {
    SCOPED_TRACE(c.what);
    CDataCacheEngine::SetIsCrossLineMode(c.crossLine);
    cache->SetCurPos(KLINE_MODE_KLINE, c.cursor);
    CDataGrapherBase& painter = c.onMain ? static_cast<CDataGrapherBase&>(main) : vice;
    POINT anchor{-1, -1};
    CXStringT html = u"old";
    const int length = painter.GetCursorFlagHtml(anchor, html);
    EXPECT_EQ(html, c.shows ? CXStringT(u"<b>收阳</b>") : CXStringT());
    EXPECT_EQ(length, static_cast<int>(html.size()));
    if (!c.shows) continue;
    const float close = cache->GetBaseData(KLINE_MODE_KLINE, start + c.cursor).m_fClose;
    EXPECT_EQ(anchor.x, static_cast<int>(CDataGrapherBase::PosToX(main.priceAxis, c.cursor)));
    EXPECT_EQ(anchor.y, static_cast<int>(CDataGrapherBase::ValueToY(main.priceAxis, close)));
  }

  // The mouse on the average line of a bar names the formula and the line's value there.
  const int bar = 40;
  const double average = main.formulaResult->GetPeriodResult(0, start + bar)->GetValue();
  const int x = static_cast<int>(CDataGrapherBase::PosToX(main.priceAxis, bar));
  const int onLine = static_cast<int>(CDataGrapherBase::ValueToY(main.priceAxis, average));
  const int plotEnd = static_cast<int>(main.plotRect.GetRight()) + 5;
  struct HitCase {
    const char* what;
    bool crossLine;
    CPoint point;
    bool hits;
  };
  const HitCase hits[] = {
      {"on the line", false, CPoint(x, onLine), true},
      {"far above it", false, CPoint(x, static_cast<int>(main.plotRect.Y) + 1), false},
      {"right of the bars", false, CPoint(plotEnd, onLine), false},
      {"in cross-line mode", true, CPoint(x, onLine), false},
  };
  for (const HitCase& c : hits) {
    SCOPED_TRACE(c.what);
    CDataCacheEngine::SetIsCrossLineMode(c.crossLine);
    CXStringT title, text;
    EXPECT_EQ(main.HitTestFormulaLines(c.point, title, text), c.hits);
    if (!c.hits) continue;
    EXPECT_EQ(title, u"FLAG");
    EXPECT_EQ(text.rfind(u" MA5 : ", 0), 0u) << ToUtf8(text);
  }
  CDataCacheEngine::SetIsCrossLineMode(false);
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

// A round of quotes within the day's range repaints an intraday pane's newest columns and
// its information row only: laid over the picture before, they must give the full paint's
// picture of the pane after the round, pixel for pixel. A round that moves the price range
// or the volume scale, or a new day, has the pane painted whole.
TEST_F(DataGrapherTest, ARoundRepaintsTheNewestIntradayColumnsToTheFullPaintsPicture) {
  constexpr int kWidth = 1200, kHeight = 600, kMinutes = 150;
  struct Round {
    const char* what;
    float close, volume;
    int dropMinutes;  // minutes taken away (a new day)
    bool columnsOnly;
  };
  const Round rounds[] = {{"within the range", 10.10f, 200, 0, true},
                          {"a new high", 10.90f, 200, 0, false},
                          {"a new volume high", 10.10f, 5000, 0, false},
                          {"a new day", 10.10f, 200, kMinutes - 3, false}};
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.what);
    auto cache = Select(30);
    FillDay(cache, 10.00f, 10.50f, 9.80f);
    auto* minutes = cache->GetKLBaseVector(KLINE_MODE_FST);
    minutes->resize(kMinutes);
    cache->ReBuildAllGraphResult();
    CDataGrapher_Fenshi_MainMode painter;
    CRecordingDC screen(kWidth, kHeight);
    ShowIntraday(painter, cache, screen, kWidth, kHeight);
    CRect columns;
    EXPECT_FALSE(painter.IntradayRoundColumns(columns));  // the first round a pane is told of

    // The round: the last minute trades on, and a new minute opens.
    minutes->resize(minutes->size() - static_cast<size_t>(round.dropMinutes));
    minutes->back().m_fClose = 9.95f;
    tag_KLINE_STRUCT::KLBaseType next = minutes->back();
    next.m_Time = CKFruZidido::PosToTime(CKFruZidido::TimeToPos(next.m_Time) + 1, CAdvDateTime(2024, 6, 13));
    next.m_fOpen = next.m_fLow = 9.95f;
    next.m_fClose = next.m_fHigh = round.close;
    next.m_fVolume = round.volume;
    minutes->push_back(next);
    cache->ReBuildAllGraphResult();
    ASSERT_EQ(painter.IntradayRoundColumns(columns), round.columnsOnly);
    if (!round.columnsOnly) continue;
    // The columns are a few minutes wide, over the plot and the volume area.
    EXPECT_LT(columns.Width(), painter.plotRect.Width / 20);
    EXPECT_EQ(columns.top, static_cast<int>(painter.plotRect.Y));
    EXPECT_EQ(columns.bottom, static_cast<int>(painter.volumeRect.GetBottom()));
    {
      CMyMemDC buffer(&screen, &columns);
      painter.Draw(&buffer);
    }
    painter.DrawInfoRowItems(&screen);
    SavePainterRender(screen, kWidth, kHeight, "charts_intraday_round");
    CRecordingDC full(kWidth, kHeight);
    full.FillSolidRect(0, 0, kWidth, kHeight, 0);
    painter.Draw(&full);  // the same pane, painted whole after the round
    // Smoothed lines drawn into a smaller buffer may round a shade differently (by a unit
    // or two); anything left from before the round differs by far more.
    int differing = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const COLORREF a = full.GetPixel(x, y), b = screen.GetPixel(x, y);
        differing += std::abs(GetRValue(a) - GetRValue(b)) > 2 || std::abs(GetGValue(a) - GetGValue(b)) > 2 ||
                     std::abs(GetBValue(a) - GetBValue(b)) > 2;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// The minute chart's price line passes through each filled minute's column at its close, in
// the price area above the volume area, with the average line beside it; no minute after the
// last filled one has a line. The column of the last minute holds the point that ends the line
// (a line leaves out its end point), so the line reaches up to it.
TEST_F(DataGrapherTest, TheIntradayPriceLineCrossesEachFilledMinutesColumnAtItsClose) {
  constexpr int kWidth = 900, kHeight = 500, kMinutes = 150;
  constexpr COLORREF kPriceLine = RGB(255, 255, 255), kAverageLine = RGB(255, 255, 0);
  auto cache = Select(30);
  FillDay(cache, 10.00f, 10.50f, 9.80f);
  auto* minutes = cache->GetKLBaseVector(KLINE_MODE_FST);
  minutes->resize(kMinutes);
  cache->ReBuildAllGraphResult();
  CDataGrapher_Fenshi_MainMode painter;
  CRecordingDC dc(kWidth, kHeight);
  ShowIntraday(painter, cache, dc, kWidth, kHeight);
  SavePainterRender(dc, kWidth, kHeight, "charts_intraday_lines");
  const int top = static_cast<int>(painter.plotRect.Y), bottom = static_cast<int>(painter.plotRect.GetBottom());
  ASSERT_LT(bottom, static_cast<int>(painter.volumeRect.Y) + 1);
  const CAxisGeometry geometry(painter.GetPriceAxis());
  const auto holds = [&](int x, int from, int to, COLORREF colour) {
    for (int y = std::max(from, top); y < std::min(to, bottom); ++y) {
      if (dc.GetPixel(x, y) == colour) return true;
    }
    return false;
  };
  int averageColumns = 0;
  for (int pos = 0; pos + 1 < kMinutes; ++pos) {
    const int x = geometry.PixelX(pos);
    const int y = geometry.PixelY((*minutes)[static_cast<size_t>(pos)].m_fClose);
    EXPECT_TRUE(holds(x, y - 1, y + 2, kPriceLine)) << "minute " << pos << " at x " << x << ", y " << y;
    averageColumns += holds(x, top, bottom, kAverageLine);
  }
  // The average line runs beside the price line, apart from where the price line covers it.
  EXPECT_GT(averageColumns, (kMinutes - 1) * 3 / 4);
  const int last = geometry.PixelX(kMinutes - 1);
  EXPECT_TRUE(holds(last - 1, top, bottom, kPriceLine));
  for (int x = last + 2; x < static_cast<int>(painter.plotRect.GetRight()); ++x) {
    ASSERT_FALSE(holds(x, top, bottom, kPriceLine) || holds(x, top, bottom, kAverageLine)) << "x " << x;
  }
}

// A day chart's candles: each rising bar's column (its shadow's) shows the rise colour and not
// the fall colour, each falling bar's the fall colour and not the rise colour.
TEST_F(DataGrapherTest, EachCandleShowsItsRiseOrFallColourInItsColumn) {
  constexpr int kWidth = 900, kHeight = 400;
  auto cache = Select(60);
  CDataGrapher_KLine_MainMode painter;
  painter.SetDataCache(cache);
  painter.SetRect(CRect(0, 0, kWidth, kHeight));
  CRecordingDC dc(kWidth, kHeight);
  dc.FillSolidRect(0, 0, kWidth, kHeight, 0);
  painter.Draw(&dc);
  SavePainterRender(dc, kWidth, kHeight, "charts_day_candles");
  const int top = static_cast<int>(painter.plotRect.Y), bottom = static_cast<int>(painter.plotRect.GetBottom());
  const CAxisGeometry geometry(painter.GetPriceAxis());
  const auto holds = [&](int x, COLORREF colour) {
    for (int y = top; y < bottom; ++y) {
      if (dc.GetPixel(x, y) == colour) return true;
    }
    return false;
  };
  const int start = cache->GetStartPos(KLINE_MODE_KLINE), end = cache->GetEndPos(KLINE_MODE_KLINE);
  ASSERT_GE(end - start, 20);
  int up = 0, down = 0;
  for (int bar = start; bar < end; ++bar) {
    const auto& k = cache->GetBaseData(KLINE_MODE_KLINE, bar);
    const bool rises = k.m_fClose > k.m_fOpen;
    const int x = geometry.PixelX(bar - start);
    EXPECT_TRUE(holds(x, rises ? kRiseColor : kFallColor)) << "bar " << bar << (rises ? " rises" : " falls");
    EXPECT_FALSE(holds(x, rises ? kFallColor : kRiseColor)) << "bar " << bar << (rises ? " rises" : " falls");
    (rises ? up : down) += 1;
  }
  EXPECT_GT(up, 0);
  EXPECT_GT(down, 0);
}

TEST_F(DataGrapherTest, RendersAnIntradayChartWithItsAverageLine) {
  auto cache = Select(30);
  FillDay(cache, 10.00f, 10.50f, 9.80f);
  constexpr int kWidth = 900, kHeight = 500;
  CDataGrapher_Fenshi_MainMode painter;
  CRecordingDC dc(kWidth, kHeight);
  ShowIntraday(painter, cache, dc, kWidth, kHeight);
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
