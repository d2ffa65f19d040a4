// The keyboard wizard over the simulated market's stock list: what typed texts list and in
// which order, formulas only on a K-line page, what Enter, a double click and the shortcut
// rows do, the keys it passes to the list, the hook lock, and closing on deactivation;
// rendered to a PNG.
#include "app/shell/wizard/KeyInputWnd.h"

#include <algorithm>

#include "app/shell/frame/AboutDlg.h"
#include "app/charts/MainAndFormulaGraphicWnd.h"
#include "app/info/capitalflow/ZjlxPieWnd.h"
#include "app/info/f10/F10Wnd.h"
#include "app/shell/frame/MainFrame.h"
#include "app/shell/startup/StartupTables.h"
#include "app/shell/pages/SystemTemplates.h"
#include "app/shell/pages/ViewHistory.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/HookSection.h"
#include "dispatch/Relayhub.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/tests/TestWindow.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace keyinputtest {

using shelltest::App;
using shelltest::CRecorderWnd;
using shelltest::PageTemplates;

constexpr int kViceFormulaId = 7101;
constexpr int kMainFormulaId = 7102;

void AddIndicator(int id, const char16_t* name, const char16_t* description, bool vice) {
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = id;
  record._ParentId = 1;
  record._Name = name;
  record._Pysm = name;
  record._Description = description;
  record._IsDirectory = false;
  record._IsVice = vice;
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  CFormulaLibraryMemoryDb::AddRecord(record);
}

int StockIdOf(const char16_t* code) { return CalcStockId(CXStringT(code)); }

class KeyInputWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    GetViewHistory().Clear();
    CMarketMemoryDb::Clear();
    simmarket_test::ListSimulatedStocks();
    CRecallStockMemoryDb::ClearRecentStock();
    CDataCacheEngine::UnSelect();
    CFormulaLibraryMemoryDb::Clear();
    AddIndicator(kViceFormulaId, u"VOLMA", u"成交量均线", true);
    AddIndicator(kMainFormulaId, u"MAXIMUMLINE", u"最高价通道", false);
    HookSection().bLockDialogEnter = 0;
    HookSection().bLockDialogEscape = 0;
    CRelayhub::SetHookEnable(true, true, true, true);
    CRelayhub::EnableHookEnterKey(true);
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.MoveWindow(0, 0, 1000, 700);
    frame.ShowWindow(SW_SHOW);
    App().m_pMainWnd = &frame;
    ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockHomePageView), u"首页", TRUE));
    vt::test::PumpPending();  // the frame's activation settles before the wizard takes it
  }
  void TearDown() override {
    if (frame.m_hWnd != 0) frame.DestroyWindow();
    App().m_pMainWnd = nullptr;
    vt::test::PumpPending();
    CMarketMemoryDb::Clear();
    CFormulaLibraryMemoryDb::Clear();
  }

  CStock_KeyInput_Wnd& Wizard() { return frame.GetKeyInputWnd(); }
  // Whether the keyboard focus is in the page the main window shows.
  bool FocusInActivePage() {
    CMDIChildWnd* page = frame.MDIGetActive();
    for (CWnd* at = CWnd::GetFocus(); page != nullptr && at != nullptr; at = at->GetParent()) {
      if (at == page) return true;
    }
    return false;
  }
  const std::vector<tag_KEYINPUT_ITEM_STRUCT>& Items() { return Wizard().GetList().GetItems(); }

  // A window that records the messages of the types; made before the wizard opens, since a
  // window shown later takes the activation and the wizard closes.
  bool MakeListener(CRecorderWnd& listener, std::initializer_list<StockMessageType> types) {
    if (!listener.Make()) return false;
    for (StockMessageType type : types) {
      listener.recorded.push_back(StockMessage(type));
      CRelayhub::RegisterMsg(listener.m_hWnd, type);
    }
    ::SetActiveWindow(frame.m_hWnd);
    vt::test::PumpPending();
    return true;
  }

  // What the dispatch centre's hooks send when the user types `text` on a page.
  void Type(const CXStringT& text) {
    frame.SendMessage(StockMessage(SMT_Key_Ime_Composition), reinterpret_cast<WPARAM>(&text));
  }
  void Key(int qtKey) { vt::test::SendKey(Wizard().GetEdit(), QEvent::KeyPress, qtKey); }

  // The codes of the leading entries of one kind.
  std::vector<CXStringT> LeadingCodes(int kind) {
    std::vector<CXStringT> codes;
    for (const tag_KEYINPUT_ITEM_STRUCT& item : Items()) {
      if (item.kind != kind) break;
      codes.push_back(item.code);
    }
    return codes;
  }
  int SelectedRow() {
    CXTPReportSelectedRows* rows = Wizard().GetList().GetSelectedRows();
    return rows->GetCount() > 0 ? rows->GetAt(0)->GetIndex() : -1;
  }
  // What the list draws in a cell: its text and its colour.
  std::pair<CXStringT, COLORREF> Cell(int row, int column) {
    CStock_KeyInput_ReportCtrl& list = Wizard().GetList();
    XTP_REPORTRECORDITEM_DRAWARGS args;
    args.pControl = &list;
    args.pRow = list.GetRows()->GetAt(row);
    args.pColumn = list.GetColumns()->GetAt(column);
    XTP_REPORTRECORDITEM_METRICS metrics;
    args.pRow->GetRecord()->GetItemMetrics(&args, &metrics);
    return {metrics.strText, metrics.clrForeground};
  }

  PageTemplates templates;
  CMainFrame frame;
};

