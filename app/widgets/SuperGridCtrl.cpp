/*
 * Shows a tree in an owner-drawn report list. Nodes own their children and data; each shown node
 * also has a list row whose item data points back to it, while a node under a closed one has none.
 * Inserting, expanding, collapsing and deleting change tree and rows together and then call
 * RenumberRows, because painting and dropping read the row number kept in the node. Cell editors
 * report their text through the owner window back to OnChildNotify, and a drop copies the subtree
 * under its target and then deletes the original.
 */
#include "app/widgets/SuperGridCtrl.h"

#include <algorithm>

#include "platform/qt/gdi/FontMetrics.h"

namespace {

constexpr UINT_PTR kDragTimer = 1;
// Both the time the mouse must rest before a drag acts and the pace of repeated scrolling.
constexpr UINT kDragTimerMs = 300;
constexpr int kDragThreshold = 4;  // pixels a pressed mouse moves before a drag begins
constexpr size_t kCellTextMax = 259;
constexpr UINT kColumn0EditorId = 4659;
constexpr UINT kCellEditorId = 4660;
constexpr DWORD kEditorStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
constexpr UINT kTextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXTERNALLEADING;

// The wait cursor for the length of a scope.
class CWaitCursorScope {
 public:
  CWaitCursorScope() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
  ~CWaitCursorScope() { ::SetCursor(m_old); }
  CWaitCursorScope(const CWaitCursorScope&) = delete;
  CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

 private:
  HCURSOR m_old;
};

COLORREF MeanColor(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

CXStringT CutToCellLimit(const CXStringT& text) {
  return text.size() > kCellTextMax ? CXStringT(text.substr(0, kCellTextMax)) : text;
}

}  // namespace

// A borderless pop-up showing the drag picture with its top-left at the mouse; the
// picture's mask colour is see-through. It never takes the activation or the mouse (the
// grid holds the capture).
class CSuperGridCtrl::CDragImage : public CWnd {
 public:
  bool Open(std::unique_ptr<CImageList> image, CPoint screenPoint) {
    m_image = std::move(image);
    const CSize size = m_image->GetImageSize();
    const RECT rect{screenPoint.x, screenPoint.y, screenPoint.x + size.cx, screenPoint.y + size.cy};
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_TRANSPARENT, nullptr, u"", WS_POPUP, rect,
                  nullptr, 0)) {
      return false;
    }
    // White is also the mask colour that MakeDragImage gives the picture; the two must stay equal,
    // or the picture's background would show as a solid box.
    SetLayeredWindowAttributes(RGB(0xFF, 0xFF, 0xFF), 255, LWA_COLORKEY);
    ShowWindow(SW_SHOWNOACTIVATE);
    return true;
  }
  void Follow(CPoint screenPoint) {
    SetWindowPos(nullptr, screenPoint.x, screenPoint.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void Show(bool show) { ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE); }

 protected:
  void OnPaint() override {
    CPaintDC dc(this);
    m_image->Draw(&dc, 0, CPoint(0, 0), ILD_NORMAL);
  }
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

 private:
  std::unique_ptr<CImageList> m_image;
};

// ---------------------------------------------------------------- CItemInfo

void CItemInfo::SetSubItemText(int index, const CXStringT& text) {
  if (index < 0) return;
  // Missing entries in between become empty strings: index 3 on an empty item makes four entries.
  // Index i is the text of list column i + 1.
  if (static_cast<size_t>(index) >= m_subItems.size()) m_subItems.resize(static_cast<size_t>(index) + 1);
  m_subItems[static_cast<size_t>(index)] = text;
}

CXStringT CItemInfo::GetSubItemText(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_subItems.size() ? m_subItems[static_cast<size_t>(index)]
                                                                        : CXStringT();
}

CItemInfo::CONTROLTYPE CItemInfo::GetControlType(int key) const {
  const auto found = m_controlTypes.find(key);
  return found != m_controlTypes.end() ? found->second : edit;
}

const std::vector<CXStringT>* CItemInfo::GetListData(int key) const {
  const auto found = m_listData.find(key);
  return found != m_listData.end() ? &found->second : nullptr;
}

bool CItemInfo::GetCellColor(int key, COLORREF& color) const {
  const auto found = m_textColors.find(key);
  if (found == m_textColors.end()) return false;
  color = found->second;
  return true;
}

bool CItemInfo::GetBkColor(int key, COLORREF& color) const {
  const auto found = m_bkColors.find(key);
  if (found == m_bkColors.end()) return false;
  color = found->second;
  return true;
}

// ---------------------------------------------------------------- set-up

CSuperGridCtrl::CSuperGridCtrl()
    : m_treeLinePen(PS_SOLID, 1, RGB(0xC0, 0xC0, 0xC0)),
      m_boxPen(PS_SOLID, 1, RGB(0xC6, 0xC6, 0xC6)),
      m_signPen(PS_SOLID, 1, RGB(0, 0, 0)),
      m_boxBrush(RGB(0xFF, 0xFF, 0xFF)) {}

CSuperGridCtrl::~CSuperGridCtrl() {
  // The rows point at the nodes: the window goes before them.
  if (m_hWnd != 0) DestroyWindow();
  m_roots.clear();
}

BOOL CSuperGridCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Owner drawing brings DrawItem and MeasureItem into play; single selection lets GetSelectedRow
  // speak for the whole selection; shared image lists stay with the caller instead of going with
  // the window.
  return CListCtrl::Create(style | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS |
                               LVS_OWNERDRAWFIXED,
                           rect, parent, id);
}

void CSuperGridCtrl::OnNcDestroy() {
  m_dragging = FALSE;
  m_dragImage.reset();
  CListCtrl::OnNcDestroy();
}

CImageList* CSuperGridCtrl::SetImageList(CImageList* list, int kind) {
  // A reference to the slot, so the exchange below replaces the member itself. Any kind but
  // LVSIL_STATE lands in the small-image slot. The grid only borrows the lists: no list is deleted
  // here, and the old one goes back to the caller.
  CImageList*& slot = kind == LVSIL_STATE ? m_stateImages : m_smallImages;
  CImageList* previous = std::exchange(slot, list);
  Invalidate(FALSE);
  return previous;
}

CImageList* CSuperGridCtrl::GetImageList(int kind) const {
  if (kind == LVSIL_STATE) return m_stateImages;
  return kind == LVSIL_SMALL ? m_smallImages : nullptr;
}

void CSuperGridCtrl::MeasureItem(MEASUREITEMSTRUCT* item) {
  CFont* font = GetFont();
  LOGFONT logFont;
  // Without a usable window font the height comes from the default GUI font. With a font 16 pixels
  // high and no external leading a row is 20 pixels high.
  if (font == nullptr || font->GetLogFont(&logFont) == 0) {
    ::GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
  }
  const TEXTMETRIC metrics = GetFontMetricsProvider().GetMetrics(logFont);
  item->itemHeight = static_cast<UINT>(metrics.tmHeight + metrics.tmExternalLeading + 4);
}

// ---------------------------------------------------------------- tree and rows

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::GetNodeOfRow(int row) const {
  // Rows out of range give null, so callers can pass a failed hit test or an empty selection (-1)
  // straight in and test only the node.
  if (row < 0 || row >= GetItemCount()) return nullptr;
  return reinterpret_cast<CTreeItem*>(GetItemData(row));
}

