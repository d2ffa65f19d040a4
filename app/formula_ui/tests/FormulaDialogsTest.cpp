// The formula dialogs the chart windows open: the manager as a picker with its settings and
// run rules, the editor's compile and store, and the usage notes; each is rendered once to
// a PNG.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/cipher/Rijndael.h"
#include "app/formula_ui/FormulaEditorDialog.h"
#include "app/formula_ui/FormulaHelperDialog.h"
#include "app/formula_ui/FormulaLibraryText.h"
#include "app/formula_ui/FormulaManagerDialog.h"
#include "app/formula_ui/InsertFunctionDialog.h"
#include "app/formula_ui/tests/FormulaUiTestSupport.h"
#include "app/shell/frame/MainMenu.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/compiler/Reckoner.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/controls/Button.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/frame/MemoryDb.h"
#include "store/tests/FileSizeLimit.h"
#include "testsupport/TestSupport.h"

namespace formula_dialogs_test {

using formula_ui_test::Press;
using formula_ui_test::RunStockDialog;
using formula_ui_test::Text;

// Runs the formula manager, the formula editor and the usage notes against a freshly built formula
// library and a real database. The dialogs and the tests share state through globals: the library,
// the id of the chosen formula, the manager's origin and the kind of chart it runs for. The
// fixture therefore sets these before each test and resets them after it. A test hands a script to
// the call that runs a dialog; the script presses buttons and copies out what it sees, and the
// checks follow on the library, the table and the recorded messages. Tests that prove a save clear
// the library and load it again from the table.
class FormulaDialogs : public testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    CFormulaLibraryMemoryDb::Clear();
    // Stops the test here when no built-in could be added, since the tests look up MA, KDJ, RSI
    // and MACD by name and dereference the records.
    ASSERT_FALSE(CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile).empty());
    FormulaRunChosenId = -1;
    FormulaManagerOrigin = 0;
    FormulaRunTargetKind = 2;
    // The dialogs write every change to the library's table, which needs a database.
    std::filesystem::create_directories(vt::test::HomeDir() + "/Data");
    ASSERT_TRUE(DatavaultStart());
  }
  void TearDown() override {
    FormulaRunChosenId = -1;
    FormulaManagerOrigin = 0;
    FormulaRunTargetKind = 2;
    // Messages still queued are handled while the database and the library exist; only then are
    // both taken down.
    vt::test::PumpPending();
    DatavaultStop();
    CFormulaLibraryMemoryDb::Clear();
  }
  static int Id(const char16_t* name) { return CFormulaLibraryMemoryDb::GetIDByName(name); }

  // The texts of every item of the manager's tree, depth first.
  static std::vector<CXStringT> TreeTexts(const CTreeCtrl& tree) {
    std::vector<CXStringT> texts;
    // A lambda cannot name itself inside its own initialiser, so it is passed to itself as `self`.
    // The return type is written out because the recursive call needs it before it could be
    // deduced.
    auto walk = [&](auto& self, HTREEITEM item) -> void {
      for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        texts.push_back(tree.GetItemText(item));
        // The children come straight after their parent and before its next sibling, which puts
        // the root's text first in the result.
        self(self, tree.GetChildItem(item));
      }
    };
    walk(walk, tree.GetRootItem());
    return texts;
  }
  // A formula item reads its name, padding, then "[...]"; a directory its name.
  static bool HasItemOf(const std::vector<CXStringT>& texts, const CXStringT& name) {
    for (const CXStringT& text : texts) {
      // The space or bracket after the name keeps one name from matching a longer one: for MA, the
      // item "MACD [...]" starts with neither "MA " nor "MA[" and is passed over.
      if (text == name || text.rfind(name + u" ", 0) == 0 || text.rfind(name + u"[", 0) == 0) return true;
    }
    return false;
  }
  // A point of the tree's client area on the item; (-1, -1) when none is found.
  static CPoint PointOf(CTreeCtrl& tree, HTREEITEM item) {
    CRect client;
    tree.GetClientRect(&client);
    // Probes one column downwards in steps of two pixels, so only an item scrolled into view and
    // reaching x = 60 can be found.
    for (int y = 1; y < client.bottom; y += 2) {
      if (tree.HitTest(CPoint(60, y)) == item) return CPoint(60, y);
    }
    return CPoint(-1, -1);
  }
};

// ---------------------------------------------------------------- formula manager

