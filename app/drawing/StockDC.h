// Scoped device contexts: a double buffer that shows its area when it ends, and selectors
// that put a font, a pen or a brush into a DC and take it out again. GUI thread only; all
// of them are locals of one routine.
#pragma once

#include "platform/qt/gdi/Dc.h"

class CStockBufferDC : public CDC {
 public:
  // The buffer covers the target from (0, 0) to the area's bottom-right corner, so both
  // use the same coordinates; only the area goes to the target at the end.
  CStockBufferDC(HDC target, const RECT& area);
  ~CStockBufferDC() override;

 private:
  HDC m_target;
  CBitmap m_bitmap;
  RECT m_area;
  CBitmap* m_oldBitmap = nullptr;
};

class CStockFontDC {
 public:
  CStockFontDC(CDC* dc, CFont* font);
  virtual ~CStockFontDC();
  CStockFontDC(const CStockFontDC&) = delete;
  CStockFontDC& operator=(const CStockFontDC&) = delete;

 private:
  CDC* m_dc;
  CFont* m_oldFont = nullptr;
};

class CStockPenDC {
 public:
  CStockPenDC(HDC hdc, COLORREF color);
  virtual ~CStockPenDC();
  CStockPenDC(const CStockPenDC&) = delete;
  CStockPenDC& operator=(const CStockPenDC&) = delete;

 private:
  CPen m_pen;
  HDC m_hdc;
  HGDIOBJ m_old = nullptr;
};

class CStockBrushDC {
 public:
  CStockBrushDC(HDC hdc, COLORREF color);
  virtual ~CStockBrushDC();
  CStockBrushDC(const CStockBrushDC&) = delete;
  CStockBrushDC& operator=(const CStockBrushDC&) = delete;

 private:
  CBrush m_brush;
  HDC m_hdc;
  HGDIOBJ m_old = nullptr;
};
