// The drivers that host TongShi-interface libraries (网际风, mode 6; 银江网络, mode 4),
// through the loaded library, against a fake library built from what they expect of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "drivers/tongshi/TongShiData.h"
#include "drivers/tongshi/tests/StockHarness.h"
#include "testsupport/TestSupport.h"

namespace {

using vt::test::CBytes;
using vt::test::CFakeQuoteServer;
using vt::test::CLoadedStock;
using vt::test::CPacketWindow;
using vt::test::Field16;
using vt::test::FieldText;
using vt::test::Packet;

// The fake library as the test reaches it: loaded by the same path as the driver loads
// it, so both share one instance.
class CFakeTongShi {
 public:
  // A failed load returns early and leaves the three pointers at their null initializers, which
  // Loaded() then reports; check it before calling through them.
  explicit CFakeTongShi(const std::string& path) : m_module(LoadLibrary(path)) {
    if (m_module == nullptr) return;
    calls = GetProc<decltype(calls)>(m_module, "FakeTongShi_Calls");
    setInitResult = GetProc<decltype(setInitResult)>(m_module, "FakeTongShi_SetInitResult");
    send = GetProc<decltype(send)>(m_module, "FakeTongShi_Send");
  }
  // Gives back only the load made by this object; the driver's own load of the library is
  // separate.
  ~CFakeTongShi() {
    if (m_module != nullptr) FreeLibrary(m_module);
  }
  // A copy would free the same handle a second time.
  CFakeTongShi(const CFakeTongShi&) = delete;
  CFakeTongShi& operator=(const CFakeTongShi&) = delete;

  bool Loaded() const { return calls != nullptr && setInitResult != nullptr && send != nullptr; }
  // Copies the log, because the fake returns a pointer into a string that changes with the next
  // recorded call.
  std::string Calls() const { return calls(); }

  // The exports are looked up by bare name, so nothing checks these signatures against the fake
  // library; change both together.
  const char* (*calls)() = nullptr;
  void (*setInitResult)(int) = nullptr;
  LRESULT (*send)(WPARAM, const void*) = nullptr;

