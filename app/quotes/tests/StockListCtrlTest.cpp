// The quote list's cells, rows and list: cell formats and colours of a new row, RoundToDigits,
// filling by stock type and by directory, renumbering after a header click, real-time
// broadcasts that touch only listed rows (every row of a stock listed twice), the
// classification commands, the double click, and stepping through one list and through
// the lists the main frame tries.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <vector>

#include "app/quotes/lists/StockListCtrl.h"
#include "app/quotes/lists/StockSearchResult.h"
#include "app/quotes/tests/QuoteListTestSupport.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/recent/RecallStockMemoryDb.h"

namespace quotes_test {
namespace {

using Col = CStockRowType::Column;

tag_REALTIME_STRUCT Figures(float lastClose, float price, float change) {
  tag_REALTIME_STRUCT quote;
  quote.m_StockID = Id(u"600000SH");
  quote.m_fLastClose = lastClose;
  quote.m_fOpen = lastClose;
  quote.m_fHigh = price;
  quote.m_fLow = lastClose;
  quote.m_fNewPrice = price;
  quote.m_fZhangDie = change;
  return quote;
}

std::u16string Caption(const CStockRowType& row, int column) {
  const CXStringT caption = row.GetItem(column)->GetCaption(nullptr);
  return std::u16string(caption.begin(), caption.end());
}

TEST(StockRowTypeTest, CellsShowTheirValuesInTheFormatsOfTheColumns) {
  // Three decimals when the change's two- and three-decimal roundings differ.
  {
    CStockRowType row(1, Id(u"600000SH"), u"600000SH", u"浦发银行", Figures(10, 10.015f, 0.015f));
    EXPECT_EQ(Caption(row, Col::kPrice), u"10.015");
    EXPECT_EQ(Caption(row, Col::kChange), u"+0.015");
    EXPECT_EQ(Caption(row, Col::kLastClose), u"10.000");
    EXPECT_EQ(Caption(row, Col::kCode), u"600000");
    EXPECT_EQ(Caption(row, Col::kName), u"浦发银行");
    EXPECT_EQ(Caption(row, Col::kNo), u"1");
  }
  for (const float change : {0.01f, -0.25f}) {
    CStockRowType row(2, Id(u"600000SH"), u"600000SH", u"浦发银行", Figures(10, 10 + change, change));
    EXPECT_EQ(Caption(row, Col::kPrice), change > 0 ? u"10.01" : u"9.75") << change;
    EXPECT_EQ(Caption(row, Col::kChange), change > 0 ? u"+0.01" : u"-0.25") << change;
  }
  // Not traded yet: no change shown, whatever the field holds.
  tag_REALTIME_STRUCT idle = Figures(10, 0, -10);
  idle.m_fShiYingLv = 12.5f;
  idle.m_nReportQuarter = 3;
  idle.m_fXianShou = 35;
  idle.m_fVolume = 100;
  idle.m_fAmount = 9999;
  CStockRowType row(0, Id(u"600000SH"), u"600000SH", u"浦发银行", idle);
  EXPECT_EQ(Caption(row, Col::kChange), u"-");
  EXPECT_EQ(Caption(row, Col::kPrice), u"-");
  EXPECT_EQ(Caption(row, Col::kNo), u"-");
  EXPECT_EQ(Caption(row, Col::kPE), u"12.50③");
  EXPECT_EQ(Caption(row, Col::kCurrentVolume), u"35");
  EXPECT_EQ(Caption(row, Col::kVolume), u"100");
  EXPECT_EQ(Caption(row, Col::kAmount), u"1");  // 0.9999 through "%.0lf"
  EXPECT_EQ(Caption(row, Col::kChangePercent), u"-");

  const struct {
    float pe;
    int quarter;
    const char16_t* shown;
  } ratios[] = {{12.5f, 0, u"12.50"}, {12.5f, 5, u"12.50"}, {0, 3, u"-"}, {8.25f, 1, u"8.25①"}};
  for (const auto& c : ratios) {
    tag_REALTIME_STRUCT quote = Figures(10, 10, 0);
    quote.m_fShiYingLv = c.pe;
    quote.m_nReportQuarter = c.quarter;
    EXPECT_EQ(Caption(CStockRowType(1, 1, u"600000SH", u"x", quote), Col::kPE), c.shown) << c.pe << " " << c.quarter;
  }
  tag_REALTIME_STRUCT empty = Figures(10, 10, 0);
  empty.m_fVolume = 0;
  empty.m_fAmount = 0;
  empty.m_fZhangDieFu = 2.5f;
  CStockRowType zero(3, 1, u"600000SH", u"x", empty);
  EXPECT_EQ(Caption(zero, Col::kVolume), u"-");
  EXPECT_EQ(Caption(zero, Col::kAmount), u"-");
  EXPECT_EQ(Caption(zero, Col::kChangePercent), u"+2.50%");
  // A "-" cell keeps the value it sorts by.
  EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(row.GetItem(Col::kChange))->GetValue(), 0);
}

TEST(StockRowTypeTest, ColoursFollowThePreviousCloseTheSignsAndTheTradeSide) {
  const struct {
    float price;
    float change;
    float percent;
    int side;
    COLORREF priceColor, changeColor, percentColor, turnoverColor;
  } cases[] = {
      // Side 0 is a trade at the ask (active buying), side 1 one at the bid.
      {10.5f, 0.5f, 5, 0, RaiseTextColor, RaiseTextColor, RaiseTextColor, RaiseTextColor},
      {10, 0, 0, 1, EqualTextColor, EqualTextColor, EqualTextColor, FallTextColor},
      {9.5f, -0.5f, -5, 2, FallTextColor, FallTextColor, FallTextColor, EqualTextColor},
  };
  for (const auto& c : cases) {
    tag_REALTIME_STRUCT quote = Figures(10, c.price, c.change);
    quote.m_fZhangDieFu = c.percent;
    quote.m_nTradeSide = c.side;
    quote.m_fJunJia = 10;
    CStockRowType row(1, 1, u"600000SH", u"x", quote);
    EXPECT_EQ(row.GetItem(Col::kPrice)->GetTextColor(), c.priceColor) << c.price;
    EXPECT_EQ(row.GetItem(Col::kChange)->GetTextColor(), c.changeColor) << c.price;
    EXPECT_EQ(row.GetItem(Col::kChangePercent)->GetTextColor(), c.percentColor) << c.price;
    EXPECT_EQ(row.GetItem(Col::kTurnover)->GetTextColor(), c.turnoverColor) << c.side;
    EXPECT_EQ(row.GetItem(Col::kAverage)->GetTextColor(), RaiseTextColor);
    EXPECT_EQ(row.GetItem(Col::kNo)->GetTextColor(), 0x969696u);
    EXPECT_EQ(row.GetItem(Col::kCode)->GetTextColor(), 0xC0C0C0u);
    EXPECT_EQ(row.GetItem(Col::kName)->GetTextColor(), 0x00FFFFu);
    EXPECT_EQ(row.GetItem(Col::kVolumeRatio)->GetTextColor(), 0xF4E202u);
    EXPECT_EQ(row.GetItem(Col::kCurrentVolume)->GetTextColor(), 0xFFFFFFu);
    EXPECT_EQ(row.GetItem(Col::kPrice)->GetBackgroundColor(), 0x191919u);
    EXPECT_EQ(row.GetItem(Col::kVolume)->GetBackgroundColor(), 0x000000u);
  }
}

TEST(StockRowTypeTest, ARowLookedAtAfterEveryRefreshAndOneLookedAtOnlyAtTheEndShowTheSame) {
  // A row keeps its refreshed figures apart from its cells until something looks at a cell:
  // either way the cells end up as the refresh rules make them.
  tag_REALTIME_STRUCT start = Figures(10, 10, 0);
  CStockRowType watched(1, 1, u"600000SH", u"x", start);
  CStockRowType unwatched(1, 1, u"600000SH", u"x", start);
  std::vector<tag_REALTIME_STRUCT> quotes;
  for (const float price : {10.015f, std::nextafter(10.015f, 11.0f), 10.02f, 0.0f, 9.5f}) {
    tag_REALTIME_STRUCT quote = Figures(10, price, price > 0 ? price - 10 : 0);
    quote.m_fShiYingLv = price > 10 ? 8.25f : 0;
    quote.m_nReportQuarter = price > 10.016f ? 2 : 4;
    quote.m_fXianShou = price > 10 ? 35 : 0;
    quote.m_fZhangDieFu = (price - 10) * 10;
    quote.m_fVolume = price * 1000;
    quote.m_fAmount = price * 1e6f;
    quote.m_nTradeSide = price > 10 ? 0 : 1;
    quote.m_fJunJia = price;
    quotes.push_back(quote);
  }
  for (const tag_REALTIME_STRUCT& quote : quotes) {
    watched.RefreshFromQuote(quote);
    unwatched.RefreshFromQuote(quote);
    Caption(watched, Col::kPrice);
  }
  for (int column = 0; column < CStockRowType::kColumnCount; ++column) {
    EXPECT_EQ(Caption(watched, column), Caption(unwatched, column)) << column;
    EXPECT_EQ(watched.GetItem(column)->GetTextColor(), unwatched.GetItem(column)->GetTextColor()) << column;
  }
  EXPECT_EQ(Caption(unwatched, Col::kPrice), u"9.50");
  EXPECT_EQ(Caption(unwatched, Col::kPE), u"-");
  EXPECT_EQ(unwatched.GetItem(Col::kPrice)->GetTextColor(), FallTextColor);

  // A price two refreshes apart by less than 1e-6 keeps its value and its three decimals.
  CStockRowType row(1, 1, u"600000SH", u"x", start);
  row.RefreshFromQuote(quotes[0]);
  row.RefreshFromQuote(quotes[1]);
  EXPECT_EQ(Caption(row, Col::kPrice), u"10.015");
  EXPECT_EQ(static_cast<CXTPReportRecordItemNumber*>(row.GetItem(Col::kPrice))->GetValue(), double{10.015f});
  // A cell changed through the row between refreshes is where the next refresh starts.
  SetPriceCell(static_cast<CXTPReportRecordItemNumber*>(row.GetItem(Col::kPrice)), false, 11);
  tag_REALTIME_STRUCT near = quotes[0];
  near.m_fNewPrice = std::nextafter(11.0f, 12.0f);
  row.RefreshFromQuote(near);
  EXPECT_EQ(Caption(row, Col::kPrice), u"11.000");
  // One with a format of its own is refreshed cell by cell, as before.
  row.GetItem(Col::kHigh)->SetFormatString(u"%.1lf");
  row.RefreshFromQuote(quotes[4]);
  EXPECT_EQ(Caption(row, Col::kHigh), u"9.50");
  EXPECT_EQ(Caption(row, Col::kPrice), u"9.50");
}

TEST(StockRowTypeTest, RoundToDigitsRoundsHalfAwayFromZero) {
  const struct {
    int digits;
    double value;
    double expected;
  } cases[] = {{1, 2.25, 2.3}, {1, -2.25, -2.3}, {3, 0, 0}, {0, 2.5, 3}, {-2, -2.5, -3}, {2, 0.015, 0.02}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundToDigits(c.digits, c.value), c.expected) << c.digits << " " << c.value;
  EXPECT_EQ(MapZhangDieState(0), 1);
  EXPECT_EQ(MapZhangDieState(1), 0);
  EXPECT_EQ(MapZhangDieState(7), 2);
}

class StockListCtrlTest : public QuoteListTest {};

TEST_F(StockListCtrlTest, AHeaderClickSortsAndRenumbersAndABroadcastTouchesOnlyListedRows) {
  CStockListCtrl list;
  Make(list);
  EXPECT_EQ(list.GetColumns()->GetCount(), 20);
  EXPECT_EQ(list.GetColumns()->GetAt(7)->GetCaption(), CXStringT(u"涨幅%"));
  EXPECT_EQ(list.GetFreezeColumnsCount(), 3);
  list.ShowStockType(2);
  EXPECT_EQ(RowStocks(list), (std::vector<int>{Id(u"600000SH"), Id(u"600036SH"), Id(u"601398SH")}));
  EXPECT_EQ(Numbers(list), (std::vector<std::u16string>{u"1", u"2", u"3"}));
  EXPECT_EQ(Cell(list, 0, Col::kPrice), u"-");

  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.2f), Quote(u"600036SH", At(10, 0), 10, 10.5f),
           Quote(u"601398SH", At(10, 0), 10, 9.8f), Quote(u"000001SZ", At(10, 0), 10, 11)});
  // In place: the rows keep their places and numbers.
  EXPECT_EQ(Cell(list, 0, Col::kPrice), u"10.20");
  EXPECT_EQ(Cell(list, 1, Col::kChangePercent), u"+5.00%");
  EXPECT_EQ(Cell(list, 2, Col::kChange), u"-0.20");
  EXPECT_EQ(list.GetRows()->GetAt(2)->GetRecord()->GetItem(Col::kChange)->GetTextColor(), FallTextColor);
  EXPECT_EQ(Numbers(list), (std::vector<std::u16string>{u"1", u"2", u"3"}));

  // A click on "涨幅%" sorts by it and the numbers run from the top again; "No" sorts nothing.
  list.UpdateWindow();
  int left = 0;
  int right = 0;
  list.GetColumnSpan(list.GetColumns()->GetAt(7), &left, &right);
  vt::test::Click(list, CPoint((left + right) / 2, 10));
  EXPECT_EQ(RowStocks(list), (std::vector<int>{Id(u"601398SH"), Id(u"600000SH"), Id(u"600036SH")}));
  EXPECT_EQ(Numbers(list), (std::vector<std::u16string>{u"1", u"2", u"3"}));
  vt::test::Click(list, CPoint(10, 10));
  EXPECT_EQ(RowStocks(list), (std::vector<int>{Id(u"601398SH"), Id(u"600000SH"), Id(u"600036SH")}));
  // The sort stays for later fillings.
  list.ShowStockType(2);
  EXPECT_EQ(RowStocks(list), (std::vector<int>{Id(u"601398SH"), Id(u"600000SH"), Id(u"600036SH")}));

  // Only the quoted stock's cells move; a price cell decides its decimals from its own value.
  Deliver({Quote(u"600036SH", At(10, 1), 10, 10.555f), Quote(u"000001SZ", At(10, 1), 10, 12)});
  EXPECT_EQ(Cell(list, 2, Col::kPrice), u"10.555");
  EXPECT_EQ(Cell(list, 0, Col::kPrice), u"9.80");
  EXPECT_EQ(Cell(list, 1, Col::kPrice), u"10.20");
  vt::test::RenderToPng(list, "quote_list_sorted");
}

