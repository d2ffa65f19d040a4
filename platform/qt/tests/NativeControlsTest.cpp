// The standard controls over native widgets: keys through the bridge, notifications to
// the parent in order, and the messages the code sends.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <set>

#include "platform/qt/controls/Button.h"
#include "platform/qt/controls/Controls.h"
#include "platform/qt/gdi/Image.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/tests/TestWindow.h"

namespace {

using vt::test::PumpPending;

// A parent that logs what passes its PreTranslateMessage and may take keys.
class CHostWnd : public CTestWnd {
 public:
  // Copies of the messages, in the order they were offered. Messages for child controls land here
  // too, so a test picks out one control by `hwnd`. The tests do not empty the log between steps:
  // they filter it or compare its size before and after.
  std::vector<MSG> pretranslated;
  UINT takeKey = 0;  // a VK code to take at WM_KEYDOWN

  // Logs before it decides, so a key that is taken still shows up in `pretranslated`. It can stop
  // nothing but a WM_KEYDOWN; the other messages get FALSE and go on to the control.
  BOOL PreTranslateMessage(MSG* msg) override {
    pretranslated.push_back(*msg);
    return msg->message == WM_KEYDOWN && msg->wParam == takeKey;
  }
  // The notification codes of WM_COMMAND from the control `id`, in order.
  std::vector<UINT> Codes(UINT id) const {
    // WM_COMMAND packs the control's id in the low word of wParam and the notification in the high
    // word. EN_CHANGE (0x0300) from control 101 (0x65) arrives as 0x03000065, which yields 0x0300
    // for `Codes(101)` and nothing for another id.
    std::vector<UINT> codes;
    for (const LoggedMessage& m : Of(WM_COMMAND)) {
      if (LOWORD(m.wParam) == id) codes.push_back(HIWORD(m.wParam));
    }
    return codes;
  }
};


// Types each character of `text` as a key of its own.
void Type(CWnd& ctrl, const QString& text) {
  // Qt's key codes for letters equal the upper-case characters, so 'm' is sent as key 0x4D with
  // the text "m". The case that was typed survives in the text alone. Iterating by QChar would
  // split a character outside the basic plane into two keys.
  for (const QChar c : text) Press(ctrl, c.toUpper().unicode(), QString(c));
}

// Presses and releases a mouse button on a point of a widget (a view's viewport).
void ClickAt(QWidget* surface, QPoint at, Qt::MouseButton button = Qt::LeftButton, bool twice = false) {
  // A double click is press, release, double-click, release: the double-click event stands in for
  // the second press, as Qt delivers it. `sendEvent` runs the handlers before it returns, so a
  // test can check the outcome right after the call without pumping.
  std::vector<QEvent::Type> types{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
  if (twice) types.insert(types.end(), {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
  for (const QEvent::Type type : types) {
    // `held` is the state after the event, so a release has to report no button. `at` is in the
    // surface's own coordinates; for an item view that means the viewport's, the same ones that
    // `visualRect` and `visualItemRect` return.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, surface->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(surface, &event);
  }
}

CXStringT TextOf(const CWnd& wnd) {
  CXStringT text;
  wnd.GetWindowText(text);
  return text;
}

// Each test gets a new fixture and so a new parent with empty logs. `m_parent` is a member while
// the controls are locals of the test body, so the controls are destroyed before the parent they
// were created in.
class NativeControlsTest : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    // A fatal failure in SetUp makes googletest skip the test body, so the tests may take the
    // parent window for granted.
    ASSERT_TRUE(m_parent.Make(nullptr, CRect(0, 0, 480, 360)));
  }
  CHostWnd m_parent;
};

// Takes only digits (and the editing characters below a space), as a subclass would.
class CDigitsEdit : public CEdit {
 protected:
  void OnChar(UINT nChar, UINT repeatCount, UINT flags) override {
    // Leaving without the base call drops the character: the text stays as it is and no EN_CHANGE
    // follows. Backspace is 0x08, below 0x20, so it passes this check and still edits.
    if (nChar >= 0x20 && (nChar < '0' || nChar > '9')) return;
    CEdit::OnChar(nChar, repeatCount, flags);
  }
};

// Upper-cases what is typed by passing another character on.
class CUpperEdit : public CEdit {
 protected:
  void OnChar(UINT nChar, UINT, UINT flags) override {
    // The two cases lie 32 apart, so 's' (0x73) becomes 'S' (0x53). In MFC the base OnChar handles
    // the message as it first arrived and would lose the changed character, which is why the new
    // one goes through DefWindowProc instead.
    if (nChar >= 'a' && nChar <= 'z') nChar -= 'a' - 'A';
    DefWindowProc(WM_CHAR, nChar, flags);
  }
};

// Follows a key the whole way: through the parent's PreTranslateMessage, into the edit, and back
// to the parent as WM_COMMAND. The counts build on each other, so a step added in the middle
// shifts the totals checked at the end.
TEST_F(NativeControlsTest, KeysTypedIntoAnEditPassThePreTranslateWalkAndNotifyTheParent) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 34), &m_parent, 101));
  edit.SetFocus();
  ASSERT_EQ(CWnd::GetFocus(), &edit);
  Type(edit, "60");
  EXPECT_EQ(TextOf(edit), CXStringT(u"60"));
  EXPECT_EQ(m_parent.Codes(101), (std::vector<UINT>{EN_SETFOCUS, EN_CHANGE, EN_CHANGE}));
  // Each key went through the parent's PreTranslateMessage as WM_KEYDOWN, WM_CHAR, WM_KEYUP.
  std::vector<UINT> walked;
  for (const MSG& m : m_parent.pretranslated) {
    if (m.hwnd == edit.m_hWnd) walked.push_back(m.message);
  }
  EXPECT_EQ(walked, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP}));

  // A key the parent takes never reaches the edit, nor do its characters.
  m_parent.takeKey = 'X';
  // Qt::Key_X and 'X' are both 0x58, so the parent takes this WM_KEYDOWN. The text must stay "60"
  // and no further EN_CHANGE may come.
  Press(edit, Qt::Key_X, "x");
  EXPECT_EQ(TextOf(edit), CXStringT(u"60"));
  // Editing keys act when nothing swallows them; committed input-method text is typed.
  Press(edit, Qt::Key_Backspace, "\b");
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("万科"));
  QApplication::sendEvent(Native(edit), &commit);
  EXPECT_EQ(TextOf(edit), CXStringT(u"6万科"));
  // Three codes from before (focus, '6', '0'), one for the Backspace that leaves "6", and one for
  // the commit. The two committed characters count as a single change, and the key the parent took
  // adds none.
  EXPECT_EQ(m_parent.Codes(101).size(), 5u);
}

