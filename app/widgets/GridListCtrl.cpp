/*
 * Drives the grid window. The layout step turns client size and row total into rectangles, a count
 * of fitting columns and a page count; the drawing methods read these, and the input handlers
 * change page, first scrolled column, selection or sort mark. All of that state sits in m_layout
 * and has to be updated before the repaint that reads it. The loaded rows are those of one page,
 * so a row index is a place on the page, and a page change is passed to the owner to load new
 * rows. Changed cells queue in m_highlights, and the timer steps their flash until it ends.
 */
#include "app/widgets/GridListCtrl.h"

#include <algorithm>

#include "app/drawing/GdiText.h"
#include "app/widgets/XTPScrollBar.h"

IMPLEMENT_DYNCREATE(CSpecialListCtrl2, CStockWndBase)

namespace {

// The top-right corner of `item` lies inside `area` (right and bottom edges excluded), so
// an item reaching or passing the right edge is left out.
bool TopRightInside(const CRect& item, const CRect& area) { return area.PtInRect(CPoint(item.right, item.top)); }

}  // namespace

// The two sets keep pointers to members of this object, so a grid must stay at one address.
// Members are built in the order of their declaration and m_highlights comes after m_columns, so
// the column set may store that address here but must not use it yet.
CSpecialListCtrl2::CSpecialListCtrl2() : m_columns(&m_layout, &m_highlights), m_rows(&m_layout, &m_columns) {}

CSpecialListCtrl2::~CSpecialListCtrl2() {
  // Destroying a parent window destroys its children too, so either bar may already be gone by
  // now.
  if (::IsWindow(m_wndHScroll.m_hWnd)) m_wndHScroll.DestroyWindow();
  if (::IsWindow(m_wndVScroll.m_hWnd)) m_wndVScroll.DestroyWindow();
  // Cells point at their column and their row, so the rows go before the columns. The highlight
  // set is emptied first, because it holds bare pointers to cells that are about to be deleted.
  m_highlights.clear();
  ClearRows();
  m_columns.columns.clear();
}

// The repaint methods and UpdateScrollBars test this first, since layout and selection can be
// changed while no window exists.
bool CSpecialListCtrl2::IsAlive() const { return m_hWnd != 0 && ::IsWindow(m_hWnd); }

// ---------------------------------------------------------------- containers

CSpecialList2_ColumnItemBase* CSpecialListCtrl2::GetColumn(int index) const {
  if (index < 0 || index >= GetColumnCount()) {
    CXStringT text;
    text.Format(u"GetColumn(col_no)超出范围，col_no = %d, col_count() = %d", index, GetColumnCount());
    SpecialList2RangeMessage(text);
    return nullptr;
  }
  return m_columns.columns[static_cast<size_t>(index)].get();
}

CSpecialList2_Row* CSpecialListCtrl2::GetRow(int index) const {
  // A failed lookup puts up a box, so code that merely probes an index tests IsValidRow first, as
  // the handlers below do before they read the rows directly.
  if (!IsValidRow(index)) {
    CXStringT text;
    text.Format(u"行号超过限制: RowNO = %d, RowsCount = %d", index, GetRowCount());
    SpecialList2RangeMessage(text);
    return nullptr;
  }
  return m_rows.rows[static_cast<size_t>(index)].get();
}

void CSpecialListCtrl2::ClearRows() {
  // A highlighted cell must not outlive its row in the set the timer walks.
  for (const auto& row : m_rows.rows) {
    for (const auto& cell : row->cells) m_highlights.erase(cell.get());
  }
  // nSelectedRow is left alone and may point past the rows until new ones are loaded;
  // GetSelectedRow and IsValidRow cover that gap.
  m_rows.rows.clear();
}

// ---------------------------------------------------------------- layout

bool CSpecialListCtrl2::HScrollShown() const {
  // nFitColumns counts the column cut by the right edge as fitting. With 5 columns and the last
  // one cut, 5 < 5 hides the bar; an nExtraScrollColumns of 1 makes it 5 < 6 and shows it.
  return m_bHScrollEnabled && m_layout.nFitColumns < GetColumnCount() + m_layout.nExtraScrollColumns;
}

