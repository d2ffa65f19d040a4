// The watch list as a quote list: categories as group rows, the pop-up menu and its delete,
// import and export, the refill on the store's change broadcast, and the catalogue panel
// with its caption strip.
#include <gtest/gtest.h>

#include "app/quotes/lists/StockCustomListCtrl.h"
#include "app/quotes/tests/QuoteListTestSupport.h"
#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/frame/Menu.h"
#include "store/watch/CustomChoiceMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace quotes_test {
namespace {

// Drives the watch list through its real window messages and compares what it shows with the
// in-memory store. Each test starts from the store filled in SetUp, and the lists read it only
// when ShowCustomChoice is called, after a command of their own, or when the change broadcast is
// pumped. Tests with two lists use the second to prove that the broadcast arrives. Message boxes
// and menu choices are answered from queues, so an answer must be queued before the click or
// command that needs it.
class StockCustomListTest : public QuoteListTest {
 protected:
  void SetUp() override {
    QuoteListTest::SetUp();
    CCustomChoiceMemoryDb::InitData();
    // The default category is filled below without being added here. "空的" stays without stocks, so
    // it can show that an empty category gets no group row yet is still exported.
    CCustomChoiceMemoryDb::AddDirectory(u"银行");
    CCustomChoiceMemoryDb::AddDirectory(u"空的");
    CCustomChoiceMemoryDb::AddStock(u"银行", Id(u"600036SH"), true);
    CCustomChoiceMemoryDb::AddStock(u"银行", Id(u"600000SH"), true);
    CCustomChoiceMemoryDb::AddStock(kDefaultCustomChoiceFolder, Id(u"000001SZ"), true);
  }

  // The group captions and stock ids of the displayed rows, in order.
  static std::vector<std::u16string> Shown(CXTPReportControl& list) {
    std::vector<std::u16string> out;
    for (int i = 0; i < list.GetRows()->GetCount(); ++i) {
      CXTPReportRow* row = list.GetRows()->GetAt(i);
      // A group row is read by its caption, a stock row by its code cell, so one list of texts
      // shows both the grouping and the order.
      if (row->IsGroupRow()) {
        const CXStringT caption = static_cast<CXTPReportGroupRow*>(row)->GetCaption();
        out.emplace_back(caption.begin(), caption.end());
      } else {
        out.push_back(Cell(list, i, CStockRowType::kCode));
      }
    }
    return out;
  }

