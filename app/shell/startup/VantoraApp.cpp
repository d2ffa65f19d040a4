#include "app/shell/startup/VantoraApp.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <QFileInfo>
#include <QSocketNotifier>

#include "app/quotes/lists/StockListView.h"
#include "app/shell/frame/AboutDlg.h"
#include "app/shell/startup/AccountLogin.h"
#include "app/shell/startup/ExtendedDataClient.h"
#include "app/shell/startup/InstalledF10Writer.h"
#include "app/shell/startup/WebPageSettings.h"
#include "app/shell/pages/HomePageFrame.h"
#include "app/shell/frame/MainFrame.h"
#include "app/shell/frame/MainMenu.h"
#include "app/shell/frame/MenuResources.h"
#include "app/shell/startup/SplashWnd.h"
#include "app/shell/startup/StartupLoader.h"
#include "app/shell/startup/StartupTables.h"
#include "app/shell/pages/SystemTemplates.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "app/shell/startup/TradeModelService.h"
#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Messages.h"
#include "platform/qt/window/WinUser.h"
#include "store/flatfiletable/StockDbFile.h"
#include "store/frame/MemoryDb.h"
#include "store/profile/VersionControler.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

// A test-only stop of the shut-down just before the stores close: when VANTORA_EXIT_PAUSE
// names a file (and VANTORA_PROBE is set), the file is written and the shut-down waits until
// a test removes it (two minutes at most), so that the test can start another copy during a
// slow close.
void PauseBeforeClosingStoresForTests() {
  const char* probe = std::getenv("VANTORA_PROBE");
  const char* marker = std::getenv("VANTORA_EXIT_PAUSE");
  if (probe == nullptr || *probe == '\0' || marker == nullptr || *marker == '\0') return;
  constexpr char kText[] = "closing";
  if (!ReplaceFileAtomically(marker, kText, sizeof(kText) - 1)) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (FileExists(marker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

void CreateDataFolders() {
  const CXStringT data = GetModuleDirectory() + u"/Data";
  for (const char16_t* sub : {u"", u"/Day", u"/Min5", u"/Pankou"}) {
    CreateDirectories(ToFsPath(data + sub));  // an existing folder is fine; later saves report their own failures
  }
}

void SaveStoresAtExit() { RunShutdownSaves(); }

bool OpenDataStores() {
  if (DatavaultStart()) return true;
  CXStringT text;
  text.Format(kStoresNotOpenedText, (GetModuleDirectory() + u"/Data").c_str());
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONERROR);
  return false;
}

CVantoraApp::CVantoraApp() : CVantoraAppBase(u"Vantora") { MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); }); }

void CVantoraApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

void CVantoraApp::BuildMainMenu() {
  if (m_hMainMenu != nullptr) ::DestroyMenu(m_hMainMenu);
  m_hMainMenu = MakeMainMenu(MainMenuFormulaList());
}

CVantoraApp::~CVantoraApp() {
  m_SingleInstanceGuard.Release();
  if (m_hMainMenu != nullptr) ::DestroyMenu(m_hMainMenu);
}

BOOL CVantoraApp::InitInstance() {
  GetVersionControler();  // the built-in profile, before anything reads it
  InitStartupTables();    // the fixed tables and the window kinds the pages are made of
  // The executable's base name marks the main window for a later copy.
  const CXStringT exeName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdU16String());
  if (!m_SingleInstanceGuard.Acquire(CXStringT(kSingleInstanceMutexName))) {
    AfxMessageBox(kAlreadyRunningText, MB_OK);
    CSingleInstanceGuard::ActivateRunning(CXStringT(kSingleInstanceMutexName), exeName);
    return FALSE;
  }
  if (!m_SingleInstanceGuard.GetUnwritableFolder().empty()) {
    // As with a Data folder that cannot be opened: the user is told, and the program goes on.
    CXStringT text;
    text.Format(kInstanceFolderNotWritableText, m_SingleInstanceGuard.GetUnwritableFolder().c_str());
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONERROR);
  }

  { CStockDriverInterFace rescan; }  // the constructor rebuilds the driver table

  CreateDataFolders();
  OpenDataStores();
  InstallFormulaImportCompiler();
  CRelayhub::Start();
  m_bLibrariesStarted = true;

  ShowSplash();
  if (!LoadStartupData()) {
    CloseSplash();
    return FALSE;
  }

  // A fresh install's template store gets the two system templates the toolbar opens; one
  // made by an earlier version gets the pages they have gained since, and the windows its
  // untouched system pages have gained.
  if (!CreateSystemTemplatesIfNone()) {
    AddMissingSystemPages();
    RenewEarlierSystemLayouts();
  }

  BuildMainMenu();

  m_pMainFrame = std::make_unique<CMainFrame>();
  if (!m_pMainFrame->LoadFrame(IDR_MAINFRAME, kMainFrameLoadStyle)) {
    m_pMainFrame.reset();
    CloseSplash();
    return FALSE;
  }
  m_pMainWnd = m_pMainFrame.get();

  const struct {
    const CRuntimeClass* doc;
    const CRuntimeClass* frame;
    const CRuntimeClass* view;
  } pages[] = {
      {RUNTIME_CLASS(CStockListDoc), RUNTIME_CLASS(CStockListChildFrame), RUNTIME_CLASS(CStockListView)},
      {RUNTIME_CLASS(CStockKLineChildDoc), RUNTIME_CLASS(CStockKLineChildFrame), RUNTIME_CLASS(CStockKLineChildView)},
      {RUNTIME_CLASS(CStockHomePageDoc), RUNTIME_CLASS(CStockHomePageFrame), RUNTIME_CLASS(CStockHomePageView)},
  };
  for (const auto& page : pages) {
    CAdvMultiDocTemplate* docTemplate = AddAdvDocTemplate(IDR_VANTORATYPE, page.doc, page.frame, page.view);
    if (docTemplate == nullptr) {
      CloseSplash();
      return FALSE;
    }
    if (m_hMainMenu != nullptr) docTemplate->m_hMenuShared = m_hMainMenu;
  }
  // The command line opens nothing: the program has no documents of its own to open.

  OpenView(RUNTIME_CLASS(CStockHomePageView), u"首页", TRUE);
  m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
  m_pMainWnd->UpdateWindow();

  HandleTerminationSignals();
  m_SingleInstanceGuard.Attach(m_pMainWnd->GetSafeHwnd(), exeName);
  CloseSplash();
  // The message bar and the pop-up window are up: the simulated server's messages may come.
  ReleaseAccountMessages();
  return TRUE;
}