TEST_F(FormulaDialogs, TheManagerShowsThreePagesAndThePageOfItsOpener) {
  // The record is copied by value, so the changes below make a new formula and leave KDJ in the
  // library as it is.
  tag_STOCK_FORMULALIBRARY_STRUCT mine = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"));
  mine._Id = CFormulaLibraryMemoryDb::NewID();
  mine._Name = u"MINE";
  mine._IsSystem = true;  // as the editor stores every formula
  // Not in common use, which is why the common page must leave MINE out while the user page lists
  // it.
  mine._IsUserful = false;
  CFormulaLibraryMemoryDb::AddRecord(mine);
  // Origin 0 must open on the first page with the focus in its tree, origin 1 on the common page
  // with the focus in that tree.
  for (int origin : {0, 1}) {
    SCOPED_TRACE(origin);
    FormulaManagerOrigin = origin;
    CFormulaManagerDialog dialog;
    ASSERT_TRUE(dialog.CreatePopup(u"公式管理器", CRect(0, 0, 480, 580), nullptr));
    // The global points at the manager only while its window exists; the end of the loop checks
    // that it is null again.
    EXPECT_EQ(ActiveFormulaManagerDialog, &dialog);
    ASSERT_EQ(dialog.m_tabs.GetItemCount(), 3);
    EXPECT_EQ(dialog.m_tabs.GetItemText(0), u"所有公式");
    EXPECT_EQ(dialog.m_tabs.GetItemText(1), u"常用技术指标");
    EXPECT_EQ(dialog.m_tabs.GetItemText(2), u"用户技术指标");
    EXPECT_EQ(dialog.m_tabs.GetCurSel(), origin == 0 ? 0 : 1);
    EXPECT_EQ(CWnd::GetFocus(), origin == 0 ? static_cast<CWnd*>(&dialog.m_frame.m_tree) : &dialog.m_treeCommon);

    const std::vector<CXStringT> all = TreeTexts(dialog.m_frame.m_tree);
    EXPECT_EQ(all.front(), u"股票公式库");
    for (const char16_t* name : {u"技术指标", u"MA", u"MINE", u"条件选股"}) EXPECT_TRUE(HasItemOf(all, name));
    const std::vector<CXStringT> common = TreeTexts(dialog.m_treeCommon);
    EXPECT_EQ(common.front(), u"常用技术指标");
    for (const char16_t* name : {u"MA", u"BOLL", u"VOL", u"MACD", u"KDJ", u"RSI"}) {
      EXPECT_TRUE(HasItemOf(common, name)) << Utf16ToUtf8(name);
    }
    EXPECT_FALSE(HasItemOf(common, u"MINE"));
    // 用户技术指标: every technical indicator in id order, what the user wrote among them.
    FormulaPtrVector indicators;
    CFormulaLibraryMemoryDb::Get_AllFormula_ByType(FORMULA_TYPE_INDICATOR, indicators);
    // The page is expected in id order, so the expected list is put in that order instead of
    // relying on how the library returned it.
    std::sort(indicators.begin(), indicators.end(), [](FormulaRecordPtr a, FormulaRecordPtr b) { return a->_Id < b->_Id; });
    const std::vector<CXStringT> user = TreeTexts(dialog.m_treeUser);
    // One more than the indicators, for the root item; indicator i is therefore compared with
    // user[i + 1].
    ASSERT_EQ(user.size(), indicators.size() + 1);
    EXPECT_EQ(user[0], u"用户技术指标");
    for (size_t i = 0; i < indicators.size(); ++i) {
      EXPECT_TRUE(HasItemOf({user[i + 1]}, indicators[i]->_Name)) << Utf16ToUtf8(user[i + 1]);
    }
    EXPECT_TRUE(HasItemOf(user, u"MINE"));
    EXPECT_TRUE(HasItemOf(user, u"MA"));
    // Drawn in one pass only, because both passes would write the same PNG.
    if (origin == 0) vt::test::RenderToPng(dialog.m_treeUser, "formula_manager_user_page");
    const CXStringT item = dialog.m_frame.m_tree.GetItemText(dialog.m_frame.m_tree.FindItemById(Id(u"MA")));
    // Cutting from the bracket drops the name and its padding, so the check does not depend on how
    // wide the padding is.
    EXPECT_EQ(item.substr(item.find(u'[')), u"[系统,主图,常用,分时图可用]");
    // The user's own formula is the user's, though stored with the system flag.
    const CXStringT own = dialog.m_frame.m_tree.GetItemText(dialog.m_frame.m_tree.FindItemById(mine._Id));
    // Three characters, the bracket and 用户, are enough to tell whose formula it is; the flags
    // after them are not checked here.
    EXPECT_EQ(own.substr(own.find(u'['), 3), u"[用户") << Utf16ToUtf8(own);

    // The pages of the indicators follow the library's changes.
    dialog.m_frame.m_tree.SelectItem(dialog.m_frame.m_tree.FindItemById(Id(u"RSI")));
    // This button switches the common-use mark of the selected formula: the first press takes RSI
    // off the common page, the second puts it back. The queue is pumped after each press before
    // the page is read.
    formula_ui_test::Press(dialog.m_frame.m_bar, 592);
    vt::test::PumpPending();
    EXPECT_FALSE(HasItemOf(TreeTexts(dialog.m_treeCommon), u"RSI"));
    formula_ui_test::Press(dialog.m_frame.m_bar, 592);
    vt::test::PumpPending();
    EXPECT_TRUE(HasItemOf(TreeTexts(dialog.m_treeCommon), u"RSI"));

    // Another page chosen, a resize goes back to the opener's page.
    dialog.m_tabs.SetCurSel(2);
    dialog.MoveWindow(CRect(0, 0, 500, 600));
    EXPECT_EQ(dialog.m_tabs.GetCurSel(), origin == 0 ? 0 : 1);
    if (origin == 0) {
      vt::test::PumpPending();
      vt::test::RenderToPng(dialog, "formula_manager");
    }
    dialog.DestroyWindow();
    EXPECT_EQ(ActiveFormulaManagerDialog, nullptr);
  }
}

// The manager is run modally here, so choosing a formula must end the run with IDOK and leave its
// id in FormulaRunChosenId.
TEST_F(FormulaDialogs, ADoubleClickInThePickerChoosesAndCloses) {
  FormulaManagerOrigin = 2;
  FormulaRunTargetKind = 0;
  CFormulaManagerDialog dialog;
  // Declared outside the script so that an item that could not be found is reported after the run,
  // apart from a double click that did nothing.
  CPoint point(-1, -1);
  const int result = RunStockDialog(dialog, [&] { return dialog.DoModal(nullptr); }, [&] {
    CFormulaTreeCtrl& tree = dialog.m_treeCommon;
    point = PointOf(tree, tree.FindItemById(Id(u"KDJ")));
    tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  });
  EXPECT_NE(point.y, -1);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(FormulaRunChosenId, Id(u"KDJ"));
  // Both the window handle and the running flag must be cleared, not just the result returned.
  EXPECT_EQ(dialog.m_hWnd, 0u);
  EXPECT_FALSE(dialog.m_bRunning);

  // 退出 ends the run and chooses nothing.
  FormulaRunChosenId = -1;
  CFormulaManagerDialog again;
  const int cancelled = RunStockDialog(again, [&] { return again.DoModal(nullptr); }, [&] {
    Press(again.m_frame.m_bar, CFormulaTreeManagerCommandBar::kExitButton);
  });
  EXPECT_EQ(cancelled, IDCANCEL);
  EXPECT_EQ(FormulaRunChosenId, -1);
}

