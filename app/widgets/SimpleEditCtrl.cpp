// The editor window: creation, layout, measuring, painting, caret and scrolling. The
// editing side (commands, keys, mouse, clipboard, text interface) is in
// SimpleEditCommands.cpp.
#include "app/widgets/SimpleEditCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/widgets/XTPScrollBar.h"
#include "platform/qt/gdi/GdiPlus.h"

// Draws a multi-line text window whose geometry comes from one pass, Layout, which derives the
// rectangles, line height and space width that painting, hit testing and scrolling then read.
// Vertical scrolling lives in nTopLine, a line index, while sideways scrolling lives in the
// standard horizontal bar as pixels. After a change of caret or size, EnsureCaretVisible takes the
// old caret away, lays out, sets the bar ranges, picks the scroll positions and only then places
// the caret, because each step uses the results of the one before. Painting draws just the lines
// that meet the clip box. The caret is a rectangle shared by the instances and inverted at the end
// of a paint.
IMPLEMENT_DYNAMIC(CSimpleEditCtrl, CStockWndBase)

namespace {

// Lines a wheel notch scrolls: the system's usual setting. One-screen-at-a-time wheel
// settings do not reach this platform.
constexpr int kWheelScrollLines = 3;

// COLORREF keeps red in the low byte and ARGB keeps blue there, so the channels are swapped:
// RGB(0x12, 0x34, 0x56) is stored as 0x00563412 and becomes 0xFF123456.
Gdiplus::ARGB OpaqueArgb(COLORREF cr) {
  return 0xFF000000u | (static_cast<Gdiplus::ARGB>(GetRValue(cr)) << 16) |
         (static_cast<Gdiplus::ARGB>(GetGValue(cr)) << 8) | GetBValue(cr);
}

// Zero and negative numbers count as one digit; 120 gives 3.
int DecimalDigits(int n) {
  int digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// One caret serves every instance, as only one window shows it at a time. An hOwner of 0 means
// there is no caret, so a comparison with m_hWnd alone also matches a control that has no window
// yet.
CSimpleEditCtrl::CaretState g_caret;

// Moves a standard bar's position. The bar keeps its place even while its range allows no
// scrolling, as the ranges were set; a plain position change must not take it away.
void SetBarPos(CWnd& wnd, int bar, int pos) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS | SIF_DISABLENOSCROLL;
  info.nPos = pos;
  wnd.SetScrollInfo(bar, &info, TRUE);
}

}  // namespace

CSimpleEditCtrl::CSimpleEditCtrl()
    // The border width of the system metrics: one pixel.
    : fontText(u"Courier New", 18, 10, false), nCaretWidth(1) {
  m_bNoScrollBars = false;
  textData.pOwner = this;
  // The callback captures this, so the text data must not outlive the control or be handed to
  // another one while the callback is set.
  textData.fnMeasureLine = [this](const CXStringT& line) { return static_cast<int>(GetTextExtent(line).cx); };
}

CSimpleEditCtrl::~CSimpleEditCtrl() {
  // The caret is cleared without invalidating anything, since the window is about to go. The test
  // for 0 keeps a control that was never created from matching an empty caret state.
  if (g_caret.hOwner != 0 && g_caret.hOwner == m_hWnd) g_caret = CaretState{};
  // The window goes while the members it draws with still live.
  if (m_hWnd != 0) DestroyWindow();
}

const CSimpleEditCtrl::CaretState& CSimpleEditCtrl::GetCaretState() { return g_caret; }

BOOL CSimpleEditCtrl::Create(const RECT& rect, CWnd* pParent, UINT nID) {
  // With bars of its own the window keeps the standard bars out of its frame altogether,
  // so that setting their ranges never takes room from the client area.
  m_bNoScrollBars = bOwnScrollBars;
  // The window is created without WS_VISIBLE and shown at the end, so the style changes below
  // happen while it is hidden.
  if (!CreateEx(0, StockWndClass(), u"", WS_CHILD, rect, pParent, nID)) return FALSE;
  if (!bOwnScrollBars) {
    ModifyStyle(0, WS_VSCROLL | WS_HSCROLL);
    ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    // A changed frame style takes effect only once the frame is recalculated, which
    // SWP_FRAMECHANGED asks for; the other flags leave size, place and order alone.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // Both bars start disabled: their ranges allow no scrolling yet (SIF_DISABLENOSCROLL).
  }
  ShowWindow(SW_SHOW);
  return TRUE;
}

// ---- derived values ----

