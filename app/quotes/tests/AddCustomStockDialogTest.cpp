// The home page's add-stock dialog: candidates of the typed text in blocks, the folders as
// task-panel groups whose open one is the target, adding after a Yes, refusing a stock a
// folder holds, and taking a stock out from the panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <vector>

#include "app/quotes/homepage/AddCustomStockDialog.h"
#include "app/quotes/tests/QuoteListTestSupport.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "platform/qt/detail/NativeBridge.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace addstock_test {

using quotes_test::Id;

class CTestAddDialog : public CHomePageAddCustomStockDialog {
 public:
  UINT menuAnswer = 0;
  int menus = 0;

 protected:
  UINT TrackRemoveMenu() override {
    ++menus;
    return menuAnswer;
  }
};

class AddCustomStockDialogTest : public quotes_test::QuoteListTest {
 protected:
  void SetUp() override {
    QuoteListTest::SetUp();
    ASSERT_TRUE(CCustomChoiceMemoryDb::AddDirectory(u"银行"));
    ASSERT_TRUE(CCustomChoiceMemoryDb::AddDirectory(u"科技"));
    ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"银行", Id(u"600000SH"), true));
    ASSERT_TRUE(dialog.CreatePopup(CHomePageAddCustomStockDialog::kCaption, CRect(0, 0, 520, 420), &host));
    vt::test::PumpPending();
  }
  void TearDown() override {
    if (::IsWindow(dialog.m_hWnd)) dialog.DestroyWindow();
    QuoteListTest::TearDown();
  }
  void Type(const char16_t* text) {
    dialog.m_edit.SetWindowText(text);
    vt::test::PumpPending();
  }
  // Enter pressed in the search edit, as a user's key reaches it.
  void Enter() {
    QWidget* edit = qtlayer::NativeWidgetOf(dialog.m_edit.m_hWnd);
    ASSERT_NE(edit, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_qs);
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, u"\r"_qs);
    QApplication::sendEvent(edit, &release);
    vt::test::PumpPending();
  }
  std::vector<CXStringT> Candidates() {
    std::vector<CXStringT> out;
    auto container = dialog.m_list.GetDataContainer();
    for (int i = 0; i < container->GetRowCount(); ++i) {
      out.push_back(static_cast<CCustomStockDialogStockListRow*>(container->GetRow(i))->m_strText);
    }
    return out;
  }
  std::vector<int> Items(int group) {
    std::vector<int> out;
    CXTPTaskPanelGroup* g = dialog.m_panel.GetAt(group);
    for (int i = 0; i < g->GetItemCount(); ++i) out.push_back(g->GetItemAt(i)->GetID());
    return out;
  }

  CSpecialControlWndBase<CTestAddDialog> dialog;
};

