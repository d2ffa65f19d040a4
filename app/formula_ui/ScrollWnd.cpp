/*
 * Lays a formula's parameter text out as rows of words and number fields in a scrollable child
 * window, and moves the numbers between the fields and the formula's variables. BuildForm creates
 * the window if needed, and LayoutForm splits the text into m_lines and makes a control for each
 * item. The value methods walk those lines through ForEachInputField, which pairs fields with
 * variables by name; storing and collecting validate everything first, so a bad entry changes
 * nothing. Wheel, dragging and scroll messages end in ScrollBy, which keeps positions, scroll info
 * and fields in step.
 */
#include "app/formula_ui/ScrollWnd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/formula_ui/FormulaTokens.h"
#include "platform/core/MessageBox.h"
#include "store/profile/VersionControler.h"

namespace {

constexpr UINT kFormId = 1;
constexpr int kFormLeft = 15;
constexpr int kFormTop = 20;

char16_t UpperAscii(char16_t ch) { return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - u'a' + u'A') : ch; }

// The leading number of a text as the C library reads it; 0 without one.
double LeadingNumber(const CXStringT& text) {
  // Characters outside ASCII become 0x7F, which is in no number, so reading stops there: "12天"
  // gives 12 and "天12" gives 0.
  std::string ascii;
  for (char16_t c : text) ascii.push_back(c < 0x80 ? static_cast<char>(c) : '\x7F');
  return std::strtod(ascii.c_str(), nullptr);
}

