/*
 * Turns the host's raw message blocks into RT packets and builds the byte messages that go back to
 * it. A block is first split into its head and payload, and a converter then checks the count
 * against the payload before it touches the packet, so a refused message leaves the packet as it
 * was. Reports also fill a cache that the code table and minute conversions read, so names and
 * prices appear there only for stocks whose report came earlier. Packets own a copy of their
 * bytes, except those of PassFoxUnits, which point into the host's block. A bounded queue keeps
 * packets for later delivery.
 */
#include "drivers/tongshi/FoxData.h"

#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>

#include "common/Coding.h"
#include "common/RtRecords.h"

namespace {

constexpr size_t kReportLayout = sizeof(RT_REPORT_RECORD);
constexpr size_t kCodeRecord = 16;
constexpr size_t kMinuteUnit = 52;
constexpr size_t kAux228 = 228;
constexpr size_t kKeyWidth = 12;  // market letters and code run on into one text

// "岚屿免费行情接口" in GBK.
constexpr char kGreetingText[] = "\xE1\xB0\xD3\xEC\xC3\xE2\xB7\xD1\xD0\xD0\xC7\xE9\xBD\xD3\xBF\xDA";

// Writes in place and does not grow the vector, so the caller sizes it first.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) { EncodeFixed32(out.data() + at, value); }

// Needs 12 readable bytes at keyText. The result points into the cache entry itself, or is null
// when no report is kept under that key.
const std::array<uint8_t, kReportLayout>* Cached(const ReportCache& cache, const uint8_t* keyText) {
  const auto found = cache.find(TextAt(keyText, kKeyWidth));
  return found != cache.end() ? &found->second : nullptr;
}

}  // namespace

bool ParseFoxMessage(std::span<const uint8_t> block, FoxMessage& message) {
  if (block.size() < 12) return false;
  message.nKind = static_cast<int32_t>(DecodeFixed32(block.data()));
  message.nSubKind = static_cast<int32_t>(DecodeFixed32(block.data() + 4));
  message.nCount = static_cast<int32_t>(DecodeFixed32(block.data() + 8));
  // The size test comes first because subspan must not start past the end. The payload is a view,
  // so the message is usable only as long as the block.
  message.payload = block.size() > kFoxPayloadOffset ? block.subspan(kFoxPayloadOffset) : std::span<const uint8_t>();
  return true;
}

bool ConvertFoxReports(const FoxMessage& message, ReportCache& cache, RtPacket& packet) {
  const std::span<const uint8_t> payload = message.payload;
  if (message.nCount < 1 || payload.size() < 2) return false;
  // The first record's leading 16 bits give the step for the whole message, hence the test for 2
  // bytes before this read.
  const size_t size = DecodeFixed16(payload.data());
  if (size < kReportLayout || !RecordsFit(payload.size(), 0, static_cast<uint64_t>(message.nCount), size)) {
    return false;
  }
  // The records keep the host's size: a receiver steps through them by the first one's.
  packet = RtPacket{RT_DATA_REPORT, message.nCount, {}, nullptr};
  packet.data.assign(payload.begin(), payload.begin() + static_cast<ptrdiff_t>(size * message.nCount));
  for (size_t i = 0; i < static_cast<size_t>(message.nCount); ++i) {
    const uint8_t* record = packet.data.data() + i * size;
    // Creates the entry on first sight and overwrites it afterwards, so of two records for one
    // stock the later wins. With a size of 166, records start at 0, 166 and 332, and the last 8
    // bytes of each stay out of the cache.
    std::array<uint8_t, kReportLayout>& kept = cache[TextAt(record + 6, kKeyWidth)];
    std::memcpy(kept.data(), record, kReportLayout);
  }
  return true;
}

