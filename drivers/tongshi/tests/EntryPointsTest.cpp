// The library as a quote program uses it: loaded by its path, its entry points bound by
// name, its quote-server client pointed at a fake server through Stock.xml in the
// program folder, and unloaded again.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>

#include "drivers/tongshi/StockApi.h"
#include "drivers/tongshi/tests/FakeQuoteServer.h"
#include "drivers/tongshi/tests/StockHarness.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/Module.h"
#include "testsupport/TestSupport.h"

namespace {

using vt::test::CFakeQuoteServer;
using vt::test::WaitUntil;

std::string SettingsPath() { return vt::test::HomeDir() + "/Stock.xml"; }

void WriteSettings(const std::string& text) {
  // A failed ASSERT returns from this helper only, so the calling test runs on with whatever file
  // is there.
  ASSERT_TRUE(ReplaceFileAtomically(SettingsPath(), text.data(), text.size()));
}

void PointAt(const CFakeQuoteServer& server) {
  // The library reads this file on use and not while loading, so it must be in place before the
  // first entry point is called.
  WriteSettings("<?xml version=\"1.0\" encoding=\"GB2312\" ?>\n<Settings Version=\"1\">\n<Connect LinkServer=\"" +
                server.LinkServerText() + "\" QuoteServer=\"" + server.QuoteServerText() + "\"/>\n</Settings>\n");
}

// Holds the loaded library and its entry points for one test. The constructor loads and binds,
// Loaded tells whether that worked, and Free or the destructor unloads, which is itself an event
// the tests check.
class StockLibrary {
 public:
  StockLibrary() : m_module(LoadLibrary(STOCK_LIBRARY)) {
    if (m_module == nullptr) return;
    // The pointer type comes from the declaration in the header, while the function is looked up
    // by the name in the string, so the two must be kept in step by hand.
    rtStockInit = GetProc<decltype(rtStockInit)>(m_module, "RTStockInit");
    rtStockQuit = GetProc<decltype(rtStockQuit)>(m_module, "RTStockQuit");
    rtRequestData = GetProc<decltype(rtRequestData)>(m_module, "RTRequestData");
    stockInit = GetProc<decltype(stockInit)>(m_module, "Stock_Init");
    stockQuit = GetProc<decltype(stockQuit)>(m_module, "Stock_Quit");
    getTotalNumber = GetProc<decltype(getTotalNumber)>(m_module, "GetTotalNumber");
    getStockByNoEx = GetProc<decltype(getStockByNoEx)>(m_module, "GetStockByNoEx");
    getStockByCodeEx = GetProc<decltype(getStockByCodeEx)>(m_module, "GetStockByCodeEx");
    setupReceiver = GetProc<decltype(setupReceiver)>(m_module, "SetupReceiver");
    getStockDrvInfo = GetProc<decltype(getStockDrvInfo)>(m_module, "GetStockDrvInfo");
  }
  ~StockLibrary() { Free(); }
  // Two copies would hold the same module handle and free it twice.
  StockLibrary(const StockLibrary&) = delete;
  StockLibrary& operator=(const StockLibrary&) = delete;

  bool Loaded() const {
    // One entry point that was not found leaves its pointer null and fails the whole check, so
    // tests can call through the pointers without testing them.
    return m_module != nullptr && rtStockInit && rtStockQuit && rtRequestData && stockInit && stockQuit &&
           getTotalNumber && getStockByNoEx && getStockByCodeEx && setupReceiver && getStockDrvInfo;
  }
  void Free() {
    if (m_module != nullptr) FreeLibrary(m_module);
    // Clearing the handle lets the destructor run after an explicit Free without unloading again.
    // The function pointers keep their old values and must not be called from here on.
    m_module = nullptr;
  }

  // The operand of decltype is not evaluated, so naming the function here gives its type without
  // linking the test against it.
  decltype(&RTStockInit) rtStockInit = nullptr;
  decltype(&RTStockQuit) rtStockQuit = nullptr;
  decltype(&RTRequestData) rtRequestData = nullptr;
  decltype(&Stock_Init) stockInit = nullptr;
  decltype(&Stock_Quit) stockQuit = nullptr;
  decltype(&GetTotalNumber) getTotalNumber = nullptr;
  decltype(&GetStockByNoEx) getStockByNoEx = nullptr;
  decltype(&GetStockByCodeEx) getStockByCodeEx = nullptr;
  decltype(&SetupReceiver) setupReceiver = nullptr;
  decltype(&GetStockDrvInfo) getStockDrvInfo = nullptr;

