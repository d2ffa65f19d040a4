// The FoxTrader host's messages, their conversions, and the driver's messages to it.
#include <gtest/gtest.h>

#include "drivers/tongshi/FoxData.h"
#include "drivers/tongshi/tests/StockHarness.h"

namespace {

using vt::test::CBytes;
using vt::test::Field16;
using vt::test::Field32;
using vt::test::FieldFloat;
using vt::test::FieldText;
using vt::test::HostMessage;

// A host report record of `size` bytes.
std::vector<uint8_t> Report(const std::string& key, const std::string& name, float lastClose, float open,
                            uint16_t size = 166) {
  // The fields written here take 58 bytes and zeros fill the rest, 108 for the usual 166. The size
  // must not be below 58, or the unsigned subtraction would wrap.
  CBytes record;
  record.U16(size).U32(1709605800).Text(key, 12).Text(name, 32).F32(lastClose).F32(open);
  record.Zero(size - record.Get().size());
  return record;
}

// The message's payload points into the block instead of copying it, so the block must outlive the
// message: callers that pass a temporary use the result within the same expression, the others
// keep the block in a variable. A failed parse is reported but doesn't stop the caller.
FoxMessage Parse(const std::vector<uint8_t>& block) {
  FoxMessage message;
  EXPECT_TRUE(ParseFoxMessage(block, message));
  return message;
}

// The three leading 32-bit fields, 12 bytes, are the least a message needs, so 11 bytes are
// refused. The payload begins at offset 292; a block that ends after the leading fields parses
// with an empty one.
TEST(FoxData, MessagesAreReadOnlyAsFarAsTheyReach) {
  FoxMessage message;
  EXPECT_FALSE(ParseFoxMessage(std::vector<uint8_t>(11), message));
  ASSERT_TRUE(ParseFoxMessage(CBytes().U32(301).U32(0).U32(0).Get(), message));
  EXPECT_EQ(message.nKind, 301);
  EXPECT_TRUE(message.payload.empty());
  const std::vector<uint8_t> block = HostMessage(303, 81, 2, std::vector<uint8_t>(5, 9));
  ASSERT_TRUE(ParseFoxMessage(block, message));
  EXPECT_EQ(message.nSubKind, 81);
  EXPECT_EQ(message.nCount, 2);
  EXPECT_EQ(message.payload.size(), 5u);
  EXPECT_EQ(message.payload.data(), block.data() + 292);
}

TEST(FoxData, ReportsAreCopiedAndCached) {
  struct Case {
    const char* name;
    uint16_t size;
    int32_t count;
    size_t records;  // records in the payload
    bool made;
  };
  // A record must reach 158 bytes, and the payload must hold as many as counted: three of 166 need
  // 498 bytes, where two give 332. A count of zero is refused even though a record is there.
  const Case cases[] = {
      {"two records of 166", 166, 2, 2, true},
      {"records of the 158-byte layout", 158, 1, 1, true},
      {"records shorter than the layout", 150, 1, 1, false},
      {"no record", 166, 0, 1, false},
      {"fewer records than counted", 166, 3, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBytes payload;
    payload.Raw(Report("SH600000", "PF Bank", 10.5f, 10.75f, c.size));
    if (c.records > 1) payload.Raw(Report("SZ000001", "PA Bank", 8.25f, 8.5f, c.size));
    ReportCache cache;
    RtPacket packet;
    ASSERT_EQ(ConvertFoxReports(Parse(HostMessage(302, 0x3F001234, c.count, payload)), cache, packet), c.made);
    if (!c.made) {
      // A refused message must leave nothing in the cache, not even the records it does hold.
      EXPECT_TRUE(cache.empty());
      continue;
    }
    EXPECT_EQ(packet.wDataType, RT_DATA_REPORT);
    EXPECT_EQ(packet.nCount, c.count);
    EXPECT_EQ(packet.data, payload.Get()) << "the host's records as they came, at the host's size";
    ASSERT_EQ(cache.size(), static_cast<size_t>(c.count));
    // The cache keeps the first 158 bytes under the stock's key, so the last 8 of a 166-byte
    // record are in the packet only.
    const auto& kept = cache.at("SH600000");
    EXPECT_EQ(std::vector<uint8_t>(kept.begin(), kept.end()),
              std::vector<uint8_t>(payload.Get().begin(), payload.Get().begin() + 158));
  }
}

// Table entries of 16 bytes (market 2, code 10, a 32-bit value) become records of 70 bytes, so two
// make 140. Market and code together match the report's key, SH600000, and that report supplies
// the name. The value lands at offset 66 unchanged, 0xFFFFFFFF included.
TEST(FoxData, CodeTablesAreNamedFromTheCachedReports) {
  ReportCache cache;
  RtPacket reports;
  ASSERT_TRUE(ConvertFoxReports(Parse(HostMessage(302, 0x3F001234, 1, Report("SH600000", "PF Bank", 10.5f, 10.75f))),
                                cache, reports));
  const std::vector<uint8_t> codes =
      CBytes().Text("SH", 2).Text("600000", 10).U32(77).Text("SH", 2).Text("600001", 10).U32(0xFFFFFFFF);

  RtPacket packet;
  ASSERT_TRUE(ConvertFoxCodeTable(Parse(HostMessage(303, 0x3003, 2, codes)), cache, packet));
  EXPECT_EQ(packet.wDataType, RT_DATA_CODELIST);
  EXPECT_EQ(packet.nCount, 2);
  ASSERT_EQ(packet.data.size(), 140u);
  EXPECT_EQ(FieldText(packet.data, 0, 2), "SH");
  EXPECT_EQ(FieldText(packet.data, 2, 10), "600000");
  EXPECT_EQ(FieldText(packet.data, 12, 32), "PF Bank");
  EXPECT_EQ(Field32(packet.data, 66), 77u);
  EXPECT_EQ(Field32(packet.data, 54), 0u);
  EXPECT_EQ(FieldText(packet.data, 70 + 2, 10), "600001");
  EXPECT_EQ(FieldText(packet.data, 70 + 12, 32), "") << "a stock without a report has no name";
  EXPECT_EQ(Field32(packet.data, 70 + 66), 0xFFFFFFFFu);

  // An empty table is a table: it makes a packet of no records, also when the host's
  // block ends before the payload would begin.
  for (const auto& block : {HostMessage(303, 0x3003, 0, codes), CBytes().U32(303).U32(0x3003).U32(0).Get()}) {
    // The packet still holds the two records from above, so an empty result also shows that the
    // conversion clears it.
    ASSERT_TRUE(ConvertFoxCodeTable(Parse(block), cache, packet));
    EXPECT_EQ(packet.wDataType, RT_DATA_CODELIST);
    EXPECT_EQ(packet.nCount, 0);
    EXPECT_TRUE(packet.data.empty());
  }
  EXPECT_FALSE(ConvertFoxCodeTable(Parse(HostMessage(303, 0x3003, 3, codes)), cache, packet)) << "short payload";
  EXPECT_FALSE(ConvertFoxCodeTable(Parse(HostMessage(303, 0x3003, -1, codes)), cache, packet));
}

TEST(FoxData, TheHoldBackQueueKeepsTheNewestWithinItsCaps) {
  const auto packet = [](int32_t count, size_t bytes) {
    // The count serves as the packet's label, so the lists compared below show which packets
    // survived and in what order.
    return RtPacket{RT_DATA_REPORT, count, std::vector<uint8_t>(bytes, 1), nullptr};
  };
  const auto counts = [](const std::vector<RtPacket>& packets) {
    std::vector<int32_t> result;
    for (const RtPacket& p : packets) result.push_back(p.nCount);
    return result;
  };

  // By number: the oldest go first.
  CFoxHoldBack byNumber(4, 10000);
  for (int32_t i = 0; i < 7; ++i) byNumber.Hold(packet(i, 166));
  EXPECT_EQ(byNumber.Packets(), 4u);
  EXPECT_EQ(byNumber.Bytes(), 4u * 166);
  EXPECT_EQ(byNumber.Dropped(), 3u);
  EXPECT_EQ(counts(byNumber.Release()), (std::vector<int32_t>{3, 4, 5, 6}));
  EXPECT_EQ(byNumber.Packets(), 0u);
  EXPECT_EQ(byNumber.Bytes(), 0u);

  // By bytes: a large packet pushes out as many old ones as it needs; one larger than the
  // whole cap is not kept and pushes out nothing.
  CFoxHoldBack byBytes(100, 1000);
  for (int32_t i = 1; i <= 3; ++i) byBytes.Hold(packet(i, 300));
  // The three held packets take 900 bytes. Another 600 would make 1500, so packet 1 goes (1200),
  // then packet 2 (900), and packets 3 and 4 remain.
  byBytes.Hold(packet(4, 600));
  EXPECT_EQ(byBytes.Bytes(), 900u);
  EXPECT_EQ(byBytes.Dropped(), 2u);
  // It would not fit even in an empty queue, so it counts as dropped itself and the 900 bytes held
  // stay.
  byBytes.Hold(packet(5, 1001));
  EXPECT_EQ(byBytes.Dropped(), 3u);
  byBytes.Hold(packet(6, 100));
  EXPECT_EQ(byBytes.Bytes(), 1000u) << "exactly at the cap";
  EXPECT_EQ(counts(byBytes.Release()), (std::vector<int32_t>{3, 4, 6}));
}

// A minute message: the stock unit, then `minutes` minute units.
std::vector<uint8_t> Minutes(int32_t count, int minutes) {
  // The stock unit and the minute units are 52 bytes each, and the count includes the stock unit:
  // Minutes(3, 2) agrees with its payload of 156 bytes. The two arguments are separate, so they
  // can also be made to disagree.
  CBytes payload;
  payload.Zero(4).Text("SH", 2).Text("600000", 10).Zero(36);
  for (int i = 0; i < minutes; ++i) {
    // 2024-03-05 09:31 in Shanghai, one minute apart.
    payload.U32(1709602260 + 60 * i).F32(10.0f + i).F32(100.0f * (i + 1)).F32(1000.0f * (i + 1)).Zero(36);
  }
  return HostMessage(303, 83, count, payload);
}

TEST(FoxData, MinuteDataTakesCloseAndOpenFromTheCachedReport) {
  ReportCache cache;
  RtPacket reports;
  ASSERT_TRUE(ConvertFoxReports(Parse(HostMessage(302, 0x3F001234, 1, Report("SH600000", "PF Bank", 10.5f, 10.75f))),
                                cache, reports));
  struct Case {
    const char* name;
    std::vector<uint8_t> message;
    bool cached;
    int made;  // minute records, -1 when refused
  };
  // Leaves 155 of the 156 bytes three units need. The message is then refused as a whole, not cut
  // to the one complete minute.
  std::vector<uint8_t> oneShort = Minutes(3, 2);
  oneShort.pop_back();
  const Case cases[] = {
      {"two minutes", Minutes(3, 2), true, 2},
      {"two minutes of a stock without a report", Minutes(3, 2), false, 2},
      {"the stock unit alone", Minutes(1, 0), true, 0},
      {"no unit", Minutes(0, 0), true, -1},
      {"a byte short", oneShort, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtPacket packet;
    ASSERT_EQ(ConvertFoxMinutes(Parse(c.message), c.cached ? cache : ReportCache(), packet), c.made >= 0);
    if (c.made < 0) continue;
    const std::vector<uint8_t>& out = packet.data;
    EXPECT_EQ(packet.wDataType, RT_DATA_PANKOU);
    EXPECT_EQ(packet.nCount, c.made);
    // A 28-byte head, then 108 bytes a minute: two minutes make 244.
    ASSERT_EQ(out.size(), 28u + 108u * c.made);
    EXPECT_EQ(FieldText(out, 0, 2), "SH");
    EXPECT_EQ(FieldText(out, 2, 10), "600000");
    EXPECT_EQ(Field32(out, 12), c.made > 0 ? 20240305u : 0u) << "the local date of the first minute";
    // The cached report is optional: without one the conversion still succeeds and leaves both
    // prices zero.
    EXPECT_EQ(FieldFloat(out, 16), c.cached ? 10.5f : 0.0f);
    EXPECT_EQ(FieldFloat(out, 20), c.cached ? 10.75f : 0.0f);
    EXPECT_EQ(Field16(out, 24), 0);
    EXPECT_EQ(Field16(out, 26), c.made);
    for (int i = 0; i < c.made; ++i) {
      const size_t at = 28 + 108 * static_cast<size_t>(i);
      EXPECT_EQ(Field32(out, at), 1709602260u + 60 * i);
      EXPECT_EQ(FieldFloat(out, at + 12), 10.0f + i);
      EXPECT_EQ(FieldFloat(out, at + 16), 100.0f * (i + 1));
      EXPECT_EQ(FieldFloat(out, at + 20), 1000.0f * (i + 1));
      EXPECT_EQ(Field32(out, at + 4) | Field32(out, at + 8) | Field32(out, at + 24) | Field32(out, at + 104), 0u);
    }
  }
  // 07:00 on 2024-03-05 in Shanghai is still the 4th in UTC.
  EXPECT_EQ(LocalDateOf(1709593200), 20240305);
}

TEST(FoxData, RecordsAndUnitsCheckTheirCounts) {
  // These 461 bytes hold two records of 228 and 5 bytes more, so the cases can test counts just
  // below and above what fits.
  const std::vector<uint8_t> payload(2 * 228 + 5, 0x5A);
  struct Case {
    int32_t subKind;
    int32_t count;
    uint16_t type;  // 0: refused
    bool copied;
  };
  // Sub-kind 6 has 20-byte units: 23 take 460 bytes and fit, 24 would need 480. For 0xA003, 14 fit
  // and 15 don't. A count of zero is refused here, unlike an empty code table, and so is sub-kind
  // 7, even with a count of one.
  const Case cases[] = {
      {0xA00B, 2, RT_DATA_AUX228, true},
      {0xA00B, 3, 0, true},
      {0xA00B, 0, 0, true},
      {6, 23, RT_DATA_AUX20, false},
      {6, 24, 0, false},
      {2, 14, RT_DATA_KLINE_DAY, false},
      {81, 1, RT_DATA_KLINE_5MIN, false},
      {0xA003, 14, RT_DATA_KLINE_EXTRA, false},
      {0xA003, 15, 0, false},
      {81, 0, 0, false},
      {7, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sub-kind " << c.subKind << " count " << c.count);
    const std::vector<uint8_t> block = HostMessage(303, c.subKind, c.count, payload);
    const FoxMessage message = Parse(block);
    RtPacket packet;
    const bool made = c.copied ? ConvertFoxAux228(message, packet) : PassFoxUnits(message, packet);
    ASSERT_EQ(made, c.type != 0);
    if (!made) continue;
    EXPECT_EQ(packet.wDataType, c.type);
    EXPECT_EQ(packet.nCount, c.count);
    if (c.copied) {
      EXPECT_EQ(packet.data, std::vector<uint8_t>(payload.begin(), payload.begin() + 228 * c.count));
    } else {
      // PassFoxUnits leaves the packet pointing into the block, so the block must live as long as
      // the packet is read. ConvertFoxAux228 fills packet.data instead.
      EXPECT_EQ(packet.Data(), block.data() + 292) << "passed on inside the host's message";
    }
  }
}

TEST(FoxData, MessagesToTheHost) {
  const std::vector<uint8_t> a = FoxGreetingReplyA();
  ASSERT_EQ(a.size(), 184u);
  EXPECT_EQ(Field32(a, 0), 101u);
  EXPECT_EQ(Field32(a, 4), 128u);
  EXPECT_EQ(Field32(a, 8), 2u);
  const std::string text = "\xE1\xB0\xD3\xEC\xC3\xE2\xB7\xD1\xD0\xD0\xC7\xE9\xBD\xD3\xBF\xDA";  // 岚屿免费行情接口
  EXPECT_EQ(std::string(a.begin() + 92, a.begin() + 108), text);
  for (size_t i = 12; i < 184; ++i) {
    if (i < 92 || i >= 108) {
      ASSERT_EQ(a[i], 0) << "byte " << i;
    }
  }
  EXPECT_EQ(FoxGreetingReplyB(), CBytes().U32(2).Get());
  EXPECT_EQ(FoxQuitMessage(), CBytes().U32(3).Get());

  std::vector<uint8_t> request;
  ASSERT_TRUE(BuildFoxRequest(0x4853, "600000", 0, request));
  // The long form is 360 bytes: seven 32-bit fields, six of all ones, one more, the market, and
  // 302 bytes for the code. The market 0x4853, stored low byte first, reads SH.
  std::vector<uint8_t> expected = CBytes().U32(202).U32(1).U32(0).U32(256).U32(1101109).U32(0).U32(1);
  for (int i = 0; i < 6; ++i) expected = CBytes().Raw(expected).U32(0xFFFFFFFF);
  expected = CBytes().Raw(expected).U32(1).U16(0x4853).Text("600000", 302);
  EXPECT_EQ(request, expected);
  ASSERT_TRUE(BuildFoxRequest(0x4853, "600000", 8, request));
  EXPECT_EQ(request, expected) << "type 8 asks as type 0 does";

  // Pairs of request type and the sub-code it must produce. These short requests take 56 bytes;
  // the vector held 360 before, so equality also shows that old content is replaced.
  const std::pair<int, uint32_t> shortRequests[] = {{1, 10}, {2, 3}, {5, 4}};
  for (const auto& [type, subCode] : shortRequests) {
    ASSERT_TRUE(BuildFoxRequest(0x5A53, "000001", type, request)) << "type " << type;
    EXPECT_EQ(request, CBytes().U32(202).U32(subCode).U32(0).U32(512).U16(0x5A53).Text("000001", 38).Get())
        << "type " << type;
  }

  EXPECT_FALSE(BuildFoxRequest(0, "600000", 3, request)) << "no request of type 3";
  EXPECT_FALSE(BuildFoxRequest(0, nullptr, 0, request));
  // The short form has 38 bytes for the code and the long form 302, NUL included, so 37 and 301
  // characters are the longest accepted.
  EXPECT_TRUE(BuildFoxRequest(0, std::string(37, '1').c_str(), 5, request));
  EXPECT_FALSE(BuildFoxRequest(0, std::string(38, '1').c_str(), 5, request)) << "no room for the NUL";
  EXPECT_TRUE(BuildFoxRequest(0, std::string(301, '1').c_str(), 0, request));
  EXPECT_FALSE(BuildFoxRequest(0, std::string(302, '1').c_str(), 0, request));
}

}  // namespace
