/*
 * Draws a tab control's tabs as slanted shapes with a bevelled top, and installs that look when
 * the control is created. DrawTab picks the font, measures the caption, takes the outline from
 * TabOutline and then paints face, border, highlights and caption in that order.
 */
#include "app/shell/base/SheetTabCtrl.h"

#include "platform/qt/gdi/Dc.h"

namespace {

CSize CaptionSize(CDC* dc, CFont* font, const CXStringT& caption) {
  CFont* old = font != nullptr ? dc->SelectObject(font) : nullptr;
  const CSize size = dc->GetTextExtent(caption);
  if (old != nullptr) dc->SelectObject(old);
  return size;
}

}  // namespace

CVisualStudio2005TabPaintManager::CVisualStudio2005TabPaintManager(COLORREF normalBack, COLORREF selectedBack) {
  m_clrNormalBack = normalBack;
  m_clrSelectedBack = selectedBack;
  m_clrNormalText = m_clrSelectedText = RGB(0, 0, 0);
  m_clrBorder = RGB(128, 128, 128);
}

int CVisualStudio2005TabPaintManager::GetTabWidth(CDC* dc, CXTPExcelTabCtrl* ctrl, int index) {
  const CSize text = CaptionSize(dc, m_pNormalFont != nullptr ? m_pNormalFont : ctrl->GetFont(), ctrl->GetItemText(index));
  // The slopes and padding add one and a half tab heights: a 40 pixel caption at height 20 gives
  // 70.
  return text.cx + m_nTabHeight * 3 / 2;
}

// Each corner is the one before it plus a step. For origin (0, 0), tab height 20 and a 40 by 12
// caption, box is (4, 3, 60, 19) and e is 8, so the walk starts at (64, 18), reaches the top at
// (52, 3), crosses to (12, 3) and ends at (0, 19).
void CVisualStudio2005TabPaintManager::TabOutline(CPoint origin, CSize text, POINT (&corners)[8]) const {
  const int h = m_nTabHeight;
  const CRect box(origin.x + 4, origin.y + (h - text.cy) / 2 - 1, origin.x + 4 + text.cx + 16,
                  origin.y + (h - text.cy) / 2 - 1 + text.cy + 4);
  const int e = (text.cy + 4) / 2;
  // Up the right slope, across the bevelled top, down the left slope.
  const CSize steps[7] = {{3 - e, 2 * (3 - e)}, {-4, -4}, {-3, -1}, {-static_cast<int>(text.cx), 0}, {-3, 1}, {-3, 3}, {2 - e, 2 * e - 4}};
  corners[0] = POINT{box.right + e - 4, box.bottom - 1};
  for (int i = 0; i < 7; ++i) {
    corners[i + 1] = POINT{corners[i].x + steps[i].cx, corners[i].y + steps[i].cy};
  }
}

int CVisualStudio2005TabPaintManager::DrawTab(CDC* dc, CXTPExcelTabCtrl* ctrl, CPoint origin, int index, bool current) {
  CFont* font = current && m_pSelectedFont != nullptr ? m_pSelectedFont : m_pNormalFont;
  if (font == nullptr) font = ctrl->GetFont();
  const CXStringT caption = ctrl->GetItemText(index);
  const CSize text = CaptionSize(dc, font, caption);
  POINT corners[8];
  TabOutline(origin, text, corners);
  // The face first, without a pen, so the slanted edges are filled once.
  CBrush face(current ? m_clrSelectedBack : m_clrNormalBack);
  CBrush* oldBrush = dc->SelectObject(&face);
  CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
  dc->Polygon(corners, 8);
  CPen border(PS_SOLID, 1, m_clrBorder);
  dc->SelectObject(&border);
  // Polyline does not close the shape, so the bottom edge gets no border.
  dc->Polyline(corners, 8);
  CPen light(PS_SOLID, 1, RGB(255, 255, 255));
  dc->SelectObject(&light);
  dc->MoveTo(corners[0].x - 1, corners[0].y);  // along the right slope
  dc->LineTo(corners[1].x - 1, corners[1].y);
  dc->MoveTo(corners[3].x, corners[3].y + 1);  // along the top
  dc->LineTo(corners[4].x, corners[4].y + 1);
  dc->MoveTo(corners[6].x + 1, corners[6].y);  // along the left slope
  dc->LineTo(corners[7].x + 1, corners[7].y);
  // The old pen and brush go back before the local ones are destroyed, as a GDI object must not be
  // deleted while selected.
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
  CFont* oldFont = dc->SelectObject(font);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  const int h = m_nTabHeight;
  // The same rectangle as in TabOutline; the two must change together to keep the caption inside
  // its shape.
  CRect box(origin.x + 4, origin.y + (h - text.cy) / 2 - 1, origin.x + 4 + text.cx + 16,
            origin.y + (h - text.cy) / 2 - 1 + text.cy + 4);
  dc->DrawText(caption, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
  return text.cx + h * 3 / 2;
}

CVisualStudio2005TabCtrl::CVisualStudio2005TabCtrl() {
  LOGFONT font;
  font.lfHeight = 12;
  const char16_t face[] = u"宋体";
  for (int i = 0; face[i] != 0; ++i) font.lfFaceName[i] = face[i];
  m_fontNormal.CreateFontIndirect(&font);
  font.lfWeight = 700;
  m_fontBold.CreateFontIndirect(&font);
}

int CVisualStudio2005TabCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CXTPExcelTabCtrl::OnCreate(createStruct) == -1) return -1;
  auto* theme = new CVisualStudio2005TabPaintManager(RGB(240, 240, 240), RGB(240, 120, 240));
  // The theme only points to the fonts, which are members of the control, so it must not draw
  // after the control is gone.
  theme->m_pNormalFont = &m_fontNormal;
  theme->m_pSelectedFont = &m_fontBold;
  SetTheme(theme);
  Invalidate();
  return 0;
}
