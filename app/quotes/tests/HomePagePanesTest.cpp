// The home page's panes over the stores: the ranking boards and what refreshes them, the
// index chart's own series, a sector's stocks following a double-clicked board, the watch
// list with its empty-list buttons, folder menu and delete command, and the news titles.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "app/quotes/homepage/HomePageFstWnd.h"
#include "app/quotes/homepage/HomePagePMWnd.h"
#include "app/quotes/homepage/HomePagePanes.h"
#include "app/quotes/tests/QuoteListTestSupport.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "common/StockId.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/gdi/Image.h"
#include "platform/qt/window/WinApp.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/news/NEWSMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/speedrank/SortZhangsuMemoryDb.h"
#include "store/tests/QuoteTestData.h"
#include "store/watch/CustomChoiceMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace homepanes_test {

using store_test::At;
using store_test::Quote;

int Id(const char16_t* code) { return CalcStockId(CXStringT(code)); }

// The quote lists' fixture on a narrower host.
class HomePagePanesTest : public quotes_test::QuoteListTest {
 protected:
  HomePagePanesTest() : QuoteListTest(RECT{0, 0, 900, 600}) {}

  // Makes `wnd` a shown child of the host at `rect`, as the frame does with a pane window.
  void Show(CStockWndBase& wnd, const CRect& rect, UINT id = 5) {
    ASSERT_TRUE(wnd.CStockWndBase::Create(&host, id));
    wnd.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
    wnd.ShowWindow(SW_SHOW);
    vt::test::PumpPending();
  }
  static void Merge(std::vector<tag_REALTIME_STRUCT> quotes) { CRealtimeMemoryDb::AddRecord(quotes, true); }
  static void DoubleClickRow(CSpecialListCtrl& list, int row) { widget_test::DoubleClickRow(list, row); }
};

TEST_F(HomePagePanesTest, RankingBoardsStartEmptyAndRefreshOnlyOnTheirOwnBroadcast) {
  CHomePagePMWnd shanghai(0, 4, 1, 5);
  CHomePagePMWnd shenzhen(6, 10, 7, 11);
  Show(shanghai, CRect(0, 0, 440, 500), 4);
  Show(shenzhen, CRect(450, 0, 890, 500), 5);
  EXPECT_EQ(shanghai.GetTitleBar(1)->m_strTitle, CXStringT(u"沪A涨跌"));
  EXPECT_EQ(shanghai.GetTitleBar(2)->m_strTitle, CXStringT(u"沪五分钟涨跌"));
  EXPECT_EQ(shenzhen.GetTitleBar(1)->m_strTitle, CXStringT(u"深A涨跌"));
  EXPECT_EQ(shenzhen.GetTitleBar(2)->m_strTitle, CXStringT(u"深五分钟涨跌"));
  for (int pane = 1; pane <= 2; ++pane) {
    CRect rect;
    shanghai.GetTitleBar(pane)->GetClientRect(&rect);
    EXPECT_EQ(rect.Height(), 20) << pane;
  }
  const auto slot = [](CHomePagePMWnd& wnd, int pane, int row) {
    return static_cast<CPagePMRow*>(wnd.GetBoard(pane)->GetRowAt(row));
  };
  for (int pane = 3; pane <= 6; ++pane) {
    ASSERT_NE(shanghai.GetBoard(pane)->m_hWnd, 0u) << pane;
    EXPECT_EQ(shanghai.GetBoard(pane)->GetDataContainer()->GetRowCount(), 10);
    EXPECT_EQ(slot(shanghai, pane, 0)->m_nStockID, -1);
  }

  Merge({Quote(u"600000SH", At(10, 0), 10, 10.5f), Quote(u"600036SH", At(10, 0), 10, 9.5f),
         Quote(u"601398SH", At(10, 0), 10, 10.2f)});
  CSortZhangsuMemoryDb::Update_ZSPM(ZHPM_SH_ZHANGSU, {Quote(u"601398SH", At(10, 0), 10, 10.2f)});
  // The speed ranking's broadcast leaves the change boards as they were.
  shanghai.SendMessage(StockMessage(SMT_UpdateZSPM), 0, 0);
  EXPECT_EQ(slot(shanghai, 3, 0)->m_nStockID, -1);
  EXPECT_EQ(slot(shanghai, 4, 0)->m_nStockID, Id(u"601398SH"));
  EXPECT_EQ(slot(shanghai, 4, 1)->m_nStockID, -1);

  shanghai.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  EXPECT_EQ(slot(shanghai, 3, 0)->m_nStockID, Id(u"600000SH"));
  EXPECT_EQ(slot(shanghai, 3, 0)->m_strName, CXStringT(u"浦发银行"));
  EXPECT_NEAR(slot(shanghai, 3, 0)->m_fValue, 5.0f, 1e-4);
  EXPECT_EQ(slot(shanghai, 3, 1)->m_nStockID, Id(u"601398SH"));
  EXPECT_EQ(slot(shanghai, 5, 0)->m_nStockID, Id(u"600036SH"));
  // Shenzhen boards hold no Shanghai stock.
  shenzhen.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  EXPECT_EQ(slot(shenzhen, 3, 0)->m_nStockID, -1);

  // A double-click on an empty slot does nothing; on a stock it selects it.
  CPagePMSpecialList& speed = *shanghai.GetBoard(4);
  DoubleClickRow(speed, 1);
  EXPECT_TRUE(mainWnd.selected.empty());
  DoubleClickRow(*shanghai.GetBoard(3), 0);
  EXPECT_EQ(mainWnd.selected, std::vector<WPARAM>{static_cast<WPARAM>(Id(u"600000SH"))});
  // The click cleared the other board's selected row.
  EXPECT_EQ(speed.m_nSelectedRow, -1);

  // The same answers again repaint nothing; a new figure, or a stock joining the watch list
  // (its name's colour), repaints the rows.
  CPagePMSpecialList& change = *shanghai.GetBoard(3);
  const auto pending = [&change] {
    CRgn region;
    region.CreateRectRgn(0, 0, 0, 0);
    return change.GetUpdateRgn(&region) != NULLREGION;
  };
  vt::test::PumpPending();
  ASSERT_FALSE(pending());
  shanghai.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  EXPECT_FALSE(pending());
  Merge({Quote(u"600000SH", At(10, 1), 10, 10.6f)});
  shanghai.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  EXPECT_TRUE(pending());
  vt::test::PumpPending();
  change.SendMessage(StockMessage(SMT_UpdateCustomChoiceLibChanged), 0, 0);
  EXPECT_TRUE(pending());

  vt::test::RenderToPng(host, "home_page_ranking_boards");
}

