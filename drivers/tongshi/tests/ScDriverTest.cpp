// The SC library driver (mode 5), through the loaded library, against a fake SC library
// built from what the driver expects of it.
#include <gtest/gtest.h>

#include <string>

#include "common/Coding.h"
#include "drivers/tongshi/ScData.h"
#include "drivers/tongshi/tests/StockHarness.h"
#include "platform/core/Messages.h"
#include "testsupport/TestSupport.h"

namespace {

using vt::test::CBytes;
using vt::test::CFakeQuoteServer;
using vt::test::CLoadedStock;
using vt::test::CPacketWindow;
using vt::test::FieldText;

constexpr uint16_t kSH = 0x4853;
constexpr uint16_t kSZ = 0x5A53;

// Loads the library from the path the driver uses, so that its helper exports show what the driver
// did. The reference held here also keeps the library loaded after the driver has let go of it,
// which the last check of the call list needs.
class CFakeSc {
 public:
  explicit CFakeSc(const std::string& path) : m_module(LoadLibrary(path)) {
    if (m_module == nullptr) return;
    calls = GetProc<decltype(calls)>(m_module, "FakeSc_Calls");
    window = GetProc<decltype(window)>(m_module, "FakeSc_Window");
    requestCount = GetProc<decltype(requestCount)>(m_module, "FakeSc_RequestCount");
    request = GetProc<decltype(request)>(m_module, "FakeSc_Request");
    send = GetProc<decltype(send)>(m_module, "FakeSc_Send");
  }
  ~CFakeSc() {
    if (m_module != nullptr) FreeLibrary(m_module);
  }
  // The destructor gives back one reference, so a copy would give it back twice.
  CFakeSc(const CFakeSc&) = delete;
  CFakeSc& operator=(const CFakeSc&) = delete;

  // The pointers start as null and stay so when the library did not load. The other methods call
  // through them unchecked, so this has to be true first.
  bool Loaded() const { return calls && window && requestCount && request && send; }
  void Send(const std::vector<uint8_t>& message) const { send(message.data(), message.size()); }
  // The sequence number of the last request, or 0 without one.
  std::vector<uint8_t> LastRequest() const {
    int length = 0;
    // The last index is the count less one. The bytes are copied, so the result does not depend on
    // what the library keeps; a null answer becomes an empty vector.
    const uint8_t* bytes = request(requestCount() - 1, &length);
    return bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>();
  }

  const char* (*calls)() = nullptr;
  HWND (*window)() = nullptr;
  int (*requestCount)() = nullptr;
  const uint8_t* (*request)(int, int*) = nullptr;
  LRESULT (*send)(const void*, size_t) = nullptr;

