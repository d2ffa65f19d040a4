// The parameter wizard, its numeric field and the parameter form: markers drawn red in the
// wizard, a field that takes only digits and one dot, a form built from a parameter text
// and bound to the compiled code's input variables, its ranges, sizes and scrolling, and
// the chart's dialog around it with its keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "app/formula_ui/InputDialog.h"
#include "app/formula_ui/InputParameterDialog.h"
#include "app/formula_ui/tests/FormulaUiTestSupport.h"
#include "formula/compiler/Reckoner.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace parameter_form_test {

using formula_ui_test::Press;
using formula_ui_test::RunStockDialog;
using formula_ui_test::Text;

// Drives the parameter controls with window messages and with key and mouse events, and checks the
// effect on texts, layout and a formula's input variables. Compile turns an INPUT line into a
// machine whose Variables hold each input's value and bounds; the form makes fields from the
// markers, fills them from that machine and writes them back on StoreValues. The form tests use a
// bare host window, the dialog tests a MACD record copied from a freshly filled library, and both
// reach a field by its marker text through FieldOf.
MACHINE_TYPE Compile(const char16_t* source) {
  MACHINE_TYPE machine;
  CXStringT error;
  EXPECT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"T", source, machine, error)) << Utf16ToUtf8(error);
  return machine;
}

// The field of the marker `name` in a form.
CSpecialEdit* FieldOf(CScrollWnd& form, const CXStringT& name) {
  // Rows are searched from the top and the first match wins. The name must be spelled as in the
  // marker ("n", not "N"), and a label with the same text is passed over by its kind. The pointer
  // is borrowed from the form's item, so do not keep it past ClearForm or another BuildForm.
  for (CScrollWnd::FormLine& line : form.m_lines) {
    for (tag_PARAM_FORM_ITEM_STRUCT& item : line) {
      if (item.kind == tag_PARAM_FORM_ITEM_STRUCT::kParameter && item.text == name) return item.wnd.get();
    }
  }
  return nullptr;
}

// A key pressed and released on a native control's widget, as a user's key arrives.
void Key(CWnd& ctrl, int key, const QString& text = QString()) {
  QWidget* widget = qtlayer::NativeWidgetOf(ctrl.m_hWnd);
  // A control without a native widget of its own gets the key at its window's widget.
  if (widget == nullptr) widget = qtlayer::WidgetOf(ctrl.m_hWnd);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  // The press alone may close the dialog and destroy the control, as Enter and Escape do, and
  // `widget` would then dangle; the release goes out only while the window still exists.
  if (ctrl.m_hWnd == 0 || !::IsWindow(ctrl.m_hWnd)) return;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

class ParameterForm : public testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a live
    // host.
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 800), nullptr, 0));
  }
  void TearDown() override {
    // The form's fields go before the host window they were built under.
    m_form.ClearForm();
    m_host.DestroyWindow();
    vt::test::PumpPending();
  }
  CSpecialEdit* Field(const CXStringT& name) { return FieldOf(m_form, name); }

  CWnd m_host;
  CScrollWnd m_form;
};

// ---------------------------------------------------------------- the wizard

TEST(ParameterWizard, MarkersAreDrawnRedAndTheTextComesBackOnlyOnConfirm) {
  vt::test::QtApp();
  // A null `after` means that the caller's text must come back unchanged.
  struct Case {
    UINT button;
    int result;
    const char16_t* after;
  };
  const CXStringT before(u"周期:param<N>\r\n加权:Param<M 1>\tPARAM<W>");
  for (const Case c : {Case{CInputParameterDialog::IDC_OK_BUTTON, 1, u"周期:param<N>\r\n加权:Param<M 1>\tPARAM<W>\r\n新行"},
                       Case{CInputParameterDialog::IDC_CANCEL_BUTTON, 2, nullptr}}) {
    CXStringT text = before;
    CSpecialControlWndBase<CInputParameterDialog> wizard;
    std::vector<std::pair<std::u16string, COLORREF>> drawn;
    CXStringT caption;
    const int result = RunStockDialog(wizard, [&] { return wizard.RunWizard(nullptr, text); }, [&] {
      caption = Text(&wizard);
      CRecordingDC dc(600, 400);
      // Lines count from zero, so this draws the second one, which holds both a plain stretch and
      // a marker.
      wizard.m_editor.OnDrawLine(&dc, 1);
      for (const CDrawRecord& record : dc.Find("TextOut")) drawn.emplace_back(record.text, record.textColor);
      // Puts the caret at the end of the text; the expected result has the new line after
      // PARAM<W>.
      wizard.m_editor.SetCaretPosition(-1, -1);
      wizard.m_editor.InsertText(u"\r\n新行", true);
      if (c.result == 1) vt::test::RenderToPng(wizard, "parameter_wizard");
      Press(wizard, c.button);
    });
    EXPECT_EQ(caption, u"参数精灵");
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(text, c.after != nullptr ? CXStringT(c.after) : before);
    using E = CStockParameterEditCtrl;
    // The tab splits the line into two runs and belongs to neither. "PARAM<W>" is red although
    // written in capitals, so the keyword is matched in any case.
    EXPECT_EQ(drawn, (std::vector<std::pair<std::u16string, COLORREF>>{
                         {u"加权:Param<M 1>", E::kPlainColor}, {u"PARAM<W>", E::kMarkerColor}}))
        << "a name with a blank is plain text; the tab is a gap";
  }
}

