// The main frame's commands as menu items, accelerators and toolbar buttons send them: the
// ranges and their order (classification before formulas, outside links), the pages they
// open, the dispatch-centre calls they make, the dialogs and web pages they open, and the
// commands that have no handler.
#include <cxxabi.h>

#include <QApplication>
#include <QString>
#include <QTimer>
#include <functional>
#include <typeinfo>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>

#include "app/formula_ui/FormulaManagerDialog.h"
#include "app/info/rankings/AttentionRankingDialog.h"
#include "app/info/rankings/DDXRankingDialog.h"
#include "app/info/rankings/DiagnosisRankingDialog.h"
#include "app/info/rankings/EarningsRankingDialog.h"
#include "app/info/rankings/PopularityRankingDialog.h"
#include "app/quotes/boards/StockZHPMWnd.h"
#include "app/quotes/panels/TradeDetailDialogs.h"
#include "app/shell/frame/MainFrame.h"
#include "app/shell/frame/MainMenu.h"
#include "app/shell/startup/StartupTables.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "app/shell/tests/PageTestKinds.h"
#include "app/shell/frame/SystemOutLink.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/detail/WindowInternals.h"
#include "store/classify/StockClassify.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "testsupport/TestSupport.h"

namespace framecommandstest {

using shelltest::App;
using shelltest::CRecorderWnd;
using shelltest::PageTemplates;

// The frame with what its commands open recorded instead of shown.
class CRecordingFrame : public CMainFrame {
 public:
  struct Page {
    CXStringT title;
    CXStringT address;
    bool operator==(const Page&) const = default;
    friend void PrintTo(const Page& page, std::ostream* out) {
      *out << QString::fromStdU16String(std::u16string(page.title.begin(), page.title.end())).toStdString() << " "
           << QString::fromStdU16String(std::u16string(page.address.begin(), page.address.end())).toStdString();
    }
  };
  struct Dialog {
    CXStringT title;
    CRect rect;
    std::vector<int> pickerState;  // origin, chosen id, restriction, during the run
  };
  std::vector<Page> webPages;
  std::vector<CXStringT> outsideAddresses;
  std::vector<Dialog> dialogs;
  std::function<void(CStockDialogBase&)> onModal;  // sees each dialog run through RunModalDialog

 protected:
  void OpenWebPage(const CXStringT& title, const CXStringT& address) override { webPages.push_back({title, address}); }
  bool OpenOutsideAddress(const CXStringT& address) override {
    outsideAddresses.push_back(address);
    return true;
  }
  int RunModalDialog(CStockDialogBase& dialog, const CXStringT& title, const RECT& rect) override {
    dialogs.push_back({title, CRect(rect), {FormulaManagerOrigin, FormulaRunChosenId, FormulaRunTargetKind}});
    if (onModal) onModal(dialog);
    return IDCANCEL;
  }
  CXStringT GetLastTradeDateText() override { return u"2026-12-11"; }
};

// `index` is the stock's place in its market (two stocks of one market need two).
int AddStock(char market0, char market1, const char16_t* code, const char16_t* name, int16_t index = 0) {
  tag_STOCK_MARKET_STRUCT record;
  record.MarketID.Market[0] = market0;
  record.MarketID.Market[1] = market1;
  record.MarketID.Index = index;
  record.StockCode = code;
  record.StockName = name;
  CMarketMemoryDb::AddRecord(record, true);
  return record.StockID;
}

tag_STOCKCLASSIFY_STRUCT Record(int id, int parent, const char16_t* name, bool directory = true, int value = 0) {
  tag_STOCKCLASSIFY_STRUCT record;
  record._Id = id;
  record._ParentId = parent;
  record._Name = name;
  record._IsDirectory = directory;
  record._StockId = value;
  return record;
}

class MainFrameCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.ShowWindow(SW_SHOW);
    App().m_pMainWnd = &frame;
  }
  void TearDown() override {
    for (StockMessageType type : listened) CRelayhub::UnRegisterMsg(listener.m_hWnd, type);
    if (frame.m_hWnd != 0) frame.DestroyWindow();
    App().m_pMainWnd = nullptr;
    vt::test::PumpPending();
  }

  void Command(UINT id) { frame.SendMessage(WM_COMMAND, id); }
  void Listen(std::initializer_list<StockMessageType> types) {
    if (listener.m_hWnd == 0) {
      ASSERT_TRUE(listener.Make());
    }
    for (StockMessageType type : types) {
      listener.recorded.push_back(StockMessage(type));
      CRelayhub::RegisterMsg(listener.m_hWnd, type);
      listened.push_back(type);
    }
  }
  // What the listener got since the last call, as (message type, wParam).
  std::vector<std::pair<int, WPARAM>> Heard() {
    vt::test::PumpPending();
    std::vector<std::pair<int, WPARAM>> heard;
    for (const auto& entry : listener.log) heard.emplace_back(entry.message - kStockMessageBase, entry.wParam);
    listener.log.clear();
    return heard;
  }
  CStockListView* ListView() {
    return dynamic_cast<CStockListView*>(App().FindView(RUNTIME_CLASS(CStockListView)));
  }

  PageTemplates templates;
  CRecordingFrame frame;
  CRecorderWnd listener;
  std::vector<StockMessageType> listened;
};

