// The RT interface between a quote driver and the program that receives its data: the
// receiver record a caller starts delivery with, the header that travels in lParam of
// the data message, and the record layouts of every data type. The default quote driver
// reads these records and the stand-alone driver builds them, so both take them from here.
//
// The records are shared in memory between libraries of one process, so they are packed
// structures in the machine's own byte order, which must be little-endian. Fields that
// hold an address are 64 bits wide; window handles stay 32 bits. Times are signed 32-bit
// seconds since 1970-01-01 UTC; texts are GBK, NUL-terminated within their width.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/core/WinTypes.h"

static_assert(std::endian::native == std::endian::little, "RT records are little-endian in memory");

// The data message of the RT interface (WM_APP + 100): wParam is the data type, lParam the
// address of an RT_DATA_HEADER.
inline constexpr UINT WM_RT_DATA = 0x8064;

// Data types (wParam of WM_RT_DATA, first argument of a callback).
inline constexpr uint16_t RT_DATA_LOGINED = 0x1000;
inline constexpr uint16_t RT_DATA_CODELIST = 0x1001;
inline constexpr uint16_t RT_DATA_REPORT = 0x1002;
inline constexpr uint16_t RT_DATA_PANKOU = 0x2001;
inline constexpr uint16_t RT_DATA_AUX20 = 0x2002;
inline constexpr uint16_t RT_DATA_AUX228 = 0x2003;
inline constexpr uint16_t RT_DATA_KLINE_EXTRA = 0x3001;
inline constexpr uint16_t RT_DATA_KLINE_5MIN = 0x3002;
inline constexpr uint16_t RT_DATA_KLINE_DAY = 0x3005;
inline constexpr uint16_t RT_DATA_FILE4 = 0x4001;
inline constexpr uint16_t RT_DATA_RAW = 0x9000;

#pragma pack(push, 1)

struct RT_DATA_HEADER;

// A receiver's callback: called with the data type and the header; the result is ignored.
using RT_DATA_CALLBACK = int (*)(int nDataType, RT_DATA_HEADER* pHeader);
// The same with the byte length of the records the header points to, so that the receiver
// checks every count against it. A receiver asks for it with nUseCallback set to
// RT_USE_SIZED_CALLBACK.
using RT_DATA_SIZED_CALLBACK = int (*)(int nDataType, const RT_DATA_HEADER* pHeader, uint64_t nBytes);
inline constexpr int32_t RT_USE_SIZED_CALLBACK = 2;

// The receiver record a caller passes to start or stop delivery. The driver keeps a copy.
struct STK_SOFT_DATA {
  HWND hWnd;             // 0: window that receives the packets
  UINT uMsg;             // 4: message number the packets are sent under
  int32_t nUseCallback;  // 8: nonzero with a callback set: deliver through the callback
  uint64_t pfnCallback;  // 12: RT_DATA_CALLBACK, widened to 64 bits
};
static_assert(sizeof(STK_SOFT_DATA) == 20);
static_assert(offsetof(STK_SOFT_DATA, pfnCallback) == 12);

// The header of every packet; valid only while the message or callback is handled.
struct RT_DATA_HEADER {
  uint16_t wDataType;   // 0: data type, equal to wParam
  int32_t nCount;       // 2: record count (its meaning depends on the type)
  int32_t nDriverMode;  // 6: mode of the driver that sent the packet
  uint64_t pData;       // 10: address of the records, widened to 64 bits
};
static_assert(sizeof(RT_DATA_HEADER) == 18);
static_assert(offsetof(RT_DATA_HEADER, nCount) == 2);
static_assert(offsetof(RT_DATA_HEADER, nDriverMode) == 6);
static_assert(offsetof(RT_DATA_HEADER, pData) == 10);

// RT_DATA_LOGINED: one block, nLogined 1 and the rest zero.
struct RT_LOGINED_BLOCK {
  int32_t nLogined;
  uint8_t reserved[68];
};
static_assert(sizeof(RT_LOGINED_BLOCK) == 72);

// RT_DATA_CODELIST: one record per stock.
struct RT_CODELIST_RECORD {
  char szMarket[2];       // 0: two letters, "SH" or "SZ"
  char szCode[10];        // 2
  char szName[32];        // 12
  uint8_t reserved1[10];  // 44
  int32_t nScValue;       // 54: written by the SC driver
  uint8_t reserved2[8];   // 58
  int32_t nFoxValue;      // 66: written by the FoxTrader driver
};
static_assert(sizeof(RT_CODELIST_RECORD) == 70);
static_assert(offsetof(RT_CODELIST_RECORD, nScValue) == 54);
static_assert(offsetof(RT_CODELIST_RECORD, nFoxValue) == 66);

