// The chart window base in a real page: which data messages repaint which periods, the
// indicator kept per page and window, the fallbacks of a stale or directory formula, zoom
// by a left drag, the cross-line mode, the title-row buttons, the right-click menu and its
// commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/charts/DataGrapherModes.h"
#include "app/charts/KLineAndFormulaWndBase.h"
#include "app/formula_ui/FormulaManagerDialog.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "app/widgets/tests/WidgetTestSupport.h"
#include "formula/cache/DataCacheEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/frame/Menu.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/frame/MemoryDb.h"
#include "store/tests/FileSizeLimit.h"
#include "store/realtime/RealtimeRecord.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace chartbase_test {

using namespace engine_test;
using vt::test::SendMouse;

// The tests here drive chart windows that live in a host window and page, send them the messages,
// commands and mouse events a user or the data side would cause, and then read back painter state,
// stored formula ids and recorded calls. The probe window counts its paints and answers the
// dialogs from preset values, so a command runs through the base class without waiting for a
// person. The fixture builds host, page and template first; a test then stores formulas and
// selects a stock before it creates its windows, because a window takes its formula and period at
// creation. Selected stock, period, cross-line mode, formula library and watch lists are shared by
// the whole process, so set-up puts them into a known state and tear-down stops the engine.
enum class Pane { KLineMain, KLineVice, FenshiMain, FenshiVice };

// A chart window of the base with a painter of the given kind; the dialogs and the browser
// are replaced by recorders.
class CChartbaseProbeWnd : public CKLineAndFormulaWndBase {
 public:
  // The pane picks the painter and the main-chart flag, but not the mode of the page. A test
  // passes a matching page mode to Make, for instance 1 with a K-line pane and 2 with a Fenshi
  // pane. The painter belongs to the probe, whose destructor deletes it.
  explicit CChartbaseProbeWnd(Pane pane) {
    switch (pane) {
      case Pane::KLineMain: m_pGrapher = new CDataGrapher_KLine_MainMode; break;
      case Pane::KLineVice: m_pGrapher = new CDataGrapher_KLine_ViceMode; break;
      case Pane::FenshiMain: m_pGrapher = new CDataGrapher_Fenshi_MainMode; break;
      case Pane::FenshiVice: m_pGrapher = new CDataGrapher_Fenshi_ViceMode; break;
    }
    m_bMainGraphicWnd = pane == Pane::KLineMain || pane == Pane::FenshiMain;
  }
  ~CChartbaseProbeWnd() override {
    // The window goes while the painter it uses is still there.
    if (GetSafeHwnd() != 0 && ::IsWindow(GetSafeHwnd())) DestroyWindow();
    // The base destructor runs after this body, so the pointer is cleared and the base finds null
    // there instead of a deleted painter.
    delete m_pGrapher;
    m_pGrapher = nullptr;
  }

  // Counts the paint and keeps its clip box, then lets the base draw. The box is read before
  // drawing, so clipping set while painting cannot change it. Tests compare it with
  // GetGrapherRect() to tell a whole repaint from one of a few columns.
  void OnDraw(CDC* dc) override {
    ++draws;
    CRect box;
    dc->GetClipBox(&box);
    paintBoxes.push_back(box);
    CKLineAndFormulaWndBase::OnDraw(dc);
  }
  // The painter gets its rectangle twice. The base needs a painter that is already laid out when
  // it places the title-row buttons, and the width reserved for those buttons is known after that,
  // so the second call lays the painter out again with it.
  void OnSize(UINT type, int cx, int cy) override {
    m_pGrapher->SetRect(CRect(0, 0, cx, cy));
    CKLineAndFormulaWndBase::OnSize(type, cx, cy);
    m_pGrapher->SetRect(CRect(0, 0, cx, cy));  // with the title row's reserve
  }
  // Whether handling `send` painted the window.
  bool Repaints(const std::function<void()>& send) {
    // Flushes whatever was still waiting to be painted, so that an invalidation from before `send`
    // is not counted as its effect. The second UpdateWindow turns an invalidation made by `send`
    // into a paint at once, which makes the two counts comparable.
    UpdateWindow();
    const int before = draws;
    send();
    UpdateWindow();
    return draws > before;
  }
  using CKLineAndFormulaWndBase::RestoreFormulaID;

  int draws = 0;
  std::vector<CRect> paintBoxes;  // what each paint covered
  // When set, the picker call goes on to the base and opens the real formula manager, and
  // `pickerAnswer` and `pickerRuns` are left out of it.
  bool realPicker = false;
  // Formula id handed back as the picker's choice; -1 stands for nothing chosen.
  int pickerAnswer = -1;
  std::vector<std::pair<int, int>> pickerRuns;  // (mode, restriction)
  // Cancel is the default for this dialog and for the editor, so a test that wants a change
  // accepted has to say IDOK itself.
  int parameterAnswer = IDCANCEL;
  // Edits the record that the command passes to the dialog. It runs whatever the answer is, which
  // lets a test show that edits of a cancelled dialog are dropped.
  std::function<void(tag_STOCK_FORMULALIBRARY_STRUCT&)> editParameters;
  int parameterRuns = 0;
  int editorAnswer = IDCANCEL;
  std::vector<std::pair<int, int>> editorRuns;  // (formula, directory)
  std::vector<CXStringT> usages;
  std::vector<int> watchListRuns;
  std::vector<CXStringT> opened;
  bool forums = false;

 protected:
  int RunFormulaPicker(int mode, int restriction) override {
    if (realPicker) return CKLineAndFormulaWndBase::RunFormulaPicker(mode, restriction);
    pickerRuns.emplace_back(mode, restriction);
    return pickerAnswer;
  }
  // The edit comes before the answer, as in a dialog where the user types first and then accepts
  // or cancels. The caller decides from the returned value what becomes of the changed record.
  int RunParameterDialog(tag_STOCK_FORMULALIBRARY_STRUCT& record) override {
    ++parameterRuns;
    if (editParameters) editParameters(record);
    return parameterAnswer;
  }
  int RunFormulaEditor(int formulaId, int directoryId) override {
    editorRuns.emplace_back(formulaId, directoryId);
    return editorAnswer;
  }
  void RunUsageDialog(const CXStringT& text) override { usages.push_back(text); }
  int RunWatchListDialog(int stockId) override {
    watchListRuns.push_back(stockId);
    return IDOK;
  }
  // Returns true, as for an address that was opened, and keeps the text; no browser is started by
  // the tests.
  bool OpenOutsideAddress(const CXStringT& address) override {
    opened.push_back(address);
    return true;
  }
  bool ShowsStockForums() override { return forums; }

 public:
  // A null point is passed on to the base but not recorded, so the list holds positions alone.
  // Recording comes first, so a move is listed whatever the base does with it.
  void OnCrossLineMouseMove(const POINT* screenPoint) override {
    if (screenPoint != nullptr) crossLineMoves.push_back(*screenPoint);
    CKLineAndFormulaWndBase::OnCrossLineMouseMove(screenPoint);
  }
  // Positions in screen coordinates, in the order they arrived.
  std::vector<CPoint> crossLineMoves;
};

// Closes rise slowly with a seven-bar saw on top: bar 8 closes at 20 + 1 * 0.3 + 8 * 0.02 = 20.46.
// Every candle has the same shape, open 0.2 under the close, high 0.4 over it and low 0.6 under
// it, so CLOSE()>OPEN() holds on each bar. Tests that move the newest bar rely on these distances.
tag_KLINE_STRUCT::BaseVector ChartbaseHistory(int count) {
  std::vector<double> closes;
  for (int i = 0; i < count; ++i) closes.push_back(20 + (i % 7) * 0.3 + i * 0.02);
  // The start lies count - 1 days before 13 June, counted in seconds: 100 bars go back 99 * 86400
  // = 8,553,600 seconds, to 6 March. The factor is 64 bits wide so that a long history does not
  // overflow an int.
  auto bars = DayBars(CAdvDateTime(CAdvDateTime(2024, 6, 13).GetTime() - int64_t{86400} * (count - 1)), closes);
  for (size_t i = 0; i < bars.size(); ++i) {
    bars[i].m_fOpen = bars[i].m_fClose - 0.2f;
    bars[i].m_fHigh = bars[i].m_fClose + 0.4f;
    bars[i].m_fLow = bars[i].m_fOpen - 0.4f;
    // The previous close is the bar's own open here, not the close of the bar before it.
    bars[i].m_fLastClose = bars[i].m_fOpen;
  }
  return bars;
}

// A formula record placed straight into the library (menus and memory need no code).
int ChartbaseDirectory(int parent, const char16_t* name) {
  return CFormulaLibraryMemoryDb::AddDirectory(parent, name, FORMULA_TYPE_INDICATOR, true);
}

