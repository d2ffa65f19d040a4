// Sheet tabs in a light look for dialogs and report windows: slanted tabs with bevelled top
// corners, the current one in a pink face and a bold font.
#pragma once

#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/controls/TabCtrl.h"

class CVisualStudio2005TabPaintManager : public CXTPExcelTabCtrlTheme {
 public:
  CVisualStudio2005TabPaintManager(COLORREF normalBack, COLORREF selectedBack);
  int DrawTab(CDC* dc, CXTPExcelTabCtrl* ctrl, CPoint origin, int index, bool current) override;
  // The caption's width plus one and a half tab heights.
  int GetTabWidth(CDC* dc, CXTPExcelTabCtrl* ctrl, int index) override;
  // The outline of a tab at `origin` whose caption is `text` (cx × cy): eight corners.
  void TabOutline(CPoint origin, CSize text, POINT (&corners)[8]) const;
};

class CVisualStudio2005TabCtrl : public CXTPExcelTabCtrl {
 public:
  CVisualStudio2005TabCtrl();

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;

  CFont m_fontNormal;
  CFont m_fontBold;
};
