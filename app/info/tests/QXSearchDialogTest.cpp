// The ex-rights search over the simulated market's events: the periods, the two filters, the
// figures and colours of each kind, and the double click.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/info/analysis/QXSearchDialog.h"
#include "app/info/rankings/RankingPaging.h"
#include "app/info/tests/InfoTestSupport.h"
#include "app/quotes/tests/QuoteListTestSupport.h"
#include "standins/quotewire/TDXSocket.h"
#include "store/watch/CustomChoiceMemoryDb.h"
#include "store/watch/StockCustomChoice.h"

namespace {

using Row = CQXSearch_StockList_RowType;
using info_test::InfoFixture;
using quotes_test::Cell;

// Copies the caption into a std::u16string so that EXPECT_EQ can compare it with a u"" literal. It
// reads cells of rows built by hand, which belong to no list.
std::u16string EventCaption(CXTPReportRecordItem& cell) {
  const CXStringT text = cell.GetCaption(nullptr);
  return std::u16string(text.begin(), text.end());
}

class QXSearchDialogTest : public InfoFixture {
 protected:
  // The events and the watch lists are loaded before a test opens the dialog, since its first
  // query runs at opening.
  void SetUp() override {
    InfoFixture::SetUp();
    ASSERT_TRUE(mainWnd.Make(RECT{0, 0, 100, 100}));
    vt::test::QtApp().m_pMainWnd = &mainWnd;
    ASSERT_TRUE(CTDXSocket::DownloadQX());
    // The watch lists as the program loads them, which installs the queries' watch test.
    CStockCustomChoice::Load();
    // The queries' periods are measured from this day: later than it, equal to it, or the year
    // ending on it.
    reference = CTDXSocket::GetLastTradeTime();
  }
  // The dialog goes first, then the application's pointer is cleared before the window it points
  // to is destroyed.
  void TearDown() override {
    // A test may end before Open has created the window, so the handle can still be 0.
    if (dialog.m_hWnd != 0) dialog.DestroyWindow();
    vt::test::QtApp().m_pMainWnd = nullptr;
    mainWnd.DestroyWindow();
    InfoFixture::TearDown();
  }

