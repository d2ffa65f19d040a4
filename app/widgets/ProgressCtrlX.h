// The gradient progress-bar kit: a colour ramp (CGradient), a drawing part that paints a bar
// with a gradient fill and a centred text into any DC (CProgress), and the progress-bar
// control that paints itself with them and can show a tooltip (CProgressCtrlX).
//
// The text bits of the bar style choose what the text shows: the position as a percentage
// of the range, the position itself, or the format text as it stands. Formats are ours, not
// data: "%d" takes the number and "%%" is one "%"; nothing else is interpreted.
#pragma once

#include <vector>

#include "common/XString.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/controls/ToolTip.h"

// Text bits of the bar style.
inline constexpr DWORD PBS_SHOW_PERCENT = 0x100;
inline constexpr DWORD PBS_SHOW_POSITION = 0x200;
inline constexpr DWORD PBS_SHOW_TEXTONLY = 0x300;
inline constexpr DWORD PBS_TEXTMASK = 0x300;

// Colour stops spaced evenly from 0 to 1, blended linearly between neighbours.
class CGradient {
 public:
  void SetColors(std::vector<COLORREF> colors) { m_colors = std::move(colors); }
  const std::vector<COLORREF>& GetColors() const { return m_colors; }
  // The colour at `t` (clamped to 0 .. 1); black without stops.
  COLORREF ColorAt(double t) const;

 private:
  std::vector<COLORREF> m_colors;
};

// The drawing part: range, position, colours, style and text of one bar.
class CProgress {
 public:
  virtual ~CProgress() = default;

  void SetRange(int lower, int upper);
  void GetRange(int& lower, int& upper) const {
    lower = m_lower;
    upper = m_upper;
  }
  void SetPos(int pos) { m_pos = pos; }
  int GetPos() const { return m_pos; }

  void SetBkColor(COLORREF color) { m_bkColor = color; }
  COLORREF GetBkColor() const { return m_bkColor; }
  // The ramp of the filled part, laid along the whole length of the bar.
  void SetGradientColors(std::vector<COLORREF> colors) { m_gradient.SetColors(std::move(colors)); }
  const CGradient& GetGradient() const { return m_gradient; }
  // Text colour over the filled part and over the empty part.
  void SetTextColor(COLORREF onBar, COLORREF onBk) {
    m_textOnBar = onBar;
    m_textOnBk = onBk;
  }
  COLORREF GetTextColor() const { return m_textOnBar; }
  COLORREF GetTextColorOnBk() const { return m_textOnBk; }
  // Returns the previous style.
  DWORD ModifyBarStyle(DWORD remove, DWORD add);
  DWORD GetBarStyle() const { return m_style; }
  void SetTextFormat(const char16_t* format) { m_format = format != nullptr ? format : u""; }
  const CXStringT& GetTextFormat() const { return m_format; }
  // The text font; null draws with the DC's font.
  void SetFont(CFont* font) { m_font = font; }

  // Whole percent of the range the position has reached (0 for an empty range).
  int GetPercent() const;
  // `format` filled for the current values as the text bits `bits` say; empty without them.
  CXStringT FormatText(const CXStringT& format, DWORD bits) const;
  // The bar's own text: its format and the text bits of its style.
  CXStringT GetText() const { return FormatText(m_format, m_style); }
  // Width of the filled part of a bar `width` pixels long.
  int FilledWidth(int width) const;

  // Paints the bar into `rect`: background, the filled part, the text in two colours split
  // where the filled part ends. The DC's state is left as it was.
  void Draw(CDC* dc, const CRect& rect) const;

 private:
  int m_lower = 0;
  int m_upper = 100;
  int m_pos = 0;
  COLORREF m_bkColor = 0x00FFFFFF;
  CGradient m_gradient;
  COLORREF m_textOnBar = 0x00FFFFFF;
  COLORREF m_textOnBk = 0;
  DWORD m_style = 0;
  CXStringT m_format;
  CFont* m_font = nullptr;
};

// The control: a CProgressCtrl that paints through the drawing part into a buffer.
class CProgressCtrlX : public CProgressCtrl {
 public:
  CProgressCtrlX();
  ~CProgressCtrlX() override;

  void SetBkColor(COLORREF color) { m_progress.SetBkColor(color); }
  void SetGradientColors(std::vector<COLORREF> colors) { m_progress.SetGradientColors(std::move(colors)); }
  void SetTextColor(COLORREF onBar, COLORREF onBk) { m_progress.SetTextColor(onBar, onBk); }
  DWORD ModifyBarStyle(DWORD remove, DWORD add) { return m_progress.ModifyBarStyle(remove, add); }
  void SetTextFormat(const char16_t* format) { m_progress.SetTextFormat(format); }
  // The tooltip's format and text bits. The tooltip window is made on first use, with one
  // tool over the whole control, and activated; its text follows the position.
  void SetTooltipFormat(const char16_t* format, DWORD bits);
  // The drawing part as the control last painted it (range and position of the control).
  const CProgress& GetProgress() const;
  CToolTipCtrl& GetTooltip() { return m_tooltip; }
  // The text the tooltip shows for the current position.
  CXStringT GetTooltipText() const;

 protected:
  // The paint step: WM_PAINT calls it with the client rectangle on an off-screen buffer
  // (`buffered` TRUE). Subclasses draw over or around the bar here.
  virtual void Draw(CDC* dc, const CRect& rect, BOOL buffered);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;

 private:
  // Takes the control's range and position into the drawing part.
  void SyncProgress() const;

  mutable CProgress m_progress;
  CToolTipCtrl m_tooltip;
  CXStringT m_tooltipFormat;
  DWORD m_tooltipBits = 0;
};
