// The chart tools of the main chart: the range statistics dialog and its texts, the
// trade-model report with the trades it collects, and the coloured-K-line match dialog
// that prunes its formula tree and gives the chart its formula back.
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "app/charts/ColouredKMatchDialog.h"
#include "app/charts/MainGraphicWnd.h"
#include "app/charts/RangeStatDialog.h"
#include "app/charts/TradeReportWnd.h"
#include "app/charts/tests/MainChartTestSupport.h"
#include "formula/runtime/BarMarks.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/compiler/Reckoner.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace charttools_test {

using mainchart_test::ChartPage;
using mainchart_test::SelectDayStock;
using Bar = tag_KLINE_STRUCT::KLBaseType;

class ChartToolsTest : public mainchart_test::MainChartFixture {};

// ---------------------------------------------------------------- range statistics

// Four bars of 2024-06-10 .. 13 with volumes in the millions and amounts in yuan, as the
// day files give them: without previous closes.
tag_KLINE_STRUCT RangeSeries() {
  tag_KLINE_STRUCT series;
  struct Row {
    int day;
    float open, high, low, close, volume, amount;
  };
  const Row rows[] = {
      {10, 10.0f, 10.8f, 9.6f, 10.5f, 1500000.0f, 15752500.0f},
      {11, 10.5f, 11.2f, 10.1f, 11.0f, 2000000.0f, 22005000.0f},
      {12, 11.0f, 11.1f, 9.9f, 10.0f, 1234567.0f, 12340000.0f},
      {13, 10.0f, 10.4f, 9.8f, 10.2f, 1000000.0f, 10200000.0f},
  };
  for (const Row& r : rows) {
    Bar bar;
    bar.m_Time = CAdvDateTime(2024, 6, r.day);
    bar.m_fOpen = r.open, bar.m_fHigh = r.high, bar.m_fLow = r.low, bar.m_fClose = r.close;
    bar.m_fVolume = r.volume, bar.m_fAmount = r.amount;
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

  // Bars 1 to 3, measured from the close of bar 0 (10.5).
  dialog.ComputeRange(RangeSeries(), 1, 3);
  const std::vector<CXStringT> expected = {
      u"2024年06月11日", u"2024年06月13日", u"共2个周期", u"10.500", u"11.200", u"9.800", u"10.200",
      u"4,234,567手",
      // 44,545,000 yuan.
      u"4,454.50万",
      // 10.2 against 10.5; (11.2 - 9.8) / 10.5.
      u"-2.86%", u"13.33%", u"-0.30",
      // (11 + 10 + 10.2) / 3 and the volume-weighted close.
      u"10.40",
      u"10.52",
      // 4,234,567 of 100,000,000.
      u"4.23%"};
  EXPECT_EQ(Texts(dialog), expected);

  struct Case {
    int first, last;
    const char16_t *periods, *open, *close, *average, *change, *changePercent, *amplitude;
  };
  const Case cases[] = {
      // One bar: no periods, its own prices, the average is its close.
      {1, 1, u"共0个周期", u"10.500", u"11.000", u"11.00", u"0.50", u"4.76%", u"10.48%"},
      // From the first bar there is no close before the range to measure from.
      {0, 2, u"共2个周期", u"10.000", u"10.000", u"10.50", u"--", u"--", u"--"},
      {0, 0, u"共0个周期", u"10.000", u"10.500", u"10.50", u"--", u"--", u"--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    dialog.ComputeRange(RangeSeries(), c.first, c.last);
    EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kPeriods), c.periods);
    EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kOpen), c.open);
    EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kClose), c.close);
    EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kAverage), c.average);
    EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kChange), c.change);
    EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kChangePercent), c.changePercent);
    EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kAmplitude), c.amplitude);
  }
}