// The top-level items of the last menu shown.
const std::vector<CMenuChooserRecorder::Item>& ChartbaseMenuItems(const CMenuChooserRecorder& menus) {
  // Gives the function something to return a reference to when no menu has been shown. A lookup
  // then finds nothing and returns null instead of reading the back of an empty list.
  static const std::vector<CMenuChooserRecorder::Item> none;
  return menus.Tracks().empty() ? none : menus.Tracks().back().items;
}
// Finds an item by its exact text, which is how the tests reach submenus and entries checked by
// caption. The search does not go down into submenus. The pointer leads into the recorder's own
// list, so use it before the next menu is shown.
const CMenuChooserRecorder::Item* ChartbaseFindItem(const CMenuChooserRecorder& menus, const CXStringT& text) {
  for (const auto& item : ChartbaseMenuItems(menus)) {
    if (item.text == text) return &item;
  }
  return nullptr;
}
// The same search by command id. The ID_CHART_ constants select this overload and string literals
// the other one.
const CMenuChooserRecorder::Item* ChartbaseFindItem(const CMenuChooserRecorder& menus, UINT id) {
  for (const auto& item : ChartbaseMenuItems(menus)) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// One page in one host window for each test. A probe window is a local of the test body, so it is
// gone before TearDown stops the engine and deletes the template under it.
class ChartWndBaseTest : public ::testing::Test {
 protected:
  // The order matters at the end: the page needs a parent window and a page id, so the host, the
  // template and the page record exist before CreateEx. Library, watch lists, cross-line mode and
  // period are reset first because they outlive a single test.
  void SetUp() override {
    vt::test::QtApp();
    MakeKLineFolders();
    CFormulaLibraryMemoryDb::Clear();
    CCustomChoiceMemoryDb::ClearAllCustomStock();
    CDataCacheEngine::SetIsCrossLineMode(false);
    CDataCacheEngine::SetKType(KLINE_MODE_KLINE, KLINE_TYPE_DAY);
    ASSERT_TRUE(host.Make(RECT{40, 40, 840, 640}));
    templateId = CStockTemplateMemoryDb::NewTemplate(u"图表测试");
    pageId = CStockTemplateMemoryDb::NewPage(templateId, u"图表页");
    ASSERT_TRUE(page.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), &host, pageId));
  }
  // The template made in SetUp is removed again, so templates do not pile up over the tests.
  // Messages still queued are handled last, while the host and the page are alive.
  void TearDown() override {
    CDataCacheEngine::SetIsCrossLineMode(false);
    CDataCacheEngine::Stop();
    CStockTemplateMemoryDb::DeleteTemplate(templateId);
    vt::test::PumpPending();
  }

  // Adds a stock with a fresh history and makes it the selected one in K-line mode. Windows that
  // already exist are not told: a test sends SMT_SelectStock itself when a chart should take up
  // the new stock. Returns the stock's id, which is not its code.
  int SelectStock(const char16_t* code = u"600000", int bars = 100) {
    const int id = AddStock(code, "SH", 1, ChartbaseHistory(bars));
    CDataCacheEngine::SetNowKMode(KLINE_MODE_KLINE);
    CDataCacheEngine::SelectStock(id, false, false);
    return id;
  }

  // `id` together with the page id is the key under which the window's formula is stored, so two
  // windows in one test need different ids. A failed assertion in here leaves this helper and not
  // the calling test.
  void Make(CChartbaseProbeWnd& wnd, int pageMode, UINT id, const CRect& rect = CRect(0, 0, 600, 300)) {
    // Set before Create, because the window chooses its fallback formula and its buttons by the
    // page's mode. There is one page, so this changes the mode for windows made earlier in the
    // same test as well.
    page.m_nKLineMode = pageMode;
    ASSERT_TRUE(wnd.Create(&page, pageId, id));
    wnd.MoveWindow(&rect);
    wnd.ShowWindow(SW_SHOW);
  }

  // Declared before the page, so it is destroyed after it: the child page goes while its parent
  // window object still exists.
  widget_test::CHostWnd host;
  CTemplatePageManagerFrame page;
  int templateId = -1;
  int pageId = -1;
};

TEST_F(ChartWndBaseTest, DataMessagesRepaintOnlyTheChartsOfTheirPeriods) {
  SelectStock();
  struct Case {
    int pageMode;
    KLINE_TYPE period;
    StockMessageType type;
    bool repaints;
  };
  // The rows pair each message with periods on both sides of its border. SMT_UpdateKLMins, for
  // instance, repaints 5 to 60 minutes but neither 1 minute, nor days, nor the intraday page,
  // while SMT_UpdatePK repaints the intraday page and 60 minutes but not weeks.
  const Case cases[] = {
      {1, KLINE_TYPE_WEEK, SMT_UpdateKLDays, true},    {2, KLINE_TYPE_FENSHI, SMT_UpdateKLDays, false},
      {1, KLINE_TYPE_DAY, SMT_UpdatePower, true},      {2, KLINE_TYPE_FENSHI, SMT_UpdatePower, false},
      {2, KLINE_TYPE_FENSHI, SMT_UpdatePK, true},      {1, KLINE_TYPE_WEEK, SMT_UpdatePK, false},
      {1, KLINE_TYPE_MIN60, SMT_UpdatePK, true},       {1, KLINE_TYPE_MIN1, SMT_UpdateKLMins, false},
      {1, KLINE_TYPE_MIN5, SMT_UpdateKLMins, true},    {1, KLINE_TYPE_MIN15, SMT_UpdateKLMins, true},
      {1, KLINE_TYPE_MIN30, SMT_UpdateKLMins, true},   {1, KLINE_TYPE_MIN60, SMT_UpdateKLMins, true},
      {1, KLINE_TYPE_DAY, SMT_UpdateKLMins, false},    {2, KLINE_TYPE_FENSHI, SMT_UpdateKLMins, false},
      {1, KLINE_TYPE_YEAR, SMT_UsedPowerChanged, true}, {1, KLINE_TYPE_MIN5, SMT_UsedPowerChanged, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.pageMode << " period " << c.period << " type " << c.type);
    // The period has to stand before the window is made. The window lives for one round of the
    // loop, so a single chart is listening in each case.
    CDataCacheEngine::SetKType(KLINE_MODE_KLINE, c.period);
    CChartbaseProbeWnd wnd(c.pageMode == 1 ? Pane::KLineVice : Pane::FenshiVice);
    Make(wnd, c.pageMode, 20);
    EXPECT_EQ(wnd.GetChartPeriod(), c.pageMode == 1 ? static_cast<int>(c.period) : KLINE_TYPE_FENSHI);
    EXPECT_EQ(wnd.Repaints([&] { wnd.SendMessage(StockMessage(c.type), 600000, 0); }), c.repaints);
  }
}

TEST_F(ChartWndBaseTest, WithoutAStockNoDataMessageRepaints) {
  CChartbaseProbeWnd wnd(Pane::KLineVice);
  Make(wnd, 1, 20);
  // Without a selected stock there is no period, and -1 matches none of the periods these messages
  // are meant for.
  EXPECT_EQ(wnd.GetChartPeriod(), -1);
  for (StockMessageType type : {SMT_UpdatePK, SMT_UpdateKLDays, SMT_UpdateKLMins, SMT_UpdatePower}) {
    EXPECT_FALSE(wnd.Repaints([&] { wnd.SendMessage(StockMessage(type)); })) << type;
  }
  EXPECT_FALSE(wnd.OnRealTimeUpdate());
}

TEST_F(ChartWndBaseTest, TheChosenFormulaIsKeptPerStockKindPageAndWindow) {
  const int macd = AddFormula(u"MACD", u"DIFF:EMA(CLOSE(),12)-EMA(CLOSE(),26);");
  const int ma = AddFormula(u"MA", u"MA5:MA(CLOSE(),5);");
  const int stock = SelectStock();
  // The stock must not be an index: formulas are remembered separately for indexes and for other
  // stocks, and the `false` in the lookups below asks for the second memory.
  ASSERT_FALSE(CMarketMemoryDb::IsBelongZS(stock));
  CChartbaseProbeWnd main(Pane::KLineMain);
  CChartbaseProbeWnd vice(Pane::KLineVice);
  Make(main, 1, 7);
  Make(vice, 1, 8, CRect(0, 300, 600, 500));

  // Nothing stored: the main chart of a K-line page starts with "MA".
  EXPECT_EQ(main.m_pGrapher->formulaId, ma);
  EXPECT_EQ(vice.m_pGrapher->formulaId, -1);
  // A formula is chosen by sending its id as the command id, the way a menu entry would. Formula
  // ids and the ID_CHART_ commands therefore share one range of numbers in this handler.
  main.SendMessage(WM_COMMAND, static_cast<WPARAM>(macd));
  vice.SendMessage(WM_COMMAND, static_cast<WPARAM>(macd));
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, pageId, 7), macd);
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, pageId, 8), macd);
  // The choice went to the memory for ordinary stocks; the one for indexes, asked for with `true`,
  // is still empty.
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(true, pageId, 8), -1);
  EXPECT_EQ(main.m_pGrapher->formulaId, macd);
  EXPECT_EQ(vice.m_pGrapher->formulaId, macd);

  // The main chart choosing its indicator again takes it off and stores none; an indicator
  // window keeps it.
  main.SendMessage(WM_COMMAND, static_cast<WPARAM>(macd));
  vice.SendMessage(WM_COMMAND, static_cast<WPARAM>(macd));
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, pageId, 7), -1);
  EXPECT_EQ(main.m_pGrapher->formulaId, -1);
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, pageId, 8), macd);
  EXPECT_EQ(vice.m_pGrapher->formulaId, macd);

  // With an index selected the other memory of the page counts.
  const int index = AddStock(u"000001", "SH", 0, ChartbaseHistory(60));
  ASSERT_TRUE(CMarketMemoryDb::IsBelongZS(index));
  // The windows are not told of the new stock. The next command still lands in the index memory,
  // so the window looks at the engine's selected stock at the moment of the command.
  CDataCacheEngine::SelectStock(index, false, false);
  vice.SendMessage(WM_COMMAND, static_cast<WPARAM>(ma));
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(true, pageId, 8), ma);
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, pageId, 8), macd);

  // Ids that name no formula, or a directory, change nothing.
  const int directory = ChartbaseDirectory(0, u"目录");
  // The directory has a record but is no formula, and 12999 has no record at all. Both leave the
  // id stored before in place.
  for (int id : {directory, 12999}) {
    vice.SendMessage(WM_COMMAND, static_cast<WPARAM>(id));
    EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(true, pageId, 8), ma);
  }
}

