/*
 * Draws a list flowed through blocks and turns mouse and scroll input into row actions. OnPaint
 * sets up a buffer, then OnDraw works in a fixed order: RecalcLayout fills the rectangles, block
 * count and rows per block, UpdateScrollBar uses them, and title, header and rows are drawn from
 * them. Those layout fields stay behind as shared state: hit testing, scrolling and the immediate
 * repaints in PaintRowsNow and PaintRowNow use them without computing them again. Together with
 * m_nTopRow they map a row index to a cell and back, so a change to one direction needs the same
 * change in the other.
 */
#include "app/widgets/BlockListCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "guicommon/dialogkit/GdiPath.h"

IMPLEMENT_DYNAMIC(CSpecialListCtrl, CStockWndBase)

namespace {
constexpr int kDefaultHeight = 20;
constexpr COLORREF kTitleTop = 0x2C2C2C;
constexpr COLORREF kTitleBottom = 0x141414;
// ARGB keeps red above blue, while the COLORREF values above keep blue above red, so the two kinds
// cannot be swapped without converting.
constexpr Gdiplus::ARGB kBlockSeparator = 0xFFFF0000;
}  // namespace

// ---------------------------------------------------------------- companions

void CSpecialListRowBase::OnClick(CSpecialListDataContainerBase*) {}
void CSpecialListRowBase::OnDoubleClick(CSpecialListDataContainerBase*) {}

int CSpecialListDataContainerBase::GetTitleHeight() { return kDefaultHeight; }
int CSpecialListDataContainerBase::GetHeaderHeight() { return kDefaultHeight; }
int CSpecialListDataContainerBase::GetRowHeight() { return kDefaultHeight; }
void CSpecialListDataContainerBase::AddRow(std::unique_ptr<CSpecialListRowBase>) {}
void CSpecialListDataContainerBase::SetEntry(int, const void*) {}

void CSpecialListColumnBase::OnHeaderClick(const CRect&, CPoint, CSpecialListDataContainerBase*, CSpecialListCtrl*) {}

// ---------------------------------------------------------------- CSpecialListCtrl

CSpecialListCtrl::CSpecialListCtrl() : m_fontTitle(u"宋体", 12, 6, false) {}

// The owner is compared first because the container may have been attached to another list since,
// and that list's pointer must stay.
CSpecialListCtrl::~CSpecialListCtrl() {
  // A container the owner keeps must not point at a list that is gone.
  if (m_spContainer && m_spContainer->m_pOwner == this) m_spContainer->m_pOwner = nullptr;
}

BOOL CSpecialListCtrl::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, StockWndClass(), u"", WS_CHILD, rect, parent, id);
}

void CSpecialListCtrl::SetTitleText(const CXStringT& text) {
  // Makes a new string instead of changing the shared one, so whoever still holds the earlier
  // pointer keeps the earlier text.
  m_spTitle = std::make_shared<CXStringT>(text);
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) InvalidateRect(&m_rcTitle, FALSE);
}

// Sets the pointers only: top row, selection and layout stay as they were and nothing is
// repainted, so an owner showing a different set of rows has to see to those itself.
void CSpecialListCtrl::SetDataContainer(const std::shared_ptr<CSpecialListDataContainerBase>& container) {
  if (container) container->m_pOwner = this;
  m_spContainer = container;
}

void CSpecialListCtrl::SetColumnObject(const std::shared_ptr<CSpecialListColumnBase>& column) { m_spColumn = column; }

void CSpecialListCtrl::SetListFont(const char16_t* face, int width, int height, bool bold) {
  LOGFONTW& font = m_fontTitle.m_LogFont;
  // Clearing the whole array first means the copy, which stops one short of its size, is always
  // followed by a terminator. A null face leaves the name empty.
  std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
  if (face != nullptr) {
    std::char_traits<char16_t>::copy(font.lfFaceName, face,
                                     std::min(std::char_traits<char16_t>::length(face), std::size(font.lfFaceName) - 1));
  }
  font.lfWidth = width;
  font.lfHeight = height;
  font.lfWeight = bold ? 700 : 400;
  // The old font handle has to go before the same object can take a new one.
  m_fontTitle.DeleteObject();
  m_fontTitle.CreateFontIndirect(&font);
}