// Covers both things a subclass does in OnChar: drop a character, or hand on a different one. Both
// rely on typed text reaching OnChar before the widget inserts it.
TEST_F(NativeControlsTest, ASubclassedEditSwallowsOrChangesCharacters) {
  CDigitsEdit digits;
  ASSERT_TRUE(digits.Create(WS_VISIBLE, CRect(10, 10, 200, 34), &m_parent, 102));
  digits.SetFocus();
  Type(digits, "1a2.3");
  EXPECT_EQ(TextOf(digits), CXStringT(u"123"));
  Press(digits, Qt::Key_Backspace, "\b");
  EXPECT_EQ(TextOf(digits), CXStringT(u"12"));
  // Four changes: the digits 1, 2 and 3, then the Backspace. The dropped 'a' and '.' must not be
  // reported, as the text did not change.
  EXPECT_EQ(m_parent.Codes(102), (std::vector<UINT>{EN_SETFOCUS, EN_CHANGE, EN_CHANGE, EN_CHANGE, EN_CHANGE}));

  CUpperEdit upper;
  ASSERT_TRUE(upper.Create(WS_VISIBLE, CRect(10, 40, 200, 64), &m_parent, 103));
  upper.SetFocus();
  Type(upper, "sh60");
  EXPECT_EQ(TextOf(upper), CXStringT(u"SH60"));
  EXPECT_EQ(m_parent.Codes(102).back(), static_cast<UINT>(EN_KILLFOCUS)) << "focus moved on";
}

// The same input as for the digits subclass, but here the ES_NUMBER style alone has to do the
// filtering.
TEST_F(NativeControlsTest, ANumberEditTakesDigitsOnly) {
  CEdit digits;
  ASSERT_TRUE(digits.Create(WS_VISIBLE | ES_NUMBER, CRect(10, 10, 200, 34), &m_parent, 104));
  digits.SetFocus();
  Type(digits, "1a2.3");
  EXPECT_EQ(TextOf(digits), CXStringT(u"123"));
}

// ES_UPPERCASE: letters typed, committed by an input method or pasted arrive in upper
// case; a subclass's OnChar still sees them as typed, as the edit class converts them.
TEST_F(NativeControlsTest, AnUpperCaseEditTakesLettersInUpperCase) {
  // Records the character before the base class gets it. Lower case in `seen` next to upper case
  // in the text shows that the conversion happens after OnChar, inside the edit itself.
  class CSeenEdit : public CEdit {
   public:
    std::vector<UINT> seen;

   protected:
    void OnChar(UINT nChar, UINT repeatCount, UINT flags) override {
      seen.push_back(nChar);
      CEdit::OnChar(nChar, repeatCount, flags);
    }
  } name;
  ASSERT_TRUE(name.Create(WS_VISIBLE | ES_UPPERCASE, CRect(10, 10, 200, 34), &m_parent, 108));
  name.SetFocus();
  Type(name, "ma5");
  EXPECT_EQ(TextOf(name), CXStringT(u"MA5"));
  EXPECT_EQ(name.seen, (std::vector<UINT>{'m', 'a', '5'}));
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("x均线"));
  QApplication::sendEvent(Native(name), &commit);
  EXPECT_EQ(TextOf(name), CXStringT(u"MA5X均线"));
  // Selecting everything first means the result holds the replacement and nothing of "MA5X均线".
  // ReplaceSel takes a different route from typing and from input-method commits, so the
  // conversion is checked there too.
  name.SetSel(0, -1);
  name.ReplaceSel(u"kdj_é");
  EXPECT_EQ(TextOf(name), CXStringT(u"KDJ_é")) << "a-z only, as the C locale maps them";

  // The counterpart without ES_UPPERCASE: the letters stay as typed, so the conversion above comes
  // from the style.
  CEdit plain;
  ASSERT_TRUE(plain.Create(WS_VISIBLE, CRect(10, 40, 200, 64), &m_parent, 109));
  plain.SetFocus();
  Type(plain, "ma");
  EXPECT_EQ(TextOf(plain), CXStringT(u"ma"));
}

