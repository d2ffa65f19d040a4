// The formula manager's library page: the tree, the command bar and its operations on the
// library and its table, and formula export files written and imported back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/formula_ui/FormulaEditorDialog.h"
#include "app/formula_ui/FormulaTreeCtrl.h"
#include "app/formula_ui/tests/FormulaUiTestSupport.h"
#include "app/shell/startup/StartupLoader.h"
#include "formula/compiler/Reckoner.h"
#include "formula/runtime/tests/RuntimeTestSupport.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/detail/WindowInternals.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/flatfiletable/StockDbFile.h"
#include "store/formulaexport/StockDbFormulaExpImp.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/frame/MemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/tests/FileSizeLimit.h"
#include "testsupport/TestSupport.h"

namespace formula_tree_test {

using formula_ui_test::Press;
using formula_ui_test::WhenShown;

// Types into a shown input box and presses Enter.
void TypeAndEnter(CStringInputDialog& box, const char16_t* text) {
  box.m_edit.SetWindowText(text);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(qtlayer::NativeWidgetOf(box.m_edit.m_hWnd), &enter);
}

class FormulaTree : public testing::Test {
 protected:
  void SetUp() override {
    CStockDbFormulaExpImp::SetReaderProgram(FORMULA_EXP_READER);
    ASSERT_TRUE(formula_ui_test::StartLibraryWithBuiltIns());
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 480, 560), nullptr, 0));
    ASSERT_TRUE(m_frame.Create(&m_parent, 99));
    m_frame.MoveWindow(CRect(0, 0, 480, 560));
    m_frame.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    vt::test::PumpPending();
    CFormulaLibraryMemoryDb::Clear();
    DatavaultStop();
    CStockDbFormulaExpImp::SetReaderProgram({});
    CStockDbFormulaExpImp::SetCompileHook(nullptr);
    CFormulaTreeCtrl::SetImportProgressDelay(std::chrono::milliseconds(400));
  }

  static int Id(const char16_t* name) { return CFormulaLibraryMemoryDb::GetIDByName(name); }
  CFormulaTreeCtrl& Tree() { return m_frame.m_tree; }
  void Select(int id) {
    HTREEITEM item = Tree().FindItemById(id);
    ASSERT_NE(item, nullptr) << id;
    Tree().SelectItem(item);
  }
  void Command(UINT id) { Press(m_frame.m_bar, id); }
  std::set<int> EnabledButtons() {
    std::set<int> enabled;
    for (int i = 0; i < CFormulaTreeManagerCommandBar::kButtonCount; ++i) {
      if (m_frame.m_bar.m_buttons[i].IsWindowEnabled()) enabled.insert(i);
    }
    return enabled;
  }
  // The ids the library's table holds: those of a library loaded from it.
  static std::set<int> StoredIds() {
    std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> records;
    FormulaPtrVector all;
    CFormulaLibraryMemoryDb::GetAll(all);
    for (FormulaRecordPtr record : all) records.push_back(*record);
    CFormulaLibraryMemoryDb::Clear();
    CStockDbFormula::Load();
    FormulaPtrVector loaded;
    CFormulaLibraryMemoryDb::GetAll(loaded);
    std::set<int> ids;
    for (FormulaRecordPtr record : loaded) ids.insert(record->_Id);
    CFormulaLibraryMemoryDb::Clear();
    for (const auto& record : records) CFormulaLibraryMemoryDb::AddRecord(record);
    return ids;
  }
  static bool Stored(int id) { return StoredIds().count(id) != 0; }

  CWnd m_parent;
  CFormulaTreeManagerFrame m_frame;
};

TEST_F(FormulaTree, TheBarFollowsTheKindOfTheSelectedItemAlsoByKeyboard) {
  EXPECT_EQ(Tree().GetItemText(Tree().GetSelectedItem()), u"特色指标");
  EXPECT_EQ(EnabledButtons(), (std::set<int>{0, 1, 3, 5, 6, 7}));
  struct Case {
    int id;
    std::set<int> enabled;
    const char16_t* commonUse;
  };
  const Case cases[] = {
      {0, {5, 6, 7}, nullptr},
      {Id(u"技术指标"), {0, 1, 3, 5, 6, 7}, nullptr},
      {Id(u"MA"), {2, 3, 4, 6, 7}, u"取消常用"},
      {Id(u"趋向指标"), {0, 1, 3, 5, 6, 7}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Select(c.id);  // as the arrow keys would
    EXPECT_EQ(EnabledButtons(), c.enabled);
    if (c.commonUse != nullptr) {
      EXPECT_EQ(formula_ui_test::Text(&m_frame.m_bar.m_buttons[4]), c.commonUse);
    }
  }
  vt::test::PumpPending();
  vt::test::RenderToPng(m_parent, "formula_tree_bar_directory");
  // A click beside every item leaves export and exit.
  Tree().Expand(Tree().GetRootItem(), TVE_COLLAPSE);
  CRect client;
  Tree().GetClientRect(&client);
  Tree().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, client.bottom - 3));
  EXPECT_EQ(EnabledButtons(), (std::set<int>{6, 7}));
}

