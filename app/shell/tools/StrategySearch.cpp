// The main frame's stock searches: a strategy of the strategy library run over its stock
// range (0x4D5), and the account server's remote stock pick (0x4D6), each with the progress
// bar of pane 140 in the first status bar; 0x4D7 (the progress bar's double click) stops
// either after the current step. A strategy's stocks are tested on the screening engine's
// worker threads, over a copy of the strategy, its stocks and its formulas made before they
// start, while the UI thread shows the progress and handles the waiting messages;
// the remote pick runs its steps on the UI thread the same way. The search-running flag
// refuses a second search and the frame's closing while one runs.
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "app/formula_ui/PolicyRunDialog.h"
#include "app/quotes/lists/StockSearchResult.h"
#include "app/shell/startup/AdvApp.h"
#include "app/shell/frame/MainFrame.h"
#include "app/widgets/DialogBases.h"
#include "common/AppLog.h"
#include "common/ShareSection.h"
#include "dispatch/Relayhub.h"
#include "formula/engines/PolicyEngine.h"
#include "formula/runtime/MachineException.h"
#include "net/account/Wirebridge.h"
#include "platform/core/Messages.h"
#include "platform/qt/window/WinApp.h"
#include "store/policy/PolicyLibraryMemoryDb.h"

namespace {

constexpr const char16_t* kSearchAlreadyRunning =
    u"已经有搜股任务在运行,请耐心等待，或者鼠标双击进度条终止正在运行中的任务！";
constexpr const char16_t* kSearchFailed = u"搜股过程发生错误:< %s >, 终止搜股!";
constexpr const char16_t* kWorkerRefused = u"系统无法启动搜股线程";
constexpr const char16_t* kPolicyNameRefused = u"错误：策略名不允许包含中括号或逗号，请在策略中心修改后再搜股!";
constexpr int kRemotePickSteps = 100;
constexpr int kRemotePickAskStep = 90;
constexpr auto kRemotePickWait = std::chrono::milliseconds(10);
// How often a running strategy search shows its progress and handles input.
constexpr auto kSearchProgressWait = std::chrono::milliseconds(10);

// "%s <%s>": the strategy's name and the local time now.
CXStringT ResultFolderName(const CXStringT& strategyName) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  const CXStringT time(text, text + std::strlen(text));
  CXStringT name;
  name.Format(u"%s <%s>", strategyName.c_str(), time.c_str());
  return name;
}

}  // namespace

bool CMainFrame::PumpPendingMessages() {
  MSG msg;
  while (::PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) {
    ::PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
    if (msg.message == WM_QUIT) {
      // The quit waits for the end of the search.
      ::PostQuitMessage(0);
      return false;
    }
    CWinApp* app = AfxGetApp();
    if (app == nullptr || !app->PreTranslateMessage(&msg)) ::DispatchMessage(&msg);
  }
  // Input and paints come from the window system, not through the queue.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return true;
}

int CMainFrame::RunPolicyRunDialog(CDialog& dialog) { return dialog.DoModal(); }

bool CMainFrame::AskRemoteStockPick() { return CWirebridge::Ask_Lgxg(); }

std::thread CMainFrame::StartSearchWorker(std::function<void()> work) { return std::thread(std::move(work)); }