// The second edit gets a bare Qt focus event and no SetFocus call, so the layer has to notice the
// change from the widget's side. The full wParam is compared because the order across both
// controls matters: the old one reports its loss before the new one reports its gain.
TEST_F(NativeControlsTest, FocusThatReachesTheWidgetMovesTheLayersFocus) {
  CEdit first;
  CEdit second;
  ASSERT_TRUE(first.Create(WS_VISIBLE, CRect(10, 10, 200, 34), &m_parent, 106));
  ASSERT_TRUE(second.Create(WS_VISIBLE, CRect(10, 40, 200, 64), &m_parent, 107));
  first.SetFocus();
  // What Qt tells a widget that a click focused (the offscreen platform has no active
  // window to give real focus to).
  QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(Native(second), &focusIn);
  EXPECT_EQ(CWnd::GetFocus(), &second);
  std::vector<UINT> order;
  for (const LoggedMessage& m : m_parent.Of(WM_COMMAND)) order.push_back(m.wParam);
  EXPECT_EQ(order, (std::vector<UINT>{MAKEWPARAM(106, EN_SETFOCUS), MAKEWPARAM(106, EN_KILLFOCUS),
                                      MAKEWPARAM(107, EN_SETFOCUS)}));
}

TEST_F(NativeControlsTest, EditMessagesActOnTheWidget) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, CRect(10, 10, 200, 34), &m_parent, 104));
  edit.SetWindowText(u"600000");
  EXPECT_EQ(m_parent.Codes(104), (std::vector<UINT>{EN_CHANGE})) << "setting the text notifies, as in Win32";
  int start = -1;
  int end = -1;
  edit.SetSel(0, -1);
  edit.GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 6);
  edit.SetSel(2, 4);
  // The range 2 to 4 of "600000" covers its third and fourth characters, so "60" + "88" + "00"
  // gives "608800". The caret ends behind the inserted text, at 2 + 2 = 4, with nothing selected.
  edit.ReplaceSel(u"88");
  EXPECT_EQ(TextOf(edit), CXStringT(u"608800"));
  edit.GetSel(start, end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 4) << "the caret follows the replacement";
  // With the caret at the start and nothing selected, a '9' that slipped through would show up as
  // "9608800".
  edit.SetSel(0, 0);
  edit.SetReadOnly();
  edit.SetFocus();
  Type(edit, "9");
  EXPECT_EQ(TextOf(edit), CXStringT(u"608800")) << "a read-only edit takes no typing";
  EXPECT_NE(edit.GetStyle() & ES_READONLY, 0u);

  // The selection runs across the line break, so the replacement has to remove both lines and the
  // break between them.
  CEdit multi;
  ASSERT_TRUE(multi.Create(WS_VISIBLE | ES_MULTILINE, CRect(10, 40, 200, 120), &m_parent, 105));
  multi.SetWindowText(u"第一行\n第二行");
  multi.SetSel(0, -1);
  multi.ReplaceSel(u"新");
  EXPECT_EQ(TextOf(multi), CXStringT(u"新"));
}

TEST_F(NativeControlsTest, AComboBoxReportsWhatTheUserPicksOrTypesButNotWhatTheCodeSets) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 200, 200), &m_parent, 201));
  EXPECT_EQ(combo.AddString(u"日线"), 0);
  EXPECT_EQ(combo.AddString(u"周线"), 1);
  // Inserting at 0 moves the two earlier entries to 1 and 2, and the indexes below count on that.
  // Position 9 lies past the end and is refused without adding anything, so the count stays at 3.
  EXPECT_EQ(combo.InsertString(0, u"分时图"), 0);
  EXPECT_EQ(combo.InsertString(9, u"x"), static_cast<int>(CB_ERR));
  EXPECT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.GetCurSel(), -1) << "adding selects nothing";
  EXPECT_EQ(combo.SetCurSel(1), 1);
  EXPECT_EQ(combo.SetItemData(2, 1), TRUE);
  EXPECT_EQ(combo.GetItemData(2), 1u);
  // CB_ERR is -1. Going through the signed LRESULT first widens it to all one bits at pointer
  // size, which is what the unsigned return value holds after a failure.
  EXPECT_EQ(combo.GetItemData(7), static_cast<DWORD_PTR>(static_cast<LRESULT>(CB_ERR)));
  EXPECT_EQ(combo.FindStringExact(-1, u"周线"), 2);
  EXPECT_EQ(combo.FindStringExact(-1, u"月线"), static_cast<int>(CB_ERR));
  CXStringT text;
  EXPECT_EQ(combo.GetLBText(0, text), 3);
  EXPECT_EQ(text, CXStringT(u"分时图"));
  EXPECT_EQ(TextOf(combo), CXStringT(u"日线"));
  EXPECT_TRUE(m_parent.Codes(201).empty()) << "the code's changes are not reported";

  combo.SetFocus();
  // The one step here that the user makes: Down moves from index 1 to 2 and is reported once. The
  // SetFocus before it adds no code, and neither did the SetCurSel by the program.
  Press(combo, Qt::Key_Down);
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_EQ(TextOf(combo), CXStringT(u"周线"));
  EXPECT_EQ(m_parent.Codes(201), (std::vector<UINT>{CBN_SELCHANGE}));
  // DeleteString answers with the number of entries left, here 2. As the deleted entry was the
  // selected one, the selection becomes -1 and does not move to a neighbour.
  EXPECT_EQ(combo.DeleteString(2), 2);
  EXPECT_EQ(combo.GetCurSel(), -1);

  CComboBox editable;
  ASSERT_TRUE(editable.Create(WS_VISIBLE | CBS_DROPDOWN, CRect(10, 40, 200, 200), &m_parent, 202));
  editable.AddString(u"600000");
  editable.SetFocus();
  // The list holds "600000", which begins with the same digits, yet the field must keep "60":
  // typing is not completed from the list. Each key gives one CBN_EDITCHANGE.
  Type(editable, "60");
  EXPECT_EQ(TextOf(editable), CXStringT(u"60"));
  EXPECT_EQ(m_parent.Codes(202), (std::vector<UINT>{CBN_EDITCHANGE, CBN_EDITCHANGE}));
}

