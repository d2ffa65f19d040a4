/*
 * Draws a strip of tabs for quote-list pages and lets one scroll bar in the strip stand in for the
 * current page's horizontal bar. Tab entries, kept by index, say which tabs carry a menu mark;
 * m_nPressedTab links a press on such a mark with the menu command that arrives later. Insertions,
 * caption changes and resizes go through LayoutStrip, which sets the gripper, places the bar
 * beside it and then copies the page's range into it. The factories at the end hand each page to
 * one shared vector that owns it, so the tabs only borrow their pages.
 */
#include "app/quotes/lists/StockTabListCtrl.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/quotes/lists/StockCustomListCtrl.h"
#include "app/quotes/lists/StockLfcsList.h"
#include "app/quotes/lists/StockSearchResult.h"
#include "app/shell/base/ClassifyMenu.h"
#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/frame/Menu.h"
#include "store/profile/VersionControler.h"

namespace {

// COLORREF values are 0x00BBGGRR: 0x00FFFF is yellow and 0x803232 a dark blue.
constexpr COLORREF kStripBack = 0x000000;
constexpr COLORREF kTabBack = 0x000000;
constexpr COLORREF kCurrentFill = 0x803232;
constexpr COLORREF kCaption = 0xFFFFFF;
constexpr COLORREF kCurrentCaption = 0x00FFFF;
constexpr COLORREF kButtonFace = 0x803232;
constexpr COLORREF kArrowEnabled = 0x00FFFF;
constexpr COLORREF kArrowActive = 0xFFFFFF;
constexpr COLORREF kArrowDisabled = 0x989898;
constexpr int kBarHeight = 18;
// Shared by PlaceScrollBar and OnPaint, so that the bar starts exactly where the drawn gripper
// ends.
constexpr int kGripperWidth = 6;

// Every page the factories made, in order; pages whose windows have gone are let go as
// new ones come.
std::vector<std::unique_ptr<CWnd>>& CreatedPages() {
  // The vector is never deleted, so no page is destroyed by static destruction at exit;
  // DestroyAllPages is what empties it.
  static auto* pages = new std::vector<std::unique_ptr<CWnd>>;
  return *pages;
}

// Counts up from 100 across all strips and page kinds, and a number is not handed out again when
// its page closes.
UINT NextPageId() {
  static UINT next = 100;
  return next++;
}

// Takes ownership of the page. The sweep before it deletes the objects whose windows are gone, so
// a pointer to a closed page may dangle as soon as another page is made.
void Remember(CWnd* page) {
  auto& pages = CreatedPages();
  pages.erase(std::remove_if(pages.begin(), pages.end(),
                             [](const std::unique_ptr<CWnd>& p) { return p->m_hWnd == 0 || !::IsWindow(p->m_hWnd); }),
              pages.end());
  pages.emplace_back(page);
}

void TellFailure(const char16_t* text) { ::MessageBox(0, text, CVersionControler::GetAppName().c_str(), MB_OK); }

// The unique_ptr frees the page if Create fails or there is no strip; the caller then gets null
// after the message. On success the page belongs to CreatedPages and the pointer returned is only
// borrowed.
template <class List>
CStockListCtrl* CreateListPage(CStockTabListCtrl* tabs) {
  auto list = std::make_unique<List>();
  if (tabs == nullptr || !list->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 0, 0), tabs, NextPageId())) {
    TellFailure(u"创建StockListCtrl失败！\n");
    return nullptr;
  }
  CStockListCtrl* page = list.release();
  Remember(page);
  return page;
}

}  // namespace

// ---------------------------------------------------------------- paint manager

CStockTabListCtrlTabPaintManager::CStockTabListCtrlTabPaintManager() {
  m_pNormalFont = &KaiTi_14_7_Font;
  m_pSelectedFont = &KaiTi_14_7_Font;
  m_clrNormalBack = kTabBack;
  m_clrNormalText = kCaption;
  m_clrSelectedBack = kTabBack;
  m_clrSelectedText = kCurrentCaption;
  m_clrBorder = UITEMPLATE_PAGE_SPLITTER_COLOR;
  m_nTabHeight = kBarHeight;
  m_nButtonWidth = kBarHeight;
}

