/*
 * Serves account requests on a loopback TCP port, with or without TLS, as fixed-size requests
 * answered by a six-byte header and a body. Start loads the accounts, binds and launches an
 * accepting thread; that thread gives each admitted connection its own thread, which runs
 * ReadRequest, Handle, Reply and WriteAll until a read fails or the server stops. A login must
 * succeed before other requests are answered, and data bodies are built from the market. Accounts,
 * connections, faults and recorded requests are shared under one mutex, while login state and
 * held-back bytes belong to the connection's thread. Threads are joined without the mutex, because
 * an ending connection needs it.
 */
#include "standins/account/AccountServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/Coding.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/Socket.h"
#include "standins/LoopbackListen.h"
#include "standins/LoopbackTls.h"
#include "standins/account/AccountData.h"
#include "standins/simmarket/SimMarket.h"

namespace accountsim {
namespace {

// Requests have this one length whatever their type, so there is no length field to check;
// ReadRequest fills the whole buffer before Handle looks at the type in the first two bytes.
constexpr size_t kRequestSize = 130;
// Used only when an account is made. The count is stored with the account and checks use the
// stored one, so a change here leaves existing accounts working.
constexpr int kHashIterations = 60000;
constexpr size_t kSaltSize = 16;
constexpr size_t kHashSize = 32;

constexpr char16_t kMarqueeText[] = u"万拓模拟行情：沪深两市模拟交易进行中，数据仅供演示与测试。";
constexpr char16_t kPopupTitle[] = u"系统消息";
constexpr char16_t kPopupText[] = u"您已登录万拓模拟账号服务器。本服务器的资金流向、主力控盘、研报与人气数据均由模拟行情生成。";

// Writes two lowercase digits per byte, high half first, so 0x1f gives "1f". FromHex reads back
// just this form.
std::string Hex(const uint8_t* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// Reverses Hex. Uppercase digits and odd lengths are refused; a bad digit can leave `out` partly
// filled, so callers must drop it when this returns false.
bool FromHex(const std::string& text, std::vector<uint8_t>& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    const int high = nibble(text[i]);
    const int low = nibble(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

// What is stored instead of a password: a salted PBKDF2 hash with the two inputs needed to compute
// it again.
struct Account {
  int iterations = 0;
  std::vector<uint8_t> salt;
  std::vector<uint8_t> hash;
};

// Fills `hash` with 32 bytes of PBKDF2 with HMAC-SHA256. The work grows with `iterations`, so the
// callers run it without holding the server's mutex, except when LoadAccounts makes the first
// account.
bool Derive(const std::string& password, const std::vector<uint8_t>& salt, int iterations, std::vector<uint8_t>& hash) {
  hash.assign(kHashSize, 0);
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                           iterations, EVP_sha256(), static_cast<int>(kHashSize), hash.data()) == 1;
}

bool MakeAccount(const std::string& password, Account& account) {
  account.iterations = kHashIterations;
  account.salt.assign(kSaltSize, 0);
  // A fresh random salt for each call, so the same password set twice gives different hashes.
  if (RAND_bytes(account.salt.data(), static_cast<int>(kSaltSize)) != 1) return false;
  return Derive(password, account.salt, account.iterations, account.hash);
}

// A fixed-size text of a request: the bytes before the first zero, within the field.
std::string FieldText(const uint8_t* field, size_t size) {
  // A field with no zero is taken whole: a 32-character password uses all 32 bytes, and nothing
  // past the field is read.
  const void* zero = std::memchr(field, 0, size);
  return std::string(reinterpret_cast<const char*>(field),
                     zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - field) : size);
}

// Two bytes of type, then four of body length, so the length sits unaligned at offset 2. Type 33
// with a 100-byte body gives 21 00 64 00 00 00.
std::vector<uint8_t> Header(uint16_t type, int32_t length) {
  std::vector<uint8_t> bytes(6);
  EncodeFixed16(bytes.data(), type);
  EncodeFixed32(bytes.data() + 2, static_cast<uint32_t>(length));
  return bytes;
}

// A code and a GBK reason from offset 4.
std::vector<uint8_t> FailureBody(int32_t code, std::u16string_view reason, bool unterminated) {
  std::vector<uint8_t> body(4);
  EncodeFixed32(body.data(), static_cast<uint32_t>(code));
  std::string gbk;
  Utf16ToGbk(reason, gbk);
  body.insert(body.end(), gbk.begin(), gbk.end());
  // Without this zero, only the length in the header tells where the text ends. A reason of five
  // Chinese characters makes 4 + 10 + 1 = 15 bytes, or 14 unterminated.
  if (!unterminated) body.push_back(0);
  return body;
}

}  // namespace

// The state behind the public class. It outlives a Stop, so the faults, recorded requests and
// counters carry over to the next Start.
struct CAccountServer::Impl {
  explicit Impl(simmarket::CSimMarket& m) : market(m) {}

