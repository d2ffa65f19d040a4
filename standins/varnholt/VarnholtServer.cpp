/*
 * Runs a loopback TCP server, with or without TLS, that accepts a login and then answers packets
 * with JSON replies, damaging them on demand. Control moves through Asio handlers on one thread:
 * Accept starts a connection, ReadHead and ReadBody collect a packet, Unpack checks it, Handle
 * chooses the answer, Frame builds it and Write queues it. That thread owns the connections, while
 * the fault setting and the counters are shared with callers under a lock. Senders outside the
 * thread post their work to it.
 */
#include "standins/varnholt/VarnholtServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "common/AppLog.h"
#include "common/Coding.h"
#include "common/Crc32.h"
#include "common/cipher/Rijndael.h"
#include "standins/LoopbackListen.h"
#include "standins/LoopbackTls.h"
#include "standins/simmarket/SimMarket.h"
#include "standins/varnholt/VarnholtReplies.h"
#include "store/archive/ByteArchive.h"
#include "store/archive/Lzma.h"

namespace varnholt {

namespace {

using boost::asio::ip::tcp;

// The sum of the fields as PutHead lays them out: three 4-byte integers, 1 flag byte, 5 property
// bytes, then the checksum and the magic number at 4 bytes each.
constexpr int kHeadSize = 26;
constexpr int32_t kMagic = 123456789;
constexpr size_t kKeptEntries = 1024;
// What a request may unpack to: a packed request is as small as the bound on its size.
constexpr int32_t kMaxUnpackedRequest = 64 * 1024;
constexpr int32_t kHeartbeat = 9000;
constexpr int32_t kLogin = 10000;
constexpr int32_t kLoginOk = 10010;
constexpr int32_t kLoginRefused = 10020;
// ReplyDocument has no case for this id; Frame puts it in a head to imitate a packet of an unknown
// kind.
constexpr int32_t kUnknownId = 10999;

// bodyLength counts the bytes sent plus the 4-byte count behind them, rawLength the body before
// packing, and crc covers the sent bytes without the count. The magic number is preset, so a new
// head is valid until a fault changes it.
struct Head {
  int32_t msgId = 0, bodyLength = 0, rawLength = 0;
  uint8_t packed = 0;
  std::array<uint8_t, 5> props{};
  uint32_t crc = 0;
  int32_t magic = kMagic;
};

// Fields are placed one by one because the struct cannot be copied whole: alignment usually puts
// two bytes of padding before crc, which makes it 28 bytes against 26 on the wire.
void PutHead(const Head& head, std::vector<uint8_t>& out) {
  uint8_t bytes[kHeadSize];
  EncodeFixed32(bytes, static_cast<uint32_t>(head.msgId));
  EncodeFixed32(bytes + 4, static_cast<uint32_t>(head.bodyLength));
  EncodeFixed32(bytes + 8, static_cast<uint32_t>(head.rawLength));
  bytes[12] = head.packed;
  std::memcpy(bytes + 13, head.props.data(), 5);
  EncodeFixed32(bytes + 18, head.crc);
  EncodeFixed32(bytes + 22, static_cast<uint32_t>(head.magic));
  out.insert(out.end(), bytes, bytes + kHeadSize);
}

// Checks nothing itself; bytes must hold a full head. A length with its top bit set turns negative
// here, which ReadHeadFrom relies on to reject it.
Head GetHead(const uint8_t* bytes) {
  Head head;
  head.msgId = static_cast<int32_t>(DecodeFixed32(bytes));
  head.bodyLength = static_cast<int32_t>(DecodeFixed32(bytes + 4));
  head.rawLength = static_cast<int32_t>(DecodeFixed32(bytes + 8));
  head.packed = bytes[12];
  std::memcpy(head.props.data(), bytes + 13, 5);
  head.crc = DecodeFixed32(bytes + 18);
  head.magic = static_cast<int32_t>(DecodeFixed32(bytes + 22));
  return head;
}

// A header-only packet.
std::vector<uint8_t> HeadOnly(int32_t msgId) {
  Head head;
  head.msgId = msgId;
  std::vector<uint8_t> out;
  PutHead(head, out);
  return out;
}

// The wire form of a packet, packed when that makes it smaller, damaged as the fault says.
std::vector<uint8_t> Frame(int32_t msgId, const std::vector<uint8_t>& body, VarnholtFault fault) {
  Head head;
  head.msgId = fault == VarnholtFault::UnknownId ? kUnknownId : msgId;
  // The raw length matters to a reader that has to unpack, so the two faults that damage it send a
  // packed body even where packing gains nothing.
  const bool forcePack = fault == VarnholtFault::TinyRawLength || fault == VarnholtFault::HugeRawLength;
  std::vector<uint8_t> sent = body;
  std::vector<uint8_t> packed;
  // Normally a body of 500 bytes that packs to 520 goes out plain. When forced, the limit passed
  // is 756, so the larger form is accepted.
  if (!body.empty() && PackLzmaRaw(body, forcePack ? body.size() + 256 : body.size(), packed, head.props) == LZMA_PACK_OK &&
      (forcePack || packed.size() < body.size())) {
    sent.swap(packed);
    head.packed = 1;
  }
  // A body of 1000 bytes packed to 300 gets rawLength 1000 and bodyLength 304, and the count at
  // the end of the packet is 300.
  head.rawLength = static_cast<int32_t>(body.size());
  head.bodyLength = static_cast<int32_t>(sent.size() + 4);
  head.crc = sent.empty() ? 0 : CCrc32::Of(sent.data(), sent.size());
  // Damage comes after the lengths and the checksum are worked out, so that they contradict the
  // packet. A flipped byte keeps the checksum of the intact bytes, and a false length leaves the
  // number of bytes sent unchanged.
  switch (fault) {
    case VarnholtFault::BadMagic: head.magic = kMagic + 1; break;
    case VarnholtFault::FlippedByte:
      if (!sent.empty()) sent[sent.size() / 2] ^= 0x5A;
      break;
    case VarnholtFault::TinyBodyLength: head.bodyLength = 2; break;
    case VarnholtFault::HugeBodyLength: head.bodyLength = 0x7FFFFFF0; break;
    case VarnholtFault::NegativeBodyLength: head.bodyLength = -8; break;
    case VarnholtFault::TinyRawLength: head.rawLength = 2; break;
    case VarnholtFault::HugeRawLength: head.rawLength = 0x7FFFFFF0; break;
    default: break;
  }
  std::vector<uint8_t> out;
  // Returns before the body and its count are added; a lone head must state a length of 0, or the
  // reader would wait for more bytes.
  if (fault == VarnholtFault::HeaderOnly) {
    head.bodyLength = 0;
    head.rawLength = 0;
    head.packed = 0;
    head.crc = 0;
    PutHead(head, out);
    return out;
  }
  PutHead(head, out);
  out.insert(out.end(), sent.begin(), sent.end());
  uint8_t count[4];
  EncodeFixed32(count, static_cast<uint32_t>(sent.size()));
  out.insert(out.end(), count, count + 4);
  return out;
}

// The report titles of FloodReports: 150 for the stock asked about, each title 1000
// characters long, then 20 for a stock id that no market lists. The report ids are
// FloodedReportId(stockId, 0 to 169).
std::string FloodedReportTitles(int32_t stockId) {
  const std::string title(1000, 'T');
  // Written by hand in the shape of the normal reply, each report inside an object with the member
  // "0". The titles alone come to 170,000 characters.
  std::string text = "{\"ReportInfoVector\":[";
  for (int i = 0; i < 170; ++i) {
    if (i > 0) text += ',';
    text += "{\"0\":{\"ReportID\":" + std::to_string(FloodedReportId(stockId, i)) +
            ",\"StockID\":" + std::to_string(i < 150 ? stockId : 987654) +
            ",\"ReportDate\":1700000000,\"ReportTitle\":\"" + title + "\",\"ReportContent\":\"\"}}";
  }
  return text + "]}";
}

// The counterpart of NarrowText: "abc" becomes 8 bytes, the three letters, a zero and the count 4,
// which includes the zero.
std::vector<uint8_t> NarrowBody(const std::string& text) {
  std::vector<uint8_t> body(text.begin(), text.end());
  body.push_back(0);
  uint8_t count[4];
  EncodeFixed32(count, static_cast<uint32_t>(text.size() + 1));
  body.insert(body.end(), count, count + 4);
  return body;
}

}  // namespace

// Handlers hold the server by plain pointer: Stop joins the thread before the server goes,
// and handlers still queued then are destroyed with the service, unrun.
struct CVarnholtServer::Impl {
  // One write of the queue, followed by a pause or by the end of the connection.
  struct Piece {
    std::vector<uint8_t> bytes;
    int pauseMs = 0;
    bool closeAfter = false;
  };
  // Kept alive by the open set and by the handlers that capture it. Drop takes it out of the set,
  // and the object goes when the last pending handler has finished.
  struct Connection : std::enable_shared_from_this<Connection> {
    explicit Connection(boost::asio::io_context& io) : socket(io), pause(io), deadline(io) {}
    tcp::socket socket;
    boost::asio::steady_timer pause;
    boost::asio::steady_timer deadline;  // the login, then each whole packet, must come by it
    bool loggedIn = false;
    std::unique_ptr<boost::asio::ssl::stream<tcp::socket&>> tls;  // goes before the socket's uses end