// Each refused formula breaks just the rule its row is about, so the message shows which rule
// answered. The copies are made from built-ins and changed in the one property under test.
TEST_F(FormulaDialogs, TheRunRulesRefuseWithTheirMessages) {
  // A condition formula, a main-chart indicator for a sub-chart and the reverse, and a
  // period the indicator may not run in.
  tag_STOCK_FORMULALIBRARY_STRUCT condition = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"MA"));
  condition._Id = CFormulaLibraryMemoryDb::NewID();
  condition._Name = u"CONDITION";
  // Only the type differs from MA, so the refusal can come from nothing but the type.
  condition._FormulaType = FORMULA_TYPE_CONDITION;
  CFormulaLibraryMemoryDb::AddRecord(condition);
  tag_STOCK_FORMULALIBRARY_STRUCT noDay = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"RSI"));
  noDay._Id = CFormulaLibraryMemoryDb::NewID();
  noDay._Name = u"NODAY";
  // With every period switched off, the formula is refused whatever the current period is.
  for (bool& on : noDay._PeriodEnabled) on = false;
  CFormulaLibraryMemoryDb::AddRecord(noDay);
  tag_STOCK_FORMULALIBRARY_STRUCT explaining = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"MACD"));
  explaining._Id = CFormulaLibraryMemoryDb::NewID();
  explaining._Name = u"EXPLAIN";
  // The copy still has MACD's source; a single explaining output in its compiled form is enough to
  // have it sent to 风控解盘.
  explaining._Machine.ExplainOutputCount = 1;
  CFormulaLibraryMemoryDb::AddRecord(explaining);

  struct Case {
    const char16_t* formula;
    int restriction;
    const char16_t* message;  // null: chosen
  };
  // The K-line mode is global to the process, so it is kept here and put back at the end of the
  // test.
  const KLINE_MODE mode = CDataCacheEngine::GetNowKMode();
  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  // Fixes the current period to the daily one, so that the period rule gives the same answer
  // whatever ran before.
  CDataCacheEngine::SetKType(KLINE_MODE_KLINE, KLINE_TYPE_DAY);
  // Restriction 0 refuses the main-chart MA but takes MACD, and 1 refuses MACD but takes the
  // main-chart BOLL. The rows with 2 test rules that have nothing to do with the chart kind.
  const Case cases[] = {
      {u"CONDITION", 2, u"只有技术分析类型的指标才可以直接运行!"},
      {u"EXPLAIN", 2, u"实时文字解盘指标请到风控解盘里运行"},
      {u"MA", 0, u"附图指标窗口里不允许运行主图指标"},
      {u"MACD", 1, u"主图指标窗口里不允许运行附图指标"},
      {u"NODAY", 2, u"当前指标不允许在当前周期里运行"},
      {u"MACD", 0, nullptr},
      {u"BOLL", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.formula));
    CMessageBoxRecorder boxes;
    FormulaRunChosenId = -1;
    // With origin 1 an accepted formula is handed over through FormulaRunChosenId; the part after
    // the loop uses origin 0, where a command goes to the main window instead.
    FormulaManagerOrigin = 1;
    FormulaRunTargetKind = c.restriction;
    EXPECT_EQ(RunFormulaById(Id(c.formula)), c.message == nullptr);
    if (c.message != nullptr) {
      EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{c.message});
      EXPECT_EQ(FormulaRunChosenId, -1);
    } else {
      EXPECT_TRUE(boxes.Texts().empty());
      EXPECT_EQ(FormulaRunChosenId, Id(c.formula));
    }
  }
  EXPECT_FALSE(RunFormulaById(Id(u"技术指标"))) << "a directory runs nothing";

  // Run from the manager itself: the main window gets the formula's own command.
  class CMainRecorder : public CWnd {
   public:
    // The wParam of each WM_COMMAND in the order received; the message is still passed on to CWnd.
    std::vector<WPARAM> commands;

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_COMMAND) commands.push_back(wParam);
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  CWinApp* app = AfxGetApp();
  ASSERT_NE(app, nullptr);
  // The recorder stands in as the application's main window for this one call, and the real
  // pointer is kept.
  CWnd* previous = std::exchange(app->m_pMainWnd, &main);
  FormulaManagerOrigin = 0;
  FormulaRunTargetKind = 2;
  EXPECT_TRUE(RunFormulaById(Id(u"MACD")));
  // Put back before the recorder's window is destroyed, so the application never points at a dead
  // main window.
  app->m_pMainWnd = previous;
  main.DestroyWindow();
  // Comparing the whole list shows that exactly one command arrived and that it was MACD's.
  EXPECT_EQ(main.commands, std::vector<WPARAM>{FormulaCommandOf(Id(u"MACD"))});
  CDataCacheEngine::SetNowKMode(mode);
}

// ---------------------------------------------------------------- formula editor

class FormulaEditor : public FormulaDialogs {
 protected:
  void SetUp() override {
    FormulaDialogs::SetUp();
    // A second start on top of the one in the base fixture. TearDown stops this one first and then
    // lets the base stop its own, so starts and stops pair up.
    ASSERT_TRUE(DatavaultStart());
  }
  void TearDown() override {
    DatavaultStop();
    FormulaDialogs::TearDown();
  }
  // Runs the editor on (directory, formula) with `script` inside; the dialog's result.
  static int Run(CFormulaEditorDialog& editor, int directory, int formula, const std::function<void()>& script) {
    // Both ids must be set before the run, because the editor decides from them as it opens. A
    // formula id of -1 means a new formula in that directory.
    editor.m_nParentID = directory;
    editor.m_nFormulaID = formula;
    return vt::test::RunModal(editor, script);
  }
  static CXStringT Output(CFormulaEditorDialog& editor) {
    CXStringT text;
    editor.m_editOutput.GetText(text);
    return text;
  }
  // A copy of MA named SEALED whose source `plain` is sealed with `password`, in the library.
  static tag_STOCK_FORMULALIBRARY_STRUCT AddSealed(const CXStringT& plain, const CXStringT& password) {
    tag_STOCK_FORMULALIBRARY_STRUCT sealed = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"MA"));
    sealed._Id = CFormulaLibraryMemoryDb::NewID();
    sealed._Name = u"SEALED";
    sealed._IsEncrypted = true;
    // The three numbers must be the same as in the DecryptText calls of the tests, or the source
    // would not come back as it was.
    EXPECT_TRUE(CRijndael::EncryptText(password, plain, sealed._Source, 32, 32, 2));
    // Taken from the plain text and not from the sealed one, so a decrypted source can be compared
    // with it to tell a right password from a wrong one.
    sealed._SourceDigest = FormulaSourceDigest(plain);
    CFormulaLibraryMemoryDb::AddRecord(sealed);
    return sealed;
  }
  // Answers the password box with `typed` (Enter), or closes it when `typed` is null. A box
  // that Enter leaves open is noted in `leftOpen` and then closed.
  static void AnswerPasswordBox(const char16_t* typed, bool* leftOpen = nullptr) {
    // The box appears only after this function has returned, so both pointers are captured by
    // value; whatever `leftOpen` points at must live until the editor's run ends.
    formula_ui_test::WhenShown<CStringInputDialog>([typed, leftOpen](CStringInputDialog& box) {
      if (typed != nullptr) {
        box.m_edit.SetWindowText(typed);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(qtlayer::NativeWidgetOf(box.m_edit.m_hWnd), &enter);
        // A taken password is wiped from the field as the box ends; a refused one stays.
        CXStringT left;
        box.m_edit.GetWindowText(left);
        // An empty field means that the password was taken and the box is ending, so it is not
        // sent a close as well.
        if (left.empty()) return;
        if (leftOpen != nullptr) *leftOpen = true;
      }
      // Reached when there is nothing to type and when Enter left the box open. Without it the
      // editor would wait for the box for ever.
      box.SendMessage(WM_CLOSE);
    });
  }
};