  // One client and the thread serving it. Apart from `fd`, `ssl` and `done`, the fields are used
  // by that thread alone once it runs.
  struct Connection {
    ~Connection() {
      // The join comes first, because the thread still uses the other members. It also means that
      // the last owner must not hold the server's mutex, which Release takes, and must not be the
      // connection's own thread.
      if (thread.joinable()) thread.join();
      if (ssl != nullptr) SSL_free(ssl);
      if (fd >= 0) close(fd);
    }
    int fd = -1;  // -1 once the connection ended (under the server's mutex)
    SSL* ssl = nullptr;
    std::thread thread;
    std::atomic<bool> done{false};
    std::chrono::steady_clock::time_point loginBy;
    AccountFaults faults;  // as they were when the request in hand was read
    bool loggedIn = false;
    bool messagesSent = false;
    bool stalled = false;  // a reply stopped halfway: nothing more is sent
    int32_t account = 0;
    std::vector<uint8_t> pending;  // replies held back for coalescing
    int pendingCount = 0;
  };

  // Held by reference: the market must outlive the server's threads, which read it while building
  // bodies.
  simmarket::CSimMarket& market;
  AccountServerOptions options;
  std::string accountsPath;
  int listenFd = -1;
  uint16_t port = 0;
  // Polled by the waiting loops and sleeps, which are cut into short steps so that Stop need not
  // sit out a long delay.
  std::atomic<bool> stopping{false};
  std::atomic<int> acceptPauses{0};
  std::thread acceptor;
  SSL_CTX* ctx = nullptr;
  std::unique_ptr<CLoopbackCredentials> credentials;
  std::string certificatePem;

  mutable std::mutex mutex;  // guards what follows
  std::vector<std::shared_ptr<Connection>> connections;
  std::map<int32_t, Account> accounts;
  AccountFaults faults;
  CRecentRing<std::array<uint8_t, kRequestSize>> requests{1024};
  int logins = 0;

