// Formula results and main chart runners drawn into an offscreen DC: a 100-bar chart whose
// candles, marks, lines, sticks, texts, bands and regions land at the pixel rows their
// values give; the tips of the hit tests; panes that cannot place values.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "formula/runtime/BarMarks.h"
#include "formula/runtime/FormulaResult.h"
#include "formula/runtime/FormulaRunner.h"
#include "formula/runtime/MainGraphRunners.h"
#include "formula/runtime/RunnerDrawing.h"
#include "formula/runtime/tests/RuntimeTestSupport.h"
#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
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

// A pane at the top left of the picture.
CPriceAxisConvertor AxisOf(float width, float height, float barWidth, double top, double bottom, float margin = 0) {
  CPriceAxisConvertor axis;
  axis.Left = 0;
  axis.Top = 0;
  axis.Width = width;
  axis.Height = height;
  axis.BarWidth = barWidth;
  axis.TopPrice = static_cast<float>(top);
  axis.BottomPrice = static_cast<float>(bottom);
  axis.Margin = margin;
  return axis;
}

CPriceAxisConvertor Pane(float top, double high, double low) {
  CPriceAxisConvertor axis = AxisOf(kPaneWidth, kPaneHeight, static_cast<float>(kPaneWidth) / kBars, high, low, 10);
  axis.Top = top;
  return axis;
}