TEST_F(HomePagePanesTest, TheIndexChartShowsItsOwnIndexAndHearsOnlyWhatConcernsIt) {
  Merge({Quote(u"1A0001SH", At(10, 0), 3000, 3010)});
  CDataCacheEngine::SelectStock(Id(u"600000SH"), true, false);
  CHomePageFstWnd chart;
  chart.m_nStockID = Id(u"1A0001SH");
  Show(chart, CRect(0, 0, 400, 250), 1);
  ASSERT_NE(chart.m_pGrapher, nullptr);
  ASSERT_NE(chart.m_pGrapher->cache, nullptr);
  EXPECT_EQ(chart.m_pGrapher->cache->GetStockID(), Id(u"1A0001SH"));
  EXPECT_EQ(chart.m_pGrapher->klineMode, KLINE_MODE_FST);
  EXPECT_EQ(chart.GetPageKLineMode(), KLINE_MODE_FST);

  // The chart is the only window registered here.
  const auto registered = [](StockMessageType type) { return CRelayhub::GetNumberOfMsgWnd(type) == 1; };
  for (StockMessageType type : {SMT_UpdateUITemplatePageActive, SMT_UpdateRealTime, SMT_UpdatePK, SMT_UsedJhjjChanged}) {
    EXPECT_TRUE(registered(type)) << type;
  }
  for (StockMessageType type : {SMT_SelectStock, SMT_MouseMove, SMT_ShortCut, SMT_UpdateKLDays, SMT_Key_Left}) {
    EXPECT_FALSE(registered(type)) << type;
  }
  // Selecting another stock elsewhere leaves the chart on its index.
  chart.SendMessage(StockMessage(SMT_SelectStock), 0, 0);
  EXPECT_EQ(chart.m_pGrapher->cache->GetStockID(), Id(u"1A0001SH"));
  vt::test::RenderToPng(chart, "home_page_index_chart");
}

