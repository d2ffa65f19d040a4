#include "app/quotes/QuotesWndTypes.h"

#include "app/quotes/StockCustomListCtrl.h"
#include "app/quotes/StockLfcsList.h"
#include "app/shell/WndTypeCatalogue.h"

void RegisterQuotesWndTypes() {
  RegisterWndType(CCustomStockListWnd::kDescription, CCustomStockListWnd::kNames, CCustomStockListWnd::CreateObject);
  RegisterWndType(CStockLfcsListWnd::kDescription, CStockLfcsListWnd::kNames, CStockLfcsListWnd::CreateObject);
}