int CSimpleEditCtrl::GetVisibleLines() const {
  if (nLineHeight <= 0) return 0;
  return std::max(0, rcText.Height() / nLineHeight);
}

// The line after the last one drawn. With nTopLine 5, 10 visible lines and 12 lines of text, this
// is 5 + min(10, 7) = 12. A row that fits only partly at the bottom is not counted.
int CSimpleEditCtrl::GetDrawEndLine() const {
  return nTopLine + std::max(0, std::min(GetVisibleLines(), GetLineCount() - nTopLine));
}

// The standard bar's position is the record of sideways scrolling even when the control shows bars
// of its own, which merely mirror it. Code that scrolls sideways must therefore set the standard
// bar too, or text, caret and hit testing stay where they were.
int CSimpleEditCtrl::GetHScrollPos() const { return m_hWnd != 0 ? GetScrollPos(SB_HORZ) : 0; }

// ---- measuring and positions ----

CSize CSimpleEditCtrl::GetTextExtent(const CXStringT& text, int nEnd, int nStart) {
  // A negative or too large nEnd means the end of the text, and nStart is then forced into 0 to
  // nEnd, so the loops below stay within the string.
  const int length = static_cast<int>(text.size());
  if (nEnd < 0 || nEnd > length) nEnd = length;
  nStart = std::clamp(nStart, 0, nEnd);

  // Without a window a memory DC does the measuring, so widths are available before Create as
  // well.
  std::unique_ptr<CGdiTextClientDC> clientDC;
  CDC memDC;
  CDC* dc = nullptr;
  CFont* oldFont = nullptr;
  if (m_hWnd != 0) {
    clientDC = std::make_unique<CGdiTextClientDC>(this);
    clientDC->SelectObject(&fontText);
    dc = clientDC.get();
  } else {
    memDC.CreateCompatibleDC(nullptr);
    oldFont = memDC.SelectObject(&fontText);
    dc = &memDC;
  }

  CSize size(0, 0);
  int segment = nStart;
  auto measure = [&](int from, int to) {
    const CSize run = dc->GetTextExtent(text.data() + from, to - from);
    size.cy = run.cy;
    return static_cast<int>(run.cx);
  };
  for (int i = nStart; i < nEnd; ++i) {
    const char16_t ch = text[static_cast<size_t>(i)];
    if (ch == u'\t') {
      // Tab stops are four characters apart and counted from the last tab or from nStart, not in
      // pixels: after "ab" k is 2 and the tab adds two spaces, after "abcd" k % 4 is 0 and it adds
      // four. GetTabWidth must keep the same rule, or drawn text and measured columns drift apart.
      const int k = i - segment;
      size.cx += measure(segment, i) + (4 - k % 4) * nSpaceWidth;
      segment = i + 1;
    } else if (ch == u'\r') {
      // The carriage return gets 10 pixels beyond whatever the font measures for it, as it also
      // stays in the current run. This gives a selected line break a visible width.
      size.cx += 10;
    }
  }
  size.cx += measure(segment, nEnd);
  if (oldFont != nullptr) memDC.SelectObject(oldFont);
  return size;
}

// Width of the tab that stands at nCol. The search starts one character before it so that the tab
// does not find itself: with an earlier tab at 2 and nCol 5, k is 2 and the result is two spaces.
int CSimpleEditCtrl::GetTabWidth(const CXStringT& text, int nCol) const {
  if (nCol <= 0) return 4 * nSpaceWidth;
  const size_t tab = text.rfind(u'\t', static_cast<size_t>(nCol - 1));
  const int k = tab == CXStringT::npos ? nCol : nCol - static_cast<int>(tab) - 1;
  return (4 - k % 4) * nSpaceWidth;
}

// Only a trailing carriage return is left out, so an unterminated last line has the same length
// either way.
int CSimpleEditCtrl::GetLineLength(int nLine, bool bWithCR) const {
  const CXStringT& line = GetLine(nLine);
  const int length = static_cast<int>(line.size());
  if (!bWithCR && length > 0 && line.back() == u'\r') return length - 1;
  return length;
}

int CSimpleEditCtrl::ColumnToX(int nLine, int nCol) {
  // The result is in client coordinates and falls left of rcText.left once the column is scrolled
  // out of view.
  return rcText.left + static_cast<int>(GetTextExtent(GetLine(nLine), nCol).cx) - GetHScrollPos();
}