// RT_DATA_REPORT: the 158 bytes every report record begins with. Records follow one
// another at the step given by the first record's wSize.
struct RT_REPORT_RECORD {
  uint16_t wSize;        // 0: record size in bytes
  int32_t tTime;         // 2
  char szMarket[2];      // 6
  char szCode[10];       // 8
  char szName[32];       // 18
  float fLastClose;      // 50
  float fOpen;           // 54
  float fHigh;           // 58
  float fLow;            // 62
  float fNewPrice;       // 66
  float fVolume;         // 70
  float fAmount;         // 74
  float fBuyPrice[3];    // 78: levels 1 to 3
  float fBuyVolume[3];   // 90
  float fSellPrice[3];   // 102
  float fSellVolume[3];  // 114
  float fBuyPrice4;      // 126
  float fBuyVolume4;     // 130
  float fSellPrice4;     // 134
  float fSellVolume4;    // 138
  float fBuyPrice5;      // 142
  float fBuyVolume5;     // 146
  float fSellPrice5;     // 150
  float fSellVolume5;    // 154
};
static_assert(sizeof(RT_REPORT_RECORD) == 158);
static_assert(offsetof(RT_REPORT_RECORD, szName) == 18);
static_assert(offsetof(RT_REPORT_RECORD, fLastClose) == 50);
static_assert(offsetof(RT_REPORT_RECORD, fBuyPrice) == 78);
static_assert(offsetof(RT_REPORT_RECORD, fSellVolume) == 114);
static_assert(offsetof(RT_REPORT_RECORD, fBuyPrice4) == 126);
static_assert(offsetof(RT_REPORT_RECORD, fSellVolume5) == 154);

// A report record as the stand-alone driver builds it: wSize 166, the tail zero.
struct RT_REPORT_RECORD_166 {
  RT_REPORT_RECORD report;
  uint8_t reserved[8];
};
static_assert(sizeof(RT_REPORT_RECORD_166) == 166);

// RT_DATA_PANKOU: one block header, then nCount minute records.
struct RT_PANKOU_HEAD {
  char szMarket[2];  // 0
  char szCode[10];   // 2
  int32_t nDate;     // 12: yyyymmdd
  float fLastClose;  // 16
  float fOpen;       // 20
  int16_t nVendor;   // 24: passed on from the vendor
  int16_t nCount;    // 26: number of minute records
};
static_assert(sizeof(RT_PANKOU_HEAD) == 28);
static_assert(offsetof(RT_PANKOU_HEAD, nDate) == 12);
static_assert(offsetof(RT_PANKOU_HEAD, nCount) == 26);

struct RT_PANKOU_MINUTE {
  int32_t tTime;          // 0
  uint8_t reserved1[8];   // 4
  float fPrice;           // 12
  float fVolume;          // 16: running total of the day
  float fAmount;          // 20: running total of the day
  uint8_t reserved2[4];   // 24
  float fBuyPrice1;       // 28: used when the minute has no price
  uint8_t reserved3[16];  // 32
  float fBuyVolume1;      // 48: used when the minute has no volume
  uint8_t reserved4[56];  // 52
};
static_assert(sizeof(RT_PANKOU_MINUTE) == 108);
static_assert(offsetof(RT_PANKOU_MINUTE, fPrice) == 12);
static_assert(offsetof(RT_PANKOU_MINUTE, fBuyPrice1) == 28);
static_assert(offsetof(RT_PANKOU_MINUTE, fBuyVolume1) == 48);

// K-line data (RT_DATA_KLINE_EXTRA, _5MIN, _DAY): 32-byte units. A unit whose first four
// bytes are RT_STOCK_UNIT_MARKER is a stock unit and applies to the bars after it.
inline constexpr int32_t RT_STOCK_UNIT_MARKER = -1;

struct RT_HISTORY_STOCK {
  int32_t nMarker;       // 0: RT_STOCK_UNIT_MARKER
  char szMarket[2];      // 4
  char szCode[10];       // 6
  uint8_t reserved[16];  // 16
};
static_assert(sizeof(RT_HISTORY_STOCK) == 32);

struct RT_HISTORY_ITEM {
  int32_t tTime;        // 0
  float fOpen;          // 4
  float fHigh;          // 8
  float fLow;           // 12
  float fClose;         // 16
  float fVolume;        // 20
  float fAmount;        // 24
  uint16_t wVendor[2];  // 28: as the vendor gives them
};
static_assert(sizeof(RT_HISTORY_ITEM) == 32);
static_assert(offsetof(RT_HISTORY_ITEM, fAmount) == 24);

// RT_DATA_AUX20: 20-byte units; a stock unit starts the units that the SC driver builds.
struct RT_AUX20_STOCK {
  int32_t nMarker;      // 0: RT_STOCK_UNIT_MARKER
  char szMarket[2];     // 4
  char szCode[10];      // 6
  uint8_t reserved[4];  // 16
};
static_assert(sizeof(RT_AUX20_STOCK) == 20);

#pragma pack(pop)

// The widened address fields.
inline RT_DATA_CALLBACK RtGetCallback(const STK_SOFT_DATA& receiver) {
  return reinterpret_cast<RT_DATA_CALLBACK>(static_cast<uintptr_t>(receiver.pfnCallback));
}
inline void RtSetCallback(STK_SOFT_DATA& receiver, RT_DATA_CALLBACK callback) {
  receiver.pfnCallback = reinterpret_cast<uintptr_t>(callback);
}
inline RT_DATA_SIZED_CALLBACK RtGetSizedCallback(const STK_SOFT_DATA& receiver) {
  return reinterpret_cast<RT_DATA_SIZED_CALLBACK>(static_cast<uintptr_t>(receiver.pfnCallback));
}
inline void RtSetSizedCallback(STK_SOFT_DATA& receiver, RT_DATA_SIZED_CALLBACK callback) {
  receiver.nUseCallback = RT_USE_SIZED_CALLBACK;
  receiver.pfnCallback = reinterpret_cast<uintptr_t>(callback);
}
inline void* RtGetData(const RT_DATA_HEADER& header) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(header.pData));
}
inline void RtSetData(RT_DATA_HEADER& header, const void* data) { header.pData = reinterpret_cast<uintptr_t>(data); }
