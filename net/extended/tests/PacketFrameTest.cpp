// The packet frame: building packets, the heartbeat, the receiver's checks and the texts of
// a body.
#include <gtest/gtest.h>

#include <vector>

#include "common/Coding.h"
#include "common/Crc32.h"
#include "net/extended/PacketFrame.h"
#include "net/extended/tests/PlusfeedTestSupport.h"
#include "platform/core/Files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using plusfeed_test::LogText;
using plusfeed_test::Occurrences;

Bytes BytesOf(const CDbArchive& ar) { return Bytes(ar.Data(), ar.Data() + ar.Size()); }

CDbArchive ArchiveOf(const Bytes& bytes) {
  CDbArchive ar;
  ar.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return ar;
}

// The packet must hold at least kPacketHeadSize bytes, because the span is formed without checking
// its size.
tag_PACKET_HEAD_STRUCT HeadOf(const Bytes& packet) {
  tag_PACKET_HEAD_STRUCT head;
  EXPECT_TRUE(ParsePacketHead(std::span<const uint8_t>(packet.data(), kPacketHeadSize), head));
  return head;
}

// Repeats one line and cuts it at the exact size, possibly inside a GBK character or a JSON value.
// That does not matter here, since the frame handles plain bytes, and the repetition makes the
// body pack well.
Bytes Text(size_t size) {
  const std::string line = "{\"StockID\":600000,\"m_fNewPrice\":10.25,\"Describe\":\"\xC6\xD6\xB7\xA2\"},";
  Bytes bytes;
  while (bytes.size() < size) bytes.insert(bytes.end(), line.begin(), line.end());
  bytes.resize(size);
  return bytes;
}

// A packet as the receiver meets it: its header and body bytes.
bool Receive(const Bytes& packet, CDbArchive& body) {
  // VerifyAndUnpackBody gets a pointer without a size, so the header's BodyLength must not exceed
  // the bytes that follow the header in the packet.
  const tag_PACKET_HEAD_STRUCT head = HeadOf(packet);
  return VerifyAndUnpackBody(head, packet.data() + kPacketHeadSize, body);
}

TEST(PacketFrame, TheHeartbeatIsItsHeaderAlone) {
  CDbArchive packet;
  packet.SetStoring(true);
  packet.WriteInt32(7);  // replaced, not appended to
  MakeHeartbeatPacket(packet);
  // Integers are little-endian, and the magic takes the last four of the 26 bytes. There is no
  // trailing count, unlike in a packet from BuildPacket with an empty body.
  const Bytes expected = {0x28, 0x23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x15, 0xCD, 0x5B, 0x07};
  EXPECT_EQ(BytesOf(packet), expected);
}

TEST(PacketFrame, BodiesThatDoNotShrinkGoOutAsTheyAre) {
  struct Case {
    const char* name;
    Bytes body;
  };
  const Case cases[] = {
      {"empty", {}},
      {"an integer request", {0xC0, 0x27, 0x09, 0x00}},  // AskTHSGgyb: 34 bytes in all
      {"four random bytes", {0x9C, 0x21, 0x7E, 0x03}},
  };
  // Removes the log of earlier tests, so that the check at the end sees only lines written by
  // these packets.
  DeleteFile(vt::test::HomeDir() + "/AppLog.txt");
  for (const Case& c : cases) {
    CDbArchive packet;
    BuildPacket(packet, EXTEND_MSG_THS_GGYB, ArchiveOf(c.body));
    const Bytes bytes = BytesOf(packet);
    // The four extra bytes are the trailing count. For the integer request that makes 26 + 4 + 4 =
    // 34 bytes, with BodyLength 8 and RawLength 4: BodyLength includes the count, RawLength does
    // not.
    ASSERT_EQ(bytes.size(), kPacketHeadSize + c.body.size() + 4) << c.name;
    const tag_PACKET_HEAD_STRUCT head = HeadOf(bytes);
    EXPECT_EQ(head.MsgID, 10060) << c.name;
    EXPECT_EQ(head.BodyLength, static_cast<int32_t>(c.body.size() + 4)) << c.name;
    EXPECT_EQ(head.RawLength, static_cast<int32_t>(c.body.size())) << c.name;
    EXPECT_EQ(head.IsPacked, 0) << c.name;
    EXPECT_EQ(head.Crc32, c.body.empty() ? 0u : CCrc32::Of(c.body.data(), c.body.size())) << c.name;
    EXPECT_EQ(head.Magic, kPacketMagic) << c.name;
    EXPECT_EQ(Bytes(bytes.begin() + kPacketHeadSize, bytes.end() - 4), c.body) << c.name;
    EXPECT_EQ(DecodeFixed32(bytes.data() + bytes.size() - 4), c.body.size()) << c.name;
  }
  EXPECT_EQ(LogText(), "") << "a body that does not shrink is no packing error";
}