// A parameter bound as the spin control's integer range takes it: clamped into an int
// first (a bound beyond it converted as it stands is undefined), and 0 for no number.
int SpinBound(double bound) {
  if (std::isnan(bound)) return 0;
  // The cast drops the fraction: 2.7 becomes 2, and 1e12 ends at INT_MAX.
  return static_cast<int>(std::clamp(bound, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

CScrollWnd::CScrollWnd() {
  m_hHoverCursor = ::LoadCursor(nullptr, IDC_HAND);
  m_hDragCursor = ::LoadCursor(nullptr, IDC_SIZEALL);
}

CScrollWnd::~CScrollWnd() {
  // The form's hold on its fields is given up while their parent window still exists.
  m_lines.clear();
  if (GetSafeHwnd() != 0) DestroyWindow();
}

CXStringT CScrollWnd::FormatValue(double value) {
  // The fraction is looked for on the size of the value, so that -1.5 shows as it is.
  const double size = std::fabs(value);
  CXStringT text;
  // 5 shows as "5", 1.5 as "1.50".
  text.Format(size - std::trunc(size) > 0 ? u"%.2lf" : u"%.0lf", value);
  return text;
}

// Markers become parameter fields, other items plain words. The windows stay null until LayoutForm
// creates them.
std::vector<CScrollWnd::FormLine> CScrollWnd::ParseParameterText(const CXStringT& text) {
  std::vector<FormLine> lines;
  for (const std::vector<tag_PARAM_TEXT_ITEM>& row : SplitParameterText(text)) {
    FormLine& line = lines.emplace_back();
    for (const tag_PARAM_TEXT_ITEM& item : row) {
      line.push_back({item.text, item.marker ? tag_PARAM_FORM_ITEM_STRUCT::kParameter : tag_PARAM_FORM_ITEM_STRUCT::kText,
                      nullptr});
    }
  }
  return lines;
}

tag_MACHINE_VAR_STRUCT* CScrollWnd::FindFormulaVariable(MACHINE_TYPE* machine, const CXStringT& name) {
  if (machine == nullptr) return nullptr;
  CXStringT key = name;
  key.Trim();
  // The lookup uses upper-case keys. Only a to z are folded; other characters are compared as they
  // are.
  for (char16_t& ch : key) ch = UpperAscii(ch);
  const auto found = machine->Variables.find(key);
  // A variable that is not an input counts as not found. The pointer leads into the formula's own
  // table, so writing through it changes the formula.
  return found != machine->Variables.end() && found->second.IsInput ? &found->second : nullptr;
}

void CScrollWnd::BuildForm(CWnd* parent, const CXStringT& text, MACHINE_TYPE* machine) {
  // The window is created once at its smallest size and reused for later formulas.
  if (GetSafeHwnd() == 0) {
    if (!CreateEx(0, StockWndClass(), u"", WS_CHILD, CRect(kFormLeft, kFormTop, kFormLeft + kMinWidth,
                                                          kFormTop + kMinHeight), parent, kFormId)) {
      return;
    }
  }
  LayoutForm(text, machine);
  // The window follows its content between the smallest and largest size; what exceeds the largest
  // is reached by scrolling.
  m_nClientWidth = m_nContentWidth > kMinWidth ? std::min(m_nContentWidth, kMaxWidth) : kMinWidth;
  m_nClientHeight = m_nContentHeight > kMinHeight ? std::min(m_nContentHeight, kMaxHeight) : kMinHeight;
  SetWindowPos(nullptr, 0, 0, m_nClientWidth, m_nClientHeight, SWP_NOMOVE | SWP_NOZORDER);
  // LayoutForm has set the ranges with the previous window size, so they are set again for the new
  // one.
  UpdateScrollRanges();
  ShowWindow(SW_SHOW);
}

void CScrollWnd::LayoutForm(const CXStringT& text, MACHINE_TYPE* machine) {
  m_nContentWidth = 0;
  m_nContentHeight = 0;
  // Back to the origin first, because the new fields are placed at unscrolled coordinates.
  if (m_nVScrollPos != 0 || m_nHScrollPos != 0) ScrollBy(-m_nHScrollPos, -m_nVScrollPos);
  m_lines = ParseParameterText(text);
  for (size_t row = 0; row < m_lines.size(); ++row) {
    const int y = kRowHeight * static_cast<int>(row);
    int x = 0;
    // Ids start at 0 again in each row: they give the place within a row, not the row.
    UINT id = 0;
    for (tag_PARAM_FORM_ITEM_STRUCT& item : m_lines[row]) {
      item.wnd = std::make_shared<CSpecialEdit>();
      CSpecialEdit& field = *item.wnd;
      CRect client;
      if (item.kind == tag_PARAM_FORM_ITEM_STRUCT::kParameter) {
        field.CreateWithSpin(x + 2, y, this, id);
        field.ModifyStyle(0, WS_TABSTOP);
        if (const tag_MACHINE_VAR_STRUCT* var = FindFormulaVariable(machine, item.text)) {
          field.SetWindowText(FormatValue(var->InitNumber).c_str());
          // The spin control takes whole numbers only; the exact bounds are checked in
          // ValidateValues.
          field.m_spin.SetRange32(SpinBound(var->InputMin), SpinBound(var->InputMax));
        } else {
          // A marker without an input variable of its name cannot be typed into, and the value
          // methods skip it.
          field.EnableWindow(FALSE);
        }
        field.GetClientRect(&client);
        CRect spin;
        field.m_spin.GetWindowRect(&spin);
        // With an edit 40 pixels wide and a spin control of 16, the next item starts 2 + 40 + 16 +
        // 2 = 60 pixels further right.
        x += 2 + client.Width() + spin.Width() + 2;
      } else {
        field.m_bInput = false;
        field.Create(WS_CHILD | WS_VISIBLE, CRect(x, y, x + CSpecialEdit::kWidth, y + CSpecialEdit::kHeight), this, id);
        field.EnableWindow(FALSE);
        field.SetWindowText(item.text.c_str());
        // The field itself measures its text, so it is created at the standard width and then
        // fitted.
        field.SetWindowPos(nullptr, 0, 0, field.GetTextWidth(item.text), CSpecialEdit::kHeight,
                           SWP_NOMOVE | SWP_NOZORDER);
        field.GetClientRect(&client);
        x += client.Width();
      }
      ++id;
    }
    m_nContentWidth = std::max(m_nContentWidth, x);
  }
  m_nContentHeight = kRowHeight * static_cast<int>(m_lines.size());
  UpdateScrollRanges();
}

void CScrollWnd::ClearForm() {
  m_lines.clear();
  if (GetSafeHwnd() != 0) Invalidate();
}

void CScrollWnd::UpdateScrollRanges() {
  m_nVScrollPos = 0;
  m_nHScrollPos = 0;
  if (GetSafeHwnd() == 0) return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMax = m_nContentHeight;
  info.nPage = static_cast<UINT>(std::max(0, m_nClientHeight));
  SetScrollInfo(SB_VERT, &info, FALSE);
  info.nMax = m_nContentWidth;
  info.nPage = static_cast<UINT>(std::max(0, m_nClientWidth));
  SetScrollInfo(SB_HORZ, &info, FALSE);
  // The bars stay hidden although their ranges are kept; the user scrolls with the wheel or by
  // dragging.
  ShowScrollBar(SB_BOTH, FALSE);
}

void CScrollWnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  m_nClientWidth = cx;
  m_nClientHeight = cy;
}

void CScrollWnd::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  FillFormBack(*dc, client);
}

bool CScrollWnd::IsLargerThanWindow() const {
  return m_nContentHeight > m_nClientHeight || m_nContentWidth > m_nClientWidth;
}

// Moves the view by a step and checks no limits, so a caller has to pass one that stays inside the
// range. The positions change even without a window.
void CScrollWnd::ScrollBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  m_nHScrollPos += dx;
  m_nVScrollPos += dy;
  if (GetSafeHwnd() == 0) return;
  if (dy != 0) SetScrollPos(SB_VERT, m_nVScrollPos, FALSE);
  if (dx != 0) SetScrollPos(SB_HORZ, m_nHScrollPos, FALSE);
  // The fields move against the view: scrolling down by 10 shifts them up by 10.
  ScrollWindow(-dx, -dy);
}

