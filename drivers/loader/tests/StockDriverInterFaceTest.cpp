/*
 * Exercises the driver loader with real shared libraries: a test driver is copied into a fresh
 * program folder, scanned, connected and asked for data. Results are read from three places: the
 * driver's call log, the recorded message boxes, and the loader's static table and current index.
 * That table and index are shared by the whole process, so the fixture resets them around each
 * case. A scan writes to the log as well, because probing loads and unloads the library; cases
 * that check what a later step logged clear the log first. Environment variables change the
 * driver's answers while it is loaded.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "drivers/loader/StockDriverInterFace.h"
#include "drivers/loader/tests/DriverLoaderFixture.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "testsupport/TestSupport.h"

namespace {

using Driver = CStockDriverInterFace;

constexpr const char16_t* kConnectFailed = u"链接到服务器失败！";
constexpr const char16_t* kDriverName = u"测试接口<%s>";
constexpr int kStockId = 808333328;  // 000000SH

// Every forwarder, with the line the test driver records when the request reaches it.
struct Request {
  // The complete log line, arguments included, because the tests compare it as a whole.
  const char* line;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*ask)();
  bool optional;         // an entry point a driver may lack
  bool needsConnection;  // dropped while the driver reports itself disconnected
};

// The arguments include extremes that a narrowed or sign-changed parameter would alter: 0xFFFFFFFF
// must be logged as 4294967295 and 0x80000000 as 2147483648. Ask_NEWS_TITLE has two rows, one for
// each value of its flag. AskEverything returns lines in this order, and the tests rely on it.
const Request kRequests[] = {
    {"AskPanKou 808333328", [] { Driver::AskPanKou(kStockId); }, false, true},
    {"AskKline_Day 988333329", [] { Driver::AskKline_Day(988333329); }, false, true},
    {"AskKline_5Min -1", [] { Driver::AskKline_5Min(-1); }, false, true},
    {"AskWeiTuoPan 808333328", [] { Driver::AskWeiTuoPan(kStockId); }, true, false},
    {"AskMMP 808333328", [] { Driver::AskMMP(kStockId); }, true, true},
    {"AskF10 808333328 4294967295", [] { Driver::AskF10(kStockId, 0xFFFFFFFFu); }, true, true},
    {"ShowDownloadDialog", [] { Driver::ShowDownloadDialog(); }, true, true},
    {"Ask_NEWS_TITLE 1", [] { Driver::Ask_NEWS_TITLE(true); }, true, true},
    {"Ask_NEWS_TITLE 0", [] { Driver::Ask_NEWS_TITLE(false); }, true, true},
    {"Ask_NEWS_TITLE_CONTENT 1 2147483648 4294967295",
     [] { Driver::Ask_NEWS_TITLE_CONTENT({1, 0x80000000u, 0xFFFFFFFFu}); }, true, true},
    {"BlockAsk_DUV_Day 808333328", [] { Driver::BlockAsk_DUV_Day(kStockId); }, true, true},
    {"BlockAsk_DUV_WeiTuoPan 808333328", [] { Driver::BlockAsk_DUV_WeiTuoPan(kStockId); }, true, true},
};

// True when the module and all sixteen entry points are null. The id, name and path are left out
// because they come from the scan and survive a close. An entry point added to the row has to be
// added here too, or a pointer left behind would go unnoticed.
bool IsClosed(const tag_DRIVER_ENTRY_STRUCT& e) {
  return e.m_hModule == nullptr && e.m_pfnGetDriverID == nullptr && e.m_pfnGetDriverName == nullptr &&
         e.m_pfnOpenReceive == nullptr && e.m_pfnCloseReceive == nullptr && e.m_pfnIsConnected == nullptr &&
         e.m_pfnAskPanKou == nullptr && e.m_pfnAskKline_Day == nullptr && e.m_pfnAskKline_5Min == nullptr &&
         e.m_pfnAskWeiTuoPan == nullptr && e.m_pfnAskMMP == nullptr && e.m_pfnAskF10 == nullptr &&
         e.m_pfnShowDownloadDialog == nullptr && e.m_pfnAsk_NEWS_TITLE == nullptr &&
         e.m_pfnAsk_NEWS_TITLE_CONTENT == nullptr && e.m_pfnBlockAsk_DUV_Day == nullptr &&
         e.m_pfnBlockAsk_DUV_WeiTuoPan == nullptr;
}

class DriverLoader : public DriverLoaderFixture {
 protected:
  // Runs every forwarder and returns the lines of those that reached the driver.
  std::vector<std::string> AskEverything() const {
    std::vector<std::string> reached;
    for (const Request& request : kRequests) {
      // Clearing before each request means that the lines read next belong to it alone; without
      // it, earlier lines would be collected again.
      ClearCalls();
      request.ask();
      for (const std::string& line : Calls()) reached.push_back(line);
    }
    return reached;
  }

};

using Lines = std::vector<std::string>;

TEST_F(DriverLoader, ScanListsTheDriverFileOnlyWhenItHasTheRequiredEntryPoints) {
  struct Case {
    const char* build;
    bool listed;
    Lines calls;
  };
  // The third build lacks the required AskKline_5Min. It is still loaded and unloaded once, since
  // the exports can only be checked on a loaded library, but it gets no row.
  const Case cases[] = {
      {DRIVER_FULL_PATH, true, {"load", "unload"}},
      {DRIVER_BASIC_PATH, true, {"load", "unload"}},
      {DRIVER_NO5MIN_PATH, false, {"load", "unload"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build);
    UseNewProgramFolder();
    Install(c.build);
    // Set before the object is built, because the id is read during the probe and then kept in the
    // row.
    setenv("TEST_DRIVER_ID", "0", 1);

    CStockDriverInterFace object;  // building the object rescans

    // "load" and "unload" are written by the library's own constructor and destructor functions,
    // so the log shows the real loading; an opened driver would add "OpenReceive" between them.
    EXPECT_EQ(Calls(), c.calls) << "probed once: loaded, unloaded, never opened";
    if (!c.listed) {
      EXPECT_TRUE(Driver::m_DriverTable.empty());
      continue;
    }
    ASSERT_EQ(Driver::m_DriverTable.size(), 1u);
    const tag_DRIVER_ENTRY_STRUCT& row = Driver::m_DriverTable[0];
    EXPECT_EQ(row.m_nDriverID, 0);
    EXPECT_EQ(row.m_strDriverName, CXStringT(kDriverName)) << "copied before the library went away";
    EXPECT_EQ(row.m_strFilePath, FromUtf8(m_home + "/driver/Twinfeed.drv"));
    EXPECT_TRUE(IsClosed(row));
    EXPECT_EQ(Driver::m_nCurrentDriverIndex, -1);
  }
}

TEST_F(DriverLoader, NoFileButTheExactDriverPathIsEverLookedAt) {
  // Two of these paths differ from the right one only in letter case, so the case needs a file
  // system that tells upper and lower case apart.
  const char* const elsewhere[] = {
      "driver/Other.drv",  "driver/twinfeed.drv",     "driver/Twinfeed.drv.bak", "driver/Twinfeed.dll",
      "Driver/Twinfeed.drv", "driver/sub/Twinfeed.drv", "Twinfeed.drv",
  };
  for (const char* path : elsewhere) {
    SCOPED_TRACE(path);
    UseNewProgramFolder();
    Install(DRIVER_FULL_PATH, path);
    Driver::LoadDriverTable();
    EXPECT_TRUE(Driver::m_DriverTable.empty());
    // An empty table alone could also mean that the file was loaded and refused; the empty log
    // rules that out.
    EXPECT_EQ(Calls(), Lines{}) << "the file was loaded";
  }

  // A file at the right path that is not a library is refused without a word.
  UseNewProgramFolder();
  ASSERT_TRUE(CreateDirectories(m_home + "/driver"));
  // Seven bytes of plain text, which the dynamic loader cannot load, so the probe fails before it
  // looks for any entry point.
  vt::test::WriteBytes(m_home + "/driver/Twinfeed.drv", {'n', 'o', 't', ' ', 'E', 'L', 'F'});
  CMessageBoxRecorder boxes;
  Driver::LoadDriverTable();
  EXPECT_TRUE(Driver::m_DriverTable.empty());
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(DriverLoader, WithoutADriverEveryConnectFailsAndEveryRequestIsDropped) {
  // A rescan also forgets what an earlier scan listed.
  Install(DRIVER_FULL_PATH);
  Driver::LoadDriverTable();
  ASSERT_EQ(Driver::m_DriverTable.size(), 1u);
  // The first folder still holds its driver. The new one has an empty driver folder, so the row
  // can only disappear if the scan clears the table.
  UseNewProgramFolder();
  ASSERT_TRUE(CreateDirectories(m_home + "/driver"));
  Driver::LoadDriverTable();
  EXPECT_TRUE(Driver::m_DriverTable.empty());

  CMessageBoxRecorder boxes;
  Driver::ConnectLYDriverDirectly();
  Driver::ConnectSCDriverDirectly();
  Driver::ConnectQZDriverDirectly();
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{kConnectFailed, kConnectFailed, kConnectFailed}));
  for (const MessageBoxRequest& box : boxes.Requests()) {
    EXPECT_EQ(box.owner, 0u);
    EXPECT_EQ(box.caption, u"Vantora");
    EXPECT_EQ(box.type, MB_OK);
  }
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, -1);
  EXPECT_EQ(AskEverything(), Lines{});
  EXPECT_FALSE(Driver::IsDriverConnected(0));
  EXPECT_FALSE(Driver::IsSupportDownload());
  // Nothing is checked afterwards; the call only has to get through an empty table.
  Driver::QuitStockDriver();
}

TEST_F(DriverLoader, ConnectLYOpensPositionZeroAndSCAndQZFailWithoutClosingIt) {
  Install(DRIVER_FULL_PATH);
  Driver::LoadDriverTable();
  ClearCalls();
  CMessageBoxRecorder boxes;

  Driver::ConnectLYDriverDirectly();
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(Calls(), (Lines{"load", "OpenReceive"}));
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, 0);
  EXPECT_TRUE(Driver::IsDriverConnected(0));
  const tag_DRIVER_ENTRY_STRUCT& row = Driver::m_DriverTable[0];
  EXPECT_NE(row.m_hModule, nullptr);
  EXPECT_NE(row.m_pfnBlockAsk_DUV_WeiTuoPan, nullptr) << "every entry point is bound while open";

  ClearCalls();
  // SC and QZ stand for positions 1 and 2. With a single row both lie outside the table, so
  // ConnectDriver fails before it reaches the step that closes the other rows.
  Driver::ConnectSCDriverDirectly();
  Driver::ConnectQZDriverDirectly();
  // Called directly, ConnectDriver only returns false. The box comes from the Connect...Directly
  // functions, hence two boxes for three failed calls.
  EXPECT_FALSE(Driver::ConnectDriver(-1));
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{kConnectFailed, kConnectFailed}));
  EXPECT_EQ(Calls(), Lines{}) << "nothing was closed";
  EXPECT_TRUE(Driver::IsDriverConnected(0));
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, 0);
}

TEST_F(DriverLoader, ASecondConnectReportsTheOpenDriverAndLeavesItRunning) {
  Connect(DRIVER_FULL_PATH);
  CMessageBoxRecorder boxes;

  // One call gives two boxes: OpenDriver names the driver that is already open, which counts as a
  // failed connect, and ConnectLYDriverDirectly then reports that failure.
  Driver::ConnectLYDriverDirectly();

  // The name is put in as it is, "%s" and all.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::u16string>{u"错误：<测试接口<%s>>已经打开", kConnectFailed}));
  EXPECT_EQ(boxes.Requests()[0].caption, u"Vantora");
  EXPECT_EQ(Calls(), Lines{}) << "neither closed nor opened again";
  EXPECT_TRUE(Driver::IsDriverConnected(0));
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, 0);
  // A request that still arrives shows that the row kept its module and entry points, not just its
  // connected state.
  Driver::AskPanKou(kStockId);
  EXPECT_EQ(Calls(), Lines{"AskPanKou 808333328"});
}

TEST_F(DriverLoader, EveryRequestReachesTheConnectedDriverWithItsArguments) {
  Connect(DRIVER_FULL_PATH);
  for (const Request& request : kRequests) {
    SCOPED_TRACE(request.line);
    ClearCalls();
    request.ask();
    // Comparing the whole log catches a forwarder that calls the wrong entry point, calls twice or
    // changes an argument.
    EXPECT_EQ(Calls(), Lines{request.line});
  }
  EXPECT_TRUE(Driver::IsSupportDownload());
}

TEST_F(DriverLoader, RequestsAreDroppedUnlessTheCurrentDriverIsConnected) {
  // Listed but never connected: no current driver.
  Install(DRIVER_FULL_PATH);
  Driver::LoadDriverTable();
  ClearCalls();
  EXPECT_EQ(AskEverything(), Lines{});
  EXPECT_FALSE(Driver::IsSupportDownload());

  // Loaded but reporting itself disconnected: only the order book gets through.
  Connect(DRIVER_FULL_PATH);
  // The driver reads this on every call, so it turns disconnected while its module and entry
  // points stay bound.
  setenv("TEST_DRIVER_OFFLINE", "1", 1);
  EXPECT_EQ(AskEverything(), Lines{"AskWeiTuoPan 808333328"});
  EXPECT_FALSE(Driver::IsSupportDownload());
  EXPECT_FALSE(Driver::IsDriverConnected(0));

  // A current index that names no row.
  Driver::m_nCurrentDriverIndex = 1;
  // With the driver connected again, the index is the only reason left for dropping the requests.
  unsetenv("TEST_DRIVER_OFFLINE");
  EXPECT_EQ(AskEverything(), Lines{});
  EXPECT_FALSE(Driver::IsSupportDownload());
}

TEST_F(DriverLoader, RequestsForEntryPointsTheDriverLacksAreDropped) {
  Connect(DRIVER_BASIC_PATH);
  Lines required;
  for (const Request& request : kRequests) {
    if (!request.optional) required.push_back(request.line);
  }
  // The basic build lacks the eight optional entry points, so just the AskPanKou, AskKline_Day and
  // AskKline_5Min lines remain, in table order.
  EXPECT_EQ(AskEverything(), required);
  EXPECT_FALSE(Driver::IsSupportDownload());
}

TEST_F(DriverLoader, ADriverThatRefusesToOpenIsUnloadedAtOnce) {
  Install(DRIVER_FULL_PATH);
  Driver::LoadDriverTable();
  ClearCalls();
  setenv("TEST_DRIVER_REFUSE", "1", 1);
  CMessageBoxRecorder boxes;

  Driver::ConnectLYDriverDirectly();

  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{kConnectFailed});
  // There is no CloseReceive between the refusal and the unload: a driver that never opened is not
  // told to close.
  EXPECT_EQ(Calls(), (Lines{"load", "OpenReceive", "unload"}));
  EXPECT_TRUE(IsClosed(Driver::m_DriverTable[0]));
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, -1);
  EXPECT_FALSE(Driver::IsDriverConnected(0));

  // The row is listed again and can be opened later.
  unsetenv("TEST_DRIVER_REFUSE");
  boxes.Clear();
  // No rescan is needed, because the failed open left the row's path in place.
  Driver::ConnectLYDriverDirectly();
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(Driver::IsDriverConnected(0));
}

TEST_F(DriverLoader, IsDriverConnectedNeedsAPositionALoadedDriverAndItsConnection) {
  Connect(DRIVER_FULL_PATH);
  const int size = static_cast<int>(Driver::m_DriverTable.size());
  // The table size is the first position past the end; INT_MIN and INT_MAX would expose index
  // arithmetic that overflows.
  for (int index : {-1, size, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(Driver::IsDriverConnected(index));
  }
  EXPECT_TRUE(Driver::IsDriverConnected(0));
  setenv("TEST_DRIVER_OFFLINE", "1", 1);
  // The module is still loaded here, so the false answer comes from the driver's own IsConnected.
  EXPECT_FALSE(Driver::IsDriverConnected(0));
}

TEST_F(DriverLoader, QuitClosesAConnectedDriverAndClearsTheCurrentIndex) {
  Connect(DRIVER_FULL_PATH);

  Driver::QuitStockDriver();

  // The row's id is 0, which is also its position, so quitting finds this row and, as it is
  // connected, closes it properly.
  EXPECT_EQ(Calls(), (Lines{"CloseReceive", "unload"}));
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, -1);
  // The row itself stays in the table with its name and path; only the module and entry points are
  // gone.
  EXPECT_TRUE(IsClosed(Driver::m_DriverTable[0]));
  ClearCalls();
  EXPECT_EQ(AskEverything(), Lines{});
}

TEST_F(DriverLoader, QuitForgetsADisconnectedDriverAndKeepsTheCurrentIndex) {
  Connect(DRIVER_FULL_PATH);
  setenv("TEST_DRIVER_OFFLINE", "1", 1);

  Driver::QuitStockDriver();

  EXPECT_EQ(Calls(), Lines{}) << "not told to close, not unloaded";
  // The index is cleared only by a close that finds a connected driver, so it still names the row,
  // which is now closed.
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, 0);
  EXPECT_TRUE(IsClosed(Driver::m_DriverTable[0]));
  // Even once the driver answers connected again, the forgotten row fails the module test,
  // which comes before the connection test and holds AskWeiTuoPan as well.
  unsetenv("TEST_DRIVER_OFFLINE");
  EXPECT_EQ(AskEverything(), Lines{});
}

TEST_F(DriverLoader, QuitSkipsADriverWhoseIdIsNoPositionOfTheTable) {
  // Has to be set before the scan, which stores the id in the row.
  setenv("TEST_DRIVER_ID", "3", 1);
  Install(DRIVER_FULL_PATH);
  Driver::LoadDriverTable();
  ASSERT_EQ(Driver::m_DriverTable.size(), 1u);
  EXPECT_EQ(Driver::m_DriverTable[0].m_nDriverID, 3);
  // Connecting goes by table position, not by id, so the driver with id 3 opens at position 0.
  Driver::ConnectLYDriverDirectly();
  ASSERT_TRUE(Driver::IsDriverConnected(0));
  ClearCalls();

  // Quitting takes the row's id, 3, as the position to close. The table has one row, so that
  // position is skipped and the driver at position 0 keeps running.
  Driver::QuitStockDriver();

  EXPECT_EQ(Calls(), Lines{});
  EXPECT_TRUE(Driver::IsDriverConnected(0));
  EXPECT_EQ(Driver::m_nCurrentDriverIndex, 0);
  // Needed here because the fixture's TearDown closes through QuitStockDriver as well, and the row
  // keeps id 3 even after the variable is unset, so the driver would be skipped again.
  Driver::CloseDriver(Driver::m_DriverTable[0]);  // the dialog's way to close it
  EXPECT_EQ(Calls(), (Lines{"CloseReceive", "unload"}));
}

}  // namespace
