// The main frame's base, and the documents and views of the K-line and home pages; the
// child-frame and view bases are in StockViewBases.h.
//
// Without a title bar (the usual look) the main frame has no system caption: its menu bar
// serves as one, and the pages, which always fill the MDI client, pass the minimise,
// maximise, restore and close commands on to the main window.
#pragma once

#include "app/shell/base/StockViewBases.h"
#include "platform/qt/frame/Mdi.h"
#include "platform/qt/window/RuntimeClass.h"

class CXTPMenuBar;

class CStockMDIFrameWnd : public CXTPMDIFrameWnd {
 public:
  bool m_bHasTitleBar = false;
  CXTPMenuBar* m_pMenuBar = nullptr;  // owned by the command bars

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
};

class CStockHomePageDoc : public CDocument {
  DECLARE_DYNCREATE(CStockHomePageDoc)
};

class CStockHomePageView : public CStockView {
  DECLARE_DYNCREATE(CStockHomePageView)
};

class CStockKLineChildDoc : public CDocument {
  DECLARE_DYNCREATE(CStockKLineChildDoc)
};

class CStockKLineChildView : public CStockView {
  DECLARE_DYNCREATE(CStockKLineChildView)
};
