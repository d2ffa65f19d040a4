// The quote-list view and its sheet tabs: the tabs made at start, the menu mark of a tab and
// what a choice does, the gripper and the strip's scroll bar, the operations the main frame
// calls, and printing to PDF.
#include <gtest/gtest.h>

#include <QImage>

#include "app/quotes/lists/StockListView.h"
#include "app/quotes/lists/StockSearchResult.h"
#include "app/quotes/tests/QuoteListTestSupport.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/frame/Menu.h"
#include "platform/qt/printing/Printing.h"
#include "store/selection/SearchResultMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace quotes_test {
namespace {

class StockListViewTest : public QuoteListTest {
 protected:
  void SetUp() override {
    QuoteListTest::SetUp();
    CCustomChoiceMemoryDb::InitData();
    CCustomChoiceMemoryDb::AddStock(kDefaultCustomChoiceFolder, Id(u"600000SH"), true);
    // The board tree: 系统模板 holds 工程建筑 (600036, 000001) and 银行 (601398).
    CStockClassifyCustom::AddRecordFromDb({Directory(70, 0, u"系统模板"), Directory(80, 70, u"工程建筑"),
                                           Directory(81, 70, u"银行"), Entry(801, 80, Id(u"600036SH")),
                                           Entry(802, 80, Id(u"000001SZ")), Entry(811, 81, Id(u"601398SH"))});
  }

  // A view as its frame has it: a child filling the host, after its initial update.
  CStockListView& MakeView() {
    view = new CStockListView;  // views go with their window
    EXPECT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 600), &host, 1));
    view->OnInitialUpdate();
    vt::test::PumpPending();
    return *view;
  }
  static std::vector<std::u16string> Captions(CStockTabListCtrl& tabs) {
    std::vector<std::u16string> out;
    for (int i = 0; i < tabs.GetItemCount(); ++i) {
      const CXStringT caption = tabs.GetItemText(i);
      out.emplace_back(caption.begin(), caption.end());
    }
    return out;
  }
  // A press at `x` pixels before the tab's right edge, in the middle of its height.
  static void PressBeforeRightEdge(CStockTabListCtrl& tabs, int tab, int x) {
    CRect rect;
    ASSERT_TRUE(tabs.GetItemRect(tab, &rect));
    vt::test::Click(tabs, CPoint(rect.right - x, rect.CenterPoint().y));
    vt::test::PumpPending();
  }

  CStockListView* view = nullptr;
};

TEST_F(StockListViewTest, StartUpMakesTheEightTabsWithTheWatchListCurrent) {
  CStockListView& v = MakeView();
  CAutoStockTabListCtrl& tabs = v.GetTabs();
  EXPECT_EQ(tabs.GetDlgCtrlID(), 911);
  EXPECT_EQ(Captions(tabs), (std::vector<std::u16string>{u"上证A股", u"深证A股", u"沪深A股", u"创业板", u"自选股", u"岭峰测算",
                                                         u"工程建筑", u"选股结果"}));
  EXPECT_EQ(tabs.GetCurSel(), CStockListView::kWatchTab);
  EXPECT_EQ(g_pLastUsedList, v.GetTabList(CStockListView::kWatchTab));
  EXPECT_EQ(g_pShanghaiAList, v.GetTabList(CStockListView::kShanghaiTab));
  EXPECT_EQ(g_pShenzhenAList, v.GetTabList(CStockListView::kShenzhenTab));
  EXPECT_EQ(g_pChiNextList, v.GetTabList(CStockListView::kChiNextTab));
  EXPECT_EQ(tabs.GetTabEntry(0).kind, CStockTabListCtrl::kSystemMenuTab);
  EXPECT_EQ(tabs.GetTabEntry(0).menuName, CXStringT(u"上海证券"));
  EXPECT_EQ(tabs.GetTabEntry(6).kind, CStockTabListCtrl::kCustomMenuTab);
  EXPECT_EQ(tabs.GetTabEntry(3).kind, CStockTabListCtrl::kPlainTab);
  EXPECT_EQ(RowStocks(*v.GetTabList(CStockListView::kHsTab)),
            (std::vector<int>{Id(u"600000SH"), Id(u"600036SH"), Id(u"601398SH"), Id(u"000001SZ"), Id(u"002415SZ"),
                              Id(u"300750SZ")}));
  EXPECT_EQ(RowStocks(*v.GetTabList(CStockListView::kBoardTab)), (std::vector<int>{Id(u"600036SH"), Id(u"000001SZ")}));
  EXPECT_EQ(v.GetTabList(CStockListView::kWatchTab)->GetRows()->GetCount(), 2);  // the group and its stock
  EXPECT_EQ(v.GetTabList(CStockListView::kResultTab), g_pCurrentResultList);
  // Only the current tab's page shows.
  for (int i = 0; i < tabs.GetItemCount(); ++i) {
    EXPECT_EQ(tabs.GetItemWindow(i)->IsWindowVisible() != FALSE, i == CStockListView::kWatchTab) << i;
  }
  vt::test::RenderToPng(v, "quote_list_view");
}

