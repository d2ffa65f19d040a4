// Packets of the quote-server protocol: requests built here and replies read from the
// receive stream. All integers are little-endian. A reply's body may be a zlib stream
// that inflates to the length its header announces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Request: 0C, uint32 sequence, 01, uint16 body length twice, uint16 command, fields.
// Reply: uint32 mark, byte 4 (0x1C: compressed), 5 bytes, uint16 command, uint16 body
// length as sent, uint16 body length inflated, body.
inline constexpr size_t kDuvRequestCapacity = 2048;
inline constexpr size_t kDuvRequestHeaderSize = 10;
inline constexpr size_t kDuvReplyHeaderSize = 16;
inline constexpr uint32_t kDuvReplyMark = 0x0074CBB1;
inline constexpr uint8_t kDuvCompressedFlag = 0x1C;

inline constexpr uint16_t kDuvCmdCount = 1102;  // securities of a market
inline constexpr uint16_t kDuvCmdList = 1104;   // up to 1000 list records from an index
inline constexpr uint16_t kDuvCmdQuote = 1324;

inline constexpr size_t kDuvListRecordSize = 29;
inline constexpr uint16_t kDuvListPage = 1000;

// One entry of a list reply.
struct tag_DUV_SECURITY_STRUCT {
  std::string strCode;  // 6 ASCII characters
  std::string strName;  // GBK, trailing blanks removed
  uint16_t wValue = 0;
  uint8_t byValue = 0;
  float fValue = 0;
};

class CDuvPacket {
 public:
  // A new request: the ten header bytes 0C 00 00 00 00 01 0A 00 0A 00.
  CDuvPacket();

  static std::shared_ptr<CDuvPacket> MakeCountRequest(uint16_t market);
  static std::shared_ptr<CDuvPacket> MakeListRequest(uint16_t market, uint16_t start);
  static std::shared_ptr<CDuvPacket> MakeQuoteRequest();

  // Appends a field to a request; a field that would pass kDuvRequestCapacity is dropped.
  void AppendUInt16(uint16_t value);
  void AppendUInt32(uint32_t value);
  void AppendBytes(const void* bytes, size_t size);
  // Writes the sequence number and both body lengths, as the request is sent.
  void Stamp(uint32_t sequence);

  // Takes the one reply at the start of `data`: it must begin with the mark and hold its
  // whole body; a compressed body must inflate to exactly the announced length. Returns
  // the bytes taken (header and body), or 0 when the bytes are not such a reply.
  size_t Parse(const uint8_t* data, size_t size);

  // Reads at the cursor of a parsed reply's body; false, with nothing read, when the
  // body has fewer bytes left.
  bool ReadUInt8(uint8_t& value);
  bool ReadUInt16(uint16_t& value);
  bool ReadFloat(float& value);
  bool ReadBytes(void* out, size_t size);
  bool Skip(size_t size);
  size_t Remaining() const { return m_bodyEnd - m_cursor; }

  uint16_t GetCommand() const;
  const uint8_t* GetData() const { return m_bytes.data(); }
  size_t GetLength() const { return m_bytes.size(); }
  bool HasInflatedBody() const { return m_inflated; }
  const std::vector<uint8_t>& GetInflatedBody() const { return m_body; }

  // Writes the packet to "<folder>/<time> - <counter> - <command> - <length> - 0" and,
  // when it had a compressed body, the inflated body to the same name ending in " - 1".
  // Files that cannot be written are skipped.
  void Dump(const std::string& folder, uint32_t counter, int64_t time) const;

 private:
  const uint8_t* Body() const { return m_inflated ? m_body.data() : m_bytes.data(); }

  std::vector<uint8_t> m_bytes;
  std::vector<uint8_t> m_body;  // the inflated body
  bool m_inflated = false;
  size_t m_cursor = 0;
  size_t m_bodyEnd = 0;
};

// Where the receive stream stands: what to do with the bytes held.
struct tag_DUV_FRAME_STRUCT {
  enum Kind {
    kNeedMore,  // wait for more bytes
    kGarbage,   // drop `size` bytes that do not begin a reply
    kTooLong,   // the reply at the start would pass the limit
    kReply,     // a whole reply of `size` bytes is at the start
  };
  Kind kind = kNeedMore;
  size_t size = 0;
};

// Frames the stream by the reply header: replies are at most `limit` bytes long.
tag_DUV_FRAME_STRUCT ScanDuvReply(const uint8_t* data, size_t size, size_t limit);

// Reply bodies. Each is all or nothing: false when the body is shorter than its counts.
bool ReadDuvCount(CDuvPacket& reply, uint16_t& count);
bool ReadDuvList(CDuvPacket& reply, std::vector<tag_DUV_SECURITY_STRUCT>& records);
bool ReadDuvQuote(CDuvPacket& reply);

// The next number of the library-wide dump counter, from 0.
uint32_t NextDuvDumpCounter();
