// Formula results and main chart runners drawn into an offscreen DC: a 100-bar chart whose
// candles, marks, lines, sticks, texts, bands and regions land at the pixel rows their
// values give; the tips of the hit tests; panes that cannot place values.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "formula/runtime/BarMarks.h"
#include "formula/runtime/FormulaResult.h"
#include "formula/runtime/FormulaRunner.h"
#include "formula/runtime/MainGraphRunners.h"
#include "formula/runtime/RunnerDrawing.h"
#include "formula/runtime/tests/RuntimeTestSupport.h"
#include "platform/qt/Dc.h"
#include "platform/qt/GdiObjects.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/timeaxis/KFruZidido.h"

using namespace runtime_test;

namespace {

constexpr int kBars = 100;
constexpr int kPaneWidth = 800;
constexpr int kPaneHeight = 300;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kWhite = 0xFFFFFF;

// A memory DC over a black picture.
class Canvas {
 public:
  Canvas(int width, int height) : m_width(width), m_height(height) {
    vt::test::QtApp();
    dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&dc, width, height);
    m_old = dc.SelectObject(&m_bitmap);
    dc.FillSolidRect(0, 0, width, height, 0);
  }
  ~Canvas() { dc.SelectObject(m_old); }
  COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
  // Whether any pixel of the rectangle has the colour.
  bool Any(const CRect& rect, COLORREF color) const {
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        if (At(x, y) == color) return true;
      }
    }
    return false;
  }
  // Whether every pixel of the rectangle has the colour.
  bool Only(const CRect& rect, COLORREF color) const {
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        if (At(x, y) != color) return false;
      }
    }
    return true;
  }
  std::string SavePng(const std::string& name) const {
    QImage image(m_width, m_height, QImage::Format_RGB32);
    for (int y = 0; y < m_height; ++y) {
      for (int x = 0; x < m_width; ++x) {
        const COLORREF c = At(x, y);
        image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
      }
    }
    const std::string path = std::string(VT_RENDER_DIR) + "/" + name + ".png";
    image.save(QString::fromStdString(path));
    return path;
  }
  CDC dc;

 private:
  int m_width;
  int m_height;
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
};

// 100 day bars swinging around 20, rising and falling in turn.
tag_KLINE_STRUCT ChartSeries() {
  std::vector<BarData> rows;
  for (int i = 0; i < kBars; ++i) {
    const double close = 20 + 5 * std::sin(i / 6.0);
    const double open = close + (i % 2 == 0 ? -0.6 : 0.6);
    rows.push_back({open, std::max(open, close) + 1, std::min(open, close) - 1, close, 1000.0 + i * 10, 0});
  }
  return MakeSeries(rows);
}

CPriceAxisConvertor Pane(float top, double high, double low) {
  CPriceAxisConvertor axis;
  axis.Left = 0;
  axis.Top = top;
  axis.Width = kPaneWidth;
  axis.Height = kPaneHeight;
  axis.BarWidth = static_cast<float>(kPaneWidth) / kBars;
  axis.TopPrice = static_cast<float>(high);
  axis.BottomPrice = static_cast<float>(low);
  axis.Margin = 10;
  return axis;
}

double Value(const CFormulaResult& result, int line, int bar) {
  const CRunnerBase* runner = result.GetPeriodResult(line, bar);
  EXPECT_NE(runner, nullptr) << "line " << line << " bar " << bar;
  return runner != nullptr ? runner->GetValue() : 0;
}

// The first bar of a drawing line that has a runner.
int FirstBarOf(const CFormulaResult& result, int line) {
  for (int bar = 0; bar < result.GetPeriodCount(); ++bar) {
    if (result.GetPeriodResult(line, bar) != nullptr) return bar;
  }
  return -1;
}