  // A failed ASSERT here leaves only Open, not the test that called it.
  void Open() {
    ShowRankingDialog(dialog, u"  权息查询", RECT{0, 0, 1024, 700}, &host);
    ASSERT_NE(dialog.m_hWnd, 0u);
    vt::test::PumpPending();
  }
  // A click on a bar control, as the user makes it.
  void Press(CWnd& control) {
    const CPoint at(5, 5);
    vt::test::SendMouse(control, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // On release the button is named as the cause but is no longer among those held, hence
    // NoButton.
    vt::test::SendMouse(control, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    vt::test::PumpPending();
  }

  CXTPReportControl& List() { return dialog.m_wndList; }
  // The cast is unchecked: call it only for a column whose item is a number item, such as kNo.
  double Value(int row, int column) {
    return static_cast<CXTPReportRecordItemNumber*>(List().GetRows()->GetAt(row)->GetRecord()->GetItem(column))->GetValue();
  }
  int Rows() { return List().GetRows()->GetCount(); }
  const Row& RowAt(int i) { return *static_cast<const Row*>(List().GetRows()->GetAt(i)->GetRecord()); }
  // The dates and kinds of every row.
  std::vector<std::pair<int64_t, int>> Events() {
    std::vector<std::pair<int64_t, int>> out;
    for (int i = 0; i < Rows(); ++i) out.emplace_back(RowAt(i).m_pPowerRecord->Date.GetTime(), RowAt(i).m_nKind);
    return out;
  }

  // Members are destroyed in reverse order, so the dialog goes before the main window even without
  // TearDown.
  quotes_test::CMainRecorder mainWnd;
  CStock_QXSearch_Dialog dialog;
  CAdvDateTime reference;
};

TEST_F(QXSearchDialogTest, ThePeriodsListTheirEventsWithTheFiguresOfEachKind) {
  Open();
  // At first: the coming days, every kind.
  EXPECT_TRUE(dialog.m_wndBar.m_buttons[0].m_bChecked);
  ASSERT_GT(Rows(), 0);
  // The comparison is strict: events of the reference day itself belong to the second button.
  for (const auto& [date, kind] : Events()) EXPECT_GT(date, reference.GetTime());
  vt::test::RenderToPng(dialog, "qx_search_future");

  // "一年来": the year up to the reference day, ex-rights events and capital changes.
  Press(dialog.m_wndBar.m_buttons[2]);
  EXPECT_TRUE(dialog.m_wndBar.m_buttons[2].m_bChecked);
  EXPECT_FALSE(dialog.m_wndBar.m_buttons[0].m_bChecked);
  // The year's start below is a fixed date, so a session with another first day must fail here and
  // not in the range checks.
  ASSERT_EQ(reference.GetTime(), CAdvDateTime(2026, 3, 2, 0, 0, 0).GetTime()) << "the session's first day";
  const int64_t yearAgo = CAdvDateTime(2025, 3, 2, 0, 0, 0).GetTime();
  std::set<int> kinds;
  for (const auto& [date, kind] : Events()) {
    // Both ends count: an event of 2025-03-02 and one of 2026-03-02 are each within the year.
    EXPECT_GE(date, yearAgo);
    EXPECT_LE(date, reference.GetTime());
    kinds.insert(kind);
  }
  EXPECT_TRUE(kinds.count(1)) << "ex-rights events";
  EXPECT_GT(kinds.size(), 3u) << "and changes of several kinds";
  for (int i = 0; i < Rows(); ++i) {
    EXPECT_EQ(Value(i, Row::kNo), i + 1) << "numbered in the query's order";
    const tag_POWER_RECORD_STRUCT& event = *RowAt(i).m_pPowerRecord;
    const CXStringT date = event.Date.FormatDate();
    EXPECT_EQ(Cell(List(), i, Row::kDate), std::u16string(date.begin(), date.end()));
    EXPECT_EQ(Cell(List(), i, Row::kKind), std::u16string(event.GetTypeText()));
    const bool exRights = event.Kind == 1;
    // The other side's columns show "-".
    const int first = exRights ? Row::kFloatChange : Row::kBonus;
    const int last = exRights ? Row::kTotalAfter : Row::kRights;
    for (int column = first; column <= last; ++column) EXPECT_EQ(Cell(List(), i, column), u"-") << column;
    EXPECT_EQ(List().GetRows()->GetAt(i)->GetRecord()->GetItem(Row::kDate)->GetTextColor(), QXSearchKindColor(event.Kind));
  }
  vt::test::RenderToPng(dialog, "qx_search_year");

  // "当日": exactly the reference day.
  Press(dialog.m_wndBar.m_buttons[1]);
  // Without this an empty list would pass the loop below unchecked.
  ASSERT_GT(Rows(), 0);
  for (const auto& [date, kind] : Events()) EXPECT_EQ(date, reference.GetTime());
}

TEST_F(QXSearchDialogTest, TheFiltersRerunTheCheckedPeriodsQuery) {
  Open();
  Press(dialog.m_wndBar.m_buttons[2]);
  // Kept as a number, because the next press reruns the query and changes the list.
  const int all = Rows();
  // Without the capital changes only ex-rights events stay, their capital columns dashed.
  Press(dialog.m_wndBar.m_allKinds);
  EXPECT_FALSE(dialog.m_wndBar.m_allKinds.GetCheck());
  EXPECT_TRUE(dialog.m_wndBar.m_buttons[2].m_bChecked) << "the year's query again, not a default one";
  ASSERT_GT(Rows(), 0);
  EXPECT_LT(Rows(), all);
  for (int i = 0; i < Rows(); ++i) {
    EXPECT_EQ(RowAt(i).m_nKind, 1);
    EXPECT_EQ(Cell(List(), i, Row::kKind), u"除权除息");
    for (int column = Row::kFloatChange; column <= Row::kTotalAfter; ++column) EXPECT_EQ(Cell(List(), i, column), u"-");
  }
  // Watch-list stocks only: none yet, so nothing; then one with events.
  Press(dialog.m_wndBar.m_watchedOnly);
  EXPECT_EQ(Rows(), 0);
  // Switched off again so that the list has rows to take a stock from. The stock is added while
  // the filter is off, and the third press then queries with it in the folder.
  Press(dialog.m_wndBar.m_watchedOnly);
  const int stock = RowAt(0).m_nStockID;
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(kDefaultCustomChoiceFolder, stock, true));
  Press(dialog.m_wndBar.m_watchedOnly);
  ASSERT_GT(Rows(), 0);
  for (int i = 0; i < Rows(); ++i) {
    EXPECT_EQ(RowAt(i).m_nStockID, stock);
    EXPECT_EQ(List().GetRows()->GetAt(i)->GetRecord()->GetItem(Row::kName)->GetTextColor(), RGB(200, 0, 150));
  }
}

TEST_F(QXSearchDialogTest, KindsOutsideTheTableAreUnknownAndGreyAndADoubleClickOpensTheStock) {
  const CXStringT code = u"600000SH";
  tag_STOCK_MARKET_STRUCT market;
  market.StockID = info_test::ListedId(0);
  market.StockCode = code;
  market.StockName = u"浦发银行";
  for (const int kind : {7, 11, 12}) {
    tag_POWER_RECORD_STRUCT event;
    event.Kind = kind;
    event.Date = reference;
    // For these kinds the four figures are share counts, not money or ratios. The float goes from
    // 100 to 100, a change of 0 shown as "-"; the total goes from 300 to 320, shown as "20.00".
    event.Dividend = 100;     // float before
    event.RightsPrice = 300;  // total before
    event.BonusRatio = 100;   // float after: unchanged
    event.RightsRatio = 320;
    const Row row(1, market, event, false);
    EXPECT_EQ(EventCaption(*row.GetItem(Row::kKind)), u"未知变动") << kind;
    EXPECT_EQ(row.GetItem(Row::kKind)->GetTextColor(), RGB(150, 150, 150)) << kind;
    EXPECT_EQ(EventCaption(*row.GetItem(Row::kFloatChange)), u"-") << "the float did not change";
    EXPECT_EQ(EventCaption(*row.GetItem(Row::kTotalChange)), u"20.00");
    // The market suffix is cut for display: "600000SH" shows as "600000".
    EXPECT_EQ(EventCaption(*row.GetItem(Row::kCode)), u"600000");
  }
  // Only the dividend is set, so the bonus keeps its default and its column shows "-" even though
  // the event is on the ex-rights side.
  tag_POWER_RECORD_STRUCT cash;
  cash.Dividend = 0.25f;
  const Row dividend(1, market, cash, false);
  EXPECT_EQ(EventCaption(*dividend.GetItem(Row::kBonus)), u"-") << "no bonus shares";
  EXPECT_EQ(EventCaption(*dividend.GetItem(Row::kDividend)), u"0.25");

  Open();
  Press(dialog.m_wndBar.m_buttons[2]);
  // Row 1 is the second row, so the list needs at least two.
  ASSERT_GT(Rows(), 1);
  quotes_test::DoubleClickRow(List(), 1);
  // Comparing the whole vector also checks that the double click selects once: a second message
  // would make it longer.
  EXPECT_EQ(mainWnd.selected, std::vector<WPARAM>{static_cast<WPARAM>(RowAt(1).m_nStockID)});
}

}  // namespace
