// Bytes from a quote server reach the client's receive stream as they come: framing,
// parsing (with inflating) and every body reader must stay inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "drivers/tongshi/DuvPacket.h"

namespace {

void ReadBodies(CDuvPacket& reply) {
  CDuvPacket copy = reply;
  uint16_t count = 0;
  ReadDuvCount(copy, count);
  copy = reply;
  std::vector<tag_DUV_SECURITY_STRUCT> records;
  if (ReadDuvList(copy, records) && records.size() > 0xFFFF) std::abort();
  copy = reply;
  ReadDuvQuote(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The receive loop of the client, over a buffer as large as its own.
  constexpr size_t kLimit = 40960;
  size_t used = 0;
  while (used < size) {
    const size_t held = std::min(size - used, kLimit);
    const tag_DUV_FRAME_STRUCT frame = ScanDuvReply(data + used, held, kLimit);
    if (frame.kind == tag_DUV_FRAME_STRUCT::kNeedMore || frame.kind == tag_DUV_FRAME_STRUCT::kTooLong) break;
    if (frame.size == 0 || frame.size > held) std::abort();
    if (frame.kind == tag_DUV_FRAME_STRUCT::kReply) {
      CDuvPacket reply;
      if (reply.Parse(data + used, frame.size) == frame.size) ReadBodies(reply);
    }
    used += frame.size;
  }

  // Parse on its own, over whatever the bytes are.
  CDuvPacket reply;
  const size_t taken = reply.Parse(data, size);
  if (taken > size) std::abort();
  if (taken != 0) ReadBodies(reply);
  return 0;
}