TEST(Drawing, HundredBarChartAtThePixelRowsOfItsValues) {
  Canvas canvas(kPaneWidth, 3 * kPaneHeight);
  CDC& dc = canvas.dc;
  auto series = std::make_shared<tag_KLINE_STRUCT>(ChartSeries());
  SetBarTradeMark(series->m_BaseVector[30], 1);
  SetBarTradeMark(series->m_BaseVector[60], 3);
  SetBarTradeMark(series->m_BaseVector[80], 5);

  // Main pane: candles with their marks, and a moving average over them.
  double high = -DBL_MAX, low = DBL_MAX;
  int highest = 0, lowest = 0;
  for (int i = 0; i < kBars; ++i) {
    const auto& bar = series->m_BaseVector[static_cast<size_t>(i)];
    if (bar.m_fHigh > high) high = bar.m_fHigh, highest = i;
    if (bar.m_fLow < low) low = bar.m_fLow, lowest = i;
  }
  CPriceAxisConvertor main = Pane(0, high, low);
  main.HighestBar = highest;
  main.LowestBar = lowest;
  MainGraphRunnerListPtr candles;
  BuildKLineRunnerList(candles, true, series);
  DrawMainGraphRunners(candles, &dc, main, 0, 0, kBars, 1, series);
  auto ma = RunSource(u"MA10:MA(CLOSE(),10),COLORYELLOW;", *series);
  ASSERT_FALSE(ma->GetHasError()) << ErrorOf(*ma);
  ma->DrawByKLineMode(&dc, *series, 0, 0, kBars, main);

  // MACD pane with its colour sticks.
  auto macd = RunSource(u"DIF:EMA(CLOSE(),12)-EMA(CLOSE(),26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;", *series);
  ASSERT_FALSE(macd->GetHasError()) << ErrorOf(*macd);
  macd->CalcMaxMinPrice(0, kBars);
  CPriceAxisConvertor lower = Pane(kPaneHeight, macd->GetMaxValue(), macd->GetMinValue());
  macd->DrawByKLineMode(&dc, *series, 0, 0, kBars, lower);

  // Drawing functions in a pane of their own.
  auto drawings = RunSource(
      u"DRAWBAND(CLOSE()+3,RGB(0,0,200),CLOSE()+1,RGB(0,200,0));\r\n"
      u"FILLRGN(1,CLOSE()-1,CLOSE()-3),COLORMAGENTA;\r\n"
      u"STICKLINE(BARPOS()=50,CLOSE()-6,CLOSE()-4,0.8,0),COLORCYAN;\r\n"
      u"DRAWTEXT(BARPOS()=70,CLOSE()+6,'T'),COLORWHITE;\r\n",
      *series);
  ASSERT_FALSE(drawings->GetHasError()) << ErrorOf(*drawings);
  drawings->CalcMaxMinPrice(0, kBars);
  CPriceAxisConvertor third = Pane(2 * kPaneHeight, drawings->GetMaxValue(), drawings->GetMinValue());
  drawings->DrawByKLineMode(&dc, *series, 0, 0, kBars, third);
  std::printf("chart: %s\n", canvas.SavePng("formula_chart_100_bars").c_str());

  const CAxisGeometry a(main), b(lower), c(third);
  // The average's point at bar 50, drawn over the candles.
  EXPECT_EQ(canvas.At(a.PixelX(50), a.PixelY(Value(*ma, 0, 50))), static_cast<COLORREF>(ma->GetLineResult(0).Color));
  // A rising candle: red wick top, black body; a falling one filled in the fall colour.
  for (int i : {20, 21}) {
    const auto& bar = series->m_BaseVector[static_cast<size_t>(i)];
    const bool rising = bar.m_fClose > bar.m_fOpen;
    EXPECT_EQ(canvas.At(a.PixelX(i), a.PixelY(bar.m_fHigh)), rising ? kRiseColor : kFallColor) << i;
    const int middle = (a.PixelY(bar.m_fOpen) + a.PixelY(bar.m_fClose)) / 2;
    EXPECT_EQ(canvas.At(a.PixelX(i) + 1, middle), rising ? RGB(0, 0, 0) : kFallColor) << i;
  }
  // B under the low of bar 30, S over the high of bar 60, both at bar 80.
  const auto markX = [&](int i) { return static_cast<int>(a.X(i) + 1); };
  const auto lowY = [&](int i) { return a.PixelY(series->m_BaseVector[static_cast<size_t>(i)].m_fLow); };
  const auto highY = [&](int i) { return a.PixelY(series->m_BaseVector[static_cast<size_t>(i)].m_fHigh); };
  EXPECT_EQ(canvas.At(markX(30), lowY(30) + 12), kRiseColor);
  EXPECT_EQ(canvas.At(markX(60), highY(60) - 10), RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(markX(80), lowY(80) + 12), kRiseColor);
  EXPECT_EQ(canvas.At(markX(80), highY(80) - 10), RGB(0, 255, 0));
  EXPECT_NE(canvas.At(markX(31), lowY(31) + 12), kRiseColor);
  // The highest bar's label points at it with a grey arrow.
  EXPECT_TRUE(canvas.Any(CRect(markX(highest) - 12, highY(highest) - 6, markX(highest) + 12, highY(highest) - 2),
                         kPriceLabelColor));

  // MACD sticks: red above zero, the fall colour below, between the value's row and zero.
  for (int i = 30; i < kBars; i += 7) {
    const double v = Value(*macd, 2, i);
    if (std::fabs(b.Y(v) - b.Y(0)) < 4) continue;
    const int y = (b.PixelY(v) + b.PixelY(0)) / 2;
    EXPECT_EQ(canvas.At(b.PixelX(i), y), v > 0 ? kRiseColor : kFallColor) << i;
  }

  // Band between close+3 and close+1 (first colour), region between close-1 and close-3.
  const double close40 = series->m_BaseVector[40].m_fClose;
  EXPECT_EQ(canvas.At(c.PixelX(40) - 1, (c.PixelY(close40 + 3) + c.PixelY(close40 + 1)) / 2), RGB(0, 0, 200));
  const auto* region = dynamic_cast<const CFillRgnRunner*>(drawings->GetPeriodResult(1, 40));
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(canvas.At(c.PixelX(40) - 1, (c.PixelY(close40 - 1) + c.PixelY(close40 - 3)) / 2), region->GetColor());
  const int stickBar = FirstBarOf(*drawings, 2);
  ASSERT_GE(stickBar, 0);
  const double closeStick = series->m_BaseVector[static_cast<size_t>(stickBar)].m_fClose;
  const auto* stick = dynamic_cast<const CDrawStickLineRunner*>(drawings->GetPeriodResult(2, stickBar));
  ASSERT_NE(stick, nullptr);
  EXPECT_EQ(canvas.At(c.PixelX(stickBar), (c.PixelY(closeStick - 6) + c.PixelY(closeStick - 4)) / 2),
            stick->GetColor());
  const int textBar = FirstBarOf(*drawings, 3);
  ASSERT_GE(textBar, 0);
  const int textY = c.PixelY(series->m_BaseVector[static_cast<size_t>(textBar)].m_fClose + 6);
  const auto* text = dynamic_cast<const CDrawTextRunner*>(drawings->GetPeriodResult(3, textBar));
  ASSERT_NE(text, nullptr);
  // The glyph's edges are smoothed: some pixel of its cell is lit, none above it.
  EXPECT_FALSE(canvas.Only(CRect(c.PixelX(textBar), textY, c.PixelX(textBar) + 12, textY + 16), 0));
  EXPECT_TRUE(canvas.Only(CRect(c.PixelX(textBar), textY - 20, c.PixelX(textBar) + 12, textY - 4), 0));
  EXPECT_NE(text->GetColor(), 0u);

  // Hit tests answer the tips.
  CXStringT title, tip;
  const CPoint onAverage(a.PixelX(50), a.PixelY(Value(*ma, 0, 50)));
  ASSERT_TRUE(ma->IsHitOutputLine(50, onAverage, main, 50, title, tip));
  CXStringT expected;
  expected.Format(u" MA10 : %.2f \r\n", Value(*ma, 0, 50));
  EXPECT_EQ(tip, expected);
  EXPECT_EQ(title, *ma->GetFormulaNamePointer());
  EXPECT_FALSE(ma->IsHitOutputLine(50, CPoint(onAverage.x, onAverage.y + 40), main, 50, title, tip));
  ASSERT_TRUE(drawings->IsHitOutputLine(stickBar,
                                        CPoint(c.PixelX(stickBar), c.PixelY(closeStick - 5)), third, stickBar,
                                        title, tip));
  expected.Format(u"绘图函数:StickLine()\r\n起始值:%.2f\r\n终点值:%.2f\r\n", closeStick - 6, closeStick - 4);
  EXPECT_EQ(tip, expected);
  const auto& candle = series->m_BaseVector[20];
  ASSERT_TRUE(HitTestMainGraphRunners(candles, CPoint(a.PixelX(20), (a.PixelY(candle.m_fOpen) + a.PixelY(candle.m_fClose)) / 2),
                                      main, 20, 20, title, tip, series));
  EXPECT_EQ(title, candle.m_Time.Format(u"%Y-%m-%d"));
  EXPECT_EQ(tip.substr(0, 4), CXStringT(u"开 : "));
  // The wick outside the body gives no tip.
  EXPECT_FALSE(HitTestMainGraphRunners(candles, CPoint(a.PixelX(20), a.PixelY(candle.m_fHigh)), main, 20, 20,
                                       title, tip, series));
}

