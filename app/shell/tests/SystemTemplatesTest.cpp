// The system templates of a fresh install: both made on an empty store with their pages
// and chart layouts, saved, left alone on a store that holds a template; each chart page
// loads its layout and makes its chart windows for index and individual stocks alike (the
// risk template's indicator window starting with MACD, the classic K-line page's chart
// column over the extension panels, the index text panes beside an index's charts); the K-line page of a fresh start rendered with a
// stock's day bars and its money-flow page shown as the toolbar asks; the toolbar's
// main-force button and the research switch show their pages.
#include "app/shell/pages/SystemTemplates.h"

#include <QRegularExpression>
#include <filesystem>

#include "app/charts/FormulaGraphicWnd.h"
#include "app/charts/MainAndFormulaGraphicWnd.h"
#include "app/charts/MainGraphicWnd.h"
#include "app/charts/tests/MainChartTestSupport.h"
#include "app/info/extension/ExtendFrame.h"
#include "app/info/mainforce/GgybGraphicWnd.h"
#include "app/info/capitalflow/ZjlxGraphSmallWnd.h"
#include "app/info/capitalflow/ZjlxPieWnd.h"
#include "app/info/f10/F10Wnd.h"
#include "app/info/mainforce/ZlkpdGraphWnd.h"
#include "app/quotes/panels/RealTimeIndexTextWnd.h"
#include "app/quotes/panels/RealTimeTextWnd.h"
#include "app/shell/frame/MainFrame.h"
#include "app/shell/startup/StartupTables.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "app/shell/pages/ViewHistory.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "standins/quotewire/TDXSocket.h"
#include "store/f10/StockDbF10.h"
#include "store/frame/MemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockDbTemplate.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace systemtemplatestest {

using shelltest::App;
using shelltest::PageTemplates;

constexpr const char16_t* kClassic = u"系统经典看盘方案";
constexpr const char16_t* kRisk = u"风控看盘方案";

void ClearTemplates() {
  std::vector<tag_STOCK_TEMPLATE_STRUCT> all;
  CStockTemplateMemoryDb::GetAll(all);
  for (const auto& record : all) CStockTemplateMemoryDb::DeletePage(record._Id);
}

std::vector<tag_STOCK_TEMPLATE_STRUCT> AllRecords() {
  std::vector<tag_STOCK_TEMPLATE_STRUCT> all;
  CStockTemplateMemoryDb::GetAll(all);
  return all;
}

int TemplateId(const char16_t* name) {
  const tag_STOCK_TEMPLATE_STRUCT* record = CStockTemplateMemoryDb::GetTemplateByName(name);
  return record != nullptr ? record->_Id : -1;
}

class SystemTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    InitStartupTables();
    GetViewHistory().Clear();
    ClearTemplates();
    CMarketMemoryDb::Clear();
    engine_test::MakeKLineFolders();
  }
  void TearDown() override {
    vt::test::PumpPending();
    CMarketMemoryDb::Clear();
    ClearTemplates();
  }
  // The program's main frame, shown, as the application's main window.
  static void ShowFrame(CMainFrame& frame) {
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.MoveWindow(0, 0, 1200, 760);
    frame.ShowWindow(SW_SHOW);
    App().m_pMainWnd = &frame;
  }
};