bool ConvertFoxCodeTable(const FoxMessage& message, const ReportCache& cache, RtPacket& packet) {
  if (message.nCount < 0 ||
      !RecordsFit(message.payload.size(), 0, static_cast<uint64_t>(message.nCount), kCodeRecord)) {
    return false;
  }
  packet = RtPacket{RT_DATA_CODELIST, message.nCount, {}, nullptr};
  packet.data.assign(static_cast<size_t>(message.nCount) * sizeof(RT_CODELIST_RECORD), 0);
  for (size_t i = 0; i < static_cast<size_t>(message.nCount); ++i) {
    const uint8_t* src = message.payload.data() + i * kCodeRecord;
    RT_CODELIST_RECORD record{};
    std::memcpy(record.szMarket, src, sizeof(record.szMarket));
    CopyText(record.szCode, sizeof(record.szCode), src + 2, 10);
    // The key is the record's first 12 bytes, which end just before the value at offset 12.
    if (const auto* report = Cached(cache, src)) {
      CopyText(record.szName, sizeof(record.szName), report->data() + offsetof(RT_REPORT_RECORD, szName), 32);
    }
    record.nFoxValue = static_cast<int32_t>(DecodeFixed32(src + 12));
    std::memcpy(packet.data.data() + i * sizeof(record), &record, sizeof(record));
  }
  return true;
}

void CFoxHoldBack::Hold(RtPacket packet) {
  const size_t size = packet.data.size();
  // Tested before the loop, which would otherwise throw out everything held and still not make
  // room.
  if (size > m_maxBytes) {
    ++m_dropped;  // larger than the whole queue may hold
    return;
  }
  // With a cap of 100 bytes and packets of 60 and 30 held, a new one of 50 pushes out the 60 and
  // leaves 30 + 50 = 80. Only bytes in `data` are counted, so a packet that points into a host
  // block does not belong here.
  while (!m_packets.empty() && (m_packets.size() >= m_maxPackets || m_bytes + size > m_maxBytes)) {
    m_bytes -= m_packets.front().data.size();
    m_packets.pop_front();
    ++m_dropped;
  }
  m_bytes += size;
  m_packets.push_back(std::move(packet));
}

std::vector<RtPacket> CFoxHoldBack::Release() {
  std::vector<RtPacket> released(std::make_move_iterator(m_packets.begin()), std::make_move_iterator(m_packets.end()));
  // The moved-from packets are still in the queue until this clear. The dropped count is kept.
  m_packets.clear();
  m_bytes = 0;
  return released;
}

int32_t LocalDateOf(int32_t time) {
  const time_t seconds = time;
  tm parts{};
  if (localtime_r(&seconds, &parts) == nullptr) return 0;
  // tm_year counts from 1900 and tm_mon from 0: 124, 2 and 5 give 20240305. The day depends on the
  // process's time zone.
  return (parts.tm_year + 1900) * 10000 + (parts.tm_mon + 1) * 100 + parts.tm_mday;
}

bool ConvertFoxMinutes(const FoxMessage& message, const ReportCache& cache, RtPacket& packet) {
  const int32_t count = message.nCount;
  // The count includes the stock unit, so 32768 is the largest accepted, giving 32767 minutes.
  // Testing for a count below 1 first keeps the subtraction from overflowing.
  if (count < 1 || count - 1 > std::numeric_limits<int16_t>::max() ||
      !RecordsFit(message.payload.size(), 0, static_cast<uint64_t>(count), kMinuteUnit)) {
    return false;
  }
  const uint8_t* stock = message.payload.data();
  const size_t minutes = static_cast<size_t>(count - 1);
  // Both stay 0 when no report of the stock is cached.
  float lastClose = 0;
  float open = 0;
  if (const auto* report = Cached(cache, stock + 4)) {
    lastClose = FloatAt(report->data() + offsetof(RT_REPORT_RECORD, fLastClose));
    open = FloatAt(report->data() + offsetof(RT_REPORT_RECORD, fOpen));
  }
  // A message without minutes has no time to take the date from.
  const int32_t date = minutes > 0 ? LocalDateOf(static_cast<int32_t>(DecodeFixed32(stock + kMinuteUnit))) : 0;
  packet = RtPacket{RT_DATA_PANKOU, static_cast<int32_t>(minutes), {}, nullptr};
  PutPankouHead(packet.data, stock + 4, stock + 6, 10, date, lastClose, open, 0, static_cast<int16_t>(minutes));
  packet.data.resize(sizeof(RT_PANKOU_HEAD) + minutes * sizeof(RT_PANKOU_MINUTE), 0);
  for (size_t i = 0; i < minutes; ++i) {
    // Skips the stock unit: minute 0 is at byte 52, minute 1 at 104.
    const uint8_t* unit = stock + (i + 1) * kMinuteUnit;
    RT_PANKOU_MINUTE minute{};
    minute.tTime = static_cast<int32_t>(DecodeFixed32(unit));
    minute.fPrice = FloatAt(unit + 4);
    minute.fVolume = FloatAt(unit + 8);
    minute.fAmount = FloatAt(unit + 12);
    std::memcpy(packet.data.data() + sizeof(RT_PANKOU_HEAD) + i * sizeof(minute), &minute, sizeof(minute));
  }
  return true;
}

