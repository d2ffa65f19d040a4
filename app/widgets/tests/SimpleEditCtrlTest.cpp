// The text editor control against the fixed-metrics font (Courier New 18/10: narrow characters 10
// pixels, "中" 20, so a line is 22 high): typing, Enter, pastes and deletions undone and
// redone exactly with the caret, CR LF out, line breaks of every kind in, the scroll range
// from the width cache, hit testing, tabs, selection painting, paging, words, the paint of a
// key, and a render with coloured tokens.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/widgets/SimpleEditCtrl.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/window/Clipboard.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"

namespace {

using Lines = std::vector<CXStringT>;

Lines EditLinesOf(const CSimpleEditDataContainer& data) {
  Lines lines;
  for (int i = 0; i < data.GetLineCount(); ++i) lines.push_back(data.GetLine(i));
  return lines;
}

// ---------------------------------------------------------------- the control

class EditCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    ASSERT_TRUE(host.Make(RECT{100, 100, 500, 400}));
    edit.bOwnScrollBars = true;
    ASSERT_TRUE(edit.Create(CRect(0, 0, 300, 200), &host, 77));
    edit.SetFocus();
  }
  void Char(char16_t ch) { edit.SendMessage(WM_CHAR, ch, 1); }
  void Type(std::u16string_view text) {
    for (char16_t ch : text) Char(ch);
  }
  void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    vt::test::SendKey(edit, QEvent::KeyPress, qtKey, mods);
    vt::test::SendKey(edit, QEvent::KeyRelease, qtKey, mods);
  }
  std::pair<int, int> Caret() const { return {edit.nCaretLine, edit.nCaretColumn}; }
  CXStringT Text() {
    CXStringT out;
    edit.GetText(out);
    return out;
  }
  void PutOnClipboard(const CXStringT& text) {
    ASSERT_TRUE(edit.CopyTextToClipboard(text));
  }

  vt::test::FixedFontMetricsScope metrics;
  widget_test::CHostWnd host;
  CSimpleEditCtrl edit;
};

TEST_F(EditCtrlTest, FreshEditorLayoutFromTheFixedFont) {
  EXPECT_EQ(EditLinesOf(edit.textData), (Lines{u""}));
  EXPECT_EQ(edit.nLineHeight, 22);
  EXPECT_EQ(edit.nSpaceWidth, 10);
  EXPECT_EQ(edit.nCaretHeight, 20);
  EXPECT_EQ(edit.rcLineNumbers, CRect(0, 5, 16, 185)) << "one digit: the width of \"8\" plus 6";
  EXPECT_EQ(edit.rcText, CRect(26, 5, 285, 185));
  EXPECT_EQ(edit.rcPaint, CRect(0, 0, 285, 185));
  EXPECT_EQ(edit.GetVisibleLines(), 8);
  EXPECT_FALSE(edit.textData.actionManager.CanUndo());
  EXPECT_EQ(edit.GetCaretState().hOwner, edit.m_hWnd);
  EXPECT_EQ(edit.GetCaretState().rect, CRect(26, 5, 27, 25));
  EXPECT_EQ(edit.SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_WANTALLKEYS));

  // Ten lines widen the margin to two digits and number them 01 to 10.
  edit.SetText(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
  EXPECT_EQ(edit.rcLineNumbers.right, 26);
  edit.SendMessage(WM_VSCROLL, SB_TOP);
  CRecordingDC dc(300, 200);
  edit.OnDraw(&dc);
  const auto numbers = dc.Find("DrawText");
  ASSERT_EQ(numbers.size(), 8u) << "only whole visible lines";
  EXPECT_EQ(numbers[0].text, u"01");
  EXPECT_EQ(numbers[7].text, u"08");
  EXPECT_EQ(numbers[0].rect, CRect(0, 5, 26, 27));

  // A text area 55 high shows two lines: the third, partly visible one is not drawn.
  edit.MoveWindow(0, 0, 300, 55 + 5 + 5 + 10);
  EXPECT_EQ(edit.GetVisibleLines(), 2);
  EXPECT_EQ(edit.GetDrawEndLine() - edit.nTopLine, 2);
}

