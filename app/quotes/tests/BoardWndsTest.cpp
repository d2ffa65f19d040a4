// The board and ranking windows of the page templates over the stores: the nine rankings
// of the comprehensive ranking window, the sector monitor's boards with their shares of the
// market, and the hot-board stock list following the double-clicked board.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/quotes/boards/BoardWnds.h"
#include "app/quotes/lists/QuotesWndTypes.h"
#include "app/quotes/boards/StockZHPMWnd.h"
#include "app/quotes/homepage/HomePagePMWnd.h"
#include "app/quotes/tests/QuoteListTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/speedrank/SortZhangsuMemoryDb.h"
#include "store/tests/RenamingFeed.h"
#include "store/tests/MarketTestData.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace boardwnds_test {

using quotes_test::Directory;
using quotes_test::Entry;
using quotes_test::Id;
using store_test::At;
using store_test::Quote;

class BoardWndsTest : public quotes_test::QuoteListTest {
 protected:
  BoardWndsTest() : QuoteListTest(RECT{0, 0, 1000, 700}) {}

  void Show(CStockWndBase& wnd, const CRect& rect, UINT id) {
    ASSERT_TRUE(wnd.CStockWndBase::Create(&host, id));
    wnd.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
    wnd.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
  }
  static void Merge(std::vector<tag_REALTIME_STRUCT> quotes) { CRealtimeMemoryDb::AddRecord(quotes, true); }

  // 行业 with 银行 (浦发, 招商) and 科技 (海康, 宁德), 概念 with 新能源 (宁德).
  static void AddBoards() {
    CStockClassifyCustom::AddRecordFromDb({Directory(50, 0, u"行业"), Directory(51, 50, u"银行"),
                                           Directory(52, 50, u"科技"), Entry(60, 51, Id(u"600000SH")),
                                           Entry(61, 51, Id(u"600036SH")), Entry(62, 52, Id(u"002415SZ")),
                                           Entry(63, 52, Id(u"300750SZ")), Directory(70, 0, u"概念"),
                                           Directory(71, 70, u"新能源"), Entry(72, 71, Id(u"300750SZ"))});
    CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
  }
};

TEST_F(BoardWndsTest, TheRankingWindowShowsNineRankingsTicksAndKeepsOneSelection) {
  RegisterQuotesWndTypes();
  EXPECT_EQ(GetWndTypeCreator(CStock_ZHPM_Wnd::kDescription), &CStock_ZHPM_Wnd::CreateObject);
  EXPECT_EQ(GetWndTypeNames(u"沪深A股综合排名"), CXStringT(u"综,综合,综合排名"));

  CStock_ZHPM_Wnd wnd;
  Show(wnd, CRect(0, 0, 900, 660), 5);
  const auto slot = [&](int pane, int row) {
    return static_cast<CSpecialListZHPMWndRow*>(wnd.m_lists[static_cast<size_t>(pane - 1)]->GetRowAt(row));
  };
  for (int pane = 1; pane <= 9; ++pane) {
    CSpecialListCtrl& list = *wnd.m_lists[static_cast<size_t>(pane - 1)];
    ASSERT_NE(list.m_hWnd, 0u) << pane;
    ASSERT_TRUE(list.m_spTitle);
    EXPECT_EQ(*list.m_spTitle, CXStringT(CStock_ZHPM_Wnd::kPanes[static_cast<size_t>(pane - 1)].caption));
    EXPECT_EQ(list.GetDataContainer()->GetRowCount(), 10);
    EXPECT_EQ(slot(pane, 0)->m_nStockID, -1) << pane;
  }
  // Three columns of panes: the rise, fall and amplitude lists side by side.
  CRect first, second, fourth;
  wnd.m_lists[0]->GetWindowRect(&first);
  wnd.m_lists[1]->GetWindowRect(&second);
  wnd.m_lists[3]->GetWindowRect(&fourth);
  EXPECT_LT(first.right, second.right);
  EXPECT_EQ(first.top, second.top);
  EXPECT_GT(fourth.top, first.top);

  Merge({Quote(u"600000SH", At(10, 0), 10, 10.5f, 3000), Quote(u"600036SH", At(10, 0), 10, 9.5f),
         Quote(u"000001SZ", At(10, 0), 10, 10.8f), Quote(u"002415SZ", At(10, 0), 10, 9.9f, 500)});
  wnd.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  EXPECT_EQ(slot(1, 0)->m_nStockID, Id(u"600000SH"));  // 沪A涨幅
  EXPECT_EQ(slot(1, 0)->m_strName, CXStringT(u"浦发银行"));
  EXPECT_NEAR(slot(1, 0)->m_fValue, 5.0f, 1e-4);
  EXPECT_EQ(slot(1, 0)->m_nValueKind, 0);
  EXPECT_EQ(slot(2, 0)->m_nStockID, Id(u"600036SH"));  // 沪A跌幅
  EXPECT_EQ(slot(4, 0)->m_nStockID, Id(u"000001SZ"));  // 深A涨幅
  EXPECT_EQ(slot(5, 0)->m_nStockID, Id(u"002415SZ"));  // 深A跌幅
  EXPECT_EQ(slot(4, 2)->m_nStockID, -1);
  // Total amount: the amount itself, as an amount.
  EXPECT_EQ(slot(9, 0)->m_nValueKind, 1);
  EXPECT_EQ(slot(9, 0)->m_nStockID, Id(u"600000SH"));
  EXPECT_NEAR(slot(9, 0)->m_fValue, 3000 * 10.5f * 100, 1);

  // One selected row in the whole window.
  CSpecialListCtrl& fall = *wnd.m_lists[1];
  fall.SetSelectedRow(0);
  widget_test::DoubleClickRow(*wnd.m_lists[0], 0);
  EXPECT_EQ(fall.m_nSelectedRow, -1);
  EXPECT_EQ(wnd.m_lists[0]->m_nSelectedRow, 0);
  EXPECT_EQ(mainWnd.selected, std::vector<WPARAM>{static_cast<WPARAM>(Id(u"600000SH"))});
  // An empty slot selects nothing.
  widget_test::DoubleClickRow(*wnd.m_lists[3], 5);
  EXPECT_EQ(mainWnd.selected.size(), 1u);
  vt::test::RenderToPng(wnd, "comprehensive_ranking");
}