// A fresh library's tree: each group of classic indicators opens onto its own.
TEST_F(FormulaTree, AFreshLibraryShowsItsGroupsWithTheirIndicators) {
  m_parent.MoveWindow(CRect(0, 0, 480, 1240));
  m_frame.MoveWindow(CRect(0, 0, 480, 1240));
  HTREEITEM indicators = Tree().FindItemById(Id(u"技术指标"));
  ASSERT_NE(indicators, nullptr);
  Tree().Expand(indicators, TVE_EXPAND);
  int groups = 0, filled = 0, shown = 0;
  for (HTREEITEM group = Tree().GetChildItem(indicators); group != nullptr; group = Tree().GetNextSiblingItem(group)) {
    ++groups;
    int items = 0;
    for (HTREEITEM item = Tree().GetChildItem(group); item != nullptr; item = Tree().GetNextSiblingItem(item)) ++items;
    FormulaPtrVector formulas;
    CFormulaLibraryMemoryDb::GetAllFormula(Id(Tree().GetItemText(group).c_str()), formulas);
    EXPECT_EQ(items, static_cast<int>(formulas.size())) << ToUtf8(Tree().GetItemText(group));
    filled += items > 0;
    shown += items;
    Tree().Expand(group, TVE_EXPAND);
  }
  EXPECT_EQ(groups, 18);
  EXPECT_EQ(filled, 12);  // all but 特色, 鬼系, 龙系, 神系, 其它 and 相关性公式
  EXPECT_GE(shown, 30);
  Tree().SelectItem(Tree().FindItemById(Id(u"DMI")));
  Tree().EnsureVisible(indicators);
  vt::test::PumpPending();
  vt::test::RenderToPng(m_parent, "formula_tree_fresh_library");
}

TEST_F(FormulaTree, NewGroupAndNewFormulaAddToTheLibraryItsTableAndTheTree) {
  CMessageBoxRecorder boxes;
  Select(Id(u"趋向指标"));
  WhenShown<CStringInputDialog>([](CStringInputDialog& box) { TypeAndEnter(box, u" 我的组 "); });
  Command(588);
  const int group = Id(u"我的组");
  ASSERT_NE(group, -1) << "the name trimmed";
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(group)->_ParentId, Id(u"趋向指标"));
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(group)->_FormulaType, FORMULA_TYPE_INDICATOR);
  EXPECT_TRUE(Stored(group));
  EXPECT_EQ(Tree().GetSelectedItem(), Tree().FindItemById(group));

  // A name in use, directory or formula, is refused.
  WhenShown<CStringInputDialog>([](CStringInputDialog& box) { TypeAndEnter(box, u"MACD"); });
  const int size = CFormulaLibraryMemoryDb::Size();
  Command(588);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"该名称已经存在,不允许重复！"});
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);

  WhenShown<CFormulaEditorDialog>([](CFormulaEditorDialog& editor) {
    editor.GetDlgItem(CFormulaEditorDialog::IDC_NAME)->SetWindowText(u"NEWONE");
    editor.m_editSource.SetText(u"X: MA(CLOSE(),5);");
    Press(editor, CFormulaEditorDialog::IDC_CONFIRM);
  });
  Command(589);
  const int formula = Id(u"NEWONE");
  ASSERT_NE(formula, -1);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(formula)->_ParentId, group);
  EXPECT_EQ(Tree().GetSelectedItem(), Tree().FindItemById(formula));
  EXPECT_TRUE(Stored(formula));
  vt::test::RenderToPng(m_parent, "formula_tree_new_formula");
}

// The limit counts records: ids are not dense, so a large id leaves room, and past the last
// id of the formula commands the freed ids are numbered again.
TEST_F(FormulaTree, TheLibraryIsFullByItsRecordCountNotItsLargestId) {
  CMessageBoxRecorder boxes;
  tag_STOCK_FORMULALIBRARY_STRUCT far;
  far._Id = 13025;
  far._ParentId = 0;
  far._Name = u"远";
  CFormulaLibraryMemoryDb::AddRecord(far);
  Tree().Refill();
  Select(Id(u"趋向指标"));
  WhenShown<CStringInputDialog>([](CStringInputDialog& box) { TypeAndEnter(box, u"又一组"); });
  Command(588);
  EXPECT_TRUE(boxes.Texts().empty());
  const int added = Id(u"又一组");
  ASSERT_NE(added, -1);
  EXPECT_LT(added, 13025) << "a freed id";

  for (int id = 4000; CFormulaLibraryMemoryDb::Size() < kMaxFormulaRecords; ++id) {
    tag_STOCK_FORMULALIBRARY_STRUCT filler = far;
    filler._Id = id;
    filler._Name = u"满";
    CFormulaLibraryMemoryDb::AddRecord(filler);
  }
  Command(588);
  Command(589);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"公式库中的记录数已经大于最大的限定值10000,无法再添加",
                                                        u"公式库中的记录数已经大于最大的限定值10000,无法再添加"}));
}