TEST_F(EditCtrlTest, TypingEnterPasteAndDeleteUndoAndRedoExactlyWithTheCaret) {
  struct Snapshot {
    Lines lines;
    std::pair<int, int> caret;
    bool operator==(const Snapshot&) const = default;
  };
  auto snap = [&] { return Snapshot{EditLinesOf(edit.textData), Caret()}; };
  std::vector<Snapshot> states{snap()};

  Type(u"ab");
  states.push_back(snap());
  EXPECT_EQ(edit.textData.actionManager.dequeUndo.size(), 2u) << "one group per typed character";
  Key(Qt::Key_Left);
  Key(Qt::Key_Return);  // Enter between 'a' and 'b'
  states.push_back(snap());
  EXPECT_EQ(states.back(), (Snapshot{{u"a\r", u"b"}, {1, 0}}));
  Key(Qt::Key_End);
  PutOnClipboard(u"x\r\nyy\r\nz");
  Key(Qt::Key_V, Qt::ControlModifier);
  states.push_back(snap());
  EXPECT_EQ(states.back(), (Snapshot{{u"a\r", u"bx\r", u"yy\r", u"z"}, {3, 1}}));
  // Select from column 1 of the first line to column 1 of the last, then delete.
  edit.SetCaretPosition(0, 1);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Caret(), std::make_pair(3, 1));
  Key(Qt::Key_Delete);
  states.push_back(snap());
  EXPECT_EQ(states.back(), (Snapshot{{u"a"}, {0, 1}}));
  const int typed = 2;  // 'a' and 'b' are two groups, the rest one each
  ASSERT_EQ(edit.textData.actionManager.dequeUndo.size(), static_cast<size_t>(typed + 3));

  // Undo walks back through every state, the caret where the command began.
  std::vector<Snapshot> back{states.rbegin(), states.rend()};
  std::vector<Snapshot> undone;
  for (size_t i = 0; i < typed + 3; ++i) {
    Key(Qt::Key_Z, Qt::ControlModifier);
    undone.push_back(snap());
  }
  EXPECT_EQ(undone[0], states[3]);
  EXPECT_EQ(undone[1].lines, states[2].lines);
  EXPECT_EQ(undone[1].caret, std::make_pair(1, 1)) << "the caret where Ctrl+V was pressed";
  EXPECT_EQ(undone[2], (Snapshot{{u"ab"}, {0, 1}})) << "the caret where Enter was pressed";
  EXPECT_EQ(undone[3], (Snapshot{{u"a"}, {0, 1}}));
  EXPECT_EQ(undone[4], states[0]);
  Key(Qt::Key_Z, Qt::ControlModifier);  // nothing left
  EXPECT_EQ(snap(), states[0]);

  // Redo replays forward, the caret where each command ended.
  Key(Qt::Key_Y, Qt::ControlModifier);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(snap(), states[1]);
  for (size_t i = 2; i < states.size(); ++i) {
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(snap(), states[i]) << "redo " << i;
  }
  EXPECT_EQ(Text(), u"a");

  // A new command after an undo drops the redo stack.
  Key(Qt::Key_Z, Qt::ControlModifier);
  Char(u'q');
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(edit.textData.actionManager.dequeRedo.size(), 0u);
  EXPECT_EQ(EditLinesOf(edit.textData).back(), u"zq");
}

