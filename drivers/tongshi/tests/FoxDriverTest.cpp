// The FoxTrader host-program driver (modes 0, 3, 255), through the loaded library,
// against a fake host program built from what the driver expects of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/Coding.h"
#include "drivers/tongshi/FoxData.h"
#include "drivers/tongshi/StockApi.h"
#include "drivers/tongshi/tests/StockHarness.h"
#include "drivers/tongshi/tests/fakes/FakeHost.h"
#include "platform/core/Messages.h"
#include "platform/core/Module.h"
#include "testsupport/TestSupport.h"

namespace {

using vt::test::CBytes;
using vt::test::CFakeQuoteServer;
using vt::test::CLoadedStock;
using vt::test::CPacketWindow;
using vt::test::Field16;
using vt::test::HostMessage;
using vt::test::Field32;
using vt::test::FieldFloat;
using vt::test::FieldText;
using vt::test::HomeDir;
using vt::test::PumpUntil;

// The script of the fake host, entry by entry.
class CHostScript {
 public:
  // The script calls return the object, so a script is written as one chain, with its entries in
  // call order.
  CHostScript& Send(const std::vector<uint8_t>& message) { return Entry(kHostSend, message); }
  // The operand goes in as four raw bytes; the cast to unsigned keeps the bit pattern of a signed
  // value.
  CHostScript& WaitFor(int32_t first) { return Entry(kHostWaitFor, CBytes().U32(static_cast<uint32_t>(first))); }
  CHostScript& Exit(int32_t code) { return Entry(kHostExit, CBytes().U32(static_cast<uint32_t>(code))); }
  // Nothing is on disk until this runs, so it has to come before the driver's start launches the
  // host.
  void Write() const { vt::test::WriteBytes(HomeDir() + kFakeHostScript, m_bytes); }

