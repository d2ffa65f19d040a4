// The main frame: its bars and their panes, the pane widths and the clock, the pages it
// opens on request, the typed text and shortcuts of the dispatch centre, and the
// shut-down, which a search or a No keeps from going on; rendered to a PNG.
#include "app/shell/pages/ViewHistory.h"
#include "app/shell/frame/MainFrame.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QRegularExpression>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>

#include "app/shell/frame/MenuBar.h"
#include "app/shell/startup/VantoraApp.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/RecordingDC.h"
#include "store/bdb/StockDbBase.h"
#include "store/formulalib/StockDbFormula.h"
#include "store/klfile/StockDbKL.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockDbTemplate.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"
#include "store/watch/StockCustomChoice.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/recent/StockDbRecallStock.h"
#include "testsupport/FolderSyncFailure.h"

namespace {

using shelltest::App;

// The files the close writes (the tick files go to a folder of their own).
const char* const kExitFiles[] = {"Today.Dat",           "SystemSetting.Dat",   "TemplateManager.Dat",
                                  "CustomChoiceLib.Dat", "SearchResultLib.Dat", "RecallStock.Dat"};
using shelltest::CRecorderWnd;
using shelltest::PageTemplates;

// The frame with a record of the commands that reach it.
class CCommandRecordingFrame : public CMainFrame {
 public:
  std::vector<UINT> commands;
  CCommandRecordingFrame() {
    for (UINT id : {394u, 401u, 402u, 409u, 440u, 441u, 442u}) MapCommand(id, [this, id] { commands.push_back(id); });
  }
};

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.ShowWindow(SW_SHOW);
    App().m_pMainWnd = &frame;
  }
  void TearDown() override {
    if (frame.m_hWnd != 0) frame.DestroyWindow();
    App().m_pMainWnd = nullptr;
    vt::test::PumpPending();
  }

  static std::vector<UINT> PaneIds(CXTPStatusBar& bar) {
    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetPaneCount(); ++i) ids.push_back(bar.GetItemID(i));
    return ids;
  }
  static int Width(CXTPStatusBar& bar, UINT id) { return bar.FindPane(id)->GetWidth(); }

  PageTemplates templates;
  CCommandRecordingFrame frame;
};

