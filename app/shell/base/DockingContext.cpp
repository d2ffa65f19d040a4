/*
 * Draws the drag outline through InvertFrame, with yellow as its colour.
 */
#include "app/shell/base/DockingContext.h"

void CStockDockingPaneContext::DrawFocusRect(CWnd* surface, const CRect& rect) {
  InvertFrame(surface, rect, RGB(255, 255, 0));
}