TEST_F(MainFrameCommandsTest, ClassificationItemsShowTheirBoardOrStockTypeInTheQuoteList) {
  const int bank = AddStock('S', 'H', u"600000", u"浦发银行");
  CStockClassifyCustom::AddRecordFromDb({Record(80, 0, u"银行"), Record(81, 80, u"", false, bank), Record(82, 0, u"空板块")});
  // System record 2500 is reached by 12500, an id inside the formula range as well.
  for (const auto& record : {Record(90, 0, u"上证A股"), Record(91, 90, u"", false, 2), Record(2500, 0, u"创业板"),
                             Record(2501, 2500, u"", false, 7)}) {
    CStockClassifySystem::AddRecordFromDb(record);
  }

  Command(20082);  // a board without stocks: the list opens, nothing in it changes
  EXPECT_EQ(frame.GetActiveViewKind(), 1);
  CStockListView* list = ListView();
  ASSERT_NE(list, nullptr);
  CAutoStockTabListCtrl& tabs = list->GetTabs();
  EXPECT_EQ(tabs.GetItemText(CStockListView::kBoardTab), CXStringT(u"工程建筑"));
  EXPECT_EQ(tabs.GetCurSel(), CStockListView::kWatchTab);

  Command(20080);
  EXPECT_EQ(tabs.GetCurSel(), CStockListView::kBoardTab);
  EXPECT_EQ(tabs.GetItemText(CStockListView::kBoardTab), CXStringT(u"银行"));
  EXPECT_EQ(list->GetTabList(CStockListView::kBoardTab)->FindRowIndex(bank), 0);
  Command(10090);
  EXPECT_EQ(tabs.GetCurSel(), CStockListView::kShanghaiTab);
  EXPECT_EQ(tabs.GetItemText(CStockListView::kShanghaiTab), CXStringT(u"上证A股"));
  Command(12500);
  EXPECT_EQ(tabs.GetItemText(CStockListView::kShanghaiTab), CXStringT(u"上证债券"));
  Command(10999);  // no such record
  EXPECT_EQ(tabs.GetItemText(CStockListView::kShanghaiTab), CXStringT(u"上证债券"));
}

TEST_F(MainFrameCommandsTest, FormulaItemsOpenTheirChartPageAndChangeTheMainChartOrTheSubChart) {
  CStockTemplateMemoryDb::NewTemplate(u"看盘");
  auto add = [](int id, bool minute, bool vice, bool directory) {
    tag_STOCK_FORMULALIBRARY_STRUCT record;
    record._Id = id;
    record._ParentId = 3025;
    record._Name = u"F";
    record._IsDirectory = directory;
    record._IsVice = vice;
    record._FormulaType = FORMULA_TYPE_INDICATOR;
    record._PeriodEnabled[KLINE_TYPE_FENSHI] = minute;
    CFormulaLibraryMemoryDb::AddRecord(record);
  };
  add(4000, true, true, false);
  add(4001, false, false, false);
  add(4002, true, true, true);
  add(12500, false, false, false);
  // A system classification whose item id is the formula's id as well, beside the
  // Shanghai market the special indicators are shown with.
  for (const auto& record : {Record(2500, 0, u"创业板"), Record(60, 0, u"上海证券"), Record(61, 60, u"上证A股")}) {
    CStockClassifySystem::AddRecordFromDb(record);
  }

  // A directory or an unknown id opens nothing, nor does an id outside the library.
  Command(FormulaCommandOf(4002));
  Command(FormulaCommandOf(4003));
  EXPECT_EQ(FormulaCommandOf(3023), 0u);
  EXPECT_EQ(FormulaCommandOf(13026), 0u);
  EXPECT_EQ(FormulaIdOfCommand(FormulaCommandOf(13025)), 13025);
  EXPECT_EQ(frame.GetActiveViewKind(), 0);

  // The charts' formula windows of both modes, as the dispatch centre knows them.
  CRecorderWnd charts;
  ASSERT_TRUE(charts.Make());
  charts.recorded = {WM_COMMAND};
  for (KLINE_MODE mode : {KLINE_MODE_FST, KLINE_MODE_KLINE}) {
    CRelayhub::RegisterMainFormulaFocusWnd(mode, charts.m_hWnd);
    CRelayhub::RegisterViceFormulaFocusWnd(mode, charts.m_hWnd);
    CRelayhub::SetViceFormulaFocus(mode, charts.m_hWnd);
  }

  Command(FormulaCommandOf(4000));
  ASSERT_EQ(frame.GetActiveViewKind(), 2);
  auto* page = CTemplateManagerFrame::GetLiveFrame();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetCurrentPageKind(), kPageKindIntraday);
  Command(FormulaCommandOf(4001));
  EXPECT_EQ(page->GetCurrentPageKind(), kPageKindKLine);

  // The special-indicator item of a formula past 9999 runs the formula, not the
  // classification of the same number.
  CMessageBoxRecorder boxes;  // the fixture's trees have no market directories
  HMENU menu = MakeMainMenu({12500});
  ASSERT_NE(menu, nullptr);
  HMENU indicators = ::GetSubMenu(menu, FindMenuItemByText(menu, u"特色指标"));
  ASSERT_NE(indicators, nullptr);
  const UINT item = ::GetMenuItemID(indicators, 0);
  ::DestroyMenu(menu);
  Command(item);
  EXPECT_EQ(frame.GetActiveViewKind(), 2);
  EXPECT_EQ(charts.Of(WM_COMMAND), (std::vector<WPARAM>{4000, 4001, 12500}));
  for (KLINE_MODE mode : {KLINE_MODE_FST, KLINE_MODE_KLINE}) {
    CRelayhub::UnRegisterMainFormulaFocusWnd(mode, charts.m_hWnd);
    CRelayhub::UnRegisterViceFormulaFocusWnd(mode, charts.m_hWnd);
  }
}