TEST_F(HomePagePanesTest, ASectorListFollowsTheDoubleClickedBoardAndOpensAStock) {
  std::vector<tag_STOCKCLASSIFY_STRUCT> records;
  const auto add = [&](int id, int parent, const char16_t* name, const char16_t* code) {
    tag_STOCKCLASSIFY_STRUCT record;
    record._Id = id;
    record._ParentId = parent;
    if (code == nullptr) {
      record._Name = name;
    } else {
      record._IsDirectory = false;
      record._StockId = Id(code);
    }
    records.push_back(record);
  };
  add(50, 0, u"行业", nullptr);
  add(51, 50, u"银行", nullptr);
  add(52, 50, u"科技", nullptr);
  add(60, 51, nullptr, u"600000SH");
  add(61, 51, nullptr, u"600036SH");
  add(62, 52, nullptr, u"002415SZ");
  add(63, 52, nullptr, u"300750SZ");
  CStockClassifyCustom::AddRecordFromDb(records);
  CHotBKMemoryDb::Initialize_From_StockClassifyCustom();
  Merge({Quote(u"600000SH", At(10, 0), 10, 10.1f), Quote(u"600036SH", At(10, 0), 10, 10.3f),
         Quote(u"002415SZ", At(10, 0), 10, 9.0f)});

  CHomePageBKJCWnd monitor;
  Show(monitor, CRect(0, 0, 600, 250), 6);
  // The banks rise on average, technology falls: banks come first.
  EXPECT_EQ(monitor.GetFirstRowID(), 51);
  EXPECT_EQ(monitor.m_lists[1]->m_hWnd, 0u);  // a tab never shown has no window
  EXPECT_EQ(monitor.m_lists[1]->GetFirstRowID(), -1);

  CHomePageBKJCResposibleStockList stocks;
  stocks.m_nBoardID = monitor.GetFirstRowID();
  Show(stocks, CRect(0, 260, 800, 500), 9);
  ASSERT_TRUE(stocks.m_spTitle);
  EXPECT_EQ(*stocks.m_spTitle, CXStringT(u"[银行]板块明细:"));
  const auto rowStock = [&](int row) {
    auto* r = dynamic_cast<CHomePageBKJCResposibleStockListRow*>(stocks.GetRowAt(row));
    return r != nullptr && r->m_pRealTime != nullptr ? r->m_nStockID : -1;
  };
  EXPECT_EQ(rowStock(0), Id(u"600036SH"));
  EXPECT_EQ(rowStock(1), Id(u"600000SH"));

  // A double-click on a board broadcasts it; the list switches and scrolls to the top.
  CHomePageBKJCSpecialList& industries = *monitor.m_lists[0];
  DoubleClickRow(industries, 1);
  vt::test::PumpPending();
  EXPECT_EQ(*stocks.m_spTitle, CXStringT(u"<科技>板块明细"));
  // A member without a quote still gets its row (an empty record, a rise of 0).
  EXPECT_EQ(stocks.GetDataContainer()->GetRowCount(), 2);
  EXPECT_EQ(rowStock(0), Id(u"300750SZ"));
  EXPECT_EQ(rowStock(1), Id(u"002415SZ"));
  EXPECT_EQ(stocks.m_nTopRow, 0);

  DoubleClickRow(stocks, 1);
  EXPECT_EQ(mainWnd.selected, std::vector<WPARAM>{static_cast<WPARAM>(Id(u"002415SZ"))});
  std::vector<tag_RECALLSTOCK_STRUCT> locked, recent;
  CRecallStockMemoryDb::LoadRecallStock(locked, recent);
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent.front()._StockId, Id(u"002415SZ"));
  vt::test::RenderToPng(host, "home_page_sectors");
}

