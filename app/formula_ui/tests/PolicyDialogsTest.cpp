// The formula picker trees, the strategy condition dialog and the strategy editor: the
// trees' captions and output lines, operands typed or picked, the condition each dialog
// stores and the refusals that keep it open; rendered to PNGs. A formula renamed in its
// editor, and the strategies and statistics that use it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/formula_ui/FormulaEditorDialog.h"
#include "app/formula_ui/HxtjDialogs.h"
#include "app/formula_ui/PolicyEditorDialog.h"
#include "app/formula_ui/PolicyFormulaDialog.h"
#include "app/formula_ui/PolicyManagerDialog.h"
#include "app/formula_ui/tests/FormulaUiTestSupport.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "dispatch/Relayhub.h"
#include "formula/compiler/Reckoner.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/policy/PolicyLibraryMemoryDb.h"
#include "store/policy/StockDbPolicy.h"
#include "store/stat/HXTJMemoryDb.h"
#include "store/stat/StockDbHxtj.h"
#include "store/tests/FileSizeLimit.h"
#include "store/tests/MarketTestData.h"

namespace policy_dialogs_test {

using formula_ui_test::Press;
using formula_ui_test::Text;

// Runs the strategy dialogs on formula, strategy and statistics libraries held in static memory,
// some of them backed by tables on disk. AddFormula compiles a source and adds it, and its return
// value is the id by which conditions refer to the formula, together with its name. The fixtures
// fill the libraries before each test and empty the formula and strategy ones after it, while
// ScriptedEditor and ScriptedManagerTree answer the nested dialogs, so that one level can be
// driven at a time. The tests compare what a script did with the records, and often with the
// tables loaded afresh.
int AddFormula(int parent, FORMULA_TYPE type, const char16_t* name, const char16_t* source, bool userful = false,
               bool encrypted = false) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._IsDirectory = false;
  record._Name = name;
  record._Description = u"测试";
  record._FormulaType = type;
  record._IsUserful = userful;
  record._IsEncrypted = encrypted;
  record._IsSystem = false;
  CXStringT error;
  // A condition formula of two lines, as a formula changed after the compiler's rules were
  // different would be, is compiled as an indicator.
  const FORMULA_TYPE compiled = CXStringT(name) == u"TWO" ? FORMULA_TYPE_INDICATOR : type;
  EXPECT_TRUE(CReckoner::StartCompile(compiled, name, source, record._Machine, error)) << Utf16ToUtf8(error);
  return CFormulaLibraryMemoryDb::AddFormulaScript(parent, record);
}

// Reads the entries by index, so a comparison checks their order as well as their texts.
std::vector<std::u16string> Entries(CComboBox& box) {
  std::vector<std::u16string> entries;
  for (int i = 0; i < box.GetCount(); ++i) {
    CXStringT text;
    box.GetLBText(i, text);
    entries.emplace_back(text.View());
  }
  return entries;
}

// Holds the built-in formulas plus one example of each kind the picker treats differently: an
// indicator with unnamed lines that is also marked and encrypted, a condition with two lines, and
// a trading system. The members are ids that SetUp fills in; -1 is the state before that.
class PolicyDialogs : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(formula_ui_test::StartLibraryWithBuiltIns());
    m_ma = CFormulaLibraryMemoryDb::GetIDByName(u"MA");
    const int indicators = CFormulaLibraryMemoryDb::GetIDByName(u"技术指标");
    // Three output lines, of which just the second has a name, so the lines have the indices 0, 1
    // (X) and 2. N starts at 5 and runs from 1 to 100.
    m_anon = AddFormula(indicators, FORMULA_TYPE_INDICATOR, u"ANON",
                        u"INPUT: N(5,100,1);\r\nCLOSE();\r\nX: MA(CLOSE(),N);\r\nOPEN();", true, true);
    m_conditions = CFormulaLibraryMemoryDb::AddDirectory(0, u"测试条件", FORMULA_TYPE_CONDITION, false);
    m_twoLines = AddFormula(m_conditions, FORMULA_TYPE_CONDITION, u"TWO", u"CLOSE()>OPEN();\r\nCLOSE()<OPEN();");
    m_trades = CFormulaLibraryMemoryDb::AddDirectory(0, u"测试交易", FORMULA_TYPE_TRADE, false);
    m_trade = AddFormula(m_trades, FORMULA_TYPE_TRADE, u"TS", u"IF CLOSE()>OPEN() THEN BUY(); ELSE SELL();");
  }
  void TearDown() override {
    // Pending messages are handled while the libraries still hold their records; the libraries are
    // emptied after that.
    vt::test::PumpPending();
    CPolicyLibraryMemoryDb::Clear();
    CFormulaLibraryMemoryDb::Clear();
    DatavaultStop();
  }

  // Runs the condition dialog on `condition` with `script` inside it.
  int RunCondition(tag_SEARCH_FORMULA_STRUCT& condition, const std::function<void(CDialogPolicyFormula&)>& script) {
    CSpecialControlWndBase<CDialogPolicyFormula> dialog;
    // The dialog works on the caller's struct through this pointer, so confirmed choices are in
    // `condition` when the call returns.
    dialog.m_pCondition = &condition;
    return vt::test::RunModal(dialog, [&] { script(dialog); });
  }
  static void Pick(CDialogPolicyFormula& dialog, int id) { dialog.m_tree.Pick(dialog.m_tree.FindItemById(id)); }
  static void Choose(CDialogPolicyFormula& dialog, CComboBox& box, int index) {
    // SetCurSel sends no notification, so the CBN_SELCHANGE a user's choice would cause is sent by
    // hand; without it the dialog would not react.
    box.SetCurSel(index);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(box.GetDlgCtrlID(), CBN_SELCHANGE), static_cast<LPARAM>(box.m_hWnd));
  }
  static void Type(CDialogPolicyFormula& dialog, CComboBox& box, const char16_t* text) {
    // The edit notification is sent by hand too, so the dialog treats the text as typed by a user.
    box.SetWindowText(text);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(box.GetDlgCtrlID(), CBN_EDITCHANGE), static_cast<LPARAM>(box.m_hWnd));
  }

  int m_ma = -1;
  int m_anon = -1;
  int m_conditions = -1;
  int m_twoLines = -1;
  int m_trades = -1;
  int m_trade = -1;
};