CSpecialListRowBase* CSpecialListCtrl::GetRowAt(int index) const {
  if (!m_spContainer || index < 0 || index >= m_spContainer->GetRowCount()) return nullptr;
  return m_spContainer->GetRow(index);
}

int CSpecialListCtrl::RowHeight() const { return m_spContainer ? m_spContainer->GetRowHeight() : kDefaultHeight; }

// Relies on the capacity of the last layout; before the first one that is 0, so a single row
// already counts as overflow. With m_bNeverShowScrollBar set the answer is false even when rows do
// not fit, which also makes the scroll limit 0.
bool CSpecialListCtrl::RowsOverflow() const {
  return !m_bNeverShowScrollBar && m_spContainer && m_spContainer->GetRowCount() > GetCapacity();
}

// With 50 rows and a capacity of 20 the limit is 31: rows 31 to 49 fill 19 positions and one stays
// empty.
int CSpecialListCtrl::GetScrollLimitRow() const {
  return RowsOverflow() ? m_spContainer->GetRowCount() - GetCapacity() + 1 : 0;
}

// ---------------------------------------------------------------- layout and geometry

void CSpecialListCtrl::RecalcLayout(const CRect& client) {
  const CRect& c = client;
  const int titleHeight = m_spContainer ? m_spContainer->GetTitleHeight() : kDefaultHeight;
  const int headerHeight = m_spContainer ? m_spContainer->GetHeaderHeight() : kDefaultHeight;
  const int rowHeight = RowHeight();
  const int rowCount = m_spContainer ? m_spContainer->GetRowCount() : 0;

  m_rcTitle.SetRectEmpty();
  if (m_spTitle) {
    m_rcTitle = c;
    m_rcTitle.bottom = titleHeight;
  }
  m_rcHeader = m_rcTitle.IsRectEmpty() ? c : m_rcTitle;
  // The header starts with no height directly under the title, or at 0 without one, and grows only
  // when both a container and a column object exist. Rows are placed from its bottom, so a list
  // without a header closes the gap.
  m_rcHeader.top = m_rcHeader.bottom = m_rcTitle.IsRectEmpty() ? 0 : m_rcTitle.bottom;
  if (m_spContainer && m_spColumn) m_rcHeader.bottom = m_rcHeader.top + headerHeight;

  m_rcRows.SetRectEmpty();
  if (m_spContainer) {
    m_rcRows = c;
    // With a title and a header of 20 each, the header runs from 20 to 40 and the rows start at
    // 42.
    m_rcRows.top = m_rcHeader.bottom + 2;
    // Room for the bar by the previous layout's capacity.
    if (!m_bNeverShowScrollBar && rowCount > GetCapacity()) m_rcRows.right -= m_nScrollBarWidth;
  }

  // Blocks are counted as if the bar were there, so their number does not change when it appears
  // or goes. A width of 445 with a bar of 12 and a minimum of 220 gives 433 / 220 = 1 block either
  // way.
  m_nTotalWidth = c.right - m_nScrollBarWidth - c.left;
  // A zero or negative minimum width, or no width at all, still gives one block.
  m_nBlockCount = m_nMinBlockWidth > 0 ? std::max(1, m_nTotalWidth / m_nMinBlockWidth) : 1;
  m_nRowsPerBlock = rowHeight > 0 ? std::max(0, m_rcRows.Height() / rowHeight) : 0;
  // The new capacity is known only now. If the rows fit, the blocks get the bar's width back: a
  // client of 500 then gives two blocks 500 / 2 - 2 = 248 wide, against 242 with the bar.
  if (m_bNeverShowScrollBar || !m_spContainer || rowCount <= GetCapacity()) m_nTotalWidth += m_nScrollBarWidth;
  m_nItemWidth = m_nTotalWidth / m_nBlockCount - 2;

  m_rcContent = m_rcRows;
  m_rcContent.top = m_rcTitle.top;
}

// With an item width of 248, block 0 spans 3 to 250 and block 1 spans 251 to 498. The right edge
// is cut at m_rcRows.right so that the last block does not run under the scroll bar.
CRect CSpecialListCtrl::GetItemRect(int block, int rowInBlock, int rowHeight) const {
  const int w = m_nItemWidth;
  const int top = m_rcRows.top + rowInBlock * rowHeight + 2;
  return CRect(block * w + 3, top, std::min<int>(m_rcRows.right, block * w + w + 2), top + rowHeight);
}

