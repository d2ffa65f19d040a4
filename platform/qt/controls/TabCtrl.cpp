// Tab controls: the standard one, the kit's with pages, and the sheet tabs with their theme.
#include "platform/qt/controls/TabCtrl.h"

#include <algorithm>

namespace {

constexpr int kTextPadding = 12;  // across a standard tab, around its text
// Width of the strip between the tabs and the horizontal bar. Painting, hit testing and the bar's
// position all use it and must agree.
constexpr int kGripperWidth = 6;

CFont* GuiFont() { return CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))); }

// Moves a page over `area` (client coordinates of `owner`), whoever its parent is.
void PlacePage(CWnd& owner, CWnd* page, CRect area) {
  if (page == nullptr || page->m_hWnd == 0) return;
  // MoveWindow works in the coordinates of the page's own parent, so for a page that is not a
  // child of `owner` the area is converted by way of the screen. `area` is a copy, and the
  // caller's rectangle stays as it was.
  if (page->GetParent() != &owner) {
    owner.ClientToScreen(&area);
    if (CWnd* parent = page->GetParent()) parent->ScreenToClient(&area);
  }
  page->MoveWindow(&area);
}

}  // namespace

// ---------------------------------------------------------------- CTabCtrl

CTabCtrl::CTabCtrl() = default;
// Destroys the window while m_items still exists, since messages sent during destruction can come
// back to this object.
CTabCtrl::~CTabCtrl() {
  if (m_hWnd != 0) DestroyWindow();
}

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (parent == nullptr) return FALSE;
  // WS_CLIPCHILDREN keeps the control's own painting from running over the pages.
  if (!CreateEx(0, nullptr, u"", style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id)) return FALSE;
  SetFont(GuiFont(), FALSE);
  return TRUE;
}

// A height given through SetItemSize wins. Otherwise it is the height of a line in the control's
// font plus 8, or 12 + 8 = 20 before there is a window.
int CTabCtrl::TabHeight() const {
  if (m_itemSize.cy > 0) return m_itemSize.cy;
  int height = 12;
  if (m_hWnd != 0) {
    CClientDC dc(const_cast<CTabCtrl*>(this));
    CFont* old = dc.SelectObject(GetFont());
    height = dc.GetTextExtent(u"Ag", 2).cy;
    dc.SelectObject(old);
  }
  return height + 8;
}

int CTabCtrl::InsertItem(int index, const char16_t* text) {
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char16_t*>(text != nullptr ? text : u"");
  return InsertItem(index, &item);
}

int CTabCtrl::InsertItem(int index, const TCITEM* item) {
  if (item == nullptr || index < 0) return -1;
  // An index past the end appends: 99 with three tabs becomes 3. A negative index has already been
  // refused.
  index = std::min(index, GetItemCount());
  Item added;
  if ((item->mask & TCIF_TEXT) != 0 && item->pszText != nullptr) added.text = item->pszText;
  if ((item->mask & TCIF_PARAM) != 0) added.data = item->lParam;
  m_items.insert(m_items.begin() + index, std::move(added));
  // The current tab keeps being the same tab; the first one becomes current.
  if (m_current >= index) ++m_current;
  if (m_current < 0) m_current = 0;
  // Pages are placed before they are shown, so a page does not appear in its old position.
  RecalcLayout();
  ShowPages();
  return index;
}

