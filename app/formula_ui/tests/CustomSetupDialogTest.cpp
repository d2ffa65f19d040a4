// The add-to-watch-list dialog: the folders it lists, adding the stock to the chosen one,
// and creating (trimmed) and deleting folders with their refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "app/formula_ui/tests/FormulaUiTestSupport.h"
#include "app/widgets/CustomSetupDialog.h"
#include "app/widgets/DialogBases.h"
#include "dispatch/Relayhub.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/detail/NativeBridge.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/market/MarketMemoryDb.h"
#include "store/tests/MarketTestData.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace custom_setup_test {

// Drives the dialog as a user would, by window commands and a list selection, and then reads the
// outcome from the static watch-list store and the recorded message boxes. Each test opens the
// dialog with RunModal and passes a script that acts while the dialog is up. What the script reads
// goes into locals that are checked after the run. SetUp gives the market store two stocks and the
// watch list two folders. Both stores outlive a test, so the folders are cleared before and after
// each one.
class CustomSetupDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    vt::test::QtApp();
    CMarketMemoryDb::Clear();
    std::vector<tag_STOCK_MARKET_STRUCT> list = {store_test::Raw(u"600000", "SH", 1, u"浦发银行"),
                                                 store_test::Raw(u"000001", "SZ", 1, u"平安银行")};
    CMarketMemoryDb::AddRecords(list, true);
    stock = store_test::Id(u"600000SH");
    ClearFolders();
    CCustomChoiceMemoryDb::AddDirectory(u"银行");
    CCustomChoiceMemoryDb::AddDirectory(u"科技");
  }
  void TearDown() override {
    ClearFolders();
    CMarketMemoryDb::Clear();
    vt::test::PumpPending();
  }

  // Only the default folder, empty, is left.
  static void ClearFolders() {
    // The names are copied out before the first delete, so the loop never walks a list that it is
    // changing.
    std::vector<CXStringT> names;
    CCustomChoiceMemoryDb::GetAllDirectory(names);
    for (const CXStringT& name : names) CCustomChoiceMemoryDb::DeleteDirectory(name);
    // The default folder stays after the loop, so its stocks have to be cleared separately.
    CCustomChoiceMemoryDb::ClearAllCustomStock();
  }
  static std::vector<CXStringT> Folders(CCustomSetupDialog& dialog) {
    std::vector<CXStringT> names;
    for (int i = 0; i < dialog.m_list.GetCount(); ++i) {
      CXStringT name;
      dialog.m_list.GetText(i, name);
      names.push_back(name);
    }
    return names;
  }
  static void Choose(CCustomSetupDialog& dialog, const CXStringT& name) {
    for (int i = 0; i < dialog.m_list.GetCount(); ++i) {
      CXStringT text;
      dialog.m_list.GetText(i, text);
      // A name that is not listed leaves the selection as it was, so a misspelt folder shows up
      // only in the checks that follow.
      if (text == name) dialog.m_list.SetCurSel(i);
    }
  }

  int32_t stock = -1;
};

// OK is sent twice: first with no folder chosen, which must give one message and keep the dialog
// open, then with a choice, which ends it.
TEST_F(CustomSetupDialogTest, OkAddsTheStockToTheChosenFolder) {
  CMessageBoxRecorder boxes;
  CCustomSetupDialog dialog;
  dialog.m_nStockID = stock;
  std::vector<CXStringT> listed;
  bool openWithoutChoice = false;
  const int result = vt::test::RunModal(dialog, [&] {
    listed = Folders(dialog);
    vt::test::RenderToPng(dialog, "custom_setup_dialog");
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
    openWithoutChoice = dialog.IsWindowVisible() != FALSE;
    Choose(dialog, u"银行");
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
  });
  EXPECT_NE(std::find(listed.begin(), listed.end(), u"银行"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), u"科技"), listed.end());
  EXPECT_TRUE(openWithoutChoice);
  // One recorded text for two OKs shows that the second OK was accepted without a message.
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"请选择一个要加入的分类"});
  EXPECT_EQ(result, IDOK);
  std::vector<int32_t> inFolder;
  CCustomChoiceMemoryDb::GetStockUnderDir(u"银行", inFolder);
  EXPECT_EQ(inFolder, std::vector<int32_t>{stock});
  EXPECT_TRUE(CCustomChoiceMemoryDb::ExistStockID(stock));
}

TEST_F(CustomSetupDialogTest, ADoubleClickActsAsOkAndAnUnknownStockIsNotAdded) {
  CCustomSetupDialog dialog;
  // The market store holds only the two stocks from SetUp, and this id is meant to match neither.
  dialog.m_nStockID = 123456789;
  const int result = vt::test::RunModal(dialog, [&] {
    Choose(dialog, u"科技");
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCustomSetupDialog::IDC_FOLDER_LIST, LBN_DBLCLK), 0);
  });
  // The dialog still ends with IDOK, so its result alone does not tell a caller that the stock was
  // added.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(CCustomChoiceMemoryDb::GetStockCountUnderDir(u"科技"), 0u);
}

