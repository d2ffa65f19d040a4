// The shortcut panel's pages: watch-list rows sorted by change, main-force rows with their
// times within a minute, rows that keep their values while the stores are refilled from
// another thread, the indicator tree, the template list's double-click, the main-force
// list's suspension while the panel slides or is closed, and the main-force window of pages.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/frame/MainMenu.h"
#include "app/shell/base/ShortcutPanelPages.h"
#include "app/shell/base/WndTypeCatalogue.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "platform/qt/gdi/DrawRecord.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/mainforce/ZljkMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace shortcutpanelpagestest {

using shelltest::App;
using shelltest::CRecorderWnd;

// Adds a stock and returns the id found in its record once the store has taken it. The index is
// static and keeps growing across calls, so two stocks of one market do not share a market id even
// when different tests add them.
int AddStock(char m0, char m1, const char16_t* code, const char16_t* name) {
  static int16_t index = 0;
  tag_STOCK_MARKET_STRUCT record;
  record.MarketID.Market[0] = m0;
  record.MarketID.Market[1] = m1;
  record.MarketID.Index = ++index;
  record.StockCode = code;
  record.StockName = name;
  CMarketMemoryDb::AddRecord(record, true);
  return record.StockID;
}

// Stores one quote for the stock. The change is set on its own and not worked out from the prices:
// Quote(a, 1.5F) leaves both the last close and the new price at 10.0, so an order by change
// cannot come from the price.
void Quote(int stockId, float change, float price = 10.0F) {
  tag_REALTIME_STRUCT quote;
  quote.m_StockID = stockId;
  quote.m_Time = CAdvDateTime(2026, 12, 14, 10, 0, 0);
  quote.m_fLastClose = 10.0F;
  quote.m_fNewPrice = price;
  quote.m_fZhangDieFu = change;
  CRealtimeMemoryDb::AddSingleRecord(quote);
}

// Builds a main-force event on a fixed day from its key and time of day. The first text is left as
// constructed; the double-click test fills it with a stock code, which is what the row looks its
// stock up by.
tag_DUV_ZLJK_STRUCT Event(int64_t key, int hour, int minute, int second, const char16_t* name, uint8_t kind = 0) {
  tag_DUV_ZLJK_STRUCT event;
  event.m_EventKey = key;
  event.m_Time = CAdvDateTime(2026, 12, 14, hour, minute, second);
  event.m_Data[8] = kind;
  event.m_Text[1] = name;
  event.m_Text[2] = u"大单买入";
  event.m_Text[3] = u"500手";
  return event;
}

// Watch-list folders, added before the store re-indexes so that a stock may lie in two.
void Watch(const std::vector<std::pair<CXStringT, std::vector<int>>>& folders) {
  for (const auto& [name, ids] : folders) {
    CCustomChoiceMemoryDb::AddDirectory(name);
    for (int id : ids) CCustomChoiceMemoryDb::AddStock(name, id, false);
  }
  CCustomChoiceMemoryDb::ReIndexAll();
}

// Lists the row names from top to bottom. The cast is unchecked, so pass only containers whose
// rows are CPanelCustomStockListRow objects.
std::vector<CXStringT> Names(CSpecialListDataContainerBase& rows) {
  std::vector<CXStringT> names;
  for (int i = 0; i < rows.GetRowCount(); ++i) {
    names.push_back(static_cast<CPanelCustomStockListRow*>(rows.GetRow(i))->m_strName);
  }
  return names;
}

// Gives each test a visible host window to parent its pages. TearDown destroys the host, forgets
// the main window and then pumps, so messages still pending are handled before the next test
// starts.
class ShortcutPanelPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 600), nullptr, 0));
  }
  void TearDown() override {
    host.DestroyWindow();
    App().m_pMainWnd = nullptr;
    vt::test::PumpPending();
  }
  CWnd host;
};

