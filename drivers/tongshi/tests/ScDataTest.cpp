// The SC library's messages, its code tables, and the requests the SC driver sends.
#include <gtest/gtest.h>

#include <optional>

#include "drivers/tongshi/ScData.h"
#include "drivers/tongshi/tests/StockHarness.h"

namespace {

using vt::test::CBytes;
using vt::test::Field16;
using vt::test::Field32;
using vt::test::FieldFloat;
using vt::test::FieldText;

// Written low byte first, the value gives the bytes 0x53 and 0x48, the letters "SH"; the constant
// below gives "SZ" the same way. The packets are expected to show these letters as text.
constexpr uint16_t kSH = 0x4853;
constexpr uint16_t kSZ = 0x5A53;

// The value is signed and 16 bits wide, while the packets carry it in 32 bits, so a negative one
// shows whether the sign survives.
struct Entry {
  std::string code;
  std::string name;
  int16_t value;
};

// A message head: code, validity byte, sequence number.
CBytes Head(uint16_t code, uint8_t valid = 1) { return std::move(CBytes().U16(code).U8(valid).U32(0)); }

// The entry count says `count` when given, else the number of entries.
std::vector<uint8_t> CodeTable(uint16_t market, const std::vector<Entry>& entries,
                               std::optional<int16_t> count = std::nullopt) {
  CBytes message = Head(kScCodeTable);
  // From the market on, 2 + 46 + 2 = 50 bytes come before the first entry, and an entry is 10 + 32
  // + 2 = 44 bytes.
  message.U16(market).Zero(46).U16(static_cast<uint16_t>(count.value_or(static_cast<int16_t>(entries.size()))));
  for (const Entry& entry : entries) {
    message.Text(entry.code, 10).Text(entry.name, 32).U16(static_cast<uint16_t>(entry.value));
  }
  return message;
}

// A library report record of `market` and `position`; its prices and volumes count up.
std::vector<uint8_t> ScReport(uint16_t market, int16_t position) {
  // A record is 120 bytes: 2 + 2 + 4, seven floats, 4 unused bytes and twenty floats. The floats
  // run 10 to 16 and 100 to 119, so each value tells which field it came from.
  CBytes record;
  record.U16(market).U16(static_cast<uint16_t>(position)).U32(1709602260);
  for (int i = 0; i < 7; ++i) record.F32(10.0f + i);
  record.Zero(4);
  for (int i = 0; i < 20; ++i) record.F32(100.0f + i);
  return record;
}

// The tables are both read and changed: a code table message is stored in them, and later messages
// are looked up there. The order of calls on one object therefore matters.
std::vector<RtPacket> Convert(CScCodeTables& tables, const std::vector<uint8_t>& message) {
  std::vector<RtPacket> packets;
  ConvertScMessage(message, tables, packets);
  return packets;
}

std::vector<uint16_t> TypesOf(const std::vector<RtPacket>& packets) {
  std::vector<uint16_t> types;
  for (const RtPacket& packet : packets) types.push_back(packet.wDataType);
  return types;
}

// The tables of most tests: SH with two stocks.
CScCodeTables ShTables() {
  // The position of a stock is its place in the table, so 600000 is position 0 and 600001 is
  // position 1. SZ is left without a table on purpose, for the tests of an unknown market.
  CScCodeTables tables;
  Convert(tables, CodeTable(kSH, {{"600000", "PF Bank", 1}, {"600001", "HG Steel", -5}}));
  return tables;
}

TEST(ScData, CodeTablesAreStoredAndListed) {
  CScCodeTables tables;
  const std::vector<RtPacket> sh =
      Convert(tables, CodeTable(kSH, {{"600000", "PF Bank", 1}, {"600001", "HG Steel", -5}}));
  ASSERT_EQ(TypesOf(sh), (std::vector<uint16_t>{RT_DATA_LOGINED, RT_DATA_CODELIST}));
  EXPECT_EQ(sh[0].nCount, 2) << "the logged-in packet counts the first market's codes";
  EXPECT_EQ(Field32(sh[0].data, 0), 1u);
  EXPECT_EQ(sh[0].data.size(), 72u);
  const std::vector<uint8_t>& codes = sh[1].data;
  EXPECT_EQ(sh[1].nCount, 2);
  ASSERT_EQ(codes.size(), 140u);
  EXPECT_EQ(FieldText(codes, 0, 2), "SH");
  EXPECT_EQ(FieldText(codes, 2, 10), "600000");
  EXPECT_EQ(FieldText(codes, 12, 32), "PF Bank");
  EXPECT_EQ(Field32(codes, 54), 1u);
  // As 16 bits, -5 is 0xFFFB; widening without the sign would give 0x0000FFFB.
  EXPECT_EQ(Field32(codes, 70 + 54), 0xFFFFFFFBu) << "-5, sign-extended";
  EXPECT_EQ(Field32(codes, 70 + 66), 0u);

  EXPECT_EQ(TypesOf(Convert(tables, CodeTable(kSZ, {{"000001", "PA Bank", 0}}))),
            std::vector<uint16_t>{RT_DATA_CODELIST})
      << "only SH is preceded by the logged-in packet";
  Convert(tables, CodeTable(kSH, {{"601000", "New", 0}}));
  ASSERT_EQ(tables.Size(), 2u) << "a market's newer table replaces the older";
  // The stored block begins at the market field, not at the message head, so its first code is at
  // 2 + 46 + 2 = 50.
  EXPECT_EQ(FieldText(tables.Find(kSH)->block, 50, 10), "601000");

  std::vector<uint8_t> truncated = CodeTable(kSZ, {{"000002", "X", 0}});
  // One byte less leaves 43 of the 44 bytes that the single entry needs.
  truncated.pop_back();
  // The four cases are a table without entries, one cut short, one with a negative count and one
  // that claims 2 entries but has 1. They use code 000002, so a wrongly stored table would show in
  // place of 000001.
  const std::vector<uint8_t> refused[] = {CodeTable(kSZ, {}), truncated, CodeTable(kSZ, {{"000002", "X", 0}}, -2),
                                          CodeTable(kSZ, {{"000002", "X", 0}}, 2)};
  for (const auto& message : refused) {
    EXPECT_TRUE(Convert(tables, message).empty());
    EXPECT_EQ(FieldText(tables.Find(kSZ)->block, 50, 10), "000001") << "the stored table stays";
  }
  std::vector<uint8_t> invalid = CodeTable(kSZ, {{"000002", "X", 0}});
  // Byte 2 is the validity byte, right after the two bytes of the message code.
  invalid[2] = 0;
  EXPECT_TRUE(Convert(tables, invalid).empty()) << "a message with a zero validity byte is dropped";
  EXPECT_TRUE(Convert(tables, {}).empty());
}

TEST(ScData, ReportsAreNamedThroughTheCodeTable) {
  CScCodeTables tables = ShTables();
  // The three records take three ways through the lookup: a known stock, a market without a table,
  // and position 2 in a table whose last position is 1. They must still come out together and in
  // order.
  const std::vector<uint8_t> message =
      Head(kScReports).U16(3).Raw(ScReport(kSH, 1)).Raw(ScReport(kSZ, 0)).Raw(ScReport(kSH, 2));
  const std::vector<RtPacket> packets = Convert(tables, message);
  ASSERT_EQ(packets.size(), 1u);
  const std::vector<uint8_t>& out = packets[0].data;
  EXPECT_EQ(packets[0].wDataType, RT_DATA_REPORT);
  EXPECT_EQ(packets[0].nCount, 3);
  ASSERT_EQ(out.size(), 3u * 166);

  EXPECT_EQ(Field16(out, 0), 166);
  EXPECT_EQ(Field32(out, 2), 1709602260u);
  EXPECT_EQ(FieldText(out, 6, 2), "SH");
  EXPECT_EQ(FieldText(out, 8, 10), "600001");
  EXPECT_EQ(FieldText(out, 18, 32), "HG Steel");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(FieldFloat(out, 50 + 4 * i), 10.0f + i) << "field " << i;
  // The source has four groups of five values in a row. In the packet the first three of a group
  // stay together and the fourth and fifth are placed apart. Group 1, level 3 is 100 + 5 + 3 = 108
  // and is expected at offset 130.
  const size_t levels[4][5] = {
      {78, 82, 86, 126, 142}, {90, 94, 98, 130, 146}, {102, 106, 110, 134, 150}, {114, 118, 122, 138, 154}};
  for (int side = 0; side < 4; ++side) {
    for (int level = 0; level < 5; ++level) {
      EXPECT_EQ(FieldFloat(out, levels[side][level]), 100.0f + side * 5 + level) << side << "/" << level;
    }
  }
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 158, out.begin() + 166), std::vector<uint8_t>(8, 0));

  // A market without a table, and a position past the table's end: size, time, market.
  for (const size_t at : {size_t{166}, size_t{332}}) {
    const std::vector<uint8_t> bare(out.begin() + static_cast<ptrdiff_t>(at),
                                    out.begin() + static_cast<ptrdiff_t>(at + 166));
    EXPECT_EQ(Field16(bare, 0), 166);
    EXPECT_EQ(Field32(bare, 2), 1709602260u);
    EXPECT_EQ(FieldText(bare, 6, 2), at == 166 ? "SZ" : "SH");
    // The source records did carry prices, but without a stock to name them nothing from byte 8 on
    // is filled in.
    EXPECT_EQ(std::vector<uint8_t>(bare.begin() + 8, bare.end()), std::vector<uint8_t>(158, 0));
  }

  // A count larger than the records present drops the whole message, the complete record included.
  EXPECT_TRUE(Convert(tables, Head(kScReports).U16(2).Raw(ScReport(kSH, 0)).Get()).empty()) << "one record short";
  EXPECT_TRUE(Convert(tables, Head(kScReports).U16(0).Raw(ScReport(kSH, 0)).Get()).empty());
}

