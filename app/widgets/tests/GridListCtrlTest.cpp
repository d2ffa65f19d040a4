// The second grid: cells that format their values and ask for highlights, paging by whole
// pages (also with no room for a row), the sort mark cycle, selection by keys and mouse,
// highlights over the timer's ticks, horizontal scrolling past frozen columns, and a render.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app/widgets/GridListCtrl.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

// ---------------------------------------------------------------- cells, no window

class Grid2CellTest : public ::testing::Test {
 protected:
  CSpecialList2_Layout layout;
  CSpecialList2_HighlightSet highlights;
  CSpecialList2_ColumnSet columns{&layout, &highlights};
  CSpecialList2_RowSet rows{&layout, &columns};
};

TEST_F(Grid2CellTest, NewRowsCloneEachColumnsPrototypeFormattedByItsSwitches) {
  columns.AddTextColumn(u"名称");
  CSpecialList2_ColumnItemBase* price = columns.AddFloatColumn(u"现价");
  CSpecialList2_ColumnItemBase* change = columns.AddFloatColumn(u"涨幅");
  CSpecialList2_ColumnItemBase* volume = columns.AddIntColumn(u"成交");
  change->bAppendPercent = true;
  volume->bDashForZero = true;
  EXPECT_EQ(price->nIndex, 1);
  EXPECT_EQ(price->strTitle, u"现价");
  EXPECT_EQ(price->uCellFormat, 0x24u);

  CSpecialList2_Row* first = rows.Append(rows.NewRow());
  CSpecialList2_Row* second = rows.Append(rows.NewRow());
  EXPECT_EQ(first->nIndex, 0);
  EXPECT_EQ(second->nIndex, 1);
  ASSERT_EQ(second->cells.size(), 4u);
  EXPECT_EQ(second->GetCell(0)->GetText(), u"");
  EXPECT_EQ(second->GetCell(1)->GetText(), u"0");
  EXPECT_EQ(second->GetCell(2)->GetText(), u"0%");
  EXPECT_EQ(second->GetCell(3)->GetText(), u"-");
  EXPECT_EQ(second->GetCell(2)->pColumn, change);
  EXPECT_EQ(second->GetCell(2)->pRow, second);
  EXPECT_EQ(second->GetCell(2)->nFlashState, 3);

  // A cell ignores the setters of the other types.
  second->GetCell(1)->SetInt(5, false);
  second->GetCell(3)->SetText(u"x", false);
  EXPECT_EQ(second->GetCell(1)->GetText(), u"0");
  EXPECT_EQ(second->GetCell(3)->GetText(), u"-");
  EXPECT_EQ(second->GetCell(1)->GetInt(), 0);

  CMessageBoxRecorder boxes;
  EXPECT_EQ(second->GetCell(4), nullptr);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], u"列号超过限制: ColumnNO = 4, RowItemSize = 4");
}

TEST_F(Grid2CellTest, NumbersFormatBySignPercentAndDashSwitches) {
  CSpecialList2_ColumnItemBase* dashed = columns.AddFloatColumn(u"a");
  CSpecialList2_ColumnItemBase* signedPercent = columns.AddFloatColumn(u"b");
  CSpecialList2_ColumnItemBase* signedInt = columns.AddIntColumn(u"c");
  dashed->bDashForZero = true;
  signedPercent->bShowSign = signedPercent->bAppendPercent = true;
  signedInt->bShowSign = true;
  CSpecialList2_Row* row = rows.Append(rows.NewRow());

  CSpecialList2_RowItemBase* a = row->GetCell(0);
  a->SetFloat(1.0f, 2, false);
  EXPECT_EQ(a->GetText(), u"1.00");
  a->SetFloat(0.0000004f, 2, false);
  EXPECT_EQ(a->GetText(), u"-");

  CSpecialList2_RowItemBase* b = row->GetCell(1);
  EXPECT_EQ(b->GetText(), u"0%");  // a zero value gets no sign
  b->SetFloat(1.5f, 2, false);
  EXPECT_EQ(b->GetText(), u"+1.50%");
  b->SetFloat(1.5f, 3, false);  // the same value: decimals taken, text kept
  EXPECT_EQ(b->GetText(), u"+1.50%");
  EXPECT_EQ(static_cast<CSpecialList2_RowItem_Float*>(b)->nDecimals, 3);
  b->SetFloat(-0.25f, 3, false);
  EXPECT_EQ(b->GetText(), u"-0.250%");
  EXPECT_FLOAT_EQ(b->GetFloat(), -0.25f);

  CSpecialList2_RowItemBase* c = row->GetCell(2);
  EXPECT_EQ(c->GetText(), u"0");
  c->SetInt(7, false);
  EXPECT_EQ(c->GetText(), u"+7");
  c->SetInt(-7, false);
  EXPECT_EQ(c->GetText(), u"-7");
  EXPECT_EQ(c->GetInt(), -7);
  EXPECT_TRUE(highlights.empty());

  // A dashed zero in a per-cent column is the dash alone.
  dashed->bAppendPercent = true;
  a->SetFloat(0.0f, 2, false);
  EXPECT_EQ(a->GetText(), u"-");
  signedInt->bDashForZero = signedInt->bAppendPercent = true;
  c->SetInt(0, false);
  EXPECT_EQ(c->GetText(), u"-");
}