int CVantoraApp::ExitInstance() {
  RemoveAllDocTemplates();
  if (m_pMainFrame != nullptr && m_pMainFrame->GetSafeHwnd() != 0) m_pMainFrame->DestroyWindow();
  m_pMainWnd = nullptr;
  m_pMainFrame.reset();
  CAutoStockTabListCtrl::DestroyAllPages();
  if (m_bLibrariesStarted) {
    // The windows are gone: nothing the extended-data client sends to can wait on this thread.
    StopExtendedDataClient();
    StopInstalledF10Writer();
    StopSimulatedWebServer();
    StopTradeModelService();
    CStockDriverInterFace::QuitStockDriver();
    StopAccountServer();
    CDataCacheEngine::Stop();
    CRelayhub::Stop();
    PauseBeforeClosingStoresForTests();
    DatavaultStop();
    m_bLibrariesStarted = false;
  }
  const int status = CVantoraAppBase::ExitInstance();
  // The name goes last: a copy started while this one still had the stores open would have
  // opened the same Data beside it.
  m_SingleInstanceGuard.Release();
  // Changes the session could not save are lost: the exit status says so.
  return status == 0 && ShutdownSavesFailed() ? 1 : status;
}

void CVantoraApp::EndSession() {
  // A question still up, or asked from here on, is answered as if closed: nothing it guards
  // runs on behalf of a user who has gone.
  SetSessionEnding(true);
  CRelayhub::UnInstallHook();
  // The feeds stop before the saves, as at the frame's close.
  CStockDriverInterFace::QuitStockDriver();
  if (StartupServices().CloseKWLSocket) StartupServices().CloseKWLSocket();
  SaveStoresAtExit();
  if (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd() != 0) {
    m_pMainWnd->DestroyWindow();
  } else {
    PostQuitMessage(0);
  }
}

LRESULT CVantoraApp::ProcessWndProcException(std::exception_ptr error, const MSG& msg) {
  const CXStringT what = ExceptionText(error);
  GetAppLog().Printf(u"处理窗口消息0x%04X时发生了未处理的错误：%s\r\n", static_cast<unsigned>(msg.message), what.c_str());
  const LRESULT answer = msg.message == WM_CREATE ? -1 : 0;
  if (std::exchange(m_bEndingOnError, true)) return answer;
  // What the session holds goes to its files first: the box below runs a loop of its own.
  CRelayhub::UnInstallHook();
  const std::vector<CXStringT> failed = RunShutdownSaves();
  CXStringT text;
  text.Format(kInternalErrorText, what.c_str());
  text += u"\r\n";
  text += failed.empty() ? CXStringT(kInternalErrorSavedText) : FailedSavesText(failed);
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONERROR);
  ::PostQuitMessage(kInternalErrorExitCode);
  return answer;
}

void CVantoraApp::HandleTerminationSignals() {
  if (g_signalPipe[0] >= 0 || pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this, notifier] {
    char byte;
    while (read(g_signalPipe[0], &byte, 1) > 0) {
    }
    notifier->setEnabled(false);  // one ending is enough
    EndSession();
  });
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}