BOOL CTabCtrl::GetItem(int index, TCITEM* item) const {
  if (item == nullptr || index < 0 || index >= GetItemCount()) return FALSE;
  const Item& found = m_items[index];
  if ((item->mask & TCIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0) {
    // One place in the buffer is kept for the terminating zero: "Sheet" with cchTextMax 4 comes
    // back as "She".
    const size_t count = std::min<size_t>(found.text.size(), static_cast<size_t>(item->cchTextMax - 1));
    std::copy_n(found.text.data(), count, item->pszText);
    item->pszText[count] = 0;
  }
  if ((item->mask & TCIF_PARAM) != 0) item->lParam = found.data;
  return TRUE;
}

BOOL CTabCtrl::SetItem(int index, const TCITEM* item) {
  if (item == nullptr || index < 0 || index >= GetItemCount()) return FALSE;
  // A null text with TCIF_TEXT set empties the caption, whereas InsertItem ignores it.
  if ((item->mask & TCIF_TEXT) != 0) m_items[index].text = item->pszText != nullptr ? item->pszText : u"";
  if ((item->mask & TCIF_PARAM) != 0) m_items[index].data = item->lParam;
  RecalcLayout();
  return TRUE;
}

CXStringT CTabCtrl::GetItemText(int index) const {
  return index >= 0 && index < GetItemCount() ? m_items[index].text : CXStringT();
}

BOOL CTabCtrl::DeleteItem(int index) {
  if (index < 0 || index >= GetItemCount()) return FALSE;
  // The page is hidden, not destroyed, and the control merely forgets it.
  if (CWnd* page = m_items[index].page; page != nullptr && page->m_hWnd != 0) page->ShowWindow(SW_HIDE);
  m_items.erase(m_items.begin() + index);
  // Keeps the same tab current when an earlier one goes: current 2, delete 0, gives 1. If the
  // current tab itself goes, the one after it takes over, or the one before it at the end.
  // Deleting the last remaining tab leaves -1, meaning none.
  if (m_current > index || m_current >= GetItemCount()) --m_current;
  RecalcLayout();
  ShowPages();
  return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
  while (!m_items.empty()) DeleteItem(GetItemCount() - 1);
  return TRUE;
}

// Selects without notifying the parent; SelectByUser adds the notifications for clicks. Gives the
// previous index, or -1 for an index out of range.
int CTabCtrl::SetCurSel(int index) {
  if (index < 0 || index >= GetItemCount()) return -1;
  const int previous = m_current;
  m_current = index;
  ShowPages();
  Invalidate();
  return previous;
}

BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const {
  if (rect == nullptr || index < 0 || index >= GetItemCount()) return FALSE;
  *rect = m_items[index].rect;
  return TRUE;
}

int CTabCtrl::HitTest(TCHITTESTINFO* info) const {
  if (info == nullptr) return -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    // Neighbouring tabs share an edge. PtInRect leaves out the right side, so the shared pixel
    // belongs to the tab on the right.
    if (m_items[i].rect.PtInRect(info->pt)) {
      info->flags = TCHT_ONITEM;
      return i;
    }
  }
  info->flags = TCHT_NOWHERE;
  return -1;
}

// Converts between the whole control and its page area, and the two directions undo each other.
// With tabs 20 high at the top, (0, 0, 200, 100) shrinks to (2, 22, 198, 98), and `larger` turns
// that back.
void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const {
  if (rect == nullptr) return;
  const int band = TabHeight();
  const bool bottom = (GetStyle() & TCS_BOTTOM) != 0;
  if (larger) {
    rect->left -= 2;
    rect->right += 2;
    (bottom ? rect->bottom : rect->top) += bottom ? band + 2 : -(band + 2);
    (bottom ? rect->top : rect->bottom) += bottom ? -2 : 2;
  } else {
    rect->left += 2;
    rect->right -= 2;
    (bottom ? rect->bottom : rect->top) += bottom ? -(band + 2) : band + 2;
    (bottom ? rect->top : rect->bottom) += bottom ? 2 : -2;
  }
}

// The width counts just with TCS_FIXEDWIDTH, the height in TabHeight. A value of 0 for either goes
// back to measuring the text.
CSize CTabCtrl::SetItemSize(CSize size) {
  const CSize old = m_itemSize;
  m_itemSize = size;
  RecalcLayout();
  return old;
}

// Stores the tab rectangles that GetItemRect, HitTest and OnPaint read, so it has to run after a
// change of caption, size or item list. Without a window it does nothing.
void CTabCtrl::RecalcLayout() {
  if (m_hWnd == 0) return;
  CRect client;
  GetClientRect(&client);
  const int height = TabHeight();
  const bool bottom = (GetStyle() & TCS_BOTTOM) != 0;
  const int top = bottom ? client.bottom - height : client.top;
  CClientDC dc(this);
  CFont* old = dc.SelectObject(GetFont());
  int x = client.left + 2;
  for (Item& item : m_items) {
    // A caption 40 pixels wide makes a tab of 52. Tabs run on in a single row and do not wrap at
    // the right edge.
    const int width = (GetStyle() & TCS_FIXEDWIDTH) != 0 && m_itemSize.cx > 0
                          ? m_itemSize.cx
                          : dc.GetTextExtent(item.text.c_str(), static_cast<int>(item.text.size())).cx + kTextPadding;
    item.rect = CRect(x, top, x + width, top + height);
    x += width;
  }
  dc.SelectObject(old);
  CRect area = client;
  AdjustRect(FALSE, &area);
  for (Item& item : m_items) PlacePage(*this, item.page, area);
  Invalidate();
}

void CTabCtrl::ShowPages() {
  // The new page shows before the old one hides, so that nothing flashes in between.
  if (m_current >= 0 && m_current < GetItemCount()) {
    if (CWnd* page = m_items[m_current].page; page != nullptr && page->m_hWnd != 0) page->ShowWindow(SW_SHOW);
  }
  // Pages are compared by pointer and not by index, so a page shared by two tabs stays visible
  // while either of them is current.
  CWnd* shown = m_current >= 0 && m_current < GetItemCount() ? m_items[m_current].page : nullptr;
  for (const Item& item : m_items) {
    if (item.page != shown && item.page != nullptr && item.page->m_hWnd != 0) item.page->ShowWindow(SW_HIDE);
  }
}