TEST_F(SystemTemplatesTest, AFreshStoreGetsBothTemplatesWithChartLayoutsSavedAndASecondStartChangesNothing) {
  ASSERT_TRUE(CreateSystemTemplatesIfNone());
  std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
  ASSERT_EQ(CStockTemplateMemoryDb::GetTemplate(templates), 2u);
  EXPECT_EQ(templates[0]._Name, kClassic);  // first: the template the K-line page opens with
  EXPECT_EQ(templates[1]._Name, kRisk);

  const struct {
    const char16_t* name;
    std::vector<const char16_t*> intraday;
    std::vector<const char16_t*> kline;
  } expected[] = {{kClassic, {u"主窗口与动态公式窗框架"}, {u"主窗口与动态公式窗个股扩展资料框架"}},
                  {kRisk,
                   {u"主图分析窗(带解盘公式选择栏)", u"指标分析窗口(带解盘指标选择栏)"},
                   {u"主图分析窗(带解盘公式选择栏)", u"指标分析窗口(带解盘指标选择栏)"}}};
  for (const auto& t : expected) {
    const int id = TemplateId(t.name);
    std::vector<tag_STOCK_TEMPLATE_STRUCT> pages;
    ASSERT_EQ(CStockTemplateMemoryDb::GetPage(id, pages), 9u);
    for (const bool kline : {false, true}) {
      const int pageId = kline ? CStockTemplateMemoryDb::GetKLinePageID(id) : CStockTemplateMemoryDb::GetFstPageID(id);
      const CXStringT index = CStockTemplateMemoryDb::GetLayoutString(pageId, true);
      const CXStringT stock = CStockTemplateMemoryDb::GetLayoutString(pageId, false);
      for (const CXStringT& layout : {index, stock}) {
        EXPECT_NE(layout.find(u"STOCK_LAYOUT_SAVE_START"), CXStringT::npos);
        for (const char16_t* kind : kline ? t.kline : t.intraday) {
          EXPECT_NE(layout.find(CXStringT(u"\"") + kind), CXStringT::npos) << kline;
        }
      }
      // The column at the right: the stock's panels for a stock, the index panes for an index.
      const auto holds = [](const CXStringT& layout, const char16_t* kind) {
        return layout.find(CXStringT(u"\"") + kind + u"&#10;") != CXStringT::npos;
      };
      for (const char16_t* kind : {u"实时动态行情", u"盘口成交列表窗", u"分价列表窗", u"财务数据窗", u"权息数据窗",
                                   u"归属板块", u"技术解盘"}) {
        EXPECT_TRUE(holds(stock, kind)) << ToUtf8(kind);
        EXPECT_FALSE(holds(index, kind)) << ToUtf8(kind);
      }
      for (const char16_t* kind : {u"(指数)实时动态行情", u"(指数)实时动态行情2"}) {
        EXPECT_TRUE(holds(index, kind)) << ToUtf8(kind);
        EXPECT_FALSE(holds(stock, kind)) << ToUtf8(kind);
      }
    }
    // The basic-data page: the company information and its web pages.
    const int basic = CStockTemplateMemoryDb::GetF10PageID(id);
    const CXStringT layout = CStockTemplateMemoryDb::GetLayoutString(basic, true);
    EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(basic, false), layout);
    for (const char16_t* kind : {u"个股基本信息", u"个股基本信息(网页版)", u"主营收入(网页版)", u"收益一览(网页版)",
                                 u"股东分析(网页版)"}) {
      EXPECT_NE(layout.find(CXStringT(u"\"") + kind + u"&#10;"), CXStringT::npos) << ToUtf8(kind);
    }
    // The data pages follow it, where the page switches count them from it.
    const char16_t* dataPages[] = {u"资金流向", u"主力控盘", u"个股研报", u"板块监测", u"综合排名", u"自选列表"};
    const char16_t* dataKinds[] = {u"资金流向", u"主力控盘", u"个股研报", u"板块实时监测", u"沪深A股综合排名", u"自选股列表"};
    for (int k = 0; k < 6; ++k) {
      const int pageId = basic + 1 + k;
      const tag_STOCK_TEMPLATE_STRUCT* page = CStockTemplateMemoryDb::GetPageFromID(pageId);
      ASSERT_NE(page, nullptr) << k;
      EXPECT_EQ(page->_ParentTemplateId, id);
      EXPECT_EQ(page->_Name, CXStringT(u" ") + dataPages[k] + u" ");
      const CXStringT pageLayout = CStockTemplateMemoryDb::GetLayoutString(pageId, false);
      EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(pageId, true), pageLayout);
      EXPECT_NE(pageLayout.find(CXStringT(u"\"") + dataKinds[k]), CXStringT::npos) << k;
    }
    // Today's money flow stands beside its history.
    EXPECT_NE(CStockTemplateMemoryDb::GetLayoutString(basic + 1, false).find(u"\"资金流向(小窗口)&#10;"),
              CXStringT::npos);
    // The boards page holds the hot-board stock list under its sector monitor; the watch
    // list's page the trade-model list behind it.
    EXPECT_NE(CStockTemplateMemoryDb::GetLayoutString(basic + 4, true).find(u"\"热点板块响应明细列表列表&#10;"),
              CXStringT::npos);
    EXPECT_NE(CStockTemplateMemoryDb::GetLayoutString(basic + 6, true).find(u"\"岭锋测算列表&#10;"), CXStringT::npos);
    // The ranking page is the one the wizard's 80 finds.
    EXPECT_EQ(CTemplateManagerFrame::FindPageWithWndKind(id, u"沪深A股综合排名"), basic + 5);
  }

  // Saved at once: a restart loads them as they were, and makes nothing more.
  const std::vector<tag_STOCK_TEMPLATE_STRUCT> made = AllRecords();
  ClearTemplates();
  CStockDbTemplate::Load();
  EXPECT_EQ(AllRecords(), made);
  EXPECT_FALSE(CreateSystemTemplatesIfNone());
  EXPECT_FALSE(RenewEarlierSystemLayouts()) << "this version's layouts are no earlier ones";
  EXPECT_EQ(AllRecords(), made);
}

