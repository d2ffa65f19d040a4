// The endpoint setting: defaults for a fresh folder, values from the file, and values out
// of range left at their defaults.
#include "net/account/AccountEndpoint.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Encoding.h"
#include "testsupport/TestSupport.h"

namespace {

TEST(AccountEndpointTest, AFreshFolderAsksForTheSimulatedServerOnTheProtocolsPort) {
  // Another test may have left a file here; the result is ignored because a missing file is just
  // what is wanted.
  std::remove((vt::test::HomeDir() + "/AccountServer.txt").c_str());
  const tag_ACCOUNT_ENDPOINT_STRUCT endpoint = LoadAccountEndpoint();
  EXPECT_TRUE(endpoint.IsSimulated());
  EXPECT_EQ(endpoint.m_nPort, 8181);
  EXPECT_FALSE(endpoint.m_bTls);
  // The folder now has the file, with every key, for a user to edit.
  const std::vector<uint8_t> file = vt::test::ReadBytes(vt::test::HomeDir() + "/AccountServer.txt");
  const std::string text(file.begin(), file.end());
  // The line end is part of the search, so the value must match to its last character: port =
  // 81810 would not pass for 8181.
  EXPECT_NE(text.find("address = sim\n"), std::string::npos);
  EXPECT_NE(text.find("port = 8181\n"), std::string::npos);
  EXPECT_NE(text.find("login_timeout_ms = 15000\n"), std::string::npos);
  EXPECT_EQ(endpoint.m_nLoginTimeoutMs, 15000);
  std::remove((vt::test::HomeDir() + "/AccountServer.txt").c_str());
}

TEST(AccountEndpointTest, TheFileNamesTheServerAndBadValuesKeepTheirDefaults) {
  // The address under [other] comes first to show that only the [account_server] section counts,
  // and the one that does count is followed by a comment that must be cut off together with the
  // space before it.
  const std::string text =
      "; comment\n[other]\naddress = 10.0.0.9\n[account_server]\naddress = 192.168.7.20 ; the makers'\n"
      "port = 9000\ntls = 1\ntls_host = account.example\nsoft_marker = X-CLIENT\n"
      "connect_timeout_ms = 5\nreply_timeout_ms = 2500\nlogin_timeout_ms = 800\n";
  vt::test::WriteBytes(vt::test::HomeDir() + "/AccountServer.txt", std::vector<uint8_t>(text.begin(), text.end()));
  const tag_ACCOUNT_ENDPOINT_STRUCT endpoint = LoadAccountEndpoint();
  std::remove((vt::test::HomeDir() + "/AccountServer.txt").c_str());
  EXPECT_FALSE(endpoint.IsSimulated());
  EXPECT_EQ(endpoint.m_strAddress, u"192.168.7.20");
  EXPECT_EQ(endpoint.m_nPort, 9000);
  EXPECT_TRUE(endpoint.m_bTls);
  EXPECT_EQ(endpoint.m_strTlsHost, u"account.example");
  EXPECT_EQ(endpoint.m_strSoftMarker, u"X-CLIENT");
  // A key the file does not name stays empty.
  EXPECT_EQ(endpoint.m_strVersionMarker, u"");
  // The three times show both sides of the rule: 5 falls back to the default 15000, while 2500 and
  // 800 are taken as written.
  EXPECT_EQ(endpoint.m_nConnectTimeoutMs, 15000) << "5 ms is below the range";
  EXPECT_EQ(endpoint.m_nReplyTimeoutMs, 2500);
  EXPECT_EQ(endpoint.m_nLoginTimeoutMs, 800);

  // 70000 does not fit a 16-bit port; cut to 16 bits it would be 4464, so the default shows that
  // the range is checked before the value is narrowed. An empty address leaves the simulated
  // server in place.
  const tag_ACCOUNT_ENDPOINT_STRUCT bad =
      ParseAccountEndpoint(CXStringT(u"[account_server]\nport = 70000\ntls = yes\naddress =\n"));
  EXPECT_EQ(bad.m_nPort, 8181);
  EXPECT_FALSE(bad.m_bTls);
  EXPECT_TRUE(bad.IsSimulated());
}

// A file far past any setting is not read whole: the defaults, after a bounded read.
TEST(AccountEndpointTest, AnOversizedFileIsNotReadWhole) {
  const std::string path = vt::test::HomeDir() + "/AccountServer.txt";
  vt::test::WriteBytes(path, {});
  // Growing the empty file fills it with zeros, 16 MiB without a single setting; the load may read
  // less than 1 MiB of it.
  std::filesystem::resize_file(path, 16 << 20);  // sparse
  tag_ACCOUNT_ENDPOINT_STRUCT endpoint;
  EXPECT_LT(vt::test::BytesReadBy([&] { endpoint = LoadAccountEndpoint(); }), 1u << 20);
  EXPECT_TRUE(endpoint.IsSimulated());
}

}  // namespace