TEST_F(ChartWndBaseTest, TradingAndColouredKFormulasGoToTheSelectedStock) {
  const int trade = AddFormula(u"TS", u"IF CLOSE()>OPEN() THEN BUY(); ELSE SELL();", FORMULA_TYPE_TRADE);
  const int colourK = AddFormula(u"CK", u"CLOSE()>OPEN();", FORMULA_TYPE_COLORK);
  SelectStock();
  CChartbaseProbeWnd main(Pane::KLineMain);
  Make(main, 1, 49);
  // Whatever the window shows at the start is kept for comparison, so the check below holds for
  // any starting formula.
  const int shown = main.m_pGrapher->formulaId;
  auto cache = CDataCacheEngine::GetSelectedCache();
  main.SendMessage(WM_COMMAND, static_cast<WPARAM>(trade));
  // The trading formula is kept in two places, the stock's cache and the page, and choosing it
  // again has to clear both. For the coloured K-lines the cache is what gets checked.
  EXPECT_EQ(cache->GetTradeFormulaID(), trade);
  EXPECT_EQ(CStockTemplateMemoryDb::GetTradeFormulaIDInPage(pageId), trade);
  main.SendMessage(WM_COMMAND, static_cast<WPARAM>(colourK));
  EXPECT_EQ(cache->GetWckxFormulaID(), colourK);
  // Neither touches the window's own indicator.
  EXPECT_EQ(main.m_pGrapher->formulaId, shown);
  EXPECT_EQ(CStockTemplateMemoryDb::GetFormulaID(false, pageId, 49), -1);
  // Choosing the trading system again switches it off, and the page keeps none.
  main.SendMessage(WM_COMMAND, static_cast<WPARAM>(trade));
  EXPECT_EQ(cache->GetTradeFormulaID(), -1);
  EXPECT_EQ(CStockTemplateMemoryDb::GetTradeFormulaIDInPage(pageId), -1);
}

TEST_F(ChartWndBaseTest, StaleOrDirectoryFormulasFallBackByPageAndWindow) {
  const int ma = AddFormula(u"MA", u"MA5:MA(CLOSE(),5);");
  const int kdj = AddFormula(u"KDJ", u"K:CLOSE()-LOW();");
  const int directory = ChartbaseDirectory(0, u"技术指标");
  // An id without a record in the library, as is left behind when a stored formula is deleted.
  constexpr int kDeleted = 9876;
  SelectStock();
  struct Case {
    const char* name;
    int pageMode;
    Pane pane;
    int stored;
    bool force;
    int expected;
  };
  // A K-line main chart falls back to the formula named "MA". A K-line indicator window keeps the
  // id it found, so 9876 stays 9876 even without a record. Intraday windows drop to -1. A window
  // forced to K-line mode ignores even a valid stored id and also ends at -1.
  const Case cases[] = {
      {"K-line main, deleted", 1, Pane::KLineMain, kDeleted, false, ma},
      {"K-line main, directory", 1, Pane::KLineMain, directory, false, ma},
      {"K-line main, none stored", 1, Pane::KLineMain, -1, false, ma},
      {"K-line indicator, deleted", 1, Pane::KLineVice, kDeleted, false, kDeleted},
      {"intraday main, deleted", 2, Pane::FenshiMain, kDeleted, false, -1},
      {"intraday indicator, directory", 2, Pane::FenshiVice, directory, false, -1},
      {"intraday indicator, valid", 2, Pane::FenshiVice, kdj, false, kdj},
      {"K-line indicator, valid", 1, Pane::KLineVice, kdj, false, kdj},
      {"always K-line, valid", 1, Pane::KLineVice, kdj, true, -1},
  };
  UINT id = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored under the id the window is about to get, because the window reads it while it is
    // created. The id is raised in the call to Make, so no case sees what an earlier one stored.
    CStockTemplateMemoryDb::SetFormulaID(false, pageId, static_cast<int>(id), c.stored);
    CChartbaseProbeWnd wnd(c.pane);
    // Has to be set before Make, since it decides whether the stored formula is taken at all.
    wnd.m_bForceKLineMode = c.force;
    Make(wnd, c.pageMode, id++);
    EXPECT_EQ(wnd.m_pGrapher->formulaId, c.expected);
  }
}

TEST_F(ChartWndBaseTest, ALeftDragZoomsOnlyOverFourBarsOrMoreOfAKLineChart) {
  SelectStock(u"600000", 200);
  widget_test::HubListener screens({SMT_Update_UpdateKLineScreen});
  CChartbaseProbeWnd kline(Pane::KLineMain);
  Make(kline, 1, 9);
  const auto& axis = kline.m_pGrapher->priceAxis;
  // The drag starts one pixel inside bar 10. With bars no wider than a pixel that point would
  // already belong to the next one.
  ASSERT_GT(axis.BarWidth, 1.f);
  const int y = static_cast<int>(kline.m_pGrapher->plotRect.Y + 40);
  // Drags from the left edge of bar 10 to a point `bars` bar widths further right.
  auto drag = [&](CChartbaseProbeWnd& wnd, float bars) {
    const CPoint from(static_cast<int>(axis.Left + axis.BarWidth * 10 + 1), y);
    const CPoint to(static_cast<int>(from.x + axis.BarWidth * bars), y + 30);
    // The press can keep its handler in a tracking loop until the button is released, so the move
    // and the release cannot simply follow it in the code. The timer delivers them while that loop
    // runs.
    std::vector<std::function<void()>> steps = {
        [&] { SendMouse(wnd, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); },
        [&] { SendMouse(wnd, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton); }};
    size_t step = 0;
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
      // The timer goes on ticking after the release until it is stopped, hence the check of the
      // step.
      if (step < steps.size()) steps[step++]();
    });
    script.start(5);
    SendMouse(wnd, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    script.stop();
  };
  // From bar 10, 3.2 widths end in bar 13, a difference of 3, which is still too little. The 6.5
  // widths further down end in bar 16, a difference of 6, and zoom once.
  drag(kline, 3.2f);  // the last bar index under it exceeds the first by 3
  EXPECT_TRUE(screens.Take().empty());
  EXPECT_FALSE(kline.HasSelection());
  drag(kline, 6.5f);
  EXPECT_EQ(screens.Take().size(), 1u);
  // The rubber band of a zoom is used up by it and does not stay behind as a selection.
  EXPECT_FALSE(kline.HasSelection());
  EXPECT_EQ(CWnd::GetFocus(), &kline);
  EXPECT_EQ(kline.m_pClicked, &kline);

  CChartbaseProbeWnd intraday(Pane::FenshiMain);
  Make(intraday, 2, 10, CRect(0, 300, 600, 600));
  // The lambda measures with the K-line chart's axis, so this is the same kind of pixel distance,
  // 60 of that chart's bars. It is far beyond the limit, which leaves the page mode as the reason
  // that nothing zooms.
  drag(intraday, 60.f);
  EXPECT_TRUE(screens.Take().empty());
}

TEST_F(ChartWndBaseTest, AClickOnTheSelectionSnapsItToWholeBarsOrDropsIt) {
  SelectStock(u"600000", 200);
  CChartbaseProbeWnd wnd(Pane::KLineMain);
  Make(wnd, 1, 45);
  const auto& axis = wnd.m_pGrapher->priceAxis;
  const int y = static_cast<int>(wnd.m_pGrapher->plotRect.Y + 20);
  // Turns a bar position into a pixel. The half bars used below put the point in the middle of a
  // bar, where cutting off the fraction cannot move it into the neighbour.
  auto barX = [&](float bars) { return static_cast<int>(axis.Left + axis.BarWidth * bars); };
  // Wide enough: the selection spans whole bars from the first to the last under it.
  wnd.m_tracker.m_rect.SetRect(barX(20.5f), y, barX(30.5f), y + 60);
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(barX(25), y + 30));
  ASSERT_TRUE(wnd.HasSelection());
  EXPECT_EQ(wnd.m_tracker.m_rect.left, static_cast<int>(CDataGrapherBase::PosToX(axis, 20)));
  EXPECT_EQ(wnd.m_tracker.m_rect.right, static_cast<int>(CDataGrapherBase::PosToX(axis, 30)));
  EXPECT_EQ(wnd.m_pClicked, &wnd);
  // Two bars only: the selection goes.
  wnd.m_tracker.m_rect.SetRect(barX(20.5f), y, barX(22.5f), y + 60);
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(barX(21.5f), y + 30));
  EXPECT_FALSE(wnd.HasSelection());
}