TEST(ScData, MinuteDataOfAStockInTheTable) {
  CScCodeTables tables = ShTables();
  // The count in the head and the number of records really appended are separate, so that a short
  // message can be built.
  auto minutes = [](uint16_t market, int16_t position, int16_t count, size_t records) {
    CBytes message = Head(kScMinutes);
    message.U16(market)
        .U16(static_cast<uint16_t>(position))
        .U32(20240305)
        .Zero(2)
        .F32(10.5f)
        .F32(10.75f)
        .U16(0x1234)
        .U16(static_cast<uint16_t>(count));
    // A pattern that repeats after 251 bytes does not line up with the 108-byte records, so
    // records swapped or copied from a wrong offset would be noticed.
    for (size_t i = 0; i < records * 108; ++i) message.U8(static_cast<uint8_t>(i % 251));
    return message.Get();
  };
  const std::vector<RtPacket> packets = Convert(tables, minutes(kSH, 0, 2, 2));
  ASSERT_EQ(packets.size(), 1u);
  const std::vector<uint8_t>& out = packets[0].data;
  EXPECT_EQ(packets[0].wDataType, RT_DATA_PANKOU);
  EXPECT_EQ(packets[0].nCount, 2);
  ASSERT_EQ(out.size(), 28u + 216);
  EXPECT_EQ(FieldText(out, 0, 2), "SH");
  EXPECT_EQ(FieldText(out, 2, 10), "600000");
  EXPECT_EQ(Field32(out, 12), 20240305u);
  EXPECT_EQ(FieldFloat(out, 16), 10.5f);
  EXPECT_EQ(FieldFloat(out, 20), 10.75f);
  EXPECT_EQ(Field16(out, 24), 0x1234);
  EXPECT_EQ(Field16(out, 26), 2);
  const std::vector<uint8_t> message = minutes(kSH, 0, 2, 2);
  // The records begin at 29 in the message, 7 for the head and 22 for the fields, and at 28 in the
  // packet. They are expected to be copied unchanged.
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 28, out.end()),
            std::vector<uint8_t>(message.begin() + 29, message.end()));

  EXPECT_TRUE(Convert(tables, minutes(kSZ, 0, 2, 2)).empty()) << "no table for the market";
  // The table has positions 0 and 1, so 2 is the first one past its end; the next line tries the
  // other side with -1.
  EXPECT_TRUE(Convert(tables, minutes(kSH, 2, 2, 2)).empty()) << "no such position";
  EXPECT_TRUE(Convert(tables, minutes(kSH, -1, 2, 2)).empty());
  EXPECT_TRUE(Convert(tables, minutes(kSH, 0, 3, 2)).empty()) << "a record short";
  EXPECT_TRUE(Convert(tables, minutes(kSH, 0, 0, 0)).empty());
}