TEST_F(StockListCtrlTest, ADirectoryListsItsStocksOnceEachTimeTheyAreEnteredAndUpdatesEveryRow) {
  // Directory 5 holds 600000 twice, a stock the market does not know, and 000001.
  CStockClassifyCustom::AddRecordFromDb({Directory(5, 0, u"银行"), Entry(51, 5, Id(u"600000SH")),
                                         Entry(52, 5, Id(u"999999SH")), Entry(53, 5, Id(u"000001SZ")),
                                         Entry(54, 5, Id(u"600000SH"))});
  CStockListCtrl list;
  Make(list);
  list.SendMessage(WM_COMMAND, 20005);
  EXPECT_EQ(RowStocks(list), (std::vector<int>{Id(u"600000SH"), Id(u"000001SZ"), Id(u"600000SH")}));
  EXPECT_EQ(Numbers(list), (std::vector<std::u16string>{u"1", u"2", u"3"}));
  EXPECT_EQ(list.GetRowMapSize(), 3u);
  std::vector<int> records;
  list.FindRecordIndexes(Id(u"600000SH"), records);
  EXPECT_EQ(records.size(), 2u);

  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.3f)});
  EXPECT_EQ(Cell(list, 0, Col::kPrice), u"10.30");
  EXPECT_EQ(Cell(list, 2, Col::kPrice), u"10.30");
  EXPECT_EQ(Cell(list, 1, Col::kPrice), u"-");

  // 10000 + a system directory: its first stock type replaces the rows, the next appends.
  CStockClassifySystem::AddRecordFromDb(Directory(5, 0, u"沪深A股"));
  CStockClassifySystem::AddRecordFromDb(Entry(51, 5, 2));
  CStockClassifySystem::AddRecordFromDb(Entry(52, 5, 14));
  list.SendMessage(WM_COMMAND, 10005);
  EXPECT_EQ(RowStocks(list),
            (std::vector<int>{Id(u"600000SH"), Id(u"600036SH"), Id(u"601398SH"), Id(u"000001SZ")}));
  EXPECT_EQ(Numbers(list), (std::vector<std::u16string>{u"1", u"2", u"3", u"4"}));
  // A system directory without stock types leaves the list as it was; an unknown custom
  // directory empties it.
  CStockClassifySystem::AddRecordFromDb(Directory(6, 0, u"空"));
  list.SendMessage(WM_COMMAND, 10006);
  EXPECT_EQ(list.GetRows()->GetCount(), 4);
  list.SendMessage(WM_COMMAND, 20099);
  EXPECT_EQ(list.GetRows()->GetCount(), 0);
}