// A small result of hand-made runners over a 10-bar pane from 0 to 100.
class SmallPane : public ::testing::Test {
 protected:
  SmallPane() : canvas(200, 120), series(CloseSeries(std::vector<double>(10, 50))) {
    axis.Left = 0;
    axis.Top = 0;
    axis.Width = 200;
    axis.Height = 120;
    axis.BarWidth = 20;
    axis.TopPrice = 100;
    axis.BottomPrice = 0;
    axis.Margin = 10;
    result.InitializeForAllPeriod(KLINE_TYPE_DAY, 10, 3, 0, 10, 0, 0, 0, {}, {});
    result.SetFormulaName(u"TEST");
  }
  void Line(int line, int bar, double value, int style = 1, COLORREF color = kYellow) {
    const int32_t words[6] = {static_cast<int32_t>(color), style, 1, 0, 2, 0};
    result.MakeOutputRunner(line, bar, words, value, nullptr);
  }
  Canvas canvas;
  tag_KLINE_STRUCT series;
  CPriceAxisConvertor axis;
  CFormulaResult result;
};

TEST_F(SmallPane, TipsOfUnnamedLinesAndOfDrawingFunctions) {
  for (int i = 0; i < 10; ++i) Line(1, i, 20 + i);
  result.Add_DrawIcon_Action(2, 4, 60, 25, 3);
  result.Add_DrawTextAbs_Action(2, 6, 12, 30, u"abs", kWhite);
  result.DrawByKLineMode(&canvas.dc, series, 0, 0, 10, axis);
  const CAxisGeometry g(axis);
  CXStringT title, tip;
  ASSERT_TRUE(result.IsHitOutputLine(5, CPoint(g.PixelX(5), g.PixelY(25)), axis, 5, title, tip));
  EXPECT_EQ(tip, CXStringT(u" 第2条指标线 : 25.00 \r\n"));  // the second line, counted from 1
  EXPECT_EQ(title, CXStringT(u"TEST"));
  ASSERT_TRUE(result.IsHitOutputLine(4, CPoint(g.PixelX(4) - 8 + 1, g.PixelY(60) + 3 + 1), axis, 4, title, tip));
  EXPECT_EQ(tip, CXStringT(u"绘图函数:DrawIcon()\r\n数值:60.00\r\n图标索引号:25\r\nY轴偏移量:3\r\n"));
  ASSERT_TRUE(result.IsHitOutputLine(6, CPoint(13, 31), axis, 6, title, tip));
  EXPECT_EQ(tip, CXStringT(u"绘图函数:DrawTextAbs()\r\n横坐标:12.00\r\n纵坐标:30.00\r\n显示文本: abs\r\n"));
}