TEST_F(EditCtrlTest, TextGoesOutWithCrLfAndEveryLineBreakComesInAsOne) {
  edit.SetText(u"a\r\nb");
  EXPECT_EQ(EditLinesOf(edit.textData), (Lines{u"a\r", u"b"}));
  CXStringT out;
  EXPECT_EQ(edit.GetText(out), 1);
  EXPECT_EQ(out, u"a\r\nb");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), u"a\r\nb") << "SetText leaves no history";

  // The private messages fill and clear it the same way.
  const CXStringT posted = u"x\r\ny\r\n";
  EXPECT_EQ(edit.SendMessage(CSimpleEditCtrl::WM_SIMPLEEDIT_SETTEXT, reinterpret_cast<WPARAM>(&posted)), 1);
  EXPECT_EQ(EditLinesOf(edit.textData), (Lines{u"x\r", u"y\r", u""}));
  EXPECT_EQ(Caret(), std::make_pair(2, 0));
  EXPECT_EQ(edit.SendMessage(CSimpleEditCtrl::WM_SIMPLEEDIT_SETTEXT, 0), 1);
  EXPECT_EQ(Text(), posted);
  EXPECT_EQ(edit.SendMessage(CSimpleEditCtrl::WM_SIMPLEEDIT_CLEAR), 1);
  EXPECT_EQ(EditLinesOf(edit.textData), (Lines{u""}));
  EXPECT_EQ(Caret(), std::make_pair(0, 0));

  // A lone CR, a lone LF and CR LF each make one line break; nothing is lost.
  edit.SetText(u"abcd");
  edit.SetCaretPosition(0, 2);
  edit.InsertText(u"1\r2\n3\r\n\r4", true);
  EXPECT_EQ(EditLinesOf(edit.textData), (Lines{u"ab1\r", u"2\r", u"3\r", u"\r", u"4cd"}));
  EXPECT_EQ(Caret(), std::make_pair(4, 1));
  for (const CXStringT& line : EditLinesOf(edit.textData)) {
    const size_t cr = line.find(u'\r');
    EXPECT_TRUE(cr == CXStringT::npos || cr + 1 == line.size()) << "a carriage return only at a line's end";
  }
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(EditLinesOf(edit.textData), (Lines{u"abcd"}));
  EXPECT_EQ(Caret(), std::make_pair(0, 2));

  // Text of line feeds only, and a paste at column 2 of 'abcd'.
  edit.InsertText(u"\n\n", true);
  EXPECT_EQ(EditLinesOf(edit.textData), (Lines{u"ab\r", u"\r", u"cd"}));
  edit.SetText(u"abcd");
  edit.SetCaretPosition(0, 2);
  PutOnClipboard(u"x\r\ny");
  edit.Paste();
  EXPECT_EQ(EditLinesOf(edit.textData), (Lines{u"abx\r", u"ycd"}));
  EXPECT_EQ(Caret(), std::make_pair(1, 1));
}

TEST_F(EditCtrlTest, ScrollRangeComesFromTheWidthCache) {
  edit.SetText(u"short\r\n" + CXStringT(40, u'w') + u"\r\nend");
  // The long line: 40 characters, 10 for its carriage return and 10 that the font gives it.
  EXPECT_EQ(edit.textData.widthManager.GetMaxWidth(), 420);
  EXPECT_EQ(edit.GetLineExtent(), 430);
  edit.EnsureCaretVisible(true);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  edit.GetScrollInfo(SB_HORZ, &si);
  EXPECT_EQ(si.nMax, 430);
  EXPECT_EQ(static_cast<int>(si.nPage), edit.rcText.Width());
  SCROLLINFO bar{};
  bar.cbSize = sizeof(bar);
  edit.scrollBarH.GetScrollInfo(&bar);
  EXPECT_EQ(bar.nMax, 430) << "the own bar gets a copy";
  EXPECT_EQ(edit.GetStyle() & (WS_HSCROLL | WS_VSCROLL), 0u) << "no system bars with own bars";

  // Deleting the long line drops the range back.
  edit.SetCaretPosition(1, 0);
  Key(Qt::Key_End, Qt::ShiftModifier);
  Key(Qt::Key_Delete);
  EXPECT_EQ(edit.textData.widthManager.GetMaxWidth(), 70);
  edit.EnsureCaretVisible(true);
  edit.GetScrollInfo(SB_HORZ, &si);
  EXPECT_EQ(si.nMax, 0) << "narrower than the text area: nothing to scroll";
}