TEST_F(ParameterForm, ANumericFieldTakesDigitsBackspaceAndOneDotAndSpinsInWholeSteps) {
  CSpecialEdit field;
  ASSERT_TRUE(field.CreateWithSpin(10, 10, &m_host, 0));
  CRect rect;
  field.GetWindowRect(&rect);
  EXPECT_EQ(rect.Size(), CSize(50, 20));
  field.SetFocus();
  for (const char16_t ch : std::u16string(u"1a-2.3.x4")) {
    // Qt's codes for digits, '-' and '.' equal their character codes, but letter keys use the
    // capitals: 'x' (120) - 'a' (97) + Key_A (65) gives 88, which is Key_X.
    Key(field, ch >= u'a' ? ch - u'a' + Qt::Key_A : ch, QString(QChar(ch)));
  }
  // Of "1a-2.3.x4" the letters, the minus and the second dot are refused, which leaves 1, 2, the
  // dot, 3 and 4.
  EXPECT_EQ(Text(&field), u"12.34");
  Key(field, Qt::Key_Backspace, "\b");
  EXPECT_EQ(Text(&field), u"12.3");
  field.SetWindowText(u"7");
  int lower = 0;
  int upper = 0;
  field.m_spin.GetRange32(lower, upper);
  EXPECT_EQ(lower, -99999999);
  EXPECT_EQ(upper, 99999999);
  // The field must still show 7 after this message, or the single arrow click below would not end
  // at 8.
  field.m_spin.SendMessage(WM_VSCROLL);  // nothing: only its arrows step it
  QWidget* spin = qtlayer::NativeWidgetOf(field.m_spin.m_hWnd);
  ASSERT_NE(spin, nullptr);
  // A point in the middle and two pixels from the top lies on the upper arrow.
  QWidget* up = spin->childAt(spin->width() / 2, 2);
  ASSERT_NE(up, nullptr);
  // Press and release together make one click, which is one step. The release names the left
  // button as its cause but reports no button still held, as Qt does for a real one.
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, QPointF(2, 2), up->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(up, &event);
  }
  EXPECT_EQ(Text(&field), u"8");
}

// ---------------------------------------------------------------- the form

