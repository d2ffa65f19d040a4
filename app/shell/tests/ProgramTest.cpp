// The program itself, started in this test's program folder with the default driver and the
// simulated market: one copy, the data folders, a second start handed over to the first,
// the saves when the session ends, and a kill during those saves. It runs on a display of
// its own (Xvfb), where each start logs in to the simulated account server as a user does
// (typed into the login dialog with xdotool).
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/frame/MainFrame.h"
#include "app/shell/startup/SingleInstanceGuard.h"
#include "app/shell/startup/VantoraApp.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "store/setting/SystemSetting.h"
#include "testsupport/FolderSyncFailure.h"
#include "testsupport/TestSupport.h"

namespace {

// The files the exit save writes.
const char* const kProgramExitFiles[] = {"Today.Dat",           "SystemSetting.Dat",   "TemplateManager.Dat",
                                         "CustomChoiceLib.Dat", "SearchResultLib.Dat", "RecallStock.Dat"};

std::string ProgramHome() { return vt::test::HomeDir(); }

bool ProgramFolderExists(const char* sub) { return DirectoryExists(ProgramHome() + sub); }

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    // QProcess starts children with clone(), after which clang 14's ThreadSanitizer stops
    // on its own check; the program these cases start is the subject, not this launcher.
    GTEST_SKIP() << "QProcess under ThreadSanitizer";
#endif
#endif
    shelltest::App();
    const std::string bin = VANTORA_PROGRAM_DIR;
    ASSERT_TRUE(CreateDirectories(ProgramHome() + "/driver"));
    for (const char* file : {"/driver/Twinfeed.drv", "/driver/LyPowerStock.dll", "/NewsSettings.txt", "/SettingsServer.txt"}) {
      ASSERT_TRUE(ReplaceFileAtomically(ProgramHome() + file, vt::test::ReadBytes(bin + file))) << file;
    }
  }
  void TearDown() override {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
    if (m_display.state() != QProcess::NotRunning) {
      m_display.kill();
      m_display.waitForFinished(5000);
    }
  }

  // A display of the test's own; Xvfb writes its number once it takes connections. It does
  // not reset when the program goes, so the next start never meets a display mid-reset.
  QString Display() {
    if (m_display.state() == QProcess::NotRunning) {
      m_display.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
      if (!m_display.waitForStarted(10000)) return {};
      QByteArray number;
      while (!number.contains('\n') && m_display.waitForReadyRead(10000)) number += m_display.readAllStandardOutput();
      m_displayName = ":" + QString::fromLatin1(number.trimmed());
    }
    return m_displayName;
  }

  // With `pauseBeforeStoresClose`, the shut-down stops before its stores close until the
  // test removes ClosingMarker(), which the program writes there.
  void Start(bool pauseBeforeStoresClose = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (pauseBeforeStoresClose) {
      env.insert("VANTORA_PROBE", QString::fromStdString(ProgramHome() + "/probe.json"));
      env.insert("VANTORA_EXIT_PAUSE", QString::fromStdString(ClosingMarker()));
    }
    env.insert("VANTORA_HOME", QString::fromStdString(ProgramHome()));
    const QString display = Display();
    ASSERT_FALSE(display.isEmpty()) << "no display";
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Nothing here draws through OpenGL; Mesa's software driver, which the X platform would
    // load anyway, leaves a buffer behind when it is unloaded at exit, which the leak
    // checker then reports with no library name left to suppress it by.
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    // The copied driver finds the program's libraries where the build put them.
    env.insert("LD_LIBRARY_PATH", VANTORA_PROGRAM_DIR);
    env.insert("VANTORA_SIM_STOCKS", "30");
    env.insert("VANTORA_SIM_DATE", "20260302");
    env.insert("VANTORA_SIM_RATE", "0");
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(VANTORA_PATH, QStringList());
    ASSERT_TRUE(m_process.waitForStarted(10000));
    QProcess login;
    login.setProcessEnvironment(env);
    login.setProcessChannelMode(QProcess::ForwardedChannels);
    login.start(QStringLiteral(VANTORA_E2E_DIR "/log_in.sh"), {QString::number(m_process.processId())});
    ASSERT_TRUE(login.waitForFinished(120000));
    ASSERT_EQ(login.exitCode(), 0) << "the login";
  }

  // Up means the copy answers a later one: the main window exists and is marked. A program
  // built with the sanitizers on a busy machine may take a good while to get there.
  bool WaitUntilUp() {
    return CSingleInstanceGuard::ActivateRunning(CXStringT(kSingleInstanceMutexName), CXStringT(u"Vantora"), 90000);
  }

  static std::string ClosingMarker() { return ProgramHome() + "/closing"; }

  // The session ends (SIGTERM); the exit code, -1 when the program did not end cleanly.
  int EndSession() {
    kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    return Ended();
  }
  int Ended() {
    if (!m_process.waitForFinished(20000) || m_process.exitStatus() != QProcess::NormalExit) return -1;
    return m_process.exitCode();
  }

  static std::map<std::string, std::vector<uint8_t>> ExitFiles() {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const char* name : kProgramExitFiles) files[name] = vt::test::ReadBytes(ProgramHome() + "/Data/" + name);
    return files;
  }

  QProcess m_process;
  QProcess m_display;
  QString m_displayName;
};

