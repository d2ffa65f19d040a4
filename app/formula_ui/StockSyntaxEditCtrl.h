// CStockSyntaxEditCtrl: the source box of the formula editor. The plain-text editor with
// two additions: each visible line is drawn token by token in its kind's colour, keywords
// and called names in capitals (the text itself keeps what was typed, and the caret and
// selection are measured on it); and resting the mouse on the name of a built-in function
// shows that function's help text in a tip. It draws in the bold form of the editor's font.
// A line is tokenised when it is first drawn and again only when its text changes: what it
// draws (its pieces, their places and colours) is kept by its text. No token reaches past
// its line, so an edit recolours just the lines it changed. UI thread only.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/formula_ui/FormulaTokens.h"
#include "app/widgets/DialogBases.h"
#include "app/widgets/SimpleEditCtrl.h"

class CStockSyntaxEditCtrl;

// The drawing state of one line: where the next piece goes, on which DC, for which editor.
struct tag_SYNTAX_SCANNER_STRUCT : tag_TOKEN_SCANNER_STRUCT {
  int x = 0;
  int y = 0;
  CDC* pDC = nullptr;
  CSimpleEditCtrl* pOwner = nullptr;
};

using tag_KEYWORD_SCANNER_STRUCT = tag_TOKEN_SCANNER_STRUCT;

// The drawing state at the start of line `line` of an editor: x where its text begins (the
// horizontal scroll taken off), y of its row.
tag_SYNTAX_SCANNER_STRUCT StartLineScan(CSimpleEditCtrl& editor, CDC* dc, int line);
// The editor's line-end mark after what the scanner drew of line `line`.
void EndLineScan(CSimpleEditCtrl& editor, const tag_SYNTAX_SCANNER_STRUCT& scanner, int line);

class CStockSyntaxEditCtrl : public CSimpleEditCtrl {
 public:
  // Colours of the token kinds (COLORREF 0x00BBGGRR).
  static constexpr COLORREF kKeywordColor = 0xFF0000;
  static constexpr COLORREF kNameColor = 0x8B008B;
  static constexpr COLORREF kCallColor = 0x2A2AA5;
  static constexpr COLORREF kNumberColor = 0x8CB4D2;
  static constexpr COLORREF kOperatorColor = 0xFF0000;
  static constexpr COLORREF kStringColor = 0x4F4F2F;
  static constexpr COLORREF kCommentColor = 0x00FF00;

  CStockSyntaxEditCtrl();
  ~CStockSyntaxEditCtrl() override;

  void OnDrawLine(CDC* pDC, int nLine) override;

  // text[start, start + count), trimmed of spaces, is exactly one keyword.
  static bool IsKeyword(const CXStringT& text, int start, int count);
  // The word under a client point: a run of characters of one class on a line, not a line
  // end. False when there is none.
  bool GetWordAtPoint(CPoint point, CXStringT& word);

  int m_nCurrentLine = 0;
  tag_SYNTAX_SCANNER_STRUCT m_scanner;
  tag_KEYWORD_SCANNER_STRUCT m_keywordScanner;
  CXStringT m_strLastWord;  // the function whose tip shows or showed last
  CPoint m_ptLastMouse{-1, -1};
  CStockTipMessageDialog m_tip;

 protected:
  void OnMouseMove(UINT flags, CPoint point) override;

 private:
  // Draws text[0, length) token by token from the scanner's x; -2 when the line is done.
  int DrawSyntaxLine(const CXStringT& line, int length);
  // The text in `color` (upper-cased a-z when asked) at (x, y); the width as typed. The
  // drawing may wait for the pieces of the same colour that follow (FlushTokenText).
  int DrawTokenText(CDC* pDC, int x, int y, const char16_t* text, int count, COLORREF color, bool upper);
  void FlushTokenText();
  void DrawPlainRun(const CXStringT& line);
  // The width of the typed text in the DC's font, from the widths measured before.
  int TypedWidth(CDC* pDC, const char16_t* text, int count);

  struct TextHash {
    size_t operator()(const CXStringT& text) const {
      return std::hash<std::u16string_view>{}(std::u16string_view(text.data(), text.size()));
    }
  };
  static constexpr size_t kWidthCacheLimit = 4096;
  std::unordered_map<CXStringT, int, TextHash> m_widths;
  HGDIOBJ m_hWidthFont = nullptr;
  // Pieces of one colour waiting to be drawn together: from x to end on the line at y.
  struct PendingRun {
    int x = 0;
    int y = 0;
    int end = 0;
    COLORREF color = 0;
    CXStringT text;
  };
  PendingRun m_pending;

  // What one line draws, x from where its text starts: its pieces and where its text ends.
  struct LinePiece {
    int x = 0;
    COLORREF color = 0;
    CXStringT text;
  };
  struct LineColours {
    std::vector<LinePiece> pieces;
    int width = 0;
  };
  // The pieces of a line's text, tokenised now when they are not kept yet.
  const LineColours& ColoursOf(CDC* pDC, const CXStringT& line, int length);
  // Kept while the font, the space width (tab stops) and the plain colour stay.
  static constexpr size_t kColoursLimit = 8192;
  std::unordered_map<CXStringT, LineColours, TextHash> m_colours;
  HGDIOBJ m_hColoursFont = nullptr;
  int m_nColoursSpace = -1;
  COLORREF m_crColoursText = 0;
  LineColours* m_recording = nullptr;  // the line being tokenised
};