// The dropped-down list of a combo box offers its clicks to the class first; an owner-drawn
// drop-down list has its parent draw the selection field as well.
TEST_F(NativeControlsTest, AComboBoxsDropListOffersItsClicksAndItsFieldIsOwnerDrawn) {
  // `keep` is the answer to the offered click. TRUE means the class took it, so the list stays
  // open and the selection stays as it was; FALSE lets the list pick the item and close. The item
  // is recorded in either case.
  class CKeepOpenCombo : public CComboBox {
   public:
    std::vector<int> offered;
    BOOL keep = TRUE;

   protected:
    BOOL OnDropListItemClick(int item) override {
      offered.push_back(item);
      return keep;
    }
  } combo;
  std::vector<std::pair<int, UINT>> drawn;  // itemID, ODS_COMBOBOXEDIT
  m_parent.hook = [&](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_DRAWITEM) return std::nullopt;
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // The state is masked down to the one flag of interest, so bits such as focus or selection do
    // not disturb the comparison.
    drawn.emplace_back(static_cast<int>(item->itemID), item->itemState & ODS_COMBOBOXEDIT);
    return TRUE;
  };
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                           CRect(10, 10, 200, 200), &m_parent, 203));
  for (const char16_t* period : {u"分笔", u"分时图", u"1分钟"}) combo.AddString(period);
  combo.SetCurSel(0);
  // `grab()` paints the widget before it returns, so `drawn` is filled by the next line without
  // turning the event loop.
  Native(combo)->grab();
  EXPECT_EQ(drawn, (std::vector<std::pair<int, UINT>>{{0, ODS_COMBOBOXEDIT}})) << "the field, by the parent";

  EXPECT_FALSE(combo.GetDroppedState());
  combo.ShowDropDown();
  ASSERT_TRUE(combo.GetDroppedState());
  auto* view = qobject_cast<QComboBox*>(Native(combo))->view();
  ClickAt(view->viewport(), view->visualRect(view->model()->index(2, 0)).center());
  EXPECT_EQ(combo.offered, std::vector<int>{2});
  EXPECT_TRUE(combo.GetDroppedState()) << "a click the class took leaves the list open";
  EXPECT_EQ(combo.GetCurSel(), 0);
  // Space picks the current row, so the row is first moved to 1. The pick from the keyboard must
  // be offered to the class just as a click is, which adds 1 to `offered`.
  view->setCurrentIndex(view->model()->index(1, 0));
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(view, &space);
  EXPECT_EQ(combo.offered, (std::vector<int>{2, 1}));

  combo.keep = FALSE;
  ClickAt(view->viewport(), view->visualRect(view->model()->index(2, 0)).center());
  EXPECT_FALSE(combo.GetDroppedState()) << "a click left to the list picks the item";
  EXPECT_EQ(combo.GetCurSel(), 2);
  // One report for the whole test: SetCurSel(0) came from the program, and the two picks that the
  // class took changed nothing. Only the last click moved the selection.
  EXPECT_EQ(m_parent.Codes(203), (std::vector<UINT>{CBN_SELCHANGE}));
  combo.ShowDropDown();
  combo.ShowDropDown(FALSE);
  EXPECT_FALSE(combo.GetDroppedState());
}