TEST(ParameterText, LinesLabelsAndMarkersInAnyCase) {
  struct Case {
    const char16_t* text;
    std::vector<std::vector<std::pair<std::u16string, int>>> lines;  // (text, kind)
  };
  // Kind 0 is a label and 1 a marker. An empty line in the middle stays as an empty row, while a
  // final line break adds none. Blanks inside the brackets are kept as part of the name, unlike in
  // the wizard, which draws such a marker as plain text. A marker without its closing bracket
  // stays a label.
  const Case cases[] = {
      {u"N:param<n>", {{{u"N:", 0}, {u"n", 1}}}},
      {u"a\r\n\r\nPARAM< x >b\r\n", {{{u"a", 0}}, {}, {{u" x ", 1}, {u"b", 0}}}},
      {u"Param<M1>Param<M2> param<open", {{{u"M1", 1}, {u"M2", 1}, {u" param<open", 0}}}},
      {u"只有说明", {{{u"只有说明", 0}}}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    std::vector<std::vector<std::pair<std::u16string, int>>> lines;
    for (const CScrollWnd::FormLine& line : CScrollWnd::ParseParameterText(c.text)) {
      lines.emplace_back();
      for (const tag_PARAM_FORM_ITEM_STRUCT& item : line) lines.back().emplace_back(item.text, item.kind);
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(ParameterText, ValuesShowTwoDecimalsOnlyWithAFraction) {
  EXPECT_EQ(CScrollWnd::FormatValue(12.5), u"12.50");
  EXPECT_EQ(CScrollWnd::FormatValue(12), u"12");
  EXPECT_EQ(CScrollWnd::FormatValue(-1.5), u"-1.50") << "the fraction of a negative value is kept";
  // The whole part of -0.5 is zero and carries no sign, so a formatter that wrote whole part and
  // fraction separately would lose the minus here.
  EXPECT_EQ(CScrollWnd::FormatValue(-0.5), u"-0.50");
  EXPECT_EQ(CScrollWnd::FormatValue(-3), u"-3");
}

TEST_F(ParameterForm, AMarkerBuildsAFieldBoundToItsVariableThatRefusesValuesOutsideItsRange) {
  // INPUT gives the value, then the maximum, then the minimum: N starts at 5 and runs from 0 to
  // 100, M starts at 12.5 and runs from 1 to 50.
  MACHINE_TYPE machine = Compile(u"INPUT: N(5,100,0), M(12.5,50,1);\r\nX: CLOSE()*N+M;");
  // The marker n is bound to the variable N, so variables are found in any case. Q has no
  // variable: its field is still made, but it is disabled and empty.
  m_form.BuildForm(&m_host, u"N:param<n>  M:param<M>\r\n无此变量:param<Q>", &machine);
  CSpecialEdit* n = Field(u"n");
  CSpecialEdit* q = Field(u"Q");
  ASSERT_TRUE(n != nullptr && q != nullptr);
  EXPECT_EQ(Text(n), u"5");
  EXPECT_EQ(Text(Field(u"M")), u"12.50");
  EXPECT_TRUE(n->IsWindowEnabled());
  EXPECT_FALSE(q->IsWindowEnabled());
  EXPECT_EQ(Text(q), u"");
  int lower = 0;
  int upper = 0;
  n->m_spin.GetRange32(lower, upper);
  EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(0, 100));
  // Label, field (2 + 48 + 8 + 2), label, field on the first row; 25 pixels a row.
  CRect place;
  n->GetWindowRect(&place);
  // GetWindowRect gives screen coordinates; the row positions hold only relative to the form.
  m_form.ScreenToClient(&place);
  EXPECT_EQ(place.top, 0);
  q->GetWindowRect(&place);
  m_form.ScreenToClient(&place);
  EXPECT_EQ(place.top, 25);
  EXPECT_EQ(m_form.m_nContentHeight, 50);

  struct Case {
    const char16_t* typed;
    bool accepted;
    double stored;
  };
  // 150 and -1 lie outside 0 to 100, and nan, inf and the overflowing 1e999 are refused as well.
  // Otherwise the leading number counts: "7.5abc" gives 7.5, and "abc" gives 0, which is within
  // the range. The last case leaves N at 12, and the checks after the loop rely on that.
  const Case cases[] = {
      {u"150", false, 5},   {u"-1", false, 5},    {u"nan", false, 5}, {u"inf", false, 5}, {u"1e999", false, 5},
      {u"100", true, 100},  {u"0", true, 0},      {u"7.5abc", true, 7.5}, {u"abc", true, 0}, {u"12", true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.typed));
    // Starting each case from 5 shows that a refusal left the variable alone, rather than keeping
    // the value of the case before.
    machine.Variables.at(u"N").InitNumber = 5;
    n->SetWindowText(c.typed);
    // A new recorder for each case starts empty, so its texts belong to this StoreValues alone.
    CMessageBoxRecorder boxes;
    EXPECT_EQ(m_form.StoreValues(&machine), c.accepted);
    EXPECT_EQ(machine.Variables.at(u"N").InitNumber, c.stored);
    if (c.accepted) {
      EXPECT_TRUE(boxes.Texts().empty());
    } else {
      // The message names the field as its marker spells it, <n>, not as the variable is called.
      EXPECT_EQ(boxes.Texts(),
                std::vector<std::u16string>{u"错误：输入变量<n>的当前值只能在0与100之间,该变量无法被保存!"});
    }
  }
  EXPECT_EQ(machine.Variables.at(u"M").InitNumber, 12.5);

  // The value list by parameter index; 恢复默认 shows the defaults and stores nothing.
  n->SetWindowText(u"30");
  std::vector<tag_FORMULA_PARAM_STRUCT> values;
  ASSERT_TRUE(m_form.CollectValues(&machine, values));
  // Q has a field but no variable, so it adds no entry.
  ASSERT_EQ(values.size(), 2u);
  // The name comes from the marker and the index from the variable's place in the INPUT line, so n
  // is 0 and M is 1.
  EXPECT_EQ(values[0], (tag_FORMULA_PARAM_STRUCT{u"n", 0, 30}));
  EXPECT_EQ(values[1], (tag_FORMULA_PARAM_STRUCT{u"M", 1, 12.5}));
  m_form.RestoreDefaults(&machine);
  // The variable holds 12 by now and the field held 30, so the 5 has to come from the default kept
  // apart from InitNumber.
  EXPECT_EQ(Text(n), u"5");
  EXPECT_EQ(machine.Variables.at(u"N").InitNumber, 12);
}

// Bounds of a stored formula may lie beyond an int (or be no number): the spin range takes
// them clamped to the int range, never a conversion of a number an int cannot hold.
TEST_F(ParameterForm, TheSpinRangeClampsBoundsBeyondAnInt) {
  MACHINE_TYPE machine = Compile(u"INPUT: N(5,100,0), M(5,100,0);\r\nX: CLOSE()*N+M;");
  // The bounds are written straight into the compiled machine, after the compiler has had its say.
  machine.Variables.at(u"N").InputMax = 1e12;
  machine.Variables.at(u"N").InputMin = -1e300;
  machine.Variables.at(u"M").InputMax = std::nan("");
  machine.Variables.at(u"M").InputMin = -3.5;
  m_form.BuildForm(&m_host, u"N:param<N>  M:param<M>", &machine);
  // 1e12 and -1e300 end at the limits of an int; -3.5 loses its fraction and becomes -3, and a
  // bound that is no number becomes 0.
  const struct {
    const char16_t* name;
    int lower, upper;
  } cases[] = {{u"N", INT_MIN, INT_MAX}, {u"M", -3, 0}};
  for (const auto& c : cases) {
    CSpecialEdit* field = Field(c.name);
    ASSERT_NE(field, nullptr);
    int lower = 0;
    int upper = 0;
    field->m_spin.GetRange32(lower, upper);
    EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(c.lower, c.upper)) << Utf16ToUtf8(c.name);
  }
}

TEST_F(ParameterForm, ALongFormIsShownAtMost700HighAndMovesUnderTheWheelAndTheMouse) {
  MACHINE_TYPE machine = Compile(u"INPUT: N(5,100,0);\r\nX: CLOSE()*N;");
  CXStringT text;
  // Thirty rows of 25 pixels give a content height of 750. The line break after the last row adds
  // no further one.
  for (int row = 0; row < 30; ++row) text += u"第" + CXStringT(std::u16string(1, u'0' + row % 10)) + u"行:param<N>\r\n";
  m_form.BuildForm(&m_host, text, &machine);
  CRect client;
  m_form.GetClientRect(&client);
  EXPECT_EQ(m_form.m_nContentHeight, 750);
  EXPECT_EQ(client.Height(), 700);
  EXPECT_EQ(client.Width(), 100) << "a narrow form is 100 wide";
  CRect first;
  // Item 0 of the row is the label and item 1 the field.
  m_form.m_lines[0][1].wnd->GetWindowRect(&first);

  // The wheel delta travels in the high word; -120 is one notch towards the user, which moves down
  // the content.
  m_form.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(m_form.m_nVScrollPos, 5) << "(750 - 700) / 20, at least 5";
  CRect moved;
  m_form.m_lines[0][1].wnd->GetWindowRect(&moved);
  EXPECT_EQ(moved.top, first.top - 5) << "the fields move with the content";
  // A page is the same step as a wheel notch here: 5 + 5 = 10.
  m_form.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(m_form.m_nVScrollPos, 10);
  // The thumb position travels in the high word. 80 lies beyond 750 - 700 = 50, where the other
  // ways of scrolling end.
  m_form.SendMessage(WM_VSCROLL, SB_THUMBTRACK | (80 << 16));
  EXPECT_EQ(m_form.m_nVScrollPos, 80) << "the thumb is not limited";
  // Back to 50, the end of the content, so that the drag below starts from a known place.
  m_form.SendMessage(WM_VSCROLL, SB_THUMBTRACK | (50 << 16));

  // Dragging up moves the content down to its end and no further.
  m_form.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(90, 400));
  EXPECT_TRUE(m_form.m_bDragging);
  EXPECT_EQ(CWnd::GetCapture(), &m_form);
  // The mouse goes down by 20, so the content follows it and the position falls from 50 to 30.
  m_form.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 420));
  EXPECT_EQ(m_form.m_nVScrollPos, 30);
  // From 420 to 300 is 120 up, which would give 30 + 120 = 150; the drag is held at 50.
  m_form.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 300));
  EXPECT_EQ(m_form.m_nVScrollPos, 50);
  m_form.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(90, 300));
  EXPECT_FALSE(m_form.m_bDragging);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  // A form of two rows is 100 high and does not move.
  m_form.BuildForm(&m_host, u"a:param<N>\r\nb", &machine);
  m_form.GetClientRect(&client);
  EXPECT_EQ(client.Height(), 100);
  EXPECT_EQ(m_form.m_nVScrollPos, 0);
  m_form.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  // With the content fully visible a press starts no drag.
  m_form.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(90, 50));
  EXPECT_EQ(m_form.m_nVScrollPos, 0);
  EXPECT_FALSE(m_form.m_bDragging);
}

