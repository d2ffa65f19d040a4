/*
 * Keeps the rows and columns of a report list in two vectors and does its own painting, hit
 * testing and scrolling. Vertical scrolling counts whole rows (m_topIndex), horizontal scrolling
 * counts pixels (m_scrollX), and OnPaint, HitTest and GetItemRect share RowsArea, RowHeight and
 * these two offsets, so a change to the layout has to reach all three. Calls that change the
 * number of rows or the total width pass through UpdateScrollBars, which may correct both offsets.
 * Mouse and key handlers turn input into an item index, change state through SetItemState or
 * SelectOnly, and report clicks to the parent. Messages to the parent are sent synchronously and
 * their handler may destroy the window, which is why the handle is tested again after them in
 * Measure and OnPaint.
 */
#include "platform/qt/controls/ListCtrl.h"

#include <algorithm>
#include <optional>

#include "platform/qt/gdi/FontMetrics.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/detail/WndWidget.h"

namespace {
// Painting, the fitted width in InsertColumn and the check box test in OnLButtonDown all use this
// inset, so they stay in step.
constexpr int kCellMargin = 6;      // text inset within a cell
constexpr int kCheckBoxSize = 13;   // the check box of LVS_EX_CHECKBOXES, before the text
constexpr int kWheelLines = 3;      // rows per wheel notch
}  // namespace

CListCtrl::CListCtrl() = default;
CListCtrl::~CListCtrl() = default;

// CS_DBLCLKS is needed for OnLButtonDblClk: a window class without it gets a second plain button
// press instead of a double click.
BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW), nullptr, style | WS_CHILD, rect,
                  parent, id);
}

int CListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  const int result = CWnd::OnCreate(createStruct);
  // A result of -1 means the creation is refused, so the row height is asked for only once the
  // base class has accepted the window.
  if (result != -1) Measure();
  return result;
}

// Offers the font-based row height in a WM_MEASUREITEM and keeps whatever the receiver leaves
// there. With a font 16 high the offer is 20, and a receiver that changes nothing gets rows of 20.
void CListCtrl::Measure() {
  // Cleared first because RowHeight() below would otherwise offer the previous answer instead of
  // the height of the current font.
  m_measuredHeight = 0;
  if ((GetStyle() & LVS_OWNERDRAWFIXED) == 0) return;
  MEASUREITEMSTRUCT item;
  item.CtlType = ODT_LISTVIEW;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID());
  item.itemHeight = static_cast<UINT>(RowHeight());
  // A local copy of the handle, so that the test after the send does not depend on m_hWnd.
  const HWND self = m_hWnd;
  const HWND parent = ::GetParent(self);
  if (parent != 0) ::SendMessage(parent, WM_MEASUREITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
  if (!::IsWindow(self)) return;
  // An answer of 0 stores 0, which makes RowHeight() fall back to the font. Large answers are
  // capped at 32767, so the unsigned value fits an int.
  m_measuredHeight = item.itemHeight > 0 ? static_cast<int>(std::min<UINT>(item.itemHeight, 0x7FFF)) : 0;
  UpdateScrollBars();
  Invalidate();
}

// The base versions only mark their probe. That is how OnChildNotify tells a class that overrides
// them from one that does not.
void CListCtrl::MeasureItem(MEASUREITEMSTRUCT*) { m_ownerMeasure.MarkBase(); }
void CListCtrl::DrawItem(DRAWITEMSTRUCT*) { m_ownerDraw.MarkBase(); }

