// The account server's stand-in as a peer sees it: the accounts file holds salted hashes
// only, logins and password changes are answered by the protocol, data needs a login,
// the market's values obey their rules, and TLS is spoken on request.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Coding.h"
#include "platform/core/Encoding.h"
#include "standins/account/AccountData.h"
#include "standins/account/AccountServer.h"
#include "standins/simmarket/SimMarket.h"
#include "standins/tests/DescriptorShortage.h"
#include "testsupport/TestSupport.h"

namespace {

using accountsim::CAccountServer;
using simmarket::CSimMarket;

simmarket::SimOptions Small() {
  simmarket::SimOptions options;
  options.seed = 5;
  options.stockCount = 80;
  options.sessionDate = 20260302;
  options.historyDays = 120;
  return options;
}

std::vector<uint8_t> Request(uint16_t type, const std::string& text = "", int32_t account = 0) {
  std::vector<uint8_t> bytes(130, 0);
  EncodeFixed16(bytes.data(), type);
  if (type == 0) {
    EncodeFixed32(bytes.data() + 2, static_cast<uint32_t>(account));
    std::memcpy(bytes.data() + 6, text.data(), text.size());
  } else {
    std::memcpy(bytes.data() + 2, text.data(), text.size());
  }
  return bytes;
}

// A blocking client of the plain protocol.
class Client {
 public:
  explicit Client(uint16_t port) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const timeval wait{static_cast<time_t>(vt::test::kWaitDeadline.count()), 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~Client() { close(m_fd); }
  bool Connected() const { return m_connected; }
  // Whether the server closed the connection within the tests' deadline (whatever it sent
  // first is read past).
  bool ClosedByServer() {
    uint8_t bytes[256];
    for (;;) {
      const ssize_t got = recv(m_fd, bytes, sizeof(bytes), 0);
      if (got == 0 || (got < 0 && errno == ECONNRESET)) return true;
      if (got < 0) return false;
    }
  }
  void Send(const std::vector<uint8_t>& bytes) { send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // One reply: its type and body; type -1 when the connection ended first.
  int Read(std::vector<uint8_t>& body) {
    uint8_t header[6];
    if (!ReadExactly(header, 6)) return -1;
    const int32_t length = static_cast<int32_t>(DecodeFixed32(header + 2));
    body.assign(length > 0 ? static_cast<size_t>(length) : 0, 0);
    if (!body.empty() && !ReadExactly(body.data(), body.size())) return -1;
    return DecodeFixed16(header);
  }

 private:
  bool ReadExactly(uint8_t* bytes, size_t size) {
    size_t got = 0;
    while (got < size) {
      const ssize_t n = recv(m_fd, bytes + got, size - got, 0);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }
  int m_fd = -1;
  bool m_connected = false;
};

std::string Gbk(const char16_t* text) {
  std::string bytes;
  Utf16ToGbk(text, bytes);
  return bytes;
}

class AccountServerTest : public testing::Test {
 protected:
  AccountServerTest() : m_market(Small()), m_server(m_market) {}
  void SetUp() override {
    m_options.accountsFile = vt::test::HomeDir() + "/SimAccounts.txt";
    ASSERT_TRUE(m_server.Start(m_options));
  }
  void LogIn(Client& client) {
    client.Send(Request(0, accountsim::kDemoPassword, accountsim::kDemoAccount));
    std::vector<uint8_t> body;
    ASSERT_EQ(client.Read(body), 0);
    ASSERT_EQ(client.Read(body), 2);
    ASSERT_EQ(client.Read(body), 3);
  }

  CSimMarket m_market;
  CAccountServer m_server;
  accountsim::AccountServerOptions m_options;
};

TEST_F(AccountServerTest, AFreshFolderGetsTheDemoAccountAsASaltedHashOnly) {
  const std::vector<uint8_t> file = vt::test::ReadBytes(m_options.accountsFile);
  const std::string text(file.begin(), file.end());
  EXPECT_EQ(text.find(accountsim::kDemoPassword), std::string::npos);
  EXPECT_EQ(text.rfind(std::to_string(accountsim::kDemoAccount) + " ", 0), 0u) << text;
  EXPECT_TRUE(m_server.CheckPassword(accountsim::kDemoAccount, accountsim::kDemoPassword));
  EXPECT_FALSE(m_server.CheckPassword(accountsim::kDemoAccount, "Vantora"));
}

TEST_F(AccountServerTest, LoginsAreAnsweredByTheProtocolAndDataOnlyAfterALogin) {
  Client client(m_server.Port());
  ASSERT_TRUE(client.Connected());
  std::vector<uint8_t> body;
  client.Send(Request(256, "1"));  // before a login: not answered
  client.Send(Request(0, "wrong", accountsim::kDemoAccount));
  ASSERT_EQ(client.Read(body), 1);
  ASSERT_GE(body.size(), 5u);
  EXPECT_EQ(DecodeFixed32(body.data()), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data() + 4)), Gbk(u"密码错误"));
  client.Send(Request(0, "x", 12345));
  ASSERT_EQ(client.Read(body), 1);
  EXPECT_EQ(DecodeFixed32(body.data()), 2u);

  client.Send(Request(0, accountsim::kDemoPassword, accountsim::kDemoAccount));
  ASSERT_EQ(client.Read(body), 0);
  ASSERT_EQ(client.Read(body), 2);
  ASSERT_GT(body.size(), 33u);
  EXPECT_EQ(body.back(), 0);
  ASSERT_EQ(client.Read(body), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data())), Gbk(u"系统消息"));
  EXPECT_EQ(m_server.SuccessfulLogins(), 1);