// Compares with the total of the data set, not with the loaded rows: 20 per page of 45 shows the
// bar, 20 of 20 does not.
bool CSpecialListCtrl2::VScrollShown() const { return m_bVScrollEnabled && m_layout.nRowsPerPage < m_layout.nTotalRows; }

// The order matters: the column count reads rcHeader and the rows per page read rcCells, so the
// rectangles come first. The page count needs the rows per page, and the column positions and
// scroll bars need all of these.
void CSpecialListCtrl2::RecalcLayout(const CRect& client) {
  CSpecialList2_Layout& l = m_layout;
  const bool showH = HScrollShown();
  const bool showV = VScrollShown();
  // With origin 0, a 400 x 300 client, both bars shown and the default sizes, the cells end at x =
  // 385 and y = 280. The horizontal bar takes (0, 280, 385, 300) and the vertical one (385, 0,
  // 400, 280), which leaves the 15 x 20 corner to neither.
  const int right = showV ? client.right - m_nVScrollWidth : client.right;
  const int bottom = showH ? client.bottom - m_nHScrollHeight : client.bottom;
  l.rcHeader = CRect(l.nOriginX, l.nOriginY, right, l.nOriginY + l.nHeaderHeight);
  l.rcCells = CRect(l.nOriginX, l.nOriginY + l.nHeaderHeight, right, bottom);
  l.rcHScroll = showH ? CRect(l.nOriginX, bottom, right, client.bottom) : CRect();
  l.rcVScroll = showV ? CRect(client.right - m_nVScrollWidth, l.nOriginY, client.right, bottom) : CRect();
  l.rcBody = CRect(l.nOriginX, client.top, right, bottom);
  l.rcClient = client;

  // The columns that fit the header, plus the one it cuts.
  int fit = 1;
  int x = l.nOriginX;
  // With origin 0, a header 250 wide and columns of 100, x runs 100, 200, 300 and the loop stops
  // at fit = 3: two whole columns and the cut one. The count never drops below 1, even without
  // columns.
  while (fit < GetColumnCount()) {
    x += m_columns.columns[static_cast<size_t>(fit - 1)]->nWidth;
    if (x > l.rcHeader.Width()) break;
    ++fit;
  }
  l.nFitColumns = fit;

  // A row height of zero or less fits no rows rather than dividing by zero.
  l.nRowsPerPage = l.nRowHeight > 0 ? l.rcCells.Height() / l.nRowHeight : 0;
  int pages = 0;
  if (l.nRowsPerPage <= 0) {
    // No room for a row: still one page to stand on while there are rows.
    pages = l.nTotalRows > 0 ? 1 : 0;
  } else if (l.nTotalRows > l.nRowsPerPage) {
    // Rounds up so that a partly filled last page counts: 45 rows at 20 per page give 64 / 20 = 3
    // pages, and nLastPage is 2.
    pages = (l.nTotalRows + l.nRowsPerPage - 1) / l.nRowsPerPage;
  } else {
    pages = 1;
  }
  l.nLastPage = pages - 1;
  // A smaller data set pulls the page back, for example from 5 to a last page of 2, without
  // calling OnPageChanged. The outer max comes last because nLastPage is -1 when there are no
  // pages.
  l.nPage = std::max(std::min(l.nPage, l.nLastPage), 0);

  PositionColumns();
  UpdateScrollBars();
}

// Lays the frozen columns side by side, then the scrolled ones that follow the skipped columns.
// With 1 frozen, 2 scrolled out and 4 fitting, columns 0, 3, 4 and 5 get places, while 1 and 2 and
// those from 6 on do not.
void CSpecialListCtrl2::PositionColumns() {
  CSpecialList2_Layout& l = m_layout;
  int x = l.nOriginX;
  const int count = GetColumnCount();
  const int frozen = std::max(l.nFrozenColumns, 0);
  const int scrolledOut = std::max(l.nFirstScrolledColumn, 0);
  for (int i = 0; i < count; ++i) {
    CSpecialList2_ColumnItemBase& column = *m_columns.columns[static_cast<size_t>(i)];
    const bool frozenColumn = i < frozen;
    const bool visibleScrolled = i >= frozen + scrolledOut && i < l.nFitColumns + scrolledOut;
    if (frozenColumn || visibleScrolled) {
      column.nLeft = x;
      x += column.nWidth;
      column.nRight = x;
    } else {
      // Old edges must not survive here, or a column scrolled out would keep the place it had
      // before.
      column.nLeft = 0;
      column.nRight = 0;
    }
  }
}