TEST_F(StockListViewTest, TheMarkOfAMenuTabOpensItsMenuAndAChoiceRenamesTheTabAndFillsItsPage) {
  CStockListView& v = MakeView();
  CAutoStockTabListCtrl& tabs = v.GetTabs();
  CMenuChooserRecorder menus;
  // 19 pixels before the right edge: the menu of 系统模板's boards. 5 or 21: the tab only.
  PressBeforeRightEdge(tabs, CStockListView::kBoardTab, 21);
  EXPECT_TRUE(menus.Tracks().empty());
  EXPECT_EQ(tabs.GetCurSel(), CStockListView::kBoardTab);
  tabs.SetCurSel(CStockListView::kWatchTab);
  PressBeforeRightEdge(tabs, CStockListView::kBoardTab, 5);
  EXPECT_TRUE(menus.Tracks().empty());
  tabs.SetCurSel(CStockListView::kWatchTab);
  menus.QueueChoice(20081);
  PressBeforeRightEdge(tabs, CStockListView::kBoardTab, 19);
  ASSERT_EQ(menus.Tracks().size(), 1u);
  ASSERT_EQ(menus.Tracks()[0].items.size(), 2u);
  EXPECT_EQ(menus.Tracks()[0].items[1].text, CXStringT(u"银行"));
  EXPECT_EQ(tabs.GetCurSel(), CStockListView::kBoardTab);
  EXPECT_EQ(tabs.GetItemText(CStockListView::kBoardTab), CXStringT(u"银行"));
  EXPECT_EQ(RowStocks(*v.GetTabList(CStockListView::kBoardTab)), std::vector<int>{Id(u"601398SH")});
  // A plain tab has no mark: its edge only selects it.
  PressBeforeRightEdge(tabs, CStockListView::kChiNextTab, 19);
  EXPECT_EQ(menus.Tracks().size(), 1u);
  EXPECT_EQ(tabs.GetCurSel(), CStockListView::kChiNextTab);
  vt::test::RenderToPng(tabs, "quote_list_tabs");
}

TEST_F(StockListViewTest, TheGripperFollowsTheTabsAndTheStripsBarScrollsThePageByColumns) {
  CStockListView& v = MakeView();
  CAutoStockTabListCtrl& tabs = v.GetTabs();
  CRect client;
  tabs.GetClientRect(&client);
  EXPECT_EQ(tabs.GetGripperPosition(), tabs.GetTotalTabsWidth());
  // The watch list is wider than the view: the strip's bar is on; a drag scrolls by columns.
  CStockListCtrl* list = v.GetTabList(CStockListView::kWatchTab);
  EXPECT_TRUE(tabs.GetStripScrollBar().IsWindowEnabled());
  EXPECT_EQ(list->GetStyle() & WS_HSCROLL, 0u);
  tabs.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 130), static_cast<LPARAM>(tabs.GetStripScrollBar().m_hWnd));
  EXPECT_EQ(list->GetLeftOffset(), 120) << "the column under 130 starts at 120";
  SCROLLINFO info;
  tabs.GetStripScrollBar().GetScrollInfo(&info, SIF_POS);
  EXPECT_EQ(info.nPos, 120);
  // A narrow page of a wide window needs no bar; a wider column brings it back at once.
  v.MoveWindow(0, 0, 3000, 600);
  EXPECT_FALSE(tabs.GetStripScrollBar().IsWindowEnabled());
  EXPECT_EQ(tabs.GetScrollOffset(), 0);
  list->GetColumns()->GetAt(5)->SetWidth(1500);
  list->SendHeaderEndTrack();
  EXPECT_TRUE(tabs.GetStripScrollBar().IsWindowEnabled());

  // Many long captions: the gripper stops at width - 90, the right arrow scrolls the tabs.
  v.MoveWindow(0, 0, 600, 400);
  for (int i = 0; i < 8; ++i) tabs.SetTabCaption(i, u"很长很长很长的标签名字");
  tabs.GetClientRect(&client);
  EXPECT_EQ(tabs.GetGripperPosition(), client.Width() - 90);
  const CRect right = tabs.GetButtonRect(xtpExcelTabRight);
  ASSERT_TRUE(tabs.IsButtonEnabled(xtpExcelTabRight));
  vt::test::Click(tabs, right.CenterPoint());
  EXPECT_GT(tabs.GetScrollOffset(), 0);
  // A resize shows the first tab at the left edge again.
  v.MoveWindow(0, 0, 620, 400);
  EXPECT_EQ(tabs.GetScrollOffset(), 0);
}

