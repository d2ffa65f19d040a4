#include <gtest/gtest.h>

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/SuperGridCtrl.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using SuperGridNode = CSuperGridCtrl::CTreeItem;
constexpr int kSuperGridImage = 16;

// A small image list of coloured squares, and a grid over a host window with three
// columns, check boxes optional.
struct SuperGridFixture {
  widget_test::CHostWnd host;
  CImageList images;
  CImageList states;
  std::optional<vt::test::FixedFontMetricsScope> metrics{std::in_place};

  template <class Grid>
  bool Make(Grid& grid, bool checkBoxes) {
    vt::test::QtApp();
    if (!host.Make(RECT{100, 100, 560, 400})) return false;
    images.Create(kSuperGridImage, kSuperGridImage, ILC_MASK | ILC_COLOR24, 2, 1);
    states.Create(kSuperGridImage, kSuperGridImage, ILC_MASK | ILC_COLOR24, 2, 1);
    CClientDC screen(&host);
    const COLORREF colours[] = {RGB(230, 180, 40), RGB(60, 140, 220)};
    for (COLORREF colour : colours) {
      CDC memory;
      memory.CreateCompatibleDC(&screen);
      CBitmap bitmap;
      bitmap.CreateCompatibleBitmap(&screen, kSuperGridImage, kSuperGridImage);
      CBitmap* old = memory.SelectObject(&bitmap);
      memory.FillSolidRect(0, 0, kSuperGridImage, kSuperGridImage, RGB(255, 255, 255));
      memory.FillSolidRect(2, 3, 12, 10, colour);
      memory.SelectObject(old);
      images.Add(&bitmap, RGB(255, 255, 255));
      states.Add(&bitmap, RGB(255, 255, 255));
    }
    if (!grid.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 460, 300}, &host, 77)) return false;
    grid.SetImageList(&images, LVSIL_SMALL);
    grid.SetImageSize(kSuperGridImage, kSuperGridImage);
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

CItemInfo* SuperGridInfo(const char16_t* text, const char16_t* code = u"", const char16_t* amount = u"", int image = 0) {
  auto* info = new CItemInfo(CXStringT(text), image, FALSE);
  info->AddSubItemText(CXStringT(code));
  info->AddSubItemText(CXStringT(amount));
  return info;
}

// Each row's column-0 text, and a check that every row carries the node whose row it is.
std::vector<std::u16string> SuperGridRows(CSuperGridCtrl& grid) {
  std::vector<std::u16string> rows;
  for (int row = 0; row < grid.GetItemCount(); ++row) {
    const SuperGridNode* node = grid.GetNodeOfRow(row);
    EXPECT_NE(node, nullptr);
    if (node == nullptr) continue;
    EXPECT_EQ(node->GetRow(), row);
    EXPECT_EQ(grid.GetRowOfNode(node), row);
    EXPECT_EQ(grid.GetItemText(row, 0), node->GetItemInfo()->GetItemText());
    rows.emplace_back(grid.GetItemText(row, 0).View());
  }
  return rows;
}

using SuperGridTexts = std::vector<std::u16string>;

// The history download list's way: clicks open no editor.
struct CNoEditSuperGrid : CSuperGridCtrl {
  void OnCellClicked(UINT, CPoint, LVHITTESTINFO*) override {}
};

// Plain tree: A (a1 (x, y), a2), B (b1).
struct SuperGridTree {
  SuperGridNode* a;
  SuperGridNode* a1;
  SuperGridNode* a2;
  SuperGridNode* b;
  SuperGridNode* b1;
};

// A key pressed and let go, as a user types it.
void SuperGridKey(CWnd& wnd, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
  const HWND hwnd = wnd.m_hWnd;  // the editor may be gone after the press
  vt::test::SendKey(wnd, QEvent::KeyPress, key, modifiers, text);
  if (::IsWindow(hwnd)) {
    vt::test::SendKey(wnd, QEvent::KeyRelease, key, modifiers, text);
  } else if (CWnd* focus = CWnd::GetFocus()) {
    vt::test::SendKey(*focus, QEvent::KeyRelease, key, modifiers, text);
  }
}