TEST_F(SystemTemplatesTest, AStoreThatHoldsATemplateIsLeftAsItIs) {
  CStockTemplateMemoryDb::NewTemplate(u"我的方案");
  const std::vector<tag_STOCK_TEMPLATE_STRUCT> before = AllRecords();
  EXPECT_FALSE(CreateSystemTemplatesIfNone());
  EXPECT_EQ(AllRecords(), before);
}

// A program folder of an earlier version: its system templates have the first four data
// pages only, with layouts and pages of the user's own. The start adds the pages they lack,
// saved, and leaves everything else as it was.
TEST_F(SystemTemplatesTest, SystemTemplatesOfAnEarlierVersionGainTheirMissingPagesAndKeepTheirOwn) {
  const int classic = CStockTemplateMemoryDb::NewTemplate(kClassic);
  for (const char16_t* name : {u" 资金流向 ", u" 主力控盘 ", u" 个股研报 ", u" 板块监测 "}) {
    const int page = CStockTemplateMemoryDb::NewPage(classic, name);
    CStockTemplateMemoryDb::SetLayoutString(page, true, CXStringT(u"earlier") + name);
  }
  const int own = CStockTemplateMemoryDb::NewPage(classic, u" 我的页面 ");
  CStockTemplateMemoryDb::SetLayoutString(own, false, u"mine");
  CStockTemplateMemoryDb::SetLayoutString(CStockTemplateMemoryDb::GetKLinePageID(classic), false, u"my chart");
  // The risk template already has a ranking page of the user's making.
  const int risk = CStockTemplateMemoryDb::NewTemplate(kRisk);
  const int riskRanking = CStockTemplateMemoryDb::NewPage(risk, u" 综合排名 ");
  CStockTemplateMemoryDb::SetLayoutString(riskRanking, false, u"my rankings");
  const int user = CStockTemplateMemoryDb::NewTemplate(u"我的方案");
  const std::vector<tag_STOCK_TEMPLATE_STRUCT> before = AllRecords();

  EXPECT_FALSE(CreateSystemTemplatesIfNone());
  ASSERT_TRUE(AddMissingSystemPages());
  const std::vector<tag_STOCK_TEMPLATE_STRUCT> after = AllRecords();
  ASSERT_GE(after.size(), before.size());
  // Every record that was there is there unchanged; the new ones come after them.
  EXPECT_EQ(std::vector<tag_STOCK_TEMPLATE_STRUCT>(after.begin(), after.begin() + before.size()), before);
  std::vector<std::pair<int, CXStringT>> added;
  for (size_t i = before.size(); i < after.size(); ++i) added.emplace_back(after[i]._ParentTemplateId, after[i]._Name);
  EXPECT_EQ(added, (std::vector<std::pair<int, CXStringT>>{{classic, u" 综合排名 "},
                                                           {classic, u" 自选列表 "},
                                                           {risk, u" 资金流向 "},
                                                           {risk, u" 主力控盘 "},
                                                           {risk, u" 个股研报 "},
                                                           {risk, u" 板块监测 "},
                                                           {risk, u" 自选列表 "}}));
  std::vector<tag_STOCK_TEMPLATE_STRUCT> userPages;
  EXPECT_EQ(CStockTemplateMemoryDb::GetPage(user, userPages), 3u);
  // The new pages have their layouts: the classic's rankings are where the wizard's 80
  // finds them, its watch list holds the trade-model list behind it; the risk's money-flow
  // page has today's flow beside it.
  const int rankings = CTemplateManagerFrame::FindPageWithWndKind(classic, u"沪深A股综合排名");
  EXPECT_EQ(CStockTemplateMemoryDb::GetName(rankings), CXStringT(u" 综合排名 "));
  EXPECT_NE(CStockTemplateMemoryDb::GetLayoutString(after[before.size() + 1]._Id, true).find(u"\"岭锋测算列表&#10;"),
            CXStringT::npos);
  EXPECT_NE(CStockTemplateMemoryDb::GetLayoutString(after[before.size() + 2]._Id, false).find(u"\"资金流向(小窗口)&#10;"),
            CXStringT::npos);
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(riskRanking, false), CXStringT(u"my rankings"));

  // Saved at once; the next start adds nothing.
  ClearTemplates();
  CStockDbTemplate::Load();
  EXPECT_EQ(AllRecords(), after);
  EXPECT_FALSE(AddMissingSystemPages());
  EXPECT_EQ(AllRecords(), after);
}