TEST_F(Grid2CellTest, OnlyAChangeWithTheFlashFlagInAFlashingColumnAsksForAHighlight) {
  CSpecialList2_ColumnItemBase* name = columns.AddTextColumn(u"名称");
  CSpecialList2_ColumnItemBase* price = columns.AddFloatColumn(u"现价");
  columns.AddIntColumn(u"笔数");
  name->bFlashOnChange = price->bFlashOnChange = true;
  CSpecialList2_Row* row = rows.Append(rows.NewRow());

  row->GetCell(0)->SetText(u"浦发银行", false);
  EXPECT_TRUE(highlights.empty());
  row->GetCell(0)->SetText(u"浦发银行", true);  // its own text again
  EXPECT_TRUE(highlights.empty());
  row->GetCell(0)->SetText(u"工商银行", true);
  EXPECT_EQ(row->GetCell(0)->GetText(), u"工商银行");
  EXPECT_EQ(highlights.count(row->GetCell(0)), 1u);
  EXPECT_EQ(row->GetCell(0)->nFlashState, 0);

  row->GetCell(1)->SetFloat(10.5f, 2, false);
  EXPECT_EQ(highlights.count(row->GetCell(1)), 0u);
  row->GetCell(1)->SetFloat(10.5f, 2, true);  // unchanged
  EXPECT_EQ(highlights.count(row->GetCell(1)), 0u);
  row->GetCell(1)->SetFloat(10.6f, 2, true);
  row->GetCell(1)->SetFloat(10.7f, 2, true);  // once in the set
  EXPECT_EQ(highlights.size(), 2u);

  row->GetCell(2)->SetInt(3, true);  // the column does not flash
  EXPECT_EQ(highlights.size(), 2u);
}

// ---------------------------------------------------------------- the grid window

class CProbeGrid : public CSpecialListCtrl2 {
 public:
  struct HeaderClick {
    int column;
    CSpecialList2_ColumnItemBase* item;
    int state;
  };
  struct RowClick {
    int index;
    CSpecialList2_Row* row;
    bool activated;
  };
  std::vector<int> pages;
  std::vector<HeaderClick> headers;
  std::vector<RowClick> rowClicks;
  std::vector<std::array<int, 3>> rowsPerPage;

  void OnPageChanged(int page) override { pages.push_back(page); }
  void OnHeaderClicked(int column, CSpecialList2_ColumnItemBase* item, int state) override {
    headers.push_back({column, item, state});
  }
  void OnRowClicked(int index, CSpecialList2_Row* row, bool activated) override {
    rowClicks.push_back({index, row, activated});
  }
  void OnRowsPerPageChanged(int page, int before, int after) override { rowsPerPage.push_back({page, before, after}); }
};

constexpr int kHeader = 30;
constexpr int kRow = 22;

