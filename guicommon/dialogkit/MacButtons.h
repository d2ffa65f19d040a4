// Radio buttons and check boxes that draw themselves: a 12 × 12 mark (a shaded disc, a
// square with a drawn tick) and the caption in 宋体. They keep their own checked and
// pressed states, send BN_CLICKED to their parent on a completed click and repaint only
// the mark when a state changes. The radio button paints the near-black background of the
// program's dark panels and a white caption; the check box paints no background and its
// owner chooses the caption colour.
//
// BM_GETCHECK and BM_SETCHECK read and set the buttons' own checked state. UI thread only.
#pragma once

#include <memory>

#include "guicommon/Panecommon.h"
#include "platform/qt/controls/Button.h"

class CMacRadioButton : public CButton {
 public:
  CMacRadioButton();

  // Repaints the mark when the state changes.
  void SetCheck(BOOL checked);
  BOOL GetCheck() const { return m_bChecked; }
  BOOL IsPressed() const { return m_bPressed; }

  void DrawItem(DRAWITEMSTRUCT* item) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Invalidates (with erase) only the mark's square.
  void InvalidateMark();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) override;
  void OnKeyUp(UINT nChar, UINT repeatCount, UINT flags) override;

 private:
  void ReadColors();
  void DrawMark(CDC* dc, int left, int top, bool disabled, bool flat);
  // Unchecks the other radio-like buttons of the group.
  void UncheckOthers();

  CAutoFont m_font;
  BOOL m_bPressed = FALSE;
  BOOL m_bChecked = FALSE;
  COLORREF m_crFace = 0;
  COLORREF m_crShadow = 0;
  COLORREF m_crHighlight = 0;
  COLORREF m_crLight = 0;
  COLORREF m_crFaceShadow = 0;   // mean of face and shadow
  COLORREF m_crDarkShadow = 0;
  COLORREF m_crShadowLight = 0;  // mean of shadow and light
};

class CMacCheckBox : public CButton {
 public:
  CMacCheckBox();
  ~CMacCheckBox() override;

  // Repaints the mark when the state changes.
  void SetCheck(BOOL checked);
  BOOL GetCheck() const { return m_bChecked; }
  BOOL IsPressed() const { return m_bPressed; }
  void SetTextColor(COLORREF color);
  // The fill of the mark's square (the button face colour at first).
  void SetFaceColor(COLORREF color);
  // Replaces the caption font by a new 宋体-style font of that face and size.
  void SetCaptionFont(const char16_t* face, int height, int width);
  CAutoFont* GetCaptionFont() const { return m_pFont.get(); }

  void DrawItem(DRAWITEMSTRUCT* item) override;
  // Invalidates (with erase) only the mark's square and the tick beyond it.
  void InvalidateMark();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  // The parent's WM_CTLCOLORBTN brush, when it gives one, is what lies behind the box and
  // its caption (a picture the dialog shows through); else the window's own background.
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) override;
  void OnKeyUp(UINT nChar, UINT repeatCount, UINT flags) override;

 private:
  COLORREF m_crFace = 0;
  COLORREF m_crShadow = 0;
  COLORREF m_crHighlight = 0;
  COLORREF m_crLight = 0;
  COLORREF m_crFaceShadow = 0;
  COLORREF m_crText = 0;
  BOOL m_bPressed = FALSE;
  BOOL m_bChecked = FALSE;
  std::unique_ptr<CAutoFont> m_pFont;
};

// The next (or previous) visible, enabled sibling of `control` within its WS_GROUP group,
// wrapping round; `control` itself when it is the only one.
CWnd* NextDlgGroupItem(CWnd* control, bool previous);