// Compares a list with LBS_NOTIFY to one without it. Selecting by code stays quiet, while a key or
// a click by the user is reported.
TEST_F(NativeControlsTest, AListBoxWithNotifyReportsSelectionAndDoubleClick) {
  CListBox list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_NOTIFY, CRect(10, 10, 200, 200), &m_parent, 250));
  for (const char16_t* name : {u"浦发银行", u"万科A", u"平安银行"}) list.AddString(name);
  EXPECT_EQ(list.GetCurSel(), static_cast<int>(LB_ERR));
  EXPECT_EQ(list.SetCurSel(0), 0);
  EXPECT_TRUE(m_parent.Codes(250).empty());
  list.SetItemData(1, 600036);
  EXPECT_EQ(list.GetItemData(1), 600036u);

  list.SetFocus();
  Press(list, Qt::Key_Down);
  EXPECT_EQ(list.GetCurSel(), 1);
  CXStringT text;
  EXPECT_EQ(list.GetText(1, text), 3);
  EXPECT_EQ(text, CXStringT(u"万科A"));

  auto* view = qobject_cast<QListWidget*>(Native(list));
  ASSERT_NE(view, nullptr);
  // `visualItemRect` answers in viewport coordinates, so the events below go to the viewport and
  // not to the list widget itself.
  const QPoint at = view->visualItemRect(view->item(2)).center();
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
  }
  EXPECT_EQ(list.GetCurSel(), 2);
  // The first change is the Down key, the second the click on row 2. The double click lands on the
  // row that is already selected, so it adds LBN_DBLCLK and no third change.
  EXPECT_EQ(m_parent.Codes(250), (std::vector<UINT>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
  EXPECT_EQ(list.DeleteString(0), 2);
  EXPECT_EQ(list.GetCount(), 2);

  CListBox quiet;
  ASSERT_TRUE(quiet.Create(WS_VISIBLE, CRect(210, 10, 400, 200), &m_parent, 251));
  quiet.AddString(u"a");
  quiet.AddString(u"b");
  quiet.SetFocus();
  Press(quiet, Qt::Key_Down);
  EXPECT_TRUE(m_parent.Codes(251).empty()) << "without LBS_NOTIFY the parent hears nothing";
}

TEST_F(NativeControlsTest, ATreeReportsSelectionExpansionAndClicksInOrder) {
  std::vector<UINT> codes;
  std::vector<HTREEITEM> selected;
  bool refuseExpanding = false;
  // Logs the code of each WM_NOTIFY and answers it. The answer counts for TVN_ITEMEXPANDING, where
  // 1 forbids the expansion; the other codes get 0. NMTREEVIEW begins with an NMHDR, so the same
  // lParam can be read as either once the code is known.
  m_parent.hook = [&](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_NOTIFY) return std::nullopt;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    codes.push_back(header->code);
    if (header->code == TVN_SELCHANGED) selected.push_back(reinterpret_cast<const NMTREEVIEW*>(lParam)->itemNew.hItem);
    return header->code == TVN_ITEMEXPANDING && refuseExpanding ? 1 : 0;
  };
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, CRect(10, 10, 300, 300),
                          &m_parent, 274));
  const HTREEITEM root = tree.InsertItem(u"股票公式库");
  const HTREEITEM group = tree.InsertItem(u"技术指标", root);
  const HTREEITEM macd = tree.InsertItem(u"MACD", group);
  // TVI_FIRST puts this item ahead of `group`, although it was added later. The Down keys further
  // on depend on that order.
  const HTREEITEM first = tree.InsertItem(u"特色指标", root, TVI_FIRST);
  tree.SetItemData(macd, 42);
  EXPECT_EQ(tree.GetCount(), 4u);
  EXPECT_EQ(tree.GetChildItem(root), first);
  EXPECT_EQ(tree.GetNextSiblingItem(first), group);
  EXPECT_EQ(tree.GetParentItem(macd), group);
  EXPECT_EQ(tree.GetItemData(macd), 42u);
  EXPECT_EQ(tree.GetItemText(group), CXStringT(u"技术指标"));
  EXPECT_TRUE(codes.empty()) << "inserting and expanding by code is quiet";
  tree.Expand(root, TVE_EXPAND);
  EXPECT_TRUE(codes.empty());

  // Unlike inserting and expanding, selecting by code is reported, with the same pair of codes as
  // a selection by the user.
  EXPECT_TRUE(tree.SelectItem(root));
  EXPECT_EQ(codes, (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED}));
  codes.clear();
  tree.SetFocus();
  // With the root open, the rows are root, `first`, `group`, so two Down keys lead from the root
  // to `group`. Had the Expand above not opened the root, there would be no second row to go to.
  Press(tree, Qt::Key_Down);
  Press(tree, Qt::Key_Down);
  EXPECT_EQ(tree.GetSelectedItem(), group);
  EXPECT_EQ(selected.back(), group);
  // Opening with the keyboard asks first; a refusal keeps it closed.
  refuseExpanding = true;
  Press(tree, Qt::Key_Right);
  EXPECT_EQ(tree.GetChildItem(group), macd);
  refuseExpanding = false;
  Press(tree, Qt::Key_Right);
  // Two pairs for the two Down keys, then a lone TVN_ITEMEXPANDING for the refused attempt, then
  // EXPANDING and EXPANDED for the one that was allowed.
  EXPECT_EQ(codes, (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED, TVN_SELCHANGING, TVN_SELCHANGED,
                                      TVN_ITEMEXPANDING, TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));

  // Clicks: on an item it selects and reports NM_CLICK; right and double clicks too.
  auto* view = qobject_cast<QTreeWidget*>(Native(tree));
  ASSERT_NE(view, nullptr);
  PumpPending();
  // The handle is cast straight to the widget's item, so this test depends on an HTREEITEM being
  // the address of a QTreeWidgetItem. The rectangle is not empty because `group` was opened just
  // before.
  const QRect macdRect = view->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(macd));
  ASSERT_FALSE(macdRect.isEmpty());
  codes.clear();
  ClickAt(view->viewport(), macdRect.center());
  EXPECT_EQ(codes, (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED, NM_CLICK}));
  EXPECT_EQ(tree.GetSelectedItem(), macd);
  codes.clear();
  ClickAt(view->viewport(), macdRect.center(), Qt::RightButton);
  ClickAt(view->viewport(), macdRect.center(), Qt::LeftButton, true);
  // The right click reports NM_RCLICK and leaves the selection alone. The left double click gives
  // NM_CLICK, NM_DBLCLK, NM_CLICK, and no selection codes, as the item is already selected.
  EXPECT_EQ(codes, (std::vector<UINT>{NM_RCLICK, NM_CLICK, NM_DBLCLK, NM_CLICK}));
  // The button messages reached the tree's window procedure first.
  std::vector<UINT> walked;
  for (const MSG& m : m_parent.pretranslated) {
    // The range from 0x0201 to 0x0205 takes in the left double click (0x0203) and leaves out mouse
    // moves (0x0200). The three calls to ClickAt give 2 + 2 + 4 = 8 messages.
    if (m.hwnd == tree.m_hWnd && m.message >= WM_LBUTTONDOWN && m.message <= WM_RBUTTONUP) walked.push_back(m.message);
  }
  EXPECT_EQ(walked, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN,
                                       WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));

  // The client point of the item finds it; a point below all items finds none.
  const QPoint inHost = view->viewport()->mapTo(qtlayer::WidgetOf(tree.m_hWnd), macdRect.center());
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(CPoint(inHost.x(), inHost.y()), &flags), macd);
  EXPECT_EQ(flags, TVHT_ONITEMLABEL);
  EXPECT_EQ(tree.HitTest(CPoint(5, 280), &flags), nullptr);
  EXPECT_EQ(flags, TVHT_NOWHERE);
  TVHITTESTINFO hit;
  hit.pt = POINT{inHost.x(), inHost.y()};
  EXPECT_EQ(tree.SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), reinterpret_cast<LRESULT>(macd));
  EXPECT_EQ(hit.hItem, macd);
  tree.SendMessage(TVM_SETBKCOLOR, 0, 0x75DBFF);
  EXPECT_EQ(view->palette().color(QPalette::Base), QColor(0xFF, 0xDB, 0x75)) << "COLORREF is 0x00BBGGRR";
  // SetBkColor answers with the colour that was set before, here the one given by TVM_SETBKCOLOR,
  // so the message and the method share one state.
  EXPECT_EQ(tree.SetBkColor(CLR_NONE), 0x75DBFFu);

  // Removes `group` together with its child `macd`, so 4 items become 2. The selection was on
  // `macd` and must end up empty instead of pointing at a deleted item.
  EXPECT_TRUE(tree.DeleteItem(group));
  EXPECT_EQ(tree.GetSelectedItem(), nullptr) << "the selected item went with its parent";
  EXPECT_EQ(tree.GetCount(), 2u);
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetRootItem(), nullptr);
}