TEST_F(FormulaTree, DeletionAsksWithItsCountsAndRefusesTheRootAndSystemDirectories) {
  CMessageBoxRecorder boxes;
  // The root is refused even when the keyboard selected it under a bar that still allows it.
  Select(Id(u"技术指标"));
  Tree().SelectItem(Tree().GetRootItem());
  const int size = CFormulaLibraryMemoryDb::Size();
  Command(591);
  // A user directory that holds a system directory goes neither.
  const int user = CFormulaLibraryMemoryDb::AddDirectory(Id(u"技术指标"), u"用户组", FORMULA_TYPE_NONE, false);
  const int system = CFormulaLibraryMemoryDb::AddDirectory(user, u"系统组", FORMULA_TYPE_NONE, true);
  Tree().Refill();
  Select(user);
  Command(591);
  Select(system);
  Command(591);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"不允许删除公式库的根目录！", u"不允许删除系统目录！",
                                                        u"不允许删除系统目录！"}));
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size + 2);

  // A user directory with a directory and two formulas below it goes after one question.
  CFormulaLibraryMemoryDb::Delete(system);
  const int sub = CFormulaLibraryMemoryDb::AddDirectory(user, u"子组", FORMULA_TYPE_NONE, false);
  std::vector<int> formulas;
  for (const char16_t* name : {u"F1", u"F2"}) {
    tag_STOCK_FORMULALIBRARY_STRUCT record = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"MA"));
    record._Id = -1;
    record._Name = name;
    formulas.push_back(CFormulaLibraryMemoryDb::AddFormulaScript(name == CXStringT(u"F1") ? user : sub, record));
    CStockDbFormula::AddRecord(CFormulaLibraryMemoryDb::GetRecordByID(formulas.back()));
  }
  Tree().Refill();
  // Pages that show them forget them: their ids may go to new formulas later.
  const int page = CStockTemplateMemoryDb::NewPage(CStockTemplateMemoryDb::NewTemplate(u"模板"), u"页");
  CStockTemplateMemoryDb::SetFormulaID(true, page, 2, formulas[1]);
  CStockTemplateMemoryDb::SetFormulaID(true, page, 3, Id(u"MACD"));
  CStockTemplateMemoryDb::SetTradeFormulaIDInPage(page, formulas[0]);
  boxes.Clear();
  Select(user);
  Command(591);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"此操作将删除2个目录，2条公式,您确定吗?"});
  for (int id : {user, sub, formulas[0], formulas[1]}) {
    EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(id), nullptr) << id;
    EXPECT_FALSE(Stored(id)) << id;
  }
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(true, page, 2), -1);
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(true, page, 3), Id(u"MACD"));
  EXPECT_EQ(CStockTemplateMemoryDb::GetTradeFormulaIDInPage(page), -1);
  EXPECT_EQ(Tree().GetSelectedItem(), Tree().FindItemById(Id(u"技术指标")));

  // A single formula asks its own question; Cancel keeps it.
  boxes.Clear();
  boxes.QueueAnswer(IDCANCEL);
  Select(Id(u"MACD"));
  Command(591);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"此操作将删除当前公式,您确定吗?"});
  EXPECT_NE(CFormulaLibraryMemoryDb::GetRecordByID(Id(u"MACD")), nullptr);
}

TEST_F(FormulaTree, CommonUseTogglesTheRecordTheTableAndTheCaption) {
  const int ma = Id(u"MA");
  Select(ma);
  Command(592);
  EXPECT_FALSE(CFormulaLibraryMemoryDb::GetFormulaUserful(ma));
  EXPECT_EQ(formula_ui_test::Text(&m_frame.m_bar.m_buttons[4]), u"设为常用");
  const CXStringT text = Tree().GetItemText(Tree().FindItemById(ma));
  EXPECT_EQ(text.substr(text.find(u'[')), u"[系统,主图,分时图可用]");
  Command(592);
  EXPECT_TRUE(CFormulaLibraryMemoryDb::GetFormulaUserful(ma));
  EXPECT_EQ(formula_ui_test::Text(&m_frame.m_bar.m_buttons[4]), u"取消常用");
  EXPECT_TRUE(Stored(ma));
}