TEST_F(ChartWndBaseTest, DoubleClicksSwitchTheCrossLineModeForEveryChart) {
  SelectStock();
  widget_test::HubListener moves({SMT_MouseMove});
  CChartbaseProbeWnd first(Pane::KLineMain);
  CChartbaseProbeWnd second(Pane::KLineVice);
  Make(first, 1, 11);
  Make(second, 1, 12, CRect(0, 300, 600, 500));

  // Switching the mode on also broadcasts the mouse position, so that charts can draw the cross
  // line before the mouse moves again. The point is sent in screen coordinates because the charts
  // have different origins.
  first.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 80));
  EXPECT_TRUE(CDataCacheEngine::GetIsCrossLineMode());
  const auto seen = moves.Take();
  ASSERT_FALSE(seen.empty());
  CPoint screen(100, 80);
  first.ClientToScreen(&screen);
  EXPECT_EQ(CPoint(seen.back().point), screen);

  // A double click on any chart while the mode is on ends it in all of them.
  second.m_pGrapher->crossLine.x = 50;
  second.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 30));
  // Lets messages still queued reach both charts before their cross lines are read.
  vt::test::PumpPending();
  EXPECT_FALSE(CDataCacheEngine::GetIsCrossLineMode());
  for (CChartbaseProbeWnd* wnd : {&first, &second}) {
    // -0.1 in both coordinates is the painter's value for having no cross line.
    EXPECT_FLOAT_EQ(wnd->m_pGrapher->crossLine.x, -0.1f);
    EXPECT_FLOAT_EQ(wnd->m_pGrapher->crossLine.y, -0.1f);
  }
}

TEST_F(ChartWndBaseTest, TitleRowButtonsEndAtTheRightEdgeAndReserveTheirWidth) {
  CChartbaseProbeWnd main(Pane::KLineMain);
  CChartbaseProbeWnd vice(Pane::KLineVice);
  CChartbaseProbeWnd intraday(Pane::FenshiVice);
  CChartbaseProbeWnd always(Pane::KLineVice);
  always.m_bForceKLineMode = true;
  Make(main, 1, 13);
  Make(vice, 1, 14, CRect(0, 300, 600, 450));
  Make(always, 1, 16, CRect(0, 450, 600, 600));
  auto captions = [](CChartbaseProbeWnd& wnd) {
    std::vector<CXStringT> texts;
    for (CStockButtonBase* button : *wnd.m_buttons.m_spRightButtons) texts.push_back(button->m_strCaption);
    return texts;
  };
  EXPECT_EQ(captions(main), (std::vector<CXStringT>{u"改参数"}));
  EXPECT_EQ(captions(vice), (std::vector<CXStringT>{u"改参数", u"加指标", u"换指标", u"×"}));
  // A window forced to K-line mode keeps a fixed content, so it gets no buttons to change it.
  EXPECT_TRUE(captions(always).empty());

  // Left to right in set order, one pixel apart, ending at cx - 1; "×" keeps its own width.
  const auto& set = *vice.m_buttons.m_spRightButtons;
  // Holds the rectangle of the button to the left. It is first used from the second button on, so
  // its starting value does not count.
  CRect previous(0, 0, 0, 0);
  for (size_t i = 0; i < set.size(); ++i) {
    CRect r;
    set[i]->GetWindowRect(&r);
    vice.ScreenToClient(&r);
    EXPECT_EQ(r.top, 1);
    if (i + 1 < set.size()) {
      EXPECT_EQ(r.Width(), 60) << i;
    }
    if (i > 0) {
      EXPECT_EQ(r.left, previous.right + 1) << i;
    }
    if (i + 1 == set.size()) {
      // The window is 600 wide and the strip ends at cx - 1, so 599.
      EXPECT_EQ(r.right, 599);
      EXPECT_LT(r.Width(), 60);
    }
    previous = r;
  }
  // The painter keeps the width of the strip and 10 pixels more free in its title row, so its text
  // does not run under the buttons. For the single button of the main chart that is 60 + 10 = 70.
  EXPECT_EQ(vice.m_pGrapher->titleReserve, vice.m_buttons.GetTotalWidth() + 10);
  EXPECT_EQ(main.m_pGrapher->titleReserve, 60 + 10);

  // In an intraday page the strip stops before the painter's percent strip.
  CChartbaseProbeWnd fenshiMain(Pane::FenshiMain);
  Make(fenshiMain, 2, 15, CRect(0, 0, 600, 300));
  CRect r;
  (*fenshiMain.m_buttons.m_spRightButtons)[fenshiMain.m_buttons.m_spRightButtons->size() - 1]->GetWindowRect(&r);
  fenshiMain.ScreenToClient(&r);
  // The percent strip belongs to the painter and its width depends on the layout, so it is read
  // from there rather than written as a number.
  EXPECT_EQ(r.right, 599 - static_cast<int>(fenshiMain.m_pGrapher->rightScaleRect.Width));
}

TEST_F(ChartWndBaseTest, RendersAChartWithItsTitleRowButtons) {
  const int ma = AddFormula(u"MA", u"MA5:MA(CLOSE(),5);MA10:MA(CLOSE(),10);");
  const int macd = AddFormula(u"MACD", u"DIFF:EMA(CLOSE(),12)-EMA(CLOSE(),26);DEA:EMA(DIFF,9);");
  SelectStock(u"600000", 160);
  // Both formulas are stored before the windows exist and are picked up at creation, so no command
  // is needed here.
  CStockTemplateMemoryDb::SetFormulaID(false, pageId, 17, ma);
  CStockTemplateMemoryDb::SetFormulaID(false, pageId, 18, macd);
  CChartbaseProbeWnd main(Pane::KLineMain);
  CChartbaseProbeWnd vice(Pane::KLineVice);
  Make(main, 1, 17, CRect(0, 0, 800, 380));
  Make(vice, 1, 18, CRect(0, 380, 800, 600));
  EXPECT_EQ(vice.m_pGrapher->formulaId, macd);
  main.Invalidate(FALSE);
  vice.Invalidate(FALSE);
  main.UpdateWindow();
  vice.UpdateWindow();
  EXPECT_FALSE(vt::test::RenderToPng(host, "chart_window_base").empty());
}