// The panes earlier versions gave the system pages: the charts alone, then beside the
// stock's column (for a while with today's money flow as its last tab), which an index's
// layout showed too, then beside the index's text panes under the next pane ids; the
// money flow's history alone; an empty basic-data page.
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kOldClassicCharts[] = {{u"主窗口与动态公式窗框架", 1.0, nullptr}};
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kOldClassicKLineCharts[] = {{u"主窗口与动态公式窗个股扩展资料框架", 1.0, nullptr}};
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kOldRiskCharts[] = {{u"主图分析窗(带解盘公式选择栏)", 0.65, nullptr},
                                                              {u"指标分析窗口(带解盘指标选择栏)", 0.35, u"MACD"}};
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kOldStockColumnWithFlow[] = {{u"实时动态行情", 0.6, nullptr},
                                                                      {u"盘口成交列表窗", 0.4, nullptr},
                                                                      {u"分价列表窗", 0.4, nullptr, true},
                                                                      {u"财务数据窗", 0.4, nullptr, true},
                                                                      {u"权息数据窗", 0.4, nullptr, true},
                                                                      {u"归属板块", 0.4, nullptr, true},
                                                                      {u"技术解盘", 0.4, nullptr, true},
                                                                      {u"资金流向(小窗口)", 0.4, nullptr, true}};
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kOldIndexColumn[] = {{u"(指数)实时动态行情", 0.6, nullptr},
                                                               {u"(指数)实时动态行情2", 0.4, nullptr}};
constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT kOldFlow[] = {{u"资金流向", 1.0, nullptr}};

template <size_t N, size_t M>
CXStringT OldLayout(const tag_SYSTEM_TEMPLATE_PANE_STRUCT (&panes)[N], const tag_SYSTEM_TEMPLATE_PANE_STRUCT (&column)[M]) {
  return MakePageLayout(panes, static_cast<int>(N), column, static_cast<int>(M));
}
template <size_t N>
CXStringT OldLayout(const tag_SYSTEM_TEMPLATE_PANE_STRUCT (&panes)[N]) {
  return MakeStackedPageLayout(panes, static_cast<int>(N));
}

bool Holds(const CXStringT& layout, const char16_t* kind) {
  return layout.find(CXStringT(u"\"") + kind + u"&#10;") != CXStringT::npos;
}