// The window's own scroll data is the master copy: GetScrollLimit in the key and scroll handlers
// reads it, and the two child bars are given what it holds.
void CSpecialListCtrl2::UpdateScrollBars() {
  if (!IsAlive()) return;
  CSpecialList2_Layout& l = m_layout;

  SCROLLINFO h;
  h.fMask = SIF_ALL;
  h.nMin = 0;
  // A scroll range ends at nMax - nPage + 1. With 8 columns, 1 extra and 4 fitting, that is 9 - 4
  // + 1 = 6 as the highest first column.
  h.nMax = GetColumnCount() + l.nExtraScrollColumns;
  h.nPage = static_cast<UINT>(std::max(l.nFitColumns, 0));
  h.nPos = l.nFirstScrolledColumn;
  SetScrollInfo(SB_HORZ, &h, FALSE);
  if (::IsWindow(m_wndHScroll.m_hWnd)) {
    if (HScrollShown()) {
      SCROLLINFO back;
      back.fMask = SIF_ALL;
      // Read back rather than reused, so that the child bar gets the values as the window has
      // stored them after applying its limits.
      if (GetScrollInfo(SB_HORZ, &back, SIF_ALL)) m_wndHScroll.SetScrollInfo(&back, TRUE);
      m_wndHScroll.EnableScrollBar(ESB_ENABLE_BOTH);
      m_wndHScroll.EnableWindow(TRUE);
      m_wndHScroll.MoveWindow(&l.rcHScroll, FALSE);
      m_wndHScroll.ShowWindow(SW_SHOW);
    } else {
      m_wndHScroll.MoveWindow(0, 0, 0, 0, TRUE);
      m_wndHScroll.ShowWindow(SW_HIDE);
      m_wndHScroll.EnableScrollBar(ESB_DISABLE_BOTH);
    }
  }

  SCROLLINFO v;
  v.fMask = SIF_ALL;
  v.nMin = 0;
  v.nMax = l.nLastPage;
  // A page size of 1 lets the position reach nMax itself, so three pages have the positions 0, 1
  // and 2.
  v.nPage = 1;
  v.nPos = l.nPage;
  SetScrollInfo(SB_VERT, &v, FALSE);
  if (::IsWindow(m_wndVScroll.m_hWnd)) {
    if (VScrollShown()) {
      SCROLLINFO back;
      back.fMask = SIF_ALL;
      if (GetScrollInfo(SB_VERT, &back, SIF_ALL)) m_wndVScroll.SetScrollInfo(&back, TRUE);
      m_wndVScroll.EnableScrollBar(ESB_ENABLE_BOTH);
      m_wndVScroll.EnableWindow(TRUE);
      m_wndVScroll.ShowWindow(SW_SHOW);
      m_wndVScroll.MoveWindow(&l.rcVScroll, TRUE);
    } else {
      m_wndVScroll.MoveWindow(0, 0, 0, 0, TRUE);
      m_wndVScroll.ShowWindow(SW_HIDE);
      m_wndVScroll.EnableScrollBar(ESB_DISABLE_BOTH);
    }
  }
}

CRect CSpecialListCtrl2::HeaderItemRect(const CSpecialList2_ColumnItemBase& column) const {
  const CSpecialList2_Layout& l = m_layout;
  return CRect(l.nOriginX + column.nLeft, l.nOriginY, l.nOriginX + column.nLeft + column.nWidth,
               l.nOriginY + l.nHeaderHeight);
}

