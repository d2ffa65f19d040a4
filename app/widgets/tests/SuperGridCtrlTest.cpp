#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "app/widgets/SuperGridCtrl.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/qt/testing/QtTestSupport.h"

namespace {

using Node = CSuperGridCtrl::CTreeItem;
constexpr int kGridImage = 16;

// A small image list of coloured squares, and a grid over a host window with three
// columns, check boxes optional.
struct GridFixture {
  widget_test::CHostWnd host;
  CImageList images;
  CImageList states;
  vt::test::FixedFontMetricsScope metrics;

  template <class Grid>
  bool Make(Grid& grid, bool checkBoxes) {
    vt::test::QtApp();
    if (!host.Make(RECT{100, 100, 560, 400})) return false;
    images.Create(kGridImage, kGridImage, ILC_MASK | ILC_COLOR24, 2, 1);
    states.Create(kGridImage, kGridImage, ILC_MASK | ILC_COLOR24, 2, 1);
    CClientDC screen(&host);
    const COLORREF colours[] = {RGB(230, 180, 40), RGB(60, 140, 220)};
    for (COLORREF colour : colours) {
      CDC memory;
      memory.CreateCompatibleDC(&screen);
      CBitmap bitmap;
      bitmap.CreateCompatibleBitmap(&screen, kGridImage, kGridImage);
      CBitmap* old = memory.SelectObject(&bitmap);
      memory.FillSolidRect(0, 0, kGridImage, kGridImage, RGB(255, 255, 255));
      memory.FillSolidRect(2, 3, 12, 10, colour);
      memory.SelectObject(old);
      images.Add(&bitmap, RGB(255, 255, 255));
      states.Add(&bitmap, RGB(255, 255, 255));
    }
    if (!grid.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 460, 300}, &host, 77)) return false;
    grid.SetImageList(&images, LVSIL_SMALL);
    grid.SetImageSize(kGridImage, kGridImage);
    if (checkBoxes) {
      grid.SetExtendedStyle(LVS_EX_CHECKBOXES);
      grid.SetImageList(&states, LVSIL_STATE);
    }
    grid.InsertColumn(0, u"名称", LVCFMT_LEFT, 200);
    grid.InsertColumn(1, u"代码", LVCFMT_LEFT, 110);
    grid.InsertColumn(2, u"数量", LVCFMT_RIGHT, 110);
    return true;
  }
};

CItemInfo* Info(const char16_t* text, const char16_t* code = u"", const char16_t* amount = u"", int image = 0) {
  auto* info = new CItemInfo(CXStringT(text), image, FALSE);
  info->AddSubItemText(CXStringT(code));
  info->AddSubItemText(CXStringT(amount));
  return info;
}

// Each row's column-0 text, and a check that every row carries the node whose row it is.
std::vector<std::u16string> Rows(CSuperGridCtrl& grid) {
  std::vector<std::u16string> rows;
  for (int row = 0; row < grid.GetItemCount(); ++row) {
    const Node* node = grid.GetNodeOfRow(row);
    EXPECT_NE(node, nullptr);
    if (node == nullptr) continue;
    EXPECT_EQ(node->GetRow(), row);
    EXPECT_EQ(grid.GetRowOfNode(node), row);
    EXPECT_EQ(grid.GetItemText(row, 0), node->GetItemInfo()->GetItemText());
    rows.emplace_back(grid.GetItemText(row, 0).View());
  }
  return rows;
}

using Texts = std::vector<std::u16string>;

// Plain tree: A (a1 (x, y), a2), B (b1).
struct TreeNodes {
  Node* a;
  Node* a1;
  Node* a2;
  Node* b;
  Node* b1;
};

TreeNodes BuildTree(CSuperGridCtrl& grid) {
  TreeNodes t{};
  t.a = grid.InsertRootItem(Info(u"A", u"600000", u"100"));
  t.a1 = grid.InsertChildItem(t.a, Info(u"a1", u"600001", u"11"), TRUE);
  grid.InsertChildItem(t.a1, Info(u"x"), FALSE);
  grid.InsertChildItem(t.a1, Info(u"y"), FALSE);
  t.a2 = grid.InsertChildItem(t.a, Info(u"a2"), TRUE);
  t.b = grid.InsertRootItem(Info(u"B"));
  t.b1 = grid.InsertChildItem(t.b, Info(u"b1"), FALSE);
  return t;
}