// Offers owner-draw messages to this list's own virtual methods first. When Offer reports that
// they were not taken, the message goes on to the base class and no result is set here.
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM && m_ownerDraw.Offer([&] { DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); })) {
    *result = TRUE;
    return TRUE;
  }
  if (message == WM_MEASUREITEM &&
      m_ownerMeasure.Offer([&] { MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); })) {
    *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Answered before the base class: in a dialog the arrow keys would otherwise move the focus
  // between controls and not reach OnKeyDown.
  if (message == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTCHARS;
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  // Runs after the base class has handled the message, so Measure works with the new font. The
  // handle is tested because handling a message can end the window.
  if (message == WM_SETFONT && m_hWnd != 0) Measure();
  return result;
}

void CListCtrl::OnDestroy() { CWnd::OnDestroy(); }

// Empties the list and resets the scroll and click state before the base class runs; nothing of
// the object is touched after that call. The extended style is not reset here.
void CListCtrl::OnNcDestroy() {
  m_columns.clear();
  m_items.clear();
  m_selectionMark = -1;
  m_topIndex = m_scrollX = 0;
  m_clickPending = false;
  CWnd::OnNcDestroy();
}

// Measures the control's font, or the stock GUI font when none is set or its description can't be
// read.
TEXTMETRIC CListCtrl::Metrics() const {
  CFont* font = GetFont();
  LOGFONT logFont;
  if (font == nullptr || font->GetLogFont(&logFont) == 0) ::GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
  return GetFontMetricsProvider().GetMetrics(logFont);
}

// A height of 0 stands for "no header": RowsArea then starts at the top of the client area and
// OnPaint skips the header. Otherwise a font 16 high gives 24.
int CListCtrl::HeaderHeight() const {
  if ((GetStyle() & LVS_NOCOLUMNHEADER) != 0) return 0;
  return Metrics().tmHeight + 8;
}

// GetCountPerPage, UpdateScrollBars and HitTest divide by this value, so it must not be 0. A
// measured height of 0 therefore counts as none and the font decides.
int CListCtrl::RowHeight() const { return m_measuredHeight > 0 ? m_measuredHeight : Metrics().tmHeight + 4; }

int CListCtrl::TotalWidth() const {
  int width = 0;
  for (const Column& column : m_columns) width += column.width;
  return width;
}

CRect CListCtrl::RowsArea() const {
  CRect area;
  GetClientRect(&area);
  area.top += HeaderHeight();
  // In a window shorter than its header the area becomes empty instead of having a negative
  // height, so no row is counted, hit or painted.
  if (area.bottom < area.top) area.bottom = area.top;
  return area;
}

// Counts fully visible rows: an area of 110 with rows of 20 gives 5, and the half row below is
// left out. The result can be 0, so callers that use it as a step raise it to 1.
int CListCtrl::GetCountPerPage() const {
  const int height = RowsArea().Height();
  return std::max(0, height / RowHeight());
}

void CListCtrl::UpdateScrollBars() {
  // Setting a bar can resize the client area and re-enter through OnSize. The flag turns that
  // inner call into a no-op, and the second pass below picks up the new size.
  if (m_hWnd == 0 || m_updatingBars) return;
  m_updatingBars = true;
  // The window's own bars take room from the client area, and each from the other's axis
  // (a shown bar comes back here through WM_SIZE): settle twice.
  const int rows = static_cast<int>(m_items.size());
  for (int pass = 0; pass < 2 && m_hWnd != 0; ++pass) {
    CRect client;
    GetClientRect(&client);
    SCROLLINFO vertical;
    vertical.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range is inclusive, hence the -1. Ten rows give 0 to 9, and with a page of 4 the
    // furthest position is 9 - 4 + 1 = 6, which shows rows 6 to 9.
    vertical.nMax = rows - 1;
    vertical.nPage = static_cast<UINT>(std::max(1, (client.Height() - HeaderHeight()) / RowHeight()));
    vertical.nPos = m_topIndex;
    SetScrollInfo(SB_VERT, &vertical);
    SCROLLINFO horizontal;
    horizontal.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    horizontal.nMax = TotalWidth() - 1;
    horizontal.nPage = static_cast<UINT>(std::max(1, client.Width()));
    horizontal.nPos = m_scrollX;
    SetScrollInfo(SB_HORZ, &horizontal);
  }
  // The bars limit the position to their range, so it is read back. When ten rows shrink to five
  // with a page of 4, a top index of 6 comes back as 1.
  m_topIndex = GetScrollPos(SB_VERT);
  m_scrollX = GetScrollPos(SB_HORZ);
  m_updatingBars = false;
}

void CListCtrl::ScrollTo(int top) {
  // The last page stays full: ten rows with 4 per page allow a top of 0 to 6. Callers may
  // therefore pass targets beyond either end, as SB_BOTTOM does with the item count.
  top = std::clamp(top, 0, std::max(0, GetItemCount() - GetCountPerPage()));
  if (top == m_topIndex) return;
  m_topIndex = top;
  SetScrollPos(SB_VERT, top);
  Invalidate(FALSE);
}

void CListCtrl::OnVScroll(UINT code, UINT, CScrollBar* bar) {
  // A non-null bar is a scroll bar control of its own, not the window's standard bar, so it does
  // not move the list.
  if (bar != nullptr) return CWnd::OnVScroll(code, 0, bar);
  // At least one row, so paging still moves when the window is too low for a whole row.
  const int page = std::max(1, GetCountPerPage());
  SCROLLINFO info;
  GetScrollInfo(SB_VERT, &info);
  switch (code) {
    case SB_LINEUP: ScrollTo(m_topIndex - 1); break;
    case SB_LINEDOWN: ScrollTo(m_topIndex + 1); break;
    case SB_PAGEUP: ScrollTo(m_topIndex - page); break;
    case SB_PAGEDOWN: ScrollTo(m_topIndex + page); break;
    case SB_THUMBTRACK:
    // Taken from the scroll info because the position carried by the message itself has only 16
    // bits.
    case SB_THUMBPOSITION: ScrollTo(info.nTrackPos); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(GetItemCount()); break;
    default: break;
  }
}

void CListCtrl::OnHScroll(UINT code, UINT, CScrollBar* bar) {
  if (bar != nullptr) return CWnd::OnHScroll(code, 0, bar);
  CRect client;
  GetClientRect(&client);
  SCROLLINFO info;
  GetScrollInfo(SB_HORZ, &info);
  int x = m_scrollX;
  switch (code) {
    // Horizontal positions are pixels: a line step is one average character and a page step is the
    // client width.
    case SB_LINELEFT: x -= std::max(1, static_cast<int>(Metrics().tmAveCharWidth)); break;
    case SB_LINERIGHT: x += std::max(1, static_cast<int>(Metrics().tmAveCharWidth)); break;
    case SB_PAGELEFT: x -= std::max(1, client.Width()); break;
    case SB_PAGERIGHT: x += std::max(1, client.Width()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = info.nTrackPos; break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = TotalWidth(); break;
    default: return;
  }
  // SB_RIGHT asks for the total width, which lies past the last valid position, and relies on this
  // clamp.
  x = std::clamp(x, 0, std::max(0, GetScrollLimit(SB_HORZ)));
  if (x == m_scrollX) return;
  m_scrollX = x;
  SetScrollPos(SB_HORZ, x);
  Invalidate(FALSE);
}

// ---------------------------------------------------------------- columns and items

int CListCtrl::InsertColumn(int column, const char16_t* heading, int format, int width, int) {
  if (m_hWnd == 0 || column < 0) return -1;
  Column entry;
  entry.heading = heading != nullptr ? CXStringT(heading) : CXStringT();
  // Keeps just the alignment bits. Everything else is dropped and the column is drawn
  // left-aligned.
  entry.format = format & (LVCFMT_RIGHT | LVCFMT_CENTER);
  // Any negative width means "fit the heading". The control's font is selected first so that the
  // measurement matches what OnPaint draws.
  if (width < 0) {
    CClientDC dc(this);
    CFont* font = GetFont();
    if (font != nullptr) dc.SelectObject(font);
    // The margin counts twice because OnPaint insets the text on both sides: a heading 40 wide
    // gives a column of 52.
    width = dc.GetTextExtent(entry.heading.View()).cx + 2 * kCellMargin;
  }
  entry.width = width;
  // A position past the end appends, and the clamped index is what the caller gets back.
  column = std::min(column, GetColumnCount());
  m_columns.insert(m_columns.begin() + column, std::move(entry));
  // Existing items keep their texts with their columns.
  for (Item& item : m_items) {
    // Inserting at 1 turns the texts {A, B} into {A, empty, B}. Rows whose texts end before the
    // new column are left alone, since an absent text already reads as empty.
    if (static_cast<size_t>(column) <= item.texts.size()) item.texts.insert(item.texts.begin() + column, CXStringT());
  }
  UpdateScrollBars();
  Invalidate();
  return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
  if (m_hWnd == 0 || column < 0 || column >= GetColumnCount()) return FALSE;
  m_columns.erase(m_columns.begin() + column);
  // The texts of the columns after it move one column to the left with their columns.
  for (Item& item : m_items) {
    // Rows may hold fewer texts than there are columns, so there may be nothing to erase.
    if (static_cast<size_t>(column) < item.texts.size()) item.texts.erase(item.texts.begin() + column);
  }
  UpdateScrollBars();
  Invalidate();
  return TRUE;
}

// An unknown column has width 0. HitTest and GetItemRect ask for column 0 without checking that it
// exists and get an empty label in a list with no columns.
int CListCtrl::GetColumnWidth(int column) const {
  return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<size_t>(column)].width : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  // Negative widths are refused here, unlike in InsertColumn, where they ask for a fit to the
  // heading.
  if (column < 0 || column >= GetColumnCount() || width < 0) return FALSE;
  m_columns[static_cast<size_t>(column)].width = width;
  UpdateScrollBars();
  Invalidate();
  return TRUE;
}

int CListCtrl::InsertItem(int item, const char16_t* text) {
  if (m_hWnd == 0) return -1;
  item = std::clamp(item, 0, GetItemCount());
  Item entry;
  entry.texts.emplace_back(text != nullptr ? CXStringT(text) : CXStringT());
  m_items.insert(m_items.begin() + item, std::move(entry));
  // The mark follows its item. With the mark on 3, inserting at 2 or 3 moves it to 4 and inserting
  // at 4 leaves it; a mark of -1 is never moved.
  if (m_selectionMark >= item) ++m_selectionMark;
  UpdateScrollBars();
  Invalidate();
  return item;
}

BOOL CListCtrl::DeleteItem(int item) {
  if (!Valid(item)) return FALSE;
  m_items.erase(m_items.begin() + item);
  // Deleting the marked item drops the mark; deleting one above it moves the mark up by one, so it
  // still names the same item.
  if (m_selectionMark == item) {
    m_selectionMark = -1;
  } else if (m_selectionMark > item) {
    --m_selectionMark;
  }
  UpdateScrollBars();
  Invalidate();
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  if (m_hWnd == 0) return FALSE;
  m_items.clear();
  m_selectionMark = -1;
  // Reset before UpdateScrollBars, which hands m_topIndex to the bar as its position.
  m_topIndex = 0;
  UpdateScrollBars();
  Invalidate();
  return TRUE;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char16_t* text) {
  // Column 0 is accepted even when no column has been inserted, because InsertItem gives each item
  // a first text in any case.
  if (!Valid(item) || subItem < 0 || subItem >= std::max(1, GetColumnCount())) return FALSE;
  auto& texts = m_items[static_cast<size_t>(item)].texts;
  // Grows the row as needed: setting column 3 on a row with one text makes it four long, with
  // empty texts in between.
  if (texts.size() <= static_cast<size_t>(subItem)) texts.resize(static_cast<size_t>(subItem) + 1);
  texts[static_cast<size_t>(subItem)] = text != nullptr ? CXStringT(text) : CXStringT();
  Invalidate();
  return TRUE;
}

// An empty result does not tell an unknown item from an empty cell.
CXStringT CListCtrl::GetItemText(int item, int subItem) const {
  if (!Valid(item) || subItem < 0) return CXStringT();
  const auto& texts = m_items[static_cast<size_t>(item)].texts;
  return static_cast<size_t>(subItem) < texts.size() ? texts[static_cast<size_t>(subItem)] : CXStringT();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  if (!Valid(item)) return FALSE;
  m_items[static_cast<size_t>(item)].data = data;
  return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const { return Valid(item) ? m_items[static_cast<size_t>(item)].data : 0; }

// ---------------------------------------------------------------- state

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  // An index of -1 addresses the whole list and succeeds even when the list is empty.
  if (item != -1 && !Valid(item)) return FALSE;
  const bool singleSel = (GetStyle() & LVS_SINGLESEL) != 0;
  for (int i = 0; i < GetItemCount(); ++i) {
    UINT& current = m_items[static_cast<size_t>(i)].state;
    if (i == item || item == -1) {
      // Bits outside the mask survive. Unchecking an item in state 0x2003 with state 0x1000 and
      // mask 0xF000 gives 0x1003, so it stays selected and focused.
      current = (current & ~mask) | (state & mask);
    } else {
      // One focused item, and one selected item in a single-selection list.
      if ((mask & state & LVIS_FOCUSED) != 0) current &= ~LVIS_FOCUSED;
      // Applies only when the bit is being set. Clearing one item's selection leaves the other
      // items as they are.
      if (singleSel && (mask & state & LVIS_SELECTED) != 0) current &= ~LVIS_SELECTED;
    }
  }
  if (item == -1 && singleSel && (mask & state & LVIS_SELECTED) != 0) {
    bool first = true;  // a single-selection list keeps only the first
    for (Item& entry : m_items) {
      // The exchange runs only for selected entries and returns true the first time, so the first
      // one found stays selected and later ones are cleared.
      if ((entry.state & LVIS_SELECTED) != 0 && !std::exchange(first, false)) entry.state &= ~LVIS_SELECTED;
    }
  }
  Invalidate(FALSE);
  return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  return Valid(item) ? m_items[static_cast<size_t>(item)].state & mask : 0;
}

// The state image index sits in bits 12 to 15: 2 becomes 0x2000 for checked and 1 becomes 0x1000
// for unchecked. Because this goes through SetItemState, an item of -1 sets the check of the whole
// list.
BOOL CListCtrl::SetCheck(int item, BOOL check) {
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetCheck(int item) const {
  // An item whose check was never set has image 0 and counts as unchecked, as does an invalid
  // index.
  return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2) ? TRUE : FALSE;
}

int CListCtrl::GetSelectedCount() const {
  return static_cast<int>(
      std::count_if(m_items.begin(), m_items.end(), [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; }));
}

int CListCtrl::GetNextItem(int start, int flags) const {
  UINT wanted = 0;
  if ((flags & LVNI_FOCUSED) != 0) wanted |= LVIS_FOCUSED;
  if ((flags & LVNI_SELECTED) != 0) wanted |= LVIS_SELECTED;
  for (int i = std::max(start + 1, 0); i < GetItemCount(); ++i) {
    // All wanted bits must be present, so asking for focused and selected finds an item that is
    // both. With LVNI_ALL nothing is wanted and the next item matches whatever its state.
    if ((m_items[static_cast<size_t>(i)].state & wanted) == wanted) return i;
  }
  return -1;
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  const int first = GetNextItem(-1, LVNI_SELECTED);
  // The index is stored plus one so that item 0 does not look like the null that ends the
  // iteration.
  return first < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(first) + 1);
}