int CStockTabListCtrlTabPaintManager::DrawTab(CDC* dc, CXTPExcelTabCtrl* ctrl, CPoint origin, int index, bool current) {
  const int saved = dc->SaveDC();
  // Maps logical 0 to the origin: with origin.x 50 the window origin is -50, so a tab drawn at 0
  // appears at 50. RestoreDC puts the old mapping back.
  dc->SetWindowOrg(-origin.x, -origin.y);
  const int width = DrawTabWithMark(dc, ctrl, 0, index, current, false, kCaption);
  dc->RestoreDC(saved);
  return width;
}

int CStockTabListCtrlTabPaintManager::DrawTabWithMark(CDC* dc, CXTPExcelTabCtrl* ctrl, int left, int index,
                                                      bool current, bool menu, COLORREF text) {
  const int width = GetTabWidth(dc, ctrl, index);
  // One pixel wider than the width returned, so neighbours share a border: a tab of width 60 at 0
  // draws its right edge in column 60, where the next tab starts.
  const CRect tab(left, 0, left + width + 1, m_nTabHeight);
  dc->FillSolidRect(&tab, kTabBack);
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* oldPen = dc->SelectObject(&pen);
  // With the null brush Rectangle draws only the outline and keeps the fill. The old pen goes back
  // afterwards, because a pen must not be deleted while selected.
  CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
  dc->Rectangle(&tab);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
  if (current) {
    CRect inside = tab;
    // Leaves the border and one pixel of background visible around the fill.
    inside.DeflateRect(2, 2);
    dc->FillSolidRect(&inside, kCurrentFill);
  }
  CFont* oldFont = dc->SelectObject(m_pNormalFont);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(text);
  CXStringT caption = ctrl->GetItemText(index);
  if (menu) caption += u" ";
  // Centred on the band: the faces that stand in for 楷体 are taller than the original's,
  // so the caption is not moved further down.
  CRect textRect = tab;
  if (menu) textRect.right -= 13;  // the caption and the mark share the tab
  dc->DrawText(caption, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  dc->SelectObject(oldFont);
  if (menu) {
    CGdiPath mark;
    // The mark is 9 wide and starts 13 from the tab's right edge, which leaves 4 pixels free. At
    // tab height 18 it is 18 - 10 = 8 high, from 5 to 13.
    mark.MakeArrow(RectF(static_cast<float>(tab.right - 13), 5.0f, 9.0f, static_cast<float>(m_nTabHeight - 10)), 3);
    FillPathSolid(dc, mark, 0xFFFFFFFF, true);
  }
  return width;
}

void CStockTabListCtrlTabPaintManager::DrawButton(CDC* dc, CXTPExcelTabCtrl*, const CRect& rect,
                                                  XTPExcelTabButton button, UINT state) {
  CRect face = rect;
  face.OffsetRect(-2, -2);
  dc->FillSolidRect(&face, kButtonFace);
  COLORREF color = kArrowDisabled;
  // Pressed or hot outranks enabled; with none of the three bits the arrow keeps the disabled
  // grey.
  if ((state & (xtpExcelButtonPressed | xtpExcelButtonHot)) != 0) {
    color = kArrowActive;
  } else if ((state & xtpExcelButtonEnabled) != 0) {
    color = kArrowEnabled;
  }
  DrawButtonArrow(dc, face.CenterPoint(), button, color);
}

// ---------------------------------------------------------------- CStockTabListCtrl

CStockTabListCtrl::CStockTabListCtrl() { SetTheme(new CStockTabListCtrlTabPaintManager); }

CStockTabListCtrl::~CStockTabListCtrl() {
  // Done here rather than left to the base destructor, so that this class's handlers and members
  // still exist while the window closes.
  if (m_hWnd != 0) DestroyWindow();
}

// The cast is unchecked and relies on the theme set in the constructor; a theme of another type
// must not replace it.
CStockTabListCtrlTabPaintManager* CStockTabListCtrl::PaintManager() const {
  return static_cast<CStockTabListCtrlTabPaintManager*>(GetTheme());
}

int CStockTabListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CXTPExcelTabCtrl::OnCreate(createStruct) == -1) return -1;
  // Without this style the strip's bar is not created, and PlaceScrollBar and SyncScrollBar return
  // at its zero handle. If creating it fails, -1 stops the strip's own creation.
  if ((GetStyle() & FTS_XT_HSCROLL) != 0) {
    if (!m_wndScrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 0, 0), this, kStripScrollBarId)) return -1;
    // The kit's own bar stays out of sight: the strip's bar stands in for it.
    if (m_scrollBar.m_hWnd != 0) m_scrollBar.ShowWindow(SW_HIDE);
  }
  return 0;
}