class Grid2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    ASSERT_TRUE(host.Make(CRect(0, 0, 600, 400)));
    grid.m_bHScrollEnabled = false;
    const char16_t* titles[] = {u"代码", u"名称", u"现价", u"涨幅", u"成交量"};
    columns.push_back(grid.m_columns.AddTextColumn(titles[0]));
    columns.push_back(grid.m_columns.AddTextColumn(titles[1]));
    columns.push_back(grid.m_columns.AddFloatColumn(titles[2]));
    columns.push_back(grid.m_columns.AddFloatColumn(titles[3]));
    columns.push_back(grid.m_columns.AddIntColumn(titles[4]));
    for (CSpecialList2_ColumnItemBase* c : columns) c->nWidth = 80;
    columns[2]->bFlashOnChange = true;
    columns[3]->bShowSign = columns[3]->bAppendPercent = true;
    ASSERT_TRUE(grid.Create(&host, 100));
    grid.ShowWindow(SW_SHOW);
    // Ten rows fit the cells under the header.
    grid.MoveWindow(0, 0, 420, kHeader + 10 * kRow);
  }
  void TearDown() override { vt::test::PumpPending(); }

  // The owner's refresh: highlights out, rows out, the page's rows in, layout.
  void Load(int total, int onPage) {
    grid.m_highlights.clear();
    grid.ClearRows();
    grid.m_layout.nTotalRows = total;
    for (int i = 0; i < onPage; ++i) {
      CSpecialList2_Row* row = grid.m_rows.Append(grid.m_rows.NewRow());
      row->GetCell(0)->SetText(CXStringT(u"60000") + static_cast<char16_t>(u'0' + i % 10), false);
      row->GetCell(1)->SetText(u"股票", false);
      row->GetCell(2)->SetFloat(10.0f + static_cast<float>(i), 2, false);
      row->GetCell(3)->SetFloat(static_cast<float>(i % 3) - 1.0f, 2, false);
      row->GetCell(4)->SetInt(1000 * i, false);
    }
    CRect client;
    grid.GetClientRect(&client);
    grid.RecalcLayout(client);
    grid.Invalidate(FALSE);
  }
  void Key(UINT vk) { grid.SendMessage(WM_KEYDOWN, vk, 0); }
  CPoint HeaderPoint(int column) const { return CPoint(columns[static_cast<size_t>(column)]->nLeft + 10, 15); }
  CPoint RowPoint(int row) const { return CPoint(30, kHeader + row * kRow + 5); }

  widget_test::CHostWnd host;
  CProbeGrid grid;
  std::vector<CSpecialList2_ColumnItemBase*> columns;
};

TEST_F(Grid2Test, PagesFollowTheTotalAndTheRowsThatFit) {
  struct Case {
    int height, total;
    int rowsPerPage, lastPage;
  };
  // The last case has no room for a row while there are rows: one page, no division.
  for (const Case& c : {Case{kHeader + 10 * kRow, 25, 10, 2}, Case{kHeader + 10 * kRow, 20, 10, 1},
                        Case{kHeader + 10 * kRow, 0, 10, 0}, Case{kHeader + 10 * kRow + 5, 21, 10, 2},
                        Case{kHeader + 10, 25, 0, 0}, Case{kHeader, 0, 0, -1}}) {
    grid.m_layout.nPage = 0;
    grid.MoveWindow(0, 0, 420, c.height);
    Load(c.total, 0);
    EXPECT_EQ(grid.m_layout.nRowsPerPage, c.rowsPerPage) << c.height << " / " << c.total;
    EXPECT_EQ(grid.m_layout.nLastPage, c.lastPage) << c.height << " / " << c.total;
    EXPECT_EQ(grid.m_layout.nPage, 0);
  }
  // The owner heard of every change of the rows that fit, with the page.
  ASSERT_FALSE(grid.rowsPerPage.empty());
  EXPECT_EQ(grid.rowsPerPage.back()[2], 0);
}

TEST_F(Grid2Test, KeysBarAndWheelMoveByWholePagesWithinTheLastPage) {
  Load(25, 10);
  ASSERT_EQ(grid.m_layout.nLastPage, 2);
  // The vertical bar shows beside the cells and mirrors the pages.
  EXPECT_TRUE(grid.m_wndVScroll.IsWindowVisible());
  CRect bar;
  grid.m_wndVScroll.GetWindowRect(&bar);
  grid.ScreenToClient(&bar);
  EXPECT_EQ(bar, grid.m_layout.rcVScroll);
  EXPECT_EQ(grid.m_layout.rcVScroll, CRect(420 - 15, 0, 420, kHeader + 10 * kRow));
  EXPECT_FALSE(grid.m_wndHScroll.IsWindowVisible());

  Key(VK_NEXT);
  Key(VK_NEXT);
  Key(VK_NEXT);  // already on the last page
  EXPECT_EQ(grid.pages, (std::vector<int>{1, 2}));
  EXPECT_EQ(grid.GetScrollPos(SB_VERT), 2);
  EXPECT_EQ(grid.m_wndVScroll.GetScrollPos(), 2);

  grid.SendMessage(WM_VSCROLL, SB_PAGEUP);
  grid.SendMessage(WM_VSCROLL, SB_TOP);
  grid.SendMessage(WM_VSCROLL, SB_LINEUP);  // already on the first page
  grid.SendMessage(WM_VSCROLL, SB_BOTTOM);
  grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 1));
  Key(VK_PRIOR);
  EXPECT_EQ(grid.pages, (std::vector<int>{1, 2, 1, 0, 2, 1, 0}));

  // The wheel: a notch down pages down; half notches up add up to one page up.
  grid.pages.clear();
  vt::test::SendWheel(grid, CPoint(50, 50), -120);
  vt::test::SendWheel(grid, CPoint(50, 50), 60);
  EXPECT_EQ(grid.pages, (std::vector<int>{1}));
  vt::test::SendWheel(grid, CPoint(50, 50), 60);
  EXPECT_EQ(grid.pages, (std::vector<int>{1, 0}));

  // A click on the bar's lower track pages down through the grid.
  grid.pages.clear();
  vt::test::Click(grid.m_wndVScroll, CPoint(7, bar.Height() - 30));
  EXPECT_EQ(grid.pages, (std::vector<int>{1}));
  EXPECT_EQ(grid.m_wndVScroll.GetScrollPos(), 1);
}