CRect CSpecialListCtrl::GetHeaderRect(int block) const {
  CRect rect = m_rcHeader;
  rect.left = block * m_nItemWidth + 2;
  rect.right = block * m_nItemWidth + 2 + m_nItemWidth;
  return rect;
}

CPoint CSpecialListCtrl::HitTestCell(CPoint point, int rowHeight) const {
  const CPoint none(-1, -1);
  // PtInRect also guarantees that the differences divided below are not negative, so a point left
  // of or above the rows cannot round to cell 0.
  if (!m_rcRows.PtInRect(point) || m_nBlockCount <= 0 || rowHeight <= 0) return none;
  const int pitch = m_nTotalWidth / m_nBlockCount;
  if (pitch <= 0) return none;
  const int block = (point.x - m_rcRows.left) / pitch;
  const int row = (point.y - m_rcRows.top) / rowHeight;
  // A partly shown row below a block's last whole row belongs to no row (not to the next block).
  if (row >= m_nRowsPerBlock) return none;
  return CPoint(block, row);
}

// Gives the last index that has both a position and a row, or -1 when there is none. With top row
// 40, capacity 20 and 50 rows it is 49, not 59.
int CSpecialListCtrl::GetLastVisibleRow() const {
  if (!m_spContainer) return -1;
  const int count = m_spContainer->GetRowCount();
  const int last = m_nTopRow + GetCapacity() - 1;
  if (last < 0) return -1;
  if (last < count) return last;
  return count > 0 ? count - 1 : -1;
}

// Counts from the top row: with 5 rows per block and top row 10, row 17 is 7 positions on, which
// is block 1, position 2. The first check also keeps the division from meeting a zero.
CPoint CSpecialListCtrl::RowToCell(int row) const {
  if (m_nRowsPerBlock <= 0 || row < m_nTopRow || row > GetLastVisibleRow()) return CPoint(-1, -1);
  return CPoint((row - m_nTopRow) / m_nRowsPerBlock, (row - m_nTopRow) % m_nRowsPerBlock);
}

bool CSpecialListCtrl::IsRowVisible(int row) const {
  return m_spContainer && row >= m_nTopRow && row <= GetLastVisibleRow() && row < m_spContainer->GetRowCount();
}

// ---------------------------------------------------------------- painting

void CSpecialListCtrl::OnPaint() {
  // Built before the container check, because its construction validates the update region;
  // returning without it would make Windows send WM_PAINT again and again.
  CPaintDC dc(this);
  if (!m_spContainer) return;
  CRect client;
  GetClientRect(&client);
  // The bar paints itself.
  if (RowsOverflow()) dc.ExcludeClipRect(client.right - m_nScrollBarWidth + 1, m_rcRows.top, client.right + 1, client.bottom);
  CXTPBufferDC buffer(dc);
  if (buffer.GetSafeHdc() == nullptr) return;  // nothing to paint
  if (m_crBackground != 0) buffer.FillSolidRect(&m_rcContent, m_crBackground);
  OnDraw(&buffer);
}

// Layout must come first, since the bar and the three drawing steps read its results. While
// drawing is suspended the layout is not refreshed here either.
void CSpecialListCtrl::OnDraw(CDC* dc) {
  if (m_bSuspendDraw || dc == nullptr) return;
  CRect client;
  GetClientRect(&client);
  RecalcLayout(client);
  UpdateScrollBar();
  OnDrawTitleBar(dc, m_rcTitle);
  DrawHeader(dc);
  DrawRows(dc);
}

void CSpecialListCtrl::OnDrawTitleBar(CDC* dc, const CRect& rect) {
  if (!m_spTitle || dc == nullptr) return;
  {
    // The inner scope puts the previous pen back before the caption is drawn. The line lies at
    // rect.bottom, just below the title's own area.
    CXTPPenDC pen(dc->GetSafeHdc(), UITEMPLATE_PAGE_SPLITTER_COLOR);
    dc->MoveTo(rect.left, rect.bottom);
    dc->LineTo(rect.right, rect.bottom);
  }
  DrawGradientCaption(dc, rect, *m_spTitle, kTitleTop, kTitleBottom, m_crTitleText, &m_fontTitle, false);
}

void CSpecialListCtrl::DrawHeader(CDC* dc) {
  if (!m_spColumn || !m_spContainer) return;
  for (int block = 0; block < m_nBlockCount; ++block) {
    m_spColumn->OnDrawHeader(dc, m_spContainer.get(), GetHeaderRect(block));
  }
}