TEST_F(ShortcutPanelPagesTest, WatchRowsSortByChangeAndAStockInTwoFoldersGetsTwoRows) {
  const int a = AddStock('S', 'H', u"600000", u"浦发银行");
  const int b = AddStock('S', 'H', u"600004", u"白云机场");
  const int c = AddStock('S', 'Z', u"000001", u"平安银行");
  Quote(a, 1.5F);
  Quote(b, -2.0F);
  Quote(c, 4.0F);
  // A stock the stock list does not hold has no name and gets no row.
  Watch({{u"一", {a, b, 999999}}, {u"二", {c, b}}});

  auto rows = CPanelCustomStockListCtrl::BuildRows();
  // Five folder entries give four rows: the unknown id is dropped and the stock in both folders
  // stays twice. The changes then run 4.0, 1.5, -2.0, -2.0, largest first.
  EXPECT_EQ(Names(*rows), (std::vector<CXStringT>{u"平安银行", u"浦发银行", u"白云机场", u"白云机场"}));
  std::vector<int> numbers;
  for (int i = 0; i < rows->GetRowCount(); ++i) {
    numbers.push_back(static_cast<CPanelCustomStockListRow*>(rows->GetRow(i))->m_nRow);
  }
  // Row numbers follow the sorted order and run on across the folders instead of restarting in
  // each.
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));

  // The page follows the real-time broadcast: a new quote re-sorts the rows.
  CPanelCustomStockListCtrl page;
  ASSERT_TRUE(CStockWndBase::CreateChildShown(&page, &host, 3));
  page.MoveWindow(0, 0, 300, 300);
  Quote(b, 6.0F);
  // The broadcast message is sent by hand and handled before SendMessage returns, so the list can
  // be read at once. With 6.0 the twice-listed stock now precedes 4.0 and 1.5, in both of its
  // rows.
  page.SendMessage(StockMessage(SMT_UpdateRealTime));
  EXPECT_EQ(Names(*page.m_wndList.GetDataContainer()),
            (std::vector<CXStringT>{u"白云机场", u"白云机场", u"平安银行", u"浦发银行"}));

  // A narrow panel draws only the columns that fit wholly: 20 + 80 + 60 + 70 = 230 pixels.
  page.MoveWindow(0, 0, 250, 300);
  CRecordingDC dc(250, 300);
  // Drawing into a recording DC leaves a list of operations with their texts, so the test can look
  // for column titles without reading pixels.
  page.m_wndList.OnDraw(&dc);
  vt::test::RenderToPng(page.m_wndList, "shortcut_panel_watch_narrow");
  bool headerHasChange = false, headerHasPrevClose = false;
  for (const CDrawRecord& r : dc.Records()) {
    if (r.text == u"涨幅%") headerHasChange = true;
    if (r.text == u"昨收") headerHasPrevClose = true;
  }
  EXPECT_TRUE(headerHasChange);
  EXPECT_FALSE(headerHasPrevClose);
}

