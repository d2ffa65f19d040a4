/*
 * Adds the stock page's side panels to the window-type catalogue by walking a table that pairs
 * each panel's description and names with its factory function. No window is made here, since the
 * table holds only the factories' addresses.
 */
#include "app/quotes/panels/StockPanelWndTypes.h"

#include "app/quotes/panels/BelongBKWnd.h"
#include "app/quotes/panels/ExplainWnd.h"
#include "app/quotes/panels/FinanceWnd.h"
#include "app/quotes/panels/PowerWnd.h"
#include "app/quotes/panels/RealTimeIndexTextWnd.h"
#include "app/quotes/panels/RealTimeListWnd.h"
#include "app/quotes/panels/RealTimeTextWnd.h"
#include "app/shell/base/WndTypeCatalogue.h"

void RegisterStockPanelWndTypes() {
  // A further panel kind needs one more row here and its header above. Names go on as one unsplit
  // string: CRealTimeTextWnd's row passes "行,行情,实时行情" whole.
  static const struct {
    const char16_t* description;
    const char16_t* names;
    WndTypeCreator creator;
  } rows[] = {
      {CRealTimeTextWnd::kDescription, CRealTimeTextWnd::kNames, CRealTimeTextWnd::CreateObject},
      {CRealTimeListByPankouWnd::kDescription, CRealTimeListByPankouWnd::kNames, CRealTimeListByPankouWnd::CreateObject},
      {CRealTimeListByPriceWnd::kDescription, CRealTimeListByPriceWnd::kNames, CRealTimeListByPriceWnd::CreateObject},
      {CFinanceWnd::kDescription, CFinanceWnd::kNames, CFinanceWnd::CreateObject},
      {CBelongBKWnd::kDescription, CBelongBKWnd::kNames, CBelongBKWnd::CreateObject},
      {CExplainWnd::kDescription, CExplainWnd::kNames, CExplainWnd::CreateObject},
      {CPowerWnd::kDescription, CPowerWnd::kNames, CPowerWnd::CreateObject},
      {CRealTimeIndexTextWnd::kDescription, CRealTimeIndexTextWnd::kNames, CRealTimeIndexTextWnd::CreateObject},
      {CRealTimeIndexTextWnd2::kDescription, CRealTimeIndexTextWnd2::kNames, CRealTimeIndexTextWnd2::CreateObject},
  };
  // Rows are registered from top to bottom, so table order is registration order.
  for (const auto& row : rows) RegisterWndType(row.description, row.names, row.creator);
}