// The order of calls matters: the formats and the read-only state are set on an empty control, and
// the text comes last. Read-only stops the user's typing but not ReplaceSel.
TEST_F(NativeControlsTest, AReadOnlyRichEditShowsReplacedTextInTheSelectionFormat) {
  CRichEditCtrl rich;
  ASSERT_TRUE(rich.Create(WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, CRect(10, 10, 300, 200), &m_parent, 888));
  EXPECT_EQ(rich.SetBackgroundColor(FALSE, RGB(0, 0, 0)), RGB(255, 255, 255));
  CHARFORMAT face;
  face.dwMask = CFM_FACE | CFM_SIZE;
  std::u16string_view name = u"宋体";
  std::copy(name.begin(), name.end(), face.szFaceName);
  // The height is in twips, twentieths of a point, so 200 is 10 points.
  face.yHeight = 2 * 100;
  EXPECT_TRUE(rich.SetDefaultCharFormat(face));
  CHARFORMAT color;
  // The mask names the fields that count. This call sets the text colour and leaves the face and
  // size from the call before as they are.
  color.dwMask = CFM_COLOR;
  color.crTextColor = RGB(255, 255, 0);
  rich.SetDefaultCharFormat(color);
  rich.SetReadOnly();
  CHARFORMAT bold;
  bold.dwMask = CFM_BOLD;
  bold.dwEffects = CFE_BOLD;
  rich.SetSelectionCharFormat(bold);
  // A null device with a line width of 0 asks the rich edit to wrap at its window's width, which
  // is checked below as Qt's WidgetWidth mode.
  rich.SetTargetDevice(nullptr, 0);
  rich.SetSel(0, -1);
  rich.ReplaceSel(u"公司公告\n第二行");
  EXPECT_EQ(TextOf(rich), CXStringT(u"公司公告\n第二行"));

  auto* edit = qobject_cast<QTextEdit*>(Native(rich));
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0, 0, 0));
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(255, 255, 0));
  EXPECT_EQ(edit->lineWrapMode(), QTextEdit::WidgetWidth);
  QTextCursor cursor(edit->document());
  // QTextCursor reports the format of the character before its position, so position 2 reads the
  // second character of the replacement.
  cursor.setPosition(2);
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold) << "the replacement took the selection's format";

  // Typing into it does nothing, but its keys still reach the window.
  rich.SetFocus();
  const std::size_t before = m_parent.pretranslated.size();
  Type(rich, "x");
  EXPECT_EQ(TextOf(rich), CXStringT(u"公司公告\n第二行"));
  EXPECT_GT(m_parent.pretranslated.size(), before);
}

// The setters answer with the old value, so each row checks both that answer and the position
// afterwards.
TEST_F(NativeControlsTest, AProgressBarKeepsItsPositionInsideItsRange) {
  CProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE | PBS_SMOOTH, CRect(10, 10, 210, 30), &m_parent, 0));
  bar.SetRange32(0, 50);
  struct Case {
    const char* what;
    std::function<int()> act;
    int answer;
    int pos;
  };
  // The rows share one bar and must run in this order. SetPos(80) stops at 50, and 50 - 70 stops
  // at 0. SetStep answers with the old step of 10 and moves nothing. The last step goes 10 + 45 =
  // 55, which is 5 past the end, so the bar starts again at 5 instead of stopping at 50.
  const std::vector<Case> cases{
      {"set", [&] { return bar.SetPos(20); }, 0, 20},
      {"set above the range", [&] { return bar.SetPos(80); }, 20, 50},
      {"offset below", [&] { return bar.OffsetPos(-70); }, 50, 0},
      {"step", [&] { return bar.StepIt(); }, 0, 10},
      {"step count", [&] { return bar.SetStep(45); }, 10, 10},
      {"step past the end starts again", [&] { return bar.StepIt(); }, 10, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.act(), c.answer) << c.what;
    EXPECT_EQ(bar.GetPos(), c.pos) << c.what;
  }
  bar.SetRange32(0, 4);
  EXPECT_EQ(bar.GetPos(), 4) << "a narrower range moves the position inside";
}