  // A right click at a client point, and the menu's top-level texts.
  std::vector<std::u16string> RightClick(CWnd& list, CPoint at, CMenuChooserRecorder& menus) {
    vt::test::SendMouse(list, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    vt::test::SendMouse(list, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    // Runs what the click left pending, so that a queued menu choice and the refills it leads to
    // are finished when the caller compares the lists.
    vt::test::PumpPending();
    std::vector<std::u16string> texts;
    if (menus.Tracks().empty()) return texts;
    // The latest menu is the one read, as the recorder keeps those of earlier clicks too. A
    // separator comes out as an empty text.
    for (const auto& item : menus.Tracks().back().items) texts.emplace_back(item.text.begin(), item.text.end());
    return texts;
  }

  static CPoint RowPoint(CXTPReportControl& list, int row) {
    // The list is painted first, so the row's rectangle is read from an up-to-date layout after
    // rows have come or gone.
    list.Invalidate(FALSE);
    list.UpdateWindow();
    const CRect rect = list.GetRows()->GetAt(row)->GetRect();
    return CPoint(rect.left + 80, rect.CenterPoint().y);
  }
};

TEST_F(StockCustomListTest, CategoriesShowAsGroupsOfTheirStocksAndEmptyOnesNotAtAll) {
  CStockCustomListCtrl list;
  Make(list);
  list.ShowCustomChoice();
  EXPECT_EQ(Shown(list), (std::vector<std::u16string>{u"自选类别: <我的自选*>", u"000001", u"自选类别: 银行", u"600000",
                                                      u"600036"}));
  // Group rows carry no number, and the count runs on across groups instead of restarting in each.
  EXPECT_EQ(Numbers(list), (std::vector<std::u16string>{u"", u"1", u"", u"2", u"3"}));
  EXPECT_FALSE(list.GetColumns()->Find(CStockCustomListCtrl::kCategoryColumn)->IsVisible());
  // Real-time broadcasts reach the grouped rows.
  Deliver({Quote(u"600036SH", At(10, 0), 10, 10.4f)});
  EXPECT_EQ(Cell(list, 4, CStockRowType::kPrice), u"10.40");

  // A change anywhere is broadcast: every watch list refills.
  CCustomChoiceMemoryDb::ClearAllCustomStock();
  // Clearing the store does not tell the lists; this call does, and the refill is checked after
  // the pump.
  CRelayhub::UpdateCustomChoiceLibChanged();
  vt::test::PumpPending();
  EXPECT_EQ(list.GetRows()->GetCount(), 0);
  vt::test::RenderToPng(list, "watch_list_empty");
}

TEST_F(StockCustomListTest, TheMenuDeletesACategoryAfterAskingAndAStockWithoutAsking) {
  CStockCustomListCtrl list;
  CStockCustomListCtrl other;
  Make(list, CRect(0, 0, 1000, 300), 7);
  Make(other, CRect(0, 300, 1000, 600), 8);
  list.ShowCustomChoice();
  other.ShowCustomChoice();
  CMenuChooserRecorder menus;

  // Outside the rows: only import and export.
  EXPECT_EQ(RightClick(list, CPoint(500, 250), menus), (std::vector<std::u16string>{u"导入", u"导出"}));
  // Row 3 is 600000: rows 0 and 2 are the groups, row 1 is 000001. No choice is queued, so this
  // click only reads the menu.
  EXPECT_EQ(RightClick(list, RowPoint(list, 3), menus),
            (std::vector<std::u16string>{u"从自选里删除", u"", u"导入", u"导出"}));

  // A stock row: gone at once, every watch list refills on the broadcast.
  menus.QueueChoice(kFolderDeleteCommand);
  RightClick(list, RowPoint(list, 3), menus);
  EXPECT_TRUE(boxes->Texts().empty());
  EXPECT_EQ(Shown(list), (std::vector<std::u16string>{u"自选类别: <我的自选*>", u"000001", u"自选类别: 银行", u"600036"}));
  EXPECT_EQ(Shown(other), Shown(list));

  // The default category asks, and comes back empty: its group row goes.
  EXPECT_EQ(RightClick(list, RowPoint(list, 0), menus),
            (std::vector<std::u16string>{u"删除自选类别", u"", u"导入", u"导出"}));
  // Cancelling must leave all four rows: two groups with one stock each.
  boxes->QueueAnswer(IDCANCEL);
  menus.QueueChoice(kFolderDeleteCommand);
  RightClick(list, RowPoint(list, 0), menus);
  EXPECT_EQ(list.GetRows()->GetCount(), 4);
  boxes->QueueAnswer(IDOK);
  menus.QueueChoice(kFolderDeleteCommand);
  RightClick(list, RowPoint(list, 0), menus);
  // The doubled angle brackets are right: the default category's own name already has one pair,
  // and the question adds another.
  EXPECT_EQ(boxes->Texts().back(), u"确实要从自选股里删除自定义分类:<<我的自选*>>,与它下面的所有股票吗？");
  EXPECT_EQ(Shown(list), (std::vector<std::u16string>{u"自选类别: 银行", u"600036"}));
  // The group row is gone only because the category is empty; the category itself must outlive its
  // deletion.
  EXPECT_TRUE(CCustomChoiceMemoryDb::ExistDirectory(kDefaultCustomChoiceFolder));
  EXPECT_EQ(Shown(other), Shown(list));
}

TEST_F(StockCustomListTest, ExportWritesGbkWithoutAMarkAndImportRefillsAndTellsTheOtherViews) {
  CStockCustomListCtrl list;
  CStockCustomListCtrl other;
  Make(list, CRect(0, 0, 1000, 300), 7);
  Make(other, CRect(0, 300, 1000, 600), 8);
  list.ShowCustomChoice();
  other.ShowCustomChoice();
  CBoxRecorder files;
  const std::string path = vt::test::HomeDir() + "/自选股.txt";

  // The blanks around the path must be trimmed, as the file is read back below under the bare
  // path.
  files.QueueAnswer(FromUtf8("  " + path + "  "));
  list.SendMessage(WM_COMMAND, kFolderExportCommand);
  ASSERT_EQ(files.Requests().size(), 1u);
  EXPECT_EQ(files.Requests()[0].kind, BoxRequest::kSaveFile);
  CXStringA expected;
  // The category without stocks is written as its name and an empty line.
  expected.AssignWide(u"[<我的自选*>]\r\n000001SZ\r\n[空的]\r\n\r\n[银行]\r\n600000SH,600036SH\r\n");
  EXPECT_EQ(vt::test::ReadBytes(path), std::vector<uint8_t>(expected.begin(), expected.end()));

  // Blanks only: nothing happens. A syntax error: the store's message, nothing refilled.
  const std::string blanks = vt::test::HomeDir() + "/blanks.txt";
  vt::test::WriteBytes(blanks, {' ', ' ', ' ', ' '});
  files.QueueAnswer(FromUtf8(blanks));
  list.SendMessage(WM_COMMAND, kFolderImportCommand);
  EXPECT_TRUE(boxes->Texts().empty());
  const std::string broken = vt::test::HomeDir() + "/broken.txt";
  vt::test::WriteBytes(broken, {'[', 'x', ']', '\r', '\n', '6', '0', '0'});
  files.QueueAnswer(FromUtf8(broken));
  list.SendMessage(WM_COMMAND, kFolderImportCommand);
  // Comparing the whole list of texts also proves that the blank file added no message of its own.
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"脚本格式错误，导入被终止"});