// Returns the parent's answer. Without a parent it gives 0, which SelectByUser takes as consent.
LRESULT CTabCtrl::Notify(UINT code) {
  NMHDR header;
  header.hwndFrom = m_hWnd;
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  header.code = code;
  CWnd* parent = GetParent();
  return parent != nullptr ? parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}

// A non-zero answer to TCN_SELCHANGING refuses the change. TCN_SELCHANGE goes out after SetCurSel,
// so a parent that asks for the selection then gets the new tab. A click on the current tab sends
// nothing.
void CTabCtrl::SelectByUser(int index) {
  if (index < 0 || index >= GetItemCount() || index == m_current) return;
  const HWND self = m_hWnd;
  if (Notify(TCN_SELCHANGING) != 0 || !::IsWindow(self)) return;
  SetCurSel(index);
  Notify(TCN_SELCHANGE);
}

// The TCM_* messages run through the same methods as direct calls, so both obey the same range
// checks.
LRESULT CTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TCM_GETITEMCOUNT: return GetItemCount();
    case TCM_GETCURSEL: return GetCurSel();
    case TCM_SETCURSEL: return SetCurSel(static_cast<int>(wParam));
    case TCM_DELETEITEM: return DeleteItem(static_cast<int>(wParam));
    case TCM_DELETEALLITEMS: return DeleteAllItems();
    case TCM_INSERTITEM: return InsertItem(static_cast<int>(wParam), reinterpret_cast<const TCITEM*>(lParam));
    case TCM_GETITEM: return GetItem(static_cast<int>(wParam), reinterpret_cast<TCITEM*>(lParam));
    case TCM_SETITEM: return SetItem(static_cast<int>(wParam), reinterpret_cast<const TCITEM*>(lParam));
    case TCM_GETITEMRECT: return GetItemRect(static_cast<int>(wParam), reinterpret_cast<LPRECT>(lParam));
    case TCM_HITTEST: return HitTest(reinterpret_cast<TCHITTESTINFO*>(lParam));
    case TCM_ADJUSTRECT: AdjustRect(static_cast<BOOL>(wParam), reinterpret_cast<LPRECT>(lParam)); return 0;
    case TCM_SETITEMSIZE: {
      // Width in the low word and height in the high word, both for the new size and for the old
      // one returned.
      const CSize old = SetItemSize(CSize(LOWORD(lParam), HIWORD(lParam)));
      return MAKELPARAM(old.cx, old.cy);
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

void CTabCtrl::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RecalcLayout();
}

// Claims the background as erased, because OnPaint fills the whole client area itself; erasing
// first would flicker.
BOOL CTabCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CTabCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, ::GetSysColor(COLOR_3DFACE));
  CRect area = client;
  AdjustRect(FALSE, &area);
  // Growing the page area by 2 gives its frame, whose edge meets the tabs: with tabs 20 high at
  // the top, the area starts at 22 and the frame at 20.
  area.InflateRect(2, 2);
  dc.Draw3dRect(&area, ::GetSysColor(COLOR_3DHIGHLIGHT), ::GetSysColor(COLOR_3DSHADOW));
  CFont* old = dc.SelectObject(GetFont());
  for (int i = 0; i < GetItemCount(); ++i) {
    if (i != m_current) DrawItem(&dc, i, m_items[i].rect, false);
  }
  // Drawn last, so the gap that it opens in the frame is not painted over by its neighbours.
  if (m_current >= 0 && m_current < GetItemCount()) DrawItem(&dc, m_current, m_items[m_current].rect, true);
  dc.SelectObject(old);
}