// Returns the item the position names and moves the position on. With items 2 and 5 selected, the
// position goes 3, 6, null while the calls return 2 and 5. A null position returns -1 and starts
// again at the first selected item, so test it before calling. It holds an index, so inserting or
// deleting items during the loop shifts what it means.
int CListCtrl::GetNextSelectedItem(POSITION& position) const {
  const int item = static_cast<int>(reinterpret_cast<uintptr_t>(position)) - 1;
  const int next = GetNextItem(item, LVNI_SELECTED);
  position = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(next) + 1);
  return item;
}

int CListCtrl::SetSelectionMark(int item) {
  const int previous = m_selectionMark;
  // An invalid index clears the mark. The selection itself is not touched.
  m_selectionMark = Valid(item) ? item : -1;
  return previous;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
  // Replaces the whole set of styles. To add one, combine it with GetExtendedStyle().
  const DWORD previous = std::exchange(m_extendedStyle, exStyle);
  Invalidate();
  return previous;
}

// ---------------------------------------------------------------- geometry

BOOL CListCtrl::EnsureVisible(int item, BOOL partialOk) {
  if (!Valid(item)) return FALSE;
  const int perPage = std::max(1, GetCountPerPage());
  if (item < m_topIndex) {
    // Scrolls no further than needed: an item above the view becomes the top row, one below
    // becomes the last whole row. With 4 rows per page, item 9 gives a top index of 6.
    ScrollTo(item);
  } else if (item >= m_topIndex + perPage) {
    // A partly shown last row is enough when allowed.
    const int rowsBottom = RowsArea().top + (item - m_topIndex) * RowHeight();
    // rowsBottom holds the top edge of the item's row. If that edge lies above the bottom of the
    // area, part of the row is visible.
    if (!(partialOk && rowsBottom < RowsArea().bottom)) ScrollTo(item - perPage + 1);
  }
  return TRUE;
}