TEST_F(MainFrameTest, TheStatusBarsHoldTheirPanesInOrderWithTheirTextsButtonsAndHiddenProgress) {
  CStockStatusBar& first = frame.GetFirstStatusBar();
  CStockStatusBar& second = frame.GetSecondStatusBar();
  EXPECT_EQ(PaneIds(first), (std::vector<UINT>{137, 131, 140, 105, 104, 132}));
  EXPECT_EQ(PaneIds(second), (std::vector<UINT>{133, 101, 134, 102, 135, 103, 139, 130}));
  EXPECT_EQ(first.GetDlgCtrlID(), static_cast<int>(AFX_IDW_STATUS_BAR));
  EXPECT_EQ(second.GetDlgCtrlID(), static_cast<int>(AFX_IDW_STATUS_BAR));

  std::vector<CXStringT> names;
  for (int i = 0; i < second.GetPaneCount(); i += 2) names.push_back(second.GetPaneText(i));
  EXPECT_EQ(names, (std::vector<CXStringT>{u"沪", u"深", u"中小板指", u"创业板指"}));

  CXTPStatusBarPane* progress = first.FindPane(140);
  EXPECT_FALSE(progress->IsVisible());
  EXPECT_EQ(progress->GetCaption(), u"进度条");
  EXPECT_EQ(progress->GetText(), u"");
  EXPECT_EQ(progress->GetControl(), &frame.GetProgressBar());
  EXPECT_EQ(progress->GetStyle() & SBPS_NOBORDERS, SBPS_NOBORDERS);
  EXPECT_EQ(first.FindPane(137)->GetStyle() & SBPS_POPOUT, SBPS_POPOUT);
  EXPECT_EQ(first.FindPane(131)->GetStyle() & SBPS_POPOUT, SBPS_POPOUT);
  EXPECT_EQ(first.FindPane(105)->GetTooltip(), u"弹出消息");
  EXPECT_EQ(first.FindPane(104)->GetTooltip(), u"连接服务器");
  EXPECT_EQ(Width(first, 105), 23);
  EXPECT_NE(first.GetImageManager()->GetIcon(first.FindPane(105)->GetIconIndex()), nullptr);
  EXPECT_NE(first.GetImageManager()->GetIcon(first.FindPane(104)->GetIconIndex()), nullptr);

  // The first bar made lies lowest.
  CRect a;
  CRect b;
  first.GetWindowRect(&a);
  second.GetWindowRect(&b);
  EXPECT_EQ(b.bottom, a.top);

  // Double-clicking the connect button connects.
  CRect connect;
  first.GetItemRect(first.CommandToIndex(104), &connect);
  frame.commands.clear();
  frame.MapCommand(398, [this] { frame.commands.push_back(398); });
  vt::test::SendMouse(first, QEvent::MouseButtonDblClick, connect.CenterPoint(), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(frame.commands, (std::vector<UINT>{398}));

  // An account server's message rises in one window only: the first bar's.
  const CXStringT title(u"系统消息");
  const CXStringT text(u"正文");
  CRelayhub::UpdateSocketPopMsg(&title, &text);
  EXPECT_EQ(second.GetPopWindow().GetSafeHwnd(), 0u);
  EXPECT_EQ(first.GetPopWindow().GetMessageCount(), 1u);
  EXPECT_TRUE(first.GetPopWindow().IsWindowVisible());
}

TEST_F(MainFrameTest, TheMessageBarTakesWhatIsLeftAndTheClockIsTwoPixelsWiderWithoutProgress) {
  CStockStatusBar& first = frame.GetFirstStatusBar();
  CStockStatusBar& second = frame.GetSecondStatusBar();
  // The clock's room: 70 pixels, or more when the font needs more for the time.
  const int room = std::max(70, first.CalcPaneWidth(CXStringT(u"88:88:88")) + 6);
  for (int width : {1000, 1400}) {
    frame.MoveWindow(0, 0, width, 700);
    CRect client;
    frame.GetClientRect(&client);
    const int w1 = client.Width() - 14;
    EXPECT_EQ(Width(first, 131), w1 - room - 23 - 23 - 100) << width;
    EXPECT_EQ(Width(first, 132), room - 4) << width;

    // The index values share what the names leave, the last taking the rounding.
    int names = 0;
    for (UINT id : {133u, 134u, 135u, 139u}) {
      CRect rect;
      second.GetItemRect(second.CommandToIndex(id), &rect);
      names += rect.Width();
    }
    const int rest = client.Width() - names - 30;
    EXPECT_EQ(Width(second, 101), rest / 4) << width;
    EXPECT_EQ(Width(second, 103), rest / 4) << width;
    EXPECT_EQ(Width(second, 130), rest - 3 * (rest / 4)) << width;
  }
  first.FindPane(140)->SetVisible(true);
  frame.LayoutStatusPanes();
  CRect client;
  frame.GetClientRect(&client);
  EXPECT_EQ(Width(first, 131), client.Width() - 14 - room - 23 - 23 - 200 - 100);
  EXPECT_EQ(Width(first, 132), room - 6);
}

// At 1024 x 768 the four index quotes do not fit with their wide spacing: each closes up
// (and leaves out its change where it must) so that its amount stays in sight, whole.
TEST_F(MainFrameTest, TheIndexQuotesKeepTheirAmountsInSightAt1024) {
  frame.MoveWindow(0, 0, 1024, 768);
  CStockStatusBar& second = frame.GetSecondStatusBar();
  const IndexPaneQuote quotes[] = {FormatIndexPaneQuote(3245.67, 3264.55, 4.2345e11),
                                   FormatIndexPaneQuote(10234.56, 10184.12, 5.6789e11),
                                   FormatIndexPaneQuote(6543.21, 6500.02, 1.2345e11),
                                   FormatIndexPaneQuote(2123.45, 2150.99, 1.8765e11)};
  const UINT panes[] = {101, 102, 103, 130};
  for (int i = 0; i < 4; ++i) second.FindPane(panes[i])->SetText(quotes[i].text.c_str());
  CWindowDrawRecorder recorder(second);
  second.Invalidate(FALSE);
  second.UpdateWindow();
  vt::test::PumpPending();
  int amounts = 0;
  for (const CDrawRecord& text : recorder.Find("DrawText")) {
    if (text.text.find(u'亿') == CXStringT::npos) continue;
    ++amounts;
    EXPECT_NE(text.shown.find(u"亿"), CXStringT::npos) << ToUtf8(text.shown);
    EXPECT_EQ(text.shown.find(u"..."), CXStringT::npos) << ToUtf8(text.shown);
    EXPECT_LE(text.extent.right, text.rect.right) << ToUtf8(text.shown);
  }
  EXPECT_EQ(amounts, 4);
  const std::vector<std::string> faults = TextCollisions(recorder.Records());
  EXPECT_TRUE(faults.empty()) << faults.front();
  vt::test::RenderToPng(second, "index_status_bar_1024");
}

TEST_F(MainFrameTest, TheClockPaneShowsTheLocalTimeOnEachTick) {
  frame.SendMessage(WM_TIMER, kClockTimer);
  CStockStatusBar& first = frame.GetFirstStatusBar();
  // Its pane holds the time whole, in the bar's font, with or without the progress bar.
  for (const bool progress : {false, true}) {
    first.FindPane(140)->SetVisible(progress);
    frame.LayoutStatusPanes();
    EXPECT_GE(Width(first, 132), first.CalcPaneWidth(CXStringT(u"88:88:88"))) << progress;
  }
  first.FindPane(140)->SetVisible(false);
  frame.LayoutStatusPanes();
  const CXStringT text = first.GetPaneText(first.CommandToIndex(132));
  const QString shown = QString::fromStdU16String(std::u16string(text.begin(), text.end()));
  ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(shown).hasMatch()) << shown.toStdString();
  // The pane was written a moment ago: an hour may have turned since.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::tm minuteAgo{};
  localtime_r(&now, &local);
  const std::time_t earlier = now - 60;
  localtime_r(&earlier, &minuteAgo);
  EXPECT_TRUE(shown.left(2).toInt() == local.tm_hour || shown.left(2).toInt() == minuteAgo.tm_hour)
      << shown.toStdString();
  // The timer keeps it going while the program idles.
  const CXStringT before = text;
  EXPECT_TRUE(vt::test::PumpUntil([&] { return first.GetPaneText(first.CommandToIndex(132)) != before; }));
}

