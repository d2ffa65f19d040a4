/*
 * Registers the quote list's classes for run-time creation; stepping finds no stock.
 */
#include "app/shell/PagePlaceholders.h"

IMPLEMENT_DYNCREATE(CStockListDoc, CDocument)
IMPLEMENT_DYNCREATE(CStockListView, CStockView)
IMPLEMENT_DYNCREATE(CStockListChildFrame, CStockMDIChildFrm)

int GetNextStockFromLists(bool) { return -1; }