// Covers the whole way of a new formula: the defaults it starts with, a compile that leaves the
// editor open, the confirm that stores it, and the row in the table.
TEST_F(FormulaEditor, ANewFormulaIsCompiledStoredAndWrittenToTheTable) {
  CMessageBoxRecorder boxes;
  const int directory = Id(u"趋向指标");
  CFormulaEditorDialog editor;
  bool allPeriods = false;
  bool subChart = false;
  const int result = Run(editor, directory, -1, [&] {
    // Starts as true and is combined with every period's state, so a single unchecked period makes
    // it false.
    allPeriods = true;
    for (int i = 0; i < kFormulaPeriodCount; ++i) allPeriods = allPeriods && editor.IsPeriodChecked(i);
    subChart = editor.GetDlgItem(CFormulaEditorDialog::IDC_SUB_CHART)->SendMessage(BM_GETCHECK) == BST_CHECKED;
    editor.GetDlgItem(CFormulaEditorDialog::IDC_NAME)->SetWindowText(u" mine ");
    editor.GetDlgItem(CFormulaEditorDialog::IDC_DESCRIPTION)->SetWindowText(u"我的均线");
    editor.m_editSource.SetText(u"INPUT: N(3,100,1);\r\nX: MA(CLOSE(),N);");
    // One period is switched off so that the stored record can show both values: period 0 off and
    // period 7 still on.
    editor.SetPeriodChecked(0, false);
    editor.m_strUsage = u"用法";
    vt::test::RenderToPng(editor, "formula_editor");
    // Compiling only reports in the output box; the dialog is still open for the confirm that
    // follows.
    Press(editor, CFormulaEditorDialog::IDC_COMPILE);
    EXPECT_EQ(Output(editor), u"编译成功!\r\n");
    Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
  });
  EXPECT_TRUE(allPeriods);
  EXPECT_TRUE(subChart);
  EXPECT_TRUE(boxes.Texts().empty());
  ASSERT_EQ(result, IDOK);
  // The editor was opened with id -1 and has written the new formula's id back, which is how a
  // caller finds it.
  const FormulaRecordPtr stored = CFormulaLibraryMemoryDb::GetRecordByID(editor.m_nFormulaID);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->_Name, u"MINE") << "trimmed and upper-cased";
  EXPECT_EQ(stored->_Description, u"我的均线");
  EXPECT_EQ(stored->_ParentId, directory);
  EXPECT_TRUE(CFormulaLibraryMemoryDb::IsJsfxFormula(stored->_Id));
  EXPECT_TRUE(stored->_IsSystem);
  EXPECT_TRUE(stored->_IsVice);
  EXPECT_FALSE(stored->_IsUserful);
  EXPECT_FALSE(stored->_PeriodEnabled[0]);
  EXPECT_TRUE(stored->_PeriodEnabled[7]);
  EXPECT_EQ(stored->_UsageNotes, u"用法");
  // The source declares one INPUT, N, so the stored record carries the compiled form and not just
  // the text.
  EXPECT_EQ(stored->_Machine.InputCount, 1);

  // The table holds it: a library loaded from it finds the same record.
  const tag_STOCK_FORMULALIBRARY_STRUCT copy = *stored;
  CFormulaLibraryMemoryDb::Clear();
  // The library is empty at this point, so whatever the comparison finds must have come from the
  // table.
  CStockDbFormula::Load();
  ASSERT_NE(CFormulaLibraryMemoryDb::GetRecordByID(copy._Id), nullptr);
  EXPECT_EQ(*CFormulaLibraryMemoryDb::GetRecordByID(copy._Id), copy);
}

