// One running copy per program folder: the name is taken once, a later copy reaches the
// running one and has its marked main window brought forward.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/shell/SingleInstanceGuard.h"
#include "platform/qt/WinUser.h"
#include "app/shell/tests/ShellTestSupport.h"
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