  client.Send(Request(256, "1"));
  ASSERT_EQ(client.Read(body), 256);
  EXPECT_EQ(body.size(), 480u);
  // The requests are kept without their passwords.
  for (const auto& request : m_server.Requests()) {
    if (DecodeFixed16(request.data()) == 0) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.data() + 6)), "");
    }
  }
}

TEST_F(AccountServerTest, APasswordChangeNeedsTheOldPasswordAndIsKeptHashed) {
  Client client(m_server.Port());
  LogIn(client);
  std::vector<uint8_t> change(130, 0);
  EncodeFixed16(change.data(), 16);
  std::memcpy(change.data() + 2, "nope", 4);
  std::memcpy(change.data() + 34, "fresh-pass", 10);
  client.Send(change);
  std::vector<uint8_t> body;
  ASSERT_EQ(client.Read(body), 5);
  EXPECT_EQ(DecodeFixed32(body.data()), 3u);
  std::memset(change.data() + 2, 0, 32);
  std::memcpy(change.data() + 2, accountsim::kDemoPassword, std::strlen(accountsim::kDemoPassword));
  client.Send(change);
  ASSERT_EQ(client.Read(body), 4);
  EXPECT_TRUE(m_server.CheckPassword(accountsim::kDemoAccount, "fresh-pass"));
  const std::vector<uint8_t> file = vt::test::ReadBytes(m_options.accountsFile);
  EXPECT_EQ(std::string(file.begin(), file.end()).find("fresh-pass"), std::string::npos);
  // A restart reads the changed account back.
  m_server.Stop();
  ASSERT_TRUE(m_server.Start(m_options));
  EXPECT_TRUE(m_server.CheckPassword(accountsim::kDemoAccount, "fresh-pass"));
}

// The descriptors this process holds.
// Out of descriptors, the acceptor waits and accepts again: the connection that came
// meanwhile logs in once a descriptor is free.
TEST_F(AccountServerTest, TheAcceptorLivesThroughADescriptorShortage) {
  std::unique_ptr<Client> client;
  {
    standins_test::CDescriptorShortage shortage;
    shortage.FreeOne();
    client = std::make_unique<Client>(m_server.Port());
    ASSERT_TRUE(client->Connected());
    ASSERT_TRUE(vt::test::WaitUntil([&] { return m_server.AcceptPauses() > 0; }));
  }
  LogIn(*client);
  EXPECT_EQ(m_server.SuccessfulLogins(), 1);
}