void CTabCtrl::DrawItem(CDC* dc, int index, const CRect& tab, bool current) {
  // The current tab stands out and opens into the page area; the others sit back.
  CRect rect = tab;
  const bool bottom = (GetStyle() & TCS_BOTTOM) != 0;
  const COLORREF face = ::GetSysColor(COLOR_3DFACE);
  // Moves the outer edge in by 2 pixels, away from the page area, so the edge that touches the
  // frame stays in line.
  if (!current) (bottom ? rect.bottom : rect.top) += bottom ? -2 : 2;
  dc->FillSolidRect(&rect, face);
  dc->Draw3dRect(&rect, ::GetSysColor(COLOR_3DHIGHLIGHT), ::GetSysColor(COLOR_3DSHADOW));
  // Covers two rows: the tab's own edge and the frame line next to it. For a top tab ending at 20
  // these are rows 19 and 20. The sides stay 1 pixel clear, so the tab's vertical lines remain.
  if (current) dc->FillSolidRect(rect.left + 1, bottom ? rect.top - 1 : rect.bottom - 1, rect.Width() - 2, 2, face);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
  dc->DrawText(m_items[index].text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CTabCtrl::OnLButtonDown(UINT flags, CPoint point) {
  TCHITTESTINFO info;
  info.pt = point;
  const int index = HitTest(&info);
  if (index >= 0) {
    SelectByUser(index);
    return;
  }
  CWnd::OnLButtonDown(flags, point);
}

// ---------------------------------------------------------------- CXTPTabCtrl

int CXTPTabCtrl::InsertItem(int index, const char16_t* text, CWnd* page) {
  const int added = CTabCtrl::InsertItem(index, text);
  if (added < 0) return -1;
  // The base insert has already laid out and shown the tabs without this page. Both steps run
  // again to place it, and to hide it if its tab is not the current one.
  m_items[added].page = page;
  RecalcLayout();
  ShowPages();
  return added;
}

CWnd* CXTPTabCtrl::GetItemWindow(int index) const {
  return index >= 0 && index < GetItemCount() ? m_items[index].page : nullptr;
}

// ---------------------------------------------------------------- CXTPExcelTabCtrlTheme

CXTPExcelTabCtrlTheme::CXTPExcelTabCtrlTheme()
    : m_clrNormalBack(::GetSysColor(COLOR_WINDOW)),
      m_clrNormalText(::GetSysColor(COLOR_WINDOWTEXT)),
      m_clrSelectedBack(::GetSysColor(COLOR_WINDOW)),
      m_clrSelectedText(::GetSysColor(COLOR_WINDOWTEXT)),
      m_clrBorder(::GetSysColor(COLOR_3DSHADOW)) {}

CXTPExcelTabCtrlTheme::~CXTPExcelTabCtrlTheme() = default;

// Measures with the normal font even for the selected tab, so widths do not shift with the
// selection. The extra room is one and a half tab heights: a caption of 40 at height 18 gives 40 +
// 27 = 67.
int CXTPExcelTabCtrlTheme::GetTabWidth(CDC* dc, CXTPExcelTabCtrl* ctrl, int index) {
  CFont* old = dc->SelectObject(m_pNormalFont != nullptr ? m_pNormalFont : ctrl->GetFont());
  const CXStringT caption = ctrl->GetItemText(index);
  const int width = dc->GetTextExtent(caption.c_str(), static_cast<int>(caption.size())).cx;
  dc->SelectObject(old);
  return width + m_nTabHeight * 3 / 2;
}

int CXTPExcelTabCtrlTheme::DrawTab(CDC* dc, CXTPExcelTabCtrl* ctrl, CPoint origin, int index, bool current) {
  const int width = GetTabWidth(dc, ctrl, index);
  const int h = m_nTabHeight;
  const int slant = h / 3;
  const bool bottom = (ctrl->GetStyle() & FTS_XT_BOTTOM) != 0;
  // A trapezoid narrowing away from the pages, as a spreadsheet's sheet tab.
  const int near = bottom ? origin.y : origin.y + h - 1;
  const int far = bottom ? origin.y + h - 1 : origin.y;
  POINT shape[4] = {{origin.x, near}, {origin.x + width, near}, {origin.x + width - slant, far}, {origin.x + slant, far}};
  CBrush brush(current ? m_clrSelectedBack : m_clrNormalBack);
  CPen pen(PS_SOLID, 1, m_clrBorder);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->Polygon(shape, 4);
  // Pen and brush are local objects and must be out of the DC before they are destroyed.
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
  // The current tab falls back from the selected font to the normal one, and from there to the
  // control's own font.
  CFont* font = current && m_pSelectedFont != nullptr ? m_pSelectedFont : m_pNormalFont;
  CFont* oldFont = dc->SelectObject(font != nullptr ? font : ctrl->GetFont());
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(current ? m_clrSelectedText : m_clrNormalText);
  CRect text(origin.x, origin.y, origin.x + width, origin.y + h);
  dc->DrawText(ctrl->GetItemText(index), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  dc->SelectObject(oldFont);
  return width;
}

// Pressed swaps the light and dark edges, so the button looks sunken. The enabled bit changes just
// the colour of the arrow.
void CXTPExcelTabCtrlTheme::DrawButton(CDC* dc, CXTPExcelTabCtrl*, const CRect& rect, XTPExcelTabButton button,
                                       UINT state) {
  dc->FillSolidRect(&rect, ::GetSysColor(COLOR_3DFACE));
  if ((state & xtpExcelButtonPressed) != 0) {
    dc->Draw3dRect(&rect, ::GetSysColor(COLOR_3DSHADOW), ::GetSysColor(COLOR_3DHIGHLIGHT));
  } else {
    dc->Draw3dRect(&rect, ::GetSysColor(COLOR_3DHIGHLIGHT), ::GetSysColor(COLOR_3DSHADOW));
  }
  const COLORREF color = (state & xtpExcelButtonEnabled) != 0 ? ::GetSysColor(COLOR_BTNTEXT) : ::GetSysColor(COLOR_GRAYTEXT);
  DrawButtonArrow(dc, rect.CenterPoint(), button, color);
}

void CXTPExcelTabCtrlTheme::DrawButtonArrow(CDC* dc, CPoint c, XTPExcelTabButton button, COLORREF color) {
  const bool left = button == xtpExcelTabHome || button == xtpExcelTabLeft;
  // Draws four columns 1, 3, 5 and 7 pixels high from the tip to the base. A left arrow starts its
  // tip at c.x - 2, a right one at c.x + 1.
  for (int i = 0; i < 4; ++i) {
    const int x = left ? c.x - 2 + i : c.x + 1 - i;
    dc->FillSolidRect(x, c.y - i, 1, 2 * i + 1, color);
  }
  // The bar stands beyond the tip, with one empty column between them, and is as high as the
  // arrow's base.
  if (button == xtpExcelTabHome) dc->FillSolidRect(c.x - 4, c.y - 3, 1, 7, color);
  if (button == xtpExcelTabEnd) dc->FillSolidRect(c.x + 3, c.y - 3, 1, 7, color);
}

// ---------------------------------------------------------------- CXTPExcelTabCtrl

CXTPExcelTabCtrl::CXTPExcelTabCtrl() : m_theme(std::make_unique<CXTPExcelTabCtrlTheme>()) {}

CXTPExcelTabCtrl::~CXTPExcelTabCtrl() {
  if (m_hWnd != 0) DestroyWindow();
}

BOOL CXTPExcelTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (parent == nullptr) return FALSE;
  return CreateEx(0, nullptr, u"", style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id);
}

// Returning -1 makes the creation of the window fail. The bar starts with an empty rectangle, and
// SetGripperPosition gives it its place; without FTS_XT_HSCROLL it has no window, which that
// method tests for.
int CXTPExcelTabCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CWnd::OnCreate(createStruct) == -1) return -1;
  SetFont(GuiFont(), FALSE);
  if ((GetStyle() & FTS_XT_HSCROLL) != 0 &&
      !m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 0, 0), this, kExcelTabScrollBarId)) {
    return -1;
  }
  return 0;
}

