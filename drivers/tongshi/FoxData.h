// What passes between the FoxTrader driver and its host program: the announcement block
// in shared memory, the host's messages (copy-data blocks) and their conversions into RT
// packets, and the messages the driver sends the host. The conversions are pure: each
// checks the counts of a message against the bytes that came with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "drivers/tongshi/RtPacket.h"
#include "platform/core/WinTypes.h"

// Kinds of the host's messages, and the sub-kinds of kinds 302 and 303.
inline constexpr int32_t kFoxGreeting = 1;
inline constexpr int32_t kFoxLoggedIn = 301;
inline constexpr int32_t kFoxReportData = 302;
inline constexpr int32_t kFoxMarketData = 303;
inline constexpr int32_t kFoxSubReports = 0x3F001234;
inline constexpr int32_t kFoxSubCodeTable = 0x3003;
inline constexpr int32_t kFoxSubMinutes = 83;
inline constexpr int32_t kFoxSubAux20 = 6;
inline constexpr int32_t kFoxSubAux228 = 0xA00B;
inline constexpr int32_t kFoxSubDay = 2;
inline constexpr int32_t kFoxSub5Min = 81;
inline constexpr int32_t kFoxSubExtra = 0xA003;

// The window message the host's messages arrive under (Win32's WM_COPYDATA).
inline constexpr UINT kCopyDataMessage = 0x004A;

// Where the payload of a host message starts.
inline constexpr size_t kFoxPayloadOffset = 292;
// The size of the shared memory the driver announces itself in.
inline constexpr size_t kFoxShareMemSize = 1000;

#pragma pack(push, 1)

// The announcement block at the start of the shared memory.
struct tag_FOX_ANNOUNCE_STRUCT {
  uint8_t reserved1[8];  // 0
  int32_t tStart;        // 8: time of the start
  int32_t nProcessId;    // 12: the driver's process
  HWND hReceiverWnd;     // 16: the driver's receiver window
  uint8_t reserved2[8];  // 20
  uint32_t hHostWnd;     // 28: written by the host: its process id, which is its window here
};
static_assert(sizeof(tag_FOX_ANNOUNCE_STRUCT) == 32);
static_assert(offsetof(tag_FOX_ANNOUNCE_STRUCT, hHostWnd) == 28);

#pragma pack(pop)

// A copy-data message between processes: the block travels as bytes.
struct tag_COPYDATA_STRUCT {
  uint64_t dwData = 0;
  uint32_t cbData = 0;
  const void* lpData = nullptr;
};

// The fields of a host message that are read: kind, sub-kind and count (the first 12
// bytes) and the payload from offset 292 (empty when the block ends before it).
struct FoxMessage {
  int32_t nKind = 0;
  int32_t nSubKind = 0;
  int32_t nCount = 0;
  std::span<const uint8_t> payload;
};

// False for a block shorter than its 12-byte head.
bool ParseFoxMessage(std::span<const uint8_t> block, FoxMessage& message);

// Reports (302/0x3F001234): count host records as long as the first one says (166),
// copied into RT_DATA_REPORT; the first 158 bytes of each are kept in `cache` under the
// text at its offset 6 (market letters and code). False for a count below 1, records
// shorter than the 158 bytes of the layout, or a payload too short for them.
bool ConvertFoxReports(const FoxMessage& message, ReportCache& cache, RtPacket& packet);

// A code table (303/0x3003): count 16-byte code records into 70-byte RT_DATA_CODELIST
// records, named from the cached reports (empty names where none is cached). A table of
// 0 records is well formed (a market the host lists nothing for) and gives a packet of
// none. False for a negative count or a payload too short for the count.
bool ConvertFoxCodeTable(const FoxMessage& message, const ReportCache& cache, RtPacket& packet);

// Minute data (303/83): one 52-byte stock unit and count - 1 minute units of 52 bytes into
// RT_DATA_PANKOU with count - 1 records; previous close and open come from the cached
// report. The date is the local date of the first minute, 0 when there is none. False
// for a count below 1, more minutes than the block's 16-bit count holds, or a payload
// too short.
bool ConvertFoxMinutes(const FoxMessage& message, const ReportCache& cache, RtPacket& packet);

// Records of 228 bytes (303/0xA00B), copied into RT_DATA_AUX228.
bool ConvertFoxAux228(const FoxMessage& message, RtPacket& packet);

// Units that go on unchanged, pointing into the payload: 20-byte units of sub-kind 6 as
// RT_DATA_AUX20, 32-byte K-line units of sub-kinds 2, 81 and 0xA003 as RT_DATA_KLINE_DAY,
// _5MIN and _EXTRA. False for another sub-kind, a count below 1 or a payload too short.
bool PassFoxUnits(const FoxMessage& message, RtPacket& packet);

// The packets the driver holds back until the host has sent both code tables, oldest
// first. The host decides how much it sends before its code tables, so the queue is
// bounded: a packet that would pass either cap pushes out the oldest ones (a report is
// superseded by the next one of the same stock, so the newest are the ones to keep).
class CFoxHoldBack {
 public:
  static constexpr size_t kMaxPackets = 4096;
  static constexpr size_t kMaxBytes = size_t{64} << 20;

  explicit CFoxHoldBack(size_t maxPackets = kMaxPackets, size_t maxBytes = kMaxBytes)
      : m_maxPackets(maxPackets), m_maxBytes(maxBytes) {}

  void Hold(RtPacket packet);
  // Everything held, in arrival order; the queue is then empty.
  std::vector<RtPacket> Release();
  size_t Packets() const { return m_packets.size(); }
  size_t Bytes() const { return m_bytes; }
  // Packets pushed out by the caps since the queue was made.
  uint64_t Dropped() const { return m_dropped; }

 private:
  size_t m_maxPackets;
  size_t m_maxBytes;
  std::deque<RtPacket> m_packets;
  size_t m_bytes = 0;
  uint64_t m_dropped = 0;
};

// The local calendar date of a time as the number yyyymmdd.
int32_t LocalDateOf(int32_t time);

// Messages to the host.
std::vector<uint8_t> FoxGreetingReplyA();
std::vector<uint8_t> FoxGreetingReplyB();
std::vector<uint8_t> FoxQuitMessage();
// The request for data of `dataType` (0 and 8: 360 bytes; 1, 2 and 5: 56 bytes). False
// for another type, a null code, or a code longer than the request's text field holds.
bool BuildFoxRequest(uint16_t market, const char* code, int dataType, std::vector<uint8_t>& request);
