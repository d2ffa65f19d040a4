/*
 * Turns mouse and keyboard input into clicks and paints push buttons, check boxes, radio buttons,
 * group boxes and owner-drawn buttons. The input handlers keep the press in m_tracking,
 * m_spaceDown and m_pushed; SetPushed repaints when the look changes, and a completed press ends
 * in Click, as BM_CLICK does. Click changes the check state through SetCheck, which returns to
 * WindowProc as BM_SETCHECK, and then sends BN_CLICKED to the parent. The parent may destroy the
 * button while it answers a message, so Click keeps the handle in a local and tests it.
 */
#include "platform/qt/controls/Button.h"

BOOL CButton::Create(const char16_t* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The state is reset before CreateEx because creation already sends messages. A CButton object
  // whose window was destroyed can so be created again and starts unpressed and unchecked.
  m_tracking = m_spaceDown = m_pushed = false;
  m_check = BST_UNCHECKED;
  // Buttons see a fast second click as another click, not a double click.
  return CreateEx(0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW), caption, style | WS_CHILD, rect, parent, id);
}

LRESULT CButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BM_GETCHECK: return m_check;
    case BM_SETCHECK: {
      const UINT type = GetButtonStyle();
      const bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
      // Only the three-state kinds can hold BST_INDETERMINATE. SetCheck(2) on a BS_AUTOCHECKBOX
      // therefore stores 1, BST_CHECKED.
      const int check = static_cast<int>(wParam) == BST_INDETERMINATE && !threeState ? BST_CHECKED
                                                                                     : static_cast<int>(wParam);
      if (check != m_check) {
        m_check = check;
        Invalidate();
      }
      return 0;
    }
    case BM_CLICK: Click(); return 0;
    case WM_GETDLGCODE:
      // A dialog reads these codes to find and move its default button and to treat radio buttons
      // as a group. A group box answers as a static, so it does not count as a button.
      switch (GetButtonStyle()) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    default: break;
  }
  // The base runs first, so the new text, font or enabled state is already in place when the
  // button is redrawn.
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  // A button shows whether it is enabled, so enabling redraws it as Win32 buttons do.
  if (message == WM_SETTEXT || message == WM_SETFONT || message == WM_ENABLE) Invalidate();
  return result;
}


// The caption, with the button's font selected and the text colour of its state; answers
// the font to select back.
CFont* CButton::PrepareCaption(CDC& dc, bool enabled, CXStringT& caption) {
  GetWindowText(caption);
  CFont* font = GetFont();
  // A button that was never given a font uses the stock GUI font. The caller must select the
  // returned font back when it has finished drawing the caption.
  CFont* oldFont = dc.SelectObject(font != nullptr ? font : CFont::FromHandle(GetStockObject(DEFAULT_GUI_FONT)));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  return oldFont;
}

void CButton::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (GetButtonStyle() == BS_OWNERDRAW) {
    // The parent draws it (or, reflected, the button's own DrawItem).
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID());
    item.itemAction = ODA_DRAWENTIRE;
    // The drawer learns the look only from these bits: pressed, focused and disabled are combined,
    // so a focused button held down has both ODS_SELECTED and ODS_FOCUS.
    item.itemState = (m_pushed ? ODS_SELECTED : 0) | (CWnd::GetFocus() == this ? ODS_FOCUS : 0) |
                     (IsWindowEnabled() ? 0 : ODS_DISABLED);
    item.hwndItem = m_hWnd;
    item.hDC = dc.GetSafeHdc();
    item.rcItem = client;
    const HWND parent = ::GetParent(m_hWnd);
    if (parent != 0) ::SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    return;
  }
  // Owner-drawn buttons have left above, so whatever is not a push button here is drawn as a check
  // box, radio button or group box.
  if (const UINT type = GetButtonStyle(); type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) {
    PaintCheck(dc, client);
    return;
  }
  const bool enabled = IsWindowEnabled() != FALSE;
  // A push button with the focus gets the default button's frame even without BS_DEFPUSHBUTTON.
  const bool isDefault = GetButtonStyle() == BS_DEFPUSHBUTTON || CWnd::GetFocus() == this;
  // The flat look of current Windows push buttons.
  const COLORREF face = !enabled ? RGB(204, 204, 204) : (m_pushed ? RGB(204, 228, 247) : RGB(225, 225, 225));
  const COLORREF frame = !enabled ? RGB(191, 191, 191)
                                  : (m_pushed ? RGB(0, 84, 153) : (isDefault ? RGB(0, 120, 215) : RGB(173, 173, 173)));
  dc.FillSolidRect(&client, face);
  dc.Draw3dRect(&client, frame, frame);
  // A second frame one pixel further in makes the default button's border two pixels thick; the
  // pressed and disabled looks keep one.
  if (isDefault && enabled && !m_pushed) {
    CRect inner = client;
    inner.DeflateRect(1, 1);
    dc.Draw3dRect(&inner, frame, frame);
  }
  CXStringT caption;
  CFont* oldFont = PrepareCaption(dc, enabled, caption);
  dc.DrawText(caption.View(), &client, CaptionAlignment(DT_CENTER) | DT_VCENTER | DT_SINGLELINE);
  dc.SelectObject(oldFont);
}