void CSpecialListCtrl::DrawRows(CDC* dc) {
  if (!m_spContainer) return;
  // Rows may change the container while they draw; keep it alive meanwhile.
  const std::shared_ptr<CSpecialListDataContainerBase> container = m_spContainer;
  const int rowHeight = container->GetRowHeight();
  for (int block = 0; block < m_nBlockCount; ++block) {
    for (int r = 0; r < m_nRowsPerBlock; ++r) {
      // Inverse of RowToCell: block 1, position 2 with 5 rows per block and top row 10 gives row
      // 17.
      const int index = r + block * m_nRowsPerBlock + m_nTopRow;
      // The count is asked for again on each pass because drawing a row may change it. The break
      // ends only this block, so separators of later, empty blocks are still drawn.
      if (index < 0 || index >= container->GetRowCount()) break;
      if (CSpecialListRowBase* row = container->GetRow(index)) {
        row->OnDrawRow(dc, container.get(), index, GetItemRect(block, r, rowHeight), index == m_nTopRow,
                       index == m_nSelectedRow);
      }
    }
    if (block >= 1 && m_bBlockSeparators) {
      const auto x = static_cast<float>(block * m_nItemWidth + 2);
      DrawSmoothLine(dc, kBlockSeparator, 1.0f, x, static_cast<float>(m_rcRows.top), x,
                     static_cast<float>(m_rcRows.bottom));
    }
  }
}

// Keeps the list window's own SB_VERT values up to date, which OnVScroll reads back for thumb
// moves. Redraw is off meanwhile so that no standard bar is painted. With `position` set, only
// si.nPos is used.
void CSpecialListCtrl::SetOwnScrollInfo(const SCROLLINFO& si, bool position) {
  SendMessage(WM_SETREDRAW, FALSE);
  if (position) {
    SetScrollPos(SB_VERT, si.nPos, FALSE);
  } else {
    SetScrollInfo(SB_VERT, &si, FALSE);
  }
  SendMessage(WM_SETREDRAW, TRUE);
}

void CSpecialListCtrl::UpdateScrollBar() {
  if (m_hWnd == 0 || m_wndScrollBar.m_hWnd == 0) return;
  CRect client;
  GetClientRect(&client);
  if (RowsOverflow()) {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // Windows lets a thumb reach nMax - nPage + 1. Using the row count itself, not count - 1,
    // makes that equal GetScrollLimitRow: 50 - 20 + 1 = 31.
    si.nMax = m_spContainer->GetRowCount();
    si.nPage = static_cast<UINT>(GetCapacity());
    si.nPos = m_nTopRow;
    SetOwnScrollInfo(si, false);
    m_wndScrollBar.MoveWindow(client.right - m_nScrollBarWidth + 1, m_rcRows.top, m_nScrollBarWidth,
                              client.bottom - m_rcRows.top, FALSE);
    m_wndScrollBar.SetScrollInfo(&si, FALSE);
    m_wndScrollBar.ShowScrollBar(SB_CTL, TRUE);
    m_wndScrollBar.EnableScrollBar(ESB_ENABLE_BOTH);
    m_wndScrollBar.EnableWindow(TRUE);
    m_wndScrollBar.ShowWindow(SW_SHOW);
    m_wndScrollBar.SetScrollPos(m_nTopRow, TRUE);
  } else {
    m_wndScrollBar.MoveWindow(CRect(0, 0, 0, 0), TRUE);
    m_wndScrollBar.ShowScrollBar(SB_CTL, FALSE);
    m_wndScrollBar.EnableScrollBar(ESB_DISABLE_BOTH);
  }
}

// Paints at once instead of waiting for WM_PAINT, so rows keep up while the thumb is dragged. The
// buffer covers only m_rcRows, so title and header are untouched.
void CSpecialListCtrl::PaintRowsNow() {
  if (m_hWnd == 0 || !m_spContainer) return;
  CClientDC dc(this);
  CXTPBufferDC buffer(dc.GetSafeHdc(), m_rcRows);
  if (buffer.GetSafeHdc() == nullptr) return;
  if (m_crBackground != 0) buffer.FillSolidRect(&m_rcContent, m_crBackground);
  DrawRows(&buffer);
}