// A new time repaints the clock's pane and lays out no other pane's text.
TEST_F(MainFrameTest, TheClocksNewTimeRepaintsItsPaneAlone) {
  // Stopped, so that a second turning during a slow pump paints no real time over the
  // text written here.
  frame.KillTimer(kClockTimer);
  CStockStatusBar& first = frame.GetFirstStatusBar();
  vt::test::PumpPending();
  CWindowDrawRecorder recorder(first);
  first.SetPaneText(first.CommandToIndex(132), u"12:34:56");
  vt::test::PumpPending();
  const std::vector<CDrawRecord> texts = recorder.Find("DrawText");
  ASSERT_FALSE(texts.empty());
  for (const CDrawRecord& text : texts) EXPECT_EQ(text.text, CXStringT(u"12:34:56"));
}

// The clock's timer comes when the text changes next: a clock of seconds just past the
// next second, one of minutes just past the next minute, never a tick that finds the same
// text.
TEST(ClockTickTest, TheClocksTimerWaitsUntilWhatItShowsChanges) {
  constexpr int64_t kMinute = 1'765'869'960'000;  // a whole minute, in milliseconds
  struct Case {
    const char* format;
    int64_t nowMs;
    UINT waitMs;
  };
  for (const Case& c : {Case{kClockFormat, kMinute + 250, 750}, Case{kClockFormat, kMinute, 1000},
                        Case{kClockFormat, kMinute + 999, 1}, Case{"%T", kMinute + 30'400, 600},
                        Case{"%H:%M", kMinute + 30'250, 29'750}, Case{"%H:%M", kMinute, 60'000},
                        Case{"%Y-%m-%d %H:%M", kMinute + 59'990, 10}}) {
    const UINT wait = ClockTickDelayMs(c.format, c.nowMs);
    // Past the change by a small margin, well inside the next change.
    EXPECT_GT(wait, c.waitMs) << c.format << " " << c.nowMs;
    EXPECT_LE(wait, c.waitMs + 50) << c.format << " " << c.nowMs;
  }
}

TEST_F(MainFrameTest, TheFrameHasTheMenuBarTheToolbarPaneAndItsDispatchRegistrations) {
  CXTPMenuBar* menuBar = frame.GetCommandBars()->GetMenuBar();
  ASSERT_NE(menuBar, nullptr);
  EXPECT_NE(dynamic_cast<CDblClkMenuBar*>(menuBar), nullptr);
  std::vector<CXStringT> titles;
  for (int i = 0; i < menuBar->GetControlCount(); ++i) titles.push_back(menuBar->GetControl(i)->GetCaption());
  EXPECT_EQ(titles, (std::vector<CXStringT>{u"文件(&F)", u"视图(&V)", u"管理（&G)", u"帮助(&H)"}));
  EXPECT_EQ(menuBar->GetFlags() & 0x41u, 0x41u);
  CXStringT title;
  frame.GetWindowText(title);
  EXPECT_EQ(title, CVersionControler::GetAppName());
  EXPECT_FALSE(title.empty());
  EXPECT_NE(frame.GetStyle() & WS_CAPTION, WS_CAPTION);

  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_Key_Ime_Composition), 1);
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_ShortCut), 1);

  // The toolbar pane: window 88 along the top, 70 high, between the menu bar and the pages.
  CXTPDockingPane* pane = frame.GetDockingPaneManager().FindPane(kToolbarPaneId);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetChild(), &frame.GetToolbar());
  EXPECT_EQ(frame.GetToolbar().GetDlgCtrlID(), static_cast<int>(kToolbarWindowId));
  EXPECT_EQ(pane->GetOptions() & kMainPaneOptions, kMainPaneOptions);
  CRect toolbar;
  frame.GetToolbar().GetWindowRect(&toolbar);
  CRect bar;
  menuBar->GetWindowRect(&bar);
  CRect pages;
  frame.GetMDIClient()->GetWindowRect(&pages);
  EXPECT_EQ(toolbar.Height(), 70);
  EXPECT_EQ(toolbar.top, bar.bottom);
  EXPECT_GT(pages.top, toolbar.bottom - 1);
  CRect status;
  frame.GetSecondStatusBar().GetWindowRect(&status);
  EXPECT_EQ(pages.bottom, status.top);

  // Only a pane asking for its window is answered; panes the frame does not know stay empty.
  EXPECT_EQ(frame.SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_ACTION, 0), 0);
  CXTPDockingPane* other = frame.GetDockingPaneManager().CreatePane(7, CRect(0, 0, 100, 100), xtpPaneDockLeft);
  EXPECT_EQ(frame.SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(other)), 1);
  EXPECT_EQ(other->GetChild(), nullptr);

  frame.DestroyWindow();
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_Key_Ime_Composition), 0);
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_ShortCut), 0);
}

