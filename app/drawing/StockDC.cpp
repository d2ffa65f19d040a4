/*
 * Each constructor puts a bitmap, font, pen or brush into a DC and keeps what was selected before,
 * and the destructor puts that back. Selectors nested on one DC must therefore end in reverse
 * order, or an earlier one's object stays selected. The buffer DC also copies its area to the
 * target first, while its bitmap still holds the picture.
 */
#include "app/drawing/StockDC.h"

CStockBufferDC::CStockBufferDC(HDC target, const RECT& area) : m_target(target), m_area(area) {
  if (CreateCompatibleDC(target != nullptr ? CDC::FromHandle(target) : nullptr)) {
    // The size is right by bottom, not width by height: an area of (10, 10, 110, 60) needs 110 by
    // 60 pixels.
    if (m_bitmap.CreateCompatibleBitmap(CDC::FromHandle(target), area.right, area.bottom)) {
      m_oldBitmap = SelectObject(&m_bitmap);
    }
  }
}

CStockBufferDC::~CStockBufferDC() {
  if (m_hDC == nullptr) return;
  if (m_target != nullptr) {
    CDC* target = CDC::FromHandle(m_target);
    if (target != nullptr) {
      target->BitBlt(m_area.left, m_area.top, m_area.right - m_area.left, m_area.bottom - m_area.top, this,
                     m_area.left, m_area.top, SRCCOPY);
    }
  }
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back first.
  if (m_oldBitmap != nullptr) SelectObject(m_oldBitmap);
  m_bitmap.DeleteObject();
  DeleteDC();
}

CStockFontDC::CStockFontDC(CDC* dc, CFont* font) : m_dc(dc) {
  if (dc != nullptr && font != nullptr) m_oldFont = dc->SelectObject(font);
}

CStockFontDC::~CStockFontDC() {
  if (m_dc != nullptr && m_oldFont != nullptr) m_dc->SelectObject(m_oldFont);
}

CStockPenDC::CStockPenDC(HDC hdc, COLORREF color) : m_hdc(hdc) {
  m_pen.CreatePen(PS_SOLID, 1, color);
  if (CDC* dc = CDC::FromHandle(hdc)) m_old = dc->SelectObject(m_pen.m_hObject);
}

CStockPenDC::~CStockPenDC() {
  if (CDC* dc = CDC::FromHandle(m_hdc); dc != nullptr && m_old != nullptr) dc->SelectObject(m_old);
  m_pen.DeleteObject();
}

CStockBrushDC::CStockBrushDC(HDC hdc, COLORREF color) : m_hdc(hdc) {
  m_brush.CreateSolidBrush(color);
  if (CDC* dc = CDC::FromHandle(hdc)) m_old = dc->SelectObject(m_brush.m_hObject);
}

CStockBrushDC::~CStockBrushDC() {
  if (CDC* dc = CDC::FromHandle(m_hdc); dc != nullptr && m_old != nullptr) dc->SelectObject(m_old);
  m_brush.DeleteObject();
}