 private:
  // An entry is a 4-byte op, a 4-byte payload size and the payload. Exit(0), for example, adds 12
  // bytes: the op, the size 4 and the code 0. The bytes so far are copied in first, which keeps
  // older entries ahead of newer ones.
  CHostScript& Entry(uint32_t op, const std::vector<uint8_t>& bytes) {
    m_bytes = CBytes().Raw(m_bytes).U32(op).U32(static_cast<uint32_t>(bytes.size())).Raw(bytes);
    return *this;
  }
  std::vector<uint8_t> m_bytes;
};

// Builds one 166-byte record that starts with its own size: 2 + 4 + 12 + 32 + 4 + 4 + 108 = 166.
// The key is the market letters followed by the code, as in "SH600000". The fixed time falls on
// the day that the minute packet is later expected to carry.
std::vector<uint8_t> HostReport(const std::string& key, const std::string& name, float lastClose, float open) {
  return CBytes().U16(166).U32(1709602260).Text(key, 12).Text(name, 32).F32(lastClose).F32(open).Zero(108);
}

// What the host wrote down about each of its starts, by key.
std::vector<std::map<std::string, std::string>> HostStarts() {
  // One line of the file is one start, so the size of the result is the number of starts. A file
  // that is not there yet gives an empty list, which lets a wait poll this function before the
  // host has run.
  std::vector<std::map<std::string, std::string>> starts;
  std::ifstream in(HomeDir() + kFakeHostInfo);
  std::string line;
  while (std::getline(in, line)) {
    std::map<std::string, std::string> fields;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      const size_t equals = word.find('=');
      // The split is at the first equals sign, so "pid=77" gives pid and 77, and a value may
      // itself contain the sign. A word without one is skipped.
      if (equals != std::string::npos) fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    starts.push_back(fields);
  }
  return starts;
}

// The messages the host got from the driver.
std::vector<std::vector<uint8_t>> HostLog() {
  // A log entry is an 8-byte head, whose second four bytes hold the message size, followed by the
  // message. The first four bytes of the head are not looked at.
  std::vector<std::vector<uint8_t>> messages;
  const std::vector<uint8_t> log = vt::test::ReadBytes(HomeDir() + kFakeHostLog);
  // The loop needs a whole head to go on, so a missing or empty log gives no messages and a
  // cut-off head at the end is ignored.
  for (size_t at = 0; at + 8 <= log.size();) {
    const uint32_t size = DecodeFixed32(log.data() + at + 4);
    at += 8;
    // The size is compared with what is left, not added to the position, so a huge size cannot
    // wrap around. A message still incomplete in the file ends the reading.
    if (size > log.size() - at) break;
    messages.emplace_back(log.begin() + static_cast<ptrdiff_t>(at), log.begin() + static_cast<ptrdiff_t>(at + size));
    at += size;
  }
  return messages;
}

// Opens without O_CREAT, so asking for the name cannot create it. Any failure to open counts as
// absent.
bool ShareMemExists(const std::string& name) {
  const int fd = shm_open(name.c_str(), O_RDONLY, 0);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// The state letter of a process ('Z' for one that has ended and waits to be reaped), or
// 0 when there is no such process.
char ProcessState(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string text;
  if (!std::getline(in, text)) return 0;
  // The program name stands in parentheses and may contain spaces or a closing parenthesis itself,
  // so the last one is searched for. The state letter is two characters on: "77 (a) b) S 1" gives
  // 'S'.
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

// The log and the start list are compared as wholes, so entries of an earlier test or case would
// spoil the counts. Removing a file that does not exist is no error.
void ResetHostFiles() {
  for (const char* file : {kFakeHostScript, kFakeHostLog, kFakeHostInfo}) std::filesystem::remove(HomeDir() + file);
}

// Each case runs a full life of the driver: script and host in place, two receivers started,
// packets compared, foreign messages tried, requests sent, both receivers stopped. The host's own
// files then tell what reached it.
TEST(FoxDriver, HostDataReachTheReceiversAfterBothCodeTables) {
  struct Case {
    int mode;
    const char* program;
    std::vector<int> types;
  };
  // Mode 0 holds reports back until both code tables are out; mode 255 holds the
  // 228-byte records instead.
  const Case cases[] = {
      {0,
       "System/ftstkdrv.exe",
       {RT_DATA_LOGINED, RT_DATA_PANKOU, RT_DATA_AUX228, RT_DATA_CODELIST, RT_DATA_CODELIST, RT_DATA_REPORT,
        RT_DATA_KLINE_DAY}},
      {255,
       "System/JinzoSTD.exe",
       {RT_DATA_LOGINED, RT_DATA_REPORT, RT_DATA_PANKOU, RT_DATA_CODELIST, RT_DATA_CODELIST, RT_DATA_AUX228,
        RT_DATA_KLINE_DAY}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    ResetHostFiles();
    CFakeQuoteServer server(1, 1);
    vt::test::WriteStockXml(server);
    // The folder is emptied so that the host of the previous case is not there to be started by
    // mistake; each mode has to find the program of its own name.
    std::filesystem::remove_all(HomeDir() + "/System");
    vt::test::PlaceFake(FAKE_HOST_PROGRAM, c.program);
    const std::vector<uint8_t> reports = CBytes()
                                             .Raw(HostReport("SH600000", "PF Bank", 10.5f, 10.75f))
                                             .Raw(HostReport("SZ000001", "PA Bank", 8.25f, 8.5f));
    CBytes minutes;
    // The first 52 bytes are a unit naming the stock (4 + 2 + 10 + 36), and each minute record is
    // 52 bytes too (4 + 3 * 4 + 36). The message therefore counts 3 units for 2 minutes, and the
    // packet is later expected to count 2.
    minutes.Zero(4).Text("SH", 2).Text("600000", 10).Zero(36);
    for (int i = 0; i < 2; ++i) minutes.U32(1709602260 + 60 * i).F32(10.6f).F32(100.0f).F32(1000.0f).Zero(36);
    // The order of the entries matters: the reports and the 228-byte record come before either
    // code table, so each mode has something to hold back. Two code table messages follow, one for
    // each market, and the day records come last to show that they are not overtaken.
    CHostScript()
        .Send(HostMessage(kFoxGreeting, 0, 0))
        .WaitFor(2)  // the second greeting reply
        .Send(HostMessage(kFoxLoggedIn, 0, 0))
        .Send(HostMessage(kFoxReportData, kFoxSubReports, 2, reports))
        .Send(HostMessage(kFoxMarketData, kFoxSubMinutes, 3, minutes))
        .Send(HostMessage(kFoxMarketData, kFoxSubAux228, 1, std::vector<uint8_t>(228, 7)))
        .Send(HostMessage(kFoxMarketData, kFoxSubCodeTable, 2,
                          CBytes().Text("SH", 2).Text("600000", 10).U32(5).Text("SH", 2).Text("600001", 10).U32(6)))
        .Send(HostMessage(kFoxMarketData, kFoxSubCodeTable, 1, CBytes().Text("SZ", 2).Text("000001", 10).U32(7)))
        .Send(HostMessage(kFoxMarketData, kFoxSubDay, 2, std::vector<uint8_t>(64, 1)))
        .Write();

    CLoadedStock stock;
    ASSERT_TRUE(stock.Loaded()) << GetModuleError();
    CPacketWindow window;
    CPacketWindow second;
    STK_SOFT_DATA receiver = window.Receiver();
    STK_SOFT_DATA other = second.Receiver();
    ASSERT_EQ(stock.Init(c.mode, &receiver), 1);
    ASSERT_EQ(stock.Init(c.mode, &other), 1);
    // The wait watches the first window only. The second is compared straight afterwards, so it
    // must have been given the same packets by then.
    ASSERT_TRUE(PumpUntil([&] { return window.Packets().size() >= c.types.size(); }));
    EXPECT_EQ(window.Types(), c.types);
    EXPECT_EQ(second.Types(), c.types);
    for (const auto& packet : window.Packets()) EXPECT_EQ(packet.mode, c.mode);

    // Packets are picked by type, not by index, because the two modes deliver them in different
    // orders.
    for (const auto& packet : window.Packets()) {
      if (packet.dataType == RT_DATA_REPORT) {
        EXPECT_EQ(packet.data, reports) << "the host's records as they came";
      } else if (packet.dataType == RT_DATA_PANKOU) {
        EXPECT_EQ(packet.count, 2);
        EXPECT_EQ(Field32(packet.data, 12), 20240305u);
        // The minutes message holds no previous close, so 10.5 can only come from the report of
        // the same stock. In mode 0 that report has not been delivered yet at this point, so it
        // has to be cached before it is held back.
        EXPECT_EQ(FieldFloat(packet.data, 16), 10.5f) << "previous close of the cached report";
        // A 28-byte head and one 108-byte minute are skipped, so offset 148 is the price of the
        // second minute.
        EXPECT_EQ(FieldFloat(packet.data, 28 + 108 + 12), 10.6f);
      } else if (packet.dataType == RT_DATA_CODELIST && packet.count == 2) {
        EXPECT_EQ(FieldText(packet.data, 12, 32), "PF Bank");
        // No report came for 600001, so its name stays empty, while 600000 above takes its name
        // from the cached report. Records are 70 bytes, and the number sent with a code is found
        // at offset 66.
        EXPECT_EQ(FieldText(packet.data, 70 + 12, 32), "");
        EXPECT_EQ(Field32(packet.data, 70 + 66), 6u);
      }
    }

    // The host started once, with the process id and the name of the shared memory.
    const auto starts = HostStarts();
    ASSERT_EQ(starts.size(), 1u) << "the second receiver starts no second host";
    const auto& start = starts[0];
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ(start.at("args"), "2");
    EXPECT_EQ(start.at("pid"), pid);
    EXPECT_EQ(start.at("ppid"), pid);
    EXPECT_EQ(start.at("blockpid"), pid);
    EXPECT_NE(start.at("window"), "0");
    EXPECT_GT(std::stol(start.at("time")), 1700000000);
    EXPECT_EQ(start.at("mode"), "600") << "shared memory for this user only";
    EXPECT_EQ(start.at("size"), "1000");
    const std::string shm = start.at("shm");
    // A backward search from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(shm.rfind("/RuvuzidavShareMem" + pid + "-", 0), 0u) << shm;
    // The 32 characters after the prefix carry 4 bits each.
    EXPECT_EQ(shm.size(), std::string("/RuvuzidavShareMem" + pid + "-").size() + 32) << "128 random bits";

    // A copy-data message that the started host did not send is not taken.
    const HWND driverWindow = static_cast<HWND>(std::stoul(start.at("window")));
    const std::vector<uint8_t> loggedIn = HostMessage(kFoxLoggedIn, 0, 0);
    // The content is a well-formed logged-in message, the same as the real host sends, so only the
    // sender can be the reason to refuse it.
    tag_COPYDATA_STRUCT forged{0, static_cast<uint32_t>(loggedIn.size()), loggedIn.data()};
    for (const WPARAM sender : {WPARAM{0}, static_cast<WPARAM>(getpid())}) {
      SendMessage(driverWindow, kCopyDataMessage, sender, reinterpret_cast<LPARAM>(&forged));
    }
    EXPECT_EQ(window.Packets().size(), c.types.size());

    // Requests go to the host; then the host is told to quit.
    EXPECT_EQ(stock.Request(0x4853, "600000", 0), 1);
    EXPECT_EQ(stock.Request(0x4853, "600000", 5), 1);
    // Type 3 is accepted like the others but puts nothing in the host's log: the list expected
    // below goes from the type 5 request straight to the quit message.
    EXPECT_EQ(stock.Request(0x4853, "600000", 3), 1);
    EXPECT_EQ(stock.Quit(c.mode, &receiver), 1);
    EXPECT_TRUE(ShareMemExists(shm)) << "a window is left";
    EXPECT_EQ(stock.Quit(c.mode, &other), 1);
    EXPECT_FALSE(ShareMemExists(shm)) << "removed at the stop";
    EXPECT_EQ(ProcessState(start.at("self")), 0) << "the host has ended and been reaped";

    std::vector<uint8_t> request0;
    std::vector<uint8_t> request5;
    // The expected bytes come from the same builder that the library's sources declare, so this
    // test checks which requests are sent and in what order, not their layout.
    ASSERT_TRUE(BuildFoxRequest(0x4853, "600000", 0, request0));
    ASSERT_TRUE(BuildFoxRequest(0x4853, "600000", 5, request5));
    // The whole log is compared, so one message too many would fail as well, such as a quit
    // message sent when the first receiver left.
    EXPECT_EQ(HostLog(), (std::vector<std::vector<uint8_t>>{FoxGreetingReplyA(), FoxGreetingReplyB(), request0,
                                                            request5, FoxQuitMessage()}));
  }
}

// Empty code tables count towards the two that release the held reports; so does a table
// whose payload is shorter than its count, whose records are refused.
TEST(FoxDriver, EmptyAndShortCodeTablesReleaseTheHeldReports) {
  ResetHostFiles();
  CFakeQuoteServer server(1, 1);
  vt::test::WriteStockXml(server);
  vt::test::PlaceFake(FAKE_HOST_PROGRAM, "System/ftstkdrv.exe");
  const std::vector<uint8_t> report = HostReport("SH600000", "PF Bank", 10.5f, 10.75f);
  // The first table claims 3 codes but carries 16 bytes, enough for one. The second has count 0
  // and stops after its 12-byte head. The reports are expected ahead of the day record, so the
  // release has to happen at that second table, not at the last one.
  CHostScript()
      .Send(HostMessage(kFoxGreeting, 0, 0))
      .WaitFor(2)
      .Send(HostMessage(kFoxLoggedIn, 0, 0))
      .Send(HostMessage(kFoxReportData, kFoxSubReports, 1, report))
      .Send(HostMessage(kFoxMarketData, kFoxSubCodeTable, 3, CBytes().Text("SH", 2).Text("600000", 10).U32(5)))
      .Send(HostMessage(kFoxReportData, kFoxSubReports, 1, report))
      .Send(CBytes().U32(kFoxMarketData).U32(kFoxSubCodeTable).U32(0))  // ends before the payload
      .Send(HostMessage(kFoxMarketData, kFoxSubDay, 1, std::vector<uint8_t>(32, 1)))
      .Send(HostMessage(kFoxMarketData, kFoxSubCodeTable, 0))
      .Write();

  CLoadedStock stock;
  ASSERT_TRUE(stock.Loaded()) << GetModuleError();
  CPacketWindow window;
  STK_SOFT_DATA receiver = window.Receiver();
  ASSERT_EQ(stock.Init(3, &receiver), 1);
  // The two held reports come out as two packets, not joined into one.
  const std::vector<int> expected = {RT_DATA_LOGINED, RT_DATA_REPORT, RT_DATA_REPORT, RT_DATA_KLINE_DAY};
  ASSERT_TRUE(PumpUntil([&] { return window.Packets().size() >= expected.size(); }));
  EXPECT_EQ(window.Types(), expected) << "no packet for the empty tables nor the short one";
  EXPECT_EQ(stock.Quit(3, &receiver), 1);
}

// The TongShi entry point starts mode 3 for {window, message}: the host's data reach that
// window under that message.
TEST(FoxDriver, StockInitDeliversToTheGivenWindowInMode3) {
  ResetHostFiles();
  CFakeQuoteServer server(1, 1);
  vt::test::WriteStockXml(server);
  vt::test::PlaceFake(FAKE_HOST_PROGRAM, "System/ftstkdrv.exe");
  CHostScript()
      .Send(HostMessage(kFoxGreeting, 0, 0))
      .WaitFor(2)
      .Send(HostMessage(kFoxLoggedIn, 0, 0))
      .Send(HostMessage(kFoxMarketData, kFoxSubDay, 2, std::vector<uint8_t>(64, 1)))
      .Write();

  CLoadedStock stock;
  ASSERT_TRUE(stock.Loaded()) << GetModuleError();
  // This extra reference is needed to look up the exported entry points by name; the FreeLibrary
  // at the end of the test gives it back.
  HMODULE module = LoadLibrary(STOCK_LIBRARY);  // the same library, one more reference
  ASSERT_NE(module, nullptr);
  // Taking the pointer type from the declaration keeps the call in step with the header's
  // signature.
  const auto stockInit = GetProc<decltype(&Stock_Init)>(module, "Stock_Init");
  const auto stockQuit = GetProc<decltype(&Stock_Quit)>(module, "Stock_Quit");
  ASSERT_TRUE(stockInit != nullptr && stockQuit != nullptr);

  CPacketWindow window;
  CPacketWindow otherMessage;  // keeps only what comes under kPacketMessage
  ASSERT_EQ(stockInit(window.Handle(), CPacketWindow::kPacketMessage, 12345), 1);
  // This window registers under the next message number, which it does not record. If the driver
  // used one message number for every window, packets would show up here.
  ASSERT_EQ(stockInit(otherMessage.Handle(), CPacketWindow::kPacketMessage + 1, 0), 1);
  const std::vector<int> expected = {RT_DATA_LOGINED, RT_DATA_KLINE_DAY};
  ASSERT_TRUE(PumpUntil([&] { return window.Packets().size() >= expected.size(); }));
  EXPECT_EQ(window.Types(), expected);
  for (const auto& packet : window.Packets()) EXPECT_EQ(packet.mode, 3);
  EXPECT_EQ(window.Packets()[1].count, 2);
  EXPECT_TRUE(otherMessage.Packets().empty());

  EXPECT_EQ(stockQuit(otherMessage.Handle()), 1);
  EXPECT_EQ(stockQuit(window.Handle()), 1);
  // Two windows registered through the entry point still share one host.
  ASSERT_EQ(HostStarts().size(), 1u);
  // The test keeps pumping until the process is gone, as the end of the host is not taken for
  // granted when the quit call returns.
  ASSERT_TRUE(PumpUntil([] { return ProcessState(HostStarts()[0].at("self")) == 0; })) << "told to quit and reaped";
  EXPECT_EQ(HostLog().back(), FoxQuitMessage());
  FreeLibrary(module);
}

TEST(FoxDriver, AStopCleansUpAfterTheHostHasGone) {
  ResetHostFiles();
  CFakeQuoteServer server(1, 1);
  vt::test::WriteStockXml(server);
  vt::test::PlaceFake(FAKE_HOST_PROGRAM, "System/ftstkdrv.exe");
  // The host leaves by itself after the second reply, before any login, so the stop below meets a
  // host that has already ended.
  CHostScript().Send(HostMessage(kFoxGreeting, 0, 0)).WaitFor(2).Exit(0).Write();
  CLoadedStock stock;
  ASSERT_TRUE(stock.Loaded());
  CPacketWindow window;
  STK_SOFT_DATA receiver = window.Receiver();
  ASSERT_EQ(stock.Init(3, &receiver), 1);
  // State 'Z' means the process has ended but its parent has not collected it. Waiting for exactly
  // this state makes sure that the stop is what reaps it.
  ASSERT_TRUE(PumpUntil([] {
    const auto starts = HostStarts();
    return starts.size() == 1 && ProcessState(starts[0].at("self")) == 'Z';
  }));
  // The start line is copied now, because the names and process ids are needed after a second
  // start has added its own line.
  const auto gone = HostStarts()[0];

  EXPECT_EQ(stock.Quit(3, &receiver), 1);
  EXPECT_EQ(ProcessState(gone.at("self")), 0) << "reaped";
  EXPECT_FALSE(ShareMemExists(gone.at("shm")));

  // Stopped for good: the next start launches a new host under a new name.
  ASSERT_EQ(stock.Init(3, &receiver), 1);
  ASSERT_TRUE(PumpUntil([] { return HostStarts().size() == 2; }));
  // The prefix with the process id is the same for both starts, so the names can differ only in
  // the part after it.
  EXPECT_NE(HostStarts()[1].at("shm"), gone.at("shm"));
  // Quit is also accepted with no receiver given.
  EXPECT_EQ(stock.Quit(3, nullptr), 1);
}

TEST(FoxDriver, AStartFailsWithoutARunnableHostProgram) {
  ResetHostFiles();
  CFakeQuoteServer server(1, 1);
  vt::test::WriteStockXml(server);
  // Hosts placed by earlier tests would let the start succeed, so the folder is removed.
  std::filesystem::remove_all(HomeDir() + "/System");
  CPacketWindow window;
  STK_SOFT_DATA receiver = window.Receiver();
  {
    CLoadedStock stock;
    EXPECT_EQ(stock.Init(0, &receiver), 0) << "no host program";
  }
  {
    std::filesystem::create_directories(HomeDir() + "/System");
    vt::test::WriteBytes(HomeDir() + "/System/ftstkdrv.exe", {'M', 'Z'});
    // Without an execute bit the file is found but cannot be launched, so the failure comes later
    // in the start than with a missing file.
    std::filesystem::permissions(HomeDir() + "/System/ftstkdrv.exe", std::filesystem::perms::owner_read);
    CLoadedStock stock;
    EXPECT_EQ(stock.Init(0, &receiver), 0) << "a host program that cannot run";
    // Mode 3 uses the same program name as mode 0 and has to fail in the same way.
    EXPECT_EQ(stock.Init(3, &receiver), 0);
  }
  EXPECT_TRUE(HostStarts().empty());
  // Nothing of a failed start is left in the shared memory.
  const std::string prefix = "RuvuzidavShareMem" + std::to_string(getpid()) + "-";
  // Shared memory objects appear as files in this folder, without the leading slash of their
  // names, so the prefix has none either. The process id in it leaves out the objects of other
  // processes.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
    EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u) << entry.path();
  }
}

}  // namespace
