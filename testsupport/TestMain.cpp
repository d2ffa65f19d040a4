// The main of every test binary: local time is Asia/Shanghai and the program folder is a
// fresh temporary folder, with the user's configuration folder inside it, whether the
// binary runs under CTest or by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "testsupport/TestSupport.h"

namespace {
std::string g_home;
}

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
  g_home = pattern;
  setenv("VANTORA_HOME", g_home.c_str(), 1);
  // The user's configuration folder (where the password key lives) is inside it too, so
  // that no test writes to the real one.
  setenv("XDG_CONFIG_HOME", (g_home + "/config").c_str(), 1);

  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();

  if (std::getenv("VANTORA_KEEP_HOME") == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
  }
  return result;
}