TEST_F(MainFrameCommandsTest, LinkItemsOpenTheirPagesWithTheirValuesFilledInPlainly) {
  Command(32005);
  ASSERT_EQ(frame.webPages.size(), 1u);
  EXPECT_EQ(frame.webPages[0], (CRecordingFrame::Page{GetSystemOutLinkTitle(32005), GetSystemOutLinkUrl(32005)}));
  EXPECT_FALSE(frame.webPages[0].address.empty());
  frame.webPages.clear();

  // The profile's link table with entries of every kind.
  auto& links = const_cast<tag_OUTSIDE_LINK_INFO_STRUCT&>(CVersionControler::GetOutsideLinkInfo()).m_LinkVector;
  struct Restore {
    decltype(links)& held;
    std::remove_reference_t<decltype(links)> saved = held;
    ~Restore() { held = saved; }
  } restore{links};
  auto link = [&](int id, const char16_t* address, bool stock, bool date, bool outside) {
    tag_LINK_INFO_STRUCT entry;
    entry.m_nMenuID = id;
    entry.m_strName = u"链接";
    entry.m_strAddress = address;
    entry.m_bWithStockCode = stock;
    entry.m_bWithTradeDate = date;
    entry.m_bOpenOutside = outside;
    links.push_back(entry);
  };
  link(23100, u"http://example.com/f10?code=%s&n=1", true, false, false);
  link(23101, u"https://example.com/day/%s", false, true, false);
  link(23102, u"https://example.com/out", false, false, true);
  link(23103, u"javascript:alert(1)", false, false, false);
  link(23104, u"file:///etc/passwd", false, false, true);
  link(23105, u"http://example.com/q", true, false, false);

  // Without a selected stock the address stays as it is.
  Command(23105);
  const int stock = AddStock('S', 'H', u"600000", u"浦发银行");
  CDataCacheEngine::SelectStock(stock, false, false);
  for (UINT id : {23100u, 23101u, 23102u, 23103u, 23104u, 23120u}) Command(id);
  EXPECT_EQ(frame.webPages, (std::vector<CRecordingFrame::Page>{{u"链接", u"http://example.com/q"},
                                                                 {u"链接", u"http://example.com/f10?code=600000&n=1"},
                                                                 {u"链接", u"https://example.com/day/2026-12-11"}}));
  // Opened outside as they stand; the opener itself refuses what is not http or https.
  EXPECT_EQ(frame.outsideAddresses, (std::vector<CXStringT>{u"https://example.com/out", u"file:///etc/passwd"}));
  EXPECT_FALSE(IsOpenableLinkAddress(u"file:///etc/passwd"));

  // The date of a link is the last trading day the quote library names; today without one.
  EXPECT_EQ(TradeDateText(CAdvDateTime(2026, 3, 2, 0, 0, 0)), u"2026-03-02");
  EXPECT_EQ(TradeDateText(CAdvDateTime(2026, 12, 31, 23, 59, 0)), u"2026-12-31");
  EXPECT_EQ(TradeDateText(CAdvDateTime()), CAdvDateTime::Now().FormatDate());

  // A value that could change the address is encoded.
  EXPECT_EQ(FillLinkAddress(u"http://example.com/?c=%s", u"1&x=%s"), u"http://example.com/?c=1%26x%3D%25s");
}

TEST_F(MainFrameCommandsTest, IndexPeriodAndCombinationItemsSelectAndSwitchThroughTheDispatchCentre) {
  CStockTemplateMemoryDb::NewTemplate(u"看盘");
  const int shenzhen = AddStock('S', 'Z', u"399001", u"深证成指");
  ASSERT_EQ(CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_399001SZ), shenzhen);
  Listen({SMT_SwitchToFstPage, SMT_SwitchToKLinePage, SMT_ShortCut});

  // 422 and 423 show the same index; 417 shows 上证180, and nothing while the market lacks it.
  for (UINT id : {422u, 423u}) {
    CDataCacheEngine::SelectStock(-1, false, false);
    Command(id);
    EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), shenzhen) << id;
  }
  EXPECT_EQ(Heard(), (std::vector<std::pair<int, WPARAM>>{{SMT_SwitchToFstPage, 0}, {SMT_SwitchToFstPage, 0}}));
  Command(417);
  EXPECT_TRUE(Heard().empty());
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), shenzhen);
  const int sh180 = AddStock('S', 'H', u"1B0007", u"上证180");
  Command(417);
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), sh180);
  EXPECT_EQ(Heard(), (std::vector<std::pair<int, WPARAM>>{{SMT_SwitchToFstPage, 0}}));

  // Periods: the K-line page, then the period's shortcut, which the K-line charts' period follows.
  Command(428);
  EXPECT_EQ(CDataCacheEngine::GetKType(KLINE_MODE_KLINE), KLINE_TYPE_PK);
  Command(439);
  EXPECT_EQ(CDataCacheEngine::GetKType(KLINE_MODE_KLINE), KLINE_TYPE_YEAR);
  EXPECT_EQ(frame.GetActiveViewKind(), 2);
  // (The shortcuts are sent, the page switches posted.)
  EXPECT_EQ(Heard(), (std::vector<std::pair<int, WPARAM>>{{SMT_ShortCut, 1076},
                                                           {SMT_ShortCut, 1087},
                                                           {SMT_SwitchToKLinePage, 0},
                                                           {SMT_SwitchToKLinePage, 0}}));
  // Window combinations; the ids between the listed ones do nothing.
  for (UINT id : {352u, 357u, 358u, 363u}) Command(id);
  EXPECT_EQ(Heard(), (std::vector<std::pair<int, WPARAM>>{{SMT_ShortCut, 1175}, {SMT_ShortCut, 1180},
                                                           {SMT_ShortCut, 1183}}));
}

