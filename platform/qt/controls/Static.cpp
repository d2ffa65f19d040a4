/*
 * Draws a label, an icon or a bitmap according to the style bits. Setting a picture stores its
 * handle, and PictureChanged adjusts the window and asks for a repaint; OnPaint then reads style,
 * handles and text afresh. Two pairs of handles are kept: m_icon and m_bitmap are what is shown,
 * while m_ownIcon and m_ownBitmap are what the control loaded itself and frees in OnNcDestroy.
 */
#include "platform/qt/controls/Static.h"

#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/gdi/Image.h"

BOOL CStatic::Create(const char16_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  m_icon = nullptr;
  m_bitmap = nullptr;
  if (!CWnd::CreateEx(0, AfxRegisterWndClass(0), text, style | WS_CHILD, rect, parent, id)) return FALSE;
  // Comes after the window exists, as it reads the window's style and text.
  LoadTemplatePicture();
  return TRUE;
}

void CStatic::LoadTemplatePicture() {
  const DWORD type = GetStyle() & SS_TYPEMASK;
  if (type != SS_ICON && type != SS_BITMAP) return;
  CXStringT text;
  GetWindowText(text);
  // "#<id>": the picture resource of that number, as a dialog resource names it.
  if (text.size() < 2 || text[0] != u'#') return;
  UINT id = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    // The limit is tested before the next digit is added, so id stays at or below 655359 and
    // cannot overflow. "#128" builds 1, 12, 128; "#12a" loads nothing.
    if (text[i] < u'0' || text[i] > u'9' || id > 0xFFFF) return;
    id = id * 10 + (text[i] - u'0');
  }
  if (type == SS_ICON) {
    m_ownIcon = ::LoadIcon(id);
    if (m_ownIcon != nullptr) SetIcon(m_ownIcon);
  } else {
    CBitmap bitmap;
    if (bitmap.LoadBitmap(id)) {
      // Detach takes the handle out of the local object, whose destructor would otherwise delete
      // the bitmap being shown.
      m_ownBitmap = static_cast<HBITMAP>(bitmap.Detach());
      SetBitmap(m_ownBitmap);
    }
  }
}

// Clearing the picture passes a zero size: the window then keeps its size and is just repainted.
void CStatic::PictureChanged(SIZE size) {
  if ((GetStyle() & SS_CENTERIMAGE) == 0 && size.cx > 0 && size.cy > 0) {
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Invalidate();
}

LRESULT CStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_GETICON: return reinterpret_cast<LRESULT>(m_icon);
    case STM_SETICON: {
      const HICON old = m_icon;
      m_icon = reinterpret_cast<HICON>(wParam);
      PictureChanged(m_icon != nullptr ? GetIconSize(m_icon) : SIZE{0, 0});
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
      return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(m_icon) : reinterpret_cast<LRESULT>(m_bitmap);
    case STM_SETIMAGE: {
      // Icons take the STM_SETICON route whichever message brought them, so there is one place
      // that stores them.
      if (wParam == IMAGE_ICON) return SendMessage(STM_SETICON, static_cast<WPARAM>(lParam));
      if (wParam != IMAGE_BITMAP) return 0;
      const HBITMAP old = m_bitmap;
      m_bitmap = reinterpret_cast<HBITMAP>(lParam);
      BITMAP info{};
      CBitmap* bitmap = m_bitmap != nullptr ? CBitmap::FromHandle(m_bitmap) : nullptr;
      // A handle that cannot be read counts as size zero and does not resize the window.
      if (bitmap == nullptr || bitmap->GetBitmap(&info) == 0) info = BITMAP{};
      PictureChanged(SIZE{info.bmWidth, info.bmHeight});
      return reinterpret_cast<LRESULT>(old);
    }
    default: break;
  }
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  // Repaints after the base class has handled the message, so the new text or state is what gets
  // drawn.
  if (message == WM_SETTEXT || message == WM_ENABLE) Invalidate();
  return result;
}

void CStatic::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const HWND self = m_hWnd;
  // Set before the parent is asked, so that its own choice of colours replaces these defaults.
  dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
  CFont* font = GetFont();
  CFont* oldFont = dc.SelectObject(font != nullptr ? font : CFont::FromHandle(GetStockObject(DEFAULT_GUI_FONT)));
  const HWND parent = ::GetParent(self);
  auto brush = reinterpret_cast<HBRUSH>(
      parent != 0 ? ::SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                  static_cast<LPARAM>(self))
                  : 0);
  // The parent may have destroyed the static while answering.
  if (!::IsWindow(self)) return;
  if (brush != nullptr) {
    dc.FillRect(&client, CBrush::FromHandle(brush));
  } else {
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  }
  const DWORD style = GetStyle();
  const DWORD type = style & SS_TYPEMASK;
  const bool centred = (style & SS_CENTERIMAGE) != 0;
  if (type == SS_ICON) {
    if (m_icon != nullptr) {
      const SIZE size = GetIconSize(m_icon);
      // A 32-pixel icon in a client 100 wide and 40 high lands at x 34, y 4.
      const int x = centred ? (client.Width() - size.cx) / 2 : 0;
      const int y = centred ? (client.Height() - size.cy) / 2 : 0;
      dc.DrawIcon(x, y, m_icon);
    }
  } else if (type == SS_BITMAP) {
    BITMAP info{};
    CBitmap* bitmap = m_bitmap != nullptr ? CBitmap::FromHandle(m_bitmap) : nullptr;
    if (bitmap != nullptr && bitmap->GetBitmap(&info) != 0) {
      CDC memory;
      memory.CreateCompatibleDC(&dc);
      CBitmap* old = memory.SelectObject(bitmap);
      const int x = centred ? (client.Width() - info.bmWidth) / 2 : 0;
      const int y = centred ? (client.Height() - info.bmHeight) / 2 : 0;
      dc.BitBlt(x, y, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
      memory.SelectObject(old);
    }
  } else {
    CXStringT text;
    GetWindowText(text);
    UINT format = DT_EXPANDTABS;
    switch (type) {
      case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
      case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
      case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
      default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    // DT_VCENTER works just with DT_SINGLELINE, so word wrapping has to go.
    if (centred) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if ((style & SS_NOPREFIX) != 0) format |= DT_NOPREFIX;
    // Comes after the parent's answer, so grey overrides the text colour it chose.
    if (!IsWindowEnabled()) dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
    dc.DrawText(text.View(), &client, format);
  }
  dc.SelectObject(oldFont);
}

// Frees what LoadTemplatePicture loaded and leaves pictures from callers alone. All four handles
// are cleared, so none outlives the window.
void CStatic::OnNcDestroy() {
  if (m_ownIcon != nullptr) DestroyIcon(m_ownIcon);
  if (m_ownBitmap != nullptr) ::DeleteObject(m_ownBitmap);
  m_ownIcon = nullptr;
  m_ownBitmap = nullptr;
  m_icon = nullptr;
  m_bitmap = nullptr;
  CWnd::OnNcDestroy();
}