// ---------------------------------------------------------------- the chart's dialog

class ParameterDialog : public testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    // The library is static, so it is emptied before and after each test to keep one test's
    // records from the next.
    CFormulaLibraryMemoryDb::Clear();
    ASSERT_FALSE(CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile).empty());
    // The fixture holds a copy of the library's record, so the dialogs change m_record and leave
    // the library alone.
    m_record = *CFormulaLibraryMemoryDb::GetRecordByID(CFormulaLibraryMemoryDb::GetIDByName(u"MACD"));
  }
  void TearDown() override {
    vt::test::PumpPending();
    CFormulaLibraryMemoryDb::Clear();
  }
  static CSpecialEdit* Field(CInputDialog& dialog, const CXStringT& name) { return FieldOf(dialog.m_form, name); }
  tag_STOCK_FORMULALIBRARY_STRUCT m_record;
};

TEST_F(ParameterDialog, ConfirmStoresTheValuesAndRestoreDefaultsThenCancelKeepsThem) {
  CInputDialog dialog;
  // The dialog works on the record it is given: confirming writes into m_record's machine, so the
  // record must outlive the dialog.
  dialog.SetFormula(m_record);
  CMessageBoxRecorder boxes;
  bool openAfterRefusal = false;
  CRect group;
  CRect form;
  CRect window;
  const int result = RunStockDialog(dialog, [&] { return dialog.DoModal(nullptr); }, [&] {
    dialog.m_group.GetWindowRect(&group);
    dialog.m_form.GetWindowRect(&form);
    dialog.GetWindowRect(&window);
    dialog.ScreenToClient(&group);
    dialog.ScreenToClient(&form);
    vt::test::RenderToPng(dialog, "formula_parameter_form");
    // 250 is above SHORT's maximum of 200, so the first OK is refused and the dialog stays open
    // for the second. 200, the limit itself, is accepted.
    Field(dialog, u"SHORT")->SetWindowText(u"250");
    Press(dialog, CInputDialog::IDC_OK_BUTTON);
    openAfterRefusal = dialog.IsWindowVisible() != FALSE;
    Field(dialog, u"SHORT")->SetWindowText(u"200");
    Field(dialog, u"MID")->SetWindowText(u"7.5");
    Press(dialog, CInputDialog::IDC_OK_BUTTON);
  });
  EXPECT_EQ(form.TopLeft(), CPoint(15, 20));
  // The group leaves 5 pixels left and right of the form, 20 above and 10 below: its right edge is
  // 15 + width + 5 and its bottom 20 + height + 10.
  EXPECT_EQ(group, CRect(10, 0, form.Width() + 20, form.Height() + 30));
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::u16string>{u"错误：输入变量<SHORT>的当前值只能在2与200之间,该变量无法被保存!"});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(m_record._Machine.Variables.at(u"SHORT").InitNumber, 200);
  EXPECT_EQ(m_record._Machine.Variables.at(u"MID").InitNumber, 7.5);

  // Taken after the first dialog stored 200, so the last check shows that restoring defaults and
  // then cancelling leaves the stored 200 in place.
  const MACHINE_TYPE before = m_record._Machine;
  CInputDialog again;
  again.SetFormula(m_record);
  CXStringT restored;
  const int cancelled = RunStockDialog(again, [&] { return again.DoModal(nullptr); }, [&] {
    Press(again, CInputDialog::IDC_DEFAULT_BUTTON);
    restored = Text(Field(again, u"SHORT"));
    Press(again, CInputDialog::IDC_CANCEL_BUTTON);
  });
  EXPECT_EQ(restored, u"12");
  EXPECT_EQ(cancelled, 2);
  EXPECT_EQ(m_record._Machine, before);
}

