// The docking tools of every window with inner panes: the program's pane manager with its
// layout text (root "STOCK_LAYOUT_SAVE_START", section "STOCK_LAYOUT_SETTING"), the manager
// of one template page, and the dock plan with which windows arrange their panes in code.
// UI thread only.
#pragma once

#include <vector>

#include "common/XString.h"
#include "platform/qt/docking/Docking.h"

inline constexpr const char16_t* kLayoutRootName = u"STOCK_LAYOUT_SAVE_START";
inline constexpr const char16_t* kLayoutSectionName = u"STOCK_LAYOUT_SETTING";

class CStockDockingPaneManager : public CXTPDockingPaneManager {
 public:
  // With the program's pane look.
  CStockDockingPaneManager();

  // The current layout as text.
  CXStringT SaveLayoutToXml() const;
  // Applies a layout text. A text equal to the current layout changes nothing. A text that
  // does not load leaves every pane closed and answers false; the text is checked whole
  // before anything changes, so a bad text never half-applies.
  bool LoadLayoutFromXml(const CXStringT& text);
  // Closes every pane (their windows stay the owner's, hidden).
  void CloseAllPanes();

 protected:
  // Tab groups are the program's own.
  CXTPDockingPaneTabbedContainer* OnCreateTabbedContainer() override;
};

// The manager of one template page: rectangle tabs of fixed width along the bottom, the
// program's drag context; panes stay where the layout puts them (they can be neither
// hidden, floated nor re-docked by the user) and show no captions.
class CPageDynamicDockingManager : public CStockDockingPaneManager {
 public:
  static constexpr DWORD kPagePaneOptions = 0x4E6;
  CPageDynamicDockingManager();
};

// One pane of a dock plan.
struct tag_DOCK_PLAN_ENTRY {
  CXTPDockingPaneManager* manager = nullptr;
  int paneId = 0;
  double widthRatio = 0.0;   // share of the site a newly created pane takes
  double heightRatio = 0.0;
  int direction = xtpPaneDockLeft;
  int neighbourId = 0;       // 0, or an id without a pane: the whole site
  int minCx = 0, minCy = 0;  // 0, 0: not set
  int maxCx = 0, maxCy = 0;  // 0, 0: not set
  bool recreate = false;
  CXStringT title;           // empty: keep the pane's title
  int attachToId = 0;        // 0: none
};

// Arranges panes in code: construct, Commit (to start from a clean executed list), AddPane
// for each pane, Execute, and optionally ShowPlannedPane.
class CMyDockPlan {
 public:
  virtual ~CMyDockPlan() = default;

  // Appends a planned entry; a pane executed before with the same manager and id is taken
  // off the executed list, so the next Execute does not close it.
  void AddPane(CXTPDockingPaneManager* manager, int paneId, int direction, int neighbourId, const CXStringT& title,
               int attachToId, double widthRatio, double heightRatio, int minCx = 0, int minCy = 0, int maxCx = 0,
               int maxCy = 0);
  // Moves the planned entries to the end of the executed list.
  void Commit();
  // Closes the panes of the executed entries, then docks (creating where needed) every
  // planned pane in order, sized from `site`.
  void Execute(const CRect& site);
  // Shows with focus the pane of the first planned entry with the id: 0; else the number of
  // planned entries, and nothing is shown.
  int ShowPlannedPane(int paneId);

  const std::vector<tag_DOCK_PLAN_ENTRY>& Planned() const { return m_planned; }
  const std::vector<tag_DOCK_PLAN_ENTRY>& Executed() const { return m_executed; }

 private:
  std::vector<tag_DOCK_PLAN_ENTRY> m_planned;
  std::vector<tag_DOCK_PLAN_ENTRY> m_executed;
};