TEST_F(EditCtrlTest, MeasuringTabsAndHitTestingAgainstTheFixedFont) {
  struct Extent {
    CXStringT text;
    int width;
  };
  const Extent extents[] = {{u"a\tb", 10 + 30 + 10}, {u"abcd\te", 40 + 40 + 10}, {u"\tx", 40 + 10}};
  for (const Extent& e : extents) EXPECT_EQ(edit.GetTextExtent(e.text).cx, e.width) << std::string(e.text.begin(), e.text.end());
  EXPECT_EQ(edit.GetTabWidth(u"a\tb", 1), 30);
  EXPECT_EQ(edit.GetTabWidth(u"abcd\te", 4), 40);
  EXPECT_EQ(edit.GetTabWidth(u"\tx", 0), 40);

  edit.SetText(u"abcd\r\nxy");
  const int left = edit.rcText.left;
  struct Hit {
    int x;
    int col;
  };
  const Hit hits[] = {
      {left - 50, 0}, {left + 4, 0}, {left + 6, 1},  // halves of 'a'
      {left + 14, 1}, {left + 16, 2},                // halves of 'b'
      {left + 39, 4}, {left + 200, 4},               // past the end: never after the CR
  };
  for (const Hit& h : hits) EXPECT_EQ(edit.HitTestColumn(0, h.x), h.col) << "x = " << h.x - left;
  EXPECT_EQ(edit.ColumnToX(0, 2), left + 20);

  // Clicks: the line from y, the column from x.
  vt::test::Click(edit, CPoint(left + 16, edit.rcText.top + 22 + 3));
  EXPECT_EQ(Caret(), std::make_pair(1, 2));
  vt::test::Click(edit, CPoint(left + 6, edit.rcText.top + 150));
  EXPECT_EQ(Caret(), std::make_pair(1, 1)) << "below the text: the last line";

  // A drag selects from the press to the release.
  vt::test::SendMouse(edit, QEvent::MouseButtonPress, CPoint(left + 6, edit.rcText.top + 3), Qt::LeftButton,
                      Qt::LeftButton);
  vt::test::SendMouse(edit, QEvent::MouseMove, CPoint(left + 26, edit.rcText.top + 25), Qt::NoButton,
                      Qt::LeftButton);
  EXPECT_EQ(Caret(), std::make_pair(1, 2)) << "the caret follows while the button is down";
  vt::test::SendMouse(edit, QEvent::MouseButtonRelease, CPoint(left + 16, edit.rcText.top + 25), Qt::LeftButton);
  EXPECT_EQ(std::make_pair(edit.nAnchorLine, edit.nAnchorColumn), std::make_pair(0, 1));
  EXPECT_EQ(Caret(), std::make_pair(1, 2));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  CXStringT selected;
  edit.GetSelectedText(selected);
  EXPECT_EQ(selected, u"bcd\rxy");
}

