#include "app/quotes/StockPanelWndTypes.h"

#include "app/quotes/BelongBKWnd.h"
#include "app/quotes/ExplainWnd.h"
#include "app/quotes/FinanceWnd.h"
#include "app/quotes/PowerWnd.h"
#include "app/quotes/RealTimeIndexTextWnd.h"
#include "app/quotes/RealTimeListWnd.h"
#include "app/quotes/RealTimeTextWnd.h"
#include "app/shell/WndTypeCatalogue.h"

void RegisterStockPanelWndTypes() {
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
  for (const auto& row : rows) RegisterWndType(row.description, row.names, row.creator);
}