TEST_F(StockListCtrlTest, ADoubleClickOpensTheStockAndStepsWrapAndSkipGroupRows) {
  widget_test::HubListener hub({SMT_SwitchToFstPage, SMT_SelectStock});
  CStockListCtrl list;
  Make(list);
  list.ShowStockType(2);
  DoubleClickRow(list, 1);
  EXPECT_EQ(mainWnd.selected, std::vector<WPARAM>{static_cast<WPARAM>(Id(u"600036SH"))});
  EXPECT_EQ(g_pLastUsedList, &list);
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), Id(u"600036SH"));
  ASSERT_FALSE(CRecallStockMemoryDb::LoadRecallStock().empty());
  EXPECT_EQ(CRecallStockMemoryDb::LoadRecallStock().front()._StockId, Id(u"600036SH"));
  const std::vector<widget_test::HubSeen> seen = hub.Take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, static_cast<UINT>(SMT_SwitchToFstPage));
  EXPECT_EQ(seen[1].type, static_cast<UINT>(SMT_SelectStock));

  // Stepping from the row of the selected stock; the ends wrap.
  EXPECT_EQ(list.StepSelectedStock(true), Id(u"601398SH"));
  EXPECT_EQ(list.StepSelectedStock(true), -1);  // the selected row is no longer the engine's stock
  CDataCacheEngine::SelectStock(Id(u"601398SH"), true, false);
  EXPECT_EQ(list.StepSelectedStock(true), Id(u"600000SH"));
  CDataCacheEngine::SelectStock(Id(u"600000SH"), true, false);
  EXPECT_EQ(list.StepSelectedStock(false), Id(u"601398SH"));

  // Grouped by code, every stock row follows a group row: steps land on stocks only.
  list.GetColumns()->GetGroupsOrder()->Add(list.GetColumns()->GetAt(Col::kCode));
  list.Populate();
  list.RebuildRowIndex();
  EXPECT_EQ(Numbers(list), (std::vector<std::u16string>{u"", u"1", u"", u"2", u"", u"3"}));
  CDataCacheEngine::SelectStock(Id(u"601398SH"), true, false);
  EXPECT_EQ(list.StepFromSelectedStock(true), Id(u"600000SH"));
  EXPECT_EQ(list.GetSelectedRows()->GetAt(0)->GetIndex(), 1);
  CDataCacheEngine::SelectStock(Id(u"600000SH"), true, false);
  EXPECT_EQ(list.StepSelectedStock(false), Id(u"601398SH"));
  EXPECT_EQ(list.GetSelectedRows()->GetAt(0)->GetIndex(), 5);
}

