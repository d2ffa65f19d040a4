/*
 * Keeps a panel's groups and link items as a vertical stack, draws them and turns mouse input into
 * opening, scrolling or notifications. Reposition is the hub: changes to groups, items, icon size,
 * scroll offset or window size end there, and it has PlaceEntries write a rectangle into each
 * entry. Those rectangles are client coordinates with the scroll offset already taken off, so
 * OnPaint and HitTest read them as they stand and do no layout of their own. Opening and closing
 * goes from a group through OnExpanding, where the toolbox rule of one open group is kept.
 */
#include "platform/qt/taskpanel/TaskPanel.h"

#include <algorithm>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/gdi/Image.h"

namespace {

constexpr COLORREF kBackground = 0xF7EFEA;
constexpr COLORREF kBandTop = 0xFFFFFF;
constexpr COLORREF kBandBottom = 0xE8D3C6;
constexpr COLORREF kBandOpenBottom = 0xD89A6A;
constexpr COLORREF kBandText = 0x5D2E1C;
constexpr COLORREF kItemText = 0x8B3A16;
constexpr COLORREF kItemsFace = 0xFFFAF6;
constexpr COLORREF kFrame = 0xD8C2B4;

// Mixes each colour channel separately, one pixel row at a time. With 255 at the top, 198 at the
// bottom and a height of 24, row 12 gets 255 - 28 = 227 and the last row, 23, gets 201: the bottom
// colour is approached but not quite reached.
void FillVertical(CDC* dc, const CRect& rect, COLORREF top, COLORREF bottom) {
  const int h = std::max(1, rect.Height());
  for (int y = 0; y < rect.Height(); ++y) {
    const auto mix = [&](int shift) {
      const int a = (top >> shift) & 0xFF;
      const int b = (bottom >> shift) & 0xFF;
      return static_cast<COLORREF>((a + (b - a) * y / h) & 0xFF) << shift;
    };
    dc->FillSolidRect(CRect(rect.left, rect.top + y, rect.right, rect.top + y + 1), mix(0) | mix(8) | mix(16));
  }
}

}  // namespace

// ---------------------------------------------------------------- entries

void CXTPTaskPanelItem::SetCaption(const CXStringT& caption) {
  m_caption = caption;
  // A caption has no influence on the layout, so a repaint is enough; before the window exists
  // there is nothing to repaint.
  if (m_panel != nullptr && m_panel->m_hWnd != 0) m_panel->Invalidate(FALSE);
}

void CXTPTaskPanelItem::Remove() {
  // This destroys the entry itself, so nothing may touch its members after the call.
  if (m_panel != nullptr) m_panel->RemoveEntry(this);
}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::AddLinkItem(int id, int iconIndex) {
  // The vector holds unique_ptrs, so its growth moves only the pointers and entries handed out
  // earlier stay where they are.
  m_items.push_back(std::make_unique<CXTPTaskPanelGroupItem>(GetTaskPanel(), this, id, iconIndex));
  if (CXTPTaskPanel* panel = GetTaskPanel()) panel->Reposition();
  return m_items.back().get();
}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::GetItemAt(int index) const {
  if (index < 0 || index >= GetItemCount()) return nullptr;
  return m_items[static_cast<size_t>(index)].get();
}

// Ids are not checked for duplicates: the first item added with the id is the one found.
CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::FindItem(int id) const {
  for (const auto& item : m_items) {
    if (item->GetID() == id) return item.get();
  }
  return nullptr;
}

void CXTPTaskPanelGroup::SetExpanded(bool expanded) {
  if (CXTPTaskPanel* panel = GetTaskPanel()) {
    // The panel sets m_expanded, since in the toolbox behaviour other groups may have to close or
    // the request may be refused.
    panel->OnExpanding(this, expanded);
  } else {
    m_expanded = expanded;
  }
}

// ---------------------------------------------------------------- the panel

CXTPTaskPanel::CXTPTaskPanel() = default;

CXTPTaskPanel::~CXTPTaskPanel() {
  // The window goes while this class is still whole; in the base destructor, virtual calls such as
  // OnDestroy would no longer reach the overrides here.
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
  for (auto& [index, icon] : m_images) ::DestroyIcon(icon);
}

BOOL CXTPTaskPanel::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, nullptr, u"", style | WS_CHILD, rect, parent, id);
}

