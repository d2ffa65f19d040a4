/*
 * Keeps one entry per view class in order of last opening and steps back through that list.
 * Opening a view records it first and then calls the host's opener, so a repeated request for the
 * current view stops before anything opens. Going back tries the K-line page's own steps first and
 * touches the list only when none applies. The free functions at the end all act on one
 * process-wide history.
 */
#include "app/shell/pages/ViewHistory.h"

#include <cstring>

#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/window/WinApp.h"

namespace {

// The quote list and the home page take keys themselves, so the hooks stay partly off on
// them. Known by name: their classes live in libraries that build on this one.
bool IsListOrHomePage(const CRuntimeClass* viewClass) {
  if (viewClass == nullptr || viewClass->m_lpszClassName == nullptr) return false;
  return std::strcmp(viewClass->m_lpszClassName, "CStockListView") == 0 ||
         std::strcmp(viewClass->m_lpszClassName, "CStockHomePageView") == 0;
}

constexpr int kLeaveCrossLineCommand = 1244;

}  // namespace

// Entries are matched by runtime-class pointer, not by title. With list, home, K-line recorded,
// pushing the list again gives home, K-line, list.
bool CViewHistory::PushViewHistory(const CXStringT& title, const CRuntimeClass* viewClass) {
  if (!m_entries.empty() && m_entries.back().viewClass == viewClass) return false;
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->viewClass == viewClass) {
      m_entries.erase(it);
      break;
    }
  }
  m_entries.push_back({viewClass, title});
  return true;
}

bool CViewHistory::OpenViewWithHistory(const CRuntimeClass* viewClass, const CXStringT& title) {
  if (!PushViewHistory(title, viewClass)) return false;
  if (AfxGetApp() == nullptr) return false;
  if (!IsListOrHomePage(viewClass)) CRelayhub::SetHookEnable(true, true, true, true);
  return m_host.openView ? m_host.openView(viewClass, title) : false;
}

void CViewHistory::GoBackView() {
  CWinApp* app = AfxGetApp();
  if (app == nullptr || app->m_pMainWnd == nullptr) return;

  // Without a host callback the kind is -1, which skips both K-line steps below.
  const int pageKind = m_host.activeKLinePageKind ? m_host.activeKLinePageKind() : -1;
  if (pageKind >= 0) {
    if (CDataCacheEngine::GetIsCrossLineMode()) {
      CRelayhub::ShortCut(kLeaveCrossLineCommand, -1, false);
      return;
    }
    // Intraday (1) and K-line (2) pages fall through to the history; kinds 0 and 3 go to the first
    // page instead and leave the entries alone.
    if (pageKind != 1 && pageKind != 2) {
      CRelayhub::SwitchToFstPage();
      return;
    }
  }

  // The last entry is the current view, so going back needs at least two.
  if (m_entries.size() < 2) return;
  m_entries.pop_back();
  const Entry back = m_entries.back();
  if (IsListOrHomePage(back.viewClass)) CRelayhub::SetHookEnable(false, false, true, true);

  // The scan includes the view being returned to: home, list, K-line becomes home, list and clears
  // the selection, while K-line, home, list becomes K-line, home and keeps it.
  bool otherViewKept = false;
  for (const Entry& entry : m_entries) {
    if (!IsListOrHomePage(entry.viewClass)) otherViewKept = true;
  }
  // Back among the list and the home page only, no stock stays selected.
  if (!otherViewKept) CDataCacheEngine::UnSelect();
  // Calls the opener directly, because this view is already the last entry and OpenViewWithHistory
  // would refuse it as current.
  if (m_host.openView) m_host.openView(back.viewClass, back.title);
}

CViewHistory& GetViewHistory() {
  static CViewHistory history;
  return history;
}

bool PushViewHistory(const CXStringT& title, const CRuntimeClass* viewClass) {
  return GetViewHistory().PushViewHistory(title, viewClass);
}

bool OpenViewWithHistory(const CRuntimeClass* viewClass, const CXStringT& title) {
  return GetViewHistory().OpenViewWithHistory(viewClass, title);
}

void GoBackView() { GetViewHistory().GoBackView(); }