TEST_F(EditCtrlTest, SelectionPaintsTranslucentPiecesAndDropsTheCaretBand) {
  edit.SetText(u"abc\r\ndefg\r\nhi");
  edit.SetCaretPosition(0, 0);
  CRecordingDC plain(300, 200);
  edit.OnDraw(&plain);
  std::vector<CDrawRecord> bands;
  for (const CDrawRecord& r : plain.Find("FillSolidRect")) {
    if (r.color == edit.crCurrentLineBack) bands.push_back(r);
  }
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].rect, CRect(26, 5, 26 + 259, 27));
  EXPECT_TRUE(plain.Find("FillRectangle").empty());

  // From (0, 1) to (2, 1): the first line from column 1 past its CR, the middle line whole
  // with its CR, the last up to column 1.
  edit.nAnchorLine = 0;
  edit.nAnchorColumn = 1;
  edit.nCaretLine = 2;
  edit.nCaretColumn = 1;
  CRecordingDC dc(300, 200);
  edit.OnDraw(&dc);
  for (const CDrawRecord& r : dc.Find("FillSolidRect")) EXPECT_NE(r.color, edit.crCurrentLineBack) << "no band";
  const auto pieces = dc.Find("FillRectangle");
  ASSERT_EQ(pieces.size(), 3u);
  const int left = edit.rcText.left;
  EXPECT_EQ(pieces[0].rect, CRect(left + 10, 5, left + 50, 27));   // "bc" + CR (10 + 10)
  EXPECT_EQ(pieces[1].rect, CRect(left, 49, left + 10, 71));       // "h"
  EXPECT_EQ(pieces[2].rect, CRect(left, 27, left + 60, 49));       // "defg" + CR
  for (const auto& p : pieces) EXPECT_EQ(p.color, 0x80316AC5u) << "crSelection at alpha 0x80";

  // Text drawn through the line hook: tabs as gaps, the CR not drawn.
  edit.SetText(u"a\tb\r\nz");
  CRecordingDC text(300, 200);
  edit.OnDraw(&text);
  const auto runs = text.Find("TextOut");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, u"a");
  EXPECT_EQ(runs[1].text, u"b");
  EXPECT_EQ(runs[1].points.at(0).x, left + 40);
  EXPECT_EQ(runs[2].text, u"z");
}

TEST_F(EditCtrlTest, PageDownStopsAtTheLastPage) {
  CXStringT text;
  for (int i = 0; i < 20; ++i) text += u"line\r\n";
  text += u"last";
  edit.SetText(text);  // 21 lines, 8 visible
  edit.SetCaretPosition(0, 0);
  edit.EnsureCaretVisible(false);
  EXPECT_EQ(edit.nTopLine, 0);
  std::vector<int> tops;
  for (int i = 0; i < 4; ++i) {
    Key(Qt::Key_PageDown);
    tops.push_back(edit.nTopLine);
  }
  EXPECT_EQ(tops, (std::vector<int>{8, 13, 13, 13}));
  EXPECT_EQ(edit.nCaretLine, 20);
  EXPECT_EQ(edit.GetDrawEndLine(), 21) << "the last page is full";
  edit.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(edit.nTopLine, 13);

  // The own bars drive the editor and end showing its position.
  edit.scrollBarV.DoScroll(SB_THUMBTRACK, 5);
  EXPECT_EQ(edit.nTopLine, 5);
  EXPECT_EQ(edit.scrollBarV.GetScrollPos(), 5);
  EXPECT_EQ(edit.GetScrollPos(SB_VERT), 5);

  // A wheel notch scrolls three lines; a touchpad's parts of a notch add up, a line for
  // each third of a notch, and a turn the other way starts again.
  edit.SendMessage(WM_VSCROLL, SB_TOP);
  struct Turn {
    short delta;
    int top;
  };
  const Turn turns[] = {{-WHEEL_DELTA, 3}, {WHEEL_DELTA, 0}, {-15, 0}, {-15, 0}, {-15, 1}, {-100, 3},
                        {-5, 3},           {30, 3},          {20, 2},  {-39, 2}, {-1, 3}};
  for (const Turn& turn : turns) {
    edit.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(turn.delta)), 0);
    EXPECT_EQ(edit.nTopLine, turn.top) << turn.delta;
  }

  // With the caret on the line below the last visible one, one line of scrolling.
  edit.SendMessage(WM_VSCROLL, SB_TOP);
  edit.SetCaretPosition(8, 0);
  EXPECT_TRUE(edit.EnsureCaretVisible(false));
  EXPECT_EQ(edit.nTopLine, 1);
}