TEST_F(StockListViewTest, TheMainFramesOperationsShowTheirSectionsInTheirTabs) {
  CStockListView& v = MakeView();
  CAutoStockTabListCtrl& tabs = v.GetTabs();
  Deliver({Quote(u"600000SH", At(10, 0), 10, 10.2f), Quote(u"600036SH", At(10, 0), 10, 10.5f),
           Quote(u"601398SH", At(10, 0), 10, 9.8f), Quote(u"000001SZ", At(10, 0), 10, 11)});

  v.ShowStockTypeInTab(0, u"上证A股", 2);
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_EQ(RowStocks(*v.GetTabList(0)), (std::vector<int>{Id(u"600036SH"), Id(u"600000SH"), Id(u"601398SH")}));
  EXPECT_EQ(Numbers(*v.GetTabList(0)), (std::vector<std::u16string>{u"1", u"2", u"3"}));
  v.ShowHsAShares();
  EXPECT_EQ(tabs.GetCurSel(), 2);
  EXPECT_EQ(RowStocks(*v.GetTabList(2)).front(), Id(u"000001SZ"));

  // Unknown types change nothing; "上证其它" goes to Shanghai's tab, "创业板" to Shenzhen's, each
  // under its name; 7 goes to the first tab under its name.
  v.ShowStockType(0);
  v.ShowStockType(29);
  EXPECT_EQ(tabs.GetCurSel(), 2);
  v.ShowStockType(28);
  EXPECT_EQ(tabs.GetCurSel(), 1);
  EXPECT_EQ(tabs.GetItemText(1), CXStringT(u"创业板"));
  v.ShowStockType(12);
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_EQ(tabs.GetItemText(0), CXStringT(u"上证其它"));
  v.ShowStockType(7);
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_EQ(tabs.GetItemText(0), CXStringT(StockTypeName[7]));
  EXPECT_EQ(v.GetTabList(0)->GetRows()->GetCount(), 0);

  // The growth board's tab keeps what it shows under its caption.
  v.ShowStockTypeInTab(3, u"深证B股", 16);
  v.ShowGemBoard();
  EXPECT_EQ(tabs.GetCurSel(), 3);
  EXPECT_EQ(tabs.GetItemText(3), CXStringT(u"创业板"));
  EXPECT_EQ(RowStocks(*v.GetTabList(3)), std::vector<int>{Id(u"200002SZ")});
  v.ShowSmeBoard();
  EXPECT_EQ(tabs.GetItemText(1), CXStringT(u"深证A股(中小企业)"));
  EXPECT_EQ(RowStocks(*v.GetTabList(1)), std::vector<int>{Id(u"002415SZ")});
  v.ShowClassifyDirectory(81, u"银行");
  EXPECT_EQ(tabs.GetCurSel(), 6);
  EXPECT_EQ(tabs.GetItemText(6), CXStringT(u"银行"));

  // Enter's stock: the selected row of the current list, else the Shanghai composite index.
  CSearchResultMemoryDb::AddStock(u"甲", Id(u"601398SH"));
  g_pCurrentResultList->ShowSearchResult();
  v.SelectTab(CStockListView::kResultTab);
  EXPECT_EQ(v.GetFirstStockID(), Id(u"1A0001SH"));
  v.ScrollListPage(true);  // the inner list takes the key: its first row
  EXPECT_EQ(g_pCurrentResultList->GetSelectedRows()->GetAt(0)->GetIndex(), 0);
  v.ScrollListPage(true);
  EXPECT_EQ(v.GetFirstStockID(), Id(u"601398SH"));
  v.MakeCurrentListLastUsed();
  EXPECT_EQ(g_pLastUsedList, g_pCurrentResultList);
}

TEST_F(StockListViewTest, PrintingPutsTheCurrentListOnPdfPages) {
  CStockListView& v = MakeView();
  v.SelectTab(CStockListView::kHsTab);
  const std::string path = vt::test::HomeDir() + "/list.pdf";
  CPdfPrintPresenter printer(QString::fromStdString(path));
  v.SendMessage(WM_COMMAND, ID_FILE_PRINT);
  ASSERT_EQ(printer.Runs(), 1);
  const std::vector<uint8_t> pdf = vt::test::ReadBytes(path);
  ASSERT_GT(pdf.size(), 1000u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
  EXPECT_EQ(printer.LastRequest().maxPage, 1u);
  // The list is back as it was.
  CRect rect;
  v.GetTabList(CStockListView::kHsTab)->GetWindowRect(&rect);
  v.GetTabs().ScreenToClient(&rect);
  EXPECT_EQ(rect.Width(), 1000);
  v.SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  EXPECT_EQ(printer.Runs(), 2);
  EXPECT_EQ(printer.LastRequest().kind, PrintRequest::kPreview);
}

}  // namespace
}  // namespace quotes_test