int CSimpleEditCtrl::LineFromY(int y) const {
  if (nLineHeight <= 0) return 0;
  // Division truncates toward zero, so a y less than one line height above the text still gives
  // nTopLine. Below the text the last line is returned.
  return std::min(nTopLine + (y - rcText.top) / nLineHeight, GetLineCount() - 1);
}

int CSimpleEditCtrl::HitTestColumn(int nLine, int x) {
  const CXStringT& line = GetLine(nLine);
  const int lengthCR = static_cast<int>(line.size());
  if (lengthCR == 0) return 0;
  // Positions left of the line's start count as its start, and the scroll position turns the
  // client x into a distance from there.
  const int target = std::max(0, x - rcText.left + GetHScrollPos());
  auto width = [&](int k) { return static_cast<int>(GetTextExtent(line, k).cx); };

  // The first column k whose right edge w(k + 1) lies beyond the target (widths grow with
  // k), found by halving, then the nearer edge of that character.
  int lo = 0;
  int hi = lengthCR;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (width(mid + 1) > target) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  // Stays at the line's end when the target lies beyond the last character. Otherwise, with
  // characters 10 pixels wide, a target of 14 falls in character 1, whose right edge is 20: 20 -
  // 14 is more than half the width, so the column is 1. A target of 15 gives 2.
  int result = lengthCR;
  for (int k = lo; k < lengthCR; ++k) {
    const int right = width(k + 1);
    if (right <= target) continue;
    const int half = static_cast<int>(GetTextExtent(line.substr(static_cast<size_t>(k), 1)).cx) / 2;
    result = right - target <= half ? k + 1 : k;
    break;
  }
  // The column never goes past the carriage return, so a click on the line break lands before it.
  return std::clamp(result, 0, GetLineLength(nLine, false));
}

// ---- painting ----

void CSimpleEditCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect area = rcPaint;
  if (!bOwnScrollBars) GetClientRect(&area);
  // Only what was invalidated is drawn: a moved caret redraws its line, not the page.
  if (!area.IntersectRect(area, dc.m_ps.rcPaint)) return;
  // The buffer is declared after the paint DC and so is destroyed first, while the DC it was made
  // for still exists.
  CXTPBufferDC buffer(dc.GetSafeHdc(), area);
  OnDraw(&buffer);
}

// The rows of lines [nTopLine, end) that meet the DC's clip box: [first, last).
std::pair<int, int> CSimpleEditCtrl::LinesInClip(CDC* pDC, int end) const {
  CRect clip;
  if (nLineHeight <= 0 || pDC->GetClipBox(&clip) == ERROR) return {nTopLine, end};
  if (clip.IsRectEmpty()) return {nTopLine, nTopLine};
  // The first row rounds down and the last rounds up, so rows cut by the clip box are drawn whole.
  // With a line height of 20 and a clip from 30 to 50 below the text top, first is row 1 and last
  // is (50 + 19) / 20 = 3, which draws rows 1 and 2.
  const int first = nTopLine + std::max(0, (clip.top - rcText.top) / nLineHeight);
  const int last = nTopLine + std::max(0, (clip.bottom - rcText.top + nLineHeight - 1) / nLineHeight);
  return {std::min(first, end), std::min(last, end)};
}

// The order of drawing matters: the current line's band goes under the text and the selection is
// blended over it. The line numbers come later because their background covers text scrolled to
// the left, and the caret is last because it inverts the finished pixels.
void CSimpleEditCtrl::OnDraw(CDC* pDC) {
  pDC->FillSolidRect(&rcPaint, crTextBack);
  const COLORREF oldText = pDC->SetTextColor(crText);
  CFont* oldFont = pDC->SelectObject(&fontText);
  pDC->SetBkMode(TRANSPARENT);

  const auto [begin, end] = LinesInClip(pDC, GetDrawEndLine());
  const int bandWidth = bOwnScrollBars ? rcText.Width() : rcClient.Width();
  for (int line = begin; line < end; ++line) {
    if (bHighlightCurrentLine && line == nCaretLine && !HasSelection()) {
      pDC->FillSolidRect(rcText.left, rcText.top + (line - nTopLine) * nLineHeight, bandWidth, nLineHeight,
                         crCurrentLineBack);
    }
    OnDrawLine(pDC, line);
  }
  DrawSelection(pDC);

  if (oldFont != nullptr) pDC->SelectObject(oldFont);
  pDC->SetTextColor(oldText);
  if (bShowLineNumbers) DrawLineNumbers(pDC);

  // The caret: a solid block inverted over what lies under it.
  if (g_caret.hOwner != 0 && g_caret.hOwner == m_hWnd) pDC->InvertRect(&g_caret.rect);
}

