// One running copy per program folder: the name is taken once, a later copy reaches the
// running one and has its marked main window brought forward.
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/shell/startup/SingleInstanceGuard.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/qt/window/WinUser.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

const CXStringT kSingleInstanceTestName(u"Vantora_Unique_Singal_Test");

TEST(SingleInstanceTest, TheNameIsHeldByOneCopyUntilItLetsGo) {
  shelltest::App();
  CSingleInstanceGuard first;
  CSingleInstanceGuard second;
  ASSERT_TRUE(first.Acquire(kSingleInstanceTestName));
  EXPECT_FALSE(second.Acquire(kSingleInstanceTestName));
  EXPECT_FALSE(second.OwnsName());
  first.Release();
  EXPECT_TRUE(second.Acquire(kSingleInstanceTestName));
}

TEST(SingleInstanceTest, NamesAreKeptApartPerProgramFolder) {
  const std::string here = SingleInstanceKey(kSingleInstanceTestName);
  const std::string home = vt::test::HomeDir();
  setenv("VANTORA_HOME", (home + "/other").c_str(), 1);
  const std::string there = SingleInstanceKey(kSingleInstanceTestName);
  setenv("VANTORA_HOME", home.c_str(), 1);
  EXPECT_NE(here, there);
  EXPECT_EQ(SingleInstanceKey(kSingleInstanceTestName), here);
  EXPECT_EQ(here.rfind(ToUtf8(kSingleInstanceTestName), 0), 0u);
}