TEST_F(PolicyDialogs, ThePickerTreeCaptionsFormulasAndNamesEachUnnamedLineByItsPlace) {
  tag_SEARCH_FORMULA_STRUCT condition;
  CMessageBoxRecorder boxes;
  RunCondition(condition, [&](CDialogPolicyFormula& dialog) {
    CPolicyFormulaTreeCtrl& tree = dialog.m_tree;
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), u"股票公式库");
    HTREEITEM anon = tree.FindItemById(m_anon);
    ASSERT_NE(anon, nullptr);
    // The caption is the name, the description in angle brackets, then a mark for each flag that
    // is set: 常用 for _IsUserful and 加密 for _IsEncrypted.
    EXPECT_EQ(tree.GetItemText(anon), u"ANON<测试>    (常用)(加密)");
    // Trading-system directories are offered here.
    EXPECT_NE(tree.FindItemById(m_trades), nullptr);
    // A trading directory can be found in the tree but has no menu; a formula has two entries.
    EXPECT_TRUE(tree.MenuFor(tree.FindItemById(m_trades)).empty());
    EXPECT_EQ(tree.MenuFor(anon).size(), 2u);

    const tag_STOCK_FORMULALIBRARY_STRUCT& formula = *CFormulaLibraryMemoryDb::GetRecordByID(m_anon);
    std::vector<std::u16string> names;
    tag_COMPAREDATA_STRUCT line;
    // GetOutput returns false past the last line, which ends the loop; there is no separate count.
    for (int n = 0; tree.GetOutput(formula, n, line); ++n) {
      EXPECT_EQ(line._LineIndex, n);
      names.emplace_back(line._DisplayText.View());
    }
    // An unnamed line is numbered by its place among all lines, so the one after X is the third
    // and not the second unnamed one.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"第1条匿名输出", u"X", u"第3条匿名输出"}));
    // The captions count from 1 and the indices from 0, so 第3条 is index 2. Since every unnamed
    // line has its own text, a name leads back to one line.
    EXPECT_EQ(tree.FindOutputByName(formula, u"第3条匿名输出"), 2);
    EXPECT_EQ(tree.FindOutputByName(formula, u"Y"), -1);

    struct Case {
      const char16_t* text;
      bool constant;
      float value;
    };
    // Blanks around a number are ignored and an empty text counts as 0. A second dot, a minus sign
    // or a letter makes the text no constant.
    for (const Case& c : {Case{u"1.5", true, 1.5f}, Case{u" 30 ", true, 30.0f}, Case{u"", true, 0.0f},
                          Case{u"1.2.3", false, 0.0f}, Case{u"-5", false, 0.0f}, Case{u"X", false, 0.0f}}) {
      tag_COMPAREDATA_STRUCT operand;
      // The preset 9 shows that _Value is overwritten in each case: a refused text leaves 0
      // behind, not the old value.
      operand._Value = 9.0f;
      EXPECT_EQ(CFormulaPickerTreeCtrl::ParseConstant(c.text, operand), c.constant) << Utf16ToUtf8(c.text);
      EXPECT_EQ(operand._Value, c.value) << Utf16ToUtf8(c.text);
      if (c.constant) {
        EXPECT_FALSE(operand._UseLine);
      }
    }

    // Operands typed into a field: a line name, a number, or neither.
    Pick(dialog, m_anon);
    tag_COMPAREDATA_STRUCT operand;
    dialog.m_second.SetWindowText(u"X");
    EXPECT_TRUE(tree.ResolveOperand(&dialog.m_second, operand));
    EXPECT_TRUE(operand._UseLine);
    EXPECT_EQ(operand._LineIndex, 1);
    dialog.m_second.SetWindowText(u"1.2.3");
    EXPECT_FALSE(tree.ResolveOperand(&dialog.m_second, operand));
    // One message in all: neither the ParseConstant calls above nor the resolved X showed one.
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"公式<ANON>不存在名称为<1.2.3>输出，请输入正确的结果值!"});
    Press(dialog, IDCANCEL);
  });
}

TEST_F(PolicyDialogs, TheConditionDialogStoresTheLinesOperatorAndParametersPicked) {
  tag_SEARCH_FORMULA_STRUCT condition;
  const int result = RunCondition(condition, [&](CDialogPolicyFormula& dialog) {
    EXPECT_EQ(Text(&dialog), u"选择指标");
    // Nothing is picked yet, so the line box is still hidden.
    EXPECT_FALSE(dialog.m_output.IsWindowVisible());
    Pick(dialog, m_ma);
    EXPECT_TRUE(dialog.GetDlgItem(CDialogPolicyFormula::IDC_USAGE)->IsWindowVisible());
    EXPECT_EQ(Entries(dialog.m_output), (std::vector<std::u16string>{u"MA1", u"MA2", u"MA3", u"MA4"}));
    EXPECT_EQ(Text(dialog.GetDlgItem(CDialogPolicyFormula::IDC_OUTPUT_LABEL)), u"指标线：");
    // 介于 shows the third operand between "与" and "之间"; 大于 hides it again.
    Choose(dialog, dialog.m_operator, 5);
    EXPECT_TRUE(dialog.m_third.IsWindowVisible());
    EXPECT_TRUE(dialog.GetDlgItem(CDialogPolicyFormula::IDC_BETWEEN_LABEL)->IsWindowVisible());
    Choose(dialog, dialog.m_operator, 0);
    EXPECT_FALSE(dialog.m_third.IsWindowVisible());
    vt::test::RenderToPng(dialog, "policy_condition_dialog");

    // Operator 3 is 上穿 and entry 1 of the second box is MA2. The first box is left alone and so
    // stays on MA1.
    Choose(dialog, dialog.m_operator, 3);
    Choose(dialog, dialog.m_second, 1);
    Press(dialog, IDOK);
  });
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(condition._FormulaId, m_ma);
  EXPECT_EQ(condition._FormulaName, u"MA");
  EXPECT_EQ(condition._FormulaType, FORMULA_TYPE_INDICATOR);
  // The period was not touched either; 7 is the daily one, shown as 日线 in the caption below.
  EXPECT_EQ(condition._KLineType, 7);
  EXPECT_EQ(condition._CompareOp, 3);
  EXPECT_EQ(condition._Left._DisplayText, u"MA1");
  EXPECT_EQ(condition._Left._LineIndex, 0);
  EXPECT_EQ(condition._Right._DisplayText, u"MA2");
  EXPECT_EQ(condition._Right._LineIndex, 1);
  // The parameters are stored with the condition, so later changes go into this list and not into
  // the library's formula.
  ASSERT_EQ(condition._Params.size(), 4u);
  EXPECT_EQ(condition._Params[1]._Name, u"M2");
  EXPECT_EQ(condition._Params[1]._Value, 10.0);
  EXPECT_EQ(PolicyConditionCaption(condition), u"技术指标MA(5,10,20,60) MA1 上穿 MA2 [日线] ");

  // Opened again, the stored condition shows: lines, parameters and operator.
  condition._Params[1]._Value = 0.5;
  RunCondition(condition, [&](CDialogPolicyFormula& dialog) {
    EXPECT_EQ(dialog.m_operator.GetCurSel(), 3);
    EXPECT_EQ(dialog.m_second.GetCurSel(), 1);
    EXPECT_EQ(dialog.m_formula->_Machine.Variables.at(u"M2").InitNumber, 0.5);
    Press(dialog, IDCANCEL);
  });
}