TEST_F(AddCustomStockDialogTest, TypingListsCandidatesAndEnterAddsTheFirstToTheOpenFolderAfterAYes) {
  // Folders in name order, the first open; the folders' known stocks as items.
  ASSERT_EQ(dialog.m_panel.GetGroupCount(), 2);
  EXPECT_EQ(dialog.m_panel.GetAt(0)->GetCaption(), CXStringT(u"科技"));
  EXPECT_EQ(dialog.m_panel.GetAt(1)->GetCaption(), CXStringT(u"银行"));
  EXPECT_EQ(dialog.GetSelectedFolder(), CXStringT(u"科技"));
  EXPECT_EQ(Items(1), std::vector<int>{Id(u"600000SH")});
  EXPECT_EQ(dialog.m_panel.GetAt(1)->GetItemAt(0)->GetCaption(), CXStringT(u"浦发银行"));
  EXPECT_EQ(dialog.m_panel.GetBehaviour(), xtpTaskPanelBehaviourToolbox);
  EXPECT_EQ(dialog.m_panel.GetIconSize(), CSize(32, 32));

  // Blanks: no candidates, and Enter does nothing.
  Type(u"   ");
  EXPECT_TRUE(Candidates().empty());
  Enter();
  EXPECT_TRUE(boxes->Texts().empty());

  Type(u"600");
  EXPECT_EQ(Candidates(), (std::vector<CXStringT>{u"600000SH [浦发银行]", u"600036SH [招商银行]"}));
  EXPECT_EQ(dialog.m_list.m_nSelectedRow, 0);
  EXPECT_EQ(dialog.m_list.m_nMinBlockWidth, 160);
  vt::test::RenderToPng(dialog, "add_stock_dialog");

  // The first candidate is held by 银行: refused, even with 科技 open.
  Enter();
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"错误 : 股票<浦发银行>已经在自选股里存在!"});
  boxes->Clear();

  // 招商银行 into 科技 after a Yes: stored, shown last in its group, and broadcast.
  widget_test::HubListener hub({SMT_UpdateCustomChoiceLibChanged});
  Type(u" 600036 ");
  boxes->QueueAnswer(IDYES);
  Enter();
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"将股票<招商银行>加入自选股里的[科技]目录吗?"});
  EXPECT_TRUE(CCustomChoiceMemoryDb::ExistStockID(Id(u"600036SH")));
  EXPECT_EQ(Items(0), std::vector<int>{Id(u"600036SH")});
  vt::test::RenderToPng(dialog, "add_stock_dialog_added");
  vt::test::PumpPending();
  EXPECT_EQ(hub.Take().size(), 1u);

  // No: nothing added. Another open group is the target.
  dialog.m_panel.GetAt(1)->SetExpanded(true);
  EXPECT_EQ(dialog.GetSelectedFolder(), CXStringT(u"银行"));
  EXPECT_FALSE(dialog.m_panel.GetAt(0)->IsExpanded());
  boxes->Clear();
  Type(u"000001");
  boxes->QueueAnswer(IDNO);
  Enter();
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"将股票<平安银行>加入自选股里的[银行]目录吗?"});
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistStockID(Id(u"000001SZ")));
}

TEST_F(AddCustomStockDialogTest, ThePanelsMenuTakesAStockOutAfterAYesAndDoesNothingOnAFolder) {
  widget_test::HubListener hub({SMT_UpdateCustomChoiceLibChanged});
  CXTPTaskPanelGroup* banks = dialog.m_panel.GetAt(1);
  banks->SetExpanded(true);
  dialog.menuAnswer = CHomePageAddCustomStockDialog::kRemoveCommand;
  // On a folder's band the choice has no effect.
  dialog.SendMessage(XTPWM_TASKPANEL_NOTIFY, XTP_TPN_RCLICK, reinterpret_cast<LPARAM>(banks));
  EXPECT_EQ(dialog.menus, 1);
  EXPECT_TRUE(boxes->Texts().empty());
  // No: the stock stays.
  boxes->QueueAnswer(IDNO);
  dialog.SendMessage(XTPWM_TASKPANEL_NOTIFY, XTP_TPN_CLICK, reinterpret_cast<LPARAM>(banks->GetItemAt(0)));
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"将股票<浦发银行>移出自选股?"});
  EXPECT_EQ(banks->GetItemCount(), 1);
  // Yes: out of the store and the panel, and broadcast.
  boxes->QueueAnswer(IDYES);
  dialog.SendMessage(XTPWM_TASKPANEL_NOTIFY, XTP_TPN_RCLICK, reinterpret_cast<LPARAM>(banks->GetItemAt(0)));
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistStockID(Id(u"600000SH")));
  EXPECT_EQ(banks->GetItemCount(), 0);
  vt::test::PumpPending();
  EXPECT_EQ(hub.Take().size(), 1u);

  // Escape closes the dialog and is kept from the program's own Escape.
  MSG msg{};
  msg.hwnd = dialog.m_edit.m_hWnd;
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_ESCAPE;
  EXPECT_TRUE(dialog.PreTranslateMessage(&msg));
  vt::test::PumpPending();
  EXPECT_FALSE(::IsWindow(dialog.m_hWnd) && dialog.IsWindowVisible());
}

}  // namespace addstock_test
