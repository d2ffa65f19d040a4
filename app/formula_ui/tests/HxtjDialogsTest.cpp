// The cross-sectional statistics dialogs: the result browser's rows per period, the
// definition editor's checks and the definition it stores, and the manager's calculation
// over a fixture board, renaming and deleting; rendered to PNGs.
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/formula_ui/HxtjDialogs.h"
#include "app/formula_ui/tests/FormulaUiTestSupport.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "formula/compiler/Reckoner.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/stat/StockDbHxtj.h"
#include "store/tests/FileSizeLimit.h"

namespace hxtj_dialogs_test {

using formula_ui_test::Press;
using formula_ui_test::Text;

// Builds one expected point of a result series. Points are valid unless the caller says otherwise,
// so an invalid one has to be spelled out with a third argument.
tag_HXTJ_VALUE_STRUCT Value(CAdvDateTime time, double value, bool valid = true) {
  tag_HXTJ_VALUE_STRUCT point;
  point._Time = time;
  point._IsValid = valid;
  point._Value = value;
  return point;
}

// Reads one list row across its columns. The texts are copied into strings of their own, so a test
// can compare a whole row at once and keep it after the list changes.
std::vector<std::u16string> Row(CListCtrl& list, int row) {
  std::vector<std::u16string> texts;
  for (int c = 0; c < list.GetColumnCount(); ++c) texts.emplace_back(list.GetItemText(row, c).View());
  return texts;
}

// Gives each test a started storage core, a library holding one compiled two-line indicator, and a
// board of two stocks whose sums are easy to work out by hand. The definitions and the market live
// in static stores, so TearDown empties them for the next test.
class HxtjDialogs : public testing::Test {
 protected:
  // The order matters: the library has to be filled before the folder can be looked up by name and
  // the formula added to it. An ASSERT that fails here skips the test body, but TearDown still
  // runs.
  void SetUp() override {
    ASSERT_TRUE(formula_ui_test::StartLibraryWithBuiltIns());
    engine_test::MakeKLineFolders();
    CMarketMemoryDb::Clear();
    // Two A shares over three days: closes 1, 2, 3 and 10, 20, 30.
    const CAdvDateTime first(2024, 3, 4);
    engine_test::AddStock(u"600000", "SH", 0, engine_test::DayBars(first, {1, 2, 3}));
    engine_test::AddStock(u"000001", "SZ", 1, engine_test::DayBars(first, {10, 20, 30}));
    const int indicators = CFormulaLibraryMemoryDb::GetIDByName(u"技术指标");
    tag_STOCK_FORMULALIBRARY_STRUCT record;
    record._IsDirectory = false;
    record._Name = u"收盘";
    record._IsSystem = false;
    CXStringT error;
    // The script has two outputs: the unnamed CLOSE() at index 0 and X at index 1. It is compiled
    // into the record's machine before the record is added, so the library gets a formula that is
    // ready to run.
    ASSERT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"收盘", u"CLOSE();\r\nX: CLOSE()*2;", record._Machine,
                                        error));
    m_close = CFormulaLibraryMemoryDb::AddFormulaScript(indicators, record);
    // A folder of trading systems directly under the root, there so that the editor test can show
    // that its tree leaves it out.
    m_trades = CFormulaLibraryMemoryDb::AddDirectory(0, u"测试交易", FORMULA_TYPE_TRADE, false);
  }
  // Events still queued are run first, while the stores they may reach are filled. The storage
  // core is stopped last, after the memory stores are cleared.
  void TearDown() override {
    vt::test::PumpPending();
    std::vector<HxtjRecordPtr> records;
    CHXTJMemoryDb::GetAllRecord(records);
    // The records were gathered into a vector first, so deleting from the store does not disturb
    // the loop.
    for (const HxtjRecordPtr& record : records) CHXTJMemoryDb::DeleteRecord(record->_Name);
    CMarketMemoryDb::Clear();
    CFormulaLibraryMemoryDb::Clear();
    DatavaultStop();
  }

  // A definition of the day sums of X (twice the close) over the two A-share types.
  tag_ZBHXTJ_LIBRARY_STRUCT Definition(const char16_t* name) const {
    // The line index counts from 0, so 1 means X, the second output of the fixture's formula. The
    // comment is built from the name, which lets a test work out a row's expected text from its
    // name alone.
    tag_ZBHXTJ_LIBRARY_STRUCT def;
    def._Name = name;
    def._Comment = u"注释" + CXStringT(name);
    def._FormulaId = m_close;
    def._FormulaName = u"收盘";
    def._FormulaType = FORMULA_TYPE_INDICATOR;
    def._ResultLine._UseLine = true;
    def._ResultLine._LineIndex = 1;
    def._ResultLine._DisplayText = u"X";
    def._StockTypes = {2, 14};
    return def;
  }

  // Both ids are -1, the value a failed name lookup gives, until SetUp fills them.
  int m_close = -1;
  int m_trades = -1;
};