TEST_F(EditCtrlTest, WordsVerticalGoalColumnAndKeysThatDoNothing) {
  edit.SetText(u"ab_c1+d\r\n\r\nxyz");
  const int y0 = edit.rcText.top + 3;
  const int left = edit.rcText.left;
  edit.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(left + 15, y0));  // on 'b'
  EXPECT_EQ(edit.nAnchorColumn, 0);
  EXPECT_EQ(edit.nCaretColumn, 5);
  CXStringT word;
  edit.GetSelectedText(word);
  EXPECT_EQ(word, u"ab_c1");
  edit.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(left + 53, y0));  // on '+'
  word.clear();
  edit.GetSelectedText(word);
  EXPECT_EQ(word, u"+");
  // A real double click: its first click puts caret and anchor on the line.
  vt::test::Click(edit, CPoint(left + 5, y0 + 22));
  edit.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(left + 5, y0 + 22));  // the empty line
  EXPECT_FALSE(edit.HasSelection());

  // Up and Down keep aiming at the remembered x.
  edit.SetText(CXStringT(12, u'l') + u"\r\nabc\r\n" + CXStringT(12, u'm'));
  edit.SetCaretPosition(0, 10);
  Key(Qt::Key_Home);
  for (int i = 0; i < 10; ++i) Key(Qt::Key_Right);
  Key(Qt::Key_Down);
  EXPECT_EQ(Caret(), std::make_pair(1, 3));
  Key(Qt::Key_Down);
  EXPECT_EQ(Caret(), std::make_pair(2, 10));

  // Tab, Shift+Enter and Ctrl+Home change nothing.
  const CXStringT before = Text();
  Key(Qt::Key_Tab);
  edit.SendMessage(WM_CHAR, u'\t', 1);
  Key(Qt::Key_Return, Qt::ShiftModifier);
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(Caret(), std::make_pair(2, 10));
}

TEST_F(EditCtrlTest, SelectAllReplacedIsOneStepAndReadOnlyRefusesEdits) {
  edit.SetText(u"old\r\ntext");
  edit.SelectAll();
  edit.InsertText(u"new", true);
  EXPECT_EQ(Text(), u"new");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Text(), u"old\r\ntext");
  EXPECT_EQ(Caret(), std::make_pair(1, 4)) << "where the caret stood: the end";

  edit.bReadOnly = true;
  Type(u"x");
  Key(Qt::Key_Return);
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Text(), u"old\r\ntext");
  // Cut in a read-only editor copies and drops the selection.
  edit.SetCaretPosition(0, 0);
  Key(Qt::Key_End, Qt::ShiftModifier);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Text(), u"old\r\ntext");
  EXPECT_FALSE(edit.HasSelection());
  CXStringT clip;
  edit.GetClipboardText(clip);
  EXPECT_EQ(clip, u"old");

  // Ctrl+C without a selection empties the clipboard.
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST_F(EditCtrlTest, ClipboardHeldElsewhereShowsTheMessageAndChangesNothing) {
  edit.SetText(u"abc");
  edit.SelectAll();
  CMessageBoxRecorder boxes;
  ASSERT_TRUE(OpenClipboard(host.m_hWnd));
  Key(Qt::Key_C, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(GetOpenClipboardWindow(), host.m_hWnd) << "the holder keeps it";
  CloseClipboard();
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"OpenClipboard() 或 EmptyClipboard()失败!",
                                                         u"OpenClipboard() 或 EmptyClipboard()失败!"}));
  EXPECT_EQ(Text(), u"abc");
  EXPECT_FALSE(edit.textData.actionManager.CanUndo()) << "an empty paste leaves no undo step";

  // Once free, the copy goes out with CR LF.
  edit.SetText(u"a\r\nb");
  edit.SelectAll();
  Key(Qt::Key_C, Qt::ControlModifier);
  CXStringT clip;
  edit.GetClipboardText(clip);
  EXPECT_EQ(clip, u"a\r\nb");
  EXPECT_EQ(GetOpenClipboardWindow(), static_cast<HWND>(0));
}

