// The two slow runs the program makes on worker threads while the UI thread shows their
// progress, over the whole market of EngineBenchMarket.h (5,000 stocks of 1,500 day bars),
// in process and offscreen, each against its engine alone on the same cores:
//
// - StrategySearch/ours: the main frame's strategy search (0x4D5) from the run dialog's
//   开始搜股 to the result set delivered: the engine's MatchAll on its workers, the UI thread
//   moving the progress bar of pane 140 and handling input. StrategySearch/reference:
//   MatchAll called directly, on the calling thread and the engine's workers.
// - HxtjCalc/ours: 横向统计管理's 计算单项 on one statistic, from the click to the result
//   stored and listed. HxtjCalc/reference: the engine's calls the dialog makes, the stocks
//   spread over one thread per core the process may run on, and nothing else.
//
// Each figure is the run's real time (manual time), so the ratio printed is ours / reference;
// the goal is at most 1.2. While a run goes on, a helper thread posts a message to a window
// of the UI thread every 5 ms and a 5-ms Qt timer ticks there: "answer_ms" is the longest a
// posted message waited or the timer's longest gap, how long input waited for an answer.
// The goal for ours is at most 100 ms; the references hold the UI thread for their whole run.
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/formula_ui/HxtjDialogs.h"
#include "app/shell/startup/AdvApp.h"
#include "app/shell/frame/MainFrame.h"
#include "app/shell/frame/MenuResources.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "bench/EngineBenchMarket.h"
#include "bench/RatioReporter.h"
#include "dispatch/Relayhub.h"
#include "formula/engines/HxtjEngine.h"
#include "formula/engines/PolicyEngine.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/frame/MemoryDb.h"
#include "store/policy/PolicyLibraryMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/stat/HXTJMemoryDb.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kInputEvery = std::chrono::milliseconds(5);
constexpr UINT kInputMessage = WM_APP + 57;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// How long input waits on the UI thread: messages posted from another thread with their
// posting time, and the gaps of a timer of the UI thread.
class CInputProbe : public CWnd {
 public:
  CInputProbe() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      m_longest = std::max(m_longest, now - m_lastTick);
      m_lastTick = now;
    });
  }
  bool Make() { return CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0) != FALSE; }

  void Start() {
    m_longest = Clock::duration::zero();
    m_lastTick = Clock::now();
    m_timer.start(static_cast<int>(kInputEvery.count()));
    m_posting.store(true);
    const HWND target = m_hWnd;
    m_poster = std::thread([this, target] {
      while (m_posting.load()) {
        ::PostMessage(target, kInputMessage, 0, static_cast<LPARAM>(Clock::now().time_since_epoch().count()));
        std::this_thread::sleep_for(kInputEvery);
      }
    });
  }
  // The longest wait since Start; the messages still queued are answered first.
  double StopMs() {
    m_posting.store(false);
    if (m_poster.joinable()) m_poster.join();
    m_timer.stop();
    m_longest = std::max(m_longest, Clock::now() - m_lastTick);
    vt::test::PumpPending();
    return Ms(m_longest);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kInputMessage) {
      const Clock::time_point posted{Clock::duration(static_cast<Clock::rep>(lParam))};
      m_longest = std::max(m_longest, Clock::now() - posted);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  QTimer m_timer;
  Clock::time_point m_lastTick;
  Clock::duration m_longest{};
  std::atomic<bool> m_posting{false};
  std::thread m_poster;
};

// The main frame with its run dialog answered 开始搜股 at once; the run is timed from there.
class CBenchFrame : public CMainFrame {
 public:
  CInputProbe* probe = nullptr;
  Clock::time_point started;

 protected:
  int RunPolicyRunDialog(CDialog& dialog) override {
    const int answer = vt::test::RunModal(dialog, [&] {
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    probe->Start();
    started = Clock::now();
    return answer;
  }
};

// Counts the stocks of each result set the search delivers.
class CResultWnd : public CWnd {
 public:
  size_t delivered = 0;

  bool Make() {
    if (!CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)) return false;
    CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateAddStockFromSearchResult);
    return true;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == StockMessage(SMT_UpdateAddStockFromSearchResult)) {
      delivered = reinterpret_cast<const std::vector<int>*>(lParam)->size();
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void OnDestroy() override {
    CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateAddStockFromSearchResult);
    CWnd::OnDestroy();
  }
};

struct Setup {
  CBenchFrame frame;
  CResultWnd results;
  CInputProbe probe;
  int strategy = -1;
  bool ready = false;

  Setup() {
    engine_bench::Market& market = engine_bench::TheMarket();
    tag_POLICY_LIBRARY_STRUCT policy = market.policy;
    policy._Name = u"均线趋势";
    strategy = CPolicyLibraryMemoryDb::AddPolicy(0, policy);
    CHXTJMemoryDb::AddOrReplaceRecord(market.statistic);
    frame.probe = &probe;
    ready = strategy > 0 && frame.LoadFrame(IDR_MAINFRAME) && results.Make() && probe.Make();
    if (!ready) return;
    frame.ShowWindow(SW_SHOW);
    AfxGetApp()->m_pMainWnd = &frame;
  }
  ~Setup() {
    AfxGetApp()->m_pMainWnd = nullptr;
    for (CWnd* wnd : {static_cast<CWnd*>(&results), static_cast<CWnd*>(&probe), static_cast<CWnd*>(&frame)}) {
      if (wnd->m_hWnd != 0) wnd->DestroyWindow();
    }
    vt::test::PumpPending();
  }
};

// Made on first use, gone before the application object.
std::unique_ptr<Setup> g_setup;