    // The connection's stream: through TLS when the server speaks TLS.
    template <class Operation>
    void OnStream(Operation operation) {
      // The two streams have different types, so the operation is a generic lambda, compiled once
      // for each.
      if (tls) {
        operation(*tls);
      } else {
        operation(socket);
      }
    }
    // Asio reads into this buffer and into body after the starting call has returned, so both live
    // in the connection and not on the stack.
    std::array<uint8_t, kHeadSize> head{};
    std::vector<uint8_t> body;
    std::deque<Piece> out;
    // True from the start of a write until the queue is empty, pauses included. Asio allows one
    // async_write at a time on a stream, and this flag keeps a second chain from starting.
    bool writing = false;
    std::vector<uint8_t> held;  // a reply waiting for the next one (coalesced writes)
  };

  explicit Impl(const tag_VARNHOLT_OPTIONS_STRUCT& settings)
      : options(settings), data(simmarket::CSimMarket::Get()), acceptor(io), acceptRetry(io) {}

  tag_VARNHOLT_OPTIONS_STRUCT options;
  CVarnholtData data;
  // Has to stay above the acceptor and acceptRetry: members are built in the order of declaration,
  // and both are built from it.
  boost::asio::io_context io;
  tcp::acceptor acceptor;
  CAcceptRetry acceptRetry;
  CLoopbackCredentials credentials;
  std::unique_ptr<boost::asio::ssl::context> tlsContext;  // with Tls only
  std::string certificatePem;
  std::thread thread;
  std::set<std::shared_ptr<Connection>> open;  // the server's thread only