TEST_F(ProgramTest, OneCopyRunsMakesItsDataFoldersHandsOverToNoSecondAndSavesWhenTheSessionEnds) {
  Start(true);
  ASSERT_TRUE(WaitUntilUp());
  for (const char* folder : {"/Data", "/Data/Day", "/Data/Min5", "/Data/Pankou"}) {
    EXPECT_TRUE(ProgramFolderExists(folder)) << folder;
  }

  // A second start (this process, as the program would be) says so once and ends.
  {
    CMessageBoxRecorder boxes;
    CVantoraApp second;
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{kAlreadyRunningText});
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].owner, 0u);
    EXPECT_EQ(boxes.Requests()[0].type, MB_OK);
  }
  EXPECT_TRUE(WaitUntilUp()) << "the first copy runs on";

  // The session ends slowly: while its stores are still open, a copy started then is refused.
  kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
  ASSERT_TRUE(vt::test::WaitUntil([] { return FileExists(ClosingMarker()); }, std::chrono::seconds(60)))
      << "the shut-down reaches the stores";
  {
    CSingleInstanceGuard later;
    EXPECT_FALSE(later.Acquire(CXStringT(kSingleInstanceMutexName))) << "a copy started during the close";
  }
  ASSERT_TRUE(DeleteFile(ClosingMarker()));
  EXPECT_EQ(Ended(), 0);
  {
    CSingleInstanceGuard next;
    EXPECT_TRUE(next.Acquire(CXStringT(kSingleInstanceMutexName))) << "the name is free once the copy has gone";
  }
  for (const auto& [name, bytes] : ExitFiles()) {
    // Today's quotes: none arrive here (the market stands still).
    if (name != "Today.Dat") {
      EXPECT_FALSE(bytes.empty()) << name;
    }
  }
  CStockDbSystemSetting::Load();
  EXPECT_GT(CStockSystemSettingMemoryDb::GetLastDownloadMarketDate().GetTime(), 0) << "the start-up's dates were saved";
}