// Each case confirms a formula that must be refused, notes whether the editor is still up, then
// cancels. The library's size shows that nothing was added.
TEST_F(FormulaEditor, RefusalsLeaveTheEditorOpenAndStoreNothing) {
  const int size = CFormulaLibraryMemoryDb::Size();
  struct Case {
    const char* name;
    const char16_t* formulaName;
    const char16_t* source;
    const char16_t* message;  // null: the refusal is the compiler's, in the output box
  };
  // "macd" is refused as <MACD>, so the name is upper-cased before it is looked up. The directory
  // row shows that directories and formulas share one set of names.
  const Case cases[] = {
      {"empty name", u"  ", u"X: CLOSE();", u"错误：公式名称不能为空"},
      {"a name in use", u"macd", u"X: CLOSE();",
       u"错误: 公式名称 <MACD> 不允许与公式库现存的目录或公式重名！"},
      {"a directory's name", u"趋向指标", u"X: CLOSE();",
       u"错误: 公式名称 <趋向指标> 不允许与公式库现存的目录或公式重名！"},
      {"does not compile", u"BROKEN", u"X: MA(CLOSE(),;", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageBoxRecorder boxes;
    CFormulaEditorDialog editor;
    bool open = false;
    CXStringT output;
    const int result = Run(editor, Id(u"趋向指标"), -1, [&] {
      editor.GetDlgItem(CFormulaEditorDialog::IDC_NAME)->SetWindowText(c.formulaName);
      editor.m_editSource.SetText(c.source);
      Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
      // Read between the confirm and the cancel, the only moment at which a refusal can be told
      // from a close.
      open = editor.IsWindowVisible() != FALSE;
      output = Output(editor);
      Press(editor, CFormulaEditorDialog::IDC_CANCEL_BUTTON);
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);
    if (c.message != nullptr) {
      EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{c.message});
    } else {
      EXPECT_TRUE(boxes.Texts().empty());
      // rfind with position 0 can match only at the start, so this checks the beginning of the
      // output and leaves the line number and the compiler's own wording open.
      EXPECT_EQ(output.rfind(u"编译失败，原因：\r\n错误(Line", 0), 0u) << Utf16ToUtf8(output);
    }
  }
}

TEST_F(FormulaEditor, ParentsDecideWhetherItOpensAndWhichChartKindsItOffers) {
  // Under a formula instead of a directory it closes at once.
  CFormulaEditorDialog underFormula;
  // The script is empty because no button is needed: the editor ends by itself with IDCANCEL when
  // its parent is a formula.
  EXPECT_EQ(Run(underFormula, Id(u"MA"), -1, [] {}), IDCANCEL);

  // Trading systems and coloured K-lines are main-chart formulas only.
  const int trading = CFormulaLibraryMemoryDb::AddDirectory(0, u"交易", FORMULA_TYPE_TRADE, false);
  CFormulaEditorDialog editor;
  bool mainChecked = false;
  bool radiosEnabled = true;
  EXPECT_EQ(Run(editor, trading, -1, [&] {
              mainChecked = editor.GetDlgItem(CFormulaEditorDialog::IDC_MAIN_CHART)->SendMessage(BM_GETCHECK) ==
                            BST_CHECKED;
              // Joined with "or", so the result is false only when both chart buttons are
              // disabled.
              radiosEnabled = editor.GetDlgItem(CFormulaEditorDialog::IDC_SUB_CHART)->IsWindowEnabled() ||
                              editor.GetDlgItem(CFormulaEditorDialog::IDC_MAIN_CHART)->IsWindowEnabled();
              Press(editor, CFormulaEditorDialog::IDC_CANCEL_BUTTON);
            }),
            IDCANCEL);
  EXPECT_TRUE(mainChecked);
  EXPECT_FALSE(radiosEnabled);
}

TEST_F(FormulaEditor, AnExistingFormulaLoadsAndKeepsItsCommonUseFlag) {
  // This pointer is read again after the save and must show the new description, so an existing
  // record is expected to be changed where it stands and not replaced.
  const FormulaRecordPtr ma = CFormulaLibraryMemoryDb::GetRecordByID(Id(u"MA"));
  ASSERT_TRUE(ma->_IsUserful);
  CFormulaEditorDialog editor;
  CXStringT name;
  bool mainChart = false;
  const int result = Run(editor, ma->_ParentId, ma->_Id, [&] {
    name = Text(editor.GetDlgItem(CFormulaEditorDialog::IDC_NAME));
    mainChart = editor.GetDlgItem(CFormulaEditorDialog::IDC_MAIN_CHART)->SendMessage(BM_GETCHECK) == BST_CHECKED;
    // Only the description is changed; the common-use mark and the chart kind are then checked to
    // be as they were.
    editor.GetDlgItem(CFormulaEditorDialog::IDC_DESCRIPTION)->SetWindowText(u"均线改");
    Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
  });
  EXPECT_EQ(name, u"MA");
  EXPECT_TRUE(mainChart);
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(editor.m_nFormulaID, Id(u"MA"));
  EXPECT_EQ(ma->_Description, u"均线改");
  EXPECT_TRUE(ma->_IsUserful);
  EXPECT_FALSE(ma->_IsVice);
}

// A disk that takes nothing more: 确认 says "保存失败" with the reason and leaves the editor
// open with the user's text; the library and its table keep the formula as it was, and a
// new formula is not added.
TEST_F(FormulaEditor, ASaveTheTableCannotTakeIsToldAndLeavesTheFormulaAsItWas) {
  const tag_STOCK_FORMULALIBRARY_STRUCT ma = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"MA"));
  // Gives the table a row for MA while the disk can still be written, so the reload at the end has
  // something to find and compare.
  ASSERT_TRUE(CStockDbFormula::AddRecord(&ma));
  const int size = CFormulaLibraryMemoryDb::Size();
  struct Case {
    const char* what;
    int formula;
    const char16_t* name;
  };
  // The three ways to save: under the same name, under a new name, and as a new formula. None of
  // them may leave a trace in the library when the write fails.
  const Case cases[] = {{"existing", ma._Id, u"MA"}, {"renamed", ma._Id, u"MA2"}, {"new", -1, u"FRESH"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMessageBoxRecorder boxes;
    CFormulaEditorDialog editor;
    bool open = false;
    CXStringT kept;
    const int result = Run(editor, ma._ParentId, c.formula, [&] {
      editor.GetDlgItem(CFormulaEditorDialog::IDC_NAME)->SetWindowText(c.name);
      editor.GetDlgItem(CFormulaEditorDialog::IDC_DESCRIPTION)->SetWindowText(u"满盘时的修改");
      if (c.formula == -1) editor.m_editSource.SetText(u"X: MA(CLOSE(),5);");
      {
        FileSizeLimit full(1);
        Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
      }
      open = editor.IsWindowVisible() != FALSE;
      kept = Text(editor.GetDlgItem(CFormulaEditorDialog::IDC_DESCRIPTION));
      Press(editor, IDCANCEL);
    });
    EXPECT_NE(result, IDOK);
    EXPECT_TRUE(open);
    EXPECT_EQ(kept, u"满盘时的修改");
    ASSERT_FALSE(boxes.Texts().empty());
    // Only the start is compared, since the reason after the colon is the system's. The last box
    // is taken because others may come before it.
    EXPECT_EQ(boxes.Texts().back().rfind(u"保存失败：数据文件<FormulaLib.dat>无法写入：", 0), 0u)
        << Utf16ToUtf8(boxes.Texts().back());
    // The whole record is compared, so a field changed before the failed write and not put back
    // would be noticed.
    EXPECT_EQ(*CFormulaLibraryMemoryDb::GetRecordByID(ma._Id), ma);
    EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);
    EXPECT_EQ(Id(u"FRESH"), -1);
    EXPECT_EQ(Id(u"MA2"), -1);
  }
  // What was checked so far is the library in memory; the reload checks the table on its own.
  CFormulaLibraryMemoryDb::Clear();
  CStockDbFormula::Load();
  ASSERT_NE(CFormulaLibraryMemoryDb::GetRecordByID(ma._Id), nullptr);
  EXPECT_EQ(*CFormulaLibraryMemoryDb::GetRecordByID(ma._Id), ma) << "the table holds it as it was";
  EXPECT_EQ(Id(u"FRESH"), -1);
}

