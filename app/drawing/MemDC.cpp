/*
 * The constructor redirects drawing into a bitmap the size of the rectangle and the destructor
 * copies it back, so the target must outlive this object.
 */
#include "app/drawing/MemDC.h"

CMyMemDC::CMyMemDC(CDC* target, const RECT* rect) : m_target(target) {
  if (target == nullptr) return;
  if (rect != nullptr) {
    m_rect = *rect;
  } else {
    target->GetClipBox(&m_rect);
  }
  // Nothing here prints, so every target gets the off-screen bitmap.
  if (CreateCompatibleDC(target) &&
      m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height())) {
    m_oldBitmap = SelectObject(&m_bitmap);
    SetWindowOrg(m_rect.left, m_rect.top);
    m_bMemDC = true;
  }
}

CMyMemDC::~CMyMemDC() {
  if (!m_bMemDC) {
    if (m_hDC != nullptr) DeleteDC();
    return;
  }
  m_target->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                   SRCCOPY);
  // A bitmap cannot be deleted while a context holds it, so the old one goes back first.
  if (m_oldBitmap != nullptr) SelectObject(m_oldBitmap);
  m_bitmap.DeleteObject();
  DeleteDC();
}
