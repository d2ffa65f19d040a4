// The sector analysis window and its member list over the simulated market's board tree and
// quotes, and the cells they are drawn with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/info/analysis/SectorAnalysisDialog.h"
#include "app/info/rankings/RankingPaging.h"
#include "app/info/tests/InfoTestSupport.h"
#include "app/quotes/tests/QuoteListTestSupport.h"
#include "standins/quotewire/TDXSocket.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

using info_test::InfoFixture;
using quotes_test::Cell;

// Goes through what the cell would draw, as opposed to Value, which reads the number kept beneath
// the text. The copy to a standard string lets it be compared directly with u"" literals.
std::u16string Caption(CXTPReportRecordItem& cell) {
  const CXStringT text = cell.GetCaption(nullptr);
  return std::u16string(text.begin(), text.end());
}

// The cast is unchecked, so the column must hold a number cell; a text column such as the name has
// to be read with Cell instead. The row counts displayed rows, not records.
double Value(CXTPReportControl& list, int row, int column) {
  return static_cast<CXTPReportRecordItemNumber*>(list.GetRows()->GetAt(row)->GetRecord()->GetItem(column))->GetValue();
}

// Digits and the minus sign are plain ASCII, so widening each char gives the right UTF-16 text: 12
// becomes u"12".
std::u16string Number(int n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

// Needs no cast, unlike Value, so it serves text columns as well as number columns.
COLORREF TextColor(CXTPReportControl& list, int row, int column) {
  return list.GetRows()->GetAt(row)->GetRecord()->GetItem(column)->GetTextColor();
}

// ---------------------------------------------------------------- cells

TEST(AnalysisReportCells, EachRuleShowsItsTextAndKeepsTheValueItSorts) {
  vt::test::QtApp();
  // The cell pointer does not own anything; the record does. The name only labels a failure, since
  // both expectations run in one loop.
  struct Case {
    const char* name;
    CXTPReportRecordItemNumber* cell;
    std::u16string text;
    double stored;
  };
  // The cells belong to records so that they are freed.
  CXTPReportRecord record;
  // Handing the cell to the record and returning the same pointer lets a table row create, own and
  // refer to it in one expression. The record is declared before the table, so it outlives every
  // pointer in it.
  const auto add = [&](CXTPReportRecordItemNumber* cell) {
    record.AddItem(cell);
    return cell;
  };
  // The ten-thousand unit starts strictly above a million: 1000000 stays as it is, while 1000001 /
  // 10000 = 100.0001 is shown as 100万. The price and change flag picks two decimals when true and
  // three when false. Zero shows a dash, and a price of 0.0000005 counts as zero. Quarters 0 and 5
  // add no mark to a ratio.
  const Case cases[] = {
      {"int 1,000,000", add(new CBKFX_StockIntType(1000000)), u"1000000", 1000000},
      // The undivided value stays in the cell: only the text is in units of ten thousand.
      {"int 1,000,001", add(new CBKFX_StockIntType(1000001)), u"100万", 1000001},
      {"int 0", add(new CQXSearch_StockIntType(0)), u"-", 0},
      {"int -5", add(new CBKFX_StockIntType(-5)), u"-5", -5},
      {"price 12.3, three decimals", add(new CBKFX_StockDoubleType(12.3, false)), u"12.300", 12.3},
      {"price near zero", add(new CBKFX_StockDoubleType(0.0000005, true)), u"-", 0.0000005},
      {"percent 0", add(new CBKFX_StockScaleType(0)), u"-", 0},
      {"percent 2", add(new CBKFX_StockScaleType(2)), u"+2.00%", 2},
      {"percent -2", add(new CBKFX_StockScaleType(-2)), u"-2.00%", -2},
      {"change 0.015 three decimals", add(new CBKFX_StockZhangDieType(0.015, false)), u"+0.015", 0.015},
      {"change -0.5", add(new CBKFX_StockZhangDieType(-0.5, true)), u"-0.50", -0.5},
      {"ratio quarter 3", add(new CBKFX_StockSylType(15.5, 3)), u"15.50③", 15.5},
      {"ratio quarter 0", add(new CBKFX_StockSylType(15.5, 0)), u"15.50", 15.5},
      {"ratio quarter 5", add(new CBKFX_StockSylType(15.5, 5)), u"15.50", 15.5},
      {"event figure", add(new CQXSearch_StockDoubleType(1.234)), u"1.23", 1.234},
      {"event figure 0", add(new CQXSearch_StockDoubleType(0)), u"-", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Caption(*c.cell), c.text) << c.name;
    // The stored number must come back unrounded, because sorting uses it: 1.234 is shown as 1.23
    // but still sorts as 1.234.
    EXPECT_DOUBLE_EQ(c.cell->GetValue(), c.stored) << c.name;
  }
  // 10.25 and 1.5 lose nothing at two decimals. 1.234 and -0.005 both need a third one, so the
  // sign makes no difference to the answer.
  for (double v : {10.25, 1.5}) EXPECT_TRUE(IsTwoDecimalPrice(v)) << v;
  for (double v : {1.234, -0.005}) EXPECT_FALSE(IsTwoDecimalPrice(v)) << v;

  // 999,999 sorts below 2,000,000 (which shows 200万).
  CBKFX_StockIntType small(999999), large(2000000);
  // Compared as text, "999999" would come after "200万" because 9 follows 2. The next check
  // therefore fails if sorting ever falls back on captions.
  EXPECT_EQ(Caption(large), u"200万");
  EXPECT_LT(small.Compare(nullptr, &large), 0);
}

TEST(AnalysisReportCells, UpdatesChangeOnlyWhatMovedAndAQuarterChangesTheMark) {
  vt::test::QtApp();
  CBKFX_StockIntType count(12);
  // A COLORREF holds red in its lowest byte, so this is pure red, a colour that differs from the
  // white a changed cell gets below.
  count.SetTextColor(0x0000FF);
  // The difference of 0.0000001 is below what counts as a move, so Update returns false and
  // touches neither text nor colour.
  EXPECT_FALSE(count.Update(12.0000001));
  EXPECT_EQ(count.GetTextColor(), 0x0000FFu) << "an unmoved cell keeps its colour";
  // A real move returns true, rewrites the text (3000000 / 10000 = 300) and puts the colours back
  // to white on black. A caller that colours its cells must therefore do so after Update, not
  // before it.
  EXPECT_TRUE(count.Update(3000000));
  EXPECT_EQ(Caption(count), u"300万");
  EXPECT_EQ(count.GetTextColor(), 0xFFFFFFu);
  EXPECT_EQ(count.GetBackgroundColor(), 0x000000u);

  // Starts with two decimals. Update with one argument takes the decimals from the new value, so
  // 1.234 gets three, while the two-argument form is told: 1.5 with true becomes 1.50.
  CBKFX_StockDoubleType price(10, true);
  EXPECT_TRUE(price.Update(1.234));
  EXPECT_EQ(Caption(price), u"1.234") << "the new value's own decimals";
  EXPECT_TRUE(price.Update(1.5, true));
  EXPECT_EQ(Caption(price), u"1.50");

  CBKFX_StockSylType ratio(15.5, 3);
  // The figure and its quarter are compared together: 15.5 has not moved, but going from quarter 3
  // to 4 is a change. Repeating the same pair is not.
  EXPECT_TRUE(ratio.Update(15.5, 4)) << "the quarter alone";
  EXPECT_EQ(Caption(ratio), u"15.50④");
  EXPECT_FALSE(ratio.Update(15.5, 4));
}

// ---------------------------------------------------------------- the windows

class SectorAnalysisTest : public InfoFixture {
 protected:
  // The order matters: the main window is registered before any dialog opens, and the
  // classification tree is filled before the board store is built from it. If an assertion fails
  // here, the test body is skipped but TearDown still runs.
  void SetUp() override {
    InfoFixture::SetUp();
    ASSERT_TRUE(mainWnd.Make(RECT{0, 0, 100, 100}));
    vt::test::QtApp().m_pMainWnd = &mainWnd;
    // The tree a fresh program folder installs, with the boards it flags.
    std::vector<tag_STOCKCLASSIFY_STRUCT> records;
    ASSERT_TRUE(CTDXSocket::AskStockClassify(records));
    CStockClassifyCustom::AddRecordFromDb(records);
    CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
  }
  // Undoes SetUp backwards. The application's pointer is cleared before the main window is
  // destroyed, so it is not left naming a dead window. The handle is checked because a test may
  // have closed the dialog itself.
  void TearDown() override {
    if (dialog.m_hWnd != 0) dialog.DestroyWindow();
    vt::test::QtApp().m_pMainWnd = nullptr;
    mainWnd.DestroyWindow();
    InfoFixture::TearDown();
  }

  static const simmarket::CSimMarket& Sim() { return plusfeed_test::Market(); }

  // The simulated quotes of a minute of the session's first day, the indexes left out or
  // given no amount on request; merged and broadcast as the driver's delivery is.
  static void Deliver(int minute, bool indexes = true, bool indexAmounts = true) {
    const simmarket::CSimMarket& market = Sim();
    std::vector<tag_REALTIME_STRUCT> quotes;
    for (tag_REALTIME_STRUCT& quote : simmarket_test::SimulatedQuotes(market.SessionDay(), minute)) {
      // The two flags act on index quotes alone; stock quotes pass unchanged. Without indexes the
      // quote is dropped altogether, while without index amounts it keeps its volume and has its
      // amount set to zero.
      const bool index = CMarketMemoryDb::IsBelongZS(quote.m_StockID);
      if (index && !indexes) continue;
      if (index && !indexAmounts) quote.m_fAmount = 0;
      quotes.push_back(quote);
    }
    CRelayhub::UpdateRealTime(quotes);
    // Runs the messages the broadcast left waiting, so that a test can read the lists straight
    // after Deliver.
    vt::test::PumpPending();
  }

  void Open() {
    ShowRankingDialog(dialog, u"  板块详细分析", RECT{0, 0, 1024, 700}, &host);
    // A fatal assertion in a helper leaves only the helper: the calling test goes on, with the
    // failure recorded.
    ASSERT_NE(dialog.m_hWnd, 0u);
    vt::test::PumpPending();
  }

  // The boards directly under a group root, in the store's order.
  static std::vector<const tag_REALTIME_BKJC_STRUCT*> Boards(const char16_t* root) {
    // The store answers null for a group without boards, which becomes an empty vector here. The
    // vector is a copy but its elements point into the store, so boards fetched once show the
    // figures of later deliveries.
    const auto* stored = CHotBKMemoryDb::GetBkVectorByParentDir(CStockClassifyCustom::GetDirectoryIdByName(root));
    return stored == nullptr ? std::vector<const tag_REALTIME_BKJC_STRUCT*>()
                             : std::vector<const tag_REALTIME_BKJC_STRUCT*>(stored->begin(), stored->end());
  }

  // The volume and amount of the two indexes as delivered.
  static std::pair<double, double> MarketTotals() {
    // The index quotes are used without a null check, so both indexes must have been delivered
    // before this is called.
    double volume = 0, amount = 0;
    for (auto slot : {USERFUL_STOCK_1A0001SH, USERFUL_STOCK_399001SZ}) {
      const tag_REALTIME_STRUCT* index = CRealtimeMemoryDb::GetUserfulStockRealTime(slot);
      volume += index->m_fVolume;
      amount += index->m_fAmount;
    }
    return {volume, amount};
  }

  // Stands in as the program's main window and keeps the stock ids it is told to select, which the
  // double click test reads back.
  quotes_test::CMainRecorder mainWnd;
  // Its lists are numbered from zero but its panes from one: pane 1 holds m_lists[0] and pane 3
  // holds m_lists[2].
  CStock_BKFX_Dialog dialog;
};

TEST_F(SectorAnalysisTest, TheIndustryTabListsTheSectorsWithTheirSharesOfTheMarketAndFollowsEachRound) {
  Deliver(10);
  Open();
  CStock_BKFX_List_Ctrl& industries = dialog.m_lists[0];
  ASSERT_NE(industries.m_hWnd, 0u);
  EXPECT_EQ(dialog.m_lists[1].m_hWnd, 0u) << "a tab never shown has no list yet";
  const std::vector<const tag_REALTIME_BKJC_STRUCT*> boards = Boards(u"行业");
  // One row for each board under the root, in the same order, which is what lets the checks below
  // use the row number as index into boards.
  ASSERT_EQ(industries.GetRows()->GetCount(), static_cast<int>(boards.size()));

  // Called once for each round with the same board pointers; the market totals are read afresh
  // each time, since they move with every delivery.
  const auto check = [&](const char* when) {
    const auto [volume, amount] = MarketTotals();
    // Keeps the volume share below from dividing by zero. It ends only this lambda, not the test.
    ASSERT_GT(volume, 0) << when;
    for (int row = 0; row < static_cast<int>(boards.size()); ++row) {
      const tag_REALTIME_BKJC_STRUCT& b = *boards[static_cast<size_t>(row)];
      EXPECT_EQ(Cell(industries, row, CBKRowType::kNo), Number(row + 1)) << when;
      EXPECT_EQ(Cell(industries, row, CBKRowType::kName), std::u16string(b.m_BKName.begin(), b.m_BKName.end()));
      // The share is a percentage of both indexes added together: a board volume of 50 in a market
      // of 2000 gives 2.5.
      EXPECT_NEAR(Value(industries, row, CBKRowType::kVolumeShare), b.m_fTotalVolume / volume * 100, 1e-6) << when;
      EXPECT_NEAR(Value(industries, row, CBKRowType::kAmountShare), b.m_fTotalAmount / amount * 100, 1e-6) << when;
      EXPECT_NEAR(Value(industries, row, CBKRowType::kChangePercent), b.m_fAvgZhangDieFu, 1e-6) << when;
      EXPECT_EQ(Value(industries, row, CBKRowType::kCount), b.m_nStockCount) << when;
      // Compared exactly, since the cell keeps the volume as the store has it even when its text
      // is in units of ten thousand.
      EXPECT_EQ(Value(industries, row, CBKRowType::kVolume), b.m_fTotalVolume) << when << ": the undivided volume";
      // The colour comes from the board's average change: 0.5 is red, -0.5 green, and anything
      // within 0.000001 of zero white.
      const COLORREF expected = std::fabs(b.m_fAvgZhangDieFu) <= 1e-6 ? RGB(255, 255, 255)
                                : b.m_fAvgZhangDieFu > 0          ? RGB(255, 0, 0)
                                                                  : RGB(0, 255, 0);
      // The share cell is coloured by the change, not by the size of the share.
      EXPECT_EQ(TextColor(industries, row, CBKRowType::kVolumeShare), expected) << when;
    }
  };
  check("opened");
  // Taken as a number rather than a cell pointer, because the next delivery changes the cell in
  // place.
  const double firstVolume = Value(industries, 0, CBKRowType::kVolume);
  Deliver(60);
  check("an hour on");
  // Without this, the second check would also pass if neither the store nor the list had moved.
  EXPECT_GT(Value(industries, 0, CBKRowType::kVolume), firstVolume);

  // The regulator's tab lists its own sectors when it is first shown.
  dialog.m_spManager->ShowPane(3, TRUE);
  vt::test::PumpPending();
  ASSERT_NE(dialog.m_lists[2].m_hWnd, 0u);
  EXPECT_EQ(dialog.m_lists[2].GetRows()->GetCount(), static_cast<int>(Boards(u"证监会行业").size()));
  // Two empty sides would satisfy the equality above, so the tab must also have at least one row.
  EXPECT_GT(dialog.m_lists[2].GetRows()->GetCount(), 0);
  // Goes back to the industry tab so that the picture shows the list checked above.
  dialog.m_spManager->ShowPane(1, TRUE);
  vt::test::PumpPending();
  vt::test::RenderToPng(dialog, "sector_analysis");
}

TEST_F(SectorAnalysisTest, SharesNeedBothIndexesWithVolumeAndAmountAndUntradedSectorsShowDashes) {
  // Before any quote: no traded member, no market.
  Open();
  CStock_BKFX_List_Ctrl& industries = dialog.m_lists[0];
  // The checks below read row 0, which exists even without quotes because rows come from the board
  // tree.
  ASSERT_GT(industries.GetRows()->GetCount(), 0);
  for (int column : {CBKRowType::kChangePercent, CBKRowType::kTurnover, CBKRowType::kAmplitude,
                     CBKRowType::kVolumeShare, CBKRowType::kAmountShare}) {
    EXPECT_EQ(Cell(industries, 0, column), u"-") << column;
    EXPECT_EQ(TextColor(industries, 0, column), RGB(255, 255, 255)) << column;
  }
  // The stocks trade but the indexes have not: no shares.
  Deliver(10, false);
  // Proves that the delivery reached the list, so the dash in the share column comes from the
  // missing indexes and not from a missed refresh.
  EXPECT_NE(Cell(industries, 0, CBKRowType::kVolume), u"-");
  EXPECT_EQ(Cell(industries, 0, CBKRowType::kVolumeShare), u"-");
  // Indexes with a volume but no amount: neither share divides by nothing.
  Deliver(11, true, false);
  // The index volume is there by now, yet the volume share is still a dash: each share needs both
  // totals, not just its own.
  EXPECT_EQ(Cell(industries, 0, CBKRowType::kVolumeShare), u"-");
  EXPECT_EQ(Cell(industries, 0, CBKRowType::kAmountShare), u"-");
  // A complete delivery brings the shares back, so the dashes of the earlier rounds do not stick.
  Deliver(12);
  EXPECT_NE(Cell(industries, 0, CBKRowType::kVolumeShare), u"-");
  EXPECT_NE(Cell(industries, 0, CBKRowType::kAmountShare), u"-");
}

TEST_F(SectorAnalysisTest, ADoubleClickedSectorFillsTheMemberListWhichFollowsEachRoundAndOpensAStock) {
  Deliver(10);
  Open();
  CStock_BKFX_StockList_Wnd& members = dialog.m_wndStockList;
  ASSERT_NE(members.m_hWnd, 0u) << "the lower pane is shown from the start";
  // It starts with the first board of the store.
  ASSERT_NE(CHotBKMemoryDb::GetFirstBkRecord(), nullptr);
  // No sector has been clicked yet, so the id can only come from the window's own start.
  EXPECT_EQ(members.m_nSectorID, CHotBKMemoryDb::GetFirstBkRecord()->m_BKID);

  CStock_BKFX_List_Ctrl& industries = dialog.m_lists[0];
  const std::vector<const tag_REALTIME_BKJC_STRUCT*> boards = Boards(u"行业");
  // The busiest industry, so that its list has several members.
  const auto busiest = std::max_element(boards.begin(), boards.end(), [](auto* a, auto* b) {
    return a->m_nStockCount < b->m_nStockCount;
  });
  // The position in the vector serves as the row to click, which holds only while the list keeps
  // the store's order.
  const int row = static_cast<int>(busiest - boards.begin());
  const tag_REALTIME_BKJC_STRUCT& board = **busiest;
  // Row 1 is double-clicked at the end of the test, so the board needs at least two members.
  ASSERT_GE(board.m_nStockCount, 2);
  quotes_test::DoubleClickRow(industries, row);
  vt::test::PumpPending();
  EXPECT_EQ(members.m_nSectorID, board.m_BKID);
  EXPECT_EQ(members.TitleText(), u"<" + board.m_BKName + u">板块明细列表");

  // The members in the classification's order, each with its quote.
  CStock_BKFX_StockListCtrl& list = members.m_wndList;
  std::vector<const tag_STOCKCLASSIFY_STRUCT*> entries;
  CStockClassifyCustom::GetStockUnderDir(board.m_BKID, entries);
  ASSERT_EQ(list.GetRows()->GetCount(), static_cast<int>(entries.size()));
  // Looks each quote up again on every call, so the second call compares the list with the minute
  // 90 quotes and not with those it was filled from.
  const auto checkPrices = [&](const char* when) {
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
      // Used without a null check below: every member of the board must have a quote in the store.
      const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::GetRealTime(entries[static_cast<size_t>(i)]->_StockId);
      EXPECT_EQ(CStockListCtrl::StockIdOfRow(list.GetRows()->GetAt(i)), quote->m_StockID) << when;
      EXPECT_NEAR(Value(list, i, CBKFX_StockList_RowType::kPrice), quote->m_fNewPrice, 1e-6) << when;
      EXPECT_NEAR(Value(list, i, CBKFX_StockList_RowType::kVolume), quote->m_fVolume, 1e-3) << when;
      // Unlike the volume, the amount is divided before it is stored in the cell: 12345678 becomes
      // 1234.5678, and the column sorts by that.
      EXPECT_NEAR(Value(list, i, CBKFX_StockList_RowType::kAmount), quote->m_fAmount / 10000.0, 1e-3) << when;
      // Measured against the last close: with a close of 10.00, a price of 10.05 is red, 9.95
      // green and 10.00 white.
      const COLORREF color = quote->m_fNewPrice > quote->m_fLastClose ? RGB(255, 0, 0)
                             : std::fabs(quote->m_fNewPrice - quote->m_fLastClose) < 1e-6 ? RGB(255, 255, 255)
                                                                                          : RGB(0, 255, 0);
      EXPECT_EQ(TextColor(list, i, CBKFX_StockList_RowType::kPrice), color) << when;
    }
  };
  checkPrices("filled");
  Deliver(90);
  checkPrices("refreshed");
  vt::test::RenderToPng(dialog, "sector_analysis_members");

  // A board id the store does not know (type 29) changes nothing; a board double-clicked in
  // the home page's list is shown.
  CRelayhub::UpdateSpyIndustryListItemDoubleClicked(-7);
  // Pumped before looking, so that a change arriving late would still be caught.
  vt::test::PumpPending();
  EXPECT_EQ(members.m_nSectorID, board.m_BKID);
  // Any industry but the one shown will do: the second when the busiest is in row 0, otherwise the
  // first. The group needs a second industry for this.
  const tag_REALTIME_BKJC_STRUCT& other = *boards[row == 0 ? 1 : 0];
  CRelayhub::UpdateSpyIndustryListItemDoubleClicked(other.m_BKID);
  vt::test::PumpPending();
  EXPECT_EQ(members.TitleText(), u"<" + other.m_BKName + u">板块明细列表");
  EXPECT_EQ(list.GetRows()->GetCount(), other.m_nStockCount);
  // Returns to the busiest board, whose list is known to have the second row used next.
  quotes_test::DoubleClickRow(industries, row);
  vt::test::PumpPending();
  ASSERT_EQ(members.m_nSectorID, board.m_BKID);

  // A double click on a member selects it in the whole program, without the intraday page.
  quotes_test::DoubleClickRow(list, 1);
  const int stockId = CStockListCtrl::StockIdOfRow(list.GetRows()->GetAt(1));
  // The whole vector is compared, so this also proves that the sector double clicks above selected
  // no stock and that this one selected it just once.
  EXPECT_EQ(mainWnd.selected, std::vector<WPARAM>{static_cast<WPARAM>(stockId)});
  std::vector<tag_RECALLSTOCK_STRUCT> locked, recent;
  CRecallStockMemoryDb::LoadRecallStock(locked, recent);
  ASSERT_FALSE(recent.empty());
  // The newest entry stands at the front of the recent list.
  EXPECT_EQ(recent.front()._StockId, stockId);
}

