/*
 * Holds the docking set-up, the creation of pane windows on first show and the request rule that
 * the information pages share.
 */
#include "app/info/InfoPageKit.h"

#include "app/shell/DockingLook.h"
#include "store/market/MarketMemoryDb.h"

void InstallInfoPanes(CStockDockingPaneManager& manager, CWnd* site, CStockDockingTabPaintManagerBase* tabs) {
  manager.InstallDockingPanes(site, true);
  manager.HideClient(true);
  manager.SetDefaultPaneOptions(xtpPaneNoCloseable | xtpPaneNoHideable | xtpPaneNoFloatable);
  auto* look = dynamic_cast<CStockDockingPanePaintManager*>(manager.GetPaintManager());
  if (look != nullptr && tabs != nullptr) {
    look->SetTabPaintManager(tabs);
  } else {
    // Nobody took the tab painter, so it is freed here; deleting null does nothing.
    delete tabs;
  }
}

CXTPDockingPane* PaneShownWithoutWindow(WPARAM code, LPARAM data) {
  if (code != XTP_DPN_SHOWWINDOW) return nullptr;
  auto* pane = reinterpret_cast<CXTPDockingPane*>(data);
  return pane != nullptr && pane->GetChild() == nullptr ? pane : nullptr;
}

void CreateAndAttach(CXTPDockingPane* pane, CStockWndBase& wnd, CWnd* parent, UINT id) {
  if (pane == nullptr) return;
  if (wnd.m_hWnd == 0 || !::IsWindow(wnd.m_hWnd)) {
    // On failure the pane stays without a child, so its next show notification tries again.
    if (!wnd.CStockWndBase::Create(parent, id)) return;
  }
  pane->Attach(&wnd);
}

bool IsAskableStock(int stockId) {
  const CMarketMemoryDb::RecordPtr market = CMarketMemoryDb::GetMarketFromStockID(stockId);
  // A stock missing from the market list is not askable either.
  return market != nullptr && market->StockType != 1 && market->StockType != 13;
}