TEST_F(MainFrameCommandsTest, PageItemsOpenTheQuoteListOnItsTabOrTheChartPages) {
  Listen({SMT_SwitchToFstPage, SMT_SwitchToKLinePage, SMT_SwitchToF10Page});
  Command(402);
  ASSERT_EQ(frame.GetActiveViewKind(), 1);
  EXPECT_EQ(ListView()->GetTabs().GetCurSel(), CStockListView::kResultTab);
  Command(409);
  EXPECT_EQ(ListView()->GetTabs().GetCurSel(), CStockListView::kWatchTab);
  Command(379);
  EXPECT_EQ(ListView()->GetTabs().GetCurSel(), CStockListView::kResultTab);

  for (UINT id : {406u, 407u, 408u}) {
    Command(410);
    EXPECT_EQ(frame.GetActiveViewKind(), 1);
    Command(id);
    EXPECT_EQ(frame.GetActiveViewKind(), 2);
  }
  EXPECT_EQ(Heard(), (std::vector<std::pair<int, WPARAM>>{
                         {SMT_SwitchToFstPage, 0}, {SMT_SwitchToKLinePage, 0}, {SMT_SwitchToF10Page, 0}}));

  // Page up and down page the current list, as the keys do: the first press lands on its
  // first row, the next ones page from there.
  const int bank = AddStock('S', 'H', u"600000", u"浦发银行");
  const int merchants = AddStock('S', 'H', u"600036", u"招商银行", 1);
  Command(410);
  ListView()->ShowStockTypeInTab(CStockListView::kShanghaiTab, u"上证A股", 2);
  CStockListCtrl* list = ListView()->GetCurrentList();
  ASSERT_EQ(list->GetRows()->GetCount(), 2);
  Command(339);
  EXPECT_EQ(ListView()->GetFirstStockID(), bank);
  Command(339);
  EXPECT_EQ(ListView()->GetFirstStockID(), merchants);
  Command(336);
  EXPECT_EQ(ListView()->GetFirstStockID(), bank);
}

TEST_F(MainFrameCommandsTest, TheTwoSystemTemplatesOpenTheKLinePageOnTheirTemplateAndOthersDoNothing) {
  CStockTemplateMemoryDb::NewTemplate(u"看盘");
  // A store whose ids have passed 999, so the two templates are reached only through the
  // wide command space.
  tag_STOCK_TEMPLATE_STRUCT high;
  high._Id = 1200;
  high._IsTemplate = true;
  high._Name = u"旧模板";
  CStockTemplateMemoryDb::AddRecord(high);
  // Stored under the names the shortcut panel's template list shows for 32201 and 32202;
  // the toolbar's caption and the classification root's name open nothing.
  CStockTemplateMemoryDb::NewTemplate(u"系统模板");
  CStockTemplateMemoryDb::NewTemplate(u"风控解盘");
  const int system = CStockTemplateMemoryDb::NewTemplate(SystemTemplateArray()[0].templateName);
  const int risk = CStockTemplateMemoryDb::NewTemplate(SystemTemplateArray()[1].templateName);
  ASSERT_EQ(SystemTemplateArray()[1].commandId, 32202);
  ASSERT_GT(system, 1000);
  Listen({SMT_SwitchToKLinePage});

  Command(32201);
  ASSERT_EQ(frame.GetActiveViewKind(), 2);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), system);
  EXPECT_TRUE(Heard().empty());
  Command(32202);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), risk);
  EXPECT_EQ(Heard(), (std::vector<std::pair<int, WPARAM>>{{SMT_SwitchToKLinePage, 0}}));

  EXPECT_FALSE(frame.OnCmdMsg(32203, CN_COMMAND, nullptr, true));
  Command(32203);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), risk);
}