  bool LoadAccounts();
  bool SaveAccounts();  // under the mutex
  void Accept();
  void Serve(Connection& connection);
  bool ReadRequest(Connection& connection, uint8_t* request);
  // Waits until the connection has bytes to read, up to `deadline` (none: no limit); false
  // when the time is up or the server stops.
  bool WaitReadable(Connection& connection, std::optional<std::chrono::steady_clock::time_point> deadline);
  // Frees the descriptor of a connection that ended, at once rather than at the next accept.
  void Release(Connection& connection);
  bool WriteAll(Connection& connection, const uint8_t* bytes, size_t size);
  bool Reply(Connection& connection, uint16_t type, const std::vector<uint8_t>& body, bool data);
  void Handle(Connection& connection, const uint8_t* request);
  void Login(Connection& connection, const uint8_t* request);
  void ChangePassword(Connection& connection, const uint8_t* request);
  // The marquee and the pop-up, once per connection.
  void SendMessages(Connection& connection);
  AccountFaults Faults() const {
    std::lock_guard lock(mutex);
    return faults;
  }
};

bool CAccountServer::Impl::LoadAccounts() {
  // Held to the end, as SaveAccounts expects. The mutex is not recursive, so SaveAccounts must not
  // lock it itself.
  std::lock_guard lock(mutex);
  accounts.clear();
  std::vector<uint8_t> bytes;
  // Only a missing file gets the demo account. A file that exists but has no usable line gives a
  // server with no accounts.
  if (!FileExists(accountsPath)) {
    Account demo;
    if (!MakeAccount(kDemoPassword, demo)) return false;
    accounts[kDemoAccount] = demo;
    return SaveAccounts();
  }
  if (!ReadFileBytes(accountsPath, bytes)) return false;
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int64_t number = 0;
    Account account;
    std::string salt;
    std::string hash;
    // A line holds the number, the iterations, the salt and the hash, separated by blanks. Lines
    // that do not parse are skipped rather than failing the load, and they are gone from the file
    // after the next SaveAccounts, which writes just the map.
    if (!(fields >> number >> account.iterations >> salt >> hash)) continue;
    // The number is read as 64 bits so that one outside the 32-bit range is noticed here instead
    // of being cut down to some other account. The upper limit on iterations bounds the time a
    // login can take.
    if (number < INT32_MIN || number > INT32_MAX || account.iterations < 1 || account.iterations > 10000000) continue;
    // The hash must have exactly 32 bytes, because Login compares that many without looking at the
    // stored size.
    if (!FromHex(salt, account.salt) || !FromHex(hash, account.hash) || account.hash.size() != kHashSize) continue;
    // When a number occurs twice, the later line wins.
    accounts[static_cast<int32_t>(number)] = std::move(account);
  }
  return true;
}

bool CAccountServer::Impl::SaveAccounts() {
  std::string text;
  for (const auto& [number, account] : accounts) {
    text += std::to_string(number) + " " + std::to_string(account.iterations) + " " +
            Hex(account.salt.data(), account.salt.size()) + " " + Hex(account.hash.data(), account.hash.size()) + "\n";
  }
  // The whole file is replaced in one step, so a failed write does not leave half a list. Mode
  // 0600 lets only the owner read the hashes.
  return ReplaceFileAtomically(accountsPath, text.data(), text.size(), 0600);
}

void CAccountServer::Impl::Accept() {
  for (;;) {
    // Waiting in poll rather than in accept: a blocked accept holds a descriptor of its own,
    // so a shortage would only show there by chance. Stop's shutdown wakes it; the time-out
    // is a second line.
    pollfd listening{listenFd, POLLIN, 0};
    const int ready = poll(&listening, 1, 500);
    if (stopping) return;
    if (ready <= 0) continue;
    // On Linux the accepted socket does not inherit the listener's non-blocking mode, so reads and
    // writes on the connection block as ReadRequest and WriteAll expect.
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    // A late accept: the connection waits (the kernel has made it) before it is served.
    const int delay = Faults().acceptDelayMs;
    for (int waited = 0; waited < delay && !stopping; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (stopping) {
      if (fd >= 0) close(fd);
      return;
    }
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      if (!IsDescriptorShortage(errno)) return;
      // The connection waits in the listen queue until a descriptor is free again.
      ++acceptPauses;
      for (auto waited = std::chrono::milliseconds(0); waited < kAcceptRetryDelay && !stopping;
           waited += std::chrono::milliseconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    if (!IsOwnUserPeer(fd)) {
      // Another user of the machine: the published demo account is not theirs to use.
      close(fd);
      continue;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // The TLS handshake waits no longer than a login may take.
    const timeval handshake{options.loginWithinMs / 1000, options.loginWithinMs % 1000 * 1000};
    // The option takes seconds and microseconds, so 2500 ms becomes 2 s and 500000 us. It stays
    // set after the handshake and then limits each single receive as well.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &handshake, sizeof(handshake));
    std::vector<std::shared_ptr<Connection>> ended;
    {
      std::lock_guard lock(mutex);
      // Connections that ended go first (joined below, outside the lock).
      for (auto it = connections.begin(); it != connections.end();) {
        if ((*it)->done.load()) {
          // Moved out rather than destroyed here: the destructor joins a thread, and that must
          // wait until the mutex is released.
          ended.push_back(std::move(*it));
          it = connections.erase(it);
        } else {
          ++it;
        }
      }
      // Counted after the ended connections were removed, so they take no place. A client over the
      // limit is closed without any reply.
      if (static_cast<int>(connections.size()) >= options.maxConnections) {
        close(fd);
      } else {
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        connection->loginBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.loginWithinMs);
        Connection* raw = connection.get();
        connections.push_back(std::move(connection));
        // The thread gets a plain pointer, not a shared one. With a shared one it could become the
        // last owner and the destructor would join its own thread. The pointer stays valid because
        // the destructor waits for this function to end.
        raw->thread = std::thread([this, raw] {
          Serve(*raw);
          Release(*raw);
          // Set last, so a connection that no longer counts as open has already given back its
          // descriptor.
          raw->done = true;
        });
      }
    }
    ended.clear();
  }
}

void CAccountServer::Impl::Serve(Connection& connection) {
  if (ctx != nullptr) {
    connection.ssl = SSL_new(ctx);
    const CNoSigpipeScope noSigpipe;
    // A failed handshake just ends the connection; Release frees what was made. The error queue is
    // cleared because OpenSSL keeps it per thread and old entries would confuse later calls.
    if (connection.ssl == nullptr || SSL_set_fd(connection.ssl, connection.fd) != 1 || SSL_accept(connection.ssl) != 1) {
      ERR_clear_error();
      return;
    }
  }
  uint8_t request[kRequestSize];
  while (!stopping && ReadRequest(connection, request)) Handle(connection, request);
}

void CAccountServer::Impl::Release(Connection& connection) {
  // Stop reads `fd` under the same mutex before shutting it down. Closing without the lock could
  // let the number be reused, and Stop would then hit an unrelated descriptor.
  std::lock_guard lock(mutex);
  if (connection.ssl != nullptr) SSL_free(connection.ssl);
  connection.ssl = nullptr;
  if (connection.fd >= 0) close(connection.fd);
  connection.fd = -1;
}

bool CAccountServer::Impl::WaitReadable(Connection& connection,
                                        std::optional<std::chrono::steady_clock::time_point> deadline) {
  // OpenSSL may already hold decrypted bytes from an earlier record. The socket shows nothing for
  // them, so poll could wait although data is there.
  if (connection.ssl != nullptr && SSL_pending(connection.ssl) > 0) return true;
  for (;;) {
    if (stopping) return false;
    int wait = -1;
    if (deadline) {
      // Rounded up, so 0.4 ms left waits 1 ms. Rounding down would give 0 and report the time as
      // up too early.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      wait = static_cast<int>(left.count());
    }
    pollfd readable{connection.fd, POLLIN, 0};
    const int ready = poll(&readable, 1, wait);
    // A hang-up or socket error also counts as ready; the read that follows reports it.
    if (ready > 0) return true;
    // After a signal the loop starts again and works out the remaining time afresh, so
    // interruptions do not extend the deadline.
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool CAccountServer::Impl::ReadRequest(Connection& connection, uint8_t* request) {
  size_t got = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // Before login the limit is the fixed moment set at accept, shared by all requests, so sending
  // many requests buys no extra time. After login an idle client may wait without limit for its
  // first byte.
  if (!connection.loggedIn) deadline = connection.loginBy;
  while (got < kRequestSize) {
    // A request once begun must be whole in good time; before a login, every byte must
    // come before the login's time is up.
    if (got > 0 && !deadline) {
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.loginWithinMs);
    }
    if (!WaitReadable(connection, deadline)) return false;
    const CNoSigpipeScope noSigpipe;  // OpenSSL may write while it reads
    // A read may bring part of a request: after 100 bytes the next one asks for the remaining 30.
    // It never asks for more, so bytes of the following request stay queued.
    const int n = connection.ssl != nullptr
                      ? SSL_read(connection.ssl, request + got, static_cast<int>(kRequestSize - got))
                      : static_cast<int>(recv(connection.fd, request + got, kRequestSize - got, 0));
    if (n <= 0) {
      if (n < 0 && connection.ssl == nullptr && errno == EINTR) continue;
      ERR_clear_error();
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

bool CAccountServer::Impl::WriteAll(Connection& connection, const uint8_t* bytes, size_t size) {
  const int split = connection.faults.splitBytes;
  size_t sent = 0;
  while (sent < size) {
    // With a split of 40, 100 bytes go out as 40, 40 and 20 with a pause between pieces and none
    // after the last. Zero or less means one piece.
    const size_t piece = split > 0 ? std::min(size - sent, static_cast<size_t>(split)) : size - sent;
    const CNoSigpipeScope noSigpipe;  // a client that has gone fails the write
    const int n = connection.ssl != nullptr ? SSL_write(connection.ssl, bytes + sent, static_cast<int>(piece))
                                            : static_cast<int>(send(connection.fd, bytes + sent, piece, MSG_NOSIGNAL));
    if (n <= 0) {
      ERR_clear_error();
      return false;
    }
    sent += static_cast<size_t>(n);
    if (split > 0 && sent < size) std::this_thread::sleep_for(std::chrono::milliseconds(connection.faults.piecePauseMs));
  }
  return true;
}

bool CAccountServer::Impl::Reply(Connection& connection, uint16_t type, const std::vector<uint8_t>& body, bool data) {
  const AccountFaults& now = connection.faults;
  // Reports success although nothing is sent, so the caller carries on and the connection stays
  // open.
  if (now.silent || connection.stalled) return true;
  std::vector<uint8_t> bytes;
  const auto append = [&bytes](const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); };
  // Puts a complete reply of a type outside ReplyType in front of the real one: 6 bytes of header
  // and 20 of filler that the client has to skip.
  if (now.wrongReply) {
    append(Header(7, 20));
    bytes.insert(bytes.end(), 20, 0x5A);
  }
  // An extra header with a length of -4 and no body; the regular reply still follows it.
  if (data && now.negativeLength) append(Header(type, -4));
  // Only the announced length changes; the bytes sent are still those of the real body, so the
  // client waits for more than will come.
  const int32_t length = data && now.hugeLength ? 0x7FFFFFFF : static_cast<int32_t>(body.size());
  append(Header(type, length));
  // The header still announces the full length: a 41-byte body is cut to 20 bytes. The socket is
  // shut down rather than closed, which leaves closing the descriptor to Release.
  if (data && now.truncateThenClose) {
    bytes.insert(bytes.end(), body.begin(), body.begin() + static_cast<ptrdiff_t>(body.size() / 2));
    WriteAll(connection, bytes.data(), bytes.size());
    shutdown(connection.fd, SHUT_RDWR);
    return false;
  }
  append(body);
  if (now.stallMidReply) {
    // Set before the write so that later replies are dropped; a further header would otherwise be
    // read as the rest of this body. Half counts the header too: a login reply of 6 bytes sends 3.
    connection.stalled = true;
    return WriteAll(connection, bytes.data(), bytes.size() / 2);
  }
  if (now.coalesce) {
    connection.pending.insert(connection.pending.end(), bytes.begin(), bytes.end());
    // The first reply is held and the second sends both in one write. After a login, the
    // acceptance leaves together with the marquee, and the pop-up is held until another reply
    // comes.
    if (++connection.pendingCount < 2) return true;
    bytes.swap(connection.pending);
    connection.pending.clear();
    connection.pendingCount = 0;
  }
  return WriteAll(connection, bytes.data(), bytes.size());
}

void CAccountServer::Impl::Handle(Connection& connection, const uint8_t* request) {
  // One copy for the whole request, so a SetFaults call in the middle does not mix two settings
  // within a reply. Login is the exception: SendMessages takes a new copy.
  connection.faults = Faults();
  const uint16_t type = DecodeFixed16(request);
  {
    // The blanking is done on a copy because Login and ChangePassword still need the passwords in
    // the original. The offsets must match the fields they read: 6 to 37 for a login, 2 to 65 for
    // a change.
    std::array<uint8_t, kRequestSize> kept;
    std::memcpy(kept.data(), request, kRequestSize);
    if (type == 0) std::memset(kept.data() + 6, 0, 32);   // the password
    if (type == 16) std::memset(kept.data() + 2, 0, 64);  // both passwords
    std::lock_guard lock(mutex);
    requests.Push(kept);
  }
  if (type == 0) return Login(connection, request);
  if (!connection.loggedIn) return;  // nothing but a login is answered before one
  if (type == 16) return ChangePassword(connection, request);
  BodyFaults bodyFaults;
  bodyFaults.unterminatedTexts = connection.faults.unterminatedTexts;
  bodyFaults.extraCount = connection.faults.extraCount;
  // The stock code fills bytes 2 to 13. The top list and the remote pick ignore it.
  const std::string code = FieldText(request + 2, 12);
  std::vector<uint8_t> body;
  switch (type) {
    case kReplyZjlxHistory:
      body = ZjlxHistoryBody(market, code, bodyFaults);
      break;
    case kReplyZjlxRealtime:
      body = ZjlxRealtimeBody(market, code, bodyFaults);
      break;
    case kReplyZlkpd:
      body = ZlkpdBody(market, code, bodyFaults);
      break;
    case kReplyGgyb:
      body = GgybBody(market, code, bodyFaults);
      break;
    case kReplyHumanTop10:
      body = HumanTop10Body(market, bodyFaults);
      break;
    case kReplyLgxg:
      body = LgxgBody(market, bodyFaults);
      break;
    default:
      return;  // 0xA021 and the rest: read, not answered
  }
  // An unknown code gives an empty body, and then the client gets no reply at all, not even an
  // empty one.
  if (!body.empty()) Reply(connection, type, body, true);
}

void CAccountServer::Impl::Login(Connection& connection, const uint8_t* request) {
  const int32_t number = static_cast<int32_t>(DecodeFixed32(request + 2));
  const std::string password = FieldText(request + 6, 32);
  const bool unterminated = connection.faults.unterminatedTexts;
  Account account;
  bool known = false;
  {
    std::lock_guard lock(mutex);
    const auto found = accounts.find(number);
    if (found != accounts.end()) {
      // Copied so that the slow hashing below runs without the mutex and other connections are not
      // held up.
      account = found->second;
      known = true;
    }
  }
  std::vector<uint8_t> hash;
  // A refusal comes late: one connection guesses a password a second at most.
  const auto refuse = [&](int32_t code, std::u16string_view reason) {
    // The delay is slept in 10 ms steps to let Stop through. A refusal does not end the
    // connection: the client may try again until its login time is up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.failedLoginDelayMs);
    while (!stopping && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Reply(connection, kReplyLoginFailed, FailureBody(code, reason, unterminated), false);
  };
  if (!known) return refuse(2, u"账号不存在");
  // Both hashes have 32 bytes by now: Derive sizes its output and LoadAccounts refuses other
  // lengths. CRYPTO_memcmp takes the same time wherever the first difference lies.
  if (!Derive(password, account.salt, account.iterations, hash) ||
      CRYPTO_memcmp(hash.data(), account.hash.data(), kHashSize) != 0) {
    return refuse(3, u"密码错误");
  }
  // Also lifts the login deadline: ReadRequest looks at this flag at the start of the next
  // request.
  connection.loggedIn = true;
  connection.account = number;
  {
    std::lock_guard lock(mutex);
    ++logins;
  }
  // The acceptance is a bare header: type 0 and length 0, six zero bytes.
  if (!Reply(connection, kReplyLoginOk, {}, false)) return;
  SendMessages(connection);
}

void CAccountServer::Impl::SendMessages(Connection& connection) {
  // A second login on the same connection is accepted but does not repeat the messages.
  if (!connection.loggedIn || connection.messagesSent) return;
  connection.messagesSent = true;
  connection.faults = Faults();
  const bool unterminated = connection.faults.unterminatedTexts;
  // The marquee text sits at 32; the pop-up's title in 0..31 and its text at 32.
  const auto textAt32 = [unterminated](std::u16string_view head, std::u16string_view text) {
    std::string gbk;
    std::vector<uint8_t> body(32, 0);
    Utf16ToGbk(head, gbk);
    // At most 31 bytes are copied, so the field of 32 zeros keeps its terminator. An unterminated
    // title may use all 32, and the next line fills what is left with blanks: a title of 8 bytes
    // gets 24.
    std::memcpy(body.data(), gbk.data(), std::min<size_t>(gbk.size(), unterminated ? 32 : 31));
    if (unterminated) std::fill(body.begin() + static_cast<ptrdiff_t>(std::min<size_t>(gbk.size(), 32)), body.end(), ' ');
    Utf16ToGbk(text, gbk);
    body.insert(body.end(), gbk.begin(), gbk.end());
    if (!unterminated) body.push_back(0);
    return body;
  };
  if (!Reply(connection, kReplyMarquee, textAt32(u"", kMarqueeText), false)) return;
  Reply(connection, kReplyPopup, textAt32(kPopupTitle, kPopupText), false);
}

void CAccountServer::Impl::ChangePassword(Connection& connection, const uint8_t* request) {
  const bool unterminated = connection.faults.unterminatedTexts;
  // The old password sits at 2 to 33 and the new one at 34 to 65. The account is not named in the
  // request; it is the one this connection logged in to.
  const std::string oldPassword = FieldText(request + 2, 32);
  const std::string newPassword = FieldText(request + 34, 32);
  if (newPassword.empty()) {
    Reply(connection, kReplyPasswordChangeFailed, FailureBody(4, u"新密码不能为空", unterminated), false);
    return;
  }
  Account account;
  {
    std::lock_guard lock(mutex);
    // The entry exists, since the login found it and nothing removes entries while connections are
    // being served.
    account = accounts[connection.account];
  }
  std::vector<uint8_t> hash;
  // The size is checked before the comparison, which would otherwise read past a shorter stored
  // hash.
  if (!Derive(oldPassword, account.salt, account.iterations, hash) || account.hash.size() != kHashSize ||
      CRYPTO_memcmp(hash.data(), account.hash.data(), kHashSize) != 0) {
    Reply(connection, kReplyPasswordChangeFailed, FailureBody(3, u"旧密码不正确", unterminated), false);
    return;
  }
  Account changed;
  // Hashing happens before the lock is taken, with a new salt, so only the exchange and the file
  // write hold up others.
  bool saved = MakeAccount(newPassword, changed);
  if (saved) {
    std::lock_guard lock(mutex);
    // The old entry is kept until the file is written. If that fails it is put back, so memory and
    // file agree and the old password still works.
    const Account previous = accounts[connection.account];
    accounts[connection.account] = changed;
    saved = SaveAccounts();
    if (!saved) accounts[connection.account] = previous;
  }
  if (!saved) {
    Reply(connection, kReplyPasswordChangeFailed, FailureBody(5, u"密码保存失败", unterminated), false);
    return;
  }
  Reply(connection, kReplyPasswordChanged, {}, false);
}

CAccountServer::CAccountServer(simmarket::CSimMarket& market) : m_impl(std::make_unique<Impl>(market)) {}

CAccountServer::~CAccountServer() { Stop(); }

bool CAccountServer::Start(const AccountServerOptions& options) {
  // Allows a restart on a running object: the old threads are gone before the options and accounts
  // they use are replaced.
  Stop();
  Impl& impl = *m_impl;
  impl.options = options;
  impl.accountsPath = options.accountsFile.empty() ? GetModuleDirectoryPath() + "/" + kAccountsFileName : options.accountsFile;
  if (!impl.LoadAccounts()) return false;
  if (options.tls) {
    impl.credentials = std::make_unique<CLoopbackCredentials>();
    impl.ctx = impl.credentials->Make() ? NewLoopbackServerContext(*impl.credentials) : nullptr;
    // Stop also cleans up after a half-finished start; it checks each part before releasing it.
    // The same holds for the socket errors below.
    if (impl.ctx == nullptr) {
      ERR_clear_error();
      Stop();
      return false;
    }
    impl.certificatePem = impl.credentials->Pem();
  }
  // Not blocking: a connection that poll saw and that went again leaves accept at once.
  impl.listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(options.port);
  const int one = 1;
  // Lets a restart bind the same port while old connections still linger in TIME_WAIT.
  setsockopt(impl.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  socklen_t size = sizeof(address);
  // With port 0 the kernel picks a free one at bind, and getsockname writes it into `address`,
  // from where Port gets it.
  if (impl.listenFd < 0 || bind(impl.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(impl.listenFd, 8) != 0 || getsockname(impl.listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    Stop();
    return false;
  }
  impl.port = ntohs(address.sin_port);
  // Must come before the thread starts: the Stop above left the flag true, and Accept would return
  // at its first check.
  impl.stopping = false;
  impl.acceptor = std::thread([&impl] { impl.Accept(); });
  return true;
}

void CAccountServer::Stop() {
  Impl& impl = *m_impl;
  impl.stopping = true;
  // Wakes the poll in Accept. The descriptor is closed only after the join, so its number cannot
  // be reused while the thread still polls it.
  if (impl.listenFd >= 0) shutdown(impl.listenFd, SHUT_RDWR);
  // Joined before the connections are collected, since the acceptor could otherwise add another
  // one afterwards.
  if (impl.acceptor.joinable()) impl.acceptor.join();
  std::vector<std::shared_ptr<Impl::Connection>> connections;
  {
    std::lock_guard lock(impl.mutex);
    connections.swap(impl.connections);
  }
  {
    std::lock_guard lock(impl.mutex);
    // The shutdown wakes threads blocked in poll, a read or a write. The list is local by now, but
    // the mutex is still needed for `fd`, which Release may be closing at this moment.
    for (const auto& connection : connections) {
      if (connection->fd >= 0) shutdown(connection->fd, SHUT_RDWR);
    }
  }
  connections.clear();  // each joins its thread
  if (impl.listenFd >= 0) close(impl.listenFd);
  impl.listenFd = -1;
  impl.port = 0;
  if (impl.ctx != nullptr) SSL_CTX_free(impl.ctx);
  impl.ctx = nullptr;
  impl.credentials.reset();
  impl.certificatePem.clear();
}

bool CAccountServer::IsRunning() const { return m_impl->listenFd >= 0 && !m_impl->stopping; }
uint16_t CAccountServer::Port() const { return m_impl->port; }
std::string CAccountServer::CertificatePem() const { return m_impl->certificatePem; }

// Takes effect with the next request handled, as each connection works on its own copy; the accept
// delay is read afresh for each accept.
void CAccountServer::SetFaults(const AccountFaults& faults) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->faults = faults;
}

std::vector<std::array<uint8_t, 130>> CAccountServer::Requests() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->requests.Entries();
}

int CAccountServer::OpenConnections() const {
  std::lock_guard lock(m_impl->mutex);
  // Ended connections stay in the list until the next accept clears them out, so the size of the
  // list would be too high.
  return static_cast<int>(std::count_if(m_impl->connections.begin(), m_impl->connections.end(),
                                        [](const auto& c) { return !c->done.load(); }));
}

int CAccountServer::AcceptPauses() const { return m_impl->acceptPauses.load(); }

// Counts accepted login requests, not clients: a repeated login on one connection counts again,
// and Start does not reset it.
int CAccountServer::SuccessfulLogins() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->logins;
}

// Checks against the accounts in memory, without a connection, a delay or a count. An unknown
// account gives false just like a wrong password.
bool CAccountServer::CheckPassword(int32_t account, const std::string& password) const {
  Account stored;
  {
    std::lock_guard lock(m_impl->mutex);
    const auto found = m_impl->accounts.find(account);
    if (found == m_impl->accounts.end()) return false;
    stored = found->second;
  }
  std::vector<uint8_t> hash;
  return Derive(password, stored.salt, stored.iterations, hash) && hash.size() == stored.hash.size() &&
         CRYPTO_memcmp(hash.data(), stored.hash.data(), hash.size()) == 0;
}

}  // namespace accountsim