TEST_F(NativeControlsTest, CheckBoxesAndRadioButtonsKeepTheirStateAndTheirGroup) {
  CButton check;
  ASSERT_TRUE(check.Create(u"复权", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 10, 120, 30), &m_parent, 301));
  vt::test::Click(check, CPoint(5, 5));
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  // The key is sent as press and release because Qt's buttons click when Space is released. It
  // must toggle and notify exactly as the mouse click did.
  vt::test::SendKey(check, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  vt::test::SendKey(check, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(m_parent.Codes(301), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));
  check.SetCheck(BST_INDETERMINATE);
  EXPECT_EQ(check.GetCheck(), BST_CHECKED) << "a two-state box has no third state";

  // Two groups of automatic radio buttons, and a plain one that the code checks itself.
  CButton day, week, plain, up, down;
  // WS_GROUP opens a group that runs to the next control with that style, in the order of
  // creation: `day`, `week` and `plain` form the first, `up` and `down` the second. Creating them
  // in another order would change the groups.
  ASSERT_TRUE(day.Create(u"日线", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(10, 40, 90, 60), &m_parent, 311));
  ASSERT_TRUE(week.Create(u"周线", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(100, 40, 180, 60), &m_parent, 312));
  ASSERT_TRUE(plain.Create(u"月线", WS_VISIBLE | BS_RADIOBUTTON, CRect(190, 40, 270, 60), &m_parent, 313));
  ASSERT_TRUE(up.Create(u"上涨", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(10, 70, 90, 90), &m_parent, 321));
  ASSERT_TRUE(down.Create(u"下跌", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(100, 70, 180, 90), &m_parent, 322));
  day.SetCheck(BST_CHECKED);
  plain.SetCheck(BST_CHECKED);
  up.SetCheck(BST_CHECKED);
  vt::test::Click(week, CPoint(5, 5));
  EXPECT_EQ(day.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(week.GetCheck(), BST_CHECKED);
  EXPECT_EQ(plain.GetCheck(), BST_CHECKED) << "a plain radio button is the code's to change";
  EXPECT_EQ(up.GetCheck(), BST_CHECKED) << "another group is left alone";
  EXPECT_EQ(m_parent.Codes(312), (std::vector<UINT>{BN_CLICKED}));
  // `plain` is already checked, so this click tests the notification alone: a plain radio button
  // reports clicks too.
  vt::test::Click(plain, CPoint(5, 5));
  EXPECT_EQ(m_parent.Codes(313), (std::vector<UINT>{BN_CLICKED}));

  CButton box;
  ASSERT_TRUE(box.Create(u"周期", WS_VISIBLE | BS_GROUPBOX, CRect(5, 100, 300, 200), &m_parent, 330));
  vt::test::Click(box, CPoint(20, 50));
  EXPECT_TRUE(m_parent.Codes(330).empty()) << "a group box takes no clicks";
}

TEST_F(NativeControlsTest, ASpinButtonStepsItsBuddysNumberWithinItsRange) {
  std::vector<UINT> seen;
  bool refuse = false;
  // Records both halves of a step: UDN_DELTAPOS asks before it, and WM_VSCROLL tells of it
  // afterwards. Answering 1 to the first refuses the step; the scroll message is noted and passed
  // on.
  m_parent.hook = [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) {
      seen.push_back(UDN_DELTAPOS);
      return refuse ? 1 : 0;
    }
    if (message == WM_VSCROLL) seen.push_back(LOWORD(wParam));
    return std::nullopt;
  };
  CEdit field;
  ASSERT_TRUE(field.Create(WS_VISIBLE, CRect(10, 10, 59, 30), &m_parent, 1));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT, CRect(59, 10, 67, 30), &m_parent, 2));
  spin.SetBuddy(&field);
  spin.SetRange32(-2, 2);
  spin.SetPos32(1);
  EXPECT_EQ(TextOf(field), CXStringT(u"1"));

  QWidget* pane = Native(spin);
  ASSERT_NE(pane, nullptr);
  // The two arrows are found by their Qt object names, so renaming them in the control breaks this
  // test.
  auto* up = pane->findChild<QWidget*>(QStringLiteral("up"));
  auto* down = pane->findChild<QWidget*>(QStringLiteral("down"));
  ASSERT_NE(up, nullptr);
  ASSERT_NE(down, nullptr);
  PumpPending();
  // The first click goes from 1 to 2, and the second would give 3 but is held at 2. The parent is
  // still asked and told both times, so notifications do not prove that the value moved.
  ClickAt(up, up->rect().center());
  ClickAt(up, up->rect().center());
  EXPECT_EQ(TextOf(field), CXStringT(u"2")) << "the range's end holds";
  EXPECT_EQ(seen, (std::vector<UINT>{UDN_DELTAPOS, SB_THUMBPOSITION, UDN_DELTAPOS, SB_THUMBPOSITION}));

  // The number typed into the buddy is where the next step starts.
  field.SetWindowText(u"-1");
  // Starting from the typed -1, one step down gives -2. If the spin button went by its own last
  // position, 2, it would give 1 instead.
  ClickAt(down, down->rect().center());
  EXPECT_EQ(spin.GetPos32(), -2);
  refuse = true;
  ClickAt(up, up->rect().center());
  EXPECT_EQ(TextOf(field), CXStringT(u"-2")) << "the parent refused the step";
}

// The parent fills each item with a colour chosen by its item data, and the test then reads pixels
// back. That checks the item number, the data and the rectangle handed over in WM_DRAWITEM at
// once.
TEST_F(NativeControlsTest, AnOwnerDrawnListBoxHasItsParentDrawEachItemInItsRectangle) {
  std::set<UINT> drawn;
  std::map<UINT, RECT> rects;
  m_parent.hook = [&](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_DRAWITEM) return std::nullopt;
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    EXPECT_EQ(item->CtlType, ODT_LISTBOX);
    drawn.insert(item->itemID);
    rects[item->itemID] = item->rcItem;
    CDC* dc = CDC::FromHandle(item->hDC);
    // Red for the item with data 1, blue for the rest.
    dc->FillSolidRect(&item->rcItem, item->itemData == 1 ? RGB(255, 0, 0) : RGB(0, 0, 255));
    return TRUE;
  };
  CListBox list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(10, 10, 200, 200), &m_parent, 386));
  list.AddString(u"分笔");
  list.AddString(u"分时图");
  list.SetItemData(1, 1);
  auto* view = qobject_cast<QListWidget*>(Native(list));
  ASSERT_NE(view, nullptr);
  PumpPending();
  const QImage shown = view->grab().toImage();
  // A set is compared because an item may be painted more than once, first while pumping and again
  // by `grab()`.
  EXPECT_EQ(drawn, (std::set<UINT>{0, 1}));
  const QRect second = view->visualItemRect(view->item(1));
  // The grabbed image covers the whole widget, so viewport points are mapped to it first. Using
  // them as pixel positions assumes a device pixel ratio of 1.
  const QPoint at = view->viewport()->mapTo(view, second.center());
  EXPECT_EQ(rects[1].top, view->viewport()->mapTo(view, second.topLeft()).y()) << "client coordinates";
  EXPECT_EQ(shown.pixelColor(at), QColor(255, 0, 0));
  const QRect first = view->visualItemRect(view->item(0));
  EXPECT_EQ(shown.pixelColor(view->viewport()->mapTo(view, first.center())), QColor(0, 0, 255));
}

