/*
 * Checks how the program's folder is found: by cutting the last component off a program path, or
 * from VANTORA_HOME when that is set. The variable belongs to the whole process, so the second
 * test changes it step by step and restores it at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/ProgramFolder.h"
#include "testsupport/TestSupport.h"

namespace {

TEST(ProgramFolder, FolderOfProgramPath) {
  struct Case {
    const char* path;
    const char* folder;
  };
  const Case cases[] = {
      {"/opt/vantora/bin/Vantora", "/opt/vantora/bin"},
      {"/opt/Vantora", "/opt"},
      {"/Vantora", ""},  // the only separator is the first character
      {"Vantora", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectoryOfProgramPath(c.path), c.folder) << c.path;
}

TEST(ProgramFolder, HomeVariableOverridesTheProgramsFolder) {
  EXPECT_EQ(GetModuleDirectoryPath(), vt::test::HomeDir());

  // Always absolute and normalised: a relative folder is taken from the working folder.
  const std::string working = std::filesystem::current_path().string();
  struct Case {
    const char* home;
    std::string folder;
  };
  // Dot segments and trailing slashes must vanish: "/srv/./a/../vantora" loses "." and "a/..",
  // leaving "/srv/vantora".
  const Case cases[] = {
      {"/srv/vantora//", "/srv/vantora"},
      {"/srv/./a/../vantora", "/srv/vantora"},
      {"/", "/"},
      {"portable", working + "/portable"},
      {"./portable/Data/../", working + "/portable"},
      {".", working},
  };
  for (const Case& c : cases) {
    setenv("VANTORA_HOME", c.home, 1);
    EXPECT_EQ(GetModuleDirectoryPath(), c.folder) << c.home;
  }

  // Without it, the folder of this test binary.
  unsetenv("VANTORA_HOME");
  const std::string folder = GetModuleDirectoryPath();
  EXPECT_FALSE(folder.empty());
  EXPECT_NE(std::string(TEST_PLUGIN).find(folder), std::string::npos) << folder;

  // Later tests in this process expect the home folder here, as the first check above does.
  setenv("VANTORA_HOME", vt::test::HomeDir().c_str(), 1);
}

}  // namespace
