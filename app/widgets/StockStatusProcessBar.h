// The progress bar of the main frame's status bar while a stock search runs: the percentage
// done in a blue-grey-blue gradient, and a double click that offers to stop the search.
#pragma once

#include "app/widgets/ProgressCtrlX.h"

class CStockStatusProcessBar : public CProgressCtrlX {
 public:
  // Sent to the application's main window to stop the running stock search.
  static constexpr UINT kStopSearchMessage = 1239;

  // Creates the bar in a window class of its own (double clicks, arrow cursor, the window
  // colour as background), so that it takes double clicks.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

 protected:
  // The bar, then a 3-D frame: black top and left, white bottom and right.
  void Draw(CDC* dc, const CRect& rect, BOOL buffered) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
};