// The rectangle is not clipped to the visible area, so items scrolled out of view get one above or
// below it. With the rows starting at 24, a height of 20 and a top index of 3, item 5 spans 64 to
// 84. Codes other than LVIR_LABEL give the width of all columns.
BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
  if (!Valid(item) || rect == nullptr) return FALSE;
  const CRect area = RowsArea();
  const int top = area.top + (item - m_topIndex) * RowHeight();
  const int left = -m_scrollX;
  const int right = code == LVIR_LABEL ? left + GetColumnWidth(0) : left + TotalWidth();
  *rect = RECT{left, top, right, top + RowHeight()};
  return TRUE;
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
  // Set before the first return, so every result of -1 leaves this value behind.
  if (flags != nullptr) *flags = LVHT_NOWHERE;
  const CRect area = RowsArea();
  // Excludes the header, and also keeps the subtraction below from going negative, which the
  // division would round towards the first row.
  if (!area.PtInRect(point)) return -1;
  // With the rows starting at 24, a height of 20 and a top index of 3, y = 70 gives 3 + 46 / 20 =
  // 5.
  const int item = m_topIndex + (point.y - area.top) / RowHeight();
  if (!Valid(item)) return -1;
  // Without full-row selection only the first column's label is the item.
  const int right = (m_extendedStyle & LVS_EX_FULLROWSELECT) != 0 ? TotalWidth() : GetColumnWidth(0);
  // Adding the scroll offset turns the client position into one measured from the start of the
  // first column.
  if (point.x + m_scrollX >= right) return -1;
  if (flags != nullptr) *flags = LVHT_ONITEMLABEL;
  return item;
}