TEST_F(Grid2Test, HeaderClicksCycleTheSortMarkDownUpNone) {
  Load(10, 10);
  for (int i = 0; i < 3; ++i) vt::test::Click(grid, HeaderPoint(1));
  ASSERT_EQ(grid.headers.size(), 3u);
  EXPECT_EQ(grid.headers[0].column, 1);
  EXPECT_EQ(grid.headers[0].item, columns[1]);
  EXPECT_EQ(grid.headers[0].state, 1);
  EXPECT_EQ(grid.headers[1].column, 1);
  EXPECT_EQ(grid.headers[1].state, 2);
  EXPECT_EQ(grid.headers[2].column, -1);
  EXPECT_EQ(grid.headers[2].item, nullptr);
  EXPECT_EQ(grid.headers[2].state, 0);
  EXPECT_EQ(grid.m_layout.nSortColumn, -1);

  // Another column takes the mark over at its first state.
  vt::test::Click(grid, HeaderPoint(0));
  vt::test::Click(grid, HeaderPoint(0));
  vt::test::Click(grid, HeaderPoint(3));
  EXPECT_EQ(grid.m_layout.nSortColumn, 3);
  EXPECT_EQ(grid.m_layout.nSortState, 1);
  EXPECT_TRUE(grid.rowClicks.empty());

  // The mark is a red arrow after the title: down first, up second. Its shaft is the broad
  // end, at the top of a down arrow and at the bottom of an up arrow.
  for (int state : {1, 2}) {
    grid.m_layout.nSortState = state;
    CRecordingDC dc(500, 60);
    grid.DrawHeader(&dc);
    const auto marks = dc.Find("FillRgn");
    ASSERT_EQ(marks.size(), 1u) << state;
    const CRect box = marks[0].rect;
    EXPECT_GE(box.left, columns[3]->nLeft + 3);
    EXPECT_GE(box.top, 10);
    EXPECT_LE(box.bottom, 10 + 9);
    const auto redIn = [&](int y) {
      int count = 0;
      for (int x = box.left; x < box.right; ++x) count += dc.GetPixel(x, y) == 0x0000FF ? 1 : 0;
      return count;
    };
    const int top = redIn(box.top);
    const int bottom = redIn(box.bottom - 1);
    if (state == 1) {
      EXPECT_GT(top, bottom);
    } else {
      EXPECT_LT(top, bottom);
    }
  }
}

TEST_F(Grid2Test, AColumnReachingTheHeadersRightEdgeIsNotDrawn) {
  grid.MoveWindow(0, 0, 320, kHeader + 10 * kRow);  // four columns end exactly at 320
  Load(5, 5);
  ASSERT_EQ(grid.m_layout.rcHeader.right, 320);
  ASSERT_EQ(columns[3]->nLeft + columns[3]->nWidth, 320);
  CRecordingDC dc(400, 300);
  grid.OnDraw(&dc);
  std::vector<CXStringT> titles;
  for (const CDrawRecord& r : dc.Find("DrawText")) {
    if (r.rect.top == 0) titles.push_back(r.text);
  }
  EXPECT_EQ(titles, (std::vector<CXStringT>{u"代码", u"名称", u"现价"}));
}