int CSuperGridCtrl::InsertNodeRow(CTreeItem* node, int row) {
  const CItemInfo* info = node->m_info.get();
  // The row is rebuilt wholly from the node's data, so text or check changes that aren't in that
  // data are lost once the row is deleted and made again. Column 0 holds the item text, sub-item i
  // goes to column i + 1. Row numbers in other nodes may be out of date until the caller runs
  // RenumberRows.
  row = InsertItem(row, info->GetItemText().c_str());
  if (row < 0) return row;
  SetItemData(row, reinterpret_cast<DWORD_PTR>(node));
  // With check boxes every row shows one; otherwise only a checked row carries the state.
  if ((GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0 || info->GetCheck()) SetCheck(row, info->GetCheck());
  for (int i = 0; i < info->GetSubItemCount(); ++i) SetItemText(row, i + 1, info->GetSubItemText(i).c_str());
  return row;
}

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::InsertRootItem(CItemInfo* info) {
  auto node = std::make_unique<CTreeItem>();
  node->m_info.reset(info != nullptr ? info : new CItemInfo());
  node->m_indent = 1;
  CTreeItem* raw = node.get();
  m_roots.push_back(std::move(node));
  if (m_hWnd != 0) {
    InsertNodeRow(raw, GetItemCount());
    RenumberRows();
  }
  return raw;
}

CSuperGridCtrl::CTreeItem* CSuperGridCtrl::InsertChildItem(CTreeItem* parent, CItemInfo* info, BOOL show) {
  if (parent == nullptr) {
    delete info;  // the grid took it
    return nullptr;
  }
  auto node = std::make_unique<CTreeItem>();
  node->m_info.reset(info != nullptr ? info : new CItemInfo());
  node->m_parent = parent;
  node->m_indent = parent->m_indent + 1;
  CTreeItem* raw = node.get();
  parent->m_children.push_back(std::move(node));
  if (!show) {
    // No row is made for a hidden child; with the parent closed, a later ExpandNode gives it one.
    parent->m_collapsed = TRUE;
    return raw;
  }
  // Under a hidden parent the node has no row to take; it shows when the parent does.
  const int row = GetRowOfNode(raw);
  // The node is already in the tree, so its row is found by counting: below a root in row 0 whose
  // two childless children hold rows 1 and 2, a third child gets row 3.
  if (row >= 0 && m_hWnd != 0) {
    InsertNodeRow(raw, row);
    RenumberRows();
  }
  return raw;
}

BOOL CSuperGridCtrl::NodeHasChildren(const CTreeItem* node) const {
  // A value of m_hasChildren other than -1 makes a node count as a parent even while its child
  // list is empty, so it gets a box and can be opened.
  return node != nullptr && (node->m_hasChildren != -1 || !node->m_children.empty());
}

int CSuperGridCtrl::GetRowOfNode(const CTreeItem* node) const {
  // Pre-order count of the shown nodes before it.
  int count = 0;
  // The lambda takes itself as an argument to recurse, and true stops the walk. With root A open
  // over B and C, B closed over two nodes, and a second root D, the rows are A 0, B 1, C 2, D 3.
  // Nodes below a closed one aren't visited, so asking for them gives -1.
  const auto visit = [&](const auto& self, const CTreeItem* current) -> bool {
    if (current == node) return true;
    ++count;
    if (current->m_collapsed) return false;
    for (const auto& child : current->m_children) {
      if (self(self, child.get())) return true;
    }
    return false;
  };
  for (const auto& root : m_roots) {
    if (visit(visit, root.get())) return count;
  }
  return -1;
}

void CSuperGridCtrl::RenumberRows() {
  for (int row = 0; row < GetItemCount(); ++row) {
    // Hidden nodes keep a stale number, so m_row may be read only for nodes known to be shown.
    if (CTreeItem* node = GetNodeOfRow(row)) node->m_row = row;
  }
}

int CSuperGridCtrl::ExpandNode(CTreeItem* node, int row) {
  if (!NodeHasChildren(node) || !node->m_collapsed) return row;
  node->m_collapsed = FALSE;
  // Each child goes right below the one before: a node in row 4 with three children fills rows 5,
  // 6 and 7 and returns 7. When there is nothing to open, the row passed in comes back.
  int last = row;
  for (const auto& child : node->m_children) {
    // A child shows alone: its own children stay hidden until it is expanded.
    if (NodeHasChildren(child.get())) child->m_collapsed = TRUE;
    last = InsertNodeRow(child.get(), last + 1);
  }
  RenumberRows();
  InvalidateRect(nullptr, FALSE);
  return last;
}

void CSuperGridCtrl::HideDescendants(CTreeItem* node, int row) {
  // The row passed in is the first one below the node. A closed node has no rows there, so nothing
  // may be deleted.
  if (node->m_collapsed || !NodeHasChildren(node)) return;
  node->m_collapsed = TRUE;
  for (const auto& child : node->m_children) {
    // Deeper rows go first, then the child's own, and the next child moves up into the same row.
    // With B and C in rows 3 and 5 and B's child in row 4, the deletions are row 4, row 3, and row
    // 3 again for C. Open parents among the descendants end up closed as well.
    HideDescendants(child.get(), row + 1);
    DeleteItem(row);
  }
}

void CSuperGridCtrl::CollapseNode(CTreeItem* node) {
  if (!NodeHasChildren(node)) return;
  const int row = GetRowOfNode(node);
  if (row < 0) {
    // A hidden node has no rows below it to delete; it only closes.
    const auto close = [](const auto& self, CTreeItem* current) -> void {
      if (!current->m_children.empty() || current->m_hasChildren != -1) current->m_collapsed = TRUE;
      for (const auto& child : current->m_children) self(self, child.get());
    };
    close(close, node);
    return;
  }
  // The rows vanish one by one, so painting stays off until all are gone and the numbers are right
  // again.
  SetRedraw(FALSE);
  HideDescendants(node, row + 1);
  RenumberRows();
  SetRedraw(TRUE);
  InvalidateRect(nullptr, FALSE);
}

void CSuperGridCtrl::ExpandSubtree(CTreeItem* node, int* lastRow) {
  if (node == nullptr || node->m_children.empty()) return;
  if (node->m_collapsed) {
    // The row is counted afresh for each node because expansions before it may have pushed it
    // down.
    const int row = GetRowOfNode(node);
    if (row < 0) return;
    const int last = ExpandNode(node, row);
    if (lastRow != nullptr) *lastRow = last;
  }
  for (const auto& child : node->m_children) ExpandSubtree(child.get(), lastRow);
}

std::unique_ptr<CSuperGridCtrl::CTreeItem> CSuperGridCtrl::DetachNode(CTreeItem* node) {
  auto& siblings = node->m_parent != nullptr ? node->m_parent->m_children : m_roots;
  const auto found =
      std::find_if(siblings.begin(), siblings.end(), [node](const auto& entry) { return entry.get() == node; });
  if (found == siblings.end()) return nullptr;
  // The caller receives the ownership; dropping the result frees the node with its whole subtree.
  // The rows must be gone by then, since their item data would point to freed memory.
  std::unique_ptr<CTreeItem> owned = std::move(*found);
  siblings.erase(found);
  return owned;
}

void CSuperGridCtrl::DeleteNode(CTreeItem* node, int row) {
  if (node == nullptr) return;
  SetRedraw(FALSE);
  // The rows point at the node: they go with it even when the caller's row is stale.
  const int shown = GetRowOfNode(node);
  if (shown >= 0 && GetNodeOfRow(shown) == node) {
    DeleteItem(shown);
    // With its own row gone, the node's first shown child has moved up into that place, so the
    // deletion starts there and not one row lower.
    HideDescendants(node, shown);
  }
  DetachNode(node);  // frees the node with its subtree and data
  RenumberRows();
  if (row >= 1) {
    // The row that moved up takes the selection, or the one above when the last was deleted: of
    // rows 0 to 4, deleting a childless row 4 selects row 3.
    const int select = row < GetItemCount() ? row : row - 1;
    SetItemState(select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  SetRedraw(TRUE);
  Invalidate();
  UpdateWindow();
}

int CSuperGridCtrl::GetSelectedRow() const { return GetNextItem(-1, LVNI_SELECTED); }

BOOL CSuperGridCtrl::IsInSubtree(const CTreeItem* top, const CTreeItem* node) const {
  // The walk goes up through the parents and starts with the node itself, so a node is in its own
  // subtree.
  for (const CTreeItem* current = node; current != nullptr; current = current->m_parent) {
    if (current == top) return TRUE;
  }
  return FALSE;
}

CItemInfo* CSuperGridCtrl::CloneItemInfo(const CItemInfo* info) {
  return info != nullptr ? new CItemInfo(*info) : new CItemInfo();
}

int CSuperGridCtrl::GetNodeImage(const CTreeItem* node) const {
  return node != nullptr && node->m_info != nullptr ? node->m_info->GetImage() : -1;
}

void CSuperGridCtrl::ApplyEditedText(CTreeItem* node, LV_ITEM* item) {
  if (node == nullptr || item == nullptr || item->pszText == nullptr) return;
  const CXStringT text(item->pszText);
  // The text goes into the node as well as the row: a row is rebuilt from its node after closing
  // and opening, and an edit kept only in the list would vanish. List column c is sub-item c - 1.
  if (item->iSubItem == 0) {
    node->m_info->SetItemText(text);
  } else if (item->iSubItem > 0) {
    node->m_info->SetSubItemText(item->iSubItem - 1, text);
  }
  SetItemText(item->iItem, item->iSubItem, text.c_str());
}

// ---------------------------------------------------------------- geometry

BOOL CSuperGridCtrl::GetRowPartRect(int row, UINT part, LPRECT rect) const {
  const CTreeItem* node = GetNodeOfRow(row);
  CRect bounds;
  if (node == nullptr || rect == nullptr || !GetItemRect(row, &bounds, LVIR_BOUNDS)) return FALSE;
  const int column0Right = bounds.left + GetColumnWidth(0);
  const int slot = bounds.left + (node->m_indent + 1) * m_imageWidth;  // after the node image
  // From the left, column 0 holds the indentation, the node image, the check box and the label.
  // With images 16 wide, check boxes 13 wide and indent 1, the image spans 16 to 32, the check box
  // 32 to 45, and the label starts at 45. Each edge is held at the column's right side, so a
  // narrow column yields empty parts.
  int checkWidth = 0;
  if ((GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0 && m_stateImages != nullptr) {
    checkWidth = m_stateImages->GetImageSize().cx;
  }
  CRect result(bounds);
  if (part == LVIR_ICON) {
    result.left = std::min(slot, column0Right);
    result.right = std::min(slot + checkWidth, column0Right);
  } else if (part == LVIR_LABEL) {
    result.left = std::min(slot + checkWidth, column0Right);
    result.right = column0Right;
  }
  *rect = result;
  return TRUE;
}

BOOL CSuperGridCtrl::GetSubItemRect(int row, int column, LPRECT rect) const {
  CRect bounds;
  if (column < 0 || column >= GetColumnCount() || rect == nullptr || !GetItemRect(row, &bounds, LVIR_BOUNDS)) {
    return FALSE;
  }
  int left = bounds.left;
  for (int c = 0; c < column; ++c) left += GetColumnWidth(c);
  *rect = RECT{left, bounds.top, left + GetColumnWidth(column), bounds.bottom};
  return TRUE;
}

int CSuperGridCtrl::SubItemHitTest(LVHITTESTINFO* hit) const {
  hit->iItem = -1;
  hit->iSubItem = 0;
  hit->flags = LVHT_NOWHERE;
  const CPoint point(hit->pt);
  for (int row = GetTopIndex(); row < GetItemCount(); ++row) {
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    if (bounds.top > point.y) break;
    if (point.y >= bounds.bottom || point.x < bounds.left || point.x >= bounds.right) continue;
    CRect client;
    GetClientRect(&client);
    if (point.y >= client.bottom) break;
    hit->iItem = row;
    int left = bounds.left;
    for (int c = 0; c < GetColumnCount(); ++c) {
      if (point.x < left + GetColumnWidth(c)) {
        hit->iSubItem = c;
        break;
      }
      left += GetColumnWidth(c);
    }
    hit->flags = LVHT_ONITEMLABEL;
    // Only column 0 is divided further. With the check box at 32 to 45, x 20 counts as the icon,
    // 40 as the check box and 60 as the label. The indentation with the expand box counts as the
    // icon too.
    if (hit->iSubItem == 0) {
      CRect icon;
      GetRowPartRect(row, LVIR_ICON, &icon);
      if (point.x >= icon.left && point.x < icon.right) {
        hit->flags = LVHT_ONITEMSTATEICON;
      } else if (point.x < icon.left) {
        hit->flags = LVHT_ONITEMICON;
      }
    }
    return row;
  }
  return -1;
}

int CSuperGridCtrl::GetColumnPosition(int column) const {
  // The program's lists never reorder their columns: display order is index order.
  return column >= 0 && column < GetColumnCount() ? column : -1;
}

int CSuperGridCtrl::ColumnFormat(int column) const {
  return column >= 0 && static_cast<size_t>(column) < m_columnFormats.size() ? m_columnFormats[static_cast<size_t>(column)]
                                                                             : LVCFMT_LEFT;
}

int CSuperGridCtrl::InsertColumn(int column, const char16_t* heading, int format, int width, int subItem) {
  const int index = CListCtrl::InsertColumn(column, heading, format, width, subItem);
  if (index >= 0) {
    // DrawItem and EditCell take the alignment from this list. Inserting at the same index shifts
    // the formats of later columns along with them, and the limit keeps the iterator within the
    // vector.
    m_columnFormats.insert(m_columnFormats.begin() + std::min<size_t>(static_cast<size_t>(index), m_columnFormats.size()),
                           format & (LVCFMT_RIGHT | LVCFMT_CENTER));
  }
  return index;
}

void CSuperGridCtrl::ScrollHorizontally(int dx) {
  // The list scrolls sideways in line steps; walk them until the offset is covered.
  const int target = GetScrollPos(SB_HORZ) + dx;
  for (int guard = 0; guard < 10000 && m_hWnd != 0; ++guard) {
    const int now = GetScrollPos(SB_HORZ);
    // Line steps can overshoot: from 0 by 50 in steps of 20 it stops at 60.
    if ((dx > 0 && now >= target) || (dx < 0 && now <= target) || dx == 0) break;
    SendMessage(WM_HSCROLL, dx > 0 ? SB_LINERIGHT : SB_LINELEFT, 0);
    // No movement means the end of the range; without this the loop would run to its limit.
    if (GetScrollPos(SB_HORZ) == now) break;
  }
}

void CSuperGridCtrl::ScrollColumnIntoView(int column) {
  if (column < 0 || column >= GetColumnCount()) return;
  int offset = 0;
  for (int c = 0; c < column; ++c) offset += GetColumnWidth(c);
  offset -= GetScrollPos(SB_HORZ);  // row 0's left, negative when scrolled
  CRect client;
  GetClientRect(&client);
  // A column cut on either side moves to the left edge: with widths 100 and 80 in a client 150
  // wide, column 1 ends at 180, so the list scrolls by 100.
  if (offset < 0 || offset + GetColumnWidth(column) > client.right) {
    ScrollHorizontally(offset);
    Invalidate();
  }
}

// ---------------------------------------------------------------- painting

CXStringT CSuperGridCtrl::FitTextToWidth(CDC* dc, const CXStringT& text, int width, int margin) {
  if (text.empty() || dc->GetTextExtent(text.View()).cx + margin < width) return text;
  CXStringT buffer = CutToCellLimit(text);
  const int dots = dc->GetTextExtent(std::u16string_view(u"...")).cx;
  // Characters are dropped from the end until the rest, the dots and the margin fit. At least one
  // stays, so in a very narrow cell the result can still be wider than the cell.
  size_t length = buffer.size();
  while (length > 1 && dots + dc->GetTextExtent(buffer.View().substr(0, length)).cx + margin >= width) --length;
  CXStringT result(buffer.substr(0, length));
  result += u"...";
  return result;
}

void CSuperGridCtrl::DrawCheckBox(CDC* dc, CRect r, bool checked) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF mean = MeanColor(face, shadow);
  dc->FillSolidRect(&r, face);
  CBrush shadowBrush(shadow);
  dc->FrameRect(&r, &shadowBrush);
  r.DeflateRect(1, 1);
  dc->Draw3dRect(&r, mean, GetSysColor(COLOR_BTNHIGHLIGHT));
  dc->SetPixel(r.right - 1, r.top, face);
  dc->SetPixel(r.left, r.bottom - 1, face);
  if (!checked) return;
  const int x = r.left;
  const int y = r.top;
  CPen light(PS_SOLID, 1, GetSysColor(COLOR_3DLIGHT));
  CPen dark(PS_SOLID, 1, shadow);
  CPen middle(PS_SOLID, 1, mean);
  CPen* old = dc->SelectObject(&light);
  dc->MoveTo(x + 1, y + 4);
  dc->LineTo(x + 4, y + 7);
  dc->LineTo(x + 12, y - 1);
  dc->MoveTo(x + 2, y + 4);
  dc->LineTo(x + 4, y + 6);
  dc->LineTo(x + 10, y);
  dc->SelectObject(&dark);
  dc->MoveTo(x + 4, y + 8);
  dc->LineTo(x + 9, y + 3);
  dc->LineTo(x + 9, y + 5);
  dc->SelectObject(&middle);
  dc->MoveTo(x + 2, y + 6);
  dc->LineTo(x + 4, y + 8);
  dc->MoveTo(x + 5, y + 8);
  dc->LineTo(x + 9, y + 4);
  dc->SelectObject(old);
  dc->SetPixel(x + 11, y + 1, shadow);
  dc->SetPixel(x + 12, y + 1, mean);
  dc->SetPixel(x + 11, y + 2, mean);
}

void CSuperGridCtrl::DrawTreeLines(CDC* dc, const CTreeItem* node, const CRect& bounds, int row) {
  const int w = m_imageWidth;
  const int h = m_imageHeight;
  const int x0 = bounds.left;
  const int column0Right = x0 + GetColumnWidth(0);
  // A level's line runs through the middle of the slot to the left of its image: with images 16
  // wide, level 1 is at 8 and level 2 at 24. In a row 20 high with images 16 high the branch is at
  // 2 + 8 = 10 from the top.
  const auto xOf = [&](int level) { return x0 + level * w - w / 2; };
  const int xd = xOf(node->m_indent);
  const int ym = bounds.top + (bounds.Height() - h) / 2 + w / 2;
  CPen* old = dc->SelectObject(&m_treeLinePen);
  if (node->m_parent != nullptr) {
    dc->MoveTo(xd, bounds.top);
    dc->LineTo(xd, ym);
    dc->MoveTo(xd, ym);
    dc->LineTo(std::min(xd + w / 2, column0Right), ym);
    // Lines that pass this row: at each level whose node has a later sibling shown below.
    for (const CTreeItem* ancestor = node->m_parent; ancestor != nullptr; ancestor = ancestor->m_parent) {
      for (const auto& child : ancestor->m_children) {
        // The siblings of a shown node and of its ancestors are shown too, since their parent is
        // open, so their row numbers are current. One below this row is enough to carry the line
        // through.
        if (child->m_row > row) {
          const int x = xOf(child->m_indent);
          dc->MoveTo(x, bounds.top);
          dc->LineTo(x, bounds.bottom);
          break;
        }
      }
    }
  }
  if (NodeHasChildren(node)) {
    // HandleRowClick repeats this box geometry to find clicks on it; change both together. An
    // image width of 16 gives a box 11 pixels wide, centred on the line.
    const int boxWidth = w / 2 + 3;
    const int boxHeight = h / 2 + 3;
    const CRect box(xd - boxWidth / 2, ym - boxHeight / 2, xd - boxWidth / 2 + boxWidth, ym - boxHeight / 2 + boxHeight);
    dc->SelectObject(&m_boxPen);
    CBrush* oldBrush = dc->SelectObject(&m_boxBrush);
    dc->Rectangle(&box);
    dc->SelectObject(oldBrush);
    dc->SelectObject(&m_signPen);
    dc->MoveTo(xd - 2, ym);
    dc->LineTo(xd + 3, ym);
    if (node->m_collapsed) {
      dc->MoveTo(xd, ym - 2);
      dc->LineTo(xd, ym + 3);
    } else {
      dc->SelectObject(&m_treeLinePen);
      // Starts the children's vertical line under the node's image; xd + w is the line position of
      // the next level.
      dc->MoveTo(xd + w, bounds.top + (bounds.Height() - h) / 2 + h);
      dc->LineTo(xd + w, bounds.bottom);
    }
  }
  dc->SelectObject(old);
}

void CSuperGridCtrl::DrawItem(DRAWITEMSTRUCT* dis) {
  if (dis == nullptr || dis->CtlType != ODT_LISTVIEW || (dis->itemAction & ODA_DRAWENTIRE) == 0) return;
  // Without a small-image list the rows stay unpainted, so the list must be set before the grid
  // can show anything.
  if (m_smallImages == nullptr) return;
  CDC* dc = CDC::FromHandle(dis->hDC);
  const int row = static_cast<int>(dis->itemID);
  CTreeItem* node = GetNodeOfRow(row);
  if (dc == nullptr || node == nullptr) return;
  CItemInfo* info = node->m_info.get();
  const CRect bounds(dis->rcItem);
  const int x0 = bounds.left;
  const int w = m_imageWidth;
  const int h = m_imageHeight;
  const int d = node->m_indent;
  const int column0Right = x0 + GetColumnWidth(0);
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  const COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF foreground = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  // RestoreDC at the end takes back the selections, colours and clipping made from here on, so
  // nothing of one row leaks into the next.
  const int saved = dc->SaveDC();
  CFont* font = GetFont();
  if (font != nullptr) dc->SelectObject(font);
  dc->SetBkMode(TRANSPARENT);

  // Node image and tree lines, cut at column 0's right edge.
  const int imageLeft = x0 + d * w;
  if (imageLeft < column0Right) {
    const int image = GetNodeImage(node);
    if (image != -1) {
      const int top = bounds.bottom - h - (bounds.Height() - h) / 2;
      // Clipping is set only for an image that reaches the column edge, within a saved state of
      // its own so that the tree lines and text aren't cut.
      const bool clip = imageLeft + w > column0Right - 2;
      if (clip) {
        dc->SaveDC();
        dc->IntersectClipRect(bounds.left, bounds.top, column0Right, bounds.bottom);
      }
      UINT style = ILD_TRANSPARENT;
      if (GetItemState(row, LVIS_DROPHILITED) != 0) style |= ILD_BLEND50;
      m_smallImages->Draw(dc, image, CPoint(imageLeft, top), style);
      if (clip) dc->RestoreDC(-1);
    }
    DrawTreeLines(dc, node, bounds, row);
  }

  // Text area of column 0.
  CRect label;
  GetRowPartRect(row, LVIR_LABEL, &label);
  const int textLeft = std::min(x0 + (d + 1) * w + 2, column0Right);
  // The background runs across all the columns. It must precede the check box and cell colours,
  // which are painted on top of it; the row colour then covers column 0's text area only.
  dc->FillSolidRect(CRect(textLeft, bounds.top, bounds.right, bounds.bottom), background);
  const CRect column0Text(textLeft, bounds.top, label.right, bounds.bottom);
  if (info->GetRowColor() != static_cast<COLORREF>(-1)) dc->FillSolidRect(&column0Text, info->GetRowColor());
  if (selected && m_currentColumn == 0) {
    dc->FillSolidRect(&column0Text, GetCurrentCellColor());
    dc->DrawFocusRect(&column0Text);
  }

  // Check box.
  const UINT stateImage = GetItemState(row, LVIS_STATEIMAGEMASK) >> 12;
  if (stateImage != 0 && m_stateImages != nullptr) {
    const CSize size = m_stateImages->GetImageSize();
    if (x0 + (d + 1) * w + size.cx < column0Right) {
      DrawCheckBox(dc,
                   CRect(imageLeft + size.cx + 2, bounds.top + 2, imageLeft + 2 * size.cx - 2, bounds.top + size.cy - 2),
                   stateImage == 2);
    }
  }

  // Column 0's text.
  CRect textRect(label);
  textRect.DeflateRect(2, 0);
  dc->SetTextColor(foreground);
  const CXStringT text = FitTextToWidth(dc, CutToCellLimit(GetItemText(row, 0)), textRect.Width(), 4);
  if (!text.empty() && textRect.Width() > 0) dc->DrawText(text.View(), &textRect, kTextFormat | DT_LEFT);

  // The other columns.
  int left = label.right;
  for (int column = 1; column < GetColumnCount(); ++column) {
    const CRect cell(left, bounds.top, left + GetColumnWidth(column), bounds.bottom);
    // Set again for each column because a cell's own colour may have replaced it in the one
    // before.
    dc->SetTextColor(foreground);
    LV_COLUMN lvc;
    lvc.mask = LVCF_FMT | LVCF_WIDTH;
    lvc.fmt = ColumnFormat(column);
    lvc.cx = cell.Width();
    lvc.iSubItem = column;
    DrawColumnExceptTree(dc, cell, row, column, &lvc, info, dis);
    if (selected && info->GetControlType(column - 1) == CItemInfo::combobox) {
      const int width = GetSystemMetrics(SM_CXVSCROLL);
      CRect button(std::max(cell.left, cell.right - width), cell.top, cell.right, cell.bottom);
      dc->DrawFrameControl(&button, DFC_SCROLL, DFCS_SCROLLDOWN);
    }
    left = cell.right;
  }
  dc->RestoreDC(saved);
}

void CSuperGridCtrl::DrawColumnExceptTree(CDC* dc, CRect cell, int row, int column, LV_COLUMN* lvc,
                                          CItemInfo* info, DRAWITEMSTRUCT* dis) {
  const int format = lvc != nullptr ? lvc->fmt : LVCFMT_LEFT;
  COLORREF color = 0;
  if (info != nullptr && info->GetCellColor(column - 1, color)) dc->SetTextColor(color);
  if (info != nullptr && info->GetBkColor(column - 1, color) && color != static_cast<COLORREF>(-1)) {
    dc->FillSolidRect(&cell, color);
  }
  const CXStringT whole = CutToCellLimit(GetItemText(row, column));
  if (whole.empty()) return;
  // The margin of 12 matches the 6 pixels taken off each side below.
  const CXStringT text = FitTextToWidth(dc, whole, cell.Width(), 12);
  UINT justify = DT_LEFT;
  // A shortened text reads from its start.
  if (text == whole && (format & LVCFMT_RIGHT) != 0) justify = DT_RIGHT;
  if (text == whole && (format & LVCFMT_CENTER) != 0) justify = DT_CENTER;
  CRect textRect(cell);
  textRect.DeflateRect(6, 0);
  if (dis != nullptr && (dis->itemState & ODS_SELECTED) != 0 && !m_dragging && column == m_currentColumn) {
    CRect current;
    GetSubItemRect(row, column, &current);
    dc->FillSolidRect(&current, GetCurrentCellColor());
    dc->DrawFocusRect(&current);
  }
  if (textRect.Width() > 0) dc->DrawText(text.View(), &textRect, kTextFormat | justify);
}

// ---------------------------------------------------------------- keys

BOOL CSuperGridCtrl::PreTranslateMessage(MSG* msg) {
  // Keys typed in an open cell editor carry the editor's handle and pass by, so arrows there don't
  // change the current column.
  if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && ::GetFocus() == m_hWnd) {
    const UINT key = static_cast<UINT>(msg->wParam);
    if (key == VK_LEFT || key == VK_RIGHT) {
      const int last = GetColumnCount() - 1;
      m_currentColumn += key == VK_LEFT ? -1 : 1;
      if (m_currentColumn < 0) {
        m_currentColumn = 0;
        return TRUE;
      }
      if (m_currentColumn > last) {
        m_currentColumn = std::max(0, last);
        return TRUE;
      }
      ScrollColumnIntoView(m_currentColumn);
      const int row = GetSelectedRow();
      if (row >= 0) {
        CRect bounds;
        GetItemRect(row, &bounds, LVIR_BOUNDS);
        InvalidateRect(&bounds, FALSE);
        UpdateWindow();
      }
      return TRUE;
    }
    if (key == VK_RETURN && !OnEnterKey()) {
      const int row = GetSelectedRow();
      if (row >= 0) {
        const int column = m_currentColumn;  // display order is index order
        if (column != 0) {
          EditCell(row, column);
        } else {
          EditLabel(row);
        }
        return TRUE;
      }
    }
  }
  return CListCtrl::PreTranslateMessage(msg);
}

void CSuperGridCtrl::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) {
  const int row = GetSelectedRow();
  CTreeItem* node = GetNodeOfRow(row);
  // The five keys named here aren't passed to the base class while a row is selected, even when a
  // hook refuses the action.
  if (node == nullptr ||
      (nChar != VK_SPACE && nChar != VK_DELETE && nChar != VK_MULTIPLY && nChar != VK_ADD && nChar != VK_SUBTRACT)) {
    CListCtrl::OnKeyDown(nChar, repeatCount, flags);
    return;
  }
  CRect bounds;
  GetItemRect(row, &bounds, LVIR_BOUNDS);
  switch (nChar) {
    case VK_SPACE:
      if ((GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0) {
        // The flag in the node and the state of the row are separate copies and have to be
        // switched together.
        node->m_info->SetCheck(!node->m_info->GetCheck());
        SetCheck(row, !GetCheck(row));
      }
      break;
    case VK_DELETE:
      if (CanDeleteNode(node, row)) DeleteNode(node, row);
      break;
    case VK_MULTIPLY: {
      CWaitCursorScope wait;
      SetRedraw(FALSE);
      int last = 0;
      if (CanExpandSubtree(node, row)) ExpandSubtree(node, &last);
      SetRedraw(TRUE);
      Invalidate(FALSE);
      EnsureVisible(last, FALSE);
      break;
    }
    case VK_ADD: {
      CWaitCursorScope wait;
      int last = 0;
      if (CanExpandByKey(node, row)) last = ExpandNode(node, row);
      InvalidateRect(&bounds, FALSE);
      EnsureVisible(last, FALSE);
      break;
    }
    case VK_SUBTRACT: {
      CWaitCursorScope wait;
      if (CanCollapseByKey(node, row)) CollapseNode(node);
      InvalidateRect(&bounds, FALSE);
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------- mouse

BOOL CSuperGridCtrl::HandleRowClick(LVHITTESTINFO* hit, int x, int y) {
  // TRUE lets the caller go on with selecting, editing or toggling; FALSE is returned only when a
  // click on the expand box opened or closed the node and so is used up.
  hit->pt = POINT{x, y};
  const int row = SubItemHitTest(hit);
  if (row < 0) return TRUE;
  bool onCheckBox = false;
  if ((GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0) {
    if ((hit->flags & LVHT_ONITEM) != 0 && hit->flags != LVHT_ONITEMSTATEICON) {
      CRect icon;
      CRect label;
      GetRowPartRect(row, LVIR_ICON, &icon);
      GetRowPartRect(row, LVIR_LABEL, &label);
      onCheckBox = x > icon.left && x < label.left;
    } else {
      onCheckBox = hit->flags == LVHT_ONITEMSTATEICON;
    }
  }
  CTreeItem* node = GetNodeOfRow(row);
  if (node == nullptr) return TRUE;
  CRect bounds;
  if (onCheckBox) {
    const BOOL checked = GetCheck(row);
    // Only the flags in the nodes below are set here. Rows take their check state when
    // InsertNodeRow creates them, which is why the node is closed and opened again afterwards; a
    // node that was closed before opens too, if the hook allows.
    for (const auto& child : node->m_children) SetCheckAll(child.get(), !checked);
    SetCheck(row, !checked);
    node->m_info->SetCheck(!node->m_info->GetCheck());
    // Closing and opening the node again brings its children's rows up to their flags.
    if (CanCollapseNode(node)) {
      CollapseNode(node);
      NodeCollapsed(node);
    }
    SetRedraw(TRUE);
    if (CanExpandNode(node, row)) {
      ExpandNode(node, row);
      NodeExpanded(node, row);
    }
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    InvalidateRect(&bounds, FALSE);
    UpdateWindow();
    EnsureVisible(row, FALSE);
  }
  if (!NodeHasChildren(node)) return TRUE;
  GetItemRect(row, &bounds, LVIR_BOUNDS);
  const int xd = bounds.left + node->m_indent * m_imageWidth - m_imageWidth / 2;
  const int ym = bounds.top + (bounds.Height() - m_imageHeight) / 2 + m_imageWidth / 2;
  const int boxWidth = m_imageWidth / 2 + 3;
  const int boxHeight = m_imageHeight / 2 + 3;
  const CRect box(xd - boxWidth / 2, ym - boxHeight / 2, xd - boxWidth / 2 + boxWidth, ym - boxHeight / 2 + boxHeight);
  if (!box.PtInRect(CPoint(x, y))) return TRUE;

  int last = 0;
  if (!ToggleNode(node, row, last)) return TRUE;
  InvalidateRect(&bounds, FALSE);
  UpdateWindow();
  EnsureVisible(last, FALSE);
  return FALSE;
}

// Opens a closed node or closes an open one, as its hooks allow, without repainting in
// between. False when nothing changed; `last` is the last row an opened node now shows.
bool CSuperGridCtrl::ToggleNode(CTreeItem* node, int row, int& last) {
  SetRedraw(FALSE);
  bool changed = false;
  if (node->m_collapsed) {
    if (CanExpandNode(node, row)) {
      last = ExpandNode(node, row);
      // NodeExpanded and NodeCollapsed run after the change but before painting resumes, so rows
      // they touch appear in the same repaint.
      NodeExpanded(node, row);
      changed = true;
    }
  } else if (CanCollapseNode(node)) {
    CollapseNode(node);
    NodeCollapsed(node);
    changed = true;
  }
  SetRedraw(TRUE);
  return changed;
}

void CSuperGridCtrl::SetCheckAll(CTreeItem* node, BOOL check) {
  node->m_info->SetCheck(check);
  for (const auto& child : node->m_children) SetCheckAll(child.get(), check);
}

void CSuperGridCtrl::OnLButtonDown(UINT flags, CPoint point) {
  if (CWnd::GetFocus() != this) SetFocus();
  m_pressRow = -1;
  LVHITTESTINFO hit;
  hit.pt = point;
  SubItemHitTest(&hit);
  if (!CanHandleClick(&hit)) return;
  if (!HandleRowClick(&hit, point.x, point.y) || hit.iItem < 0) return;
  m_currentColumn = GetColumnPosition(hit.iSubItem);
  ScrollColumnIntoView(hit.iSubItem);
  // The list's own click handling: the hit row becomes the selection, whichever column.
  SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  SetItemState(hit.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SetSelectionMark(hit.iItem);
  // Arms the drag that OnMouseMove starts once the mouse has been pulled far enough.
  m_pressRow = hit.iItem;
  m_pressPoint = point;
  // The click handling may destroy the grid, so the handle is kept to check before touching
  // members again.
  const HWND self = m_hWnd;
  OnCellClicked(flags, point, &hit);
  if (!::IsWindow(self)) return;
  CRect bounds;
  if (GetItemRect(hit.iItem, &bounds, LVIR_BOUNDS)) {
    InvalidateRect(&bounds, FALSE);
    UpdateWindow();
  }
}

void CSuperGridCtrl::OnCellClicked(UINT, CPoint, LVHITTESTINFO* hit) {
  if (hit == nullptr || hit->iItem < 0) return;
  if (hit->iSubItem >= 1) {
    EditCell(hit->iItem, hit->iSubItem);
  } else {
    EditLabel(hit->iItem);
  }
}

void CSuperGridCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  m_pressRow = -1;
  CListCtrl::OnLButtonDblClk(flags, point);  // its NM_DBLCLK comes back to OnChildNotify
}

void CSuperGridCtrl::HandleDoubleClick(CPoint point) {
  SetFocus();
  LVHITTESTINFO hit;
  hit.pt = point;
  SubItemHitTest(&hit);
  // A double click on the expand box is used up inside HandleRowClick; leaving here keeps the node
  // from being toggled a second time.
  if (!CanHandleClick(&hit) || !HandleRowClick(&hit, point.x, point.y) || hit.iItem < 0) return;
  const int row = GetSelectedRow();
  CTreeItem* node = GetNodeOfRow(row);
  if (node == nullptr || !NodeHasChildren(node)) return;
  int last = 0;
  if (!ToggleNode(node, row, last)) return;
  CRect bounds;
  GetItemRect(row, &bounds, LVIR_BOUNDS);
  InvalidateRect(&bounds, FALSE);
  UpdateWindow();
  EnsureVisible(last, FALSE);
}

BOOL CSuperGridCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The list's own notifications come back here. The editor names the list as the sender in
    // ReportEnd, so its result arrives the same way.
    if (header->hwndFrom == m_hWnd) {
      if (header->code == LVN_ENDLABELEDITW) {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
        if (info->item.pszText != nullptr && info->item.iItem >= 0) {
          if (CTreeItem* node = GetNodeOfRow(info->item.iItem)) ApplyEditedText(node, &info->item);
        }
        *result = 0;
        return TRUE;
      }
      if (header->code == NM_DBLCLK) {
        HandleDoubleClick(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->ptAction);
        *result = 0;
        return TRUE;
      }
      if (header->code == LVN_BEGINDRAG) {
        const auto* notify = reinterpret_cast<const NMLISTVIEW*>(lParam);
        BeginDrag(notify->iItem, notify->ptAction);
        *result = 0;
        return TRUE;
      }
    }
  }
  return CListCtrl::OnChildNotify(message, wParam, lParam, result);
}

void CSuperGridCtrl::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  SetFocus();  // ends an open editor before its cell moves
  CListCtrl::OnHScroll(code, pos, bar);
}

void CSuperGridCtrl::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  SetFocus();
  CListCtrl::OnVScroll(code, pos, bar);
}

// ---------------------------------------------------------------- editing

CListEditCtrl* CSuperGridCtrl::EditCell(int row, int column) {
  if (!EnsureVisible(row, TRUE) || column < 0 || column >= GetColumnCount()) return nullptr;
  CRect rect;
  GetSubItemRect(row, column, &rect);
  CRect client;
  GetClientRect(&client);
  if (rect.left < 0 || rect.left > client.right) {
    ScrollHorizontally(rect.left);
    GetSubItemRect(row, column, &rect);
  }
  rect.right = std::min(client.right, rect.left + GetColumnWidth(column));
  DWORD style = kEditorStyle;
  const int format = ColumnFormat(column);
  if ((format & LVCFMT_RIGHT) != 0) style |= ES_RIGHT;
  if ((format & LVCFMT_CENTER) != 0) style |= ES_CENTER;
  auto* editor = new CListEditCtrl(row, column, GetItemText(row, column));
  // A failed Open leaves the editor to be deleted here; an opened one closes itself when it loses
  // the focus.
  if (!editor->Open(style, rect, this, kCellEditorId)) {
    delete editor;
    return nullptr;
  }
  return editor;
}

CListEditCtrl* CSuperGridCtrl::EditLabel(int row) {
  CRect label;
  if (!GetRowPartRect(row, LVIR_LABEL, &label)) return nullptr;
  auto* editor = new CListEditCtrl(row, 0, GetItemText(row, 0));
  if (!editor->Open(kEditorStyle, label, this, kColumn0EditorId)) {
    delete editor;
    return nullptr;
  }
  return editor;
}

BOOL CListEditCtrl::Open(DWORD style, const RECT& rect, CWnd* list, UINT id) {
  if (list == nullptr || !CEdit::Create(style, rect, list, id)) return FALSE;
  m_open = true;
  if (CFont* font = list->GetFont()) SetFont(font);
  // This changes the text without m_typed set, so the editor keeps its cell's size until the user
  // types.
  SetWindowText(m_initialText.c_str());
  SetFocus();
  SetSel(0, 0);
  SendMessage(EM_SCROLLCARET);
  return TRUE;
}

// Asks for all keys, so that a dialog around the grid doesn't take Enter, Escape or Tab for
// itself.
UINT CListEditCtrl::DialogCode(const MSG* msg) { return CEdit::DialogCode(msg) | DLGC_WANTALLKEYS; }

void CListEditCtrl::OnChar(UINT nChar, UINT repeatCount, UINT flags) {
  if (nChar == VK_ESCAPE || nChar == VK_RETURN) {
    // Set before the focus moves, because OnKillFocus sends the report during that call. Enter and
    // Escape both end this way; nothing in the editor is touched afterwards, as its window is gone
    // by then.
    if (nChar == VK_ESCAPE) m_cancelled = TRUE;
    if (CWnd* list = GetParent()) list->SetFocus();  // the editor reports and goes
    return;
  }
  m_typed = true;  // widened once the character is in the text
  CEdit::OnChar(nChar, repeatCount, flags);
}

BOOL CListEditCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The mark is cleared as it is read, so one typed character leads to at most one widening, and
  // changes made by the program to none.
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && std::exchange(m_typed, false)) Widen();
  return CEdit::OnChildNotify(message, wParam, lParam, result);
}