 private:
  HMODULE m_module;
};

// Names are made from the codes, as in "N600001", so a test can tell from a name which entry it
// came from.
std::vector<uint8_t> CodeTable(uint16_t market, const std::vector<std::string>& codes) {
  CBytes message;
  message.U16(kScCodeTable).U8(1).U32(0).U16(market).Zero(46).U16(static_cast<uint16_t>(codes.size()));
  for (const std::string& code : codes) message.Text(code, 10).Text("N" + code, 32).U16(3);
  return message;
}

uint32_t SequenceOf(const std::vector<uint8_t>& request) {
  // The number follows the 2-byte code and the validity byte, so it lies in bytes 3 to 6 and needs
  // at least 7 bytes; a shorter request gives 0.
  return request.size() >= 7 ? DecodeFixed32(request.data() + 3) : 0;
}

TEST(ScDriver, KeepsTheCodeTablesAndAsksThroughThem) {
  CFakeQuoteServer server(1, 1);
  const std::string folder = vt::test::HomeDir() + "/sc";
  vt::test::WriteStockXml(server, "<Drivers><Sc SCPath=\"" + folder + "\"/></Drivers>\n");
  const std::string library = vt::test::PlaceFake(FAKE_SC_LIBRARY, "sc/SCStock.dll");
  CLoadedStock stock;
  ASSERT_TRUE(stock.Loaded()) << GetModuleError();
  CPacketWindow window(true);
  CPacketWindow second(true);
  STK_SOFT_DATA receiver = window.Receiver();
  STK_SOFT_DATA other = second.Receiver();
  ASSERT_EQ(stock.Init(5, &receiver), 1);
  ASSERT_EQ(stock.Init(5, &other), 1);
  CFakeSc fake(library);
  ASSERT_TRUE(fake.Loaded());
  // Registering the same text again gives the same number, so the test learns the value that the
  // driver passed to the library.
  const UINT reply = RegisterWindowMessage(u"SCDemo Reply Message");
  EXPECT_EQ(std::string(fake.calls()),
            "SCStockInit(" + std::to_string(kScInitMagic) + "," + std::to_string(reply) + ");")
      << "started once, with the registered reply message";
  ASSERT_NE(fake.window(), 0u);

  // SZ goes first to show that its table brings no logged-in packet. SH then gives two packets,
  // which makes three in all.
  fake.Send(CodeTable(kSZ, {"000001"}));
  fake.Send(CodeTable(kSH, {"600000", "600001"}));
  EXPECT_EQ(window.Types(), (std::vector<int>{RT_DATA_CODELIST, RT_DATA_LOGINED, RT_DATA_CODELIST}));
  EXPECT_EQ(second.Types(), window.Types());
  ASSERT_EQ(window.Packets().size(), 3u);
  // The logged-in packet counts the two codes of the SH table.
  EXPECT_EQ(window.Packets()[1].count, 2);
  EXPECT_EQ(FieldText(window.Packets()[2].data, 70 + 12, 32), "N600001");
  for (const auto& packet : window.Packets()) EXPECT_EQ(packet.mode, 5);

  // A bars message about SH position 1; the same about a position past the table's end
  // is dropped.
  window.Packets().clear();
  const std::vector<uint8_t> bars =
      CBytes().U16(kScBars).U8(1).U32(0).U16(kSH).U16(1).U16(1).Zero(2).U16(0).Zero(2).U32(1).U32(1709602260).Zero(28);
  fake.Send(bars);
  std::vector<uint8_t> outside = bars;
  // Byte 9 is the low byte of the position, after the 7-byte head and the 2-byte market, so the
  // message now names position 9 in a table of two.
  outside[9] = 9;
  fake.Send(outside);
  ASSERT_EQ(window.Types(), std::vector<int>{RT_DATA_KLINE_5MIN});
  EXPECT_EQ(FieldText(window.Packets()[0].data, 6, 10), "600001");

  // Requests through the tables, numbered from 1; types without a request use a number.
  EXPECT_EQ(stock.Request(kSH, "600001", 0), 1);
  ASSERT_EQ(fake.requestCount(), 1);
  std::vector<uint8_t> expected;
  CScCodeTables tables;
  std::vector<RtPacket> ignored;
  // The expected request is built from a separate set of tables filled with the same SH message,
  // so the driver must have kept the table it was sent to arrive at the same position.
  ConvertScMessage(CodeTable(kSH, {"600000", "600001"}), tables, ignored);
  ASSERT_EQ(BuildScRequest(tables, kSH, "600001", 0, 1, expected), ScRequestResult::kBuilt);
  EXPECT_EQ(fake.LastRequest(), expected);
  EXPECT_EQ(stock.Request(kSH, "600001", 3), 1);
  EXPECT_EQ(stock.Request(kSZ, "600001", 0), 1) << "an unknown code: nothing asked, no number used";
  // Number 1 went to the first request and 2 to the type 3 call, which sent nothing, so this one
  // has to carry 3 although it is only the second to arrive.
  EXPECT_EQ(stock.Request(kSH, "600000", 8), 1);
  ASSERT_EQ(fake.requestCount(), 2);
  EXPECT_EQ(SequenceOf(fake.LastRequest()), 3u);
  // These calls use up the numbers 4 to 4999 without sending anything, so the next real request
  // gets 5000.
  for (int i = 4; i < 5000; ++i) stock.Request(kSH, "600000", 3);
  stock.Request(kSH, "600000", 8);
  EXPECT_EQ(SequenceOf(fake.LastRequest()), 5000u);
  stock.Request(kSH, "600000", 8);
  EXPECT_EQ(SequenceOf(fake.LastRequest()), 1u) << "after 5000 the numbers start again";

  EXPECT_EQ(stock.Quit(5, &receiver), 1);
  EXPECT_EQ(std::string(fake.calls()).find("SCQuit"), std::string::npos) << "a window is left";
  EXPECT_EQ(stock.Quit(5, &other), 1);
  EXPECT_NE(std::string(fake.calls()).find("SCQuit;"), std::string::npos);
}

TEST(ScDriver, AStartFailsWithoutTheLibrary) {
  CFakeQuoteServer server(1, 1);
  CPacketWindow window;
  STK_SOFT_DATA receiver = window.Receiver();
  const std::string home = vt::test::HomeDir();
  const std::string settings[] = {
      "",                                                            // no SC library named
      "<Drivers><Sc SCPath=\"" + home + "/nowhere\"/></Drivers>\n",  // named, not there
      "<Drivers><Sc ScDriver=\"sc/SCStock.dll\"/></Drivers>\n",      // a relative path
  };
  // Copies are put both in the folder and directly under the home directory. The relative path and
  // the missing setting must therefore fail for their own sake, not because no library is around.
  vt::test::PlaceFake(FAKE_SC_LIBRARY, "sc/SCStock.dll");
  vt::test::PlaceFake(FAKE_SC_LIBRARY, "SCStock.dll");
  for (const std::string& extra : settings) {
    SCOPED_TRACE(extra);
    // The settings are written before the library is loaded, and each case loads it anew.
    vt::test::WriteStockXml(server, extra);
    CLoadedStock stock;
    ASSERT_TRUE(stock.Loaded());
    EXPECT_EQ(stock.Init(5, &receiver), 0);
  }
  // Named by its full path, it starts.
  vt::test::WriteStockXml(server, "<Drivers><Sc ScDriver=\"" + home + "/sc/SCStock.dll\"/></Drivers>\n");
  CLoadedStock stock;
  EXPECT_EQ(stock.Init(5, &receiver), 1);
  // Quit without a receiver is accepted in this mode too.
  EXPECT_EQ(stock.Quit(5, nullptr), 1);
}

}  // namespace