CRect CSpecialListCtrl2::CellRect(const CSpecialList2_RowItemBase& cell) const {
  const CSpecialList2_Layout& l = m_layout;
  const int left = l.nOriginX + cell.pColumn->nLeft;
  const int i = cell.pRow != nullptr ? cell.pRow->nIndex : 0;
  // With rcCells.top at 30 and a row height of 20, the row with index 2 covers y from 70 up to,
  // but not including, 90. A cell without a row is placed as if in row 0.
  return CRect(left, l.rcCells.top + i * l.nRowHeight, left + cell.pColumn->nWidth,
               l.rcCells.top + (i + 1) * l.nRowHeight);
}

int CSpecialListCtrl2::HitTestHeader(CPoint point) const {
  // Testing the header first limits a column that runs past the right edge to its part inside the
  // header.
  if (!m_layout.rcHeader.PtInRect(point)) return -1;
  for (const auto& column : m_columns.columns) {
    if (column->IsShown() && HeaderItemRect(*column).PtInRect(point)) return column->nIndex;
  }
  return -1;
}

int CSpecialListCtrl2::RowAt(CPoint point) const {
  const CSpecialList2_Layout& l = m_layout;
  // Division truncates towards zero, so without the first test a point 5 pixels above the cells
  // would give -5 / 20 = 0 and hit row 0. The x position is not looked at.
  if (point.y < l.rcCells.top || l.nRowHeight <= 0) return -1;
  const int row = (point.y - l.rcCells.top) / l.nRowHeight;
  return row < GetRowCount() ? row : -1;
}

// ---------------------------------------------------------------- drawing

COLORREF CSpecialListCtrl2::GetHeaderBkColor(CSpecialList2_ColumnItemBase* /*column*/) { return m_layout.crBackground; }
COLORREF CSpecialListCtrl2::GetHeaderTextColor(CSpecialList2_ColumnItemBase* /*column*/) { return 0xFFFFFF; }
COLORREF CSpecialListCtrl2::GetCellTextColor(CSpecialList2_RowItemBase* /*cell*/) { return 0xFFFFFF; }

// States 0 to 2 are the steps of a flash, through which OnTimer moves a cell; any other state
// shows the plain background.
COLORREF CSpecialListCtrl2::GetCellBkColor(CSpecialList2_RowItemBase* cell) {
  switch (cell->nFlashState) {
    case 0: return 0x50281E;
    case 1: return 0x3C2818;
    case 2: return 0x2F1A12;
    default: return m_layout.crBackground;
  }
}

void CSpecialListCtrl2::DrawHeaderItem(CDC* dc, CSpecialList2_ColumnItemBase* column, int mark) {
  if (dc == nullptr || column == nullptr || !column->IsShown()) return;
  CRect item = HeaderItemRect(*column);
  if (!TopRightInside(item, m_layout.rcHeader)) return;
  dc->FillSolidRect(&item, GetHeaderBkColor(column));
  dc->SelectObject(column->pHeaderFont);
  dc->SetTextColor(GetHeaderTextColor(column));
  dc->DrawText(column->strTitle, &item, column->uHeaderFormat);
  if (mark != 0) {
    CRect extent = item;
    // DT_CALCRECT measures without drawing and changes the rectangle it is given, hence the copy.
    // The arrow starts 5 pixels after the text: an item at x = 100 with a text 40 wide puts it at
    // 145.
    dc->DrawText(column->strTitle, &extent, column->uHeaderFormat | DT_CALCRECT);
    // The mark argument only decides whether an arrow is drawn; its shape comes from nSortState,
    // which therefore has to be stored before the item is repainted.
    const int kind = m_layout.nSortState == 1 ? 4 : m_layout.nSortState == 2 ? 3 : 0;
    FillArrowShape(dc, kind, item.left + 5 + extent.Width(), item.top + 10);
  }
}

void CSpecialListCtrl2::DrawHeader(CDC* dc) {
  dc->SetBkMode(TRANSPARENT);
  for (const auto& column : m_columns.columns) {
    DrawHeaderItem(dc, column.get(), column->nIndex == m_layout.nSortColumn ? m_layout.nSortState : 0);
  }
}