void CListEditCtrl::Widen() {
  CWnd* list = GetParent();
  if (list == nullptr) return;
  CXStringT text;
  GetWindowText(text);
  CClientDC dc(list);
  CFont* old = nullptr;
  if (CFont* font = list->GetFont()) old = dc.SelectObject(font);
  const int width = dc.GetTextExtent(text.View()).cx + 5;
  if (old != nullptr) dc.SelectObject(old);
  CRect client;
  GetClientRect(&client);
  // The editor only grows. Text 95 wide needs 100; an editor 80 wide at left 200 in a list 280
  // wide reaches 280 and stops there, at the list's edge.
  if (width <= client.Width()) return;
  CRect rect;
  GetWindowRect(&rect);
  list->ScreenToClient(&rect);
  CRect listClient;
  list->GetClientRect(&listClient);
  rect.right = std::min(rect.left + width, listClient.right);
  MoveWindow(&rect);
}

void CListEditCtrl::OnKillFocus(CWnd* newWnd) {
  CEdit::OnKillFocus(newWnd);
  // The mark is set before the report goes out, so a focus change that the owner causes while
  // handling it can't report twice. The window is destroyed only after the report, which still
  // reads its text.
  if (!std::exchange(m_reported, true)) ReportEnd();
  if (m_hWnd != 0) DestroyWindow();
}