// A name wider than its column is drawn whole in narrower letters, or ends in an
// ellipsis: no glyph is cut at the column's edge and the name keeps off the price beside it.
TEST_F(HomePagePanesTest, AStockNameWiderThanItsColumnFitsTheColumn) {
  for (const char16_t* text : {u"浦发银行", u"ST中宝科技", u"*ST中宝科技股份"}) {
    SCOPED_TRACE(ToUtf8(CXStringT(text)));
    tag_STOCK_MARKET_STRUCT market;
    market.StockName = text;
    tag_REALTIME_STRUCT quote = Quote(u"600000SH", At(10, 0), 10, 10.1f);
    quote.m_pMarket = &market;
    CHomePageBKJCResposibleStockListRow row;
    row.m_nRank = 1;
    row.m_pRealTime = &quote;
    row.m_nStockID = quote.m_StockID;
    CRecordingDC dc(800, 20);
    row.OnDrawRow(&dc, nullptr, 0, CRect(0, 0, 800, 20), false, false);
    EXPECT_EQ(TextCollisions(dc.Records()), std::vector<std::string>{});
    const auto names = [&] {
      std::vector<CXStringT> shown;
      for (const CDrawRecord& record : dc.Find("DrawText")) {
        if (record.text == text) shown.push_back(record.shown);
      }
      return shown;
    }();
    ASSERT_EQ(names.size(), 1u);
    // Up to seven wide letters fit narrowed; a longer name is cut short with an ellipsis.
    if (CXStringT(text).size() <= 6) {
      EXPECT_EQ(names[0], CXStringT(text));
    } else {
      EXPECT_EQ(names[0].substr(names[0].size() - 3), CXStringT(u"..."));
    }
  }
}

TEST_F(HomePagePanesTest, TheWatchListShowsItsButtonsWhenEmptyFollowsItsFoldersAndDeletesAfterAsking) {
  CHomePageCustomStockListWnd pane;
  Show(pane, CRect(0, 0, 800, 300), 7);
  CHomePageCustomStockList& list = pane.m_list;
  EXPECT_EQ(list.GetDataContainer()->GetRowCount(), 0);
  ASSERT_NE(list.m_addButton.m_hWnd, 0u);
  EXPECT_TRUE(list.m_addButton.IsWindowVisible());
  EXPECT_TRUE(list.m_importButton.IsWindowVisible());
  EXPECT_EQ(list.m_addButton.m_strCaption, CXStringT(u"添加自选"));
  // Their icons, our pictures 444 and 445, at 16 x 16.
  for (const CDFCFStyleIconTextButton* button : {&list.m_addButton, &list.m_importButton}) {
    ASSERT_NE(button->m_hIcon, nullptr);
    EXPECT_EQ(GetIconSize(button->m_hIcon).cx, 16);
  }
  vt::test::RenderToPng(pane, "home_page_watch_list_empty");

  // Nothing selected: the delete command says so.
  auto* manager = dynamic_cast<CHomePageCustomManagerButton*>(pane.m_strip.FindButton(902));
  ASSERT_NE(manager, nullptr);
  manager->RunCommand(904);
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"请选择一个自选股!"});
  boxes->Clear();
  manager->RunCommand(905);
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"错误：尚未挑选任何自选股票！"});

  Merge({Quote(u"600000SH", At(10, 0), 10, 10.1f), Quote(u"000001SZ", At(10, 0), 10, 10.6f)});
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddDirectory(u"银行"));
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddDirectory(u"科技"));
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"银行", Id(u"600000SH"), true));
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"银行", Id(u"000001SZ"), true));
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"科技", Id(u"300750SZ"), true));
  CRelayhub::UpdateCustomChoiceLibChanged();
  vt::test::PumpPending();
  list.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  // Largest change first, the buttons gone.
  ASSERT_EQ(list.GetDataContainer()->GetRowCount(), 3);
  const auto rowStock = [&](int row) {
    return static_cast<CHomePageBKJCResposibleStockListRow*>(list.GetRowAt(row))->m_nStockID;
  };
  EXPECT_EQ(rowStock(0), Id(u"000001SZ"));
  EXPECT_EQ(rowStock(1), Id(u"600000SH"));
  EXPECT_FALSE(list.m_addButton.IsWindowVisible());

  // The folder menu shows one folder on the folder button.
  auto* triangle = dynamic_cast<CHomePageCustomTriangleButton*>(pane.m_strip.FindButton(901));
  ASSERT_NE(triangle, nullptr);
  EXPECT_EQ(triangle->m_folders, (std::vector<CXStringT>{u"<所有自选*>", u"科技", u"银行"}));
  triangle->OnMenuItemSelected(10001, u"科技");
  EXPECT_EQ(pane.m_strip.FindButton(900)->m_strCaption, CXStringT(u"科技"));
  ASSERT_EQ(list.GetDataContainer()->GetRowCount(), 1);

  // Deleting the folder's last stock, after a Yes, falls back to all folders.
  list.SetSelectedRow(0);
  boxes->Clear();
  boxes->QueueAnswer(IDYES);
  manager->RunCommand(904);
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"将<宁德时代>从自选股里移除？"});
  vt::test::PumpPending();
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistStockID(Id(u"300750SZ")));
  EXPECT_EQ(list.m_strFolder, CXStringT(u"<所有自选*>"));
  EXPECT_EQ(pane.m_strip.FindButton(900)->m_strCaption, CXStringT(u"<所有自选*>"));
  EXPECT_EQ(list.GetDataContainer()->GetRowCount(), 2);
  vt::test::RenderToPng(pane, "home_page_watch_list");
}

