// CButton: a push button. A click (press and release inside with the left button, or the
// space bar while it has the focus) sends WM_COMMAND (BN_CLICKED, the control id, the
// button's handle) to the parent. BS_DEFPUSHBUTTON marks the dialog's default button.
// BS_OWNERDRAW: painting sends WM_DRAWITEM to the parent, which reflects it to DrawItem
// when a subclass overrides it; otherwise the parent's OnDrawItem draws.
#pragma once

#include "platform/qt/Wnd.h"

inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;

class PLATFORM_QT_EXPORT CButton : public CWnd {
 public:
  BOOL Create(const char16_t* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  UINT GetButtonStyle() const { return GetStyle() & BS_TYPEMASK; }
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

  bool m_tracking = false;  // the left button went down on the button
  bool m_spaceDown = false;
  bool m_pushed = false;    // drawn pressed
  bool m_ownDraw = true;    // until the base DrawItem shows that no subclass draws
  bool m_baseDrawItem = false;
};