TEST_F(HxtjDialogs, TheBrowserListsThePeriodsValuesAndMarksInvalidOnes) {
  auto def = std::make_shared<tag_ZBHXTJ_LIBRARY_STRUCT>(Definition(u"浏览"));
  // Results are indexed by period, and 7 is the daily one, which the browser is expected to open
  // on. The second point carries the value 0 but is invalid, so its row must show 非法值 and not
  // 0.00.
  def->_Results[7] = {Value(CAdvDateTime(2024, 3, 4), 1.234), Value(CAdvDateTime(2024, 3, 5), 0, false)};
  CSpecialControlWndBase<CDialogHxtjResultBrowser> browser;
  browser.SetRecord(def);
  vt::test::RunModal(browser, [&] {
    EXPECT_EQ(Text(&browser), u"横向统计结果一览");
    EXPECT_EQ(browser.m_period.GetCurSel(), 7);
    ASSERT_EQ(browser.m_list.GetItemCount(), 2);
    EXPECT_EQ(Row(browser.m_list, 0), (std::vector<std::u16string>{u"0", u"2024-03-04 00:00:00", u"1.23"}));
    EXPECT_EQ(Row(browser.m_list, 1), (std::vector<std::u16string>{u"1", u"2024-03-05 00:00:00", u"非法值"}));
    vt::test::RenderToPng(browser, "hxtj_result_browser");
    // Another period holds nothing.
    browser.m_period.SetCurSel(8);
    // Setting a combo box's selection from code sends no CBN_SELCHANGE, so the test sends the
    // notification itself, with the combo's handle as LPARAM the way a real one carries it.
    // Without it the list would keep the rows of period 7.
    browser.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogHxtjResultBrowser::IDC_PERIOD, CBN_SELCHANGE),
                        static_cast<LPARAM>(browser.m_period.m_hWnd));
    EXPECT_EQ(browser.m_list.GetItemCount(), 0);
    Press(browser, IDOK);
  });
}