// The watch list's rows paint the quotes the driver's threads keep writing (merged quotes,
// order books): each row copies its quote out under the store's lock, so under
// ThreadSanitizer no read of a record is reported, and the rows show the last quotes.
TEST_F(HomePagePanesTest, WatchListRowsPaintWhileTheDriverWritesTheirQuotes) {
  const std::vector<const char16_t*> codes = {u"600000SH", u"000001SZ", u"600036SH"};
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddDirectory(u"自选"));
  for (const char16_t* code : codes) ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"自选", Id(code), true));
  CHomePageCustomStockListWnd pane;
  Show(pane, CRect(0, 0, 800, 300), 7);
  CHomePageCustomStockList& list = pane.m_list;
  list.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  ASSERT_EQ(list.GetDataContainer()->GetRowCount(), 3);

  std::atomic<bool> done{false};
  std::atomic<int> written{0};
  std::thread driver([&] {
    for (int n = 1; !done.load() || written.load() < 50; ++n) {
      std::vector<tag_REALTIME_STRUCT> batch;
      for (size_t i = 0; i < codes.size(); ++i) {
        batch.push_back(Quote(codes[i], CAdvDateTime(At(10, 0).GetTime() + n), 10, 10.0f + 0.01f * static_cast<float>(n % 50 + i)));
      }
      Merge(batch);
      tag_REALTIME_STRUCT book;
      book.m_fBuyPrice[0] = 9.9f;
      book.m_fWaiPan = static_cast<float>(n);
      CRealtimeMemoryDb::UpdateOrderBook(Id(codes[n % codes.size()]), book);
      written.fetch_add(1);
    }
  });
  CClientDC dc(&list);
  for (int round = 0; round < 40; ++round) {
    list.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
    const std::shared_ptr<CSpecialListDataContainerBase> rows = list.GetDataContainer();
    for (int row = 0; row < rows->GetRowCount(); ++row) {
      rows->GetRow(row)->OnDrawRow(&dc, rows.get(), row, CRect(0, 20 * row, 800, 20 * row + 20), false, false);
    }
    list.Invalidate(FALSE);
    list.UpdateWindow();
  }
  done = true;
  driver.join();
  EXPECT_GE(written.load(), 50);
  list.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  vt::test::PumpPending();
  ASSERT_EQ(list.GetDataContainer()->GetRowCount(), 3);
  vt::test::RenderToPng(pane, "home_page_watch_list_live");
}

TEST_F(HomePagePanesTest, TheWatchListExportsAndImportsItsFoldersAsPlainTextInTheSystemCodePage) {
  CHomePageCustomStockListWnd pane;
  Show(pane, CRect(0, 0, 800, 300), 7);
  auto* manager = dynamic_cast<CHomePageCustomManagerButton*>(pane.m_strip.FindButton(902));
  ASSERT_NE(manager, nullptr);
  CCustomChoiceMemoryDb::DeleteDirectory(u"银行");  // an earlier test of the process may have made it
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddDirectory(u"银行"));
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"银行", Id(u"600000SH"), true));
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"银行", Id(u"000001SZ"), true));
  const std::string path = vt::test::HomeDir() + "/自选.txt";
  manager->ExportFile(FromUtf8(path));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  CXStringA expected;
  expected.AssignWide(CCustomChoiceMemoryDb::Export().c_str());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(expected.data(), expected.size()));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_NE(bytes[0], 0xFF);  // no byte-order mark
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 1), "[");

  // Read back into an empty store: the list shows the folder's stocks again.
  CCustomChoiceMemoryDb::ClearAllCustomStock();
  pane.m_list.Refresh();
  EXPECT_EQ(pane.m_list.GetDataContainer()->GetRowCount(), 0);
  manager->ImportFile(FromUtf8(path));
  EXPECT_EQ(pane.m_list.GetDataContainer()->GetRowCount(), 2);

  // A malformed text is reported and the list stays as it was.
  const std::string bad = vt::test::HomeDir() + "/bad.txt";
  const char garbage[] = "no folder here";
  ASSERT_TRUE(ReplaceFileAtomically(bad, garbage, sizeof(garbage) - 1));
  CCustomChoiceMemoryDb::ClearAllCustomStock();
  boxes->Clear();
  manager->ImportFile(FromUtf8(bad));
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"脚本格式错误，导入被终止"});
  EXPECT_EQ(pane.m_list.GetDataContainer()->GetRowCount(), 2);
}