// emplace does not overwrite, here or in the two setters below: the first kind set for an index
// stays.
void CStockTabListCtrl::SetPlainTab(int index) { m_entries.emplace(index, TabEntry{kPlainTab, CXStringT()}); }

void CStockTabListCtrl::SetSystemMenuTab(int index, const CXStringT& menuName) {
  m_entries.emplace(index, TabEntry{kSystemMenuTab, menuName});
}

void CStockTabListCtrl::SetCustomMenuTab(int index, const CXStringT& menuName) {
  m_entries.emplace(index, TabEntry{kCustomMenuTab, menuName});
}

// An index without an entry gives a default one, so callers may ask before checking for -1.
CStockTabListCtrl::TabEntry CStockTabListCtrl::GetTabEntry(int index) const {
  const auto found = m_entries.find(index);
  return found != m_entries.end() ? found->second : TabEntry{};
}

int CStockTabListCtrl::InsertItem(int index, const char16_t* caption, CWnd* page) {
  const int added = CXTPExcelTabCtrl::InsertItem(index, caption, page);
  if (added >= 0) LayoutStrip();
  return added;
}

// A new text can change the tab's width, so the gripper and the bar are laid out again.
bool CStockTabListCtrl::SetTabCaption(int index, const CXStringT& text) {
  if (!SetItemText(index, text.c_str())) return false;
  LayoutStrip();
  Invalidate(FALSE);
  return true;
}

int CStockTabListCtrl::SetCurSel(int index) {
  const int previous = CXTPExcelTabCtrl::SetCurSel(index);
  // The base returns -1 both for a bad index and when nothing was selected before, so the index is
  // checked too. With three tabs, a first SetCurSel(0) still updates the bar and returns -1, while
  // SetCurSel(5) stops here.
  if (previous == -1 && (index < 0 || index >= GetItemCount())) return -1;
  SyncScrollBar();
  Invalidate(FALSE);
  return previous;
}

// The gripper moves first because PlaceScrollBar reads its position. It goes to the end of the
// tabs each time, so a position the user dragged it to is not kept.
void CStockTabListCtrl::LayoutStrip() {
  if (m_hWnd == 0) return;
  if ((GetStyle() & FTS_XT_HSCROLL) != 0) {
    SetGripperPosition(GetTotalTabsWidth(), false);
    if (m_scrollBar.m_hWnd != 0) m_scrollBar.ShowWindow(SW_HIDE);
    PlaceScrollBar();
  }
  SyncScrollBar();
}

void CStockTabListCtrl::PlaceScrollBar() {
  if (m_wndScrollBar.m_hWnd == 0) return;
  CRect client;
  GetClientRect(&client);
  const int h = GetTheme()->m_nTabHeight;
  const int top = (GetStyle() & FTS_XT_BOTTOM) != 0 ? client.bottom - h : client.top;
  // With tabs starting at 72 and the gripper at 200, x is 72 + 200 + 6 = 278; a client 800 wide
  // leaves 522 for the bar, and one 250 wide gives 0 instead of -28.
  const int x = GetTabsLeft() + GetGripperPosition() + kGripperWidth;
  m_wndScrollBar.MoveWindow(x, top, std::max(0, static_cast<int>(client.right) - x), h);
}

// A result page is a window around its list, so the inner list is returned. A null page or one of
// another type gives null.
CStockListCtrl* CStockTabListCtrl::ListOfPage(CWnd* page) {
  if (auto* list = dynamic_cast<CStockListCtrl*>(page)) return list;
  if (auto* results = dynamic_cast<CStockSearchResultWnd*>(page)) return &results->m_wndList;
  return nullptr;
}