TEST_F(StockListCtrlTest, TheMainFrameStepsTheListUsedLastThenTheMarketListsAndNeverAListThatIsGone) {
  auto shanghai = std::make_unique<CStockListCtrl>();
  auto shenzhen = std::make_unique<CStockListCtrl>();
  Make(*shanghai, CRect(0, 0, 1000, 300), 7);
  Make(*shenzhen, CRect(0, 300, 1000, 600), 8);
  shanghai->ShowStockType(2);
  shenzhen->ShowStockType(14);
  g_pShanghaiAList = shanghai.get();
  g_pShenzhenAList = shenzhen.get();
  g_pLastUsedList = shanghai.get();

  // The selected stock is only in the Shenzhen list: the Shanghai list has nothing to step.
  CDataCacheEngine::SelectStock(Id(u"000001SZ"), true, false);
  EXPECT_EQ(GetNextStockFromLists(true), Id(u"000001SZ"));  // the one-row list wraps onto itself
  EXPECT_EQ(g_pLastUsedList, shenzhen.get());
  CDataCacheEngine::SelectStock(Id(u"600036SH"), true, false);
  EXPECT_EQ(GetNextStockFromLists(true), Id(u"601398SH"));
  EXPECT_EQ(g_pLastUsedList, shanghai.get());
  CDataCacheEngine::SelectStock(Id(u"300750SZ"), true, false);
  EXPECT_EQ(GetNextStockFromLists(false), -1);

  shanghai.reset();
  EXPECT_EQ(g_pShanghaiAList, nullptr);
  EXPECT_EQ(g_pLastUsedList, nullptr);
  shenzhen->DestroyWindow();
  EXPECT_EQ(g_pShenzhenAList, nullptr);
  EXPECT_EQ(GetNextStockFromLists(true), -1);
}

