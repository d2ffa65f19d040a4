/*
 * Paints a progress bar and keeps its texts in step with the control's position. The window
 * control owns the true range and position; SyncProgress copies both into the drawing part before
 * a paint or a text is made, so the drawing part's own copies are only as fresh as the last sync.
 * Painting goes from OnPaint through the virtual Draw to CProgress::Draw, which turns position
 * into a pixel width, asks the gradient for a colour per column and then lays the text over it.
 * WindowProc lets the base class handle a message first and refreshes the tooltip from the result.
 */
#include "app/widgets/ProgressCtrlX.h"

#include <algorithm>
#include <cmath>

#include "app/drawing/StockDC.h"

namespace {

// Mixes each channel on its own in signed integers, so a falling channel works too: 200 towards
// 100 at t = 0.25 gives 175.
COLORREF Blend(COLORREF a, COLORREF b, double t) {
  const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

}  // namespace

// ---------------------------------------------------------------- CGradient

COLORREF CGradient::ColorAt(double t) const {
  if (m_colors.empty()) return 0;
  // Written as !(t > 0.0) so that a NaN also ends here instead of reaching the cast to an index.
  if (m_colors.size() == 1 || !(t > 0.0)) return m_colors.front();
  if (t >= 1.0) return m_colors.back();
  // With three stops and t = 0.75, scaled is 1.5: halfway between stops 1 and 2. As t is below 1
  // here, index + 1 stays inside the list.
  const double scaled = t * static_cast<double>(m_colors.size() - 1);
  const auto index = static_cast<size_t>(scaled);
  return Blend(m_colors[index], m_colors[index + 1], scaled - static_cast<double>(index));
}

// ---------------------------------------------------------------- CProgress

void CProgress::SetRange(int lower, int upper) {
  m_lower = lower;
  m_upper = upper;
}

DWORD CProgress::ModifyBarStyle(DWORD remove, DWORD add) {
  const DWORD old = m_style;
  m_style = (m_style & ~remove) | add;
  return old;
}

int CProgress::GetPercent() const {
  // Widened before subtracting, since the distance between two int limits can exceed an int. An
  // empty or reversed range counts as no progress.
  const long long span = static_cast<long long>(m_upper) - m_lower;
  if (span <= 0) return 0;
  const long long done = std::clamp<long long>(static_cast<long long>(m_pos) - m_lower, 0, span);
  // Rounds down, so 100 appears only when the end is reached: 199 of 0 to 200 gives 99.
  return static_cast<int>(done * 100 / span);
}

CXStringT CProgress::FormatText(const CXStringT& format, DWORD bits) const {
  bits &= PBS_TEXTMASK;
  if (bits == 0) return CXStringT();
  // The text bits are compared as one value, not tested singly, because PBS_SHOW_TEXTONLY is the
  // other two combined. The format is returned unscanned, so a "%%" in it stays double.
  if (bits == PBS_SHOW_TEXTONLY) return format;
  const bool percent = bits == PBS_SHOW_PERCENT;
  const CXStringT& pattern = !format.empty() ? format : CXStringT(percent ? u"%d%%" : u"%d");
  const int number = percent ? GetPercent() : m_pos;
  CXStringT text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Both units of a pair are consumed at once: with 25, "%d%%" becomes "25%". A '%' before
    // anything else, or at the end, is copied as it stands.
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'%') {
      text += u'%';
      ++i;
    } else if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'd') {
      for (const char c : std::to_string(number)) text += static_cast<char16_t>(c);
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

int CProgress::FilledWidth(int width) const {
  const long long span = static_cast<long long>(m_upper) - m_lower;
  if (span <= 0 || width <= 0) return 0;
  const long long done = std::clamp<long long>(static_cast<long long>(m_pos) - m_lower, 0, span);
  return static_cast<int>(width * done / span);
}

void CProgress::Draw(CDC* dc, const CRect& rect) const {
  if (dc == nullptr || rect.IsRectEmpty()) return;
  const int saved = dc->SaveDC();
  dc->FillSolidRect(&rect, m_bkColor);

  // The ramp spans the whole bar, so a colour stays where it is as the bar fills; runs of
  // one colour go in one fill.
  const int length = rect.Width();
  const int filled = FilledWidth(length);
  int runStart = 0;
  COLORREF runColor = 0;
  // Runs one step past the last filled column; that extra step only flushes the final run. With
  // nothing filled it draws nothing.
  for (int x = 0; x <= filled; ++x) {
    const COLORREF color =
        x < filled ? m_gradient.ColorAt(length > 1 ? static_cast<double>(x) / (length - 1) : 0.0) : 0;
    if (x == filled || (x > runStart && color != runColor)) {
      if (x > runStart) dc->FillSolidRect(rect.left + runStart, rect.top, x - runStart, rect.Height(), runColor);
      runStart = x;
    }
    runColor = color;
  }

  const CXStringT text = GetText();
  if (!text.empty()) {
    if (m_font != nullptr) dc->SelectObject(m_font);
    dc->SetBkMode(TRANSPARENT);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    const CRect parts[2] = {CRect(rect.left, rect.top, rect.left + filled, rect.bottom),
                            CRect(rect.left + filled, rect.top, rect.right, rect.bottom)};
    const COLORREF colors[2] = {m_textOnBar, m_textOnBk};
    // The text is laid out in the full rectangle both times and only the clip differs, so a letter
    // crossing the fill edge changes colour in the middle. The inner restore removes the first
    // clip, which would otherwise leave nothing of the second part.
    for (int i = 0; i < 2; ++i) {
      if (parts[i].IsRectEmpty()) continue;
      const int inner = dc->SaveDC();
      dc->IntersectClipRect(&parts[i]);
      dc->SetTextColor(colors[i]);
      CRect area = rect;
      dc->DrawText(text, &area, format);
      dc->RestoreDC(inner);
    }
  }
  dc->RestoreDC(saved);
}

// ---------------------------------------------------------------- CProgressCtrlX

CProgressCtrlX::CProgressCtrlX() = default;
CProgressCtrlX::~CProgressCtrlX() = default;

// Const because the getters need it too; m_progress is mutable for that reason. A range or
// position set directly on the drawing part is overwritten here.
void CProgressCtrlX::SyncProgress() const {
  int lower = 0;
  int upper = 0;
  GetRange(lower, upper);
  m_progress.SetRange(lower, upper);
  m_progress.SetPos(GetPos());
}

const CProgress& CProgressCtrlX::GetProgress() const {
  SyncProgress();
  return m_progress;
}

CXStringT CProgressCtrlX::GetTooltipText() const { return GetProgress().FormatText(m_tooltipFormat, m_tooltipBits); }

void CProgressCtrlX::SetTooltipFormat(const char16_t* format, DWORD bits) {
  m_tooltipFormat = format != nullptr ? format : u"";
  m_tooltipBits = bits;
  // Before the window exists only the format and bits are kept; the tooltip is made by a call that
  // comes once there is a window.
  if (!::IsWindow(m_hWnd)) return;
  if (!::IsWindow(m_tooltip.m_hWnd)) {
    if (!m_tooltip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX)) return;
    m_tooltip.AddTool(this, GetTooltipText().c_str(), nullptr, 0, TTF_SUBCLASS);
  } else {
    m_tooltip.UpdateTipText(GetTooltipText().c_str(), this);
  }
  m_tooltip.SendMessage(TTM_ACTIVATE, TRUE);
}

void CProgressCtrlX::Draw(CDC* dc, const CRect& rect, BOOL /*buffered*/) {
  SyncProgress();
  // Fetched at each paint, so a font changed on the control is used from the next paint on.
  m_progress.SetFont(GetFont());
  m_progress.Draw(dc, rect);
}

LRESULT CProgressCtrlX::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base class must run first: the tooltip text is built from the position it has just stored.
  const LRESULT result = CProgressCtrl::WindowProc(message, wParam, lParam);
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32:
    case PBM_SETPOS:
    case PBM_DELTAPOS:
    case PBM_STEPIT:
      if (::IsWindow(m_tooltip.m_hWnd)) m_tooltip.UpdateTipText(GetTooltipText().c_str(), this);
      break;
    default: break;
  }
  return result;
}

void CProgressCtrlX::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // Declared after dc, so it is destroyed while the paint DC it was built on still exists.
  CStockBufferDC buffer(dc.GetSafeHdc(), client);
  Draw(&buffer, client, TRUE);
}

// Reports the background as done: Draw fills the whole client area itself, and erasing first would
// flicker.
BOOL CProgressCtrlX::OnEraseBkgnd(CDC* /*dc*/) { return TRUE; }