TEST_F(KeyInputWndTest, TypingSixListsItsShortcutsInTableOrderThenTheStocks) {
  Type(u"6");
  ASSERT_TRUE(::IsWindow(Wizard().m_hWnd));
  EXPECT_TRUE(Wizard().IsWindowVisible());
  EXPECT_EQ(Wizard().GetKeyInput(), u"6");
  EXPECT_EQ(LeadingCodes(2), (std::vector<CXStringT>{u"6", u"06", u"60", u"61", u"62", u"63", u"64", u"65", u"66",
                                                      u"86"}));
  // No formulas on the home page; the stocks whose code holds a 6 follow, code matches first.
  ASSERT_GT(Items().size(), 10u);
  for (size_t i = 10; i < Items().size(); ++i) ASSERT_EQ(Items()[i].kind, 0) << i;
  EXPECT_EQ(Items()[10].code, u"600000SH");
  EXPECT_EQ(Wizard().GetList().GetRows()->GetCount(), static_cast<int>(Items().size()));
  EXPECT_EQ(SelectedRow(), 0);
  // The rows' cells: number, the code without its market letters, the name.
  EXPECT_EQ(Cell(0, 0), std::make_pair(CXStringT(u"1"), COLORREF(0x0000FF)));
  EXPECT_EQ(Cell(0, 2), std::make_pair(CXStringT(u"日线"), COLORREF(0xFF0000)));
  EXPECT_EQ(Cell(10, 0).first, u"11");
  EXPECT_EQ(Cell(10, 1).first, u"600000");
  // The hooks leave the keys to the text box while the wizard is open.
  EXPECT_FALSE(CRelayhub::GetHookKeyInputEnable());
  EXPECT_FALSE(CRelayhub::GetHookOtherKeyEnable());
  EXPECT_FALSE(CRelayhub::GetHookEnterKeyEnable());
  EXPECT_FALSE(vt::test::RenderToPng(Wizard(), "keyboard_wizard").empty());
}

TEST_F(KeyInputWndTest, TheShortcutRowsOfATextAreTheTableRowsWhoseCodeHoldsItTrimmed) {
  const struct {
    const char16_t* typed;
    std::vector<CXStringT> shortcuts;
  } cases[] = {
      {u"1", {u"1", u"10", u"11", u"12", u"13", u"61", u"81"}},
      {u" 60 ", {u"60"}},
      {u"8", {u"8", u"80", u"81", u"82", u"83", u"84", u"85", u"86"}},
      {u"600", {}},
  };
  Type(u"x");
  for (const auto& c : cases) {
    Wizard().GetEdit().SetWindowText(c.typed);
    EXPECT_EQ(LeadingCodes(2), c.shortcuts) << QString::fromStdU16String(c.typed).toStdString();
    EXPECT_EQ(SelectedRow(), Items().empty() ? -1 : 0);
  }
  // Deleting all text: no shortcut rows, and every stock of the stock list.
  Wizard().GetEdit().SetWindowText(u"");
  EXPECT_EQ(Items().size(), CMarketMemoryDb::size());
  EXPECT_EQ(LeadingCodes(0).size(), CMarketMemoryDb::size());
}