TEST_F(HomePagePanesTest, NewsTabsFollowTheGroupsWithTheNewestTitlesFirst) {
  CNEWSMemoryDb::Initialize(
      u"[news_setup]\r\nnumber_of_newsgroup=2\r\ngroupid_1=1\r\ngroupname_1=财经要闻\r\ngroup_1_ask_count=1\r\n"
      u"group_cid_1_1=1\r\ngroup_tid_1_1=1\r\ngroupid_2=2\r\ngroupname_2=公司公告\r\ngroup_2_ask_count=1\r\n"
      u"group_cid_2_1=2\r\ngroup_tid_2_1=1\r\n");
  const auto add = [](int group, uint32_t key, const char16_t* title) {
    std::vector<tag_DUV_NEWS_STRUCT> items(1);
    items[0].m_Key.m_dwKey0 = static_cast<uint32_t>(group);
    items[0].m_Key.m_dwKey1 = key;
    items[0].m_Title = title;
    CNEWSMemoryDb::Add_NEWS_Title(group, items);
  };
  add(1, 1, u"第一条");
  CHomePageNEWSWnd news;
  ASSERT_EQ(news.m_panes.size(), 2u);
  EXPECT_EQ(news.m_panes[0].caption, CXStringT(u"财经要闻"));
  Show(news, CRect(0, 0, 500, 300), 8);
  CHomePageNEWSList& first = *news.m_lists[0];
  ASSERT_NE(first.m_hWnd, 0u);
  EXPECT_EQ(first.GetDataContainer()->GetRowCount(), 1);

  add(1, 2, u"第二条");
  CRelayhub::UpdateNewsTitle(1);
  vt::test::PumpPending();
  ASSERT_EQ(first.GetDataContainer()->GetRowCount(), 2);
  const auto title = [&](int row) { return static_cast<CHomePageNEWSListRow*>(first.GetRowAt(row))->m_pNews->m_Title; };
  EXPECT_EQ(title(0), CXStringT(u"第二条"));
  EXPECT_EQ(title(1), CXStringT(u"第一条"));
  // The second tab is its own group's.
  news.m_paneManager.ShowPane(2, TRUE);
  vt::test::PumpPending();
  EXPECT_EQ(news.m_lists[1]->m_nGroupIndex, 1);
  EXPECT_EQ(news.m_lists[1]->GetDataContainer()->GetRowCount(), 0);

  // A title without its text shows the loading line until type 64 brings the text.
  news.m_paneManager.ShowPane(1, TRUE);
  vt::test::PumpPending();
  DoubleClickRow(first, 1);
  CHomePageNEWSContentDialog& content = news.m_contentDialog;
  ASSERT_NE(content.m_hWnd, 0u);
  EXPECT_TRUE(content.IsWindowVisible());
  CXStringT caption;
  content.GetWindowText(caption);
  EXPECT_EQ(caption, CXStringT(u"第一条"));
  EXPECT_EQ(content.GetShownText(), CXStringT(CHomePageNEWSContentDialog::kLoading));
  tag_DUV_NEWS_SEARCH_KEY_STRUCT key;
  key.m_dwKey0 = 1;
  key.m_dwKey1 = 1;
  ASSERT_TRUE(CNEWSMemoryDb::Update_NEWS_Title_Content(key, u"全文在此。"));
  content.SendMessage(StockMessage(SMT_UpdateNewsContent), 0, 0);
  EXPECT_EQ(content.GetShownText(), CXStringT(u"全文在此。"));
  // The same window takes the next title.
  const HWND window = content.m_hWnd;
  DoubleClickRow(first, 0);
  EXPECT_EQ(content.m_hWnd, window);
  content.GetWindowText(caption);
  EXPECT_EQ(caption, CXStringT(u"第二条"));
  EXPECT_EQ(content.GetShownText(), CXStringT(CHomePageNEWSContentDialog::kLoading));
}