SuperGridTree BuildSuperGridTree(CSuperGridCtrl& grid) {
  SuperGridTree t{};
  t.a = grid.InsertRootItem(SuperGridInfo(u"A", u"600000", u"100"));
  t.a1 = grid.InsertChildItem(t.a, SuperGridInfo(u"a1", u"600001", u"11"), TRUE);
  grid.InsertChildItem(t.a1, SuperGridInfo(u"x"), FALSE);
  grid.InsertChildItem(t.a1, SuperGridInfo(u"y"), FALSE);
  t.a2 = grid.InsertChildItem(t.a, SuperGridInfo(u"a2"), TRUE);
  t.b = grid.InsertRootItem(SuperGridInfo(u"B"));
  t.b1 = grid.InsertChildItem(t.b, SuperGridInfo(u"b1"), FALSE);
  return t;
}

TEST(SuperGridCtrlTest, ExpandCollapseAndDeleteKeepRowsAndNodesInStep) {
  SuperGridFixture fixture;
  CSuperGridCtrl grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  SuperGridTree t = BuildSuperGridTree(grid);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"a2", u"B"}));
  EXPECT_TRUE(t.a1->IsCollapsed());  // children added without rows close their parent
  EXPECT_EQ(grid.GetRowOfNode(t.b1), -1);
  EXPECT_EQ(grid.GetItemText(1, 1), u"600001");
  EXPECT_EQ(grid.GetItemText(0, 2), u"100");

  // Expanding an open node or a leaf inserts nothing and answers the row it was given.
  EXPECT_EQ(grid.ExpandNode(t.a, 0), 0);
  EXPECT_EQ(grid.ExpandNode(t.a2, 2), 2);
  EXPECT_EQ(grid.ExpandNode(t.a1, 1), 3);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"x", u"y", u"a2", u"B"}));

  // Collapsing A takes the grandchildren's rows too; expanding it again shows only the
  // children, each closed.
  grid.CollapseNode(t.a);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"B"}));
  EXPECT_TRUE(t.a1->IsCollapsed());
  EXPECT_EQ(grid.ExpandNode(t.a, 0), 2);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"a2", u"B"}));

  // The whole subtree opens depth first; the last inserted row comes back.
  int last = -7;
  grid.ExpandSubtree(t.b, &last);
  EXPECT_EQ(last, 4);
  grid.ExpandSubtree(t.a, &last);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"x", u"y", u"a2", u"B", u"b1"}));

  // Deleting an open node takes its shown descendants; the row that moves up is selected.
  grid.DeleteNode(t.a1, 1);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a2", u"B", u"b1"}));
  EXPECT_EQ(grid.GetSelectedRow(), 1);
  EXPECT_EQ(t.a->GetChildren().size(), 1u);
  // The last row: the one above it is selected.
  grid.DeleteNode(t.b1, 3);
  EXPECT_EQ(grid.GetSelectedRow(), 2);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a2", u"B"}));
  grid.DeleteNode(t.a, 0);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"B"}));
  EXPECT_EQ(grid.GetRootItems().size(), 1u);

  // A null parent makes nothing; a null node collapses nothing.
  EXPECT_EQ(grid.InsertChildItem(nullptr, SuperGridInfo(u"z"), TRUE), nullptr);
  grid.CollapseNode(nullptr);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"B"}));

  // The only row leaves no selection.
  grid.DeleteNode(t.b, 0);
  EXPECT_EQ(grid.GetItemCount(), 0);
  EXPECT_EQ(grid.GetSelectedRow(), -1);
  EXPECT_TRUE(grid.GetRootItems().empty());
}