void CSimpleEditCtrl::OnDrawLine(CDC* pDC, int nLine) {
  const CXStringT& line = GetLine(nLine);
  const int n = GetLineLength(nLine, false);
  int x = rcText.left - GetHScrollPos();
  const int y = rcText.top + (nLine - nTopLine) * nLineHeight;
  int segment = 0;
  // Draws the pending run and moves x past it. An empty run, as between two tabs, draws nothing.
  auto drawRun = [&](int to) {
    if (to > segment) {
      pDC->TextOut(x, y, line.data() + segment, to - segment);
      x += pDC->GetTextExtent(line.data() + segment, to - segment).cx;
    }
  };
  for (int p = 0; p < n; ++p) {
    if (line[static_cast<size_t>(p)] != u'\t') continue;
    drawRun(p);
    x += GetTabWidth(line, p);
    segment = p + 1;
  }
  drawRun(n);
  // The visible length n is shorter than the stored line exactly when a carriage return ends it,
  // which selects the form of the mark.
  DrawLineEndMark(pDC, POINT{x + 1, y + nLineHeight / 2 + 2}, crLineEndMark, n < static_cast<int>(line.size()));
}

void CSimpleEditCtrl::DrawLineEndMark(CDC* pDC, POINT pt, COLORREF cr, bool bHasLineBreak) {
  if (!bShowLineEndMarks) return;
  using Gdiplus::REAL;
  const REAL x = static_cast<REAL>(pt.x);
  const REAL y = static_cast<REAL>(pt.y);
  const Gdiplus::ARGB color = OpaqueArgb(cr);

  GraphicsPath tip;
  // A small arrow head with its tip at x, pointing left. The stroke below starts at its back edge:
  // with a line break it runs right and then up like a return sign, otherwise it is a straight
  // tail.
  const PointF triangle[3] = {PointF(x, y), PointF(x + 3, y - 3), PointF(x + 3, y + 3)};
  tip.AddPolygon(triangle, 3);
  FillPathSolid(pDC, tip, color, false);

  GraphicsPath stroke;
  if (bHasLineBreak) {
    const PointF sign[4] = {PointF(x + 3, y), PointF(x + 5, y), PointF(x + 6, y - 1), PointF(x + 6, y - 4)};
    stroke.AddLines(sign, 4);
  } else {
    stroke.AddLine(x + 3, y, x + 7, y);
  }
  DrawPathOutline(pDC, stroke, color, false, 1.0f);
}

void CSimpleEditCtrl::GetSelection(int& firstLine, int& startCol, int& lastLine, int& endCol) const {
  if (nAnchorLine < nCaretLine) {
    firstLine = nAnchorLine;
    startCol = nAnchorColumn;
    lastLine = nCaretLine;
    endCol = nCaretColumn;
  } else if (nAnchorLine > nCaretLine) {
    firstLine = nCaretLine;
    startCol = nCaretColumn;
    lastLine = nAnchorLine;
    endCol = nAnchorColumn;
  } else {
    firstLine = lastLine = nCaretLine;
    startCol = std::min(nAnchorColumn, nCaretColumn);
    endCol = std::max(nAnchorColumn, nCaretColumn);
  }
}

void CSimpleEditCtrl::DrawSelection(CDC* pDC) {
  if (!HasSelection()) return;
  int selFirst = 0, selStart = 0, selLast = 0, selEnd = 0;
  GetSelection(selFirst, selStart, selLast, selEnd);
  const int drawEnd = GetDrawEndLine();
  const int first = std::max(selFirst, nTopLine);
  // When the selection runs on below the view, last equals drawEnd, one past the drawn lines. It
  // is still a valid line index, because selLast is at least as large.
  const int last = std::min(selLast, drawEnd);
  if (last < nTopLine || first > drawEnd) return;
  const int firstTop = rcText.top + (first - nTopLine) * nLineHeight;
  if (firstTop < rcText.top || firstTop > rcText.bottom) return;

  // The colour's own alpha is replaced by 0x80, about half, so the text already drawn stays
  // readable through the highlight.
  const Gdiplus::ARGB color = 0x80000000u | (OpaqueArgb(crSelection) & 0x00FFFFFFu);
  // Lines before the last one include their carriage return, which lets the highlight show that
  // the break is selected and makes an empty line visible in it.
  auto endColumn = [&](int line) { return line < selLast ? GetLineLength(line, true) : selEnd; };
  auto piece = [&](int line, int fromCol, int toCol) {
    const int left = ColumnToX(line, fromCol);
    const int right = ColumnToX(line, toCol);
    const int top = rcText.top + (line - nTopLine) * nLineHeight;
    FillSolidRectangle(pDC, color, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
                       static_cast<float>(nLineHeight));
  };
  // If the selection began above the view, its start column belongs to another line, so the first
  // piece starts at column 0.
  piece(first, first == selFirst ? selStart : 0, endColumn(first));
  // A selection that starts above the view and ends on its first line has only that piece.
  if (nAnchorLine != nCaretLine && last != first) {
    piece(last, 0, endColumn(last));
    for (int line = first + 1; line < last; ++line) piece(line, 0, endColumn(line));
  }
}