// DRAWICON draws the library's own 16x16 pictures: every number has one, and a number
// above 20 shows icon 20.
TEST_F(SmallPane, IconsOneToTwentyAreDrawnAndLargerNumbersShowTheLast) {
  for (int number = 1; number <= 20; ++number) {
    EXPECT_NE(GetDrawIconHandle(number), nullptr) << number;
    if (number > 1) {
      EXPECT_NE(GetDrawIconHandle(number), GetDrawIconHandle(number - 1)) << number;
    }
  }
  result.Add_DrawIcon_Action(2, 1, 50, 1, 0);
  result.Add_DrawIcon_Action(2, 4, 50, 20, 0);
  result.Add_DrawIcon_Action(2, 7, 50, 25, 0);
  result.DrawByKLineMode(&canvas.dc, series, 0, 0, 10, axis);
  canvas.SavePng("drawicons");
  const CAxisGeometry g(axis);
  auto box = [&](int bar) { return CRect(g.PixelX(bar) - 8, g.PixelY(50), g.PixelX(bar) + 8, g.PixelY(50) + 16); };
  EXPECT_TRUE(canvas.Any(box(1), RGB(230, 30, 30))) << "icon 1: the red arrow";
  EXPECT_TRUE(canvas.Any(box(4), RGB(150, 60, 200))) << "icon 20: the purple disc";
  EXPECT_TRUE(canvas.Any(box(4), kWhite));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(canvas.At(box(7).left + x, box(7).top + y), canvas.At(box(4).left + x, box(4).top + y))
          << "icon 25 is icon 20 at " << x << "," << y;
    }
  }
}