TEST_F(SectorAnalysisTest, ShowSectorBringsTheGroupForwardAndIgnoresWhatItCannotResolve) {
  Deliver(10);
  Open();
  CStock_BKFX_StockList_Wnd& members = dialog.m_wndStockList;
  const int before = members.m_nSectorID;
  const int regulatorRoot = CStockClassifyCustom::GetDirectoryIdByName(u"证监会行业");
  const std::vector<const tag_REALTIME_BKJC_STRUCT*> regulator = Boards(u"证监会行业");
  // One board serves as the wrong parent and the other as the sector to show.
  ASSERT_GE(regulator.size(), 2u);
  // A parent that is not a group root, and a sector under no root: nothing.
  dialog.ShowSector(regulator[0]->m_BKID, regulator[1]->m_BKID);
  // The root is right here, but no sector has this id, so the lower pane has to keep what it
  // shows.
  dialog.ShowSector(regulatorRoot, 999999);
  EXPECT_EQ(members.m_nSectorID, before);

  dialog.ShowSector(regulatorRoot, regulator[1]->m_BKID);
  vt::test::PumpPending();
  // This tab was not opened before in the test, so its list can only exist because ShowSector
  // brought it forward.
  ASSERT_NE(dialog.m_lists[2].m_hWnd, 0u) << "the group's tab came forward and filled its list";
  EXPECT_EQ(members.m_nSectorID, regulator[1]->m_BKID);
  CXTPReportRow* focused = dialog.m_lists[2].GetFocusedRow();
  ASSERT_NE(focused, nullptr);
  // StockIdOfRow also reads sector rows, where the id it gives is the board's.
  EXPECT_EQ(CStockListCtrl::StockIdOfRow(focused), regulator[1]->m_BKID);

  // A sector of another group: its tab comes forward, the lower pane stays.
  dialog.ShowSector(CStockClassifyCustom::GetDirectoryIdByName(u"行业"), regulator[0]->m_BKID);
  // The sector belongs to the regulator's group, not to the industry root passed with it, so the
  // member list still holds the one from the valid call.
  EXPECT_EQ(members.m_nSectorID, regulator[1]->m_BKID);
}