void CSimpleEditCtrl::DrawLineNumbers(CDC* pDC) {
  CRect column = rcLineNumbers;
  // Layout takes the gaps off the column's height; they are added back here so that the background
  // reaches over them.
  column.top -= nTopGap;
  column.bottom += nBottomGap;
  pDC->FillSolidRect(&column, crLineNumberBack);
  // Clears the 10 pixel strip that Layout leaves between the numbers and the text, where sideways
  // scrolled text would otherwise show.
  pDC->FillSolidRect(rcLineNumbers.right, rcText.top, 10, rcText.Height(), crTextBack);
  const float x = static_cast<float>(rcLineNumbers.right);
  DrawDashLine(pDC, OpaqueArgb(crSeparator), 0.0f, 1.0f, 2.0f, x, static_cast<float>(column.top), x,
               static_cast<float>(column.bottom));

  pDC->SetBkMode(TRANSPARENT);
  const COLORREF oldText = pDC->GetTextColor();
  const int digits = DecimalDigits(GetLineCount());
  const auto [begin, end] = LinesInClip(pDC, GetDrawEndLine());
  for (int line = begin, row = begin - nTopLine; line < end; ++line, ++row) {
    std::string number = std::to_string(line + 1);
    if (static_cast<int>(number.size()) < digits) number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
    const CXStringT text(number.begin(), number.end());
    pDC->SetTextColor(line == nCaretLine ? crCurrentLineNumber : crLineNumberText);
    CRect cell(rcLineNumbers.left, rcLineNumbers.top + row * nLineHeight, rcLineNumbers.right,
               rcLineNumbers.top + (row + 1) * nLineHeight);
    pDC->DrawText(text, &cell, DT_CENTER | DT_VCENTER);
  }
  pDC->SetTextColor(oldText);
}

// ---- layout, caret, scrolling ----

void CSimpleEditCtrl::Layout() {
  if (m_hWnd == 0) return;
  GetClientRect(&rcClient);
  const int hBar = bOwnScrollBars ? nHScrollBarHeight : 0;
  if (bShowLineNumbers) {
    // The column's width follows the number of digits, so going from 99 to 100 lines moves the
    // text area and needs a new layout. With digits 10 pixels wide, 120 lines give 3 * 10 + 6 =
    // 36, and the text then starts at 46.
    const int margin = DecimalDigits(GetLineCount()) * static_cast<int>(GetTextExtent(u"8").cx) + 6;
    rcLineNumbers = CRect(rcClient.left, rcClient.top + nTopGap, margin, rcClient.bottom - (nBottomGap + hBar));
  } else {
    rcLineNumbers = CRect(0, 0, 0, 0);
  }
  rcText = CRect(rcLineNumbers.right + 10, rcClient.top + nTopGap,
                 rcClient.right - (bOwnScrollBars ? nVScrollBarWidth : 2), rcClient.bottom - (nBottomGap + hBar));
  rcVScrollBar = CRect(rcText.right, rcClient.top, rcClient.right - 2, rcText.bottom + 2);
  rcHScrollBar = CRect(0, rcText.bottom, rcText.right + 2, rcClient.bottom);
  // With bars of its own the control leaves their area out of painting; otherwise the whole client
  // area is painted.
  rcPaint = rcClient;
  if (bOwnScrollBars) {
    rcPaint.right = rcText.right;
    rcPaint.bottom = rcText.bottom;
  }
  // The line height is built from the width of a full-width character, cx rather than cy, plus the
  // spacing.
  nLineHeight = nLineSpacing + static_cast<int>(GetTextExtent(u"中").cx);
  nSpaceWidth = static_cast<int>(GetTextExtent(u" ").cx);
}

CPoint CSimpleEditCtrl::CaretClientPos() {
  return CPoint(ColumnToX(nCaretLine, nCaretColumn), rcText.top + (nCaretLine - nTopLine) * nLineHeight);
}

