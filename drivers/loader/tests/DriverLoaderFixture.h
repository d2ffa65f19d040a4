// The loader tests' fixture: every case in a program folder of its own, test drivers
// copied in, and the driver's call log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "drivers/loader/StockDriverInterFace.h"
#include "platform/core/Files.h"
#include "testsupport/TestSupport.h"

// Each case (and each step that needs a clean driver) runs in a program folder of its
// own: a library that the loader forgets stays loaded, and the dynamic loader would hand
// it out again for the same path.
class DriverLoaderFixture : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TEST_DRIVER_ID", "TEST_DRIVER_REFUSE", "TEST_DRIVER_OFFLINE"}) unsetenv(name);
    CStockDriverInterFace::m_DriverTable.clear();
    CStockDriverInterFace::m_nCurrentDriverIndex = -1;
    UseNewProgramFolder();
  }

  void TearDown() override {
    // Lets a connected driver close and unload; nothing of this case outlives it.
    for (const char* name : {"TEST_DRIVER_ID", "TEST_DRIVER_REFUSE", "TEST_DRIVER_OFFLINE"}) unsetenv(name);
    CStockDriverInterFace::QuitStockDriver();
    CStockDriverInterFace::m_DriverTable.clear();
    CStockDriverInterFace::m_nCurrentDriverIndex = -1;
    setenv("VANTORA_HOME", vt::test::HomeDir().c_str(), 1);
  }

  void UseNewProgramFolder() {
    static int folders = 0;
    m_home = vt::test::HomeDir() + "/program" + std::to_string(++folders);
    ASSERT_TRUE(CreateDirectories(m_home));
    setenv("VANTORA_HOME", m_home.c_str(), 1);
  }

  // Copies a driver build into the program folder under `relativePath`.
  void Install(const char* build, const std::string& relativePath = "driver/Twinfeed.drv") {
    const std::string path = m_home + "/" + relativePath;
    ASSERT_TRUE(CreateDirectories(path.substr(0, path.rfind('/'))));
    ASSERT_TRUE(ReplaceFileAtomically(path, vt::test::ReadBytes(build)));
  }

  // A fresh program folder with `build` connected at position 0; the call log is empty.
  void Connect(const char* build) {
    UseNewProgramFolder();
    Install(build);
    CStockDriverInterFace::LoadDriverTable();
    CStockDriverInterFace::ConnectLYDriverDirectly();
    ASSERT_TRUE(CStockDriverInterFace::IsDriverConnected(0));
    ClearCalls();
  }

  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    std::ifstream in(m_home + "/driver-calls.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ClearCalls() const { DeleteFile(m_home + "/driver-calls.log"); }

  std::string m_home;
};
