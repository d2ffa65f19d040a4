// The editing side of the editor: the text interface, the edit frame around user commands
// with its undo group, selection, movement, keys, mouse and the clipboard.
#include <QChar>
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/widgets/SimpleEditCtrl.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/window/Clipboard.h"

namespace {

constexpr char16_t kClipboardOpenFailed[] = u"OpenClipboard() 或 EmptyClipboard()失败!";
constexpr char16_t kClipboardCopyFailed[] = u"拷贝文本到剪贴板的时候发生错误！";
constexpr char16_t kClipboardReadFailed[] = u"获取剪贴板文本的时候发生错误！";

// The high bit tells that the key is down; the low bit is the toggle state and must not count.
bool KeyDown(int vk) { return (static_cast<unsigned short>(::GetKeyState(vk)) & 0x8000u) != 0; }

// The pieces of a text between its line breaks, where CR LF, a lone CR and a lone LF each
// count as one break: a lone CR must not reach the store inside a line.
std::vector<CXStringT> SplitAtLineBreaks(const CXStringT& text) {
  // Starts with one piece, so front() and back() are valid even for an empty text, and there is
  // one piece more than there are breaks. A final break gives an empty last piece: "a\n" becomes
  // "a" and "".
  std::vector<CXStringT> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch == u'\r' || ch == u'\n') {
      // Skips the LF of a CR LF pair, which would otherwise count as a second break.
      if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      pieces.emplace_back();
    } else {
      pieces.back().push_back(ch);
    }
  }
  return pieces;
}

}  // namespace

// ---- text interface ----

void CSimpleEditCtrl::ClearAll() {
  nCaretLine = nCaretColumn = nAnchorLine = nAnchorColumn = 0;
  textData.Reset();
  textData.InsertLine(0, u"");
  UpdateScrollBars();
  UpdateCaret(true);
  EnsureCaretVisible(true);
  Repaint();
  ptDesiredCaret = CaretClientPos();
}

void CSimpleEditCtrl::SetText(const CXStringT& text) {
  ClearAll();
  // Recording stays off while the new text goes in, so the fill is not an undo step; the earlier
  // setting comes back at the end.
  const bool recording = textData.bRecording;
  textData.bRecording = false;
  InsertText(text, false);
  nCaretLine = nAnchorLine = GetLineCount() - 1;
  nCaretColumn = nAnchorColumn = GetLineLength(nCaretLine, false);
  Repaint();
  UpdateCaret(true);
  textData.bRecording = recording;
}

// Lines are stored with a lone CR at their end, and callers get CR LF. The result is the number of
// breaks expanded: the lines "ab\r" and "c" give "ab\r\nc" and 1.
int CSimpleEditCtrl::GetText(CXStringT& out) {
  const int last = GetLineCount() - 1;
  GetTextRange(0, 0, last, GetLineLength(last, false), out);
  return ExpandCarriageReturns(out);
}

// The start must not lie after the end, and both columns must lie within their lines. Inner lines
// are appended whole, with their stored CR, so the result holds CR breaks until
// ExpandCarriageReturns is applied.
void CSimpleEditCtrl::GetTextRange(int startLine, int startCol, int endLine, int endCol, CXStringT& out) const {
  out.clear();
  if (startLine == endLine) {
    const CXStringT& line = GetLine(startLine);
    if (endCol > startCol) out = line.substr(static_cast<size_t>(startCol), static_cast<size_t>(endCol - startCol));
    return;
  }
  out = GetLine(startLine).substr(static_cast<size_t>(startCol));
  for (int line = startLine + 1; line < endLine; ++line) out += GetLine(line);
  out += GetLine(endLine).substr(0, static_cast<size_t>(endCol));
}

void CSimpleEditCtrl::GetSelectedText(CXStringT& out) const {
  // Without a selection `out` is left as it was, not cleared, so callers pass a fresh string.
  if (!HasSelection()) return;
  int first = 0, start = 0, last = 0, end = 0;
  GetSelection(first, start, last, end);
  GetTextRange(first, start, last, end, out);
}

void CSimpleEditCtrl::InsertText(const CXStringT& text, bool bRecordUndo) {
  const bool recording = textData.bRecording;
  // The flag can only switch recording off for this call; true does not switch it on when it was
  // off already. Read-only is not checked on this path, so a program can still fill an edit the
  // user cannot change.
  if (!bRecordUndo) textData.bRecording = false;
  InsertTextAtCaret(text);
  CollapseSelection();
  textData.bRecording = recording;
}

// A line or column out of range, negative ones included, means the end: (-1, -1) puts the caret
// after the last character. The column is checked against the line already corrected.
void CSimpleEditCtrl::SetCaretPosition(int nLine, int nCol) {
  const int last = GetLineCount() - 1;
  if (nLine < 0 || nLine > last) nLine = last;
  const int length = GetLineLength(nLine, false);
  if (nCol < 0 || nCol > length) nCol = length;
  nCaretLine = nAnchorLine = nLine;
  nCaretColumn = nAnchorColumn = nCol;
  Repaint();
  UpdateCaret(true);
}

void CSimpleEditCtrl::SelectAll() {
  nAnchorLine = nAnchorColumn = 0;
  nCaretLine = GetLineCount() - 1;
  nCaretColumn = GetLineLength(nCaretLine, false);
  if (!EnsureCaretVisible(false)) Repaint();
}

int CSimpleEditCtrl::GetCharClass(char16_t ch) {
  const QChar c(ch);
  // The underscore is tested first, as Qt would class it as punctuation and split identifiers at
  // it. Tab and CR count as space, since that test comes before the one for control characters.
  if (ch == u'_' || c.isLetterOrNumber()) return 1;
  if (c.isSpace()) return 2;
  if (c.isPunct() || c.isSymbol()) return 3;
  if (c.category() == QChar::Other_Control) return 4;
  return 0;
}

// nCol must be the index of an existing character, whose class decides the run. In "foo bar"
// column 5 leads back to 4.
int CSimpleEditCtrl::FindWordStart(int nLine, int nCol) const {
  const CXStringT& line = GetLine(nLine);
  const int kind = GetCharClass(line[static_cast<size_t>(nCol)]);
  while (nCol > 0 && GetCharClass(line[static_cast<size_t>(nCol - 1)]) == kind) --nCol;
  return nCol;
}

int CSimpleEditCtrl::FindWordEnd(int nLine, int nCol) const {
  const CXStringT& line = GetLine(nLine);
  const int kind = GetCharClass(line[static_cast<size_t>(nCol)]);
  // The length without the line break keeps a trailing CR, which has the same class as a space,
  // out of a run of spaces. The returned column is one past the run: 7 for column 5 of "foo bar".
  const int length = GetLineLength(nLine, false);
  int col = nCol + 1;
  while (col < length && GetCharClass(line[static_cast<size_t>(col)]) == kind) ++col;
  return col;
}

int CSimpleEditCtrl::ExpandCarriageReturns(CXStringT& text) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r') continue;
    text.insert(i + 1, 1, u'\n');
    // Steps over the LF just inserted. The input must hold lone CRs as the store does; a CR LF
    // pair would come out with two LFs.
    ++i;
    ++count;
  }
  return count;
}

// ---- selection ----

void CSimpleEditCtrl::Repaint() {
  if (m_hWnd != 0) InvalidateRect(&rcPaint, FALSE);
}

// Moves the anchor to the caret, never the other way, and tells whether a repaint was requested,
// so that callers need not ask for another.
bool CSimpleEditCtrl::CollapseSelection() {
  if (!HasSelection()) return false;
  nAnchorLine = nCaretLine;
  nAnchorColumn = nCaretColumn;
  Repaint();
  return true;
}

// ---- editing commands ----

template <class Change>
void CSimpleEditCtrl::RunEdit(Change&& change) {
  // The frame around the single-step edits. The read-only test is here, so the commands passing a
  // change need none of their own.
  if (bReadOnly) return;
  const bool recording = textData.bRecording;
  // The caret is noted before and after the change, and all store calls between the two belong to
  // one undo step. The flag is read once, so a begin always meets its commit.
  if (recording) textData.actionManager.BeginEdit(nCaretLine, nCaretColumn);
  change();
  if (recording) textData.actionManager.CommitEdit(nCaretLine, nCaretColumn);
  // The change moves only the caret, so the anchor may still point into removed text; it must be
  // collapsed before anything is drawn.
  bool painted = CollapseSelection();
  // The call stands left of the || on purpose: the other way round, a collapsed selection would
  // skip scrolling to the caret.
  painted = EnsureCaretVisible(false) || painted;
  if (!painted) Repaint();
  ptDesiredCaret = CaretClientPos();
}