void CListEditCtrl::ReportEnd() {
  CWnd* list = GetParent();
  if (list == nullptr) return;
  CWnd* owner = list->GetParent();
  if (owner == nullptr) return;
  CXStringT text;
  GetWindowText(text);
  NMLVDISPINFO notify;
  notify.hdr.hwndFrom = list->m_hWnd;
  notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  notify.hdr.code = LVN_ENDLABELEDITW;
  notify.item.mask = LVIF_TEXT;
  notify.item.iItem = m_row;
  notify.item.iSubItem = m_column;
  // A null text tells the receiver that the edit was cancelled. The local text outlives its use
  // because SendMessage returns only after the handling.
  notify.item.pszText = m_cancelled ? nullptr : text.data();
  notify.item.cchTextMax = static_cast<int>(text.size());
  ::SendMessage(owner->m_hWnd, WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&notify));
}

// ---------------------------------------------------------------- drag and drop

CImageList* CSuperGridCtrl::MakeDragImage(int row) {
  CTreeItem* node = GetNodeOfRow(row);
  CRect bounds;
  if (node == nullptr || !GetItemRect(row, &bounds, LVIR_BOUNDS)) return nullptr;
  const int width = std::max(1, GetColumnWidth(0));
  const int height = std::max(1, bounds.Height());
  auto list = std::make_unique<CImageList>();
  if (!list->Create(width, height, ILC_MASK | ILC_COLOR24, 1, 1)) return nullptr;
  CClientDC screen(this);
  CDC memory;
  CBitmap bitmap;
  if (!memory.CreateCompatibleDC(&screen) || !bitmap.CreateCompatibleBitmap(&screen, width, height)) return nullptr;
  CBitmap* oldBitmap = memory.SelectObject(&bitmap);
  memory.FillSolidRect(0, 0, width, height, GetSysColor(COLOR_WINDOW));
  const int image = GetNodeImage(node);
  if (m_smallImages != nullptr && image != -1) m_smallImages->Draw(&memory, image, CPoint(0, 0), ILD_TRANSPARENT);
  CFont* oldFont = GetFont() != nullptr ? memory.SelectObject(GetFont()) : nullptr;
  memory.SetBkMode(TRANSPARENT);
  memory.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  const CXStringT text = GetItemText(row, 0);
  memory.TextOut(m_imageWidth + 4, 0, text.View());
  if (oldFont != nullptr) memory.SelectObject(oldFont);
  // A bitmap can be selected into only one device context at a time, so it leaves this one before
  // the image list reads it.
  memory.SelectObject(oldBitmap);
  if (list->Add(&bitmap, RGB(0xFF, 0xFF, 0xFF)) < 0) return nullptr;
  return list.release();
}