// A disk that takes nothing more (as the superuser runs the tests, a read-only folder would
// not stop a write): each change the tree makes is refused with "保存失败" and its reason,
// and the library, its table and the tree stay as they were.
TEST_F(FormulaTree, ChangesThatTheTableCannotTakeAreToldAndLeaveTheLibraryAsItWas) {
  CMessageBoxRecorder boxes;
  CBoxRecorder files;
  const std::string path = vt::test::HomeDir() + "/全部.exp";
  Select(Id(u"技术指标"));
  files.QueueAnswer(FromUtf8(path));
  Command(594);
  ASSERT_TRUE(std::filesystem::exists(path));
  const int user = CFormulaLibraryMemoryDb::AddDirectory(Id(u"技术指标"), u"用户组", FORMULA_TYPE_NONE, false);
  CStockDbFormula::AddRecord(CFormulaLibraryMemoryDb::GetRecordByID(user));
  tag_STOCK_FORMULALIBRARY_STRUCT mine = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"MA"));
  mine._Id = -1;
  mine._Name = u"MINE";
  const int formula = CFormulaLibraryMemoryDb::AddFormulaScript(user, mine);
  CStockDbFormula::AddRecord(CFormulaLibraryMemoryDb::GetRecordByID(formula));
  Tree().Refill();
  FormulaPtrVector all;
  CFormulaLibraryMemoryDb::GetAll(all);
  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> before;
  for (FormulaRecordPtr record : all) before.push_back(*record);
  const bool maInUse = CFormulaLibraryMemoryDb::GetFormulaUserful(Id(u"MA"));

  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"new group",
       [&] {
         Select(user);
         WhenShown<CStringInputDialog>([](CStringInputDialog& box) { TypeAndEnter(box, u"满盘组"); });
         Command(588);
       }},
      {"common use",
       [&] {
         Select(Id(u"MA"));
         Command(592);
       }},
      {"delete",
       [&] {
         Select(user);
         Command(591);
       }},
      {"import",
       [&] {
         Select(user);
         files.QueueAnswer(FromUtf8(path));
         Command(593);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    boxes.Clear();
    {
      FileSizeLimit full(1);
      step.act();
    }
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts().back().rfind(u"保存失败：数据文件<FormulaLib.dat>无法写入：", 0), 0u)
        << Utf16ToUtf8(boxes.Texts().back());
    EXPECT_EQ(boxes.Requests().back().type & MB_ICONMASK, MB_ICONERROR);
    FormulaPtrVector now;
    CFormulaLibraryMemoryDb::GetAll(now);
    ASSERT_EQ(now.size(), before.size());
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(*now[i], before[i]) << now[i]->_Id;
    EXPECT_EQ(CFormulaLibraryMemoryDb::GetFormulaUserful(Id(u"MA")), maInUse);
    EXPECT_NE(Tree().FindItemById(user), nullptr);
    EXPECT_NE(Tree().FindItemById(formula), nullptr);
    EXPECT_TRUE(Stored(user));
    EXPECT_TRUE(Stored(formula));
  }
  EXPECT_EQ(Id(u"满盘组"), -1);
  EXPECT_EQ(Id(u"MA(导入)"), -1);

  // With room again the same commands go through.
  boxes.Clear();
  Select(user);
  Command(591);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(user), nullptr);
  EXPECT_FALSE(Stored(formula));
}

// Exported to a file and imported back: every formula comes back under a name of its own.
TEST_F(FormulaTree, AnExportFileImportsBackWithImportedNames) {
  CMessageBoxRecorder boxes;
  CBoxRecorder files;
  const std::string path = vt::test::HomeDir() + "/指标.exp";
  const int indicators = Id(u"技术指标");
  Select(indicators);
  const std::u16string count = Utf8ToUtf16(std::to_string(formula_ui_test::BuiltInCount()));
  files.QueueAnswer(FromUtf8(vt::test::HomeDir() + "/指标"));  // the extension is added
  Command(594);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"即将导出 " + count + u" 个公式，确定吗？"});
  ASSERT_TRUE(std::filesystem::exists(path));

  for (const char16_t* suffix : {u"(导入)", u"(导入)(导入)"}) {
    boxes.Clear();
    files.QueueAnswer(FromUtf8(path));
    Select(indicators);
    Command(593);
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"将导入" + count + u"个公式?"});
    for (const char16_t* name : {u"MA", u"BOLL", u"VOL", u"MACD", u"KDJ", u"RSI"}) {
      const int id = Id((CXStringT(name) + suffix).c_str());
      ASSERT_NE(id, -1) << Utf16ToUtf8(name);
      EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(id)->_ParentId, indicators);
      EXPECT_TRUE(Stored(id));
      EXPECT_NE(Tree().FindItemById(id), nullptr);
    }
  }
  vt::test::RenderToPng(m_parent, "formula_tree_imported");
}