TEST_F(PolicyDialogs, TheConditionDialogRefusesWhatCannotBeSearched) {
  tag_SEARCH_FORMULA_STRUCT condition;
  CMessageBoxRecorder boxes;
  RunCondition(condition, [&](CDialogPolicyFormula& dialog) {
    // A directory: the buttons go, OK wants a formula.
    Pick(dialog, m_conditions);
    EXPECT_FALSE(dialog.GetDlgItem(CDialogPolicyFormula::IDC_USAGE)->IsWindowVisible());
    Press(dialog, IDOK);
    // The tick, minute-chart and 1-minute periods.
    Pick(dialog, m_ma);
    Choose(dialog, dialog.m_period, 1);
    Press(dialog, IDOK);
    // Back to the daily period, or the period's refusal would be shown again instead of the
    // operand's.
    Choose(dialog, dialog.m_period, 7);
    // A negative number is neither a number here nor a line name.
    Type(dialog, dialog.m_second, u"-5");
    Press(dialog, IDOK);
    // A condition formula must have exactly one line.
    Pick(dialog, m_twoLines);
    Press(dialog, IDOK);
    EXPECT_TRUE(dialog.IsWindowVisible());
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(boxes.Texts(),
            (std::vector<std::u16string>{
                u"请选择一个公式！", u"暂时无法使用<分笔、分时、1分钟线进行选股！",
                u"公式<MA>不存在名称为<-5>输出，请输入正确的结果值!",
                u"条件选股或五彩K线只能有一个输出，而公式<TWO> 却存在有2个输出，可能公式已经被改变，\r\n请重新编辑该策略！"}));
}

TEST_F(PolicyDialogs, ASellConditionOpensOnTheSellSignalAndKeepsIt) {
  tag_SEARCH_FORMULA_STRUCT condition;
  condition._FormulaId = m_trade;
  condition._FormulaName = u"TS";
  condition._FormulaType = FORMULA_TYPE_TRADE;
  // The stored signal is the second one, so a dialog that just opened on its first entry would
  // fail the index check below.
  condition._TradeSignal = CDialogPolicyFormula::kSignalSell;
  const int result = RunCondition(condition, [&](CDialogPolicyFormula& dialog) {
    // The label changes with the kind of formula: 发出： and the two signals for a trading system,
    // 指标线： and the line names for an indicator.
    EXPECT_EQ(Text(dialog.GetDlgItem(CDialogPolicyFormula::IDC_OUTPUT_LABEL)), u"发出：");
    EXPECT_EQ(Entries(dialog.m_output), (std::vector<std::u16string>{u"买入信号", u"卖出信号"}));
    EXPECT_EQ(dialog.m_output.GetCurSel(), 1);
    Press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(condition._TradeSignal, CDialogPolicyFormula::kSignalSell);
  // A trading system has no lines to compare, so the caption consists of the name, empty parameter
  // brackets and the period.
  EXPECT_EQ(PolicyConditionCaption(condition), u"交易系统TS()  [日线] ");
}

// A condition stored while every unnamed line showed as "第1条匿名输出" opens on the lines
// it stored (by their index) and is stored on them again; a condition whose formula's id
// went to another formula opens with no formula, as a deleted one does.
TEST_F(PolicyDialogs, AStoredConditionOpensOnItsLinesByIndexAndItsFormulaOnlyUnderItsName) {
  tag_SEARCH_FORMULA_STRUCT condition;
  condition._FormulaId = m_anon;
  condition._FormulaName = u"ANON";
  condition._FormulaType = FORMULA_TYPE_INDICATOR;
  condition._Params = {{u"N", 0, 5}};
  // Both operands get the same text and differ in their index alone, so the dialog can tell them
  // apart by nothing else.
  const auto line = [](int index) {
    tag_COMPAREDATA_STRUCT operand;
    operand._UseLine = true;
    operand._LineIndex = index;
    operand._DisplayText = u"第1条匿名输出";
    return operand;
  };
  condition._Left = line(2);
  condition._Right = line(0);
  const int result = RunCondition(condition, [&](CDialogPolicyFormula& dialog) {
    EXPECT_EQ(dialog.m_output.GetCurSel(), 2);
    EXPECT_EQ(dialog.m_second.GetCurSel(), 0);
    Press(dialog, IDOK);
  });
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(condition._Left._LineIndex, 2);
  // Storing again writes the current caption: the left operand, index 2, changes from 第1条匿名输出 to
  // 第3条匿名输出.
  EXPECT_EQ(condition._Left._DisplayText, u"第3条匿名输出");
  EXPECT_EQ(condition._Right._LineIndex, 0);
  EXPECT_EQ(condition._Right._DisplayText, u"第1条匿名输出");

  // The id still leads to ANON, but the names no longer agree, so the dialog treats the formula as
  // missing.
  condition._FormulaName = u"旧公式";
  CMessageBoxRecorder boxes;
  RunCondition(condition, [&](CDialogPolicyFormula& dialog) {
    EXPECT_EQ(dialog.m_tree.SelectedFormula(), nullptr);
    EXPECT_FALSE(dialog.m_output.IsWindowVisible());
    // With no formula selected OK is refused, and the dialog is then closed by Cancel.
    Press(dialog, IDOK);
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"请选择一个公式！"});
}

// ---------------------------------------------------------------- the strategy editor

// The editor with the condition dialog answered by a fixed condition.
class ScriptedEditor : public CDialogPolicyEditor {
 public:
  tag_SEARCH_FORMULA_STRUCT m_answer;
  int m_runs = 0;
  // Fills in m_answer and reports OK without opening a window, so the editor goes on as if the
  // user had confirmed that condition.
  int RunConditionDialog(tag_SEARCH_FORMULA_STRUCT& condition) override {
    ++m_runs;
    condition = m_answer;
    return IDOK;
  }
};

// Adds two stocks and an empty strategy library to the formulas of the base fixture. m_cross is a
// ready condition, MA1 上穿 MA2, and m_policy a strategy with one group that has no conditions yet.
class PolicyEditor : public PolicyDialogs {
 protected:
  void SetUp() override {
    // The base runs first because m_cross needs the id it puts into m_ma.
    PolicyDialogs::SetUp();
    CMarketMemoryDb::Clear();
    std::vector<tag_STOCK_MARKET_STRUCT> list = {store_test::Raw(u"600000", "SH", 0, u"浦发银行"),
                                                 store_test::Raw(u"000001", "SZ", 0, u"平安银行")};
    CMarketMemoryDb::AddRecords(list, true);
    CPolicyLibraryMemoryDb::Clear();
    m_cross._FormulaId = m_ma;
    m_cross._FormulaName = u"MA";
    m_cross._FormulaType = FORMULA_TYPE_INDICATOR;
    m_cross._CompareOp = 3;
    m_cross._Left._DisplayText = u"MA1";
    m_cross._Right._DisplayText = u"MA2";
    // Just two of MA's four parameters are stored, and the second has a fraction; the caption
    // shows this list as it is, (5,0.50).
    m_cross._Params = {{u"M1", 0, 5.0}, {u"M2", 1, 0.5}};
    m_policy._Name = u"金叉";
    m_policy._Groups.resize(1);
  }
  void TearDown() override {
    CMarketMemoryDb::Clear();
    PolicyDialogs::TearDown();
  }

  int RunEditor(const std::function<void(ScriptedEditor&)>& script) {
    // The editor changes m_policy in place, and the copy taken here is what Cancel restores. It
    // has to live until RunModal returns.
    const tag_POLICY_LIBRARY_STRUCT backup = m_policy;
    CSpecialControlWndBase<ScriptedEditor> editor;
    editor.m_pPolicy = &m_policy;
    editor.m_pBackup = &backup;
    editor.m_answer = m_cross;
    return vt::test::RunModal(editor, [&] { script(editor); });
  }
  static void SetField(CDialog& dialog, int id, const char16_t* text) { dialog.GetDlgItem(id)->SetWindowText(text); }

  tag_SEARCH_FORMULA_STRUCT m_cross;
  tag_POLICY_LIBRARY_STRUCT m_policy;
};

TEST_F(PolicyEditor, GroupsAndConditionsAreBuiltCaptionedAndStored) {
  CRelayhub::SetIsLockDialogEscape(false);
  CMessageBoxRecorder boxes;
  const int result = RunEditor([&](ScriptedEditor& editor) {
    CPolicyEditorTree& tree = editor.m_tree;
    EXPECT_EQ(Text(&editor), u"策略编辑");
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), u"下列条件同时成立    [使用复权数据]");
    // A condition into the first group, then a second group with a history window.
    tree.SelectItem(tree.GetRootItem());
    Press(editor, CDialogPolicyEditor::IDC_ADD_CONDITION);
    // FindItem takes the kind of item (0 a condition, 1 a group), the group's index and the
    // condition's index; a group is asked for with -1 as the last one.
    HTREEITEM condition = tree.FindItem(0, 0, 0);
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(tree.GetItemText(condition), u"技术指标MA(5,0.50) MA1 上穿 MA2 [日线] ");
    EXPECT_EQ(tree.GetSelectedItem(), condition);

    // From 3 to 1 runs backwards, so no group is added. Correcting the second field alone is then
    // enough, because the refusal left the first as it was.
    SetField(editor, CDialogPolicyEditor::IDC_FROM, u"3");
    SetField(editor, CDialogPolicyEditor::IDC_TO, u"1");
    Press(editor, CDialogPolicyEditor::IDC_ADD_GROUP);
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"历史范围设定错误!"});
    SetField(editor, CDialogPolicyEditor::IDC_TO, u"5");
    // A new group takes its window and its adjustment from the fields at the moment it is added.
    editor.GetDlgItem(CDialogPolicyEditor::IDC_ADJUSTED)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    Press(editor, CDialogPolicyEditor::IDC_ADD_GROUP);
    EXPECT_EQ(tree.GetItemText(tree.FindItem(1, 1, -1)), u"<向前3到5周期之间>    下列条件同时成立    [不使用复权数据]");
    // 条件相或 on the group; a group without conditions cannot be saved.
    Press(editor, CDialogPolicyEditor::IDC_OR);
    EXPECT_EQ(tree.GetItemText(tree.FindItem(1, 1, -1)), u"<向前3到5周期之间>    下列条件之一成立    [不使用复权数据]");
    // The blanks around the name are cut off when it is stored, which gives 金叉2.
    SetField(editor, CDialogPolicyEditor::IDC_NAME, u"  金叉2 ");
    // The second group has no conditions, so OK is refused although name and first group are in
    // order.
    Press(editor, IDOK);
    EXPECT_EQ(boxes.Texts().back(), u"错误：条件组下不能没有任何条件，无法保存!");
    // Deleting the second group (after a question) leaves the first.
    tree.SelectItem(tree.FindItem(1, 1, -1));
    // The recorder notes the question and lets the deletion go ahead, so the group is gone in the
    // next check.
    Press(editor, CDialogPolicyEditor::IDC_DELETE);
    EXPECT_EQ(boxes.Texts().back(), u"删除整个条件组?");
    EXPECT_EQ(tree.FindItem(1, 1, -1), nullptr);
    vt::test::RenderToPng(editor, "policy_editor");
    Press(editor, CDialogPolicyEditor::IDC_ADVANCED);
    EXPECT_EQ(Text(editor.GetDlgItem(CDialogPolicyEditor::IDC_ADVANCED)), u"高级<<");
    vt::test::RenderToPng(editor, "policy_editor_advanced");
    Press(editor, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(m_policy._Name, u"金叉2");
  ASSERT_EQ(m_policy._Groups.size(), 1u);
  ASSERT_EQ(m_policy._Groups[0]._Conditions.size(), 1u);
  EXPECT_EQ(m_policy._Groups[0]._Conditions[0], m_cross);
  // The fixture set no stock types; the editor filled them in by the time it stored the strategy.
  EXPECT_FALSE(m_policy._StockTypes.empty());
}

TEST_F(PolicyEditor, NamesAreCheckedAndCancelPutsTheStrategyBack) {
  tag_POLICY_LIBRARY_STRUCT other;
  other._Name = u"已有";
  // Puts the name 已有 into the library so that the last name tried below is a duplicate.
  CPolicyLibraryMemoryDb::AddPolicy(0, other);
  m_policy._Groups[0]._Conditions.push_back(m_cross);
  CMessageBoxRecorder boxes;
  const tag_POLICY_LIBRARY_STRUCT before = m_policy;
  const int result = RunEditor([&](ScriptedEditor& editor) {
    // Each name breaks one rule and gives one message: blanks alone count as empty, brackets and
    // commas are not allowed, and 已有 is taken. A[1] and A,B share their message.
    for (const char16_t* name : {u" ", u"A[1]", u"A,B", u"已有"}) {
      SetField(editor, CDialogPolicyEditor::IDC_NAME, name);
      Press(editor, IDOK);
    }
    // Deleting the last condition and then the last group leaves a fresh empty group.
    editor.m_tree.SelectItem(editor.m_tree.FindItem(0, 0, 0));
    Press(editor, CDialogPolicyEditor::IDC_DELETE);
    editor.m_tree.SelectItem(editor.m_tree.FindItem(1, 0, -1));
    Press(editor, CDialogPolicyEditor::IDC_DELETE);
    // The editor works on m_policy itself, so the deletions are visible here while the dialog is
    // still open.
    EXPECT_EQ(m_policy._Groups.size(), 1u);
    EXPECT_NE(editor.m_tree.FindItem(1, 0, -1), nullptr);
    Press(editor, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"错误：策略名称不能为空!", u"错误：策略名称不能包含“[”、“]”或“,”!",
                                                        u"错误：策略名称不能包含“[”、“]”或“,”!",
                                                        u"错误：该名称已经存在,不允许重复！", u"删除当前条件?",
                                                        u"删除整个条件组?"}));
  // Cancel brings back the deleted condition as well, out of the backup that RunEditor took.
  EXPECT_EQ(m_policy, before);
}

// 重设 gives the selected item's group (a condition stands for its group) the history window
// and adjustment in the fields and keeps that item selected; a window that runs backwards is
// refused and changes nothing; with no item selected nothing happens.
TEST_F(PolicyEditor, ResetGivesTheSelectedItemsGroupTheFieldsRange) {
  m_policy._Groups[0]._Conditions.push_back(m_cross);
  // Both groups start out equal, so a change that reached the wrong one would show.
  m_policy._Groups.push_back(m_policy._Groups[0]);
  CMessageBoxRecorder boxes;
  RunEditor([&](ScriptedEditor& editor) {
    CPolicyEditorTree& tree = editor.m_tree;
    const std::vector<tag_GROUP_CONDITION_STRUCT> before = m_policy._Groups;
    Press(editor, CDialogPolicyEditor::IDC_ADVANCED);
    SetField(editor, CDialogPolicyEditor::IDC_FROM, u"2");
    SetField(editor, CDialogPolicyEditor::IDC_TO, u"4");
    editor.GetDlgItem(CDialogPolicyEditor::IDC_ADJUSTED)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    // Taking the selection away first proves that the button does nothing without an item.
    tree.SelectItem(nullptr);
    Press(editor, CDialogPolicyEditor::IDC_RESET_GROUP);
    EXPECT_EQ(m_policy._Groups, before) << "no item selected";

    tree.SelectItem(tree.FindItem(0, 1, 0));
    Press(editor, CDialogPolicyEditor::IDC_RESET_GROUP);
    ASSERT_EQ(m_policy._Groups.size(), 2u);
    // The selected condition lies in the second group, so the first must stay exactly as it was.
    EXPECT_EQ(m_policy._Groups[0], before[0]);
    EXPECT_EQ(m_policy._Groups[1]._BackFrom, 2);
    EXPECT_EQ(m_policy._Groups[1]._BackTo, 4);
    EXPECT_FALSE(m_policy._Groups[1]._IsUsePower);
    // Resetting replaces the window and the adjustment and keeps the group's conditions.
    EXPECT_EQ(m_policy._Groups[1]._Conditions, before[1]._Conditions);
    EXPECT_EQ(tree.GetItemText(tree.FindItem(1, 1, -1)), u"<向前2到4周期之间>    下列条件同时成立    [不使用复权数据]");
    // The item is looked up again by its place instead of by an old handle, which a refilled tree
    // could make invalid.
    EXPECT_EQ(tree.GetSelectedItem(), tree.FindItem(0, 1, 0)) << "the same condition, found again";

    const std::vector<tag_GROUP_CONDITION_STRUCT> reset = m_policy._Groups;
    SetField(editor, CDialogPolicyEditor::IDC_FROM, u"5");
    SetField(editor, CDialogPolicyEditor::IDC_TO, u"1");
    Press(editor, CDialogPolicyEditor::IDC_RESET_GROUP);
    EXPECT_EQ(m_policy._Groups, reset);
    Press(editor, IDCANCEL);
  });
  // A single message: pressing the button with no item selected was silent.
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"历史范围设定错误!"});
}

// ---------------------------------------------------------------- the strategy library manager

// The manager's tree with the editor and the name question answered by the test.
class ScriptedManagerTree : public CPolicyManagerTree {
 public:
  tag_SEARCH_FORMULA_STRUCT m_condition;
  CXStringT m_name;
  CXStringT m_directory;
  // What the scripted editor reports: IDOK lets the manager store the strategy, IDCANCEL drops it.
  int m_answer = IDOK;
  int m_editorRuns = 0;
  // The editor changes the strategy in place, also when the user then cancels.
  int RunEditor(tag_POLICY_LIBRARY_STRUCT& policy, const tag_POLICY_LIBRARY_STRUCT&) override {
    ++m_editorRuns;
    policy._Name = m_name;
    // at(0) throws if there is no group, so the manager must pass a strategy that already has one,
    // a new strategy included.
    policy._Groups.at(0)._Conditions = {m_condition};
    return m_answer;
  }
  CXStringT AskDirectoryName() override { return m_directory; }
};

class ScriptedManager : public CPolicyManagerDialog {
 public:
  ScriptedManager() : CPolicyManagerDialog(std::make_unique<ScriptedManagerTree>()) {}
  // The cast holds because the constructor gave the manager a tree of exactly this type.
  ScriptedManagerTree& Scripted() { return static_cast<ScriptedManagerTree&>(Tree()); }
};

// A window that counts the library-changed broadcasts it hears.
class CPolicyListener : public CWnd {
 public:
  // Counts broadcasts, not changed records, so one action on many strategies should add one.
  int heard = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == StockMessage(SMT_UpdatePolicyLibChanged)) ++heard;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(PolicyEditor, TheManagerCreatesMarksAndDeletesStrategiesAndTellsTheBar) {
  CPolicyListener listener;
  ASSERT_TRUE(listener.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // The broadcasts go to registered windows, so the listener signs up before the manager runs.
  CRelayhub::RegisterMsg(listener.m_hWnd, SMT_UpdatePolicyLibChanged);
  const int system = CPolicyLibraryMemoryDb::AddDirectory(0, u"系统策略", true);
  CMessageBoxRecorder boxes;
  CSpecialControlWndBase<ScriptedManager> dialog;
  int made = -1;
  vt::test::RunModal(dialog, [&] {
    ScriptedManagerTree& tree = dialog.Scripted();
    // Sends the id with an empty high word, as a menu choice arrives.
    const auto command = [&](UINT id) { tree.SendMessage(WM_COMMAND, id, 0); };
    const auto ids = [&](HTREEITEM item) {
      std::vector<UINT> out;
      for (const auto& entry : tree.MenuFor(item)) out.push_back(entry.first);
      return out;
    };
    EXPECT_EQ(Text(&dialog), u"策略管理器");
    HTREEITEM root = tree.GetRootItem();
    EXPECT_EQ(tree.GetItemText(root), u"搜股策略库");
    // The root offers no 新建策略 and no 删除目录.
    EXPECT_EQ(ids(root), (std::vector<UINT>{1025, 0, 1027, 1031}));
    EXPECT_EQ(ids(nullptr), std::vector<UINT>{1031});

    tree.SelectItem(root);
    // The blanks around the directory's name are cut off before it is stored and shown.
    tree.m_directory = u"  均线  ";
    command(CPolicyManagerTree::ID_NEW_DIRECTORY);
    ASSERT_NE(tree.ItemDataOf(tree.GetSelectedItem()), nullptr);
    const int directory = tree.ItemDataOf(tree.GetSelectedItem())->_Id;
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), u"均线");
    EXPECT_EQ(ids(tree.GetSelectedItem()), (std::vector<UINT>{1025, 1026, 1028, 0, 1027, 1031}));

    tree.m_name = u"均线金叉";
    tree.m_condition = m_cross;
    command(CPolicyManagerTree::ID_NEW_POLICY);
    made = tree.ItemDataOf(tree.GetSelectedItem())->_Id;
    // The new directory was selected when the command came, so the strategy was put under it.
    EXPECT_EQ(CPolicyLibraryMemoryDb::GetRecordByID(made)->_ParentId, directory);
    EXPECT_EQ(ids(tree.GetSelectedItem()), (std::vector<UINT>{1029, 1026, 1030, 0, 1031}));
    // A directory may not take a strategy's name.
    tree.SelectItem(tree.GetRootItem());
    tree.m_directory = u"均线金叉";
    command(CPolicyManagerTree::ID_NEW_DIRECTORY);
    EXPECT_EQ(boxes.Texts().back(), u"该名称已经存在,不允许重复！");

    // 常用 twice restores the caption; each time the bar is told.
    tree.SelectById(made, false);
    command(CPolicyManagerTree::ID_COMMON_USE);
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), u"均线金叉    (常用)");
    EXPECT_TRUE(CPolicyLibraryMemoryDb::GetFormulaUserful(made));
    vt::test::RenderToPng(dialog, "policy_manager");
    command(CPolicyManagerTree::ID_COMMON_USE);
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), u"均线金叉");
    command(CPolicyManagerTree::ID_COMMON_USE);
    // Broadcasts that were posted are delivered by this pump, so the count is read after it.
    vt::test::PumpPending();
    // Three switches of 常用 give three broadcasts; creating the directory and the strategy added
    // none.
    EXPECT_EQ(listener.heard, 3);

    // A system directory stays; a directory with two sub-directories and five strategies
    // goes after one question, and the bar is told.
    tree.SelectById(system, false);
    command(CPolicyManagerTree::ID_DELETE);
    EXPECT_EQ(boxes.Texts().back(), u"不允许删除系统目录！");
    // Two sub-directories with two strategies each, plus 均线 itself and 均线金叉 in it, make the 3
    // directories and 5 strategies that the question names.
    for (const char16_t* sub : {u"短线", u"长线"}) {
      const int id = CPolicyLibraryMemoryDb::AddDirectory(directory, sub, false);
      for (int i = 0; i < 2; ++i) {
        tag_POLICY_LIBRARY_STRUCT policy;
        policy._Name = CXStringT(sub) + (i == 0 ? u"一" : u"二");
        CPolicyLibraryMemoryDb::AddPolicy(id, policy);
      }
    }
    // The records above went straight into the library, so the tree is filled again to show them.
    tree.FillTree();
    tree.SelectById(directory, false);
    command(CPolicyManagerTree::ID_DELETE);
    EXPECT_EQ(boxes.Texts().back(), u"此操作将删除3个目录，5条策略,您确定吗?");
    EXPECT_EQ(tree.FindItemById(made), nullptr);
    // The deleted directory was selected, and the selection falls back to the root.
    EXPECT_EQ(tree.GetSelectedItem(), tree.GetRootItem());
    vt::test::PumpPending();
    // One more than before, although eight records went.
    EXPECT_EQ(listener.heard, 4);
    Press(dialog, IDCANCEL);
  });
  // The listener is taken off the list before its window is destroyed, so no broadcast goes to a
  // dead handle.
  CRelayhub::UnRegisterMsg(listener.m_hWnd, SMT_UpdatePolicyLibChanged);
  listener.DestroyWindow();
  EXPECT_EQ(CPolicyLibraryMemoryDb::GetRecordByID(made), nullptr);
  EXPECT_TRUE(CPolicyLibraryMemoryDb::IsExistID(system));
}

