/*
 * Converts the SC library's binary messages into RT packets and builds the requests sent to it.
 * ConvertScMessage picks a converter by the message code, and each one checks its counts against
 * the message length before it copies. Code-table messages are stored in CScCodeTables; the other
 * converters look up a market and position there to get the code text, so a market's table has to
 * come before its data. BuildScRequest goes the other way, from code text to position. Multi-byte
 * fields are decoded at fixed offsets, because the messages are packed and not aligned.
 */
#include "drivers/tongshi/ScData.h"

#include <cstring>

#include "common/Coding.h"
#include "common/RtRecords.h"

namespace {

constexpr size_t kBlockAt = 7;
constexpr size_t kTableHead = 50;
constexpr size_t kEntry = 44;
constexpr size_t kReportRecord = 120;
// Units of these sizes are copied byte for byte from the messages, so changing one of these RT
// structs also changes how the library's data is read.
constexpr size_t kMinute = sizeof(RT_PANKOU_MINUTE);
constexpr size_t kBar = sizeof(RT_HISTORY_ITEM);
constexpr size_t kAux20 = sizeof(RT_AUX20_STOCK);

int16_t Int16At(std::span<const uint8_t> message, size_t at) {
  return static_cast<int16_t>(DecodeFixed16(message.data() + at));
}

// The stock a message names by market at 7 and position at 9; null without a table or
// entry for it. The message holds at least 11 bytes.
const uint8_t* StockOf(std::span<const uint8_t> message, const CScCodeTables& tables, uint16_t& market) {
  market = DecodeFixed16(message.data() + 7);
  const ScCodeTable* table = tables.Find(market);
  return table != nullptr ? table->Entry(Int16At(message, 9)) : nullptr;
}

// The stock unit that starts the units of a K-line or 20-byte packet.
void PutStockUnit(std::vector<uint8_t>& out, size_t unitSize, uint16_t market, const uint8_t* entry) {
  // The stock unit is as wide as the units after it, so the packet stays an array of equal steps.
  // The code field of 10 bytes takes at most 9 characters and a NUL.
  out.assign(unitSize, 0);
  EncodeFixed32(out.data(), static_cast<uint32_t>(RT_STOCK_UNIT_MARKER));
  EncodeFixed16(out.data() + 4, market);
  CopyText(out.data() + 6, 10, entry, 10);
}

void CodeTable(std::span<const uint8_t> message, CScCodeTables& tables, std::vector<RtPacket>& packets) {
  ScCodeTable parsed;
  if (!ParseScCodeTable(message, parsed)) return;
  // Stored first, and the packets are built from the stored copy. For the SH market the login
  // packet goes out ahead of the code list, carrying the table's entry count.
  const ScCodeTable& table = tables.Store(std::move(parsed));
  if (table.wMarket == kScMarketSH) packets.push_back(LoginedPacket(table.nCount));
  RtPacket codes{RT_DATA_CODELIST, table.nCount, {}, nullptr};
  codes.data.assign(static_cast<size_t>(table.nCount) * sizeof(RT_CODELIST_RECORD), 0);
  for (int32_t i = 0; i < table.nCount; ++i) {
    const uint8_t* entry = table.Entry(i);
    RT_CODELIST_RECORD record{};
    EncodeFixed16(reinterpret_cast<uint8_t*>(record.szMarket), table.wMarket);
    CopyText(record.szCode, sizeof(record.szCode), entry, 10);
    CopyText(record.szName, sizeof(record.szName), entry + 10, 32);
    record.nScValue = static_cast<int16_t>(DecodeFixed16(entry + 42));
    std::memcpy(codes.data.data() + static_cast<size_t>(i) * sizeof(record), &record, sizeof(record));
  }
  packets.push_back(std::move(codes));
}

void Reports(std::span<const uint8_t> message, const CScCodeTables& tables, std::vector<RtPacket>& packets) {
  if (message.size() < 9) return;
  const int16_t count = Int16At(message, 7);
  if (count < 1 || !RecordsFit(message.size(), 9, static_cast<uint64_t>(count), kReportRecord)) return;
  RtPacket packet{RT_DATA_REPORT, count, {}, nullptr};
  packet.data.assign(static_cast<size_t>(count) * sizeof(RT_REPORT_RECORD_166), 0);
  // Where the five levels of buy prices, buy volumes, sell prices and sell volumes go.
  constexpr size_t kLevelAt[4][5] = {
      {78, 82, 86, 126, 142}, {90, 94, 98, 130, 146}, {102, 106, 110, 134, 150}, {114, 118, 122, 138, 154}};
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    const uint8_t* src = message.data() + 9 + i * kReportRecord;
    uint8_t* out = packet.data.data() + i * sizeof(RT_REPORT_RECORD_166);
    EncodeFixed16(out, sizeof(RT_REPORT_RECORD_166));
    std::memcpy(out + 2, src + 4, 4);  // time
    std::memcpy(out + 6, src, 2);      // market
    const ScCodeTable* table = tables.Find(DecodeFixed16(src));
    const uint8_t* entry = table != nullptr ? table->Entry(static_cast<int16_t>(DecodeFixed16(src + 2))) : nullptr;
    // The record keeps its place with the remaining fields zero, so the packet still holds as many
    // records as nCount says.
    if (entry == nullptr) continue;
    CopyText(out + 8, 10, entry, 10);
    CopyText(out + 18, 32, entry + 10, 32);
    // Bytes 8 to 35 of the source fill 50 to 77 of the output, ending just before the first buy
    // price at 78.
    std::memcpy(out + 50, src + 8, 28);  // previous close to amount
    for (size_t side = 0; side < 4; ++side) {
      for (size_t level = 0; level < 5; ++level)
        std::memcpy(out + kLevelAt[side][level], src + 40 + side * 20 + level * 4, 4);
    }
  }
  packets.push_back(std::move(packet));
}