TEST_F(HxtjDialogs, TheEditorChecksTheDefinitionAndKeepsItsStoredLine) {
  // Takes the name 已有, so that the second press of OK below meets a duplicate.
  CHXTJMemoryDb::AddOrReplaceRecord(Definition(u"已有"));
  tag_ZBHXTJ_LIBRARY_STRUCT def;
  CMessageBoxRecorder boxes;
  // Each run opens a new editor on the same definition. What the first run stores through
  // m_pRecord is therefore what the second run opens with.
  const auto run = [&](const std::function<void(CDialogHXTJManagerFormulaEditor&)>& script) {
    CSpecialControlWndBase<CDialogHXTJManagerFormulaEditor> editor;
    editor.m_pRecord = &def;
    return vt::test::RunModal(editor, [&] { script(editor); });
  };
  const int result = run([&](CDialogHXTJManagerFormulaEditor& editor) {
    EXPECT_EQ(Text(&editor), u"横向统计定义");
    // Trading systems are not offered.
    EXPECT_EQ(editor.m_tree.FindItemById(m_trades), nullptr);
    // The first of four refused presses. Each one leaves the editor open and adds one message, so
    // the list compared after the run also fixes the order of the checks: empty name, duplicate
    // name, period, formula.
    Press(editor, IDOK);
    editor.GetDlgItem(CDialogHXTJManagerFormulaEditor::IDC_NAME)->SetWindowText(u"已有");
    Press(editor, IDOK);
    // The blanks around the name must be trimmed, since 均值 is the name expected in the definition
    // afterwards.
    editor.GetDlgItem(CDialogHXTJManagerFormulaEditor::IDC_NAME)->SetWindowText(u" 均值 ");
    // Entry 0 is the tick period, which is refused. No formula is picked yet either, so the
    // message shows that the period is checked before the formula.
    editor.m_period.SetCurSel(0);
    Press(editor, IDOK);
    editor.m_period.SetCurSel(7);
    Press(editor, IDOK);
    // Picking the formula fills the output list with its two lines. The unnamed one is labelled by
    // its position counted from 1, so index 0 reads 第1条匿名输出.
    editor.m_tree.Pick(editor.m_tree.FindItemById(m_close));
    ASSERT_EQ(editor.m_output.GetCount(), 2);
    CXStringT first;
    editor.m_output.GetLBText(0, first);
    EXPECT_EQ(first, u"第1条匿名输出");
    editor.m_output.SetCurSel(1);
    editor.m_mode.SetCurSel(1);
    // 初始值 empties and enables its field.
    CWnd* initial = editor.GetDlgItem(CDialogHXTJManagerFormulaEditor::IDC_INITIAL);
    EXPECT_FALSE(initial->IsWindowEnabled());
    // Text is put into the disabled field so that the click has something to clear; an already
    // empty field would prove nothing.
    initial->SetWindowText(u"9");
    vt::test::Click(*editor.GetDlgItem(CDialogHXTJManagerFormulaEditor::IDC_RULE_INITIAL), CPoint(5, 5));
    EXPECT_TRUE(initial->IsWindowEnabled());
    EXPECT_EQ(Text(initial), u"");
    // Three decimals on purpose: the definition keeps 0.126, while the reopened editor shows it
    // rounded to 0.13.
    initial->SetWindowText(u"0.126");
    vt::test::RenderToPng(editor, "hxtj_definition_editor");
    Press(editor, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"横向统计名称不能为空", u"横向统计名称已经存在，不允许重复！",
                                                        u"暂时不支持分笔周期的横向统计！", u"请选择一个公式！"}));
  EXPECT_EQ(def._Name, u"均值");
  EXPECT_EQ(def._FormulaId, m_close);
  EXPECT_EQ(def._FormulaName, u"收盘");
  EXPECT_EQ(def._ResultLine._LineIndex, 1);
  EXPECT_EQ(def._ResultLine._DisplayText, u"X");
  EXPECT_EQ(def._CalcMode, 1);
  // Rule 2 is the one chosen by the click on 初始值.
  EXPECT_EQ(def._NoDataRule, 2);
  // Compared with a float literal because 0.126 has no exact binary form, so its float and double
  // values differ.
  EXPECT_EQ(def._InitialValue, 0.126f);
  EXPECT_FALSE(def._StockTypes.empty());

  // Opened again: the stored line, not the first, and the initial value with two decimals.
  run([&](CDialogHXTJManagerFormulaEditor& editor) {
    EXPECT_EQ(editor.m_output.GetCurSel(), 1);
    EXPECT_EQ(Text(editor.GetDlgItem(CDialogHXTJManagerFormulaEditor::IDC_INITIAL)), u"0.13");
    EXPECT_EQ(editor.m_mode.GetCurSel(), 1);
    Press(editor, IDCANCEL);
  });
}