// 编辑策略 (or a double click) edits a copy of the selected strategy: on OK the record of the
// same id takes it, PolicyLib.dat is written and the strategy stays selected; Cancel changes
// nothing, and on a directory nothing is edited.
TEST_F(PolicyEditor, EditingAStrategyReplacesItsRecordUnderItsIdAndWritesTheTable) {
  const int directory = CPolicyLibraryMemoryDb::AddDirectory(0, u"均线", false);
  // Memory library and table are separate and adding to one does not fill the other, so the test
  // writes each record to both.
  CStockDbPolicy::AddRecord(CPolicyLibraryMemoryDb::GetRecordByID(directory));
  tag_POLICY_LIBRARY_STRUCT policy = m_policy;
  policy._Groups[0]._Conditions = {m_cross};
  const int id = CPolicyLibraryMemoryDb::AddPolicy(directory, policy);
  CStockDbPolicy::AddRecord(CPolicyLibraryMemoryDb::GetRecordByID(id));
  // A copy by value, since the library's record is replaced later in the test.
  const tag_POLICY_LIBRARY_STRUCT before = *CPolicyLibraryMemoryDb::GetRecordByID(id);
  tag_SEARCH_FORMULA_STRUCT changed = m_cross;
  changed._CompareOp = 4;
  CSpecialControlWndBase<ScriptedManager> dialog;
  vt::test::RunModal(dialog, [&] {
    ScriptedManagerTree& tree = dialog.Scripted();
    tree.m_name = u"均线死叉";
    tree.m_condition = changed;
    tree.SelectById(directory, false);
    tree.SendMessage(WM_COMMAND, CPolicyManagerTree::ID_EDIT_POLICY, 0);
    EXPECT_EQ(tree.m_editorRuns, 0) << "a directory is not edited";

    tree.SelectById(id, false);
    tree.m_answer = IDCANCEL;
    tree.SendMessage(WM_COMMAND, CPolicyManagerTree::ID_EDIT_POLICY, 0);
    EXPECT_EQ(tree.m_editorRuns, 1);
    EXPECT_EQ(*CPolicyLibraryMemoryDb::GetRecordByID(id), before) << "the editor had a copy";

    // A double click on the strategy, answered with OK.
    tree.m_answer = IDOK;
    CRect rect;
    // The row's place is taken first and the directory selected afterwards, so the double click
    // has to choose the strategy by itself.
    ASSERT_TRUE(tree.GetItemRect(tree.FindItemById(id), &rect, TRUE));
    tree.SelectById(directory, false);
    tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rect.CenterPoint().x, rect.CenterPoint().y));
    EXPECT_EQ(tree.m_editorRuns, 2);
    const PolicyRecordPtr edited = CPolicyLibraryMemoryDb::GetRecordByID(id);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->_Name, u"均线死叉");
    // The edited record keeps its place in the tree as well as its id.
    EXPECT_EQ(edited->_ParentId, directory);
    EXPECT_EQ(edited->_Groups.at(0)._Conditions, std::vector<tag_SEARCH_FORMULA_STRUCT>{changed});
    ASSERT_NE(tree.ItemDataOf(tree.GetSelectedItem()), nullptr);
    EXPECT_EQ(tree.ItemDataOf(tree.GetSelectedItem())->_Id, id);
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), u"均线死叉");
    Press(dialog, IDCANCEL);
  });
  PolicyPtrVector all;
  CPolicyLibraryMemoryDb::GetAllPolicy(directory, all);
  EXPECT_EQ(all.size(), 1u) << "replaced, not added";
  // Emptying the memory before loading makes sure that what is found next came from the table.
  CPolicyLibraryMemoryDb::Clear();
  CStockDbPolicy::Load();
  ASSERT_NE(CPolicyLibraryMemoryDb::GetRecordByID(id), nullptr);
  EXPECT_EQ(CPolicyLibraryMemoryDb::GetRecordByID(id)->_Name, u"均线死叉");
}