TEST_F(HomePagePanesTest, ARankingShorterThanTenLeavesNoStaleStockInTheSlotsBeyondIt) {
  CPagePMSpecialList board(ZHPM_SH_ZHANGFU);
  Show(board, CRect(0, 0, 300, 250), 4);
  auto* container = dynamic_cast<CPagePMContainer*>(board.GetDataContainer().get());
  ASSERT_NE(container, nullptr);
  // A slot filled while the ranking was longer.
  container->SetRow(5, CPagePMRow(Id(u"600519SH"), u"贵州茅台", 1700, 1690, 0.6f, 0));
  Merge({Quote(u"600000SH", At(10, 0), 10, 10.5f), Quote(u"600036SH", At(10, 0), 10, 9.5f)});
  board.Refresh();
  const auto slot = [&](int row) { return static_cast<CPagePMRow*>(board.GetRowAt(row)); };
  EXPECT_EQ(slot(0)->m_nStockID, Id(u"600000SH"));
  EXPECT_EQ(slot(1)->m_nStockID, Id(u"600036SH"));
  for (int row = 2; row < CPagePMContainer::kRows; ++row) {
    EXPECT_EQ(slot(row)->m_nStockID, -1) << row;
    EXPECT_TRUE(slot(row)->m_strName.empty()) << row;
  }
  DoubleClickRow(board, 5);
  EXPECT_TRUE(mainWnd.selected.empty());
}

TEST_F(HomePagePanesTest, TheIndexChartOfAnIndexTheMarketLacksStaysEmpty) {
  CDataCacheEngine::SelectStock(Id(u"600000SH"), true, false);
  CHomePageFstWnd chart;
  chart.m_nStockID = Id(u"399999SZ");
  ASSERT_FALSE(CMarketMemoryDb::ExistStockId(chart.m_nStockID));
  Show(chart, CRect(0, 0, 400, 250), 1);
  ASSERT_NE(chart.m_pGrapher, nullptr);
  EXPECT_EQ(chart.m_pGrapher->cache, nullptr);
  vt::test::RenderToPng(chart, "home_page_index_chart_missing");
}

