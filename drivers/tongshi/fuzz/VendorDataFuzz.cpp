// Vendor bytes reach the drivers' conversions as the vendors send them: a TongShi
// library's reports and minute data, the FoxTrader host's messages, the SC library's
// messages. Every conversion must stay inside the bytes it is given and make packets
// whose data match their counts. The first byte picks the vendor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "common/Coding.h"
#include "drivers/tongshi/FoxData.h"
#include "drivers/tongshi/ScData.h"
#include "drivers/tongshi/TongShiData.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// A made packet's data cover its records: `head` bytes, then `unit` bytes per counted
// record (and `extra` more units).
void CheckBuilt(const RtPacket& packet, size_t head, size_t unit, size_t extra = 0) {
  Check(packet.pPassedOn == nullptr && packet.nCount >= 0);
  Check(packet.data.size() == head + unit * (static_cast<size_t>(packet.nCount) + extra));
}

void TongShi(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) return;
  const auto count = static_cast<int32_t>(DecodeFixed32(bytes.data()));
  RtPacket packet;
  if (ConvertTongShiReports(bytes.subspan(4), count, packet)) CheckBuilt(packet, 0, 166);
  if (ConvertWjfMinutes(bytes, packet)) CheckBuilt(packet, 28, 108);
  if (ConvertYjMinutes(bytes, packet)) CheckBuilt(packet, 28, 108);
}

// Host messages, each after a uint16 length; the cache carries from one to the next.
void Fox(std::span<const uint8_t> bytes) {
  ReportCache cache;
  while (bytes.size() >= 2) {
    const size_t length = std::min<size_t>(DecodeFixed16(bytes.data()), bytes.size() - 2);
    const std::span<const uint8_t> block = bytes.subspan(2, length);
    bytes = bytes.subspan(2 + length);
    FoxMessage message;
    if (!ParseFoxMessage(block, message)) continue;
    RtPacket packet;
    if (ConvertFoxReports(message, cache, packet)) {
      Check(packet.data.size() == static_cast<size_t>(packet.nCount) * DecodeFixed16(packet.data.data()));
    }
    if (ConvertFoxCodeTable(message, cache, packet)) CheckBuilt(packet, 0, 70);
    if (ConvertFoxMinutes(message, cache, packet)) CheckBuilt(packet, 28, 108);
    if (ConvertFoxAux228(message, packet)) CheckBuilt(packet, 0, 228);
    if (PassFoxUnits(message, packet)) {
      const auto* data = static_cast<const uint8_t*>(packet.pPassedOn);
      Check(data == message.payload.data() && packet.nCount > 0);
    }
  }
}

// Library messages, each after a uint16 length; the code tables carry from one to the
// next, and requests are asked of them.
void Sc(std::span<const uint8_t> bytes) {
  CScCodeTables tables;
  while (bytes.size() >= 2) {
    const size_t length = std::min<size_t>(DecodeFixed16(bytes.data()), bytes.size() - 2);
    const std::span<const uint8_t> message = bytes.subspan(2, length);
    bytes = bytes.subspan(2 + length);
    std::vector<RtPacket> packets;
    ConvertScMessage(message, tables, packets);
    for (const RtPacket& packet : packets) {
      switch (packet.wDataType) {
        case RT_DATA_LOGINED:
          Check(packet.data.size() == 72);
          break;
        case RT_DATA_CODELIST:
          CheckBuilt(packet, 0, 70);
          break;
        case RT_DATA_REPORT:
          CheckBuilt(packet, 0, 166);
          break;
        case RT_DATA_PANKOU:
          CheckBuilt(packet, 28, 108);
          break;
        case RT_DATA_AUX20:
          CheckBuilt(packet, 0, 20, 1);
          break;
        default:
          CheckBuilt(packet, 0, 32, 1);
          break;
      }
    }
    if (message.size() >= 19) {
      std::vector<uint8_t> request;
      char code[11] = {};
      std::memcpy(code, message.data() + 9, 10);
      BuildScRequest(tables, DecodeFixed16(message.data() + 7), code, message[17] % 10, 1, request);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      TongShi(bytes);
      break;
    case 1:
      Fox(bytes);
      break;
    default:
      Sc(bytes);
      break;
  }
  return 0;
}