  mutable std::mutex lock;  // the fault and the observations
  VarnholtFault fault = VarnholtFault::None;
  // 0 switches the fault off, a positive number is the count of replies still to damage, and a
  // negative one is not counted down, so the fault lasts until SetFault changes it.
  int faultReplies = 0;
  CRecentRing<int32_t> received{kKeptEntries};
  CRecentRing<tag_VARNHOLT_SEEN_REQUEST_STRUCT> requests{kKeptEntries};
  CRecentRing<std::pair<int32_t, bool>> sent{kKeptEntries};
  // openCount mirrors the size of the open set, so that other threads can read it without touching
  // the set.
  int connections = 0, openCount = 0, accepted = 0, refused = 0;
  CXStringT lastUser;

  // Looks at the fault without using it up, for the modes that shape writes.
  bool Is(VarnholtFault mode) const {
    std::lock_guard<std::mutex> guard(lock);
    return fault == mode && faultReplies != 0;
  }

  // The fault of the next reply to a request, used up by it.
  VarnholtFault TakeReplyFault() {
    std::lock_guard<std::mutex> guard(lock);
    if (faultReplies == 0) return VarnholtFault::None;
    // With a count of 2, two requests get the fault and the third gets None. The modes tested
    // below return before the count is lowered.
    const VarnholtFault taken = fault;
    if (taken == VarnholtFault::Silent || taken == VarnholtFault::SplitWrites || taken == VarnholtFault::CoalescedWrites) {
      return VarnholtFault::None;  // these shape the writes, not the reply
    }
    if (faultReplies > 0) --faultReplies;
    return taken;
  }