// Every input of a built-in indicator has its field in the indicator's parameter text.
TEST_F(ParameterDialog, TheBuiltInIndicatorsFormsNameEachOfTheirInputs) {
  for (const char16_t* name : {u"MA", u"BOLL", u"VOL", u"MACD", u"KDJ", u"RSI"}) {
    SCOPED_TRACE(Utf16ToUtf8(name));
    tag_STOCK_FORMULALIBRARY_STRUCT record =
        *CFormulaLibraryMemoryDb::GetRecordByID(CFormulaLibraryMemoryDb::GetIDByName(name));
    std::set<CXStringT> named;
    for (const CScrollWnd::FormLine& line : CScrollWnd::ParseParameterText(record._Parameters)) {
      for (const tag_PARAM_FORM_ITEM_STRUCT& item : line) {
        if (item.kind != tag_PARAM_FORM_ITEM_STRUCT::kParameter) continue;
        EXPECT_NE(CScrollWnd::FindFormulaVariable(&record._Machine, item.text), nullptr) << Utf16ToUtf8(item.text);
        // A set, so an input that has two markers counts once.
        named.insert(item.text);
      }
    }
    // Each marker was found among the variables above, so as many distinct names as inputs means
    // that no input lacks a field.
    EXPECT_EQ(static_cast<int>(named.size()), record._Machine.InputCount);
  }
}