TEST_F(ChartWndBaseTest, TheMenuFollowsPageWindowAndStock) {
  // Takes the place of the menu on screen: ShowContextMenu comes back without a user, and the
  // items it would have shown are kept for the checks.
  CMenuChooserRecorder menus;
  // No stock: formula items disabled, no trading or coloured K-lines, "加入到自选股".
  {
    CChartbaseProbeWnd main(Pane::KLineMain);
    Make(main, 1, 21);
    // The first argument says whether the click was on a selection. With false the menu begins
    // with F10; with true, further down, the range statistics come first.
    main.ShowContextMenu(false, CPoint(50, 50));
    ASSERT_EQ(menus.Tracks().size(), 1u);
    EXPECT_EQ(menus.Tracks()[0].request.flags, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON);
    EXPECT_EQ(ChartbaseMenuItems(menus).front().text, u"F10");
    ASSERT_NE(ChartbaseFindItem(menus, ID_CHART_EDIT_FORMULA), nullptr);
    // Both bits are compared together, so an item that is merely greyed or merely disabled would
    // fail.
    EXPECT_EQ(ChartbaseFindItem(menus, ID_CHART_EDIT_FORMULA)->state & (MF_GRAYED | MF_DISABLED),
              MF_GRAYED | MF_DISABLED);
    EXPECT_NE(ChartbaseFindItem(menus, ID_CHART_ADJUST_PARAMETERS)->state & MF_DISABLED, 0u);
    EXPECT_NE(ChartbaseFindItem(menus, ID_CHART_FORMULA_USAGE)->state & MF_DISABLED, 0u);
    EXPECT_EQ(ChartbaseFindItem(menus, u"交易模型"), nullptr);
    EXPECT_EQ(ChartbaseFindItem(menus, u"五彩K线"), nullptr);
    EXPECT_NE(ChartbaseFindItem(menus, ID_CHART_ADD_TO_WATCHLIST), nullptr);
    EXPECT_EQ(ChartbaseFindItem(menus, ID_CHART_STOCK_FORUM1), nullptr);
  }

  const int ma = AddFormula(u"MA", u"MA5:MA(CLOSE(),5);");
  const int stock = SelectStock();
  CStockTemplateMemoryDb::SetFormulaID(false, pageId, 22, ma);
  {
    CChartbaseProbeWnd main(Pane::KLineMain);
    main.forums = true;
    Make(main, 1, 22);
    main.ShowContextMenu(true, CPoint(50, 50));
    const auto& items = ChartbaseMenuItems(menus);
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0].text, u"时段统计");
    EXPECT_EQ(items[0].id, ID_CHART_RANGE_STATISTICS);
    EXPECT_NE(ChartbaseFindItem(menus, u"交易模型"), nullptr);
    EXPECT_NE(ChartbaseFindItem(menus, u"五彩K线"), nullptr);
    EXPECT_NE(ChartbaseFindItem(menus, u"所有指标"), nullptr);
    EXPECT_NE(ChartbaseFindItem(menus, u"常用指标"), nullptr);
    EXPECT_NE(ChartbaseFindItem(menus, ID_CHART_MATCH_WCKX), nullptr);
    EXPECT_EQ(ChartbaseFindItem(menus, ID_CHART_EDIT_FORMULA)->state & (MF_GRAYED | MF_DISABLED), 0u);
    EXPECT_NE(ChartbaseFindItem(menus, ID_CHART_STOCK_FORUM1), nullptr);
    EXPECT_NE(ChartbaseFindItem(menus, ID_CHART_STOCK_FORUM2), nullptr);
    EXPECT_EQ(ChartbaseFindItem(menus, ID_CHART_SHOW_CALL_AUCTION), nullptr);
    EXPECT_EQ(ChartbaseFindItem(menus, ID_CHART_EXIT_TRADE), nullptr);
  }

  // In a watch list: "从自选股里删除".
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddDirectory(u"我的自选"));
  // From here on the stock is in a watch list, for the remaining blocks of this test too. The menu
  // offers to remove it in place of adding it.
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"我的自选", stock, true));
  {
    CChartbaseProbeWnd vice(Pane::FenshiVice);
    Make(vice, 2, 23);
    vice.ShowContextMenu(false, CPoint(50, 50));
    EXPECT_NE(ChartbaseFindItem(menus, ID_CHART_REMOVE_FROM_WATCHLIST), nullptr);
    EXPECT_EQ(ChartbaseFindItem(menus, ID_CHART_ADD_TO_WATCHLIST), nullptr);
    // An intraday indicator window: no coloured-K match, no intraday display items.
    EXPECT_EQ(ChartbaseFindItem(menus, u"匹配五彩K线"), nullptr);
    EXPECT_EQ(ChartbaseFindItem(menus, ID_CHART_SHOW_CALL_AUCTION), nullptr);
    EXPECT_EQ(ChartbaseFindItem(menus, ID_CHART_GRADIENT_INTRADAY), nullptr);
    EXPECT_EQ(ChartbaseFindItem(menus, u"交易模型"), nullptr);
  }
  {
    // A reference to the settings shared by the whole program. The menu reads them when it is
    // built, so they are set before ShowContextMenu, one on and one off, to see both states of the
    // check mark.
    auto& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
    setting.m_bUseJhjj = true;
    setting.m_bGradientFst = false;
    CChartbaseProbeWnd main(Pane::FenshiMain);
    Make(main, 2, 24);
    main.ShowContextMenu(false, CPoint(50, 50));
    ASSERT_NE(ChartbaseFindItem(menus, ID_CHART_SHOW_CALL_AUCTION), nullptr);
    EXPECT_NE(ChartbaseFindItem(menus, ID_CHART_SHOW_CALL_AUCTION)->state & MF_CHECKED, 0u);
    EXPECT_EQ(ChartbaseFindItem(menus, ID_CHART_GRADIENT_INTRADAY)->state & MF_CHECKED, 0u);
    EXPECT_EQ(ChartbaseMenuItems(menus).back().id, ID_CHART_GRADIENT_INTRADAY);
    EXPECT_EQ(ChartbaseFindItem(menus, u"匹配五彩K线"), nullptr);
  }
}

TEST_F(ChartWndBaseTest, RendersTheMenuOfAMainKLineChart) {
  AddFormula(u"MA", u"MA5:MA(CLOSE(),5);");
  SelectStock();
  CChartbaseProbeWnd main(Pane::KLineMain);
  main.forums = true;
  Make(main, 1, 47);
  std::string path;
  // Each entry's text drawn dark in its row of the picture, in the menu's order.
  std::vector<QString> drawn;
  size_t entries = 0;
  // The chooser receives the finished menu in place of a user and returns the chosen command; 0
  // means nothing was chosen. It captures locals by reference, so the previous chooser has to be
  // put back before they go.
  const MenuChooser previous = SetMenuChooser([&](const MenuTrackRequest& request) -> UINT {
    std::unique_ptr<QWidget> widget(CreateMenuWidget(request.menu, request.flags, [](UINT) {}));
    path = vt::test::RenderToPng(*widget, "chart_window_menu");
    const QImage image = vt::test::RenderImage(*widget);
    // If the widget were no QMenu, nothing would be counted and both numbers would agree at zero;
    // the demand for at least ten entries below catches that.
    if (const auto* menu = qobject_cast<const QMenu*>(widget.get())) {
      for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        ++entries;
        const int dark = vt::test::CountPixels(image, menu->actionGeometry(action),
                                               [](COLORREF c) { return GetRValue(c) < 100; });
        // More than 20 dark pixels within the entry's own rectangle count as drawn text. Comparing
        // the number of such entries with the number of visible ones shows that no text is missing
        // from the picture.
        if (dark > 20) drawn.push_back(action->text());
      }
    }
    return 0;
  });
  main.ShowContextMenu(true, CPoint(200, 200));
  SetMenuChooser(previous);
  EXPECT_FALSE(path.empty());
  EXPECT_EQ(drawn.size(), entries);
  ASSERT_GE(drawn.size(), 10u);
  EXPECT_EQ(drawn.front(), QString::fromUtf16(u"时段统计"));
  EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), QString::fromUtf16(u"编辑指标公式")) != drawn.end());
  EXPECT_EQ(drawn.back(), QString::fromUtf16(u"加入到自选股"));
}