TEST(PacketFrame, BodiesThatShrinkArePackedAndComeBackWhole) {
  const Bytes body = Text(6000);
  CDbArchive packet;
  BuildPacket(packet, EXTEND_MSG_DDX_SORT, ArchiveOf(body));
  const Bytes bytes = BytesOf(packet);
  const tag_PACKET_HEAD_STRUCT head = HeadOf(bytes);
  EXPECT_EQ(head.IsPacked, 1);
  EXPECT_EQ(head.RawLength, 6000);
  EXPECT_LT(head.BodyLength, 1000);
  // The LZMA properties byte is (pb * 5 + lp) * 9 + lc, here (2 * 5 + 0) * 9 + 3 = 93 = 0x5D.
  EXPECT_EQ(head.LzmaProps[0], 0x5D) << "lc 3, lp 0, pb 2";
  const Bytes sent(bytes.begin() + kPacketHeadSize, bytes.end() - 4);
  EXPECT_EQ(head.Crc32, CCrc32::Of(sent.data(), sent.size())) << "the CRC covers the packed bytes";

  CDbArchive received;
  ASSERT_TRUE(Receive(bytes, received));
  EXPECT_EQ(BytesOf(received), body);
  // The unpacked archive must be in reading mode, ready for its texts to be popped.
  EXPECT_FALSE(received.IsStoring());
}

TEST(PacketFrame, TheReceiverDropsDamagedBodiesWithTheirLogLine) {
  const Bytes body = Text(3000);
  CDbArchive built;
  BuildPacket(built, EXTEND_MSG_DDX_SORT, ArchiveOf(body));
  const Bytes good = BytesOf(built);

  Bytes flipped = good;
  // Flips one bit inside the packed bytes. The CRC is taken over those bytes, so the damage is
  // found before unpacking and the log shows the CRC line.
  flipped[kPacketHeadSize + 10] ^= 0x01;
  DeleteFile(vt::test::HomeDir() + "/AppLog.txt");
  CDbArchive out;
  EXPECT_FALSE(Receive(flipped, out));
  EXPECT_EQ(Occurrences(LogText(), "核对CRC校验码失败，包被丢弃！\r\n"), 1);

  // The stated unpacked size is bounded before anything is allocated.
  for (int32_t raw : {0, -1, kMaxBodyLength + 1, INT32_MAX}) {
    Bytes stated = good;
    // RawLength lies at byte 8, after MsgID and BodyLength. The CRC does not cover the header, so
    // the changed packet passes that check and is dropped by the unpacking step, as the other log
    // line shows.
    EncodeFixed32(stated.data() + 8, static_cast<uint32_t>(raw));
    DeleteFile(vt::test::HomeDir() + "/AppLog.txt");
    EXPECT_FALSE(Receive(stated, out)) << raw;
    EXPECT_EQ(Occurrences(LogText(), "解压缩数据包失败，包被丢弃！\r\n"), 1) << raw;
  }

  // Only BodyLength decides: a trailing count that disagrees is not read.
  Bytes count = good;
  EncodeFixed32(count.data() + count.size() - 4, 7);
  ASSERT_TRUE(Receive(count, out));
  EXPECT_EQ(BytesOf(out), body);

  tag_PACKET_HEAD_STRUCT headOnly = HeadOf(good);
  headOnly.BodyLength = 0;
  EXPECT_FALSE(VerifyAndUnpackBody(headOnly, good.data() + kPacketHeadSize, out));
}

