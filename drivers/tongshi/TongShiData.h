// The data that a TongShi-interface library sends to a driver's receiver window
// (WM_RT_DATA, wParam the message code, lParam its data record), and the conversions of
// it into RT packets. The conversions are pure: they take the bytes and counts they are
// given and check one against the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "drivers/tongshi/RtPacket.h"
#include "platform/core/WinTypes.h"

// Message codes (wParam).
inline constexpr WPARAM kTongShiReports = 0x3F001234;
inline constexpr WPARAM kTongShiFileData = 0x3F001235;
inline constexpr WPARAM kWjfMinutes = 0x3F001258;  // lParam is the minute record itself
inline constexpr WPARAM kYjMinutes = 0x3F001301;   // lParam is the minute record itself

// Kinds of file data (nDataKind) that the drivers convert.
inline constexpr int32_t kTongShiKindDay = 2;
inline constexpr int32_t kTongShiKindFile4 = 4;
inline constexpr int32_t kTongShiKindAux20 = 6;
inline constexpr int32_t kTongShiKind5Min = 81;
inline constexpr int32_t kTongShiKindExtra = 82;

#pragma pack(push, 1)

// The data record of a report or file-data message. The library keeps it; only the kind,
// the count and the address are read.
struct tag_TONGSHI_DATA_STRUCT {
  int32_t nDataKind;      // 0: kind of file data
  int32_t nPacketNum;     // 4: number of records or units
  uint8_t fileHead[272];  // 8: not read
  int32_t nFlag;          // 280: not read
  uint64_t pData;         // 284: the records, widened to 64 bits
};
static_assert(sizeof(tag_TONGSHI_DATA_STRUCT) == 292);
static_assert(offsetof(tag_TONGSHI_DATA_STRUCT, pData) == 284);

#pragma pack(pop)

inline const void* TongShiDataOf(const tag_TONGSHI_DATA_STRUCT& record) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(record.pData));
}

// Report records as a library sends them: `count` records, each as long as the first
// record's first two bytes say. Each becomes a 166-byte RT_DATA_REPORT record (its first
// 158 bytes, size 166, the tail zero). False for a count below 1, a record size below the
// 158 bytes of the layout, or fewer bytes than the records need.
bool ConvertTongShiReports(std::span<const uint8_t> records, int32_t count, RtPacket& packet);

// The bytes that `count` report records starting at `records` take, stepped by the size
// in the first; 0 when there is nothing to read. The library's message carries no length,
// so this is what the conversion is handed.
size_t TongShiReportsSize(const uint8_t* records, int32_t count);

// The RT data type that file data of `kind` pass on as, for a plain TongShi library; 0
// for a kind it does not convert (it then goes on raw).
uint16_t TongShiFileDataType(int32_t kind);

// File data passed on unchanged under `dataType`: the library's count and address. False
// for a count below 1 or no address.
bool PassTongShiFileData(uint16_t dataType, int32_t count, const void* data, RtPacket& packet);

// A message that is not converted: RT_DATA_RAW with the message code as the count and
// the library's record as the data.
RtPacket TongShiRawPacket(WPARAM code, const void* record);

// One stock's minute data from the 网际风 library: a 36-byte head (market at 0, code at 4,
// date at 14, previous close at 18, open at 22, a vendor value at 26, uint32 count at 30)
// and count records of 116 bytes, the first 108 of each kept. False for a count of 0,
// one that the 16-bit count of the block cannot hold, or fewer bytes than it needs.
bool ConvertWjfMinutes(std::span<const uint8_t> message, RtPacket& packet);
size_t WjfMinutesSize(const uint8_t* message);

// One stock's minute data from the 银江网络 library: a 28-byte head (market at 0, code at
// 2, date at 12, previous close at 16, open at 20, uint16 count at 24) and count records
// of 108 bytes copied whole. The same checks as above.
bool ConvertYjMinutes(std::span<const uint8_t> message, RtPacket& packet);
size_t YjMinutesSize(const uint8_t* message);