// A list that counts its whole drawings and its paints.
class CCountingList : public CStockListCtrl {
 public:
  int draws = 0;
  int paints = 0;
  void OnDraw(CDC* dc) override {
    ++draws;
    CStockListCtrl::OnDraw(dc);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) ++paints;
    return CStockListCtrl::WindowProc(message, wParam, lParam);
  }
};

TEST_F(StockListCtrlTest, AHiddenPageTakesTheFiguresAndPaintsOnlyWhenShownAgain) {
  CCountingList list;
  Make(list);
  list.ShowStockType(2);
  list.UpdateWindow();
  list.ShowWindow(SW_HIDE);
  vt::test::PumpPending();
  list.draws = 0;
  Deliver({Quote(u"600036SH", At(10, 0), 10, 10.5f)});
  Deliver({Quote(u"600036SH", At(10, 1), 10, 10.6f)});
  vt::test::PumpPending();
  list.UpdateWindow();
  EXPECT_EQ(Cell(list, 1, Col::kPrice), u"10.60");
  EXPECT_EQ(list.draws, 0);
  // Shown again, one drawing brings the picture up to date.
  list.ShowWindow(SW_SHOW);
  vt::test::PumpPending();
  list.UpdateWindow();
  EXPECT_EQ(list.draws, 1);
}