// Removes the selected text and puts the caret at its start. It opens no undo group and leaves the
// anchor alone; callers check for a selection first and do both around it.
void CSimpleEditCtrl::DeleteSelection() {
  int first = 0, start = 0, last = 0, end = 0;
  GetSelection(first, start, last, end);
  // Over several lines the first one loses its break as well, so that the last line's remainder
  // can be joined to it.
  textData.DeleteChars(first, start, last > first ? GetLineLength(first, true) : end);
  if (last > first) {
    textData.DeleteChars(last, 0, end);
    textData.JoinLines(first, last);
    for (int i = 0; i < last - first - 1; ++i) textData.DeleteLine(first + 1);
  }
  nCaretLine = first;
  nCaretColumn = start;
}

void CSimpleEditCtrl::InsertCharAtCaret(char16_t ch) {
  RunEdit([&] {
    // Deleting inside the same edit makes replacing a selection one undo step.
    if (HasSelection()) DeleteSelection();
    textData.InsertChar(nCaretLine, nCaretColumn, ch);
    ++nCaretColumn;
  });
}

void CSimpleEditCtrl::InsertNewLine() {
  RunEdit([&] {
    if (HasSelection()) DeleteSelection();
    textData.SplitLine(nCaretLine, nCaretColumn);
    ++nCaretLine;
    nCaretColumn = 0;
  });
}

void CSimpleEditCtrl::DeleteForward() {
  RunEdit([&] {
    if (HasSelection()) {
      DeleteSelection();
    } else {
      // The caret stays where it is, as the text after it moves up to it.
      textData.DeleteChar(nCaretLine, nCaretColumn);
    }
  });
}

void CSimpleEditCtrl::DeleteBackward() {
  RunEdit([&] {
    if (HasSelection()) {
      DeleteSelection();
    } else if (nCaretColumn >= 1) {
      --nCaretColumn;
      textData.DeleteChar(nCaretLine, nCaretColumn);
    } else if (nCaretLine > 0) {
      // At the start of a line the character before the caret is the previous line's break. The
      // caret goes to the end of that line's text first, and the deletion there takes the break.
      // At the very start of the text nothing is changed.
      --nCaretLine;
      nCaretColumn = GetLineLength(nCaretLine, false);
      textData.DeleteChar(nCaretLine, nCaretColumn);
    }
  });
}

void CSimpleEditCtrl::InsertTextAtCaret(const CXStringT& text) {
  const std::vector<CXStringT> pieces = SplitAtLineBreaks(text);
  const bool recording = textData.bRecording;
  // Opened before the selection goes, so the deletion and the insertion are undone together.
  if (recording) textData.actionManager.BeginEdit(nCaretLine, nCaretColumn);
  if (HasSelection()) DeleteSelection();

  // Empty pieces insert nothing, so an empty text leaves no undo step behind.
  const int breaks = static_cast<int>(pieces.size()) - 1;
  if (!pieces.front().empty()) textData.InsertChars(nCaretLine, nCaretColumn, pieces.front());
  if (breaks == 0) {
    nCaretColumn += static_cast<int>(pieces.front().size());
  } else {
    const int line = nCaretLine;
    // Splits right after the first piece, so the old rest of the line gets a line of its own.
    textData.SplitLine(line, nCaretColumn + static_cast<int>(pieces.front().size()));
    // Each inner piece goes in above that rest and pushes it down one line. The pieces lost their
    // breaks in the split, so the stored CR is added back.
    for (int k = 1; k < breaks; ++k) textData.InsertLine(line + k, pieces[static_cast<size_t>(k)] + u"\r");
    nCaretLine = line + breaks;
    nCaretColumn = 0;
    // A text that ends in a break has an empty last piece; the caret then stays at the start of
    // the old rest.
    if (!pieces.back().empty()) {
      textData.InsertChars(nCaretLine, 0, pieces.back());
      nCaretColumn = static_cast<int>(pieces.back().size());
    }
  }

  if (recording) textData.actionManager.CommitEdit(nCaretLine, nCaretColumn);
  bool painted = CollapseSelection();
  painted = EnsureCaretVisible(true) || painted;
  if (!painted) Repaint();
  ptDesiredCaret = CaretClientPos();
}

// ---- clipboard and history ----

