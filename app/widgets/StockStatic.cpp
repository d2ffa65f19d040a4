/*
 * Paints labels in three layers that OnDraw fixes in order: background, text, foreground. Create
 * makes the window and then keeps the text, SetFont rebuilds the font in place, and the gradient
 * label fills the first layer and draws its frame as the last one, over the text.
 */
#include "app/widgets/StockStatic.h"

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/drawing/GdiText.h"
#include "app/drawing/StockDC.h"
#include "platform/core/Messages.h"

BOOL CStockStaticBase::Create(const CXStringT& text, const RECT& rect, CWnd* parent, UINT id) {
  const BOOL created = CreateEx(0, StockWndClass(), u"", WS_CHILD, rect, parent, id);
  if (created) m_strText = text;
  return created;
}

void CStockStaticBase::SetFont(const char16_t* face, int width, int height) {
  // Starts from the current description, so attributes not set below, such as italic, carry over
  // to the new font.
  LOGFONTW font = m_font.m_LogFont;
  std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
  // Stops at 31 characters, so the zeroed last one still ends the name; a null face leaves the
  // name empty.
  for (int i = 0; face != nullptr && face[i] != 0 && i < LF_FACESIZE - 1; ++i) font.lfFaceName[i] = face[i];
  font.lfWidth = width;
  font.lfHeight = height;
  font.lfWeight = 400;
  m_font.DeleteObject();
  m_font.m_LogFont = font;
  m_font.CreateFontIndirect(&font);
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) InvalidateWindow();
}

void CStockStaticBase::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  OnDrawBackground(dc, client);
  OnDrawText(dc, client);
  OnDrawForeground(dc, client);
}

void CStockStaticBase::OnDrawText(CDC* dc, const CRect& rect) {
  if (m_strText.empty()) return;
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(m_crText);
  {
    CStockFontDC font(dc, &m_font);
    if (m_bVertical) {
      DrawVerticalText(dc, m_strText, rect.left, rect.top, rect.right, rect.bottom);
    } else {
      CRect box = rect;
      dc->DrawText(m_strText, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
}

void CStockGradientStatic::OnDrawBackground(CDC* dc, const CRect& rect) {
  const RectF area(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.Width()),
                   static_cast<float>(rect.Height()));
  CGdiPath path;
  path.MakeRectangle(area);
  // The flag that stacks the characters also turns the gradient to run downwards.
  FillPathWithLinearGradient(dc, path, area, Opaque(m_crGradientStart), Opaque(m_crGradientEnd),
                             m_bVertical ? Gdiplus::LinearGradientModeVertical : Gdiplus::LinearGradientModeHorizontal);
}

void CStockGradientStatic::OnDrawForeground(CDC* dc, const CRect& rect) {
  CPen pen(PS_SOLID, 1, m_crFrame);
  CPen* oldPen = dc->SelectObject(&pen);
  // Rectangle fills with the current brush; the null brush keeps the gradient and text from being
  // painted over.
  CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
  dc->Rectangle(rect);
  if (oldBrush != nullptr) dc->SelectObject(oldBrush);
  if (oldPen != nullptr) dc->SelectObject(oldPen);
}