// Waits until the last redraw after quotes lies a tenth of a second back, so that the next
// broadcast redraws at once.
void PastTheRedrawSpacing() { vt::test::PumpUntil([] { return false; }, std::chrono::milliseconds(110)); }

TEST_F(StockListCtrlTest, ABroadcastRepaintsAtOnceAndTheNextOnesWithinATenthOfASecondOnceMore) {
  CCountingList list;
  Make(list);
  list.ShowStockType(2);
  list.UpdateWindow();
  // Whatever redraw the filling asked for has happened; the next broadcast is the first.
  PastTheRedrawSpacing();
  list.UpdateWindow();
  list.paints = 0;
  Deliver({Quote(u"600036SH", At(10, 0), 10, 10.5f)});
  list.UpdateWindow();
  EXPECT_EQ(list.paints, 1);
  for (int i = 1; i <= 5; ++i) Deliver({Quote(u"600036SH", At(10, 0, i), 10, 10.5f + 0.01f * i)});
  list.UpdateWindow();
  EXPECT_EQ(list.paints, 1);
  EXPECT_EQ(Cell(list, 1, Col::kPrice), u"10.55");
  EXPECT_TRUE(vt::test::PumpUntil([&list] {
    list.UpdateWindow();
    return list.paints == 2;
  }));
}

// What a cell shows: its caption and text colour.
struct Shown {
  std::u16string text;
  COLORREF color;
  bool operator==(const Shown&) const = default;
};

std::vector<Shown> ShownCells(CXTPReportControl& list, int row) {
  std::vector<Shown> cells;
  for (int column = 0; column < CStockRowType::kColumnCount; ++column) {
    cells.push_back({Cell(list, row, column), list.GetRows()->GetAt(row)->GetRecord()->GetItem(column)->GetTextColor()});
  }
  return cells;
}