void Minutes(std::span<const uint8_t> message, const CScCodeTables& tables, std::vector<RtPacket>& packets) {
  if (message.size() < 29) return;
  uint16_t market = 0;
  const uint8_t* entry = StockOf(message, tables, market);
  const int16_t count = Int16At(message, 27);
  if (entry == nullptr || count < 1 || !RecordsFit(message.size(), 29, static_cast<uint64_t>(count), kMinute)) return;
  const uint8_t* src = message.data();
  RtPacket packet{RT_DATA_PANKOU, count, {}, nullptr};
  // The market comes from the message itself, the code from the table entry. The minute records
  // then follow the head unchanged.
  PutPankouHead(packet.data, src + 7, entry, 10, static_cast<int32_t>(DecodeFixed32(src + 11)), FloatAt(src + 17),
                FloatAt(src + 21), Int16At(message, 25), count);
  packet.data.insert(packet.data.end(), src + 29, src + 29 + static_cast<size_t>(count) * kMinute);
  packets.push_back(std::move(packet));
}

// `count` units of `unitSize` bytes at `at`, after a stock unit.
void Units(std::span<const uint8_t> message, const CScCodeTables& tables, uint16_t dataType, size_t at, int64_t count,
           size_t unitSize, std::vector<RtPacket>& packets) {
  uint16_t market = 0;
  const uint8_t* entry = StockOf(message, tables, market);
  if (entry == nullptr || count < 1 || !RecordsFit(message.size(), at, static_cast<uint64_t>(count), unitSize)) return;
  // nCount leaves out the leading stock unit: a packet with 3 bars has nCount 3 but 4 units of
  // data.
  RtPacket packet{dataType, static_cast<int32_t>(count), {}, nullptr};
  PutStockUnit(packet.data, unitSize, market, entry);
  packet.data.insert(packet.data.end(), message.begin() + static_cast<ptrdiff_t>(at),
                     message.begin() + static_cast<ptrdiff_t>(at + static_cast<size_t>(count) * unitSize));
  packets.push_back(std::move(packet));
}

void Bars(std::span<const uint8_t> message, const CScCodeTables& tables, std::vector<RtPacket>& packets) {
  if (message.size() < 23) return;
  const int16_t period = Int16At(message, 11);
  const int16_t k = Int16At(message, 15);
  const int32_t count = static_cast<int32_t>(DecodeFixed32(message.data() + 19));
  // The bars start after k items of 4 bytes, so k = 2 puts them at 23 + 8 = 31. A negative k would
  // turn into a huge offset in the cast to size_t.
  if (k < 0) return;
  Units(message, tables, period == 1 ? RT_DATA_KLINE_5MIN : RT_DATA_KLINE_DAY, 23 + 4 * static_cast<size_t>(k), count,
        kBar, packets);
}

}  // namespace

// The pointer leads into the table's own block, so it is good only until that table is replaced or
// destroyed.
const uint8_t* ScCodeTable::Entry(int32_t position) const {
  if (position < 0 || position >= nCount) return nullptr;
  return block.data() + kTableHead + static_cast<size_t>(position) * kEntry;
}

// A replaced table keeps its place in the order. The returned reference holds until a later Store
// adds a market, which may move the tables in memory.
const ScCodeTable& CScCodeTables::Store(ScCodeTable table) {
  for (ScCodeTable& stored : m_tables) {
    if (stored.wMarket == table.wMarket) return stored = std::move(table);
  }
  m_tables.push_back(std::move(table));
  return m_tables.back();
}

const ScCodeTable* CScCodeTables::Find(uint16_t market) const {
  for (const ScCodeTable& table : m_tables) {
    if (table.wMarket == market) return &table;
  }
  return nullptr;
}