TEST_F(ShortcutPanelPagesTest, MainForceRowsShowTheSecondsOnlyWithinAMinuteAndTheNewestSixty) {
  // Same minute: full, then ":40"; a new minute: full again with a dotted line above it.
  const tag_DUV_ZLJK_STRUCT first = Event(1, 10, 31, 5, u"甲");
  const tag_DUV_ZLJK_STRUCT second = Event(2, 10, 31, 40, u"乙");
  const tag_DUV_ZLJK_STRUCT third = Event(3, 10, 32, 2, u"丙");
  // The arguments are the event, the one before it (null when there is none) and whether the row
  // is the first visible one.
  EXPECT_TRUE(CZljkListRow::ShowsFullTime(first, nullptr, false));
  EXPECT_FALSE(CZljkListRow::ShowsFullTime(second, &first, false));
  EXPECT_TRUE(CZljkListRow::ShowsFullTime(second, &first, true));  // the first visible row
  EXPECT_TRUE(CZljkListRow::ShowsFullTime(third, &second, false));
  // The clock minute decides, not the time elapsed: 10:31:40 to 10:32:02 is only 22 seconds but
  // starts a new minute, while 10:31:05 to 10:31:40 is 35 seconds and does not.
  EXPECT_TRUE(CZljkListRow::StartsNewMinute(third, &second));
  EXPECT_FALSE(CZljkListRow::StartsNewMinute(second, &first));
  EXPECT_EQ(CZljkListRow::KindColor(0), 0x00B400u);
  EXPECT_EQ(CZljkListRow::KindColor(2), 0x808080u);
  EXPECT_EQ(CZljkListRow::KindColor(10), 0x00FFFFu);
  EXPECT_EQ(CZljkListRow::KindColor(8), 0x3232FFu);
  EXPECT_EQ(CZljkListRow::KindColor(11), 0xC0C0C0u);

  CZljkMemoryDb::AddZljkRecords({first, second, third});
  CPanelZljkListCtrl page;
  ASSERT_TRUE(CStockWndBase::CreateChildShown(&page, &host, 6));
  page.MoveWindow(0, 0, 260, 400);
  // Scrolls to the first event, so the drawing starts with the row that must show its full time.
  page.m_wndList.m_nTopRow = 0;
  CRecordingDC dc(260, 400);
  page.m_wndList.OnDraw(&dc);
  vt::test::RenderToPng(page.m_wndList, "shortcut_panel_main_force_minutes");
  std::vector<CXStringT> times;
  int dotted = 0;
  for (const CDrawRecord& r : dc.Records()) {
    // Picks out times by their shape: ":40" starts with a colon, and "10:31:05" has eight
    // characters with a colon at index 2. Other texts such as the name or the amount fail both
    // tests. The check for an empty text has to come before the first character is read.
    if (r.op == "TextOut" && !r.text.empty() && (r.text[0] == u':' || (r.text.size() == 8 && r.text[2] == u':'))) {
      times.push_back(r.text);
    }
    if (r.op == "DrawLine") ++dotted;
  }
  EXPECT_EQ(times, (std::vector<CXStringT>{u"10:31:05", u":40", u"10:32:02"}));
  EXPECT_GE(dotted, 1);

  // With 61 events stored only the newest 60 show, oldest first.
  std::vector<tag_DUV_ZLJK_STRUCT> more;
  // Keys 100 to 157 at 11:00 to 11:57, all later than the three events already stored; 3 + 58
  // makes 61.
  for (int i = 0; i < 58; ++i) more.push_back(Event(100 + i, 11, i % 60, 0, u"丁"));
  CZljkMemoryDb::AddZljkRecords(more);
  ASSERT_EQ(CZljkMemoryDb::Size(), 61);
  page.SendMessage(StockMessage(SMT_UpdateZljk));
  auto* rows = dynamic_cast<CZljkListContainer*>(page.m_wndList.GetDataContainer().get());
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->GetRowCount(), 60);
  // One event too many is stored, so the oldest, key 1, falls out: the rows start at key 2 and end
  // at key 157.
  EXPECT_EQ(rows->GetZljkRow(0)->m_record.m_EventKey, 2);
  EXPECT_EQ(rows->GetZljkRow(59)->m_record.m_EventKey, 157);
}

TEST_F(ShortcutPanelPagesTest, RowsKeepTheirValuesWhileAnotherThreadRefillsTheStores) {
  const int a = AddStock('S', 'H', u"600000", u"浦发银行");
  Quote(a, 1.0F, 10.1F);
  Watch({{u"一", {a}}});
  CZljkMemoryDb::AddZljkRecords({Event(1, 10, 0, 0, u"浦发银行")});
  // Both sets of rows are built before the other thread starts, so they must go on showing what
  // the stores held at this moment.
  auto watch = CPanelCustomStockListCtrl::BuildRows();
  auto mainForce = CPanelZljkListCtrl::BuildRows();
  ASSERT_EQ(watch->GetRowCount(), 1);
  ASSERT_EQ(mainForce->GetRowCount(), 1);

  // The driver's thread merges quotes into the same record and adds events, while the UI
  // thread reads its rows.
  std::atomic<bool> stop{false};
  std::thread driver([&] {
    // The count bounds the thread even if the flag were never set; the flag ends it early once the
    // reading loop is done.
    for (int i = 0; !stop.load() && i < 20000; ++i) {
      tag_REALTIME_STRUCT quote;
      quote.m_StockID = a;
      quote.m_Time = CAdvDateTime(2026, 12, 14, 10, 0, 1 + i % 50);
      quote.m_fLastClose = 10.0F;
      // No step writes the row's own pair of values: a price of 10.10 comes with a change of 10,
      // and a change of 1.0 with a price of 10.01. A row that read the live record would therefore
      // stop matching.
      quote.m_fNewPrice = 10.0F + static_cast<float>(i % 97) / 100;
      quote.m_fZhangDieFu = static_cast<float>(i % 97);
      CRealtimeMemoryDb::AddSingleRecord(quote);
      // Every tenth step adds an event with key 10, 20, 30 and so on, which never reuses key 1 of
      // the row being watched.
      if (i % 10 == 0) CZljkMemoryDb::AddZljkRecords({Event(10 + i, 10, 1, i % 60, u"浦发银行")});
    }
  });
  auto* row = static_cast<CPanelCustomStockListRow*>(watch->GetRow(0));
  auto* event = static_cast<CZljkListRow*>(mainForce->GetRow(0));
  bool steady = true;
  for (int i = 0; i < 2000; ++i) {
    // Once false the flag stays false, so a single wrong read in the 2000 passes is enough to fail
    // the test.
    steady = steady && row->m_fNewPrice == 10.1F && row->m_fZhangDieFu == 1.0F && row->m_strName == u"浦发银行" &&
             event->m_record.m_EventKey == 1 && event->m_record.m_Text[1] == u"浦发银行";
  }
  stop = true;
  // Waits for the writer to finish before the rebuild and the direct look into the store below;
  // otherwise the two could see different quotes.
  driver.join();
  EXPECT_TRUE(steady);
  // A rebuild takes what the store holds now.
  auto fresh = CPanelCustomStockListCtrl::BuildRows();
  const tag_REALTIME_STRUCT* now = CRealtimeMemoryDb::GetRealTime(a);
  EXPECT_EQ(static_cast<CPanelCustomStockListRow*>(fresh->GetRow(0))->m_fNewPrice, now->m_fNewPrice);
}