  // A good text in GBK: this list refills, and the broadcast refills the other one.
  CXStringA text;
  text.AssignWide(u"[科技]\r\n300750SZ,002415SZ\r\n");
  const std::string good = vt::test::HomeDir() + "/科技.txt";
  vt::test::WriteBytes(good, std::vector<uint8_t>(text.begin(), text.end()));
  files.QueueAnswer(FromUtf8(good));
  list.SendMessage(WM_COMMAND, kFolderImportCommand);
  EXPECT_EQ(Shown(list).back(), u"600036");
  // The five rows from before plus one group row and two stocks make 8, so an import adds to the
  // existing categories.
  EXPECT_EQ(Shown(list).size(), 8u) << "the category 科技 with its two stocks";
  // The importing list was already right before this pump; the other one is compared only after
  // the broadcast has been delivered.
  vt::test::PumpPending();
  EXPECT_EQ(Shown(other), Shown(list));
}

TEST_F(StockCustomListTest, ThePanelShowsItsCaptionStripAboveTheList) {
  CCustomStockListWnd panel;
  ASSERT_TRUE(panel.CStockWndBase::Create(&host, 5));
  panel.MoveWindow(0, 0, 700, 300);
  panel.ShowWindow(SW_SHOW);
  vt::test::PumpPending();
  EXPECT_FALSE(panel.m_bWheelShortCut);
  CRect rect;
  panel.m_wndList.GetWindowRect(&rect);
  panel.ScreenToClient(&rect);
  // The top 20 pixels are left to the caption strip, and the list takes the remaining 280.
  EXPECT_EQ(rect, CRect(0, 20, 700, 300));
  EXPECT_EQ(panel.m_wndList.GetDlgCtrlID(), 99);
  EXPECT_EQ(panel.m_wndList.GetCustomScrollBarWidth(), 12);
  // The panel fills its list by itself: two group rows and three stocks, with no call to
  // ShowCustomChoice here.
  EXPECT_EQ(panel.m_wndList.GetRows()->GetCount(), 5);
  vt::test::RenderToPng(panel, "watch_list_panel");
}

}  // namespace
}  // namespace quotes_test
