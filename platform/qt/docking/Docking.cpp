// The docking engine: a container tree laid out like nested splitters, tab groups drawn by a
// surface window under the pane windows, floating frames as top-level windows, and the
// layout text.
#include "platform/qt/docking/Docking.h"

#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/detail/QtText.h"

namespace {

// Also stands for no upper limit where TrackLimits starts, and caps the sums it builds.
constexpr int kMaxSize = 100000;       // larger docked or track sizes are damage, not a layout
constexpr int kMaxLayoutNodes = 10000;  // a layout with more nodes than this is refused
// In pixels on either axis: a move of 4 is still a click, a move of 5 starts a drag in DragPane.
constexpr int kDragThreshold = 4;

bool Horizontal(XTPDockingPaneDirection direction) {
  return direction == xtpPaneDockLeft || direction == xtpPaneDockRight;
}

// The room a node asks for: its own docked size, or for a splitter that has none, what its
// children ask for side by side (or one over the other).
CSize WantedSize(const CXTPDockingPaneBase* node) {
  // A size on one axis is enough to count as the node's own: 200 by 0 is returned as it is,
  // without asking the children.
  if (node->m_szDocking.cx > 0 || node->m_szDocking.cy > 0 || node->GetType() != xtpPaneTypeSplitterContainer) {
    return node->m_szDocking;
  }
  const auto* split = static_cast<const CXTPDockingPaneSplitterContainer*>(node);
  CSize size(0, 0);
  for (const CXTPDockingPaneBase* child : split->GetChildren()) {
    const CSize part = WantedSize(child);
    if (split->IsHoriz()) {
      // Two children of 200 by 300 and 150 by 400 side by side ask for 350 by 400. The bars
      // between them are not counted.
      size.cx += part.cx;
      size.cy = std::max(size.cy, part.cy);
    } else {
      size.cx = std::max(size.cx, part.cx);
      size.cy += part.cy;
    }
  }
  return size;
}

}  // namespace

// The window under the panes that draws splitters, tabs and captions and takes their clicks.
class CDockingSurfaceWnd : public CWnd {
 public:
  explicit CDockingSurfaceWnd(CXTPDockingPaneManager* manager) : m_manager(manager) {}

 protected:
  void OnPaint() override {
    // A repaint in the middle of a drag wipes the inverted outline: paint everything and show
    // the outline again, so that the drag's own erase takes it away rather than drawing it back.
    const bool dragging = !m_manager->m_rcShownOutline.IsRectEmpty();
    // Has to come before the paint DC is made, because that fixes the area to be painted. Without
    // it only the damaged part would be redrawn, and the outline drawn below would cancel what is
    // left of the old one elsewhere.
    if (dragging) Invalidate(FALSE);
    {
      CPaintDC dc(this);
      m_manager->Paint(&dc);
    }
    // Comes after the inner scope has closed the paint DC, since the outline is drawn through a DC
    // of its own that covers the whole surface.
    if (dragging) m_manager->m_context->DrawFocusRect(this, m_manager->m_rcShownOutline);
  }
  // Nothing to erase: Paint fills the whole client area first, and a separate erase would only
  // flicker.
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnLButtonDown(UINT, CPoint point) override { m_manager->OnSurfaceButtonDown(point); }
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override {
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    return m_manager->OnSurfaceSetCursor(point) ? TRUE : CWnd::OnSetCursor(wnd, hitTest, message);
  }

 private:
  CXTPDockingPaneManager* m_manager;
};

// ---- panes and containers ----

CXTPDockingPane::CXTPDockingPane(CXTPDockingPaneManager* manager, int id)
    : CXTPDockingPaneBase(manager, xtpPaneTypeDockingPane), m_nID(id) {}

// Splits the text at its first two line feeds into title, tab caption and tooltip:
// "Orders\nOrd\nOpen orders" gives "Orders", "Ord" and "Open orders". SaveLayoutToXml joins the
// three the same way, so a saved title comes back through here unchanged.
void CXTPDockingPane::SetTitle(const CXStringT& text) {
  CXStringT parts[3];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // The third part has no end of its own and takes the whole rest, further line feeds included.
    const size_t end = i < 2 ? text.find(u'\n', start) : CXStringT::npos;
    parts[i] = text.substr(start, end == CXStringT::npos ? CXStringT::npos : end - start);
    // Parts that the text does not have stay empty and replace the old values: a plain "Orders"
    // clears the tab caption and the tooltip.
    if (end == CXStringT::npos) break;
    start = end + 1;
  }
  m_title = parts[0];
  m_tabCaption = parts[1];
  m_tooltip = parts[2];
}

// The manager's defaults are added to the pane's own bits, so a default option cannot be switched
// off for a single pane. Only m_options is saved in a layout.
DWORD CXTPDockingPane::GetOptions() const { return m_options | GetDockingPaneManager()->GetDefaultPaneOptions(); }

// Gives the pane its window and places it under the right parent: the frame of the floating tree
// the pane is in, otherwise the site. Called from an XTP_DPN_SHOWWINDOW handler, its RecalcLayout
// returns at once and the running layout places the window in its second pass.
void CXTPDockingPane::Attach(CWnd* wnd) {
  m_hwndChild = wnd != nullptr ? wnd->GetSafeHwnd() : 0;
  // A null window only makes the pane forget its handle; the old window is neither hidden nor
  // moved.
  if (wnd == nullptr) return;
  CXTPDockingPaneManager* manager = GetDockingPaneManager();
  const CXTPDockingPaneMiniWnd* frame = nullptr;
  for (const CXTPDockingPaneBase* node = GetContainer(); node != nullptr; node = node->GetContainer()) {
    if (node->GetType() == xtpPaneTypeMiniWnd) frame = static_cast<const CXTPDockingPaneMiniWnd*>(node);
  }
  CWnd* parent = frame != nullptr && frame->GetFrameWnd() != nullptr ? frame->GetFrameWnd() : manager->GetSite();
  // Before a site is installed there is no parent to give, and the window keeps the one it has.
  if (parent != nullptr && wnd->GetParent() != parent) wnd->SetParent(parent);
  // A window attached to a pane behind another tab must not show over the selected one.
  if (!IsSelected()) wnd->ShowWindow(SW_HIDE);
  manager->RecalcLayout();
}

// Hides the window and hands it back without a layout and without changing its parent. If the pane
// is still the selected one, the next layout finds it without a window and asks the owner for one.
CWnd* CXTPDockingPane::Detach() {
  CWnd* wnd = GetChild();
  m_hwndChild = 0;
  if (wnd != nullptr) wnd->ShowWindow(SW_HIDE);
  return wnd;
}

CWnd* CXTPDockingPane::GetChild() const {
  // The owner may have destroyed the window since Attach. A dead handle counts as no window, so
  // the next layout that shows the pane asks for a new one.
  return m_hwndChild != 0 && ::IsWindow(m_hwndChild) ? CWnd::FromHandle(m_hwndChild) : nullptr;
}

CXTPDockingPaneTabbedContainer* CXTPDockingPane::GetTabbedContainer() const {
  // The cast holds because a pane is only ever put into a tab group. A closed pane has no parent
  // and gives null.
  return static_cast<CXTPDockingPaneTabbedContainer*>(GetContainer());
}

bool CXTPDockingPane::IsFloating() const {
  // A pane floats when a mini window stands anywhere above it; a closed pane has nothing above it
  // and does not float.
  for (const CXTPDockingPaneBase* node = GetContainer(); node != nullptr; node = node->GetContainer()) {
    if (node->GetType() == xtpPaneTypeMiniWnd) return true;
  }
  return false;
}

bool CXTPDockingPane::IsSelected() const {
  const CXTPDockingPaneTabbedContainer* group = GetTabbedContainer();
  return group != nullptr && group->GetSelected() == this;
}

CXTPDockingPane* CXTPDockingPaneTabbedContainer::GetSelected() const {
  if (m_panes.empty()) return nullptr;
  // The stored index is clamped on reading, so that an index of 3 in a group of two panes still
  // names the last one.
  return m_panes[static_cast<size_t>(std::clamp(m_selected, 0, static_cast<int>(m_panes.size()) - 1))];
}

CRect CXTPDockingPaneTabbedContainer::GetTabRect(int index) const {
  // Empty for a group without a strip (a single pane, or a hidden group) and for an index beyond
  // the lengths stored by the last layout.
  if (m_rcTabs.IsRectEmpty() || index < 0 || index >= static_cast<int>(m_tabLengths.size())) return CRect();
  // Tabs follow each other without gaps. With lengths 80 and 80 in a strip that starts at 10, tab
  // 1 runs from 90 to 170.
  int at = 0;
  for (int i = 0; i < index; ++i) at += m_tabLengths[static_cast<size_t>(i)];
  const int length = m_tabLengths[static_cast<size_t>(index)];
  // The direction is read from the strip's shape, as GetTabLength does, and not from the tab
  // position setting.
  if (m_rcTabs.Height() > m_rcTabs.Width()) {  // a strip on the left or right edge
    return CRect(m_rcTabs.left, m_rcTabs.top + at, m_rcTabs.right, m_rcTabs.top + at + length);
  }
  return CRect(m_rcTabs.left + at, m_rcTabs.top, m_rcTabs.left + at + length, m_rcTabs.bottom);
}

CRect CXTPDockingPaneTabbedContainer::GetCloseButtonRect() const {
  const CXTPDockingPane* pane = GetSelected();
  if (m_rcCaption.IsRectEmpty() || pane == nullptr || (pane->GetOptions() & xtpPaneNoCloseable) != 0) return CRect();
  // A square at the right end, as wide as the caption is high: a caption from 100 to 300 and 18
  // high has its button from 282 to 300. In the cases above the empty rectangle contains no point,
  // so it takes no clicks.
  return CRect(m_rcCaption.right - m_rcCaption.Height(), m_rcCaption.top, m_rcCaption.right, m_rcCaption.bottom);
}

CXTPDockingPaneMiniWnd::~CXTPDockingPaneMiniWnd() {
  // The window may have been destroyed before this node, so the handle is checked first.
  if (m_frame && ::IsWindow(m_frame->GetSafeHwnd())) m_frame->DestroyWindow();
}

// ---- look ----

int CXTPDockingPanePaintManager::GetTabLength(CXTPDockingPaneTabbedContainer* container, int) {
  const CRect tabs = container->GetTabsRect();
  // At least 1, which keeps the division below valid for a group without panes.
  const int count = std::max(1, static_cast<int>(container->GetPanes().size()));
  // The tabs share the strip evenly but grow no longer than 80: 5 panes in 300 get 60 each, 2
  // panes get 80 each. Layout stores these lengths for drawing and hit tests alike.
  return std::min(80, (tabs.Height() > tabs.Width() ? tabs.Height() : tabs.Width()) / count);
}

void CXTPDockingPanePaintManager::DrawSplitter(CDC* dc, const CRect& rect) { dc->FillSolidRect(rect, m_clrSplitter); }