void CSpecialListCtrl::PaintRowNow(int row, bool selected) {
  if (m_hWnd == 0 || !m_spContainer) return;
  const CPoint cell = RowToCell(row);
  // RowToCell gives -1 for a row scrolled out of view, which then has nothing to repaint.
  if (cell.x < 0) return;
  CSpecialListRowBase* object = m_spContainer->GetRow(row);
  if (object == nullptr) return;
  const CRect rect = GetItemRect(cell.x, cell.y, m_spContainer->GetRowHeight());
  if (rect.IsRectEmpty()) return;
  CClientDC dc(this);
  CXTPBufferDC buffer(dc.GetSafeHdc(), rect);
  if (buffer.GetSafeHdc() == nullptr) return;
  if (m_crBackground != 0) buffer.FillSolidRect(&rect, m_crBackground);
  object->OnDrawRow(&buffer, m_spContainer.get(), row, rect, row == m_nTopRow, selected);
}

// ---------------------------------------------------------------- selection and following

void CSpecialListCtrl::ClearSelection() {
  // Repaints the row only if its rectangle lies wholly inside the rows area. The unselected state
  // is passed explicitly, as m_nSelectedRow still holds the old index at this point.
  if (m_spContainer && IsRowVisible(m_nSelectedRow)) {
    const CPoint cell = RowToCell(m_nSelectedRow);
    const CRect item = GetItemRect(cell.x, cell.y, m_spContainer->GetRowHeight());
    if (cell.x >= 0 && item.left >= m_rcRows.left && item.top >= m_rcRows.top && item.right <= m_rcRows.right &&
        item.bottom <= m_rcRows.bottom) {
      PaintRowNow(m_nSelectedRow, false);
    }
  }
  m_nSelectedRow = -1;
}

// Paints the new row but not the one selected before; callers that move the selection call
// ClearSelection first, as OnLButtonDown does. The index is stored without a range check, and only
// a visible one is painted.
void CSpecialListCtrl::SetSelectedRow(int index) {
  if (!m_spContainer) {
    m_nSelectedRow = -1;
    return;
  }
  if (index == m_nSelectedRow) return;
  m_nSelectedRow = index;
  if (IsRowVisible(index)) PaintRowNow(index, true);
}

void CSpecialListCtrl::ScrollToEnd() {
  if (!m_spContainer || m_nRowsPerBlock <= 0) return;
  const int count = m_spContainer->GetRowCount();
  // Adding 1 leaves the free position after the last row: 50 rows with a capacity of 20 give top
  // row 31. The lower bound covers lists shorter than the capacity.
  m_nTopRow = std::max(0, count + 1 - GetCapacity());
  UpdateScrollBar();
  if (m_hWnd != 0) InvalidateRect(&m_rcContent, FALSE);
}

bool CSpecialListCtrl::FollowAppendedRows() {
  if (!m_spContainer || m_nRowsPerBlock <= 0) return false;
  const int count = m_spContainer->GetRowCount();
  const int capacity = GetCapacity();
  // Matches when one row was added to a list standing at its end: with capacity 20, 50 rows had
  // top row 31, and 51 - 20 is 31 again, so the top moves to 32. Call it after each appended row;
  // after two, 52 - 20 = 32 no longer matches.
  if (GetLastVisibleRow() < count && m_nTopRow == count - capacity) {
    m_nTopRow = count - capacity + 1;
    UpdateScrollBar();
    if (m_hWnd != 0) InvalidateRect(&m_rcContent, FALSE);
    return true;
  }
  // No scrolling, but the new row falls on a position already in view, so it needs a repaint.
  if (count < capacity + m_nTopRow && m_hWnd != 0) InvalidateRect(&m_rcContent, FALSE);
  return false;
}

// ---------------------------------------------------------------- messages

int CSpecialListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  // Created without a size; UpdateScrollBar places and shows it once the rows overflow.
  m_wndScrollBar.Create(SBS_VERT, CRect(0, 0, 0, 0), this, kScrollBarId);
  return 0;
}

void CSpecialListCtrl::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  CRect client;
  GetClientRect(&client);
  RecalcLayout(client);
}

