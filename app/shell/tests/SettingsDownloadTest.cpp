// The settings text: which addresses it may come from and name, the download against a
// loopback HTTP fake (status, size bound, redirects), and the file in the program folder.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <string>
#include <vector>

#include "app/shell/startup/SettingsDownload.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

// Answers every request on 127.0.0.1 with one canned response, then closes.
class CFakeSettingsServer {
 public:
  // Both handlers run on the thread that made the server, so the fake answers only while the code
  // under test processes Qt events. The loop takes all waiting connections, since one signal can
  // stand for several.
  explicit CFakeSettingsServer(QByteArray response) : m_response(std::move(response)) {
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          m_request += socket->readAll();
          // A request can arrive in several pieces, so nothing is sent until the blank line that
          // ends the headers is in. The buffer is not cleared between connections, which is why
          // each download case builds its own server.
          if (!m_request.contains("\r\n\r\n")) return;
          socket->write(m_response);
          // The close waits until the written bytes have gone out, so even a body of more than
          // kMaxSettingsTextBytes is not cut short here.
          socket->disconnectFromHost();
        });
        // Deletion is put off to the event loop because the socket is still emitting its own
        // signal at this point.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    // Without a port argument the system picks a free one; Address() reads it back, so it is valid
    // only after this call.
    m_server.listen(QHostAddress::LocalHost);
  }

  CXStringT Address(const char* path = "/NewsSettings.txt") const {
    return FromUtf8("http://127.0.0.1:" + std::to_string(m_server.serverPort()) + path);
  }
  const QByteArray& Request() const { return m_request; }

 private:
  QTcpServer m_server;
  QByteArray m_response;
  QByteArray m_request;
};