// Has to run after anything that changes the current page, its column widths or its offset, since
// the bar holds only a copy of the list's range. Without a live list the bar is disabled.
void CStockTabListCtrl::SyncScrollBar() {
  if (m_wndScrollBar.m_hWnd == 0) return;
  CStockListCtrl* list = ListOfPage(GetItemWindow(GetCurSel()));
  if (list == nullptr || list->m_hWnd == 0) {
    m_wndScrollBar.EnableWindow(FALSE);
    return;
  }
  list->EnableOwnHScrollBar(FALSE);
  SCROLLINFO info;
  list->GetHScrollInfo(&info);
  // Something to scroll: a page that does not show all of the range.
  const bool scrolls = info.nPage != 0 && static_cast<int>(info.nPage) + info.nMin < info.nMax;
  m_wndScrollBar.EnableWindow(scrolls ? TRUE : FALSE);
  if (scrolls) {
    // Names the three parts to apply, whatever mask the list's answer carried.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    m_wndScrollBar.SetScrollInfo(&info);
  }
}

bool CStockTabListCtrl::IsInMarkZone(int index, CPoint point) const {
  const TabEntry entry = GetTabEntry(index);
  if (entry.kind != kSystemMenuTab && entry.kind != kCustomMenuTab) return false;
  CRect rect;
  if (!GetItemRect(index, &rect)) return false;
  // Measured back from the tab's right edge, with the left limit included and the right one not.
  // Only x is tested, because callers pass a tab that HitTest found under the point.
  return point.x >= rect.right - kMarkZoneStart && point.x < rect.right - kMarkZoneEnd;
}

void CStockTabListCtrl::OnSize(UINT type, int cx, int cy) {
  CXTPExcelTabCtrl::OnSize(type, cx, cy);
  // A resize shows the first tab at the left edge again, wherever the current one is.
  m_offset = 0;
  // Set before LayoutStrip, because PlaceScrollBar takes the bar's height from the theme.
  GetTheme()->m_nTabHeight = kBarHeight;
  GetTheme()->m_nButtonWidth = kBarHeight;
  LayoutStrip();
}

void CStockTabListCtrl::OnLButtonDown(UINT flags, CPoint point) {
  // Remembered for WindowProc, which needs it when the menu's command arrives. A press beside the
  // tabs stores a negative index, and a later command then goes to the base class.
  m_nPressedTab = HitTest(point);
  if (m_nPressedTab >= 0 && IsInMarkZone(m_nPressedTab, point)) {
    const TabEntry entry = GetTabEntry(m_nPressedTab);
    CStockTabListDynamicMenu& menu = GetStockTabListDynamicMenu();
    // A press on the mark does not reach the base handler, so the tab is not selected yet; that
    // happens once a menu item is picked. If the menu cannot be loaded, the press does nothing
    // more.
    const bool loaded = entry.kind == kSystemMenuTab ? menu.LoadSystemClassifyMenu(entry.menuName)
                                                     : menu.LoadCustomClassifyMenu(entry.menuName);
    if (!loaded) return;
    CPoint screen = point;
    ClientToScreen(&screen);
    ::TrackPopupMenu(menu.m_hMenu, TPM_BOTTOMALIGN | TPM_LEFTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    return;
  }
  CXTPExcelTabCtrl::OnLButtonDown(flags, point);
  SyncScrollBar();
  Invalidate(FALSE);
}

void CStockTabListCtrl::OnMouseMove(UINT flags, CPoint point) {
  const int index = HitTest(point);
  if (index >= 0 && IsInMarkZone(index, point)) ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
  // Read before the base handler, which moves the gripper during a drag, so that the two positions
  // can be compared.
  const int gripper = GetGripperPosition();
  CXTPExcelTabCtrl::OnMouseMove(flags, point);
  // A dragged gripper takes the strip's bar along.
  if (GetGripperPosition() != gripper) PlaceScrollBar();
}

void CStockTabListCtrl::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  if (bar != &m_wndScrollBar) return CXTPExcelTabCtrl::OnHScroll(code, pos, bar);
  CStockListCtrl* list = ListOfPage(GetItemWindow(GetCurSel()));
  if (list != nullptr && list->m_hWnd != 0 && (code == SB_THUMBTRACK || code == SB_THUMBPOSITION)) {
    // Whole columns: the scrolled column under the position starts the scrolled part.
    CXTPReportColumns* columns = list->GetColumns();
    const int frozen = list->GetFreezeColumnsCount();
    int offset = 0;
    // Adds up widths until the position falls inside a column, skipping those with no width. With
    // scrolled columns of 80, 60 and 70, position 100 gives offset 80 and position 140 gives 140.
    // SyncScrollBar then moves the thumb to the column edge chosen.
    for (int i = frozen; i < columns->GetCount(); ++i) {
      const int width = list->GetColumnDrawWidth(columns->GetAt(i));
      if (width <= 0) continue;
      if (static_cast<int>(pos) < offset + width) break;
      offset += width;
    }
    list->SetLeftOffset(offset);
  }
  SyncScrollBar();
}