TEST_F(MainFrameTest, StopSearchClearsTheFlagAndClosingDuringASearchIsRefused) {
  CMessageBoxRecorder boxes;
  frame.SetSearchRunning(true);
  frame.SendMessage(WM_CLOSE);
  ASSERT_TRUE(::IsWindow(frame.m_hWnd));
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], u"搜故任务正在后台运行，请先用鼠标双击状态栏下的进度条停止搜股再退出！");
  EXPECT_EQ(boxes.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_TRUE(frame.IsSearchRunning());

  // A second search is refused while one runs.
  frame.SendMessage(WM_POLICY_SEARCH, 5);
  EXPECT_EQ(boxes.Texts().back(), u"已经有搜股任务在运行,请耐心等待，或者鼠标双击进度条终止正在运行中的任务！");

  // Double-clicking the progress bar and answering OK stops it.
  CXTPStatusBarPane* progress = frame.GetFirstStatusBar().FindPane(ID_INDICATOR_PROGRESS);
  progress->SetVisible(true);
  frame.LayoutStatusPanes();
  boxes.QueueAnswer(IDOK);
  CRect bar;
  frame.GetProgressBar().GetClientRect(&bar);
  vt::test::SendMouse(frame.GetProgressBar(), QEvent::MouseButtonDblClick, bar.CenterPoint(), Qt::LeftButton,
                      Qt::LeftButton);
  EXPECT_EQ(boxes.Texts().back(), u"是否停止搜股？");
  EXPECT_FALSE(frame.IsSearchRunning());
  frame.SetSearchRunning(true);
  EXPECT_EQ(frame.SendMessage(WM_STOP_SEARCH), 1);
  EXPECT_FALSE(frame.IsSearchRunning());
  progress->SetVisible(false);

  // Then the exit question (the application's exit command asks it too); No keeps
  // everything.
  boxes.Clear();
  boxes.QueueAnswer(IDNO);
  frame.SendMessage(WM_COMMAND, ID_APP_EXIT);
  ASSERT_TRUE(::IsWindow(frame.m_hWnd));
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], u"退出软件？");
  EXPECT_EQ(boxes.Requests()[0].type, 0x234u);
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_ShortCut), 1);

  // Yes saves the stores to their files and closes the pages and the frame.
  namespace fs = std::filesystem;
  const fs::path data = vt::test::HomeDir() + "/Data";
  CreateDataFolders();
  for (const char* file : kExitFiles) fs::remove(data / file);
  const int templateId = CStockTemplateMemoryDb::NewTemplate(u"收盘前模板");
  CCustomChoiceMemoryDb::AddDirectory(u"我的自选");
  ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"我的自选", 7701, true));
  tag_REALTIME_STRUCT quote;
  quote.m_StockID = 7701;
  quote.m_fNewPrice = 10.5F;
  CRealtimeMemoryDb::AddSingleRecord(quote);
  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockHomePageView), u"首页", TRUE));
  boxes.Clear();
  boxes.QueueAnswer(IDYES);
  frame.SendMessage(WM_CLOSE);
  EXPECT_FALSE(::IsWindow(frame.m_hWnd));
  EXPECT_EQ(App().FindView(RUNTIME_CLASS(CStockHomePageView)), nullptr);
  EXPECT_EQ(CRelayhub::GetNumberOfMsgWnd(SMT_ShortCut), 0);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"退出软件？"}) << "nothing failed";
  EXPECT_FALSE(ShutdownSavesFailed());
  for (const char* file : kExitFiles) EXPECT_GT(fs::file_size(data / file), 0u) << file;
  // What was saved reads back.
  CStockTemplateMemoryDb::DeleteTemplate(templateId);
  CCustomChoiceMemoryDb::ClearAllCustomStock();
  CStockDbTemplate::Load();
  EXPECT_EQ(CStockTemplateMemoryDb::GetName(templateId), u"收盘前模板");
  CStockCustomChoice::Load();
  std::vector<int32_t> watched;
  CCustomChoiceMemoryDb::GetStockUnderDir(u"我的自选", watched);
  EXPECT_EQ(watched, std::vector<int32_t>{7701});
}

