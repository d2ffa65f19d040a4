// The main frame's menu bar, which also serves as its caption: pressing its empty part
// drags the frame, double-clicking it maximises or restores the frame.
#pragma once

#include "platform/qt/frame/CommandBars.h"

class CDblClkMenuBar : public CXTPMenuBar {
  DECLARE_DYNCREATE(CDblClkMenuBar)

 protected:
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
};
