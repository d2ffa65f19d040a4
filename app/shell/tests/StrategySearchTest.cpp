// The main frame's stock searches over the simulated market's stocks: a strategy run adds
// the folder "<name> <time>" with its matches while the progress bar of pane 140 follows
// the engine's workers, refuses a second search, stops on 0x4D7 keeping what it found, and
// ends with a message and nothing delivered on an engine error or a thread the system
// refuses; it reads a copy of its formulas while the library changes; the remote stock pick's
// hundred steps with its request at step 90; the pump between steps and a quit request.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/formula_ui/PolicyRunDialog.h"
#include "app/shell/frame/IndexStatusBar.h"
#include "app/shell/frame/MainFrame.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "dispatch/Relayhub.h"
#include "drivers/twoway/tests/SimulatedStockList.h"
#include "formula/compiler/Reckoner.h"
#include "formula/engines/PolicyEngine.h"
#include "formula/engines/tests/EngineTestSupport.h"
#include "platform/core/MessageBox.h"
#include "store/classify/StockClassify.h"
#include "store/policy/PolicyLibraryMemoryDb.h"

namespace strategy_search_test {

constexpr int kSampleStocks = 40;
constexpr int kSampleDays = 30;
constexpr int kSampleDirectory = 50;

// The frame with its run dialog answered by a script, its pump watched and its remote
// request counted.
class CSearchFrame : public CMainFrame {
 public:
  UINT dialogAnswer = IDOK;
  int dialogs = 0;
  std::function<void(int pump)> atPump;  // before the pump of that step
  std::vector<int> positions;
  std::vector<bool> paneShown;
  std::vector<bool> running;
  std::vector<int> asks;  // the progress position at each remote request
  bool refuseWorker = false;  // the system refuses the search's thread

  bool PumpPendingMessages() override {
    positions.push_back(GetProgressBar().GetPos());
    paneShown.push_back(GetFirstStatusBar().FindPane(ID_INDICATOR_PROGRESS)->IsVisible() != FALSE);
    running.push_back(IsSearchRunning());
    if (atPump) atPump(static_cast<int>(positions.size()) - 1);
    return CMainFrame::PumpPendingMessages();
  }

 protected:
  int RunPolicyRunDialog(CDialog& dialog) override {
    ++dialogs;
    return vt::test::RunModal(dialog, [&] { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(dialogAnswer, BN_CLICKED), 0); });
  }
  bool AskRemoteStockPick() override {
    asks.push_back(GetProgressBar().GetPos());
    return false;
  }
  std::thread StartSearchWorker(std::function<void()> work) override {
    if (refuseWorker) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return CMainFrame::StartSearchWorker(std::move(work));
  }
};

// Keeps what each new search-result folder brings.
class CResultFolderWnd : public CWnd {
 public:
  struct Folder {
    std::u16string name;
    std::vector<int> ids;
  };
  std::vector<Folder> folders;

  bool Make() {
    if (!CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)) return false;
    CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateAddStockFromSearchResult);
    return true;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == StockMessage(SMT_UpdateAddStockFromSearchResult)) {
      const auto* name = reinterpret_cast<const CXStringT*>(wParam);
      const auto* ids = reinterpret_cast<const std::vector<int>*>(lParam);
      folders.push_back({std::u16string(name->View()), *ids});
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void OnDestroy() override {
    CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateAddStockFromSearchResult);
    CWnd::OnDestroy();
  }
};

class StrategySearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::App();
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.ShowWindow(SW_SHOW);
    shelltest::App().m_pMainWnd = &frame;
    ASSERT_TRUE(results.Make());

    // The simulated market's stocks, the first ones of them with their last days' bars in
    // a classification directory of their own.
    simmarket_test::ListSimulatedStocks();
    engine_test::MakeKLineFolders();
    const simmarket::CSimMarket& market = simmarket::CSimMarket::Get();
    std::vector<tag_STOCKCLASSIFY_STRUCT> records;
    tag_STOCKCLASSIFY_STRUCT directory;
    directory._Id = kSampleDirectory;
    directory._ParentId = 0;
    directory._Name = u"样本";
    records.push_back(directory);
    std::vector<std::pair<int, float>> lastCloses;
    for (int stock = 0; stock < static_cast<int>(market.Stocks().size()) && lastCloses.size() < kSampleStocks;
         ++stock) {
      const simmarket::SimStock& s = market.Stocks()[stock];
      if (s.index) continue;
      const int id = CalcStockId(CXStringT(std::u16string(s.code.begin(), s.code.end())) +
                                 CXStringT(std::u16string{static_cast<char16_t>(s.market[0]),
                                                          static_cast<char16_t>(s.market[1])}));
      tag_KLINE_STRUCT::BaseVector bars;
      for (const simmarket::SimBar& day : market.DayBars(stock, market.SessionDay() - kSampleDays,
                                                         market.SessionDay() - 1)) {
        engine_test::Bar bar;
        bar.m_Time = CAdvDateTime(day.time).GetDate();
        bar.m_fOpen = day.open;
        bar.m_fHigh = day.high;
        bar.m_fLow = day.low;
        bar.m_fClose = day.close;
        bar.m_fVolume = day.volume;
        bar.m_fAmount = day.amount;
        bars.push_back(bar);
      }
      ASSERT_FALSE(bars.empty());
      CStockDbKL::SaveDay(id, bars);
      lastCloses.emplace_back(id, bars.back().m_fClose);
      tag_STOCKCLASSIFY_STRUCT entry;
      entry._Id = kSampleDirectory + 1 + static_cast<int>(lastCloses.size());
      entry._ParentId = kSampleDirectory;
      entry._StockId = id;
      entry._IsDirectory = false;
      records.push_back(entry);
    }
    CStockClassifyCustom::AddRecordFromDb(records);
    std::sort(lastCloses.begin(), lastCloses.end());  // the engine's order: ascending ids
    sample = lastCloses;

    closeFormula = engine_test::AddFormula(u"C1", u"C:CLOSE();");
  }
  void TearDown() override {
    results.DestroyWindow();
    if (frame.m_hWnd != 0) frame.DestroyWindow();
    shelltest::App().m_pMainWnd = nullptr;
    vt::test::PumpPending();
  }

  // A strategy of one condition: the last close above `limit`, over the sample directory.
  int AddStrategy(float limit, int formulaId = -1) {
    tag_SEARCH_FORMULA_STRUCT condition;
    condition._FormulaId = formulaId < 0 ? closeFormula : formulaId;
    condition._FormulaName = formulaId < 0 ? u"C1" : u"已删除";
    condition._CompareOp = 0;
    condition._Left._UseLine = true;
    condition._Left._LineIndex = 0;
    condition._Right._UseLine = false;
    condition._Right._Value = limit;
    tag_GROUP_CONDITION_STRUCT group;
    group._Conditions = {condition};
    group._IsUsePower = false;
    tag_POLICY_LIBRARY_STRUCT policy;
    policy._Name = u"收盘突破";
    policy._Groups = {group};
    policy._StockTypes = {};
    policy._ClassifyDirIds = {kSampleDirectory};
    return CPolicyLibraryMemoryDb::AddPolicy(0, policy);
  }
  // The sample's stocks among the first `count` whose last close is above `limit`.
  std::vector<int> Matches(float limit, size_t count = kSampleStocks) const {
    std::vector<int> ids;
    for (size_t i = 0; i < std::min(count, sample.size()); ++i) {
      if (sample[i].second > limit) ids.push_back(sample[i].first);
    }
    return ids;
  }
  // A limit that about half the sample's stocks pass.
  float MedianClose() const {
    std::vector<float> closes;
    for (const auto& entry : sample) closes.push_back(entry.second);
    std::nth_element(closes.begin(), closes.begin() + closes.size() / 2, closes.end());
    return closes[closes.size() / 2];
  }
  bool ProgressShown() { return frame.GetFirstStatusBar().FindPane(ID_INDICATOR_PROGRESS)->IsVisible() != FALSE; }
  static std::vector<int> Steps(int count) {
    std::vector<int> steps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) steps[static_cast<size_t>(i)] = i;
    return steps;
  }

  shelltest::PageTemplates templates;
  CSearchFrame frame;
  CResultFolderWnd results;
  std::vector<std::pair<int, float>> sample;  // stock id and last close, ascending ids
  int closeFormula = -1;
};