// Works out a new top row, stores it in the window's scroll state and repaints. A page is one
// block height, not the full capacity, so with two blocks a page down moves the second block's
// rows into the first. Codes not listed keep the top row but still repaint.
void CSpecialListCtrl::OnVScroll(UINT code, UINT, CScrollBar*) {
  const int limit = GetScrollLimitRow();
  int top = m_nTopRow;
  switch (code) {
    case SB_LINEUP: top = std::max(m_nTopRow - 1, 0); break;
    case SB_LINEDOWN: top = std::min(m_nTopRow + 1, limit); break;
    case SB_PAGEUP: top = std::max(m_nTopRow - m_nRowsPerBlock, 0); break;
    case SB_PAGEDOWN: top = std::min(m_nTopRow + m_nRowsPerBlock, limit); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO si;
      if (!GetScrollInfo(SB_VERT, &si, SIF_ALL)) return;
      top = si.nTrackPos;
      break;
    }
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = limit; break;
    default: break;
  }
  m_nTopRow = top;
  SCROLLINFO si;
  si.nPos = top;
  SetOwnScrollInfo(si, true);
  PaintRowsNow();
}

BOOL CSpecialListCtrl::OnMouseWheel(UINT flags, short delta, CPoint point) {
  if (m_bIgnoreMouseWheel) return FALSE;
  // Whole notches scroll; finer wheels add up until they make one. The direction is the
  // sign of what added up: towards the user (negative) scrolls down.
  const int steps = m_wheel.Add(delta, m_nWheelLines == -1 ? 1 : m_nWheelLines);
  const UINT code = m_nWheelLines == -1 ? (steps < 0 ? SB_PAGEDOWN : SB_PAGEUP) : (steps < 0 ? SB_LINEDOWN : SB_LINEUP);
  // Scrolling runs the rows' drawing code, which could destroy the window. The handle is copied so
  // it can be tested before each step without reading a member.
  const HWND self = m_hWnd;
  for (int i = 0; i < std::abs(steps) && ::IsWindow(self); ++i) OnVScroll(code, 0, nullptr);
  if (!::IsWindow(self)) return TRUE;
  // OnVScroll updates the list's own scroll position only, so the visible bar is moved here.
  if (m_wndScrollBar.m_hWnd != 0) m_wndScrollBar.SetScrollPos(m_nTopRow, TRUE);
  return CStockWndBase::OnMouseWheel(flags, delta, point);
}

void CSpecialListCtrl::OnLButtonDown(UINT flags, CPoint point) {
  CStockWndBase::OnLButtonDown(flags, point);
  SetFocus();
  if (!m_spContainer) return;
  const std::shared_ptr<CSpecialListDataContainerBase> container = m_spContainer;
  // Done before the hit test, so a click on the header or on an empty position also drops the
  // selection.
  ClearSelection();
  if (m_spColumn && m_rcHeader.PtInRect(point)) {
    const std::shared_ptr<CSpecialListColumnBase> column = m_spColumn;
    column->OnHeaderClick(m_rcHeader, point, container.get(), this);
    return;
  }
  if (!m_rcRows.PtInRect(point)) return;
  const CPoint cell = HitTestCell(point, container->GetRowHeight());
  if (cell.x < 0 || cell.y < 0) return;
  const int index = cell.x * m_nRowsPerBlock + m_nTopRow + cell.y;
  if (index < 0 || index > GetLastVisibleRow() || index >= container->GetRowCount()) return;
  // The row is selected and painted before its handler runs, so the handler already finds it as
  // the selected row. The local container pointer keeps the row's container alive if the handler
  // replaces it.
  SetSelectedRow(index);
  if (CSpecialListRowBase* row = container->GetRow(index)) row->OnClick(container.get());
}

// Leaves the selection alone, because Windows sends a plain button-down first and OnLButtonDown
// has selected the row by then.
void CSpecialListCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  CStockWndBase::OnLButtonDblClk(flags, point);
  SetFocus();
  if (!m_spContainer) return;
  const std::shared_ptr<CSpecialListDataContainerBase> container = m_spContainer;
  if (!m_rcRows.PtInRect(point)) return;
  const CPoint cell = HitTestCell(point, container->GetRowHeight());
  if (cell.x < 0 || cell.y < 0) return;
  const int index = cell.x * m_nRowsPerBlock + m_nTopRow + cell.y;
  if (index < 0 || index > GetLastVisibleRow() || index >= container->GetRowCount()) return;
  if (CSpecialListRowBase* row = container->GetRow(index)) row->OnDoubleClick(container.get());
}