TEST_F(ChartWndBaseTest, FormulaCommandsNeedAFormula) {
  // Accepted parameters are written to the formula table.
  std::filesystem::create_directories(vt::test::HomeDir() + "/Data");
  ASSERT_TRUE(DatavaultStart());
  // Stops the store through a destructor, so it is also stopped when a fatal assertion leaves the
  // test early.
  struct Stop {
    ~Stop() { DatavaultStop(); }
  } stop;
  CMessageBoxRecorder boxes;
  SelectStock();
  CChartbaseProbeWnd vice(Pane::KLineVice);
  Make(vice, 1, 25);
  // The window has no formula yet. Three commands follow, but one message box is expected from
  // them together, and no dialog is run.
  vice.SendMessage(WM_COMMAND, ID_CHART_ADJUST_PARAMETERS);
  vice.SendMessage(WM_COMMAND, ID_CHART_EDIT_FORMULA);
  vice.SendMessage(WM_COMMAND, ID_CHART_FORMULA_USAGE);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"当前窗口没有任何指标在运行，请先选择一个指标!"}));
  EXPECT_EQ(vice.parameterRuns, 0);
  EXPECT_TRUE(vice.editorRuns.empty());
  EXPECT_TRUE(vice.usages.empty());

  // With a formula: the parameter copy replaces the record only when accepted.
  const int directory = ChartbaseDirectory(0, u"技术指标");
  const int rsi = AddFormula(u"RSI", u"R:CLOSE()-OPEN();");
  tag_STOCK_FORMULALIBRARY_STRUCT record = *CFormulaLibraryMemoryDb::GetRecordByID(rsi);
  record._ParentId = directory;
  record._UsageNotes = u"看超买超卖";
  record._Parameters = u"N:6";
  // The record carries the id of an existing formula, so this replaces it in place and returns the
  // same id. The directory is needed for the editor check below, which expects the formula's
  // parent along with its id.
  ASSERT_EQ(CFormulaLibraryMemoryDb::AddFormulaScript(directory, record), rsi);
  vice.SendMessage(WM_COMMAND, static_cast<WPARAM>(rsi));
  widget_test::HubListener changes({SMT_UpdateFormulaChanged});
  // The answer is still IDCANCEL at this point. The copy is changed to "N:9" all the same, and the
  // library must go on holding "N:6" and send no change message.
  vice.editParameters = [](tag_STOCK_FORMULALIBRARY_STRUCT& copy) { copy._Parameters = u"N:9"; };
  vice.SendMessage(WM_COMMAND, ID_CHART_ADJUST_PARAMETERS);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(rsi)->_Parameters, u"N:6");
  EXPECT_TRUE(changes.Take().empty());
  vice.parameterAnswer = IDOK;
  vice.SendMessage(WM_COMMAND, ID_CHART_ADJUST_PARAMETERS);
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(rsi)->_Parameters, u"N:9");
  EXPECT_EQ(changes.Take().size(), 1u);
  // A disk that takes nothing more: "保存失败" with the reason, and the formula keeps what
  // its file holds.
  vice.editParameters = [](tag_STOCK_FORMULALIBRARY_STRUCT& copy) { copy._Parameters = u"N:12"; };
  {
    // The limit lasts for this block, so writing works again for the rest of the test.
    FileSizeLimit full(1);
    vice.SendMessage(WM_COMMAND, ID_CHART_ADJUST_PARAMETERS);
  }
  ASSERT_EQ(boxes.Texts().size(), 2u);
  // rfind with position 0 tests the beginning of the text. The reason after it comes from the
  // system and is left open.
  EXPECT_EQ(boxes.Texts()[1].rfind(u"保存失败：数据文件<FormulaLib.dat>无法写入：", 0), 0u)
      << Utf16ToUtf8(boxes.Texts()[1]);
  // The new value "N:12" must not stay in memory when it could not be written; library and file
  // keep agreeing on "N:9".
  EXPECT_EQ(CFormulaLibraryMemoryDb::GetRecordByID(rsi)->_Parameters, u"N:9");
  EXPECT_TRUE(changes.Take().empty());
  boxes.Clear();

  vice.editorAnswer = IDOK;
  // The editor saves by itself, so the command has nothing to write after IDOK and just announces
  // that formulas changed.
  vice.SendMessage(WM_COMMAND, ID_CHART_EDIT_FORMULA);
  EXPECT_EQ(vice.editorRuns, (std::vector<std::pair<int, int>>{{rsi, directory}}));
  EXPECT_EQ(changes.Take().size(), 1u);
  vice.SendMessage(WM_COMMAND, ID_CHART_FORMULA_USAGE);
  EXPECT_EQ(vice.usages, (std::vector<CXStringT>{u"看超买超卖"}));
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(ChartWndBaseTest, TitleButtonsCloseAddAndChangeIndicatorWindows) {
  const int kdj = AddFormula(u"KDJ", u"K:CLOSE()-LOW();");
  const int trade = AddFormula(u"TS", u"IF CLOSE()>OPEN() THEN BUY(); ELSE SELL();", FORMULA_TYPE_TRADE);
  SelectStock();
  widget_test::HubListener shortcuts({SMT_ShortCut});
  CChartbaseProbeWnd vice(Pane::KLineVice);
  CChartbaseProbeWnd main(Pane::KLineMain);
  // This id belongs to a window directly in the page, outside any column, which is the case the
  // add and close commands are tested for here.
  Make(vice, 1, 4242);
  Make(main, 1, 26, CRect(0, 300, 600, 600));

  // "×" closes a pane of the window's own column only; outside a column nobody is asked.
  // (Inside one: StackWndTest.)
  vice.SendMessage(WM_COMMAND, ID_CHART_CLOSE_INDICATOR);
  EXPECT_TRUE(shortcuts.Take().empty());

  // "加指标": sub-chart formulas; an indicator chosen outside a column asks the column of
  // the active page for a window with it.
  vice.pickerAnswer = kdj;
  vice.SendMessage(WM_COMMAND, ID_CHART_ADD_INDICATOR);
  auto seen = shortcuts.Take();
  ASSERT_EQ(seen.size(), 1u);
  // The request travels as a short-cut message: wParam 1185 names it and lParam carries the chosen
  // formula's id.
  EXPECT_EQ(seen[0].wParam, 1185u);
  EXPECT_EQ(seen[0].lParam, kdj);
  // Neither a cancelled picker nor a trading formula leads to a new window; a sub-chart can hold
  // indicators alone.
  for (int answer : {-1, trade}) {
    vice.pickerAnswer = answer;
    vice.SendMessage(WM_COMMAND, ID_CHART_ADD_INDICATOR);
    EXPECT_TRUE(shortcuts.Take().empty()) << answer;
  }

  // "换指标": applied to the window itself; main charts pick among main-chart formulas.
  vice.pickerAnswer = kdj;
  vice.SendMessage(WM_COMMAND, ID_CHART_CHANGE_INDICATOR);
  EXPECT_EQ(vice.m_pGrapher->formulaId, kdj);
  main.SendMessage(WM_COMMAND, ID_CHART_CHANGE_INDICATOR);
  // Three runs from adding, each with mode 1, then one from changing with mode 2. The restriction
  // is 0 for the indicator window and 1 for the main chart, which limits the choice to main-chart
  // formulas.
  EXPECT_EQ(vice.pickerRuns,
            (std::vector<std::pair<int, int>>{{1, 0}, {1, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(main.pickerRuns, (std::vector<std::pair<int, int>>{{2, 1}}));

  vice.SendMessage(WM_COMMAND, ID_CHART_F10);
  seen = shortcuts.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wParam, 1112u);
  EXPECT_EQ(seen[0].lParam, -1);
}

TEST_F(ChartWndBaseTest, TheFormulaManagerPicksWithItsSettingsAndResetsThem) {
  const int kdj = AddFormula(u"KDJ", u"K:CLOSE()-LOW();");
  SelectStock();
  CChartbaseProbeWnd main(Pane::KLineMain);
  Make(main, 1, 46);
  // The command now goes through the real dialog, which is modal: SendMessage returns after the
  // dialog is closed, so a timer has to look at it and close it meanwhile.
  main.realPicker = true;
  struct Seen {
    int origin, kind, chosen;
    // The -9 values are ones the dialog does not set, so a script that never found the dialog
    // shows up in the checks.
    CXStringT caption;
  } seen{-9, -9, -9, u""};
  QTimer script;
  QObject::connect(&script, &QTimer::timeout, [&] {
    CFormulaManagerDialog* dialog = ActiveFormulaManagerDialog;
    // The timer can tick before the dialog is up, so it keeps trying until the window is visible
    // and stops itself after that.
    if (dialog == nullptr || !dialog->IsWindowVisible()) return;
    script.stop();
    // Read while the dialog is open, because the three globals are put back as soon as the picker
    // returns.
    seen = {FormulaManagerOrigin, FormulaRunTargetKind, FormulaRunChosenId, u""};
    dialog->GetWindowText(seen.caption);
    FormulaRunChosenId = kdj;  // as a double click on it would
    // Closing by cancel does not lose the choice: what counts is the id left in
    // FormulaRunChosenId, and the chart takes that formula.
    dialog->OnCancel();
  });
  script.start(5);
  main.SendMessage(WM_COMMAND, ID_CHART_CHANGE_INDICATOR);
  script.stop();
  // Origin 2 and kind 1 are the mode and restriction that a main chart passes when its indicator
  // is changed.
  EXPECT_EQ(seen.origin, 2);
  EXPECT_EQ(seen.kind, 1);
  EXPECT_EQ(seen.chosen, -1);
  EXPECT_EQ(seen.caption, u"公式管理器");
  EXPECT_EQ(main.m_pGrapher->formulaId, kdj);
  // The globals are back at their resting values, so opening the manager later by another way does
  // not start in picking mode.
  EXPECT_EQ(FormulaManagerOrigin, 0);
  EXPECT_EQ(FormulaRunTargetKind, 2);
  EXPECT_EQ(FormulaRunChosenId, -1);
}

TEST_F(ChartWndBaseTest, WatchListAndForumCommandsActOnTheSelectedStock) {
  CMessageBoxRecorder boxes;
  CChartbaseProbeWnd vice(Pane::KLineVice);
  Make(vice, 1, 27);
  // No stock is selected yet, so the four commands must end quietly, without a dialog, an address
  // or a message box.
  for (UINT id : {ID_CHART_ADD_TO_WATCHLIST, ID_CHART_REMOVE_FROM_WATCHLIST, ID_CHART_STOCK_FORUM1,
                  ID_CHART_STOCK_FORUM2}) {
    vice.SendMessage(WM_COMMAND, id);
  }
  EXPECT_TRUE(vice.watchListRuns.empty());
  EXPECT_TRUE(vice.opened.empty());
  EXPECT_TRUE(boxes.Texts().empty());

  const int stock = SelectStock(u"600036");
  vice.SendMessage(WM_COMMAND, ID_CHART_ADD_TO_WATCHLIST);
  EXPECT_EQ(vice.watchListRuns, std::vector<int>{stock});
  vice.SendMessage(WM_COMMAND, ID_CHART_STOCK_FORUM1);
  vice.SendMessage(WM_COMMAND, ID_CHART_STOCK_FORUM2);
  EXPECT_EQ(vice.opened, (std::vector<CXStringT>{u"https://guba.eastmoney.com/topic,600036.html",
                                                 u"https://t.10jqka.com.cn/sh,600036,1"}));

  ASSERT_TRUE(CCustomChoiceMemoryDb::AddDirectory(u"自选一"));
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"自选一", stock, true));
  widget_test::HubListener changes({SMT_UpdateCustomChoiceLibChanged});
  // The answers are queued ahead of the question. Cancel must leave the stock in its list, and OK
  // removes it and sends one change message; the single message counted at the end covers both
  // attempts.
  boxes.QueueAnswer(IDCANCEL);
  vice.SendMessage(WM_COMMAND, ID_CHART_REMOVE_FROM_WATCHLIST);
  EXPECT_TRUE(CCustomChoiceMemoryDb::ExistStockID(stock));
  boxes.QueueAnswer(IDOK);
  vice.SendMessage(WM_COMMAND, ID_CHART_REMOVE_FROM_WATCHLIST);
  EXPECT_FALSE(CCustomChoiceMemoryDb::ExistStockID(stock));
  EXPECT_EQ(changes.Take().size(), 1u);
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_EQ(boxes.Texts()[0], u"将股票<股票600036>从自选股里删除？");
  // The mask strips icon and default-button bits, so the comparison is about the set of buttons
  // alone.
  EXPECT_EQ(boxes.Requests()[0].type & MB_TYPEMASK, MB_OKCANCEL);
}

TEST_F(ChartWndBaseTest, SubscribesWhileItLivesAndGivesUpItsFormulaWhenItGoes) {
  const int kdj = AddFormula(u"KDJ", u"K:CLOSE()-LOW();");
  SelectStock();
  const StockMessageType types[] = {SMT_UpdateUITemplatePageActive, SMT_UpdateKLTypeChanged, SMT_UsedPowerChanged,
                                    SMT_UpdateFormulaChanged, SMT_UpdateRealTime, SMT_UpdateKLDays,
                                    SMT_UpdateKLMins, SMT_UpdatePK, SMT_UpdatePower, SMT_MouseMove, SMT_Key_Left,
                                    SMT_Key_Right, SMT_Key_Up, SMT_Key_Down, SMT_Update_UpdateKLineScreen,
                                    SMT_SelectStock, SMT_ShortCut};
  // Other windows may be registered for the same messages, so the counts are compared with those
  // from before and not with fixed numbers.
  std::vector<int> before;
  for (StockMessageType type : types) before.push_back(CRelayhub::GetNumberOfMsgWnd(type));
  CStockTemplateMemoryDb::SetFormulaID(false, pageId, 40, kdj);
  // Held by pointer so that DestroyWindow can be called while the object lives on, and the painter
  // can still be read afterwards.
  auto wnd = std::make_unique<CChartbaseProbeWnd>(Pane::KLineVice);
  Make(*wnd, 1, 40);
  for (size_t i = 0; i < std::size(types); ++i) {
    EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(types[i]), before[i] + 1) << types[i];
  }
  auto cache = CDataCacheEngine::GetSelectedCache();
  // The stock's cache holds a calculated formula while a window uses it. This window is its single
  // user, so the entry is gone once the window is destroyed.
  EXPECT_NE(cache->IsExistFormula(KLINE_MODE_KLINE, kdj), nullptr);
  wnd->DestroyWindow();
  for (size_t i = 0; i < std::size(types); ++i) EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(types[i]), before[i]);
  EXPECT_EQ(cache->IsExistFormula(KLINE_MODE_KLINE, kdj), nullptr);
  EXPECT_EQ(wnd->m_pGrapher->formulaId, -1);
}