constexpr const char16_t* kRefusal = u"已经有搜股任务在运行,请耐心等待，或者鼠标双击进度条终止正在运行中的任务！";

TEST_F(StrategySearchTest, ARunAddsTheFolderOfItsMatchesWithProgressOverEveryStockAndRefusesASecondSearch) {
  ASSERT_EQ(sample.size(), static_cast<size_t>(kSampleStocks));
  const float limit = MedianClose();
  const int strategy = AddStrategy(limit);
  ASSERT_GT(strategy, 0);
  CMessageBoxRecorder boxes;
  std::vector<int> clockWidths;
  frame.atPump = [&](int pump) {
    if (pump == 0) {
      // A second search of either kind is refused; this one goes on.
      EXPECT_EQ(frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(strategy)), 1);
      EXPECT_EQ(frame.SendMessage(WM_REMOTE_STOCK_PICK), 1);
      clockWidths.push_back(frame.GetFirstStatusBar().FindPane(ID_INDICATOR_CLOCK)->GetWidth());
      vt::test::RenderToPng(frame.GetFirstStatusBar(), "strategy_search_status_bar");
    }
    if (pump < 0) {
      clockWidths.push_back(frame.GetFirstStatusBar().FindPane(ID_INDICATOR_CLOCK)->GetWidth());
      vt::test::RenderToPng(frame.GetFirstStatusBar(), "strategy_search_status_bar");
    }
  };
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(strategy)), 1);
  const std::time_t after = std::time(nullptr);

  EXPECT_EQ(frame.dialogs, 1) << "the refused search shows no dialog";
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{kRefusal, kRefusal}));
  // The progress follows the engine's workers: it only grows and stays within the range.
  ASSERT_FALSE(frame.positions.empty());
  EXPECT_TRUE(std::is_sorted(frame.positions.begin(), frame.positions.end()));
  EXPECT_GE(frame.positions.front(), 0);
  EXPECT_LE(frame.positions.back(), kSampleStocks);
  EXPECT_EQ(frame.paneShown, std::vector<bool>(frame.positions.size(), true));
  EXPECT_EQ(frame.running, std::vector<bool>(frame.positions.size(), true));
  int lower = -1, upper = -1;
  frame.GetProgressBar().GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, kSampleStocks);
  EXPECT_FALSE(ProgressShown());
  EXPECT_FALSE(frame.IsSearchRunning());
  // The clock pane gives the progress pane 2 pixels while it shows.
  ASSERT_EQ(clockWidths.size(), 1u);
  EXPECT_EQ(frame.GetFirstStatusBar().FindPane(ID_INDICATOR_CLOCK)->GetWidth(), clockWidths[0] + 2);

  ASSERT_EQ(results.folders.size(), 1u);
  const std::vector<int> expected = Matches(limit);
  ASSERT_FALSE(expected.empty());
  EXPECT_LT(expected.size(), sample.size());
  EXPECT_EQ(results.folders[0].ids, expected);
  // "<name> <local time>", the time taken when the run started.
  const QString name = QString::fromStdU16String(results.folders[0].name);
  const QRegularExpression shape(u8R"(^收盘突破 <(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)>$)");
  const QRegularExpressionMatch match = shape.match(name);
  ASSERT_TRUE(match.hasMatch()) << name.toStdString();
  bool inTime = false;
  for (std::time_t t = before; t <= after; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    inTime = inTime || match.captured(1).toStdString() == text;
  }
  EXPECT_TRUE(inTime) << match.captured(1).toStdString();
  // The range chosen in the dialog belonged to that run only.
  EXPECT_EQ(CPolicyLibraryMemoryDb::GetRecordByID(strategy)->_ClassifyDirIds, std::vector<int32_t>{kSampleDirectory});
}

