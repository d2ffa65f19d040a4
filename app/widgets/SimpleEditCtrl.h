// The program's own multi-line plain-text editor. It keeps its text in a line store with
// a width cache and an undo history (SimpleEditData.h), draws every line itself with one
// fixed font (tab stops every four spaces, an optional line-number margin, line-end
// marks, a highlighted caret line and a translucent selection), runs its own caret, and
// scrolls by whole lines vertically and by pixels sideways, with the window's standard
// bars or with two thin bars of its own.
//
// Text goes in and out with CR LF line breaks; inside, each line but the last ends in a
// carriage return alone. The formula editors derive from it and replace OnDrawLine to
// colour their tokens. The editor tells its parent nothing: owners read GetText when they
// need the text. UI thread only.
#pragma once

#include <utility>

#include "app/widgets/SimpleEditData.h"
#include "app/widgets/StockScrollBar.h"
#include "app/widgets/WindowBases.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/window/RuntimeClass.h"

class CSimpleEditCtrl : public CStockWndBase {
  DECLARE_DYNAMIC(CSimpleEditCtrl)

 public:
  // Private messages: clear the text (wParam ignored); set the text (wParam: a CXStringT*
  // with CR LF breaks, or null). Both answer 1.
  static constexpr UINT WM_SIMPLEEDIT_CLEAR = 0x7DD;
  static constexpr UINT WM_SIMPLEEDIT_SETTEXT = 0x7DE;
  static constexpr UINT kHScrollBarId = 9997;
  static constexpr UINT kVScrollBarId = 9998;

  CSimpleEditCtrl();
  ~CSimpleEditCtrl() override;