// A bars message: market, position, period, k, bar count, k extra words and the bars.
std::vector<uint8_t> Bars(int16_t period, int16_t k, int32_t count, size_t bars, int16_t position = 1) {
  // The fixed part is 7 + 16 = 23 bytes, and each of the k extra words moves the bars on by 4, so
  // k = 2 puts them at 31.
  CBytes message = Head(kScBars);
  message.U16(kSH)
      .U16(static_cast<uint16_t>(position))
      .U16(static_cast<uint16_t>(period))
      .Zero(2)
      .U16(static_cast<uint16_t>(k))
      .Zero(2)
      .U32(static_cast<uint32_t>(count));
  // A negative k is treated as 0 here, since turned into a size it would ask for a huge block. The
  // message still carries the negative number for the converter to refuse.
  message.Zero(4 * static_cast<size_t>(k < 0 ? 0 : k));
  for (size_t i = 0; i < bars; ++i) message.U32(1709602260 + static_cast<uint32_t>(i)).Zero(28);
  return message.Get();
}

TEST(ScData, BarsAndTwentyByteRecordsFollowAStockUnit) {
  CScCodeTables tables = ShTables();
  struct Case {
    const char* name;
    std::vector<uint8_t> message;
    uint16_t type;  // 0: nothing
    int count;
    size_t unit;
    size_t dataAt;  // where the records start in the message
  };
  // The records start at 7 + 2 + 2 + 2 = 13, and the 40 bytes added below are two records of 20.
  std::vector<uint8_t> aux = Head(kScAux20).U16(kSH).U16(1).U16(2).Get();
  for (int i = 0; i < 40; ++i) aux.push_back(static_cast<uint8_t>(i + 1));
  std::vector<uint8_t> auxMore = aux;
  // Low byte first, these two bytes make the message code 0x9802. The rest is the same, so both
  // codes must give the same packet.
  auxMore[0] = 0x02;
  auxMore[1] = 0x98;
  std::vector<uint8_t> dayBars = Head(kScDayBars).U16(kSH).U16(1).U16(1).U32(1709602260).Zero(28).Get();
  const Case cases[] = {
      {"five-minute bars", Bars(1, 0, 2, 2), RT_DATA_KLINE_5MIN, 2, 32, 23},
      {"period 0 gives day bars", Bars(0, 0, 1, 1), RT_DATA_KLINE_DAY, 1, 32, 23},
      {"period 2 gives day bars", Bars(2, 0, 1, 1), RT_DATA_KLINE_DAY, 1, 32, 23},
      {"k of 2 moves the bars to 31", Bars(1, 2, 2, 2), RT_DATA_KLINE_5MIN, 2, 32, 31},
      {"a negative k", Bars(1, -1, 1, 1), 0, 0, 0, 0},
      {"a bar short", Bars(1, 0, 3, 2), 0, 0, 0, 0},
      {"no bar", Bars(1, 0, 0, 0), 0, 0, 0, 0},
      {"a stock past the table", Bars(1, 0, 1, 1, 5), 0, 0, 0, 0},
      {"day bars", dayBars, RT_DATA_KLINE_DAY, 1, 32, 13},
      {"20-byte records", aux, RT_DATA_AUX20, 2, 20, 13},
      {"more 20-byte records", auxMore, RT_DATA_AUX20, 2, 20, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<RtPacket> packets = Convert(tables, c.message);
    if (c.type == 0) {
      EXPECT_TRUE(packets.empty());
      continue;
    }
    ASSERT_EQ(packets.size(), 1u);
    const std::vector<uint8_t>& out = packets[0].data;
    EXPECT_EQ(packets[0].wDataType, c.type);
    EXPECT_EQ(packets[0].nCount, c.count) << "the records, without the stock unit";
    // One unit naming the stock goes ahead of the records and is as long as one record. Two
    // 20-byte records give 60 bytes, though the packet counts 2.
    ASSERT_EQ(out.size(), c.unit * (c.count + 1));
    // The first four bytes of the leading unit are all ones, which is how it is told from a
    // record, where a bar has its time.
    EXPECT_EQ(Field32(out, 0), 0xFFFFFFFFu);
    EXPECT_EQ(FieldText(out, 4, 2), "SH");
    EXPECT_EQ(FieldText(out, 6, 10), "600001");
    // The stock's name ends at byte 16, so 16 bytes of zeros fill a 32-byte unit and 4 fill a
    // 20-byte one.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.begin() + static_cast<ptrdiff_t>(c.unit)),
              std::vector<uint8_t>(c.unit - 16, 0));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + static_cast<ptrdiff_t>(c.unit), out.end()),
              std::vector<uint8_t>(c.message.begin() + static_cast<ptrdiff_t>(c.dataAt),
                                   c.message.begin() + static_cast<ptrdiff_t>(c.dataAt + c.unit * c.count)));
  }
}