// The formula editors colour their tokens through the line hook; this one paints digits red
// and the word "MA" blue.
class CTokenEdit : public CSimpleEditCtrl {
 public:
  void OnDrawLine(CDC* pDC, int nLine) override {
    const CXStringT& line = GetLine(nLine);
    const int n = GetLineLength(nLine, false);
    int x = rcText.left - GetHScrollPos();
    const int y = rcText.top + (nLine - nTopLine) * nLineHeight;
    for (int i = 0; i < n; ++i) {
      const char16_t ch = line[static_cast<size_t>(i)];
      COLORREF color = crText;
      if (ch >= u'0' && ch <= u'9') color = RGB(220, 0, 0);
      if (line.compare(static_cast<size_t>(FindWordStart(nLine, i)), 2, u"MA") == 0 && FindWordEnd(nLine, i) - FindWordStart(nLine, i) == 2)
        color = RGB(0, 0, 220);
      pDC->SetTextColor(color);
      pDC->TextOut(x, y, &line[static_cast<size_t>(i)], 1);
      x += pDC->GetTextExtent(&line[static_cast<size_t>(i)], 1).cx;
    }
    pDC->SetTextColor(crText);
    DrawLineEndMark(pDC, POINT{x + 1, y + nLineHeight / 2 + 2}, crLineEndMark, n < static_cast<int>(line.size()));
  }
};

// Counts the lines it draws.
class CCountingEdit : public CSimpleEditCtrl {
 public:
  void OnDrawLine(CDC* pDC, int nLine) override {
    ++drawn;
    CSimpleEditCtrl::OnDrawLine(pDC, nLine);
  }
  int drawn = 0;
};

// A key paints the page once (the paint message after it redraws only the caret's line), and
// what the window shows then is what a whole repaint shows.
TEST(EditRenderTest, AKeyDrawsThePageOnceAndShowsWhatAWholePaintShows) {
  vt::test::QtApp();
  vt::test::FixedFontMetricsScope metrics;
  widget_test::CHostWnd host;
  ASSERT_TRUE(host.Make(RECT{100, 100, 500, 400}));
  CCountingEdit edit;
  ASSERT_TRUE(edit.Create(CRect(0, 0, 300, 200), &host, 79));
  edit.SetFocus();
  edit.SetText(u"alpha\r\nbeta\r\ngamma\r\ndelta");
  edit.SetCaretPosition(1, 2);
  edit.EnsureCaretVisible(true);
  vt::test::PumpPending();

  edit.drawn = 0;
  edit.SendMessage(WM_CHAR, u'x', 1);
  edit.UpdateWindow();
  EXPECT_LE(edit.drawn, edit.GetLineCount() + 1) << "each line once, the caret's line once more";

  const auto key = [&](int qtKey) {
    vt::test::SendKey(edit, QEvent::KeyPress, qtKey);
    vt::test::SendKey(edit, QEvent::KeyRelease, qtKey);
  };
  key(Qt::Key_Right);
  key(Qt::Key_Down);
  edit.SendMessage(WM_CHAR, u'y', 1);
  key(Qt::Key_Up);
  vt::test::PumpPending();
  const QImage shown = vt::test::ScreenImage(edit);
  ASSERT_FALSE(shown.isNull());
  edit.InvalidateRect(nullptr, FALSE);
  edit.UpdateWindow();
  vt::test::PumpPending();
  EXPECT_TRUE(vt::test::ScreenImage(edit) == shown);
}

TEST(EditRenderTest, SelectionAndColouredTokensThroughTheLineHook) {
  vt::test::QtApp();
  widget_test::CHostWnd host;
  ASSERT_TRUE(host.Make(RECT{100, 100, 520, 320}));
  CTokenEdit edit;
  ASSERT_TRUE(edit.Create(CRect(0, 0, 420, 220), &host, 78));
  edit.SetFocus();
  edit.SetText(u"MA5:=MA(CLOSE,5);\r\nMA10:=MA(CLOSE,10);\r\nDIFF:=MA5-MA10;\r\n\r\n{均线差}");
  edit.nAnchorLine = 1;
  edit.nAnchorColumn = 6;
  edit.nCaretLine = 2;
  edit.nCaretColumn = 4;
  edit.EnsureCaretVisible(true);
  vt::test::PumpPending();
  const std::string path = vt::test::RenderToPng(host, "simple_edit_tokens");
  EXPECT_FALSE(path.empty());
}

}  // namespace
