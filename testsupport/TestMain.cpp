// The main of every test binary: local time is Asia/Shanghai and every test gets a fresh
// temporary program folder, with the user's configuration folder inside it, whether the
// binary runs whole, shuffled, one test at a time under CTest or by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "testsupport/TestSupport.h"

// The stores' reset, present when the binary links the store library, and the caches'
// over them, present when it links the formula library: the caches go first.
void DatavaultResetForTests() __attribute__((weak));
void DatavaultQuiesceForTests() __attribute__((weak));
void ReckonerResetForTests() __attribute__((weak));

namespace {

std::string g_root;  // the process's temporary folder; each test's folder is inside it
std::string g_home;  // the running test's program folder
int g_tests = 0;

bool KeepHome() { return std::getenv("VANTORA_KEEP_HOME") != nullptr; }

// Points the program folder (VANTORA_HOME) and the user's configuration folder
// (XDG_CONFIG_HOME, where the password key lives) at a new empty folder, so that no test
// reads what another left and none writes to the real ones.
void EnterFreshHome() {
  g_home = g_root + "/" + std::to_string(++g_tests);
  std::error_code ignored;
  std::filesystem::create_directories(g_home, ignored);
  setenv("VANTORA_HOME", g_home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_home + "/config").c_str(), 1);
}

// Each test starts as a test process of its own would: a new program folder and empty
// stores. What else a test leaves behind (windows, timers, hooks, threads, a running
// cache) meets the next one, so such leaks still show.
class FreshHomePerTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    // A K-line write the last test queued may still be logging its outcome, which reads
    // VANTORA_HOME: it ends before the environment changes under it.
    if (DatavaultQuiesceForTests != nullptr) DatavaultQuiesceForTests();
    EnterFreshHome();
    if (ReckonerResetForTests != nullptr) ReckonerResetForTests();
    if (DatavaultResetForTests != nullptr) DatavaultResetForTests();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    if (KeepHome()) return;
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
  }
};

}  // namespace

namespace vt::test {
const std::string& HomeDir() { return g_home; }
}  // namespace vt::test

int main(int argc, char** argv) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vantora-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    perror("mkdtemp");
    return 2;
  }
  g_root = pattern;
  // Code that runs before the first test (listing, suite set-up) has a folder too.
  EnterFreshHome();

  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest);
  const int result = RUN_ALL_TESTS();

  if (!KeepHome()) {
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
  }
  return result;
}