TEST_F(ChartToolsTest, RangeStatisticsLeaveNothingOfAnEarlierRangeAndGuardTheirDivisions) {
  CCalcSelectRangeDialog dialog;
  dialog.ComputeRange(RangeSeries(), 0, 2);
  ASSERT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kTurnover), u"4.73%");

  // Without share capital, no close before the range and no volume: turnover empty, the
  // divided values "--", the others as usual.
  tag_KLINE_STRUCT bare = RangeSeries();
  bare.m_fCapital = 10000.0f;
  bare.m_BaseVector[0].m_fClose = 0;
  for (Bar& bar : bare.m_BaseVector) bar.m_fVolume = 0;
  dialog.ComputeRange(bare, 1, 2);
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kTurnover), u"");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kChangePercent), u"--");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kAmplitude), u"--");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kWeightedAverage), u"--");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kChange), u"--");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kVolume), u"0手");
  EXPECT_EQ(dialog.GetFieldText(CCalcSelectRangeDialog::kAverage), u"10.50");

  // A range beyond the last bar: the period count alone.
  dialog.ComputeRange(RangeSeries(), 2, 4);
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

// ---------------------------------------------------------------- trade-model report

// Marks on the selected stock's day bars (bar index, mark), and the market index's days
// linked to the series: every day but those left out.
void MarkTrades(const CDataCacheEngine::CachePtr& cache, const std::vector<std::pair<int, int>>& marks,
                const std::vector<int>& indexDaysMissing) {
  const auto series = cache->GetDataContainer(KLINE_MODE_KLINE);
  auto& bars = series->m_BaseVector;
  for (auto& bar : bars) SetBarTradeMark(bar, 0);
  for (const auto& [i, mark] : marks) SetBarTradeMark(bars[static_cast<size_t>(i)], mark);
  auto index = std::make_shared<tag_KLINE_STRUCT>();
  for (size_t i = 0; i < bars.size(); ++i) {
    if (std::find(indexDaysMissing.begin(), indexDaysMissing.end(), static_cast<int>(i)) != indexDaysMissing.end()) {
      continue;
    }
    Bar day = bars[i];
    day.m_fClose = 1000.0f + 10.0f * static_cast<float>(i);
    index->m_BaseVector.push_back(day);
  }
  series->m_spIndex = index;
}

TEST_F(ChartToolsTest, TradesRunFromBuyToSellAsTheMarksSay) {
  const auto cache = SelectDayStock(30);
  // A sell before any buy; buy, buy, sell; buy, then buy-and-sell twice, never sold at the
  // end; the index lacks the day of bar 12.
  MarkTrades(cache, {{0, 3}, {2, 1}, {4, 1}, {6, 3}, {8, 1}, {10, 5}, {12, 5}, {14, 3}, {16, 5}}, {12});
  const auto& bars = *cache->GetKLBaseVector(KLINE_MODE_KLINE);
  CTradeReportDialog report;
  report.CollectTrades(KLINE_MODE_KLINE);
  const auto& trades = CTradeReportDialog::GetTrades();
  struct Expected {
    int buy, sell;
    bool indexKnown;
  };
  const Expected expected[] = {{2, 6, true}, {8, 10, true}, {10, 12, false}, {12, 14, false}};
  ASSERT_EQ(trades.size(), std::size(expected));
  for (size_t k = 0; k < trades.size(); ++k) {
    const auto& e = expected[k];
    const auto& buy = bars[static_cast<size_t>(e.buy)];
    const auto& sell = bars[static_cast<size_t>(e.sell)];
    EXPECT_EQ(trades[k].m_BuyTime.GetTime(), buy.m_Time.GetTime()) << k;
    EXPECT_EQ(trades[k].m_SellTime.GetTime(), sell.m_Time.GetTime()) << k;
    EXPECT_FLOAT_EQ(trades[k].m_fBuyPrice, buy.m_fClose) << k;
    EXPECT_FLOAT_EQ(trades[k].m_fSellPrice, sell.m_fClose) << k;
    EXPECT_NEAR(trades[k].m_fProfit, (sell.m_fClose - buy.m_fClose) / buy.m_fClose * 100, 1e-4) << k;
    if (e.indexKnown) {
      const float from = 1000.0f + 10.0f * static_cast<float>(e.buy);
      const float to = 1000.0f + 10.0f * static_cast<float>(e.sell);
      EXPECT_NEAR(trades[k].m_fIndexChange, (to - from) / from * 100, 1e-4) << k;
    } else {
      EXPECT_EQ(trades[k].m_fIndexChange, tag_TRADEREPORT_RECORD_STRUCT::kNoIndexValue) << k;
    }
  }

  // A new collection starts over; without a selected stock there is nothing.
  MarkTrades(cache, {{1, 1}, {3, 3}}, {});
  report.CollectTrades(KLINE_MODE_KLINE);
  EXPECT_EQ(CTradeReportDialog::GetTrades().size(), 1u);
  CDataCacheEngine::Stop();
  report.CollectTrades(KLINE_MODE_KLINE);
  EXPECT_TRUE(CTradeReportDialog::GetTrades().empty());
}

