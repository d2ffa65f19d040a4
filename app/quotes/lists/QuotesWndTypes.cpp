/*
 * Enters the stock panel kinds and five list and board window classes in the window-type
 * catalogue, each by its description, its names and the static function that creates it. The texts
 * come from constants of the classes themselves, so changing them there changes the catalogue
 * entry without an edit here.
 */
#include "app/quotes/lists/QuotesWndTypes.h"

#include "app/quotes/boards/BoardWnds.h"
#include "app/quotes/lists/StockCustomListCtrl.h"
#include "app/quotes/lists/StockLfcsList.h"
#include "app/quotes/boards/StockZHPMWnd.h"
#include "app/quotes/panels/StockPanelWndTypes.h"
#include "app/shell/base/WndTypeCatalogue.h"

void RegisterQuotesWndTypes() {
  RegisterStockPanelWndTypes();
  RegisterWndType(CCustomStockListWnd::kDescription, CCustomStockListWnd::kNames, CCustomStockListWnd::CreateObject);
  RegisterWndType(CStockLfcsListWnd::kDescription, CStockLfcsListWnd::kNames, CStockLfcsListWnd::CreateObject);
  RegisterWndType(CStock_ZHPM_Wnd::kDescription, CStock_ZHPM_Wnd::kNames, CStock_ZHPM_Wnd::CreateObject);
  RegisterWndType(CBKJC_Wnd::kDescription, CBKJC_Wnd::kNames, CBKJC_Wnd::CreateObject);
  RegisterWndType(CHot_Industry_Spy_Resposible_StockList_Wnd::kDescription,
                  CHot_Industry_Spy_Resposible_StockList_Wnd::kNames,
                  CHot_Industry_Spy_Resposible_StockList_Wnd::CreateObject);
}