void CXTPDockingPanePaintManager::DrawTabbedContainer(CDC* dc, CXTPDockingPaneTabbedContainer* container) {
  const CRect tabs = container->GetTabsRect();
  // Layout leaves the strip empty for a group with fewer than two panes, so such a group draws no
  // tabs.
  if (tabs.IsRectEmpty()) return;
  dc->FillSolidRect(tabs, m_clrBackground);
  dc->SetBkMode(TRANSPARENT);
  const auto& panes = container->GetPanes();
  for (int i = 0; i < static_cast<int>(panes.size()); ++i) {
    const bool selected = panes[static_cast<size_t>(i)] == container->GetSelected();
    CRect tab = container->GetTabRect(i);
    // One pixel is left free on each side, so neighbouring tabs show a gap of two pixels although
    // their click areas touch.
    dc->FillSolidRect(CRect(tab.left + 1, tab.top, tab.right - 1, tab.bottom), selected ? RGB(63, 63, 63) : RGB(37, 37, 37));
    dc->SetTextColor(selected ? RGB(255, 255, 0) : RGB(255, 255, 255));
    const CXStringT caption = panes[static_cast<size_t>(i)]->GetTabCaption();
    dc->DrawText(caption, &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

void CXTPDockingPanePaintManager::DrawCaption(CDC* dc, CXTPDockingPaneTabbedContainer* container) {
  CRect caption = container->GetCaptionRect();
  if (caption.IsRectEmpty() || container->GetSelected() == nullptr) return;
  dc->FillSolidRect(caption, RGB(0, 0, 0));
  dc->Draw3dRect(caption, RGB(128, 128, 0), RGB(128, 128, 0));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(255, 255, 255));
  // The title stops before the square at the right end, whether or not the pane has a close button
  // there.
  CRect text(caption.left + 4, caption.top + 1, caption.right - caption.Height(), caption.bottom - 1);
  const CXStringT title = container->GetSelected()->GetTitle();
  dc->DrawText(title, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  const CRect button = container->GetCloseButtonRect();
  if (!button.IsRectEmpty()) {
    CPen pen(PS_SOLID, 1, RGB(255, 255, 0));
    CPen* old = dc->SelectObject(&pen);
    const CPoint c = button.CenterPoint();
    // Each stroke is drawn twice, one pixel apart, to make it thicker. LineTo leaves out its end
    // point, so both diagonals cover offsets -4 to +2 and cross evenly.
    for (int shift = 0; shift < 2; ++shift) {
      dc->MoveTo(c.x - 4 + shift, c.y - 4);
      dc->LineTo(c.x + 3 + shift, c.y + 3);
      dc->MoveTo(c.x - 4 + shift, c.y + 2);
      dc->LineTo(c.x + 3 + shift, c.y - 5);
    }
    // The pen is a local object: it must be out of the DC before it is destroyed at the end of
    // this block.
    dc->SelectObject(old);
  }
}

// ---- the manager: tree ----

CXTPDockingPaneManager::CXTPDockingPaneManager()
    : m_paint(std::make_unique<CXTPDockingPanePaintManager>()), m_context(std::make_unique<CXTPDockingPaneContext>()) {
  // Builds the first tree, so that m_pTop and m_pClient exist before any pane is docked, even
  // without a site.
  ClearAll();
}

CXTPDockingPaneManager::~CXTPDockingPaneManager() {
  // Pane windows are the owner's: take them out of floating frames before those go.
  const bool siteAlive = m_pSite != nullptr && ::IsWindow(m_pSite->GetSafeHwnd());
  // Destroying a frame destroys its child windows too. Windows go back to the site only while that
  // still lives.
  for (CXTPDockingPane* pane : m_paneOrder) {
    CWnd* wnd = pane->GetChild();
    if (wnd != nullptr && siteAlive && wnd->GetParent() != m_pSite) wnd->SetParent(m_pSite);
  }
  // This list holds plain pointers only. The frames themselves, and with them their windows, go
  // when m_nodes is cleared on the next line, so the panes' windows must have moved out by then.
  m_floating.clear();
  m_nodes.clear();
  if (m_surface && ::IsWindow(m_surface->GetSafeHwnd())) m_surface->DestroyWindow();
}

template <class T, class... A>
T* CXTPDockingPaneManager::Make(A&&... args) {
  // m_nodes owns every node of the manager; the tree, m_floating and m_paneOrder only point to
  // them. The node itself does not move when the vector grows, so the returned pointer is good
  // until Free, ClearAll or the destructor drops the node.
  auto node = std::make_unique<T>(this, std::forward<A>(args)...);
  T* raw = node.get();
  m_nodes.push_back(std::move(node));
  return raw;
}

// Docking, reopening, floating and loading all take their new tab groups from here.
CXTPDockingPaneTabbedContainer* CXTPDockingPaneManager::OnCreateTabbedContainer() {
  return Make<CXTPDockingPaneTabbedContainer>();
}

CXTPDockingPaneTabbedContainer* CXTPDockingPaneManager::AdoptTabbedContainer(
    std::unique_ptr<CXTPDockingPaneTabbedContainer> group) {
  // A null group, or one built for another manager, is dropped and a plain group takes its place,
  // so callers must go on with the returned pointer and not with the one they passed.
  if (!group || group->GetDockingPaneManager() != this) return Make<CXTPDockingPaneTabbedContainer>();
  CXTPDockingPaneTabbedContainer* raw = group.get();
  m_nodes.push_back(std::move(group));
  return raw;
}

void CXTPDockingPaneManager::SetPaintManager(CXTPDockingPanePaintManager* paint) {
  // The manager takes ownership and deletes the former paint manager. Null is ignored, which keeps
  // m_paint usable everywhere. Nothing is laid out here: new caption, tab and bar sizes count from
  // the next RecalcLayout.
  if (paint != nullptr) m_paint.reset(paint);
}

// Drops every container (closing every pane) and starts again from the client area alone.
void CXTPDockingPaneManager::ClearAll() {
  // The panes themselves survive, closed and still in m_paneOrder. Both links are cleared because
  // the groups they point to are freed below.
  for (CXTPDockingPane* pane : m_paneOrder) {
    pane->m_pParent = nullptr;
    pane->m_pLastHolder = nullptr;
    if (CWnd* wnd = pane->GetChild()) {
      wnd->ShowWindow(SW_HIDE);
      // Has to happen before the frames are freed, or a pane's window would be destroyed together
      // with its frame.
      if (m_pSite != nullptr && wnd->GetParent() != m_pSite) wnd->SetParent(m_pSite);
    }
  }
  m_floating.clear();
  // Frees splitters, groups, frames and the old client node, but keeps the panes, which
  // m_paneOrder still points to.
  std::erase_if(m_nodes, [](const auto& node) { return node->GetType() != xtpPaneTypeDockingPane; });
  // The new tree is a single splitter with the client as its only child. No layout is run; that is
  // left to the caller.
  m_pTop = Make<CXTPDockingPaneSplitterContainer>(true);
  m_pClient = Make<CXTPDockingPaneBase>(xtpPaneTypeClientContainer);
  m_pClient->m_pParent = m_pTop;
  m_pTop->m_children.push_back(m_pClient);
  m_pActive = nullptr;
}

// Also serves to test whether a pane is still alive after a notification: the callers keep the id
// and compare the pointer found here with theirs, without touching the old one.
CXTPDockingPane* CXTPDockingPaneManager::FindPane(int id) const {
  for (CXTPDockingPane* pane : m_paneOrder) {
    if (pane->GetID() == id) return pane;
  }
  return nullptr;
}

// Takes a pane out of its tab group and moves its window, hidden, back to the site. The emptied
// group stays linked, so callers run Cleanup afterwards. With keepLast the pane remembers the
// group as the place to return to.
void CXTPDockingPaneManager::Remove(CXTPDockingPane* pane, bool keepLast) {
  auto* group = pane->GetTabbedContainer();
  // A closed pane is in no group and is left as it is.
  if (group == nullptr) return;
  auto& panes = group->m_panes;
  const int index = static_cast<int>(std::find(panes.begin(), panes.end(), pane) - panes.begin());
  panes.erase(panes.begin() + index);
  // Keeps the same pane selected where possible. With A, B, C and C selected (2), removing A gives
  // 1, still C; removing C gives 1, now B. Removing A while A is selected leaves 0, so B follows.
  if (index < group->m_selected || group->m_selected >= static_cast<int>(panes.size())) {
    group->m_selected = std::max(0, group->m_selected - 1);
  }
  pane->m_pParent = nullptr;
  pane->m_pLastHolder = keepLast ? group : nullptr;
  if (CWnd* wnd = pane->GetChild()) {
    wnd->ShowWindow(SW_HIDE);
    // A window left in a floating frame would be destroyed with it when Cleanup drops the empty
    // frame.
    if (m_pSite != nullptr && wnd->GetParent() != m_pSite) wnd->SetParent(m_pSite);
  }
  // Cleared without a notification. Activate relies on it: after the owner has removed a pane, the
  // comparison with m_pActive fails and the pane is not used again.
  if (m_pActive == pane) m_pActive = nullptr;
}

// Puts `node` on `direction` of `neighbour` inside the docked tree.
void CXTPDockingPaneManager::Dock(CXTPDockingPaneBase* node, XTPDockingPaneDirection direction,
                                  CXTPDockingPaneBase* neighbour) {
  // A pane stands for its tab group. A closed pane has none, which leaves null and so the whole
  // docked area.
  if (neighbour != nullptr && neighbour->GetType() == xtpPaneTypeDockingPane) neighbour = neighbour->GetContainer();
  bool inTree = false;
  for (const CXTPDockingPaneBase* n = neighbour; n != nullptr; n = n->GetContainer()) inTree |= n == m_pTop;
  // A missing neighbour, or one inside a floating frame, means docking at the edge of the whole
  // docked area.
  if (!inTree) neighbour = m_pTop;
  const bool horiz = Horizontal(direction);
  const bool before = direction == xtpPaneDockLeft || direction == xtpPaneDockTop;
  auto* parent = neighbour == m_pTop ? m_pTop : static_cast<CXTPDockingPaneSplitterContainer*>(neighbour->GetContainer());
  // Three cases follow in which the direction does not fit the splitter at hand: a top with at
  // most one child turns, a top with more is wrapped in a new top, and any other neighbour is
  // wrapped together with the new node. Otherwise the node simply joins the existing row.
  if (neighbour == m_pTop && m_pTop->m_children.size() <= 1) {
    m_pTop->m_bHoriz = horiz;  // one child: the top splitter simply turns
  } else if (neighbour == m_pTop && m_pTop->m_bHoriz != horiz) {
    auto* top = Make<CXTPDockingPaneSplitterContainer>(horiz);
    // The old top becomes one child of the new: it asks for the room its panes had, so that
    // a pane docked along the site's edge takes its own share beside them, not all of it.
    m_pTop->m_szDocking = WantedSize(m_pTop);
    top->m_children.push_back(m_pTop);
    m_pTop->m_pParent = top;
    m_pTop = top;
    parent = top;
  } else if (neighbour != m_pTop && parent->m_bHoriz != horiz) {
    auto* split = Make<CXTPDockingPaneSplitterContainer>(horiz);
    // The new splitter takes the neighbour's place and its docked size, so the row around it keeps
    // its proportions. Docking N below B in the row A, B gives A, (B over N).
    split->m_szDocking = neighbour->m_szDocking;
    std::replace(parent->m_children.begin(), parent->m_children.end(), neighbour, static_cast<CXTPDockingPaneBase*>(split));
    split->m_pParent = parent;
    split->m_children.push_back(neighbour);
    neighbour->m_pParent = split;
    parent = split;
  }
  auto& children = parent->m_children;
  auto at = children.end();
  // Docking at the edge of the whole area goes to the first or last place. When the top was just
  // wrapped, neighbour is the old top, now a child of the new one, and is found in the branch
  // below.
  if (neighbour == m_pTop || neighbour == parent) {
    at = before ? children.begin() : children.end();
  } else {
    at = std::find(children.begin(), children.end(), neighbour);
    // An iterator names the place before which insert puts the node, so right and bottom step past
    // the neighbour.
    if (!before) ++at;
  }
  children.insert(at, node);
  node->m_pParent = parent;
}

// Deletes a node and clears the pointers to it in m_floating and in the closed panes. It does not
// touch the node's parent or children: callers unlink those first. It also shifts m_nodes, so a
// loop over that vector must stop after calling it.
void CXTPDockingPaneManager::Free(CXTPDockingPaneBase* node) {
  for (CXTPDockingPane* pane : m_paneOrder) {
    if (pane->m_pLastHolder == node) pane->m_pLastHolder = nullptr;
  }
  std::erase(m_floating, node);
  std::erase_if(m_nodes, [node](const auto& owned) { return owned.get() == node; });
}

// Drops containers left empty, unless a closed pane still means to go back to them, and
// splitters with a single child.
void CXTPDockingPaneManager::Cleanup() {
  // Starts over after each change, because Free shifts the vector being walked and because one
  // removal can make the next one due. Moving the last pane out of a group beside B frees the
  // group; the next round finds their splitter with B alone and puts B in its place.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& owned : m_nodes) {
      CXTPDockingPaneBase* node = owned.get();
      auto* parent = node->GetContainer();
      if (node->GetType() == xtpPaneTypeTabbedContainer) {
        const auto* group = static_cast<CXTPDockingPaneTabbedContainer*>(node);
        // An empty group that a closed pane remembers stays in the tree to mark the place. It
        // takes no room, since IsVisibleNode is false for it.
        const bool wanted = std::any_of(m_paneOrder.begin(), m_paneOrder.end(),
                                        [group](const CXTPDockingPane* p) { return p->m_pLastHolder == group; });
        if (!group->m_panes.empty() || wanted) continue;
      } else if (node->GetType() == xtpPaneTypeSplitterContainer) {
        auto* split = static_cast<CXTPDockingPaneSplitterContainer*>(node);
        // The top splitter stays even when it has one child or none, as m_pTop must always point
        // to one.
        if (split == m_pTop || parent == nullptr) continue;
        if (parent->GetType() == xtpPaneTypeMiniWnd) {
          // A frame's own splitter stays with a single child, unlike the inner ones below, because
          // a frame needs a splitter as its m_pTop.
          if (!split->m_children.empty()) continue;
          static_cast<CXTPDockingPaneMiniWnd*>(parent)->m_pTop = nullptr;  // the frame goes on the next round
          split->m_pParent = nullptr;
          Free(split);
          changed = true;
          break;
        }
        // The only child moves up into the splitter's place and takes its docked size, so the row
        // around it keeps its shares.
        if (split->m_children.size() == 1) {
          CXTPDockingPaneBase* only = split->m_children.front();
          auto& siblings = static_cast<CXTPDockingPaneSplitterContainer*>(parent)->m_children;
          std::replace(siblings.begin(), siblings.end(), node, only);
          only->m_pParent = parent;
          only->m_szDocking = split->m_szDocking;
          split->m_children.clear();
          split->m_pParent = nullptr;
          Free(split);
          changed = true;
          break;
        }
        if (!split->m_children.empty()) continue;
      } else if (node->GetType() == xtpPaneTypeMiniWnd) {
        auto* frame = static_cast<CXTPDockingPaneMiniWnd*>(node);
        // A frame whose groups are all empty but still remembered by closed panes is kept;
        // RecalcLayout merely hides its window.
        if (frame->m_pTop != nullptr && !frame->m_pTop->m_children.empty()) continue;
        if (frame->m_pTop != nullptr) Free(frame->m_pTop);
        // Deleting the frame node destroys its window as well.
        Free(frame);
        changed = true;
        break;
      } else {
        // Panes and the client node are never dropped here; DestroyPane is the way to remove a
        // pane.
        continue;
      }
      // An empty tab group or splitter: unlink and free it.
      if (parent != nullptr && parent->GetType() == xtpPaneTypeSplitterContainer) {
        std::erase(static_cast<CXTPDockingPaneSplitterContainer*>(parent)->m_children, node);
      }
      if (parent == nullptr && node->GetType() != xtpPaneTypeTabbedContainer) continue;
      Free(node);
      changed = true;
      break;
    }
  }
}

// Makes a pane and docks it. Only the width and height of rect count, as the docked size. For an
// id that exists already the old pane is docked again instead, with its own size, and rect is
// ignored.
CXTPDockingPane* CXTPDockingPaneManager::CreatePane(int id, const CRect& rect, XTPDockingPaneDirection direction,
                                                    CXTPDockingPaneBase* neighbour) {
  if (CXTPDockingPane* existing = FindPane(id)) {
    DockPane(existing, direction, neighbour);
    return existing;
  }
  auto* pane = Make<CXTPDockingPane>(id);
  // Registered before docking, because the layout run by DockPane looks the pane up by id before
  // it asks the owner for a window.
  m_paneOrder.push_back(pane);
  // A reversed rectangle has a negative width or height, which becomes 0.
  pane->m_szDocking = CSize(std::max(0, rect.Width()), std::max(0, rect.Height()));
  DockPane(pane, direction, neighbour);
  return pane;
}

void CXTPDockingPaneManager::DockPane(CXTPDockingPane* pane, XTPDockingPaneDirection direction,
                                      CXTPDockingPaneBase* neighbour) {
  if (pane == nullptr || pane == neighbour) return;
  // Emptied groups are dropped only by the Cleanup further down. The neighbour may be the very
  // group this call has emptied, and Dock still needs it to find the place.
  Remove(pane, false);
  auto* group = OnCreateTabbedContainer();
  // The new group starts with the pane's own docked size; from then on layout and splitter drags
  // work on the group's.
  group->m_szDocking = pane->m_szDocking;
  group->m_panes.push_back(pane);
  pane->m_pParent = group;
  Dock(group, direction, neighbour);
  Cleanup();
  RecalcLayout();
}

// Adds a pane as the last tab of a group, named by the group itself or by one of its panes. The
// group's selection is not moved to it; ShowPane does that.
void CXTPDockingPaneManager::AttachPane(CXTPDockingPane* pane, CXTPDockingPaneBase* neighbour) {
  if (pane == nullptr || neighbour == nullptr) return;
  auto* group = neighbour->GetType() == xtpPaneTypeDockingPane
                    ? static_cast<CXTPDockingPane*>(neighbour)->GetTabbedContainer()
                    : (neighbour->GetType() == xtpPaneTypeTabbedContainer ? static_cast<CXTPDockingPaneTabbedContainer*>(neighbour) : nullptr);
  // Nothing happens for a neighbour that is closed or neither pane nor group, nor when the pane is
  // in that group already.
  if (group == nullptr || group == pane->GetContainer()) return;
  Remove(pane, false);
  group->m_panes.push_back(pane);
  pane->m_pParent = group;
  // The group may be in a floating frame while the window was moved to the site by Remove.
  // Attaching it once more finds the right parent.
  if (pane->GetChild() != nullptr) pane->Attach(pane->GetChild());  // follows the group's window
  Cleanup();
  RecalcLayout();
}

// Reopens a closed pane if need be and makes it the selected tab. setFocus makes it the active
// pane and tells the owner; no call here moves the keyboard focus.
void CXTPDockingPaneManager::ShowPane(CXTPDockingPane* pane, BOOL setFocus) {
  if (pane == nullptr) return;
  if (pane->IsClosed()) {
    // The remembered group is still alive when this is not null, because Free clears the link in
    // every pane.
    auto* group = pane->m_pLastHolder;
    pane->m_pLastHolder = nullptr;
    if (group != nullptr) {
      // The pane comes back as the last tab, whatever its former position was.
      group->m_panes.push_back(pane);
      pane->m_pParent = group;
    } else {
      group = OnCreateTabbedContainer();
      group->m_szDocking = pane->m_szDocking;
      group->m_panes.push_back(pane);
      pane->m_pParent = group;
      // With no place to return to, the pane goes along the bottom of the whole docked area.
      Dock(group, xtpPaneDockBottom, nullptr);
    }
  }
  auto* group = pane->GetTabbedContainer();
  group->m_selected = static_cast<int>(std::find(group->m_panes.begin(), group->m_panes.end(), pane) - group->m_panes.begin());
  if (setFocus) Activate(pane);
  RecalcLayout();
}

void CXTPDockingPaneManager::ClosePane(CXTPDockingPane* pane) {
  if (pane == nullptr || pane->IsClosed()) return;
  // Remembers the group before Cleanup runs, which therefore keeps it even when it is empty. The
  // closing and closed notifications are not sent from here but by the click on the close button.
  Remove(pane, true);
  Cleanup();
  RecalcLayout();
}

void CXTPDockingPaneManager::DestroyPane(CXTPDockingPane* pane) {
  if (pane == nullptr) return;
  Remove(pane, false);
  if (CWnd* wnd = pane->GetChild()) wnd->ShowWindow(SW_HIDE);
  // Leaves the list before Free deletes the pane, as Free walks this list. The pane pointer is
  // dead afterwards; its window is only hidden.
  std::erase(m_paneOrder, pane);
  Free(pane);
  Cleanup();
  RecalcLayout();
}

// Builds a floating tree of frame, splitter, group and pane. rect is in screen coordinates, since
// the frame is a popup window, and its size becomes the group's docked size. The pane keeps its
// own docked size for docking again later.
CXTPDockingPaneMiniWnd* CXTPDockingPaneManager::FloatPane(CXTPDockingPane* pane, const CRect& rect) {
  if (pane == nullptr) return nullptr;
  Remove(pane, false);
  auto* frame = Make<CXTPDockingPaneMiniWnd>();
  frame->m_rcFrame = rect;
  frame->m_pTop = Make<CXTPDockingPaneSplitterContainer>(true);
  frame->m_pTop->m_pParent = frame;
  auto* group = OnCreateTabbedContainer();
  group->m_szDocking = rect.Size();
  group->m_pParent = frame->m_pTop;
  frame->m_pTop->m_children.push_back(group);
  group->m_panes.push_back(pane);
  pane->m_pParent = group;
  m_floating.push_back(frame);
  // Without a site only the nodes are made, and the frame has no window.
  if (m_pSite != nullptr) {
    frame->m_frame = std::make_unique<CWnd>();
    frame->m_frame->CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, rect, m_pSite, 0);
  }
  // Only now are both the tree links and the frame's window in place, by which Attach finds the
  // new parent.
  if (pane->GetChild() != nullptr) pane->Attach(pane->GetChild());
  Cleanup();
  RecalcLayout();
  return frame;
}