TEST_F(FormulaTree, AnImportIsRefusedWholeOrNamesItsOwnDuplicatesApart) {
  CMessageBoxRecorder boxes;
  CBoxRecorder files;
  // Two formulas of one name in one file.
  tag_STOCK_FORMULALIBRARY_STRUCT dup = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"));
  dup._Name = u"DUP";
  FormulaPtrVector twice = {&dup, &dup};
  StockDbFile.m_FormulaExpImp.SaveToFile(FromUtf8(vt::test::HomeDir() + "/"), u"dup.exp", twice);
  const CXStringT file = FromUtf8(vt::test::HomeDir() + "/dup.exp");

  struct Case {
    int target;  // selected item
    const char16_t* message;
  };
  const int screening = CFormulaLibraryMemoryDb::AddDirectory(0, u"选股", FORMULA_TYPE_CONDITION, false);
  Tree().Refill();
  const int size = CFormulaLibraryMemoryDb::Size();
  const Case cases[] = {
      {0, u"目录不存在！"},
      {screening, u"类型不匹配,当前的目录只能存在[条件选股类型]的公式,而要导入的公式<DUP>为[技术分析类型]，导入中断"},
  };
  for (const Case& c : cases) {
    boxes.Clear();
    files.QueueAnswer(file);
    Select(c.target);
    Command(593);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"将导入2个公式?", c.message}));
    EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);
  }
  boxes.Clear();
  Select(Id(u"MA"));
  Command(593);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"错误：只有目录才能导入!"});

  files.QueueAnswer(file);
  Select(Id(u"趋向指标"));
  Command(593);
  EXPECT_NE(Id(u"DUP"), -1);
  EXPECT_NE(Id(u"DUP(导入)"), -1);
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size + 2);
}

// Many records of one name in one file: after three "(导入)" each gets a number, and a name
// past the bound is cut; every record is imported under a name of its own.
TEST_F(FormulaTree, ManyRecordsOfOneNameGetNumbersAndLongNamesAreCut) {
  CMessageBoxRecorder boxes;
  CBoxRecorder files;
  tag_STOCK_FORMULALIBRARY_STRUCT dup = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"));
  dup._Name = u"DUP";
  tag_STOCK_FORMULALIBRARY_STRUCT longName = dup;
  longName._Name = CXStringT(std::u16string(500, u'长'));
  FormulaPtrVector records(40, &dup);
  records.push_back(&longName);
  StockDbFile.m_FormulaExpImp.SaveToFile(FromUtf8(vt::test::HomeDir() + "/"), u"many.exp", records);
  const int size = CFormulaLibraryMemoryDb::Size();
  files.QueueAnswer(FromUtf8(vt::test::HomeDir() + "/many.exp"));
  Select(Id(u"趋向指标"));
  Command(593);
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size + 41);
  for (const char16_t* name : {u"DUP", u"DUP(导入)", u"DUP(导入)(导入)", u"DUP(导入)(导入)(导入)", u"DUP(导入4)", u"DUP(导入39)"}) {
    EXPECT_NE(Id(name), -1) << Utf16ToUtf8(name);
  }
  EXPECT_NE(Id(CXStringT(std::u16string(CImportNames::kMaxImportedNameLength, u'长')).c_str()), -1);
}

// A failed import says why, and the library stays as it was.
TEST_F(FormulaTree, AFailedImportSaysWhy) {
  CMessageBoxRecorder boxes;
  CBoxRecorder files;
  const std::string path = vt::test::HomeDir() + "/坏.exp";
  vt::test::WriteBytes(path, std::vector<uint8_t>(16384, 0x5A));
  const int size = CFormulaLibraryMemoryDb::Size();
  files.QueueAnswer(FromUtf8(path));
  Select(Id(u"趋向指标"));
  Command(593);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"公式导入失败！\n文件已损坏，或不是公式导出文件"});
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);

  // A FIFO is not waited on, and a file gone by the time it is read is no empty file.
  const std::string fifo = vt::test::HomeDir() + "/管道.exp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& [chosen, reason] : {std::pair{fifo, u"无法读取文件：它不是普通文件"},
                                       std::pair{vt::test::HomeDir() + "/gone.exp", u"无法读取文件：文件已不存在"}}) {
    boxes.Clear();
    files.QueueAnswer(FromUtf8(chosen));
    Select(Id(u"趋向指标"));
    Command(593);
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"公式导入失败！\n" + std::u16string(reason)});
  }
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);

  // A failure of any other kind gives its reason as well, its UTF-8 read as such.
  tag_STOCK_FORMULALIBRARY_STRUCT record = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"));
  record._Name = u"THROWN";
  StockDbFile.m_FormulaExpImp.SaveToFile(FromUtf8(vt::test::HomeDir() + "/"), u"thrown.exp", FormulaPtrVector{&record});
  CStockDbFormulaExpImp::SetCompileHook([](FORMULA_TYPE, const CXStringT&, const CXStringT&,
                                           const ImportedFormulaLookup&, MACHINE_TYPE&, CXStringT&) -> bool {
    throw std::runtime_error("编译器内存不足");
  });
  boxes.Clear();
  files.QueueAnswer(FromUtf8(vt::test::HomeDir() + "/thrown.exp"));
  Select(Id(u"趋向指标"));
  Command(593);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"公式导入失败！\n编译器内存不足"});
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);
  EXPECT_EQ(Id(u"THROWN"), -1);
}

