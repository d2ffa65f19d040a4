// Labels: a text in its own colour and font drawn over a background and under a
// foreground that each subclass supplies. CStockGradientStatic is the label with a
// two-colour gradient and a one-pixel frame. UI thread only.
#pragma once

#include "app/widgets/WindowBases.h"
#include "common/XString.h"
#include "guicommon/Panecommon.h"

class CStockStaticBase : public CStockWndBase {
 public:
  // Owners set these directly and repaint afterwards.
  CXStringT m_strText;
  COLORREF m_crText = 0xFFFFFF;
  CAutoFont m_font;
  COLORREF m_crFrame = 0x0000FF;  // for subclasses
  bool m_bVertical = false;       // one character under the other

  // A hidden child at the rectangle; the text is kept when the window was made.
  BOOL Create(const CXStringT& text, const RECT& rect, CWnd* parent, UINT id);
  // Face (at most 31 characters), width, height, normal weight; repaints.
  void SetFont(const char16_t* face, int width, int height);

  void OnDraw(CDC* dc) override;
  virtual void OnDrawForeground(CDC* dc, const CRect& rect) = 0;
  virtual void OnDrawBackground(CDC* dc, const CRect& rect) = 0;
  virtual void OnDrawText(CDC* dc, const CRect& rect);

  using CWnd::SetFont;
};

class CStockGradientStatic : public CStockStaticBase {
 public:
  COLORREF m_crGradientStart = 0x140AFF;
  COLORREF m_crGradientEnd = 0;

  void OnDrawBackground(CDC* dc, const CRect& rect) override;
  void OnDrawForeground(CDC* dc, const CRect& rect) override;
};