// ---------------------------------------------------------------- painting

BOOL CListCtrl::OnEraseBkgnd(CDC*) { return TRUE; }  // OnPaint covers everything

// Paints background, rows and header in that order. The rows are clipped to their area, so neither
// they nor a custom drawer's post-paint work reaches the header through this DC.
void CListCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
  CFont* font = GetFont();
  CFont* oldFont = dc.SelectObject(font != nullptr ? font : CFont::FromHandle(GetStockObject(DEFAULT_GUI_FONT)));
  dc.SetBkMode(TRANSPARENT);

  const CRect area = RowsArea();
  const int rowHeight = RowHeight();
  const bool focused = CWnd::GetFocus() == this;
  // Without the focus the highlight is hidden unless LVS_SHOWSELALWAYS is set. The states sent to
  // owner-draw and custom-draw receivers still report the selection in either case.
  const bool showSelection = focused || (GetStyle() & LVS_SHOWSELALWAYS) != 0;
  const bool fullRow = (m_extendedStyle & LVS_EX_FULLROWSELECT) != 0;
  dc.IntersectClipRect(area.left, area.top, area.right, area.bottom);
  // Custom draw: the parent (or, reflected, this list's own class) may ask for each item and
  // each sub-item, change their colours, or draw them itself.
  NMLVCUSTOMDRAW custom;
  custom.nmcd.hdr.hwndFrom = m_hWnd;
  custom.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  custom.nmcd.hdr.code = NM_CUSTOMDRAW;
  custom.nmcd.hdc = dc.GetSafeHdc();
  const HWND self = m_hWnd;
  // One structure serves all stages and is also how answers come back, so colours must be filled
  // in before each question and read right after it.
  const auto ask = [&](DWORD stage, const CRect& rect) -> LRESULT {
    custom.nmcd.dwDrawStage = stage;
    custom.nmcd.rc = rect;
    const HWND parent = ::GetParent(self);
    return parent != 0 ? ::SendMessage(parent, WM_NOTIFY, custom.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&custom))
                       : CDRF_DODEFAULT;
  };
  const LRESULT paintAnswer = ask(CDDS_PREPAINT, client);
  // The handler may have destroyed the window, in which case the items are gone too and painting
  // must stop.
  if (!::IsWindow(self)) return;
  const bool itemNotes = (paintAnswer & CDRF_NOTIFYITEMDRAW) != 0;
  const bool ownerDrawn = (GetStyle() & LVS_OWNERDRAWFIXED) != 0;
  for (int i = m_topIndex; i < GetItemCount(); ++i) {
    const int top = area.top + (i - m_topIndex) * rowHeight;
    // Stops at the first row that starts below the area, so a partly visible last row is still
    // painted.
    if (top >= area.bottom) break;
    const Item& item = m_items[static_cast<size_t>(i)];
    const bool selected = showSelection && (item.state & LVIS_SELECTED) != 0;
    COLORREF text = selected && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    std::optional<COLORREF> background;
    bool subItemNotes = false;
    const CRect rowRect(-m_scrollX, top, TotalWidth() - m_scrollX, top + rowHeight);
    // An owner-drawn row is left entirely to the receiver: no item notes, selection fill, check
    // box or texts follow.
    if (ownerDrawn) {
      DRAWITEMSTRUCT draw;
      draw.CtlType = ODT_LISTVIEW;
      draw.CtlID = static_cast<UINT>(GetDlgCtrlID());
      draw.itemID = static_cast<UINT>(i);
      draw.itemAction = ODA_DRAWENTIRE;
      draw.itemState = ((item.state & LVIS_SELECTED) != 0 ? ODS_SELECTED : 0) |
                       ((item.state & LVIS_FOCUSED) != 0 && focused ? ODS_FOCUS : 0) |
                       (IsWindowEnabled() ? 0 : ODS_DISABLED);
      draw.hwndItem = self;
      draw.hDC = dc.GetSafeHdc();
      draw.rcItem = rowRect;
      draw.itemData = item.data;
      const HWND parent = ::GetParent(self);
      if (parent != 0) ::SendMessage(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
      if (!::IsWindow(self)) return;
      continue;
    }
    if (itemNotes) {
      custom.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
      custom.nmcd.uItemState = ((item.state & LVIS_SELECTED) != 0 ? CDIS_SELECTED : 0) |
                               ((item.state & LVIS_FOCUSED) != 0 && focused ? CDIS_FOCUS : 0);
      custom.nmcd.lItemlParam = static_cast<LPARAM>(item.data);
      custom.iSubItem = 0;
      custom.clrText = text;
      custom.clrTextBk = CLR_DEFAULT;
      const LRESULT answer = ask(CDDS_ITEMPREPAINT, rowRect);
      if (!::IsWindow(self)) return;
      if ((answer & CDRF_SKIPDEFAULT) != 0) continue;
      subItemNotes = (answer & CDRF_NOTIFYSUBITEMDRAW) != 0;
      text = custom.clrText;
      // A background chosen by the receiver replaces the selection fill below and is passed on to
      // the row's cells.
      if (custom.clrTextBk != CLR_DEFAULT) background = custom.clrTextBk;
    }
    if (selected && !background) {
      const int right = fullRow ? TotalWidth() - m_scrollX : GetColumnWidth(0) - m_scrollX;
      // The fourth argument before the height is a width, and adding the offset back cancels the
      // scroll. With a column of 100 scrolled by 30, the fill starts at -30, right is 70 and the
      // width is 100.
      dc.FillSolidRect(-m_scrollX, top, right + m_scrollX, rowHeight,
                       focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
    }
    int x = -m_scrollX;
    for (size_t c = 0; c < m_columns.size(); ++c) {
      const Column& column = m_columns[c];
      const CXStringT cell = c < item.texts.size() ? item.texts[c] : CXStringT();
      const CRect whole(x, top, x + column.width, top + rowHeight);
      CRect cellRect(x + kCellMargin, top, x + column.width - kCellMargin, top + rowHeight);
      // Only the first column shows the selection colours without full-row selection.
      COLORREF cellText = c == 0 || fullRow || background ? text : GetSysColor(COLOR_WINDOWTEXT);
      std::optional<COLORREF> cellBack = background;
      if (subItemNotes) {
        custom.iSubItem = static_cast<int>(c);
        // Filled in anew for each cell, so colours chosen for one cell do not carry over to the
        // next.
        custom.clrText = cellText;
        custom.clrTextBk = cellBack.value_or(CLR_DEFAULT);
        const LRESULT answer = ask(CDDS_ITEMPREPAINT | CDDS_SUBITEM, whole);
        if (!::IsWindow(self)) return;
        if ((answer & CDRF_SKIPDEFAULT) != 0) {
          // A skipped cell still takes up its width; otherwise the cells after it would shift
          // left.
          x += column.width;
          continue;
        }
        cellText = custom.clrText;
        // Answering CLR_DEFAULT gives the cell no fill of its own, so the selection or window
        // colour already painted shows through.
        cellBack = custom.clrTextBk != CLR_DEFAULT ? std::optional<COLORREF>(custom.clrTextBk) : std::nullopt;
      }
      if (cellBack) dc.FillSolidRect(&whole, *cellBack);
      if (c == 0 && (m_extendedStyle & LVS_EX_CHECKBOXES) != 0) {
        // Centred vertically: in a row of 20 the box starts (20 - 13) / 2 = 3 below the top. Its
        // horizontal position must match the box test in OnLButtonDown.
        const CRect box(cellRect.left, top + (rowHeight - kCheckBoxSize) / 2, cellRect.left + kCheckBoxSize,
                        top + (rowHeight - kCheckBoxSize) / 2 + kCheckBoxSize);
        dc.FillSolidRect(&box, GetSysColor(COLOR_WINDOW));
        dc.Draw3dRect(&box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        if ((item.state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2)) {
          // The tick: two strokes, three pixels wide.
          for (int w = 0; w < 3; ++w) {
            // Relative to the box, the short stroke goes down from (3,5) to (5,7) and the long one
            // rises from there to (9,3). The outer loop repeats both one pixel lower each time.
            for (int s = 0; s < 3; ++s) dc.SetPixel(box.left + 3 + s, box.top + 5 + s + w, GetSysColor(COLOR_WINDOWTEXT));
            for (int s = 0; s < 5; ++s) dc.SetPixel(box.left + 5 + s, box.top + 7 - s + w, GetSysColor(COLOR_WINDOWTEXT));
          }
        }
        // Moves the text past the box and a gap of 4, so the first column's text starts 17 further
        // right.
        cellRect.left += kCheckBoxSize + 4;
      }
      dc.SetTextColor(cellText);
      // DT_NOPREFIX shows an ampersand as it is instead of underlining the character after it.
      UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
      if (column.format == LVCFMT_RIGHT) format |= DT_RIGHT;
      if (column.format == LVCFMT_CENTER) format |= DT_CENTER;
      if (!cell.empty() && cellRect.right > cellRect.left) dc.DrawText(cell.View(), &cellRect, format);
      x += column.width;
    }
  }
  if ((paintAnswer & CDRF_NOTIFYPOSTPAINT) != 0) {
    ask(CDDS_POSTPAINT, client);
    if (!::IsWindow(self)) return;
  }
  // Lifts the clip to the rows, which would otherwise hide the header.
  dc.SelectClipRgn(nullptr);

  const int header = HeaderHeight();
  if (header > 0) {
    CRect headerRect(client.left, client.top, area.right, client.top + header);
    dc.FillSolidRect(&headerRect, GetSysColor(COLOR_WINDOW));
    dc.FillSolidRect(headerRect.left, headerRect.bottom - 1, headerRect.Width(), 1, RGB(229, 229, 229));
    dc.IntersectClipRect(&headerRect);
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    // Starts at the same offset as the cells, so the headings move sideways with their columns.
    int x = -m_scrollX;
    for (const Column& column : m_columns) {
      CRect cell(x + kCellMargin, headerRect.top, x + column.width - kCellMargin, headerRect.bottom - 1);
      if (cell.right > cell.left) dc.DrawText(column.heading.View(), &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      dc.FillSolidRect(x + column.width - 1, headerRect.top, 1, headerRect.Height() - 1, RGB(229, 229, 229));
      x += column.width;
    }
    dc.SelectClipRgn(nullptr);
  }
  dc.SelectObject(oldFont);
}

void CListCtrl::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  UpdateScrollBars();
}

// ---------------------------------------------------------------- input

void CListCtrl::SelectOnly(int item) {
  // Setting one item does not deselect the others in a multiple-selection list, so everything is
  // cleared first. An invalid item then leaves nothing selected or focused.
  SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (!Valid(item)) return;
  SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_selectionMark = item;
  EnsureVisible(item, FALSE);
}

// The parent may destroy the window while handling this, so callers send it as their last step.
void CListCtrl::Notify(UINT code, int item, CPoint point) {
  const HWND self = m_hWnd;
  const HWND parent = ::GetParent(self);
  if (parent == 0) return;
  NMITEMACTIVATE notify;
  notify.hdr.hwndFrom = self;
  notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  notify.hdr.code = code;
  notify.iItem = item;
  notify.ptAction = point;
  ::SendMessage(parent, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
}

void CListCtrl::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  const int item = HitTest(point);
  if (item >= 0 && (m_extendedStyle & LVS_EX_CHECKBOXES) != 0) {
    const int boxLeft = kCellMargin - m_scrollX;
    // Toggling the box does not end the click: the row is then selected or toggled like for any
    // other click on it.
    if (point.x >= boxLeft && point.x < boxLeft + kCheckBoxSize) SetCheck(item, !GetCheck(item));
  }
  if (item < 0) {
    // Clears the selection but leaves the focused item. A click on the header also hits no item,
    // and the area test keeps it from clearing anything.
    if (RowsArea().PtInRect(point)) SetItemState(-1, 0, LVIS_SELECTED);  // a click on nothing
  } else if ((flags & MK_CONTROL) != 0 && (GetStyle() & LVS_SINGLESEL) == 0) {
    // The XOR flips the selected bit while the focus is set in either case: a selected item ends
    // up focused only, an unselected one both.
    SetItemState(item, (GetItemState(item, LVIS_SELECTED) ^ LVIS_SELECTED) | LVIS_FOCUSED,
                 LVIS_SELECTED | LVIS_FOCUSED);
    m_selectionMark = item;
  } else {
    SelectOnly(item);
  }
  // Remembers that the press began among the rows; OnLButtonUp sends NM_CLICK only then.
  m_clickPending = RowsArea().PtInRect(point);
}

void CListCtrl::OnLButtonUp(UINT, CPoint point) {
  // Uses up the pending press, so one press gives at most one NM_CLICK. The item reported is the
  // one under the release point.
  if (!std::exchange(m_clickPending, false)) return;
  Notify(NM_CLICK, HitTest(point), point);
}

void CListCtrl::OnLButtonDblClk(UINT, CPoint point) {
  // The second press arrives here instead of in OnLButtonDown. With the flag cleared, its release
  // sends no second NM_CLICK: the parent sees NM_CLICK, then NM_DBLCLK.
  m_clickPending = false;
  SetFocus();
  const int item = HitTest(point);
  if (item >= 0) SelectOnly(item);
  if (RowsArea().PtInRect(point)) Notify(NM_DBLCLK, item, point);
}

void CListCtrl::OnMouseMove(UINT flags, CPoint point) {
  // The hover that selects comes when the mouse rests; each move asks for it again.
  if ((m_extendedStyle & LVS_EX_TRACKSELECT) != 0 && (flags & (MK_LBUTTON | MK_RBUTTON)) == 0) {
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_HOVER;
    track.hwndTrack = m_hWnd;
    track.dwHoverTime = HOVER_DEFAULT;
    ::TrackMouseEvent(&track);
  }
  CWnd::OnMouseMove(flags, point);
}

void CListCtrl::OnMouseHover(UINT flags, CPoint point) {
  if ((m_extendedStyle & LVS_EX_TRACKSELECT) != 0) {
    const int item = HitTest(point);
    // Resting on an item that is already selected changes nothing, which keeps a multiple
    // selection intact.
    if (item >= 0 && GetItemState(item, LVIS_SELECTED) == 0) SelectOnly(item);
  }
  CWnd::OnMouseHover(flags, point);
}

BOOL CListCtrl::OnMouseWheel(UINT, short delta, CPoint) {
  // A positive delta moves towards the top: one notch of 120 lowers the top index by 3.
  // Multiplying before dividing lets a finer step of 40 still move one row.
  ScrollTo(m_topIndex - delta * kWheelLines / WHEEL_DELTA);
  return TRUE;
}

void CListCtrl::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) {
  const int count = GetItemCount();
  const int focus = GetNextItem(-1, LVNI_FOCUSED);
  const int perPage = std::max(1, GetCountPerPage());
  int target = -1;
  switch (nChar) {
    // Targets may run past either end, as with Up on the first item, and are clamped below. With
    // no focused item the relative keys start at item 0.
    case VK_UP: target = focus < 0 ? 0 : focus - 1; break;
    case VK_DOWN: target = focus < 0 ? 0 : focus + 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    case VK_PRIOR: target = focus < 0 ? 0 : focus - perPage; break;
    case VK_NEXT: target = focus < 0 ? 0 : focus + perPage; break;
    case VK_SPACE:
      if ((m_extendedStyle & LVS_EX_CHECKBOXES) != 0 && focus >= 0) {
        // The space bar toggles the check of the focused item without changing the selection.
        SetCheck(focus, !GetCheck(focus));
        return;
      }
      CWnd::OnKeyDown(nChar, repeatCount, flags);
      return;
    default: CWnd::OnKeyDown(nChar, repeatCount, flags); return;
  }
  // An empty list must leave here, because the clamp below needs an upper bound that is not less
  // than 0.
  if (count == 0) return;
  SelectOnly(std::clamp(target, 0, count - 1));
}

// The highlight colours and the focus state handed to receivers depend on who has the focus, so
// gaining or losing it repaints the list.
void CListCtrl::OnSetFocus(CWnd*) { Invalidate(FALSE); }
void CListCtrl::OnKillFocus(CWnd*) { Invalidate(FALSE); }
