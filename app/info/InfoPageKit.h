// What the main-force and research-report pages share: the docking frames that hold their
// windows in panes (each window made the first time its pane shows), and the rule by which a
// page asks the account server for the selected stock's record.
//
// UI thread only.
#pragma once

#include "app/shell/StockDockingPaneManager.h"
#include "app/widgets/WindowBases.h"

// Installs a frame's own pane manager on `site`: no client area, panes that the user can
// neither close, hide nor float, tabs of the given paint manager (the manager takes it; null
// keeps the program's default).
void InstallInfoPanes(CStockDockingPaneManager& manager, CWnd* site, class CStockDockingTabPaintManagerBase* tabs);

// The pane of a pane notification that is being shown without a window, or null.
CXTPDockingPane* PaneShownWithoutWindow(WPARAM code, LPARAM data);

// Creates `wnd` as an invisible child of `parent` with the control id when it has no window
// yet, and attaches it to the pane.
void CreateAndAttach(CXTPDockingPane* pane, CStockWndBase& wnd, CWnd* parent, UINT id);

// Whether a page should ask for the stock's record: the stock is in the stock list and is
// not an index (stock types 1 and 13), whose records the server does not keep.
bool IsAskableStock(int stockId);