// Turns a scroll code into a signed step. With a range of 300 a line is 15 and a page 30; at
// position 290 a line down gives only the 10 that are left. When the content fits, the range is
// zero or negative and the line and page codes give 0.
int CScrollWnd::ScrollMove(UINT code, UINT thumb, int position, int range) {
  const int line = std::max(5, range / 20);
  const int page = std::max(5, range / 10);
  switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
      if (position <= 0) return 0;
      return -std::min(code == SB_LINEUP ? line : page, position);
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      if (position >= range) return 0;
      return std::min(code == SB_LINEDOWN ? line : page, range - position);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return static_cast<int>(thumb) - position;
    default: return 0;
  }
}

void CScrollWnd::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  // Only the window's own bars count, not a scroll bar control. Codes above SB_THUMBTRACK, such as
  // SB_TOP and SB_ENDSCROLL, are ignored.
  if (bar != nullptr || code > SB_THUMBTRACK) return;
  ScrollBy(0, ScrollMove(code, pos, m_nVScrollPos, m_nContentHeight - m_nClientHeight));
}

void CScrollWnd::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  if (bar != nullptr || code > SB_THUMBTRACK) return;
  ScrollBy(ScrollMove(code, pos, m_nHScrollPos, m_nContentWidth - m_nClientWidth), 0);
}

BOOL CScrollWnd::OnMouseWheel(UINT flags, short delta, CPoint point) {
  const int range = m_nContentHeight - m_nClientHeight;
  const int step = std::max(5, range / 20);
  // A negative delta means the wheel was turned towards the user and scrolls down. When the
  // content fits, the position is 0 and the range not positive, so neither branch moves.
  if (delta < 0) {
    if (m_nVScrollPos < range) ScrollBy(0, std::min(step, range - m_nVScrollPos));
  } else if (m_nVScrollPos > 0) {
    ScrollBy(0, -std::min(step, m_nVScrollPos));
  }
  return CStockWndBase::OnMouseWheel(flags, delta, point);
}

BOOL CScrollWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (hitTest == HTCLIENT && IsLargerThanWindow()) {
    ::SetCursor(m_bDragging ? m_hDragCursor : m_hHoverCursor);
    return TRUE;
  }
  return CStockWndBase::OnSetCursor(wnd, hitTest, message);
}

void CScrollWnd::OnLButtonDown(UINT flags, CPoint point) {
  if (IsLargerThanWindow()) {
    m_bDragging = true;
    // The capture keeps the mouse moves coming when the pointer leaves the window.
    SetCapture();
    ::SetCursor(m_hDragCursor);
    m_ptLast = point;
  }
  CStockWndBase::OnLButtonDown(flags, point);
}

void CScrollWnd::OnMouseMove(UINT flags, CPoint point) {
  if (m_bDragging) {
    int dx = 0;
    int dy = 0;
    if (m_nContentHeight > m_nClientHeight) {
      // The new position is limited first and the step taken from it: at position 10, dragging 30
      // pixels down gives 0, so dy is -10. The test above also ensures that the upper limit is not
      // below 0, which std::clamp requires.
      dy = std::clamp(m_nVScrollPos + (m_ptLast.y - point.y), 0, m_nContentHeight - m_nClientHeight) - m_nVScrollPos;
    }
    if (m_nContentWidth > m_nClientWidth) {
      dx = std::clamp(m_nHScrollPos + (m_ptLast.x - point.x), 0, m_nContentWidth - m_nClientWidth) - m_nHScrollPos;
    }
    ScrollBy(dx, dy);
    // Moves on even when the limit swallowed the step, so dragging back scrolls at once.
    m_ptLast = point;
  }
  CStockWndBase::OnMouseMove(flags, point);
}