  void Accept() {
    // The socket must exist before the accept starts; capturing the connection keeps it alive
    // until the handler runs.
    auto connection = std::make_shared<Connection>(io);
    acceptor.async_accept(connection->socket, [self = this, connection](boost::system::error_code error) {
      if (error) {
        self->acceptRetry.After(error, [self] { self->Accept(); });
        return;
      }
      // The next accept starts first, so that the early returns below do not stop the server from
      // listening.
      self->Accept();
      // Another user's process, or one connection too many, is closed unserved.
      const bool ownUser = IsOwnUserPeer(connection->socket.native_handle());
      // The limit is tested before the insertion: with MaxConnections 2, a third connection is
      // closed while two are open. It enters neither the set nor the counters.
      if (!ownUser || static_cast<int>(self->open.size()) >= self->options.MaxConnections) {
        if (!ownUser) GetAppLog().Printf(u"模拟扩展数据服务器拒绝了另一用户的连接\r\n");
        boost::system::error_code ignored;
        connection->socket.close(ignored);
        return;
      }
      boost::system::error_code ignored;
      // Turns off Nagle's algorithm, so that TCP does not hold back small pieces to merge them,
      // which SplitWrites depends on.
      connection->socket.set_option(tcp::no_delay(true), ignored);
      self->open.insert(connection);
      {
        std::lock_guard<std::mutex> guard(self->lock);
        ++self->connections;
        self->openCount = static_cast<int>(self->open.size());
      }
      // Starts before the TLS handshake, so the time allowed for the login covers the handshake
      // too.
      self->ArmDeadline(connection, self->options.LoginWithinMs);
      if (!self->tlsContext) return self->ReadHead(connection);
      connection->tls = std::make_unique<boost::asio::ssl::stream<tcp::socket&>>(connection->socket, *self->tlsContext);
      connection->tls->async_handshake(boost::asio::ssl::stream_base::server,
                                       [self, connection](boost::system::error_code handshake) {
                                         if (handshake) return self->Drop(connection);
                                         self->ReadHead(connection);
                                       });
    });
  }

  // A connection that does not log in, or falls silent, in time goes.
  void ArmDeadline(const std::shared_ptr<Connection>& connection, int ms) {
    // Setting a new expiry cancels the wait in progress, whose handler then gets an error and does
    // nothing. Calling this again therefore replaces the deadline.
    connection->deadline.expires_after(std::chrono::milliseconds(ms));
    // The weak pointer lets a connection go while its timer is still waiting.
    connection->deadline.async_wait([self = this, weak = std::weak_ptr<Connection>(connection)](
                                        boost::system::error_code error) {
      const std::shared_ptr<Connection> expired = weak.lock();
      if (!error && expired != nullptr) self->Drop(expired);
    });
  }

  // Can run more than once for a connection: closing the socket fails the pending read and write,
  // and their handlers come here as well. The repeated calls find nothing left to close, cancel or
  // erase.
  void Drop(const std::shared_ptr<Connection>& connection) {
    boost::system::error_code ignored;
    connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
    connection->socket.close(ignored);
    connection->pause.cancel();
    connection->deadline.cancel();
    open.erase(connection);
    std::lock_guard<std::mutex> guard(lock);
    openCount = static_cast<int>(open.size());
  }

  void ReadHead(const std::shared_ptr<Connection>& connection) {
    connection->OnStream([&](auto& stream) { ReadHeadFrom(stream, connection); });
  }

