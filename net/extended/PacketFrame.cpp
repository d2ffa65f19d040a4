/*
 * Frames outgoing bodies and checks and unpacks incoming ones, and pushes and pops texts at the
 * end of an archive. On the way out BuildPacket copies the body, lets PackLzma try to shrink the
 * copy and puts the header written by WritePacketHead in front. On the way in a caller parses the
 * header, tests its body length, gathers that many bytes and hands both to VerifyAndUnpackBody.
 * Both directions must agree on the byte offsets, on what the CRC covers and on the 4-byte count
 * included in BodyLength.
 */
#include "net/extended/PacketFrame.h"

#include <array>
#include <cstring>
#include <vector>

#include "common/AppLog.h"
#include "common/Coding.h"
#include "common/Crc32.h"
#include "store/archive/Lzma.h"

namespace {

// The packer's log lines by the LZMA SDK's result codes; 7 (the stream did not fit) is the
// ordinary outcome for a body that does not shrink and goes unlogged.
const char16_t* PackErrorText(int code) {
  // Codes without a text here, 7 and 13 to 15 among them, end in null, which PackLzma takes as
  // nothing to log.
  switch (code) {
    case 1:
      return u"压缩的时候出现 SZ_ERROR_DATA 错误!\r\n";
    case 2:
      return u"压缩的时候出现 SZ_ERROR_MEM 错误!\r\n";
    case 3:
      return u"压缩的时候出现 SZ_ERROR_CRC 错误!\r\n";
    case 4:
      return u"压缩的时候出现 SZ_ERROR_UNSUPPORTED 错误!\r\n";
    case 5:
      return u"压缩的时候出现 SZ_ERROR_PARAM 错误!\r\n";
    case 6:
      return u"压缩的时候出现 SZ_ERROR_INPUT_EOF 错误!\r\n";
    case 8:
      return u"压缩的时候出现 SZ_ERROR_READ 错误!\r\n";
    case 9:
      return u"压缩的时候出现 SZ_ERROR_WRITE 错误!\r\n";
    case 10:
      return u"压缩的时候出现 SZ_ERROR_PROGRESS 错误!\r\n";
    case 11:
      return u"压缩的时候出现 SZ_ERROR_FAIL 错误!\r\n";
    case 12:
      return u"压缩的时候出现 SZ_ERROR_THREAD 错误!\r\n";
    case 16:
      return u"压缩的时候出现 SZ_ERROR_ARCHIVE 错误!\r\n";
    case 17:
      return u"压缩的时候出现 SZ_ERROR_NO_ARCHIVE 错误!\r\n";
    default:
      return nullptr;
  }
}

}  // namespace

// Each field goes to its own offset instead of the struct being copied whole: with usual alignment
// Crc32 would sit at 20 and the struct take 28 bytes, while the wire has Crc32 at 18 and 26 bytes
// in all.
void WritePacketHead(const tag_PACKET_HEAD_STRUCT& head, uint8_t out[kPacketHeadSize]) {
  EncodeFixed32(out, static_cast<uint32_t>(head.MsgID));
  EncodeFixed32(out + 4, static_cast<uint32_t>(head.BodyLength));
  EncodeFixed32(out + 8, static_cast<uint32_t>(head.RawLength));
  out[12] = head.IsPacked;
  std::memcpy(out + 13, head.LzmaProps, 5);
  EncodeFixed32(out + 18, head.Crc32);
  EncodeFixed32(out + 22, static_cast<uint32_t>(head.Magic));
}

// Only the size is checked here, and on a wrong size `head` stays untouched. The lengths are taken
// as they come: a wire value above 0x7FFFFFFF turns negative, which IsAcceptedBodyLength then
// refuses.
bool ParsePacketHead(std::span<const uint8_t> bytes, tag_PACKET_HEAD_STRUCT& head) {
  if (bytes.size() != kPacketHeadSize) return false;
  const uint8_t* in = bytes.data();
  head.MsgID = static_cast<int32_t>(DecodeFixed32(in));
  head.BodyLength = static_cast<int32_t>(DecodeFixed32(in + 4));
  head.RawLength = static_cast<int32_t>(DecodeFixed32(in + 8));
  head.IsPacked = in[12];
  std::memcpy(head.LzmaProps, in + 13, 5);
  head.Crc32 = DecodeFixed32(in + 18);
  head.Magic = static_cast<int32_t>(DecodeFixed32(in + 22));
  return true;
}

bool IsValidPacketHead(std::span<const uint8_t> bytes) {
  tag_PACKET_HEAD_STRUCT head;
  return ParsePacketHead(bytes, head) && head.Magic == kPacketMagic;
}

bool IsHeaderOnly(const tag_PACKET_HEAD_STRUCT& head) { return head.BodyLength == 0; }

// Lengths 1 to 3 are refused because they cannot even hold the 4-byte count. Length 4 is a packet
// with an empty body, which is not the same as a header-only packet.
bool IsAcceptedBodyLength(int32_t bodyLength) {
  return bodyLength == 0 || (bodyLength >= kMinBodyLength && bodyLength <= kMaxBodyLength);
}

