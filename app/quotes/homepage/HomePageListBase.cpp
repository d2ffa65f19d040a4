/*
 * Keeps a process-wide set of the lists that have a window and, on a left click, uses it to clear
 * the other lists' selection before the click is handled.
 */
#include "app/quotes/homepage/HomePageListBase.h"

std::set<CHomePageSpecialListBase*> g_HomePageSpecialLists;

IMPLEMENT_DYNAMIC(CHomePageSpecialListBase, CSpecialListCtrl)

CHomePageSpecialListBase::~CHomePageSpecialListBase() {
  // A list whose window went without WM_DESTROY reaching it must not stay behind.
  LeaveRegistry();
}

int CHomePageSpecialListBase::OnCreate(LPCREATESTRUCT createStruct) {
  if (CSpecialListCtrl::OnCreate(createStruct) == -1) return -1;
  g_HomePageSpecialLists.insert(this);
  return 1;
}

void CHomePageSpecialListBase::OnDestroy() {
  LeaveRegistry();
  CSpecialListCtrl::OnDestroy();
}

// Erasing an absent list does nothing, so the destroy handler and the destructor may both call
// this.
void CHomePageSpecialListBase::LeaveRegistry() { g_HomePageSpecialLists.erase(this); }

void CHomePageSpecialListBase::OnLButtonDown(UINT flags, CPoint point) {
  ClearOtherSelections();
  CSpecialListCtrl::OnLButtonDown(flags, point);
}

void CHomePageSpecialListBase::ClearOtherSelections() {
  for (CHomePageSpecialListBase* list : g_HomePageSpecialLists) {
    if (list == nullptr || list == this || list->m_hWnd == 0 || !::IsWindow(list->m_hWnd)) continue;
    list->ClearSelection();
  }
}