TEST_F(ShortcutPanelPagesTest, TheIndicatorTreeLeavesOutEmptyTopFoldersAndNamesFormulasWithTheirMarks) {
  // The tree under test: the root holds a trend folder and an empty folder, and the trend folder
  // holds an empty subfolder and two formulas.
  const int root = CFormulaLibraryMemoryDb::AddDirectory(0, u"技术指标", FORMULA_TYPE_INDICATOR, true);
  const int trend = CFormulaLibraryMemoryDb::AddDirectory(root, u"趋势指标", FORMULA_TYPE_INDICATOR, true);
  CFormulaLibraryMemoryDb::AddDirectory(root, u"空目录", FORMULA_TYPE_INDICATOR, true);
  CFormulaLibraryMemoryDb::AddDirectory(trend, u"空子目录", FORMULA_TYPE_INDICATOR, true);
  tag_STOCK_FORMULALIBRARY_STRUCT macd;
  macd._IsDirectory = false;
  macd._Name = u"MACD";
  macd._Description = u"平滑异同平均";
  macd._IsUserful = true;
  macd._IsEncrypted = true;
  macd._FormulaType = FORMULA_TYPE_INDICATOR;
  const int macdId = CFormulaLibraryMemoryDb::AddFormulaScript(trend, macd);
  // The copy brings all of the first formula's fields along, so the id is reset before it is
  // added. Apart from the name, only the explain output count of 1 sets it apart, and the tree
  // must leave this formula out.
  tag_STOCK_FORMULALIBRARY_STRUCT explain = macd;
  explain._Id = -1;
  explain._Name = u"解盘";
  explain._Machine.ExplainOutputCount = 1;
  CFormulaLibraryMemoryDb::AddFormulaScript(trend, explain);
  ASSERT_GT(macdId, 0);

  CRecorderWnd main;
  ASSERT_TRUE(main.Make());
  main.recorded = {WM_COMMAND};
  App().m_pMainWnd = &main;
  CPanelFormulaTreePage page;
  ASSERT_TRUE(page.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), &host,
                            99));
  CPanelFormulaTreeCtrl& tree = page.GetCtrl();
  HTREEITEM top = tree.GetRootItem();
  ASSERT_NE(top, nullptr);
  // The root folder itself is not shown; its children form the top level. The empty folder there
  // is missing, hence no sibling, while the equally empty subfolder one level down is kept and
  // comes before the formula.
  EXPECT_EQ(tree.GetItemText(top), u"趋势指标");
  EXPECT_EQ(tree.GetNextSiblingItem(top), nullptr);
  HTREEITEM sub = tree.GetChildItem(top);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(tree.GetItemText(sub), u"空子目录");
  HTREEITEM formula = tree.GetNextSiblingItem(sub);
  ASSERT_NE(formula, nullptr);
  // The caption is the name, the description in angle brackets, then one mark for each of the two
  // flags set above.
  EXPECT_EQ(tree.GetItemText(formula), u"MACD<平滑异同平均>    (常用)(加密)");
  EXPECT_EQ(tree.GetNextSiblingItem(formula), nullptr);

  // A folder does nothing; a formula goes to the main window as its command.
  EXPECT_FALSE(tree.RunItem(top));
  EXPECT_FALSE(tree.RunItem(nullptr));
  EXPECT_TRUE(tree.RunItem(formula));
  // Exactly one command is logged, which also shows that the two refused calls above sent nothing.
  EXPECT_EQ(main.Of(WM_COMMAND), (std::vector<WPARAM>{FormulaCommandOf(macdId)}));
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

