// The chart tools of the main chart: the range statistics dialog and its texts, the
// trade-model report with the trades it collects, and the coloured-K-line match dialog
// that prunes its formula tree and gives the chart its formula back.
#include <gtest/gtest.h>

#include <QTimer>

#include <string>
#include <vector>

#include "app/charts/MainGraphicWnd.h"
#include "app/charts/RangeStatDialog.h"
#include "app/charts/tests/MainChartTestSupport.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace charttools_test {

using mainchart_test::ChartPage;
using mainchart_test::SelectDayStock;
using Bar = tag_KLINE_STRUCT::KLBaseType;

class ChartToolsTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  void TearDown() override { CDataCacheEngine::Stop(); }

  static void Show(CMainGraphicWndWithFormulaBar& wnd, ChartPage& page, const CRect& rect = CRect(0, 0, 900, 600)) {
    ASSERT_TRUE(wnd.Create(&page.page, page.pageId, 7));
    wnd.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
    wnd.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
  }
};

// ---------------------------------------------------------------- range statistics

// Three bars of 2024-06-10 .. 12 with volumes in the millions.
tag_KLINE_STRUCT RangeSeries() {
  tag_KLINE_STRUCT series;
  struct Row {
    int day;
    float open, high, low, close, volume, amount, lastClose;
  };
  const Row rows[] = {
      {10, 10.0f, 10.8f, 9.6f, 10.5f, 1500000.0f, 1575.25f, 10.0f},
      {11, 10.5f, 11.2f, 10.1f, 11.0f, 2000000.0f, 2200.5f, 10.5f},
      {12, 11.0f, 11.1f, 9.9f, 10.0f, 1234567.0f, 1234.0f, 11.0f},
  };
  for (const Row& r : rows) {
    Bar bar;
    bar.m_Time = CAdvDateTime(2024, 6, r.day);
    bar.m_fOpen = r.open, bar.m_fHigh = r.high, bar.m_fLow = r.low, bar.m_fClose = r.close;
    bar.m_fVolume = r.volume, bar.m_fAmount = r.amount, bar.m_fLastClose = r.lastClose;
    series.m_BaseVector.push_back(bar);
  }
  series.m_fCapital = 100000000.0f;
  return series;
}

std::vector<CXStringT> Texts(const CCalcSelectRangeDialog& dialog) {
  std::vector<CXStringT> texts;
  for (int i = 0; i < CCalcSelectRangeDialog::kFieldCount; ++i) texts.push_back(dialog.GetFieldText(i));
  return texts;
}

TEST_F(ChartToolsTest, RangeStatisticsGiveTheFifteenTexts) {
  CCalcSelectRangeDialog dialog;
  // A fresh dialog shows nothing.
  for (const CXStringT& text : Texts(dialog)) EXPECT_TRUE(text.empty());

  // The whole series, starting at its first bar.
  dialog.ComputeRange(RangeSeries(), 0, 2);
  const std::vector<CXStringT> expected = {
      u"2024年06月10日", u"2024年06月12日", u"共2个周期", u"10.000", u"11.200", u"9.600", u"10.000",
      u"4,734,567手",
      u"5,009.75万",
      // Against the first bar's previous close 10.0: no change, amplitude 16%.
      u"0.00%", u"16.00%", u"0.00",
      // (10.5 + 11 + 10) / 3 and the volume-weighted close.
      u"10.50",
      u"10.58",
      // 4,734,567 of 100,000,000.
      u"4.73%"};
  EXPECT_EQ(Texts(dialog), expected);

  // One bar: no periods, its own prices, the average is its close.
  dialog.ComputeRange(RangeSeries(), 1, 1);
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kPeriods), u"共0个周期");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kOpen), u"10.500");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kHigh), u"11.200");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kLow), u"10.100");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kClose), u"11.000");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kAverage), u"11.00");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kWeightedAverage), u"11.00");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kChangePercent), u"4.76%");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kChange), u"0.50");
}