TEST_F(ProgramTest, AKillDuringTheExitSaveLeavesEveryFileWhole) {
  // The first session installs the board tree while its quotes come from the driver, which
  // puts them in no board; the saved quotes are the same from the second session on.
  for (int session = 0; session < 2; ++session) {
    Start();
    ASSERT_TRUE(WaitUntilUp());
    ASSERT_EQ(EndSession(), 0);
  }
  const std::map<std::string, std::vector<uint8_t>> saved = ExitFiles();

  CStockDbSystemSetting::Load();
  const int64_t firstStart = CStockSystemSettingMemoryDb::GetLastDownloadMarketDate().GetTime();
  ASSERT_GT(firstStart, 0);

  // The same state saved again, killed at points through the save: each file is the whole
  // old one or the whole new one. Only the setting changes between the runs (the start-up
  // dates its stock list); the others are the same bytes.
  for (const int delayMs : {0, 3, 10}) {
    SCOPED_TRACE(delayMs);
    Start();
    ASSERT_TRUE(WaitUntilUp());
    const pid_t pid = static_cast<pid_t>(m_process.processId());
    kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(pid, SIGKILL);
    ASSERT_TRUE(m_process.waitForFinished(10000));
    std::map<std::string, std::vector<uint8_t>> files = ExitFiles();
    if (files["SystemSetting.Dat"] != saved.at("SystemSetting.Dat")) {
      CStockDbSystemSetting::Load();  // a whole new file: it loads, with this start's date
      EXPECT_GE(CStockSystemSettingMemoryDb::GetLastDownloadMarketDate().GetTime(), firstStart);
      files["SystemSetting.Dat"] = saved.at("SystemSetting.Dat");
    }
    EXPECT_EQ(files, saved);
  }
}

// The stores that cannot be opened are reported at start; saves that failed make the exit
// status say so.
TEST(ProgramStoresTest, AStoreThatWillNotOpenIsReportedAndALostSaveEndsWithStatusOne) {
  shelltest::App();
  const std::string data = ProgramHome() + "/Data";
  std::filesystem::remove_all(data);
  ASSERT_TRUE(ReplaceFileAtomically(data, std::vector<uint8_t>{'x'}));  // not a folder
  {
    CMessageBoxRecorder boxes;
    EXPECT_FALSE(OpenDataStores());
    CXStringT expected;
    expected.Format(kStoresNotOpenedText, (FromUtf8(data)).c_str());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(CXStringT(boxes.Texts()[0]), expected);
    EXPECT_EQ(boxes.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
  }
  std::filesystem::remove(data);
  CreateDataFolders();

  CVantoraApp app;
  {
    vt::test::CFolderSyncFailure failing;
    EXPECT_FALSE(RunShutdownSaves().empty());
  }
  EXPECT_EQ(app.ExitInstance(), 1);
  EXPECT_TRUE(RunShutdownSaves().empty());
  EXPECT_EQ(app.ExitInstance(), 0);
}

// The last guard of the program: an error no window handled saves what the session holds
// (the watch lists among it), tells the user and ends the loop with its own status; a
// second one meanwhile is only logged.
TEST(ProgramStoresTest, AnErrorNoWindowHandledSavesTheSessionAndEndsTheProgram) {
  shelltest::App();
  CreateDataFolders();
  const std::string watchFile = ProgramHome() + "/Data/CustomChoiceLib.Dat";
  std::filesystem::remove(watchFile);
  CVantoraApp app;
  CMessageBoxRecorder boxes;
  const MSG create{0, WM_CREATE, 0, 0};
  EXPECT_EQ(app.ProcessWndProcException(std::make_exception_ptr(std::runtime_error("bad_alloc")), create), -1);
  EXPECT_TRUE(std::filesystem::exists(watchFile)) << "saved before the end";
  ASSERT_EQ(boxes.Texts().size(), 1u);
  CXStringT expected;
  expected.Format(kInternalErrorText, u"bad_alloc");
  EXPECT_EQ(CXStringT(boxes.Texts()[0]), expected + u"\r\n" + kInternalErrorSavedText);
  EXPECT_EQ(boxes.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);

  const MSG paint{0, WM_PAINT, 0, 0};
  EXPECT_EQ(app.ProcessWndProcException(std::make_exception_ptr(CXStringT(u"又一个")), paint), 0);
  EXPECT_EQ(boxes.Texts().size(), 1u) << "one ending is enough";
  const std::u16string log = vt::test::ReadUtf16(ProgramHome() + "/AppLog.txt");
  EXPECT_NE(log.find(u"bad_alloc"), std::u16string::npos);
  EXPECT_NE(log.find(u"又一个"), std::u16string::npos);

  MSG quit;
  ASSERT_TRUE(::PeekMessage(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(static_cast<int>(quit.wParam), kInternalErrorExitCode);
  EXPECT_FALSE(::PeekMessage(&quit, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