TEST_F(SectorAnalysisTest, EscapeClosesTheWindowAndAWatchListStockColoursItsSector) {
  Deliver(10);
  const std::vector<const tag_REALTIME_BKJC_STRUCT*> boards = Boards(u"行业");
  std::vector<const tag_STOCKCLASSIFY_STRUCT*> entries;
  CStockClassifyCustom::GetStockUnderDir(boards[0]->m_BKID, entries);
  ASSERT_FALSE(entries.empty());
  // The watch list is filled before the window opens, so the colour is already there on the first
  // fill. The directory is added before the stock that goes into it.
  CCustomChoiceMemoryDb::AddDirectory(u"自选");
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"自选", entries[0]->_StockId, true));
  Open();
  EXPECT_EQ(TextColor(dialog.m_lists[0], 0, CBKRowType::kName), RGB(200, 0, 150));
  // A stock can belong to several boards, so the plain colour is expected of the second row only
  // when that board holds no watched stock either.
  if (boards.size() > 1 && !CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(boards[1]->m_BKID)) {
    EXPECT_EQ(TextColor(dialog.m_lists[0], 1, CBKRowType::kName), RGB(255, 255, 0));
  }
  MSG escape{dialog.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0};
  // Handed directly to the dialog instead of being posted; TRUE means the dialog has used the key
  // and it goes no further.
  EXPECT_TRUE(dialog.PreTranslateMessage(&escape));
  vt::test::PumpPending();
  // Closing may destroy the window or merely hide it; the test accepts either.
  EXPECT_FALSE(dialog.m_hWnd != 0 && ::IsWindow(dialog.m_hWnd) && dialog.IsWindowVisible());
}

// No board tree installed.
class SectorStockListTest : public InfoFixture {};

// With no board at all the member list names no sector and lists nothing.
TEST_F(SectorStockListTest, WithoutBoardsItNamesNoSectorAndListsNothing) {
  CStock_BKFX_StockList_Wnd members;
  Show(members, CRect(0, 0, 900, 300));
  // -1 stands for no sector.
  EXPECT_EQ(members.m_nSectorID, -1);
  // The title keeps its brackets with nothing between them, and the list window below is still
  // created.
  EXPECT_EQ(members.TitleText(), u"<>板块明细列表");
  ASSERT_NE(members.m_wndList.m_hWnd, 0u);
  EXPECT_EQ(members.m_wndList.GetRows()->GetCount(), 0);
  // Destroyed before the local object goes out of scope, so that no window is left without its
  // object.
  members.DestroyWindow();
}

}  // namespace