void CXTPTaskPanel::SetBehaviour(XTPTaskPanelBehaviour behaviour) {
  m_behaviour = behaviour;
  // Only the toolbox behaviour limits the open groups; a change to another one leaves them as they
  // are.
  if (behaviour != xtpTaskPanelBehaviourToolbox) return;
  // One open group at most: the first one open stays.
  m_pActive = nullptr;
  // With the second and third of three groups open, the second becomes active and the third is
  // closed.
  for (auto& group : m_groups) {
    if (!group->m_expanded) continue;
    if (m_pActive == nullptr) {
      m_pActive = group.get();
    } else {
      group->m_expanded = false;
    }
  }
  Reposition();
}

void CXTPTaskPanel::SetIconSize(CSize size) {
  m_iconSize = size;
  Reposition();
}

void CXTPTaskPanel::SetImage(int index, HICON icon) {
  // An index has at most one entry, because the old one is taken out before a new one is appended;
  // the loop can therefore stop at the first match.
  for (auto it = m_images.begin(); it != m_images.end(); ++it) {
    if (it->first != index) continue;
    ::DestroyIcon(it->second);
    m_images.erase(it);
    break;
  }
  if (icon != nullptr) m_images.emplace_back(index, icon);
}

HICON CXTPTaskPanel::GetImage(int index) const {
  for (const auto& [i, icon] : m_images) {
    if (i == index) return icon;
  }
  return nullptr;
}

CXTPTaskPanelGroup* CXTPTaskPanel::AddGroup(int id, int iconIndex) {
  // A new group starts closed and takes up only its caption band until it is opened.
  m_groups.push_back(std::make_unique<CXTPTaskPanelGroup>(this, id, iconIndex));
  Reposition();
  return m_groups.back().get();
}

CXTPTaskPanelGroup* CXTPTaskPanel::GetAt(int index) const {
  if (index < 0 || index >= GetGroupCount()) return nullptr;
  return m_groups[static_cast<size_t>(index)].get();
}

CXTPTaskPanelGroup* CXTPTaskPanel::FindGroup(int id) const {
  for (const auto& group : m_groups) {
    if (group->GetID() == id) return group.get();
  }
  return nullptr;
}

void CXTPTaskPanel::OnExpanding(CXTPTaskPanelGroup* group, bool expanded) {
  if (m_behaviour == xtpTaskPanelBehaviourToolbox) {
    // The open group cannot be closed by itself: another one opens in its place.
    if (!expanded) {
      // A request to close the active group changes nothing; any other group may be closed.
      if (group != m_pActive) group->m_expanded = false;
      Reposition();
      return;
    }
    // Everything is closed first and the wanted group opened below, so a click on the group
    // already open leaves it open.
    for (auto& other : m_groups) other->m_expanded = false;
    m_pActive = group;
  }
  group->m_expanded = expanded;
  Reposition();
}

void CXTPTaskPanel::RemoveEntry(CXTPTaskPanelItem* entry) {
  if (entry->GetType() == xtpTaskItemTypeGroup) {
    // Cleared before the erase, which frees the group together with its items and would leave
    // m_pActive dangling.
    if (entry == m_pActive) m_pActive = nullptr;
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(), [entry](const auto& g) { return g.get() == entry; }),
                   m_groups.end());
  } else {
    CXTPTaskPanelGroup* group = entry->GetItemGroup();
    auto& items = group->m_items;
    // Matches by address, not by id, so other items with the same id stay.
    items.erase(std::remove_if(items.begin(), items.end(), [entry](const auto& i) { return i.get() == entry; }),
                items.end());
  }
  Reposition();
}

void CXTPTaskPanel::RemoveAll() {
  m_groups.clear();
  m_pActive = nullptr;
  Reposition();
}

// Icons 16 high give rows of 20 and icons 32 high rows of 36; smaller icons do not bring a row
// below 20.
int CXTPTaskPanel::ItemHeight() const { return std::max(m_iconSize.cy, 16) + kItemPadding; }

