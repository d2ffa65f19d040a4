// The web pages' settings: a fresh folder names the simulated page server, a file's lines
// give the finance host and the shareholder page, and "sim" hands the windows the running
// server's endpoints; what does not read keeps its default.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/info/f10/StockHtmlWnd.h"
#include "app/shell/startup/SettingsDownload.h"
#include "app/shell/startup/WebPageSettings.h"
#include "platform/core/Files.h"
#include "platform/qt/testing/QtTestSupport.h"
#include "standins/webpages/WebPageServer.h"
#include "store/profile/VersionControler.h"
#include "store/tests/QuoteTestData.h"
#include "testsupport/TestSupport.h"

namespace {

TEST(WebPageSettings, LinesGiveTheHostsAndWhatDoesNotReadKeepsTheDefaults) {
  const tag_WEB_PAGE_SETTING_STRUCT defaults;
  const struct {
    const char* text;
    const char16_t* financeHost;
    const char16_t* shareholder;
  } cases[] = {
      {"[web_pages]\nfinance_host = data.example.com:8080\nshareholder_address = https://h/%s\n",
       u"data.example.com:8080", u"https://h/%s"},
      {"[WEB_PAGES]\r\n finance_host=sim ; the simulated one\r\n", u"sim", u""},
      {"[other]\nfinance_host = a.example\n", defaults.FinanceHost.c_str(), u""},
      {"[web_pages]\nfinance_host = bad host\n", defaults.FinanceHost.c_str(), u""},
      {"[web_pages]\nfinance_host = h.example:70000\n", defaults.FinanceHost.c_str(), u""},
      {"[web_pages]\nfinance_host = h/../x\n", defaults.FinanceHost.c_str(), u""},
      {"[web_pages]\nfinance_host =\n", defaults.FinanceHost.c_str(), u""},
      {"", defaults.FinanceHost.c_str(), u""},
  };
  for (const auto& c : cases) {
    const tag_WEB_PAGE_SETTING_STRUCT settings = ParseWebPageSettings(c.text);
    EXPECT_EQ(settings.FinanceHost, CXStringT(c.financeHost)) << c.text;
    EXPECT_EQ(settings.ShareholderAddress, CXStringT(c.shareholder)) << c.text;
  }
}

TEST(WebPageSettings, AFreshFolderNamesTheSimulatedServerWhichTheWindowsThenUse) {
  vt::test::QtApp();
  store_test::AddMarketList();
  CVersionControler profile;
  const std::string path = vt::test::HomeDir() + "/WebPages.txt";
  DeleteFile(path);
  ConfigureWebPages();
  ASSERT_TRUE(FileExists(path));
  const webpages::CWebPageServer* server = GetSimulatedWebServer();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(u"http://" + GetWebPageEndpoints().FinanceHost, server->Origin());
  EXPECT_EQ(CVersionControler::GetGDJZDAddress(store_test::Id(u"600000SH")),
            server->Origin() + u"/f10Detail?symbol=600000&category=gdhjgdrs");
  // The placeholders of the program's own texts go to the simulated server; other
  // addresses stand.
  const struct {
    const char16_t* address;
    const char16_t* resolved;  // $ stands for the server's origin
  } cases[] = {
      {u"http://ddx.data.example/stock/dde/jdtj.php?t=1399", u"$/stock/dde/jdtj.php?t=1399"},
      {u"HTTP://www.Vantora.example:8080/followme?action=611&account=a", u"$/followme?action=611&account=a"},
      {u"https://radar.data.example", u"$/"},
      {u"http://halt.data.example?x=1", u"$/?x=1"},
      {u"http://user@ddx.data.example/x", u"http://user@ddx.data.example/x"},
      {u"http://www.example.com/x", u"http://www.example.com/x"},
      {u"http://data.example.org/", u"http://data.example.org/"},
      {u"ftp://ddx.data.example/x", u"ftp://ddx.data.example/x"},
  };
  for (const auto& c : cases) {
    std::u16string expected = c.resolved;
    if (const size_t at = expected.find(u'$'); at != std::u16string::npos) expected.replace(at, 1, server->Origin().View());
    EXPECT_EQ(ResolvePlaceholderAddress(c.address), CXStringT(expected)) << ToUtf8(c.address);
  }
  StopSimulatedWebServer();
  EXPECT_EQ(ResolvePlaceholderAddress(u"http://ddx.data.example/x"), CXStringT(u"http://ddx.data.example/x"))
      << "no server, no move";

  // A real host is used as it stands, and its pages may be shown.
  const std::string text = "[web_pages]\nfinance_host = Data.Example:8080\nshareholder_address = http://holders.example/s?c=%s\n";
  ASSERT_TRUE(ReplaceFileAtomically(path, text.data(), text.size()));
  ConfigureWebPages();
  EXPECT_EQ(GetSimulatedWebServer(), nullptr);
  EnsureSimulatedWebServer();  // started by the settings text, while the web pages name real hosts
  EXPECT_EQ(ResolvePlaceholderAddress(u"http://ddx.data.example/x"), CXStringT(u"http://ddx.data.example/x"));
  StopSimulatedWebServer();
  EXPECT_EQ(GetWebPageEndpoints().FinanceHost, CXStringT(u"Data.Example:8080"));
  EXPECT_TRUE(IsAllowedWebPageAddress(u"http://data.example:8080/finance/gdhj_yysr.aspx?stockid=600000"));
  EXPECT_TRUE(IsAllowedWebPageAddress(u"http://holders.example/s?c=600000"));
  EXPECT_FALSE(IsAllowedWebPageAddress(u"http://other.example/"));
  SetWebPageEndpoints({});
  DeleteFile(path);
  CVersionControler restored;  // the built-in shareholder page again
}

// Settings files far past any settings text are not read whole: each reader stops at its
// bound and takes nothing from them.
TEST(WebPageSettings, OversizedSettingsFilesAreNotReadWhole) {
  const struct {
    const char* file;
    std::function<bool()> readsNothing;
  } cases[] = {
      {kWebPagesSettingsFile, [] { return LoadWebPageSettings().FinanceHost == tag_WEB_PAGE_SETTING_STRUCT().FinanceHost; }},
      {"SettingsServer.txt", [] { return ReadSettingsSource().m_strAddress.empty(); }},
      {"NewsSettings.txt", [] { return ReadInstalledSettingsText().empty(); }},
  };
  for (const auto& c : cases) {
    const std::string path = vt::test::HomeDir() + "/" + c.file;
    vt::test::WriteBytes(path, {});
    std::filesystem::resize_file(path, 64 << 20);  // sparse
    bool nothing = false;
    EXPECT_LT(vt::test::BytesReadBy([&] { nothing = c.readsNothing(); }), 4u << 20) << c.file;
    EXPECT_TRUE(nothing) << c.file;
    DeleteFile(path);
  }
}

}  // namespace
