// The program's rich edit. The layer's rich edit keeps its scrolling inside its native
// widget; this one publishes it as the window's own SB_VERT/SB_HORZ scroll information
// (the bars asked for with WS_VSCROLL/WS_HSCROLL come and go with their range, as the
// system's rich edit does) and scrolls on WM_VSCROLL/WM_HSCROLL, so that custom bars can
// read it and drive it. The widget's own bars stay hidden. UI thread only.
#pragma once

#include "platform/qt/controls/Controls.h"

class CStockRichEditCtrl : public CRichEditCtrl {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void PublishScrollInfo(int bar);
  void Scroll(int bar, UINT code);

  DWORD m_scrollStyles = 0;  // WS_VSCROLL and WS_HSCROLL as the creator asked for them
};