// Returns a height that does not depend on the scroll offset, as the offset taken off at the start
// is added back at the end. One open group with two 20-pixel rows runs 4 to 28, 48 and 68, plus a
// gap of 8: 76. Scrolled by 10 it runs from -6 to 66 and still returns 76.
int CXTPTaskPanel::PlaceEntries(const CRect& client) {
  const int top = client.top + kItemPadding;
  int y = top - m_nScrollY;
  const int left = client.left + kItemPadding;
  const int right = client.right - kItemPadding;
  for (auto& group : m_groups) {
    group->m_rect = CRect(left, y, right, y + kGroupCaptionHeight);
    y += kGroupCaptionHeight;
    for (auto& item : group->m_items) {
      if (group->m_expanded) {
        item->m_rect = CRect(left, y, right, y + ItemHeight());
        y += ItemHeight();
      } else {
        // An empty rectangle marks the item as not shown and drops the place it had while the
        // group was open.
        item->m_rect = CRect(0, 0, 0, 0);
      }
    }
    y += kItemPadding * 2;
  }
  return y + m_nScrollY - client.top;
}

void CXTPTaskPanel::Reposition() {
  const bool live = m_hWnd != 0 && ::IsWindow(m_hWnd);
  CRect client(0, 0, 0, 0);
  if (live) GetClientRect(&client);
  // SetScrollInfo below can change the client size and so lead back here through OnSize; the
  // nested call only places the entries, which ends the recursion.
  if (!live || m_bRepositioning) {
    m_nContentHeight = PlaceEntries(client);
    return;
  }
  // The bar coming or going changes the client width, and with it nothing else: a second
  // round places the entries in the width left.
  m_bRepositioning = true;
  for (int round = 0; round < 2; ++round) {
    GetClientRect(&client);
    m_nContentHeight = PlaceEntries(client);
    // The limit needs the height from the first placing, and the entries need the limited offset,
    // hence the second placing. When content shrinks to 300 in a client 200 high, an offset of 150
    // drops to 100.
    m_nScrollY = std::clamp(m_nScrollY, 0, std::max(0, m_nContentHeight - client.Height()));
    m_nContentHeight = PlaceEntries(client);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range includes its last value: a height of 76 is 0 to 75. A page that covers the whole
    // range needs no bar.
    info.nMax = std::max(0, m_nContentHeight - 1);
    info.nPage = static_cast<UINT>(std::max(0, client.Height()));
    info.nPos = m_nScrollY;
    SetScrollInfo(SB_VERT, &info);
    CRect after;
    GetClientRect(&after);
    if (after == client) break;
  }
  m_bRepositioning = false;
  Invalidate(FALSE);
}

// Callers may pass offsets beyond either end, as SB_BOTTOM does with the full content height; the
// clamp brings them into range.
void CXTPTaskPanel::ScrollTo(int offset) {
  CRect client;
  GetClientRect(&client);
  const int clamped = std::clamp(offset, 0, std::max(0, m_nContentHeight - client.Height()));
  if (clamped == m_nScrollY) return;
  m_nScrollY = clamped;
  Reposition();
}

void CXTPTaskPanel::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  // A non-null bar is a scroll bar control of its own, not the panel's vertical bar.
  if (bar != nullptr) return CWnd::OnVScroll(code, pos, bar);
  CRect client;
  GetClientRect(&client);
  // One row less than the client height, so that a row stays in view as a landmark: 200 with rows
  // of 20 moves 180.
  const int page = std::max(1, client.Height() - ItemHeight());
  switch (code) {
    case SB_LINEUP: ScrollTo(m_nScrollY - ItemHeight()); break;
    case SB_LINEDOWN: ScrollTo(m_nScrollY + ItemHeight()); break;
    case SB_PAGEUP: ScrollTo(m_nScrollY - page); break;
    case SB_PAGEDOWN: ScrollTo(m_nScrollY + page); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info;
      // The position is asked for because the one carried by the scroll message has only 16 bits.
      GetScrollInfo(SB_VERT, &info, SIF_TRACKPOS);
      ScrollTo(info.nTrackPos);
      break;
    }
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(m_nContentHeight); break;
    default: break;
  }
}

BOOL CXTPTaskPanel::OnMouseWheel(UINT, short delta, CPoint) {
  // Multiplying before dividing keeps part notches: with rows of 20, a delta of 120 moves 60
  // pixels and one of 40 moves 20. A positive delta scrolls towards the top.
  ScrollTo(m_nScrollY - delta * 3 * ItemHeight() / WHEEL_DELTA);
  return TRUE;
}

