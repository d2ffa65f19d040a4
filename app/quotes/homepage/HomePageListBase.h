// The base of every list on the home page (the board lists, a board's stocks, the watch
// list, the news titles and the ranking boards): an owner-drawn special list that takes
// part in one rule, that at most one row is selected across the whole home page. A list
// is in the process-wide registry from its WM_CREATE to its WM_DESTROY; a left click in
// any registered list clears the selection of all the others.
//
// UI thread only; the registry holds the lists, it does not own them.
#pragma once

#include <set>

#include "app/widgets/BlockListCtrl.h"

class CHomePageSpecialListBase;

// The home-page lists that have a window now, ordered by address.
extern std::set<CHomePageSpecialListBase*> g_HomePageSpecialLists;

class CHomePageSpecialListBase : public CSpecialListCtrl {
  DECLARE_DYNAMIC(CHomePageSpecialListBase)

 public:
  CHomePageSpecialListBase() = default;
  ~CHomePageSpecialListBase() override;

  // Clears the selected row of every other registered list whose window is alive.
  void ClearOtherSelections();
  // Takes the list out of the registry (the step every destroy handler runs).
  void LeaveRegistry();

 protected:
  // -1 when the default creation fails (the list is then not registered).
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
};