TEST_F(ChartToolsTest, RangeStatisticsLeaveNothingOfAnEarlierRangeAndGuardTheirDivisions) {
  CCalcSelectRangeDialog dialog;
  dialog.ComputeRange(RangeSeries(), 0, 2);
  ASSERT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kTurnover), u"4.73%");

  // Without share capital, no reference price and no volume: turnover empty, the divided
  // values "--", the others as usual.
  tag_KLINE_STRUCT bare = RangeSeries();
  bare.m_fCapital = 10000.0f;
  for (Bar& bar : bare.m_BaseVector) bar.m_fLastClose = 0, bar.m_fVolume = 0;
  dialog.ComputeRange(bare, 0, 1);
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kTurnover), u"");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kChangePercent), u"--");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kAmplitude), u"--");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kWeightedAverage), u"--");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kChange), u"11.00");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kVolume), u"0手");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kAverage), u"10.75");

  // A range beyond the last bar: the period count alone.
  dialog.ComputeRange(RangeSeries(), 1, 3);
  std::vector<CXStringT> expected(CCalcSelectRangeDialog::kFieldCount);
  expected[CCalcSelectRangeDialog::kPeriods] = u"共2个周期";
  EXPECT_EQ(Texts(dialog), expected);
}

TEST_F(ChartToolsTest, CommandShowsTheSelectedBarsBesideTheChartUntilTheSelectionGoes) {
  const auto cache = SelectDayStock(100);
  ChartPage page(KLINE_MODE_KLINE);
  CMainGraphicWndWithFormulaBar wnd;
  Show(wnd, page);
  const auto& axis = wnd.m_pGrapher->priceAxis;
  const int y = static_cast<int>(wnd.m_pGrapher->plotRect.Y + 20);
  auto barX = [&](float bars) { return static_cast<int>(axis.Left + axis.BarWidth * bars); };
  wnd.m_tracker.m_rect.SetRect(barX(10.5f), y, barX(30.5f), y + 60);
  wnd.SendMessage(WM_COMMAND, ID_CHART_RANGE_STATISTICS, 0);
  CCalcSelectRangeDialog* dialog = wnd.GetRangeStatisticsDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->m_hWnd, 0u);
  EXPECT_TRUE(dialog->IsWindowVisible());
  CWnd* caption = dialog;
  CXStringT title;
  caption->GetWindowText(title);
  EXPECT_EQ(title, u"时段统计");

  // The texts are those of the bars under the selection, counted from the first shown,
  // and the controls show them.
  const int start = cache->GetStartPos(KLINE_MODE_KLINE);
  CCalcSelectRangeDialog reference;
  reference.ComputeRange(*cache->GetDataContainer(KLINE_MODE_KLINE), start + 10, start + 30);
  EXPECT_EQ(Texts(*dialog), Texts(reference));
  CXStringT shown;
  dialog->GetDlgItem(CCalcSelectRangeDialog::kFirstFieldId + CCalcSelectRangeDialog::kPeriods)->GetWindowText(shown);
  EXPECT_EQ(shown, u"共20个周期");

  // Placed a client width and 30 pixels left of the chart's right edge, at the chart's top.
  CRect chart;
  wnd.GetClientRect(&chart);
  wnd.ClientToScreen(&chart);
  CRect client;
  dialog->GetClientRect(&client);
  CRect own;
  dialog->GetWindowRect(&own);
  EXPECT_EQ(own.left, chart.right - 30 - client.Width());
  EXPECT_EQ(own.top, chart.top);
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(*dialog, "range_statistics").empty());

  // A click that moves the selection recomputes; one outside it drops it and the dialog.
  wnd.m_tracker.m_rect.SetRect(barX(40.5f), y, barX(45.5f), y + 60);
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(barX(43), y + 30));
  ASSERT_EQ(wnd.GetRangeStatisticsDialog(), dialog);
  EXPECT_EQ(dialog->GetFieldText(CCalcSelectRangeDialog::kPeriods), u"共5个周期");
  // Two bars do not snap: the selection goes, and the dialog with it.
  wnd.m_tracker.m_rect.SetRect(barX(50.5f), y, barX(52.5f), y + 60);
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(barX(51.5f), y + 30));
  EXPECT_FALSE(wnd.HasSelection());
  EXPECT_EQ(wnd.GetRangeStatisticsDialog(), nullptr);
}

}  // namespace charttools_test
