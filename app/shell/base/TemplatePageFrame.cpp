/*
 * Keeps a page's docked panes, their windows and the stored layout text in step. Creation installs
 * the pane manager, loads the layout for the selected stock's kind and then registers for two
 * relay messages, which WindowProc answers by saving or by loading a layout. The windows are made
 * when the manager reports a pane shown, and m_paneWindows owns them under the pane id. Loading
 * and saving share the failed-load fields, which decide whether the stored text may be replaced.
 */
#include "app/shell/base/TemplatePageFrame.h"

#include <vector>

#include "app/shell/base/WndTypeCatalogue.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "store/market/MarketMemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"

IMPLEMENT_DYNAMIC(CTemplatePageManagerFrame, CStockWndBase)

CTemplatePageManagerFrame::~CTemplatePageManagerFrame() {
  // The window must go while the object is still of this class, as a base destructor could no
  // longer reach the OnDestroy above it. The second call covers windows left when there was no
  // frame window to destroy, and does nothing on an empty map.
  if (m_hWnd != 0) DestroyWindow();
  DestroyAllPaneWindows();
}

bool CTemplatePageManagerFrame::SelectedStockIsIndex() {
  return CMarketMemoryDb::IsBelongZS(CDataCacheEngine::GetSelectedStockID());
}

int CTemplatePageManagerFrame::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  m_manager.InstallDockingPanes(this, true);
  m_manager.HideClient(true);
  SwitchLayoutByStockKind();
  CRelayhub::RegisterMsg(m_hWnd, SMT_SaveTemplateLayout);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  return 0;
}

void CTemplatePageManagerFrame::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SaveTemplateLayout);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  DestroyAllPaneWindows();
  CStockWndBase::OnDestroy();
}

void CTemplatePageManagerFrame::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  m_manager.RecalcLayout();
}

void CTemplatePageManagerFrame::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(client, RGB(0, 0, 0));
}

LRESULT CTemplatePageManagerFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_SaveTemplateLayout)) {
    SaveLayout();
    return 1;
  }
  if (message == StockMessage(SMT_SelectStock)) {
    SwitchLayoutByStockKind();
    return 1;
  }
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  return CStockWndBase::WindowProc(message, wParam, lParam);
}

void CTemplatePageManagerFrame::SwitchLayoutByStockKind() {
  // Refusals belong to the layout shown before, so every kind gets a new attempt.
  m_refusedPanes.clear();
  const bool isIndex = SelectedStockIsIndex();
  const int pageId = GetPageId();
  const CXStringT stored = CStockTemplateMemoryDb::GetLayoutString(pageId, isIndex);
  const bool loaded = m_manager.LoadLayoutFromXml(stored);
  RepositionControlBars();
  const CXStringT current = m_manager.SaveLayoutToXml();
  // A text that did not load stays stored as it was: the user's layout is not replaced by
  // the empty page it left. An empty text has nothing to lose.
  m_bLoadFailed = !loaded && !stored.empty();
  m_bFailedKindIsIndex = isIndex;
  m_strFailedRendering = m_bLoadFailed ? current : CXStringT();
  // The manager's own rendering replaces the stored text, so that IsLayoutChanged compares like
  // with like and an untouched page does not count as changed.
  if (!m_bLoadFailed && current != stored) CStockTemplateMemoryDb::SetLayoutString(pageId, isIndex, current);
}

bool CTemplatePageManagerFrame::IsLayoutChanged() const {
  const bool isIndex = SelectedStockIsIndex();
  const CXStringT current = m_manager.SaveLayoutToXml();
  // The failure guards the text only for its own kind and only while the page is untouched. Once a
  // pane is moved, the rendering differs and the comparison below decides, so the user's new
  // layout can be saved.
  if (m_bLoadFailed && m_bFailedKindIsIndex == isIndex && current == m_strFailedRendering) return false;
  return current != CStockTemplateMemoryDb::GetLayoutString(GetPageId(), isIndex);
}

void CTemplatePageManagerFrame::SaveLayout() {
  if (!IsLayoutChanged()) return;
  const bool isIndex = SelectedStockIsIndex();
  CStockTemplateMemoryDb::SetLayoutString(GetPageId(), isIndex, m_manager.SaveLayoutToXml());
  // The text that failed to load has now been replaced, so its guard ends. A failure noted for the
  // other kind stays.
  if (m_bFailedKindIsIndex == isIndex) m_bLoadFailed = false;
}