void CSpecialListCtrl2::DrawCell(CDC* dc, CSpecialList2_RowItemBase* cell) {
  if (dc == nullptr || cell == nullptr || cell->pColumn == nullptr || !cell->pColumn->IsShown()) return;
  CRect rect = CellRect(*cell);
  if (!TopRightInside(rect, m_layout.rcCells)) return;
  // The last pixel line of the cell stays free for the line DrawRow puts there. For a cell from y
  // = 30 to 50 the fill covers 31 to 48 and the line lies at 49.
  const CRect fill(rect.left, rect.top + 1, rect.right - 2, rect.bottom - 1);
  dc->FillSolidRect(&fill, GetCellBkColor(cell));
  dc->SetTextColor(GetCellTextColor(cell));
  dc->SelectObject(cell->pColumn->pCellFont);
  dc->SetBkMode(TRANSPARENT);
  dc->DrawText(cell->strText, &rect, cell->pColumn->uCellFormat);
}

void CSpecialListCtrl2::DrawRow(CDC* dc, CSpecialList2_Row* row) {
  if (dc == nullptr || row == nullptr) return;
  const CSpecialList2_Layout& l = m_layout;
  // Here the selection shows in the colour of the row's bottom line alone, so selecting or
  // deselecting a row means redrawing it.
  CPen pen(PS_SOLID, 1, row->nIndex == l.nSelectedRow ? l.crSelectedLine : l.crBackground);
  CPen* old = dc->SelectObject(&pen);
  const int y = l.rcCells.top + row->nIndex * l.nRowHeight + l.nRowHeight - 1;
  dc->MoveTo(l.rcCells.left, y);
  dc->LineTo(l.rcCells.right, y);
  // The old pen goes back before the local one is destroyed, since a GDI object must not be
  // deleted while it is selected into a device context.
  dc->SelectObject(old);
  dc->SetBkMode(TRANSPARENT);
  for (const auto& cell : row->cells) DrawCell(dc, cell.get());
}

void CSpecialListCtrl2::DrawRows(CDC* dc) {
  // Rows loaded beyond the page height are not drawn.
  const int count = std::min(GetRowCount(), m_layout.nRowsPerPage);
  for (int i = 0; i < count; ++i) DrawRow(dc, m_rows.rows[static_cast<size_t>(i)].get());
}

void CSpecialListCtrl2::OnDraw(CDC* dc) {
  // The fill comes first because header items and cells leave gaps between them and skip columns
  // that reach the right edge.
  dc->FillSolidRect(&m_layout.rcBody, m_layout.crBackground);
  DrawHeader(dc);
  DrawRows(dc);
}

// This and the other repaint methods draw at once through a client DC and a buffer of just their
// own area, without waiting for a paint message.
void CSpecialListCtrl2::RepaintHeader() {
  if (!IsAlive()) return;
  CClientDC client(this);
  CXTPBufferDC buffer(client.GetSafeHdc(), m_layout.rcHeader);
  DrawHeader(&buffer);
}

void CSpecialListCtrl2::RepaintRows() {
  if (!IsAlive()) return;
  CClientDC client(this);
  CXTPBufferDC buffer(client.GetSafeHdc(), m_layout.rcCells);
  DrawRows(&buffer);
}

void CSpecialListCtrl2::RepaintRow(int index) {
  // A selection in a page without that row has nothing to paint.
  if (!IsAlive() || !IsValidRow(index)) return;
  const CSpecialList2_Layout& l = m_layout;
  const int top = l.rcCells.top + index * l.nRowHeight;
  CClientDC client(this);
  CXTPBufferDC buffer(client.GetSafeHdc(), CRect(l.rcCells.left, top, l.rcCells.right, top + l.nRowHeight));
  DrawRow(&buffer, m_rows.rows[static_cast<size_t>(index)].get());
}

void CSpecialListCtrl2::RepaintHeaderItem(CSpecialList2_ColumnItemBase* column, int mark) {
  if (!IsAlive() || column == nullptr) return;
  CClientDC client(this);
  CXTPBufferDC buffer(client.GetSafeHdc(), HeaderItemRect(*column));
  buffer.SetBkMode(TRANSPARENT);
  DrawHeaderItem(&buffer, column, mark);
}

// ---------------------------------------------------------------- selection and sorting