// Packing happens in place, so it runs on a copy and `body` still gives RawLength afterwards. A
// 1000-byte body that packs to 400 bytes gets RawLength 1000, BodyLength 404 and a packet of 26 +
// 400 + 4 = 430 bytes.
void BuildPacket(CDbArchive& packet, int32_t msgId, const CDbArchive& body) {
  CDbArchive working;
  working.Assign(body.Data(), body.Size());
  tag_PACKET_HEAD_STRUCT head;
  head.MsgID = msgId;
  if (working.Size() > 0 && PackLzma(working, head.LzmaProps)) head.IsPacked = 1;
  head.RawLength = static_cast<int32_t>(body.Size());
  head.BodyLength = static_cast<int32_t>(working.Size() + 4);
  // Taken after packing, so it covers the packed bytes if there are any. The 0 for an empty body
  // must match the same rule in VerifyAndUnpackBody.
  head.Crc32 = working.Size() == 0 ? 0 : CCrc32::Of(working.Data(), working.Size());
  head.Magic = kPacketMagic;

  uint8_t headBytes[kPacketHeadSize];
  WritePacketHead(head, headBytes);
  packet.Clear();
  packet.Reserve(working.Size() + 30);
  packet.SetStoring(true);
  packet.WriteRaw(headBytes, kPacketHeadSize);
  packet.WriteBuffer(working);
}

// BodyLength keeps its default of 0 and no count follows, so the packet is 26 bytes. BuildPacket
// with an empty body would give 30 bytes and a BodyLength of 4 instead.
void MakeHeartbeatPacket(CDbArchive& packet) {
  tag_PACKET_HEAD_STRUCT head;
  head.MsgID = EXTEND_MSG_HEARTBEAT;
  head.Magic = kPacketMagic;
  uint8_t headBytes[kPacketHeadSize];
  WritePacketHead(head, headBytes);
  packet.Clear();
  packet.SetStoring(true);
  packet.WriteRaw(headBytes, kPacketHeadSize);
}

bool PackLzma(CDbArchive& archive, uint8_t properties[5]) {
  std::vector<uint8_t> packed;
  std::array<uint8_t, 5> props{};
  // The output may be no larger than the input: a stream that would not be smaller is
  // useless, and the packer says so as "did not fit".
  const int result =
      PackLzmaRaw(std::span<const uint8_t>(archive.Data(), archive.Size()), archive.Size(), packed, props);
  // Copied before the result is known, so the caller's five bytes change even when false is
  // returned. The receiver reads them only when IsPacked is set.
  std::memcpy(properties, props.data(), 5);
  if (result != LZMA_PACK_OK) {
    if (const char16_t* text = PackErrorText(result)) GetAppLog().Printf(text);
    return false;
  }
  if (packed.size() >= archive.Size()) return false;
  archive.Assign(packed.data(), static_cast<uint32_t>(packed.size()));
  archive.SetStoring(false);
  return true;
}

// `body` is overwritten before the checks are finished, so its content counts only when this
// returns true.
bool VerifyAndUnpackBody(const tag_PACKET_HEAD_STRUCT& head, const uint8_t* bodyBytes, CDbArchive& body) {
  if (head.BodyLength < kMinBodyLength || head.BodyLength > kMaxBodyLength || bodyBytes == nullptr) return false;
  // Cannot wrap, since BodyLength is at least kMinBodyLength here. A BodyLength of 404 leaves 400
  // bytes to check and unpack.
  const uint32_t sent = static_cast<uint32_t>(head.BodyLength) - 4;
  body.Assign(bodyBytes, sent);
  body.SetStoring(false);
  const uint32_t crc = sent == 0 ? 0 : CCrc32::Of(body.Data(), sent);
  if (crc != head.Crc32) {
    GetAppLog().Printf(u"核对CRC校验码失败，包被丢弃！\r\n");
    return false;
  }
  if (head.IsPacked == 0) {
    if (sent <= static_cast<uint32_t>(kMaxUnpackedLength)) return true;
    GetAppLog().Printf(u"数据包过大，包被丢弃！\r\n");
    return false;
  }
  // The unpacked size is the sender's word: outside the bounds the packet is not unpacked.
  if (head.RawLength < 1 || head.RawLength > kMaxUnpackedLength ||
      !UnpackLzma(body, head.LzmaProps, static_cast<uint32_t>(head.RawLength))) {
    GetAppLog().Printf(u"解压缩数据包失败，包被丢弃！\r\n");
    return false;
  }
  return true;
}

bool PopNarrowText(CDbArchive& archive, std::string& text) {
  text.clear();
  if (archive.Size() < 4) return false;
  const uint32_t count = DecodeFixed32(archive.Data() + archive.Size() - 4);
  // The size was checked above, so Size() - 4 cannot wrap; a sum of count + 4 could, for a huge
  // count.
  if (count == 0 || count > archive.Size() - 4) return false;
  const uint32_t start = archive.Size() - 4 - count;
  const char* bytes = reinterpret_cast<const char*>(archive.Data() + start);
  // The bytes are copied out before the archive is cut, because `bytes` points into it. strnlen
  // stops at `count` when the text has no zero byte.
  text.assign(bytes, strnlen(bytes, count));
  archive.Resize(start);
  return true;
}

// An empty result may be an empty text or a failed pop; use the other overload where the
// difference matters.
std::string PopNarrowText(CDbArchive& archive) {
  std::string text;
  PopNarrowText(archive, text);
  return text;
}

bool PopWideText(CDbArchive& archive, CXStringT& text) {
  text.clear();
  const uint32_t before = archive.Size();
  try {
    archive.SetStoring(false);
    archive.ReadString(text);
    return true;
  } catch (const CArchiveError&) {
    archive.Resize(before);
    text.clear();
    return false;
  }
}

CXStringT PopWideText(CDbArchive& archive) {
  CXStringT text;
  PopWideText(archive, text);
  return text;
}

// The count includes the zero byte, so it is at least 1 and an empty text still pops successfully.
// "abc" adds 3 + 1 + 4 = 8 bytes, with a count of 4.
void PushNarrowText(CDbArchive& archive, const std::string& text) {
  archive.SetStoring(true);
  archive.WriteRaw(text.data(), static_cast<uint32_t>(text.size()));
  archive.WriteByte(uint8_t{0});
  archive.WriteInt32(static_cast<uint32_t>(text.size() + 1));
}
