/*
 * Gives the program's dock panes their look, turns their layout into text and back, and arranges
 * them from a plan built in code. The base manager's constructor installs the pane painter, and
 * the page manager's constructor then finds that painter to change its tabs and caption.
 * CMyDockPlan keeps two lists, the entries planned for the next Execute and those executed before.
 * Execute moves nothing between them; Commit does, which is what lets a later Execute close the
 * panes of the former plan.
 */
#include "app/shell/base/StockDockingPaneManager.h"

#include <algorithm>
#include <memory>

#include "app/shell/base/DockingContext.h"
#include "app/shell/base/DockingLook.h"

CStockDockingPaneManager::CStockDockingPaneManager() { SetPaintManager(new CStockDockingPanePaintManager()); }

CXTPDockingPaneTabbedContainer* CStockDockingPaneManager::OnCreateTabbedContainer() {
  return AdoptTabbedContainer(std::make_unique<CStockDockingPaneTabbedContainer>(this));
}

CXStringT CStockDockingPaneManager::SaveLayoutToXml() const {
  return CXTPDockingPaneManager::SaveLayoutToXml(kLayoutRootName, kLayoutSectionName);
}

bool CStockDockingPaneManager::LoadLayoutFromXml(const CXStringT& text) {
  // Leaving early here avoids rebuilding panes that already stand as the text asks.
  if (text == SaveLayoutToXml()) return true;
  // The engine checks the whole text first and then rebuilds every pane from it.
  if (CXTPDockingPaneManager::LoadLayoutFromXml(text, kLayoutRootName, kLayoutSectionName)) return true;
  CloseAllPanes();
  return false;
}

void CStockDockingPaneManager::CloseAllPanes() {
  // The loop runs over a local list, so closing a pane cannot disturb the iteration.
  const std::vector<CXTPDockingPane*> panes = GetPaneList();
  for (CXTPDockingPane* pane : panes) ClosePane(pane);
}

CPageDynamicDockingManager::CPageDynamicDockingManager() {
  if (auto* look = dynamic_cast<CStockDockingPanePaintManager*>(GetPaintManager())) {
    look->SetTabPaintManager(new CStockDocking_Rectangle_TabPaintManager(false, true, 2));
  }
  SetDockingContext(new CStockDockingPaneContext());
  // No translucent preview, so the drag shows the outline rectangle (the stickers come only
  // with the preview).
  SetAlphaDockingContext(false);
  SetShowDockingContextStickers(true);
  GetPaintManager()->m_bShowCaption = false;
  SetDefaultPaneOptions(kPagePaneOptions);
  RedrawPanes();
}

void CMyDockPlan::AddPane(CXTPDockingPaneManager* manager, int paneId, int direction, int neighbourId,
                          const CXStringT& title, int attachToId, double widthRatio, double heightRatio, int minCx,
                          int minCy, int maxCx, int maxCy) {
  tag_DOCK_PLAN_ENTRY entry;
  entry.manager = manager;
  entry.paneId = paneId;
  entry.widthRatio = widthRatio;
  entry.heightRatio = heightRatio;
  entry.direction = direction;
  entry.neighbourId = neighbourId;
  entry.minCx = minCx;
  entry.minCy = minCy;
  entry.maxCx = maxCx;
  entry.maxCy = maxCy;
  entry.title = title;
  entry.attachToId = attachToId;
  // Both fields must match: pane 5 of another manager stays listed and is still closed by Execute.
  std::erase_if(m_executed, [&](const tag_DOCK_PLAN_ENTRY& done) {
    return done.manager == manager && done.paneId == paneId;
  });
  m_planned.push_back(std::move(entry));
}

void CMyDockPlan::Commit() {
  m_executed.insert(m_executed.end(), m_planned.begin(), m_planned.end());
  m_planned.clear();
}

void CMyDockPlan::Execute(const CRect& site) {
  for (const tag_DOCK_PLAN_ENTRY& done : m_executed) {
    if (done.manager != nullptr) done.manager->ClosePane(done.paneId);
  }
  for (const tag_DOCK_PLAN_ENTRY& entry : m_planned) {
    CXTPDockingPaneManager* manager = entry.manager;
    if (manager == nullptr) continue;
    if (entry.recreate) manager->DestroyPane(entry.paneId);
    const auto direction = static_cast<XTPDockingPaneDirection>(std::clamp(entry.direction, 0, 3));
    CXTPDockingPane* neighbour = entry.neighbourId != 0 ? manager->FindPane(entry.neighbourId) : nullptr;
    CXTPDockingPane* pane = manager->FindPane(entry.paneId);
    // A pane that exists is only reopened and docked anew; the entry's ratios, track sizes and
    // title reach only a pane created below.
    if (pane != nullptr) {
      if (pane->IsClosed()) manager->ShowPane(pane, TRUE);
      manager->DockPane(pane, direction, neighbour);
    } else {
      // The fraction is cut off: a site 1001 wide with a ratio of 0.25 gives 250.
      const int cx = static_cast<int>(site.Width() * entry.widthRatio);
      const int cy = static_cast<int>(site.Height() * entry.heightRatio);
      pane = manager->CreatePane(entry.paneId, CRect(0, 0, cx, cy), direction, neighbour);
      if (pane == nullptr) continue;
      pane->SetOptions(xtpPaneNoFloatable | xtpPaneNoDockable);
      // One non-zero value is enough to set both, so 200 and 0 give a minimum width of 200 and a
      // minimum height of 0.
      if (entry.minCx != 0 || entry.minCy != 0) pane->SetMinTrackSize(CSize(entry.minCx, entry.minCy));
      if (entry.maxCx != 0 || entry.maxCy != 0) pane->SetMaxTrackSize(CSize(entry.maxCx, entry.maxCy));
      if (!entry.title.empty()) pane->SetTitle(entry.title);
    }
    if (entry.attachToId != 0) {
      // The host must exist by now, from an earlier entry or from before the plan; otherwise the
      // pane stays where it was docked.
      if (CXTPDockingPane* host = manager->FindPane(entry.attachToId)) manager->AttachPane(pane, host);
    }
  }
}

int CMyDockPlan::ShowPlannedPane(int paneId) {
  // Only planned entries are searched, so the call has to come before Commit empties that list.
  for (const tag_DOCK_PLAN_ENTRY& entry : m_planned) {
    if (entry.paneId != paneId) continue;
    if (entry.manager != nullptr) entry.manager->ShowPane(paneId, TRUE);
    return 0;
  }
  return static_cast<int>(m_planned.size());
}