void CSuperGridCtrl::BeginDrag(int row, CPoint point) {
  if (GetNodeOfRow(row) == nullptr) return;
  // An editor the press opened ends now, while its row is still the one it edits.
  SetFocus();
  // Storing the editor's text may have changed the rows, so the row is checked again.
  if (GetNodeOfRow(row) == nullptr) return;
  m_dragRow = row;
  std::unique_ptr<CImageList> image(MakeDragImage(row));
  if (image == nullptr) return;
  m_dragImageHeight = image->GetImageSize().cy;
  m_dragPoint = point;
  // The drag keeps the picture; the grid holds the mouse until the drop.
  m_dragImage = std::make_unique<CDragImage>();
  CPoint screen(point);
  ClientToScreen(&screen);
  if (!m_dragImage->Open(std::move(image), screen)) m_dragImage.reset();
  SetCapture();
  m_dragging = TRUE;
}

void CSuperGridCtrl::ClearDropHighlight() {
  for (int row = 0; row < GetItemCount(); ++row) {
    if (GetItemState(row, LVIS_DROPHILITED) != 0) SetItemState(row, 0, LVIS_DROPHILITED);
  }
}

void CSuperGridCtrl::EndDrag() {
  KillTimer(kDragTimer);
  m_dragImage.reset();
  ClearDropHighlight();
  m_dragging = FALSE;
  if (CWnd::GetCapture() == this) ::ReleaseCapture();
  Invalidate();
}