TEST_F(MainFrameTest, SavesThatFailAtCloseAreNamedInOneBox) {
  namespace fs = std::filesystem;
  const fs::path data = vt::test::HomeDir() + "/Data";
  CreateDataFolders();
  tag_REALTIME_STRUCT quote;
  quote.m_StockID = 7701;
  CRealtimeMemoryDb::AddSingleRecord(quote);
  // Tick files are written for the stocks the K-line store holds, when it holds any.
  std::vector<int32_t> charted;
  CKLMemoryDb::GetStockIDVector(charted);
  CMessageBoxRecorder boxes;
  boxes.QueueAnswer(IDYES);
  {
    // A read-only Data folder; the superuser writes there all the same, so for it the
    // disk fails instead.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    std::optional<vt::test::CFolderSyncFailure> failing;
    if (geteuid() == 0) failing.emplace();
    frame.SendMessage(WM_CLOSE);
    fs::permissions(data, fs::perms::owner_all);
  }
  EXPECT_FALSE(::IsWindow(frame.m_hWnd)) << "the frame closes all the same";
  EXPECT_TRUE(ShutdownSavesFailed());
  std::vector<CXStringT> failed = {u"今日行情(Today.Dat)", u"系统设置(SystemSetting.Dat)",
                                   u"界面模板(TemplateManager.Dat)", u"自选股(CustomChoiceLib.Dat)",
                                   u"选股结果(SearchResultLib.Dat)", u"最近浏览的股票(RecallStock.Dat)"};
  if (!charted.empty()) failed.insert(failed.begin() + 1, u"分笔成交(Pankou)");
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_EQ(CXStringT(boxes.Texts()[1]), FailedSavesText(failed));
  EXPECT_EQ(boxes.Requests()[1].type & MB_ICONMASK, MB_ICONERROR);
  const CXStringT text = FailedSavesText(failed);
  EXPECT_NE(text.find(u"    自选股(CustomChoiceLib.Dat)\r\n"), CXStringT::npos);
  EXPECT_NE(text.find(FromUtf8(data.string())), CXStringT::npos);

  // The next run that saves everything clears the mark.
  EXPECT_TRUE(RunShutdownSaves().empty());
  EXPECT_FALSE(ShutdownSavesFailed());
}

// A change of the watch lists or of the recent stocks reaches its file a moment later while
// the program runs on, so that a kill loses seconds, not the session: the file then holds
// what a save at the close would write. Loading the file is no change.
TEST_F(MainFrameTest, WatchListAndRecentStockChangesAreSavedSoonWhileTheProgramRuns) {
  CreateDataFolders();
  tag_STOCK_MARKET_STRUCT record;
  record.MarketID.Market[0] = 'S';
  record.MarketID.Market[1] = 'H';
  record.StockCode = u"600000";
  record.StockName = u"浦发银行";
  CMarketMemoryDb::AddRecord(record, true);
  const int32_t id = record.StockID;
  const std::string watchFile = vt::test::HomeDir() + "/Data/CustomChoiceLib.Dat";
  const std::string recentFile = vt::test::HomeDir() + "/Data/RecallStock.Dat";
  std::filesystem::remove(watchFile);
  std::filesystem::remove(recentFile);
  // The files as the close would write them now.
  const auto savedAsAtTheClose = [&] {
    const std::vector<uint8_t> watch = vt::test::ReadBytes(watchFile);
    const std::vector<uint8_t> recent = vt::test::ReadBytes(recentFile);
    EXPECT_TRUE(CStockCustomChoice::Save() && CStockDbRecallStock::Save());
    return !watch.empty() && !recent.empty() && watch == vt::test::ReadBytes(watchFile) &&
           recent == vt::test::ReadBytes(recentFile);
  };
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"a stock watched and opened",
       [&] {
         CCustomChoiceMemoryDb::AddDirectory(u"盯盘");
         ASSERT_TRUE(CCustomChoiceMemoryDb::AddStock(u"盯盘", id, true));
         ASSERT_TRUE(CRecallStockMemoryDb::AddRecallStock(id, false));
       }},
      {"the stock no longer watched, and locked among the recent ones",
       [&] {
         ASSERT_TRUE(CCustomChoiceMemoryDb::DeleteStock(id));
         ASSERT_TRUE(CRecallStockMemoryDb::LockStock(id));
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const std::vector<uint8_t> watchBefore = vt::test::ReadBytes(watchFile);
    const std::vector<uint8_t> recentBefore = vt::test::ReadBytes(recentFile);
    step.change();
    EXPECT_TRUE(ListSavesPending());
    ASSERT_TRUE(vt::test::PumpUntil([] { return !ListSavesPending(); }));
    EXPECT_NE(vt::test::ReadBytes(watchFile), watchBefore);
    EXPECT_NE(vt::test::ReadBytes(recentFile), recentBefore);
    EXPECT_TRUE(savedAsAtTheClose());
  }
  CStockCustomChoice::Load();
  EXPECT_FALSE(ListSavesPending());
}