BOOL CStockTabListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // A page's column was dragged wider or narrower: the strip's bar follows.
  if (header != nullptr && header->code == XTP_NM_REPORT_HEADER_ENDTRACK) SyncScrollBar();
  return CXTPExcelTabCtrl::OnNotify(wParam, lParam, result);
}

LRESULT CStockTabListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A high word of 0 marks a menu command. It is taken for the tab pressed last, and only if that
  // tab has a menu; others go to the base class.
  if (message == WM_COMMAND && HIWORD(wParam) == 0) {
    const TabEntry entry = GetTabEntry(m_nPressedTab);
    if (m_nPressedTab >= 0 && (entry.kind == kSystemMenuTab || entry.kind == kCustomMenuTab)) {
      const UINT id = LOWORD(wParam);
      const CXStringT text = GetStockTabListDynamicMenu().GetCommandText(id);
      // Kept in a local, because the calls below can run handlers that change m_nPressedTab.
      const int tab = m_nPressedTab;
      SetCurSel(tab);
      SetTabCaption(tab, text);
      if (CWnd* page = GetItemWindow(tab); page != nullptr && page->m_hWnd != 0) {
        page->SendMessage(WM_COMMAND, wParam, lParam);
      }
      // Once more after the page has handled the command, since its columns may differ now.
      SyncScrollBar();
      return 0;
    }
  }
  return CXTPExcelTabCtrl::WindowProc(message, wParam, lParam);
}

void CStockTabListCtrl::OnPaint() {
  // Built before the early return below, because it validates the window; without it WM_PAINT
  // would keep coming.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const int h = GetTheme()->m_nTabHeight;
  const bool bottom = (GetStyle() & FTS_XT_BOTTOM) != 0;
  const CRect band(client.left, bottom ? client.bottom - h : client.top, client.right,
                   bottom ? client.bottom : client.top + h);
  if (band.IsRectEmpty()) return;
  // The band is put together in memory and copied to the screen in one step, which avoids flicker.
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap picture;
  picture.CreateCompatibleBitmap(&dc, band.Width(), band.Height());
  CBitmap* oldPicture = memory.SelectObject(&picture);
  const CRect local(0, 0, band.Width(), band.Height());
  memory.FillSolidRect(&local, kStripBack);
  // The line along the edge that faces the pages.
  memory.FillSolidRect(0, bottom ? 0 : local.bottom - 1, local.Width(), 1, kStripBack);

  for (XTPExcelTabButton button : {xtpExcelTabHome, xtpExcelTabLeft, xtpExcelTabRight, xtpExcelTabEnd}) {
    CRect rect = GetButtonRect(button);
    if (rect.IsRectEmpty()) continue;
    // Button rectangles are in client coordinates, the picture starts at the band's corner: in a
    // bottom strip with band.top 300, a button at 302 is drawn at 2.
    rect.OffsetRect(-band.left, -band.top);
    PaintManager()->DrawButton(&memory, this, rect, button, IsButtonEnabled(button) ? xtpExcelButtonEnabled : 0);
  }

  const int left = GetTabsLeft();
  const bool scrollBar = (GetStyle() & FTS_XT_HSCROLL) != 0;
  // With the strip's scroll bar the tabs are cut off at the gripper; otherwise they may use the
  // rest of the band.
  const int right = scrollBar ? left + GetGripperPosition() : band.Width();
  if (right > left && GetItemCount() > 0) {
    // All tabs into one picture as wide as the tabs, the current one last; the visible part
    // at the strip's offset goes to the tab area.
    const int total = GetTotalTabsWidth();
    CDC tabsDC;
    tabsDC.CreateCompatibleDC(&dc);
    CBitmap tabs;
    // The spare width has room for the last tab's right border, which DrawTabWithMark puts one
    // pixel past the tab's width.
    tabs.CreateCompatibleBitmap(&dc, total + 20, h);
    CBitmap* oldTabs = tabsDC.SelectObject(&tabs);
    tabsDC.FillSolidRect(0, 0, total + 20, h, kStripBack);
    int x = 0;
    int currentX = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
      const int kind = GetTabEntry(i).kind;
      // Only the place of the current tab is noted here. With widths 50, 60 and 40 and tab 1
      // current, currentX is 50 and tab 2 is drawn at 110; tab 1 follows after the loop, over the
      // borders it shares.
      if (i == GetCurSel()) {
        currentX = x;
        x += GetTabWidth(i);
        continue;
      }
      x += PaintManager()->DrawTabWithMark(&tabsDC, this, x, i, false, kind != kPlainTab, kCaption);
    }
    if (GetCurSel() >= 0) {
      PaintManager()->DrawTabWithMark(&tabsDC, this, currentX, GetCurSel(), true,
                                      GetTabEntry(GetCurSel()).kind != kPlainTab, kCurrentCaption);
    }
    memory.BitBlt(left, 0, right - left, h, &tabsDC, GetScrollOffset(), 0, SRCCOPY);
    // Selected out before the bitmap's destructor runs, since a bitmap still selected in a DC
    // cannot be deleted; the picture below is treated the same way.
    tabsDC.SelectObject(oldTabs);
  }
  if (scrollBar) {
    CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
    CPen* oldPen = memory.SelectObject(&pen);
    CGdiObject* oldBrush = memory.SelectStockObject(NULL_BRUSH);
    memory.Rectangle(right, 0, right + kGripperWidth, h);
    memory.SelectObject(oldBrush);
    memory.SelectObject(oldPen);
  }
  dc.BitBlt(band.left, band.top, band.Width(), band.Height(), &memory, 0, 0, SRCCOPY);
  memory.SelectObject(oldPicture);
}