TEST_F(KeyInputWndTest, PinyinInitialsFindAStockByItsChineseName) {
  Type(u"s");
  Wizard().GetEdit().SetWindowText(u"szzs");
  std::vector<CXStringT> names;
  for (const tag_KEYINPUT_ITEM_STRUCT& item : Items()) names.push_back(item.name);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(Items().front().kind, 0);
  EXPECT_EQ(names.front(), u"上证指数");
  // The composite is listed under both its codes (1A0001SH and 000001SH).
  const auto composite = std::find_if(Items().begin(), Items().end(), [](const tag_KEYINPUT_ITEM_STRUCT& item) {
    return item.id == StockIdOf(u"1A0001SH");
  });
  ASSERT_NE(composite, Items().end());
  EXPECT_EQ(composite->name, u"上证指数");
}

TEST_F(KeyInputWndTest, FormulasAreListedBetweenShortcutsAndStocksOnlyOnAKLinePage) {
  Type(u"MA");
  for (const tag_KEYINPUT_ITEM_STRUCT& item : Items()) EXPECT_NE(item.kind, 1);
  Wizard().DestroyWindow();

  CTestWnd indicator;  // made first: a window shown later would take the activation
  ASSERT_TRUE(indicator.Make(nullptr, CRect(0, 0, 50, 50)));
  ::SetActiveWindow(frame.m_hWnd);
  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockKLineChildView), u"", TRUE));
  vt::test::PumpPending();
  Type(u"1");
  Wizard().GetEdit().SetWindowText(u"ma");
  ASSERT_GE(Items().size(), 2u);
  EXPECT_EQ(LeadingCodes(1), (std::vector<CXStringT>{u"MAXIMUMLINE", u"VOLMA"}));  // by the match's position
  EXPECT_FALSE(Items()[0].viceFormula);
  EXPECT_TRUE(Items()[1].viceFormula);
  EXPECT_EQ(Cell(0, 1).first, u"MAXIMU");  // a long name shows its first six characters
  EXPECT_EQ(Cell(0, 2).first, u"最高价通道");
  for (size_t i = 2; i < Items().size(); ++i) EXPECT_EQ(Items()[i].kind, 0);

  // Enter hands the sub-chart formula to the focused indicator window of the mode now used.
  CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
  CRelayhub::RegisterViceFormulaFocusWnd(KLINE_MODE_KLINE, indicator.m_hWnd);
  Key(Qt::Key_Down);
  vt::test::PumpPending();
  EXPECT_EQ(SelectedRow(), 1);
  Key(Qt::Key_Return);
  CRelayhub::UnRegisterViceFormulaFocusWnd(KLINE_MODE_KLINE, indicator.m_hWnd);
  std::vector<WPARAM> commands;
  for (const auto& m : indicator.Of(WM_COMMAND)) commands.push_back(m.wParam);
  EXPECT_EQ(commands, std::vector<WPARAM>{kViceFormulaId});
}

