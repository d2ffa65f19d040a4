// The special list: blocks and rows, its thin bar, scrolling by wheel, click and drag,
// selection and header clicks, following appended rows, and a render.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/widgets/BlockListCtrl.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

using vt::test::SendMouse;

struct ListEvents {
  std::vector<int> drawn;         // rows in drawing order
  std::vector<CRect> drawnRects;  // their rectangles
  std::vector<int> selectedDraws; // rows drawn in their selected face
  std::vector<int> clicks;
  std::vector<int> doubleClicks;
  std::vector<CRect> headers;
  int headerClicks = 0;
};

class CTestRow : public CSpecialListRowBase {
 public:
  CTestRow(int index, ListEvents* events) : m_index(index), m_events(events) {}
  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int row, const CRect& rect, bool, bool selected) override {
    m_events->drawn.push_back(row);
    m_events->drawnRects.push_back(rect);
    if (selected) m_events->selectedDraws.push_back(row);
    dc->FillSolidRect(&rect, selected ? RGB(0, 0, 128) : (row % 2 == 0 ? RGB(24, 24, 24) : RGB(12, 12, 12)));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(row % 3 == 0 ? RGB(255, 80, 80) : (row % 3 == 1 ? RGB(80, 255, 80) : RGB(220, 220, 220)));
    CXStringT text;
    text.Format(u"%06d  股票 %d    %d.%02d", 600000 + row, row, 10 + row % 7, row * 13 % 100);
    CRect textRect = rect;
    textRect.left += 4;
    dc->DrawText(text, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  void OnClick(CSpecialListDataContainerBase*) override { m_events->clicks.push_back(m_index); }
  void OnDoubleClick(CSpecialListDataContainerBase*) override { m_events->doubleClicks.push_back(m_index); }

 private:
  int m_index;
  ListEvents* m_events;
};

class CTestContainer : public CSpecialListDataContainerBase {
 public:
  explicit CTestContainer(ListEvents* events) : m_events(events) {}
  void AddRow(std::unique_ptr<CSpecialListRowBase> row) override { m_rows.push_back(std::move(row)); }
  void Append(int count) {
    for (int i = 0; i < count; ++i) AddRow(std::make_unique<CTestRow>(static_cast<int>(m_rows.size()), m_events));
  }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override { return m_rows.at(static_cast<size_t>(index)).get(); }
  int GetRowHeight() override { return m_rowHeight; }
  int m_rowHeight = 20;

 private:
  ListEvents* m_events;
  std::vector<std::unique_ptr<CSpecialListRowBase>> m_rows;
};

class CTestColumn : public CSpecialListColumnBase {
 public:
  explicit CTestColumn(ListEvents* events) : m_events(events) {}
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) override {
    m_events->headers.push_back(rect);
    dc->FillSolidRect(&rect, RGB(40, 40, 60));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(200, 200, 0));
    CRect textRect = rect;
    textRect.left += 4;
    dc->DrawText(std::u16string_view(u"代码      名称      现价"), &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  void OnHeaderClick(const CRect&, CPoint, CSpecialListDataContainerBase*, CSpecialListCtrl*) override {
    ++m_events->headerClicks;
  }

 private:
  ListEvents* m_events;
};

class SpecialListTest : public ::testing::Test {
 protected:
  void SetUp() override { vt::test::QtApp(); }
  void TearDown() override { vt::test::PumpPending(); }

  // A shown list of `rows` rows over the host's client area.
  void Make(int rows, int width = 600, int height = 300, bool title = false) {
    ASSERT_TRUE(host.Make(CRect(0, 0, width, height)));
    container = std::make_shared<CTestContainer>(&events);
    container->Append(rows);
    list.SetDataContainer(container);
    list.SetColumnObject(std::make_shared<CTestColumn>(&events));
    if (title) list.SetTitleText(u"涨幅排名");
    ASSERT_TRUE(list.Create(CRect(0, 0, width, height), &host, 77));
    list.ShowWindow(SW_SHOW);
    Paint();
  }
  void Paint() {
    events.drawn.clear();
    events.drawnRects.clear();
    events.headers.clear();
    list.Invalidate(FALSE);
    list.UpdateWindow();
  }
  // The client point at the middle of row `row` as the list lays it out now.
  CPoint RowPoint(int row) const {
    const CPoint cell = list.RowToCell(row);
    return list.GetItemRect(cell.x, cell.y, 20).CenterPoint();
  }

  widget_test::CHostWnd host;
  CSpecialListCtrl list;
  ListEvents events;
  std::shared_ptr<CTestContainer> container;
};

TEST_F(SpecialListTest, PanelOf600PixelsShowsTwoBlocksAndAThinBar) {
  Make(60);
  // 600 - 12 = 588 pixels make two blocks of 292 (item width 292).
  EXPECT_EQ(list.m_nBlockCount, 2);
  EXPECT_EQ(list.m_nTotalWidth, 588);
  EXPECT_EQ(list.m_nItemWidth, 292);
  // Header at the top (no title); rows start 2 below it and 2 more inside their area.
  EXPECT_EQ(list.m_rcHeader, CRect(0, 0, 600, 20));
  EXPECT_EQ(list.m_rcRows.top, 22);
  EXPECT_EQ(list.m_nRowsPerBlock, (300 - 22) / 20);
  const int perBlock = list.m_nRowsPerBlock;
  // Rows fill block 0 top to bottom, then block 1.
  ASSERT_EQ(events.drawn.size(), static_cast<size_t>(2 * perBlock));
  for (int i = 0; i < 2 * perBlock; ++i) EXPECT_EQ(events.drawn[static_cast<size_t>(i)], i);
  EXPECT_EQ(events.drawnRects[0], CRect(3, 24, 294, 44));
  EXPECT_EQ(events.drawnRects[static_cast<size_t>(perBlock)], CRect(295, 24, 586, 44));
  EXPECT_EQ(events.headers, (std::vector<CRect>{CRect(2, 0, 294, 20), CRect(294, 0, 586, 20)}));
  // The bar stands at the right of the rows, mirrors the list and shows.
  CRect bar;
  list.m_wndScrollBar.GetWindowRect(&bar);
  list.ScreenToClient(&bar);
  EXPECT_EQ(bar, CRect(589, 22, 601, 300));
  EXPECT_TRUE(list.m_wndScrollBar.IsWindowVisible());
  SCROLLINFO si;
  list.m_wndScrollBar.GetScrollInfo(&si);
  EXPECT_EQ(si.nMax, 60);
  EXPECT_EQ(si.nPage, static_cast<UINT>(2 * perBlock));
  EXPECT_EQ(list.GetLastVisibleRow(), 2 * perBlock - 1);
}

TEST_F(SpecialListTest, RowsThatFitGiveTheBarsWidthBack) {
  Make(10);
  EXPECT_EQ(list.m_nTotalWidth, 600);
  EXPECT_EQ(list.m_nItemWidth, 298);
  EXPECT_FALSE(list.m_wndScrollBar.IsWindowVisible());
  EXPECT_EQ(events.drawn.size(), 10u);
}

TEST_F(SpecialListTest, WheelMovesTheTopRowAndTheBarFollows) {
  Make(60);
  const int page = list.m_nRowsPerBlock;
  const CPoint middle(100, 100);
  vt::test::SendWheel(list, middle, -120);
  EXPECT_EQ(list.m_nTopRow, 3);
  EXPECT_EQ(list.m_wndScrollBar.GetScrollPos(), 3);
  vt::test::SendWheel(list, middle, 120);
  EXPECT_EQ(list.m_nTopRow, 0);

  list.m_nWheelLines = -1;
  vt::test::SendWheel(list, middle, -120);
  EXPECT_EQ(list.m_nTopRow, page);
  // A small turn away from the user never pages down; four of them make one page up.
  for (int i = 0; i < 3; ++i) {
    vt::test::SendWheel(list, middle, 30);
    EXPECT_EQ(list.m_nTopRow, page);
  }
  vt::test::SendWheel(list, middle, 30);
  EXPECT_EQ(list.m_nTopRow, 0);
  // Fine steps towards the user add up to whole rows.
  list.m_nWheelLines = 3;
  vt::test::SendWheel(list, middle, -40);
  EXPECT_EQ(list.m_nTopRow, 1);
  vt::test::SendWheel(list, middle, -80);
  EXPECT_EQ(list.m_nTopRow, 3);
  // Never past the last position (row count - capacity + 1).
  for (int i = 0; i < 30; ++i) vt::test::SendWheel(list, middle, -120);
  EXPECT_EQ(list.m_nTopRow, 60 - 2 * page + 1);
  EXPECT_EQ(list.m_wndScrollBar.GetScrollPos(), list.m_nTopRow);

  list.m_bIgnoreMouseWheel = true;
  vt::test::SendWheel(list, middle, 120);
  EXPECT_EQ(list.m_nTopRow, 60 - 2 * page + 1);
}

TEST_F(SpecialListTest, ClickAndDragOnTheBarMoveTheTopRow) {
  Make(60);
  CXTPStockScrollBarBase& bar = list.m_wndScrollBar;
  CRect client;
  bar.GetClientRect(&client);
  vt::test::Click(bar, CPoint(5, client.bottom - 3));  // down arrow
  EXPECT_EQ(list.m_nTopRow, 1);
  EXPECT_EQ(bar.GetScrollPos(), 1);
  vt::test::Click(bar, CPoint(5, client.bottom - 20));  // track below the thumb
  EXPECT_EQ(list.m_nTopRow, 1 + list.m_nRowsPerBlock);
  EXPECT_EQ(bar.GetScrollPos(), list.m_nTopRow);

  // Dragging the thumb to the bottom ends at the last position; the rows follow live.
  bar.CalcScrollBarInfo();
  const int grab = (bar.m_spi.pxThumbTop + bar.m_spi.pxThumbBottom) / 2;
  SendMouse(bar, QEvent::MouseButtonPress, CPoint(5, grab), Qt::LeftButton, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseMove, CPoint(5, grab + 30), Qt::NoButton, Qt::LeftButton);
  EXPECT_GT(list.m_nTopRow, 1 + list.m_nRowsPerBlock);
  EXPECT_EQ(bar.GetScrollPos(), list.m_nTopRow);
  events.drawn.clear();
  SendMouse(bar, QEvent::MouseMove, CPoint(5, 1000), Qt::NoButton, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseButtonRelease, CPoint(5, 1000), Qt::LeftButton, Qt::NoButton);
  const int last = 60 - list.GetCapacity() + 1;
  EXPECT_EQ(list.m_nTopRow, last);
  EXPECT_EQ(bar.GetScrollPos(), last);
  ASSERT_FALSE(events.drawn.empty());
  EXPECT_EQ(events.drawn.front(), last);
}

TEST_F(SpecialListTest, ClicksSelectRowsHeadersAndNothingBelowTheRows) {
  Make(20);  // block 0 holds rows 0 to 12, block 1 rows 13 to 19
  const int perBlock = list.m_nRowsPerBlock;
  ASSERT_EQ(perBlock, 13);
  // A row of the second block.
  vt::test::Click(list, RowPoint(perBlock + 2));
  EXPECT_EQ(list.m_nSelectedRow, perBlock + 2);
  EXPECT_EQ(events.clicks, std::vector<int>{perBlock + 2});
  EXPECT_EQ(events.selectedDraws, std::vector<int>{perBlock + 2});
  // The double click itself reaches the row and leaves the selection alone.
  SendMouse(list, QEvent::MouseButtonDblClick, RowPoint(3), Qt::LeftButton, Qt::LeftButton);
  SendMouse(list, QEvent::MouseButtonRelease, RowPoint(3), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(events.doubleClicks, std::vector<int>{3});
  EXPECT_EQ(list.m_nSelectedRow, perBlock + 2);
  // The header: its handler runs and nothing stays selected.
  vt::test::Click(list, CPoint(50, 10));
  EXPECT_EQ(events.headerClicks, 1);
  EXPECT_EQ(list.m_nSelectedRow, -1);
  // Below the last row of the second block.
  vt::test::Click(list, RowPoint(5));
  ASSERT_EQ(list.m_nSelectedRow, 5);
  vt::test::Click(list, list.GetItemRect(1, 9, 20).CenterPoint());
  EXPECT_EQ(list.m_nSelectedRow, -1);
  EXPECT_EQ(events.clicks, (std::vector<int>{perBlock + 2, 5}));
  // A partly shown row under a block's last whole row selects nothing either (not row 13).
  vt::test::Click(list, RowPoint(5));
  vt::test::Click(list, CPoint(50, list.m_rcRows.top + perBlock * 20 + 5));
  EXPECT_EQ(list.m_nSelectedRow, -1);
}

TEST_F(SpecialListTest, ScrollToEndAndFollowingAppendedRows) {
  Make(60);
  const int capacity = list.GetCapacity();
  list.ScrollToEnd();
  EXPECT_EQ(list.m_nTopRow, 60 + 1 - capacity);
  Paint();
  // The last position of the last block stays empty.
  EXPECT_EQ(events.drawn.size(), static_cast<size_t>(capacity - 1));
  container->Append(1);
  EXPECT_TRUE(list.FollowAppendedRows());
  EXPECT_EQ(list.m_nTopRow, 61 + 1 - capacity);
  container->Append(2);
  EXPECT_FALSE(list.FollowAppendedRows());
  EXPECT_EQ(list.m_nTopRow, 61 + 1 - capacity);
}

TEST_F(SpecialListTest, TitleBarAndSuspendedDrawing) {
  Make(60, 600, 300, true);
  EXPECT_EQ(list.m_rcTitle, CRect(0, 0, 600, 20));
  EXPECT_EQ(list.m_rcHeader, CRect(0, 20, 600, 40));
  EXPECT_EQ(list.m_rcContent.top, 0);
  list.m_bSuspendDraw = true;
  list.m_nTopRow = 5;
  Paint();
  EXPECT_TRUE(events.drawn.empty());
  EXPECT_TRUE(events.headers.empty());
  EXPECT_EQ(list.m_wndScrollBar.GetScrollPos(), 0);
}

TEST_F(SpecialListTest, NoRowsPerBlockOrNoRowsNeverDivideByZero) {
  // A list too short for one row, too narrow for its bar, and blocks of minimum width 0.
  Make(5, 10, 30);
  list.m_nMinBlockWidth = 0;
  container->m_rowHeight = 0;
  Paint();
  EXPECT_EQ(list.m_nRowsPerBlock, 0);
  EXPECT_EQ(list.m_nBlockCount, 1);
  list.SetSelectedRow(2);
  EXPECT_EQ(list.m_nSelectedRow, 2);
  list.ClearSelection();
  EXPECT_EQ(list.RowToCell(0), CPoint(-1, -1));
  EXPECT_EQ(list.HitTestCell(CPoint(5, 25), 0), CPoint(-1, -1));
  vt::test::Click(list, CPoint(5, 25));
  EXPECT_EQ(list.m_nSelectedRow, -1);
  list.m_nWheelLines = -1;
  vt::test::SendWheel(list, CPoint(5, 25), -120);  // a page of no rows
  EXPECT_EQ(list.m_nTopRow, 0);
  list.ScrollToEnd();
  EXPECT_FALSE(list.FollowAppendedRows());
  EXPECT_EQ(list.m_nTopRow, 0);

  // An empty container: nothing is visible, so a selection paints nothing.
  auto empty = std::make_shared<CTestContainer>(&events);
  list.SetDataContainer(empty);
  list.SetSelectedRow(0);
  EXPECT_EQ(list.GetLastVisibleRow(), -1);
  EXPECT_EQ(list.GetRowAt(0), nullptr);
  list.ScrollToEnd();
  Paint();
  EXPECT_TRUE(events.drawn.empty());
}

TEST_F(SpecialListTest, RenderOfASpecialList) {
  vt::test::FixedFontMetricsScope metrics;
  Make(60, 600, 300, true);
  list.m_nTopRow = 4;
  list.SetSelectedRow(7);
  Paint();
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(host, "block_list").empty());
  // Two blocks filled with rows from the top row on, the selected row in its face colour
  // where the layout puts it, and the red divider between the blocks.
  ASSERT_EQ(list.m_nBlockCount, 2);
  EXPECT_EQ(events.drawn.size(), static_cast<size_t>(list.GetCapacity()));
  EXPECT_EQ(events.drawn.front(), 4);
  const QImage image = vt::test::RenderImage(host);
  const auto rowRect = [this](int row) {
    const CPoint cell = list.RowToCell(row);
    const CRect r = list.GetItemRect(cell.x, cell.y, 20);
    return QRect(r.left, r.top, r.Width(), r.Height());
  };
  const auto navy = [](COLORREF c) { return c == RGB(0, 0, 128); };
  EXPECT_GT(vt::test::CountPixels(image, rowRect(7), navy), rowRect(7).width() * rowRect(7).height() / 2);
  EXPECT_EQ(vt::test::CountPixels(image, rowRect(8), navy), 0);
  const CRect first = list.GetItemRect(0, 0, 20);
  const CRect second = list.GetItemRect(1, 0, 20);
  const QRect between(first.right, first.top, second.left - first.right, 20 * list.m_nRowsPerBlock);
  EXPECT_GT(vt::test::CountPixels(image, between, [](COLORREF c) { return c == RGB(255, 0, 0); }), 100);
}

}  // namespace