// The length is passed explicitly, so the copy does not depend on a terminating NUL.
QByteArray SettingsGbk(const std::u16string& text) {
  std::string bytes;
  Utf16ToGbk(text, bytes);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Content-Length is taken from the body, so a refusal in a test comes from the status or the size
// and not from a broken frame. The extra headers are inserted as they are, so each must bring its
// own CR LF.
QByteArray SettingsResponse(const char* status, const QByteArray& body, const char* extraHeaders = "") {
  return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
         extraHeaders + "Connection: close\r\n\r\n" + body;
}

// One host is listed for https and the other for http, so tests can tell a match on host alone
// from a match on scheme and host. The parser test also compares against this list, so order and
// lower case matter.
const std::vector<CXStringT> kSettingsAllowed = {CXStringT(u"https://f10.example.com"), CXStringT(u"http://news.example.com")};

TEST(SettingsSourceTest, TheConfigurationNamesAnAddressAndTheAllowedOrigins) {
  // The allowed value is split at blanks and each entry cut down to scheme and host in lower case:
  // the path after the news host goes, and the word without a scheme is dropped. The address keeps
  // its port and path.
  const tag_SETTINGS_SOURCE_STRUCT source = ParseSettingsSource(CXStringT(
      u"; comment\r\n[settings_server]\r\naddress = https://cfg.example.com:8080/NewsSettings.txt\r\n"
      u"allowed = HTTPS://F10.Example.com  http://news.example.com/ignored-path nonsense\r\n[other]\r\nx=1\r\n"));
  EXPECT_EQ(source.m_strAddress, CXStringT(u"https://cfg.example.com:8080/NewsSettings.txt"));
  EXPECT_EQ(source.m_AllowedOrigins, kSettingsAllowed);
  EXPECT_TRUE(ParseSettingsSource(CXStringT(u"address = https://x.example.com")).m_strAddress.empty())
      << "outside the section";
  const tag_SETTINGS_SOURCE_STRUCT empty =
      ParseSettingsSource(CXStringT(u"[settings_server]\r\naddress =\r\nallowed = https://f10.example.com\r\n"));
  EXPECT_TRUE(empty.m_strAddress.empty()) << "an empty value is not the next line";
  EXPECT_EQ(empty.m_AllowedOrigins, std::vector<CXStringT>{CXStringT(u"https://f10.example.com")});
}

// Port and letter case do not count when a host is compared. The f10 host is refused over http
// because its entry is for https, while https passes for a host that is in no list.
TEST(SettingsSourceTest, HttpsIsAcceptedAndHttpOnlyFromLoopbackOrAnAllowedHost) {
  const struct {
    const char16_t* address;
    bool accepted;
  } cases[] = {
      {u"https://anywhere.example.org/NewsSettings.txt", true},
      {u"http://127.0.0.1:8080/NewsSettings.txt", true},
      {u"http://localhost:8080/NewsSettings.txt", true},
      {u"http://[::1]:8080/NewsSettings.txt", true},
      {u"http://news.example.com:8080/NewsSettings.txt", true},
      {u"http://NEWS.example.com/NewsSettings.txt", true},
      {u"http://f10.example.com/NewsSettings.txt", false},  // allowed for https only
      {u"http://evil.example.net:8080/NewsSettings.txt", false},
      {u"ftp://127.0.0.1/NewsSettings.txt", false},
      {u"file:///etc/passwd", false},
      {u"https:///no-host", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAcceptedSettingsAddress(CXStringT(c.address), kSettingsAllowed), c.accepted) << ToUtf8(CXStringT(c.address));
  }
}

TEST(SettingsSourceTest, OnlyAddressesWithAnAllowedSchemeAndHostStayInTheText) {
  const CXStringT text(
      u"[F10_setup]\r\n"
      u"F10_address=https://f10.example.com/f10.jsp?symbol=%s\r\n"
      u"[news_setup]\r\n"
      u"mirror = http://evil.example.net/x\r\n"
      u"backup = https://f10.example.com/a, http://f10.example.com/b\r\n"
      u"nested = see https://user@evil.example.net/\r\n"
      u"number_of_newsgroup=1\r\n"
      u"server = 10.0.0.1:7709\r\n"
      u"hq_server_1 = news.example.com:7709\r\n"
      u"hq_server_2 = news.example.com:7709, evil.example.net:7709\r\n"
      u"NewsHost = F10.EXAMPLE.COM\r\n"
      u"news_server = news.example.com:99999\r\n"
      u"QuoteServer = [::1]:7709\r\n"
      u"hostname_count = 3\r\n");
  // A line goes as a whole when one address in it fails: backup names the f10 host over https,
  // which is allowed, and again over http, which is not. Lines without an address stay, and so
  // does the section header above removed lines.
  EXPECT_EQ(FilterSettingsAddresses(text, kSettingsAllowed),
            CXStringT(u"[F10_setup]\r\n"
                      u"F10_address=https://f10.example.com/f10.jsp?symbol=%s\r\n"
                      u"[news_setup]\r\n"
                      u"number_of_newsgroup=1\r\n"
                      u"hq_server_1 = news.example.com:7709\r\n"
                      u"NewsHost = F10.EXAMPLE.COM\r\n"
                      u"hostname_count = 3\r\n"));

  // Servers as host[:port]: an allowed host (any scheme), a port from 1 to 65535.
  const struct {
    const char16_t* server;
    bool allowed;
  } servers[] = {
      {u"news.example.com", true},       {u"news.example.com:1", true},    {u"NEWS.example.com:65535", true},
      {u"news.example.com:0", false},    {u"news.example.com:65536", false}, {u"news.example.com:", false},
      {u"news.example.com:+80", false},  {u"news.example.com.evil.net", false}, {u"a:b:c", false},
      {u"10.0.0.1:7709", false},         {u"[::1]:7709", false},           {u"user@news.example.com", false},
      {u"", false},
  };
  // The host must match to its end, so a longer name that merely begins with an allowed one fails.
  // The port must be plain digits: an empty one or one with a sign is refused.
  for (const auto& c : servers) {
    EXPECT_EQ(IsAllowedServer(CXStringT(c.server), kSettingsAllowed), c.allowed) << ToUtf8(CXStringT(c.server));
  }
  // The word may end the key or be followed by a number, and blanks around the key are ignored.
  // Further letters after it, as in hostname_count, make it an ordinary key whose value is not
  // checked as a server.
  for (const char16_t* key : {u"server", u"hq_server_2", u"NewsHost1", u" QuoteServer "}) EXPECT_TRUE(IsServerKey(key));
  for (const char16_t* key : {u"servers", u"hostname_count", u"F10_address", u""}) EXPECT_FALSE(IsServerKey(key));
}

TEST(SettingsDownloadTest, AnOkResponseIsReadFromTheSystemCodePage) {
  shelltest::App();
  CFakeSettingsServer server(SettingsResponse("200 OK", SettingsGbk(u"[news_setup]\r\ngroupname_1=财经要闻\r\n")));
  EXPECT_EQ(DownloadUrlText(server.Address(), kSettingsAllowed), CXStringT(u"[news_setup]\r\ngroupname_1=财经要闻\r\n"));
  EXPECT_TRUE(server.Request().startsWith("GET /NewsSettings.txt HTTP/1.1\r\n"));
}

// Each failure gives the same empty text, so a caller cannot tell them apart by the result. The
// empty canned response closes the connection without even a status line.
TEST(SettingsDownloadTest, AnythingButAWholeOkResponseWithinTheBoundGivesAnEmptyText) {
  shelltest::App();
  // One byte over the limit, the smallest body that must be refused.
  const QByteArray big(static_cast<qsizetype>(kMaxSettingsTextBytes) + 1, 'a');
  const struct {
    const char* name;
    QByteArray response;
  } cases[] = {
      {"not found", SettingsResponse("404 Not Found", "[F10_setup]\r\n")},
      {"server error", SettingsResponse("500 Internal Server Error", "x=1\r\n")},
      {"redirect, not followed", SettingsResponse("302 Found", "", "Location: http://127.0.0.1:1/NewsSettings.txt\r\n")},
      {"too large", SettingsResponse("200 OK", big)},
      {"no response", QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeSettingsServer server(c.response);
    EXPECT_TRUE(DownloadUrlText(server.Address(), kSettingsAllowed).empty());
  }
  // A small bound refuses what a large one takes.
  CFakeSettingsServer server(SettingsResponse("200 OK", "x=12345\r\n"));
  // The body is 9 bytes against a bound of 4.
  EXPECT_TRUE(DownloadUrlText(server.Address(), kSettingsAllowed, 4).empty());
}

// Answers 200 with a body it sends one byte at a time, a byte every 20 ms: never silent long
// enough for the transfer time-out.
class CSlowDripServer {
 public:
  // The headers go out at once and promise 100000 bytes, then the timer feeds the body. The timer
  // starts only with a connection, and a later connection would take over the drip from an earlier
  // one.
  CSlowDripServer() {
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_socket = socket;
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n");
        m_drip.start(20);
      }
    });
    QObject::connect(&m_drip, &QTimer::timeout, [this] {
      // The client hangs up in the middle of the body, so the timer can fire after the socket has
      // closed; the QPointer also turns null if the socket is deleted.
      if (m_socket != nullptr && m_socket->state() == QAbstractSocket::ConnectedState) m_socket->write("a");
    });
    m_server.listen(QHostAddress::LocalHost);
  }
  CXStringT Address() const {
    return FromUtf8("http://127.0.0.1:" + std::to_string(m_server.serverPort()) + "/NewsSettings.txt");
  }

 private:
  QTcpServer m_server;
  QTimer m_drip;
  QPointer<QTcpSocket> m_socket;
};