// Keys pressed in a field: Tab moves to the next field, Enter is 确定 (or the focused button)
// and Escape is 取消; run as the chart runs it, Escape closes.
TEST_F(ParameterDialog, TheDialogAnswersTabEnterAndEscape) {
  struct Case {
    const char* name;
    // Chooses the dialog in its CSpecialControlWndBase wrapper, the way the chart runs it, or the
    // plain one.
    bool wrapped;
    std::vector<int> keys;
    int result;
    double shortValue;
  };
  // Four Tabs lead from SHORT to 取消, where Enter gives 2 instead of 1. Escape gives 2 in the plain
  // dialog but -99 in the wrapped one. A case that does not end in 1 must leave SHORT at 12,
  // although 30 was typed.
  const Case cases[] = {
      {"Enter accepts", false, {Qt::Key_Return}, 1, 30},
      {"Escape cancels", false, {Qt::Key_Escape}, 2, 12},
      {"Enter on the focused 取消", false, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, 2, 12},
      {"Escape closes the chart's dialog", true, {Qt::Key_Escape}, -99, 12},
      {"Enter accepts in the chart's dialog", true, {Qt::Key_Return}, 1, 30},
  };
  CWnd chart;  // the window the dialog is run over, disabled while it runs
  ASSERT_TRUE(chart.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits its own copy, so a 30 stored by one does not reach the next.
    tag_STOCK_FORMULALIBRARY_STRUCT copy = m_record;
    CSpecialControlWndBase<CInputDialog> wrapped;
    CInputDialog plain;
    CInputDialog& dialog = c.wrapped ? wrapped : plain;
    dialog.SetFormula(copy);
    CWnd* focusAfterTab = nullptr;
    const int result = RunStockDialog(dialog, [&] { return dialog.DoModal(&chart); }, [&] {
      EXPECT_EQ(CWnd::GetFocus(), Field(dialog, u"SHORT")) << "the first field takes the focus";
      Field(dialog, u"SHORT")->SetWindowText(u"30");
      for (int key : c.keys) {
        // Tab moves the focus, so the receiver is looked up again for each key.
        CWnd* focus = CWnd::GetFocus();
        ASSERT_NE(focus, nullptr);
        Key(*focus, key, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
        // The key may have closed the dialog; the loop ends before the focus is read from a window
        // that is gone.
        if (dialog.m_hWnd == 0 || !dialog.IsWindowVisible()) break;
        // Keeps the focus after the first Tab alone; later Tabs move on from there.
        if (key == Qt::Key_Tab && focusAfterTab == nullptr) focusAfterTab = CWnd::GetFocus();
      }
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(copy._Machine.Variables.at(u"SHORT").InitNumber, c.shortValue);
    if (c.keys.front() == Qt::Key_Tab) {
      EXPECT_EQ(focusAfterTab, Field(dialog, u"LONG")) << "Tab goes to LONG";
    }
  }
  chart.DestroyWindow();
}

}  // namespace parameter_form_test