void CSimpleEditCtrl::DestroyEditCaret() {
  if (g_caret.hOwner == 0) return;
  CWnd* owner = CWnd::FromHandle(g_caret.hOwner);
  // The rectangle is copied before the state is reset, and the state is reset before the repaint,
  // so that the repaint does not invert the old caret again. The owner may be another instance.
  const CRect old = g_caret.rect;
  g_caret = CaretState{};
  if (owner != nullptr) owner->InvalidateRect(&old, FALSE);
}

void CSimpleEditCtrl::UpdateCaret(bool bShow) {
  if (m_hWnd == 0) return;
  if (!bShow || ::GetFocus() == 0) {
    if (g_caret.hOwner == m_hWnd) DestroyEditCaret();
    return;
  }
  const CPoint pos = CaretClientPos();
  const CRect rect(pos.x, pos.y, pos.x + nCaretWidth, pos.y + nCaretHeight);
  // An unchanged caret causes no repaint, so repeated calls cost little.
  if (g_caret.hOwner == m_hWnd && g_caret.rect == rect) return;
  // Removes the caret from whichever window holds it, which keeps a single one in existence.
  DestroyEditCaret();
  g_caret.hOwner = m_hWnd;
  g_caret.rect = rect;
  InvalidateRect(&rect, FALSE);
}

void CSimpleEditCtrl::UpdateScrollRanges(bool bForce) {
  if (m_hWnd == 0) return;
  // Redrawing is off while several ranges change; it is switched on again below, followed by a
  // single paint.
  SendMessage(WM_SETREDRAW, FALSE);
  const int count = GetLineCount();
  const int visible = GetVisibleLines();

  SCROLLINFO vert{};
  vert.cbSize = sizeof(vert);
  vert.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
  vert.nMin = 0;
  // Lines are numbered from 0, so 100 lines with 30 visible give a range of 0 to 99 and a page of
  // 30. Text that fits gets an empty range, which disables the bar. The position is not in the
  // mask and stays as it was.
  vert.nMax = count > visible ? count - 1 : 0;
  vert.nPage = static_cast<UINT>(visible);
  SetScrollInfo(SB_VERT, &vert, FALSE);
  if (bOwnScrollBars && scrollBarV.m_hWnd != 0) {
    CRect place;
    scrollBarV.GetWindowRect(&place);
    ScreenToClient(&place);
    if (place != rcVScrollBar) scrollBarV.MoveWindow(&rcVScrollBar, TRUE);
    scrollBarV.SetScrollInfo(&vert, TRUE);
  }

  const int caretX = ColumnToX(nCaretLine, nCaretColumn);
  // The same edge test as in EnsureCaretVisible, so the sideways range is brought up to date
  // before a new position is set there.
  if (bForce || caretX < rcText.left || caretX + 10 > rcText.right) {
    SCROLLINFO horz{};
    horz.cbSize = sizeof(horz);
    horz.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    horz.nMin = 0;
    const int extent = GetLineExtent();
    horz.nMax = extent >= rcText.Width() ? extent : 0;
    horz.nPage = static_cast<UINT>(std::max(0, rcText.Width()));
    horz.nPos = GetScrollPos(SB_HORZ);
    SetScrollInfo(SB_HORZ, &horz, FALSE);
    if (bOwnScrollBars && scrollBarH.m_hWnd != 0) {
      CRect place;
      scrollBarH.GetWindowRect(&place);
      ScreenToClient(&place);
      if (place != rcHScrollBar) scrollBarH.MoveWindow(&rcHScrollBar, TRUE);
      scrollBarH.SetScrollInfo(&horz, TRUE);
    }
  }
  if (bOwnScrollBars) ShowScrollBar(SB_BOTH, FALSE);

  SendMessage(WM_SETREDRAW, TRUE);
  InvalidateRect(&rcPaint, FALSE);
  if (IsWindowVisible()) {
    PaintWindowNow(rcPaint);
    // Painted: the paint message that would follow has nothing left to show.
    ValidateRect(&rcPaint);
  }
}