bool ParseScCodeTable(std::span<const uint8_t> message, ScCodeTable& table) {
  if (message.size() < kBlockAt + kTableHead) return false;
  const int16_t count = Int16At(message, kBlockAt + 48);
  // Two entries need 7 + 50 + 2 * 44 = 145 bytes. A longer message is accepted and its extra bytes
  // are not kept; on failure the caller's table is left untouched.
  if (count < 1 || !RecordsFit(message.size(), kBlockAt + kTableHead, static_cast<uint64_t>(count), kEntry)) {
    return false;
  }
  table.wMarket = DecodeFixed16(message.data() + kBlockAt);
  table.nCount = count;
  const auto begin = message.begin() + kBlockAt;
  table.block.assign(begin, begin + static_cast<ptrdiff_t>(kTableHead + static_cast<size_t>(count) * kEntry));
  return true;
}

void ConvertScMessage(std::span<const uint8_t> message, CScCodeTables& tables, std::vector<RtPacket>& packets) {
  // No message with anything to convert is shorter than the market and position it names.
  if (message.size() < 11 || message[2] == 0) return;
  switch (DecodeFixed16(message.data())) {
    case kScCodeTable:
      CodeTable(message, tables, packets);
      break;
    case kScReports:
      Reports(message, tables, packets);
      break;
    case kScMinutes:
      Minutes(message, tables, packets);
      break;
    case kScBars:
      Bars(message, tables, packets);
      break;
    case kScDayBars:
      // The count at 11 takes two bytes, so 13 must be there before it is read; the units follow
      // directly.
      if (message.size() >= 13) Units(message, tables, RT_DATA_KLINE_DAY, 13, Int16At(message, 11), kBar, packets);
      break;
    case kScAux20:
    case kScAux20More:
      if (message.size() >= 13) Units(message, tables, RT_DATA_AUX20, 13, Int16At(message, 11), kAux20, packets);
      break;
    default:
      break;
  }
}

// 1980-01-01 09:30 gives 0x7BC10A5E: year 0x7BC on top, then 0x10000 for the month, 0x800 for the
// day, 0x240 for the hour and 0x1E for the minute. The parts are not masked, so a value out of
// range would spill into its neighbour.
uint32_t PackScTime(int year, int month, int day, int hour, int minute) {
  return (static_cast<uint32_t>(year) << 20) | (static_cast<uint32_t>(month) << 16) |
         (static_cast<uint32_t>(day) << 11) | (static_cast<uint32_t>(hour) << 6) | static_cast<uint32_t>(minute);
}

ScRequestResult BuildScRequest(const CScCodeTables& tables, uint16_t market, const char* code, int dataType,
                               uint32_t sequence, std::vector<uint8_t>& request) {
  const ScCodeTable* table = tables.Find(market);
  if (table == nullptr || code == nullptr) return ScRequestResult::kUnknownCode;
  // The first entry whose whole code text matches wins. This runs before the type is looked at, so
  // an unknown code is reported as such even for a type without a request.
  int32_t position = 0;
  while (position < table->nCount && TextAt(table->Entry(position), 10) != code) ++position;
  if (position == table->nCount) return ScRequestResult::kUnknownCode;

  uint16_t requestCode = 0;
  size_t length = 0;
  switch (dataType) {
    case 0:
      requestCode = kScMinutes;
      length = 25;
      break;
    case 2:
    case 5:
      requestCode = kScBars;
      length = 23;
      break;
    case 8:
      requestCode = kScAux20;
      length = 11;
      break;
    default:
      return ScRequestResult::kNoRequest;
  }
  request.assign(length, 0);
  uint8_t* out = request.data();
  EncodeFixed16(out, requestCode);
  out[2] = 1;
  EncodeFixed32(out + 3, sequence);
  EncodeFixed16(out + 7, market);
  EncodeFixed16(out + 9, static_cast<uint16_t>(position));
  if (dataType == 0) {
    EncodeFixed16(out + 15, 1);
  } else if (dataType == 2) {
    // Types 2 and 5 share one request code. The 1 at offset 11 asks for 5-minute bars, the same
    // value Bars tests in the answer, and the range is given as packed times.
    EncodeFixed16(out + 11, 1);
    EncodeFixed16(out + 13, 1);
    EncodeFixed32(out + 15, PackScTime(1980, 1, 1, 9, 30));
    EncodeFixed32(out + 19, PackScTime(2100, 12, 31, 15, 0));
  } else if (dataType == 5) {
    // Offset 11 stays 0 here, and the range is given as plain decimal dates, year * 10000 + month
    // * 100 + day, not as packed times.
    EncodeFixed16(out + 13, 1);
    EncodeFixed32(out + 15, 19800101);
    EncodeFixed32(out + 19, 21001231);
  }
  return ScRequestResult::kBuilt;
}

uint32_t NextScSequence(uint32_t sequence) { return sequence >= 5000 ? 1 : sequence + 1; }