  template <class Stream>
  void ReadHeadFrom(Stream& stream, const std::shared_ptr<Connection>& connection) {
    boost::asio::async_read(stream, boost::asio::buffer(connection->head),
                            [self = this, connection](boost::system::error_code error, size_t) {
                              if (error) return self->Drop(connection);
                              const Head head = GetHead(connection->head.data());
                              // Checked before memory is set aside for the body. Lengths 1 to 3
                              // cannot hold the count; 4 means an empty body with its count.
                              if (head.magic != kMagic || head.bodyLength < 0 ||
                                  head.bodyLength > self->options.MaxRequestBytes ||
                                  (head.bodyLength > 0 && head.bodyLength < 4)) {
                                return self->Drop(connection);
                              }
                              if (head.bodyLength == 0) {
                                // The next read starts after Handle returns, so the packets of a
                                // connection are handled one at a time, in the order they arrive.
                                self->Handle(connection, head, {});
                                return self->ReadHead(connection);
                              }
                              self->ReadBody(connection, head);
                            });
  }

  void ReadBody(const std::shared_ptr<Connection>& connection, const Head& head) {
    connection->body.assign(static_cast<size_t>(head.bodyLength), 0);
    connection->OnStream([&](auto& stream) { ReadBodyFrom(stream, connection, head); });
  }

  template <class Stream>
  void ReadBodyFrom(Stream& stream, const std::shared_ptr<Connection>& connection, const Head& head) {
    // The head is captured by copy, because the original is a local of the handler that has
    // returned by the time the body arrives.
    boost::asio::async_read(stream, boost::asio::buffer(connection->body),
                            [self = this, connection, head](boost::system::error_code error, size_t) {
                              if (error) return self->Drop(connection);
                              std::vector<uint8_t> body;
                              // A packet that fails the check is skipped and the connection stays:
                              // its stated length has been read in full, so the next head begins
                              // at the right byte.
                              if (self->Unpack(head, connection->body, body)) self->Handle(connection, head, body);
                              self->ReadHead(connection);
                            });
  }

  // The verified, unpacked body; false drops the packet.
  static bool Unpack(const Head& head, const std::vector<uint8_t>& received, std::vector<uint8_t>& body) {
    // Cannot wrap around: ReadHeadFrom lets no body shorter than 4 bytes come this far. The
    // checksum leaves out the trailing count.
    const size_t sent = received.size() - 4;
    const uint32_t crc = sent == 0 ? 0 : CCrc32::Of(received.data(), sent);
    if (crc != head.crc) return false;
    if (head.packed == 0) {
      body.assign(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(sent));
      return true;
    }
    // The stated size is bounded before unpacking, so a small packet cannot ask for a large
    // buffer. A plain body returns above without its rawLength being looked at.
    if (head.rawLength < 1 || head.rawLength > kMaxUnpackedRequest || sent == 0) return false;
    CByteArchive archive;
    archive.Assign(received.data(), static_cast<uint32_t>(sent));
    if (!archive.UnpackLzma(head.props, static_cast<uint32_t>(head.rawLength))) return false;
    body.assign(archive.Data(), archive.Data() + archive.Size());
    return true;
  }