UINT CButton::CaptionAlignment(UINT fallback) const {
  // BS_CENTER is BS_LEFT and BS_RIGHT together (0x100 + 0x200 = 0x300), so it also serves as the
  // mask for both bits.
  switch (GetStyle() & BS_CENTER) {
    case BS_LEFT: return DT_LEFT;
    case BS_RIGHT: return DT_RIGHT;
    case BS_CENTER: return DT_CENTER;
    default: return fallback;
  }
}

void CButton::PaintCheck(CDC& dc, const CRect& client) {
  const UINT type = GetButtonStyle();
  const bool enabled = IsWindowEnabled() != FALSE;
  CXStringT caption;
  CFont* oldFont = PrepareCaption(dc, enabled, caption);
  HBRUSH back = nullptr;
  if (type == BS_GROUPBOX) {
    // A group box lies on its parent's background: the parent may give it, as for a label.
    const HWND self = m_hWnd;
    const HWND parent = ::GetParent(self);
    back = reinterpret_cast<HBRUSH>(parent != 0 ? ::SendMessage(parent, WM_CTLCOLORSTATIC,
                                                                reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                                                static_cast<LPARAM>(self))
                                                : 0);
    // Answering WM_CTLCOLORSTATIC, the parent may have destroyed this window; nothing of it may be
    // used then.
    if (!::IsWindow(self)) return;
  }
  if (back != nullptr) {
    dc.FillRect(&client, CBrush::FromHandle(back));
  } else {
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  }
  if (type == BS_GROUPBOX) {
    // A frame below the caption's middle, broken where the caption stands.
    const CSize text = dc.GetTextExtent(caption.View());
    CRect frame = client;
    frame.top += text.cy / 2;
    dc.Draw3dRect(&frame, RGB(160, 160, 160), RGB(160, 160, 160));
    // The gap is the text's width plus 4. A caption 50 wide clears 8 to 62 from the left edge, and
    // the text starts at 10, which leaves 2 pixels on both sides.
    CRect label(client.left + 8, client.top, client.left + 12 + text.cx, client.top + text.cy);
    if (back != nullptr) {
      dc.FillRect(&label, CBrush::FromHandle(back));
    } else {
      dc.FillSolidRect(&label, GetSysColor(COLOR_BTNFACE));
    }
    label.left += 2;
    dc.DrawText(caption.View(), &label, DT_LEFT | DT_SINGLELINE);
    dc.SelectObject(oldFont);
    return;
  }
  const int box = 13;
  const bool leftText = (GetStyle() & BS_LEFTTEXT) != 0;
  // The mark is centred vertically: in a client area 21 high its top is (21 - 13) / 2 = 4 and its
  // bottom 17.
  CRect mark(leftText ? client.right - box : client.left, client.top + (client.Height() - box) / 2, 0, 0);
  mark.right = mark.left + box;
  mark.bottom = mark.top + box;
  const COLORREF ink = enabled ? RGB(51, 51, 51) : RGB(160, 160, 160);
  const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  CPen pen(PS_SOLID, 1, ink);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush face(m_pushed ? RGB(204, 228, 247) : RGB(255, 255, 255));
  CBrush* oldBrush = dc.SelectObject(&face);
  if (radio) {
    dc.Ellipse(&mark);
  } else {
    dc.Rectangle(&mark);
  }
  if (m_check != BST_UNCHECKED) {
    CRect inner = mark;
    inner.DeflateRect(3, 3);
    if (radio) {
      CBrush dot(ink);
      dc.SelectObject(&dot);
      dc.Ellipse(&inner);
      // The dot's brush dies at the end of this block, so the face brush is selected again first.
      dc.SelectObject(&face);
    } else if (m_check == BST_INDETERMINATE) {
      dc.FillSolidRect(&inner, ink);
    } else {
      // The tick.
      dc.MoveTo(inner.left, inner.top + 3);
      dc.LineTo(inner.left + 2, inner.bottom - 1);
      dc.LineTo(inner.right, inner.top - 1);
    }
  }
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
  CRect label = client;
  if (leftText) {
    label.right = mark.left - 4;
  } else {
    label.left = mark.right + 4;
  }
  dc.DrawText(caption.View(), &label, CaptionAlignment(leftText ? DT_RIGHT : DT_LEFT) | DT_VCENTER | DT_SINGLELINE);
  dc.SelectObject(oldFont);
}