TEST_F(MainFrameCommandsTest, DialogAndSystemItemsRunWhatTheyNameAndTheTableTakesOnlyItsIds) {
  CMessageBoxRecorder boxes;
  // The formula manager runs in management mode and leaves the picker there.
  FormulaManagerOrigin = 1;
  FormulaRunChosenId = 77;
  FormulaRunTargetKind = 0;
  Command(394);
  ASSERT_EQ(frame.dialogs.size(), 1u);
  EXPECT_EQ(frame.dialogs[0].title, u"公式管理器");
  EXPECT_EQ(frame.dialogs[0].rect, CRect(0, 0, 480, 580));
  EXPECT_EQ(frame.dialogs[0].pickerState, (std::vector<int>{0, -1, 2}));
  EXPECT_EQ((std::vector<int>{FormulaManagerOrigin, FormulaRunChosenId, FormulaRunTargetKind}),
            (std::vector<int>{0, -1, 2}));
  Command(397);
  ASSERT_EQ(frame.dialogs.size(), 2u);
  EXPECT_EQ(frame.dialogs[1].title, u"初始化公式库");
  EXPECT_EQ(frame.dialogs[1].rect, CRect(100, 100, 1124, 900));

  Command(404);  // no driver that downloads
  EXPECT_EQ(boxes.Texts(),
            (std::vector<std::u16string>{u"您选择的接口不支持历史数据下载，请选择岚屿专用服务器!"}));
  boxes.QueueAnswer(IDNO);
  Command(405);
  EXPECT_EQ(boxes.Texts().back(), u"退出软件？");
  EXPECT_TRUE(::IsWindow(frame.m_hWnd));

  Command(370);
  EXPECT_TRUE(frame.GetShortcutPanel().IsShown());
  EXPECT_TRUE(frame.GetShortcutPanel().IsPinned());
  EXPECT_TRUE(frame.GetShortcutPanel().IsMainForcePageSelected());

  // Which ids the frame's table takes: the dialogs this program does not have are not in it.
  std::map<UINT, bool> handled;
  for (UINT id : {394u, 350u, 401u, 402u, 397u, 340u, 399u, 381u, 400u, 357u, 403u, 23126u, 23127u, 13024u, 32100u,
                  32101u}) {
    handled[id] = frame.OnCmdMsg(id, CN_COMMAND, nullptr, true) != FALSE;
  }
  EXPECT_EQ(handled, (std::map<UINT, bool>{{394, true}, {350, true}, {401, true}, {402, true}, {397, true},
                                           {340, true}, {399, true}, {381, false}, {400, false}, {357, true}, {403, true},
                                           {23126, true}, {23127, true}, {13024, true}, {32100, true},
                                           {32101, false}}));
}

// The class of a window object, as its kind reads (a dialog the frame runs through
// CSpecialControlWndBase<T> reads as that, T in it).
std::string KindOf(CWnd& wnd) {
  int status = 0;
  char* text = abi::__cxa_demangle(typeid(wnd).name(), nullptr, nullptr, &status);
  std::string kind = status == 0 && text != nullptr ? text : typeid(wnd).name();
  std::free(text);
  return kind;
}

// The program's shown top-level dialogs: the layer's and the program's own.
std::vector<CWnd*> ShownDialogs() {
  std::vector<CWnd*> shown;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    CWnd* wnd = qtlayer::WndOfWidget(widget);
    const bool dialog = dynamic_cast<CDialog*>(wnd) != nullptr || dynamic_cast<CStockDialogBase*>(wnd) != nullptr;
    if (dialog && widget->isVisible()) shown.push_back(wnd);
  }
  return shown;
}

// Each dialog command of the frame opens its own kind of dialog, the download centre of
// 系统 → 历史数据下载 among them: a modal one is ended with 取消 as soon as it shows (while
// the command runs), a modeless one is seen and closed once the command has returned.
TEST_F(MainFrameCommandsTest, EachDialogCommandOpensItsKindOfDialog) {
  CMessageBoxRecorder boxes;
  shelltest::ConfigureMarket();  // the ex-rights search reads the market's last trading day
  const struct {
    UINT id;
    const char* kind;
  } cases[] = {
      {394, "CFormulaManagerDialog"}, {397, "CInitializeFormulaLibDialog"}, {383, "CTDX_Download_Dialog"},
      {401, "CPolicyManagerDialog"},  {350, "CHxtjDialog"},                 {403, "CDialog_KWL_ChangePwd"},
      {347, "CStock_BKFX_Dialog"},    {372, "CStock_QXSearch_Dialog"},      {1267, "CStock_DDXpm_Dialog"},
      {448, "CStock_THS_NXZG_PM_Dialog"}, {447, "CStock_UPCHINA_SDFX_Dialog"}, {1263, "CStock_YjdqReport_Dialog"},
      {442, "CStock_ZHPM_Dialog"},    {374, "CStock_RQPM_Dialog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<std::string> opened;
    frame.onModal = [&](CStockDialogBase& dialog) { opened.push_back(KindOf(dialog)); };
    // A modal dialog runs its own loop inside the command: it is looked for from there.
    const auto before = ShownDialogs();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (frame.IsWindowEnabled()) return;
      for (CWnd* dialog : ShownDialogs()) {
        if (std::find(before.begin(), before.end(), dialog) != before.end()) continue;
        opened.push_back(KindOf(*dialog));
        if (auto* ended = dynamic_cast<CDialog*>(dialog)) ended->EndDialog(IDCANCEL);
      }
    });
    watch.start(10);
    Command(c.id);
    watch.stop();
    for (CWnd* dialog : ShownDialogs()) {
      if (std::find(before.begin(), before.end(), dialog) != before.end()) continue;
      opened.push_back(KindOf(*dialog));
      dialog->ShowWindow(SW_HIDE);
    }
    ASSERT_EQ(opened.size(), 1u) << ::testing::PrintToString(opened);
    EXPECT_NE(opened[0].find(c.kind), std::string::npos) << opened[0];
    EXPECT_TRUE(frame.IsWindowEnabled());
  }
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{}) << "no command answered with a message";
}