TEST(SuperGridCtrlTest, ExpandCollapseAndDeleteKeepRowsAndNodesInStep) {
  GridFixture fixture;
  CSuperGridCtrl grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  TreeNodes t = BuildTree(grid);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a1", u"a2", u"B"}));
  EXPECT_TRUE(t.a1->IsCollapsed());  // children added without rows close their parent
  EXPECT_EQ(grid.GetRowOfNode(t.b1), -1);
  EXPECT_EQ(grid.GetItemText(1, 1), u"600001");
  EXPECT_EQ(grid.GetItemText(0, 2), u"100");

  // Expanding an open node or a leaf inserts nothing and answers the row it was given.
  EXPECT_EQ(grid.ExpandNode(t.a, 0), 0);
  EXPECT_EQ(grid.ExpandNode(t.a2, 2), 2);
  EXPECT_EQ(grid.ExpandNode(t.a1, 1), 3);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a1", u"x", u"y", u"a2", u"B"}));

  // Collapsing A takes the grandchildren's rows too; expanding it again shows only the
  // children, each closed.
  grid.CollapseNode(t.a);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"B"}));
  EXPECT_TRUE(t.a1->IsCollapsed());
  EXPECT_EQ(grid.ExpandNode(t.a, 0), 2);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a1", u"a2", u"B"}));

  // The whole subtree opens depth first; the last inserted row comes back.
  int last = -7;
  grid.ExpandSubtree(t.b, &last);
  EXPECT_EQ(last, 4);
  grid.ExpandSubtree(t.a, &last);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a1", u"x", u"y", u"a2", u"B", u"b1"}));

  // Deleting an open node takes its shown descendants; the row that moves up is selected.
  grid.DeleteNode(t.a1, 1);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a2", u"B", u"b1"}));
  EXPECT_EQ(grid.GetSelectedRow(), 1);
  EXPECT_EQ(t.a->GetChildren().size(), 1u);
  // The last row: the one above it is selected.
  grid.DeleteNode(t.b1, 3);
  EXPECT_EQ(grid.GetSelectedRow(), 2);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a2", u"B"}));
  grid.DeleteNode(t.a, 0);
  EXPECT_EQ(Rows(grid), (Texts{u"B"}));
  EXPECT_EQ(grid.GetRootItems().size(), 1u);

  // A null parent makes nothing; a null node collapses nothing.
  EXPECT_EQ(grid.InsertChildItem(nullptr, Info(u"z"), TRUE), nullptr);
  grid.CollapseNode(nullptr);
  EXPECT_EQ(Rows(grid), (Texts{u"B"}));

  // The only row leaves no selection.
  grid.DeleteNode(t.b, 0);
  EXPECT_EQ(grid.GetItemCount(), 0);
  EXPECT_EQ(grid.GetSelectedRow(), -1);
  EXPECT_TRUE(grid.GetRootItems().empty());
}

TEST(SuperGridCtrlTest, KeysExpandCollapseDeleteAndMoveTheCurrentColumn) {
  GridFixture fixture;
  CSuperGridCtrl grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  TreeNodes t = BuildTree(grid);
  grid.SetFocus();
  grid.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  vt::test::SendKey(grid, QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, "+");
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a1", u"x", u"y", u"a2", u"B"}));
  vt::test::SendKey(grid, QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, "-");
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a1", u"a2", u"B"}));
  vt::test::SendKey(grid, QEvent::KeyPress, Qt::Key_Delete);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a2", u"B"}));
  EXPECT_EQ(t.a->GetChildren().size(), 1u);

  // Left at column 0 and Right at the last column change nothing and are consumed.
  EXPECT_EQ(grid.GetCurrentColumn(), 0);
  vt::test::SendKey(grid, QEvent::KeyPress, Qt::Key_Left);
  EXPECT_EQ(grid.GetCurrentColumn(), 0);
  for (int i = 0; i < 4; ++i) vt::test::SendKey(grid, QEvent::KeyPress, Qt::Key_Right);
  EXPECT_EQ(grid.GetCurrentColumn(), 2);
  EXPECT_EQ(grid.GetSelectedRow(), 1);  // the arrows never reached the list's row keys
}