TEST_F(SmallPane, PanesThatCannotPlaceValuesDrawNothing) {
  for (int i = 0; i < 10; ++i) Line(0, i, 40 + i);
  const auto blank = [&] { return !canvas.Any(CRect(0, 0, 200, 120), kYellow); };
  CXStringT title, tip;
  // A range without height, or one that is not a number.
  for (float top : {0.0f, NAN}) {
    CPriceAxisConvertor flat = axis;
    flat.TopPrice = top;
    flat.BottomPrice = 0;
    result.DrawByKLineMode(&canvas.dc, series, 0, 0, 10, flat);
    EXPECT_TRUE(blank());
    EXPECT_FALSE(result.IsHitOutputLine(5, CPoint(110, 60), flat, 5, title, tip));
  }
  // A value that is not finite is not drawn and breaks the line there.
  Line(0, 5, NAN);
  result.DrawByKLineMode(&canvas.dc, series, 0, 0, 10, axis);
  const CAxisGeometry g(axis);
  EXPECT_EQ(canvas.At(g.PixelX(3), g.PixelY(43)), kYellow);
  EXPECT_NE(canvas.At((g.PixelX(4) + g.PixelX(6)) / 2, g.PixelY(45)), kYellow);
  EXPECT_FALSE(result.IsHitOutputLine(5, CPoint(g.PixelX(5), g.PixelY(45)), axis, 5, title, tip));
}

TEST_F(SmallPane, LineDrawingsClipExtendAndKeepMarkersInside) {
  // Extended both ways across the pane: markers only where the ends are inside.
  result.Add_DrawLine_Action(3, 50, 6, 50, kWhite, 1, 3);
  // Both ends at one point: no direction to walk, markers only, and no endless walk.
  result.Add_DrawLine_Action(2, 30, 2, 30, kYellow, 1, 3);
  // Wholly left of the pane with its first bar.
  result.Add_DrawLine_Action(-5, 80, 1, 80, kRiseColor, 1, 0);
  for (int i = 0; i < 10; ++i) Line(0, i, 10);
  result.DrawByKLineMode(&canvas.dc, series, 0, 0, 10, axis);
  const CAxisGeometry g(axis);
  EXPECT_EQ(canvas.At(1, g.PixelY(50)), kWhite);
  EXPECT_EQ(canvas.At(198, g.PixelY(50)), kWhite);
  EXPECT_EQ(canvas.At(g.PixelX(3), g.PixelY(50) - 2), kWhite);  // the marker at bar 3
  EXPECT_EQ(canvas.At(g.PixelX(2) + 1, g.PixelY(30) + 1), kYellow);
  EXPECT_EQ(canvas.At(g.PixelX(1), g.PixelY(80) - 2), kRiseColor);  // inside end keeps its marker
  EXPECT_NE(canvas.At(2, g.PixelY(80) - 2), kRiseColor);            // the clipped end has none
}

