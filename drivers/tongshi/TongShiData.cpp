/*
 * Turns a library's record blocks into RT packets, either built in the packet's own buffer or
 * passed on by address. The size functions work out how many bytes a block claims to take, and the
 * matching conversion checks its count against the span it is handed. A conversion returns false
 * before touching the packet, so a refused block leaves it as it was.
 */
#include "drivers/tongshi/TongShiData.h"

#include <cstring>
#include <limits>

#include "common/Coding.h"
#include "common/RtRecords.h"

namespace {

constexpr size_t kReportLayout = sizeof(RT_REPORT_RECORD);
constexpr size_t kWjfHead = 36;
constexpr size_t kWjfMinute = 116;
constexpr size_t kYjHead = 28;
constexpr size_t kMinute = sizeof(RT_PANKOU_MINUTE);

}  // namespace

// Applies the first record's size to the rest: count 3 with 158 there gives 474. A size field of 0
// gives 0 bytes, which the conversion then refuses.
size_t TongShiReportsSize(const uint8_t* records, int32_t count) {
  if (records == nullptr || count < 1) return 0;
  return static_cast<size_t>(count) * DecodeFixed16(records);
}

bool ConvertTongShiReports(std::span<const uint8_t> records, int32_t count, RtPacket& packet) {
  if (count < 1 || records.size() < 2) return false;
  const size_t size = DecodeFixed16(records.data());
  if (size < kReportLayout || !RecordsFit(records.size(), 0, static_cast<uint64_t>(count), size)) return false;
  packet = RtPacket{RT_DATA_REPORT, count, {}, nullptr};
  packet.data.assign(static_cast<size_t>(count) * sizeof(RT_REPORT_RECORD_166), 0);
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    uint8_t* out = packet.data.data() + i * sizeof(RT_REPORT_RECORD_166);
    // Input is stepped by the sender's size, output by 166: with size 200, record 1 is read at 200
    // and written at 166, and source bytes past 158 are dropped.
    std::memcpy(out, records.data() + i * size, kReportLayout);
    // The copy brought the sender's size along; it is overwritten because the records now lie 166
    // bytes apart.
    EncodeFixed16(out, sizeof(RT_REPORT_RECORD_166));
  }
  return true;
}

uint16_t TongShiFileDataType(int32_t kind) {
  switch (kind) {
    case kTongShiKindDay:
      return RT_DATA_KLINE_DAY;
    case kTongShiKindFile4:
      return RT_DATA_FILE4;
    case kTongShiKindAux20:
      return RT_DATA_AUX20;
    default:
      return 0;
  }
}

bool PassTongShiFileData(uint16_t dataType, int32_t count, const void* data, RtPacket& packet) {
  if (count < 1 || data == nullptr) return false;
  // The packet only borrows the address, so the library's data must stay valid until the packet is
  // dispatched.
  packet = RtPacket{dataType, count, {}, data};
  return true;
}

RtPacket TongShiRawPacket(WPARAM code, const void* record) {
  return RtPacket{RT_DATA_RAW, static_cast<int32_t>(static_cast<uint32_t>(code)), {}, record};
}

size_t WjfMinutesSize(const uint8_t* message) {
  if (message == nullptr) return 0;
  return kWjfHead + static_cast<size_t>(DecodeFixed32(message + 30)) * kWjfMinute;
}

bool ConvertWjfMinutes(std::span<const uint8_t> message, RtPacket& packet) {
  if (message.size() < kWjfHead) return false;
  const uint8_t* src = message.data();
  const uint32_t count = DecodeFixed32(src + 30);
  // The head stores the count as int16_t, so anything above 32767 would be cut to a different
  // value.
  if (count < 1 || count > static_cast<uint32_t>(std::numeric_limits<int16_t>::max()) ||
      !RecordsFit(message.size(), kWjfHead, count, kWjfMinute)) {
    return false;
  }
  packet = RtPacket{RT_DATA_PANKOU, static_cast<int32_t>(count), {}, nullptr};
  PutPankouHead(packet.data, src, src + 4, 10, static_cast<int32_t>(DecodeFixed32(src + 14)), FloatAt(src + 18),
                FloatAt(src + 22), static_cast<int16_t>(DecodeFixed16(src + 26)), static_cast<int16_t>(count));
  packet.data.resize(sizeof(RT_PANKOU_HEAD) + count * kMinute);
  for (size_t i = 0; i < count; ++i) {
    // Leaves out the last 8 bytes of each source record, so minute 1 is read at 152 and written at
    // 136.
    std::memcpy(packet.data.data() + sizeof(RT_PANKOU_HEAD) + i * kMinute, src + kWjfHead + i * kWjfMinute, kMinute);
  }
  return true;
}

size_t YjMinutesSize(const uint8_t* message) {
  if (message == nullptr) return 0;
  return kYjHead + static_cast<size_t>(DecodeFixed16(message + 24)) * kMinute;
}

bool ConvertYjMinutes(std::span<const uint8_t> message, RtPacket& packet) {
  if (message.size() < kYjHead) return false;
  const uint8_t* src = message.data();
  const uint16_t count = DecodeFixed16(src + 24);
  if (count < 1 || count > static_cast<uint16_t>(std::numeric_limits<int16_t>::max()) ||
      !RecordsFit(message.size(), kYjHead, count, kMinute)) {
    return false;
  }
  packet = RtPacket{RT_DATA_PANKOU, count, {}, nullptr};
  // The 银江网络 block has no vendor value: it stays 0.
  PutPankouHead(packet.data, src, src + 2, 10, static_cast<int32_t>(DecodeFixed32(src + 12)), FloatAt(src + 16),
                FloatAt(src + 20), 0, static_cast<int16_t>(count));
  packet.data.insert(packet.data.end(), src + kYjHead, src + kYjHead + count * kMinute);
  return true;
}
