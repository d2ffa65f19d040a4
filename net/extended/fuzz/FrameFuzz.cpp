// Packets come from a peer on the network. The input is a stream of received bytes: read
// as the client's reader does (header, checks, body, CRC, unpack) and every body's texts
// popped, until the bytes run out or the stream is out of step. Nothing may read outside
// what was received, allocate what a header merely states, or fail other than cleanly.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "net/extended/PacketFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> rest(data, size);
  while (rest.size() >= static_cast<size_t>(kPacketHeadSize)) {
    tag_PACKET_HEAD_STRUCT head;
    if (!ParsePacketHead(rest.first(kPacketHeadSize), head) || head.Magic != kPacketMagic ||
        !IsAcceptedBodyLength(head.BodyLength)) {
      return 0;  // the client closes the connection here
    }
    rest = rest.subspan(kPacketHeadSize);
    if (IsHeaderOnly(head)) continue;
    if (rest.size() < static_cast<size_t>(head.BodyLength)) return 0;
    CDbArchive body;
    if (VerifyAndUnpackBody(head, rest.data(), body)) {
      CDbArchive copy;
      copy.Assign(body.Data(), body.Size());
      std::string narrow;
      while (PopNarrowText(body, narrow)) {
      }
      CXStringT wide;
      while (PopWideText(copy, wide)) {
      }
    }
    rest = rest.subspan(static_cast<size_t>(head.BodyLength));
  }
  return 0;
}