// A folder of earlier versions: the classic template as it was made when an index's column
// showed the index panes under the stock panels' ids and today's money flow was a tab of
// the stock's column; the risk template from before the stock's column and the data pages,
// with an empty basic-data page, a page and a K-line layout of the user's and a split the
// user moved. At start the untouched system layouts take this version's, the user's stay;
// the toolbar's switches find the data pages the start appended after the user's page.
TEST_F(SystemTemplatesTest, AnEarlierVersionsSystemPagesTakeTheirNewWindowsAndTheSwitchesFindTheirPages) {
  ASSERT_TRUE(CreateSystemTemplatesIfNone());
  const int classic = TemplateId(kClassic);
  ASSERT_TRUE(CStockTemplateMemoryDb::DeleteTemplate(TemplateId(kRisk)));
  const int classicFst = CStockTemplateMemoryDb::GetFstPageID(classic);
  const int classicKLine = CStockTemplateMemoryDb::GetKLinePageID(classic);
  const int classicFlow = CStockTemplateMemoryDb::GetF10PageID(classic) + 1;
  ASSERT_EQ(CStockTemplateMemoryDb::GetName(classicFlow), CXStringT(u" 资金流向 "));
  const CXStringT freshFlow = CStockTemplateMemoryDb::GetLayoutString(classicFlow, false);
  for (const bool isIndex : {true, false}) {
    CStockTemplateMemoryDb::SetLayoutString(classicFst, isIndex,
                                            isIndex ? OldLayout(kOldClassicCharts, kOldIndexColumn)
                                                    : OldLayout(kOldClassicCharts, kOldStockColumnWithFlow));
    CStockTemplateMemoryDb::SetLayoutString(classicKLine, isIndex,
                                            isIndex ? OldLayout(kOldClassicKLineCharts, kOldIndexColumn)
                                                    : OldLayout(kOldClassicKLineCharts, kOldStockColumnWithFlow));
    CStockTemplateMemoryDb::SetLayoutString(classicFlow, isIndex, OldLayout(kOldFlow));
  }
  const int risk = CStockTemplateMemoryDb::NewTemplate(kRisk);
  const int riskFst = CStockTemplateMemoryDb::GetFstPageID(risk);
  const int riskKLine = CStockTemplateMemoryDb::GetKLinePageID(risk);
  const int riskF10 = CStockTemplateMemoryDb::GetF10PageID(risk);
  // The user moved the split of the intraday page: other sizes, the same windows.
  const CXStringT oldRisk = OldLayout(kOldRiskCharts);
  const QString moved = QString::fromUtf16(oldRisk.data(), static_cast<qsizetype>(oldRisk.size()))
                            .replace(QRegularExpression(QStringLiteral("DockingCY=\"\\d+\"")), QStringLiteral("DockingCY=\"123\""));
  const CXStringT resized(reinterpret_cast<const char16_t*>(moved.utf16()), static_cast<size_t>(moved.size()));
  ASSERT_NE(resized, OldLayout(kOldRiskCharts));
  CStockTemplateMemoryDb::SetLayoutString(riskFst, true, OldLayout(kOldRiskCharts));
  CStockTemplateMemoryDb::SetLayoutString(riskFst, false, resized);
  CStockTemplateMemoryDb::SetLayoutString(riskKLine, true, OldLayout(kOldRiskCharts));
  // The user's K-line layout for stocks: the main chart alone.
  constexpr tag_SYSTEM_TEMPLATE_PANE_STRUCT mine[] = {{u"主图分析窗(带解盘公式选择栏)", 1.0, nullptr}};
  const CXStringT myKLine = OldLayout(mine);
  CStockTemplateMemoryDb::SetLayoutString(riskKLine, false, myKLine);
  // The indicator the user put in the intraday page's indicator window.
  CStockTemplateMemoryDb::SetFormulaID(false, riskFst, 2, 4321);
  const int myPage = CStockTemplateMemoryDb::NewPage(risk, u" 我的页面 ");
  CStockTemplateMemoryDb::SetLayoutString(myPage, false, OldLayout(kOldFlow));

  EXPECT_FALSE(CreateSystemTemplatesIfNone());
  ASSERT_TRUE(AddMissingSystemPages());
  ASSERT_TRUE(RenewEarlierSystemLayouts());

  // The chart pages: an index's column of its text panes, the stock's column without the
  // money flow; the user's layout stays, as does the indicator of the user's choice.
  for (const int page : {classicFst, classicKLine, riskFst, riskKLine}) {
    SCOPED_TRACE(page);
    const CXStringT index = CStockTemplateMemoryDb::GetLayoutString(page, true);
    const CXStringT stock = CStockTemplateMemoryDb::GetLayoutString(page, false);
    EXPECT_TRUE(Holds(index, u"(指数)实时动态行情") && Holds(index, u"(指数)实时动态行情2"));
    EXPECT_FALSE(Holds(index, u"实时动态行情"));
    if (page == riskKLine) {
      EXPECT_EQ(stock, myKLine);
    } else {
      EXPECT_TRUE(Holds(stock, u"实时动态行情") && Holds(stock, u"技术解盘"));
      EXPECT_FALSE(Holds(stock, u"资金流向(小窗口)"));
    }
  }
  EXPECT_TRUE(Holds(CStockTemplateMemoryDb::GetLayoutString(classicKLine, false), u"主窗口与动态公式窗个股扩展资料框架"));
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, riskFst, 2), 4321);
  // The basic-data page shows the company information; the money flow today's flow.
  EXPECT_TRUE(Holds(CStockTemplateMemoryDb::GetLayoutString(riskF10, false), u"个股基本信息"));
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(classicFlow, false), freshFlow);
  EXPECT_EQ(CStockTemplateMemoryDb::GetLayoutString(myPage, false), OldLayout(kOldFlow)) << "the user's page stays";

  // Saved at once; the next start changes nothing.
  const std::vector<tag_STOCK_TEMPLATE_STRUCT> after = AllRecords();
  ClearTemplates();
  CStockDbTemplate::Load();
  EXPECT_EQ(AllRecords(), after);
  EXPECT_FALSE(AddMissingSystemPages());
  EXPECT_FALSE(RenewEarlierSystemLayouts());
  EXPECT_EQ(AllRecords(), after);

  // On the screen: the risk template's switches show its data pages, which follow the
  // user's page, with their windows; an index shows its text panes beside the charts.
  PageTemplates pages;
  CMainFrame frame;
  ShowFrame(frame);
  const int stock = engine_test::AddStock(u"600000", "SH", 2, mainchart_test::WaveDays(20));
  const int index = engine_test::AddStock(u"1A0001", "SH", 0, mainchart_test::WaveDays(20));
  CDataCacheEngine::SetNowKMode(KLINE_MODE_FST);
  CRelayhub::SelectStock(frame.m_hWnd, stock, true, false);
  CTemplateManagerFrame* manager = CTemplateManagerFrame::GetLiveFrame();
  ASSERT_NE(manager, nullptr);
  manager->SwitchTemplateAndPage(TemplateCommandOf(risk), -1);
  vt::test::PumpPending();
  ASSERT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), risk);
  ASSERT_EQ(manager->m_nF10PageId + 1, myPage);
  const struct {
    void (*send)();
    const char16_t* name;
  } switches[] = {{&CRelayhub::SwitchToZjlxPage, u" 资金流向 "},
                  {&CRelayhub::SwitchToZlkpPage, u" 主力控盘 "},
                  {&CRelayhub::SwitchToGgybPage, u" 个股研报 "}};
  for (const auto& s : switches) {
    SCOPED_TRACE(ToUtf8(s.name));
    s.send();
    vt::test::PumpUntil([&] { return CStockTemplateMemoryDb::GetName(CStockSystemSettingMemoryDb::GetCurPageID()) == s.name; });
    const int shown = CStockSystemSettingMemoryDb::GetCurPageID();
    ASSERT_EQ(CStockTemplateMemoryDb::GetName(shown), CXStringT(s.name));
    EXPECT_EQ(CStockTemplateMemoryDb::GetPageFromID(shown)->_ParentTemplateId, risk);
    CTemplatePageManagerFrame* page = nullptr;
    vt::test::PumpUntil([&] {
      page = manager->FindPageWindow(shown);
      return page != nullptr && page->m_bActivePage;
    });
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->m_bActivePage);
    if (s.send == &CRelayhub::SwitchToZjlxPage) {
      EXPECT_NE(dynamic_cast<CZjlxGraphWnd*>(page->FindPaneWindow(1)), nullptr);
      EXPECT_NE(dynamic_cast<CZjlxGraphSmallWnd*>(page->FindPaneWindow(2)), nullptr);
      EXPECT_FALSE(vt::test::RenderToPng(frame, "system_template_earlier_folder_capital_flow").empty());
    }
  }
  CRelayhub::SelectStock(frame.m_hWnd, index, true, false);
  CRelayhub::SwitchToFstPage();
  CTemplatePageManagerFrame* intraday = nullptr;
  vt::test::PumpUntil([&] {
    intraday = manager->FindPageWindow(riskFst);
    return intraday != nullptr && intraday->m_bActivePage &&
           dynamic_cast<CRealTimeIndexTextWnd2*>(intraday->FindPaneWindow(11)) != nullptr;
  });
  ASSERT_NE(intraday, nullptr);
  EXPECT_TRUE(intraday->m_bActivePage);
  EXPECT_NE(dynamic_cast<CRealTimeIndexTextWnd*>(intraday->FindPaneWindow(10)), nullptr);
  EXPECT_NE(dynamic_cast<CRealTimeIndexTextWnd2*>(intraday->FindPaneWindow(11)), nullptr);
  EXPECT_FALSE(vt::test::RenderToPng(frame, "system_template_earlier_folder_index_intraday").empty());
  frame.DestroyWindow();
  App().m_pMainWnd = nullptr;
}