// Imported formulas whose source can be read run the code compiled from that source, not
// the code the file brought; an enciphered one keeps the file's checked code.
TEST_F(FormulaTree, AnImportRunsTheCodeCompiledFromItsReadableSource) {
  CMessageBoxRecorder boxes;
  CBoxRecorder files;
  MACHINE_TYPE opens;
  MACHINE_TYPE closes;
  CXStringT error;
  ASSERT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"SRC", u"X:OPEN();", opens, error));
  ASSERT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"SRC", u"X:CLOSE();", closes, error));
  ASSERT_FALSE(opens == closes);
  tag_STOCK_FORMULALIBRARY_STRUCT shown = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"));
  shown._Name = u"SRC";
  shown._Source = u"X:CLOSE();";
  shown._Machine = opens;  // consistent code that is not what the source says
  tag_STOCK_FORMULALIBRARY_STRUCT locked = shown;
  locked._Name = u"LOCKED";
  locked._IsEncrypted = true;
  StockDbFile.m_FormulaExpImp.SaveToFile(FromUtf8(vt::test::HomeDir() + "/"), u"code.exp",
                                         FormulaPtrVector{&shown, &locked});

  InstallFormulaImportCompiler();  // what the program does at start
  files.QueueAnswer(FromUtf8(vt::test::HomeDir() + "/code.exp"));
  Select(Id(u"趋向指标"));
  Command(593);
  ASSERT_NE(Id(u"SRC"), -1);
  ASSERT_NE(Id(u"LOCKED"), -1);
  EXPECT_TRUE(CFormulaLibraryMemoryDb::GetRecordByID(Id(u"SRC"))->_Machine == closes);
  EXPECT_TRUE(CFormulaLibraryMemoryDb::GetRecordByID(Id(u"LOCKED"))->_Machine == opens);
}

// Formulas that call each other arrive together: exported from a library where the caller
// comes first, imported into one without either, and the caller runs over the callee.
TEST_F(FormulaTree, AFormulaArrivesWithTheFormulaItCallsAndRuns) {
  CMessageBoxRecorder boxes;
  CBoxRecorder files;
  tag_STOCK_FORMULALIBRARY_STRUCT callee = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"));
  callee._Name = u"CALLEE";
  callee._Source = u"X:CLOSE();";
  tag_STOCK_FORMULALIBRARY_STRUCT caller = callee;
  caller._Name = u"CALLER";
  caller._Source = u"Y:callee.x*2;";
  StockDbFile.m_FormulaExpImp.SaveToFile(FromUtf8(vt::test::HomeDir() + "/"), u"calls.exp",
                                         FormulaPtrVector{&caller, &callee});

  InstallFormulaImportCompiler();
  files.QueueAnswer(FromUtf8(vt::test::HomeDir() + "/calls.exp"));
  Select(Id(u"趋向指标"));
  Command(593);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"将导入2个公式?"});
  ASSERT_NE(Id(u"CALLEE"), -1);
  ASSERT_NE(Id(u"CALLER"), -1);
  tag_KLINE_STRUCT series = runtime_test::CloseSeries({4, 5, 7});
  const std::shared_ptr<CFormulaResult> result = RunFormula(Id(u"CALLER"), KLINE_TYPE_DAY, series);
  ASSERT_NE(result, nullptr);
  ASSERT_FALSE(result->GetHasError()) << ToUtf8(result->GetErrorText());
  EXPECT_TRUE(runtime_test::SameValues(runtime_test::NamedValues(*result, u"Y"), {8, 10, 14}));
}

// The progress window goes with its owner taking input again, so the activation it held
// returns to the owner: a window left with nothing active takes no keys until clicked.
TEST_F(FormulaTree, AfterAnImportWithItsProgressShownTheOwnerIsActiveAgain) {
  CMessageBoxRecorder boxes;
  CBoxRecorder files;
  tag_STOCK_FORMULALIBRARY_STRUCT record = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"));
  record._Name = u"SHOWN";
  StockDbFile.m_FormulaExpImp.SaveToFile(FromUtf8(vt::test::HomeDir() + "/"), u"shown.exp", FormulaPtrVector{&record});
  CFormulaTreeCtrl::SetImportProgressDelay(std::chrono::milliseconds(0));
  ::SetActiveWindow(m_parent.m_hWnd);
  ASSERT_EQ(::GetActiveWindow(), m_parent.m_hWnd);
  files.QueueAnswer(FromUtf8(vt::test::HomeDir() + "/shown.exp"));
  Select(Id(u"趋向指标"));
  Command(593);
  ASSERT_NE(Id(u"SHOWN"), -1);
  EXPECT_TRUE(m_parent.IsWindowEnabled());
  EXPECT_EQ(::GetActiveWindow(), m_parent.m_hWnd);
}