TEST_F(ChartWndBaseTest, AnotherStockGivesThePainterItsCacheWithTheSameFormula) {
  const int kdj = AddFormula(u"KDJ", u"K:CLOSE()-LOW();");
  SelectStock(u"600000");
  CChartbaseProbeWnd wnd(Pane::KLineVice);
  Make(wnd, 1, 41);
  wnd.SendMessage(WM_COMMAND, static_cast<WPARAM>(kdj));
  // A selection marks bars of the old stock and has to go when the stock changes. The same
  // rectangle is set again below to show that it survives when the stock stays the same.
  wnd.m_tracker.m_rect.SetRect(10, 20, 60, 80);
  SelectStock(u"600016");
  EXPECT_TRUE(wnd.Repaints([&] { wnd.SendMessage(StockMessage(SMT_SelectStock)); }));
  EXPECT_EQ(wnd.m_pGrapher->cache, CDataCacheEngine::GetSelectedCache());
  EXPECT_EQ(wnd.m_pGrapher->formulaId, kdj);
  EXPECT_NE(wnd.m_pGrapher->formulaResult, nullptr);
  EXPECT_FALSE(wnd.HasSelection());
  // The same cache again changes nothing.
  wnd.m_tracker.m_rect.SetRect(10, 20, 60, 80);
  // The window compares its cache with the selected one and stops when they are equal, so a
  // repeated message costs no repaint.
  EXPECT_FALSE(wnd.Repaints([&] { wnd.SendMessage(StockMessage(SMT_SelectStock)); }));
  EXPECT_TRUE(wnd.HasSelection());
}

TEST_F(ChartWndBaseTest, RealTimeQuotesRepaintWhatTheLastMergeChanged) {
  SelectStock();
  CChartbaseProbeWnd kline(Pane::KLineMain);
  Make(kline, 1, 42);
  auto cache = kline.m_pGrapher->cache;
  // A changed newest bar matters to the picture when the page shows it; scrolled back, the checks
  // below would test something else.
  ASSERT_TRUE(cache->IsLastKLineInScreen(KLINE_MODE_KLINE));
  auto days = cache->GetDataContainer(KLINE_MODE_KLINE);
  ASSERT_NE(days, nullptr);
  // The two flags describe what the last merge did to the series. The test sets them by hand in
  // place of a merge, starting from nothing new.
  days->m_bNewBar = 0;
  days->m_bNeedRecalc = 0;
  // Starts as true, so that the false expected below must have come from the call.
  bool newBar = true;
  // Nothing new for this stock: nothing is painted (the next test shows what a tick paints).
  EXPECT_FALSE(kline.Repaints([&] { newBar = kline.OnRealTimeUpdate(); }));
  EXPECT_FALSE(newBar);
  // A bar appended to a K-line chart: a whole repaint, and the subclass hears of it.
  days->m_bNewBar = 1;
  kline.paintBoxes.clear();
  EXPECT_TRUE(kline.Repaints([&] { newBar = kline.OnRealTimeUpdate(); }));
  EXPECT_TRUE(newBar);
  ASSERT_EQ(kline.paintBoxes.size(), 1u);
  EXPECT_EQ(kline.paintBoxes[0], kline.GetGrapherRect());
  // Back-filled minutes matter only to periods up to 60 minutes.
  days->m_bNewBar = 0;
  days->m_bNeedRecalc = 1;
  EXPECT_FALSE(kline.Repaints([&] { newBar = kline.OnRealTimeUpdate(); }));
  EXPECT_FALSE(newBar);
  days->m_bNeedRecalc = 0;

  CDataCacheEngine::SetKType(KLINE_MODE_KLINE, KLINE_TYPE_MIN5);
  // After the change of period the container is fetched again: it is another series, with flags of
  // its own, and `days` still refers to the daily one.
  auto minutes = cache->GetDataContainer(KLINE_MODE_KLINE);
  ASSERT_NE(minutes, nullptr);
  minutes->m_bNeedRecalc = 1;
  EXPECT_TRUE(kline.Repaints([&] { newBar = kline.OnRealTimeUpdate(); }));
  EXPECT_TRUE(newBar);
  minutes->m_bNeedRecalc = 0;
}