TEST_F(Grid2Test, ArrowKeysWrapWithinThePageAndClicksReportRows) {
  Load(25, 10);
  Key(VK_UP);  // nothing selected: the last row of the page
  Key(VK_DOWN);  // from the last row: the first
  Key(VK_DOWN);
  vt::test::Click(grid, RowPoint(4));
  vt::test::SendMouse(grid, QEvent::MouseButtonDblClick, RowPoint(4), Qt::LeftButton, Qt::LeftButton);
  Key(VK_RETURN);
  vt::test::Click(grid, RowPoint(12));  // below the rows: nothing
  ASSERT_EQ(grid.rowClicks.size(), 6u);
  const std::vector<std::pair<int, bool>> expected{{9, false}, {0, false}, {1, false}, {4, false}, {4, true}, {4, true}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(grid.rowClicks[i].index, expected[i].first) << i;
    EXPECT_EQ(grid.rowClicks[i].activated, expected[i].second) << i;
    EXPECT_EQ(grid.rowClicks[i].row, grid.m_rows.rows[static_cast<size_t>(expected[i].first)].get()) << i;
  }
  EXPECT_EQ(grid.GetSelectedRow(), 4);

  // The selected row's line is drawn in the selection colour, the others' in the background.
  CRecordingDC dc(500, 300);
  grid.DrawRows(&dc);
  int selectedLines = 0;
  for (const CDrawRecord& r : dc.Find("LineTo")) {
    if (r.penColor == grid.m_layout.crSelectedLine) {
      ++selectedLines;
      EXPECT_EQ(r.points[0].y, kHeader + 4 * kRow + kRow - 1);
    }
  }
  EXPECT_EQ(selectedLines, 1);
}