TEST_F(SmallPane, ErrorTextAloneAndNoHit) {
  for (int i = 0; i < 10; ++i) Line(0, i, 50);
  result.ErrorOccur(u"错误");
  result.DrawByKLineMode(&canvas.dc, series, 0, 0, 10, axis);
  EXPECT_FALSE(canvas.Any(CRect(0, 0, 200, 120), kYellow));
  EXPECT_TRUE(canvas.Any(CRect(60, 30, 140, 80), kWhite));
  CXStringT title, tip;
  EXPECT_FALSE(result.IsHitOutputLine(5, CPoint(110, 60), axis, 5, title, tip));
}

TEST(Drawing, SegmentDistance) {
  EXPECT_DOUBLE_EQ(PointToSegmentDistance(5, 3, 0, 0, 10, 0), 3);
  EXPECT_DOUBLE_EQ(PointToSegmentDistance(-3, 4, 0, 0, 10, 0), 5);
  EXPECT_DOUBLE_EQ(PointToSegmentDistance(13, 4, 0, 0, 10, 0), 5);
  EXPECT_DOUBLE_EQ(PointToSegmentDistance(3, 4, 0, 0, 0, 0), 5);  // a segment without length
}

TEST(Drawing, AMinuteChartStartingLateLeadsInFromThePreviousClose) {
  Canvas canvas(400, 200);
  auto day = std::make_shared<tag_KLINE_STRUCT>(CloseSeries({11, 12, 11.5}));
  const CAdvDateTime first(2024, 6, 14, 9, 35, 0);
  for (int i = 0; i < 3; ++i) {
    auto& bar = day->m_BaseVector[static_cast<size_t>(i)];
    bar.m_Time = CAdvDateTime(first.GetTime() + 60 * i);
    bar.m_fLastClose = 10;
  }
  const int pos = CKFruZidido::TimeToPos(first);
  ASSERT_GT(pos, 1);
  CPriceAxisConvertor axis;
  axis.Width = 400;
  axis.Height = 200;
  axis.BarWidth = 2;
  axis.TopPrice = 13;
  axis.BottomPrice = 9;
  MainGraphRunnerListPtr list;
  BuildFenshiRunnerList(list, day);
  DrawMainGraphRunners(list, &canvas.dc, axis, 0, 0, 3, 1, day);
  const CAxisGeometry g(axis);
  const int s = static_cast<int>((pos - 1) * axis.BarWidth);
  // White at the previous close from the left edge to the slot before the first bar.
  EXPECT_EQ(canvas.At(0, g.PixelY(10)), kWhite);
  EXPECT_EQ(canvas.At(s - 1, g.PixelY(10)), kWhite);
  // The price line goes on through the later bars.
  EXPECT_EQ(canvas.At(g.PixelX(pos + 1), g.PixelY(12)), kWhite);
}