TEST_F(KeyInputWndTest, EnterOnAStockRecordsItSelectsItAndTheChartFollows) {
  // The program's start: its window kinds and the system templates of a fresh store.
  InitStartupTables();
  ASSERT_TRUE(CreateSystemTemplatesIfNone());
  const int stock = StockIdOf(u"600001SH");
  CRecorderWnd listener;
  ASSERT_TRUE(MakeListener(listener, {SMT_SwitchToFstPage, SMT_SelectStock}));
  Type(u"6");
  Wizard().GetEdit().SetWindowText(u"600001");
  ASSERT_FALSE(Items().empty());
  ASSERT_EQ(Items().front().id, stock);

  Key(Qt::Key_Return);
  vt::test::PumpPending();
  CRelayhub::UnRegisterMsg(listener.m_hWnd, SMT_SwitchToFstPage);
  CRelayhub::UnRegisterMsg(listener.m_hWnd, SMT_SelectStock);

  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), stock);
  std::vector<tag_RECALLSTOCK_STRUCT> locked, recent;
  CRecallStockMemoryDb::LoadRecallStock(locked, recent);
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent.front()._StockId, stock);
  // The main window opened the K-line page, whose chart shows the stock.
  ASSERT_EQ(frame.GetActiveViewKind(), 2);
  CTemplateManagerFrame* kline = CTemplateManagerFrame::GetLiveFrame();
  ASSERT_NE(kline, nullptr);
  CTemplatePageManagerFrame* page = kline->FindPageWindow(CStockSystemSettingMemoryDb::GetCurPageID());
  ASSERT_NE(page, nullptr);
  auto* stack = dynamic_cast<CMain_And_Formula_GraphicWnd*>(page->FindPaneWindow(1));
  ASSERT_NE(stack, nullptr);
  ASSERT_NE(stack->m_mainGraphicWnd.m_pGrapher, nullptr);
  ASSERT_NE(stack->m_mainGraphicWnd.m_pGrapher->cache, nullptr);
  EXPECT_EQ(stack->m_mainGraphicWnd.m_pGrapher->cache->GetStockID(), stock);
  // From the home page the stock is only selected: no switch to the intraday page.
  EXPECT_TRUE(listener.Of(StockMessage(SMT_SwitchToFstPage)).empty());
  EXPECT_EQ(listener.Of(StockMessage(SMT_SelectStock)).size(), 1u);
  // The wizard closed, the hooks are back, and the hook swallows this Enter once.
  EXPECT_EQ(Wizard().m_hWnd, 0u);
  EXPECT_TRUE(CRelayhub::GetHookKeyInputEnable());
  EXPECT_TRUE(CRelayhub::GetHookEnterKeyEnable());
  EXPECT_EQ(HookSection().bLockDialogEnter, 1);
  // The main window is active again with the keyboard in the K-line page, so the next key
  // (F5) reaches the page without a click.
  EXPECT_EQ(::GetActiveWindow(), frame.m_hWnd);
  EXPECT_TRUE(FocusInActivePage());
}

TEST_F(KeyInputWndTest, AStockChosenOnTheQuoteListPageAlsoSwitchesToTheIntradayPage) {
  CRecorderWnd listener;
  ASSERT_TRUE(MakeListener(listener, {SMT_SwitchToFstPage}));
  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockListView), u"", TRUE));
  vt::test::PumpPending();
  Type(u"6");
  Wizard().GetEdit().SetWindowText(u"600001");
  EXPECT_TRUE(Wizard().GetList().ApplyKeyInputChoice());
  vt::test::PumpPending();
  CRelayhub::UnRegisterMsg(listener.m_hWnd, SMT_SwitchToFstPage);
  EXPECT_EQ(listener.Of(StockMessage(SMT_SwitchToFstPage)).size(), 1u);
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), StockIdOf(u"600001SH"));
}

