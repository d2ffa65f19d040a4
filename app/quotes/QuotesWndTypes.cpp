/*
 * Enters the stock panels' kinds in the catalogue first, then the two list windows', each with its
 * description, names and factory function.
 */
#include "app/quotes/QuotesWndTypes.h"

#include "app/quotes/StockCustomListCtrl.h"
#include "app/quotes/StockLfcsList.h"
#include "app/quotes/StockPanelWndTypes.h"
#include "app/shell/WndTypeCatalogue.h"

void RegisterQuotesWndTypes() {
  RegisterStockPanelWndTypes();
  RegisterWndType(CCustomStockListWnd::kDescription, CCustomStockListWnd::kNames, CCustomStockListWnd::CreateObject);
  RegisterWndType(CStockLfcsListWnd::kDescription, CStockLfcsListWnd::kNames, CStockLfcsListWnd::CreateObject);
}