TEST_F(MainFrameCommandsTest, MenuItemsWhoseCommandsNothingHandlesShowDisabled) {
  Command(410);  // a page: the menu bar shows the pages' menu
  CXTPMenuBar* bar = frame.GetCommandBars()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  const auto popup = [bar](const CXStringT& caption) -> HMENU {
    for (int i = 0; i < bar->GetControlCount(); ++i) {
      if (bar->GetControl(i)->GetCaption() == caption) return bar->GetControl(i)->GetPopupMenu();
    }
    return nullptr;
  };
  // As the menu bar opens them: tracked with the frame as owner.
  const auto states = [this](HMENU menu) {
    CMenuChooserRecorder chooser;
    ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, 0, 0, 0, frame.m_hWnd, nullptr);
    std::map<UINT, bool> enabled;
    for (const auto& item : chooser.Tracks().at(0).items) {
      if (item.id != 0 && item.id != static_cast<UINT>(-1)) enabled[item.id] = (item.state & MF_GRAYED) == 0;
    }
    return enabled;
  };
  HMENU formulas = popup(u"公式(&G)");
  ASSERT_NE(formulas, nullptr);
  EXPECT_EQ(states(formulas), (std::map<UINT, bool>{{394, true}, {350, true}, {401, true}, {402, true}}));
  {
    const CPopupMenuLookScope look(CXTPPaintManager::Instance()->GetPopupMenuLook());
    std::unique_ptr<QWidget> shown(CreateMenuWidget(formulas, 0, [](UINT) {}));
    EXPECT_FALSE(vt::test::RenderToPng(*shown, "main_menu_formulas_disabled_items").empty());
  }
  HMENU functions = popup(u"功能(&N)");
  ASSERT_NE(functions, nullptr);
  const std::map<UINT, bool> shown = states(functions);
  for (UINT id : {410u, 406u, 409u, 370u, 379u, 448u, 442u, 347u, 372u, 440u, 441u}) EXPECT_TRUE(shown.at(id)) << id;
  // A command that gets a handler is enabled the next time the menu opens.
  frame.MapCommand(350, [] {});
  EXPECT_TRUE(states(formulas).at(350));
}

