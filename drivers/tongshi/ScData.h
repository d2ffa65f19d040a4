// What passes between the SC driver and the SC library: the library's messages with
// their per-market code tables, their conversions into RT packets, and the requests the
// driver sends. The library addresses a stock by market and position in the market's
// code table, so conversions and requests go through the stored tables. Messages are
// read only as far as the bytes they came with reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "drivers/tongshi/RtPacket.h"

// Message codes (the uint16 at offset 0 of a message; requests use the same codes).
inline constexpr uint16_t kScCodeTable = 0x9101;
inline constexpr uint16_t kScReports = 0x9201;
inline constexpr uint16_t kScMinutes = 0x9302;
inline constexpr uint16_t kScBars = 0x9501;
inline constexpr uint16_t kScAux20 = 0x9601;
inline constexpr uint16_t kScDayBars = 0x9801;
inline constexpr uint16_t kScAux20More = 0x9802;

// The market "SH" as the library writes it.
inline constexpr uint16_t kScMarketSH = 0x4853;
// The magic number SCStockInit is started with.
inline constexpr int32_t kScInitMagic = 0x1234567;

// One market's code table: the block as the library sent it (a 50-byte head with the
// market at 0 and the int16 entry count at 48, then entries of 44 bytes: code text of 10,
// name text of 32, int16 value).
struct ScCodeTable {
  uint16_t wMarket = 0;
  int32_t nCount = 0;
  std::vector<uint8_t> block;

  const uint8_t* Entry(int32_t position) const;  // null when out of range
};

// The stored code tables, one per market in the order the markets first came.
class CScCodeTables {
 public:
  // Replaces the market's table, or adds it at the end.
  const ScCodeTable& Store(ScCodeTable table);
  const ScCodeTable* Find(uint16_t market) const;
  size_t Size() const { return m_tables.size(); }

 private:
  std::vector<ScCodeTable> m_tables;
};

// Reads a code-table message (the block starts at offset 7). False when the message is
// shorter than its entries or has none.
bool ParseScCodeTable(std::span<const uint8_t> message, ScCodeTable& table);

// Converts one message of the library into the packets it gives, in delivery order, and
// stores the code tables it brings. A message that is shorter than its counts say, has
// a zero validity byte (offset 2), counts nothing, or names a stock of a market without
// a table gives nothing; a report of such a stock keeps only its size, time and market.
void ConvertScMessage(std::span<const uint8_t> message, CScCodeTables& tables, std::vector<RtPacket>& packets);

// The date and time of a bars request packed into 32 bits: year in bits 20-31, month
// 16-19, day 11-15, hour 6-10, minute 0-5.
uint32_t PackScTime(int year, int month, int day, int hour, int minute);

enum class ScRequestResult {
  kUnknownCode,  // no table for the market, or no such code in it: nothing to send
  kNoRequest,    // a type without a request: nothing to send
  kBuilt,
};

// The request for data of `dataType` (0, 2, 5 or 8) about a stock, numbered `sequence`.
ScRequestResult BuildScRequest(const CScCodeTables& tables, uint16_t market, const char* code, int dataType,
                               uint32_t sequence, std::vector<uint8_t>& request);

// The request number after `sequence`: 1 to 5000, then 1 again.
uint32_t NextScSequence(uint32_t sequence);