// Day and minute bars that the session queued for their files and that never got there
// are named too, by kind, and only once.
TEST_F(MainFrameTest, QueuedKLineWritesThatFailedAreNamedAtTheExit) {
  namespace fs = std::filesystem;
  const fs::path data = vt::test::HomeDir() + "/Data";
  CreateDataFolders();
  fs::remove_all(data / "Day");
  fs::remove_all(data / "Min5");
  CStockDbKL::BaseVector day(1);
  day[0].m_Time = CAdvDateTime(2024, 6, 3, 0, 0, 0);
  ASSERT_TRUE(CStockDbKL::SaveDay(7701, day, false));
  ASSERT_TRUE(CStockDbKL::SaveMin(7701, day, false));
  ASSERT_TRUE(CStockDbKL::SaveMin(7702, day, false));
  const std::vector<CXStringT> failed = RunShutdownSaves();
  CreateDataFolders();
  EXPECT_EQ(failed, (std::vector<CXStringT>{u"日线(Day)", u"分钟线(Min5)"}));
  EXPECT_TRUE(ShutdownSavesFailed());
  EXPECT_TRUE(RunShutdownSaves().empty());
}

// The quote driver stops before the exit's saves: day bars it delivers while it closes
// (a worker finishing its request) are in the drain, so a day file that cannot be written
// is named in the box, not only in the log.
TEST_F(MainFrameTest, BarsTheDriverDeliversWhileItClosesReachTheExitSave) {
  namespace fs = std::filesystem;
  CreateDataFolders();
  fs::remove_all(vt::test::HomeDir() + "/Data/Day");
  tag_DRIVER_ENTRY_STRUCT driver;
  driver.m_hModule = dlopen(nullptr, RTLD_LAZY);  // what the close hands to FreeLibrary
  ASSERT_NE(driver.m_hModule, nullptr);
  driver.m_pfnIsConnected = [] { return true; };
  driver.m_pfnCloseReceive = [] {
    CStockDbKL::BaseVector day(1);
    day[0].m_Time = CAdvDateTime(2024, 6, 3, 0, 0, 0);
    CStockDbKL::SaveDay(7701, day, false);
  };
  const std::vector<tag_DRIVER_ENTRY_STRUCT> drivers = CStockDriverInterFace::m_DriverTable;
  const int current = CStockDriverInterFace::m_nCurrentDriverIndex;
  CStockDriverInterFace::m_DriverTable = {driver};
  CStockDriverInterFace::m_nCurrentDriverIndex = 0;
  CMessageBoxRecorder boxes;
  boxes.QueueAnswer(IDYES);
  frame.SendMessage(WM_CLOSE);
  CStockDriverInterFace::m_DriverTable = drivers;
  CStockDriverInterFace::m_nCurrentDriverIndex = current;
  CreateDataFolders();
  EXPECT_FALSE(::IsWindow(frame.m_hWnd));
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_EQ(CXStringT(boxes.Texts()[1]), FailedSavesText({u"日线(Day)"}));
  EXPECT_TRUE(RunShutdownSaves().empty());
}

TEST_F(MainFrameTest, ShutDownSavesTheStoresInItsOrder) {
  std::vector<std::string> names;
  for (const ShutdownSave& save : ShutdownSaves()) names.push_back(save.name);
  EXPECT_EQ(names, (std::vector<std::string>{"CStockDbNewPrice", "CStockDbKL::SaveAllPK", "CStockDbSystemSetting",
                                             "CStockDbTemplate", "CStockCustomChoice", "CStockSearchResult",
                                             "CStockDbRecallStock", "CStockDbBase::FailedTables"}));
}

// The libraries are written at each change: one whose write failed during the session (here
// while no database was open) is named at the close with the stores.
TEST_F(MainFrameTest, ALibraryWhoseWriteFailedIsNamedAtTheClose) {
  CreateDataFolders();
  ASSERT_TRUE(RunShutdownSaves().empty());
  CStockDbBase::CloseDb();  // these tests open none; should one be left open
  tag_STOCK_FORMULALIBRARY_STRUCT formula;
  formula._Id = 9001;
  CXStringT why;
  EXPECT_FALSE(CStockDbFormula::AddRecord(&formula, &why));
  EXPECT_FALSE(why.empty());
  const std::vector<CXStringT> failed = RunShutdownSaves();
  CStockDbBase::Startup();  // a new start forgets it
  EXPECT_EQ(failed, std::vector<CXStringT>{u"公式库(FormulaLib.dat)"});
  EXPECT_NE(FailedSavesText(failed).find(u"    公式库(FormulaLib.dat)\r\n"), CXStringT::npos);
  EXPECT_TRUE(RunShutdownSaves().empty());
}