TEST_F(MainFrameCommandsTest, ReimportingTheClassificationsSavesOnlyTheTreeThatWasRebuilt) {
  // The system tree's two init texts (UTF-16LE with its mark); the custom tree's are missing.
  auto write = [](const char* name, const std::u16string& text) {
    std::ofstream out(vt::test::HomeDir() + "/" + name, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (char16_t unit : text) {
      const char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
      out.write(bytes, 2);
    }
  };
  write("InitSysTypeDirectory_Unicode.txt", u"<root>[沪深市场]\r\n<沪深市场>[上证A股]\r\n");
  write("InitSysTypeFile_Unicode.txt", u"[上证A股]\r\n");
  const std::filesystem::path data = vt::test::HomeDir() + "/Data";
  std::filesystem::create_directories(data);
  std::filesystem::remove(data / "CustomClassfy.Dat");
  CStockClassifyCustom::AddRecordFromDb({Record(80, 0, u"银行")});

  CMessageBoxRecorder boxes;
  Command(399);
  for (const char* name : {"InitSysTypeDirectory_Unicode.txt", "InitSysTypeFile_Unicode.txt"}) {
    std::filesystem::remove(vt::test::HomeDir() + "/" + name);
  }
  EXPECT_TRUE(boxes.Texts().empty()) << QString::fromStdU16String(boxes.Texts().front()).toStdString();
  EXPECT_GE(CStockClassifySystem::GetDirectoryIdByName(u"上证A股"), 0);
  EXPECT_TRUE(std::filesystem::exists(data / "SystemClassfy.Dat"));
  // The custom tree is as it was, and its file is not rewritten.
  EXPECT_EQ(CStockClassifyCustom::GetDirectoryIdByName(u"银行"), 80);
  EXPECT_FALSE(std::filesystem::exists(data / "CustomClassfy.Dat"));
}

TEST_F(MainFrameCommandsTest, FunctionKeysAndAltDigitsReachTheirCommands) {
  std::vector<UINT> got;
  for (UINT id : {418u, 423u, 410u, 409u, 402u, 408u, 442u, 440u, 441u, 352u, 358u, 363u}) {
    frame.MapCommand(id, [&got, id] { got.push_back(id); });
  }
  // A system key carries Alt in its context code (bit 29); F10 comes as a system key without.
  constexpr LPARAM kAltHeld = static_cast<LPARAM>(1) << 29;
  auto key = [this](UINT message, WPARAM vk, LPARAM lParam = 0) {
    MSG msg{};
    msg.hwnd = frame.m_hWnd;
    msg.message = message;
    msg.wParam = vk;
    msg.lParam = lParam;
    return frame.PreTranslateMessage(&msg);
  };
  for (int f : {3, 4, 12, 6, 7, 10, 9, 1, 2}) EXPECT_TRUE(key(WM_KEYDOWN, VK_F1 + f - 1)) << f;
  for (char digit : {'1', '6', '9'}) EXPECT_TRUE(key(WM_SYSKEYDOWN, static_cast<WPARAM>(digit), kAltHeld)) << digit;
  EXPECT_TRUE(key(WM_SYSKEYDOWN, VK_F1 + 9));
  EXPECT_FALSE(key(WM_KEYDOWN, VK_F1 + 4));  // F5 is no accelerator of the frame
  EXPECT_EQ(got, (std::vector<UINT>{418, 423, 410, 409, 402, 408, 442, 440, 441, 352, 358, 363, 408}));
}

// The toolbar's "DDX排名", "业绩排名", "综合排名" and "人气排名" and the menu's "博士排名" and "机构关注"
// open their ranking dialogs, each closing the others; a second command shows the same window.
TEST_F(MainFrameCommandsTest, TheRankingCommandsOpenTheirDialogsAndCloseTheOthers) {
  struct Case {
    UINT id;
    CStockDialogBase* dialog;
    const char16_t* caption;
    CSize size;
  };
  const Case cases[] = {
      {1267, &frame.GetDDXRankingDialog(), u"DDX排名", CSize(1300, 700)},
      {448, &frame.GetDiagnosisRankingDialog(), u"  股博士分析排名", CSize(1024, 700)},
      {447, &frame.GetAttentionRankingDialog(), u"  机构关注", CSize(1200, 700)},
      {442, &frame.GetComprehensiveRankingDialog(), u"  沪深A股综合排名", CSize(800, 700)},
      {374, &frame.GetPopularityRankingDialog(), u"  沪深个股人气排名", CSize(1024, 700)},
      {1263, &frame.GetEarningsRankingDialog(), u"股市业绩排名", CSize(1300, 700)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(frame.OnCmdMsg(c.id, CN_COMMAND, nullptr, true)) << c.id;
    Command(c.id);
    ASSERT_TRUE(::IsWindow(c.dialog->m_hWnd)) << c.id;
    EXPECT_TRUE(c.dialog->IsWindowVisible()) << c.id;
    CXStringT caption;
    c.dialog->GetWindowText(caption);
    EXPECT_EQ(caption, c.caption);
    CRect window;
    // The comprehensive and popularity rankings grow to their size from the desktop's centre.
    vt::test::PumpUntil([&] {
      c.dialog->GetWindowRect(&window);
      return window.Width() >= c.size.cx - 8 && window.Height() >= c.size.cy - 8;
    });
    c.dialog->GetWindowRect(&window);
    EXPECT_NEAR(window.Width(), c.size.cx, 8) << c.id;
    EXPECT_NEAR(window.Height(), c.size.cy, 8) << c.id;
    vt::test::PumpPending();
    for (const Case& other : cases) {
      if (&other != &c) {
        EXPECT_FALSE(::IsWindow(other.dialog->m_hWnd)) << c.id << " left " << other.id << " open";
      }
    }
  }
  const HWND earnings = frame.GetEarningsRankingDialog().m_hWnd;
  frame.GetEarningsRankingDialog().ShowWindow(SW_HIDE);
  Command(1263);
  EXPECT_EQ(frame.GetEarningsRankingDialog().m_hWnd, earnings);
  EXPECT_TRUE(frame.GetEarningsRankingDialog().IsWindowVisible());
}

// The wizard's 80 and the toolbar's ranking menu (shortcut 1236) show the page that holds
// the nine rankings; F9 (1115) and the menu's 442 keep the six-row dialog, which 1236 also
// opens when the template shown has no such page.
TEST_F(MainFrameCommandsTest, TheRankingShortcutShowsTheTemplatesRankingPageAndF9TheDialog) {
  const int templateId = CStockTemplateMemoryDb::NewTemplate(u"看盘");
  const int rankingPage = CStockTemplateMemoryDb::NewPage(templateId, u" 综合排名 ");
  CStockTemplateMemoryDb::SetLayoutString(rankingPage, true, shelltest::MakeLayout({{1, u"沪深A股综合排名"}}));
  ASSERT_EQ(CTemplateManagerFrame::FindPageWithWndKind(templateId, u"沪深A股综合排名"), rankingPage);
  CStock_ZHPM_Dialog& dialog = frame.GetComprehensiveRankingDialog();

  frame.SendMessage(StockMessage(SMT_ShortCut), 1236);
  EXPECT_EQ(frame.GetActiveViewKind(), 2);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), templateId);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), rankingPage);
  EXPECT_FALSE(::IsWindow(dialog.m_hWnd));

  frame.SendMessage(StockMessage(SMT_ShortCut), 1115);
  ASSERT_TRUE(::IsWindow(dialog.m_hWnd));
  dialog.SendMessage(WM_CLOSE);
  vt::test::PumpPending();
  ASSERT_FALSE(::IsWindow(dialog.m_hWnd) && dialog.IsWindowVisible());

  // Without the page, the dialog; the page shown stays.
  CStockTemplateMemoryDb::DeletePage(rankingPage);
  CStockSystemSettingMemoryDb::SetCurPageID(CStockTemplateMemoryDb::GetFstPageID(templateId));
  frame.SendMessage(StockMessage(SMT_ShortCut), 1236);
  EXPECT_TRUE(::IsWindow(dialog.m_hWnd) && dialog.IsWindowVisible());
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), CStockTemplateMemoryDb::GetFstPageID(templateId));
}

