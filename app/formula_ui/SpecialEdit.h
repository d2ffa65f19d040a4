// CSpecialEdit: one item of a formula's parameter form. As a numeric field (the input
// flag set, CreateWithSpin) it is a 50 x 20 edit with a spin button at its right that
// steps its integer value, and it takes only digits, backspace and one "."; as a label
// (the flag cleared before it is made) it is a flat, painted text on the form's grey.
// The form holds each by shared pointer; the spin button goes with it. UI thread only.
#pragma once

#include "guicommon/Panecommon.h"
#include "platform/qt/controls/Controls.h"

class CSpecialEdit : public CEdit {
 public:
  static constexpr COLORREF kFormBack = 0xF0F0F0;  // the parameter form's grey
  static constexpr int kWidth = 50;
  static constexpr int kHeight = 20;
  static constexpr UINT kSpinId = 2;

  CSpecialEdit();
  ~CSpecialEdit() override;

  // The numeric field at (x, y) of `parent` with the control id; false when it could not
  // be made.
  bool CreateWithSpin(int x, int y, CWnd* parent, UINT id);
  // A label when the input flag is cleared first: the edit's window painted flat.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The pixel width of `text` in the control's font.
  int GetTextWidth(const CXStringT& text);

  bool m_bInput = true;
  CSpinButtonCtrl m_spin;
  CAutoFont m_font;

 protected:
  void OnPaint() override;
  void OnChar(UINT nChar, UINT repeatCount, UINT flags) override;
  // A label: the client area in the form's grey, the text in black at (0, 0).
  void PaintFlat(CDC& dc);
};

// Fills a rectangle with the parameter form's grey, its border included.
void FillFormBack(CDC& dc, const RECT& rect);