void CXTPExcelTabCtrl::SetTheme(CXTPExcelTabCtrlTheme* theme) {
  if (theme == nullptr) return;
  // Takes ownership and deletes the previous theme, so the argument must come from new. Null is
  // refused above, which lets the other methods use m_theme unchecked.
  m_theme.reset(theme);
  RecalcLayout();
}

// Gives an empty rectangle when the style leaves this button out. Painting skips such a button,
// and no click can fall inside it.
CRect CXTPExcelTabCtrl::GetButtonRect(XTPExcelTabButton button) const {
  if (m_hWnd == 0) return CRect();
  const DWORD style = GetStyle();
  const bool arrows = (style & FTS_XT_HASARROWS) != 0;
  const bool homeEnd = (style & FTS_XT_HASHOMEEND) != 0;
  const bool isArrow = button == xtpExcelTabLeft || button == xtpExcelTabRight;
  if ((isArrow && !arrows) || (!isArrow && !homeEnd)) return CRect();
  // In order: home, left, right, end.
  int slot = 0;
  // Counts the buttons present before this one, relying on the numeric order of the enumeration.
  // With arrows alone, left takes slot 0 and right slot 1, with no gap for home.
  for (int b = 0; b < static_cast<int>(button); ++b) {
    const bool bArrow = b == xtpExcelTabLeft || b == xtpExcelTabRight;
    if (bArrow ? arrows : homeEnd) ++slot;
  }
  CRect client;
  GetClientRect(&client);
  const int w = m_theme->m_nButtonWidth;
  const int h = m_theme->m_nTabHeight;
  const int top = (style & FTS_XT_BOTTOM) != 0 ? client.bottom - h : client.top;
  return CRect(client.left + slot * w, top, client.left + (slot + 1) * w, top + h);
}

// The tabs begin after the buttons: both pairs at a width of 16 put the first tab at 64.
int CXTPExcelTabCtrl::GetTabsLeft() const {
  const DWORD style = GetStyle();
  const int buttons = ((style & FTS_XT_HASARROWS) != 0 ? 2 : 0) + ((style & FTS_XT_HASHOMEEND) != 0 ? 2 : 0);
  return buttons * m_theme->m_nButtonWidth;
}

// Measures through the theme at each call and keeps nothing, so a new caption or font counts at
// once. Without a window the width is 0.
int CXTPExcelTabCtrl::GetTabWidth(int index) const {
  if (index < 0 || index >= GetItemCount() || m_hWnd == 0) return 0;
  auto* self = const_cast<CXTPExcelTabCtrl*>(this);
  CClientDC dc(self);
  return m_theme->GetTabWidth(&dc, self, index);
}

int CXTPExcelTabCtrl::GetTotalTabsWidth() const {
  int total = 0;
  for (int i = 0; i < GetItemCount(); ++i) total += GetTabWidth(i);
  return total;
}

