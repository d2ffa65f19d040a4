// CButton: a push button. A click (press and release inside with the left button, or the
// space bar while it has the focus) sends WM_COMMAND (BN_CLICKED, the control id, the
// button's handle) to the parent. BS_DEFPUSHBUTTON marks the dialog's default button.
// Check boxes (BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE) and radio buttons
// (BS_RADIOBUTTON, BS_AUTORADIOBUTTON) keep a check state (BM_SETCHECK, BM_GETCHECK); the
// automatic kinds change it on a click before BN_CLICKED goes out, and an automatic radio
// button unchecks the automatic radio buttons of its group (the siblings from the nearest
// WS_GROUP before it up to the next WS_GROUP). A group box (BS_GROUPBOX) is a frame with a
// caption and takes no clicks.
// BS_LEFT, BS_RIGHT and BS_CENTER (both bits) place the caption across its area: a push
// button centres it unless told otherwise, a check box or radio button puts it beside the
// mark at the left (at the right with BS_LEFTTEXT) unless told otherwise.
// BS_OWNERDRAW: painting sends WM_DRAWITEM to the parent, which reflects it to DrawItem
// when a subclass overrides it; otherwise the parent's OnDrawItem draws.
#pragma once

#include "platform/qt/window/Wnd.h"
#include "platform/qt/detail/OwnerDraw.h"

inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5;
inline constexpr DWORD BS_AUTO3STATE = 0x6;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_LEFTTEXT = 0x20;
inline constexpr DWORD BS_LEFT = 0x100;
inline constexpr DWORD BS_RIGHT = 0x200;
inline constexpr DWORD BS_CENTER = 0x300;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;
inline constexpr DWORD BS_TYPEMASK = 0xF;

class PLATFORM_QT_EXPORT CButton : public CWnd {
 public:
  BOOL Create(const char16_t* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  UINT GetButtonStyle() const { return GetStyle() & BS_TYPEMASK; }
  int GetCheck() const { return m_check; }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
  // An owner-drawn button's own drawing; not overridden, the parent draws.
  virtual void DrawItem(DRAWITEMSTRUCT* item);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnCaptureChanged(CWnd* wnd) override;
  void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) override;
  void OnKeyUp(UINT nChar, UINT repeatCount, UINT flags) override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKillFocus(CWnd* newWnd) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void SetPushed(bool pushed);
  void Click();
  void PaintCheck(CDC& dc, const CRect& client);
  CFont* PrepareCaption(CDC& dc, bool enabled, CXStringT& caption);
  // DT_LEFT, DT_CENTER or DT_RIGHT by the style's alignment bits; `fallback` without them.
  UINT CaptionAlignment(UINT fallback) const;

  bool m_tracking = false;  // the left button went down on the button
  bool m_spaceDown = false;
  bool m_pushed = false;    // drawn pressed
  qtlayer::COwnerDrawProbe m_ownerDraw;
  int m_check = BST_UNCHECKED;
};