size_t OpenDescriptors() {
  std::error_code error;
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd", error),
                                           std::filesystem::directory_iterator()));
}

// A neighbour on the machine gets nothing from the server: another user's process is not
// served at all, and a process of this user only within bounds.
TEST_F(AccountServerTest, AHostileNeighbourIsKeptWithinBounds) {
  m_server.Stop();
  m_options.maxConnections = 3;
  m_options.failedLoginDelayMs = 300;
  ASSERT_TRUE(m_server.Start(m_options));
  const std::vector<uint8_t> demoLogin = Request(0, accountsim::kDemoPassword, accountsim::kDemoAccount);

  // Another user of the machine cannot log in with the published demo account.
  if (const auto stranger = vt::test::ExchangeAsOtherUser(m_server.Port(), demoLogin)) {
    EXPECT_TRUE(stranger->empty());
    EXPECT_EQ(m_server.SuccessfulLogins(), 0);
  }

  // Nothing is answered before a login, a password change neither; a wrong password is
  // answered late.
  {
    Client client(m_server.Port());
    std::vector<uint8_t> change(130, 0);
    EncodeFixed16(change.data(), 16);
    std::memcpy(change.data() + 34, "taken-over", 10);
    client.Send(change);
    const auto asked = std::chrono::steady_clock::now();
    client.Send(Request(0, "wrong", accountsim::kDemoAccount));
    std::vector<uint8_t> body;
    ASSERT_EQ(client.Read(body), 1) << "the change went unanswered";
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(300));
    EXPECT_TRUE(m_server.CheckPassword(accountsim::kDemoAccount, accountsim::kDemoPassword));
  }

  // Three connections at a time; closed ones give their descriptors back at once; one that
  // does not log in goes when its time is up. The login time is short only here: on a busy
  // machine the steps above may take longer than this.
  m_server.Stop();
  m_options.loginWithinMs = 5000;
  ASSERT_TRUE(m_server.Start(m_options));
  ASSERT_TRUE(vt::test::WaitUntil([&] { return m_server.OpenConnections() == 0; }));
  const size_t descriptors = OpenDescriptors();
  {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) clients.push_back(std::make_unique<Client>(m_server.Port()));
    ASSERT_TRUE(vt::test::WaitUntil([&] { return m_server.OpenConnections() == 3; }));
    Client fourth(m_server.Port());
    EXPECT_TRUE(fourth.ClosedByServer());
    EXPECT_EQ(m_server.OpenConnections(), 3);
    EXPECT_TRUE(clients[0]->ClosedByServer()) << "no login in time";
  }
  EXPECT_TRUE(vt::test::WaitUntil([&] { return OpenDescriptors() == descriptors; }))
      << OpenDescriptors() << " descriptors, " << descriptors << " before";

  // What is kept of the requests is the latest 1024.
  Client client(m_server.Port());
  LogIn(client);
  std::vector<uint8_t> burst;
  for (int i = 0; i < 1100; ++i) {
    const std::vector<uint8_t> unanswered = Request(0xA021, "600000");
    burst.insert(burst.end(), unanswered.begin(), unanswered.end());
  }
  client.Send(burst);
  client.Send(Request(256, "1"));
  std::vector<uint8_t> body;
  ASSERT_EQ(client.Read(body), 256);
  const auto requests = m_server.Requests();
  EXPECT_EQ(requests.size(), 1024u);
  EXPECT_EQ(DecodeFixed16(requests.back().data()), 256);
}