 private:
  HMODULE m_module;
};

// A report or file-data record over `data`.
tag_TONGSHI_DATA_STRUCT Record(int32_t kind, int32_t count, const void* data) {
  tag_TONGSHI_DATA_STRUCT record{};
  record.nDataKind = kind;
  record.nPacketNum = count;
  // Only the address is stored, so `data` must still exist when the record is sent.
  record.pData = reinterpret_cast<uintptr_t>(data);
  return record;
}

// Two report records of 2 + 4 + 12 + 32 + 108 = 158 bytes, the size stated in the first field of
// each.
std::vector<uint8_t> Reports158() {
  CBytes bytes;
  for (const char* code : {"SH600000", "SZ000001"})
    bytes.U16(158).U32(1709602260).Text(code, 12).Text("Name", 32).Zero(108);
  return bytes;
}

TEST(TongShiLibraryDriver, DeliversTheLibrarysDataAndRequests) {
  CFakeQuoteServer server(1, 1);
  vt::test::WriteStockXml(server);
  const std::string library = vt::test::PlaceFake(FAKE_TONGSHI_LIBRARY, "System/WJFStock.dll");
  CLoadedStock stock;
  ASSERT_TRUE(stock.Loaded()) << GetModuleError();
  CPacketWindow first;
  CPacketWindow second;
  STK_SOFT_DATA receiver = first.Receiver();
  ASSERT_EQ(stock.Init(6, &receiver), 1);
  CFakeTongShi fake(library);
  ASSERT_TRUE(fake.Loaded());
  // The fake logs the message number and the work mode of Stock_Init, here 32868 and 4. The exact
  // match also fixes the order: three GetStockDrvInfo calls, then the start.
  EXPECT_EQ(fake.Calls(), "GetStockDrvInfo(256);GetStockDrvInfo(258);GetStockDrvInfo(6);Stock_Init(32868,4);");

  // A second receiver only registers: the library is not started again.
  STK_SOFT_DATA other = second.Receiver();
  ASSERT_EQ(stock.Init(6, &other), 1);
  EXPECT_EQ(fake.Calls(), "GetStockDrvInfo(256);GetStockDrvInfo(258);GetStockDrvInfo(6);Stock_Init(32868,4);");

  const std::vector<uint8_t> reports = Reports158();
  const tag_TONGSHI_DATA_STRUCT reportRecord = Record(0, 2, reports.data());
  // The fake passes this on with SendMessage, which returns after the driver's window has handled
  // it, so the checks below need no waiting.
  fake.send(kTongShiReports, &reportRecord);
  ASSERT_EQ(first.Packets().size(), 1u);
  ASSERT_EQ(second.Packets().size(), 1u) << "every registered window gets the packet";
  // Refers into the window's packet list, so it must not be used after the clear() in the loop
  // below.
  const Packet& report = first.Packets()[0];
  EXPECT_EQ(report.dataType, RT_DATA_REPORT);
  EXPECT_EQ(report.count, 2);
  EXPECT_EQ(report.mode, 6);
  // The library's records are 158 bytes long, so this size shows that the driver converted them: 2
  // * 166 = 332. The second record therefore starts at 166, with its code 6 bytes in, after the
  // size and the time.
  ASSERT_EQ(report.data.size(), 2u * 166) << "records of the 166-byte RT size";
  EXPECT_EQ(Field16(report.data, 166), 166);
  EXPECT_EQ(FieldText(report.data, 166 + 6, 12), "SZ000001");

  // File data passed on with the library's pointer, by kind; unknown kinds raw.
  const std::vector<uint8_t> units(4 * 32);
  struct Case {
    int32_t kind;
    int type;
    // The pointer the window should receive: the library's own data for known kinds, but the
    // record itself for a raw packet.
    const void* address;
  };
  const tag_TONGSHI_DATA_STRUCT kinds[] = {Record(6, 4, units.data()), Record(81, 4, units.data()),
                                           Record(82, 4, units.data()), Record(2, 4, units.data()),
                                           Record(99, 4, units.data())};
  // Paired with `kinds` by index, so both lists need the same order and length; `kind` here only
  // labels the trace.
  const Case expected[] = {{6, RT_DATA_AUX20, units.data()},
                           {81, RT_DATA_KLINE_5MIN, units.data()},
                           {82, RT_DATA_KLINE_EXTRA, units.data()},
                           {2, RT_DATA_KLINE_DAY, units.data()},
                           {99, RT_DATA_RAW, &kinds[4]}};
  for (size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(testing::Message() << "kind " << expected[i].kind);
    first.Packets().clear();
    fake.send(kTongShiFileData, &kinds[i]);
    ASSERT_EQ(first.Packets().size(), 1u);
    EXPECT_EQ(first.Packets()[0].dataType, expected[i].type);
    EXPECT_EQ(first.Packets()[0].count, expected[i].type == RT_DATA_RAW ? 0x3F001235 : 4);
    EXPECT_EQ(first.Packets()[0].address, expected[i].address);
  }

  // Minute data of the 网际风 layout.
  first.Packets().clear();
  // One block of 4 + 10 + 4 + 12 + 4 + 2 + 116 = 152 bytes.
  std::vector<uint8_t> minutes =
      CBytes().Text("SH", 4).Text("600000", 10).U32(20240305).Zero(12).U32(1).Zero(2).Zero(116);
  // The block itself is the message here, with no TongShi record around it.
  fake.send(kWjfMinutes, minutes.data());
  ASSERT_EQ(first.Packets().size(), 1u);
  EXPECT_EQ(first.Packets()[0].dataType, RT_DATA_PANKOU);
  EXPECT_EQ(first.Packets()[0].count, 1);

  // Records that do not fit their layout, and counts of 0, reach nobody.
  first.Packets().clear();
  std::vector<uint8_t> shortReports = Reports158();
  // Changes the low byte of the first record's size from 158 to 150; the high byte is already 0,
  // and the second record stays valid.
  shortReports[0] = 150;
  // The second record points at valid reports, so only its count of 0 can be the reason to refuse
  // it.
  const tag_TONGSHI_DATA_STRUCT refused[] = {Record(0, 2, shortReports.data()), Record(0, 0, reports.data())};
  for (const auto& record : refused) fake.send(kTongShiReports, &record);
  const tag_TONGSHI_DATA_STRUCT noUnits = Record(6, 0, units.data());
  fake.send(kTongShiFileData, &noUnits);
  EXPECT_TRUE(first.Packets().empty());

  // Requests: type 0 asks the library for the stock's minute data, other types nothing.
  EXPECT_EQ(stock.Request(0x10001, "600000", 0), 1);
  EXPECT_EQ(stock.Request(1, "600000", 2), 1);
  // A null code must stop in the driver: the fake builds a std::string from the code it is given.
  EXPECT_EQ(stock.Request(1, nullptr, 0), 1);
  EXPECT_NE(fake.Calls().find("Stock_Init(32868,4);GetStockPRP(600000,1);"), std::string::npos) << fake.Calls();
  // Searching again from just past the first hit proves that there was a single call; the check
  // above proves that there was one at all.
  EXPECT_EQ(fake.Calls().find("GetStockPRP", fake.Calls().find("GetStockPRP") + 1), std::string::npos);

  // The library is told to quit when the last window leaves.
  EXPECT_EQ(stock.Quit(6, &receiver), 1);
  EXPECT_EQ(fake.Calls().find("Stock_Quit"), std::string::npos);
  EXPECT_EQ(stock.Quit(6, &other), 1);
  // The semicolons matter: for a window other than the one given to Stock_Init, the fake logs
  // "Stock_Quit(other window)", which this text does not match.
  EXPECT_NE(fake.Calls().find(";Stock_Quit;"), std::string::npos) << fake.Calls();
}

TEST(TongShiLibraryDriver, YjDeliversSomeMessagesBothRawAndConverted) {
  CFakeQuoteServer server(1, 1);
  // The settings need an absolute folder, while PlaceFake below takes the same folder relative to
  // the home directory. The name contains a space, so the path must survive that too.
  const std::string folder = vt::test::HomeDir() + "/yj client";
  vt::test::WriteStockXml(server,
                          "<Drivers><Yj Provider=\"YJ\" Version=\"3.1\" InstallPath=\"" + folder + "\"/></Drivers>\n");
  const std::string library = vt::test::PlaceFake(FAKE_TONGSHI_LIBRARY, "yj client/Stock.dll");
  CLoadedStock stock;
  ASSERT_TRUE(stock.Loaded()) << GetModuleError();
  CPacketWindow window;
  STK_SOFT_DATA receiver = window.Receiver();
  ASSERT_EQ(stock.Init(4, &receiver), 1);
  CFakeTongShi fake(library);
  ASSERT_TRUE(fake.Loaded());
  // Mode 4 asks for one piece of driver information before the start, where mode 6 asks for three.
  EXPECT_EQ(fake.Calls(), "GetStockDrvInfo(6);Stock_Init(32868,4);");

  const std::vector<uint8_t> units(32);
  const tag_TONGSHI_DATA_STRUCT fiveMinutes = Record(81, 1, units.data());
  fake.send(kTongShiFileData, &fiveMinutes);
  std::vector<uint8_t> minutes =
      CBytes().Text("SZ", 2).Text("000001", 10).U32(20240305).Zero(8).U16(1).Zero(2).Zero(108);
  fake.send(kYjMinutes, minutes.data());
  const std::vector<uint8_t> reports = Reports158();
  const tag_TONGSHI_DATA_STRUCT reportRecord = Record(0, 2, reports.data());
  fake.send(kTongShiReports, &reportRecord);
  // Three sends make five packets: the file data and the minute data arrive raw first and then
  // converted, the reports converted only.
  EXPECT_EQ(window.Types(),
            (std::vector<int>{RT_DATA_RAW, RT_DATA_KLINE_5MIN, RT_DATA_RAW, RT_DATA_PANKOU, RT_DATA_REPORT}));
  for (const Packet& packet : window.Packets()) EXPECT_EQ(packet.mode, 4);

  EXPECT_EQ(stock.Request(1, "000001", 0), 1);
  EXPECT_EQ(fake.Calls().find("GetStockPRP"), std::string::npos) << "the 银江网络 driver takes no requests";
  // Quit without a receiver still stops the library, although the window registered above never
  // left by itself.
  EXPECT_EQ(stock.Quit(4, nullptr), 1);
  EXPECT_NE(fake.Calls().find("Stock_Quit"), std::string::npos);
}

TEST(TongShiLibraryDriver, AStartFailsWithoutTheLibraryOrWhenItRefuses) {
  CFakeQuoteServer server(1, 1);
  CPacketWindow window;
  STK_SOFT_DATA receiver = window.Receiver();
  {
    SCOPED_TRACE("no WJFStock.dll under System, no 银江网络 client in the settings");
    vt::test::WriteStockXml(server);
    // Another test in this file places a library there, which would let the mode 6 start succeed.
    std::filesystem::remove_all(vt::test::HomeDir() + "/System");
    CLoadedStock stock;
    ASSERT_TRUE(stock.Loaded());
    EXPECT_EQ(stock.Init(6, &receiver), 0);
    EXPECT_EQ(stock.Init(4, &receiver), 0);
  }
  {
    SCOPED_TRACE("a relative install folder");
    vt::test::WriteStockXml(server, "<Drivers><Yj Provider=\"YJ\" Version=\"3.1\" InstallPath=\"yj\"/></Drivers>\n");
    // The library does exist under the home directory, so the relative path is what makes the
    // start fail.
    vt::test::PlaceFake(FAKE_TONGSHI_LIBRARY, "yj/Stock.dll");
    CLoadedStock stock;
    EXPECT_EQ(stock.Init(4, &receiver), 0);
  }
  {
    SCOPED_TRACE("Stock_Init answers 0");
    vt::test::WriteStockXml(server);
    const std::string library = vt::test::PlaceFake(FAKE_TONGSHI_LIBRARY, "System/WJFStock.dll");
    // Loaded before the driver starts, so that the refusal is set in time. This load also keeps
    // one instance, with its log and its init result, across both starts.
    CFakeTongShi fake(library);
    ASSERT_TRUE(fake.Loaded());
    fake.setInitResult(0);
    CLoadedStock stock;
    EXPECT_EQ(stock.Init(6, &receiver), 0);
    fake.setInitResult(1);
    EXPECT_EQ(stock.Init(6, &receiver), 1) << "a later start tries again";
    // The fake logs Stock_Init before it refuses, so both attempts show, and the second repeats
    // the information calls too.
    EXPECT_EQ(fake.Calls(),
              "GetStockDrvInfo(256);GetStockDrvInfo(258);GetStockDrvInfo(6);Stock_Init(32868,4);"
              "GetStockDrvInfo(256);GetStockDrvInfo(258);GetStockDrvInfo(6);Stock_Init(32868,4);");
    EXPECT_EQ(stock.Quit(6, &receiver), 1);
  }
}

}  // namespace