TEST(SuperGridCtrlTest, KeysExpandCollapseDeleteAndMoveTheCurrentColumn) {
  SuperGridFixture fixture;
  CSuperGridCtrl grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  SuperGridTree t = BuildSuperGridTree(grid);
  grid.SetFocus();
  grid.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SuperGridKey(grid, Qt::Key_Plus, Qt::KeypadModifier, "+");
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"x", u"y", u"a2", u"B"}));
  SuperGridKey(grid, Qt::Key_Minus, Qt::KeypadModifier, "-");
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"a2", u"B"}));
  SuperGridKey(grid, Qt::Key_Delete);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a2", u"B"}));
  EXPECT_EQ(t.a->GetChildren().size(), 1u);

  // Left at column 0 and Right at the last column change nothing and are consumed.
  EXPECT_EQ(grid.GetCurrentColumn(), 0);
  SuperGridKey(grid, Qt::Key_Left);
  EXPECT_EQ(grid.GetCurrentColumn(), 0);
  for (int i = 0; i < 4; ++i) SuperGridKey(grid, Qt::Key_Right);
  EXPECT_EQ(grid.GetCurrentColumn(), 2);
  EXPECT_EQ(grid.GetSelectedRow(), 1);  // the arrows never reached the list's row keys
}

TEST(SuperGridCtrlTest, CheckBoxClickReachesTheWholeSubtreeAndLeavesTheNodeOpen) {
  SuperGridFixture fixture;
  CNoEditSuperGrid grid;
  ASSERT_TRUE(fixture.Make(grid, true));
  SuperGridTree t = BuildSuperGridTree(grid);
  grid.ExpandNode(t.a1, 1);
  ASSERT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"x", u"y", u"a2", u"B"}));
  EXPECT_FALSE(grid.GetCheck(0));

  CRect icon;
  ASSERT_TRUE(grid.GetRowPartRect(0, LVIR_ICON, &icon));
  vt::test::Click(grid, CPoint(icon.left + icon.Width() / 2, icon.top + icon.Height() / 2));
  // Every level below A is checked, rows and nodes alike; A ends open, its children
  // shown again (each closed).
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"a2", u"B"}));
  EXPECT_TRUE(t.a->GetItemInfo()->GetCheck());
  for (const SuperGridNode* node : {t.a1, t.a2, t.a1->GetChildren()[0].get(), t.a1->GetChildren()[1].get()}) {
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
  const CPoint box(bounds.left + kSuperGridImage / 2, bounds.top + bounds.Height() / 2);
  vt::test::Click(grid, box);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"a2", u"B", u"b1"}));
  vt::test::Click(grid, box);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"a2", u"B"}));
}

// Drags a row onto another with the mouse.
void SuperGridDrag(CSuperGridCtrl& grid, int from, int to) {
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
  SuperGridFixture fixture;
  CNoEditSuperGrid grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  SuperGridTree t = BuildSuperGridTree(grid);
  t.a1->GetItemInfo()->SetCellColor(0, RGB(200, 0, 0));
  ASSERT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"a2", u"B"}));

  // a1 (with x and y) onto the closed B: no row appears under B, a1's row goes.
  SuperGridDrag(grid, 1, 3);
  EXPECT_FALSE(grid.IsDragging());
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a2", u"B"}));
  EXPECT_EQ(grid.GetSelectedRow(), 2);
  ASSERT_EQ(t.b->GetChildren().size(), 2u);
  const SuperGridNode* moved = t.b->GetChildren()[1].get();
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
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a2", u"B", u"b1", u"a1"}));
  EXPECT_EQ(grid.GetItemText(4, 1), u"600001");

  // Refused: a root, onto the node's own parent, into its own subtree.
  SuperGridDrag(grid, 0, 2);
  SuperGridDrag(grid, 1, 0);
  grid.ExpandNode(const_cast<SuperGridNode*>(moved), 4);
  SuperGridDrag(grid, 4, 5);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a2", u"B", u"b1", u"a1", u"x", u"y"}));
}

TEST(SuperGridCtrlTest, CloneThatFailsRefusesTheMoveAndKeepsTheOriginal) {
  SuperGridFixture fixture;
  struct NoCloneGrid : CSuperGridCtrl {
    void OnCellClicked(UINT, CPoint, LVHITTESTINFO*) override {}
    CItemInfo* CloneItemInfo(const CItemInfo*) override { return nullptr; }
  } grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  SuperGridTree t = BuildSuperGridTree(grid);
  SuperGridDrag(grid, 1, 3);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"a2", u"B"}));
  EXPECT_EQ(t.b->GetChildren().size(), 1u);
  EXPECT_EQ(t.a1->GetItemInfo()->GetItemText(), u"a1");
}