BOOL CXTPExcelTabCtrl::GetItemRect(int index, LPRECT rect) const {
  if (rect == nullptr || index < 0 || index >= GetItemCount()) return FALSE;
  CRect client;
  GetClientRect(&client);
  const int h = m_theme->m_nTabHeight;
  const int top = (GetStyle() & FTS_XT_BOTTOM) != 0 ? client.bottom - h : client.top;
  // The offset is how far the strip is scrolled. With tabs starting at 64, an offset of 50 and a
  // first tab of 60, the second begins at 64 - 50 + 60 = 74. A scrolled tab can lie partly under
  // the buttons.
  int x = GetTabsLeft() - m_offset;
  for (int i = 0; i < index; ++i) x += GetTabWidth(i);
  *rect = CRect(x, top, x + GetTabWidth(index), top + h);
  return TRUE;
}

int CXTPExcelTabCtrl::HitTest(CPoint point) const {
  // Points outside the visible strip are refused first, since the rectangle of a scrolled tab
  // reaches under the buttons or past the gripper.
  const int left = GetTabsLeft();
  const int right = (GetStyle() & FTS_XT_HSCROLL) != 0 ? left + m_gripper : INT32_MAX;
  if (point.x < left || point.x >= right) return -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    CRect rect;
    GetItemRect(i, &rect);
    if (rect.PtInRect(point)) return i;
  }
  return -1;
}

bool CXTPExcelTabCtrl::IsButtonEnabled(XTPExcelTabButton button) const {
  if (button == xtpExcelTabHome || button == xtpExcelTabLeft) return m_offset > 0;
  CRect client;
  GetClientRect(&client);
  const int visible = (GetStyle() & FTS_XT_HSCROLL) != 0 ? m_gripper : client.Width() - GetTabsLeft();
  // Right and end work while tabs stick out past the visible width: with 300 in total and 200
  // visible, they stop at an offset of 100.
  return GetTotalTabsWidth() - m_offset > visible;
}

int CXTPExcelTabCtrl::InsertItem(int index, const char16_t* caption, CWnd* page) {
  if (index < 0) return -1;
  index = std::min(index, GetItemCount());
  m_items.insert(m_items.begin() + index, Item{caption != nullptr ? caption : u"", page});
  // After the insertion the old index may name another tab, so it is dropped before the new tab is
  // selected. A new tab becomes current here, unlike in CTabCtrl, and the parent is not notified.
  m_current = -1;
  SetCurSel(index);
  RecalcLayout();
  return index;
}

BOOL CXTPExcelTabCtrl::DeleteItem(int index) {
  if (index < 0 || index >= GetItemCount()) return FALSE;
  if (CWnd* page = m_items[index].page; page != nullptr && page->m_hWnd != 0) page->ShowWindow(SW_HIDE);
  m_items.erase(m_items.begin() + index);
  if (m_current > index || m_current >= GetItemCount()) --m_current;
  // Keeps at least the last pixel of the strip in reach: an offset of 200 with 120 pixels of tabs
  // left becomes 119, and with no tabs it becomes 0.
  m_offset = std::min(m_offset, std::max(0, GetTotalTabsWidth() - 1));
  ShowPages();
  RecalcLayout();
  return TRUE;
}

void CXTPExcelTabCtrl::DeleteAllItems() {
  while (!m_items.empty()) DeleteItem(GetItemCount() - 1);
  m_offset = 0;
}

int CXTPExcelTabCtrl::SetCurSel(int index) {
  if (index < 0 || index >= GetItemCount()) return -1;
  const int previous = m_current;
  m_current = index;
  // Scrolls first, so the repaint asked for below already uses the new offset.
  ScrollIntoView(index);
  ShowPages();
  Invalidate();
  return previous;
}

CXStringT CXTPExcelTabCtrl::GetItemText(int index) const {
  return index >= 0 && index < GetItemCount() ? m_items[index].caption : CXStringT();
}

BOOL CXTPExcelTabCtrl::SetItemText(int index, const char16_t* text) {
  if (index < 0 || index >= GetItemCount()) return FALSE;
  m_items[index].caption = text != nullptr ? text : u"";
  RecalcLayout();
  return TRUE;
}

CWnd* CXTPExcelTabCtrl::GetItemWindow(int index) const {
  return index >= 0 && index < GetItemCount() ? m_items[index].page : nullptr;
}

void CXTPExcelTabCtrl::ScrollIntoView(int index) {
  if (m_hWnd == 0) return;
  CRect rect;
  GetItemRect(index, &rect);
  CRect client;
  GetClientRect(&client);
  const int left = GetTabsLeft();
  const int right = (GetStyle() & FTS_XT_HSCROLL) != 0 ? left + m_gripper : client.right;
  // With the strip from 64 to 264, a tab at 240..300 adds 36 to the offset and ends at the right
  // edge. A tab wider than the strip is not moved that way, as its beginning would slide out of
  // view.
  if (rect.left < left) {
    m_offset -= left - rect.left;
  } else if (rect.right > right && rect.Width() <= right - left) {
    m_offset += rect.right - right;
  }
  m_offset = std::max(0, m_offset);
}