// Minutes of 2024-06-14 one after the other from `first`, after a previous close of 10.
std::shared_ptr<tag_KLINE_STRUCT> MinuteSeries(const std::vector<double>& closes, CAdvDateTime first) {
  auto day = std::make_shared<tag_KLINE_STRUCT>(CloseSeries(closes));
  for (size_t i = 0; i < closes.size(); ++i) {
    auto& bar = day->m_BaseVector[i];
    bar.m_Time = CAdvDateTime(first.GetTime() + 60 * static_cast<int64_t>(i));
    bar.m_fLastClose = 10;
  }
  return day;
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
  SmallPane() : canvas(200, 120), series(CloseSeries(std::vector<double>(10, 50))), axis(AxisOf(200, 120, 20, 100, 0, 10)) {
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

// Each output style draws its runner at the value's row (sticks from zero) and tips its
// value: dots and line-sticks with two decimals, sticks as a whole number.
TEST(Drawing, EachOutputStyleDrawsAndTipsItsValue) {
  struct Case {
    int style;
    const char* name;
    COLORREF colour;  // a colour the runner's pixels hold; black: any colour but black
    bool stick;       // drawn from zero to the value
    bool hitOnStick;  // the tip answers on the stick (else at the value's point)
    const char16_t* tip;
  };
  constexpr COLORREF kAnyLit = 0;
  const Case cases[] = {
      {2, "CROSSDOT", kYellow, false, false, u"40.00"},  {3, "CYCLEDOT", kYellow, false, false, u"40.00"},
      {4, "POINTDOT", kYellow, false, false, u"40.00"},  {6, "LINESTICK", kYellow, true, false, u"40.00"},
      {7, "COLORSTICK", kRiseColor, true, true, u"40"}, {8, "VOLSTICK", kFallColor, true, true, u"40"},
      {9, "COLOR3D", kAnyLit, true, true, u"40"},       {10, "STICK3D", kAnyLit, true, true, u"40"},
  };
  CPriceAxisConvertor axis = AxisOf(200, 120, 20, 100, 0, 10);
  const tag_KLINE_STRUCT series = CloseSeries(std::vector<double>(10, 50));
  const CAxisGeometry g(axis);
  for (const Case& c : cases) {
    Canvas canvas(200, 120);
    CFormulaResult result;
    result.InitializeForAllPeriod(KLINE_TYPE_DAY, 10, 1, 0, 10, 0, 0, 0, {}, {});
    const int32_t words[6] = {static_cast<int32_t>(kYellow), c.style, 1, 0, 2, 0};
    for (int bar = 0; bar < 10; ++bar) result.MakeOutputRunner(0, bar, words, 40, nullptr);
    result.DrawByKLineMode(&canvas.dc, series, 0, 0, 10, axis);
    const int x = g.PixelX(5), y = g.PixelY(40), zero = g.PixelY(0);
    const CRect around(x - 4, y - 4, x + 5, y + 5);
    const CRect stick(x - 1, y + 2, x + 2, zero - 2);
    const CRect where = c.stick ? stick : around;
    if (c.colour == kAnyLit) {
      EXPECT_FALSE(canvas.Only(where, 0)) << c.name;
    } else {
      EXPECT_TRUE(canvas.Any(where, c.colour)) << c.name;
    }
    EXPECT_TRUE(canvas.Only(CRect(x - 4, 0, x + 5, y - 6), 0)) << c.name << ": nothing above the value";
    CXStringT title, tip;
    const CPoint on = c.hitOnStick ? CPoint(x, (y + zero) / 2) : CPoint(x, y);
    ASSERT_TRUE(result.IsHitOutputLine(5, on, axis, 5, title, tip)) << c.name;
    EXPECT_NE(tip.find(CXStringT(u" : ") + c.tip + u" "), CXStringT::npos) << c.name;
    EXPECT_FALSE(result.IsHitOutputLine(5, CPoint(x, 12), axis, 5, title, tip)) << c.name;
  }
}

// The drawing functions' runners tip what they were given, where they drew.
TEST_F(SmallPane, DrawingFunctionsTipWhatTheyDraw) {
  result.Add_DrawText_Action(1, 1, 60, u"txt", 0, kWhite);
  result.Add_DrawKLine_Action(1, 3, 80, 60, 30, 70);
  result.Add_DrawBand_Action(1, 5, 80, 60, true, 80, kWhite, 60, kYellow);
  result.Add_FillRgn_Action(1, 7, 30, 10, true, 30, 10, kYellow);
  result.Add_StickLine_Action(1, 9, 20, 40, 0.5, 0, kWhite, 1);
  result.DrawByKLineMode(&canvas.dc, series, 0, 0, 10, axis);
  const CAxisGeometry g(axis);
  struct Case {
    int bar;
    CPoint point;
    const char16_t* tip;
  };
  const Case cases[] = {
      {1, CPoint(g.PixelX(1) + 2, g.PixelY(60) + 2), u"绘图函数:DrawText()\r\n坐标值:60.00\r\n显示文本: txt\r\n"},
      {3, CPoint(g.PixelX(3), g.PixelY(65)),
       u"绘图函数:DrawKLine()\r\n最高:80.00\r\n开盘:60.00\r\n最低:30.00\r\n收盘:70.00\r\n"},
      {5, CPoint(static_cast<int>(g.X(5)) - 4, g.PixelY(70)), u"绘图函数:DrawBand()\r\n起始值:80.00\r\n终点值:60.00\r\n"},
      {7, CPoint(static_cast<int>(g.X(7)) - 4, g.PixelY(20)), u"绘图函数:FillRgn()\r\n起始值:30.00\r\n终点值:10.00\r\n"},
      {9, CPoint(g.PixelX(9), g.PixelY(30)), u"绘图函数:StickLine()\r\n起始值:20.00\r\n终点值:40.00\r\n"},
  };
  for (const Case& c : cases) {
    CXStringT title, tip;
    ASSERT_TRUE(result.IsHitOutputLine(c.bar, c.point, axis, c.bar, title, tip)) << c.bar;
    EXPECT_EQ(tip, CXStringT(c.tip)) << c.bar;
    EXPECT_FALSE(result.IsHitOutputLine(c.bar, CPoint(c.point.x, 2), axis, c.bar, title, tip)) << c.bar;
  }
  canvas.SavePng("drawing_function_tips");
}

// An explain text fills its rectangle with its background and writes its text in its
// colour.
TEST(Drawing, AnExplainTextFillsItsRectangleAndWritesItsText) {
  Canvas canvas(200, 40);
  CFormulaResult result;
  result.InitializeForAllPeriod(KLINE_TYPE_DAY, 3, 1, 0, 3, 0, 0, 0, {}, {});
  CXStringT text = u"说明 MA";
  result.Add_ExplainText_Action(2, text, u"宋体", CSize(8, 16), true, false, kYellow, RGB(0, 0, 128));
  EXPECT_TRUE(text.empty()) << "the text is taken over";
  const auto container = result.GetPeriodExplainContainer(2);
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->size(), 1u);
  const CRect rect(10, 10, 190, 30);
  (*container)[0]->Draw(&canvas.dc, rect);
  EXPECT_EQ(canvas.At(185, 12), RGB(0, 0, 128)) << "the background";
  EXPECT_TRUE(canvas.Only(CRect(0, 0, 200, 10), 0)) << "nothing outside";
  EXPECT_TRUE(canvas.Any(CRect(10, 10, 80, 30), kYellow)) << "the text";
  EXPECT_EQ(result.GetPeriodExplainContainer(1), nullptr);
}

// The newest-bar draw paints only the last three periods (and line drawings touching
// them); the intraday draw puts each period at its minute's slot of the day.
TEST(Drawing, NewestBarAndIntradayDrawsPaintTheirPeriodsOnly) {
  CPriceAxisConvertor axis = AxisOf(600, 120, 2, 100, 0, 10);
  const int32_t words[6] = {static_cast<int32_t>(kYellow), 2, 1, 0, 2, 0};  // cross dots
  const CAxisGeometry g(axis);
  auto dotAt = [&](const Canvas& canvas, int x) { return canvas.Any(CRect(x - 3, g.PixelY(40) - 4, x + 4, g.PixelY(40) + 4), kYellow); };

  // K-line: ten bars, 20 pixels each; a line drawing over bars 0 and 1.
  CPriceAxisConvertor kline = AxisOf(200, 120, 20, 100, 0, 10);
  const CAxisGeometry k(kline);
  const tag_KLINE_STRUCT days = CloseSeries(std::vector<double>(10, 50));
  struct Newest {
    int end;
    std::vector<int> drawn;
    bool line;
  };
  const Newest newest[] = {{2, {0, 1}, true}, {10, {7, 8, 9}, false}, {11, {}, false}};
  for (const Newest& c : newest) {
    Canvas canvas(200, 120);
    CFormulaResult result;
    result.InitializeForAllPeriod(KLINE_TYPE_DAY, 10, 1, 0, 10, 0, 0, 0, {}, {});
    for (int bar = 0; bar < 10; ++bar) result.MakeOutputRunner(0, bar, words, 40, nullptr);
    result.Add_DrawLine_Action(0, 80, 1, 80, kWhite, 1, 0);
    result.DrawLastByKLineMode(&canvas.dc, days, 0, c.end, kline);
    for (int bar = 0; bar < 10; ++bar) {
      const bool expected = std::find(c.drawn.begin(), c.drawn.end(), bar) != c.drawn.end();
      EXPECT_EQ(canvas.Any(CRect(k.PixelX(bar) - 3, k.PixelY(40) - 4, k.PixelX(bar) + 4, k.PixelY(40) + 4), kYellow),
                expected)
          << "end " << c.end << " bar " << bar;
    }
    EXPECT_EQ(canvas.Any(CRect(0, k.PixelY(80) - 1, 200, k.PixelY(80) + 2), kWhite), c.line) << "end " << c.end;
  }

  // Intraday: minutes 9:31, 9:32, 9:40, 13:01 and 15:00 at their slots.
  tag_KLINE_STRUCT minutes = *MinuteSeries(std::vector<double>(5, 50), CAdvDateTime(2024, 6, 14, 9, 31, 0));
  const CAdvDateTime day(2024, 6, 14);
  const int offsets[5] = {9 * 60 + 31, 9 * 60 + 32, 9 * 60 + 40, 13 * 60 + 1, 15 * 60};
  for (int i = 0; i < 5; ++i) minutes.m_BaseVector[static_cast<size_t>(i)].m_Time = CAdvDateTime(day.GetTime() + 60 * offsets[i]);
  struct Intraday {
    bool newest;
    std::vector<int> drawn;
  };
  for (const Intraday& c : {Intraday{false, {0, 1, 2, 3, 4}}, Intraday{true, {2, 3, 4}}}) {
    Canvas canvas(600, 120);
    CFormulaResult result;
    result.InitializeForAllPeriod(KLINE_TYPE_FENSHI, 5, 1, 0, 5, 0, 0, 0, {}, {});
    for (int bar = 0; bar < 5; ++bar) result.MakeOutputRunner(0, bar, words, 40, nullptr);
    if (c.newest) {
      result.DrawLastByFenshiMode(&canvas.dc, minutes, 5, axis);
    } else {
      result.DrawByFenshiMode(&canvas.dc, minutes, 0, 5, axis);
    }
    for (int i = 0; i < 5; ++i) {
      const int slot = CKFruZidido::TimeToPos(minutes.m_BaseVector[static_cast<size_t>(i)].m_Time);
      const bool expected = std::find(c.drawn.begin(), c.drawn.end(), i) != c.drawn.end();
      EXPECT_EQ(dotAt(canvas, g.PixelX(slot)), expected) << (c.newest ? "newest " : "all ") << i << " slot " << slot;
    }
  }
}

// Colour-K candles: a bar the formula marks 1 has a red outline over a light red body,
// one it marks 2 is cyan through and through; an unmarked bar keeps the rise look.
TEST(Drawing, ColourKCandlesTakeTheirMarksColours) {
  Canvas canvas(120, 120);
  std::vector<BarData> rows(3, BarData{40, 70, 30, 60, 100, 0});
  auto series = std::make_shared<tag_KLINE_STRUCT>(MakeSeries(rows));
  SetBarColorKMark(series->m_BaseVector[1], 1);
  SetBarColorKMark(series->m_BaseVector[2], 2);
  const CPriceAxisConvertor axis = AxisOf(120, 120, 40, 80, 20);
  MainGraphRunnerListPtr candles;
  BuildKLineRunnerList(candles, true, series);
  DrawMainGraphRunners(candles, &canvas.dc, axis, 0, 0, 3, 1, series);
  canvas.SavePng("colour_k_candles");
  const CAxisGeometry g(axis);
  const int middle = g.PixelY(50);
  struct Case {
    COLORREF wick;
    COLORREF body;
  };
  const Case cases[] = {{kRiseColor, RGB(0, 0, 0)}, {kRiseColor, 0x5454FF}, {0xFFFF00, 0xFFFF00}};
  for (int bar = 0; bar < 3; ++bar) {
    EXPECT_EQ(canvas.At(g.PixelX(bar), g.PixelY(68)), cases[bar].wick) << bar;
    EXPECT_EQ(canvas.At(g.PixelX(bar) + 5, middle), cases[bar].body) << bar;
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
  const CAdvDateTime first(2024, 6, 14, 9, 35, 0);
  auto day = MinuteSeries({11, 12, 11.5}, first);
  const int pos = CKFruZidido::TimeToPos(first);
  ASSERT_GT(pos, 1);
  const CPriceAxisConvertor axis = AxisOf(400, 200, 2, 13, 9);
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
  CPriceAxisConvertor axis = AxisOf(240, 200, 240.0f / kCandles, 13, 8);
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
  const CAdvDateTime first(2024, 6, 14, 9, 35, 0);
  auto day = MinuteSeries({11, NAN, 12, 11.5}, first);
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