void CSpecialListCtrl2::ClearSelection() {
  const int s = m_layout.nSelectedRow;
  if (s >= 0 && s < m_layout.nRowsPerPage && s < GetRowCount()) {
    // Cleared before the repaint, as DrawRow compares the row with nSelectedRow to choose the line
    // colour. An index outside the page or the loaded rows is left as it is.
    m_layout.nSelectedRow = -1;
    RepaintRow(s);
  }
}

void CSpecialListCtrl2::SetSelectedRow(int index) {
  if (GetColumnCount() == 0) return;
  // With 25 rows loaded and 20 per page, index 30 becomes 24 and then 19. The lower bound is
  // applied last, so a grid without rows ends at 0, which is not a valid row; callers check before
  // they use it.
  index = std::min(index, GetRowCount() - 1);
  index = std::min(index, m_layout.nRowsPerPage - 1);
  index = std::max(index, 0);
  if (index == m_layout.nSelectedRow) return;
  ClearSelection();
  m_layout.nSelectedRow = index;
  RepaintRow(index);
}

void CSpecialListCtrl2::ResetSortColumn() {
  if (m_layout.nSortColumn < 0 || m_layout.nSortColumn >= GetColumnCount()) return;
  CSpecialList2_ColumnItemBase* column = m_columns.columns[static_cast<size_t>(m_layout.nSortColumn)].get();
  // The column was looked up above because its index is lost here. Both fields change before the
  // repaint so that the header item is drawn without its mark.
  m_layout.nSortColumn = -1;
  m_layout.nSortState = 0;
  RepaintHeaderItem(column, 0);
}

void CSpecialListCtrl2::ClickHeader(int index) {
  if (index < 0 || index >= GetColumnCount()) return;
  if (index == m_layout.nSortColumn) {
    // Three clicks on column 3 give column and state (3, 1), (3, 2) and (-1, 0). A click on
    // another column first takes the mark off the old one, then starts at state 1.
    if (++m_layout.nSortState > 2) {
      ResetSortColumn();
      return;
    }
  } else {
    ResetSortColumn();
    m_layout.nSortState = 1;
    m_layout.nSortColumn = index;
  }
  RepaintHeaderItem(m_columns.columns[static_cast<size_t>(index)].get(), m_layout.nSortState);
}

// ---------------------------------------------------------------- hooks

void CSpecialListCtrl2::OnRowClicked(int /*index*/, CSpecialList2_Row* /*row*/, bool /*activated*/) {}
void CSpecialListCtrl2::OnHeaderClicked(int /*column*/, CSpecialList2_ColumnItemBase* /*item*/, int /*sortState*/) {}
void CSpecialListCtrl2::OnPageChanged(int /*page*/) {}
void CSpecialListCtrl2::OnRowsPerPageChanged(int /*page*/, int /*oldRowsPerPage*/, int /*newRowsPerPage*/) {}

// ---------------------------------------------------------------- messages

int CSpecialListCtrl2::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  // The bars start with empty rectangles; UpdateScrollBars gives them their places once a layout
  // has run.
  m_wndHScroll.Create(SBS_HORZ, CRect(), this, kHScrollId);
  m_wndVScroll.Create(SBS_VERT, CRect(), this, kVScrollId);
  SetTimer(kHighlightTimer, 500);
  return 0;
}

void CSpecialListCtrl2::OnPaint() {
  CPaintDC dc(this);
  CXTPBufferDC buffer(dc.GetSafeHdc(), m_layout.rcBody);
  OnDraw(&buffer);
}

void CSpecialListCtrl2::OnSize(UINT type, int cx, int cy) {
  // Read before RecalcLayout overwrites it. The hook is called on every size message, even when
  // both counts are equal, so an override has to compare them itself.
  const int oldRowsPerPage = m_layout.nRowsPerPage;
  CStockWndBase::OnSize(type, cx, cy);
  RecalcLayout(CRect(0, 0, cx, cy));
  OnRowsPerPageChanged(m_layout.nPage, oldRowsPerPage, m_layout.nRowsPerPage);
}