// Takes the width of the tab strip, counted from GetTabsLeft, in pixels or as a percentage of the
// client width. It stores both, so that RecalcLayout can scale the strip when the control is
// resized.
void CXTPExcelTabCtrl::SetGripperPosition(int value, bool percent) {
  CRect client;
  GetClientRect(&client);
  int pixels = percent ? client.Width() * value / 100 : value;
  // Leaves room for four buttons, whichever are shown, and one tab height. A client 400 wide with
  // buttons of 16 and tabs of 18 allows 400 - 64 - 18 = 318.
  const int limit = std::max(0, client.Width() - 4 * m_theme->m_nButtonWidth - m_theme->m_nTabHeight);
  pixels = std::clamp(pixels, 0, limit);
  m_gripper = pixels;
  // A client without width leaves the stored percentage alone and avoids a division by zero.
  if (client.Width() > 0) m_gripperPercent = pixels * 100 / client.Width();
  if (m_scrollBar.m_hWnd != 0) {
    const int h = m_theme->m_nTabHeight;
    const int top = (GetStyle() & FTS_XT_BOTTOM) != 0 ? client.bottom - h : client.top;
    const int x = GetTabsLeft() + m_gripper + kGripperWidth;
    m_scrollBar.MoveWindow(x, top, std::max(0, static_cast<int>(client.right) - x), h);
  }
  Invalidate();
}

void CXTPExcelTabCtrl::PlacePages() {
  CRect area;
  GetClientRect(&area);
  if ((GetStyle() & FTS_XT_BOTTOM) != 0) {
    // The limit keeps the area from turning inside out when the control is lower than its tabs.
    area.bottom = std::max(area.top, area.bottom - m_theme->m_nTabHeight);
  } else {
    area.top = std::min(area.bottom, area.top + m_theme->m_nTabHeight);
  }
  for (Item& item : m_items) PlacePage(*this, item.page, area);
}

void CXTPExcelTabCtrl::ShowPages() {
  CWnd* shown = m_current >= 0 && m_current < GetItemCount() ? m_items[m_current].page : nullptr;
  if (shown != nullptr && shown->m_hWnd != 0) shown->ShowWindow(SW_SHOW);
  for (Item& item : m_items) {
    if (item.page != shown && item.page != nullptr && item.page->m_hWnd != 0) item.page->ShowWindow(SW_HIDE);
  }
}

// No tab rectangles are stored here, so just the pages and the gripper have to be set again. The
// scroll offset is left to the callers.
void CXTPExcelTabCtrl::RecalcLayout() {
  if (m_hWnd == 0) return;
  PlacePages();
  SetGripperPosition(m_gripperPercent, true);
  Invalidate();
}

void CXTPExcelTabCtrl::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // Starts again from the first tab and then scrolls to the current one. RecalcLayout has to come
  // before that, since ScrollIntoView depends on the new gripper position.
  m_offset = 0;
  RecalcLayout();
  if (m_current >= 0) ScrollIntoView(m_current);
}

// Nothing is erased: OnPaint fills the band with the tabs, and the area beside it is left to the
// page windows.
BOOL CXTPExcelTabCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPExcelTabCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const int h = m_theme->m_nTabHeight;
  const bool bottom = (GetStyle() & FTS_XT_BOTTOM) != 0;
  CRect band(client.left, bottom ? client.bottom - h : client.top, client.right, bottom ? client.bottom : client.top + h);
  dc.FillSolidRect(&band, ::GetSysColor(COLOR_3DFACE));
  for (XTPExcelTabButton button : {xtpExcelTabHome, xtpExcelTabLeft, xtpExcelTabRight, xtpExcelTabEnd}) {
    const CRect rect = GetButtonRect(button);
    if (!rect.IsRectEmpty()) m_theme->DrawButton(&dc, this, rect, button, IsButtonEnabled(button) ? xtpExcelButtonEnabled : 0);
  }
  const int left = GetTabsLeft();
  const int right = (GetStyle() & FTS_XT_HSCROLL) != 0 ? left + m_gripper : client.right;
  if (right > left) {
    // The clip keeps scrolled tabs off the buttons and the gripper. It is undone before the
    // gripper is drawn, which lies outside it.
    dc.SaveDC();
    dc.IntersectClipRect(left, band.top, right, band.bottom);
    // The other tabs from left to right, then the current one over its neighbours.
    for (int i = 0; i < GetItemCount(); ++i) {
      if (i == m_current) continue;
      CRect rect;
      GetItemRect(i, &rect);
      m_theme->DrawTab(&dc, this, rect.TopLeft(), i, false);
    }
    if (m_current >= 0) {
      CRect rect;
      GetItemRect(m_current, &rect);
      m_theme->DrawTab(&dc, this, rect.TopLeft(), m_current, true);
    }
    dc.RestoreDC(-1);
  }
  if ((GetStyle() & FTS_XT_HSCROLL) != 0) {
    const CRect grip(right, band.top, right + kGripperWidth, band.bottom);
    dc.Draw3dRect(&grip, ::GetSysColor(COLOR_3DHIGHLIGHT), ::GetSysColor(COLOR_3DSHADOW));
  }
}

