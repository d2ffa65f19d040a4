/*
 * Colours formula lines in an editor and shows help for the function under the mouse. A line not
 * yet in the cache is tokenised by DrawSyntaxLine; DrawTokenText merges its tokens into a pending
 * run, and FlushTokenText records each finished run in the line's cache entry. OnDrawLine then
 * paints the recorded pieces at the line's real position, so an unchanged line is repainted or
 * scrolled without being scanned again. StartLineScan and EndLineScan are free functions, so that
 * another editor using the same scanner can share them.
 */
#include "app/formula_ui/StockSyntaxEditCtrl.h"

#include <algorithm>

#include "formula/compiler/Reckoner.h"
#include "formula/compiler/SystemApiInfo.h"

tag_SYNTAX_SCANNER_STRUCT StartLineScan(CSimpleEditCtrl& editor, CDC* dc, int line) {
  tag_SYNTAX_SCANNER_STRUCT scanner;
  scanner.pDC = dc;
  scanner.pOwner = &editor;
  scanner.x = editor.rcText.left - editor.GetHScrollPos();
  scanner.y = (line - editor.nTopLine) * editor.nLineHeight + editor.rcText.top;
  return scanner;
}

void EndLineScan(CSimpleEditCtrl& editor, const tag_SYNTAX_SCANNER_STRUCT& scanner, int line) {
  // The mark sits one pixel right of the text and two below the line's middle: y = 34 and a height
  // of 16 give 44. The last argument is true when the line is longer with its line end counted
  // than without.
  editor.DrawLineEndMark(scanner.pDC, POINT{scanner.x + 1, scanner.y + editor.nLineHeight / 2 + 2},
                         editor.crLineEndMark, editor.GetLineLength(line, false) < editor.GetLineLength(line, true));
}

CStockSyntaxEditCtrl::CStockSyntaxEditCtrl() {
  // The editor draws in the bold form of its font.
  fontText.m_LogFont.lfWeight = FW_BOLD;
  fontText.DeleteObject();
  fontText.CreateFontIndirect(&fontText.m_LogFont);
}

CStockSyntaxEditCtrl::~CStockSyntaxEditCtrl() {
  if (m_tip.GetSafeHwnd() != 0) m_tip.DestroyWindow();
}

bool CStockSyntaxEditCtrl::IsKeyword(const CXStringT& text, int start, int count) {
  return IsFormulaKeyword(text, start, count);
}

void CStockSyntaxEditCtrl::OnDrawLine(CDC* pDC, int nLine) {
  m_nCurrentLine = nLine;
  m_scanner = StartLineScan(*this, pDC, nLine);
  // The reference points into the cache, so it must be used up before ColoursOf is called again,
  // which may empty the cache.
  const LineColours& colours = ColoursOf(pDC, GetLine(nLine), GetLineLength(nLine, false));
  for (const LinePiece& piece : colours.pieces) {
    const COLORREF old = pDC->SetTextColor(piece.color);
    pDC->TextOut(m_scanner.x + piece.x, m_scanner.y, piece.text.data(), static_cast<int>(piece.text.size()));
    pDC->SetTextColor(old);
  }
  m_scanner.x += colours.width;
  EndLineScan(*this, m_scanner, nLine);
}

const CStockSyntaxEditCtrl::LineColours& CStockSyntaxEditCtrl::ColoursOf(CDC* pDC, const CXStringT& line,
                                                                          int length) {
  CFont* font = pDC->GetCurrentFont();
  const HGDIOBJ handle = font != nullptr ? font->GetSafeHandle() : nullptr;
  // Recorded positions and colours depend on the font, the blank's width and the plain text
  // colour, so a change in one of them voids all entries. The test stands before the lookup, so an
  // entry cannot be cleared while it is being filled.
  if (handle != m_hColoursFont || nSpaceWidth != m_nColoursSpace || crText != m_crColoursText ||
      m_colours.size() >= kColoursLimit) {
    m_colours.clear();
    m_hColoursFont = handle;
    m_nColoursSpace = nSpaceWidth;
    m_crColoursText = crText;
  }
  // The key is the line's text, not its number: equal lines share an entry, and an edited line
  // finds or makes another.
  const auto [at, added] = m_colours.try_emplace(line);
  if (!added) return at->second;
  // Tokenised from x = 0; the pieces are drawn from where the line starts.
  tag_SYNTAX_SCANNER_STRUCT place = m_scanner;
  m_scanner.x = 0;
  // While this is set, FlushTokenText stores its runs in the entry; when it is null, they are
  // dropped.
  m_recording = &at->second;
  DrawSyntaxLine(line, length);
  // The last run is still pending when the scan ends. Without this call it would be missing from
  // the entry.
  FlushTokenText();
  m_recording = nullptr;
  // The x reached also counts tabs and trailing blanks, which no piece holds; the line end mark is
  // placed by it.
  at->second.width = m_scanner.x;
  m_scanner = place;
  return at->second;
}