// A page none of whose windows follows the selected stock (here the watch list) would show
// nothing of the chosen stock: its intraday page opens. A chart page and a data page (the
// company data, the money flow) stay and show the stock.
TEST_F(KeyInputWndTest, AStockChosenOnAPageThatFollowsNoStockOpensItsIntradayPageAndADataPageStays) {
  InitStartupTables();
  ASSERT_TRUE(CreateSystemTemplatesIfNone());
  frame.SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(StockIdOf(u"600000SH")));
  vt::test::PumpPending();
  CTemplateManagerFrame* pages = CTemplateManagerFrame::GetLiveFrame();
  ASSERT_NE(pages, nullptr);
  std::vector<tag_STOCK_TEMPLATE_STRUCT> records;
  CStockTemplateMemoryDb::GetPage(CStockSystemSettingMemoryDb::GetCurTemplateID(), records);
  const auto pageNamed = [&records](const char16_t* name) {
    const auto it = std::find_if(records.begin(), records.end(), [name](const auto& r) { return r._Name == name; });
    return it != records.end() ? it->_Id : -1;
  };
  const int watchList = pageNamed(u" 自选列表 ");
  const int capitalFlow = pageNamed(u" 资金流向 ");
  ASSERT_GE(watchList, 0);
  ASSERT_GE(capitalFlow, 0);
  const int chosen = StockIdOf(u"600001SH");
  CXStringT chosenName;
  ASSERT_TRUE(CMarketMemoryDb::GetStockName(chosen, chosenName));
  const struct {
    int pageId;
    bool switches;
  } cases[] = {{watchList, true},
               {pages->m_nF10PageId, false},
               {capitalFlow, false},
               {pages->m_nFstPageId, false},
               {pages->m_nKLinePageId, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageId);
    pages->SwitchTemplateAndPage(-1, PageCommandOf(c.pageId));
    vt::test::PumpPending();
    ASSERT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), c.pageId);
    CRecorderWnd listener;
    ASSERT_TRUE(MakeListener(listener, {SMT_SwitchToFstPage}));
    Type(u"6");
    Wizard().GetEdit().SetWindowText(u"600001");
    EXPECT_TRUE(Wizard().GetList().ApplyKeyInputChoice());
    vt::test::PumpPending();
    CRelayhub::UnRegisterMsg(listener.m_hWnd, SMT_SwitchToFstPage);
    EXPECT_EQ(listener.Of(StockMessage(SMT_SwitchToFstPage)).size(), c.switches ? 1u : 0u);
    EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), chosen);
    if (c.switches) {
      EXPECT_EQ(pages->GetCurrentPageKind(), kPageKindIntraday);
    } else {
      EXPECT_EQ(CStockSystemSettingMemoryDb::GetCurPageID(), c.pageId) << "the page stays";
    }
    // The data pages show the chosen stock, once their refresh has come round (a timer's
    // turn, late on a busy machine).
    CTemplatePageManagerFrame* page = pages->FindPageWindow(c.pageId);
    ASSERT_NE(page, nullptr);
    if (c.pageId == pages->m_nF10PageId) {
      auto* f10 = dynamic_cast<CF10Wnd*>(page->FindPaneWindow(1));
      ASSERT_NE(f10, nullptr);
      vt::test::PumpUntil([&] { return f10->GetShownRecord().StockID == chosen; });
      EXPECT_EQ(f10->GetShownRecord().StockID, chosen);
    } else if (c.pageId == capitalFlow) {
      auto* flow = dynamic_cast<CZjlxGraphWnd*>(page->FindPaneWindow(1));
      ASSERT_NE(flow, nullptr);
      vt::test::PumpUntil([&] { return flow->GetControl().GetModel().m_strTitle.find(chosenName) == 0; });
      EXPECT_EQ(flow->GetControl().GetModel().m_strTitle.find(chosenName), 0u)
          << ToUtf8(flow->GetControl().GetModel().m_strTitle);
    }
    if (Wizard().m_hWnd != 0) Wizard().DestroyWindow();
    CDataCacheEngine::SelectStock(StockIdOf(u"600000SH"), true, true);
  }
}

TEST_F(KeyInputWndTest, ShortcutRowsBroadcastTheirCommandAndEightyOneRunsWhatSixtyOneRuns) {
  CRecorderWnd listener;
  ASSERT_TRUE(MakeListener(listener, {SMT_ShortCut}));
  for (const char16_t* typed : {u"61", u"81", u"06"}) {
    Type(typed);
    Key(Qt::Key_Return);
    vt::test::PumpPending();
  }
  CRelayhub::UnRegisterMsg(listener.m_hWnd, SMT_ShortCut);
  EXPECT_EQ(listener.Of(StockMessage(SMT_ShortCut)), (std::vector<WPARAM>{1230, 1230, 1113}));
}

TEST_F(KeyInputWndTest, ArrowPageKeysAndTheWheelMoveTheListWhileTheFocusStaysInTheTextBox) {
  Type(u"6");
  ASSERT_EQ(CWnd::GetFocus(), &Wizard().GetEdit());
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  vt::test::PumpPending();
  EXPECT_EQ(SelectedRow(), 2);
  Key(Qt::Key_Up);
  vt::test::PumpPending();
  EXPECT_EQ(SelectedRow(), 1);
  Key(Qt::Key_PageDown);
  vt::test::PumpPending();
  EXPECT_GT(SelectedRow(), 2);
  EXPECT_EQ(Wizard().GetKeyInput(), u"6");  // the keys reached the list, not the text box
  EXPECT_EQ(CWnd::GetFocus(), &Wizard().GetEdit());

  const int top = Wizard().GetList().GetTopRowIndex();
  vt::test::SendWheel(Wizard().GetEdit(), CPoint(5, 5), -120);
  vt::test::PumpPending();
  EXPECT_GT(Wizard().GetList().GetTopRowIndex(), top);
}