// ---------------------------------------------------------------- CAutoStockTabListCtrl

CStockListCtrl* CAutoStockTabListCtrl::CreateStockListPage(CStockTabListCtrl* tabs) {
  return CreateListPage<CStockListCtrl>(tabs);
}

CStockListCtrl* CAutoStockTabListCtrl::CreateCustomListPage(CStockTabListCtrl* tabs) {
  return CreateListPage<CStockCustomListCtrl>(tabs);
}

CStockListCtrl* CAutoStockTabListCtrl::CreateLfcsListPage(CStockTabListCtrl* tabs) {
  return CreateListPage<CStockLfcsList>(tabs);
}

// Hands the page over as CreateListPage does, but returns the outer window; ListOfPage finds the
// list inside it.
CWnd* CAutoStockTabListCtrl::CreateSearchResultPage(CStockTabListCtrl* tabs) {
  auto window = std::make_unique<CStockSearchResultWnd>();
  if (tabs == nullptr || !window->CStockWndBase::Create(tabs, NextPageId())) {
    TellFailure(u"创建CStockSearchResultWnd失败！\n");
    return nullptr;
  }
  CWnd* page = window.release();
  Remember(page);
  return page;
}

int CAutoStockTabListCtrl::AddLfcsPage(const CXStringT& caption) {
  CStockListCtrl* page = CreateLfcsListPage(this);
  if (page == nullptr) return -1;
  // Both lines read the count before the tab exists: with three tabs, the entry and the tab both
  // get index 3. After InsertItem the count would be 4 and the entry would miss its tab.
  SetPlainTab(GetItemCount());
  return InsertItem(GetItemCount(), caption.c_str(), page);
}

// Closes the pages of all strips. The windows go first, while every page object still exists, and
// the objects only afterwards. No page may be created during the loop, as Remember changes the
// same vector.
void CAutoStockTabListCtrl::DestroyAllPages() {
  auto& pages = CreatedPages();
  for (auto& page : pages) {
    if (page->m_hWnd != 0 && ::IsWindow(page->m_hWnd)) page->DestroyWindow();
  }
  pages.clear();
}

// Tests each window, because closed pages stay in the vector until the next page is made and its
// size would count them too.
int CAutoStockTabListCtrl::GetLivePageCount() {
  int live = 0;
  for (const auto& page : CreatedPages()) live += page->m_hWnd != 0 && ::IsWindow(page->m_hWnd) ? 1 : 0;
  return live;
}