TEST_F(StrategySearchTest, ADoubleClickOnTheProgressBarStopsTheRunKeepingItsMatches) {
  const float limit = MedianClose();
  const int strategy = AddStrategy(limit);
  CMessageBoxRecorder boxes;
  frame.atPump = [&](int pump) {
    if (pump != 0) return;
    boxes.QueueAnswer(IDOK);
    CRect bar;
    frame.GetProgressBar().GetClientRect(&bar);
    vt::test::SendMouse(frame.GetProgressBar(), QEvent::MouseButtonDblClick, bar.CenterPoint(), Qt::LeftButton,
                        Qt::LeftButton);
  };
  frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(strategy));
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"是否停止搜股？"});
  // The workers stop after the stocks they are on; what they found is delivered.
  const std::vector<int> all = Matches(limit);
  ASSERT_LE(results.folders.size(), 1u);
  if (!results.folders.empty()) {
    const std::vector<int>& found = results.folders[0].ids;
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    EXPECT_TRUE(std::includes(all.begin(), all.end(), found.begin(), found.end()));
  }
  EXPECT_FALSE(ProgressShown());
  EXPECT_FALSE(frame.IsSearchRunning());
}

TEST_F(StrategySearchTest, NoMatchAnUnknownStrategyOrACancelledDialogAddNoFolder) {
  CMessageBoxRecorder boxes;
  // No stock passes: every stock is tested, nothing is delivered.
  frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(AddStrategy(1e9f)));
  EXPECT_FALSE(frame.positions.empty());
  EXPECT_TRUE(results.folders.empty());
  EXPECT_FALSE(ProgressShown());

  // Unknown id: no dialog. A name that would title a set an export could not give back:
  // refused, no dialog. Cancelled: no run.
  frame.positions.clear();
  frame.SendMessage(WM_POLICY_SEARCH, 999);
  EXPECT_EQ(frame.dialogs, 1);
  tag_POLICY_LIBRARY_STRUCT bracketed = *CPolicyLibraryMemoryDb::GetRecordByID(AddStrategy(0));
  bracketed._Name = u"突破[20日],放量";
  const int refused = CPolicyLibraryMemoryDb::AddPolicy(0, bracketed);
  frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(refused));
  EXPECT_EQ(frame.dialogs, 1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"错误：策略名不允许包含中括号或逗号，请在策略中心修改后再搜股!"});
  boxes.Clear();
  frame.dialogAnswer = IDCANCEL;
  frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(AddStrategy(0)));
  EXPECT_EQ(frame.dialogs, 2);
  EXPECT_TRUE(frame.positions.empty());
  EXPECT_TRUE(results.folders.empty());
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_FALSE(frame.IsSearchRunning());
}

TEST_F(StrategySearchTest, AnEngineErrorEndsTheRunWithItsMessageDeliveringNothing) {
  CMessageBoxRecorder boxes;
  frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(AddStrategy(0, 999999)));
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0],
            u"搜股过程发生错误:< 公式<已删除>可能已经被删除，无法进行搜股！请重新编辑策略。 >, 终止搜股!");
  EXPECT_EQ(boxes.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
  // The first stocks raised: each worker tested at most the stock it was on when the error
  // came, however many showings the wait for the workers took.
  ASSERT_FALSE(frame.positions.empty());
  EXPECT_LE(*std::max_element(frame.positions.begin(), frame.positions.end()), static_cast<int>(UsableCores()));
  EXPECT_TRUE(results.folders.empty());
  EXPECT_FALSE(ProgressShown());
  EXPECT_FALSE(frame.IsSearchRunning());
}