TEST_F(SystemTemplatesTest, EveryChartPageMakesItsChartWindowsForIndexAndIndividualStocks) {
  for (int id : CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile)) (void)id;
  ASSERT_TRUE(CreateSystemTemplatesIfNone());
  const int plain = engine_test::AddStock(u"600000", "SH", 2, mainchart_test::WaveDays(60));
  const int index = engine_test::AddStock(u"1A0001", "SH", 0, mainchart_test::WaveDays(60));
  ASSERT_TRUE(CMarketMemoryDb::IsBelongZS(index));
  for (const char16_t* name : {kClassic, kRisk}) {
    const int id = TemplateId(name);
    for (const int mode : {KLINE_MODE_FST, KLINE_MODE_KLINE}) {
      for (const int stock : {plain, index}) {
        CDataCacheEngine::SetNowKMode(static_cast<KLINE_MODE>(mode));
        CDataCacheEngine::SelectStock(stock, false, false);
        CTestWnd top;
        ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 1000, 700)));
        CTemplatePageManagerFrame page;
        page.m_nKLineMode = mode;
        page.m_bActivePage = true;
        const int pageId = mode == KLINE_MODE_FST ? CStockTemplateMemoryDb::GetFstPageID(id)
                                                  : CStockTemplateMemoryDb::GetKLinePageID(id);
        ASSERT_TRUE(page.Create(&top, static_cast<UINT>(pageId)));
        page.MoveWindow(0, 0, 1000, 700);
        page.ShowWindow(SW_SHOW);
        vt::test::PumpPending();
        const std::string what = QString::fromStdU16String(name).toStdString() + " mode " + std::to_string(mode) +
                                 " stock " + std::to_string(stock);
        if (name == kClassic && mode == KLINE_MODE_KLINE) {
          auto* extend = dynamic_cast<CMain_And_Formula_GraphicWnd_Extend_Frame*>(page.FindPaneWindow(1));
          ASSERT_NE(extend, nullptr) << what;
          EXPECT_TRUE(::IsWindow(extend->m_chartStack.m_hWnd)) << what;
        } else if (name == kClassic) {
          EXPECT_NE(dynamic_cast<CMain_And_Formula_GraphicWnd*>(page.FindPaneWindow(1)), nullptr) << what;
        } else {
          EXPECT_NE(dynamic_cast<CMainGraphicWndWithExplainFormulaBar*>(page.FindPaneWindow(1)), nullptr) << what;
          EXPECT_NE(dynamic_cast<CFormulaGraphicWndWithExplainFormulaBar*>(page.FindPaneWindow(2)), nullptr) << what;
          EXPECT_TRUE(page.HasMainGraphicWnd()) << what;
          EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(stock == index, pageId, 2),
                    CFormulaLibraryMemoryDb::GetIDByName(u"MACD"))
              << what;
        }
        if (name == kRisk && mode == KLINE_MODE_KLINE && stock == plain) {
          EXPECT_FALSE(vt::test::RenderToPng(top, "system_template_risk_kline_page").empty());
        }
        if (name == kClassic && mode == KLINE_MODE_FST && stock == plain) {
          EXPECT_FALSE(vt::test::RenderToPng(top, "system_template_classic_intraday_page").empty());
        }
        // The column beside the charts: the stock's quote, or the index's two text panes
        // (under pane ids of their own, after the stock column's seven).
        const int column = name == kClassic ? 2 : 3;
        const auto indexColumnShown = [&] {
          return dynamic_cast<CRealTimeIndexTextWnd*>(page.FindPaneWindow(column + 7)) != nullptr &&
                 dynamic_cast<CRealTimeIndexTextWnd2*>(page.FindPaneWindow(column + 8)) != nullptr;
        };
        if (stock == index) {
          EXPECT_TRUE(indexColumnShown()) << what;
          if (name == kClassic && mode == KLINE_MODE_FST) {
            EXPECT_FALSE(vt::test::RenderToPng(top, "system_template_classic_index_intraday_page").empty());
          }
        } else {
          EXPECT_NE(dynamic_cast<CRealTimeTextWnd*>(page.FindPaneWindow(column)), nullptr) << what;
          // Another stock, an index: the page takes the index's layout, with its own panes.
          CDataCacheEngine::SelectStock(index, false, false);
          page.SendMessage(StockMessage(SMT_SelectStock));
          vt::test::PumpPending();
          EXPECT_TRUE(indexColumnShown()) << what;
          EXPECT_EQ(page.GetLayoutXml(), CStockTemplateMemoryDb::GetLayoutString(pageId, true)) << what;
          CDataCacheEngine::SelectStock(stock, false, false);
          page.SendMessage(StockMessage(SMT_SelectStock));
          vt::test::PumpPending();
          EXPECT_NE(dynamic_cast<CRealTimeTextWnd*>(page.FindPaneWindow(column)), nullptr) << what;
        }
        // The page stores nothing over what it was given.
        EXPECT_EQ(page.GetLayoutXml(), CStockTemplateMemoryDb::GetLayoutString(pageId, stock == index)) << what;
        page.DestroyWindow();
      }
    }
  }
}