// Every control kind in one window with Chinese texts, saved as a PNG to look at.
TEST_F(NativeControlsTest, EveryKindRendersWithChineseTexts) {
  CTestWnd window;
  ASSERT_TRUE(window.Make(nullptr, CRect(0, 0, 520, 400), 0, AfxRegisterWndClass(0, nullptr, (HBRUSH)GetStockObject(WHITE_BRUSH))));
  CEdit edit;
  ASSERT_TRUE(edit.CreateEx(WS_EX_CLIENTEDGE, WS_VISIBLE, CRect(10, 10, 250, 34), &window, 1));
  edit.SetWindowText(u"600036 招商银行");
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(260, 10, 510, 200), &window, 2));
  for (const char16_t* period : {u"分时图", u"日线", u"周线", u"月线"}) combo.AddString(period);
  combo.SetCurSel(1);
  CListBox list;
  ASSERT_TRUE(list.CreateEx(WS_EX_CLIENTEDGE, WS_VISIBLE | LBS_NOTIFY, CRect(10, 44, 250, 170), &window, 3));
  for (const char16_t* name : {u"浦发银行", u"万科A", u"平安银行", u"贵州茅台"}) list.AddString(name);
  list.SetCurSel(2);
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, CRect(260, 44, 510, 230),
                          &window, 4));
  tree.SetBkColor(RGB(0xFF, 0xDB, 0x75));
  const HTREEITEM root = tree.InsertItem(u"股票公式库");
  const HTREEITEM group = tree.InsertItem(u"技术指标", root);
  tree.InsertItem(u"MACD 指数平滑异同平均线", group);
  tree.InsertItem(u"特色指标", root);
  // Both levels are opened, so the MACD entry two levels down is visible in the picture.
  tree.Expand(root, TVE_EXPAND);
  tree.Expand(group, TVE_EXPAND);
  tree.SelectItem(group);
  CRichEditCtrl rich;
  ASSERT_TRUE(rich.Create(WS_VISIBLE | ES_MULTILINE, CRect(10, 180, 250, 330), &window, 5));
  rich.SetBackgroundColor(FALSE, RGB(0, 0, 0));
  CHARFORMAT color;
  color.dwMask = CFM_COLOR;
  color.crTextColor = RGB(255, 255, 0);
  rich.SetDefaultCharFormat(color);
  rich.SetReadOnly();
  rich.SetTargetDevice(nullptr, 0);
  rich.SetSel(0, -1);
  rich.ReplaceSel(u"公司公告：本公司董事会及全体董事保证本公告内容不存在任何虚假记载。");
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Create(WS_VISIBLE | PBS_SMOOTH, CRect(260, 240, 510, 260), &window, 6));
  progress.SetPos(60);
  CEdit multi;
  ASSERT_TRUE(multi.CreateEx(WS_EX_CLIENTEDGE, WS_VISIBLE | ES_MULTILINE, CRect(260, 270, 510, 330), &window, 7));
  CButton box, check, day, week;
  ASSERT_TRUE(box.Create(u"选项", WS_VISIBLE | BS_GROUPBOX, CRect(10, 335, 510, 395), &window, 8));
  ASSERT_TRUE(check.Create(u"前复权", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(20, 358, 120, 380), &window, 9));
  check.SetCheck(BST_CHECKED);
  ASSERT_TRUE(day.Create(u"日线", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(140, 358, 220, 380), &window, 10));
  ASSERT_TRUE(week.Create(u"周线", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(230, 358, 310, 380), &window, 11));
  week.SetCheck(BST_CHECKED);
  CEdit number;
  ASSERT_TRUE(number.CreateEx(WS_EX_CLIENTEDGE, WS_VISIBLE, CRect(330, 358, 380, 380), &window, 12));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT, CRect(380, 358, 392, 380), &window, 13));
  spin.SetBuddy(&number);
  spin.SetRange32(-99999999, 99999999);
  spin.SetPos32(12);
  multi.SetWindowText(u"多行编辑：\n第二行");
  // Painting and layout still waiting in the queue are finished before the window is rendered to
  // the file.
  window.UpdateWindow();
  PumpPending();

  const std::string path = vt::test::RenderToPng(window, "native_controls");
  ASSERT_FALSE(path.empty());
  // Loading the file again proves that a readable image was written, not just that a path came
  // back.
  const QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  // The point lies inside the rich edit, which spans (10, 180) to (250, 330), and near its lower
  // edge, away from where the text starts. It is the one pixel checked; the rest is for the eye.
  EXPECT_EQ(image.pixelColor(100, 300), QColor(0, 0, 0)) << "the rich edit's black background shows";
}

}  // namespace