LRESULT CTemplatePageManagerFrame::OnDockingPaneNotify(WPARAM code, LPARAM data) {
  if (code == XTP_DPN_SHOWWINDOW) {
    auto* pane = reinterpret_cast<CXTPDockingPane*>(data);
    // A pane that already has its window needs nothing more, however often it is shown.
    if (pane == nullptr || pane->GetChild() != nullptr) return 1;
    const int paneId = pane->GetID();
    // A kind the catalogue does not know, or a window that cannot be made, leaves the pane
    // empty until another layout is shown.
    const std::pair<int, CXStringT> key(paneId, pane->GetTitle());
    if (m_refusedPanes.count(key) != 0) return 1;
    CGraphWndBase* made = CreateWndByType(pane->GetTitle(), this, GetPageId(), static_cast<UINT>(paneId));
    if (made == nullptr) {
      m_refusedPanes.insert(key);
      return 1;
    }
    // The map takes ownership before the pane gets the pointer. A window still held under this id
    // is deleted here.
    m_paneWindows[paneId].reset(made);
    pane->Attach(made);
    const CSize preferred = made->GetDefaultSize();
    // A default size with a negative side sets no minimum, while 0 counts as a size.
    if (preferred.cx >= 0 && preferred.cy >= 0) {
      pane->SetMinTrackSize(preferred);
      m_manager.RecalcLayout();
    }
    return 1;
  }
  if (code == XTP_DPN_ACTION) {
    auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(data);
    if (action != nullptr && action->action == xtpPaneActionClosed && action->pPane != nullptr) {
      CXTPDockingPane* pane = action->pPane;
      if (pane->GetChild() != nullptr) {
        // The window goes first, because DestroyPaneWindow still needs the pane to detach it and
        // to read its id.
        DestroyPaneWindow(pane);
        m_manager.DestroyPane(pane);
      }
    }
    return 0;
  }
  return 0;
}

void CTemplatePageManagerFrame::DestroyPaneWindow(CXTPDockingPane* pane) {
  pane->Detach();
  const auto it = m_paneWindows.find(pane->GetID());
  if (it == m_paneWindows.end()) return;
  // The entry leaves the map before the window is destroyed, so FindPaneWindow no longer finds it
  // during the destruction. The local pointer deletes the object on return.
  std::unique_ptr<CGraphWndBase> wnd = std::move(it->second);
  m_paneWindows.erase(it);
  if (wnd && wnd->m_hWnd != 0) wnd->DestroyWindow();
}

void CTemplatePageManagerFrame::DestroyAllPaneWindows() {
  for (CXTPDockingPane* pane : m_manager.GetPaneList()) pane->Detach();
  // The whole map is emptied first for the same reason as in DestroyPaneWindow.
  std::map<int, std::unique_ptr<CGraphWndBase>> windows = std::move(m_paneWindows);
  m_paneWindows.clear();
  for (auto& [id, wnd] : windows) {
    if (wnd && wnd->m_hWnd != 0) wnd->DestroyWindow();
  }
}

CGraphWndBase* CTemplatePageManagerFrame::FindPaneWindow(int paneId) const {
  const auto it = m_paneWindows.find(paneId);
  return it != m_paneWindows.end() ? it->second.get() : nullptr;
}

bool CTemplatePageManagerFrame::HasMainGraphicWnd() const {
  for (const CXTPDockingPane* pane : m_manager.GetPaneList()) {
    const CGraphWndBase* wnd = FindPaneWindow(pane->GetID());
    // A window counts only while its pane is in the layout and still holds a child, not just
    // because the map has an entry.
    if (wnd != nullptr && pane->GetChild() != nullptr && wnd->m_bMainGraphicWnd) return true;
  }
  return false;
}

void CTemplatePageManagerFrame::ShowAllPanesAndDropEmpty() {
  const std::vector<CXTPDockingPane*> panes = m_manager.GetPaneList();
  for (CXTPDockingPane* pane : panes) m_manager.ShowPane(pane, TRUE);
  // The ids are collected first and the panes destroyed afterwards, so the list is not changed
  // while it is walked.
  std::vector<int> empty;
  for (CXTPDockingPane* pane : m_manager.GetPaneList()) {
    if (pane->GetChild() == nullptr) empty.push_back(pane->GetID());
  }
  for (int id : empty) m_manager.DestroyPane(id);
}