// A definition stored while every unnamed line showed as "第1条匿名输出" opens on the line it
// stored (by its index) and is stored on it again; one whose formula's id went to another
// formula opens with no formula; an initial value that is no finite number is refused.
TEST_F(HxtjDialogs, TheEditorTakesTheStoredLineByIndexTheFormulaByNameAndOnlyFiniteInitialValues) {
  const int indicators = CFormulaLibraryMemoryDb::GetIDByName(u"技术指标");
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._IsDirectory = false;
  record._Name = u"两线";
  CXStringT error;
  // Neither line has a name, so only the index tells the two outputs apart.
  ASSERT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"两线", u"CLOSE();\r\nCLOSE()*2;", record._Machine, error));
  const int twoLines = CFormulaLibraryMemoryDb::AddFormulaScript(indicators, record);
  tag_ZBHXTJ_LIBRARY_STRUCT def = Definition(u"旧线");
  def._FormulaId = twoLines;
  def._FormulaName = u"两线";
  // Index and text disagree here: the text names the first line, the index the second. A lookup by
  // text would select entry 0, and the run below expects entry 1.
  def._ResultLine._LineIndex = 1;
  def._ResultLine._DisplayText = u"第1条匿名输出";
  def._NoDataRule = 2;
  CMessageBoxRecorder boxes;
  const auto run = [&](const std::function<void(CDialogHXTJManagerFormulaEditor&)>& script) {
    CSpecialControlWndBase<CDialogHXTJManagerFormulaEditor> editor;
    editor.m_pRecord = &def;
    return vt::test::RunModal(editor, [&] { script(editor); });
  };
  const int result = run([&](CDialogHXTJManagerFormulaEditor& editor) {
    EXPECT_EQ(editor.m_output.GetCurSel(), 1);
    CWnd* initial = editor.GetDlgItem(CDialogHXTJManagerFormulaEditor::IDC_INITIAL);
    // The first three are words that number parsers commonly accept as not finite. 1e999 is beyond
    // the range of a double (about 1.8e308), and 1e39 fits a double but not a float (about
    // 3.4e38). Each must give one message and leave the editor open for the next.
    for (const char16_t* text : {u"nan", u"inf", u"-INF", u"1e999", u"1e39"}) {
      initial->SetWindowText(text);
      Press(editor, IDOK);
    }
    initial->SetWindowText(u"2.5");
    Press(editor, IDOK);
  });
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>(5, u"初始值必须是一个有效的数字！"));
  EXPECT_EQ(def._InitialValue, 2.5f);
  EXPECT_EQ(def._ResultLine._LineIndex, 1);
  // The label is written anew from the index, 1 + 1 = 2, which replaces the old text.
  EXPECT_EQ(def._ResultLine._DisplayText, u"第2条匿名输出");

  boxes.Clear();
  // The id still leads to 两线, but the stored name no longer matches it. The editor must then
  // select nothing, rather than silently take over a different formula.
  def._FormulaName = u"旧公式";
  run([&](CDialogHXTJManagerFormulaEditor& editor) {
    EXPECT_EQ(editor.m_tree.SelectedFormula(), nullptr);
    EXPECT_EQ(editor.m_output.GetCount(), 0);
    Press(editor, IDOK);
    // The refused OK left the editor open, so the run has to be ended by Cancel.
    Press(editor, IDCANCEL);
  });
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"请选择一个公式！"});
}

// The manager with the editor answered by the test.
class ScriptedManager : public CHxtjDialog {
 public:
  // Changes the record in place as a user would in the editor. Left empty, it makes the editor
  // answer Cancel.
  std::function<void(tag_ZBHXTJ_LIBRARY_STRUCT&)> edit;
  int RunEditor(tag_ZBHXTJ_LIBRARY_STRUCT& record) override {
    if (!edit) return IDCANCEL;
    edit(record);
    return IDOK;
  }
  // The record last handed to the browser; null until 数据浏览 gets that far.
  HxtjRecordPtr browsed;
  int RunBrowser(HxtjRecordPtr record) override {
    browsed = std::move(record);
    return IDOK;
  }
};