TEST(SuperGridCtrlTest, CheckBoxClickReachesTheWholeSubtreeAndLeavesTheNodeOpen) {
  GridFixture fixture;
  // The download list's way: clicks open no editor.
  struct NoEditGrid : CSuperGridCtrl {
    void OnCellClicked(UINT, CPoint, LVHITTESTINFO*) override {}
  } grid;
  ASSERT_TRUE(fixture.Make(grid, true));
  TreeNodes t = BuildTree(grid);
  grid.ExpandNode(t.a1, 1);
  ASSERT_EQ(Rows(grid), (Texts{u"A", u"a1", u"x", u"y", u"a2", u"B"}));
  EXPECT_FALSE(grid.GetCheck(0));

  CRect icon;
  ASSERT_TRUE(grid.GetRowPartRect(0, LVIR_ICON, &icon));
  vt::test::Click(grid, CPoint(icon.left + icon.Width() / 2, icon.top + icon.Height() / 2));
  // Every level below A is checked, rows and nodes alike; A ends open, its children
  // shown again (each closed).
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a1", u"a2", u"B"}));
  EXPECT_TRUE(t.a->GetItemInfo()->GetCheck());
  for (const Node* node : {t.a1, t.a2, t.a1->GetChildren()[0].get(), t.a1->GetChildren()[1].get()}) {
    EXPECT_TRUE(node->GetItemInfo()->GetCheck()) << ToUtf8(node->GetItemInfo()->GetItemText());
  }
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(grid.GetCheck(row)) << row;
  EXPECT_FALSE(grid.GetCheck(3));
  EXPECT_FALSE(t.b->GetItemInfo()->GetCheck());

  // A second click clears them all again.
  vt::test::Click(grid, CPoint(icon.left + icon.Width() / 2, icon.top + icon.Height() / 2));
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(grid.GetCheck(row)) << row;
  EXPECT_FALSE(t.a1->GetChildren()[1]->GetItemInfo()->GetCheck());

  // The expand box of B opens it; a second click closes it.
  CRect bounds;
  grid.GetItemRect(3, &bounds, LVIR_BOUNDS);
  const CPoint box(bounds.left + kGridImage / 2, bounds.top + bounds.Height() / 2);
  vt::test::Click(grid, box);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a1", u"a2", u"B", u"b1"}));
  vt::test::Click(grid, box);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a1", u"a2", u"B"}));
}