  void Handle(const std::shared_ptr<Connection>& connection, const Head& head, const std::vector<uint8_t>& body) {
    {
      // Noted ahead of the login test, so the list also holds ids that get no answer.
      std::lock_guard<std::mutex> guard(lock);
      received.Push(head.msgId);
    }
    if (head.msgId == kLogin) return Login(connection, body);
    if (!connection->loggedIn) return;  // nothing is answered before a login
    // Runs before the request is examined, so a heartbeat or a malformed request also extends the
    // idle time. Packets before the login do not.
    ArmDeadline(connection, options.IdleMs);
    if (head.msgId == kHeartbeat) return;
    tag_VARNHOLT_REQUEST_STRUCT request;
    if (!ReadRequest(head.msgId, std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), request)) {
      return;
    }
    {
      std::lock_guard<std::mutex> guard(lock);
      // Recorded before ExtraRows changes the count, so the entry shows what the client asked for.
      requests.Push({head.msgId, request});
    }
    const VarnholtFault replyFault = TakeReplyFault();
    // A request for 30 rows is answered with up to 50, more than the client has asked for.
    if (replyFault == VarnholtFault::ExtraRows) request.Count += 20;
    tag_VARNHOLT_JSON_FAULTS_STRUCT jsonFaults;
    jsonFaults.IntegersOutOfRange = replyFault == VarnholtFault::IntegerOutOfRange;
    jsonFaults.ExtraArrayEntries = replyFault == VarnholtFault::LongArrays ? 3 : 0;
    std::string text = ReplyDocument(data, head.msgId, request, jsonFaults);
    // Replaces the text for 10060 alone; another request that takes this fault gets its normal
    // reply.
    if (replyFault == VarnholtFault::FloodReports && head.msgId == 10060) text = FloodedReportTitles(request.Value);
    if (text.empty()) return;
    // Cut before framing, so the lengths and the checksum match the half text and the damage shows
    // up in the JSON parser.
    if (replyFault == VarnholtFault::InvalidJson) text.resize(text.size() / 2);
    std::vector<uint8_t> packet = Frame(head.msgId, NarrowBody(text), replyFault);
    {
      std::lock_guard<std::mutex> guard(lock);
      // Offset 12 is the packed flag of the head. The entry is made before the packet is cut, held
      // back or written.
      sent.Push({head.msgId, packet.size() > kHeadSize && packet[12] == 1});
    }
    if (replyFault == VarnholtFault::TruncateThenClose) {
      // Cut after framing: the head still promises the full length, and the connection ends before
      // the rest comes.
      packet.resize(packet.size() / 2);
      return Write(connection, std::move(packet), true);
    }
    if (Is(VarnholtFault::CoalescedWrites)) {
      // The first reply waits here; the second sends both in a single write with a heartbeat
      // between them, three packets in one buffer. The third reply then starts a new pair.
      if (connection->held.empty()) {
        connection->held = std::move(packet);
        return;
      }
      std::vector<uint8_t> both = std::move(connection->held);
      connection->held.clear();
      const std::vector<uint8_t> heartbeat = HeadOnly(kHeartbeat);
      both.insert(both.end(), heartbeat.begin(), heartbeat.end());
      both.insert(both.end(), packet.begin(), packet.end());
      packet = std::move(both);
    }
    Write(connection, std::move(packet), false);
  }

  void Login(const std::shared_ptr<Connection>& connection, const std::vector<uint8_t>& body) {
    CByteArchive ar;
    ar.Assign(body.data(), static_cast<uint32_t>(body.size()));
    ar.SetStoring(false);
    int32_t marker = 0, kind = 0;
    float version = 0;
    CAdvDateTime first, second;
    CXStringT spare, appName, token, user;
    bool ok = false;
    try {
      // The order of the reads is the layout of the login body; second comes before first on the
      // wire.
      ar.ReadInt32(marker).ReadTime(second).ReadTime(first).ReadString(spare).ReadString(appName);
      ar.ReadFloat(version).ReadString(token).ReadString(user).ReadInt32(kind);
      CXStringT plain;
      // Nothing may be left over after the last field. The token must decrypt to the application
      // name sent in the same body, and an empty name is refused even if the two agree.
      ok = ar.Size() == 0 && marker == options.LoginMarker &&
           CRijndael::DecryptText(options.LoginKey, token, plain, 32, 32, 2) && plain == appName && !appName.empty();
    } catch (const CArchiveError&) {
      // A body that breaks off early counts as a refused login and does not end the server's
      // thread.
      ok = false;
    }
    {
      std::lock_guard<std::mutex> guard(lock);
      (ok ? accepted : refused)++;
      lastUser = user;
    }
    if (ok) {
      connection->loggedIn = true;
      // Replaces the login deadline with the idle one. After a refusal the login deadline keeps
      // running, and the client can try again on the same connection until then.
      ArmDeadline(connection, options.IdleMs);
      return Write(connection, HeadOnly(kLoginOk), false);
    }
    // The reason travels as an archive string, not as the zero-ended JSON text of the other
    // replies.
    CByteArchive reason;
    reason.SetStoring(true);
    reason.WriteString(CXStringT(u"登录校验失败"));
    Write(connection, Frame(kLoginRefused, std::vector<uint8_t>(reason.Data(), reason.Data() + reason.Size()),
                            VarnholtFault::None),
          false);
  }

