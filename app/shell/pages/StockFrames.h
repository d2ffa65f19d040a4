// The frame, child-frame and view bases of the program's pages, and the documents and
// views of the K-line and home pages.
//
// Without a title bar (the usual look) the main frame has no system caption: its menu bar
// serves as one, and the pages, which always fill the MDI client, pass the minimise,
// maximise, restore and close commands on to the main window.
#pragma once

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

class CStockMDIChildFrm : public CMDIChildWnd {
  DECLARE_DYNCREATE(CStockMDIChildFrm)

 public:
  bool m_bHasTitleBar = false;
  // The first page (the topmost child of the MDI client) always shows maximised.
  void ActivateFrame(int cmdShow = -1) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  // Pages are not closed one by one.
  void OnClose() override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
};

class CStockView : public CView {
  DECLARE_DYNCREATE(CStockView)

 protected:
  // Black where nothing is drawn (the view's class brush).
  BOOL OnEraseBkgnd(CDC* dc) override;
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