// What an import leaves out is named with the compiler's first complaint: in the question
// when something else goes in, in a box of its own when nothing does.
TEST_F(FormulaTree, AnImportNamesWhatItLeavesOutAndWhy) {
  CMessageBoxRecorder boxes;
  CBoxRecorder files;
  InstallFormulaImportCompiler();
  tag_STOCK_FORMULALIBRARY_STRUCT base = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"));
  auto formula = [&base](const std::u16string& name, const char16_t* source) {
    tag_STOCK_FORMULALIBRARY_STRUCT record = base;
    record._Name = CXStringT(name);
    record._Source = source;
    return record;
  };
  auto errorOf = [](const std::u16string& name, const char16_t* source) {
    MACHINE_TYPE machine;
    CXStringT error;
    EXPECT_FALSE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, name.c_str(), source, machine, error));
    return std::u16string(error.View().substr(0, error.find(u'\r')));
  };
  std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> bad;
  std::u16string badList;
  for (int i = 1; i <= 7; ++i) {
    const std::u16string name = u"BAD" + Utf8ToUtf16(std::to_string(i));
    bad.push_back(formula(name, u"X:CLOSE(;"));
    if (i <= 5) badList += u"\n" + name + u"：" + errorOf(name, u"X:CLOSE(;");
  }
  const tag_STOCK_FORMULALIBRARY_STRUCT lonely = formula(u"LONELY", u"Y:NOSUCH.X;");
  const tag_STOCK_FORMULALIBRARY_STRUCT good = formula(u"GOOD", u"X:CLOSE();");
  struct Case {
    const char* file;
    std::vector<const tag_STOCK_FORMULALIBRARY_STRUCT*> records;
    std::u16string box;
    int added;
  };
  const std::u16string lonelyLine = u"LONELY：错误(Line 1): 调用的公式<NOSUCH>不存在！";
  const Case cases[] = {
      {"lonely.exp", {&lonely}, u"文件中没有可导入的公式\n\n有1个公式不能导入：\n" + lonelyLine, 0},
      {"bad.exp",
       {&bad[0], &bad[1], &bad[2], &bad[3], &bad[4], &bad[5], &bad[6]},
       u"文件中没有可导入的公式\n\n有7个公式不能导入：" + badList + u"\n……其余2个从略",
       0},
      {"mixed.exp", {&lonely, &good}, u"将导入1个公式?\n\n有1个公式不能导入：\n" + lonelyLine, 1},
      {"empty.exp", {}, u"文件中没有可导入的公式\n\n文件中没有任何公式", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    StockDbFile.m_FormulaExpImp.SaveToFile(FromUtf8(vt::test::HomeDir() + "/"), FromUtf8(c.file),
                                           FormulaPtrVector(c.records.begin(), c.records.end()));
    const int size = CFormulaLibraryMemoryDb::Size();
    boxes.Clear();
    files.QueueAnswer(FromUtf8(vt::test::HomeDir() + "/" + c.file));
    Select(Id(u"趋向指标"));
    Command(593);
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{c.box});
    EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size + c.added);
  }
  EXPECT_NE(Id(u"GOOD"), -1);
  EXPECT_EQ(Id(u"LONELY"), -1);
}

// A reader that hangs holds the import only until the user takes the wait's 取消: the
// reader is ended, nothing is imported and nothing more is asked.
TEST_F(FormulaTree, TheWaitForAHangingReaderEndsWithItsCancel) {
  CMessageBoxRecorder boxes;
  CBoxRecorder files;
  tag_STOCK_FORMULALIBRARY_STRUCT record = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"));
  record._Name = u"WAITED";
  StockDbFile.m_FormulaExpImp.SaveToFile(FromUtf8(vt::test::HomeDir() + "/"), u"wait.exp", FormulaPtrVector{&record});
  const std::string pidFile = vt::test::HomeDir() + "/reader.pid";
  const std::string reader = vt::test::HomeDir() + "/hang.sh";
  const std::string script = "#!/bin/sh\necho $$ > " + pidFile + ".new && mv " + pidFile + ".new " + pidFile +
                             "\nexec sleep 600\n";
  vt::test::WriteBytes(reader, std::vector<uint8_t>(script.begin(), script.end()));
  std::filesystem::permissions(reader, std::filesystem::perms::owner_all);
  CStockDbFormulaExpImp::SetReaderProgram(reader);
  CFormulaTreeCtrl::SetImportProgressDelay(std::chrono::milliseconds(0));

  // Once the reader runs and the wait shows, its 取消 is clicked.
  bool clicked = false;
  const auto deadline = std::chrono::steady_clock::now() + vt::test::kWaitDeadline;
  std::function<void()> look = [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || window->windowTitle() != QStringLiteral("导入公式")) continue;
      CWnd* wait = qtlayer::WndOfWidget(window);
      CWnd* cancel = wait != nullptr ? wait->GetDlgItem(IDCANCEL) : nullptr;
      if (cancel == nullptr || !std::filesystem::exists(pidFile)) break;
      vt::test::RenderToPng(*wait, "formula_import_wait");
      vt::test::Click(*cancel, CPoint(10, 10));
      clicked = true;
      return;
    }
    if (std::chrono::steady_clock::now() < deadline) QTimer::singleShot(10, look);
  };
  QTimer::singleShot(0, look);
  const int size = CFormulaLibraryMemoryDb::Size();
  files.QueueAnswer(FromUtf8(vt::test::HomeDir() + "/wait.exp"));
  Select(Id(u"趋向指标"));
  Command(593);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{}) << "no time-out, no question";
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);
  EXPECT_EQ(Id(u"WAITED"), -1);
  EXPECT_TRUE(m_parent.IsWindowEnabled());
  const std::vector<uint8_t> pid = vt::test::ReadBytes(pidFile);
  ASSERT_FALSE(pid.empty());
  EXPECT_NE(kill(std::stoi(std::string(pid.begin(), pid.end())), 0), 0) << "the reader is gone";
}