TEST_F(MainFrameTest, PageMessagesOpenTheListTheHomePageAndTheKLinePageOfAKnownStock) {
  EXPECT_EQ(frame.SendMessage(WM_OPEN_HOME_PAGE), 1);
  CView* view = nullptr;
  EXPECT_EQ(frame.GetActiveViewKind(&view), 3);
  EXPECT_EQ(view, App().FindView(RUNTIME_CLASS(CStockHomePageView)));
  EXPECT_EQ(frame.SendMessage(WM_OPEN_STOCK_LIST), 1);
  EXPECT_EQ(frame.GetActiveViewKind(), 1);
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetDefaultStockID(), -1);

  // An unknown stock: the selected one, or the first useful index when none is selected.
  tag_STOCK_MARKET_STRUCT record;
  record.MarketID.Market[0] = 'S';
  record.MarketID.Market[1] = 'H';
  record.StockCode = u"1A0001";
  record.StockName = u"上证指数";
  CMarketMemoryDb::AddRecord(record, true);
  const int index = CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_1A0001SH);
  ASSERT_TRUE(CMarketMemoryDb::ExistStockId(index));
  CXStringT code;
  ASSERT_TRUE(CMarketMemoryDb::GetStockCode(index, code));

  CRecorderWnd selector;
  ASSERT_TRUE(selector.Make());
  selector.recorded = {StockMessage(SMT_SelectStock)};
  CRelayhub::RegisterMsg(selector.m_hWnd, SMT_SelectStock);
  EXPECT_EQ(frame.SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(987654)), 1);
  EXPECT_EQ(frame.GetActiveViewKind(&view), 2);
  EXPECT_EQ(view->GetDocument()->GetTitle(), u"上证指数(" + code + u")");
  vt::test::PumpPending();
  EXPECT_FALSE(selector.Of(StockMessage(SMT_SelectStock)).empty());
  CRelayhub::UnRegisterMsg(selector.m_hWnd, SMT_SelectStock);

  // With a stock selected, an unknown id opens that stock's page.
  tag_STOCK_MARKET_STRUCT stock;
  stock.MarketID.Market[0] = 'S';
  stock.MarketID.Market[1] = 'H';
  stock.MarketID.Index = 1;
  stock.StockCode = u"600000";
  stock.StockName = u"浦发银行";
  CMarketMemoryDb::AddRecord(stock, true);
  CDataCacheEngine::SelectStock(stock.StockID, false, false);
  ASSERT_TRUE(CMarketMemoryDb::GetStockCode(stock.StockID, code));
  frame.SendMessage(WM_OPEN_STOCK_LIST);
  frame.SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(-1));
  EXPECT_EQ(frame.GetActiveViewKind(&view), 2);
  EXPECT_EQ(view->GetDocument()->GetTitle(), u"浦发银行(" + code + u")");
  EXPECT_EQ(CStockSystemSettingMemoryDb::GetDefaultStockID(), stock.StockID);
}

TEST_F(MainFrameTest, ShortcutsRunTheirCommandsAndUnknownOnesDoNothing) {
  const std::pair<int, UINT> table[] = {{1107, 440}, {1108, 441}, {1113, 409}, {1114, 402},
                                        {1115, 442}, {1236, 442}, {1117, 394}, {1118, 401}};
  for (const auto& [shortcut, command] : table) {
    frame.commands.clear();
    EXPECT_EQ(frame.SendMessage(StockMessage(SMT_ShortCut), static_cast<WPARAM>(shortcut)), 1);
    EXPECT_EQ(frame.commands, (std::vector<UINT>{command})) << shortcut;
  }
  frame.commands.clear();
  EXPECT_EQ(frame.SendMessage(StockMessage(SMT_ShortCut), 4321), 1);
  EXPECT_TRUE(frame.commands.empty());
  EXPECT_EQ(frame.MDIGetActive(), nullptr);

  // The market shortcuts open the quote list first.
  frame.SendMessage(StockMessage(SMT_ShortCut), 1230);
  EXPECT_EQ(frame.GetActiveViewKind(), 1);
}

TEST_F(MainFrameTest, EscapeWalksBackThroughThePagesOpened) {
  // The K-line page opens on the intraday page of the first template.
  std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
  if (CStockTemplateMemoryDb::GetTemplate(templates) == 0) CStockTemplateMemoryDb::NewTemplate(u"看盘");
  frame.SendMessage(WM_OPEN_STOCK_LIST);
  frame.SendMessage(WM_OPEN_STOCK_KLINE, static_cast<WPARAM>(-1));
  frame.SendMessage(WM_OPEN_HOME_PAGE);
  EXPECT_EQ(frame.GetActiveViewKind(), 3);
  std::vector<int> kinds;
  for (int i = 0; i < 3; ++i) {
    frame.SendMessage(StockMessage(SMT_ShortCut), 1116);
    kinds.push_back(frame.GetActiveViewKind());
  }
  EXPECT_EQ(kinds, (std::vector<int>{2, 1, 1}));
}

