// The terminal's entry point: the application object's start-up, then the event loop until
// the main frame goes.
//
// Test hooks, off unless VANTORA_PROBE names the file the test-only state query writes on
// SIGUSR2 (TestProbe.h). VANTORA_SCREENSHOT names a PNG file: a moment after the start-up
// (1.5 s, or the milliseconds VANTORA_SCREENSHOT_DELAY gives) the whole screen is saved
// there, and again whenever the process gets SIGUSR1 from its start on (for a test that
// chooses its moment, the login dialog included); the end-to-end tests look at the real
// window with it.
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>

#include "app/shell/frame/MainFrame.h"
#include "app/probe/TestProbe.h"
#include "app/probe/TestProbeScreen.h"
#include "app/shell/startup/VantoraApp.h"
#include "app/widgets/HtmlHosting.h"
#include "dispatch/Relayhub.h"
#include "net/extended/Plusfeed.h"
#include "platform/qt/window/StallClock.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/policy/PolicyLibraryMemoryDb.h"

namespace {

int g_screenshotPipe[2] = {-1, -1};

void OnScreenshotSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_screenshotPipe[1], &byte, 1);
}

// The whole screen, written beside the file and then renamed, so a reader never sees half.
void SaveScreenshot(const QString& file) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QString part = file + ".part";
  if (!screen->grabWindow(0).save(part, "PNG")) return;
  QFile::remove(file);
  QFile::rename(part, file);
}

// SIGUSR1 takes the screenshot again, through a pipe to the UI thread.
void ScreenshotOnSignal(const QString& file) {
  if (pipe2(g_screenshotPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_screenshotPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [file] {
    char byte;
    while (read(g_screenshotPipe[0], &byte, 1) > 0) {
    }
    SaveScreenshot(file);
  });
  struct sigaction action = {};
  action.sa_handler = OnScreenshotSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
}

void OpenInWebDialog(std::unique_ptr<CWnd>& dialog, CWnd* owner, const CXStringT& title, const RECT& rect,
                     const CXStringT& address) {
  if (dialog == nullptr) dialog = std::make_unique<CStockHtmlDialog>();
  static_cast<CStockHtmlDialog&>(*dialog).OpenUrl(title, rect, owner, address);
}

class CProgramApp : public CVantoraApp {
 public:
  BOOL InitInstance() override {
    // Before the start-up, whose windows show while it runs: a query then sees no frame yet.
    if (InstallTestProbe()) {
      // The load test's counts of the quotes between the driver and the windows.
      RegisterTestProbeCounter("realtime_quotes_received", [] { return CRelayhub::GetRealTimeQuotesReceived(); });
      RegisterTestProbeCounter("realtime_quotes_broadcast", [] { return CRelayhub::GetRealTimeQuotesBroadcast(); });
      RegisterTestProbeCounter("realtime_broadcasts", [] { return CRelayhub::GetRealTimeBroadcasts(); });
      // Whether the extended-data client is logged in to its server.
      RegisterTestProbeCounter("plusfeed_logged_in", [] { return CPlusfeed::IsLoggedIn() ? 1 : 0; });
      // The load test's longest stall of the UI thread since its last query, and the most
      // CPU time the thread spent in one round of its loop.
      CStallClock::Start();
      RegisterTestProbeCounter("ui_longest_stall_us", [] { return CStallClock::TakeLongestUs(); });
      RegisterTestProbeCounter("ui_longest_round_cpu_us", [] { return CStallClock::TakeLongestCpuUs(); });
      // The records the formula and strategy libraries hold, which a restart must find again.
      RegisterTestProbeCounter("formula_library_records", [] { return CFormulaLibraryMemoryDb::Size(); });
      RegisterTestProbeCounter("strategy_library_records", [] { return CPolicyLibraryMemoryDb::Size(); });
      // A test that shows its checks see a window that paints nothing blanks it here.
      InstallTestPaintSwitch(TestChartPlotArea);
    }
    // SIGUSR1 answers from before the start-up on, so a test can see the login dialog too.
    const QString file = QString::fromLocal8Bit(TestScreenshotFile());
    if (!file.isEmpty()) ScreenshotOnSignal(file);
    // A test that kills the program inside a save sees the screen as it was then.
    InstallTestSavePause([file] {
      if (!file.isEmpty()) SaveScreenshot(file);
    });
    if (!CVantoraApp::InitInstance()) return FALSE;
    if (!file.isEmpty()) {
      int delay = 1500;
      if (const char* asked = std::getenv("VANTORA_SCREENSHOT_DELAY"); asked != nullptr) {
        const int value = std::atoi(asked);
        if (value > 0 && value <= 60000) delay = value;
      }
      QTimer::singleShot(delay, [file] { SaveScreenshot(file); });
    }
    return TRUE;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Window pixels and off-screen buffers (hundreds of kilobytes to megabytes each) come and go
  // as windows show, hide and resize: from their own mappings they go back to the system when
  // freed. Left to glibc, the first such free raises the threshold above them, and from then on
  // they are carved from the heap, whose holes the session's smaller allocations pin.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  PrepareEngineSandbox();  // sets environment variables: before any thread starts
  SetWebPageOpener(&OpenInWebDialog);
  CProgramApp app;
  return AfxWinMain(app, argc, argv);
}