// An import enters the library and its table whole or not at all: a table write that
// fails part-way leaves neither holding any of it. The progress bar shows while it works.
TEST_F(FormulaTree, AnImportIsKeptWholeOrNotAtAll) {
  // Under ThreadSanitizer every page latch the library's table takes goes through its
  // lock-order checks, which makes each record written there slow: fewer records, still
  // several times what the room left on the disk below can take.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VT_BULK_RECORDS 400
#endif
#endif
#ifndef VT_BULK_RECORDS
#define VT_BULK_RECORDS 2000
#endif
  constexpr int kRecords = VT_BULK_RECORDS;
#undef VT_BULK_RECORDS
  CMessageBoxRecorder boxes;
  CBoxRecorder files;
  tag_STOCK_FORMULALIBRARY_STRUCT record = *CFormulaLibraryMemoryDb::GetRecordByID(Id(u"KDJ"));
  record._Name = u"BULK";
  record._Description = CXStringT(std::u16string(2000, u'说'));
  FormulaPtrVector records(kRecords, &record);
  const std::u16string question = u"将导入" + Utf8ToUtf16(std::to_string(kRecords)) + u"个公式?";
  StockDbFile.m_FormulaExpImp.SaveToFile(FromUtf8(vt::test::HomeDir() + "/"), u"bulk.exp", records);
  const int size = CFormulaLibraryMemoryDb::Size();
  const int maxId = CFormulaLibraryMemoryDb::GetMaxID();

  // The disk fills up while the records are written: no file may grow past the largest table
  // by more than a little. (The database's log files are left out of that measure: one that
  // had reached its full size would leave room for the whole import.)
  uintmax_t largest = 0;
  for (const auto& entry : std::filesystem::directory_iterator(vt::test::HomeDir() + "/Data")) {
    if (entry.is_regular_file() && entry.path().filename().string().rfind("log.", 0) != 0) {
      largest = std::max(largest, entry.file_size());
    }
  }
  files.QueueAnswer(FromUtf8(vt::test::HomeDir() + "/bulk.exp"));
  Select(Id(u"趋向指标"));
  {
    // From the question on, once the file has been read: the reading's own scratch files
    // are not what this case is about.
    std::vector<std::u16string> texts;
    std::optional<FileSizeLimit> limit;
    const MessageBoxPresenter recorder = SetMessageBoxPresenter([&](const MessageBoxRequest& request) {
      texts.push_back(request.text);
      if (texts.size() == 1) limit.emplace(largest + 256 * 1024);
      return IDOK;
    });
    Command(593);
    limit.reset();
    SetMessageBoxPresenter(recorder);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], question);
    EXPECT_EQ(texts[1].rfind(u"保存失败：数据文件<FormulaLib.dat>无法写入：", 0), 0u) << Utf16ToUtf8(texts[1]);
  }
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size);
  EXPECT_EQ(Id(u"BULK"), -1);
  const std::set<int> stored = StoredIds();
  for (int id = maxId + 1; id <= maxId + 50; ++id) EXPECT_EQ(stored.count(id), 0u) << id;

  // With room on the disk it goes in whole, the progress bar showing meanwhile.
  CFormulaTreeCtrl::SetImportProgressDelay(std::chrono::milliseconds(0));
  bool shown = false;
  QTimer::singleShot(0, [&shown] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible() && window->windowTitle() == QStringLiteral("导入公式")) {
        shown = true;
        window->grab().save(QString::fromUtf8(VT_RENDER_DIR "/formula_import_progress.png"));
      }
    }
  });
  boxes.Clear();
  files.QueueAnswer(FromUtf8(vt::test::HomeDir() + "/bulk.exp"));
  Select(Id(u"趋向指标"));
  Command(593);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{question});
  EXPECT_EQ(CFormulaLibraryMemoryDb::Size(), size + kRecords);
  EXPECT_TRUE(shown);
  const std::set<int> storedNow = StoredIds();
  EXPECT_EQ(storedNow.count(Id(u"BULK")), 1u);
  EXPECT_EQ(storedNow.count(Id(u"BULK(导入4)")), 1u);
  EXPECT_TRUE(m_parent.IsWindowEnabled()) << "the window takes input again";
}

}  // namespace formula_tree_test
