// The off-screen drawing context most of the program's own windows paint through: the
// window is drawn into a bitmap and copied to the screen in one step, so nothing flickers.
#pragma once

#include "platform/qt/gdi/Dc.h"

class CMyMemDC : public CDC {
 public:
  // Covers `rect` of the target, or the target's clip box when `rect` is null. The window
  // origin is the rectangle's top-left corner, so callers draw in the target's coordinates.
  explicit CMyMemDC(CDC* target, const RECT* rect = nullptr);
  ~CMyMemDC() override;  // copies the bitmap to the target

  CMyMemDC* operator->() { return this; }
  operator CMyMemDC*() { return this; }

 private:
  CDC* m_target;
  CBitmap m_bitmap;
  CBitmap* m_oldBitmap = nullptr;
  CRect m_rect;
  bool m_bMemDC = false;  // false: drawing goes straight to the target
};