TEST(SuperGridCtrlTest, InPlaceEditStoresItsTextAndEscapeStoresNothing) {
  SuperGridFixture fixture;
  CSuperGridCtrl grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  SuperGridTree t = BuildSuperGridTree(grid);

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
    SuperGridKey(*editor, Qt::Key_6 + (c - '6'), Qt::NoModifier, QString(QChar(c)));
  }
  SuperGridKey(*editor, Qt::Key_Return, Qt::NoModifier, "\r");
  vt::test::PumpPending();
  EXPECT_EQ(CWnd::GetFocus(), &grid);
  EXPECT_EQ(t.a1->GetItemInfo()->GetSubItemText(0), u"688");
  EXPECT_EQ(grid.GetItemText(1, 1), u"688");

  // Enter on a selected row edits column 0 over its label; Escape keeps the old text.
  grid.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SuperGridKey(grid, Qt::Key_Left);
  SuperGridKey(grid, Qt::Key_Return, Qt::NoModifier, "\r");
  editor = dynamic_cast<CListEditCtrl*>(CWnd::GetFocus());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetDlgCtrlID(), 4659);
  editor->SetWindowText(u"changed");
  SuperGridKey(*editor, Qt::Key_Escape, Qt::NoModifier, "\x1b");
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
  for (int i = 0; i < 40; ++i) SuperGridKey(*editor, Qt::Key_W, Qt::NoModifier, "W");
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

TEST(SuperGridCtrlTest, DoubleClickAndSpaceActOnTheSelectedRow) {
  SuperGridFixture fixture;
  CNoEditSuperGrid grid;
  ASSERT_TRUE(fixture.Make(grid, true));
  SuperGridTree t = BuildSuperGridTree(grid);
  CRect label;
  grid.GetRowPartRect(1, LVIR_LABEL, &label);
  const CPoint point(label.left + 20, label.CenterPoint().y);
  const auto doubleClick = [&] {
    vt::test::SendMouse(grid, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
    vt::test::SendMouse(grid, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
    vt::test::SendMouse(grid, QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton);
    vt::test::SendMouse(grid, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
  };
  doubleClick();
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"x", u"y", u"a2", u"B"}));
  doubleClick();
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"a2", u"B"}));
  EXPECT_EQ(grid.GetSelectedRow(), 1);

  // Space turns the row's box and its node's flag, and nothing below it.
  SuperGridKey(grid, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_TRUE(grid.GetCheck(1));
  EXPECT_TRUE(t.a1->GetItemInfo()->GetCheck());
  EXPECT_FALSE(t.a1->GetChildren()[0]->GetItemInfo()->GetCheck());
}

TEST(SuperGridCtrlTest, DragHeldOverAClosedNodeOpensItAndDropsIntoIt) {
  SuperGridFixture fixture;
  CNoEditSuperGrid grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  SuperGridTree t = BuildSuperGridTree(grid);
  CRect from;
  CRect over;
  grid.GetItemRect(2, &from, LVIR_BOUNDS);  // a2
  grid.GetItemRect(1, &over, LVIR_BOUNDS);  // a1, closed, with children
  const CPoint start(150, from.CenterPoint().y);
  const CPoint hold(150, over.CenterPoint().y);
  // The picture that follows the mouse: column 0 wide, one row high.
  std::unique_ptr<CImageList> picture(grid.MakeDragImage(2));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetImageCount(), 1);
  EXPECT_EQ(picture->GetImageSize(), CSize(200, from.Height()));
  vt::test::SendMouse(grid, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  vt::test::SendMouse(grid, QEvent::MouseMove, hold, Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(grid.IsDragging());
  EXPECT_NE(grid.GetItemState(1, LVIS_DROPHILITED), 0u);
  ASSERT_TRUE(vt::test::PumpUntil([&] { return !t.a1->IsCollapsed(); }));
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"x", u"y", u"a2", u"B"}));
  // Dropped on x, which a1 now shows: a2 moves under it.
  CRect x;
  grid.GetItemRect(2, &x, LVIR_BOUNDS);
  vt::test::SendMouse(grid, QEvent::MouseMove, CPoint(150, x.CenterPoint().y), Qt::NoButton, Qt::LeftButton);
  vt::test::SendMouse(grid, QEvent::MouseButtonRelease, CPoint(150, x.CenterPoint().y), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a1", u"x", u"a2", u"y", u"B"}));
  EXPECT_EQ(t.a->GetChildren().size(), 1u);
  EXPECT_EQ(grid.GetNodeOfRow(3)->GetParent(), grid.GetNodeOfRow(2));
  EXPECT_EQ(grid.GetNodeOfRow(3)->GetIndent(), 4);
  EXPECT_EQ(grid.GetItemState(2, LVIS_DROPHILITED), 0u);
}