void CXTPDockingPaneManager::HideClient(bool hide) {
  // While hidden, the client takes no room and the panes share out the whole area.
  m_bHideClient = hide;
  RecalcLayout();
}

// Calls the owner directly and waits for the answer. The owner may create, close or destroy panes
// meanwhile, so callers must look up a pane again before using it. Without a living site the
// answer is 0.
LRESULT CXTPDockingPaneManager::Notify(WPARAM code, LPARAM data) const {
  if (m_pSite == nullptr || !::IsWindow(m_pSite->GetSafeHwnd())) return 0;
  return m_pSite->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, code, data);
}

// Tells the owner; true when the owner cancelled.
bool CXTPDockingPaneManager::Action(CXTPDockingPane* pane, int action, bool sendOnly) const {
  // Lives on the stack for the length of the call, so the owner must not keep its address.
  XTP_DOCKINGPANE_ACTION info;
  info.pPane = pane;
  info.action = action;
  const LRESULT answer = Notify(XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&info));
  if (sendOnly) return false;
  // The owner refuses through bCancel; for the start of a drag a message result other than 0
  // refuses as well.
  return info.bCancel != FALSE || (action == xtpPaneActionDragging && answer != 0);
}

void CXTPDockingPaneManager::Activate(CXTPDockingPane* pane) {
  if (m_pActive == pane) return;
  CXTPDockingPane* old = m_pActive;
  // Changed before the notifications, so that a handler that asks sees the new state and a handler
  // that activates another pane is not overruled.
  m_pActive = pane;
  if (old != nullptr) Action(old, xtpPaneActionDeactivated, true);
  // The first notification may have activated another pane or removed this one. In both cases
  // m_pActive no longer equals pane and the message is skipped.
  if (pane != nullptr && m_pActive == pane) Action(pane, xtpPaneActionActivated, true);
}