// F1 and F2 show the selected stock's tick and volume-by-price lists titled with it; the
// caption button only hides a dialog, and the next command retitles the same window.
TEST_F(MainFrameCommandsTest, TheTradeDetailCommandsShowTheSelectedStocksListsUnderItsName) {
  CDataCacheEngine::SelectedStockID = -1;
  {
    CMessageBoxRecorder boxes;
    Command(440);  // no selected stock: the user is told why nothing opens
    Command(441);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"请先选择一只股票，再查看它的分时成交明细。",
                                                          u"请先选择一只股票，再查看它的分价成交明细。"}));
  }
  EXPECT_FALSE(::IsWindow(frame.GetTickDetailDialog().m_hWnd));
  EXPECT_FALSE(::IsWindow(frame.GetPriceDetailDialog().m_hWnd));

  CDataCacheEngine::SelectedStockID = AddStock('S', 'H', u"600000", u"浦发银行");
  Command(440);
  CStock_Fscjmx_Dialog& ticks = frame.GetTickDetailDialog();
  ASSERT_TRUE(::IsWindow(ticks.m_hWnd));
  EXPECT_TRUE(ticks.IsWindowVisible());
  CXStringT caption;
  ticks.GetWindowText(caption);
  EXPECT_EQ(caption, CXStringT(u"浦发银行(600000SH)  分时成交明细"));
  CRect window;
  ticks.GetWindowRect(&window);
  EXPECT_NEAR(window.Width(), 900, 8);
  EXPECT_NEAR(window.Height(), 700, 8);
  CRect client;
  ticks.GetClientRect(&client);
  CRect hosted;
  ticks.m_wndList.GetClientRect(&hosted);
  EXPECT_TRUE(ticks.m_wndList.IsWindowVisible());
  EXPECT_EQ(hosted.Size(), client.Size());
  EXPECT_FALSE(vt::test::RenderToPng(ticks, "trade_detail_ticks").empty());

  const HWND tickWindow = ticks.m_hWnd;
  ticks.SendMessage(WM_CLOSE);
  EXPECT_TRUE(::IsWindow(tickWindow));
  EXPECT_FALSE(ticks.IsWindowVisible());
  CDataCacheEngine::SelectedStockID = AddStock('S', 'Z', u"000001", u"平安银行");
  Command(440);
  EXPECT_EQ(ticks.m_hWnd, tickWindow);
  EXPECT_TRUE(ticks.IsWindowVisible());
  ticks.GetWindowText(caption);
  EXPECT_EQ(caption, CXStringT(u"平安银行(000001SZ)  分时成交明细"));

  Command(441);  // the price list; the tick dialog is closed (hidden) by it
  CStock_Fjcjmx_Dialog& prices = frame.GetPriceDetailDialog();
  ASSERT_TRUE(::IsWindow(prices.m_hWnd));
  prices.GetWindowText(caption);
  EXPECT_EQ(caption, CXStringT(u"平安银行(000001SZ)  分价成交明细"));
  EXPECT_TRUE(prices.m_wndList.IsWindowVisible());
  EXPECT_FALSE(ticks.IsWindowVisible());
  EXPECT_FALSE(vt::test::RenderToPng(prices, "trade_detail_prices").empty());
  CDataCacheEngine::SelectedStockID = -1;
}

// On the quote-list page the details are those of the row the user highlighted, which
// becomes the selected stock; the page stays.
TEST_F(MainFrameCommandsTest, OnTheQuoteListTheTradeDetailsAreThoseOfTheHighlightedRow) {
  CDataCacheEngine::SelectedStockID = AddStock('S', 'Z', u"000001", u"平安银行");
  const int bank = AddStock('S', 'H', u"600000", u"浦发银行");
  CStockClassifyCustom::AddRecordFromDb({Record(80, 0, u"银行"), Record(81, 80, u"", false, bank)});
  Command(20080);
  ASSERT_EQ(frame.GetActiveViewKind(), 1);
  CStockListCtrl* rows = ListView()->GetTabList(CStockListView::kBoardTab);
  ASSERT_NE(rows, nullptr);
  rows->FocusRow(rows->FindRowIndex(bank));

  CMessageBoxRecorder boxes;
  Command(441);
  CStock_Fjcjmx_Dialog& prices = frame.GetPriceDetailDialog();
  ASSERT_TRUE(::IsWindow(prices.m_hWnd));
  CXStringT caption;
  prices.GetWindowText(caption);
  EXPECT_EQ(caption, CXStringT(u"浦发银行(600000SH)  分价成交明细"));
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), bank);
  EXPECT_EQ(frame.GetActiveViewKind(), 1);
  EXPECT_TRUE(boxes.Texts().empty());
  CDataCacheEngine::SelectedStockID = -1;
}

}  // namespace framecommandstest
