// Conversions of the messages a TongShi-interface library sends.
#include <gtest/gtest.h>

#include "drivers/tongshi/TongShiData.h"
#include "drivers/tongshi/tests/StockHarness.h"

namespace {

using vt::test::CBytes;
using vt::test::Field16;
using vt::test::Field32;
using vt::test::FieldFloat;
using vt::test::FieldText;

// `count` report records of `size` bytes: the size first, then bytes that differ from
// record to record.
std::vector<uint8_t> Reports(uint16_t size, int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) {
    CBytes record;
    record.U16(size);
    for (size_t j = 2; j < size; ++j) record.U8(static_cast<uint8_t>(i * 31 + j));
    bytes.insert(bytes.end(), record.Get().begin(), record.Get().end());
  }
  return bytes;
}

TEST(TongShiData, ReportsBecome166ByteRecords) {
  struct Case {
    const char* name;
    uint16_t size;
    int32_t count;
    int32_t made;     // records made, or -1 when refused
    size_t drop = 0;  // bytes missing at the end
  };
  const Case cases[] = {
      {"records of the 158-byte layout", 158, 2, 2},
      {"records of 166 bytes", 166, 3, 3},
      {"longer records step by their size", 200, 2, 2},
      {"records shorter than the layout", 150, 2, -1},
      {"no record", 158, 0, -1},
      {"a negative count", 158, -1, -1},
      {"one byte fewer than the records take", 158, 2, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> source = Reports(c.size, c.count > 0 ? c.count : 1);
    source.resize(source.size() - c.drop);
    RtPacket packet;
    ASSERT_EQ(ConvertTongShiReports(source, c.count, packet), c.made >= 0);
    if (c.made < 0) continue;
    EXPECT_EQ(packet.wDataType, RT_DATA_REPORT);
    EXPECT_EQ(packet.nCount, c.made);
    EXPECT_EQ(packet.pPassedOn, nullptr);
    ASSERT_EQ(packet.data.size(), static_cast<size_t>(c.made) * 166);
    for (int i = 0; i < c.made; ++i) {
      const uint8_t* out = packet.data.data() + i * 166;
      const uint8_t* in = source.data() + i * c.size;
      EXPECT_EQ(Field16(packet.data, i * 166), 166);
      EXPECT_EQ(std::vector<uint8_t>(out + 2, out + 158), std::vector<uint8_t>(in + 2, in + 158)) << "record " << i;
      EXPECT_EQ(std::vector<uint8_t>(out + 158, out + 166), std::vector<uint8_t>(8, 0)) << "record " << i;
    }
  }
  EXPECT_EQ(TongShiReportsSize(Reports(166, 1).data(), 3), 3u * 166);
  EXPECT_EQ(TongShiReportsSize(Reports(166, 1).data(), 0), 0u);
}

TEST(TongShiData, FileDataPassesOnByKindAndTheRestGoesRaw) {
  const std::pair<int32_t, uint16_t> kinds[] = {
      {2, RT_DATA_KLINE_DAY}, {4, RT_DATA_FILE4}, {6, RT_DATA_AUX20}, {81, 0}, {82, 0}, {0, 0}, {99, 0}};
  for (const auto& [kind, type] : kinds) EXPECT_EQ(TongShiFileDataType(kind), type) << "kind " << kind;

  const std::vector<uint8_t> units(60);
  RtPacket packet;
  ASSERT_TRUE(PassTongShiFileData(RT_DATA_AUX20, 3, units.data(), packet));
  EXPECT_EQ(packet.wDataType, RT_DATA_AUX20);
  EXPECT_EQ(packet.nCount, 3);
  EXPECT_EQ(packet.Data(), units.data()) << "the library's own data, not a copy";
  EXPECT_FALSE(PassTongShiFileData(RT_DATA_AUX20, 0, units.data(), packet));
  EXPECT_FALSE(PassTongShiFileData(RT_DATA_AUX20, 3, nullptr, packet));

  const tag_TONGSHI_DATA_STRUCT record{};
  const RtPacket raw = TongShiRawPacket(kTongShiFileData, &record);
  EXPECT_EQ(raw.wDataType, RT_DATA_RAW);
  EXPECT_EQ(raw.nCount, 0x3F001235);
  EXPECT_EQ(raw.Data(), &record);
}

// One stock's minute data: the head of each vendor, then `count` minute records whose
// bytes differ from record to record.
std::vector<uint8_t> WjfMinutes(uint32_t count, size_t records) {
  CBytes bytes;
  bytes.Text("SH", 2)
      .Zero(2)
      .Text("600000", 10)
      .U32(20240305)
      .F32(10.5f)
      .F32(10.75f)
      .U16(0xFFFE)
      .Zero(2)
      .U32(count)
      .Zero(2);
  for (size_t i = 0; i < records; ++i) {
    for (size_t j = 0; j < 116; ++j) bytes.U8(static_cast<uint8_t>(i * 13 + j));
  }
  return bytes;
}

std::vector<uint8_t> YjMinutes(uint16_t count, size_t records) {
  CBytes bytes;
  bytes.Text("SZ", 2).Text("000001", 10).U32(20240306).F32(8.25f).F32(8.5f).U16(count).Zero(2);
  for (size_t i = 0; i < records; ++i) {
    for (size_t j = 0; j < 108; ++j) bytes.U8(static_cast<uint8_t>(i * 17 + j));
  }
  return bytes;
}

TEST(TongShiData, MinuteDataOfBothVendorsBecomesPankou) {
  struct Case {
    const char* name;
    bool wjf;
    std::vector<uint8_t> message;
    int made;  // minute records, -1 when refused
  };
  std::vector<uint8_t> wjfShort = WjfMinutes(2, 2);
  wjfShort.pop_back();
  std::vector<uint8_t> yjShort = YjMinutes(3, 3);
  yjShort.pop_back();
  const Case cases[] = {
      {"网际风, two minutes", true, WjfMinutes(2, 2), 2},
      {"网际风, no minute", true, WjfMinutes(0, 0), -1},
      {"网际风, a byte short", true, wjfShort, -1},
      {"网际风, more than the block counts", true, WjfMinutes(40000, 0), -1},
      {"网际风, shorter than the head", true, std::vector<uint8_t>(35), -1},
      {"银江网络, three minutes", false, YjMinutes(3, 3), 3},
      {"银江网络, no minute", false, YjMinutes(0, 0), -1},
      {"银江网络, a byte short", false, yjShort, -1},
      {"银江网络, more than the block counts", false, YjMinutes(0xFFFF, 0), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtPacket packet;
    const bool made = c.wjf ? ConvertWjfMinutes(c.message, packet) : ConvertYjMinutes(c.message, packet);
    ASSERT_EQ(made, c.made >= 0);
    if (!made) continue;
    const std::vector<uint8_t>& out = packet.data;
    EXPECT_EQ(packet.wDataType, RT_DATA_PANKOU);
    EXPECT_EQ(packet.nCount, c.made);
    ASSERT_EQ(out.size(), 28u + 108u * c.made);
    EXPECT_EQ(FieldText(out, 0, 2), c.wjf ? "SH" : "SZ");
    EXPECT_EQ(FieldText(out, 2, 10), c.wjf ? "600000" : "000001");
    EXPECT_EQ(Field32(out, 12), c.wjf ? 20240305u : 20240306u);
    EXPECT_EQ(FieldFloat(out, 16), c.wjf ? 10.5f : 8.25f);
    EXPECT_EQ(FieldFloat(out, 20), c.wjf ? 10.75f : 8.5f);
    EXPECT_EQ(Field16(out, 24), c.wjf ? 0xFFFE : 0) << "the vendor value";
    EXPECT_EQ(Field16(out, 26), c.made);
    const size_t step = c.wjf ? 116 : 108;
    const size_t head = c.wjf ? 36 : 28;
    for (int i = 0; i < c.made; ++i) {
      const auto in = c.message.begin() + static_cast<ptrdiff_t>(head + i * step);
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + 28 + i * 108, out.begin() + 28 + (i + 1) * 108),
                std::vector<uint8_t>(in, in + 108))
          << "minute " << i;
    }
  }
  EXPECT_EQ(WjfMinutesSize(WjfMinutes(2, 0).data()), 36u + 2 * 116);
  EXPECT_EQ(YjMinutesSize(YjMinutes(3, 0).data()), 28u + 3 * 108);
}

}  // namespace