// While the search runs, the UI thread replaces the strategy's formula (as 编辑指标公式
// would) and rebuilds the library (as 初始化公式库 does): the workers read the copy made
// before they started, so the matches are those of the formula as it was, and under
// ThreadSanitizer no read of the library by a worker is reported.
TEST_F(StrategySearchTest, TheRunReadsItsCopyWhileTheFormulaIsReplacedAndTheLibraryRebuilt) {
  const float limit = MedianClose();
  const int strategy = AddStrategy(limit);
  tag_STOCK_FORMULALIBRARY_STRUCT zero = *CFormulaLibraryMemoryDb::GetRecordByID(closeFormula);
  CXStringT error;
  ASSERT_TRUE(CReckoner::StartCompile(FORMULA_TYPE_INDICATOR, u"C1", u"C:CLOSE()*0;", zero._Machine, error));
  frame.atPump = [&](int) {
    CFormulaLibraryMemoryDb::Delete(closeFormula);
    CFormulaLibraryMemoryDb::AddRecord(zero);
    FormulaPtrVector all;
    CFormulaLibraryMemoryDb::GetAll(all);
    std::vector<tag_STOCK_FORMULALIBRARY_STRUCT> kept;
    for (FormulaRecordPtr record : all) kept.push_back(*record);
    CFormulaLibraryMemoryDb::Clear();
    for (const tag_STOCK_FORMULALIBRARY_STRUCT& record : kept) CFormulaLibraryMemoryDb::AddRecord(record);
  };
  frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(strategy));
  ASSERT_FALSE(frame.positions.empty());
  ASSERT_EQ(results.folders.size(), 1u);
  EXPECT_EQ(results.folders[0].ids, Matches(limit));

  // The next search takes the formula as it is now: no close is above the limit.
  frame.atPump = nullptr;
  frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(strategy));
  EXPECT_EQ(results.folders.size(), 1u);
  EXPECT_FALSE(frame.IsSearchRunning());
}

// A search whose thread the system refuses ends with a message, and the frame takes the
// next search (and its closing) again.
TEST_F(StrategySearchTest, AThreadThatCannotStartEndsTheRunAndTheFrameTakesSearchesAgain) {
  const float limit = MedianClose();
  const int strategy = AddStrategy(limit);
  CMessageBoxRecorder boxes;
  frame.refuseWorker = true;
  frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(strategy));
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{u"搜股过程发生错误:< 系统无法启动搜股线程 >, 终止搜股!"});
  EXPECT_FALSE(frame.IsSearchRunning());
  EXPECT_FALSE(ProgressShown());
  EXPECT_TRUE(results.folders.empty());

  boxes.Clear();
  frame.refuseWorker = false;
  frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(strategy));
  EXPECT_TRUE(boxes.Texts().empty());
  ASSERT_EQ(results.folders.size(), 1u);
  EXPECT_EQ(results.folders[0].ids, Matches(limit));
}

TEST_F(StrategySearchTest, TheRemotePickTakesAHundredStepsAndAsksAtStepNinetyUnlessStopped) {
  CMessageBoxRecorder boxes;
  frame.atPump = [&](int pump) {
    if (pump == 10) {
      EXPECT_EQ(frame.SendMessage(WM_POLICY_SEARCH, 1), 1);
    }
  };
  EXPECT_EQ(frame.SendMessage(WM_REMOTE_STOCK_PICK), 1);
  EXPECT_EQ(frame.positions, Steps(100));
  EXPECT_EQ(frame.paneShown, std::vector<bool>(100, true));
  EXPECT_EQ(frame.asks, std::vector<int>{90});
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{kRefusal});
  EXPECT_FALSE(ProgressShown());
  EXPECT_FALSE(frame.IsSearchRunning());

  // Stopped at step 50: no request.
  frame.positions.clear();
  frame.asks.clear();
  frame.atPump = [&](int pump) {
    if (pump == 50) ::PostMessage(frame.m_hWnd, WM_STOP_SEARCH, 0, 0);
  };
  frame.SendMessage(WM_REMOTE_STOCK_PICK);
  EXPECT_EQ(frame.positions, Steps(51));
  EXPECT_TRUE(frame.asks.empty());
  EXPECT_FALSE(ProgressShown());
}

TEST_F(StrategySearchTest, ThePumpHandlesWaitingMessagesAndPostsAQuitAgain) {
  shelltest::CRecorderWnd target;
  ASSERT_TRUE(target.Make());
  target.recorded = {WM_USER + 7};
  ::PostMessage(target.m_hWnd, WM_USER + 7, 3, 0);
  EXPECT_TRUE(frame.CMainFrame::PumpPendingMessages());
  EXPECT_EQ(target.Of(WM_USER + 7), std::vector<WPARAM>{3});

  ::PostQuitMessage(0);
  EXPECT_FALSE(frame.CMainFrame::PumpPendingMessages());
  MSG msg;
  ASSERT_TRUE(::PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT)) << "the quit is there again for the main loop";
  ::PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
  target.DestroyWindow();
}

}  // namespace strategy_search_test