// A changed name renames the formula in place: the same id (the one a chart's indicator
// window holds) carries the new name and source, and the old name is gone. A built-in
// indicator asks first: Yes stores a new formula beside it and leaves the built-in as it was,
// No renames it, Cancel stores nothing and leaves the editor open.
TEST_F(FormulaEditor, AChangedNameRenamesInPlaceAndABuiltInAsksWhetherToSaveACopy) {
  tag_STOCK_FORMULALIBRARY_STRUCT mine = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"));
  mine._Id = CFormulaLibraryMemoryDb::NewID();
  mine._Name = u"MINE";
  // Set so that the rename has a mark to keep; a copy of a built-in starts without it, as checked
  // further down.
  mine._IsUserful = true;
  CFormulaLibraryMemoryDb::AddRecord(mine);
  // The typed "ma5" appears as <MA5>, so the question is put with the name as it will be stored.
  const CXStringT question =
      u"<RSI>是系统自带的指标。是否另存为新公式<MA5>，并保留<RSI>？\r\n选择“否”将把<RSI>改名为<MA5>。";
  struct Case {
    const char* what;
    const char16_t* edited;
    int answer;  // 0: no question expected
    bool copy;   // a new formula beside the one edited
    bool stored;
  };
  const Case cases[] = {
      {"a formula of the user's", u"MINE", 0, false, true},
      {"a built-in, copy", u"RSI", IDYES, true, true},
      {"a built-in, cancel", u"RSI", IDCANCEL, false, false},
      {"a built-in, rename", u"RSI", IDNO, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy taken before the editor runs: it keeps the old name, id and mark to compare with
    // after the record has been changed.
    const tag_STOCK_FORMULALIBRARY_STRUCT before = *CFormulaLibraryMemoryDb::GetRecordByID(Id(c.edited));
    const int size = CFormulaLibraryMemoryDb::Size();
    CMessageBoxRecorder boxes;
    if (c.answer != 0) boxes.QueueAnswer(c.answer);
    CFormulaEditorDialog editor;
    bool openAfterConfirm = false;
    const int result = Run(editor, before._ParentId, before._Id, [&] {
      editor.GetDlgItem(CFormulaEditorDialog::IDC_NAME)->SetWindowText(u"ma5");
      editor.m_editSource.SetText(u"MA5: MA(CLOSE(),5);");
      Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
      // After a successful confirm the window is gone, so the handle is tested before its
      // visibility is asked for. In the cancel case the editor is still up and must be closed
      // here, or the run would not end.
      openAfterConfirm = ::IsWindow(editor.m_hWnd) && editor.IsWindowVisible();
      if (openAfterConfirm) Press(editor, CFormulaEditorDialog::IDC_CANCEL_BUTTON);
    });
    EXPECT_EQ(boxes.Texts(), c.answer != 0 ? std::vector<std::u16string>{std::u16string(question.View())}
                                           : std::vector<std::u16string>{});
    if (!c.stored) {
      EXPECT_TRUE(openAfterConfirm);
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);
      EXPECT_EQ(*CFormulaLibraryMemoryDb::GetRecordByID(before._Id), before);
      // Nothing was stored, so the library needs no rebuilding for the next case.
      continue;
    }
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(editor.m_nFormulaID, Id(u"MA5"));
    const FormulaRecordPtr saved = CFormulaLibraryMemoryDb::GetRecordByID(editor.m_nFormulaID);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->_Source, u"MA5: MA(CLOSE(),5);");
    EXPECT_EQ(saved->_ParentId, before._ParentId);
    if (c.copy) {
      EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size + 1);
      EXPECT_NE(editor.m_nFormulaID, before._Id);
      EXPECT_EQ(*CFormulaLibraryMemoryDb::GetRecordByID(before._Id), before) << "the built-in is untouched";
      EXPECT_FALSE(saved->_IsUserful) << "a new formula is not in common use yet";
    } else {
      EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);
      // The id is the part that must not change, because whatever refers to the formula holds the
      // id and not the name.
      EXPECT_EQ(editor.m_nFormulaID, before._Id) << "renamed in place";
      EXPECT_EQ(Id(c.edited), -1) << "the old name is gone";
      EXPECT_EQ(saved->_IsUserful, before._IsUserful);
    }
    // The table holds what the library holds.
    const tag_STOCK_FORMULALIBRARY_STRUCT copy = *saved;
    CFormulaLibraryMemoryDb::Clear();
    CStockDbFormula::Load();
    ASSERT_NE(CFormulaLibraryMemoryDb::GetRecordByID(copy._Id), nullptr);
    EXPECT_EQ(*CFormulaLibraryMemoryDb::GetRecordByID(copy._Id), copy);
    // MA5 goes again for the next case.
    CFormulaLibraryMemoryDb::Clear();
    ASSERT_FALSE(CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile).empty());
    CFormulaLibraryMemoryDb::AddRecord(mine);
  }
}

// Goes through the whole sealing: two different passwords are refused, two that agree once trimmed
// are taken, and the stored source opens again with the trimmed password.
TEST_F(FormulaEditor, APasswordSealsTheSourceAndItsDigestProvesThePassword) {
  CMessageBoxRecorder boxes;
  const CXStringT plain(u"X: MA(CLOSE(),7);\r\nY: X*2;");
  CFormulaEditorDialog editor;
  CXStringT outputAfterMismatch;
  const int result = Run(editor, Id(u"趋向指标"), -1, [&] {
    editor.GetDlgItem(CFormulaEditorDialog::IDC_NAME)->SetWindowText(u"SEALED");
    editor.m_editSource.SetText(plain);
    // BM_SETCHECK changes the mark without notifying the dialog, so the button's command is given
    // separately on the next line.
    editor.GetDlgItem(CFormulaEditorDialog::IDC_ENCRYPT)->SendMessage(BM_SETCHECK, BST_CHECKED);
    Press(editor, CFormulaEditorDialog::IDC_ENCRYPT);
    editor.GetDlgItem(CFormulaEditorDialog::IDC_PASSWORD)->SetWindowText(u"secret");
    editor.GetDlgItem(CFormulaEditorDialog::IDC_PASSWORD_AGAIN)->SetWindowText(u"other");
    Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
    outputAfterMismatch = Output(editor);
    // The blanks around the password are dropped before the two fields are compared, so " secret "
    // agrees with "secret".
    editor.GetDlgItem(CFormulaEditorDialog::IDC_PASSWORD_AGAIN)->SetWindowText(u" secret ");
    Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
  });
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"需要加密的公式,两次输入密码必须一致!"});
  EXPECT_TRUE(outputAfterMismatch.empty()) << "cleared for the compile that passed";
  ASSERT_EQ(result, IDOK);
  const FormulaRecordPtr stored = CFormulaLibraryMemoryDb::GetRecordByID(editor.m_nFormulaID);
  EXPECT_TRUE(stored->_IsEncrypted);
  // A fragment of the plain source must not be found in the stored text; the decryption below then
  // shows that the source can still be recovered whole.
  EXPECT_EQ(stored->_Source.find(u"MA("), CXStringT::npos);
  CXStringT decrypted;
  ASSERT_TRUE(CRijndael::DecryptText(u"secret", stored->_Source, decrypted, 32, 32, 2));
  EXPECT_EQ(decrypted, plain);
  // The digest belongs to the decrypted text, so it can confirm a password without the password
  // being stored.
  EXPECT_EQ(stored->_SourceDigest, FormulaSourceDigest(plain));
}