// Points in the margins and in the gaps between groups hit nothing.
CXTPTaskPanelItem* CXTPTaskPanel::HitTest(CPoint point) const {
  for (const auto& group : m_groups) {
    if (group->m_rect.PtInRect(point)) return group.get();
    if (!group->m_expanded) continue;
    for (const auto& item : group->m_items) {
      if (item->m_rect.PtInRect(point)) return item.get();
    }
  }
  return nullptr;
}

void CXTPTaskPanel::Notify(WPARAM code, CXTPTaskPanelItem* item) {
  CWnd* target = m_pNotify != nullptr ? m_pNotify : GetParent();
  if (target == nullptr || target->m_hWnd == 0) return;
  // SendMessage returns only after the handler has run, and the handler may remove the entry, so
  // callers must not use it afterwards.
  target->SendMessage(XTPWM_TASKPANEL_NOTIFY, code, reinterpret_cast<LPARAM>(item));
}

void CXTPTaskPanel::OnLButtonDown(UINT flags, CPoint point) {
  CWnd::OnLButtonDown(flags, point);
  CXTPTaskPanelItem* hit = HitTest(point);
  if (hit == nullptr) return;
  if (hit->GetType() == xtpTaskItemTypeGroup) {
    auto* group = static_cast<CXTPTaskPanelGroup*>(hit);
    // A left click on a band is dealt with here and sends no notification.
    group->SetExpanded(m_behaviour == xtpTaskPanelBehaviourToolbox ? true : !group->IsExpanded());
    return;
  }
  Notify(XTP_TPN_CLICK, hit);
}

void CXTPTaskPanel::OnRButtonDown(UINT flags, CPoint point) {
  CWnd::OnRButtonDown(flags, point);
  if (CXTPTaskPanelItem* hit = HitTest(point)) Notify(XTP_TPN_RCLICK, hit);
}

void CXTPTaskPanel::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  Reposition();
}

void CXTPTaskPanel::OnDestroy() {
  m_pActive = nullptr;
  CWnd::OnDestroy();
}

// Reports the background as done; OnPaint fills the whole client area itself, which avoids a flash
// in between.
BOOL CXTPTaskPanel::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPTaskPanel::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, kBackground);
  CFont* oldFont = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
  const int mode = dc.SetBkMode(TRANSPARENT);
  for (const auto& group : m_groups) {
    const CRect band = group->m_rect;
    FillVertical(&dc, band, kBandTop, group->m_expanded ? kBandOpenBottom : kBandBottom);
    dc.SetTextColor(kBandText);
    CRect text(band.left + 8, band.top, band.right - 24, band.bottom);
    dc.DrawText(group->GetCaption(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The open or closed mark at the band's right end.
    CRect mark(band.right - 20, band.top, band.right - 4, band.bottom);
    dc.DrawText(group->m_expanded ? u"︽" : u"︾", &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Also guards front and back below, which need at least one item.
    if (!group->m_expanded || group->m_items.empty()) continue;
    const CRect first = group->m_items.front()->m_rect;
    const CRect last = group->m_items.back()->m_rect;
    // Rows follow each other without gaps, so the first top and the last bottom span them all.
    const CRect face(first.left, first.top, first.right, last.bottom);
    dc.FillSolidRect(&face, kItemsFace);
    dc.Draw3dRect(&face, kFrame, kFrame);
    dc.SetTextColor(kItemText);
    for (const auto& item : group->m_items) {
      const CRect r = item->m_rect;
      const int iconTop = r.top + (r.Height() - m_iconSize.cy) / 2;
      if (HICON icon = GetImage(item->GetIconIndex())) {
        ::DrawIconEx(dc.GetSafeHdc(), r.left + 4, iconTop, icon, m_iconSize.cx, m_iconSize.cy, 0, nullptr, DI_NORMAL);
      }
      // The room for the icon is kept even when there is none, so captions line up: with 16-pixel
      // icons they start 26 pixels in.
      CRect caption(r.left + m_iconSize.cx + 10, r.top, r.right - 4, r.bottom);
      dc.DrawText(item->GetCaption(), &caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
  }
  dc.SetBkMode(mode);
  // The old font goes back in before dc is destroyed at the end of the function.
  dc.SelectObject(oldFont);
}
