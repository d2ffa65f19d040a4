// The stock-picking results: the strategy bar's buttons and what they ask of the main frame,
// the stored sets as groups, appended runs, the "蓝光选股" rows, delete, the text round trip
// and the current result list.
#include <gtest/gtest.h>

#include "app/quotes/lists/StockSearchResult.h"
#include "app/quotes/tests/QuoteListTestSupport.h"
#include "platform/qt/dialogs/Boxes.h"
#include "store/account/AccountMemoryDb.h"
#include "store/policy/PolicyLibraryMemoryDb.h"
#include "store/selection/SearchResultMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace quotes_test {
namespace {

// A main window that keeps the stock-search messages it is sent.
class CSearchMain : public widget_test::CHostWnd {
 public:
  std::vector<std::pair<UINT, WPARAM>> searches;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kPolicySearchMessage || message == kRemoteStockPickMessage) searches.emplace_back(message, wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

void AddPolicy(int id, const char16_t* name, bool common) {
  tag_POLICY_LIBRARY_STRUCT record;
  record._Id = id;
  record._ParentId = 0;
  record._Name = name;
  record._IsUserful = common;
  CPolicyLibraryMemoryDb::AddRecord(record);
}

class StockSearchResultTest : public QuoteListTest {};

TEST_F(StockSearchResultTest, TheBarOffersTheRemotePickAndTheCommonStrategiesAndAsksTheMainFrame) {
  CSearchMain main;
  ASSERT_TRUE(main.Make(RECT{0, 0, 50, 50}));
  vt::test::QtApp().m_pMainWnd = &main;
  CStockSearchResultWnd window;
  ASSERT_TRUE(window.CStockWndBase::Create(&host, 9));
  window.MoveWindow(0, 0, 900, 400);
  window.ShowWindow(SW_SHOW);
  vt::test::PumpPending();
  ASSERT_EQ(window.m_wndBar.m_buttons.size(), 1u);
  EXPECT_EQ(window.m_wndBar.m_buttons[0]->m_strCaption, CXStringT(u"  蓝光选股  "));
  EXPECT_EQ(window.m_wndBar.m_crBackTop, 0x7B6C67u);
  CRect rect;
  window.m_wndList.GetWindowRect(&rect);
  window.ScreenToClient(&rect);
  EXPECT_EQ(rect, CRect(0, 20, 900, 400));
  EXPECT_EQ(window.m_wndList.GetDlgCtrlID(), 1000);

  AddPolicy(13030, u"均线多头", true);
  AddPolicy(13031, u"放量突破", false);
  AddPolicy(30000, u"编号越界", true);
  AddPolicy(70000, u"编号很大", true);
  CRelayhub::UpdatePolicyLibChanged();
  vt::test::PumpPending();
  ASSERT_EQ(window.m_wndBar.m_buttons.size(), 4u);
  EXPECT_EQ(window.m_wndBar.m_buttons[1]->m_strCaption, CXStringT(u"  均线多头  "));

  // A click: the remote pick and each strategy, by its own id even where the id is past
  // the command range or beyond a command's 16 bits.
  for (CStockButtonBase* button : window.m_wndBar.m_buttons) {
    button->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    button->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  }
  EXPECT_EQ(main.searches, (std::vector<std::pair<UINT, WPARAM>>{{kRemoteStockPickMessage, 0},
                                                                  {kPolicySearchMessage, 13030},
                                                                  {kPolicySearchMessage, 30000},
                                                                  {kPolicySearchMessage, 70000}}));
  vt::test::RenderToPng(window, "search_result_bar");
  window.DestroyWindow();
  vt::test::QtApp().m_pMainWnd = &mainWnd;
  main.DestroyWindow();
}

TEST_F(StockSearchResultTest, RunsAppendTitledSetsThatAreStoredAndTheRemotePickIsOnlyShown) {
  CSearchResultMemoryDb::AddStock(u"旧结果 <2024-06-13 15:00:00>", Id(u"600036SH"));
  CStockSearchResultListCtrl list;
  Make(list);
  EXPECT_EQ(g_pCurrentResultList, &list);
  EXPECT_FALSE(list.GetColumns()->GetAt(CStockRowType::kNo)->IsVisible());
  EXPECT_TRUE(list.GetColumns()->Find(CStockSearchResultListCtrl::kTitleColumn)->IsVisible());
  EXPECT_EQ(FolderRows(list), (std::vector<std::u16string>{u"[旧结果 <2024-06-13 15:00:00>]", u"600036"}));

  // Two runs of one strategy: two sets, stored; stocks the market lacks are left out.
  CRelayhub::UpdateAddStockFromSearchResult(u"均线多头 <2024-06-14 10:00:00>",
                                            {Id(u"600000SH"), Id(u"999999SH"), Id(u"000001SZ")});
  CRelayhub::UpdateAddStockFromSearchResult(u"均线多头 <2024-06-14 11:00:00>", {Id(u"601398SH")});
  // Sets in title order (均 before 旧), the stocks of a set in the order found.
  EXPECT_EQ(FolderRows(list), (std::vector<std::u16string>{u"[均线多头 <2024-06-14 10:00:00>]", u"600000", u"000001",
                                                      u"[均线多头 <2024-06-14 11:00:00>]", u"601398",
                                                      u"[旧结果 <2024-06-13 15:00:00>]", u"600036"}));
  // The hidden "No" column is numbered all the same.
  EXPECT_EQ(Numbers(list), (std::vector<std::u16string>{u"", u"1", u"2", u"", u"3", u"", u"4"}));
  EXPECT_EQ(CSearchResultMemoryDb::GetStockCountUnderDir(u"均线多头 <2024-06-14 10:00:00>"), 2u);

  // "蓝光选股": shown, replaced by the next reply with value 0, never stored.
  std::vector<tag_LGSEARCHRESULT_STRUCT> reply(2);
  reply[0].m_Time = At(9, 30);
  reply[0].m_StockID = Id(u"600000SH");
  reply[1].m_Time = At(9, 30);
  reply[1].m_StockID = Id(u"300750SZ");
  CLGSearchResultMemoryDb::AddLGSearchs(reply);
  list.SendMessage(StockMessage(SMT_UpdateSocketLgxgMsg), 7, 0);
  EXPECT_EQ(list.GetRows()->GetCount(), 7) << "a non-zero value while none is shown is ignored";
  list.SendMessage(StockMessage(SMT_UpdateSocketLgxgMsg), 0, 0);
  EXPECT_EQ(FolderRows(list).back(), u"300750");
  EXPECT_EQ(list.GetRows()->GetCount(), 10);
  std::vector<tag_LGSEARCHRESULT_STRUCT> next(1);
  next[0].m_Time = At(9, 30, 0, 17);
  next[0].m_StockID = Id(u"002415SZ");
  CLGSearchResultMemoryDb::AddLGSearchs(next);
  list.SendMessage(StockMessage(SMT_UpdateSocketLgxgMsg), 9, 0);
  EXPECT_EQ(FolderRows(list).back(), u"002415");
  EXPECT_EQ(FolderRows(list)[FolderRows(list).size() - 2], u"[蓝光选股 2024-06-17]");
  EXPECT_EQ(list.GetRows()->GetCount(), 9);
  EXPECT_EQ(CSearchResultMemoryDb::GetDirectoryCount(), 3u);
  vt::test::RenderToPng(list, "search_result_list");

  // A refill from the store drops them.
  list.ShowSearchResult();
  EXPECT_EQ(list.GetRows()->GetCount(), 7);
}

TEST_F(StockSearchResultTest, DeleteRemovesASetOrAStockAndTheSetsSurviveAnExportAndImport) {
  CSearchResultMemoryDb::AddStock(u"甲 <2024-06-13 15:00:00>", Id(u"600036SH"));
  CSearchResultMemoryDb::AddStock(u"甲 <2024-06-13 15:00:00>", Id(u"600000SH"));
  CSearchResultMemoryDb::AddStock(u"乙 <2024-06-14 15:00:00>", Id(u"000001SZ"));
  CStockSearchResultListCtrl list;
  Make(list);
  const std::vector<std::u16string> all = FolderRows(list);
  ASSERT_EQ(all.size(), 5u);

  CBoxRecorder files;
  const std::string path = vt::test::HomeDir() + "/选股.txt";
  files.QueueAnswer(FromUtf8(path));
  list.SendMessage(WM_COMMAND, kFolderExportCommand);
  CXStringA expected;
  expected.AssignWide(u"[乙 <2024-06-14 15:00:00>]\r\n000001SZ\r\n[甲 <2024-06-13 15:00:00>]\r\n600000SH,600036SH\r\n");
  EXPECT_EQ(vt::test::ReadBytes(path), std::vector<uint8_t>(expected.begin(), expected.end()));

  // A stock row: no question; a group: asked.
  list.FocusRow(4);
  list.SendMessage(WM_COMMAND, kFolderDeleteCommand);
  EXPECT_TRUE(boxes->Texts().empty());
  EXPECT_EQ(FolderRows(list), (std::vector<std::u16string>{all[0], all[1], all[2], all[3]}));
  EXPECT_EQ(CSearchResultMemoryDb::GetStockCountUnderDir(u"甲 <2024-06-13 15:00:00>"), 1u);
  list.FocusRow(0);
  boxes->QueueAnswer(IDOK);
  list.SendMessage(WM_COMMAND, kFolderDeleteCommand);
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{
                                u"确实要从自选股里删除上一次的选股结果集 [ 乙 <2024-06-14 15:00:00> ],与它下面的所有股票吗？"});
  EXPECT_EQ(FolderRows(list), (std::vector<std::u16string>{all[2], all[3]}));
  EXPECT_EQ(Numbers(list), (std::vector<std::u16string>{u"", u"1"}));
  EXPECT_EQ(CSearchResultMemoryDb::GetDirectoryCount(), 1u);

  // The exported text brings both sets back as they were.
  files.QueueAnswer(FromUtf8(path));
  list.SendMessage(WM_COMMAND, kFolderImportCommand);
  EXPECT_EQ(FolderRows(list), all);
}

TEST_F(StockSearchResultTest, TheCurrentResultListIsForgottenWhenItsWindowGoes) {
  auto list = std::make_unique<CStockSearchResultListCtrl>();
  Make(*list);
  EXPECT_EQ(g_pCurrentResultList, list.get());
  list->DestroyWindow();
  EXPECT_EQ(g_pCurrentResultList, nullptr);
}

}  // namespace
}  // namespace quotes_test