Setup* Shared(benchmark::State& state) {
  if (!g_setup) g_setup = std::make_unique<Setup>();
  if (!g_setup->ready) {
    state.SkipWithError("the main frame or its windows could not be made");
    return nullptr;
  }
  return g_setup.get();
}

// The matches of the engine alone, to check the search against.
size_t g_referenceMatches = 0;

void BM_StrategySearch_ours(benchmark::State& state) {
  Setup* s = Shared(state);
  if (s == nullptr) return;
  CMessageBoxRecorder boxes;
  double answer = 0;
  for (auto _ : state) {
    s->results.delivered = 0;
    s->frame.SendMessage(WM_POLICY_SEARCH, static_cast<WPARAM>(s->strategy));
    const Clock::time_point end = Clock::now();
    answer = std::max(answer, s->probe.StopMs());
    state.SetIterationTime(std::chrono::duration<double>(end - s->frame.started).count());
  }
  if (!boxes.Texts().empty()) state.SkipWithError("the search showed a message");
  if (g_referenceMatches != 0 && s->results.delivered != g_referenceMatches) {
    state.SkipWithError("the search delivered other stocks than the engine found");
  }
  state.counters["answer_ms"] = answer;
  state.counters["matched"] = static_cast<double>(s->results.delivered);
}

void BM_StrategySearch_reference(benchmark::State& state) {
  Setup* s = Shared(state);
  if (s == nullptr) return;
  CPolicyEngine engine;
  engine.SetPolicy(&engine_bench::TheMarket().policy);
  g_referenceMatches = engine.MatchAll(0).size();  // untimed: the files in the page cache
  double answer = 0;
  for (auto _ : state) {
    s->probe.Start();
    const Clock::time_point start = Clock::now();
    g_referenceMatches = engine.MatchAll(0).size();
    const Clock::time_point end = Clock::now();
    answer = std::max(answer, s->probe.StopMs());
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["answer_ms"] = answer;
  state.counters["matched"] = static_cast<double>(g_referenceMatches);
}

// The reference's day series, to check the dialog's against.
size_t g_referenceDays = 0;

void BM_HxtjCalc_ours(benchmark::State& state) {
  Setup* s = Shared(state);
  if (s == nullptr) return;
  CMessageBoxRecorder boxes;
  const CXStringT name = engine_bench::TheMarket().statistic._Name;
  double answer = 0;
  CSpecialControlWndBase<CHxtjDialog> dialog;
  vt::test::RunModal(dialog, [&] {
    for (auto _ : state) {
      int row = 0;
      while (row < dialog.m_list.GetItemCount() && dialog.m_list.GetItemText(row, 0) != name) ++row;
      dialog.m_list.SetSelectionMark(row);
      s->probe.Start();
      const Clock::time_point start = Clock::now();
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CHxtjDialog::IDC_CALC_ONE, BN_CLICKED), 0);
      const Clock::time_point end = Clock::now();
      answer = std::max(answer, s->probe.StopMs());
      state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    dialog.EndDialog(IDCANCEL);
  });
  const HxtjRecordPtr stored = CHXTJMemoryDb::GetRecord(name);
  if (!boxes.Texts().empty()) state.SkipWithError("the calculation showed a message");
  if (stored == nullptr || (g_referenceDays != 0 && stored->_Results[KLINE_TYPE_DAY].size() != g_referenceDays)) {
    state.SkipWithError("the calculation stored another series than the engine made");
  }
  state.counters["answer_ms"] = answer;
}

// The engine's calls the dialog makes, alone; the day series' length.
size_t CalcStatisticAlone() {
  tag_ZBHXTJ_LIBRARY_STRUCT statistic = engine_bench::TheMarket().statistic;
  CHxtjEngine engine;
  engine.LoadResultVector(statistic);
  std::vector<CHxtjResult>& results = engine.GetResultVector();
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < UsableCores(); ++t) {
    threads.emplace_back([&] {
      for (size_t i = next.fetch_add(1); i < results.size(); i = next.fetch_add(1)) {
        results[i].CalcResult(statistic, engine.GetSnapshot());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  engine.OrganizeResult(statistic);
  engine.Final(statistic);
  return statistic._Results[KLINE_TYPE_DAY].size();
}

void BM_HxtjCalc_reference(benchmark::State& state) {
  Setup* s = Shared(state);
  if (s == nullptr) return;
  g_referenceDays = CalcStatisticAlone();  // untimed: the files in the page cache
  double answer = 0;
  for (auto _ : state) {
    s->probe.Start();
    const Clock::time_point start = Clock::now();
    g_referenceDays = CalcStatisticAlone();
    const Clock::time_point end = Clock::now();
    answer = std::max(answer, s->probe.StopMs());
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["answer_ms"] = answer;
  state.counters["days"] = static_cast<double>(g_referenceDays);
}

}  // namespace

// Each reference runs first: its answer checks the run through the program.
BENCHMARK(BM_StrategySearch_reference)
    ->Name("StrategySearch/reference")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrategySearch_ours)->Name("StrategySearch/ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HxtjCalc_reference)->Name("HxtjCalc/reference")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HxtjCalc_ours)->Name("HxtjCalc/ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  engine_bench::TheMarket();  // the program folder, before the stores open in it
  if (!DatavaultStart()) return 1;
  CVantoraAppBase app(u"Vantora");
  app.InitApplication(argc, argv);
  CVersionControler profile;
  const int status = RunBenchmarksWithRatios(argc, argv);
  g_setup.reset();
  DatavaultStop();
  return status;
}