TEST_F(HxtjDialogs, TheManagerComputesAStatisticPerPeriodAndStoresIt) {
  CHXTJMemoryDb::AddOrReplaceRecord(Definition(u"乙"));
  CHXTJMemoryDb::AddOrReplaceRecord(Definition(u"甲"));
  CMessageBoxRecorder boxes;
  CSpecialControlWndBase<ScriptedManager> dialog;
  vt::test::RunModal(dialog, [&] {
    EXPECT_EQ(Text(&dialog), u"横向统计管理");
    ASSERT_EQ(dialog.m_list.GetItemCount(), 2);
    // The name is read from the list, so the test does not depend on which definition comes first.
    const std::u16string first(dialog.m_list.GetItemText(0, 0).View());
    EXPECT_EQ(Row(dialog.m_list, 0), (std::vector<std::u16string>{first, u"注释" + first, u""}));
    // With no row selected the button only tells the user to pick one, and nothing is computed.
    Press(dialog, CHxtjDialog::IDC_CALC_ONE);
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"请选择一条记录!"});

    // A close asked for while the run goes on is refused: the dialog is there afterwards.
    dialog.m_list.SetSelectionMark(0);
    // Posted, not sent: a sent message would be handled at once, before the calculation starts. A
    // posted one waits in the queue and is met when the calculation turns the event loop.
    dialog.PostMessage(WM_COMMAND, IDCANCEL, 0);
    const CAdvDateTime before = CAdvDateTime::Now();
    dialog.CalcHxtjItem();
    // Delivers what is still queued, so a close that was merely put off would show up in the
    // checks that follow.
    vt::test::PumpPending();
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_FALSE(dialog.IsCalculating());
    // A progress of -1 means that the cell shows no progress.
    EXPECT_EQ(dialog.m_list.GetProgress(0, 1), -1);
    EXPECT_TRUE(dialog.GetDlgItem(CHxtjDialog::IDC_NEW)->IsWindowEnabled());
    const HxtjRecordPtr computed = CHXTJMemoryDb::GetRecord(CXStringT(first));
    ASSERT_NE(computed, nullptr);
    EXPECT_GE(computed->_CalcTime.GetTime(), before.GetTime());
    EXPECT_EQ(Row(dialog.m_list, 0)[2], std::u16string(computed->_CalcTime.FormatDateTime().View()));
    // Twice the closes, summed over the two stocks, per day, and rolled up by week.
    EXPECT_EQ(computed->_Results[7], (HxtjSeries{Value(CAdvDateTime(2024, 3, 4), 22), Value(CAdvDateTime(2024, 3, 5), 44),
                                                 Value(CAdvDateTime(2024, 3, 6), 66)}));
    // 4 to 6 March 2024 run from Monday to Wednesday, so they make a single weekly bar. Its close
    // is that of the last day, which gives 2 * (3 + 30) = 66 and not the sum of the three daily
    // results.
    ASSERT_EQ(computed->_Results[8].size(), 1u);
    EXPECT_EQ(computed->_Results[8][0]._Value, 66);
    // The computed row stays selected: 数据浏览 shows it at once.
    EXPECT_EQ(dialog.m_list.GetSelectionMark(), 0);
    EXPECT_NE(dialog.m_list.GetItemState(0, LVIS_SELECTED), 0u);
    Press(dialog, CHxtjDialog::IDC_BROWSE);
    ASSERT_NE(dialog.browsed, nullptr);
    EXPECT_EQ(dialog.browsed->_Name, CXStringT(first));
    // Still the one message from the press without a selection: neither the calculation nor the
    // browsing added another.
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"请选择一条记录!"});
    dialog.m_list.SetProgress(1, 1, 40);
    vt::test::RenderToPng(dialog, "hxtj_manager_progress");
    dialog.m_list.ClearProgress(1, 1);

    // A renamed definition no longer keeps its old name.
    dialog.edit = [](tag_ZBHXTJ_LIBRARY_STRUCT& record) { record._Name = u"丙"; };
    dialog.m_list.SetSelectionMark(0);
    Press(dialog, CHxtjDialog::IDC_EDIT);
    // Records are found by name, so a rename has to remove the record under the old name as well
    // as store the new one; the row count staying at 2 shows the same.
    EXPECT_EQ(CHXTJMemoryDb::GetRecord(CXStringT(first)), nullptr);
    EXPECT_NE(CHXTJMemoryDb::GetRecord(u"丙"), nullptr);
    EXPECT_EQ(dialog.m_list.GetItemCount(), 2);
    // The row is taken from the selection mark, because a new name can move the definition to
    // another place in the list.
    EXPECT_EQ(dialog.m_list.GetItemText(dialog.m_list.GetSelectionMark(), 0), u"丙");

    boxes.Clear();
    dialog.m_list.SetSelectionMark(1);
    // Read before the press, since the row is gone afterwards. This must be the definition that
    // was not renamed, as 丙 is expected to remain at the end.
    const std::u16string doomed(dialog.m_list.GetItemText(1, 0).View());
    Press(dialog, CHxtjDialog::IDC_DELETE);
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"确实要删除名称为<" + doomed + u">的横向统计指标?"});
    EXPECT_EQ(dialog.m_list.GetItemCount(), 1);
    Press(dialog, IDCANCEL);
  });
  // What is stored is in the table too: the renamed, computed definition.
  std::vector<HxtjRecordPtr> records;
  CHXTJMemoryDb::GetAllRecord(records);
  // Empties the memory store alone, so whatever Load brings back can only have come from the
  // table.
  for (const HxtjRecordPtr& record : records) CHXTJMemoryDb::DeleteRecord(record->_Name);
  CStockDbHxtj::Load();
  records.clear();
  CHXTJMemoryDb::GetAllRecord(records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->_Name, u"丙");
  EXPECT_EQ(records[0]->_Results[7].size(), 3u);
}