void CButton::SetPushed(bool pushed) {
  if (m_pushed == pushed) return;
  m_pushed = pushed;
  Invalidate();
}

void CButton::Click() {
  const HWND self = m_hWnd;
  switch (GetButtonStyle()) {
    case BS_AUTOCHECKBOX: SetCheck(m_check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED); break;
    // The states go round as 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
    case BS_AUTO3STATE: SetCheck((m_check + 1) % 3); break;
    case BS_AUTORADIOBUTTON: {
      // The group: back to the nearest sibling with WS_GROUP (or the first), then on until
      // the next one.
      CWnd* first = this;
      // With siblings A (WS_GROUP), B, C and D (WS_GROUP), a click on C walks back to A, and the
      // loop below then clears A and B and stops at D.
      while ((first->GetStyle() & WS_GROUP) == 0 && first->GetWindow(GW_HWNDPREV) != nullptr) {
        first = first->GetWindow(GW_HWNDPREV);
      }
      for (CWnd* w = first; w != nullptr; w = w->GetWindow(GW_HWNDNEXT)) {
        if (w != first && (w->GetStyle() & WS_GROUP) != 0) break;
        auto* radio = dynamic_cast<CButton*>(w);
        if (radio != nullptr && radio != this && radio->GetButtonStyle() == BS_AUTORADIOBUTTON) {
          radio->SetCheck(BST_UNCHECKED);
        }
      }
      SetCheck(BST_CHECKED);
      break;
    }
    case BS_GROUPBOX: return;
    default: break;
  }
  // The check state is already changed when BN_CLICKED goes out, so the parent's handler reads the
  // new one with GetCheck.
  if (!::IsWindow(self)) return;
  const HWND parent = ::GetParent(self);
  if (parent != 0) ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), static_cast<LPARAM>(self));
}

void CButton::OnLButtonDown(UINT, CPoint) {
  SetFocus();
  // Tracking starts before the capture is taken; the later move, release and capture-loss handlers
  // do nothing for a press unless it is set.
  m_tracking = true;
  SetCapture();
  SetPushed(true);
}

void CButton::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void CButton::OnMouseMove(UINT, CPoint point) {
  if (!m_tracking) return;
  CRect client;
  GetClientRect(&client);
  // Dragging off the button releases its look and dragging back presses it again, while tracking
  // goes on.
  SetPushed(client.PtInRect(point));
}

void CButton::OnLButtonUp(UINT, CPoint point) {
  if (!m_tracking) return;
  // Tracking ends before ReleaseCapture, because that sends WM_CAPTURECHANGED and OnCaptureChanged
  // would otherwise treat the finished press as cancelled. Click comes last since the parent may
  // destroy the button in it.
  m_tracking = false;
  CRect client;
  GetClientRect(&client);
  const bool inside = client.PtInRect(point);
  SetPushed(false);
  if (CWnd::GetCapture() == this) ReleaseCapture();
  if (inside) Click();
}

void CButton::OnCaptureChanged(CWnd*) {
  // Losing the mouse to another window cancels the press.
  if (m_tracking) {
    m_tracking = false;
    SetPushed(false);
  }
}

void CButton::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) {
  if (nChar == VK_SPACE) {
    m_spaceDown = true;
    SetPushed(true);
    return;
  }
  CWnd::OnKeyDown(nChar, repeatCount, flags);
}

void CButton::OnKeyUp(UINT nChar, UINT repeatCount, UINT flags) {
  // The release counts only if the space bar also went down here and the focus stayed; a space
  // pressed in another window does not click this one.
  if (nChar == VK_SPACE && m_spaceDown) {
    m_spaceDown = false;
    SetPushed(false);
    Click();
    return;
  }
  CWnd::OnKeyUp(nChar, repeatCount, flags);
}

void CButton::OnSetFocus(CWnd*) { Invalidate(); }

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM && GetButtonStyle() == BS_OWNERDRAW &&
      m_ownerDraw.Offer([&] { DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); })) {
    *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// The base draws nothing and only marks the probe. OnChildNotify relies on the probe's answer to
// decide whether the button drew itself or the parent has to.
void CButton::DrawItem(DRAWITEMSTRUCT*) { m_ownerDraw.MarkBase(); }

void CButton::OnKillFocus(CWnd*) {
  m_spaceDown = false;
  // Losing the focus cancels a press by the space bar, but a mouse press that is still tracked
  // keeps its pressed look.
  SetPushed(m_tracking && m_pushed);
  Invalidate();
}