// 参数精灵 edits the parameter text (取消 leaves it), 插入函数 puts the chosen name at the
// caret and 智能排版 re-formats the source, each as one step that Ctrl+Z takes back; the
// period box toggles its items in the dropped list; Enter in a field ends nothing.
TEST_F(FormulaEditor, TheButtonsRunTheirDialogsAndEditTheSourceUndoably) {
  using formula_ui_test::WhenShown;
  CFormulaEditorDialog editor;
  CXStringT afterInsert;
  CXStringT afterUndo;
  CXStringT composed;
  bool openAfterEnter = false;
  bool periodListOpen = false;
  const int result = Run(editor, Id(u"趋向指标"), -1, [&] {
    editor.GetDlgItem(CFormulaEditorDialog::IDC_NAME)->SetWindowText(u"TOOLS");
    editor.m_editSource.SetText(u"X: (CLOSE(),5);");
    // Column 3 of "X: (CLOSE(),5);" is just before the bracket, so inserting the name there gives
    // "X: MA(CLOSE(),5);".
    editor.m_editSource.SetCaretPosition(0, 3);
    // Each answer to a dialog is set up before the button that opens it, because the press does
    // not return while that dialog is up.
    WhenShown<CInsertFunctionDialog>([](CInsertFunctionDialog& dialog) {
      // Looks the row up by its text, so the test does not depend on where MA stands in the list;
      // -1 when it is missing.
      const int ma = [&] {
        for (int i = 0; i < dialog.m_listFunctions.GetItemCount(); ++i) {
          if (dialog.m_listFunctions.GetItemText(i, 0) == u"MA") return i;
        }
        return -1;
      }();
      dialog.m_listFunctions.SetSelectionMark(ma);
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Press(editor, CFormulaEditorDialog::IDC_INSERT_FUNCTION);
    afterInsert = editor.GetSourceText();
    EXPECT_EQ(CWnd::GetFocus(), &editor.m_editSource);
    editor.m_editSource.Undo();
    afterUndo = editor.GetSourceText();
    // Puts MA back, because the later steps and the final compile need a source with the function
    // in it.
    editor.m_editSource.Redo();

    Press(editor, CFormulaEditorDialog::IDC_SMART_COMPOSING);
    composed = editor.GetSourceText();
    editor.m_editSource.Undo();
    EXPECT_EQ(editor.GetSourceText(), afterInsert) << "re-formatting is one step";

    WhenShown<CInputParameterDialog>([](CInputParameterDialog& wizard) {
      wizard.m_editor.SetText(u"周期:param<N>");
      Press(wizard, CInputParameterDialog::IDC_OK_BUTTON);
    });
    Press(editor, CFormulaEditorDialog::IDC_PARAMETER_WIZARD);
    // The second visit types other text and cancels; the stored parameters must still be those
    // confirmed in the first.
    WhenShown<CInputParameterDialog>([](CInputParameterDialog& wizard) {
      wizard.m_editor.SetText(u"不要");
      Press(wizard, CInputParameterDialog::IDC_CANCEL_BUTTON);
    });
    Press(editor, CFormulaEditorDialog::IDC_PARAMETER_WIZARD);

    // The period box: a click in its list toggles 分笔 and the list stays down.
    editor.m_comboPeriods.ShowDropDown();
    editor.m_comboPeriods.SendMessage(WM_COMMAND, 0, 0);
    auto* combo = qobject_cast<QComboBox*>(qtlayer::NativeWidgetOf(editor.m_comboPeriods.m_hWnd));
    // The item view takes its mouse events on its viewport, and visualRect gives the item's place
    // in the viewport's coordinates, so the point needs no conversion.
    QWidget* list = combo->view()->viewport();
    const QPoint at = combo->view()->visualRect(combo->model()->index(0, 0)).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // In Qt a release event no longer lists the released button among those held, hence NoButton
      // for the second event.
      QMouseEvent event(type, at, list->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(list, &event);
    }
    // Asked before ShowDropDown(FALSE) closes the list, since the point is that the click itself
    // left it open.
    periodListOpen = editor.m_comboPeriods.GetDroppedState() != FALSE;
    editor.m_comboPeriods.ShowDropDown(FALSE);

    // Enter in the description: nothing stored, nothing ended.
    CWnd* description = editor.GetDlgItem(CFormulaEditorDialog::IDC_DESCRIPTION);
    description->SetFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(qtlayer::NativeWidgetOf(description->m_hWnd), &enter);
    // Checked before the confirm, so the IDOK at the end cannot have come from Enter.
    openAfterEnter = editor.IsWindowVisible() != FALSE;
    vt::test::RenderToPng(editor, "formula_editor_tools");
    Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
  });
  EXPECT_EQ(afterInsert, u"X: MA(CLOSE(),5);");
  EXPECT_EQ(afterUndo, u"X: (CLOSE(),5);");
  EXPECT_NE(composed, afterInsert);
  EXPECT_TRUE(periodListOpen);
  EXPECT_TRUE(openAfterEnter);
  ASSERT_EQ(result, IDOK);
  const FormulaRecordPtr stored = CFormulaLibraryMemoryDb::GetRecordByID(editor.m_nFormulaID);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->_Parameters, u"周期:param<N>");
  EXPECT_FALSE(stored->_PeriodEnabled[0]) << "分笔 unchecked in the list";
  EXPECT_TRUE(stored->_PeriodEnabled[1]);
}

// The name takes letters in upper case as they are typed.
TEST_F(FormulaEditor, TheNameIsTypedInUpperCase) {
  CFormulaEditorDialog editor;
  CXStringT name;
  Run(editor, Id(u"趋向指标"), -1, [&] {
    CWnd* field = editor.GetDlgItem(CFormulaEditorDialog::IDC_NAME);
    field->SetFocus();
    for (const char ch : std::string("ma5x")) {
      const QString text(QChar::fromLatin1(ch));
      // Qt's key code for a letter is that of its capital, while the text sent stays lower case,
      // so the capitals in the result come from the field. The digit passes unchanged: "ma5x"
      // becomes "MA5X".
      QKeyEvent press(QEvent::KeyPress, text.toUpper().at(0).unicode(), Qt::NoModifier, text);
      QApplication::sendEvent(qtlayer::NativeWidgetOf(field->m_hWnd), &press);
    }
    name = Text(field);
    Press(editor, CFormulaEditorDialog::IDC_CANCEL_BUTTON);
  });
  EXPECT_EQ(name, u"MA5X");
}

// The password asked for on opening opens the formula and fills the two fields, which are
// overwritten as the editor closes.
TEST_F(FormulaEditor, APasswordIsOpenedWithAndThenWipedFromTheDialogs) {
  const CXStringT plain(u"X: MA(CLOSE(),7);");
  const tag_STOCK_FORMULALIBRARY_STRUCT sealed = AddSealed(plain, u"a long secret");

  class CWatchedEditor : public CFormulaEditorDialog {
   public:
    // Starts with a text that is not empty, so an empty value at the end can only come from the
    // fields having been read.
    CXStringT passwordAtClose = u"unread";

   protected:
    void OnDestroy() override {
      // The base class goes first because it does the wiping; the fields can still be read right
      // after it.
      CFormulaEditorDialog::OnDestroy();
      passwordAtClose = Text(GetDlgItem(IDC_PASSWORD)) + Text(GetDlgItem(IDC_PASSWORD_AGAIN));
    }
  } editor;
  // The outer blanks are dropped when the box is answered, the inner ones belong to the password:
  // the field shows "a long secret".
  AnswerPasswordBox(u" a long secret ");
  CXStringT source;
  CXStringT password;
  const int result = Run(editor, sealed._ParentId, sealed._Id, [&] {
    source = editor.GetSourceText();
    password = Text(editor.GetDlgItem(CFormulaEditorDialog::IDC_PASSWORD));
    // Confirmed without touching the password fields, which shows that opening filled both of
    // them.
    Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
  });
  EXPECT_EQ(source, plain);
  EXPECT_EQ(password, u"a long secret");
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(editor.passwordAtClose, u"");
  // Stored again in the form the library keeps: the same password opens it.
  const FormulaRecordPtr stored = CFormulaLibraryMemoryDb::GetRecordByID(sealed._Id);
  CXStringT decrypted;
  ASSERT_TRUE(CRijndael::DecryptText(u"a long secret", stored->_Source, decrypted, 32, 32, 2));
  EXPECT_EQ(decrypted, plain);
  // The digest depends on the plain source, which was not edited, so it must be the same as before
  // the second sealing.
  EXPECT_EQ(stored->_SourceDigest, sealed._SourceDigest);
}

// A protected formula opens only with its password: a wrong one says so and the editor
// closes; Enter on a blank answer keeps the box, and a closed box closes the editor
// without a word. Opened, it is stored
// again only with both password fields filled.
TEST_F(FormulaEditor, AProtectedFormulaRefusesAWrongOrEmptyPassword) {
  const tag_STOCK_FORMULALIBRARY_STRUCT sealed = AddSealed(u"X: MA(CLOSE(),7);", u"secret");
  struct Opening {
    const char* what;
    const char16_t* typed;  // null: the box is closed
    const char16_t* message;
  };
  // "Secret" differs from the password only in the case of one letter and must still be refused.
  const Opening openings[] = {
      {"a wrong password", u"Secret", u"非常抱歉，密码不匹配，无法打开公式!"},
      {"a blank answer", u"   ", nullptr},
      {"the box closed", nullptr, nullptr},
  };
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.what);
    CMessageBoxRecorder boxes;
    bool leftOpen = false;
    AnswerPasswordBox(o.typed, &leftOpen);
    CFormulaEditorDialog editor;
    bool shown = false;
    // The script runs only if the editor gets as far as its message loop, so `shown` staying false
    // means that it ended while opening.
    EXPECT_EQ(Run(editor, sealed._ParentId, sealed._Id, [&] { shown = true; }), IDCANCEL);
    EXPECT_FALSE(shown) << "the editor closes before it shows";
    // True only for the blank row, the one with something typed and no message; in the other two
    // the box is not left open by Enter.
    EXPECT_EQ(leftOpen, o.typed != nullptr && o.message == nullptr) << "Enter on a blank answer keeps the box";
    EXPECT_EQ(boxes.Texts(), o.message != nullptr ? std::vector<std::u16string>{o.message}
                                                  : std::vector<std::u16string>{});
  }

  CMessageBoxRecorder boxes;
  AnswerPasswordBox(u"secret");
  CFormulaEditorDialog editor;
  bool open = false;
  const int result = Run(editor, sealed._ParentId, sealed._Id, [&] {
    CWnd* password = editor.GetDlgItem(CFormulaEditorDialog::IDC_PASSWORD);
    CWnd* again = editor.GetDlgItem(CFormulaEditorDialog::IDC_PASSWORD_AGAIN);
    // The first field empty, the second one blank, then both empty. Each pair must bring the same
    // refusal, which gives the three equal texts expected below; the blank one counts as empty.
    for (const auto& [first, second] : {std::pair(u"", u"secret"), std::pair(u"secret", u" "), std::pair(u"", u"")}) {
      password->SetWindowText(first);
      again->SetWindowText(second);
      Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
    }
    open = editor.IsWindowVisible() != FALSE;
    Press(editor, CFormulaEditorDialog::IDC_CANCEL_BUTTON);
  });
  EXPECT_TRUE(open);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>(3, u"需要加密的公式,密码不允许为空!"));
  // The formula was opened with the right password and confirmed three times, yet the record must
  // equal the sealed one in every field.
  EXPECT_EQ(*CFormulaLibraryMemoryDb::GetRecordByID(sealed._Id), sealed);
}