bool CSuperGridCtrl::InScrollBand(CPoint point, int* band) const {
  CRect client;
  GetClientRect(&client);
  *band = 0;
  // With a client 200 high and a picture 20 high, y 0 to 20 scrolls up and 180 to 200 scrolls
  // down. If the bands overlap in a low window, the lower one wins.
  if (point.y >= 0 && point.y <= m_dragImageHeight) *band = -1;
  if (point.y >= client.Height() - m_dragImageHeight && point.y <= client.Height()) *band = 1;
  return *band != 0;
}

void CSuperGridCtrl::OnMouseMove(UINT flags, CPoint point) {
  if (!m_dragging) {
    // The list starts a drag once a pressed row is pulled a few pixels (LVN_BEGINDRAG).
    if ((flags & MK_LBUTTON) != 0 && m_pressRow >= 0 &&
        (std::abs(point.x - m_pressPoint.x) > kDragThreshold || std::abs(point.y - m_pressPoint.y) > kDragThreshold)) {
      // The exchange lets a press start at most one drag, which begins from the pressed point
      // rather than from where the mouse is now.
      const int row = std::exchange(m_pressRow, -1);
      BeginDrag(row, m_pressPoint);
    }
    if (!m_dragging) {
      CListCtrl::OnMouseMove(flags, point);
      return;
    }
  }
  // Each move restarts the wait, so scrolling and opening happen only while the mouse rests.
  KillTimer(kDragTimer);
  // Losing the capture, a move with only the right or middle button down, or Escape held down
  // cancels the drag without a drop.
  if (CWnd::GetCapture() != this || flags == MK_RBUTTON || flags == MK_MBUTTON || ::GetKeyState(VK_ESCAPE) < 0) {
    EndDrag();
    return;
  }
  m_dragPoint = point;
  if (m_dragImage != nullptr) {
    CPoint screen(point);
    ClientToScreen(&screen);
    m_dragImage->Follow(screen);
  }
  LVHITTESTINFO hit;
  hit.pt = point;
  m_dropRow = SubItemHitTest(&hit);
  for (int row = 0; row < GetItemCount(); ++row) {
    if (row != m_dropRow && GetItemState(row, LVIS_DROPHILITED) != 0) SetItemState(row, 0, LVIS_DROPHILITED);
  }
  if (m_dropRow >= 0) SetItemState(m_dropRow, LVIS_DROPHILITED, LVIS_DROPHILITED);
  int band = 0;
  const CTreeItem* over = GetNodeOfRow(m_dropRow);
  if (InScrollBand(point, &band) || (over != nullptr && over->m_collapsed && NodeHasChildren(over))) {
    SetTimer(kDragTimer, kDragTimerMs);
  }
}