// ---- layout ----

BOOL CXTPDockingPaneManager::InstallDockingPanes(CWnd* site, bool clipChildren) {
  if (site == nullptr || !::IsWindow(site->GetSafeHwnd())) return FALSE;
  if (clipChildren) site->ModifyStyle(0, WS_CLIPCHILDREN);
  m_pSite = site;
  CRect client;
  site->GetClientRect(&client);
  m_surface = std::make_unique<CDockingSurfaceWnd>(this);
  if (!m_surface->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, client, site, 0)) return FALSE;
  // The surface lies under its sibling windows, so the panes' windows cover it and it gets the
  // mouse only over bars, tabs, captions and free space.
  m_surface->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Panes docked before there was a site get their places now, and the owner is asked for the
  // windows that are missing.
  RecalcLayout();
  return TRUE;
}

// Tells whether a node takes room in the layout. A closed pane, an empty group and a splitter that
// holds only such nodes take none, nor any bar beside them.
bool CXTPDockingPaneManager::IsVisibleNode(const CXTPDockingPaneBase* node) const {
  switch (node->GetType()) {
    case xtpPaneTypeDockingPane: return !static_cast<const CXTPDockingPane*>(node)->IsClosed();
    case xtpPaneTypeTabbedContainer: return !static_cast<const CXTPDockingPaneTabbedContainer*>(node)->m_panes.empty();
    case xtpPaneTypeClientContainer: return !m_bHideClient;
    case xtpPaneTypeSplitterContainer: {
      const auto& children = static_cast<const CXTPDockingPaneSplitterContainer*>(node)->m_children;
      return std::any_of(children.begin(), children.end(), [this](const auto* c) { return IsVisibleNode(c); });
    }
    // A mini window is never a child in a row; RecalcLayout asks for the frame's splitter instead.
    default: return false;
  }
}

namespace {

// The track limits of a node along one axis: the widest minimum and the narrowest maximum.
void TrackLimits(const CXTPDockingPaneBase* node, bool horiz, int& low, int& high) {
  // Narrows the low and high passed in, which callers start at 0 and kMaxSize. The two may come
  // out crossed, when one pane's minimum is above another's maximum, so callers have to allow for
  // low > high.
  if (node->GetType() == xtpPaneTypeSplitterContainer) {
    // A splitter takes what its panes allow: side by side their least and most widths add
    // up, one over the other the widest least and the narrowest most count.
    const auto* split = static_cast<const CXTPDockingPaneSplitterContainer*>(node);
    // Children limited to 100..300 and 50..400 add up to 150..700 along the splitter's own axis.
    // Across it they give 100..300, the larger minimum and the smaller maximum.
    const bool along = split->IsHoriz() == horiz;
    int least = 0, most = along ? 0 : kMaxSize;
    for (const CXTPDockingPaneBase* child : split->GetChildren()) {
      int childLow = 0, childHigh = kMaxSize;
      TrackLimits(child, horiz, childLow, childHigh);
      least = along ? least + childLow : std::max(least, childLow);
      // An unlimited child counts as kMaxSize, and the cap keeps such sums from growing level by
      // level.
      most = along ? std::min(kMaxSize, most + childHigh) : std::min(most, childHigh);
    }
    low = std::max(low, least);
    high = std::min(high, most);
    return;
  }
  // The client has no limits and leaves both values as they came.
  if (node->GetType() != xtpPaneTypeTabbedContainer) return;
  // The panes behind other tabs count too, so switching tabs does not change the limits of the
  // group.
  for (const CXTPDockingPane* pane : static_cast<const CXTPDockingPaneTabbedContainer*>(node)->GetPanes()) {
    const int mn = horiz ? pane->GetMinTrackSize().cx : pane->GetMinTrackSize().cy;
    const int mx = horiz ? pane->GetMaxTrackSize().cx : pane->GetMaxTrackSize().cy;
    low = std::max(low, mn);
    // A maximum of 0 means none.
    if (mx > 0) high = std::min(high, mx);
  }
}

bool HoldsClient(const CXTPDockingPaneBase* node, const CXTPDockingPaneBase* client) {
  // Climbs from the client to the root, so it is also true when node is the client itself.
  for (const CXTPDockingPaneBase* n = client; n != nullptr; n = n->GetContainer()) {
    if (n == node) return true;
  }
  return false;
}

}  // namespace

void CXTPDockingPaneManager::Layout(CXTPDockingPaneBase* node, const CRect& rect, HWND parent,
                                    std::vector<CXTPDockingPane*>& shown) {
  // Gives a node its rectangle and passes parts of it down the tree. It also fills the splitter
  // bars, caption and tab rectangles that painting and hit tests use, moves the panes' windows,
  // and collects in shown the visible panes that have none.
  node->m_rcWindow = rect;
  if (node->GetType() == xtpPaneTypeSplitterContainer) {
    auto* split = static_cast<CXTPDockingPaneSplitterContainer*>(node);
    std::vector<CXTPDockingPaneBase*> visible;
    for (CXTPDockingPaneBase* child : split->m_children) {
      if (IsVisibleNode(child)) {
        visible.push_back(child);
      } else {
        // Hidden branches are walked with an empty rectangle, which hides their windows and clears
        // old caption and tab areas that would otherwise still take clicks.
        Layout(child, CRect(), parent, shown);
      }
    }
    if (visible.empty()) return;
    const bool horiz = split->m_bHoriz;
    const int gap = m_paint->m_nSplitterSize;
    // The room left after the bars: 1000 wide with three visible children and bars of 4 leaves
    // 992.
    const int avail = std::max(0, (horiz ? rect.Width() : rect.Height()) - gap * static_cast<int>(visible.size() - 1));
    std::vector<int> sizes(visible.size());
    int flexible = -1;
    long long wanted = 0;
    for (size_t i = 0; i < visible.size(); ++i) {
      const bool client = !m_bHideClient && HoldsClient(visible[i], m_pClient);
      // The child that holds the client gives way: it gets what the others leave over.
      if (client && flexible < 0) flexible = static_cast<int>(i);
      int size = horiz ? visible[i]->m_szDocking.cx : visible[i]->m_szDocking.cy;
      int low = 0, high = kMaxSize;
      TrackLimits(visible[i], horiz, low, high);
      // Where the limits cross, the maximum wins: a minimum of 300 with a maximum of 200 gives
      // 200. The min also keeps the bounds in the order that clamp demands.
      sizes[i] = std::clamp(size, std::min(low, high), high);
      if (!client) wanted += sizes[i];
    }
    // The usual case: with 992 to share, panes that ask for 200 and 250 get just that and the
    // client part gets 542. The other branch serves a row without the client, or panes that ask
    // for more than there is.
    if (flexible >= 0 && wanted <= avail) {
      sizes[static_cast<size_t>(flexible)] = avail - static_cast<int>(wanted);
    } else {
      // Share out the room in proportion to what each child asks for, within its limits:
      // a child held at a limit keeps it and the others share the rest again.
      std::vector<bool> held(sizes.size(), false);
      // The shares are always taken from these first sizes, not from those of the round before, so
      // the proportions do not drift.
      const std::vector<int> asked = sizes;
      // Every round but the last holds at least one more child, so one round more than there are
      // children is enough. With 600 to share and 100 and 300 asked, the parts are 150 and 450. If
      // the second may be 200 at most, it is held at 200 and the next round gives the first 400.
      for (size_t round = 0; round <= sizes.size(); ++round) {
        long long total = 0, free = avail;
        for (size_t i = 0; i < sizes.size(); ++i) {
          // Held children take their size out of the room, and the others are weighed only against
          // each other.
          if (held[i]) free -= sizes[i];
          else total += static_cast<int>(i) == flexible ? 0 : asked[i];
        }
        bool clamped = false;
        int given = 0, last = -1;
        for (size_t i = 0; i < sizes.size(); ++i) {
          if (held[i]) continue;
          // The client part has no share here: the panes already ask for all the room.
          const long long share = static_cast<int>(i) == flexible ? 0 : asked[i];
          // Worked out in long long, as a width times an asked size can exceed an int. If nobody
          // asks for anything, all get 0 and the rest goes to the last child below.
          sizes[i] = total > 0 ? static_cast<int>(std::max(0LL, free) * share / total) : 0;
          int low = 0, high = kMaxSize;
          TrackLimits(visible[i], horiz, low, high);
          if (sizes[i] > high || sizes[i] < std::min(low, high)) {
            sizes[i] = std::clamp(sizes[i], std::min(low, high), high);
            held[i] = clamped = true;
          }
          given += sizes[i];
          last = static_cast<int>(i);
        }
        if (!clamped) {
          // Division rounds down, so the remainder goes to the last free child: 100 shared by
          // three equals gives 33, 33 and 34. When all children are held, last is -1 and their
          // sizes stand.
          if (last >= 0) sizes[static_cast<size_t>(last)] += static_cast<int>(free) - given;
          break;
        }
      }
    }
    int at = horiz ? rect.left : rect.top;
    for (size_t i = 0; i < visible.size(); ++i) {
      const CRect part = horiz ? CRect(at, rect.top, at + sizes[i], rect.bottom) : CRect(rect.left, at, rect.right, at + sizes[i]);
      Layout(visible[i], part, parent, shown);
      at += sizes[i];
      if (i + 1 < visible.size()) {
        // Only bars in the site are recorded. The surface that draws them and takes the clicks
        // lies there, and a floating frame's bars have other coordinates. The index i counts the
        // visible children only, and DragSplitter builds the same list to read it.
        if (parent == (m_pSite != nullptr ? m_pSite->GetSafeHwnd() : 0)) {
          m_splitters.push_back({horiz ? CRect(at, rect.top, at + gap, rect.bottom) : CRect(rect.left, at, rect.right, at + gap),
                                 split, i});
        }
        at += gap;
      }
    }
    return;
  }
  // The client needs nothing more than its rectangle, which is stored above.
  if (node->GetType() != xtpPaneTypeTabbedContainer) return;
  auto* group = static_cast<CXTPDockingPaneTabbedContainer*>(node);
  CXTPDockingPane* selected = group->GetSelected();
  CRect content = rect;
  // Emptied first, so a group that is hidden or has lost its caption or strip leaves no old areas
  // behind.
  group->m_rcCaption = group->m_rcTabs = CRect();
  if (!rect.IsRectEmpty() && selected != nullptr) {
    if (m_paint->m_bShowCaption && (selected->GetOptions() & xtpPaneNoCaption) == 0) {
      group->m_rcCaption = CRect(rect.left, rect.top, rect.right, std::min(rect.bottom, rect.top + m_paint->m_nCaptionHeight));
      content.top = group->m_rcCaption.bottom;
    }
    // A single pane needs no tabs. Caption and strip are cut from the content one after the other:
    // in a group 300 high, a caption of 18 and a strip of 20 at the bottom leave the content from
    // 18 to 280.
    if (group->m_panes.size() > 1) {
      const int strip = m_paint->m_nTabHeight;
      switch (m_paint->m_nTabPosition) {
        case 0:
          group->m_rcTabs = CRect(content.left, content.top, content.right, std::min(content.bottom, content.top + strip));
          content.top = group->m_rcTabs.bottom;
          break;
        case 1:
          group->m_rcTabs = CRect(content.left, content.top, std::min(content.right, content.left + strip), content.bottom);
          content.left = group->m_rcTabs.right;
          break;
        case 3:
          group->m_rcTabs = CRect(std::max(content.left, content.right - strip), content.top, content.right, content.bottom);
          content.right = group->m_rcTabs.left;
          break;
        default:
          group->m_rcTabs = CRect(content.left, std::max(content.top, content.bottom - strip), content.right, content.bottom);
          content.bottom = group->m_rcTabs.top;
      }
    }
  }
  // Filled after the strip is known, because GetTabLength reads it from the group. Drawing and
  // clicks then use the same stored lengths.
  group->m_tabLengths.clear();
  if (!group->m_rcTabs.IsRectEmpty()) {
    for (int i = 0; i < static_cast<int>(group->m_panes.size()); ++i) {
      group->m_tabLengths.push_back(std::max(0, m_paint->GetTabLength(group, i)));
    }
  }
  for (CXTPDockingPane* pane : group->m_panes) {
    // At most one pane of a group is shown, and none in a hidden group.
    const bool show = pane == selected && !rect.IsRectEmpty();
    pane->m_rcWindow = show ? content : CRect();
    if (CWnd* wnd = pane->GetChild()) {
      if (show) {
        // A floating group is laid out with the frame's window as its parent. A frame without a
        // window passes 0, and the pane's window then stays where it is.
        if (wnd->GetSafeHwnd() != 0 && parent != 0 && wnd->GetParent() != CWnd::FromHandle(parent)) wnd->SetParent(CWnd::FromHandle(parent));
        wnd->MoveWindow(&content);
        wnd->ShowWindow(SW_SHOW);
      } else {
        wnd->ShowWindow(SW_HIDE);
      }
    } else if (show) {
      // Only noted here. RecalcLayout asks the owner once the walk is over, since the owner's
      // answer may change the tree.
      shown.push_back(pane);
    }
  }
}