TEST_F(KeyInputWndTest, EscapeAndLosingActivationCloseTheWizardAndTheNextOpeningStartsEmpty) {
  Type(u"6");
  Key(Qt::Key_Escape);
  vt::test::PumpPending();
  EXPECT_EQ(Wizard().m_hWnd, 0u);
  EXPECT_EQ(HookSection().bLockDialogEscape, 1);
  EXPECT_TRUE(CRelayhub::GetHookKeyInputEnable());
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), -1);
  EXPECT_EQ(::GetActiveWindow(), frame.m_hWnd) << "the activation is handed back";
  EXPECT_TRUE(FocusInActivePage());

  Type(u"6");
  Wizard().GetEdit().SetWindowText(u"600");
  ::SetActiveWindow(frame.m_hWnd);  // a click into another window
  vt::test::PumpPending();
  EXPECT_EQ(Wizard().m_hWnd, 0u);
  EXPECT_TRUE(CRelayhub::GetHookKeyInputEnable());
  EXPECT_TRUE(CRelayhub::GetHookOtherKeyEnable());

  Type(u"7");
  EXPECT_EQ(Wizard().GetKeyInput(), u"7");  // what was typed before is lost
  EXPECT_EQ(LeadingCodes(2), std::vector<CXStringT>{u"7"});
}

TEST_F(KeyInputWndTest, AVisibleWizardIgnoresMoreTypedTextAndADoubleClickActsButKeepsItOpen) {
  CRecorderWnd listener;
  ASSERT_TRUE(MakeListener(listener, {SMT_ShortCut}));
  Type(u"6");
  Type(u"1");
  EXPECT_EQ(Wizard().GetKeyInput(), u"6");

  CStock_KeyInput_ReportCtrl& list = Wizard().GetList();
  const int rowHeight = list.GetPaintManager()->GetRowHeight();
  const CRect rows = list.GetReportRectangle();
  const CRect second(rows.left, rows.top + rowHeight, rows.right, rows.top + 2 * rowHeight);
  vt::test::SendMouse(list, QEvent::MouseButtonPress, second.CenterPoint(), Qt::LeftButton, Qt::LeftButton);
  vt::test::SendMouse(list, QEvent::MouseButtonRelease, second.CenterPoint(), Qt::LeftButton, Qt::NoButton);
  vt::test::SendMouse(list, QEvent::MouseButtonDblClick, second.CenterPoint(), Qt::LeftButton, Qt::LeftButton);
  vt::test::PumpPending();
  CRelayhub::UnRegisterMsg(listener.m_hWnd, SMT_ShortCut);
  EXPECT_EQ(listener.Of(StockMessage(SMT_ShortCut)), std::vector<WPARAM>{1113});  // "06" 自选股
  EXPECT_TRUE(::IsWindow(Wizard().m_hWnd));

  // Enter with no selected row closes without acting.
  Wizard().GetEdit().SetWindowText(u"no such thing");
  EXPECT_FALSE(Wizard().GetList().ApplyKeyInputChoice());
}

// While a modal dialog runs (the about box), the main window is disabled: what is typed
// belongs to the dialog and opens no wizard behind it; once it is gone, typing does.
TEST_F(KeyInputWndTest, WhileAModalDialogRunsTypingOpensNoWizard) {
  CAboutDlg about;
  bool shownDuringRun = true;
  vt::test::RunModal(about, [&] {
    Type(u"6");
    shownDuringRun = Wizard().m_hWnd != 0 && Wizard().IsWindowVisible();
    about.EndDialog(IDOK);
  });
  EXPECT_FALSE(shownDuringRun);
  vt::test::PumpPending();
  Type(u"6");
  EXPECT_TRUE(Wizard().IsWindowVisible());
}

TEST_F(KeyInputWndTest, WithNoPageOpenTheWizardListsNothing) {
  ASSERT_NE(frame.MDIGetActive(), nullptr);
  frame.MDIGetActive()->DestroyWindow();
  vt::test::PumpPending();
  ASSERT_EQ(frame.MDIGetActive(), nullptr);
  Type(u"6");
  EXPECT_EQ(Wizard().GetKeyInput(), u"6");
  EXPECT_TRUE(Items().empty());
  EXPECT_EQ(Wizard().GetList().GetRows()->GetCount(), 0);
  EXPECT_FALSE(Wizard().GetList().ApplyKeyInputChoice());
}

}  // namespace keyinputtest