// A disk that takes nothing more: a new, an edited (renamed), a computed and a deleted
// definition are each refused with "保存失败" and its reason, and the library and its table
// keep what they held.
TEST_F(HxtjDialogs, ChangesThatTheTableCannotTakeAreToldAndLeaveTheLibraryAsItWas) {
  const tag_ZBHXTJ_LIBRARY_STRUCT kept = Definition(u"甲");
  CHXTJMemoryDb::AddOrReplaceRecord(kept);
  // The same definition goes into memory and into the table, so that both can be compared with it
  // after the failed changes.
  ASSERT_TRUE(CStockDbHxtj::AddOrReplaceRecord(kept));
  const auto names = [] {
    std::vector<HxtjRecordPtr> records;
    CHXTJMemoryDb::GetAllRecord(records);
    std::vector<std::u16string> out;
    for (const HxtjRecordPtr& record : records) out.emplace_back(record->_Name.View());
    return out;
  };
  CMessageBoxRecorder boxes;
  CSpecialControlWndBase<ScriptedManager> dialog;
  vt::test::RunModal(dialog, [&] {
    // One change tried on the full disk: the button that starts it and, where the editor is
    // involved, what the user would enter there.
    struct Step {
      const char* what;
      std::function<void(tag_ZBHXTJ_LIBRARY_STRUCT&)> edit;
      UINT button;
    };
    const Step steps[] = {
        {"new", [](tag_ZBHXTJ_LIBRARY_STRUCT& record) { record._Name = u"乙"; }, CHxtjDialog::IDC_NEW},
        {"rename", [](tag_ZBHXTJ_LIBRARY_STRUCT& record) { record._Name = u"丙"; }, CHxtjDialog::IDC_EDIT},
        {"comment", [](tag_ZBHXTJ_LIBRARY_STRUCT& record) { record._Comment = u"新注释"; }, CHxtjDialog::IDC_EDIT},
        {"compute", nullptr, CHxtjDialog::IDC_CALC_ONE},
        {"delete", nullptr, CHxtjDialog::IDC_DELETE},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      dialog.edit = step.edit;
      // A failed step may have rebuilt the list, so the row is selected again before each press.
      dialog.m_list.SetSelectionMark(0);
      boxes.Clear();
      {
        // The limit holds only inside these braces. It has to last until the calculation has
        // ended, because the compute step saves its result as part of that run.
        FileSizeLimit full(1);
        Press(dialog, step.button);
        vt::test::PumpUntil([&] { return !dialog.IsCalculating(); });
      }
      ASSERT_FALSE(boxes.Texts().empty());
      // Only the start of the text is compared, because the reason after it comes from the system.
      // The last message is the one taken, since deleting first asks for confirmation.
      EXPECT_EQ(boxes.Texts().back().rfind(u"保存失败：数据文件<Hxtj.dat>无法写入：", 0), 0u)
          << Utf16ToUtf8(boxes.Texts().back());
      EXPECT_EQ(names(), std::vector<std::u16string>{u"甲"});
      // Compares the whole record, which also catches a changed comment or stored results where
      // the name alone would look right.
      EXPECT_EQ(*CHXTJMemoryDb::GetRecord(u"甲"), kept);
      ASSERT_EQ(dialog.m_list.GetItemCount(), 1);
      EXPECT_EQ(dialog.m_list.GetItemText(0, 0), u"甲");
    }
    Press(dialog, IDCANCEL);
  });
  // Dropped from memory and loaded again, to show that the table too still holds the definition
  // unchanged.
  CHXTJMemoryDb::DeleteRecord(u"甲");
  CStockDbHxtj::Load();
  EXPECT_EQ(names(), std::vector<std::u16string>{u"甲"});
  EXPECT_EQ(*CHXTJMemoryDb::GetRecord(u"甲"), kept);
}

