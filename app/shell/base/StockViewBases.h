// The child-frame and view bases of the program's pages, which the quote lists' pages
// derive from too.
//
// Without a title bar (the usual look) the pages, which always fill the MDI client, pass
// the minimise, maximise, restore and close commands on to the main window.
#pragma once

#include "platform/qt/frame/Mdi.h"
#include "platform/qt/window/RuntimeClass.h"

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