TEST_F(AccountServerTest, TheMarketsValuesKeepTheirRules) {
  const std::string code = m_market.Stocks()[5].code;
  const int stock = accountsim::FindCode(m_market, code);
  ASSERT_EQ(stock, 5);
  // History: 20 to 60 days, each with main = super-large + large (yuan, as floats).
  const std::vector<uint8_t> history = accountsim::ZjlxHistoryBody(m_market, code, {});
  const int32_t days = static_cast<int32_t>(DecodeFixed32(history.data() + 32));
  EXPECT_EQ(days, accountsim::ZjlxHistoryDays(m_market, stock));
  EXPECT_GE(days, 20);
  EXPECT_LE(days, 60);
  ASSERT_EQ(history.size(), 36u + 52u * static_cast<size_t>(days));
  const auto value = [](const std::vector<uint8_t>& body, size_t offset) {
    return std::bit_cast<float>(DecodeFixed32(body.data() + offset));
  };
  for (int32_t d = 0; d < days; ++d) {
    const size_t entry = 36 + 52 * static_cast<size_t>(d);
    const float superLarge = value(history, entry + 20);
    const float large = value(history, entry + 28);
    EXPECT_NEAR(value(history, entry + 12), superLarge + large, 1e-6 * (std::abs(superLarge) + std::abs(large)) + 0.01);
  }
  // Popularity: rise lists positive, fall lists negative, Shanghai lists Shanghai codes.
  const std::vector<uint8_t> top = accountsim::HumanTop10Body(m_market, {});
  ASSERT_EQ(top.size(), 480u);
  for (int list = 0; list < 4; ++list) {
    for (int row = 0; row < 10; ++row) {
      const size_t at = 120 * static_cast<size_t>(list) + 12 * static_cast<size_t>(row);
      const std::string rowCode(reinterpret_cast<const char*>(top.data() + at));
      if (rowCode.empty()) continue;
      const int found = accountsim::FindCode(m_market, rowCode);
      ASSERT_GE(found, 0);
      EXPECT_EQ(m_market.Stocks()[static_cast<size_t>(found)].market[1] == 'H', list % 2 == 0) << rowCode;
      EXPECT_EQ(value(top, at + 8) > 0, list < 2);
    }
  }
  EXPECT_TRUE(accountsim::ZlkpdBody(m_market, "999999", {}).empty());
  // Six digits of both a Shenzhen stock and a Shanghai index: the stock, as the terminal reads it.
  ASSERT_GE(m_market.FindStock("SH", "000009"), 0);
  EXPECT_EQ(accountsim::FindCode(m_market, "000009"), m_market.FindStock("SZ", "000009"));
  EXPECT_EQ(accountsim::FindCode(m_market, "1A0001"), 0);
  EXPECT_EQ(accountsim::GgybBody(m_market, code, {}).size(), 2200u);
  EXPECT_EQ(accountsim::ZlkpdBody(m_market, code, {}).size(), 250u);
  EXPECT_EQ(accountsim::ZjlxRealtimeBody(m_market, code, {}).size(), 104u);
}

TEST_F(AccountServerTest, SpeaksTlsWithACertificateForLoopback) {
  m_server.Stop();
  m_options.tls = true;
  ASSERT_TRUE(m_server.Start(m_options));
  const std::string pem = m_server.CertificatePem();
  ASSERT_NE(pem.find("BEGIN CERTIFICATE"), std::string::npos);

  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), cert);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(m_server.Port());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
  ASSERT_EQ(SSL_connect(ssl), 1);
  const std::vector<uint8_t> login = Request(0, accountsim::kDemoPassword, accountsim::kDemoAccount);
  ASSERT_EQ(SSL_write(ssl, login.data(), static_cast<int>(login.size())), 130);
  uint8_t header[6];
  ASSERT_EQ(SSL_read(ssl, header, 6), 6);
  EXPECT_EQ(DecodeFixed16(header), 0);
  SSL_free(ssl);
  close(fd);
  X509_free(cert);
  BIO_free(bio);
  SSL_CTX_free(ctx);
}

}  // namespace