int CStockSyntaxEditCtrl::TypedWidth(CDC* pDC, const char16_t* text, int count) {
  // Formulas repeat their tokens (names, brackets, numbers): each is shaped once per font.
  CFont* font = pDC->GetCurrentFont();
  const HGDIOBJ handle = font != nullptr ? font->GetSafeHandle() : nullptr;
  if (handle != m_hWidthFont || m_widths.size() > kWidthCacheLimit) {
    m_widths.clear();
    m_hWidthFont = handle;
  }
  const auto [at, added] = m_widths.try_emplace(CXStringT(text, static_cast<size_t>(count)), 0);
  // The 0 put in by try_emplace is a placeholder, replaced here before anyone reads it.
  if (added) at->second = static_cast<int>(pDC->GetTextExtent(text, count).cx);
  return at->second;
}

int CStockSyntaxEditCtrl::DrawTokenText(CDC* pDC, int x, int y, const char16_t* text, int count, COLORREF color,
                                        bool upper) {
  if (count <= 0) return 0;
  // The advance is the width of the text as typed, even when capitals are shown.
  const int width = TypedWidth(pDC, text, count);
  // Blanks show nothing on the transparent background: they only join the pieces around them.
  const bool blank = std::all_of(text, text + count, [](char16_t ch) { return ch == u' '; });
  CXStringT shown(text, static_cast<size_t>(count));
  if (upper) {
    for (char16_t& ch : shown) {
      if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
    }
  }
  // Pieces of one colour that follow each other are drawn in one go, when the shown text
  // is as wide as the typed one (always in the editor's fixed-pitch font).
  PendingRun& run = m_pending;
  // If a run covers x 0 to 24, a blank 8 wide at 24 joins whatever its colour and moves the end to
  // 32, where a token of the run's colour joins as well. After a tab the next token starts beyond
  // run.end and opens a run of its own.
  const bool joins = !run.text.empty() && run.y == y && run.end == x && (blank || run.color == color) &&
                     (!upper || TypedWidth(pDC, shown.data(), count) == width);
  if (!joins) {
    FlushTokenText();
    // A blank with no run to join starts none, so leading blanks move x on without leaving a
    // piece.
    if (!blank) run = PendingRun{x, y, x, color, CXStringT()};
  }
  if (joins || !blank) {
    run.text += shown;
    run.end = x + width;
  }
  return width;
}

void CStockSyntaxEditCtrl::FlushTokenText() {
  PendingRun& run = m_pending;
  if (run.text.empty()) return;
  // Trailing blanks draw nothing.
  run.text.resize(run.text.find_last_not_of(u' ') + 1);
  // A run is opened by a piece with at least one character other than a blank, so the trimmed text
  // is not empty here.
  if (m_recording != nullptr) m_recording->pieces.push_back(LinePiece{run.x, run.color, std::move(run.text)});
  // A moved-from string has no guaranteed content, and an empty text is the sign that no run is
  // pending.
  run.text.clear();
}

void CStockSyntaxEditCtrl::DrawPlainRun(const CXStringT& line) {
  tag_SYNTAX_SCANNER_STRUCT& s = m_scanner;
  s.x += DrawTokenText(s.pDC, s.x, s.y, line.data() + s.nPlainStart, s.nPlainLength, crText, false);
}

