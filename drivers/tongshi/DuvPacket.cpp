/*
 * Builds requests and takes replies apart for the quote-server protocol. A request starts as a
 * header template, grows by appended fields, and gets its sequence number and lengths from Stamp.
 * On the way in, ScanDuvReply finds a whole reply in the stream, Parse copies it and inflates its
 * body if need be, and the read methods move one cursor through that body, so fields must be read
 * in wire order. The ReadDuv functions share that cursor and expect a freshly parsed reply.
 */
#include "drivers/tongshi/DuvPacket.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/Coding.h"

namespace {

constexpr uint8_t kMarkBytes[4] = {0xB1, 0xCB, 0x74, 0x00};
// The table holds the mark in stream order, lowest byte first. Changing kDuvReplyMark stops the
// build here, because the table must change with it.
static_assert(kDuvReplyMark == 0x0074CBB1);

std::string FixedText(const uint8_t* bytes, size_t width) {
  const auto* text = reinterpret_cast<const char*>(bytes);
  return std::string(text, strnlen(text, width));
}

void WriteFile(const std::string& path, const uint8_t* bytes, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

}  // namespace

CDuvPacket::CDuvPacket() : m_bytes{0x0C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x00, 0x0A, 0x00} {}

std::shared_ptr<CDuvPacket> CDuvPacket::MakeCountRequest(uint16_t market) {
  auto packet = std::make_shared<CDuvPacket>();
  packet->AppendUInt16(kDuvCmdCount);
  packet->AppendUInt16(market);
  packet->AppendUInt32(0);
  return packet;
}

std::shared_ptr<CDuvPacket> CDuvPacket::MakeListRequest(uint16_t market, uint16_t start) {
  auto packet = std::make_shared<CDuvPacket>();
  packet->AppendUInt16(kDuvCmdList);
  packet->AppendUInt16(market);
  packet->AppendUInt16(start);
  return packet;
}

std::shared_ptr<CDuvPacket> CDuvPacket::MakeQuoteRequest() {
  auto packet = std::make_shared<CDuvPacket>();
  packet->AppendUInt16(kDuvCmdQuote);
  packet->AppendUInt16(1);
  packet->AppendBytes("600000", 6);
  packet->AppendUInt16(4);
  packet->AppendUInt16(4);
  packet->AppendUInt16(0);
  packet->AppendUInt16(280);
  return packet;
}

void CDuvPacket::AppendUInt16(uint16_t value) {
  uint8_t bytes[2];
  EncodeFixed16(bytes, value);
  AppendBytes(bytes, sizeof(bytes));
}

void CDuvPacket::AppendUInt32(uint32_t value) {
  uint8_t bytes[4];
  EncodeFixed32(bytes, value);
  AppendBytes(bytes, sizeof(bytes));
}

void CDuvPacket::AppendBytes(const void* bytes, size_t size) {
  if (size > kDuvRequestCapacity - m_bytes.size()) return;
  const auto* from = static_cast<const uint8_t*>(bytes);
  m_bytes.insert(m_bytes.end(), from, from + size);
}

// The length counts everything after the ten header bytes, the command included: a count request
// has 2 + 2 + 4 = 8 body bytes and is 18 bytes long.
void CDuvPacket::Stamp(uint32_t sequence) {
  const auto bodyLength = static_cast<uint16_t>(m_bytes.size() - kDuvRequestHeaderSize);
  EncodeFixed32(&m_bytes[1], sequence);
  EncodeFixed16(&m_bytes[6], bodyLength);
  EncodeFixed16(&m_bytes[8], bodyLength);
}

// A failure leaves the packet empty, with nothing to read: the old content goes first, and the new
// bytes are stored only once all checks have passed.
size_t CDuvPacket::Parse(const uint8_t* data, size_t size) {
  m_bytes.clear();
  m_body.clear();
  m_inflated = false;
  m_cursor = m_bodyEnd = 0;
  if (size < kDuvReplyHeaderSize || DecodeFixed32(data) != kDuvReplyMark) return 0;
  const size_t bodyLength = DecodeFixed16(data + 12);
  const size_t total = kDuvReplyHeaderSize + bodyLength;
  if (size < total) return 0;

  const uint8_t* body = data + kDuvReplyHeaderSize;
  // The flag alone does not decide: a body that does not start with 78 9C is read as it stands.
  const bool compressed = data[4] == kDuvCompressedFlag && bodyLength >= 2 && body[0] == 0x78 && body[1] == 0x9C;
  if (compressed) {
    const size_t announced = DecodeFixed16(data + 14);
    // At least one byte is allotted, so that data() can be passed on even for an announced length
    // of 0. A stream longer than announced does not fit and makes uncompress fail; a shorter one
    // is caught by comparing the lengths.
    std::vector<uint8_t> inflated(std::max<size_t>(announced, 1));
    uLongf inflatedLength = announced;
    if (uncompress(inflated.data(), &inflatedLength, body, bodyLength) != Z_OK || inflatedLength != announced) {
      return 0;
    }
    inflated.resize(announced);
    m_body = std::move(inflated);
    m_inflated = true;
    m_bodyEnd = announced;
  } else {
    // A plain body is read in place from m_bytes, so the cursor starts past the header; an
    // inflated body has its own buffer and starts at 0.
    m_cursor = kDuvReplyHeaderSize;
    m_bodyEnd = total;
  }
  m_bytes.assign(data, data + total);
  return total;
}

bool CDuvPacket::ReadBytes(void* out, size_t size) {
  if (size > Remaining()) return false;
  if (size != 0) std::memcpy(out, Body() + m_cursor, size);
  m_cursor += size;
  return true;
}

bool CDuvPacket::ReadUInt8(uint8_t& value) { return ReadBytes(&value, 1); }

bool CDuvPacket::ReadUInt16(uint16_t& value) {
  uint8_t bytes[2];
  if (!ReadBytes(bytes, sizeof(bytes))) return false;
  value = DecodeFixed16(bytes);
  return true;
}

bool CDuvPacket::ReadFloat(float& value) {
  uint8_t bytes[4];
  if (!ReadBytes(bytes, sizeof(bytes))) return false;
  const uint32_t bits = DecodeFixed32(bytes);
  std::memcpy(&value, &bits, sizeof(value));
  return true;
}

bool CDuvPacket::Skip(size_t size) {
  if (size > Remaining()) return false;
  m_cursor += size;
  return true;
}

// The command sits at offset 10 in both directions: right after a request's header, but inside a
// reply's. A packet too short to hold it gives 0.
uint16_t CDuvPacket::GetCommand() const { return m_bytes.size() >= 12 ? DecodeFixed16(&m_bytes[10]) : 0; }

void CDuvPacket::Dump(const std::string& folder, uint32_t counter, int64_t time) const {
  char name[96];
  std::snprintf(name, sizeof(name), "/%" PRId64 " - %04u - %04x - %zu", time, counter,
                static_cast<unsigned>(GetCommand()), m_bytes.size());
  const std::string base = folder + name;
  WriteFile(base + " - 0", m_bytes.data(), m_bytes.size());
  if (m_inflated) WriteFile(base + " - 1", m_body.data(), m_body.size());
}

tag_DUV_FRAME_STRUCT ScanDuvReply(const uint8_t* data, size_t size, size_t limit) {
  const uint8_t* mark = std::search(data, data + size, std::begin(kMarkBytes), std::end(kMarkBytes));
  if (mark == data) {
    if (size < kDuvReplyHeaderSize) return {tag_DUV_FRAME_STRUCT::kNeedMore, 0};
    const size_t total = kDuvReplyHeaderSize + DecodeFixed16(data + 12);
    // Tested before completeness, so an oversized reply is known from its header and nobody waits
    // for bytes that would not fit.
    if (total > limit) return {tag_DUV_FRAME_STRUCT::kTooLong, total};
    if (size < total) return {tag_DUV_FRAME_STRUCT::kNeedMore, 0};
    return {tag_DUV_FRAME_STRUCT::kReply, total};
  }
  if (mark != data + size) return {tag_DUV_FRAME_STRUCT::kGarbage, static_cast<size_t>(mark - data)};
  // No whole mark: keep a tail that may be the start of one.
  size_t keep = std::min<size_t>(size, sizeof(kMarkBytes) - 1);
  while (keep > 0 && std::memcmp(data + size - keep, kMarkBytes, keep) != 0) --keep;
  if (keep == size) return {tag_DUV_FRAME_STRUCT::kNeedMore, 0};
  return {tag_DUV_FRAME_STRUCT::kGarbage, size - keep};
}

bool ReadDuvCount(CDuvPacket& reply, uint16_t& count) { return reply.ReadUInt16(count); }

bool ReadDuvList(CDuvPacket& reply, std::vector<tag_DUV_SECURITY_STRUCT>& records) {
  uint16_t count = 0;
  // Dividing gives the whole records left: 60 bytes hold 2, so a count of 3 is refused and the
  // caller's records stay untouched. Each pass takes 6 + 2 + 8 + 4 + 1 + 4 + 4 = 29 bytes, so
  // after this check the reads in the loop cannot fail.
  if (!reply.ReadUInt16(count) || reply.Remaining() / kDuvListRecordSize < count) return false;
  records.clear();
  records.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t code[6];
    uint8_t name[8];
    tag_DUV_SECURITY_STRUCT record;
    reply.ReadBytes(code, sizeof(code));
    reply.ReadUInt16(record.wValue);
    reply.ReadBytes(name, sizeof(name));
    reply.Skip(4);
    reply.ReadUInt8(record.byValue);
    reply.ReadFloat(record.fValue);
    reply.Skip(4);
    record.strCode = FixedText(code, sizeof(code));
    record.strName = FixedText(name, sizeof(name));
    const size_t end = record.strName.find_last_not_of(" \t\r\n");
    record.strName.erase(end == std::string::npos ? 0 : end + 1);
    records.push_back(std::move(record));
  }
  return true;
}

bool ReadDuvQuote(CDuvPacket& reply) {
  // Only checks that four bytes follow for each counted entry; their content is not decoded.
  uint16_t count = 0;
  return reply.ReadUInt16(count) && reply.Skip(size_t{count} * 4);
}

uint32_t NextDuvDumpCounter() {
  static std::atomic<uint32_t> counter{0};
  return counter.fetch_add(1);
}