TEST(SuperGridCtrlTest, PaintsCellsByTheirColoursFormatsAndDepth) {
  SuperGridFixture fixture;
  CSuperGridCtrl grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  grid.SetColumnWidth(0, 60);
  grid.SetColumnWidth(2, 60);
  SuperGridNode* root = grid.InsertRootItem(SuperGridInfo(u"R", u"600000", u"12"));
  root->GetItemInfo()->SetBkColor(1, static_cast<COLORREF>(-1));
  root->GetItemInfo()->SetControlType(0, CItemInfo::combobox);
  SuperGridNode* c1 = grid.InsertChildItem(root, SuperGridInfo(u"c1", u"600001", u"1234567890123"), TRUE);
  c1->GetItemInfo()->SetBkColor(0, RGB(1, 2, 3));
  c1->GetItemInfo()->SetCellColor(0, RGB(200, 0, 0));
  SuperGridNode* c2 = grid.InsertChildItem(c1, SuperGridInfo(u"c2"), TRUE);
  grid.InsertChildItem(c2, SuperGridInfo(u"c3"), TRUE);  // indent 4: its image would start right of column 0
  grid.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  grid.SendMessage(WM_KILLFOCUS);  // the selected row keeps its colours without the focus

  CWindowDrawRecorder recorder(grid);
  grid.Invalidate();
  grid.UpdateWindow();
  CRect rows[4];
  for (int i = 0; i < 4; ++i) grid.GetItemRect(i, &rows[i], LVIR_BOUNDS);
  const auto texts = recorder.Find("DrawText");
  const auto textNamed = [&](std::u16string_view wanted) -> const CDrawRecord* {
    for (const CDrawRecord& record : texts) {
      if (record.text.View() == wanted) return &record;
    }
    return nullptr;
  };
  // A right-aligned text that fits stays right; one cut with "..." reads from the left.
  ASSERT_NE(textNamed(u"12"), nullptr);
  EXPECT_NE(textNamed(u"12")->format & DT_RIGHT, 0u);
  const CDrawRecord* cut = nullptr;
  for (const CDrawRecord& record : texts) {
    if (record.rect.top == rows[1].top && record.text.size() > 3 && record.text.View().ends_with(u"...")) cut = &record;
  }
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->format & (DT_RIGHT | DT_CENTER), 0u);
  // Text colour by entry, else the row's.
  ASSERT_NE(textNamed(u"600001"), nullptr);
  EXPECT_EQ(textNamed(u"600001")->textColor, RGB(200, 0, 0));
  ASSERT_NE(textNamed(u"600000"), nullptr);
  EXPECT_EQ(textNamed(u"600000")->textColor, GetSysColor(COLOR_HIGHLIGHTTEXT));
  // A background entry fills its cell; −1 fills nothing.
  CRect codeCell;
  grid.GetSubItemRect(1, 1, &codeCell);
  CRect amountCell;
  grid.GetSubItemRect(0, 2, &amountCell);
  bool filled = false;
  for (const CDrawRecord& record : recorder.Find("FillSolidRect")) {
    if (record.color == RGB(1, 2, 3) && record.rect == codeCell) filled = true;
    EXPECT_FALSE(record.rect == amountCell && record.color == static_cast<COLORREF>(-1));
  }
  EXPECT_TRUE(filled);
  // The drop-down column of the selected row gets its button.
  const auto buttons = recorder.Find("DrawFrameControl");
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].rect.top, rows[0].top);
  EXPECT_EQ(buttons[0].kind, DFC_SCROLL);
  // The deep row: no tree line inside it, its text area filled from column 0's edge.
  for (const CDrawRecord& line : recorder.Find("LineTo")) {
    ASSERT_EQ(line.points.size(), 2u);
    // A stroke covers its start up to, not including, its end.
    const int from = std::min(line.points[0].y, line.points[1].y);
    const int to = std::max(line.points[0].y, line.points[1].y) + (line.points[0].y == line.points[1].y ? 1 : 0);
    const bool empty = line.points[0] == line.points[1];
    EXPECT_FALSE(!empty && std::max(from, rows[3].top) < std::min(to, rows[3].bottom))
        << line.points[0].x << "," << line.points[0].y << " " << line.points[1].x << "," << line.points[1].y;
  }
  bool deepFilled = false;
  for (const CDrawRecord& record : recorder.Find("FillSolidRect")) {
    if (record.rect.top == rows[3].top && record.rect.left == 60 && record.color == GetSysColor(COLOR_WINDOW)) {
      deepFilled = true;
    }
  }
  EXPECT_TRUE(deepFilled);
}