TEST(SettingsDownloadTest, ASlowDripServerIsCutOffAtTheDeadline) {
  shelltest::App();
  CSlowDripServer server;
  QElapsedTimer clock;
  clock.start();
  // The last argument is the deadline in milliseconds. About 15 bytes arrive in 300 ms, far below
  // the size bound, so the size cannot be what ends the transfer.
  EXPECT_TRUE(DownloadUrlText(server.Address(), kSettingsAllowed, kMaxSettingsTextBytes, 300).empty());
  // The whole body would drip for half an hour.
  EXPECT_LT(clock.elapsed(), std::chrono::milliseconds(vt::test::kWaitDeadline).count()) << "ended by the deadline, not by the transfer";
  // The 50 ms below the deadline leave room for timer inaccuracy.
  EXPECT_GE(clock.elapsed(), 250) << "the server was read until then";
  // With the default values the order must hold too: a deadline at or below the silence time-out
  // would leave that time-out no chance to act first.
  EXPECT_GT(kSettingsDownloadDeadlineMs, kSettingsReceiveTimeoutMs);
}

TEST(SettingsDownloadTest, ARefusedAddressIsNeverOpened) {
  shelltest::App();
  CFakeSettingsServer server(SettingsResponse("200 OK", "x=1\r\n"));
  // The fake listens on loopback, but the address names it through a host that is not.
  CXStringT address = server.Address();
  // Only the 9 characters of the loopback host are replaced; scheme, port and path stay, so the
  // host alone decides the refusal.
  address.replace(address.find(u"127.0.0.1"), 9, u"evil.example.net");
  EXPECT_TRUE(DownloadUrlText(address, kSettingsAllowed).empty());
  EXPECT_TRUE(server.Request().isEmpty());
}