 private:
  HMODULE m_module;
};

HWND QuietWindow() {
  // A real window for the drivers to post to, whose procedure answers 0 to whatever arrives. The
  // caller destroys it.
  return CreateCoreWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
}

TEST(StockEntryPoints, StartAndStopThroughTheRtInterface) {
  CFakeQuoteServer server(20, 10);
  // With answers held the client stays at its first request, so the wait below can ask for exactly
  // one request without racing the cycle.
  server.HoldAnswers(true);
  PointAt(server);
  StockLibrary stock;
  ASSERT_TRUE(stock.Loaded()) << GetModuleError();
  const HWND window = QuietWindow();
  STK_SOFT_DATA receiver{window, WM_USER + 5, 0, 0};

  EXPECT_EQ(stock.rtRequestData(0x10000, "600000", 0), 1) << "also with no driver started";
  EXPECT_EQ(server.QuoteConnections(), 0) << "a request starts nothing";

  // Starting a driver starts the quote-server client first.
  EXPECT_EQ(stock.rtStockInit(1, &receiver), 1);
  ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 1 && server.LinkConnections() == 1; }));
  EXPECT_EQ(stock.rtRequestData(1, "000001", 5), 1);

  // Stopping a mode that has a driver leaves the client running: its cycle goes on.
  EXPECT_EQ(stock.rtStockQuit(1, &receiver), 1);
  server.HoldAnswers(false);
  // Two more requests can follow only if the client got its answers, so the cycle really went on
  // after the driver was stopped.
  ASSERT_TRUE(WaitUntil([&] { return server.Requests(1).size() >= 3; }));
  // One link connection and one quote connection.
  EXPECT_EQ(server.OpenConnections(), 2);

  // A mode that never had a driver: 0, and the client stops.
  EXPECT_EQ(stock.rtStockQuit(2, &receiver), 0);
  EXPECT_TRUE(WaitUntil([&] { return server.OpenConnections() == 0; }));

  // Started again, then every driver and the client stopped at once.
  EXPECT_EQ(stock.rtStockInit(1, &receiver), 1);
  EXPECT_EQ(stock.rtStockInit(40, nullptr), 1) << "a mode with no source starts";
  // The count of quote connections runs on over the life of the server: 1 from the first start and
  // 1 from this one. The open connections show only the present state.
  ASSERT_TRUE(WaitUntil([&] { return server.QuoteConnections() == 2 && server.OpenConnections() == 2; }));
  EXPECT_EQ(stock.rtStockQuit(0xFFFF, &receiver), 0);
  EXPECT_TRUE(WaitUntil([&] { return server.OpenConnections() == 0; }));
  // Stopping everything a second time, now without a receiver, gives the same answer.
  EXPECT_EQ(stock.rtStockQuit(0xFFFF, nullptr), 0);

  // The library goes first, so that the window its drivers were given outlives them.
  stock.Free();
  DestroyWindow(window);
  // Deleting comes after the unload because a used library writes its settings file back at that
  // point; the other order would leave a file for the next test.
  DeleteFile(SettingsPath());
}

TEST(StockEntryPoints, StartAndStopThroughTheTongShiInterface) {
  CFakeQuoteServer server(20, 10);
  PointAt(server);
  StockLibrary stock;
  ASSERT_TRUE(stock.Loaded()) << GetModuleError();
  const HWND window = QuietWindow();

  // Before mode 3 is ever used, Stock_Quit stops the client and answers -1.
  STK_SOFT_DATA receiver{window, WM_USER + 5, 0, 0};
  // Mode 1 is started only to have a running client that Stock_Quit can be seen to stop.
  ASSERT_EQ(stock.rtStockInit(1, &receiver), 1);
  ASSERT_TRUE(WaitUntil([&] { return server.OpenConnections() == 2; }));
  EXPECT_EQ(stock.stockQuit(window), -1);
  EXPECT_TRUE(WaitUntil([&] { return server.OpenConnections() == 0; }));

  // Mode 3 is the FoxTrader driver: it starts its host program from System/.
  vt::test::PlaceFake(FAKE_HOST_PROGRAM, "System/ftstkdrv.exe");
  EXPECT_EQ(stock.stockInit(window, WM_USER + 7, 12345), 1);
  // The second quote connection proves that Stock_Init started the client again after the stop
  // above.
  ASSERT_TRUE(WaitUntil([&] { return server.QuoteConnections() == 2 && server.OpenConnections() == 2; }));
  EXPECT_EQ(stock.stockQuit(window), 1);
  EXPECT_EQ(stock.stockQuit(window), 1) << "mode 3 keeps its driver";

  // The query functions report an empty stock list and write nothing.
  unsigned char record[64];
  // The pattern makes a write visible: a function that touched the buffer would change at least
  // one 0xAB, even if it only cleared the record.
  std::memset(record, 0xAB, sizeof(record));
  EXPECT_EQ(stock.getTotalNumber(), 0);
  EXPECT_EQ(stock.getStockByNoEx(0, record), 0);
  EXPECT_EQ(stock.getStockByCodeEx("600000", 0, record), 0);
  EXPECT_EQ(stock.setupReceiver(1), 1);
  EXPECT_EQ(stock.getStockDrvInfo(6, record), 1);
  for (unsigned char byte : record) ASSERT_EQ(byte, 0xAB);

  // Unloading stops the client.
  stock.Free();
  EXPECT_TRUE(WaitUntil([&] { return server.OpenConnections() == 0; }));
  DestroyWindow(window);
  DeleteFile(SettingsPath());
}