TEST(ScData, RequestsNameTheStockByItsPosition) {
  const CScCodeTables tables = ShTables();
  struct Case {
    int type;
    std::vector<uint8_t> expected;  // after the 11-byte head
    uint16_t code;
  };
  // Types 2 and 5 share one message code and differ in the first word after the head. Type 2 packs
  // its limits as year, month, day, hour and minute at bits 20, 16, 11, 6 and 0, from 9:30 on the
  // first day to 15:00 on the last. Type 5 writes the same two days as decimal numbers.
  const Case cases[] = {
      {0, CBytes().Zero(4).U16(1).U32(0).U32(0), 0x9302},
      {2,
       CBytes()
           .U16(1)
           .U16(1)
           .U32((1980u << 20) | (1 << 16) | (1 << 11) | (9 << 6) | 30)
           .U32((2100u << 20) | (12 << 16) | (31 << 11) | (15 << 6)),
       0x9501},
      {5, CBytes().U16(0).U16(1).U32(19800101).U32(21001231), 0x9501},
      {8, {}, 0x9601},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    std::vector<uint8_t> request;
    ASSERT_EQ(BuildScRequest(tables, kSH, "600001", c.type, 4321, request), ScRequestResult::kBuilt);
    // The code text is not sent: "600001" turns into position 1, the last field of the 11-byte
    // head (2 + 1 + 4 + 2 + 2).
    EXPECT_EQ(request, CBytes().U16(c.code).U8(1).U32(4321).U16(kSH).U16(1).Raw(c.expected).Get());
  }
  std::vector<uint8_t> request;
  // The stock is known here, so the result speaks of the type alone; it differs from the
  // unknown-code result that the next lines expect.
  EXPECT_EQ(BuildScRequest(tables, kSH, "600000", 3, 1, request), ScRequestResult::kNoRequest);
  EXPECT_EQ(BuildScRequest(tables, kSZ, "600000", 0, 1, request), ScRequestResult::kUnknownCode);
  EXPECT_EQ(BuildScRequest(tables, kSH, "600002", 0, 1, request), ScRequestResult::kUnknownCode);
  EXPECT_EQ(BuildScRequest(tables, kSH, "60000", 0, 1, request), ScRequestResult::kUnknownCode) << "exact codes only";
  EXPECT_EQ(BuildScRequest(tables, kSH, nullptr, 0, 1, request), ScRequestResult::kUnknownCode);

  EXPECT_EQ(NextScSequence(1), 2u);
  EXPECT_EQ(NextScSequence(4999), 5000u);
  // Numbers run from 1 to 5000, and the step after the last goes back to 1, not to 0.
  EXPECT_EQ(NextScSequence(5000), 1u);
}

}  // namespace