TEST_F(SystemTemplatesTest, TheBasicDataPageShowsTheCompanyInformationInFrontOfItsWebPages) {
  std::filesystem::create_directories(vt::test::HomeDir() + "/Data");
  ASSERT_TRUE(DatavaultStart());
  ASSERT_TRUE(CreateSystemTemplatesIfNone());
  const int stock = engine_test::AddStock(u"600000", "SH", 2, mainchart_test::WaveDays(20));
  TAG_F10_STRUCT record;
  ASSERT_TRUE(CTDXSocket::AskF10(stock, record));
  ASSERT_TRUE(CStockDbF10::AddF10(&record));
  CDataCacheEngine::SelectStock(stock, false, false);
  CRelayhub::Start();

  CTestWnd top;
  ASSERT_TRUE(top.Make(nullptr, CRect(0, 0, 1000, 600)));
  CTemplatePageManagerFrame page;
  page.m_bActivePage = true;
  const int pageId = CStockTemplateMemoryDb::GetF10PageID(TemplateId(kClassic));
  ASSERT_TRUE(page.Create(&top, static_cast<UINT>(pageId)));
  page.MoveWindow(0, 0, 1000, 600);
  page.ShowWindow(SW_SHOW);
  vt::test::PumpPending();
  auto* f10 = dynamic_cast<CF10Wnd*>(page.FindPaneWindow(1));
  ASSERT_NE(f10, nullptr);
  EXPECT_TRUE(f10->IsWindowVisible()) << "the text is the tab in front";
  CRelayhub::UpdateUITemplatePageActive();
  vt::test::PumpPending();
  EXPECT_TRUE(f10->IsActive());
  EXPECT_EQ(f10->GetShownRecord().StockID, stock);
  EXPECT_FALSE(vt::test::RenderToPng(top, "system_template_basic_data_page").empty());
  page.DestroyWindow();
  CRelayhub::Stop();
  DatavaultStop();
}