// The rows area's part of the cell of displayed row `row` and column `column`, empty when it
// lies outside (the list is narrower than its columns).
CRect CellRect(CXTPReportControl& list, int row, int column) {
  int left = 0;
  int right = 0;
  list.GetColumnSpan(list.GetColumns()->GetAt(column), &left, &right);
  const CRect rows = list.GetReportRectangle();
  const int height = list.GetPaintManager()->GetRowHeight();
  const int top = rows.top + (row - list.GetTopRowIndex()) * height;
  CRect rect(left, top, std::min(right, static_cast<int>(rows.right)), top + height);
  return rect.left < rect.right ? rect : CRect();
}

int UpdateRegion(CWnd& wnd, CRgn& region) {
  region.DeleteObject();
  region.CreateRectRgn(0, 0, 0, 0);
  return wnd.GetUpdateRgn(&region);
}

TEST_F(StockListCtrlTest, ABroadcastInvalidatesOnlyTheCellsOfThePageThatShowSomethingNew) {
  CCountingList list;
  // The header and two whole rows: the third row lies below the page.
  Make(list, CRect(0, 0, 1000, 100));
  list.ShowStockType(2);
  list.MoveWindow(CRect(0, 0, 1000, list.GetPaintManager()->GetHeaderHeight() + 2 * 20));
  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.2f), Quote(u"600036SH", At(10, 0), 10, 10.5f),
           Quote(u"601398SH", At(10, 0), 10, 9.8f)});
  PastTheRedrawSpacing();
  list.UpdateWindow();
  CRgn region;
  ASSERT_EQ(UpdateRegion(list, region), NULLREGION);
  list.draws = 0;

  // One stock's price moves: the cells of its row whose text or colour changed, no others.
  const std::vector<Shown> before = ShownCells(list, 1);
  Deliver({Quote(u"600036SH", At(10, 1), 10, 9.9f, 1500)});
  const std::vector<Shown> after = ShownCells(list, 1);
  EXPECT_NE(UpdateRegion(list, region), NULLREGION);
  int changed = 0;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < CStockRowType::kColumnCount; ++column) {
      const CRect cell = CellRect(list, row, column);
      if (cell.IsRectEmpty()) continue;
      const bool moved = row == 1 && before[static_cast<size_t>(column)] != after[static_cast<size_t>(column)];
      changed += moved ? 1 : 0;
      // Every pixel of a changed cell, none of the others.
      for (const CPoint at : {cell.TopLeft(), cell.CenterPoint(), CPoint(cell.right - 1, cell.bottom - 1)}) {
        EXPECT_EQ(region.PtInRegion(at) != false, moved) << "row " << row << " column " << column;
      }
    }
  }
  EXPECT_GE(changed, 3);  // at least the price, the change and the change percent
  list.UpdateWindow();
  EXPECT_EQ(list.draws, 0);  // the cells only, never the whole picture
  EXPECT_EQ(Cell(list, 1, Col::kPrice), u"9.90");

  // A stock that is not listed, and one whose row lies below the page: nothing to draw.
  PastTheRedrawSpacing();
  Deliver({Quote(u"000001SZ", At(10, 2), 10, 11), Quote(u"601398SH", At(10, 2), 10, 9.7f)});
  EXPECT_EQ(UpdateRegion(list, region), NULLREGION);
  EXPECT_EQ(Cell(list, 2, Col::kPrice), u"9.70");

  // A new sort order moves rows: the whole rows area is drawn again.
  list.GetColumns()->SetSortColumn(list.GetColumns()->GetAt(Col::kChangePercent), TRUE);
  list.ReSortRows();
  list.OnRowsReordered(Col::kChangePercent);
  EXPECT_EQ(RowStocks(list), (std::vector<int>{Id(u"601398SH"), Id(u"600036SH"), Id(u"600000SH")}));
  ASSERT_NE(UpdateRegion(list, region), NULLREGION);
  CRect box;
  region.GetRgnBox(&box);
  EXPECT_TRUE(box.PtInRect(list.GetReportRectangle().TopLeft()));
  EXPECT_TRUE(box.PtInRect(CPoint(list.GetReportRectangle().right - 1, list.GetReportRectangle().bottom - 1)));
  list.UpdateWindow();
  EXPECT_EQ(list.draws, 1);
}