  void Write(const std::shared_ptr<Connection>& connection, std::vector<uint8_t> bytes, bool closeAfter) {
    // Login answers and heartbeats pass through here as well, so Silent holds them back too.
    if (Is(VarnholtFault::Silent)) return;
    if (Is(VarnholtFault::SplitWrites)) {
      // Pieces a millisecond apart: 1 to 7 bytes over the header and the start of the body,
      // so that its boundaries fall inside reads of the client, then larger ones.
      size_t at = 0;
      // The step goes 1 to 7 and starts over. The first pieces end at bytes 1, 3, 6, 10, 15, 21
      // and 28, so the seventh carries the end of the 26-byte head and two bytes of what follows.
      // The small pieces end at 66; the next one has 205 bytes.
      for (size_t step = 1; at < bytes.size(); step = step % 7 + 1) {
        const size_t n = std::min(at < 64 ? step : 200 + step, bytes.size() - at);
        connection->out.push_back({std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                        bytes.begin() + static_cast<std::ptrdiff_t>(at + n)),
                                   1, false});
        at += n;
      }
      // The connection may close after the last piece only. back() is valid because bytes holds at
      // least part of a head, so the loop has queued something.
      connection->out.back().closeAfter = closeAfter;
    } else {
      connection->out.push_back({std::move(bytes), 0, closeAfter});
    }
    // While a chain is running it picks up the new pieces by itself.
    if (!connection->writing) WriteNext(connection);
  }

  void WriteNext(const std::shared_ptr<Connection>& connection) {
    if (connection->out.empty()) {
      connection->writing = false;
      return;
    }
    connection->writing = true;
    connection->OnStream([&](auto& stream) { WriteFrontTo(stream, connection); });
  }

  template <class Stream>
  void WriteFrontTo(Stream& stream, const std::shared_ptr<Connection>& connection) {
    // The front piece stays in the queue until the write is done, since Asio reads from its
    // buffer. Adding pieces at the back of a deque does not move it.
    boost::asio::async_write(stream, boost::asio::buffer(connection->out.front().bytes),
                             [self = this, connection](boost::system::error_code error, size_t) {
                               if (error) return self->Drop(connection);
                               // Taken out before the pop, because its pause and close settings
                               // are needed afterwards.
                               const Piece piece = std::move(connection->out.front());
                               connection->out.pop_front();
                               if (piece.closeAfter) return self->Drop(connection);
                               if (piece.pauseMs == 0) return self->WriteNext(connection);
                               connection->pause.expires_after(std::chrono::milliseconds(piece.pauseMs));
                               connection->pause.async_wait([self, connection](boost::system::error_code waited) {
                                 // Drop cancels the timer, which arrives here as an error and ends
                                 // the chain.
                                 if (!waited) self->WriteNext(connection);
                               });
                             });
  }
};

CVarnholtServer::CVarnholtServer(const tag_VARNHOLT_OPTIONS_STRUCT& options)
    : m_impl(std::make_unique<Impl>(options)) {}

CVarnholtServer::~CVarnholtServer() { Stop(); }

bool CVarnholtServer::Start() {
  // A second call while the server runs changes nothing and reports success.
  if (m_impl->thread.joinable()) return true;
  // Built once and kept through Stop, so a restarted server shows the same certificate.
  if (m_impl->options.Tls && !m_impl->tlsContext) {
    SSL_CTX* native = m_impl->credentials.Make() ? NewLoopbackServerContext(m_impl->credentials) : nullptr;
    if (native == nullptr) {
      GetAppLog().Printf(u"模拟扩展数据服务器无法建立 TLS 证书\r\n");
      return false;
    }
    // The Asio context takes ownership of the native handle and frees it.
    m_impl->tlsContext = std::make_unique<boost::asio::ssl::context>(native);
    m_impl->certificatePem = m_impl->credentials.Pem();
  }
  // The port is open before the thread starts, so a failure is reported to the caller with no
  // thread to stop.
  if (!ListenOnLoopback(m_impl->acceptor, m_impl->options.Port)) {
    GetAppLog().Printf(u"模拟扩展数据服务器无法监听端口 %d\r\n", static_cast<int>(m_impl->options.Port));
    return false;
  }
  RunLoopbackServer(m_impl.get());
  m_impl->data.BeginPreparing();
  return true;
}