// 全部计算 computes every definition in the list's name order, whatever order they were
// stored in, each row showing its own progress in turn.
TEST_F(HxtjDialogs, ComputingAllGoesDownTheListInNameOrder) {
  for (const char16_t* name : {u"C", u"A", u"B"}) CHXTJMemoryDb::AddOrReplaceRecord(Definition(name));
  CSpecialControlWndBase<ScriptedManager> dialog;
  // At every turn of the event loop (the calculation gives one at least per definition),
  // the name of the row that shows progress.
  std::vector<std::u16string> seen;
  bool watching = true;
  // Looks at the rows once and queues itself for the next turn of the event loop, until watching
  // is cleared. It holds references to this test's locals, so it must not run after they are gone.
  std::function<void()> look = [&] {
    if (!watching) return;
    for (int row = 0; row < dialog.m_list.GetItemCount(); ++row) {
      if (dialog.m_list.GetProgress(row, 1) < 0) continue;
      const std::u16string name(dialog.m_list.GetItemText(row, 0).View());
      // A name is added only when it differs from the last one. Many turns on one row give one
      // entry, while a return to an earlier row would add a further one and fail the comparison.
      if (seen.empty() || seen.back() != name) seen.push_back(name);
    }
    QTimer::singleShot(0, look);
  };
  vt::test::RunModal(dialog, [&] {
    ASSERT_EQ(dialog.m_list.GetItemCount(), 3);
    // Started before the press, so its timer is already queued when the calculation begins to turn
    // the event loop.
    look();
    Press(dialog, CHxtjDialog::IDC_CALC_ALL);
    watching = false;
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"A", u"B", u"C"}));
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(dialog.m_list.GetProgress(row, 1), -1) << row;
      EXPECT_NE(std::u16string(dialog.m_list.GetItemText(row, 2).View()), u"") << "computed: " << row;
    }
    Press(dialog, IDCANCEL);
  });
  watching = false;
  // The last queued look has no context object that would cancel it. It is run here, where it
  // finds watching false and returns while the locals it refers to still exist.
  vt::test::PumpPending();
  for (const char16_t* name : {u"A", u"B", u"C"}) {
    const HxtjRecordPtr record = CHXTJMemoryDb::GetRecord(name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->_Results[7].size(), 3u) << Utf16ToUtf8(name);
  }
}