void CXTPDockingPaneManager::RecalcLayout() {
  if (m_pSite == nullptr || !::IsWindow(m_pSite->GetSafeHwnd())) return;
  // A pane window attached during a notification lays out once more below. The guard is the
  // manager's own: a page inside a pane lays out its own panes while its host lays out.
  if (m_layoutDepth > 0) return;
  ++m_layoutDepth;
  std::vector<CXTPDockingPane*> shown;
  // The first pass finds visible panes without a window and lets the owner attach them, the second
  // puts them in place. Whatever still has no window after that waits for the next layout.
  for (int pass = 0; pass < 2; ++pass) {
    shown.clear();
    // Rebuilt by each pass, so a bar taken from this list must be copied before anything that lays
    // out.
    m_splitters.clear();
    CRect client;
    m_pSite->GetClientRect(&client);
    // Moved without a repaint; RedrawPanes at the end asks for one with the new areas.
    if (m_surface) m_surface->MoveWindow(&client, FALSE);
    Layout(m_pTop, client, m_pSite->GetSafeHwnd(), shown);
    for (CXTPDockingPaneMiniWnd* frame : m_floating) {
      CWnd* wnd = frame->m_frame.get();
      const bool visible = frame->m_pTop != nullptr && IsVisibleNode(frame->m_pTop);
      // Shows the frame without making it the active window, as a layout may run at any time.
      if (wnd != nullptr) wnd->ShowWindow(visible ? SW_SHOWNA : SW_HIDE);
      // Coordinates inside a frame start at its own corner. A frame at 500, 300 that is 200 wide
      // lays its panes out from 0 to 200.
      CRect inside(0, 0, frame->m_rcFrame.Width(), frame->m_rcFrame.Height());
      if (frame->m_pTop != nullptr) Layout(frame->m_pTop, visible ? inside : CRect(), wnd != nullptr ? wnd->GetSafeHwnd() : 0, shown);
    }
    if (pass == 1 || shown.empty()) break;
    // Panes that came into view without a window: the owner makes them now.
    std::vector<int> ids;
    // Ids instead of pointers: the owner's handler for one pane may destroy another one in this
    // list.
    for (CXTPDockingPane* pane : shown) ids.push_back(pane->GetID());
    for (int id : ids) {
      // Looked up afresh for each message, and skipped if an earlier handler has already closed
      // the pane or given it a window.
      if (CXTPDockingPane* pane = FindPane(id); pane != nullptr && pane->GetChild() == nullptr && !pane->IsClosed()) {
        Notify(XTP_DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(pane));
      }
    }
  }
  --m_layoutDepth;
  RedrawPanes();
}

void CXTPDockingPaneManager::RedrawPanes() {
  if (m_surface && ::IsWindow(m_surface->GetSafeHwnd())) m_surface->Invalidate(FALSE);
}

void CXTPDockingPaneManager::Paint(CDC* dc) {
  // Fills the background, then draws the bars, then the groups over it, all from the rectangles of
  // the last layout.
  CRect client;
  m_surface->GetClientRect(&client);
  dc->FillSolidRect(client, m_paint->m_clrBackground);
  for (const SplitterBar& bar : m_splitters) m_paint->DrawSplitter(dc, bar.rect);
  for (const auto& owned : m_nodes) {
    // An empty rectangle marks a group that takes no room at the moment.
    if (owned->GetType() != xtpPaneTypeTabbedContainer || owned->GetPaneWindowRect().IsRectEmpty()) continue;
    auto* group = static_cast<CXTPDockingPaneTabbedContainer*>(owned.get());
    // A floating group's rectangles are relative to its frame and would land in the wrong place on
    // this surface.
    if (group->GetSelected() == nullptr || group->GetSelected()->IsFloating()) continue;
    m_paint->DrawTabbedContainer(dc, group);
    m_paint->DrawCaption(dc, group);
  }
}

// ---- mouse: tabs, captions and dragging ----

struct CXTPDockingPaneManager::Target {
  // What a drop at the mouse position would do. The group is set for Attach and Dock, the
  // direction counts for Dock only, and the outline is in the surface's coordinates, empty when
  // nothing would happen.
  enum Kind { None, Attach, Dock, Float } kind = None;
  CXTPDockingPaneTabbedContainer* group = nullptr;
  XTPDockingPaneDirection direction = xtpPaneDockLeft;
  CRect outline;
};

void CXTPDockingPaneManager::OnSurfaceButtonDown(CPoint point) {
  // Handles a press in a fixed order: splitter bar, close button, tab, caption. A press on a tab
  // or caption selects and activates the pane first and may then go on as a drag.
  for (const SplitterBar& bar : m_splitters) {
    if (bar.rect.PtInRect(point)) {
      const SplitterBar pressed = bar;  // the list is rebuilt by every layout during the drag
      DragSplitter(pressed, point);
      return;
    }
  }
  for (const auto& owned : m_nodes) {
    if (owned->GetType() != xtpPaneTypeTabbedContainer) continue;
    auto* group = static_cast<CXTPDockingPaneTabbedContainer*>(owned.get());
    if (group->GetSelected() == nullptr || group->GetSelected()->IsFloating()) continue;
    // Tested before the caption, because the button lies inside it and would otherwise start a
    // drag.
    if (group->GetCloseButtonRect().PtInRect(point)) {
      CXTPDockingPane* pane = group->GetSelected();
      if (Action(pane, xtpPaneActionClosing)) return;
      ClosePane(pane);
      Action(pane, xtpPaneActionClosed, true);  // the owner may destroy the pane here
      return;
    }
    CXTPDockingPane* pressed = nullptr;
    for (int i = 0; i < static_cast<int>(group->m_panes.size()); ++i) {
      if (!group->GetTabRect(i).PtInRect(point)) continue;
      pressed = group->m_panes[static_cast<size_t>(i)];
      if (pressed != group->GetSelected()) {
        // The owner may keep the user on the present tab; then nothing is activated or dragged
        // either.
        if (Action(group->GetSelected(), xtpPaneActionTabLeaving)) return;
        group->m_selected = i;
        RecalcLayout();
      }
    }
    if (pressed == nullptr && group->GetCaptionRect().PtInRect(point)) pressed = group->GetSelected();
    if (pressed == nullptr) continue;
    // The id is kept because the notifications below may destroy the pane. After each of them the
    // pointer is only compared with what FindPane returns before it is used.
    const int id = pressed->GetID();
    Activate(pressed);
    if (FindPane(id) != pressed || Action(pressed, xtpPaneActionDragging)) return;
    // A pane that may not be docked is still selected and activated by the click, but does not
    // move.
    if (FindPane(id) == pressed && (pressed->GetOptions() & xtpPaneNoDockable) == 0) DragPane(pressed, point);
    return;
  }
}

// Finds what dropping the dragged pane at a point would do, without changing anything. DragPane
// calls it on each move for the outline and acts on the last answer after the button is released.
CXTPDockingPaneManager::Target CXTPDockingPaneManager::HitTarget(CPoint point, CXTPDockingPane* dragged) const {
  Target target;
  for (const auto& owned : m_nodes) {
    if (owned->GetType() != xtpPaneTypeTabbedContainer) continue;
    auto* group = static_cast<CXTPDockingPaneTabbedContainer*>(owned.get());
    const CRect rect = group->GetPaneWindowRect();
    CXTPDockingPane* selected = group->GetSelected();
    if (selected == nullptr || selected->IsFloating() || !rect.PtInRect(point)) continue;
    // Such a pane lets nothing in beside or behind it, and the empty target draws no outline.
    if ((selected->GetOptions() & xtpPaneNoDockable) != 0) return target;
    if (group->m_panes.size() == 1 && selected == dragged) return target;  // its own place
    target.group = group;
    // The outer quarters dock beside the group; the middle and the tabs join it.
    const int dx = (point.x - rect.left) * 4, dy = (point.y - rect.top) * 4;
    const bool onTabs = group->GetTabsRect().PtInRect(point) || group->GetCaptionRect().PtInRect(point);
    // dx and dy are four times the distances, which compares quarters without rounding. In a group
    // 400 wide, the offsets from 100 to 299 are the middle half; a point must be in the middle on
    // both axes to join the group.
    if (onTabs || (dx >= rect.Width() && dx < 3 * rect.Width() && dy >= rect.Height() && dy < 3 * rect.Height())) {
      target.kind = Target::Attach;
      target.outline = rect;
      return target;
    }
    // The place of the smallest distance is cast to the direction, so the order left, right, top,
    // bottom must match the values of XTPDockingPaneDirection. In a tie the first wins, so at an
    // exact corner left goes before top.
    const int distances[4] = {point.x - rect.left, rect.right - point.x, point.y - rect.top, rect.bottom - point.y};
    const int nearest = static_cast<int>(std::min_element(distances, distances + 4) - distances);
    target.kind = Target::Dock;
    target.direction = static_cast<XTPDockingPaneDirection>(nearest);
    // The outline is the half of the group on the chosen side: docking left in a group 400 wide
    // marks the left 200.
    target.outline = rect;
    switch (target.direction) {
      case xtpPaneDockLeft: target.outline.right = rect.left + rect.Width() / 2; break;
      case xtpPaneDockRight: target.outline.left = rect.right - rect.Width() / 2; break;
      case xtpPaneDockTop: target.outline.bottom = rect.top + rect.Height() / 2; break;
      case xtpPaneDockBottom: target.outline.top = rect.bottom - rect.Height() / 2; break;
    }
    return target;
  }
  CRect client;
  m_surface->GetClientRect(&client);
  // Floating needs a drop outside the whole surface. Over the client or a bar, the target stays
  // None and the pane stays where it is.
  if (!client.PtInRect(point) && (dragged->GetOptions() & xtpPaneNoFloatable) == 0) {
    target.kind = Target::Float;
    // The frame would open with its corner at the mouse and in the pane's docked size.
    target.outline = CRect(point, dragged->m_szDocking);
  }
  return target;
}