void CSuperGridCtrl::OnTimer(UINT_PTR id) {
  if (id != kDragTimer) {
    CListCtrl::OnTimer(id);
    return;
  }
  if (!m_dragging || CWnd::GetCapture() != this) {
    EndDrag();
    return;
  }
  SetTimer(kDragTimer, kDragTimerMs);
  const int top = GetTopIndex();
  int band = 0;
  InScrollBand(m_dragPoint, &band);
  if (band != 0) {
    if (m_dragImage != nullptr) m_dragImage->Show(false);
    // Calls the base directly because the grid's own OnVScroll would also set the focus.
    CListCtrl::OnVScroll(band < 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
    if (m_dragImage != nullptr) m_dragImage->Show(true);
  }
  // As long as the list still scrolls, the timer runs on. Once it stands still, the timer stops
  // and the closed node under the mouse may open instead.
  if (GetTopIndex() != top) return;
  KillTimer(kDragTimer);
  CTreeItem* over = GetNodeOfRow(m_dropRow);
  CTreeItem* dragged = GetNodeOfRow(m_dragRow);
  if (over == nullptr || dragged == nullptr || !over->m_collapsed || !NodeHasChildren(over)) return;
  if (!CanExpandNode(over, m_dropRow)) return;
  if (m_dragImage != nullptr) m_dragImage->Show(false);
  SetRedraw(FALSE);
  const int last = ExpandNode(over, m_dropRow);
  NodeExpanded(over, m_dropRow);
  SetRedraw(TRUE);
  if (m_dragImage != nullptr) m_dragImage->Show(true);
  // Rows inserted above push the dragged node down: from row 6 it moves to 9 when a closed node in
  // row 2 shows three children. A stale number would drop the wrong node.
  m_dragRow = GetRowOfNode(dragged);
  EnsureVisible(last, FALSE);
  Invalidate();
}

void CSuperGridCtrl::OnLButtonUp(UINT flags, CPoint point) {
  m_pressRow = -1;
  if (!m_dragging) {
    CListCtrl::OnLButtonUp(flags, point);
    return;
  }
  // The drag is taken down completely before the drop, so the changes DropDrag makes to the rows
  // happen outside a drag, with the mouse free.
  KillTimer(kDragTimer);
  m_dragImage.reset();
  m_dragging = FALSE;
  if (CWnd::GetCapture() == this) ::ReleaseCapture();
  ClearDropHighlight();
  DropDrag();
}

void CSuperGridCtrl::DropDrag() {
  if (m_dropRow < 0 || m_dragRow < 0 || m_dropRow == m_dragRow) return;
  CTreeItem* dragged = GetNodeOfRow(m_dragRow);
  CTreeItem* target = GetNodeOfRow(m_dropRow);
  if (dragged == nullptr || target == nullptr) return;
  // A root never moves, nor does a node onto its own parent or into its own subtree.
  if (dragged->m_parent == nullptr || target == dragged->m_parent || IsInSubtree(dragged, target)) return;
  CWaitCursorScope wait;
  SetRedraw(FALSE);
  // Copying comes before deleting, so a refused copy leaves the original in place.
  if (CopyNodeUnder(target, dragged)) {
    SetItemState(target->m_row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_dragRow = -1;
    // Inserting the copy may have moved the original; its number was brought up to date then, so
    // it is read only now.
    const int row = dragged->m_row;
    if (GetNodeOfRow(row) == dragged) {
      DeleteItem(row);
      HideDescendants(dragged, row);
    }
    // The returned owner is dropped at once, which frees the original and its subtree after their
    // rows are gone.
    DetachNode(dragged);
    RenumberRows();
  }
  SetRedraw(TRUE);
  Invalidate();
}

BOOL CSuperGridCtrl::CopyNodeUnder(CTreeItem* target, CTreeItem* source) {
  if (target == nullptr || source == nullptr) return FALSE;
  // Every copy is made before anything is inserted: a clone that fails leaves the tree as
  // it was, and the caller keeps the original.
  struct Copy {
    const CTreeItem* from;
    std::unique_ptr<CItemInfo> info;
    int parentIndex;  // index into the copies; −1 for the top
  };
  std::vector<Copy> copies;
  // Parents are collected before their children, so a parent index is smaller than the child's
  // own. A source with children B and C, and B1 under B, gives the parent indices source -1, B 0,
  // B1 1, C 0.
  const auto collect = [&](const auto& self, const CTreeItem* node, int parentIndex) -> bool {
    std::unique_ptr<CItemInfo> info(CloneItemInfo(node->m_info.get()));
    if (info == nullptr) return false;
    copies.push_back(Copy{node, std::move(info), parentIndex});
    const int index = static_cast<int>(copies.size()) - 1;
    for (const auto& child : node->m_children) {
      if (!self(self, child.get(), index)) return false;
    }
    return true;
  };
  if (!collect(collect, source, -1)) return FALSE;
  std::vector<CTreeItem*> made(copies.size(), nullptr);
  for (size_t i = 0; i < copies.size(); ++i) {
    Copy& copy = copies[i];
    if (copy.parentIndex < 0) {
      // The top copy gets a row only under an open target. Its descendants are added hidden, so a
      // moved subtree arrives closed however it stood before.
      made[i] = InsertChildItem(target, copy.info.release(), !target->m_collapsed);
    } else {
      made[i] = InsertChildItem(made[static_cast<size_t>(copy.parentIndex)], copy.info.release(), FALSE);
    }
    made[i]->m_hasChildren = copy.from->m_hasChildren;
  }
  return TRUE;
}