bool CSimpleEditCtrl::CopyTextToClipboard(const CXStringT& text) {
  // Once the clipboard is open, each way out has to close it, or other programs cannot use it.
  if (!::OpenClipboard(m_hWnd)) {
    ::MessageBox(m_hWnd, kClipboardOpenFailed, u"", MB_OK);
    return false;
  }
  if (!::EmptyClipboard()) {
    ::MessageBox(m_hWnd, kClipboardOpenFailed, u"", MB_OK);
    ::CloseClipboard();
    return false;
  }
  // The clipboard is already emptied here, so an empty text leaves it without content and still
  // counts as success.
  if (text.empty()) {
    ::CloseClipboard();
    return true;
  }
  // Includes the terminating NUL that the format requires: "ab" takes 6 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(char16_t);
  HGLOBAL block = ::GlobalAlloc(GMEM_SHARE, bytes);
  void* data = block != nullptr ? ::GlobalLock(block) : nullptr;
  if (data == nullptr) {
    if (block != nullptr) ::GlobalFree(block);
    ::MessageBox(m_hWnd, kClipboardCopyFailed, u"", MB_OK);
    ::CloseClipboard();
    return false;
  }
  std::memcpy(data, text.c_str(), bytes);
  ::GlobalUnlock(block);
  // On success the system owns the block, and it must not be freed here; only a refused block is
  // still ours to free.
  if (::SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
    ::GlobalFree(block);
    ::MessageBox(m_hWnd, kClipboardCopyFailed, u"", MB_OK);
    ::CloseClipboard();
    return false;
  }
  ::CloseClipboard();
  return true;
}

bool CSimpleEditCtrl::GetClipboardText(CXStringT& out) {
  if (!::OpenClipboard(m_hWnd)) {
    ::MessageBox(m_hWnd, kClipboardOpenFailed, u"", MB_OK);
    return false;
  }
  // When the clipboard holds no Unicode text, `out` stays as passed and the result is still true;
  // false is kept for a clipboard that could not be opened or read.
  if (::IsClipboardFormatAvailable(CF_UNICODETEXT)) {
    HGLOBAL block = static_cast<HGLOBAL>(::GetClipboardData(CF_UNICODETEXT));
    const auto* data = block != nullptr ? static_cast<const char16_t*>(::GlobalLock(block)) : nullptr;
    if (data == nullptr) {
      ::CloseClipboard();
      ::MessageBox(m_hWnd, kClipboardReadFailed, u"", MB_OK);
      return false;
    }
    // Up to the terminating NUL, never past the block.
    const size_t units = ::GlobalSize(block) / sizeof(char16_t);
    size_t length = 0;
    while (length < units && data[length] != u'\0') ++length;
    // Copied while the block is locked and the clipboard open. The block belongs to the clipboard,
    // so it is unlocked but not freed.
    out.assign(data, length);
    ::GlobalUnlock(block);
  }
  ::CloseClipboard();
  return true;
}

void CSimpleEditCtrl::Copy() {
  CXStringT text;
  GetSelectedText(text);
  // Other programs expect CR LF, while the selection comes with the store's lone CRs.
  ExpandCarriageReturns(text);
  CopyTextToClipboard(text);
}

void CSimpleEditCtrl::Cut() {
  if (!HasSelection()) return;
  // Must come before the deletion, which removes the text to be copied. In a read-only edit only
  // the copy and the collapse of the selection take place.
  Copy();
  if (!bReadOnly) {
    const bool recording = textData.bRecording;
    if (recording) textData.actionManager.BeginEdit(nCaretLine, nCaretColumn);
    DeleteSelection();
    if (recording) textData.actionManager.CommitEdit(nCaretLine, nCaretColumn);
  }
  bool painted = CollapseSelection();
  painted = EnsureCaretVisible(false) || painted;
  if (!painted) Repaint();
  ptDesiredCaret = CaretClientPos();
}

void CSimpleEditCtrl::Paste() {
  if (bReadOnly) return;
  CXStringT text;
  // A clipboard that could not be read pastes nothing: the selection stays.
  if (!GetClipboardText(text)) return;
  InsertTextAtCaret(text);
}

void CSimpleEditCtrl::Undo() {
  if (bReadOnly || !textData.actionManager.CanUndo()) return;
  const auto [line, col] = textData.actionManager.Undo();
  // The anchor still belongs to the text before the undo and may lie outside the restored one, so
  // the selection is collapsed right after the caret is placed.
  nCaretLine = line;
  nCaretColumn = col;
  bool painted = CollapseSelection();
  painted = EnsureCaretVisible(true) || painted;
  if (!painted) Repaint();
}

void CSimpleEditCtrl::Redo() {
  if (bReadOnly || !textData.actionManager.CanRedo()) return;
  const auto [line, col] = textData.actionManager.Redo();
  nCaretLine = line;
  nCaretColumn = col;
  if (!CollapseSelection()) Repaint();
  EnsureCaretVisible(true);
}

