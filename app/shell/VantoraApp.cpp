/*
 * Runs the application from start to shut-down. InitInstance takes the single-instance guard,
 * starts the store and relay layers, loads the data behind the splash and creates the main window;
 * ExitInstance stops what was started, with m_bLibrariesStarted as the link between the two. The
 * stores are saved on two paths: closing the frame, and EndSession, which SIGTERM and SIGINT reach
 * through a pipe and a socket notifier.
 */
#include "app/shell/VantoraApp.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include "app/shell/AboutDlg.h"
#include "app/shell/SplashWnd.h"
#include "app/shell/StartupLoader.h"
#include "common/ModuleDirectory.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/WinUser.h"
#include "store/flatfiletable/StockDbFile.h"
#include "store/frame/MemoryDb.h"
#include "store/profile/VersionControler.h"

namespace {

// The main frame until the shell's own frame takes its place: a plain top-level window
// whose close runs the shut-down saves.
class CPlainMainFrame : public CFrameWnd {
 protected:
  // The base call comes last because it closes the window; saving and stopping the drivers happen
  // while it still exists.
  void OnClose() override {
    SaveStoresAtExit();
    CStockDriverInterFace::QuitStockDriver();
    CFrameWnd::OnClose();
  }
  // The frame is made with new and frees itself here, so nothing may touch it afterwards.
  void PostNcDestroy() override { delete this; }
};

int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

}  // namespace

void CreateDataFolders() {
  const CXStringT data = GetModuleDirectory() + u"/Data";
  // The empty first entry creates Data itself before its sub-folders.
  for (const char16_t* sub : {u"", u"/Day", u"/Min5", u"/Pankou"}) {
    CreateDirectories(ToFsPath(data + sub));  // an existing folder is fine; later saves report their own failures
  }
}

void SaveStoresAtExit() { CStockDbFile::SaveAtExit(); }

CVantoraApp::CVantoraApp() : CWinApp(u"Vantora") { MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); }); }

void CVantoraApp::OnAppAbout() {
  CAboutDlg about;
  about.DoModal();
}

CVantoraApp::~CVantoraApp() { m_SingleInstanceGuard.Release(); }

int CVantoraApp::DoMessageBox(const char16_t* text, UINT type, UINT) {
  return MessageBox(0, text, CVersionControler::GetAppName().c_str(), type);
}

BOOL CVantoraApp::InitInstance() {
  GetVersionControler();  // the built-in profile, before anything reads it
  // The executable's base name marks the main window for a later copy.
  const CXStringT exeName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdU16String());
  // Taken before folders are made or stores started, so a second copy leaves the first one's data
  // alone.
  if (!m_SingleInstanceGuard.Acquire(CXStringT(kSingleInstanceMutexName))) {
    DoMessageBox(kAlreadyRunningText, MB_OK);
    CSingleInstanceGuard::ActivateRunning(CXStringT(kSingleInstanceMutexName), exeName);
    return FALSE;
  }

  { CStockDriverInterFace rescan; }  // the constructor rebuilds the driver table

  CreateDataFolders();
  DatavaultStart();
  CRelayhub::Start();
  // Set once the start calls are done; a start-up that returned above leaves ExitInstance nothing
  // to stop.
  m_bLibrariesStarted = true;

  ShowSplash();
  if (!LoadStartupData()) {
    CloseSplash();
    return FALSE;
  }

  auto* frame = new CPlainMainFrame;
  const CRect rect(0, 0, 1280, 800);
  if (!frame->CreateEx(0, nullptr, CVersionControler::GetAppName().c_str(), WS_OVERLAPPEDWINDOW, rect, nullptr, 0)) {
    delete frame;
    CloseSplash();
    return FALSE;
  }
  m_pMainWnd = frame;
  m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
  m_pMainWnd->UpdateWindow();

  HandleTerminationSignals();
  m_SingleInstanceGuard.Attach(m_pMainWnd->GetSafeHwnd(), exeName);
  CloseSplash();
  return TRUE;
}

// The relay hub and then Datavault stop in the reverse of their start order. The drivers may
// already have been stopped by a close or by EndSession, so that call must accept a repeat.
int CVantoraApp::ExitInstance() {
  m_SingleInstanceGuard.Release();
  if (m_bLibrariesStarted) {
    CStockDriverInterFace::QuitStockDriver();
    CDataCacheEngine::Stop();
    CRelayhub::Stop();
    DatavaultStop();
    m_bLibrariesStarted = false;
  }
  return CWinApp::ExitInstance();
}

// DestroyWindow does not pass through OnClose, so the save and the driver stop are done here as
// well. Without a window, the quit message ends the loop.
void CVantoraApp::EndSession() {
  SaveStoresAtExit();
  CStockDriverInterFace::QuitStockDriver();
  if (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd() != 0) {
    m_pMainWnd->DestroyWindow();
  } else {
    PostQuitMessage(0);
  }
}

void CVantoraApp::HandleTerminationSignals() {
  // A read end already open means the handlers are in place; testing it first keeps pipe2 from
  // overwriting live descriptors.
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
