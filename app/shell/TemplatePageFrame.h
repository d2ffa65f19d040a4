// The frame of one page of a UI template, as the windows inside a page see it: the page's
// K-line mode and whether it is the active page. The template frame sets the flag on the
// page that becomes active, clears it on the others, then tells the page's windows.
#pragma once

#include "platform/qt/RuntimeClass.h"
#include "platform/qt/Wnd.h"

class CTemplatePageManagerFrame : public CWnd {
  DECLARE_DYNAMIC(CTemplatePageManagerFrame)

 public:
  int m_nKLineMode = 2;  // KLINE_MODE: 1 K-line, 2 intraday
  bool m_bActivePage = false;
};