TEST_F(PolicyEditor, ANewStrategyIsWrittenToItsTable) {
  const int directory = CPolicyLibraryMemoryDb::AddDirectory(0, u"均线", false);
  CStockDbPolicy::AddRecord(CPolicyLibraryMemoryDb::GetRecordByID(directory));
  CSpecialControlWndBase<ScriptedManager> dialog;
  vt::test::RunModal(dialog, [&] {
    ScriptedManagerTree& tree = dialog.Scripted();
    tree.SelectById(directory, false);
    tree.m_name = u"均线金叉";
    tree.m_condition = m_cross;
    tree.SendMessage(WM_COMMAND, CPolicyManagerTree::ID_NEW_POLICY, 0);
    // The new strategy is still selected, so 常用 marks it. The mark is a second write, and both
    // have to be in the table after the reload.
    tree.SendMessage(WM_COMMAND, CPolicyManagerTree::ID_COMMON_USE, 0);
    Press(dialog, IDCANCEL);
  });
  CPolicyLibraryMemoryDb::Clear();
  CStockDbPolicy::Load();
  PolicyPtrVector policies;
  CPolicyLibraryMemoryDb::GetAllPolicy(directory, policies);
  ASSERT_EQ(policies.size(), 1u);
  EXPECT_EQ(policies[0]->_Name, u"均线金叉");
  EXPECT_TRUE(policies[0]->_IsUserful);
  ASSERT_EQ(policies[0]->_Groups.size(), 1u);
  EXPECT_EQ(policies[0]->_Groups[0]._Conditions.at(0)._FormulaId, m_ma);
}