// A few kilobytes of LZMA that unpack to megabytes of "[0,0,0,..." never reach the JSON
// reader, and neither does a body that large sent unpacked; a body right at the bound does.
TEST(PacketFrame, BodiesPastTheTextBoundAreDropped) {
  const auto zeros = [](size_t size) {
    Bytes bytes(size, '0');
    for (size_t i = 1; i < size; i += 2) bytes[i] = ',';
    bytes[0] = '[';
    return bytes;
  };
  const auto packed = [](const Bytes& body) {
    CDbArchive packet;
    BuildPacket(packet, EXTEND_MSG_DDX_SORT, ArchiveOf(body));
    return BytesOf(packet);
  };
  // Builds the packet by hand because BuildPacket would pack a body that shrinks, as this
  // repetitive text does. IsPacked keeps its default, and the count stays four zero bytes, which
  // the receiver does not read.
  const auto plain = [](const Bytes& body) {
    tag_PACKET_HEAD_STRUCT head;
    head.MsgID = EXTEND_MSG_DDX_SORT;
    head.BodyLength = static_cast<int32_t>(body.size() + 4);
    head.RawLength = static_cast<int32_t>(body.size());
    head.Crc32 = CCrc32::Of(body.data(), body.size());
    head.Magic = kPacketMagic;
    Bytes packet(kPacketHeadSize);
    WritePacketHead(head, packet.data());
    packet.insert(packet.end(), body.begin(), body.end());
    packet.resize(packet.size() + 4);
    return packet;
  };
  const Bytes bomb = packed(zeros(kMaxUnpackedLength + 1));
  // Makes sure the case is a real one: a packet this small passes a limit on received bytes, so
  // only the limit on the unpacked size can stop it.
  ASSERT_LT(bomb.size(), 64u * 1024) << "a bomb: small on the wire";
  const struct {
    const char* name;
    Bytes packet;
    bool taken;
  } cases[] = {
      {"packed, one byte past the bound", bomb, false},
      {"packed, at the bound", packed(zeros(kMaxUnpackedLength)), true},
      {"unpacked, one byte past the bound", plain(Text(kMaxUnpackedLength + 1)), false},
      {"unpacked, at the bound", plain(Text(kMaxUnpackedLength)), true},
  };
  for (const auto& c : cases) {
    CDbArchive out;
    EXPECT_EQ(Receive(c.packet, out), c.taken) << c.name;
    if (c.taken) {
      EXPECT_EQ(out.Size(), static_cast<uint32_t>(kMaxUnpackedLength)) << c.name;
    }
  }
}

TEST(PacketFrame, HeadersAreCheckedForMagicAndLength) {
  CDbArchive packet;
  MakeHeartbeatPacket(packet);
  Bytes head = BytesOf(packet);
  EXPECT_TRUE(IsValidPacketHead(head));
  EXPECT_FALSE(IsValidPacketHead(std::span<const uint8_t>(head.data(), 25)));
  // Byte 25 is the last byte of the magic; the length is right again, so the magic alone makes the
  // header invalid.
  head[25] ^= 0x01;
  EXPECT_FALSE(IsValidPacketHead(head));

  struct Case {
    int32_t length;
    bool accepted;
  };
  // A length of 0 means a header alone. Any other body ends with the four-byte count, so 1 and 3
  // are too short and 4 is an empty body with its count. The upper bound itself is still accepted.
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{3, false}, Case{4, true}, Case{kMaxBodyLength, true},
                        Case{kMaxBodyLength + 1, false}, Case{-1, false}, Case{INT32_MIN, false}}) {
    EXPECT_EQ(IsAcceptedBodyLength(c.length), c.accepted) << c.length;
  }
}

TEST(PacketFrame, TextsArePoppedFromTheEndAndCheckedAgainstWhatIsLeft) {
  CDbArchive body;
  body.SetStoring(true);
  // The wide text is written first and so comes out last: popping takes from the end, in the
  // reverse order of writing.
  body.WriteString(CXStringT(u"原因"));
  PushNarrowText(body, "{\"a\":1}");
  body.SetStoring(false);
  std::string narrow;
  ASSERT_TRUE(PopNarrowText(body, narrow));
  EXPECT_EQ(narrow, "{\"a\":1}");
  EXPECT_EQ(PopWideText(body), CXStringT(u"原因"));
  EXPECT_EQ(body.Size(), 0u);

  // A count past what is left, a count of 0, or too few bytes for a count: nothing popped.
  for (const Bytes& bad : {Bytes{'a', 0, 9, 0, 0, 0}, Bytes{'a', 0, 0, 0, 0, 0}, Bytes{2, 0, 0}}) {
    // The last four bytes are the count. In the first case it says 9 with two bytes before it, in
    // the second it is 0, and the third has three bytes in all. The unchanged size shows that a
    // refused pop takes nothing, not even the count.
    CDbArchive ar = ArchiveOf(bad);
    EXPECT_FALSE(PopNarrowText(ar, narrow));
    EXPECT_EQ(ar.Size(), bad.size());
    CXStringT wide;
    EXPECT_FALSE(PopWideText(ar, wide));
    EXPECT_EQ(ar.Size(), bad.size());
  }
  // A text without its zero ends at its count.
  CDbArchive unterminated = ArchiveOf(Bytes{'o', 'k', 2, 0, 0, 0});
  EXPECT_EQ(PopNarrowText(unterminated), "ok");
}

}  // namespace