// Tries the buttons first, then the gripper, then the tabs. A click on a disabled button does
// nothing here, since HitTest refuses points left of the strip.
void CXTPExcelTabCtrl::OnLButtonDown(UINT flags, CPoint point) {
  for (XTPExcelTabButton button : {xtpExcelTabHome, xtpExcelTabLeft, xtpExcelTabRight, xtpExcelTabEnd}) {
    if (!GetButtonRect(button).PtInRect(point) || !IsButtonEnabled(button)) continue;
    // Arrows scroll by one tab; home and end to the ends.
    int edge = 0;
    // Left edges of the tabs, measured from the start of the strip: widths 60, 70 and 80 give 0,
    // 60 and 130, with `edge` ending at 210.
    std::vector<int> starts;
    for (int i = 0; i < GetItemCount(); ++i) {
      starts.push_back(edge);
      edge += GetTabWidth(i);
    }
    if (button == xtpExcelTabHome) {
      m_offset = 0;
    } else if (button == xtpExcelTabLeft) {
      int next = 0;
      // Ends with the last start before the offset: from 130, or from 100 in the middle of a tab,
      // it goes back to 60.
      for (int start : starts) {
        if (start < m_offset) next = start;
      }
      m_offset = next;
    } else if (button == xtpExcelTabRight) {
      // Goes to the first start beyond the offset; if there is none, the offset stays.
      for (int start : starts) {
        if (start > m_offset) {
          m_offset = start;
          break;
        }
      }
    } else {
      CRect client;
      GetClientRect(&client);
      const int visible = (GetStyle() & FTS_XT_HSCROLL) != 0 ? m_gripper : client.Width() - GetTabsLeft();
      // Lines the end of the last tab up with the right edge: 210 pixels of tabs in 150 visible
      // give 60. Tabs that all fit give 0.
      m_offset = std::max(0, edge - visible);
    }
    Invalidate();
    return;
  }
  const int right = GetTabsLeft() + m_gripper;
  if ((GetStyle() & FTS_XT_HSCROLL) != 0 && point.x >= right && point.x < right + kGripperWidth) {
    m_dragGripper = true;
    // With the capture, moves and the release still arrive when the pointer leaves the control.
    SetCapture();
    return;
  }
  const int index = HitTest(point);
  if (index >= 0 && index != m_current) {
    NMHDR header;
    header.hwndFrom = m_hWnd;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    header.code = TCN_SELCHANGING;
    CWnd* parent = GetParent();
    // Copied first, because the parent may destroy this control during TCN_SELCHANGING, and
    // members must not be read after that.
    const HWND self = m_hWnd;
    if (parent != nullptr && parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) != 0) {
      return;
    }
    if (!::IsWindow(self)) return;
    SetCurSel(index);
    header.code = TCN_SELCHANGE;
    if (parent != nullptr) parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    return;
  }
  CWnd::OnLButtonDown(flags, point);
}

void CXTPExcelTabCtrl::OnMouseMove(UINT flags, CPoint point) {
  if (m_dragGripper) {
    // Half the gripper's width is taken off so that its middle follows the pointer: x 200 with
    // tabs from 64 gives 200 - 64 - 3 = 133.
    SetGripperPosition(point.x - GetTabsLeft() - kGripperWidth / 2, false);
    return;
  }
  CWnd::OnMouseMove(flags, point);
}

void CXTPExcelTabCtrl::OnLButtonUp(UINT flags, CPoint point) {
  if (m_dragGripper) {
    m_dragGripper = false;
    // Another window may have taken the capture in the meantime, and that one is left alone.
    if (GetCapture() == this) ::ReleaseCapture();
    return;
  }
  CWnd::OnLButtonUp(flags, point);
}

void CXTPExcelTabCtrl::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  // The strip's bar scrolls the current page.
  CWnd* page = GetItemWindow(m_current);
  if (bar == &m_scrollBar && page != nullptr && page->m_hWnd != 0) {
    // An lParam of 0 makes the message look as if it came from the page's own scroll bar, so a
    // page needs no special handling for this one.
    page->SendMessage(WM_HSCROLL, MAKEWPARAM(code, pos), 0);
    return;
  }
  CWnd::OnHScroll(code, pos, bar);
}