TEST_F(SystemTemplatesTest, TheKLinePageOfAFreshStartShowsTheSelectedStocksChart) {
  PageTemplates pages;
  CMainFrame frame;
  ShowFrame(frame);
  for (int id : CFormulaLibraryMemoryDb::AddBuiltInIndicators(&CReckoner::StartCompile)) (void)id;
  ASSERT_TRUE(CreateSystemTemplatesIfNone());
  const int stock = engine_test::AddStock(u"600000", "SH", 2, mainchart_test::WaveDays(120));

  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  CRelayhub::SelectStock(frame.m_hWnd, stock, true, false);
  ASSERT_EQ(frame.GetActiveViewKind(), 2);
  CTemplateManagerFrame* kline = CTemplateManagerFrame::GetLiveFrame();
  ASSERT_NE(kline, nullptr);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurTemplateID(), TemplateId(kClassic));
  CRelayhub::SwitchToKLinePage();
  vt::test::PumpPending();
  CTemplatePageManagerFrame* page = kline->FindPageWindow(kline->m_nKLinePageId);
  ASSERT_NE(page, nullptr);
  auto* extend = dynamic_cast<CMain_And_Formula_GraphicWnd_Extend_Frame*>(page->FindPaneWindow(1));
  ASSERT_NE(extend, nullptr);
  EXPECT_TRUE(extend->m_chartStack.IsWindowVisible());
  EXPECT_NE(extend->m_reportWnd.m_spPanel, nullptr);
  EXPECT_FALSE(vt::test::RenderToPng(frame, "system_template_kline_page").empty());

  // What the toolbar's 资金流向 asks for: the money-flow page, with the capital-flow pie.
  CRelayhub::SwitchToZjlxPage();
  vt::test::PumpPending();
  CTemplatePageManagerFrame* flow = kline->FindPageWindow(kline->m_nF10PageId + 1);
  ASSERT_NE(flow, nullptr);
  EXPECT_TRUE(flow->m_bActivePage);
  EXPECT_NE(dynamic_cast<CZjlxGraphWnd*>(flow->FindPaneWindow(1)), nullptr);
  frame.DestroyWindow();
  App().m_pMainWnd = nullptr;
}

TEST_F(SystemTemplatesTest, TheToolbarsMainForceButtonAndTheResearchSwitchShowTheirPagesOfAFreshStart) {
  PageTemplates pages;
  CMainFrame frame;
  ShowFrame(frame);
  ASSERT_TRUE(CreateSystemTemplatesIfNone());
  const int stock = engine_test::AddStock(u"600000", "SH", 2, mainchart_test::WaveDays(20));
  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  CRelayhub::SelectStock(frame.m_hWnd, stock, true, false);
  CTemplateManagerFrame* manager = CTemplateManagerFrame::GetLiveFrame();
  ASSERT_NE(manager, nullptr);

  // The switch is posted, and the page's window is made when its pane first shows.
  frame.GetToolbar().SendMessage(WM_COMMAND, 1260);
  CTemplatePageManagerFrame* zlkp = nullptr;
  vt::test::PumpUntil([&] {
    zlkp = manager->FindPageWindow(manager->m_nF10PageId + 2);
    return zlkp != nullptr && zlkp->m_bActivePage;
  });
  ASSERT_NE(zlkp, nullptr);
  EXPECT_TRUE(zlkp->m_bActivePage);
  auto* meterPage = dynamic_cast<CZlkpdGraphWnd*>(zlkp->FindPaneWindow(1));
  ASSERT_NE(meterPage, nullptr);
  EXPECT_TRUE(meterPage->IsWindowVisible());
  EXPECT_TRUE(::IsWindow(meterPage->m_frame.m_meter.m_hWnd)) << "the gauge's pane shows it";

  CRelayhub::SwitchToGgybPage();
  CTemplatePageManagerFrame* ggyb = nullptr;
  vt::test::PumpUntil([&] {
    ggyb = manager->FindPageWindow(manager->m_nF10PageId + 3);
    return ggyb != nullptr && ggyb->m_bActivePage;
  });
  ASSERT_NE(ggyb, nullptr);
  EXPECT_TRUE(ggyb->m_bActivePage);
  EXPECT_FALSE(zlkp->m_bActivePage);
  auto* research = dynamic_cast<CGgybGraphicWnd*>(ggyb->FindPaneWindow(1));
  ASSERT_NE(research, nullptr);
  EXPECT_TRUE(::IsWindow(research->m_frame.m_rating.m_hWnd));
  frame.DestroyWindow();
  App().m_pMainWnd = nullptr;
}

}  // namespace systemtemplatestest
