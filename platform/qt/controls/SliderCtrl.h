// CSliderCtrl: the trackbar over QSlider. A range (0 to 100 at first), a position kept
// inside it, a line size (1) for the arrow keys and a page size (a fifth of the range) for
// Page Up/Down and clicks in the channel. What the user does goes to the parent as
// WM_HSCROLL (WM_VSCROLL with TBS_VERT, whose minimum is at the top) with a TB_* code in the
// low word and the slider's handle: TB_LINEUP/TB_LINEDOWN for the arrows,
// TB_PAGEUP/TB_PAGEDOWN, TB_TOP/TB_BOTTOM for Home and End, TB_THUMBTRACK with the position
// while the thumb is dragged, TB_THUMBPOSITION when it is let go, and TB_ENDTRACK when the
// key or the button is released. The position has moved when the message arrives.
// Changes made by the code are not reported.
//
// Custom draw: each paint asks the parent with NM_CUSTOMDRAW (CDDS_PREPAINT, over the
// client rectangle); CDRF_NOTIFYITEMDRAW asks for the parts, in the order channel
// (TBCD_CHANNEL), tick marks (TBCD_TICS) and thumb (TBCD_THUMB; CDIS_SELECTED while it is
// pressed), each with a DC over the whole control and its rectangle; CDRF_SKIPDEFAULT
// leaves a part to what the parent drew. The notification comes back to the slider first
// (OnChildNotify), so a subclass can draw itself.
#pragma once

#include "platform/qt/controls/Controls.h"

inline constexpr DWORD TBS_HORZ = 0x0000;
inline constexpr DWORD TBS_AUTOTICKS = 0x0001;
inline constexpr DWORD TBS_VERT = 0x0002;
inline constexpr DWORD TBS_NOTICKS = 0x0010;
inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
inline constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
inline constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;
inline constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;
inline constexpr UINT TB_LINEUP = 0;
inline constexpr UINT TB_LINEDOWN = 1;
inline constexpr UINT TB_PAGEUP = 2;
inline constexpr UINT TB_PAGEDOWN = 3;
inline constexpr UINT TB_THUMBPOSITION = 4;
inline constexpr UINT TB_THUMBTRACK = 5;
inline constexpr UINT TB_TOP = 6;
inline constexpr UINT TB_BOTTOM = 7;
inline constexpr UINT TB_ENDTRACK = 8;
inline constexpr DWORD_PTR TBCD_TICS = 1;
inline constexpr DWORD_PTR TBCD_THUMB = 2;
inline constexpr DWORD_PTR TBCD_CHANNEL = 3;

class QSlider;

class PLATFORM_QT_EXPORT CSliderCtrl : public CNativeCtrl {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE) {
    SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
    SendMessage(TBM_SETRANGEMAX, redraw, maximum);
  }
  void GetRange(int& minimum, int& maximum) const {
    minimum = GetRangeMin();
    maximum = GetRangeMax();
  }
  int GetRangeMin() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMIN)); }
  int GetRangeMax() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMAX)); }
  void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
  int GetPos() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETPOS)); }
  // Each returns the previous size.
  int SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
  int GetLineSize() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETLINESIZE)); }
  int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
  int GetPageSize() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETPAGESIZE)); }
  void SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency)); }
  // In client coordinates.
  void GetThumbRect(LPRECT rect) const {
    const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rect));
  }
  void GetChannelRect(LPRECT rect) const {
    const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(rect));
  }

 protected:
  void MakeNative() override;
  void AfterMouse(UINT message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class SliderWidget;
  // The custom-draw run of one paint; false when the widget is to paint itself as usual.
  bool CustomPaint(QSlider* slider);
  void Notify(UINT code);
  bool m_dragging = false;
};