void CVarnholtServer::Stop() {
  // A ranking build in progress is dropped, so that the server's thread ends at once.
  m_impl->data.Interrupt(true);
  StopLoopbackServer(m_impl.get());
  // Lifted once the thread has ended, so that rankings can be built again after another Start.
  m_impl->data.Interrupt(false);
}

// Empty without TLS, and before the first Start.
std::string CVarnholtServer::CertificatePem() const { return m_impl->certificatePem; }

// Asks the socket and not the options, so a port chosen by the system is reported as well; 0 means
// there is no bound socket.
uint16_t CVarnholtServer::Port() const {
  boost::system::error_code error;
  const tcp::endpoint endpoint = m_impl->acceptor.local_endpoint(error);
  return error ? 0 : endpoint.port();
}

void CVarnholtServer::SetFault(VarnholtFault fault, int replies) {
  // The fault and its count change under one lock, so a reply cannot see the new fault with the
  // old count.
  std::lock_guard<std::mutex> guard(m_impl->lock);
  m_impl->fault = fault;
  m_impl->faultReplies = fault == VarnholtFault::None ? 0 : replies;
}

void CVarnholtServer::SendHeartbeat() {
  Impl* impl = m_impl.get();
  // The open set belongs to the server's thread, so the loop runs there. Write queues and starts
  // asynchronous work without dropping a connection on the spot, so the set does not change during
  // the loop. Connections still to log in get the heartbeat too.
  boost::asio::post(impl->io, [impl] {
    for (const auto& connection : impl->open) impl->Write(connection, HeadOnly(kHeartbeat), false);
  });
}

void CVarnholtServer::SendReportTexts(const std::vector<int32_t>& reportIds, size_t characters) {
  Impl* impl = m_impl.get();
  // The ids are copied into the handler, since the caller's vector may be gone when it runs.
  boost::asio::post(impl->io, [impl, reportIds, characters] {
    const std::string letters(characters, 'A');
    for (const auto& connection : impl->open) {
      if (!connection->loggedIn) continue;
      for (const int32_t id : reportIds) {
        // The text is a run of the letter A, so it needs no escaping in JSON.
        const std::string text = "{\"PairData.f\":" + std::to_string(id) + ",\"PairData.s\":\"" + letters + "\"}";
        // One packet for each id, framed without damage and without using up a reply fault; Silent
        // and SplitWrites still act on it inside Write.
        impl->Write(connection, Frame(10070, NarrowBody(text), VarnholtFault::None), false);
      }
    }
  });
}

std::vector<int32_t> CVarnholtServer::ReceivedIds() const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->received.Entries();
}

std::vector<tag_VARNHOLT_SEEN_REQUEST_STRUCT> CVarnholtServer::ReceivedRequests() const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->requests.Entries();
}

std::vector<std::pair<int32_t, bool>> CVarnholtServer::SentReplies() const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->sent.Entries();
}

// Counts the connections taken into service since construction and is not lowered when they end.
int CVarnholtServer::Connections() const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->connections;
}

int CVarnholtServer::OpenConnections() const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->openCount;
}

int CVarnholtServer::LoginsAccepted() const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->accepted;
}

int CVarnholtServer::LoginsRefused() const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->refused;
}

// Set by refused logins as well as accepted ones.
CXStringT CVarnholtServer::LastUserName() const {
  std::lock_guard<std::mutex> guard(m_impl->lock);
  return m_impl->lastUser;
}

const CVarnholtData& CVarnholtServer::Data() const { return m_impl->data; }

}  // namespace varnholt