// The F9 dialog: the store's top six of the nine rankings, three by three; a position the
// ranking no longer fills is cleared, and a click leaves one selected row in the dialog.
TEST_F(BoardWndsTest, TheRankingDialogShowsTheTopSixOfNineRankingsAndClearsEmptiedPositions) {
  CStock_ZHPM_Dialog dialog;
  ASSERT_TRUE(dialog.CreatePopup(u"  沪深A股综合排名", CRect(0, 0, 800, 700), &host));
  EXPECT_EQ(dialog.m_nGrowX, 150);
  EXPECT_EQ(dialog.m_nGrowY, 130);
  dialog.MoveWindow(0, 0, 800, 700);  // the opening animation's end
  vt::test::PumpPending();
  const auto slot = [&](int pane, int row) {
    return static_cast<CSpecialListZHPMRow*>(dialog.m_lists[static_cast<size_t>(pane - 1)]->GetRowAt(row));
  };
  for (int pane = 1; pane <= 9; ++pane) {
    CSpecialListCtrl& list = *dialog.m_lists[static_cast<size_t>(pane - 1)];
    ASSERT_NE(list.m_hWnd, 0u) << pane;
    ASSERT_TRUE(list.m_spTitle);
    EXPECT_EQ(*list.m_spTitle, CXStringT(CStock_ZHPM_Wnd::kPanes[static_cast<size_t>(pane - 1)].caption));
    EXPECT_EQ(list.m_crTitleText, 0x00FFFFu);
    auto container = list.GetDataContainer();
    EXPECT_EQ(container->GetRowCount(), 6);
    EXPECT_EQ(container->GetTitleHeight(), 25);
    EXPECT_EQ(container->GetHeaderHeight(), 30);
    EXPECT_EQ(container->GetRowHeight(), 30);
  }
  // Rises, falls and amplitudes of Shanghai side by side, Shenzhen's below them.
  CRect first, second, fourth;
  dialog.m_lists[0]->GetWindowRect(&first);
  dialog.m_lists[1]->GetWindowRect(&second);
  dialog.m_lists[3]->GetWindowRect(&fourth);
  EXPECT_LT(first.right, second.right);
  EXPECT_EQ(first.top, second.top);
  EXPECT_GT(fourth.top, first.top);

  // A stock left over in the sixth position of the Shanghai rises from an earlier refresh.
  auto* rises = static_cast<CSpecialListZHPMContainer*>(dialog.m_lists[0]->GetDataContainer().get());
  rises->SetRow(5, CPagePMRow(Id(u"600036SH"), u"招商银行", 9.5f, 10, -5, 0));
  rises->SetRow(6, CPagePMRow(Id(u"600036SH"), u"招商银行", 9.5f, 10, -5, 0));  // ignored
  Merge({Quote(u"600000SH", At(10, 0), 10, 10.5f, 3000), Quote(u"600036SH", At(10, 0), 10, 9.5f),
         Quote(u"000001SZ", At(10, 0), 10, 10.8f), Quote(u"002415SZ", At(10, 0), 10, 9.9f, 500)});
  dialog.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  EXPECT_EQ(slot(1, 0)->m_nStockID, Id(u"600000SH"));
  EXPECT_EQ(slot(1, 0)->m_strName, CXStringT(u"浦发银行"));
  EXPECT_NEAR(slot(1, 0)->m_fValue, 5.0f, 1e-4);
  EXPECT_EQ(slot(1, 5)->m_nStockID, -1);  // cleared, not kept
  EXPECT_TRUE(slot(1, 5)->m_strName.empty());
  EXPECT_EQ(slot(2, 0)->m_nStockID, Id(u"600036SH"));
  EXPECT_EQ(slot(4, 0)->m_nStockID, Id(u"000001SZ"));
  EXPECT_EQ(slot(9, 0)->m_nValueKind, 1);
  EXPECT_NEAR(slot(9, 0)->m_fValue, 3000 * 10.5f * 100, 1);

  // A watch-list change refreshes at once.
  rises->SetRow(0, CPagePMRow());
  EXPECT_EQ(dialog.SendMessage(StockMessage(SMT_UpdateCustomChoiceLibChanged), 0, 0), 1);
  EXPECT_EQ(slot(1, 0)->m_nStockID, Id(u"600000SH"));

  CSpecialListCtrl& fall = *dialog.m_lists[1];
  fall.SetSelectedRow(0);
  widget_test::DoubleClickRow(*dialog.m_lists[0], 0);
  EXPECT_EQ(fall.m_nSelectedRow, -1);
  EXPECT_EQ(dialog.m_lists[0]->m_nSelectedRow, 0);
  EXPECT_EQ(mainWnd.selected, std::vector<WPARAM>{static_cast<WPARAM>(Id(u"600000SH"))});
  vt::test::RenderToPng(dialog, "comprehensive_ranking_dialog");
}