TEST_F(HomePagePanesTest, TheWatchListSelectionFollowsItsStockAndAnImportTellsTheOtherViews) {
  CHomePageCustomStockListWnd pane;
  CHomePageCustomStockListWnd other;
  Show(pane, CRect(0, 0, 800, 250), 7);
  Show(other, CRect(0, 260, 800, 500), 8);
  Merge({Quote(u"600000SH", At(10, 0), 10, 10.6f), Quote(u"000001SZ", At(10, 0), 10, 10.1f)});
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddDirectory(u"银行"));
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"银行", Id(u"600000SH"), true));
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"银行", Id(u"000001SZ"), true));
  CHomePageCustomStockList& list = pane.m_list;
  list.Refresh();
  const auto rowStock = [&](int row) {
    return static_cast<CHomePageBKJCResposibleStockListRow*>(list.GetRowAt(row))->m_nStockID;
  };
  ASSERT_EQ(rowStock(0), Id(u"600000SH"));
  list.SetSelectedRow(0);

  // The order turns; the selection stays on 浦发银行, and deleting removes that stock.
  Merge({Quote(u"600000SH", At(10, 1), 10, 9.8f), Quote(u"000001SZ", At(10, 1), 10, 10.4f)});
  list.SendMessage(StockMessage(SMT_UpdateRealTime), 0, 0);
  ASSERT_EQ(rowStock(0), Id(u"000001SZ"));
  EXPECT_EQ(list.m_nSelectedRow, 1);
  boxes->QueueAnswer(IDYES);
  auto* manager = dynamic_cast<CHomePageCustomManagerButton*>(pane.m_strip.FindButton(902));
  ASSERT_NE(manager, nullptr);
  manager->RunCommand(904);
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistStockID(Id(u"600000SH")));
  EXPECT_TRUE(CCustomChoiceMemoryDb::ExistStockID(Id(u"000001SZ")));
  vt::test::PumpPending();
  // A stock no longer listed leaves nothing selected.
  EXPECT_EQ(list.m_nSelectedRow, -1);

  // An import reaches the other watch-list views too.
  const std::string path = vt::test::HomeDir() + "/import.txt";
  CXStringA text;
  text.AssignWide(u"[科技]\r\n300750SZ,002415SZ\r\n");
  ASSERT_TRUE(ReplaceFileAtomically(path, text.data(), text.size()));
  manager->ImportFile(FromUtf8(path));
  vt::test::PumpPending();
  ASSERT_GE(list.GetDataContainer()->GetRowCount(), 2);
  EXPECT_EQ(other.m_list.GetDataContainer()->GetRowCount(), list.GetDataContainer()->GetRowCount());

  // A text stopped by a bad line after its first folder: the error is told, and this list
  // and the others show what the store took.
  CCustomChoiceMemoryDb::ClearAllCustomStock();
  list.Refresh();
  other.m_list.Refresh();
  ASSERT_EQ(list.GetDataContainer()->GetRowCount(), 0);
  text.AssignWide(u"[银行]\r\n600000SH,000001SZ\r\n[坏]\r\n600036SX\r\n");
  ASSERT_TRUE(ReplaceFileAtomically(path, text.data(), text.size()));
  boxes->Clear();
  manager->ImportFile(FromUtf8(path));
  vt::test::PumpPending();
  EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{u"脚本格式错误，导入被终止"});
  EXPECT_TRUE(CCustomChoiceMemoryDb::ExistStockID(Id(u"000001SZ")));
  EXPECT_EQ(list.GetDataContainer()->GetRowCount(), 2);
  EXPECT_EQ(other.m_list.GetDataContainer()->GetRowCount(), 2);
}

namespace {

class CCountingNewsDialog : public CHomePageNEWSContentDialog {
 public:
  int asks = 0;

 protected:
  void AskContent(const tag_DUV_NEWS_STRUCT&) override { ++asks; }
};

}  // namespace

TEST_F(HomePagePanesTest, ANewsTextIsAskedForOncePerOpeningAndAtMostThreeTimes) {
  CNEWSMemoryDb::Initialize(
      u"[news_setup]\r\nnumber_of_newsgroup=1\r\ngroupid_1=1\r\ngroupname_1=财经要闻\r\ngroup_1_ask_count=0\r\n");
  std::vector<tag_DUV_NEWS_STRUCT> items(1);
  items[0].m_Key.m_dwKey0 = 1;
  items[0].m_Key.m_dwKey1 = 7;
  items[0].m_Title = u"无正文";
  ASSERT_TRUE(CNEWSMemoryDb::Add_NEWS_Title(1, items));
  const tag_DUV_NEWS_STRUCT* record = nullptr;
  {
    auto lock = CNEWSMemoryDb::ReadLock();
    record = &CNEWSMemoryDb::GetNEWSContainer()[0].m_NewsMap.at(items[0].m_Key);
  }
  // The store takes no empty text as an answer, so the driver broadcasts nothing for it.
  EXPECT_FALSE(CNEWSMemoryDb::Update_NEWS_Title_Content(items[0].m_Key, u""));

  CCountingNewsDialog dialog;
  dialog.ShowNews(&host, record);
  ASSERT_NE(dialog.m_hWnd, 0u);
  EXPECT_EQ(dialog.asks, 1);
  // Type 64 for other texts asks again while this one is missing, three times at most.
  for (int i = 0; i < 5; ++i) dialog.SendMessage(StockMessage(SMT_UpdateNewsContent), 0, 0);
  EXPECT_EQ(dialog.asks, CHomePageNEWSContentDialog::kMaxAsks);
  EXPECT_EQ(dialog.GetShownText(), CXStringT(CHomePageNEWSContentDialog::kLoading));
  // Opening the title again asks once more.
  dialog.ShowNews(&host, record);
  EXPECT_EQ(dialog.asks, CHomePageNEWSContentDialog::kMaxAsks + 1);
}

}  // namespace homepanes_test