TEST(SuperGridCtrlTest, EditorOpenWhenADragBeginsStoresIntoItsOwnRowFirst) {
  SuperGridFixture fixture;
  CSuperGridCtrl grid;
  ASSERT_TRUE(fixture.Make(grid, false));
  SuperGridTree t = BuildSuperGridTree(grid);
  CRect from;
  CRect onto;
  grid.GetSubItemRect(1, 1, &from);  // a1's code cell
  grid.GetItemRect(3, &onto, LVIR_BOUNDS);
  vt::test::SendMouse(grid, QEvent::MouseButtonPress, from.CenterPoint(), Qt::LeftButton, Qt::LeftButton);
  auto* editor = dynamic_cast<CListEditCtrl*>(CWnd::GetFocus());
  ASSERT_NE(editor, nullptr);
  editor->SetWindowText(u"601318");
  const CPoint end(from.CenterPoint().x, onto.CenterPoint().y);
  vt::test::SendMouse(grid, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
  vt::test::SendMouse(grid, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
  vt::test::PumpPending();
  EXPECT_EQ(SuperGridRows(grid), (SuperGridTexts{u"A", u"a2", u"B"}));
  ASSERT_EQ(t.b->GetChildren().size(), 2u);
  EXPECT_EQ(t.b->GetChildren()[1]->GetItemInfo()->GetSubItemText(0), u"601318");
  EXPECT_EQ(t.a2->GetItemInfo()->GetSubItemText(0), u"");
}

TEST(SuperGridCtrlTest, FittedTextIsCutWithDotsAndThenLeftAligned) {
  SuperGridFixture fixture;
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
  SuperGridFixture fixture;
  fixture.metrics.reset();  // the picture measures with the fonts it draws with
  CSuperGridCtrl grid;
  ASSERT_TRUE(fixture.Make(grid, true));
  SuperGridNode* top = grid.InsertRootItem(SuperGridInfo(u"沪深市场", u"", u"", 0));
  SuperGridNode* sh = grid.InsertChildItem(top, SuperGridInfo(u"上海 A 股", u"SH", u"1520", 1), TRUE);
  grid.InsertChildItem(sh, SuperGridInfo(u"浦发银行", u"600000", u"9.87", 1), TRUE);
  SuperGridNode* pick = grid.InsertChildItem(sh, SuperGridInfo(u"招商银行", u"600036", u"33.12", 1), TRUE);
  pick->GetItemInfo()->SetBkColor(1, RGB(255, 240, 200));
  SuperGridNode* sz = grid.InsertChildItem(top, SuperGridInfo(u"深圳 A 股", u"SZ", u"2380", 1), TRUE);
  grid.InsertChildItem(sz, SuperGridInfo(u"平安银行", u"000001", u"11.02", 1), FALSE);
  grid.InsertRootItem(SuperGridInfo(u"自选股", u"", u"12", 0));
  ASSERT_EQ(SuperGridRows(grid), (SuperGridTexts{u"沪深市场", u"上海 A 股", u"浦发银行", u"招商银行", u"深圳 A 股", u"自选股"}));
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