// What a board of ranking rows draws, `width` pixels wide, with the rows given.
CDrawRecordList DrawRankingBoard(CSpecialListDataContainerBase& container, const std::vector<CPagePMRow>& rows,
                                 int width, const std::string& render = {}) {
  const int height = container.GetRowHeight();
  CRecordingDC dc(width, height * container.GetRowCount());
  dc.FillSolidRect(0, 0, width, height * container.GetRowCount(), 0);
  for (int i = 0; i < container.GetRowCount(); ++i) {
    auto* row = static_cast<CPagePMRow*>(container.GetRow(i));
    *row = i < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(i)] : CPagePMRow();
  }
  for (int i = 0; i < container.GetRowCount(); ++i) {
    container.GetRow(i)->OnDrawRow(&dc, &container, i, CRect(0, i * height, width, (i + 1) * height), i == 0,
                                   i == 1);
  }
  if (!render.empty()) vt::test::RenderToPng(dc, width, height * container.GetRowCount(), render);
  return dc.Records();
}

// Names, prices and figures of a ranking row never run into each other, however narrow the
// board (the home page's boards at 1024 x 768, the comprehensive ranking's amounts): the
// figures take the room their widest value needs and a long name ends in an ellipsis.
TEST_F(BoardWndsTest, RankingRowsKeepNamesPricesAndFiguresApartAtAnyWidth) {
  const std::vector<CPagePMRow> percents = {
      CPagePMRow(Id(u"600000SH"), u"ST中长地产", 1556.71f, 1570.0f, -10.08f, 0),
      CPagePMRow(Id(u"600036SH"), u"招商银行", 9.5f, 10, 5.0f, 0),
      CPagePMRow(Id(u"601398SH"), u"*ST长城电子科技", 1.85f, 1.8f, 2.78f, 0)};
  const std::vector<CPagePMRow> amounts = {
      CPagePMRow(Id(u"600000SH"), u"ST中长地产", 556.71f, 560.0f, 98765432109.0f, 1),
      CPagePMRow(Id(u"600036SH"), u"招商银行", 9.5f, 10, 1234567.0f, 1)};
  CPagePMContainer home;
  CSpecialListZHPMWndContainer window(ZHPM_AMOUNT, nullptr);
  CSpecialListZHPMContainer dialog(ZHPM_AMOUNT, nullptr);
  for (const bool fixed : {true, false}) {
    std::optional<vt::test::FixedFontMetricsScope> metrics;
    if (fixed) metrics.emplace();
    for (const int width : {110, 150, 180, 220, 300, 440}) {
      for (CSpecialListDataContainerBase* board : {static_cast<CSpecialListDataContainerBase*>(&home),
                                                   static_cast<CSpecialListDataContainerBase*>(&window),
                                                   static_cast<CSpecialListDataContainerBase*>(&dialog)}) {
        for (const auto* rows : {&percents, &amounts}) {
          const std::string render =
              !fixed && width == 180 && board == &home && rows == &percents ? "ranking_rows_narrow" : "";
          const CDrawRecordList records = DrawRankingBoard(*board, *rows, width, render);
          const std::vector<std::string> faults = TextCollisions(records);
          EXPECT_TRUE(faults.empty()) << "fixed " << fixed << ", width " << width << ": " << faults.front();
          // Every figure is shown whole.
          for (const CDrawRecord& text : records) {
            const char16_t first = text.text.empty() ? u' ' : text.text[0];
            const bool figure = (first >= u'0' && first <= u'9') || first == u'+' || first == u'-';
            if (text.op == "DrawText" && figure) {
              EXPECT_EQ(text.shown, text.text) << width;
            }
          }
        }
      }
    }
  }
  // A wide board shows the names whole.
  for (const CDrawRecord& text : DrawRankingBoard(home, percents, 440)) {
    if (text.op == "DrawText") {
      EXPECT_EQ(text.shown, text.text);
    }
  }
}