int CStockSyntaxEditCtrl::DrawSyntaxLine(const CXStringT& line, int length) {
  tag_SYNTAX_SCANNER_STRUCT& s = m_scanner;
  for (;;) {
    const int kind = ScanNextToken(s, line.data(), length, &MatchSyntaxToken);
    if (kind == 0) return -2;
    if (kind == -1) {
      DrawPlainRun(line);
      continue;
    }
    const char16_t* token = line.data() + s.nTokenStart;
    switch (kind) {
      case kSyntaxTab:
        s.x += GetTabWidth(line, s.nTokenStart);
        break;
      case kSyntaxName: {
        const bool keyword = IsKeyword(line, s.nTokenStart, s.nTokenLength);
        // Keywords are shown in capitals, other names as typed; the text itself is left alone.
        s.x += DrawTokenText(s.pDC, s.x, s.y, token, s.nTokenLength, keyword ? kKeywordColor : kNameColor, keyword);
        break;
      }
      case kSyntaxCall: {
        // The name without its "(", which is scanned again as an operator. Blanks and
        // tabs before the "(" advance as the editor measures them.
        const int part = s.nTokenLength - 1;
        // For a token of MA, two blanks and a bracket, the length is 5, part is 4 and name ends up
        // as 2. The blanks are then advanced one at a time, since a tab's width depends on its
        // place in the line.
        int name = part;
        while (name > 0 && (token[name - 1] == u' ' || token[name - 1] == u'\t')) --name;
        const COLORREF color = IsKeyword(line, s.nTokenStart, part) ? kKeywordColor : kCallColor;
        s.x += DrawTokenText(s.pDC, s.x, s.y, token, name, color, true);
        for (int i = name; i < part; ++i) {
          s.x += token[i] == u'\t' ? GetTabWidth(line, s.nTokenStart + i)
                                   : DrawTokenText(s.pDC, s.x, s.y, token + i, 1, color, false);
        }
        // The shortened length goes back to the scanner, which makes it resume at the bracket.
        s.nTokenLength = part;
        break;
      }
      case kSyntaxString: {
        // The token runs to the last quote of the line; it ends at its first closing quote.
        const char16_t* closing =
            CXStringT::traits_type::find(token + 1, static_cast<size_t>(s.nTokenLength - 2), u'"');
        // For "a"+"b" the token is 7 characters long and the search covers the 5 inside; the quote
        // found at offset 2 cuts the length to 3, and the rest is scanned anew. With no quote
        // inside, the length stays.
        if (closing != nullptr) s.nTokenLength = static_cast<int>(closing - (token + 1)) + 2;
        s.x += DrawTokenText(s.pDC, s.x, s.y, token, s.nTokenLength, kStringColor, false);
        break;
      }
      default: {
        // Dotted references in capitals; numbers, operators, bracketed names and comments
        // as typed.
        const COLORREF color = kind == kSyntaxDotted     ? kCallColor
                               : kind == kSyntaxNumber   ? kNumberColor
                               : kind == kSyntaxOperator ? kOperatorColor
                               : kind == kSyntaxComment  ? kCommentColor
                                                         : kStringColor;
        s.x += DrawTokenText(s.pDC, s.x, s.y, token, s.nTokenLength, color, kind == kSyntaxDotted);
        break;
      }
    }
  }
}

bool CStockSyntaxEditCtrl::GetWordAtPoint(CPoint point, CXStringT& word) {
  word.clear();
  if (nLineHeight <= 0) return false;
  const int line = (point.y - rcText.top) / nLineHeight + nTopLine;
  // Division rounds toward zero, so a point just above the text area would still yield the top
  // line; the comparison with rcText.top rules that out.
  if (point.y < rcText.top || line < 0 || line >= GetLineCount()) return false;
  const CXStringT& text = GetLine(line);
  if (text.empty()) return false;
  if (point.x + GetHScrollPos() - rcText.left < 0) return false;
  // A point right of the text is clamped to the last character, which keeps the index in range.
  // The tests that follow refuse a CR and a word reaching past the line's length without its end.
  const int column = std::min(HitTestColumn(line, point.x), static_cast<int>(text.size()) - 1);
  if (text[static_cast<size_t>(column)] == u'\r') return false;
  const int first = FindWordStart(line, column);
  const int end = FindWordEnd(line, column);
  if (end <= first || end > GetLineLength(line, false)) return false;
  word = text.substr(static_cast<size_t>(first), static_cast<size_t>(end - first));
  return true;
}

void CStockSyntaxEditCtrl::OnMouseMove(UINT flags, CPoint point) {
  CSimpleEditCtrl::OnMouseMove(flags, point);
  // No help appears while a window has the mouse captured, as during a drag. A move message can
  // also arrive with the pointer at rest, and the lookup is not repeated for it.
  if (CWnd::GetCapture() != nullptr || point == m_ptLastMouse) return;
  m_ptLastMouse = point;
  CXStringT word;
  CXStringT help;
  if (GetWordAtPoint(point, word) && CReckoner::GetSystemApiInfo().GetApiExplainText(word, help)) {
    // Within one word the tip is not hidden first, just shown at the new place; a different word
    // takes the old tip down before its own appears.
    if (word != m_strLastWord) {
      m_tip.HideTip();
      m_strLastWord = word;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    m_tip.ShowTip(screen.x + 10, screen.y + 20, word + u"()函数", help);
    InvalidateRect(&rcText, FALSE);
    return;
  }
  m_tip.HideTip();
}