void CSpecialListCtrl2::OnTimer(UINT_PTR id) {
  if (IsAlive() && !m_highlights.empty()) {
    CClientDC dc(this);
    for (auto it = m_highlights.begin(); it != m_highlights.end();) {
      CSpecialList2_RowItemBase* cell = *it;
      // Drawn before the state moves on, so a cell shows states 0, 1 and 2 on three ticks, and on
      // the fourth it is drawn with state 3 in the plain background and leaves the set. Cells in
      // hidden columns draw nothing but still advance.
      DrawCell(&dc, cell);
      if (cell->nFlashState >= 3) {
        it = m_highlights.erase(it);
      } else {
        ++cell->nFlashState;
        ++it;
      }
    }
  }
  CStockWndBase::OnTimer(id);
}

void CSpecialListCtrl2::ChangePage(int page) {
  // Without rows or room for one there is no last page (-1): stay on page 0.
  page = std::max(page, 0);
  if (page == m_layout.nPage) return;
  m_layout.nPage = page;
  if (page != GetScrollPos(SB_VERT)) {
    SetScrollPos(SB_VERT, page, FALSE);
    if (::IsWindow(m_wndVScroll.m_hWnd)) m_wndVScroll.SetScrollPos(page, TRUE);
  }
  // Nothing is repainted here: the rows still belong to the old page until the owner replaces
  // them. nPage is already the new page when the hook runs.
  OnPageChanged(m_layout.nPage);
}

void CSpecialListCtrl2::ChangeFirstScrolledColumn(int first) {
  if (first == m_layout.nFirstScrolledColumn) return;
  m_layout.nFirstScrolledColumn = first;
  SetScrollPos(SB_HORZ, first, FALSE);
  if (::IsWindow(m_wndHScroll.m_hWnd)) m_wndHScroll.SetScrollPos(first, TRUE);
  // The positions must be renewed before the two repaints, which read them. Unlike a page change
  // this needs no new rows, so the grid repaints itself.
  PositionColumns();
  RepaintHeader();
  RepaintRows();
}

void CSpecialListCtrl2::OnVScroll(UINT code, UINT pos, CScrollBar* /*bar*/) {
  const int limit = GetScrollLimit(SB_VERT);
  int page = m_layout.nPage;
  switch (code) {
    // A line step and a page step both move one whole page. Codes not listed leave the page as it
    // is, and ChangePage then returns early.
    case SB_LINEUP:
    case SB_PAGEUP: page = std::max(page - 1, 0); break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN: page = std::min(page + 1, limit); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: page = static_cast<int>(pos); break;
    case SB_TOP: page = 0; break;
    case SB_BOTTOM: page = limit; break;
    default: break;
  }
  ChangePage(page);
}

void CSpecialListCtrl2::OnHScroll(UINT code, UINT pos, CScrollBar* /*bar*/) {
  const int limit = GetScrollLimit(SB_HORZ);
  int first = m_layout.nFirstScrolledColumn;
  switch (code) {
    case SB_LINELEFT: first = std::max(first - 1, 0); break;
    case SB_LINERIGHT: first = std::min(first + 1, limit); break;
    case SB_PAGELEFT: first = std::max(first - m_layout.nFitColumns, 0); break;
    // Moves on by as many columns as fit, but not past the limit: from 2 with 4 fitting and a
    // limit of 5 it goes to 5, not 6.
    case SB_PAGERIGHT: first = std::min(first + m_layout.nFitColumns, limit); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: first = static_cast<int>(pos); break;
    case SB_LEFT: first = 0; break;
    case SB_RIGHT: first = limit; break;
    default: break;
  }
  ChangeFirstScrolledColumn(first);
}

BOOL CSpecialListCtrl2::OnMouseWheel(UINT flags, short delta, CPoint point) {
  // The turn's sign gives the direction; parts of a notch add up until they make one.
  if ((delta > 0) != (m_wheelRest > 0)) m_wheelRest = 0;
  m_wheelRest += delta;
  // Three turns of 40 make one notch of 120 and move one page up. The rest is dropped rather than
  // carried over, so a single turn of 240 also moves one page.
  if (m_wheelRest >= WHEEL_DELTA) {
    m_wheelRest = 0;
    OnVScroll(SB_PAGEUP, 0, nullptr);
  } else if (m_wheelRest <= -WHEEL_DELTA) {
    m_wheelRest = 0;
    OnVScroll(SB_PAGEDOWN, 0, nullptr);
  }
  return CStockWndBase::OnMouseWheel(flags, delta, point);
}