// A formula renamed in its editor keeps its id, and what uses it follows: the stored strategy
// and statistic take the new name in memory and in their tables, the condition dialog and
// the statistics editor open on the formula, and a strategy open in its editor (a copy that
// its manager stores at OK) follows too. Deleted, and its id handed to another formula, it
// is gone for both editors.
TEST_F(PolicyEditor, AFormulaRenamedInItsEditorIsFollowedByTheStrategyAndStatisticThatUseIt) {
  const int indicators = CFormulaLibraryMemoryDb::GetIDByName(u"技术指标");
  const int mine = AddFormula(indicators, FORMULA_TYPE_INDICATOR, u"MINE", u"X: MA(CLOSE(),5);");
  // The formula is put into its table too, so that the rename below finds it there as well as in
  // memory.
  CStockDbFormula::AddRecord(CFormulaLibraryMemoryDb::GetRecordByID(mine));
  tag_SEARCH_FORMULA_STRUCT uses;
  uses._FormulaId = mine;
  uses._FormulaName = u"MINE";
  uses._FormulaType = FORMULA_TYPE_INDICATOR;
  uses._Left._LineIndex = 0;
  uses._Left._DisplayText = u"X";
  // The right operand is the constant 10, so the condition refers to the formula through its id,
  // its name and the line X alone.
  uses._Right._UseLine = false;
  uses._Right._DisplayText = u"10";
  uses._Right._Value = 10;
  m_policy._Groups[0]._Conditions = {uses};
  const int directory = CPolicyLibraryMemoryDb::AddDirectory(0, u"我的策略", false);
  const int policyId = CPolicyLibraryMemoryDb::AddPolicy(directory, m_policy);
  CStockDbPolicy::AddRecord(CPolicyLibraryMemoryDb::GetRecordByID(policyId));
  tag_ZBHXTJ_LIBRARY_STRUCT statistic;
  statistic._Name = u"均线统计";
  statistic._FormulaId = mine;
  statistic._FormulaName = u"MINE";
  statistic._FormulaType = FORMULA_TYPE_INDICATOR;
  statistic._ResultLine._LineIndex = 0;
  statistic._ResultLine._DisplayText = u"X";
  CHXTJMemoryDb::AddOrReplaceRecord(statistic);
  CStockDbHxtj::AddOrReplaceRecord(statistic);
  // A shared_ptr runs its deleter at the end of the scope even though it holds null, also when an
  // ASSERT leaves the test early. It is needed because TearDown does not empty the statistics
  // library.
  const std::shared_ptr<void> cleanup(nullptr, [](void*) { CHXTJMemoryDb::DeleteRecord(u"均线统计"); });

  // The strategy is open in its editor when the formula is renamed.
  tag_POLICY_LIBRARY_STRUCT open = *CPolicyLibraryMemoryDb::GetRecordByID(policyId);
  const tag_POLICY_LIBRARY_STRUCT backup = open;
  CMessageBoxRecorder boxes;
  int renamed = 0;
  CXStringT caption;
  CSpecialControlWndBase<CDialogPolicyEditor> strategyEditor;
  strategyEditor.m_pPolicy = &open;
  strategyEditor.m_pBackup = &backup;
  // The formula editor runs inside the strategy editor's script, so the rename happens while the
  // strategy is still open.
  const int stored = vt::test::RunModal(strategyEditor, [&] {
    CFormulaEditorDialog formulaEditor;
    formulaEditor.m_nParentID = indicators;
    formulaEditor.m_nFormulaID = mine;
    renamed = vt::test::RunModal(formulaEditor, [&] {
      // Typed in small letters and stored as MINE2: the editor turns the name into capitals.
      formulaEditor.GetDlgItem(CFormulaEditorDialog::IDC_NAME)->SetWindowText(u"mine2");
      formulaEditor.m_editSource.SetText(u"X: MA(CLOSE(),5);");
      Press(formulaEditor, CFormulaEditorDialog::IDC_CONFIRM);
    });
    // Gives the strategy editor the chance to handle the notice of the rename before its caption
    // is read.
    vt::test::PumpPending();
    caption = strategyEditor.m_tree.GetItemText(strategyEditor.m_tree.FindItem(0, 0, 0));
    Press(strategyEditor, IDOK);
  });
  EXPECT_TRUE(boxes.Texts().empty());
  ASSERT_EQ(renamed, IDOK);
  ASSERT_EQ(stored, IDOK);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(mine)->_Name, u"MINE2");
  EXPECT_NE(caption.find(u"MINE2("), CXStringT::npos) << Utf16ToUtf8(caption);
  EXPECT_EQ(open._Groups[0]._Conditions[0]._FormulaName, u"MINE2") << "the open copy followed";

  // The libraries, as the tables give them back.
  CPolicyLibraryMemoryDb::Clear();
  CStockDbPolicy::Load();
  // The statistic leaves the memory first, so the one found after Load came from its table and
  // carries the name written there.
  CHXTJMemoryDb::DeleteRecord(u"均线统计");
  CStockDbHxtj::Load();
  ASSERT_NE(CPolicyLibraryMemoryDb::GetRecordByID(policyId), nullptr);
  ASSERT_NE(CHXTJMemoryDb::GetRecord(u"均线统计"), nullptr);
  tag_SEARCH_FORMULA_STRUCT condition = CPolicyLibraryMemoryDb::GetRecordByID(policyId)->_Groups[0]._Conditions[0];
  tag_ZBHXTJ_LIBRARY_STRUCT definition = *CHXTJMemoryDb::GetRecord(u"均线统计");
  EXPECT_EQ(condition._FormulaName, u"MINE2");
  EXPECT_EQ(definition._FormulaName, u"MINE2");

  // Each editor opens on the formula; once the id is another formula's, on none.
  const auto openedOn = [&] {
    std::pair<int, int> ids{-1, -1};
    RunCondition(condition, [&](CDialogPolicyFormula& dialog) {
      if (const tag_STOCK_FORMULALIBRARY_STRUCT* picked = dialog.m_tree.SelectedFormula()) ids.first = picked->_Id;
      Press(dialog, IDCANCEL);
    });
    CSpecialControlWndBase<CDialogHXTJManagerFormulaEditor> statisticEditor;
    statisticEditor.m_pRecord = &definition;
    vt::test::RunModal(statisticEditor, [&] {
      if (const tag_STOCK_FORMULALIBRARY_STRUCT* picked = statisticEditor.m_tree.SelectedFormula()) {
        ids.second = picked->_Id;
      }
      Press(statisticEditor, IDCANCEL);
    });
    return ids;
  };
  EXPECT_EQ(openedOn(), std::make_pair(mine, mine));
  // The copy keeps the id, so once the original is deleted, AddRecord puts OTHER under the same
  // id. It has to be taken first, while the record still exists.
  tag_STOCK_FORMULALIBRARY_STRUCT other = *CFormulaLibraryMemoryDb::GetRecordByID(mine);
  other._Name = u"OTHER";
  CFormulaLibraryMemoryDb::Delete(mine);
  CFormulaLibraryMemoryDb::AddRecord(other);
  // The id still leads to a formula, but its name is no longer MINE2, so neither editor selects
  // it.
  EXPECT_EQ(openedOn(), std::make_pair(-1, -1));
}

