/*
 * Exercises loading a plugin library by path, looking up its exported functions and the error text
 * that a failed load leaves behind. The first test copies a real plugin into the home folder,
 * loads it, calls it and frees it. The second feeds the loader relative, empty and missing paths,
 * then a file that is no library, and ends with null module handles.
 */
#include <gtest/gtest.h>

#include "platform/core/Files.h"
#include "platform/core/Module.h"
#include "testsupport/TestSupport.h"

namespace {

TEST(Module, LoadsByAbsolutePathAndBindsExportedEntryPoints) {
  // As the driver loader does: a copy in the program folder's driver/ folder.
  const std::string folder = vt::test::HomeDir() + "/driver";
  ASSERT_TRUE(CreateDirectories(folder));
  const std::string path = folder + "/plugin.drv";
  ASSERT_TRUE(ReplaceFileAtomically(path, vt::test::ReadBytes(TEST_PLUGIN)));

  HMODULE module = LoadLibrary(path);
  ASSERT_NE(module, nullptr) << GetModuleError();
  EXPECT_EQ(GetModuleError(), "");
  // The lookup is typed to the plugin's real signature, so the result can be called directly.
  auto answer = GetProc<int (*)()>(module, "PluginAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(module, "PluginHidden"), nullptr) << "hidden symbols are not entry points";
  EXPECT_EQ(GetProcAddress(module, "NoSuchEntry"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Module, RefusesWhatItCannotLoad) {
  struct Case {
    const char* path;
    const char* why;
  };
  const Case cases[] = {
      {"plugin.drv", "not an absolute path"},
      {"driver/plugin.drv", "not an absolute path"},
      {"", "not an absolute path"},
      {"/nonexistent/folder/plugin.drv", "nonexistent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LoadLibrary(c.path), nullptr);
    EXPECT_NE(GetModuleError().find(c.why), std::string::npos) << GetModuleError();
  }

  const std::string notALibrary = vt::test::HomeDir() + "/Twinfeed.drv";
  // The path is absolute and the file exists, so this refusal has to come from the contents.
  vt::test::WriteBytes(notALibrary, {'n', 'o', 't', ' ', 'E', 'L', 'F'});
  EXPECT_EQ(LoadLibrary(notALibrary), nullptr);
  EXPECT_FALSE(GetModuleError().empty());

  EXPECT_EQ(GetProcAddress(nullptr, "PluginAnswer"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace
