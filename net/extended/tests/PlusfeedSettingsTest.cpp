// The extended-data server's settings: the file a fresh program folder gets, and what a
// file's lines give.
#include <gtest/gtest.h>

#include <filesystem>

#include "net/extended/PlusfeedSettings.h"
#include "platform/core/Files.h"
#include "testsupport/TestSupport.h"

namespace {

TEST(PlusfeedSettings, AFreshFolderGetsTheSimulatedServer) {
  const std::string path = vt::test::HomeDir() + "/ExtendedServer.txt";
  DeleteFile(path);
  const tag_PLUSFEED_SETTING_STRUCT fresh = LoadPlusfeedSettings();
  EXPECT_TRUE(IsSimulatedServer(fresh));
  EXPECT_EQ(fresh.Port, 5588);
  EXPECT_EQ(fresh.LoginKey, tag_PLUSFEED_SETTING_STRUCT().LoginKey);
  ASSERT_TRUE(FileExists(path));

  // A real address is used as it stands.
  const std::string text = "[extended_server]\naddress = 10.1.2.3\nport = 6000\n";
  ASSERT_TRUE(ReplaceFileAtomically(path, text.data(), text.size()));
  const tag_PLUSFEED_SETTING_STRUCT real = LoadPlusfeedSettings();
  EXPECT_FALSE(IsSimulatedServer(real));
  EXPECT_EQ(real.Address, CXStringT(u"10.1.2.3"));
  EXPECT_EQ(real.Port, 6000);
  DeleteFile(path);
}

// A file that cannot be read (here one far past any settings file, which is not read
// whole) names no remote server: the terminal's own is used.
TEST(PlusfeedSettings, AFileThatCannotBeReadGivesTheSimulatedServer) {
  const std::string path = vt::test::HomeDir() + "/ExtendedServer.txt";
  vt::test::WriteBytes(path, {});
  std::filesystem::resize_file(path, 16 << 20);  // 16 MiB, sparse
  tag_PLUSFEED_SETTING_STRUCT settings;
  const uint64_t read = vt::test::BytesReadBy([&] { settings = LoadPlusfeedSettings(); });
  EXPECT_TRUE(IsSimulatedServer(settings));
  EXPECT_LT(read, 1u << 20) << "the size bound stops the read";
  DeleteFile(path);
}

// The TLS keys are the account server's: tls, the name the certificate must carry (the
// address when none is given) and the trust file.
TEST(PlusfeedSettings, TheTlsKeysAreTheAccountServers) {
  struct Case {
    const char* text;
    bool tls;
    const char* host;  // of the TLS setting; empty: plain TCP
    const char* trustFile;
  };
  const Case cases[] = {
      {"[extended_server]\naddress = 10.1.2.3\n", false, "", ""},
      {"[extended_server]\naddress = 10.1.2.3\ntls = 1\n", true, "10.1.2.3", ""},
      {"[extended_server]\naddress = 10.1.2.3\ntls = 1\ntls_host = data.example\ntls_trust_file = /etc/x.pem\n", true,
       "data.example", "/etc/x.pem"},
      {"[extended_server]\naddress = 10.1.2.3\ntls = 2\ntls_host = data.example\n", false, "", ""},
  };
  for (const Case& c : cases) {
    const tag_PLUSFEED_SETTING_STRUCT settings = ParsePlusfeedSettings(c.text);
    EXPECT_EQ(settings.Tls, c.tls) << c.text;
    const SocketTlsClient tls = PlusfeedTls(settings);
    EXPECT_EQ(tls.host, c.host) << c.text;
    EXPECT_EQ(tls.trustFile, c.trustFile) << c.text;
  }
  // A fresh folder's file names the keys, off.
  const std::string path = vt::test::HomeDir() + "/ExtendedServer.txt";
  DeleteFile(path);
  EXPECT_FALSE(LoadPlusfeedSettings().Tls);
  const std::vector<uint8_t> fresh = vt::test::ReadBytes(path);
  EXPECT_NE(std::string(fresh.begin(), fresh.end()).find("tls = 0\ntls_host =\ntls_trust_file =\n"), std::string::npos);
}

TEST(PlusfeedSettings, LinesThatDoNotReadKeepTheDefaults) {
  const tag_PLUSFEED_SETTING_STRUCT defaults;
  EXPECT_EQ(defaults.Port, 5588);
  EXPECT_EQ(defaults.LoginKey.size(), 32u);
  struct Case {
    const char* text;
    const char16_t* address;
    int32_t port;
    const char16_t* key;
    int32_t marker;
  };
  const Case cases[] = {
      {"", defaults.Address.c_str(), 5588, defaults.LoginKey.c_str(), defaults.LoginMarker},
      {"[EXTENDED_SERVER]\r\n Address = sim ; note\r\nPORT=7000\r\nlogin_key = ABC_DEF\r\nlogin_marker = -12\r\n", u"sim",
       7000, u"ABC_DEF", -12},
      {"[other]\naddress = 1.2.3.4\n[extended_server]\nport = 0\nlogin_key = lower_case\nlogin_marker = 99999999999\n",
       defaults.Address.c_str(), 5588, defaults.LoginKey.c_str(), defaults.LoginMarker},
      {"address = 1.2.3.4\n[extended_server\naddress = 5.6.7.8\n", defaults.Address.c_str(), 5588,
       defaults.LoginKey.c_str(), defaults.LoginMarker},
      {"[extended_server]\nport = 70000\nport = 12x\naddress =\n", defaults.Address.c_str(), 5588,
       defaults.LoginKey.c_str(), defaults.LoginMarker},
  };
  for (const Case& c : cases) {
    const tag_PLUSFEED_SETTING_STRUCT settings = ParsePlusfeedSettings(c.text);
    EXPECT_EQ(settings.Address, CXStringT(c.address)) << c.text;
    EXPECT_EQ(settings.Port, c.port) << c.text;
    EXPECT_EQ(settings.LoginKey, CXStringT(c.key)) << c.text;
    EXPECT_EQ(settings.LoginMarker, c.marker) << c.text;
  }
}

}  // namespace