// A statistic whose table cannot be written keeps the old name, and the user is told which:
// the formula itself is saved and the editor closes.
TEST_F(PolicyEditor, ARenameThatCannotReachAStatisticsTableSaysWhich) {
  const int indicators = CFormulaLibraryMemoryDb::GetIDByName(u"技术指标");
  const int mine = AddFormula(indicators, FORMULA_TYPE_INDICATOR, u"MINE", u"X: MA(CLOSE(),5);");
  tag_ZBHXTJ_LIBRARY_STRUCT statistic;
  statistic._Name = u"均线统计";
  statistic._FormulaId = mine;
  statistic._FormulaName = u"MINE";
  CHXTJMemoryDb::AddOrReplaceRecord(statistic);
  const std::string table = vt::test::HomeDir() + "/Data/Hxtj.dat";
  std::filesystem::remove_all(table);
  // A directory with something in it now bears the table's name, so no file can be opened or put
  // in its place there.
  std::filesystem::create_directories(table + "/blocked");
  // Runs at the end of the scope even after a failed ASSERT; otherwise the directory would block
  // the statistics table for later tests. It uses `table`, which is declared earlier and so is
  // destroyed later.
  const std::shared_ptr<void> cleanup(nullptr, [&](void*) {
    std::filesystem::remove_all(table);
    CHXTJMemoryDb::DeleteRecord(u"均线统计");
  });
  CMessageBoxRecorder boxes;
  CFormulaEditorDialog editor;
  editor.m_nParentID = indicators;
  editor.m_nFormulaID = mine;
  const int result = vt::test::RunModal(editor, [&] {
    editor.GetDlgItem(CFormulaEditorDialog::IDC_NAME)->SetWindowText(u"MINE2");
    editor.m_editSource.SetText(u"X: MA(CLOSE(),5);");
    Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(mine)->_Name, u"MINE2");
  // The statistic in memory keeps the old name too, so that memory and table do not drift apart.
  EXPECT_EQ(CHXTJMemoryDb::GetRecord(u"均线统计")->_FormulaName, u"MINE");
  ASSERT_EQ(boxes.Texts().size(), 1u);
  const std::u16string said = boxes.Texts()[0];
  // rfind with position 0 tests the beginning alone; the system's reason follows it and may vary.
  EXPECT_EQ(said.rfind(u"保存失败：下列引用公式<MINE>的策略或横向统计没能改用新名称<MINE2>。\r\n横向统计<均线统计>: ", 0), 0u)
      << Utf16ToUtf8(said);
}

// A disk that takes nothing more: every change of the manager is refused with "保存失败"
// and its reason; the library and its table keep what they held, and the manager goes on.
TEST_F(PolicyEditor, ChangesThatTheTableCannotTakeAreToldAndLeaveTheLibraryAsItWas) {
  const int directory = CPolicyLibraryMemoryDb::AddDirectory(0, u"均线", false);
  ASSERT_TRUE(CStockDbPolicy::AddRecord(CPolicyLibraryMemoryDb::GetRecordByID(directory)));
  tag_POLICY_LIBRARY_STRUCT policy = m_policy;
  policy._Groups[0]._Conditions = {m_cross};
  const int id = CPolicyLibraryMemoryDb::AddPolicy(directory, policy);
  ASSERT_TRUE(CStockDbPolicy::AddRecord(CPolicyLibraryMemoryDb::GetRecordByID(id)));
  // Copies the records themselves and not the pointers, so a later change in the library cannot
  // alter the snapshot it is compared with.
  const auto library = [] {
    PolicyPtrVector all;
    CPolicyLibraryMemoryDb::GetAll(all);
    std::vector<tag_POLICY_LIBRARY_STRUCT> records;
    for (PolicyRecordPtr record : all) records.push_back(*record);
    return records;
  };
  const std::vector<tag_POLICY_LIBRARY_STRUCT> before = library();
  CMessageBoxRecorder boxes;
  CSpecialControlWndBase<ScriptedManager> dialog;
  vt::test::RunModal(dialog, [&] {
    ScriptedManagerTree& tree = dialog.Scripted();
    const auto command = [&](UINT command, int selected) {
      tree.SelectById(selected, false);
      // Emptied for each command, so an earlier refusal cannot be taken for this one.
      boxes.Clear();
      {
        // The limit holds for this block alone, so the writes fail while the command runs and the
        // checks after it work under normal conditions.
        FileSizeLimit full(1);
        tree.SendMessage(WM_COMMAND, command, 0);
      }
      ASSERT_FALSE(boxes.Texts().empty()) << command;
      // The last message is the one compared, because deleting asks its question before the
      // refusal comes.
      EXPECT_EQ(boxes.Texts().back().rfind(u"保存失败：数据文件<PolicyLib.dat>无法写入：", 0), 0u)
          << Utf16ToUtf8(boxes.Texts().back());
      // The memory must be as before too: a change that stayed there without reaching the table
      // would be lost at the next load.
      EXPECT_EQ(library(), before) << command;
      EXPECT_NE(tree.FindItemById(id), nullptr) << command;
    };
    tree.m_directory = u"短线";
    command(CPolicyManagerTree::ID_NEW_DIRECTORY, directory);
    tree.m_name = u"新策略";
    tree.m_condition = m_cross;
    command(CPolicyManagerTree::ID_NEW_POLICY, directory);
    // The scripted editor confirms with a new name, so the refused write must leave the old record
    // under this id.
    tree.m_name = u"改了名";
    command(CPolicyManagerTree::ID_EDIT_POLICY, id);
    command(CPolicyManagerTree::ID_COMMON_USE, id);
    EXPECT_EQ(tree.GetItemText(tree.FindItemById(id)), u"金叉") << "not marked";
    command(CPolicyManagerTree::ID_DELETE, directory);
    Press(dialog, IDCANCEL);
  });
  CPolicyLibraryMemoryDb::Clear();
  // Read back after five refused commands, the table must still be whole and hold both records.
  CStockDbPolicy::Load();
  EXPECT_EQ(library(), before) << "the table holds what the library holds";
}

}  // namespace policy_dialogs_test