bool CSimpleEditCtrl::EnsureCaretVisible(bool bForce) {
  if (m_hWnd == 0) return false;
  DestroyEditCaret();
  Layout();
  UpdateScrollRanges(bForce);

  const int count = GetLineCount();
  const int visible = GetVisibleLines();
  // Lines may have been removed above the old top. With 40 lines left, 30 visible and a top of 50,
  // the view restarts at 40 - 30 - 1 = 9.
  if (nTopLine > count - 1) nTopLine = std::max(0, count - visible - 1);

  bool scrolled = true;
  int top = nTopLine;
  if (nCaretLine == nTopLine + visible) {
    top = nTopLine + 1;
  } else if (nCaretLine > nTopLine + visible) {
    top = std::max(0, nCaretLine - visible + 1);
  } else if (nCaretLine < nTopLine) {
    top = nCaretLine;
  } else {
    scrolled = false;
  }
  // Text that fits is shown from its first line, whatever the steps above chose.
  nTopLine = count <= visible ? 0 : top;
  if (bOwnScrollBars && scrollBarV.m_hWnd != 0) scrollBarV.SetScrollPos(nTopLine, TRUE);
  SetBarPos(*this, SB_VERT, nTopLine);

  const int cx = static_cast<int>(GetTextExtent(GetLine(nCaretLine), nCaretColumn).cx);
  int pos = GetScrollPos(SB_HORZ);
  const int x = rcText.left + cx - pos;
  bool scrolledSideways = false;
  if (x < rcText.left) {
    // Leaves four spaces of text to the left of the caret. Nothing here limits pos, and a cx of 0
    // makes it negative; keeping it in range is left to the scroll bar.
    pos = cx - 4 * nSpaceWidth;
    scrolledSideways = true;
  }
  if (x + 10 > rcText.right) {
    // Solved so that the caret ends up 10 pixels and four spaces before the right edge. In a very
    // narrow window both tests can hold, and this one then decides.
    pos = cx + rcText.left + 10 + 4 * nSpaceWidth - rcText.right;
    scrolledSideways = true;
  }
  if (scrolledSideways) {
    if (bOwnScrollBars && scrollBarH.m_hWnd != 0) scrollBarH.SetScrollPos(pos, TRUE);
    SetBarPos(*this, SB_HORZ, pos);
    scrolled = true;
  }

  // The caret comes after both scroll positions, since its place is computed from them.
  UpdateCaret(true);
  if (scrolled) InvalidateRect(&rcPaint, FALSE);
  return scrolled;
}

void CSimpleEditCtrl::UpdateScrollBars() {
  if (m_hWnd == 0) return;
  if (!bOwnScrollBars) {
    ShowScrollBar(SB_BOTH, TRUE);
    return;
  }
  ShowScrollBar(SB_BOTH, FALSE);
  // The bars are created once, with no size; UpdateScrollRanges later moves them into the
  // rectangles from Layout.
  if (scrollBarH.m_hWnd == 0) scrollBarH.Create(SBS_HORZ, CRect(0, 0, 0, 0), this, kHScrollBarId);
  if (scrollBarV.m_hWnd == 0) scrollBarV.Create(SBS_VERT, CRect(0, 0, 0, 0), this, kVScrollBarId);
  scrollBarH.ShowWindow(SW_SHOW);
  scrollBarV.ShowWindow(SW_SHOW);
}

void CSimpleEditCtrl::OnVScroll(UINT code, UINT pos, CScrollBar* /*bar*/) {
  // The caret's rectangle belongs to the old scroll position, so it is given up before the text
  // moves and computed anew at the end.
  DestroyEditCaret();
  const int count = GetLineCount();
  const int visible = GetVisibleLines();
  switch (code) {
    case SB_LINEUP:
      if (nTopLine > 0) --nTopLine;
      break;
    case SB_LINEDOWN:
      // Stops when the last line reaches the bottom row: with 20 lines and 10 visible, the top
      // goes no further than 10. If the top is already beyond that, the right side equals nTopLine
      // and nothing moves.
      if (nTopLine < count - std::min(visible, count - nTopLine)) ++nTopLine;
      break;
    case SB_PAGEUP:
      nTopLine = std::max(0, nTopLine - visible);
      break;
    case SB_PAGEDOWN:
      // Stops at the last whole page rather than scrolling the text out of view.
      nTopLine = std::min(nTopLine + visible, std::max(nTopLine, count - visible));
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      nTopLine = std::clamp(static_cast<int>(pos), 0, count);
      break;
    case SB_TOP:
      nTopLine = 0;
      break;
    case SB_BOTTOM:
      nTopLine = std::max(0, count - std::min(visible, count - nTopLine));
      break;
    default:
      break;
  }
  if (bOwnScrollBars && scrollBarV.m_hWnd != 0) scrollBarV.SetScrollPos(nTopLine, TRUE);
  SetBarPos(*this, SB_VERT, nTopLine);
  UpdateCaret(true);
  InvalidateRect(&rcPaint, FALSE);
}