// A tick that trades the newest bar within the page's scale has each K-line pane paint the
// columns of its newest bars alone, and the picture equals the whole pane painted after the
// tick, pixel for pixel. A tick that moves an indicator's earlier values (a formula that sets
// bars before the newest) or its scale has the pane painted whole (a new bar does too, as
// the test before shows).
TEST_F(ChartWndBaseTest, AKLineTickPaintsTheNewestColumnsToTheWholePaintsPicture) {
  // MACD-like lines and sticks; a line set back over earlier bars when the close passes 40,
  // held in a fixed scale by two constant lines; averages over the candles.
  const int macd = AddFormula(u"MACD", u"DIF:EMA(CLOSE(),12)-EMA(CLOSE(),26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;");
  // With lines at 2 and -1 the scale stays put, so what forces the whole repaint in this case is
  // the change of earlier bars and not a new extreme.
  const int back = AddFormula(u"BACK", u"B:BACKSET(CLOSE()>40,3);TOP:2;BOTTOM:-1;");
  const int ma = AddFormula(u"MA", u"MA5:MA(CLOSE(),5);MA10:MA(CLOSE(),10);");
  struct Tick {
    const char* what;
    int formula;
    float close;       // the newest bar's new close (its high and low follow it); the stock's
                       // bars stay from one case to the next
    bool columnsOnly;  // the main pane and the indicator pane paint the newest columns alone
    bool tradeMarks = false;  // buy marks left under the newest bars
  };
  // The newest of 120 bars closes at 20 + 0 + 119 * 0.02 = 22.38, with a high of 22.78 and a low
  // of 21.78. Closes of 22.1 to 22.3 stay inside that range and move no scale. 30.0 lies above the
  // highest high of the history, 24.56, and 45.0 also passes the 40 that sets values back.
  const Tick ticks[] = {{"within the scale", macd, 22.1f, true},
                        {"averages shared with the main chart", ma, 22.2f, true},
                        {"trade marks under the newest bars", macd, 22.3f, true, true},
                        {"a new indicator extreme", macd, 30.0f, false},
                        {"earlier values set back", back, 45.0f, false}};
  for (const Tick& tick : ticks) {
    SCOPED_TRACE(tick.what);
    SelectStock(u"600000", 120);
    CChartbaseProbeWnd main(Pane::KLineMain), vice(Pane::KLineVice);
    Make(main, 1, 44, CRect(0, 0, 700, 330));
    Make(vice, 1, 45, CRect(0, 330, 640, 560));  // narrower: its bars lie elsewhere
    ASSERT_EQ(main.m_pGrapher->formulaId, ma);  // the main chart's averages by name
    vice.SendMessage(WM_COMMAND, static_cast<WPARAM>(tick.formula));
    auto cache = main.m_pGrapher->cache;
    auto days = cache->GetDataContainer(KLINE_MODE_KLINE);
    ASSERT_NE(days, nullptr);
    auto& bars = days->m_BaseVector;
    // Written in every case, so marks of an earlier one do not stay. Inside this loop `back`
    // counts bars from the end and hides the formula id of the same name, which the check on the
    // main pane further down uses again.
    for (size_t back = 1; back <= 4; ++back) bars[bars.size() - back].m_bReserved = tick.tradeMarks ? 1 : 0;
    // Gets the first paint done before the tick, so that the boxes recorded later belong to the
    // tick alone.
    for (CChartbaseProbeWnd* wnd : {&main, &vice}) wnd->UpdateWindow();
    days->m_bNewBar = 0;
    days->m_bNeedRecalc = 0;
    // The newest bar trades on: the cache takes the tick, then the windows are told.
    auto& newest = days->m_BaseVector.back();
    newest.m_fClose = tick.close;
    // High and low are widened to take in the new close and are not narrowed, as for a bar that
    // goes on trading.
    newest.m_fHigh = std::max(newest.m_fHigh, tick.close);
    newest.m_fLow = std::min(newest.m_fLow, tick.close);
    tag_REALTIME_STRUCT quote;
    quote.m_StockID = cache->GetStockID();
    // The quote carries just the stock id, since the bar was already changed above. The call makes
    // the cache work on that change before the windows hear of it; the other order would have them
    // paint old values.
    cache->UpdateRealTime(quote, true);
    for (CChartbaseProbeWnd* wnd : {&main, &vice}) {
      wnd->paintBoxes.clear();
      wnd->SendMessage(StockMessage(SMT_UpdateRealTime));
      wnd->UpdateWindow();
      const CDataGrapherBase& painter = *wnd->m_pGrapher;
      ASSERT_EQ(wnd->paintBoxes.size(), 1u) << (wnd == &main ? "main" : "vice");
      const CRect box = wnd->paintBoxes[0];
      if (wnd == &main && tick.formula == back) {
        // The main pane does not show the indicator; its newest bar left its scale.
        EXPECT_EQ(box, wnd->GetGrapherRect());
        continue;
      }
      if (!tick.columnsOnly) {
        EXPECT_EQ(box, wnd->GetGrapherRect());
        continue;
      }
      // Two bars' columns and a little, over the plot, at its right end.
      EXPECT_LT(box.Width(), 4 * painter.priceAxis.BarWidth + 30);
      EXPECT_EQ(box.top, static_cast<int>(painter.plotRect.Y));
      EXPECT_EQ(box.bottom, static_cast<int>(std::ceil(painter.plotRect.GetBottom())));
      // The painted columns have to reach the last bar of the page, whose index is the page size
      // less one.
      EXPECT_GE(box.right, static_cast<int>(CDataGrapherBase::PosToX(painter.priceAxis,
                                                                   cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE) - 1)));
      // The picture the tick left equals the whole pane painted now.
      const QImage ticked = vt::test::BackingImage(*wnd);
      // Repaints the whole pane from the same data. The first picture was copied before this,
      // since both come from the same backing image.
      wnd->InvalidateGrapher();
      wnd->UpdateWindow();
      const QImage whole = vt::test::BackingImage(*wnd);
      // Saving does not create the directory, so it is made first. The two pictures are kept for
      // looking at when the pixels differ.
      ASSERT_TRUE(QDir().mkpath(QStringLiteral(VT_RENDER_DIR)));
      const std::string name = wnd == &main ? "chart_kline_tick_main" : "chart_kline_tick_indicator";
      ticked.save(QString::fromStdString(std::string(VT_RENDER_DIR) + "/" + name + ".png"));
      whole.save(QString::fromStdString(std::string(VT_RENDER_DIR) + "/" + name + "_whole.png"));
      int differing = 0;
      for (int y = 0; y < whole.height(); ++y) {
        // A comparison adds 1 for a differing pixel and 0 for an equal one, so the sum is the
        // number of differences.
        for (int x = 0; x < whole.width(); ++x) differing += ticked.pixel(x, y) != whole.pixel(x, y);
      }
      EXPECT_EQ(differing, 0);
      // Told again with nothing new (quotes of other stocks), the pane paints nothing.
      EXPECT_FALSE(wnd->Repaints([&] { wnd->SendMessage(StockMessage(SMT_UpdateRealTime)); }));
    }
    main.DestroyWindow();
    vice.DestroyWindow();
  }
}

TEST_F(ChartWndBaseTest, KeysRedrawTheCursorAndDropTheSelectionWhenTheChartMoves) {
  SelectStock();
  CChartbaseProbeWnd wnd(Pane::KLineMain);
  Make(wnd, 1, 43);
  const CRect selection(10, 20, 60, 80);
  wnd.m_tracker.m_rect = selection;
  // The cursor moved inside the page: no repaint, the selection stays.
  EXPECT_FALSE(wnd.Repaints([&] { wnd.SendMessage(StockMessage(SMT_Key_Right), 0, 0); }));
  EXPECT_TRUE(wnd.HasSelection());
  // The page scrolled: the chart is repainted at once without the selection.
  EXPECT_TRUE(wnd.Repaints([&] { wnd.SendMessage(StockMessage(SMT_Key_Left), 0, 1); }));
  EXPECT_FALSE(wnd.HasSelection());
  wnd.m_tracker.m_rect = selection;
  EXPECT_TRUE(wnd.Repaints([&] { wnd.SendMessage(StockMessage(SMT_Key_Up)); }));
  EXPECT_FALSE(wnd.HasSelection());
}

TEST_F(ChartWndBaseTest, TheHoverTipNamesTheBarUnderTheMouse) {
  SelectStock();
  CChartbaseProbeWnd wnd(Pane::KLineMain);
  Make(wnd, 1, 48);
  const auto& axis = wnd.m_pGrapher->priceAxis;
  auto cache = wnd.m_pGrapher->cache;
  const int bar = 30;
  const auto& record = cache->GetBaseData(KLINE_MODE_KLINE, bar);
  // The point is the middle between high and low of the bar, so it hits the candle whatever the
  // scale is.
  const CPoint over(static_cast<int>(CDataGrapherBase::PosToX(axis, bar)),
                    static_cast<int>(CDataGrapherBase::ValueToY(axis, (record.m_fHigh + record.m_fLow) / 2)));
  wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
  EXPECT_EQ(wnd.m_ptLastHover, over);
  EXPECT_FALSE(wnd.m_hoverTip.m_strTitle.empty());
  // The tip is placed below and right of the mouse (its frame starts 5 pixels before).
  CPoint screen = over;
  wnd.ClientToScreen(&screen);
  // The offset to the mouse is 10 and 20 pixels, less the 5 of the frame, so the corner lies at +5
  // and +15.
  EXPECT_EQ(wnd.m_hoverTip.m_rcTip.TopLeft(), CPoint(screen.x + 10 - 5, screen.y + 20 - 5));
  // Off the bars: the title stays as it was, the tip is hidden.
  wnd.m_hoverTip.m_strTitle.clear();
  wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over.x, 2));
  EXPECT_TRUE(wnd.m_hoverTip.m_strTitle.empty());
  EXPECT_FALSE(wnd.m_hoverTip.IsWindowVisible());
  // Leaving the chart hides it.
  wnd.SendMessage(WM_MOUSELEAVE);
  EXPECT_FALSE(wnd.m_hoverTip.IsWindowVisible());
}

TEST_F(ChartWndBaseTest, MouseMovesOverTheFlagTipReachItsChart) {
  CChartbaseProbeWnd wnd(Pane::KLineMain);
  Make(wnd, 1, 44);
  ASSERT_TRUE(wnd.m_flagTip.ShowBubble(u"买入", &wnd, 300, 300));
  EXPECT_EQ(wnd.m_flagTip.Alpha(), 210);
  // The tip lies over the chart and takes the mouse moves there. It passes them on in screen
  // coordinates, without which the cross line would stand still under the tip.
  wnd.m_flagTip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
  ASSERT_EQ(wnd.crossLineMoves.size(), 1u);
  CPoint expected(5, 6);
  wnd.m_flagTip.ClientToScreen(&expected);
  EXPECT_EQ(wnd.crossLineMoves[0], expected);
  // Short-cut 1244 hides it.
  wnd.SendMessage(StockMessage(SMT_ShortCut), kShortCutLeaveCrossLine, -1);
  EXPECT_FALSE(wnd.m_flagTip.IsWindowVisible());
}

TEST(ChartWndBaseForumTest, ForumAddressesTakeTheCodeAsPlainText) {
  struct Case {
    int forum;
    const char16_t* code;
    const char16_t* address;
  };
  // The market letters after the code are dropped. Characters with a meaning in an address are
  // escaped: % becomes %25 and / becomes %2F, so "%s%n/" turns into "%25s%25n%2F". An empty code
  // or an unknown forum number gives an empty address.
  const Case cases[] = {
      {1, u"600000SH", u"https://guba.eastmoney.com/topic,600000.html"},
      {2, u"000001", u"https://t.10jqka.com.cn/sh,000001,1"},
      // A code is never read as a format or a path.
      {1, u"%s%n/", u"https://guba.eastmoney.com/topic,%25s%25n%2F.html"},
      {2, u"", u""},
      {3, u"600000", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CKLineAndFormulaWndBase::StockForumAddress(c.forum, c.code), CXStringT(c.address)) << c.forum;
  }
}

}  // namespace chartbase_test