TEST_F(CustomSetupDialogTest, DeletingAFolderWithStocksAsksFirst) {
  CCustomChoiceMemoryDb::AddStock(u"银行", stock, true);
  CMessageBoxRecorder boxes;
  // Answers are used up in order: the first question is refused and the folder stays, the second
  // is accepted and the folder goes.
  boxes.QueueAnswer(IDCANCEL);
  boxes.QueueAnswer(IDOK);
  CCustomSetupDialog dialog;
  dialog.m_nStockID = stock;
  bool keptAfterNo = false;
  std::vector<CXStringT> after;
  const int result = vt::test::RunModal(dialog, [&] {
    Choose(dialog, u"银行");
    dialog.SendMessage(WM_COMMAND, CCustomSetupDialog::IDC_DELETE_FOLDER, 0);
    keptAfterNo = CCustomChoiceMemoryDb::ExistDirectory(u"银行");
    // The folder is chosen again so that the second delete does not depend on the selection
    // outliving the refused one.
    Choose(dialog, u"银行");
    dialog.SendMessage(WM_COMMAND, CCustomSetupDialog::IDC_DELETE_FOLDER, 0);
    Choose(dialog, u"科技");
    dialog.SendMessage(WM_COMMAND, CCustomSetupDialog::IDC_DELETE_FOLDER, 0);  // empty: no question
    after = Folders(dialog);
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(keptAfterNo);
  // Three deletes give two questions, each counting the one stock in 银行; the empty 科技 goes without
  // one.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"该目录下现有1支自选股票，真的要删除吗？",
                                                         u"该目录下现有1支自选股票，真的要删除吗？"}));
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistDirectory(u"银行"));
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistDirectory(u"科技"));
  EXPECT_EQ(std::find(after.begin(), after.end(), u"银行"), after.end());
  EXPECT_EQ(std::find(after.begin(), after.end(), u"科技"), after.end());
  // The stock was in no other folder, so deleting 银行 takes it off the watch list altogether.
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistStockID(stock));
}

TEST_F(CustomSetupDialogTest, AddingAFolderTrimsItsNameAndRefusesBracketsCommasAndAnExistingName) {
  const struct {
    const char16_t* typed;    // null: the question cancelled with Escape (it takes no blank answer)
    const char16_t* message;  // null: none
    const char16_t* created;  // null: nothing new
  } cases[] = {
      {u"  新能源 ", nullptr, u"新能源"},
      {nullptr, nullptr, nullptr},
      {u"A[股", u"错误：目录名不允许包含中括号或逗号!", nullptr},
      {u"港股]", u"错误：目录名不允许包含中括号或逗号!", nullptr},
      {u"美,股", u"错误：目录名不允许包含中括号或逗号!", nullptr},
      {u" 银行 ", u"错误：目录<银行>已经存在", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed != nullptr ? ToUtf8(CXStringT(c.typed)) : std::string("Escape"));
    CMessageBoxRecorder boxes;
    std::vector<CXStringT> before;
    // Read afresh for each case, because 新能源 from the first case is still there in the later ones.
    CCustomChoiceMemoryDb::GetAllDirectory(before);
    CCustomSetupDialog dialog;
    dialog.m_nStockID = stock;
    std::vector<CXStringT> listed;
    vt::test::RunModal(dialog, [&] {
      // The answer is set up before the command is sent, because the command returns only once the
      // name box has closed.
      formula_ui_test::WhenShown<CStringInputDialog>([&c](CStringInputDialog& box) {
        if (c.typed != nullptr) box.m_edit.SetWindowText(c.typed);
        QKeyEvent key(QEvent::KeyPress, c.typed != nullptr ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier,
                      c.typed != nullptr ? QStringLiteral("\r") : QStringLiteral("\x1b"));
        QApplication::sendEvent(qtlayer::NativeWidgetOf(box.m_edit.m_hWnd), &key);
      });
      dialog.SendMessage(WM_COMMAND, CCustomSetupDialog::IDC_ADD_FOLDER, 0);
      listed = Folders(dialog);
      dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(boxes.Texts(), c.message != nullptr ? std::vector<std::u16string>{c.message} : std::vector<std::u16string>{});
    std::vector<CXStringT> after;
    CCustomChoiceMemoryDb::GetAllDirectory(after);
    if (c.created != nullptr) {
      before.push_back(c.created);
      // The comparison below is ordered, so the new name is sorted into the place where the store
      // is expected to list it. With nothing created, `before` stays as read and the comparison
      // proves that no folder was added.
      std::sort(before.begin(), before.end());
      // The list box shows the new folder at once.
      EXPECT_NE(std::find(listed.begin(), listed.end(), CXStringT(c.created)), listed.end());
    }
    EXPECT_EQ(after, before);
  }
}

}  // namespace custom_setup_test