TEST_F(ChartToolsTest, TheReportCommandListsTheTradesInTheirColours) {
  const auto cache = SelectDayStock(30);
  ChartPage page(KLINE_MODE_KLINE);
  CMainGraphicWndWithFormulaBar wnd;
  Show(wnd, page);
  // Marked after the chart took its page's trading formula (none), which clears the marks.
  MarkTrades(cache, {{2, 1}, {6, 3}, {8, 1}, {10, 3}, {12, 1}, {14, 3}}, {14});
  auto& bars = *cache->GetKLBaseVector(KLINE_MODE_KLINE);
  // A rise, a fall and a flat trade.
  bars[2].m_fClose = 10.0f, bars[6].m_fClose = 11.0f;
  bars[8].m_fClose = 10.0f, bars[10].m_fClose = 9.5f;
  bars[12].m_fClose = 10.0f, bars[14].m_fClose = 10.0f;

  CTradeReportDialog* shown = nullptr;
  std::vector<std::vector<CXStringT>> rows;
  std::vector<std::pair<COLORREF, COLORREF>> profitColours;
  std::vector<CXStringT> tabs;
  CRect placed;
  CXStringT title;
  QTimer::singleShot(0, [&] {
    shown = dynamic_cast<CTradeReportDialog*>(CWnd::FromHandle(::GetActiveWindow()));
    if (shown == nullptr) return;
    shown->GetWindowText(title);
    shown->GetWindowRect(&placed);
    for (int t = 0; t < shown->m_tab.GetItemCount(); ++t) tabs.push_back(shown->m_tab.GetItemText(t));
    CXTPReportRows* list = shown->m_list.GetRows();
    for (int r = 0; r < list->GetCount(); ++r) {
      CXTPReportRecord* record = list->GetAt(r)->GetRecord();
      std::vector<CXStringT> texts;
      for (int c = 0; c < record->GetItemCount(); ++c) texts.push_back(record->GetItem(c)->GetCaption(nullptr));
      rows.push_back(texts);
      profitColours.emplace_back(record->GetItem(4)->GetTextColor(), record->GetItem(4)->GetBackgroundColor());
    }
    vt::test::PumpPending();
    vt::test::RenderToPng(*shown, "trade_report");
    shown->m_tab.SetCurSel(1);
    vt::test::PumpPending();
    vt::test::RenderToPng(*shown, "trade_report_text");
    shown->SendMessage(WM_CLOSE, 0, 0);
  });
  wnd.SendMessage(WM_COMMAND, ID_CHART_TRADE_MODEL_REPORT, 0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(title, u"交易模型分析报告");
  EXPECT_EQ(placed.top, CDataCacheEngine::GetKLineMainWndHeight());
  EXPECT_EQ(tabs, (std::vector<CXStringT>{u"交易明细", u"交易报告"}));
  ASSERT_EQ(rows.size(), 3u);
  const CXStringT first = bars[2].m_Time.Format(u"%Y年%m月%d日 买入:    ") + u"4天后卖出";
  EXPECT_EQ(rows[0], (std::vector<CXStringT>{u"1", first, u"10.00", u"11.00", u"10.00%", u"3.92%"}));
  EXPECT_EQ(rows[1][4], u"-5.00%");
  EXPECT_EQ(rows[2][4], u"0.00%");
  EXPECT_EQ(rows[2][5], u"指数数据不全");
  EXPECT_EQ(profitColours[0], std::make_pair(COLORREF{0xFFFFFF}, COLORREF{0x0000FF}));
  EXPECT_EQ(profitColours[1], std::make_pair(COLORREF{0xFFFFFF}, COLORREF{0x00FF00}));
  EXPECT_EQ(profitColours[2].first, COLORREF{0x000000});
}

// ---------------------------------------------------------------- coloured-K-line match

// A coloured-K-line formula compiled into the library under `parent`; its id.
int AddColouredK(int parent, const char16_t* name, const char16_t* source, const char16_t* description = u"",
                 bool common = false, bool encrypted = false) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  CXStringT error;
  EXPECT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_COLORK, name, source, record._Machine, error)) << ToUtf8(error);
  record._Id = CFormulaLibraryMemoryDb::NewID();
  record._ParentId = parent;
  record._Name = name;
  record._Description = description;
  record._IsDirectory = false;
  record._IsSystem = false;
  record._IsUserful = common;
  record._IsEncrypted = encrypted;
  record._FormulaType = FORMULA_TYPE_COLORK;
  CFormulaLibraryMemoryDb::AddRecord(record);
  return record._Id;
}