TEST_F(StockListCtrlTest, CellsDrawnAfterBroadcastsLookAsAWholeDrawingOfTheSameFigures) {
  CCountingList list;
  Make(list, CRect(0, 0, 1000, 200));
  list.ShowStockType(2);
  list.AddStockType(14);
  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.2f), Quote(u"600036SH", At(10, 0), 10, 10.5f),
           Quote(u"601398SH", At(10, 0), 10, 9.8f), Quote(u"000001SZ", At(10, 0), 12, 12)});
  list.FocusRow(1);  // a selected row is drawn in the selection's colours
  PastTheRedrawSpacing();
  list.UpdateWindow();
  list.draws = 0;

  // Prices cross the previous close (colours change), decimals change, figures vanish to "-".
  const std::vector<std::vector<tag_REALTIME_STRUCT>> ticks = {
      {Quote(u"600000SH", At(10, 1), 10, 9.85f, 2000), Quote(u"000001SZ", At(10, 1), 12, 12.345f)},
      {Quote(u"600036SH", At(10, 2), 10, 10.555f, 3000), Quote(u"601398SH", At(10, 2), 10, 10, 0)},
      {Quote(u"600000SH", At(10, 3), 10, 10.01f, 2500), Quote(u"000001SZ", At(10, 3), 12, 11.5f)},
  };
  for (const auto& tick : ticks) {
    PastTheRedrawSpacing();
    Deliver(tick);
    list.UpdateWindow();
  }
  EXPECT_EQ(list.draws, 0);
  const QImage cells = vt::test::BackingImage(list).copy();
  vt::test::RenderToPng(list, "quote_list_cells_redrawn");

  list.RedrawControl();
  list.UpdateWindow();
  EXPECT_EQ(list.draws, 1);
  const QImage whole = vt::test::BackingImage(list).copy();
  vt::test::RenderToPng(list, "quote_list_whole_drawing");
  ASSERT_EQ(cells.size(), whole.size());
  int differing = 0;
  for (int y = 0; y < whole.height(); ++y) {
    for (int x = 0; x < whole.width(); ++x) differing += cells.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(StockListCtrlTest, AnEmptyListShowsNothingButItsHeader) {
  CStockListCtrl list;
  Make(list, CRect(0, 0, 400, 200));
  list.RedrawControl();
  list.UpdateWindow();
  const QImage image = vt::test::BackingImage(list);
  const int headerHeight = list.GetPaintManager()->GetHeaderHeight();
  for (int y = headerHeight + 1; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
  }
}

// The line an empty list draws in its rows area, empty when it draws none.
std::u16string EmptyListLine(CStockListCtrl& list) {
  CRecordingDC dc(1000, 600);
  list.OnDraw(&dc);
  const CXStringT& line = list.GetPaintManager()->m_strNoItems;
  for (const CDrawRecord& record : dc.Find("DrawText")) {
    if (!line.empty() && record.text == line) return std::u16string(line.begin(), line.end());
  }
  return u"";
}

TEST_F(StockListCtrlTest, AClassWithoutStocksAndAnEmptyResultListSayWhyTheyAreEmpty) {
  CStockListCtrl list;
  Make(list);
  list.ShowStockType(11);  // the market has no stock of the type
  ASSERT_EQ(list.GetRows()->GetCount(), 0);
  EXPECT_EQ(EmptyListLine(list), CStockListCtrl::kEmptyClassText);
  list.ShowStockType(2);
  EXPECT_GT(list.GetRows()->GetCount(), 0);
  EXPECT_EQ(EmptyListLine(list), u"");
  list.ShowClassifyDirectory(-1);  // no such board
  EXPECT_EQ(EmptyListLine(list), CStockListCtrl::kEmptyClassText);

  CStockSearchResultListCtrl results;
  Make(results, CRect(0, 0, 1000, 600), 8);
  EXPECT_EQ(EmptyListLine(results), CStockSearchResultListCtrl::kNoResultsText);
  CRelayhub::UpdateAddStockFromSearchResult(u"均线多头 <2024-06-14 10:00:00>", {Id(u"600000SH")});
  EXPECT_EQ(results.GetRows()->GetCount(), 2);
  EXPECT_EQ(EmptyListLine(results), u"");
}

}  // namespace
}  // namespace quotes_test