// ---- movement ----

void CSimpleEditCtrl::FinishMove(bool bExtend, bool bHadSelection, bool bRecordDesired) {
  if (!bExtend) {
    nAnchorLine = nCaretLine;
    nAnchorColumn = nCaretColumn;
  }
  const bool scrolled = EnsureCaretVisible(false);
  // Extending changes the highlight each time. A plain move needs a repaint only when a selection
  // has disappeared and scrolling has not already drawn the view.
  if (bExtend || (bHadSelection != HasSelection() && !scrolled)) Repaint();
  // Up, down and page moves pass false and keep the old x, so a caret passing through a short line
  // returns to its former place on the next long one.
  if (bRecordDesired) ptDesiredCaret = CaretClientPos();
}

void CSimpleEditCtrl::MoveCaretHome(bool bExtend) {
  const bool had = HasSelection();
  nCaretColumn = 0;
  FinishMove(bExtend, had, true);
}

void CSimpleEditCtrl::MoveCaretEnd(bool bExtend) {
  const bool had = HasSelection();
  nCaretColumn = GetLineLength(nCaretLine, false);
  FinishMove(bExtend, had, true);
}

// A plain move starts from the caret even when there is a selection; it does not jump to the
// selection's edge. From column 0 it goes to the end of the previous line.
void CSimpleEditCtrl::MoveCaretLeft(bool bExtend) {
  const bool had = HasSelection();
  if (nCaretColumn > 0) {
    --nCaretColumn;
  } else if (nCaretLine > 0) {
    --nCaretLine;
    nCaretColumn = GetLineLength(nCaretLine, false);
  }
  FinishMove(bExtend, had, true);
}

void CSimpleEditCtrl::MoveCaretRight(bool bExtend) {
  const bool had = HasSelection();
  // The length without the break is the last caret column, so one more step right goes to the next
  // line. At the end of the last line the caret stays.
  if (nCaretColumn < GetLineLength(nCaretLine, false)) {
    ++nCaretColumn;
  } else if (nCaretLine < GetLineCount() - 1) {
    ++nCaretLine;
    nCaretColumn = 0;
  }
  FinishMove(bExtend, had, true);
}

void CSimpleEditCtrl::MoveCaretUp(bool bExtend) {
  const bool had = HasSelection();
  if (nCaretLine > 0) --nCaretLine;
  // Looks the column up from a pixel position, not a character count, so the caret keeps its place
  // on screen when characters differ in width.
  nCaretColumn = HitTestColumn(nCaretLine, ptDesiredCaret.x);
  FinishMove(bExtend, had, false);
}

void CSimpleEditCtrl::MoveCaretDown(bool bExtend) {
  const bool had = HasSelection();
  if (nCaretLine < GetLineCount() - 1) ++nCaretLine;
  nCaretColumn = HitTestColumn(nCaretLine, ptDesiredCaret.x);
  FinishMove(bExtend, had, false);
}

void CSimpleEditCtrl::MoveCaretPageUp(bool bExtend) {
  const bool had = HasSelection();
  // Sent, not posted, so the view has scrolled before the caret moves by a page. FinishMove then
  // scrolls further if the caret is still out of view.
  SendMessage(WM_VSCROLL, SB_PAGEUP, 0);
  nCaretLine = std::max(0, nCaretLine - GetVisibleLines());
  nCaretColumn = HitTestColumn(nCaretLine, ptDesiredCaret.x);
  FinishMove(bExtend, had, false);
}

void CSimpleEditCtrl::MoveCaretPageDown(bool bExtend) {
  const bool had = HasSelection();
  SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  const int last = GetLineCount() - 1;
  nCaretLine = std::min(nCaretLine + GetVisibleLines(), last);
  nCaretColumn = HitTestColumn(nCaretLine, ptDesiredCaret.x);
  FinishMove(bExtend, had, false);
}

// ---- keyboard ----