TEST_F(BoardWndsTest, TheSectorMonitorRanksBoardsInACopyWithTheirShareOfTheTwoCompositeIndexes) {
  RegisterQuotesWndTypes();
  EXPECT_EQ(GetWndTypeCreator(CBKJC_Wnd::kDescription), &CBKJC_Wnd::CreateObject);
  std::vector<tag_STOCK_MARKET_STRUCT> component = {store_test::Raw(u"399001", "SZ", 7, u"深证成指")};
  CMarketMemoryDb::AddRecords(component, true);
  AddBoards();
  Merge({Quote(u"600000SH", At(10, 0), 10, 9.8f, 1000), Quote(u"600036SH", At(10, 0), 10, 9.9f, 1000),
         Quote(u"002415SZ", At(10, 0), 10, 10.3f, 2000), Quote(u"300750SZ", At(10, 0), 10, 10.1f, 2000),
         Quote(u"1A0001SH", At(10, 0), 3000, 3010, 40000), Quote(u"399001SZ", At(10, 0), 9000, 9050, 60000)});
  const int root = CStockClassifyCustom::GetDirectoryIdByName(u"行业");
  ASSERT_EQ(root, 50);
  std::vector<int> storeOrder;
  const auto readStoreOrder = [&] {
    storeOrder.clear();
    auto lock = CHotBKMemoryDb::ReadLock();
    for (const tag_REALTIME_BKJC_STRUCT* board : *CHotBKMemoryDb::GetBkVectorByParentDir(root)) {
      storeOrder.push_back(board->m_BKID);
    }
  };
  readStoreOrder();
  ASSERT_EQ(storeOrder, (std::vector<int>{51, 52}));

  CBKJC_Wnd monitor;
  Show(monitor, CRect(0, 0, 760, 300), 6);
  CHot_Industry_Spy_Wnd& industries = *monitor.m_boards[0];
  ASSERT_NE(industries.m_hWnd, 0u);
  EXPECT_EQ(monitor.m_boards[1]->m_hWnd, 0u);  // a tab never shown has no window
  EXPECT_EQ(*industries.m_list.m_spTitle, CXStringT(u"行业板块"));
  auto* container = dynamic_cast<CSpecialListSpyIndustryContainer*>(industries.m_list.GetDataContainer().get());
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->m_rows.size(), 2u);
  // Technology rises, the banks fall: technology first, and the store keeps its own order.
  const CSpecialListSpyIndustryRow& tech = container->m_rows[0];
  EXPECT_EQ(tech.m_nBoardID, 52);
  EXPECT_EQ(tech.m_nRank, 1);
  EXPECT_EQ(tech.m_strName, CXStringT(u"科技"));
  EXPECT_EQ(tech.m_nRiseCount, 2);
  EXPECT_EQ(container->m_rows[1].m_nFallCount, 2);
  readStoreOrder();
  EXPECT_EQ(storeOrder, (std::vector<int>{51, 52}));
  // Shares of the two composite indexes' sums.
  EXPECT_NEAR(tech.m_fVolumeRatio, tech.m_fVolume / 100000.0 * 100, 1e-3);
  const double indexAmount = 40000.0 * 3010 * 100 + 60000.0 * 9050 * 100;
  EXPECT_NEAR(tech.m_fAmountRatio, tech.m_fAmount / indexAmount * 100, 1e-4);
  EXPECT_GT(tech.m_fVolumeRatio, 0);

  // The other tabs get their windows when shown; a short name without a directory lists
  // nothing.
  monitor.m_paneManager.ShowPane(2, TRUE);
  vt::test::PumpPending();
  ASSERT_NE(monitor.m_boards[1]->m_hWnd, 0u);
  EXPECT_EQ(monitor.m_boards[1]->m_list.GetDataContainer()->GetRowCount(), 1);
  monitor.m_paneManager.ShowPane(3, TRUE);
  vt::test::PumpPending();
  EXPECT_EQ(monitor.m_boards[2]->m_list.GetDataContainer()->GetRowCount(), 0);
  monitor.m_paneManager.ShowPane(1, TRUE);
  vt::test::PumpPending();
  vt::test::RenderToPng(monitor, "sector_monitor");
}