// The tree's items in display order, each indented by two spaces per level.
std::vector<CXStringT> TreeLines(const CTreeCtrl& tree) {
  std::vector<CXStringT> lines;
  std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
      lines.push_back(CXStringT(static_cast<size_t>(depth) * 2, u' ') + tree.GetItemText(item));
      walk(tree.GetChildItem(item), depth + 1);
    }
  };
  walk(tree.GetRootItem(), 0);
  return lines;
}

HTREEITEM FindItem(const CTreeCtrl& tree, int id) {
  const auto& wckx = static_cast<const CWckxTreeCtrl&>(tree);
  std::function<HTREEITEM(HTREEITEM)> find = [&](HTREEITEM item) -> HTREEITEM {
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
      if (const auto* record = wckx.GetItemRecord(item); record != nullptr && record->m_nID == id) return item;
      if (HTREEITEM found = find(tree.GetChildItem(item))) return found;
    }
    return nullptr;
  };
  return find(tree.GetRootItem());
}

TEST_F(ChartToolsTest, MatchKeepsTheFormulasMarkingAShownBarAndGivesTheChartItsFormulaBack) {
  // 300 days; the K-line page shows the last ones. One spike just left of the page, one
  // inside it.
  CFormulaLibraryMemoryDb::Clear();
  engine_test::MakeKLineFolders();
  auto days = chart_test::WaveDays(300);
  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  const int stock = engine_test::AddStock(u"600000", "SH", 1, days);
  CDataCacheEngine::SelectStock(stock, false, false);
  const auto cache = CDataCacheEngine::GetSelectedCache();
  const int start = cache->GetStartPos(KLINE_MODE_KLINE);
  ASSERT_GT(start, 0);
  auto& bars = *cache->GetKLBaseVector(KLINE_MODE_KLINE);
  bars[static_cast<size_t>(start - 1)].m_fClose = 99.0f;
  bars[static_cast<size_t>(start + 3)].m_fClose = 60.0f;

  const int root = CFormulaLibraryMemoryDb::AddDirectory(0, u"五彩K线", FORMULA_TYPE_COLORK, true);
  const int failing = CFormulaLibraryMemoryDb::AddDirectory(root, u"甲", FORMULA_TYPE_COLORK, true);
  const int mixed = CFormulaLibraryMemoryDb::AddDirectory(root, u"乙", FORMULA_TYPE_COLORK, true);
  AddColouredK(failing, u"NONE", u"CLOSE()<0;");
  const int outside = AddColouredK(mixed, u"OUT", u"CLOSE()>90;", u"左外");
  const int inside = AddColouredK(mixed, u"IN", u"CLOSE()>50;", u"页内");
  const int all = AddColouredK(root, u"ALL", u"CLOSE()>0;", u"全部", true, true);
  // The chart shows OUT when the dialog opens.
  ASSERT_TRUE(cache->SetWckxFormulaID(outside));

  ChartPage page(KLINE_MODE_KLINE);
  CMainGraphicWndWithFormulaBar wnd;
  Show(wnd, page);
  CMatchWckxDialog* shown = nullptr;
  CXStringT title;
  std::vector<CXStringT> filled, matched, again;
  int savedId = 0, afterRun = 0, shownAll = 0, switchedOff = 0, images = 0;
  QTimer::singleShot(0, [&] {
    shown = dynamic_cast<CMatchWckxDialog*>(CWnd::FromHandle(::GetActiveWindow()));
    if (shown == nullptr) return;
    shown->GetWindowText(title);
    savedId = shown->GetSavedFormulaID();
    CImageList* list = shown->m_tree.GetImageList(TVSIL_NORMAL);
    images = list != nullptr ? list->GetImageCount() : 0;
    filled = TreeLines(shown->m_tree);
    shown->SendMessage(WM_COMMAND, CMatchWckxDialog::IDC_START_MATCH, 0);
    matched = TreeLines(shown->m_tree);
    afterRun = cache->GetWckxFormulaID();
    vt::test::PumpPending();
    vt::test::RenderToPng(*shown, "coloured_k_match");
    shown->OnStartMatch();
    again = TreeLines(shown->m_tree);
    // A double click shows a formula; on the formula in use it switches it off.
    shown->m_tree.ActivateItem(FindItem(shown->m_tree, all));
    shownAll = cache->GetWckxFormulaID();
    shown->m_tree.ActivateItem(FindItem(shown->m_tree, all));
    switchedOff = cache->GetWckxFormulaID();
    shown->SendMessage(WM_CLOSE, 0, 0);
  });
  wnd.SendMessage(WM_COMMAND, ID_CHART_MATCH_WCKX, 0);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(title, u"匹配当前K线页面中的五彩K线");
  EXPECT_EQ(savedId, outside);
  EXPECT_EQ(images, 3);
  EXPECT_EQ(filled, (std::vector<CXStringT>{u"五彩K线", u"  甲", u"    NONE<>", u"  乙", u"    OUT<左外>", u"    IN<页内>",
                                            u"  ALL<全部>    (常用)(加密)"}));
  // NONE and its directory go, and OUT, whose one mark is left of the page.
  EXPECT_EQ(matched, (std::vector<CXStringT>{u"五彩K线", u"  乙", u"    IN<页内>        <找到匹配>",
                                             u"  ALL<全部>    (常用)(加密)        <找到匹配>"}));
  EXPECT_EQ(afterRun, outside);
  EXPECT_EQ(again[2], u"    IN<页内>        <找到匹配>        <找到匹配>");
  EXPECT_EQ(shownAll, all);
  EXPECT_EQ(switchedOff, -1);
  // Closing gave the chart its formula back.
  EXPECT_EQ(cache->GetWckxFormulaID(), outside);
  (void)inside;
}