void CSimpleEditCtrl::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) {
  // With Ctrl held every key ends in this branch, so Ctrl with an arrow key neither moves the
  // caret nor reaches the base class. The letters are key codes, which are the capitals whatever
  // the Shift state.
  if (KeyDown(VK_CONTROL)) {
    switch (nChar) {
      case 'A': SelectAll(); break;
      case 'C': Copy(); break;
      case 'V': Paste(); break;
      case 'X': Cut(); break;
      case 'Y': Redo(); break;
      case 'Z': Undo(); break;
      default: break;
    }
    return;
  }
  const bool shift = KeyDown(VK_SHIFT);
  switch (nChar) {
    case VK_HOME: MoveCaretHome(shift); return;
    case VK_END: MoveCaretEnd(shift); return;
    case VK_LEFT: MoveCaretLeft(shift); return;
    case VK_RIGHT: MoveCaretRight(shift); return;
    case VK_UP: MoveCaretUp(shift); return;
    case VK_DOWN: MoveCaretDown(shift); return;
    case VK_PRIOR: MoveCaretPageUp(shift); return;
    case VK_NEXT: MoveCaretPageDown(shift); return;
    default: break;
  }
  // Shift only extends movement: Backspace, Enter and Delete are ignored with it, as is any other
  // key not handled above.
  if (shift) return;
  switch (nChar) {
    case VK_BACK: DeleteBackward(); return;
    case VK_RETURN: InsertNewLine(); return;
    case VK_DELETE: DeleteForward(); return;
    default: break;
  }
  CStockWndBase::OnKeyDown(nChar, repeatCount, flags);
}

void CSimpleEditCtrl::OnChar(UINT nChar, UINT /*repeatCount*/, UINT /*flags*/) {
  const char16_t ch = static_cast<char16_t>(nChar);
  // Backspace, Enter and the Ctrl letters also arrive here as control characters. They are not
  // printable and are dropped, as OnKeyDown has already acted on them. The range is tested on
  // nChar because ch is cut to 16 bits.
  if (nChar > 0xFFFF || !QChar(ch).isPrint()) return;
  InsertCharAtCaret(ch);
  // Matters in a read-only edit, where the insertion returns at once: typing still drops the
  // selection there.
  CollapseSelection();
}

// ---- mouse ----

void CSimpleEditCtrl::CaretToMouse(CPoint point) {
  nCaretLine = std::max(0, LineFromY(point.y));
  nCaretColumn = HitTestColumn(nCaretLine, point.x);
}

void CSimpleEditCtrl::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  UpdateCaret(true);
  CaretToMouse(point);
  // With Shift the anchor stays, and the click extends the selection to the mouse.
  if ((flags & MK_SHIFT) == 0) {
    nAnchorLine = nCaretLine;
    nAnchorColumn = nCaretColumn;
  }
  if (!EnsureCaretVisible(false)) Repaint();
  ptDesiredCaret = CaretClientPos();
  // Keeps mouse messages coming when the drag leaves the window. OnMouseMove and OnLButtonUp take
  // the capture as the sign that a drag is under way.
  SetCapture();
  bWordSelected = false;
  CStockWndBase::OnLButtonDown(flags, point);
}

void CSimpleEditCtrl::OnMouseMove(UINT flags, CPoint point) {
  if (CWnd::GetCapture() == this) {
    CaretToMouse(point);
    EnsureCaretVisible(false);
    Repaint();
    ptDesiredCaret = CaretClientPos();
  }
  CStockWndBase::OnMouseMove(flags, point);
}

void CSimpleEditCtrl::OnLButtonUp(UINT flags, CPoint point) {
  // After a double click the flag is set, and the release must not move the caret off the end of
  // the selected word.
  if (!bWordSelected && CWnd::GetCapture() == this) {
    CaretToMouse(point);
    EnsureCaretVisible(false);
    Repaint();
    ptDesiredCaret = CaretClientPos();
    ::ReleaseCapture();
  }
  CStockWndBase::OnLButtonUp(flags, point);
}

void CSimpleEditCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  CaretToMouse(point);
  const int line = nCaretLine;
  if (GetLineLength(line, true) == 0) return;
  int col = nCaretColumn;
  // A click beyond the text takes the last character, as the word search needs an existing index.
  // On a blank line this gives -1, raised to 0 below, where only the break stands.
  if (col >= GetLineLength(line, false)) --col;
  col = std::max(0, col);
  if (GetLine(line)[static_cast<size_t>(col)] == u'\r') return;
  CollapseSelection();
  nAnchorLine = line;
  // Both searches start from the same character, so the selection covers its whole run: a double
  // click on the "a" of "foo bar" puts the anchor at 4 and the caret at 7.
  nAnchorColumn = FindWordStart(line, col);
  nCaretColumn = FindWordEnd(line, col);
  Repaint();
  bWordSelected = true;
  CStockWndBase::OnLButtonDblClk(flags, point);
}