TEST_F(BoardWndsTest, TheHotBoardListFollowsTheDoubleClickedBoardAndKeepsItsPlaceOnRefresh) {
  RegisterQuotesWndTypes();
  EXPECT_EQ(GetWndTypeCreator(CHot_Industry_Spy_Resposible_StockList_Wnd::kDescription),
            &CHot_Industry_Spy_Resposible_StockList_Wnd::CreateObject);
  AddBoards();
  Merge({Quote(u"600000SH", At(10, 0), 10, 10.1f), Quote(u"600036SH", At(10, 0), 10, 10.3f),
         Quote(u"002415SZ", At(10, 0), 10, 9.0f), Quote(u"300750SZ", At(10, 0), 10, 9.5f)});
  CBKJC_Wnd monitor;
  Show(monitor, CRect(0, 0, 760, 250), 6);
  CHot_Industry_Spy_Resposible_StockList_Wnd stocks;
  Show(stocks, CRect(0, 260, 760, 500), 7);
  // It starts on the store's first board.
  EXPECT_EQ(stocks.GetBoardID(), 51);
  EXPECT_EQ(*stocks.m_list.m_spTitle, CXStringT(u"<银行>板块明细列表"));
  const auto rowStock = [&](int row) {
    return static_cast<CSpy_Resposible_StockList_Row*>(stocks.m_list.GetRowAt(row))->m_nStockID;
  };
  ASSERT_EQ(stocks.m_list.GetDataContainer()->GetRowCount(), 2);
  EXPECT_EQ(rowStock(0), Id(u"600036SH"));
  EXPECT_EQ(rowStock(1), Id(u"600000SH"));
  auto* first = static_cast<CSpy_Resposible_StockList_Row*>(stocks.m_list.GetRowAt(0));
  EXPECT_EQ(first->m_nRank, 1);
  EXPECT_EQ(first->m_strName, CXStringT(u"招商银行"));
  EXPECT_NEAR(first->m_fNewPrice, 10.3f, 1e-4);

  // A refresh keeps the selection.
  stocks.m_list.SetSelectedRow(1);
  stocks.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  EXPECT_EQ(stocks.m_list.m_nSelectedRow, 1);

  // A double-click on the technology board switches the list and clears the selection.
  CHot_Industry_Spy_Wnd& industries = *monitor.m_boards[0];
  ASSERT_EQ(static_cast<CSpecialListSpyIndustryRow*>(industries.m_list.GetRowAt(1))->m_nBoardID, 52);
  widget_test::DoubleClickRow(industries.m_list, 1);
  vt::test::PumpPending();
  EXPECT_EQ(stocks.GetBoardID(), 52);
  EXPECT_EQ(*stocks.m_list.m_spTitle, CXStringT(u"<科技>板块明细列表"));
  EXPECT_EQ(stocks.m_list.m_nSelectedRow, -1);
  EXPECT_EQ(stocks.m_list.m_nTopRow, 0);
  EXPECT_EQ(rowStock(0), Id(u"300750SZ"));
  // A board without a name: the plain title and no rows.
  stocks.ShowBoard(999);
  EXPECT_EQ(*stocks.m_list.m_spTitle, CXStringT(u"板块明细列表"));
  EXPECT_EQ(stocks.m_list.GetDataContainer()->GetRowCount(), 0);
  stocks.ShowBoard(52);

  // A double-click on a stock records it and selects it.
  CCustomChoiceMemoryDb::AddDirectory(u"自选");
  CCustomChoiceMemoryDb::AddStock(u"自选", Id(u"300750SZ"), true);
  widget_test::DoubleClickRow(stocks.m_list, 0);
  EXPECT_EQ(mainWnd.selected, std::vector<WPARAM>{static_cast<WPARAM>(Id(u"300750SZ"))});
  vt::test::RenderToPng(host, "hot_board_stock_list");
}