TEST_F(ShortcutPanelPagesTest, TheTemplateListShowsTheStoredTemplatesAndSendsTheirCommands) {
  CStockTemplateMemoryDb::NewTemplate(u"风控看盘方案");
  CRecorderWnd main;
  ASSERT_TRUE(main.Make());
  main.recorded = {WM_COMMAND};
  App().m_pMainWnd = &main;
  CPanelUITemplatePage page;
  ASSERT_TRUE(page.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), &host,
                            99));
  CUITemplateListCtrl& list = page.GetCtrl();
  ASSERT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(list.GetItemText(0, 0), u"风控解盘");
  // The item data is the command id of the template; the same number must arrive as the command's
  // wParam below.
  EXPECT_EQ(list.GetItemData(0), 32202u);
  // Without a selection a double-click does nothing.
  list.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(100, 300));
  EXPECT_TRUE(main.Of(WM_COMMAND).empty());
  // Sets the selected and focused state as well as the selection mark, as a click on the item
  // would leave them.
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(0);
  list.RunSelectedItem();
  EXPECT_EQ(main.Of(WM_COMMAND), (std::vector<WPARAM>{32202}));
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

TEST_F(ShortcutPanelPagesTest, TheLinkListShowsTheProfilesLinksAndSendsTheirMenuCommandsToTheFrame) {
  CRecorderWnd main;
  ASSERT_TRUE(main.Make());
  main.recorded = {WM_COMMAND};
  App().m_pMainWnd = &main;
  CPanelOutsideLinkPage page;
  ASSERT_TRUE(page.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), &host,
                            99));
  COutsizeLinkListCtrl& list = page.GetCtrl();
  std::vector<DWORD_PTR> ids;
  std::vector<DWORD_PTR> expected;
  for (int i = 0; i < list.GetItemCount(); ++i) ids.push_back(list.GetItemData(i));
  // The expected ids are read from the profile itself, without the separators, so the test holds
  // for whatever links it lists but still checks their order.
  for (const tag_LINK_INFO_STRUCT& link : CVersionControler::GetOutsideLinkInfo().m_LinkVector) {
    if (!link.m_bSeparator) expected.push_back(static_cast<DWORD_PTR>(link.m_nMenuID));
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(list.m_imageList.GetImageCount(), list.GetItemCount());
  // The frame opens the link (outside addresses over http and https only).
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(1);
  list.RunSelectedItem();
  EXPECT_EQ(main.Of(WM_COMMAND), (std::vector<WPARAM>{expected[1]}));
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

TEST_F(ShortcutPanelPagesTest, TheMainForceListSleepsWhileThePanelSlidesOrIsClosedButItsWindowNever) {
  CPanelZljkListCtrl page;
  ASSERT_TRUE(CStockWndBase::CreateChildShown(&page, &host, 6));
  // Counted after the page is made, so the page is included. The later checks are relative to this
  // number, and other listeners do not disturb them.
  const int followers = CRelayhub::GetNumberOfMsgWnd(SMT_UpdateZljk);
  page.SendMessage(StockMessage(SMT_UpdateShortcutPanelFlying), 1, 0);  // sliding
  EXPECT_TRUE(page.IsDrawingSuspended());
  page.SendMessage(StockMessage(SMT_UpdateShortcutPanelFlying), 0, 1);  // at rest, open
  EXPECT_FALSE(page.IsDrawingSuspended());
  page.SendMessage(StockMessage(SMT_UpdateShortcutPanelOpenOrClosed), 0);  // closed
  EXPECT_TRUE(page.IsDrawingSuspended());
  // Closing does more than stop the drawing: the page also leaves the main-force broadcast, and it
  // joins again when the panel opens.
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_UpdateZljk), followers - 1);
  CZljkMemoryDb::AddZljkRecords({Event(1, 9, 45, 0, u"甲")});
  page.SendMessage(StockMessage(SMT_UpdateShortcutPanelOpenOrClosed), 1);  // open again
  EXPECT_FALSE(page.IsDrawingSuspended());
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_UpdateZljk), followers);

  // The window of pages is made by its kind and ignores the panel.
  const int panelListeners = CRelayhub::GetNumberOfMsgWnd(SMT_UpdateShortcutPanelFlying);
  // Registers the window kinds first, since the window below is made by looking its kind up by
  // name.
  RegisterProgramWndTypes();
  CGraphWndBase* wnd = CreateWndByType(u"主力监控", &host, 1, 40);
  ASSERT_NE(wnd, nullptr);
  auto* zljk = dynamic_cast<CZljkWnd*>(wnd);
  ASSERT_NE(zljk, nullptr);
  EXPECT_EQ(zljk->GetDefaultSize(), CSize(260, -1));
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_UpdateShortcutPanelFlying), panelListeners);
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_UpdateZljk), followers + 1);
  // The event was stored before this window existed, so its row shows that the window fills itself
  // from the store when it is made and does not wait for a broadcast.
  EXPECT_EQ(zljk->m_wndList.GetDataContainer()->GetRowCount(), 1);
  wnd->DestroyWindow();
  // DestroyWindow ends only the window; the object belongs to the test and is deleted after it.
  delete wnd;
}