struct SettingsSummary {
  std::string version, newCodelist, makeCodelist, tickTimeUtc, autoConnect;
  // -1 stands for a missing section and 0 for a section without servers, so the two cannot be
  // confused in a comparison.
  int lanyu = -1;
  int duv = -1;
  bool operator==(const SettingsSummary&) const = default;
};

// Lets a failed comparison print the settings by name.
std::ostream& operator<<(std::ostream& out, const SettingsSummary& s) {
  return out << "Version " << s.version << " NewCodelist " << s.newCodelist << " MakeCodelist " << s.makeCodelist
             << " TickTimeUTC " << s.tickTimeUtc << " AutoConnect " << s.autoConnect << " Lanyu " << s.lanyu << " Duv "
             << s.duv;
}

SettingsSummary Summarize(const std::string& path) {
  SettingsSummary summary;
  TiXmlDocument document;
  // A file that is missing or cannot be parsed gives the default summary, with empty texts and -1
  // for both lists. No expected case looks like that, so the comparison fails.
  if (!document.LoadFile(path.c_str())) return summary;
  const TiXmlElement* settings = document.FirstChildElement("Settings");
  if (settings == nullptr) return summary;
  auto text = [](const TiXmlElement* element, const char* name) {
    // A null element is allowed, so a missing Receiver or Connect gives "?" just as a missing
    // attribute does.
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    return std::string(value != nullptr ? value : "?");
  };
  auto servers = [&](const char* section) {
    const TiXmlElement* list = settings->FirstChildElement(section);
    if (list == nullptr) return -1;
    int count = 0;
    for (auto* server = list->FirstChildElement("Server"); server != nullptr;
         server = server->NextSiblingElement("Server")) {
      ++count;
    }
    return count;
  };
  const TiXmlElement* receiver = settings->FirstChildElement("Receiver");
  summary = {text(settings, "Version"),
             text(receiver, "NewCodelist"),
             text(receiver, "MakeCodelist"),
             text(receiver, "TickTimeUTC"),
             text(settings->FirstChildElement("Connect"), "AutoConnect"),
             servers("Lanyu"),
             servers("Duv")};
  return summary;
}

TEST(StockEntryPoints, WritesStockXmlBackWhenUnloaded) {
  std::string fiveServers;
  for (int i = 0; i < 5; ++i)
    fiveServers += "<Server Ip=\"10.0.0." + std::to_string(i) + "\" Port=\"7709\" Position=\"2\"/>";
  struct Case {
    const char* name;
    const char* file;  // null: no file
    SettingsSummary written;
  };
  const std::string extra =
      "<?xml version=\"1.0\" encoding=\"GB2312\" ?><Settings Version=\"2\">"
      "<Receiver NewCodelist=\"0\" MakeCodelist=\"0\" TickTimeUTC=\"1\"/>"
      "<Connect AutoConnect=\"0\"/><Duv>" +
      fiveServers + "</Duv></Settings>";
  // A damaged file counts as a missing one: its NewCodelist of 0 is not taken over and the
  // defaults are written. From the last file the version and the Receiver values are kept, but
  // AutoConnect comes back as 1, the five Duv servers as three, and a Lanyu section with one
  // server appears.
  const Case cases[] = {
      {"missing", nullptr, {"1", "1", "0", "1", "1", 0, 0}},
      {"damaged",
       "<?xml version=\"1.0\" ?><Settings Version=\"2\"><Receiver NewCodelist=\"0\"",
       {"1", "1", "0", "1", "1", 0, 0}},
      {"extra servers", extra.c_str(), {"2", "0", "0", "1", "1", 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file written by the case before would otherwise still be there, and the missing case
    // would not test a missing file.
    DeleteFile(SettingsPath());
    if (c.file != nullptr) WriteSettings(c.file);

    // Loaded and unloaded without a call, the library has read nothing and writes nothing.
    {
      // The inner block ends the object's life, so the library is already unloaded when the file
      // is checked.
      StockLibrary untouched;
      ASSERT_TRUE(untouched.Loaded()) << GetModuleError();
    }
    EXPECT_EQ(FileExists(SettingsPath()), c.file != nullptr);
    if (c.file != nullptr) {
      // Comparing bytes also catches a rewrite that keeps the same settings in another layout.
      EXPECT_EQ(vt::test::ReadBytes(SettingsPath()), std::vector<uint8_t>(c.file, c.file + strlen(c.file)));
    }

    StockLibrary stock;
    ASSERT_TRUE(stock.Loaded());
    // One harmless call is enough to make the library read its settings, and with that to write
    // them when it is unloaded.
    EXPECT_EQ(stock.rtRequestData(0, "600000", 0), 1);
    // The file is written on unloading, so this must come before the summary is read.
    stock.Free();
    EXPECT_EQ(Summarize(SettingsPath()), c.written);
  }
  DeleteFile(SettingsPath());
}

}  // namespace
