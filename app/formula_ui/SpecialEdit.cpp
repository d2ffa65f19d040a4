/*
 * Makes the items of a parameter form out of one edit class, whose m_bInput flag picks the
 * behaviour. CreateWithSpin raises the flag, leaves painting to CEdit and pairs the edit with a
 * spin button; with the flag cleared, Create hides the widget and OnPaint goes to PaintFlat.
 * Measuring and label painting select the same m_font, so a width from GetTextWidth fits the
 * painted text.
 */
#include "app/formula_ui/SpecialEdit.h"

#include <QWidget>

#include "platform/qt/detail/NativeBridge.h"

namespace {

constexpr int kSpinLimit = 99999999;

}  // namespace

CSpecialEdit::CSpecialEdit() : m_font(u"宋体", 12, 6, false) {
  // Drawn antialiased.
  m_font.m_LogFont.lfQuality = ANTIALIASED_QUALITY;
  // Any handle already held is released first, so that the font made next carries the changed
  // quality.
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&m_font.m_LogFont);
}

CSpecialEdit::~CSpecialEdit() {
  // The spin button is a child of the form, not of this edit, so destroying the edit would not
  // take it along.
  if (m_spin.GetSafeHwnd() != 0) m_spin.DestroyWindow();
  if (GetSafeHwnd() != 0) DestroyWindow();
}

bool CSpecialEdit::CreateWithSpin(int x, int y, CWnd* parent, UINT id) {
  m_bInput = true;
  if (!CreateEx(WS_EX_STATICEDGE, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(x, y, x + kWidth, y + kHeight), parent,
                id)) {
    return false;
  }
  SetFont(&m_font, TRUE);
  EnableWindow(TRUE);
  // The spin overlaps the edit by one pixel: at x = 10 the edit spans 10 to 60 and the spin 59 to
  // 67. A spin that cannot be made still leaves a field, and the result stays true.
  if (m_spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, CRect(x + kWidth - 1, y, x + kWidth + 7, y + kHeight),
                    parent, kSpinId)) {
    m_spin.ModifyStyleEx(0, WS_EX_STATICEDGE);
    m_spin.ShowWindow(SW_SHOW);
    m_spin.SetBuddy(this);
    m_spin.SetRange32(-kSpinLimit, kSpinLimit);
  }
  ShowWindow(SW_SHOW);
  return true;
}

int CSpecialEdit::GetTextWidth(const CXStringT& text) {
  CClientDC dc(this);
  CFont* old = dc.SelectObject(&m_font);
  const int width = static_cast<int>(dc.GetTextExtent(text).cx);
  if (old != nullptr) dc.SelectObject(old);
  return width;
}

BOOL CSpecialEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CEdit::Create(style, rect, parent, id)) return FALSE;
  // A label paints itself (OnPaint); the edit's own widget stays out of sight.
  if (!m_bInput && m_bridge != nullptr && m_bridge->Widget() != nullptr) m_bridge->Widget()->hide();
  return TRUE;
}

void CSpecialEdit::OnPaint() {
  if (m_bInput) {
    CEdit::OnPaint();
    return;
  }
  CPaintDC dc(this);
  PaintFlat(dc);
}

void FillFormBack(CDC& dc, const RECT& rect) {
  // Rectangle outlines with the selected pen, so the pen has the brush's grey. The old objects go
  // back before the local ones are destroyed.
  CPen pen(PS_SOLID, 1, CSpecialEdit::kFormBack);
  CBrush brush(CSpecialEdit::kFormBack);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&brush);
  dc.Rectangle(&rect);
  if (oldBrush != nullptr) dc.SelectObject(oldBrush);
  if (oldPen != nullptr) dc.SelectObject(oldPen);
}

void CSpecialEdit::PaintFlat(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  FillFormBack(dc, client);
  CFont* oldFont = dc.SelectObject(&m_font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(0x000000);
  CXStringT text;
  GetWindowText(text);
  dc.TextOut(0, 0, text);
  if (oldFont != nullptr) dc.SelectObject(oldFont);
}

void CSpecialEdit::OnChar(UINT nChar, UINT repeatCount, UINT flags) {
  CXStringT text;
  GetWindowText(text);
  const bool digit = nChar >= '0' && nChar <= '9';
  const bool firstDot = nChar == '.' && text.find(u'.') == CXStringT::npos;
  if (digit || nChar == VK_BACK || firstDot) CEdit::OnChar(nChar, repeatCount, flags);
}