void CXTPDockingPaneContext::DrawFocusRect(CWnd* surface, const CRect& rect) { InvertFrame(surface, rect, RGB(128, 128, 128)); }

void CXTPDockingPaneContext::InvertFrame(CWnd* surface, const CRect& rect, COLORREF colour) {
  // An empty rectangle draws nothing, so DragPane can erase and draw without asking whether an
  // outline is up.
  if (rect.IsRectEmpty() || surface == nullptr) return;
  CClientDC dc(surface);
  CBrush brush(colour);
  CBrush* old = dc.SelectObject(&brush);
  constexpr int kWidth = 3;
  // Inverting twice restores the pixels, so the same call both draws and erases. The side bars
  // leave out the corners, which would otherwise be inverted twice and show as gaps: an outline 60
  // high has sides of 54.
  dc.PatBlt(rect.left, rect.top, rect.Width(), kWidth, PATINVERT);
  dc.PatBlt(rect.left, rect.bottom - kWidth, rect.Width(), kWidth, PATINVERT);
  dc.PatBlt(rect.left, rect.top + kWidth, kWidth, rect.Height() - 2 * kWidth, PATINVERT);
  dc.PatBlt(rect.right - kWidth, rect.top + kWidth, kWidth, rect.Height() - 2 * kWidth, PATINVERT);
  dc.SelectObject(old);
}

// True means that the cursor has been set; otherwise the surface leaves it to the default
// handling.
bool CXTPDockingPaneManager::OnSurfaceSetCursor(CPoint point) const {
  for (const SplitterBar& bar : m_splitters) {
    if (!bar.rect.PtInRect(point)) continue;
    ::SetCursor(::LoadCursor(nullptr, bar.split->IsHoriz() ? IDC_SIZEWE : IDC_SIZENS));
    return true;
  }
  return false;
}

// Moves the bar with the mouse: the two children beside it trade room within their track
// limits, and the others keep theirs. The sizes asked for become what they are shown at, so a
// saved layout keeps the user's split.
void CXTPDockingPaneManager::DragSplitter(const SplitterBar& bar, CPoint start) {
  const HWND holder = ::GetCapture();
  // Another window is in the middle of a mouse action, and taking the capture would break it off.
  if (holder != 0 && holder != m_surface->GetSafeHwnd()) return;
  CXTPDockingPaneSplitterContainer* split = bar.split;
  const bool horiz = split->IsHoriz();
  std::vector<CXTPDockingPaneBase*> visible;
  // The same selection as in Layout, because bar.before counts visible children only.
  for (CXTPDockingPaneBase* child : split->m_children) {
    if (IsVisibleNode(child)) visible.push_back(child);
  }
  // The bar needs a child on both sides.
  if (bar.before + 1 >= visible.size()) return;
  std::vector<int> shown;
  for (CXTPDockingPaneBase* child : visible) {
    // The sizes at the start of the drag. Each move is measured from the starting point and
    // applied to these, so rounding and clamping do not add up over the drag.
    shown.push_back(horiz ? child->m_rcWindow.Width() : child->m_rcWindow.Height());
  }
  CXTPDockingPaneBase* before = visible[bar.before];
  CXTPDockingPaneBase* after = visible[bar.before + 1];
  int lowBefore = 0, highBefore = kMaxSize, lowAfter = 0, highAfter = kMaxSize;
  TrackLimits(before, horiz, lowBefore, highBefore);
  TrackLimits(after, horiz, lowAfter, highAfter);
  // This sum stays constant: what one child gains, the other loses.
  const int pair = shown[bar.before] + shown[bar.before + 1];
  // The size the left child may take: its own limits and what they leave the right one.
  const int least = std::max({0, lowBefore, pair - highAfter});
  // With a pair of 500, limits of 100..300 for the first and at least 50 for the second, the first
  // may take 100 to 300. Starting at 200, a move of 150 stops at 300 and leaves 200 for the
  // second.
  const int most = std::min({pair, highBefore, pair - lowAfter});
  auto apply = [&](int offset) {
    // When the limits of the two cannot both be kept, the bar stays where it is.
    const int first = least <= most ? std::clamp(shown[bar.before] + offset, least, most) : shown[bar.before];
    // All visible children store their shown size, not just the pair. Otherwise the next layout
    // would share out the room from older requests and move the other bars.
    for (size_t i = 0; i < visible.size(); ++i) {
      int size = shown[i];
      if (i == bar.before) size = first;
      if (i == bar.before + 1) size = pair - first;
      (horiz ? visible[i]->m_szDocking.cx : visible[i]->m_szDocking.cy) = size;
    }
    // Rebuilds m_splitters, so this method may only work with a bar that is not an element of that
    // list.
    RecalcLayout();
  };
  const bool live = ::IsWindow(m_surface->GetSafeHwnd()) != FALSE;
  if (!live) return;
  // The end of the tracking is not looked at: the sizes applied so far stay, however it ends.
  TrackCapturedInput(m_surface->GetSafeHwnd(), [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) return true;
    // The casts keep the sign, as captured mouse positions go below 0 left of or above the
    // surface: 0xFFF6 is -10, not 65526.
    const CPoint point(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
    apply(horiz ? point.x - start.x : point.y - start.y);
    return true;
  });
}

void CXTPDockingPaneManager::SetDockingContext(CXTPDockingPaneContext* context) {
  // The manager takes ownership and deletes the former context; null is ignored, so m_context
  // always points to one.
  if (context != nullptr) m_context.reset(context);
}

// Follows the mouse with an outline until the button is released, then attaches, docks or floats
// the pane. TRUE only when the pane was really moved; a plain click, a broken-off drag, a refusal
// by the owner or a drop without a target give FALSE.
BOOL CXTPDockingPaneManager::DragPane(CXTPDockingPane* pane, CPoint start) {
  if (pane == nullptr || !m_surface || !::IsWindow(m_surface->GetSafeHwnd())) return FALSE;
  const HWND holder = ::GetCapture();
  // Another window's capture stops the drag, unless the context allows it to start all the same.
  if (holder != 0 && holder != m_surface->GetSafeHwnd() && !m_context->StartsUnderForeignCapture()) return FALSE;
  const int id = pane->GetID();
  bool moving = false;
  Target target;
  CRect shown;
  // Two outlines are kept: m_rcOutline holds the last one that was not empty and outlives the
  // drag, while m_rcShownOutline is the one on screen now, which OnPaint has to restore.
  m_rcOutline = CRect();
  const TrackEnd end = TrackCapturedInput(m_surface->GetSafeHwnd(), [&](const MSG& msg) {
    if (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP) return true;
    const CPoint point(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
    // Once the threshold has been passed moving stays true, so coming back to the start does not
    // turn the drag into a click again.
    if (!moving && std::abs(point.x - start.x) <= kDragThreshold && std::abs(point.y - start.y) <= kDragThreshold) return true;
    moving = true;
    target = HitTarget(point, pane);
    // Redrawn only when it changes: first the old outline is inverted away, then the new one is
    // drawn. The first time shown is empty and nothing is erased.
    if (target.outline != shown) {
      m_context->DrawFocusRect(m_surface.get(), shown);
      shown = target.outline;
      m_context->DrawFocusRect(m_surface.get(), shown);
      m_rcShownOutline = shown;
      if (!shown.IsRectEmpty()) m_rcOutline = shown;
    }
    return true;
  });
  // Takes the last outline off the screen before the tree changes; cleared after that, so a later
  // repaint does not bring it back.
  m_context->DrawFocusRect(m_surface.get(), shown);
  m_rcShownOutline = CRect();
  // The pane may have been destroyed while messages were handled, so it is looked up by id before
  // the drop is carried out.
  if (end != TrackEnd::ButtonUp || !moving || FindPane(id) != pane) return FALSE;
  switch (target.kind) {
    case Target::Attach:
      // Each kind of drop asks the owner first, acts, and then reports without waiting for a
      // verdict.
      if (Action(pane, xtpPaneActionAttaching)) return FALSE;
      AttachPane(pane, target.group);
      // AttachPane only adds the tab; this selects it and makes the pane active.
      ShowPane(pane, TRUE);
      Action(pane, xtpPaneActionAttached, true);
      return TRUE;
    case Target::Dock:
      if (Action(pane, xtpPaneActionDocking)) return FALSE;
      DockPane(pane, target.direction, target.group);
      Action(pane, xtpPaneActionDocked, true);
      return TRUE;
    case Target::Float: {
      if (Action(pane, xtpPaneActionFloating)) return FALSE;
      CRect screen = target.outline;
      // The outline is relative to the surface, while FloatPane needs screen coordinates for its
      // popup window.
      m_surface->ClientToScreen(&screen);
      FloatPane(pane, screen);
      Action(pane, xtpPaneActionFloated, true);
      return TRUE;
    }
    case Target::None: break;
  }
  return FALSE;
}

// ---- layout text ----

namespace {

// Attribute text: markup characters and line breaks as references, so that a title with
// line feeds reads back whole; other control characters cannot be stored in XML and are left out.
void AppendEscaped(std::u16string& out, const CXStringT& text) {
  // An XML reader turns a raw line break in an attribute into a space, which would merge the three
  // parts of a pane's title into one. The references below survive reading.
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\n': out += u"&#10;"; break;
      case u'\r': out += u"&#13;"; break;
      case u'\t': out += u"&#9;"; break;
      default:
        if (c >= 0x20 && c != 0xFFFE && c != 0xFFFF) out += c;
    }
  }
}

// Writes one element straight into the text: the constructor opens it, Text and Int add
// attributes, the destructor closes it. Nothing else may be added to out while a writer is alive.
struct ElementWriter {
  std::u16string& out;
  ElementWriter(std::u16string& o, const std::u16string& name) : out(o) { out += u"<" + name; }
  ElementWriter& Text(const std::u16string& key, const CXStringT& value) {
    out += u" " + key + u"=\"";
    AppendEscaped(out, value);
    out += u"\"";
    return *this;
  }
  ElementWriter& Int(const std::u16string& key, long long value) {
    // The characters are plain ASCII digits and a sign, so they can be widened one by one.
    const std::string digits = std::to_string(value);
    out += u" " + key + u"=\"" + std::u16string(digits.begin(), digits.end()) + u"\"";
    return *this;
  }
  ~ElementWriter() { out += u"/>\n"; }
};

// Names both the node elements and the child attributes of containers. Counting starts at 1, as 0
// stands for no node.
std::u16string Numbered(int n) {
  const std::string digits = "Pane-" + std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

using Section = std::map<QString, QString>;

bool ReadInt(const Section& section, const QString& key, long long& value, bool required, long long low, long long high) {
  const auto it = section.find(key);
  // A missing optional value reads as 0, but only passes when 0 lies within the range.
  if (it == section.end()) {
    value = 0;
    return !required && low <= 0 && 0 <= high;
  }
  bool ok = false;
  value = it->second.toLongLong(&ok, 10);
  // Text that is not a whole decimal number fails, and so does a value out of range. The value is
  // written in either case, so callers that ignore the result must have had the range checked
  // before.
  return ok && low <= value && value <= high;
}

}  // namespace