void CScrollWnd::EndDragging() {
  if (!m_bDragging) return;
  // Cleared before the capture goes, so a nested or second call returns at once.
  m_bDragging = false;
  if (CWnd::GetCapture() == this) ::ReleaseCapture();
  ::SetCursor(m_hHoverCursor);
}

void CScrollWnd::OnLButtonUp(UINT flags, CPoint point) {
  if (IsLargerThanWindow()) EndDragging();
  CStockWndBase::OnLButtonUp(flags, point);
}

void CScrollWnd::OnKillFocus(CWnd* newWnd) {
  // Without the focus the button's release may never arrive here, so the drag ends now.
  EndDragging();
  CStockWndBase::OnKillFocus(newWnd);
}

// Calls `visit` for each field whose name belongs to an input variable, with its text read as a
// number (0 if there is none). The first false stops the walk and is returned. With a null machine
// no field matches, and the result is true.
template <class Visit>
bool CScrollWnd::ForEachInputField(MACHINE_TYPE* machine, Visit&& visit) {
  for (FormLine& line : m_lines) {
    for (tag_PARAM_FORM_ITEM_STRUCT& item : line) {
      if (item.kind != tag_PARAM_FORM_ITEM_STRUCT::kParameter || !item.wnd) continue;
      tag_MACHINE_VAR_STRUCT* var = FindFormulaVariable(machine, item.text);
      if (var == nullptr) continue;
      CXStringT text;
      item.wnd->GetWindowText(text);
      if (!visit(item, *var, LeadingNumber(text))) return false;
    }
  }
  return true;
}

bool CScrollWnd::ValidateValues(MACHINE_TYPE* machine) {
  return ForEachInputField(machine, [this](tag_PARAM_FORM_ITEM_STRUCT& item, const tag_MACHINE_VAR_STRUCT& var,
                                           double value) {
    // "nan" and "inf" read as numbers too; neither is a value a formula can run with.
    if (std::isfinite(value) && value >= var.InputMin && value <= var.InputMax) return true;
    CXStringT message;
    message.Format(u"错误：输入变量<%s>的当前值只能在%.0lf与%.0lf之间,该变量无法被保存!", item.text.c_str(),
                   var.InputMin, var.InputMax);
    ::MessageBox(GetSafeHwnd(), message.c_str(), CVersionControler::GetAppName().c_str(), MB_OK);
    // The whole entry is selected, so typing replaces it.
    if (item.wnd->GetSafeHwnd() != 0) {
      item.wnd->SetFocus();
      item.wnd->SetSel(0, -1);
    }
    return false;
  });
}

bool CScrollWnd::StoreValues(MACHINE_TYPE* machine) {
  if (!ValidateValues(machine)) return false;
  ForEachInputField(machine, [](tag_PARAM_FORM_ITEM_STRUCT&, tag_MACHINE_VAR_STRUCT& var, double value) {
    var.InitNumber = value;
    return true;
  });
  // The values changed in place: results computed with the old ones are stale.
  if (machine != nullptr) machine->Stamp.Renew();
  return true;
}

bool CScrollWnd::CollectValues(MACHINE_TYPE* machine, std::vector<tag_FORMULA_PARAM_STRUCT>& values) {
  if (!ValidateValues(machine)) return false;
  values.clear();
  ForEachInputField(machine, [&values](tag_PARAM_FORM_ITEM_STRUCT& item, tag_MACHINE_VAR_STRUCT& var, double value) {
    // A negative number has no place in the list and would become a huge index.
    if (var.InputNumber < 0) return true;
    const size_t index = static_cast<size_t>(var.InputNumber);
    // The place comes from InputNumber, not from the order in the text. Numbers 0 and 2 give three
    // entries, the middle one left as constructed.
    if (values.size() < index + 1) values.resize(index + 1);
    values[index] = tag_FORMULA_PARAM_STRUCT{item.text, var.InputNumber, value};
    return true;
  });
  return true;
}

// Changes only what the fields show; the variables keep their values until StoreValues.
void CScrollWnd::RestoreDefaults(MACHINE_TYPE* machine) {
  ForEachInputField(machine, [](tag_PARAM_FORM_ITEM_STRUCT& item, tag_MACHINE_VAR_STRUCT& var, double) {
    item.wnd->SetWindowText(FormatValue(var.InputDefault).c_str());
    return true;
  });
}