// The session's runtime folder while the test changes it, put back afterwards.
class RuntimeFolderScope {
 public:
  RuntimeFolderScope() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value != nullptr) m_saved = value;
  }
  ~RuntimeFolderScope() {
    if (m_saved) {
      setenv("XDG_RUNTIME_DIR", m_saved->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

 private:
  std::optional<std::string> m_saved;
};

TEST(SingleInstanceTest, TheNameLivesInAFolderOnlyThisUserMayWriteTo) {
  shelltest::App();
  RuntimeFolderScope scope;
  namespace fs = std::filesystem;
  const std::string home = vt::test::HomeDir();
  const fs::path own = home + "/.instance";
  constexpr fs::perms kOthers = fs::perms::group_all | fs::perms::others_all;

  // Without a runtime folder: one of the program folder's, made for this user alone (and
  // tightened when it was left open), never the shared temporary folder.
  unsetenv("XDG_RUNTIME_DIR");
  fs::create_directories(own);
  fs::permissions(own, fs::perms::all);
  EXPECT_EQ(SingleInstanceFolder(), own.string());
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
  CSingleInstanceGuard guard;
  ASSERT_TRUE(guard.Acquire(kSingleInstanceTestName));
  EXPECT_TRUE(fs::exists(own / (SingleInstanceKey(kSingleInstanceTestName) + ".lock")));
  guard.Release();

  // A runtime folder others may write to is no place for it; a private one is.
  const fs::path open = home + "/open_runtime";
  fs::create_directories(open);
  fs::permissions(open, fs::perms::all);
  setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
  EXPECT_EQ(SingleInstanceFolder(), own.string());
  fs::permissions(open, kOthers, fs::perm_options::remove);
  EXPECT_EQ(SingleInstanceFolder(), open.string());

  // A folder of that name that is not one (or not ours) leaves the name untaken, and says
  // nothing of another copy: the start goes on, told which folder failed.
  unsetenv("XDG_RUNTIME_DIR");
  fs::remove_all(own);
  fs::create_symlink(open, own);
  EXPECT_EQ(SingleInstanceFolder(), "");
  EXPECT_TRUE(guard.Acquire(kSingleInstanceTestName));
  EXPECT_FALSE(guard.OwnsName());
  EXPECT_EQ(ToUtf8(guard.GetUnwritableFolder()), own.string());
  fs::remove(own);
}

// Only a name held by a live copy means another copy runs; a folder where the lock cannot
// be written (no permission, a full or read-only disk) does not, and names itself.
TEST(SingleInstanceTest, AFolderThatCannotBeWrittenIsNotAnotherCopy) {
  shelltest::App();
  RuntimeFolderScope scope;
  namespace fs = std::filesystem;
  // Folders private to this user where nothing can be created: a read-only one (not for the
  // superuser, who writes there all the same) and the process's descriptor folder, which
  // refuses new files to everyone.
  std::vector<std::string> unwritable = {"/proc/" + std::to_string(getpid()) + "/fd"};
  if (geteuid() != 0) {
    const fs::path readOnly = vt::test::HomeDir() + "/read_only_runtime";
    fs::create_directories(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    unwritable.push_back(readOnly.string());
  }
  for (const std::string& folder : unwritable) {
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ASSERT_EQ(SingleInstanceFolder(), folder) << "a private folder";
    CSingleInstanceGuard guard;
    EXPECT_TRUE(guard.Acquire(kSingleInstanceTestName)) << folder;
    EXPECT_FALSE(guard.OwnsName()) << folder;
    EXPECT_EQ(ToUtf8(guard.GetUnwritableFolder()), folder);
  }
  if (geteuid() != 0) fs::permissions(vt::test::HomeDir() + "/read_only_runtime", fs::perms::owner_all);

  // In a folder that can be written, a copy holding the name still refuses the next.
  unsetenv("XDG_RUNTIME_DIR");
  CSingleInstanceGuard first;
  CSingleInstanceGuard second;
  ASSERT_TRUE(first.Acquire(kSingleInstanceTestName));
  EXPECT_TRUE(first.GetUnwritableFolder().empty());
  EXPECT_FALSE(second.Acquire(kSingleInstanceTestName));
  EXPECT_TRUE(second.GetUnwritableFolder().empty());
}

TEST(SingleInstanceTest, AConnectionThatSaysNothingIsClosed) {
  shelltest::App();
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Vantora", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
  CSingleInstanceGuard running;
  running.m_nIdleTimeoutMs = 200;
  ASSERT_TRUE(running.Acquire(kSingleInstanceTestName));
  running.Attach(frame.GetSafeHwnd(), CXStringT(u"Vantora"));
  QLocalSocket silent;
  silent.connectToServer(QString::fromStdString(SingleInstanceFolder() + "/" +
                                                SingleInstanceKey(kSingleInstanceTestName) + ".socket"));
  ASSERT_TRUE(vt::test::PumpUntil([&] { return silent.state() == QLocalSocket::ConnectedState; }));
  EXPECT_TRUE(vt::test::PumpUntil([&] { return silent.state() == QLocalSocket::UnconnectedState; }));
  // A copy that speaks is still answered.
  EXPECT_TRUE(CSingleInstanceGuard::ActivateRunning(kSingleInstanceTestName, CXStringT(u"Vantora")));
  running.Release();
  frame.DestroyWindow();
}

TEST(SingleInstanceTest, ALaterCopyBringsTheMarkedWindowForward) {
  shelltest::App();
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Vantora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  CSingleInstanceGuard running;
  ASSERT_TRUE(running.Acquire(kSingleInstanceTestName));
  running.Attach(frame.GetSafeHwnd(), CXStringT(u"Vantora"));
  EXPECT_EQ(running.m_hMainWnd, frame.GetSafeHwnd());

  frame.ShowWindow(SW_MINIMIZE);
  ASSERT_TRUE(frame.IsIconic());
  EXPECT_TRUE(CSingleInstanceGuard::ActivateRunning(kSingleInstanceTestName, CXStringT(u"Vantora")));
  EXPECT_FALSE(frame.IsIconic()) << "restored";

  // Another mark's name, or no running copy to answer: nothing is brought forward.
  EXPECT_FALSE(CSingleInstanceGuard::ActivateRunning(kSingleInstanceTestName, CXStringT(u"Other"), 500));
  running.Release();
  EXPECT_FALSE(CSingleInstanceGuard::ActivateRunning(kSingleInstanceTestName, CXStringT(u"Vantora"), 300));
  frame.DestroyWindow();
}

}  // namespace