// Drags a row onto another with the mouse.
void DragRow(CSuperGridCtrl& grid, int from, int to) {
  CRect source;
  CRect target;
  grid.GetItemRect(from, &source, LVIR_LABEL);
  grid.GetItemRect(to, &target, LVIR_LABEL);
  const CPoint start(source.left + 150, source.CenterPoint().y);
  const CPoint end(target.left + 150, target.CenterPoint().y);
  vt::test::SendMouse(grid, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  vt::test::SendMouse(grid, QEvent::MouseMove, CPoint(start.x, start.y + (end.y > start.y ? 8 : -8)), Qt::NoButton,
                      Qt::LeftButton);
  vt::test::SendMouse(grid, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
  vt::test::SendMouse(grid, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
}

TEST(SuperGridCtrlTest, DraggedNodeMovesWithItsDataAndSubtree) {
  GridFixture fixture;
  struct NoEditGrid : CSuperGridCtrl {
    void OnCellClicked(UINT, CPoint, LVHITTESTINFO*) override {}
  } grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  TreeNodes t = BuildTree(grid);
  t.a1->GetItemInfo()->SetCellColor(0, RGB(200, 0, 0));
  ASSERT_EQ(Rows(grid), (Texts{u"A", u"a1", u"a2", u"B"}));

  // a1 (with x and y) onto the closed B: no row appears under B, a1's row goes.
  DragRow(grid, 1, 3);
  EXPECT_FALSE(grid.IsDragging());
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a2", u"B"}));
  EXPECT_EQ(grid.GetSelectedRow(), 2);
  ASSERT_EQ(t.b->GetChildren().size(), 2u);
  const Node* moved = t.b->GetChildren()[1].get();
  const CItemInfo* info = moved->GetItemInfo();
  EXPECT_EQ(info->GetItemText(), u"a1");
  EXPECT_EQ(info->GetSubItemText(0), u"600001");
  EXPECT_EQ(info->GetSubItemText(1), u"11");
  COLORREF colour = 0;
  EXPECT_TRUE(info->GetCellColor(0, colour));
  EXPECT_EQ(colour, RGB(200, 0, 0));
  ASSERT_EQ(moved->GetChildren().size(), 2u);
  EXPECT_EQ(moved->GetChildren()[1]->GetItemInfo()->GetItemText(), u"y");
  EXPECT_TRUE(moved->IsCollapsed());
  EXPECT_EQ(t.a->GetChildren().size(), 1u);

  // Opened later, B shows the moved node with its texts.
  grid.ExpandNode(t.b, 2);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a2", u"B", u"b1", u"a1"}));
  EXPECT_EQ(grid.GetItemText(4, 1), u"600001");

  // Refused: a root, onto the node's own parent, into its own subtree.
  DragRow(grid, 0, 2);
  DragRow(grid, 1, 0);
  grid.ExpandNode(const_cast<Node*>(moved), 4);
  DragRow(grid, 4, 5);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a2", u"B", u"b1", u"a1", u"x", u"y"}));
}

TEST(SuperGridCtrlTest, CloneThatFailsRefusesTheMoveAndKeepsTheOriginal) {
  GridFixture fixture;
  struct NoCloneGrid : CSuperGridCtrl {
    void OnCellClicked(UINT, CPoint, LVHITTESTINFO*) override {}
    CItemInfo* CloneItemInfo(const CItemInfo*) override { return nullptr; }
  } grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  TreeNodes t = BuildTree(grid);
  DragRow(grid, 1, 3);
  EXPECT_EQ(Rows(grid), (Texts{u"A", u"a1", u"a2", u"B"}));
  EXPECT_EQ(t.b->GetChildren().size(), 1u);
  EXPECT_EQ(t.a1->GetItemInfo()->GetItemText(), u"a1");
}

TEST(SuperGridCtrlTest, InPlaceEditStoresItsTextAndEscapeStoresNothing) {
  GridFixture fixture;
  CSuperGridCtrl grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  TreeNodes t = BuildTree(grid);

  // A click on a cell opens its editor with the cell's text; typing and Enter store it.
  CRect cell;
  ASSERT_TRUE(grid.GetSubItemRect(1, 1, &cell));
  vt::test::Click(grid, cell.CenterPoint());
  auto* editor = dynamic_cast<CListEditCtrl*>(CWnd::GetFocus());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetDlgCtrlID(), 4660);
  CXStringT text;
  editor->GetWindowText(text);
  EXPECT_EQ(text, u"600001");
  editor->SetWindowText(u"");
  for (char c : std::string("688")) {
    vt::test::SendKey(*editor, QEvent::KeyPress, Qt::Key_6 + (c - '6'), Qt::NoModifier, QString(QChar(c)));
  }
  vt::test::SendKey(*editor, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  vt::test::PumpPending();
  EXPECT_EQ(CWnd::GetFocus(), &grid);
  EXPECT_EQ(t.a1->GetItemInfo()->GetSubItemText(0), u"688");
  EXPECT_EQ(grid.GetItemText(1, 1), u"688");

  // Enter on a selected row edits column 0 over its label; Escape keeps the old text.
  grid.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  vt::test::SendKey(grid, QEvent::KeyPress, Qt::Key_Left);
  vt::test::SendKey(grid, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  editor = dynamic_cast<CListEditCtrl*>(CWnd::GetFocus());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetDlgCtrlID(), 4659);
  editor->SetWindowText(u"changed");
  vt::test::SendKey(*editor, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  vt::test::PumpPending();
  EXPECT_EQ(t.a->GetItemInfo()->GetItemText(), u"A");
  EXPECT_EQ(grid.GetItemText(0, 0), u"A");

  // Typing past the editor's edge widens it up to the list's client edge, not beyond.
  ASSERT_TRUE(grid.GetSubItemRect(0, 2, &cell));
  vt::test::Click(grid, cell.CenterPoint());
  editor = dynamic_cast<CListEditCtrl*>(CWnd::GetFocus());
  ASSERT_NE(editor, nullptr);
  CRect before;
  editor->GetClientRect(&before);
  for (int i = 0; i < 40; ++i) vt::test::SendKey(*editor, QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "W");
  CRect after;
  editor->GetWindowRect(&after);
  grid.ScreenToClient(&after);
  CRect client;
  grid.GetClientRect(&client);
  EXPECT_GT(after.Width(), before.Width());
  EXPECT_LE(after.right, client.right);
  grid.SetFocus();
  vt::test::PumpPending();
  EXPECT_EQ(t.a->GetItemInfo()->GetSubItemText(1).size(), 43u);
}

TEST(SuperGridCtrlTest, FittedTextIsCutWithDotsAndThenLeftAligned) {
  GridFixture fixture;
  CSuperGridCtrl grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  CClientDC dc(&grid);
  const int width = dc.GetTextExtent(std::u16string_view(u"abcdef")).cx;
  EXPECT_EQ(CSuperGridCtrl::FitTextToWidth(&dc, u"abc", width, 4), u"abc");
  EXPECT_EQ(CSuperGridCtrl::FitTextToWidth(&dc, u"", 0, 4), u"");
  const CXStringT cut = CSuperGridCtrl::FitTextToWidth(&dc, u"abcdefghijkl", width, 4);
  ASSERT_GE(cut.size(), 4u);
  EXPECT_EQ(cut.View().substr(cut.size() - 3), u"...");
  EXPECT_LT(dc.GetTextExtent(cut.View()).cx + 4, width);
  EXPECT_EQ(CSuperGridCtrl::FitTextToWidth(&dc, u"abcdefghijkl", 1, 4), u"a...");
}

TEST(SuperGridCtrlTest, RendersLevelsCheckBoxesAndAnEditor) {
  GridFixture fixture;
  CSuperGridCtrl grid;
  ASSERT_TRUE(fixture.Make(grid, true));
  Node* top = grid.InsertRootItem(Info(u"沪深市场", u"", u"", 0));
  Node* sh = grid.InsertChildItem(top, Info(u"上海 A 股", u"SH", u"1520", 1), TRUE);
  grid.InsertChildItem(sh, Info(u"浦发银行", u"600000", u"9.87", 1), TRUE);
  Node* pick = grid.InsertChildItem(sh, Info(u"招商银行", u"600036", u"33.12", 1), TRUE);
  pick->GetItemInfo()->SetBkColor(1, RGB(255, 240, 200));
  Node* sz = grid.InsertChildItem(top, Info(u"深圳 A 股", u"SZ", u"2380", 1), TRUE);
  grid.InsertChildItem(sz, Info(u"平安银行", u"000001", u"11.02", 1), FALSE);
  grid.InsertRootItem(Info(u"自选股", u"", u"12", 0));
  ASSERT_EQ(Rows(grid), (Texts{u"沪深市场", u"上海 A 股", u"浦发银行", u"招商银行", u"深圳 A 股", u"自选股"}));
  CRect icon;
  grid.GetRowPartRect(1, LVIR_ICON, &icon);
  vt::test::Click(grid, icon.CenterPoint());  // checks 上海 A 股 and its stocks
  ASSERT_TRUE(grid.GetCheck(2));
  CRect cell;
  grid.GetSubItemRect(3, 2, &cell);
  vt::test::Click(grid, cell.CenterPoint());
  auto* editor = dynamic_cast<CListEditCtrl*>(CWnd::GetFocus());
  ASSERT_NE(editor, nullptr);
  grid.UpdateWindow();
  const std::string path = vt::test::RenderToPng(fixture.host, "super_grid");
  ASSERT_FALSE(path.empty());
  const QImage image = vt::test::BackingImage(grid);
  // The selected row's current cell is the current-cell colour.
  CRect row3;
  grid.GetItemRect(3, &row3, LVIR_BOUNDS);
  EXPECT_EQ(image.pixelColor(cell.left + 3, cell.top + 3).rgb() & 0xFFFFFF, 0xC0C000u);
}

}  // namespace