TEST_F(Grid2Test, AnEmptyPageOrNoRoomForARowSelectsNothingAndPaintsNothing) {
  CMessageBoxRecorder boxes;
  Load(0, 0);
  Key(VK_DOWN);
  Key(VK_UP);
  vt::test::Click(grid, RowPoint(0));
  Key(VK_RETURN);
  EXPECT_EQ(grid.GetSelectedRow(), -1);
  EXPECT_TRUE(grid.rowClicks.empty());

  grid.MoveWindow(0, 0, 420, kHeader + 10);
  Load(25, 3);
  ASSERT_EQ(grid.m_layout.nRowsPerPage, 0);
  Key(VK_DOWN);
  Key(VK_UP);
  Key(VK_NEXT);
  grid.SendMessage(WM_VSCROLL, SB_BOTTOM);
  grid.UpdateWindow();
  // No room and no rows: no page at all, and paging stays on page 0.
  grid.MoveWindow(0, 0, 420, kHeader);
  Load(0, 0);
  ASSERT_EQ(grid.m_layout.nLastPage, -1);
  Key(VK_NEXT);
  grid.SendMessage(WM_VSCROLL, SB_BOTTOM);
  grid.SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(grid.m_layout.nPage, 0);
  EXPECT_TRUE(grid.pages.empty());
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(Grid2Test, AChangedCellFlashesThroughThreeShadesOverFourTicks) {
  Load(10, 10);
  CSpecialList2_RowItemBase* cell = grid.m_rows.rows[2]->GetCell(2);
  cell->SetFloat(99.5f, 2, true);
  grid.m_rows.rows[3]->GetCell(2)->SetFloat(13.0f, 2, false);  // no flash asked
  ASSERT_EQ(grid.m_highlights.size(), 1u);

  CRect fill = grid.CellRect(*cell);
  fill = CRect(fill.left, fill.top + 1, fill.right - 2, fill.bottom - 1);
  CWindowDrawRecorder recorder(grid);
  std::vector<COLORREF> shades;
  for (int tick = 0; tick < 5; ++tick) {
    recorder.Clear();
    grid.SendMessage(WM_TIMER, CSpecialListCtrl2::kHighlightTimer);
    for (const CDrawRecord& r : recorder.Find("FillSolidRect")) {
      if (r.rect == fill) shades.push_back(r.color);
    }
    for (const CDrawRecord& r : recorder.Find("DrawText")) EXPECT_EQ(r.text, u"99.50");
  }
  EXPECT_EQ(shades, (std::vector<COLORREF>{0x50281E, 0x3C2818, 0x2F1A12, 0}));
  EXPECT_TRUE(grid.m_highlights.empty());
  EXPECT_EQ(cell->nFlashState, 3);
}

TEST_F(Grid2Test, ClearingRowsTakesTheirCellsOutOfTheHighlightSet) {
  Load(10, 10);
  grid.m_rows.rows[1]->GetCell(2)->SetFloat(50.0f, 2, true);
  grid.m_rows.rows[5]->GetCell(2)->SetFloat(50.0f, 2, true);
  ASSERT_EQ(grid.m_highlights.size(), 2u);
  grid.ClearRows();  // without emptying the set first
  EXPECT_TRUE(grid.m_highlights.empty());
  grid.SendMessage(WM_TIMER, CSpecialListCtrl2::kHighlightTimer);
  EXPECT_EQ(grid.GetRowCount(), 0);
}

TEST_F(Grid2Test, FrozenColumnsStayWhileTheOthersScrollSideways) {
  grid.m_bHScrollEnabled = true;
  grid.m_layout.nFrozenColumns = 1;
  grid.MoveWindow(0, 0, 500, kHeader + 10 * kRow + 20);
  Load(5, 5);
  CRect client;
  grid.GetClientRect(&client);
  grid.RecalcLayout(client);  // the bar's room is known from the previous layout
  // Everything fits, yet the extra scroll column keeps the bar.
  EXPECT_EQ(grid.m_layout.nFitColumns, 5);
  EXPECT_TRUE(grid.m_wndHScroll.IsWindowVisible());
  EXPECT_EQ(grid.m_layout.rcHScroll, CRect(0, kHeader + 10 * kRow, 500, kHeader + 10 * kRow + 20));
  EXPECT_EQ(grid.m_layout.nRowsPerPage, 10);

  Key(VK_RIGHT);
  EXPECT_EQ(grid.m_layout.nFirstScrolledColumn, 1);
  EXPECT_EQ(columns[0]->nLeft, 0);
  EXPECT_FALSE(columns[1]->IsShown());
  EXPECT_EQ(columns[2]->nLeft, 80);
  EXPECT_EQ(columns[4]->nRight, 320);
  EXPECT_EQ(grid.m_wndHScroll.GetScrollPos(), 1);

  Key(VK_END);
  const int limit = grid.GetScrollLimit(SB_HORZ);
  EXPECT_EQ(grid.m_layout.nFirstScrolledColumn, limit);
  Key(VK_HOME);
  EXPECT_EQ(grid.m_layout.nFirstScrolledColumn, 0);
  EXPECT_EQ(columns[1]->nLeft, 80);
}

TEST_F(Grid2Test, RendersHeaderRowsSelectionAndAHighlight) {
  grid.MoveWindow(0, 0, 420, kHeader + 8 * kRow);
  Load(25, 8);
  grid.m_layout.nSortColumn = 2;
  grid.m_layout.nSortState = 1;
  grid.SetSelectedRow(2);
  grid.m_rows.rows[4]->GetCell(2)->SetFloat(88.8f, 2, true);
  grid.SendMessage(WM_TIMER, CSpecialListCtrl2::kHighlightTimer);
  grid.UpdateWindow();
  EXPECT_FALSE(vt::test::RenderToPng(grid, "grid_list").empty());
  // The sort mark in red on 现价's header only; the changed cell's highlight behind 88.80
  // alone; the selected row's underline, the row's width long, under row 2 alone.
  const QImage image = vt::test::RenderImage(grid);
  const auto cell = [](int column, int row) { return QRect(column * 80, kHeader + row * kRow, 80, kRow); };
  const auto is = [](COLORREF wanted) { return [wanted](COLORREF c) { return c == wanted; }; };
  const auto header = [](int column) { return QRect(column * 80, 0, 80, kHeader); };
  EXPECT_GT(vt::test::CountPixels(image, header(2), is(RGB(255, 0, 0))), 10);
  EXPECT_EQ(vt::test::CountPixels(image, header(1), is(RGB(255, 0, 0))), 0);
  EXPECT_GT(vt::test::CountPixels(image, cell(2, 4), is(RGB(24, 40, 60))), kRow * 80 / 2);
  EXPECT_EQ(vt::test::CountPixels(image, cell(2, 3), is(RGB(24, 40, 60))), 0);
  const QRect row2(0, kHeader + 2 * kRow, 400, kRow);
  const QRect row1(0, kHeader + kRow, 400, kRow);
  EXPECT_EQ(vt::test::CountPixels(image, row2, is(RGB(192, 192, 0))), 400);
  EXPECT_EQ(vt::test::CountPixels(image, row1, is(RGB(192, 192, 0))), 0);
}

}  // namespace