void CSpecialListCtrl2::OnLButtonDown(UINT flags, CPoint point) {
  CStockWndBase::OnLButtonDown(flags, point);
  SetFocus();
  if (RowAt(point) >= 0) {
    // SetSelectedRow may clamp the index to the page, so the row reported is the one selected, not
    // the one hit. A click on the row already selected is reported again.
    SetSelectedRow(RowAt(point));
    if (IsValidRow(m_layout.nSelectedRow)) {
      OnRowClicked(m_layout.nSelectedRow, m_rows.rows[static_cast<size_t>(m_layout.nSelectedRow)].get(), false);
    }
    return;
  }
  const int column = HitTestHeader(point);
  if (column < 0) return;
  ClickHeader(column);
  // The third click on a column has removed the mark by now, and the hook gets -1, null and state
  // 0.
  if (m_layout.nSortColumn >= 0) {
    OnHeaderClicked(m_layout.nSortColumn, m_columns.columns[static_cast<size_t>(m_layout.nSortColumn)].get(),
                    m_layout.nSortState);
  } else {
    OnHeaderClicked(-1, nullptr, m_layout.nSortState);
  }
}

void CSpecialListCtrl2::OnLButtonDblClk(UINT flags, CPoint point) {
  CStockWndBase::OnLButtonDblClk(flags, point);
  // Reports the row selected by the first click of the pair, this time as activated.
  if (RowAt(point) >= 0 && IsValidRow(m_layout.nSelectedRow)) {
    OnRowClicked(m_layout.nSelectedRow, m_rows.rows[static_cast<size_t>(m_layout.nSelectedRow)].get(), true);
  }
}

void CSpecialListCtrl2::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) {
  const auto reportSelection = [this] {
    // GetSelectedRow gives -1 for an index without a loaded row, which keeps the lambda from
    // reading past the rows.
    const int selected = GetSelectedRow();
    if (selected >= 0) OnRowClicked(selected, m_rows.rows[static_cast<size_t>(selected)].get(), false);
  };
  switch (nChar) {
    case VK_RETURN: {
      const int selected = GetSelectedRow();
      if (selected >= 0) OnRowClicked(selected, m_rows.rows[static_cast<size_t>(selected)].get(), true);
      return;
    }
    case VK_PRIOR: ChangePage(std::max(m_layout.nPage - 1, 0)); return;
    case VK_NEXT: ChangePage(std::min(m_layout.nPage + 1, GetScrollLimit(SB_VERT))); return;
    case VK_HOME: ChangeFirstScrolledColumn(0); return;
    case VK_END: ChangeFirstScrolledColumn(GetScrollLimit(SB_HORZ)); return;
    case VK_LEFT: ChangeFirstScrolledColumn(std::max(m_layout.nFirstScrolledColumn - 1, 0)); return;
    case VK_RIGHT:
      ChangeFirstScrolledColumn(std::min(m_layout.nFirstScrolledColumn + 1, GetScrollLimit(SB_HORZ)));
      return;
    case VK_UP: {
      int s = m_layout.nSelectedRow;
      // Wraps from the first row, or from no selection, to the last: with 20 per page and 7 rows,
      // s becomes 20, and SetSelectedRow(19) clamps to 6. With no room for a row, s - 1 is -1 and
      // the selection stays.
      if (s <= 0) s = m_layout.nRowsPerPage;
      if (s - 1 >= 0) SetSelectedRow(s - 1);
      reportSelection();
      return;
    }
    case VK_DOWN: {
      const int s = m_layout.nSelectedRow;
      // Starts at row 0 without a selection and wraps to it from the last loaded row or the last
      // that fits; the arrow keys stay on the page.
      if (s < 0 || s == GetRowCount() - 1 || s >= m_layout.nRowsPerPage - 1) {
        SetSelectedRow(0);
      } else {
        SetSelectedRow(s + 1);
      }
      reportSelection();
      return;
    }
    default: CStockWndBase::OnKeyDown(nChar, repeatCount, flags); return;
  }
}