bool ConvertFoxAux228(const FoxMessage& message, RtPacket& packet) {
  if (message.nCount < 1 || !RecordsFit(message.payload.size(), 0, static_cast<uint64_t>(message.nCount), kAux228)) {
    return false;
  }
  packet = RtPacket{RT_DATA_AUX228, message.nCount, {}, nullptr};
  // Copied, not pointed to, because the driver may hold this packet back after the host's block is
  // gone.
  packet.data.assign(message.payload.begin(),
                     message.payload.begin() + static_cast<ptrdiff_t>(kAux228 * message.nCount));
  return true;
}

bool PassFoxUnits(const FoxMessage& message, RtPacket& packet) {
  uint16_t dataType = 0;
  size_t unit = sizeof(RT_HISTORY_ITEM);
  switch (message.nSubKind) {
    case kFoxSubAux20:
      dataType = RT_DATA_AUX20;
      unit = sizeof(RT_AUX20_STOCK);
      break;
    case kFoxSubDay:
      dataType = RT_DATA_KLINE_DAY;
      break;
    case kFoxSub5Min:
      dataType = RT_DATA_KLINE_5MIN;
      break;
    case kFoxSubExtra:
      dataType = RT_DATA_KLINE_EXTRA;
      break;
    default:
      return false;
  }
  if (message.nCount < 1 || !RecordsFit(message.payload.size(), 0, static_cast<uint64_t>(message.nCount), unit)) {
    return false;
  }
  // No bytes are copied, so the packet must be used before the message's block goes away.
  packet = RtPacket{dataType, message.nCount, {}, message.payload.data()};
  return true;
}

std::vector<uint8_t> FoxGreetingReplyA() {
  std::vector<uint8_t> reply(184, 0);
  Put32(reply, 0, 101);
  Put32(reply, 4, 128);
  Put32(reply, 8, 2);
  std::memcpy(reply.data() + 92, kGreetingText, sizeof(kGreetingText));  // with its NUL
  return reply;
}

std::vector<uint8_t> FoxGreetingReplyB() {
  std::vector<uint8_t> reply(4, 0);
  Put32(reply, 0, 2);
  return reply;
}

std::vector<uint8_t> FoxQuitMessage() {
  std::vector<uint8_t> quit(4, 0);
  Put32(quit, 0, 3);
  return quit;
}

bool BuildFoxRequest(uint16_t market, const char* code, int dataType, std::vector<uint8_t>& request) {
  if (code == nullptr) return false;
  size_t size = 0;
  size_t codeAt = 0;
  switch (dataType) {
    case 0:
    case 8:
      size = 360;
      codeAt = 58;
      break;
    case 1:
    case 2:
    case 5:
      size = 56;
      codeAt = 18;
      break;
    default:
      return false;
  }
  // The code and its NUL must fit the text field; a longer code is refused, not cut.
  const size_t room = size - codeAt;
  // strnlen reads at most `room` bytes, so an unterminated code is not overrun. The limits are 301
  // characters in the long form (360 - 58 = 302) and 37 in the short one.
  const size_t length = strnlen(code, room);
  if (length >= room) return false;

  request.assign(size, 0);
  Put32(request, 0, 202);
  // The size stands for the form from here on. Types 0 and 8 give identical requests, while the
  // short form tells its types apart by the field at offset 4.
  if (size == 360) {
    Put32(request, 4, 1);
    Put32(request, 12, 256);
    Put32(request, 16, 1101109);
    Put32(request, 24, 1);
    for (size_t at = 28; at < 52; at += 4) Put32(request, at, 0xFFFFFFFFu);
    Put32(request, 52, 1);
    EncodeFixed16(request.data() + 56, market);
  } else {
    Put32(request, 4, dataType == 1 ? 10 : dataType == 2 ? 3 : 4);
    Put32(request, 12, 512);
    EncodeFixed16(request.data() + 16, market);
  }
  // The NUL is not copied; the zero fill above supplies it.
  std::memcpy(request.data() + codeAt, code, length);
  return true;
}