TEST_F(MainFrameTest, PageDownOnTheKLinePageGoesOnInTheMarketsBrowseOrder) {
  std::vector<int> ids;
  for (const char16_t* code : {u"600000", u"600004", u"600009"}) {
    tag_STOCK_MARKET_STRUCT record;
    record.MarketID.Market[0] = 'S';
    record.MarketID.Market[1] = 'H';
    record.MarketID.Index = static_cast<int16_t>(ids.size());
    record.StockCode = code;
    record.StockName = u"股票";
    CMarketMemoryDb::AddRecord(record, true);
    ids.push_back(record.StockID);
  }
  CMarketMemoryDb::InitIndexMapArray();
  CDataCacheEngine::SelectStock(ids[0], false, false);
  ASSERT_EQ(CDataCacheEngine::GetSelectedStockID(), ids[0]);

  // Not on the K-line page: nothing moves.
  frame.SendMessage(StockMessage(SMT_ShortCut), 1120);
  EXPECT_EQ(CDataCacheEngine::GetSelectedStockID(), ids[0]);

  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockKLineChildView), u"", TRUE));
  std::vector<int> selected;
  for (int shortcut : {1120, 1120, 1120, 1119}) {
    frame.SendMessage(StockMessage(SMT_ShortCut), static_cast<WPARAM>(shortcut));
    selected.push_back(CDataCacheEngine::GetSelectedStockID());
  }
  EXPECT_EQ(selected, (std::vector<int>{ids[1], ids[2], ids[0], ids[2]}));
}

TEST_F(MainFrameTest, EnterOnTheKLinePageTogglesBetweenIntradayAndKLine) {
  CRecorderWnd listener;
  ASSERT_TRUE(listener.Make());
  listener.recorded = {StockMessage(SMT_SwitchToKLinePage), StockMessage(SMT_SwitchToFstPage)};
  CRelayhub::RegisterMsg(listener.m_hWnd, SMT_SwitchToKLinePage);
  CRelayhub::RegisterMsg(listener.m_hWnd, SMT_SwitchToFstPage);
  std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
  if (CStockTemplateMemoryDb::GetTemplate(templates) == 0) CStockTemplateMemoryDb::NewTemplate(u"看盘");
  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockKLineChildView), u"", TRUE));
  auto* page = dynamic_cast<CTemplateManagerFrame*>(frame.MDIGetActive());
  ASSERT_NE(page, nullptr);

  page->ActivatePage(page->m_nFstPageId);
  frame.SendMessage(StockMessage(SMT_ShortCut), 1121);
  page->ActivatePage(page->m_nKLinePageId);
  frame.SendMessage(StockMessage(SMT_ShortCut), 1121);
  vt::test::PumpPending();
  std::vector<UINT> got;
  for (const auto& entry : listener.log) got.push_back(entry.message);
  EXPECT_EQ(got, (std::vector<UINT>{StockMessage(SMT_SwitchToKLinePage), StockMessage(SMT_SwitchToFstPage)}));
  CRelayhub::UnRegisterMsg(listener.m_hWnd, SMT_SwitchToKLinePage);
  CRelayhub::UnRegisterMsg(listener.m_hWnd, SMT_SwitchToFstPage);
}

TEST_F(MainFrameTest, TypedTextOpensTheKeyboardWizardAtTheLowerRight) {
  frame.MoveWindow(100, 50, 1000, 700);
  const CXStringT typed = u"60";
  EXPECT_EQ(frame.SendMessage(StockMessage(SMT_Key_Ime_Composition), reinterpret_cast<WPARAM>(&typed)), 1);
  CStock_KeyInput_Wnd& wizard = frame.GetKeyInputWnd();
  ASSERT_TRUE(::IsWindow(wizard.m_hWnd));
  EXPECT_EQ(wizard.GetKeyInput(), u"60");
  CRect outer;
  frame.GetWindowRect(&outer);
  CRect rect;
  wizard.GetWindowRect(&rect);
  EXPECT_EQ(rect, CRect(outer.right - 291, outer.bottom - 251, outer.right - 1, outer.bottom - 10));
  EXPECT_EQ(wizard.GetStyle() & WS_POPUP, WS_POPUP);
}

TEST_F(MainFrameTest, TheMainFrameRendersWithItsMenuToolbarAndStatusBars) {
  frame.MoveWindow(0, 0, 1100, 600);
  ASSERT_TRUE(App().OpenView(RUNTIME_CLASS(CStockHomePageView), u"首页", TRUE));
  frame.SendMessage(WM_TIMER, kClockTimer);
  vt::test::PumpPending();
  EXPECT_FALSE(vt::test::RenderToPng(frame, "main_frame").empty());
  // The pages' 功能 menu as it drops down.
  CXTPMenuBar* menuBar = frame.GetCommandBars()->GetMenuBar();
  CXTPControl* functions = nullptr;
  for (int i = 0; i < menuBar->GetControlCount(); ++i) {
    if (menuBar->GetControl(i)->GetCaption() == u"功能(&N)") functions = menuBar->GetControl(i);
  }
  ASSERT_NE(functions, nullptr);
  std::unique_ptr<QWidget> popup(CreateMenuWidget(functions->GetPopupMenu(), 0, [](UINT) {}));
  EXPECT_FALSE(vt::test::RenderToPng(*popup, "main_frame_functions_menu").empty());
}

}  // namespace