CXStringT CXTPDockingPaneManager::SaveLayoutToXml(const char16_t* root, const char16_t* section) const {
  // Numbers: panes first, in the manager's order, then containers in tree order.
  std::map<const CXTPDockingPaneBase*, int> number;
  std::vector<const CXTPDockingPaneBase*> order;
  auto add = [&](const CXTPDockingPaneBase* node) {
    // A node's number is its place in order plus 1. Two panes in one group beside the client come
    // out as panes 1 and 2, top splitter 3, and then group and client as 4 and 5 in the order they
    // stand.
    number[node] = static_cast<int>(order.size()) + 1;
    order.push_back(node);
  };
  // Closed panes are in this list too, so they are saved although no container holds them.
  for (const CXTPDockingPane* pane : m_paneOrder) add(pane);
  // Numbers a splitter before its children. Panes inside a tab group are not walked to, because
  // they already have their numbers.
  std::function<void(const CXTPDockingPaneBase*)> walk = [&](const CXTPDockingPaneBase* node) {
    add(node);
    if (node->GetType() == xtpPaneTypeSplitterContainer) {
      for (const auto* child : static_cast<const CXTPDockingPaneSplitterContainer*>(node)->GetChildren()) walk(child);
    }
  };
  walk(m_pTop);
  // Each floating frame is numbered just before the tree inside it.
  for (const CXTPDockingPaneMiniWnd* frame : m_floating) {
    add(frame);
    if (frame->m_pTop != nullptr) walk(frame->m_pTop);
  }
  // 0 for a null pointer and for a node without a number.
  auto ref = [&](const CXTPDockingPaneBase* node) { return node == nullptr ? 0 : number.count(node) ? number[node] : 0; };

  std::u16string out = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<";
  out += std::u16string(root) + u">\n<" + section + u">\n";
  // The temporary writer ends with the statement, which closes the element before the first node
  // is written.
  ElementWriter(out, u"Summary").Int(u"Panes", static_cast<long long>(order.size())).Int(u"TopContainer", ref(m_pTop)).Int(u"Client", ref(m_pClient));
  for (size_t i = 0; i < order.size(); ++i) {
    const CXTPDockingPaneBase* node = order[i];
    // Stays open until the end of this round of the loop, so the docked size added after the
    // switch belongs to the same element.
    ElementWriter element(out, Numbered(static_cast<int>(i) + 1));
    element.Int(u"Type", node->GetType());
    switch (node->GetType()) {
      case xtpPaneTypeDockingPane: {
        const auto* pane = static_cast<const CXTPDockingPane*>(node);
        // Joined with line feeds, the form that SetTitle takes apart on loading.
        CXStringT title = pane->m_title;
        title += u'\n';
        title += pane->m_tabCaption;
        title += u'\n';
        title += pane->m_tooltip;
        const CXTPDockingPaneBase* holder = pane->GetContainer();
        element.Int(u"ID", pane->m_nID).Text(u"Title", title).Int(u"IconID", pane->m_iconId).Int(u"Options", pane->m_options);
        element.Int(u"MinTrackX", pane->m_minTrack.cx).Int(u"MinTrackY", pane->m_minTrack.cy);
        element.Int(u"MaxTrackX", pane->m_maxTrack.cx).Int(u"MaxTrackY", pane->m_maxTrack.cy);
        element.Int(u"TabColor", pane->m_tabColor).Int(u"HelpId", pane->m_helpId).Int(u"Tag", pane->m_tag);
        // At most one of the two holders is set, and both are 0 for a closed pane. CheckLayoutXml
        // refuses a text in which they contradict the tree.
        element.Int(u"DockingHolder", pane->IsFloating() ? 0 : ref(holder));
        element.Int(u"FloatingHolder", pane->IsFloating() ? ref(holder) : 0);
        // The empty group a closed pane remembers is kept in the tree by Cleanup, so it has a
        // number here.
        element.Int(u"LastHolder", ref(pane->m_pLastHolder));
        break;
      }
      case xtpPaneTypeTabbedContainer: {
        const auto* group = static_cast<const CXTPDockingPaneTabbedContainer*>(node);
        element.Int(u"Panes", static_cast<long long>(group->m_panes.size()));
        // Written as the clamped index, since the check on loading refuses one outside the group.
        element.Int(u"Selected", group->m_panes.empty() ? 0 : std::clamp(group->m_selected, 0, static_cast<int>(group->m_panes.size()) - 1));
        element.Int(u"Maximized", 0);
        for (size_t k = 0; k < group->m_panes.size(); ++k) element.Int(Numbered(static_cast<int>(k) + 1), ref(group->m_panes[k]));
        break;
      }
      case xtpPaneTypeSplitterContainer: {
        const auto* split = static_cast<const CXTPDockingPaneSplitterContainer*>(node);
        element.Int(u"Horiz", split->m_bHoriz ? 1 : 0).Int(u"Panes", static_cast<long long>(split->m_children.size()));
        for (size_t k = 0; k < split->m_children.size(); ++k) element.Int(Numbered(static_cast<int>(k) + 1), ref(split->m_children[k]));
        break;
      }
      case xtpPaneTypeMiniWnd: {
        const auto* frame = static_cast<const CXTPDockingPaneMiniWnd*>(node);
        element.Int(u"WindowRectLeftPos", frame->m_rcFrame.left).Int(u"WindowRectTopPos", frame->m_rcFrame.top);
        element.Int(u"WindowRectRightPos", frame->m_rcFrame.right).Int(u"WindowRectBottomPos", frame->m_rcFrame.bottom);
        // These keys must be spelt exactly as CheckLayoutXml and LoadLayoutFromXml read them, or a
        // saved layout is refused.
        element.Int(u"Collapsed", frame->m_collapsed).Int(u"ExpandedHeight", frame->m_expandedHeight).Int(u"TopContaner", ref(frame->m_pTop));
        break;
      }
      default: break;
    }
    element.Int(u"DockingCX", node->m_szDocking.cx).Int(u"DockingCY", node->m_szDocking.cy);
  }
  out += u"</" + std::u16string(section) + u">\n</" + root + u">\n";
  return CXStringT(out.data(), out.size());
}

namespace {

// A layout text read whole and checked: its node sections by number, their types, the tree
// they form, and the top splitter and the client node.
struct CheckedLayout {
  // Owns the attribute values; node points into this map, so the struct must stay where it was
  // filled. The vectors are indexed by node number from 1 to n, place 0 is unused, and a parent of
  // 0 means none.
  std::map<QString, Section> sections;
  long long count = 0, top = 0, client = 0;
  size_t n = 0;
  std::vector<const Section*> node;
  std::vector<int> type, parent;
  std::vector<std::vector<int>> children;
};

// Reads and checks the whole text; false when it is not a layout a manager can build.
bool CheckLayoutXml(const CXStringT& text, const char16_t* root, const char16_t* section, CheckedLayout& layout) {
  // Works in steps: read the elements, read every node's type, link the children to their parents,
  // then check the shape of the tree. LoadLayoutFromXml casts nodes and follows numbers without
  // further tests, so whatever it relies on has to be enforced here.
  auto& sections = layout.sections;
  auto& count = layout.count;
  auto& top = layout.top;
  auto& client = layout.client;
  QXmlStreamReader xml(qtlayer::ToQ(text));
  const QString rootName = qtlayer::ToQ(root), sectionName = qtlayer::ToQ(section);
  int depth = 0;
  bool inSection = false, sawSection = false;
  // Depth 1 is the root, 2 the sections, 3 the nodes of a section. Sections with another name are
  // passed over, so the layout may share its root with other data.
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      const QString name = xml.name().toString();
      if (depth == 1 && name != rootName) return false;
      if (depth == 2 && name == sectionName) {
        // A second section of the same name would leave open which one counts.
        if (sawSection) return false;
        inSection = sawSection = true;
      } else if (depth == 3 && inSection) {
        Section values;
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
          if (!values.emplace(attribute.name().toString(), attribute.value().toString()).second) return false;
        }
        // The map needs unique names, and two nodes with the same number would be ambiguous.
        if (!sections.emplace(name, std::move(values)).second) return false;
      } else if (depth > 3 && inSection) {
        return false;
      }
    } else if (token == QXmlStreamReader::EndElement) {
      if (depth == 2) inSection = false;
      --depth;
    }
  }
  // Errors are looked at after the loop, as the reader also ends at a malformed place. Text cut
  // off in the middle is refused here.
  if (xml.hasError() || !sawSection || !sections.count(QStringLiteral("Summary"))) return false;

  const Section& summary = sections[QStringLiteral("Summary")];
  // The least possible layout has two nodes, the top splitter and the client. The upper bound
  // limits the vectors made below.
  if (!ReadInt(summary, QStringLiteral("Panes"), count, true, 2, kMaxLayoutNodes)) return false;
  if (!ReadInt(summary, QStringLiteral("TopContainer"), top, true, 1, count)) return false;
  if (!ReadInt(summary, QStringLiteral("Client"), client, true, 1, count)) return false;
  const auto n = layout.n = static_cast<size_t>(count);
  auto& node = layout.node;
  auto& type = layout.type;
  auto& parent = layout.parent;
  auto& children = layout.children;
  // One more than the count, so that node numbers serve as indexes directly.
  node.assign(n + 1, nullptr);
  type.assign(n + 1, -1);
  parent.assign(n + 1, 0);
  children.assign(n + 1, {});
  auto key = [](const char* k) { return QString::fromLatin1(k); };
  for (size_t i = 1; i <= n; ++i) {
    // Every number from 1 to n needs its element; elements with other names are ignored.
    const auto it = sections.find(QString::fromStdU16String(Numbered(static_cast<int>(i))));
    if (it == sections.end()) return false;
    node[i] = &it->second;
    long long t = 0, value = 0;
    if (!ReadInt(*node[i], key("Type"), t, true, 0, 4)) return false;
    // All types are read before the links are checked, because a container may name a child with a
    // higher number than its own.
    type[i] = static_cast<int>(t);
    if (!ReadInt(*node[i], key("DockingCX"), value, false, 0, kMaxSize) || !ReadInt(*node[i], key("DockingCY"), value, false, 0, kMaxSize)) return false;
  }
  // Links a child to its holder, if the number exists, the child has no holder yet, is not the
  // holder itself and has an allowed type. If groups 3 and 4 both list pane 1, the second claim
  // finds parent 3 and fails. The children keep the order of the text.
  auto own = [&](size_t holder, long long child, std::initializer_list<int> allowed) {
    if (child < 1 || child > count || parent[static_cast<size_t>(child)] != 0 || static_cast<size_t>(child) == holder) return false;
    if (std::find(allowed.begin(), allowed.end(), type[static_cast<size_t>(child)]) == allowed.end()) return false;
    parent[static_cast<size_t>(child)] = static_cast<int>(holder);
    children[holder].push_back(static_cast<int>(child));
    return true;
  };
  std::set<long long> ids;
  for (size_t i = 1; i <= n; ++i) {
    const Section& s = *node[i];
    long long value = 0, items = 0;
    switch (type[i]) {
      case xtpPaneTypeDockingPane:
        // Loading finds existing panes by id, so two nodes with one id would end up as the same
        // pane.
        if (!ReadInt(s, key("ID"), value, true, INT32_MIN, INT32_MAX) || !ids.insert(value).second) return false;
        if (!s.count(key("Title"))) return false;
        for (const char* track : {"MinTrackX", "MinTrackY", "MaxTrackX", "MaxTrackY"}) {
          if (!ReadInt(s, key(track), value, false, 0, kMaxSize)) return false;
        }
        for (const char* field : {"IconID", "Options", "TabColor", "HelpId", "Tag"}) {
          // Accepts the 32-bit values in signed and in unsigned form: 4294967295 passes and
          // becomes -1 when loading narrows it to an int.
          if (!ReadInt(s, key(field), value, false, INT32_MIN, UINT32_MAX)) return false;
        }
        for (const char* holder : {"DockingHolder", "FloatingHolder", "LastHolder"}) {
          // Each holder must be 0 or a tab group, since loading casts LastHolder to one.
          if (!ReadInt(s, key(holder), value, false, 0, count) || (value != 0 && type[static_cast<size_t>(value)] != 1)) return false;
        }
        break;
      case xtpPaneTypeTabbedContainer:
        // The index must name one of the listed panes; an empty group may only have 0.
        if (!ReadInt(s, key("Panes"), items, true, 0, count) || !ReadInt(s, key("Selected"), value, false, 0, std::max(0LL, items - 1))) return false;
        for (long long k = 1; k <= items; ++k) {
          if (!ReadInt(s, QString::fromStdU16String(Numbered(static_cast<int>(k))), value, true, 1, count) || !own(i, value, {0})) return false;
        }
        break;
      case xtpPaneTypeSplitterContainer:
        if (!ReadInt(s, key("Horiz"), value, true, 0, 1) || !ReadInt(s, key("Panes"), items, true, 0, count)) return false;
        for (long long k = 1; k <= items; ++k) {
          if (!ReadInt(s, QString::fromStdU16String(Numbered(static_cast<int>(k))), value, true, 1, count) || !own(i, value, {1, 2, 4})) return false;
        }
        break;
      case xtpPaneTypeMiniWnd: {
        long long l = 0, t = 0, r = 0, b = 0;
        // Left and top are read first, as they bound right and bottom: the frame can be neither
        // reversed nor larger than kMaxSize. The last condition makes a splitter its only child,
        // which loading takes with front().
        if (!ReadInt(s, key("WindowRectLeftPos"), l, true, -kMaxSize, kMaxSize) || !ReadInt(s, key("WindowRectTopPos"), t, true, -kMaxSize, kMaxSize) ||
            !ReadInt(s, key("WindowRectRightPos"), r, true, l, l + kMaxSize) || !ReadInt(s, key("WindowRectBottomPos"), b, true, t, t + kMaxSize) ||
            !ReadInt(s, key("Collapsed"), value, false, 0, 1) || !ReadInt(s, key("ExpandedHeight"), value, false, 0, kMaxSize) ||
            !ReadInt(s, key("TopContaner"), value, true, 1, count) || !own(i, value, {2})) {
          return false;
        }
        break;
      }
      default: break;
    }
  }
  // One tree under the top splitter, one under each floating frame, the client in the first.
  if (type[static_cast<size_t>(top)] != xtpPaneTypeSplitterContainer || parent[static_cast<size_t>(top)] != 0) return false;
  if (type[static_cast<size_t>(client)] != xtpPaneTypeClientContainer) return false;
  auto rootOf = [&](size_t i) {
    // Climbs to the node without a parent. Nodes that hold each other in a ring never reach one;
    // after more than n steps the climb gives up and answers 0, which refuses the layout.
    for (size_t steps = 0; steps <= n && parent[i] != 0; ++steps) i = static_cast<size_t>(parent[i]);
    return parent[i] == 0 ? i : 0;
  };
  for (size_t i = 1; i <= n; ++i) {
    const size_t r = rootOf(i);
    if (r == 0) return false;
    if (type[i] == xtpPaneTypeDockingPane) continue;  // a closed pane stands alone
    // Each container must hang from the top splitter or from a frame; a frame is its own root and
    // passes.
    if (r != static_cast<size_t>(top) && type[r] != xtpPaneTypeMiniWnd) return false;
    // There may be only one client node, the one named in the summary, and it must be in the
    // docked tree.
    if (type[i] == xtpPaneTypeClientContainer && (r != static_cast<size_t>(top) || i != static_cast<size_t>(client))) return false;
  }
  for (size_t i = 1; i <= n; ++i) {
    if (type[i] != xtpPaneTypeDockingPane) continue;
    long long docking = 0, floating = 0;
    // The results can be ignored: both values passed the same range check in the loop above.
    ReadInt(*node[i], key("DockingHolder"), docking, false, 0, count);
    ReadInt(*node[i], key("FloatingHolder"), floating, false, 0, count);
    const bool inFrame = parent[i] != 0 && type[rootOf(i)] == xtpPaneTypeMiniWnd;
    const long long holder = inFrame ? floating : docking;
    // The holder named by the pane must be the group that lists it, under the key that fits a
    // docked or a floating tree, and the other key must be 0. For a closed pane both must be 0.
    if (holder != parent[i] || (inFrame ? docking : floating) != 0) return false;
  }
  return true;
}

}  // namespace

