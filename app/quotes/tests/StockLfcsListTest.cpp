// The trade-model list: its empty text and one-item menu, the search dialog, the search on
// a worker against the stand-in service (the reply mapped to the buy and sell groups, an
// empty answer, a stop), and the catalogue panel.
#include <gtest/gtest.h>

#include <system_error>
#include <thread>

#include "app/quotes/lists/StockLfcsList.h"
#include "app/quotes/tests/QuoteListTestSupport.h"
#include "formula/engines/LfcsDataDriver.h"
#include "formula/engines/LfcsHttpSession.h"
#include "platform/qt/frame/Menu.h"
#include "platform/qt/testing/RecordingDC.h"
#include "standins/lingfeng/LingfengServer.h"

// The driver's HTTP session, whose receive time-out a test lengthens.
struct LfcsDriverTestAccess {
  static CLfcsHttpSession& Session() { return CLfcsDataDriver::GetHttpSession(); }
};

namespace quotes_test {
namespace {

using lingfeng::CLingfengServer;
using Reply = CLingfengServer::Reply;

class StockLfcsListTest : public QuoteListTest {
 protected:
  void TearDown() override {
    CLfcsDataDriver::InitHttpSession();
    CLfcsDataDriver::SetServiceSetting(tag_LFCS_SERVICE_SETTING_STRUCT());
    QuoteListTest::TearDown();
  }
  // The service answers the handshake and every other request with `reply`.
  static CLingfengServer::Handler Answer(Reply reply) {
    return [reply](const std::string& target) {
      return target.find("request=handshake") != std::string::npos ? Reply{} : reply;
    };
  }
  static void UseService(uint16_t port) {
    tag_LFCS_SERVICE_SETTING_STRUCT setting;
    setting._Host = u"127.0.0.1";
    setting._Port = port;
    setting._PoolId = u"123456789";
    ASSERT_TRUE(CLfcsDataDriver::SetServiceSetting(setting));
  }
  static bool Finished(CStockLfcsList& list) {
    return vt::test::PumpUntil([&list] { return !list.IsSearching(); });
  }
};

TEST_F(StockLfcsListTest, ANewListAsksForARightClickWhichOffersTheSearchAnywhere) {
  CStockLfcsList list;
  Make(list);
  CRecordingDC dc(1000, 600);
  list.OnDraw(&dc);
  bool told = false;
  for (const CDrawRecord& r : dc.Find("DrawText")) told = told || r.text == u"点击鼠标右键菜单，从岭峰服务器搜索股票!";
  EXPECT_TRUE(told);
  EXPECT_FALSE(list.GetColumns()->Find(CStockLfcsList::kSignalColumn)->IsVisible());
  vt::test::RenderToPng(list, "trade_model_list_empty");

  CMenuChooserRecorder menus;
  vt::test::SendMouse(list, QEvent::MouseButtonRelease, CPoint(300, 300), Qt::RightButton);
  ASSERT_EQ(menus.Tracks().size(), 1u);
  ASSERT_EQ(menus.Tracks()[0].items.size(), 1u);
  EXPECT_EQ(menus.Tracks()[0].items[0].text, CXStringT(u"从岭峰服务器搜索股票"));
  EXPECT_EQ(menus.Tracks()[0].items[0].id, kLfcsSearchCommand);
}

TEST_F(StockLfcsListTest, TheDialogOffersThreeDaysWithinArrowsOfZeroToAHundred) {
  CLfcsSearchDialog dialog;
  int lower = -1;
  int upper = -1;
  CXStringT shown;
  const int result = vt::test::RunModal(dialog, [&] {
    dialog.m_spin.GetRange32(lower, upper);
    dialog.m_edit.GetWindowText(shown);
    vt::test::RenderToPng(dialog, "trade_model_search_dialog");
    dialog.m_edit.SetWindowText(u"250");
    dialog.SendMessage(WM_COMMAND, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(shown, CXStringT(u"3"));
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 100);
  EXPECT_EQ(dialog.GetDays(), 250) << "typed digits may pass the arrows' range";
  for (const auto& [text, days] : std::vector<std::pair<const char16_t*, int>>{{u"", 0}, {u"abc", 0}, {u"7x", 7}}) {
    dialog.m_strDays = text;
    EXPECT_EQ(dialog.GetDays(), days) << ToUtf8(CXStringT(text));
  }
}

TEST_F(StockLfcsListTest, TheSearchRunsOnAWorkerAndGroupsTheNewestPointsFirst) {
  CLingfengServer server(Answer({200,
                                 "2024-06-10,600000,10,B\r\n2024-06-11,000001,9,S\r\n"
                                 "2024-06-12,600000,10.5,S\r\n2024-06-13,600000,10.6,B\r\n"
                                 "2024-06-13,999999,1,B\r\n"}));
  ASSERT_TRUE(server.Start());
  UseService(server.Port());
  CStockLfcsList list;
  Make(list);
  list.StartSearch(5);
  EXPECT_TRUE(list.IsSearching());
  ASSERT_TRUE(Finished(list));
  // A stock with a buy and a sell point is in both groups; two buy points give two rows;
  // a code the market does not know is dropped.
  EXPECT_EQ(FolderRows(list), (std::vector<std::u16string>{u"[出买入信号]", u"600000", u"600000", u"[出卖出信号]", u"600000",
                                                      u"000001"}));
  EXPECT_EQ(Numbers(list), (std::vector<std::u16string>{u"", u"1", u"2", u"", u"3", u"4"}));
  EXPECT_TRUE(boxes->Texts().empty());
  ASSERT_EQ(server.Targets().size(), 2u);
  EXPECT_EQ(server.Targets()[1].rfind("/clientsender?request=search&pool=123456789&from=", 0), 0u);
  vt::test::RenderToPng(list, "trade_model_list");
}

TEST_F(StockLfcsListTest, AnEmptyAnswerIsToldAndAStoppedSearchLeavesTheListAsItWas) {
  CStockLfcsList list;
  Make(list);
  list.ShowTradePoints({{Id(u"600036SH"), true}});
  {
    CLingfengServer server(Answer({200, ""}));
    ASSERT_TRUE(server.Start());
    UseService(server.Port());
    list.StartSearch(3);
    ASSERT_TRUE(Finished(list));
    ASSERT_EQ(boxes->Texts().size(), 1u);
    EXPECT_EQ(boxes->Texts()[0].rfind(u"没有搜索到日期范围内出交易点的股票，可能由以下原因造成:\r\n1、", 0), 0u);
    EXPECT_EQ(FolderRows(list), (std::vector<std::u16string>{u"[出买入信号]", u"600036"}));
  }
  // A service that never answers: the stop ends the wait at once, and no answer follows.
  // The receive time-out is made longer than the tests' deadline: a stop that waited for
  // it would show.
  CLingfengServer silent(Answer({200, "", true}));
  ASSERT_TRUE(silent.Start());
  UseService(silent.Port());
  LfcsDriverTestAccess::Session().SetReceiveTimeout(2 * std::chrono::duration_cast<std::chrono::milliseconds>(vt::test::kWaitDeadline));
  CMenuChooserRecorder menus;
  list.StartSearch(3);
  vt::test::SendMouse(list, QEvent::MouseButtonRelease, CPoint(300, 300), Qt::RightButton);
  ASSERT_EQ(menus.Tracks().size(), 1u);
  EXPECT_EQ(menus.Tracks()[0].items[0].text, CXStringT(u"停止搜索岭峰服务器"));
  const auto start = std::chrono::steady_clock::now();
  list.SendMessage(WM_COMMAND, kLfcsStopCommand);
  EXPECT_LT(std::chrono::steady_clock::now() - start, vt::test::kWaitDeadline) << "the stop waited for the time-out";
  EXPECT_FALSE(list.IsSearching());
  vt::test::PumpPending();
  EXPECT_EQ(boxes->Texts().size(), 1u);
  EXPECT_EQ(FolderRows(list), (std::vector<std::u16string>{u"[出买入信号]", u"600036"}));
}

// The system refuses the search's thread: the user is told why, and the list is as before,
// its menu offering the search again.
TEST_F(StockLfcsListTest, ARefusedThreadIsToldAndTheSearchCanBeAskedAgain) {
  class CRefusingList : public CStockLfcsList {
   public:
    bool refuse = true;

   protected:
    std::thread StartSearchWorker(std::function<void()> work) override {
      if (refuse) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return CStockLfcsList::StartSearchWorker(std::move(work));
    }
  } list;
  Make(list);
  list.ShowTradePoints({{Id(u"600036SH"), true}});
  list.StartSearch(3);
  EXPECT_FALSE(list.IsSearching());
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"系统无法启动搜索线程，没有从岭峰服务器搜索股票，请稍后再试。"});
  EXPECT_EQ(FolderRows(list), (std::vector<std::u16string>{u"[出买入信号]", u"600036"}));
  CMenuChooserRecorder menus;
  vt::test::SendMouse(list, QEvent::MouseButtonRelease, CPoint(300, 300), Qt::RightButton);
  ASSERT_EQ(menus.Tracks().size(), 1u);
  EXPECT_EQ(menus.Tracks()[0].items[0].text, CXStringT(u"从岭峰服务器搜索股票"));

  CLingfengServer server(Answer({200, "2024-06-10,600000,10,B\r\n"}));
  ASSERT_TRUE(server.Start());
  UseService(server.Port());
  list.refuse = false;
  list.StartSearch(3);
  ASSERT_TRUE(Finished(list));
  EXPECT_EQ(FolderRows(list), (std::vector<std::u16string>{u"[出买入信号]", u"600000"}));
}

TEST_F(StockLfcsListTest, ThePanelHoldsTheListBelowAnEmptyBand) {
  CStockLfcsListWnd panel;
  ASSERT_TRUE(panel.CStockWndBase::Create(&host, 5));
  panel.MoveWindow(0, 0, 600, 300);
  panel.ShowWindow(SW_SHOW);
  vt::test::PumpPending();
  EXPECT_FALSE(panel.m_bWheelShortCut);
  EXPECT_TRUE(panel.m_bDefaultPaint);
  CRect rect;
  panel.m_wndList.GetWindowRect(&rect);
  panel.ScreenToClient(&rect);
  EXPECT_EQ(rect, CRect(0, 20, 600, 300));
  EXPECT_EQ(panel.m_wndList.GetCustomScrollBarWidth(), 12);
  EXPECT_EQ(panel.m_wndList.GetRows()->GetCount(), 0);
  vt::test::RenderToPng(panel, "trade_model_panel");
}

}  // namespace
}  // namespace quotes_test