LRESULT CMainFrame::OnPolicySearch(WPARAM wParam) {
  if (m_bSearchRunning) {
    AfxMessageBox(kSearchAlreadyRunning);
    return 1;
  }
  const PolicyRecordPtr record = CPolicyLibraryMemoryDb::GetRecordByID(static_cast<int>(wParam));
  if (record == nullptr) return 1;
  // The name titles the result set, and a title with brackets or commas could not be read
  // back from an export: refused as the watch lists refuse such names.
  if (record->_Name.find_first_of(u"[],") != CXStringT::npos) {
    AfxMessageBox(kPolicyNameRefused);
    return 1;
  }

  // The run dialog may change the copy's range for this run only.
  auto policy = std::make_unique<tag_POLICY_LIBRARY_STRUCT>(*record);
  {
    CSpecialControlWndBase<CDialogPolicyRun> dialog;
    dialog.m_pPolicy = policy.get();
    if (RunPolicyRunDialog(dialog) != IDOK) return 1;
  }

  CXTPStatusBarPane* pane = m_wndStatusBar.FindPane(ID_INDICATOR_PROGRESS);
  const auto showProgress = [&](bool shown) {
    if (pane != nullptr) pane->SetVisible(shown);
    LayoutStatusPanes();
  };
  // However the run ends (an error, a worker that could not start), the frame takes
  // searches and its closing again and the progress pane goes.
  bool started = false;
  const std::shared_ptr<void> restore(nullptr, [&](void*) {
    m_bSearchRunning = false;
    if (started) showProgress(false);
  });
  const auto fail = [&](const CXStringT& reason) {
    CXStringT text;
    text.Format(kSearchFailed, reason.c_str());
    AfxMessageBox(text.c_str(), MB_ICONERROR);
  };
  // The stocks, the strategy and its formulas are copied here, on this thread: the workers
  // read nothing else while the libraries stay free to change.
  CPolicyEngine engine;
  engine.SetPolicy(policy.get());
  try {
    engine.Prepare();
    if (engine.GetPreparedStocks().empty()) return 1;
    const CXStringT folder = ResultFolderName(policy->_Name);

    showProgress(true);
    started = true;
    if (m_wndProgress.m_hWnd != 0) {
      m_wndProgress.SetRange32(0, static_cast<int>(engine.GetPreparedStocks().size()));
      m_wndProgress.SetPos(0);
      m_wndProgress.SetStep(1);
      m_wndProgress.Invalidate();
      m_wndProgress.UpdateWindow();
    }
    m_bSearchRunning = true;

    // The stocks are tested on the engine's worker threads; this thread shows the progress,
    // handles input (the stop request among it) and delivers the result.
    struct Run {
      std::atomic<bool> stop{false};
      std::atomic<size_t> done{0};
      std::mutex finishLock;
      std::condition_variable finishedChanged;
      bool finished = false;
      std::vector<int> results;
      std::exception_ptr error;
    };
    Run run;
    std::thread worker = StartSearchWorker([&run, &engine] {
      try {
        run.results = engine.MatchAll(0, &run.stop, &run.done);
      } catch (...) {
        run.error = std::current_exception();
      }
      std::lock_guard<std::mutex> guard(run.finishLock);
      run.finished = true;
      run.finishedChanged.notify_all();
    });
    // The wait between two showings ends as soon as the workers are through.
    const auto waitFinished = [&](std::chrono::milliseconds longest) {
      std::unique_lock<std::mutex> lock(run.finishLock);
      return run.finishedChanged.wait_for(lock, longest, [&] { return run.finished; });
    };
    do {
      if (m_wndProgress.m_hWnd != 0) m_wndProgress.SetPos(static_cast<int>(run.done.load()));
      PumpPendingMessages();
      if (!m_bSearchRunning) run.stop.store(true);
    } while (!waitFinished(kSearchProgressWait));
    worker.join();
    if (run.error) std::rethrow_exception(run.error);
    if (!run.results.empty()) {
      CRelayhub::UpdateAddStockFromSearchResult(folder, run.results);
      if (g_pCurrentResultList != nullptr) {
        CShareSectionGuard lock(&GetQuoteListLock());
        g_pCurrentResultList->RebuildRowIndex();
      }
    }
  } catch (const CPolicyEngineException& error) {
    fail(error.GetText());
  } catch (const CMachineException& error) {
    fail(error.GetText());
  } catch (const std::system_error& error) {
    GetAppLog().Printf(u"搜股线程无法启动: %S\r\n", error.what());
    fail(kWorkerRefused);
  }
  return 1;
}

LRESULT CMainFrame::OnRemoteStockPick() {
  if (m_bSearchRunning) {
    AfxMessageBox(kSearchAlreadyRunning);
    return 1;
  }
  CXTPStatusBarPane* pane = m_wndStatusBar.FindPane(ID_INDICATOR_PROGRESS);
  if (pane != nullptr) pane->SetVisible(true);
  LayoutStatusPanes();
  if (m_wndProgress.m_hWnd != 0) {
    m_wndProgress.SetRange32(0, kRemotePickSteps);
    m_wndProgress.SetPos(0);
    m_wndProgress.SetStep(1);
    m_wndProgress.Invalidate();
    m_wndProgress.UpdateWindow();
  }
  m_bSearchRunning = true;
  for (int i = 0; i < kRemotePickSteps && m_bSearchRunning; ++i) {
    if (m_wndProgress.m_hWnd != 0) m_wndProgress.SetPos(i);
    std::this_thread::sleep_for(kRemotePickWait);
    PumpPendingMessages();
    if (i == kRemotePickAskStep) AskRemoteStockPick();
  }
  m_bSearchRunning = false;
  if (pane != nullptr) pane->SetVisible(false);
  LayoutStatusPanes();
  return 1;
}
