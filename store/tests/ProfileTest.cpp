// The built-in profile, its page addresses and the outside-link menu.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "store/links/AddressTemplate.h"
#include "store/links/OutsideLinkManagerMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/ProfileDetail.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"
#include "store/tests/MarketTestData.h"
#include "testsupport/TestSupport.h"

namespace {

using store_test::Id;

// The size test has to come first: with an end longer than the text, the unsigned difference would
// wrap round to a huge start position. Comparing just the end keeps the host of a built-in address
// out of the expectations.
bool EndsWith(const CXStringT& text, const CXStringT& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The profile, the market list and the settings record are reached through static calls and
// outlive a test, so the fixture empties the profile and the list on both sides of it.
class Profile : public testing::Test {
 protected:
  void SetUp() override {
    profile_detail::ResetForTests();
    CMarketMemoryDb::Clear();
    // 600000SH is the one stock in the list; the page address test relies on 600036SH being
    // absent.
    std::vector<tag_STOCK_MARKET_STRUCT> list = {store_test::Raw(u"600000", "SH", 1, u"浦发银行")};
    CMarketMemoryDb::AddRecords(list, true);
    // TearDown does not clear the account, so a name set by an earlier test has to be removed here
    // before links are built from it.
    CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount.clear();
  }
  void TearDown() override {
    profile_detail::ResetForTests();
    CMarketMemoryDb::Clear();
  }
};

// No CVersionControler is constructed in this test, so the static getters answer from the reset
// state.
TEST_F(Profile, DefaultsUntilFilled) {
  EXPECT_EQ(CVersionControler::ConnectType(), CONNECT_LY_DRIVER_DIRECTLY);
  EXPECT_EQ(CVersionControler::GetOemMark(), OEM_MARK_NONE);
  EXPECT_TRUE(CVersionControler::GetAppName().empty());
  EXPECT_EQ(CVersionControler::GetFourWordAppName().size(), 4u);
  EXPECT_TRUE(CVersionControler::GetIsForbiddenGDJZDScrollBar());
  EXPECT_TRUE(CVersionControler::GetF10Address(Id(u"600000SH")).empty());  // no template yet
  EXPECT_EQ(CVersionControler::GetShortcutPanelDefaultPageName(), u" 资讯中心 ");
  // Constructing the link manager does not build the links; the name is found once they have been
  // built.
  EXPECT_EQ(COutsideLinkManagerMemoryDb().GetOutsideLinkByName(u"股民学堂"), nullptr);
}

TEST_F(Profile, BuiltInValues) {
  // Every construction fills the profile. (GetVersionControler's own object is built
  // once per process; the frame's test calls it.)
  CVersionControler filling;
  EXPECT_EQ(CVersionControler::ConnectType(), CONNECT_ACCOUNT_SERVER);
  // Pins the number as well as the enumerator, so renumbering the enumeration fails here.
  EXPECT_EQ(CVersionControler::ConnectType(), 3);
  EXPECT_EQ(CVersionControler::GetOemMark(), 5);
  EXPECT_EQ(CVersionControler::GetVersionMarker(), u"3.0.1");
  EXPECT_TRUE(EndsWith(CVersionControler::GetAboutText(), u"3.0.1 \r\n"));
  EXPECT_FALSE(CVersionControler::GetAppName().empty());
  EXPECT_FALSE(CVersionControler::GetHasTitleBarOnMainFrm());
  EXPECT_FALSE(CVersionControler::GetIsForbiddenGDJZDScrollBar());
  EXPECT_FALSE(CVersionControler::GetIsFilterGDJZDStockCode());
  EXPECT_EQ(CVersionControler::GetShortcutPanelDefaultPageName(), u" 资讯中心 ");

  const tag_OUTSIDE_LINK_INFO_STRUCT& links = CVersionControler::GetOutsideLinkInfo();
  EXPECT_FALSE(links.m_strTitle.empty());
  // ASSERT rather than EXPECT, because the next line indexes the list.
  ASSERT_EQ(links.m_LinkVector.size(), 6u);
  EXPECT_TRUE(links.m_LinkVector[1].m_bSeparator);
  ASSERT_NE(CVersionControler::GetLinkInfo(23028), nullptr);
  EXPECT_EQ(CVersionControler::GetLinkInfo(23028)->m_strName, u"DDX排名");
  EXPECT_EQ(CVersionControler::GetLinkInfo(0), nullptr);  // the separator's id
  EXPECT_EQ(CVersionControler::GetLinkInfo(1), nullptr);
}

TEST_F(Profile, PageAddresses) {
  CVersionControler filling;
  const int32_t pufa = Id(u"600000SH");
  EXPECT_TRUE(EndsWith(CVersionControler::GetF10Address(pufa), u"/f10.jsp?symbol=600000"));
  EXPECT_TRUE(EndsWith(CVersionControler::GetGDJZDAddress(pufa), u"/f10Detail?symbol=600000&category=gdhjgdrs"));
  // The template is set by now, but this stock is not in the market list, so the result is an
  // empty string and not an address with a gap.
  EXPECT_TRUE(CVersionControler::GetF10Address(Id(u"600036SH")).empty());

  const CXStringT builtIn = CVersionControler::GetF10Address(pufa);
  // A blank template does not replace the one in use; the address taken just before is the
  // yardstick.
  CVersionControler::SetF10Address(u"   ");
  EXPECT_EQ(CVersionControler::GetF10Address(pufa), builtIn);
  // The blanks at both ends are dropped, while the capitals of the scheme and the port are kept as
  // written.
  CVersionControler::SetF10Address(u" HTTPS://f10.example.com:8443/p?c=%s ");
  EXPECT_EQ(CVersionControler::GetF10Address(pufa), u"HTTPS://f10.example.com:8443/p?c=600000");

  // A template from the settings text is filled, never formatted: every %s takes the
  // code and nothing else is read as a conversion.
  CVersionControler::SetF10Address(u"http://h/f?c=%s&again=%s&pct=100%25&n=%n%d%S");
  EXPECT_EQ(CVersionControler::GetF10Address(pufa), u"http://h/f?c=600000&again=600000&pct=100%25&n=%n%d%S");
  CVersionControler again;  // a new construction keeps a template that is set
  EXPECT_EQ(CVersionControler::GetF10Address(pufa), u"http://h/f?c=600000&again=600000&pct=100%25&n=%n%d%S");

  // The shareholder template from the settings takes the same rules.
  CVersionControler::SetGDJZDAddress(u" http://127.0.0.1:5000/f10Detail?symbol=%s ");
  EXPECT_EQ(CVersionControler::GetGDJZDAddress(pufa), u"http://127.0.0.1:5000/f10Detail?symbol=600000");
  // The refusal leaves the shareholder template set just above, not the built-in one.
  CVersionControler::SetGDJZDAddress(u"file:///etc/%s");
  EXPECT_EQ(CVersionControler::GetGDJZDAddress(pufa), u"http://127.0.0.1:5000/f10Detail?symbol=600000");
}

// The template comes from the downloaded settings text: only web addresses with a host
// are taken; anything else is refused, logged, and leaves the template as it was.
TEST_F(Profile, F10AddressOtherThanHttpOrHttpsIsRefused) {
  CVersionControler filling;
  const int32_t pufa = Id(u"600000SH");
  CVersionControler::SetF10Address(u"http://h/f10?c=%s");
  const std::string log = vt::test::HomeDir() + "/AppLog.txt";

  // These cover a user part, a bracketed IPv6 host, a port, mixed-case schemes and a host followed
  // directly by its query.
  const char16_t* const accepted[] = {u"http://h/f10?c=%s", u"https://user@[::1]:8080/%s", u"HtTp://h:80",
                                      u"https://h?c=%s"};
  for (const char16_t* address : accepted) {
    CVersionControler::SetF10Address(address);
    // The expected text goes through the same filling, so the address without %s must come back
    // unchanged.
    EXPECT_EQ(CVersionControler::GetF10Address(pufa), FillAddressTemplate(address, u"600000")) << ToUtf8(address);
  }
  // The refused forms are a missing or different scheme, a single slash, and a host that is empty
  // even though a port, a user or a pair of brackets stands beside it.
  const char16_t* const refused[] = {
      u"x",          u"file:///etc/passwd", u"javascript:alert(%s)", u"ftp://h/%s",
      u"http:/h/%s", u"http:///%s",         u"https://:443/%s",      u"http://user@/%s",
      u"http://[]/", u"httpx://h/%s",       u"//h/f10?c=%s",         u"mailto:someone@h",
  };
  for (const char16_t* address : refused) {
    // Starts each round from a known template, so the check below shows that the refused address
    // changed nothing.
    CVersionControler::SetF10Address(u"http://h/f10?c=%s");
    // Without the deletion, a line logged in an earlier round could still be in the file when this
    // one is searched.
    DeleteFile(log);
    CVersionControler::SetF10Address(address);
    EXPECT_EQ(CVersionControler::GetF10Address(pufa), u"http://h/f10?c=600000") << ToUtf8(address);
    EXPECT_NE(Utf16ToUtf8(vt::test::ReadUtf16(log)).find("F10 地址不是 http 或 https 网址，未采用：" + ToUtf8(address)),
              std::string::npos)
        << ToUtf8(address);
  }
}

// Letters, digits and - . _ ~ pass unchanged; other characters become the %XX of their UTF-8
// bytes. 浦 gives three bytes, the emoji's surrogate pair four, and a lone surrogate is encoded as
// U+FFFD, EF BF BD.
TEST(AddressTemplate, PercentEncoding) {
  struct Case {
    const char16_t* value;
    const char16_t* encoded;
  } cases[] = {
      {u"600000", u"600000"},
      {u"aZ09-._~", u"aZ09-._~"},
      {u"a b&c=d/e?f%g#", u"a%20b%26c%3Dd%2Fe%3Ff%25g%23"},
      {u"浦发", u"%E6%B5%A6%E5%8F%91"},
      {u"😀", u"%F0%9F%98%80"},
      {u"\xD800", u"%EF%BF%BD"},  // a lone surrogate
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentEncode(c.value), c.encoded);
    // The filling encodes the value itself, so a caller must pass it raw; a value encoded
    // beforehand would have its % signs encoded again.
    EXPECT_EQ(FillAddressTemplate(u"q=%s;%s", c.value), CXStringT(u"q=") + c.encoded + u";" + c.encoded);
  }
  // A doubled % is no escape: the first % stays, the %s after it becomes 1, and the last % stays,
  // which gives %1%.
  EXPECT_EQ(FillAddressTemplate(u"%%s%", u"1"), u"%1%");
  EXPECT_EQ(FillAddressTemplate(u"no conversion", u"1"), u"no conversion");
}

TEST_F(Profile, OutsideLinks) {
  const COutsideLinkManagerMemoryDb links;
  // The account has to be set before the links are built, since its text goes into the address at
  // that moment.
  CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount = u"user 1&x=浦";
  const std::vector<tag_LINK_INFO_STRUCT> built =
      COutsideLinkManagerMemoryDb::Get_Default_HighVersion_OutsideLinkVector(OEM_MARK_BUILTIN);
  ASSERT_EQ(built.size(), 6u);
  // The encoding keeps the account in one parameter: the space becomes %20, & becomes %26 and =
  // becomes %3D, so "&x=" cannot start a parameter of its own.
  EXPECT_TRUE(EndsWith(built[0].m_strAddress, u"/followme?action=611&account=user%201%26x%3D%E6%B5%A6"));
  for (const tag_LINK_INFO_STRUCT& link : built) {
    EXPECT_FALSE(link.m_bOpenOutside || link.m_bWithStockCode || link.m_bWithTradeDate);
  }

  // The manager was constructed before the build and still finds the new links, so its lookups
  // read shared data, not a copy of its own.
  EXPECT_EQ(links.GetOutsideLinkNameByMenuID(23028), u"DDX排名");
  EXPECT_EQ(links.GetOutsideLinkNameByMenuID(0), u"");  // the separator
  EXPECT_EQ(links.GetOutsideLinkNameByMenuID(1), u"");
  const tag_LINK_INFO_STRUCT* halt = links.GetOutsideLinkByName(u"停牌复牌");
  ASSERT_NE(halt, nullptr);
  EXPECT_EQ(halt->m_nMenuID, 23030);
  EXPECT_TRUE(EndsWith(halt->m_strAddress, u"/soft/tfpxx/index.html"));
  // Names are matched with their case: the link is called DDX排名.
  EXPECT_EQ(links.GetOutsideLinkByName(u"ddx排名"), nullptr);
  // A lookup by name does reach the separator, through its empty name, whereas a lookup by its
  // menu id 0 gives an empty name.
  ASSERT_NE(links.GetOutsideLinkByName(u""), nullptr);
  EXPECT_TRUE(links.GetOutsideLinkByName(u"")->m_bSeparator);

  // The account is read anew at each rebuild.
  CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount.clear();
  // The returned list is not needed here; the call is made for the rebuild, and the link is then
  // looked up afresh. With no account the address ends right after "account=".
  COutsideLinkManagerMemoryDb::Get_Default_HighVersion_OutsideLinkVector(OEM_MARK_NONE);
  EXPECT_TRUE(EndsWith(links.GetOutsideLinkByName(u"股民学堂")->m_strAddress, u"account="));
}

}  // namespace