// The two halves differ only in the configured address: empty means the file in the home folder,
// otherwise the download. The allowed hosts come from the configuration written here, not from
// kSettingsAllowed.
TEST(SettingsDownloadTest, TheStartupReadsTheInstalledFileOrTheConfiguredAddressAndFiltersEither) {
  shelltest::App();
  const std::string home = vt::test::HomeDir();
  const QByteArray installed = SettingsGbk(
      u"[F10_setup]\r\nF10_address=http://www.vantora.example:8080/f10.jsp?symbol=%s\r\n"
      u"[news_setup]\r\ngroupname_1=公司公告\r\nlink=http://evil.example.net/\r\n");
  ASSERT_TRUE(ReplaceFileAtomically(home + "/NewsSettings.txt", installed.constData(), installed.size()));
  const std::string config = "[settings_server]\r\naddress =\r\nallowed = http://www.vantora.example\r\n";
  ASSERT_TRUE(ReplaceFileAtomically(home + "/SettingsServer.txt", config.data(), config.size()));
  // The F10 line stays although it names port 8080 and the allowed entry has none. The link line
  // goes because its host is not listed.
  EXPECT_EQ(LoadSettingsText(), CXStringT(u"[F10_setup]\r\nF10_address=http://www.vantora.example:8080/f10.jsp?symbol=%s\r\n"
                                          u"[news_setup]\r\ngroupname_1=公司公告\r\n"));

  // The installed file is still in place, so this different F10 line shows which source was read.
  // The server's own loopback address needs no entry in the allowed list.
  CFakeSettingsServer server(SettingsResponse("200 OK", SettingsGbk(u"[F10_setup]\r\nF10_address=https://f10.example.com/%s\r\n")));
  const std::string configured = "[settings_server]\r\naddress = " + ToUtf8(server.Address()) +
                                 "\r\nallowed = https://f10.example.com\r\n";
  // The configuration is replaced between two calls in one process, so LoadSettingsText has to
  // read it afresh each time.
  ASSERT_TRUE(ReplaceFileAtomically(home + "/SettingsServer.txt", configured.data(), configured.size()));
  EXPECT_EQ(LoadSettingsText(), CXStringT(u"[F10_setup]\r\nF10_address=https://f10.example.com/%s\r\n"));
  EXPECT_FALSE(server.Request().isEmpty());
}

}  // namespace
