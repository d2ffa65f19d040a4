// Quote-server packets byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drivers/tongshi/DuvPacket.h"
#include "drivers/tongshi/tests/FakeQuoteServer.h"
#include "platform/core/Files.h"
#include "testsupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vt::test::CFakeQuoteServer;

// The return value is a copy of the whole packet after stamping, so comparisons cover header and
// fields together. The expected bytes put the sequence in bytes 1 to 4, low byte first: 0x01020304
// gives 04 03 02 01.
Bytes Stamped(const std::shared_ptr<CDuvPacket>& packet, uint32_t sequence) {
  packet->Stamp(sequence);
  return Bytes(packet->GetData(), packet->GetData() + packet->GetLength());
}

TEST(DuvPacket, BuildsEachRequest) {
  struct Case {
    const char* name;
    std::shared_ptr<CDuvPacket> packet;
    uint32_t sequence;
    Bytes expected;
  };
  // After the 10 header bytes come the command and its fields, and both length fields count just
  // those. The list request has a two-byte command, market and start, so both say 6; start 2000 is
  // 0x07D0 and goes out as D0 07, and sequence 4999 is 0x1387, sent as 87 13.
  const Case cases[] = {
      {"count of market 0",
       CDuvPacket::MakeCountRequest(0),
       1,
       {0x0C, 0x01, 0, 0, 0, 0x01, 0x08, 0, 0x08, 0, 0x4E, 0x04, 0, 0, 0, 0, 0, 0}},
      {"count of market 1",
       CDuvPacket::MakeCountRequest(1),
       0x01020304,
       {0x0C, 0x04, 0x03, 0x02, 0x01, 0x01, 0x08, 0, 0x08, 0, 0x4E, 0x04, 0x01, 0, 0, 0, 0, 0}},
      {"list of market 0 from 2000",
       CDuvPacket::MakeListRequest(0, 2000),
       4999,
       {0x0C, 0x87, 0x13, 0, 0, 0x01, 0x06, 0, 0x06, 0, 0x50, 0x04, 0, 0, 0xD0, 0x07}},
      {"1324", CDuvPacket::MakeQuoteRequest(), 8, {0x0C, 0x08, 0,    0, 0,   0x01, 0x12, 0,   0x12, 0,
                                                   0x2C, 0x05, 0x01, 0, '6', '0',  '0',  '0', '0',  '0',
                                                   0x04, 0,    0x04, 0, 0,   0,    0x18, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Stamped(c.packet, c.sequence), c.expected);
  }

  // A packet with nothing appended is the bare 10-byte header with sequence 0, and both length
  // fields read 0x0A.
  CDuvPacket fresh;
  EXPECT_EQ(Bytes(fresh.GetData(), fresh.GetData() + fresh.GetLength()),
            (Bytes{0x0C, 0, 0, 0, 0, 0x01, 0x0A, 0, 0x0A, 0}));
}

TEST(DuvPacket, DropsARequestFieldThatWouldPassItsCapacity) {
  CDuvPacket packet;
  // The filler leaves exactly one free byte: header plus capacity minus header minus 1 gives a
  // length of capacity - 1.
  const Bytes filler(kDuvRequestCapacity - kDuvRequestHeaderSize - 1, 0xAA);
  packet.AppendBytes(filler.data(), filler.size());
  packet.AppendUInt16(0x1234);  // one byte short of room
  EXPECT_EQ(packet.GetLength(), kDuvRequestCapacity - 1);
  // A field that did not fit is dropped whole and does not close the packet, so a one-byte field
  // still takes the last place. The four-byte field after it meets a full packet and changes
  // nothing.
  packet.AppendBytes("z", 1);
  packet.AppendUInt32(7);
  EXPECT_EQ(packet.GetLength(), kDuvRequestCapacity);
  // The last byte must be 'z', which also shows that no half of the dropped 0x1234 was left
  // behind.
  EXPECT_EQ(packet.GetData()[kDuvRequestCapacity - 1], 'z');
}

// One list record as the wire carries it.
Bytes ListRecord(const std::string& code, uint16_t value, const std::string& name, uint8_t small, float number) {
  // Nothing is padded here, so callers must pass the exact widths: a 6-character code and an
  // 8-character name make a record of 6 + 2 + 8 + 4 + 1 + 4 + 4 = 29 bytes.
  Bytes record(code.begin(), code.end());
  // Low byte first: 513 is 0x0201 and becomes 01 02, so a reader that swapped the bytes would get
  // 258.
  record.push_back(static_cast<uint8_t>(value));
  record.push_back(static_cast<uint8_t>(value >> 8));
  record.insert(record.end(), name.begin(), name.end());
  // Filler that the tests check in no field. A reader that skipped the wrong number of bytes would
  // get 0xEE or shifted bytes in the values that follow.
  record.insert(record.end(), 4, 0xEE);
  record.push_back(small);
  // The float is copied as it lies in memory, so the record has the host's byte order.
  const auto* bits = reinterpret_cast<const uint8_t*>(&number);
  record.insert(record.end(), bits, bits + 4);
  record.insert(record.end(), 4, 0xEE);
  return record;
}

// The same check runs on the plain and the compressed form of a body, so the readers must give
// equal results whether or not Parse had to inflate.
TEST(DuvPacket, ReadsEachReplyPlainAndCompressed) {
  // The body opens with the record count as a 16-bit number, low byte first.
  Bytes listBody = {2, 0};
  for (const Bytes& record : {ListRecord("600000", 513, "ABC     ", 7, 1.5f),
                              ListRecord("000001", 2, "\xC6\xBD\xB0\xB2\t\r\n ", 0, -2.25f)}) {
    listBody.insert(listBody.end(), record.begin(), record.end());
  }
  const Bytes countBody = {0xC4, 0x09};
  // A count of 2 is followed by eight bytes that belong to the entries and one extra byte, 0x99,
  // which must still be unread afterwards.
  const Bytes quoteBody = {2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0x99};

  struct Case {
    const char* name;
    Bytes reply;
    uint16_t command;
    bool inflated;
    std::function<void(CDuvPacket&)> check;
  };
  auto checkCount = [](CDuvPacket& reply) {
    uint16_t count = 0;
    ASSERT_TRUE(ReadDuvCount(reply, count));
    EXPECT_EQ(count, 2500);
  };
  auto checkList = [](CDuvPacket& reply) {
    std::vector<tag_DUV_SECURITY_STRUCT> records;
    ASSERT_TRUE(ReadDuvList(reply, records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].strCode, "600000");
    EXPECT_EQ(records[0].strName, "ABC") << "trailing blanks go";
    EXPECT_EQ(records[0].wValue, 513);
    EXPECT_EQ(records[0].byValue, 7);
    EXPECT_EQ(records[0].fValue, 1.5f);
    EXPECT_EQ(records[1].strCode, "000001");
    EXPECT_EQ(records[1].strName, "\xC6\xBD\xB0\xB2") << "GBK kept, tab, CR, LF and blank cut";
    EXPECT_EQ(records[1].fValue, -2.25f);
    EXPECT_EQ(reply.Remaining(), 0u);
  };
  auto checkQuote = [](CDuvPacket& reply) {
    EXPECT_TRUE(ReadDuvQuote(reply));
    EXPECT_EQ(reply.Remaining(), 1u) << "the rest is not read";
  };
  const Case cases[] = {
      {"plain count", CFakeQuoteServer::Reply(kDuvCmdCount, countBody, false), kDuvCmdCount, false, checkCount},
      {"compressed count", CFakeQuoteServer::Reply(kDuvCmdCount, countBody, true), kDuvCmdCount, true, checkCount},
      {"plain list", CFakeQuoteServer::Reply(kDuvCmdList, listBody, false), kDuvCmdList, false, checkList},
      {"compressed list", CFakeQuoteServer::Reply(kDuvCmdList, listBody, true), kDuvCmdList, true, checkList},
      {"plain 1324", CFakeQuoteServer::Reply(kDuvCmdQuote, quoteBody, false), kDuvCmdQuote, false, checkQuote},
      {"compressed 1324", CFakeQuoteServer::Reply(kDuvCmdQuote, quoteBody, true), kDuvCmdQuote, true, checkQuote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = c.reply;
    // With more bytes behind the reply, Parse must return the length of the first reply alone and
    // not the size of the stream.
    stream.insert(stream.end(), {0xB1, 0xCB, 0x74, 0x00});  // the start of the next reply
    CDuvPacket reply;
    ASSERT_EQ(reply.Parse(stream.data(), stream.size()), c.reply.size());
    EXPECT_EQ(reply.GetCommand(), c.command);
    EXPECT_EQ(reply.HasInflatedBody(), c.inflated);
    // GetData gives the received bytes even when the body was inflated; the readers called by the
    // check work on the inflated body instead.
    EXPECT_EQ(Bytes(reply.GetData(), reply.GetData() + reply.GetLength()), c.reply) << "kept as received";
    c.check(reply);
  }

  // The reply header byte for byte, as the fake server writes it.
  EXPECT_EQ(CFakeQuoteServer::Reply(kDuvCmdCount, countBody, false),
            (Bytes{0xB1, 0xCB, 0x74, 0x00, 0, 0, 0, 0, 0, 0, 0x4E, 0x04, 2, 0, 2, 0, 0xC4, 0x09}));
}

TEST(DuvPacket, RefusesRepliesItCannotTake) {
  const Bytes good = CFakeQuoteServer::Reply(kDuvCmdCount, {5, 0}, false);
  Bytes noMark = good;
  // Flipping the first byte breaks the four-byte mark that a reply must start with.
  noMark[0] ^= 0xFF;
  Bytes shortBody = CFakeQuoteServer::Reply(kDuvCmdList, {9, 0, 1, 2}, false);
  // The header still announces four body bytes, but three are left.
  shortBody.pop_back();
  Bytes longer = CFakeQuoteServer::Reply(kDuvCmdList, Bytes(40, 1), true);
  // Bytes 14 and 15 hold the inflated length, here raised from 40 to 41. The sent length in bytes
  // 12 and 13 stays right, so the reply is whole and fails only on inflating.
  longer[14] += 1;  // announces more than the stream inflates to
  Bytes shorter = CFakeQuoteServer::Reply(kDuvCmdList, Bytes(40, 1), true);
  shorter[14] -= 1;
  Bytes broken = CFakeQuoteServer::Reply(kDuvCmdList, Bytes(40, 1), true);
  // The body starts at offset 16, so offset 20 lies behind the two-byte zlib header. That header
  // stays intact and the damage is met while inflating.
  broken[20] ^= 0x55;  // inside the deflate stream

  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"no mark", noMark},
      {"header only", Bytes(good.begin(), good.begin() + 15)},
      {"body cut short", shortBody},
      {"inflates to less than announced", longer},
      {"inflates to more than announced", shorter},
      {"broken stream", broken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDuvPacket reply;
    // Zero means that no reply was taken. A refused reply must also leave no body behind, or a
    // caller could read fields from a half-checked packet.
    EXPECT_EQ(reply.Parse(c.bytes.data(), c.bytes.size()), 0u);
    uint16_t value = 0;
    EXPECT_FALSE(reply.ReadUInt16(value)) << "nothing to read";
  }
}

TEST(DuvPacket, ReadsAFlaggedBodyWithoutTheZlibPrefixAsPlain) {
  Bytes reply = CFakeQuoteServer::Reply(kDuvCmdCount, {0x78, 0x01}, false);
  // The flag alone does not make a body compressed. These two bytes are not inflated, and they are
  // read as the count 0x0178, low byte first.
  reply[4] = kDuvCompressedFlag;
  CDuvPacket packet;
  ASSERT_EQ(packet.Parse(reply.data(), reply.size()), reply.size());
  EXPECT_FALSE(packet.HasInflatedBody());
  uint16_t count = 0;
  ASSERT_TRUE(ReadDuvCount(packet, count));
  EXPECT_EQ(count, 0x0178);
}

TEST(DuvPacket, ReadsBodiesOnlyAsFarAsTheyGo) {
  struct Case {
    const char* name;
    uint16_t command;
    Bytes body;
  };
  const Case cases[] = {
      {"empty count", kDuvCmdCount, {}},
      {"list counts two records, holds one", kDuvCmdList,
       [] {
         // The count says two while one full record follows, so the reader fails on the second
         // after the first was readable.
         Bytes body = {2, 0};
         const Bytes record = ListRecord("600000", 1, "ABCDEFGH", 1, 1);
         body.insert(body.end(), record.begin(), record.end());
         return body;
       }()},
      {"list record cut short", kDuvCmdList, {1, 0, '6', '0', '0'}},
      {"1324 counts more than it holds", kDuvCmdQuote, {3, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = CFakeQuoteServer::Reply(c.command, c.body, true);
    CDuvPacket reply;
    // Parse must succeed here: the replies are well framed, and only the content is shorter than
    // its count claims. That puts the failure in the body readers.
    ASSERT_NE(reply.Parse(bytes.data(), bytes.size()), 0u);
    uint16_t count = 0;
    std::vector<tag_DUV_SECURITY_STRUCT> records;
    const bool read = c.command == kDuvCmdCount  ? ReadDuvCount(reply, count)
                      : c.command == kDuvCmdList ? ReadDuvList(reply, records)
                                                 : ReadDuvQuote(reply);
    EXPECT_FALSE(read);
    // The list is all or nothing: the complete first record of the two-record case must not reach
    // the caller when the second is missing.
    EXPECT_TRUE(records.empty());
  }
}

TEST(DuvPacket, FramesTheReceiveStream) {
  const Bytes reply = CFakeQuoteServer::Reply(kDuvCmdCount, {1, 0}, false);
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  Bytes tooLong = reply;
  // The length field becomes 0x9FF0, which is 40944. The copy for the fitting case must be taken
  // before the low byte is raised to 0xF1, which makes the whole reply 40961 bytes.
  tooLong[12] = 0xF0;
  tooLong[13] = 0x9F;  // 16 + 40944 = 40960 fits exactly, one more does not
  Bytes fits = tooLong;
  tooLong[12] = 0xF1;

  using Kind = tag_DUV_FRAME_STRUCT::Kind;
  struct Case {
    const char* name;
    Bytes bytes;
    Kind kind;
    // The meaning goes with the kind: bytes to discard for garbage, the length of the first reply,
    // the announced total for one that is too long, and 0 while more is needed.
    size_t size;
  };
  // A tail that may be the start of a mark is kept, so 1, 2, 0xB1, 0xCB discards only 2 bytes. A
  // reply that is too long is known from its 16 header bytes, without waiting for a body that
  // could never fit.
  const Case cases[] = {
      {"nothing", {}, Kind::kNeedMore, 0},
      {"a mark's first bytes", {0xB1, 0xCB, 0x74}, Kind::kNeedMore, 0},
      {"garbage", {1, 2, 3, 4, 5}, Kind::kGarbage, 5},
      {"garbage ending in a mark's first bytes", {1, 2, 0xB1, 0xCB}, Kind::kGarbage, 2},
      {"garbage before a reply", join({{9, 0xB1, 9}, reply}), Kind::kGarbage, 3},
      {"a header not yet whole", Bytes(reply.begin(), reply.begin() + 15), Kind::kNeedMore, 0},
      {"a body not yet whole", Bytes(reply.begin(), reply.end() - 1), Kind::kNeedMore, 0},
      {"a reply", reply, Kind::kReply, reply.size()},
      {"two replies", join({reply, reply}), Kind::kReply, reply.size()},
      {"a reply of the buffer's size", Bytes(fits.begin(), fits.begin() + 16), Kind::kNeedMore, 0},
      {"a reply longer than the buffer", Bytes(tooLong.begin(), tooLong.begin() + 16), Kind::kTooLong, 40961},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tag_DUV_FRAME_STRUCT frame = ScanDuvReply(c.bytes.data(), c.bytes.size(), 40960);
    EXPECT_EQ(frame.kind, c.kind);
    EXPECT_EQ(frame.size, c.size);
  }
}

TEST(DuvPacket, DumpsToFilesNamedByTimeCounterCommandAndLength) {
  const std::string folder = vt::test::HomeDir() + "/dump-names";
  ASSERT_TRUE(CreateDirectories(folder));
  Bytes body = {2, 0};
  // The body is 264 bytes, two for the count and 262 equal ones.
  body.resize(300 - 16 - 20, 0x33);  // deflates to far less than 284 bytes
  Bytes reply = CFakeQuoteServer::Reply(kDuvCmdQuote, body, true);
  // Pad the sent body to make the reply 300 bytes; the stream ignores what follows it.
  const size_t length = reply.size();
  reply.resize(300, 0);
  // The sent length must cover the padding: 284 is 0x011C, stored as 1C 01. The inflated length in
  // bytes 14 and 15 stays 264.
  reply[12] = static_cast<uint8_t>((300 - 16) & 0xFF);
  reply[13] = static_cast<uint8_t>((300 - 16) >> 8);
  // Had the reply already been 300 bytes or more, the resize would have cut the stream instead of
  // padding it.
  ASSERT_LT(length, 300u);

  CDuvPacket packet;
  ASSERT_EQ(packet.Parse(reply.data(), reply.size()), 300u);
  packet.Dump(folder, 7, 1700000000);
  // The name holds the time, the counter in four digits, the command in hex (1324 is 052c) and the
  // received length. The ending 0 marks the bytes as received and 1 the inflated body, yet both
  // names carry 300.
  EXPECT_EQ(vt::test::ReadBytes(folder + "/1700000000 - 0007 - 052c - 300 - 0"), reply);
  EXPECT_EQ(vt::test::ReadBytes(folder + "/1700000000 - 0007 - 052c - 300 - 1"), body);

  // A folder that does not exist costs nothing.
  packet.Dump(folder + "/missing", 8, 1700000000);
  // Dump does not create the folder it is given.
  EXPECT_FALSE(DirectoryExists(folder + "/missing"));
}

}  // namespace