  // A shown child with an empty title; without own scroll bars it gets both standard bars
  // and a sunken edge. Nonzero on success.
  BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);

  // Paints the whole control.
  void OnDraw(CDC* pDC) override;
  // Draws the text of one line: with fontText selected, a transparent background and
  // crText, from x = rcText.left - horizontal position, y = the line's top; tabs are gaps
  // of GetTabWidth, the carriage return is not drawn, and the line ends with
  // DrawLineEndMark at (x after the last character + 1, y + nLineHeight / 2 + 2).
  virtual void OnDrawLine(CDC* pDC, int nLine);

  bool bShowLineNumbers = true;
  bool bShowLineEndMarks = true;
  bool bHighlightCurrentLine = true;
  bool bReadOnly = false;
  bool bOwnScrollBars = false;  // read by Create
  int nCaretLine = 0;
  int nCaretColumn = 0;
  int nAnchorLine = 0;
  int nAnchorColumn = 0;
  CAutoFont fontText;
  int nCaretWidth;
  int nCaretHeight = 0;
  COLORREF crLineNumberBack = 0xD3FFFE;
  COLORREF crLineNumberText = 0xAF912B;
  COLORREF crCurrentLineNumber = 0xFF0000;
  COLORREF crSeparator = 0xFF0000;
  COLORREF crTextBack = 0xFFFFFF;
  COLORREF crText = 0x000000;
  COLORREF crCurrentLineBack = 0x00FFFF;
  COLORREF crSelection = 0xC56A31;
  COLORREF crLineEndMark = 0x808080;
  CRect rcClient;
  CRect rcLineNumbers;
  CRect rcText;
  CRect rcPaint;
  CRect rcHScrollBar;
  CRect rcVScrollBar;
  int nVScrollBarWidth = 15;
  int nHScrollBarHeight = 10;
  int nLineHeight = 0;
  int nSpaceWidth = 0;
  int nLineSpacing = 2;
  int nTopGap = 5;
  int nBottomGap = 5;
  int nTopLine = 0;
  CPoint ptDesiredCaret{0, 0};
  bool bWordSelected = false;
  CSimpleEditDataContainer textData;
  CSimpleEditCtrlScrollBar scrollBarH;
  CSimpleEditCtrlScrollBar scrollBarV;

  // ---- derived values ----
  int GetLineCount() const { return textData.GetLineCount(); }
  const CXStringT& GetLine(int nLine) const { return textData.GetLine(nLine); }
  // Whole lines that fit the text area.
  int GetVisibleLines() const;
  // One past the last line drawn.
  int GetDrawEndLine() const;
  int GetHScrollPos() const;
  // GetMaxWidth of the width cache plus 10.
  int GetLineExtent() const { return textData.widthManager.GetMaxWidth() + 10; }

  // ---- measuring and positions ----
  // Width of text[nStart, nEnd) (nEnd -1: to the end) with tabs expanded and 10 pixels for
  // each carriage return; cy is the height of the last measured run.
  CSize GetTextExtent(const CXStringT& text, int nEnd = -1, int nStart = 0);
  int GetTabWidth(const CXStringT& text, int nCol) const;
  int GetLineLength(int nLine, bool bWithCR) const;
  int ColumnToX(int nLine, int nCol);
  int LineFromY(int y) const;
  int HitTestColumn(int nLine, int x);

  // ---- painting, caret, scrolling ----
  void DrawLineNumbers(CDC* pDC);
  void DrawLineEndMark(CDC* pDC, POINT pt, COLORREF cr, bool bHasLineBreak);
  void DrawSelection(CDC* pDC);
  void Layout();
  void UpdateCaret(bool bShow);
  void UpdateScrollRanges(bool bForce);
  bool EnsureCaretVisible(bool bForce);
  void UpdateScrollBars();

  // The caret this editor runs: where it stands and whether it shows (it is owned by at
  // most one window at a time, as the system caret is).
  struct CaretState {
    HWND hOwner = 0;
    CRect rect;
  };
  static const CaretState& GetCaretState();

  // ---- text programming interface (none checks bReadOnly) ----
  void ClearAll();
  void SetText(const CXStringT& text);
  // CR LF breaks; the number of line breaks.
  int GetText(CXStringT& out);
  // Line breaks in `out` are carriage returns only.
  void GetTextRange(int startLine, int startCol, int endLine, int endCol, CXStringT& out) const;
  void GetSelectedText(CXStringT& out) const;
  void InsertText(const CXStringT& text, bool bRecordUndo);
  // Line or column -1 (or past the end): the last line, the line length. Does not scroll.
  void SetCaretPosition(int nLine, int nCol);
  void SelectAll();
  int FindWordStart(int nLine, int nCol) const;
  int FindWordEnd(int nLine, int nCol) const;
  // Puts a line feed after every carriage return; the number of carriage returns.
  static int ExpandCarriageReturns(CXStringT& text);

  // ---- commands ----
  void Copy();
  void Cut();
  void Paste();
  void Undo();
  void Redo();
  void InsertCharAtCaret(char16_t ch);
  void InsertNewLine();
  void DeleteForward();
  void DeleteBackward();
  void InsertTextAtCaret(const CXStringT& text);
  void DeleteSelection();
  void MoveCaretHome(bool bExtend = false);
  void MoveCaretEnd(bool bExtend = false);
  void MoveCaretLeft(bool bExtend = false);
  void MoveCaretRight(bool bExtend = false);
  void MoveCaretUp(bool bExtend = false);
  void MoveCaretDown(bool bExtend = false);
  void MoveCaretPageUp(bool bExtend = false);
  void MoveCaretPageDown(bool bExtend = false);
  bool CopyTextToClipboard(const CXStringT& text);
  // False (with the message shown and `out` unchanged) when the clipboard could not be read.
  bool GetClipboardText(CXStringT& out);

  bool HasSelection() const { return nAnchorLine != nCaretLine || nAnchorColumn != nCaretColumn; }
  // Selection bounds in document order: (first line, start column), (last line, end column).
  void GetSelection(int& firstLine, int& startCol, int& lastLine, int& endCol) const;
  // Anchor to caret; true when that changed anything (and repainted).
  bool CollapseSelection();
  // The 1-class of a character for word selection: 1 letters, digits and underscore,
  // 2 white space, 3 punctuation and symbols, 4 control characters, 0 the rest.
  static int GetCharClass(char16_t ch);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  UINT OnGetDlgCode() override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKillFocus(CWnd* newWnd) override;
  void OnChar(UINT nChar, UINT repeatCount, UINT flags) override;
  void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;

  // The lines from nTopLine up to `end` whose rows meet the DC's clip box, as [first, last).
  std::pair<int, int> LinesInClip(CDC* pDC, int end) const;
  // The client position of the caret.
  CPoint CaretClientPos();
  void Repaint();
  void DestroyEditCaret();

 private:
  // The frame around a user edit: begin, change, commit, collapse, scroll, record.
  template <class Change>
  void RunEdit(Change&& change);
  void FinishMove(bool bExtend, bool bHadSelection, bool bRecordDesired);
  void CaretToMouse(CPoint point);

  CWheelNotches m_wheel;
};