// A bar with a NaN or infinite price has no place on the axis: its candle is left out,
// and a minute line breaks there rather than run to a point off the pane.
TEST(Drawing, BarsWithoutFinitePricesAreLeftOut) {
  constexpr int kCandles = 6;
  Canvas candles(240, 200);
  std::vector<BarData> rows;
  for (int i = 0; i < kCandles; ++i) rows.push_back({10, 12, 9, 11, 100, 0});
  rows[2].high = INFINITY;
  rows[3].close = NAN;
  rows[4].low = -INFINITY;
  auto series = std::make_shared<tag_KLINE_STRUCT>(MakeSeries(rows));
  CPriceAxisConvertor axis;
  axis.Width = 240;
  axis.Height = 200;
  axis.BarWidth = 240.0f / kCandles;
  axis.TopPrice = 13;
  axis.BottomPrice = 8;
  MainGraphRunnerListPtr list;
  BuildKLineRunnerList(list, true, series);
  DrawMainGraphRunners(list, &candles.dc, axis, 0, 0, kCandles, 1, series);
  const CAxisGeometry g(axis);
  auto column = [&](int bar) { return CRect(g.BodyLeft(bar) - 1, 0, g.BodyRight(bar) + 1, 200); };
  for (int bar = 0; bar < kCandles; ++bar) {
    EXPECT_EQ(candles.Only(column(bar), 0), bar >= 2 && bar <= 4) << "bar " << bar;
  }
  candles.SavePng("non_finite_candles");

  Canvas minutes(400, 200);
  auto day = std::make_shared<tag_KLINE_STRUCT>(CloseSeries({11, NAN, 12, 11.5}));
  const CAdvDateTime first(2024, 6, 14, 9, 35, 0);
  for (int i = 0; i < 4; ++i) {
    auto& bar = day->m_BaseVector[static_cast<size_t>(i)];
    bar.m_Time = CAdvDateTime(first.GetTime() + 60 * i);
    bar.m_fLastClose = 10;
  }
  axis.Width = 400;
  axis.BarWidth = 8;
  MainGraphRunnerListPtr line;
  BuildFenshiRunnerList(line, day);
  DrawMainGraphRunners(line, &minutes.dc, axis, 0, 0, 4, 1, day);
  const CAxisGeometry m(axis);
  const int pos = CKFruZidido::TimeToPos(first);
  EXPECT_TRUE(minutes.Only(CRect(m.PixelX(pos + 1) - 2, 0, m.PixelX(pos + 1) + 3, 200), 0))
      << "nothing at the minute without a price";
  EXPECT_EQ(minutes.At(m.PixelX(pos + 2), m.PixelY(12)), kWhite) << "the line goes on after it";
}

TEST(Drawing, MinuteListsFollowTheirSeries) {
  auto day = std::make_shared<tag_KLINE_STRUCT>(CloseSeries({10, 11, 12}));
  MainGraphRunnerListPtr list;
  BuildFenshiRunnerList(list, day);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_FLOAT_EQ(dynamic_cast<CFenshi_MainGraphApiRunner*>((*list)[2])->GetSum(), 33);
  // The last bar changed: its runner is renewed.
  day->m_BaseVector.back().m_fClose = 14;
  UpdateFenshiRunnerList(list, day);
  EXPECT_FLOAT_EQ(dynamic_cast<CFenshi_MainGraphApiRunner*>((*list)[2])->GetSum(), 35);
  // Two bars more: the whole list again, and the series marked for a full recomputation.
  day->m_BaseVector.push_back(day->m_BaseVector.back());
  day->m_BaseVector.push_back(day->m_BaseVector.back());
  UpdateFenshiRunnerList(list, day);
  EXPECT_EQ(list->size(), 5u);
  EXPECT_EQ(day->m_bNeedRecalc, 1);
  // K-line lists: one bar more appends, two more append nothing.
  MainGraphRunnerListPtr candles;
  BuildKLineRunnerList(candles, true, day);
  day->m_BaseVector.push_back(day->m_BaseVector.back());
  AppendKLineRunner(candles, day, true);
  EXPECT_EQ(candles->size(), 6u);
  day->m_BaseVector.push_back(day->m_BaseVector.back());
  day->m_BaseVector.push_back(day->m_BaseVector.back());
  AppendKLineRunner(candles, day, true);
  EXPECT_EQ(candles->size(), 6u);
}

}  // namespace
