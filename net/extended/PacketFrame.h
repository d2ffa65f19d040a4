// The packet frame of the extended-data connection: a 26-byte header, the body and a
// trailing u32 count of the body bytes. A sender turns a body into a packet (LZMA packing
// when it shrinks the body, CRC-32 over the bytes as sent); a receiver checks the header,
// then the body's CRC, and unpacks. Nothing here touches a socket; every operation works
// on the archives it is given and keeps no state.
//
// The header's lengths come from the peer: BodyLength must be 0 (a header-only packet) or
// within [kMinBodyLength, kMaxBodyLength], else the stream is out of step and the
// connection closes. What a body holds once unpacked, the reply's text, may be at most
// kMaxUnpackedLength bytes: a packed body's RawLength must lie within [1, kMaxUnpackedLength]
// and a body sent unpacked must be no larger, else that one packet is dropped. (A few
// kilobytes of LZMA unpack to megabytes, and the JSON reader makes many times that of
// values; a page of 50 rows is about 75 KB.)
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/XString.h"
#include "store/archive/ByteArchive.h"

// The growable byte archive packets are built and read in.
using CDbArchive = CByteArchive;

// The header's fields; on the wire they lie packed in this order, 26 bytes
// (WritePacketHead, ParsePacketHead).
struct tag_PACKET_HEAD_STRUCT {
  int32_t MsgID = 0;
  int32_t BodyLength = 0;  // the body as sent plus its 4-byte count; 0: header only
  int32_t RawLength = 0;   // the body's size before packing
  uint8_t IsPacked = 0;
  uint8_t LzmaProps[5] = {};
  uint32_t Crc32 = 0;  // of the body as sent, without the count; 0 in a header-only packet
  int32_t Magic = 0;
};

inline constexpr int kPacketHeadSize = 26;
static_assert(kPacketHeadSize == 3 * 4 + 1 + 5 + 4 + 4, "MsgID, BodyLength, RawLength, IsPacked, LzmaProps, Crc32, Magic");
inline constexpr int32_t kPacketMagic = 123456789;
inline constexpr int32_t kMinBodyLength = 4;
inline constexpr int32_t kMaxBodyLength = 16 << 20;
inline constexpr int32_t kMaxUnpackedLength = 2 << 20;

// The message ids of the connection.
enum EXTEND_MSG_ID : int32_t {
  EXTEND_MSG_HEARTBEAT = 9000,
  EXTEND_MSG_LOGIN = 10000,
  EXTEND_MSG_LOGIN_OK = 10010,
  EXTEND_MSG_LOGIN_REFUSED = 10020,
  EXTEND_MSG_UPCHINA_SDFX_REPORT = 10040,
  EXTEND_MSG_UPCHINA_SDFX_INDUCE = 10050,
  EXTEND_MSG_THS_GGYB = 10060,
  EXTEND_MSG_THS_GGYB_CONTENT = 10070,
  EXTEND_MSG_THS_NXZG = 10080,
  EXTEND_MSG_THS_NXZG_INDUCE = 10090,
  EXTEND_MSG_DFCF_YJDQ = 10100,
  EXTEND_MSG_DFCF_YJDQ_SORT = 10110,
  EXTEND_MSG_DDX = 10120,
  EXTEND_MSG_DDX_SORT = 10130,
};

// The header in wire order, little-endian, and back. ParsePacketHead needs exactly 26 bytes.
void WritePacketHead(const tag_PACKET_HEAD_STRUCT& head, uint8_t out[kPacketHeadSize]);
bool ParsePacketHead(std::span<const uint8_t> bytes, tag_PACKET_HEAD_STRUCT& head);
// A received header is whole and carries the magic.
bool IsValidPacketHead(std::span<const uint8_t> bytes);
// BodyLength 0 is a header-only packet; otherwise it must be within the limits above.
bool IsHeaderOnly(const tag_PACKET_HEAD_STRUCT& head);
bool IsAcceptedBodyLength(int32_t bodyLength);

// Replaces `packet` with the wire form of one packet of `msgId` carrying `body`.
void BuildPacket(CDbArchive& packet, int32_t msgId, const CDbArchive& body);
// Replaces `packet` with the 26-byte heartbeat (message 9000, header only).
void MakeHeartbeatPacket(CDbArchive& packet);
// Packs the archive in place (level 0, 64 KiB dictionary, lc 3, lp 0, pb 2, fb 32) when that
// makes it strictly smaller: then true, the packed bytes in reading mode and `properties`
// filled. Otherwise false and the archive unchanged; a packer error is logged (except a
// stream that does not fit, which is the ordinary outcome for bodies that do not shrink).
bool PackLzma(CDbArchive& archive, uint8_t properties[5]);
// Fills `body` with the verified, unpacked body of a received packet whose `bodyBytes` are
// head.BodyLength bytes: false (the packet dropped, logged) for a header-only packet, a CRC
// mismatch, a body whose unpacked size is out of bounds, or an unpack failure.
bool VerifyAndUnpackBody(const tag_PACKET_HEAD_STRUCT& head, const uint8_t* bodyBytes, CDbArchive& body);

// The narrow text at the end of a reading archive (its bytes, a zero byte, a u32 count
// including the zero), popped. The text ends at its first zero byte. False, with `text`
// empty and the archive unchanged, when the count does not fit what is left or is 0.
bool PopNarrowText(CDbArchive& archive, std::string& text);
std::string PopNarrowText(CDbArchive& archive);
// The same for a wide text (the archive's own string form).
bool PopWideText(CDbArchive& archive, CXStringT& text);
CXStringT PopWideText(CDbArchive& archive);
// Appends a narrow text in that form.
void PushNarrowText(CDbArchive& archive, const std::string& text);