// ---------------------------------------------------------------- usage notes

TEST_F(FormulaDialogs, UsageNotesComeBackOnlyWhenConfirmed) {
  struct Case {
    const char* name;
    UINT button;
    int expected;
    const char16_t* after;
  };
  // The expected results 1 and 2 are the values of IDOK and IDCANCEL.
  const Case cases[] = {
      {"confirmed", CFormulaHelperDialog::IDC_OK_BUTTON, 1, u"新的注释"},
      {"cancelled", CFormulaHelperDialog::IDC_CANCEL_BUTTON, 2, u"旧的注释"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CXStringT text(u"旧的注释");
    CFormulaHelperDialog notes;
    CXStringT caption;
    const int result = RunStockDialog(notes, [&] { return notes.ShowUsage(text, false, nullptr); }, [&] {
      // The caption is read inside the script, while the window exists.
      caption = Text(&notes);
      notes.m_edit.SetText(u"新的注释");
      Press(notes, c.button);
    });
    EXPECT_EQ(caption, u"公式用法注释");
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(text, c.after);
  }

  // Read-only from a chart window.
  CXStringT usage = CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"))->_UsageNotes;
  CFormulaHelperDialog notes;
  bool readOnly = false;
  RunStockDialog(notes, [&] { return notes.ShowUsage(usage, true, nullptr); }, [&] {
    // Copied into a local while the dialog is up and checked once it has closed.
    readOnly = notes.m_edit.bReadOnly;
    vt::test::RenderToPng(notes, "formula_usage_notes");
    Press(notes, CFormulaHelperDialog::IDC_CANCEL_BUTTON);
  });
  EXPECT_TRUE(readOnly);
}

}  // namespace formula_dialogs_test