TEST_F(ShortcutPanelPagesTest, ADoubleClickedRowSelectsItsStockAndAMainForceRowSwitchesToTheIntradayPage) {
  const int a = AddStock('S', 'H', u"600036", u"招商银行");
  CRecorderWnd main;
  ASSERT_TRUE(main.Make());
  main.recorded = {kSelectStockMessage, StockMessage(SMT_SwitchToFstPage)};
  // The page switch goes through the hub, so the recorder must register to receive it. The stock
  // selection needs no registration, as it goes to the main window.
  CRelayhub::RegisterMsg(main.m_hWnd, SMT_SwitchToFstPage);

  // A watch row of a stock the stock list no longer holds does nothing at all.
  CPanelCustomStockListRow gone;
  gone.m_nStockID = 999999;
  App().m_pMainWnd = &main;
  gone.OnDoubleClick(nullptr);
  // Lets posted messages arrive first; an empty log would prove nothing while one was still
  // waiting.
  vt::test::PumpPending();
  EXPECT_TRUE(main.log.empty());

  CPanelCustomStockListRow row;
  row.m_nStockID = a;
  row.OnDoubleClick(nullptr);
  vt::test::PumpPending();
  EXPECT_EQ(main.Of(kSelectStockMessage), (std::vector<WPARAM>{static_cast<WPARAM>(a)}));
  EXPECT_TRUE(main.Of(StockMessage(SMT_SwitchToFstPage)).empty());
  ASSERT_FALSE(CRecallStockMemoryDb::LoadRecallStock().empty());
  // Running the row also puts its stock at the front of the recently used list.
  EXPECT_EQ(CRecallStockMemoryDb::LoadRecallStock().front()._StockId, a);

  // A main-force row finds its stock by the code in its first text.
  main.log.clear();
  tag_DUV_ZLJK_STRUCT event = Event(1, 10, 0, 0, u"招商银行");
  event.m_Text[0] = u"600036";
  CZljkListRow(event).OnDoubleClick(nullptr);
  vt::test::PumpPending();
  EXPECT_EQ(main.Of(kSelectStockMessage), (std::vector<WPARAM>{static_cast<WPARAM>(a)}));
  EXPECT_EQ(main.Of(StockMessage(SMT_SwitchToFstPage)).size(), 1u);

  // A bare code that is also a Shanghai index's (上证380) is the stock's.
  AddStock('S', 'H', u"000009", u"上证380");
  const int shenzhen = AddStock('S', 'Z', u"000009", u"中国宝安");
  main.log.clear();
  event.m_Text[0] = u"000009";
  CZljkListRow(event).OnDoubleClick(nullptr);
  vt::test::PumpPending();
  EXPECT_EQ(main.Of(kSelectStockMessage), (std::vector<WPARAM>{static_cast<WPARAM>(shenzhen)}));

  // The registration is held by window handle, so it is removed while the handle is still valid,
  // before the window is destroyed.
  CRelayhub::UnRegisterMsg(main.m_hWnd, SMT_SwitchToFstPage);
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

}  // namespace shortcutpanelpagestest