bool CXTPDockingPaneManager::IsLayoutXml(const CXStringT& text, const char16_t* root, const char16_t* section) {
  // Runs the same check as LoadLayoutFromXml but touches no manager, so a text can be tested
  // without giving up the present layout.
  CheckedLayout layout;
  return CheckLayoutXml(text, root, section, layout);
}

BOOL CXTPDockingPaneManager::LoadLayoutFromXml(const CXStringT& text, const char16_t* root, const char16_t* section) {
  // Read every node's section; nothing changes until the whole text has passed.
  CheckedLayout layout;
  // Refused before anything is changed: the present layout stays as it is.
  if (!CheckLayoutXml(text, root, section, layout)) return FALSE;
  const size_t n = layout.n;
  const long long count = layout.count, top = layout.top, client = layout.client;
  const auto& node = layout.node;
  const auto& type = layout.type;
  const auto& children = layout.children;
  auto key = [](const char* k) { return QString::fromLatin1(k); };

  // The text is sound: build it, reusing panes by id.
  ClearAll();
  // ClearAll has just made a new top and client, but the text brings its own. From the Free calls
  // until both pointers are set again below, they point to deleted nodes, so nothing in between
  // may dock or lay out.
  std::erase(m_pTop->m_children, m_pClient);
  Free(m_pTop);
  Free(m_pClient);
  std::vector<CXTPDockingPaneBase*> made(n + 1, nullptr);
  std::vector<CXTPDockingPane*> order;
  // First makes all nodes, then links them in a second loop, as a node may refer to one with a
  // higher number.
  for (size_t i = 1; i <= n; ++i) {
    const Section& s = *node[i];
    auto get = [&](const char* k) {
      long long value = 0;
      // Missing keys give 0. The ranges were checked before, so the result is not needed.
      ReadInt(s, key(k), value, false, INT32_MIN, UINT32_MAX);
      return static_cast<int>(value);
    };
    switch (type[i]) {
      case xtpPaneTypeDockingPane: {
        // An existing pane keeps its object and its attached window, and only its settings are
        // replaced. A new pane gets its window from the owner when the layout first shows it.
        CXTPDockingPane* pane = FindPane(get("ID"));
        if (pane == nullptr) pane = Make<CXTPDockingPane>(get("ID"));
        const QString title = s.at(key("Title"));
        pane->SetTitle(qtlayer::FromQ(title));
        pane->m_iconId = get("IconID");
        pane->m_options = static_cast<DWORD>(get("Options"));
        pane->m_minTrack = CSize(get("MinTrackX"), get("MinTrackY"));
        pane->m_maxTrack = CSize(get("MaxTrackX"), get("MaxTrackY"));
        pane->m_tabColor = get("TabColor");
        pane->m_helpId = get("HelpId");
        pane->m_tag = get("Tag");
        order.push_back(pane);
        made[i] = pane;
        break;
      }
      case xtpPaneTypeTabbedContainer: {
        auto* group = OnCreateTabbedContainer();
        group->m_selected = get("Selected");
        made[i] = group;
        break;
      }
      case xtpPaneTypeSplitterContainer: made[i] = Make<CXTPDockingPaneSplitterContainer>(get("Horiz") != 0); break;
      case xtpPaneTypeMiniWnd: {
        auto* frame = Make<CXTPDockingPaneMiniWnd>();
        frame->m_rcFrame = CRect(get("WindowRectLeftPos"), get("WindowRectTopPos"), get("WindowRectRightPos"), get("WindowRectBottomPos"));
        frame->m_collapsed = get("Collapsed");
        frame->m_expandedHeight = get("ExpandedHeight");
        m_floating.push_back(frame);
        made[i] = frame;
        break;
      }
      default: made[i] = Make<CXTPDockingPaneBase>(xtpPaneTypeClientContainer); break;
    }
    made[i]->m_szDocking = CSize(get("DockingCX"), get("DockingCY"));
  }
  // Panes the layout does not name stay, closed, after those it does.
  for (CXTPDockingPane* pane : m_paneOrder) {
    // With panes 1, 2 and 3 in the manager and a text naming 3 and 1, the new order is 3, 1, 2.
    if (std::find(order.begin(), order.end(), pane) == order.end()) order.push_back(pane);
  }
  m_paneOrder = order;
  for (size_t i = 1; i <= n; ++i) {
    // Both directions of each link are set: the parent here, the child lists in the switch.
    for (int child : children[i]) made[static_cast<size_t>(child)]->m_pParent = made[i];
    switch (type[i]) {
      case xtpPaneTypeTabbedContainer:
        // Added in the order of the text, which the Selected index refers to.
        for (int child : children[i]) static_cast<CXTPDockingPaneTabbedContainer*>(made[i])->m_panes.push_back(static_cast<CXTPDockingPane*>(made[static_cast<size_t>(child)]));
        break;
      case xtpPaneTypeSplitterContainer:
        for (int child : children[i]) static_cast<CXTPDockingPaneSplitterContainer*>(made[i])->m_children.push_back(made[static_cast<size_t>(child)]);
        break;
      case xtpPaneTypeMiniWnd:
        // The check has made sure that a frame has exactly one child and that it is a splitter.
        static_cast<CXTPDockingPaneMiniWnd*>(made[i])->m_pTop = static_cast<CXTPDockingPaneSplitterContainer*>(made[static_cast<size_t>(children[i].front())]);
        break;
      case xtpPaneTypeDockingPane: {
        long long last = 0;
        ReadInt(*node[i], key("LastHolder"), last, false, 0, count);
        // A closed pane gets back the group it was closed in, so ShowPane can put it there again.
        // The number was checked to be a tab group.
        static_cast<CXTPDockingPane*>(made[i])->m_pLastHolder = last != 0 ? static_cast<CXTPDockingPaneTabbedContainer*>(made[static_cast<size_t>(last)]) : nullptr;
        break;
      }
      default: break;
    }
  }
  m_pTop = static_cast<CXTPDockingPaneSplitterContainer*>(made[static_cast<size_t>(top)]);
  m_pClient = made[static_cast<size_t>(client)];
  if (m_pSite != nullptr) {
    for (CXTPDockingPaneMiniWnd* frame : m_floating) {
      frame->m_frame = std::make_unique<CWnd>();
      // Created hidden, unlike in FloatPane: RecalcLayout shows the frames that hold an open pane
      // and moves the panes' windows into them.
      frame->m_frame->CreateEx(0, nullptr, u"", WS_POPUP, frame->m_rcFrame, m_pSite, 0);
    }
  }
  RecalcLayout();
  return TRUE;
}