void CSimpleEditCtrl::OnHScroll(UINT code, UINT pos, CScrollBar* /*bar*/) {
  DestroyEditCaret();
  int p = GetScrollPos(SB_HORZ);
  const int width = rcText.Width();
  switch (code) {
    case SB_LINELEFT:
      p -= 10;
      break;
    case SB_LINERIGHT:
      p += 10;
      break;
    case SB_PAGELEFT:
      // A page is three quarters of the text width, so part of the old view stays in sight: 300
      // pixels for a width of 400.
      p += (rcText.left - rcText.right) * 3 / 4;
      break;
    case SB_PAGERIGHT:
      p += (rcText.right - rcText.left) * 3 / 4;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      const int limit = GetLineExtent() - width;
      // Stops the drag where the widest extent meets the right edge: an extent of 1000 and a width
      // of 400 limit it to 600. A negative limit becomes a huge value as UINT, and pos is then
      // taken as it is.
      p = pos >= static_cast<UINT>(limit) ? limit : static_cast<int>(pos);
      break;
    }
    case SB_LEFT:
      p = 0;
      break;
    case SB_RIGHT:
      p = GetLineExtent();
      break;
    default:
      break;
  }
  if (bOwnScrollBars && scrollBarH.m_hWnd != 0) scrollBarH.SetScrollPos(p, TRUE);
  SetBarPos(*this, SB_HORZ, p);
  UpdateCaret(true);
  InvalidateRect(&rcPaint, FALSE);
}

BOOL CSimpleEditCtrl::OnMouseWheel(UINT /*flags*/, short delta, CPoint /*point*/) {
  // Parts of a notch add up: a touchpad's small turns scroll too.
  const int lines = m_wheel.Add(delta, kWheelScrollLines);
  const WPARAM code = lines > 0 ? SB_LINEUP : SB_LINEDOWN;
  // Each line goes through WM_VSCROLL, so the wheel obeys the same limits as the bar. If the turn
  // does not yet make up a line, nothing is sent.
  for (int i = 0; i < std::abs(lines); ++i) SendMessage(WM_VSCROLL, code, 0);
  return TRUE;
}

// ---- window messages ----

int CSimpleEditCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  SetFont(&fontText, TRUE);
  // The text is reset before Layout, which needs the line count for the number column, and the
  // caret height needs the line height that Layout sets.
  ClearAll();
  Layout();
  nCaretHeight = nLineHeight - nLineSpacing;
  return 0;
}

void CSimpleEditCtrl::OnDestroy() {
  if (g_caret.hOwner == m_hWnd) g_caret = CaretState{};
  CStockWndBase::OnDestroy();
}

void CSimpleEditCtrl::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  Layout();
  // Forced, so that the horizontal page and range follow the new width even when the caret is well
  // inside the view.
  EnsureCaretVisible(true);
}

// Inside a dialog, keys such as Tab, Enter and the arrows would otherwise be used for navigation
// and not reach the editor.
UINT CSimpleEditCtrl::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

BOOL CSimpleEditCtrl::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (::GetFocus() != 0) {
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    CRect area = rcText;
    // The text cursor also covers the strip beside the text and the gaps above and below it, but
    // not the number column.
    area.left -= 10;
    area.top -= nTopGap;
    area.bottom += nBottomGap;
    if (area.PtInRect(point)) {
      ::SetCursor(::LoadCursor(nullptr, IDC_IBEAM));
      return TRUE;
    }
  }
  return CStockWndBase::OnSetCursor(wnd, hitTest, message);
}

void CSimpleEditCtrl::OnSetFocus(CWnd* oldWnd) {
  CStockWndBase::OnSetFocus(oldWnd);
  UpdateCaret(true);
}

void CSimpleEditCtrl::OnKillFocus(CWnd* newWnd) {
  CStockWndBase::OnKillFocus(newWnd);
  if (g_caret.hOwner == m_hWnd) DestroyEditCaret();
}

LRESULT CSimpleEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIMPLEEDIT_CLEAR) {
    ClearAll();
    return 1;
  }
  if (message == WM_SIMPLEEDIT_SETTEXT) {
    // wParam carries the address of a string, which must stay valid until the message is handled,
    // so a temporary may be sent but not posted. A null pointer leaves the text as it is and still
    // returns 1.
    if (wParam != 0) SetText(*reinterpret_cast<const CXStringT*>(wParam));
    return 1;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}