TEST_F(ChartToolsTest, MatchTreeOfALibraryWithoutItsDirectoryHoldsTheRootAlone) {
  CFormulaLibraryMemoryDb::Clear();
  const auto cache = SelectDayStock(50);
  const int loose = AddColouredK(0 /* no directory of its own */, u"LOOSE", u"CLOSE()>0;");
  ASSERT_TRUE(cache->SetWckxFormulaID(loose));
  CMatchWckxDialog dialog;
  std::vector<CXStringT> lines;
  int rootId = 0, afterDoubleClick = 0;
  vt::test::RunModal(dialog, [&] {
    lines = TreeLines(dialog.m_tree);
    rootId = dialog.m_tree.GetItemRecord(dialog.m_tree.GetRootItem())->m_nID;
    dialog.OnStartMatch();
    lines.push_back(CXStringT(u"after: ") + dialog.m_tree.GetItemText(dialog.m_tree.GetRootItem()));
    // A double click on the root's row hands its id (none) to the cache: the formula goes.
    dialog.m_tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 8));
    afterDoubleClick = cache->GetWckxFormulaID();
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(lines, (std::vector<CXStringT>{u"五彩K线", u"after: 五彩K线"}));
  EXPECT_EQ(rootId, -1);
  EXPECT_EQ(afterDoubleClick, -1);
  EXPECT_EQ(cache->GetWckxFormulaID(), loose);
}

}  // namespace charttools_test