// The manager whose calculation thread the system refuses when told.
class RefusingManager : public CHxtjDialog {
 public:
  bool refuse = false;
  std::thread StartCalcThread(std::function<void()> work) override {
    // The same exception and error code that the std::thread constructor gives when the system
    // cannot start a thread.
    if (refuse) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return CHxtjDialog::StartCalcThread(std::move(work));
  }
};

// An engine error, whether of a stock's run on the workers or of the final reduction, and
// a calculation thread the system refuses, end the calculation with a message, store
// nothing and leave the dialog usable.
TEST_F(HxtjDialogs, AnEngineErrorEndsTheCalculationWithItsMessageAndStoresNothing) {
  // One way to make a calculation fail: spoil damages an otherwise good definition, and reason is
  // the part of the message that differs from case to case.
  struct Case {
    const char16_t* name;
    std::function<void(tag_ZBHXTJ_LIBRARY_STRUCT&)> spoil;
    std::u16string reason;
    bool refuseThread = false;
  };
  const std::vector<Case> cases = {
      {u"已删除", [](tag_ZBHXTJ_LIBRARY_STRUCT& def) { def._FormulaId = 99999; },
       u"公式<收盘>可能已经被删除，无法进行搜股！请重新编辑策略。"},
      {u"错模式", [](tag_ZBHXTJ_LIBRARY_STRUCT& def) { def._CalcMode = 9; }, u"错误的计算模式！内核错误，非常抱歉!"},
      {u"无线程", [](tag_ZBHXTJ_LIBRARY_STRUCT&) {}, u"系统无法启动计算线程", true},
  };
  for (const Case& c : cases) {
    // Traces the index of the case, worked out from its address within the vector.
    SCOPED_TRACE(&c - cases.data());
    tag_ZBHXTJ_LIBRARY_STRUCT def = Definition(c.name);
    c.spoil(def);
    CHXTJMemoryDb::AddOrReplaceRecord(def);
    CMessageBoxRecorder boxes;
    CSpecialControlWndBase<RefusingManager> dialog;
    dialog.refuse = c.refuseThread;
    vt::test::RunModal(dialog, [&] {
      ASSERT_EQ(dialog.m_list.GetItemCount(), 1);
      dialog.m_list.SetSelectionMark(0);
      Press(dialog, CHxtjDialog::IDC_CALC_ONE);
      // The full list is compared, so a second message about the same failure would also fail the
      // test.
      EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"横向统计计算过程发生错误:< " + c.reason + u" >, 终止统计!"});
      EXPECT_FALSE(dialog.IsCalculating());
      EXPECT_EQ(dialog.m_list.GetProgress(0, 1), -1);
      EXPECT_TRUE(dialog.GetDlgItem(CHxtjDialog::IDC_CALC_ONE)->IsWindowEnabled());
      EXPECT_EQ(std::u16string(dialog.m_list.GetItemText(0, 2).View()), u"");
      Press(dialog, IDCANCEL);
    });
    const HxtjRecordPtr stored = CHXTJMemoryDb::GetRecord(c.name);
    ASSERT_NE(stored, nullptr);
    // Equal to a default time, meaning never computed: the failed run left neither a time nor
    // results in the stored definition.
    EXPECT_EQ(stored->_CalcTime, CAdvDateTime());
    EXPECT_TRUE(stored->_Results[7].empty());
    // The next case expects exactly one row in its list, so this definition has to go first.
    CHXTJMemoryDb::DeleteRecord(c.name);
  }
}

}  // namespace hxtj_dialogs_test