// The quote feed renames a stock on its own thread while the home page's rankings and the
// hot-board list fill: every name is copied whole, under the market store's lock (the
// ThreadSanitizer build checks that no copy races the rename).
TEST_F(BoardWndsTest, NamesAreCopiedWholeWhileTheFeedRenamesAStock) {
  AddBoards();
  Merge({Quote(u"600000SH", At(10, 0), 10, 10.5f, 3000), Quote(u"600036SH", At(10, 0), 10, 9.5f),
         Quote(u"002415SZ", At(10, 0), 10, 9.9f), Quote(u"300750SZ", At(10, 0), 10, 10.2f)});
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SH_ZHANGSU, {Quote(u"600000SH", At(10, 0), 10, 10.5f)});
  CHot_Industry_Spy_Resposible_StockList_Wnd stocks;
  Show(stocks, CRect(0, 0, 760, 240), 7);
  ASSERT_EQ(stocks.GetBoardID(), 51);

  const int32_t renamed = Id(u"600000SH");
  const CXStringT names[] = {u"浦发银行", u"浦发银行（更名后的长名称）"};
  tag_STOCK_MARKET_STRUCT record;
  {
    auto lock = CMarketMemoryDb::ReadLock();
    record = *CMarketMemoryDb::GetMarketFromStockID(renamed);
  }
  const store_test::CRenamingFeed feed(record, names[0], names[1]);
  const auto known = [&feed](const CXStringT& name) { return feed.Known(name); };
  CPagePMContainer rise;
  CPagePMContainer speed;
  int seen = 0;
  for (int pass = 0; pass < 200; ++pass) {
    FillPagePMBoard(ZHPM_SH_ZHANGFU, rise);
    FillPagePMBoard(ZHPM_SH_ZHANGSU, speed);
    stocks.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
    for (CPagePMContainer* board : {&rise, &speed}) {
      for (int row = 0; row < CPagePMContainer::kRows; ++row) {
        const auto* slot = static_cast<CPagePMRow*>(board->GetRow(row));
        if (slot->m_nStockID != renamed) continue;
        EXPECT_TRUE(known(slot->m_strName)) << ToUtf8(slot->m_strName);
        ++seen;
      }
    }
    for (int row = 0; row < stocks.m_list.GetDataContainer()->GetRowCount(); ++row) {
      const auto* slot = static_cast<CSpy_Resposible_StockList_Row*>(stocks.m_list.GetRowAt(row));
      if (slot->m_nStockID == renamed) {
        EXPECT_TRUE(known(slot->m_strName)) << ToUtf8(slot->m_strName);
      }
    }
  }
  EXPECT_GE(seen, 400) << "the renamed stock leads both rankings";
}

}  // namespace boardwnds_test
