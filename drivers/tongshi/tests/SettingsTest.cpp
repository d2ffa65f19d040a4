// Stock.xml read and written by the settings object.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "drivers/tongshi/Settings.h"
#include "drivers/tongshi/VendorPaths.h"
#include "platform/core/Encoding.h"

namespace {

std::string Gbk(std::u16string_view text) {
  std::string bytes;
  Utf16ToGbk(text, bytes);
  return bytes;
}

// A file as a site writes it.
std::string File(const std::string& settingsAttributes, const std::string& inside) {
  return "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\n<Settings " + settingsAttributes + ">\n" + inside +
         "</Settings>\n";
}

TEST(StkSettings, WritesTheLayoutOfTheFile) {
  CStkSettings settings;
  EXPECT_TRUE(settings.LoadFromText(File("Version=\"1\"", "")));
  const std::string text = settings.SaveToText();

  TiXmlDocument document;
  document.Parse(text.c_str());
  ASSERT_FALSE(document.Error()) << text;
  const TiXmlDeclaration* declaration = document.FirstChild()->ToDeclaration();
  ASSERT_NE(declaration, nullptr);
  EXPECT_STREQ(declaration->Version(), "1.0");
  EXPECT_STREQ(declaration->Encoding(), "GB2312");
  const TiXmlComment* title = declaration->NextSibling()->ToComment();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(std::string(title->Value()), Gbk(u"岚屿免费数据接口配置文件"));

  // Settings: Receiver, Connect, comment, Lanyu, comment, Duv, in this order.
  const TiXmlElement* root = title->NextSiblingElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Value(), "Settings");
  std::vector<std::string> children;
  for (const TiXmlNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
    children.push_back(child->ToComment() != nullptr ? "#" + std::string(child->Value()) : child->Value());
  }
  EXPECT_EQ(children, (std::vector<std::string>{"Receiver", "Connect", "#" + Gbk(u"岚屿服务器设置"), "Lanyu",
                                                "#" + Gbk(u"通达信服务器设置"), "Duv"}));
  const TiXmlElement* server = root->FirstChildElement("Duv")->FirstChildElement("Server");
  ASSERT_NE(server, nullptr);
  EXPECT_STREQ(server->Attribute("Ip"), CStkSettings::BuiltinServers()[1].strIp.c_str());
  EXPECT_STREQ(server->Attribute("Port"), "7709");
  EXPECT_STREQ(server->Attribute("Position"), "2");
  EXPECT_TRUE(settings.GetServers().empty()) << "the entries go with the save";
}

TEST(StkSettings, ReadsOnlyWhatIsDecimalAndWhereItBelongs) {
  struct Case {
    const char* name;
    std::string text;
    int version, newCodelist, makeCodelist, tickTimeUtc;
  };
  const Case cases[] = {
      {"values", File("Version=\"4\"", "<Receiver NewCodelist=\"0\" MakeCodelist=\"-2\" TickTimeUTC=\"7\"/>"), 4, 0, -2,
       7},
      {"not decimal", File("Version=\"x\"", "<Receiver NewCodelist=\"12x\" MakeCodelist=\" 3\" TickTimeUTC=\"\"/>"), 1,
       1, 0, 1},
      {"out of range", File("Version=\"99999999999\"", "<Receiver NewCodelist=\"0x10\"/>"), 1, 1, 0, 1},
      {"no Receiver", File("Version=\"2\"", "<Other NewCodelist=\"0\"/>"), 2, 1, 0, 1},
      {"Receiver not under Settings", File("", "<Connect><Receiver NewCodelist=\"0\"/></Connect>"), 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStkSettings settings;
    EXPECT_TRUE(settings.LoadFromText(c.text));
    EXPECT_EQ(settings.GetVersion(), c.version);
    EXPECT_EQ(settings.GetNewCodelist(), c.newCodelist);
    EXPECT_EQ(settings.GetMakeCodelist(), c.makeCodelist);
    EXPECT_EQ(settings.GetTickTimeUTC(), c.tickTimeUtc);
    EXPECT_EQ(settings.GetAutoConnect(), 1);
    EXPECT_EQ(settings.GetServers().size(), 4u);
  }
}

TEST(StkSettings, RefusesTextsItCannotParse) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  std::string deepInQuotes = File("", "");
  deepInQuotes.insert(deepInQuotes.find("<Settings"), "<x y=\"/>\"><x y=\"/>\">" + deep);

  const std::string cases[] = {
      "",
      "not xml at all",
      File("Version=\"3\"", "<Receiver NewCodelist=\"0\"").substr(0, 80),
      "<?xml version=\"1.0\" ?><Settings Version=\"3\"><Receiver NewCodelist=\"0\"/>",
      deep,
      deepInQuotes,
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    CStkSettings settings;
    EXPECT_FALSE(settings.LoadFromText(text));
    EXPECT_EQ(settings.GetVersion(), 1);
    EXPECT_EQ(settings.GetNewCodelist(), 1);
    EXPECT_TRUE(settings.GetServers().empty());
  }
}

TEST(StkSettings, NamesTheClientsServersAndDumpFolder) {
  CStkSettings builtin;
  EXPECT_EQ(builtin.GetQuoteServer().strAddress, CStkSettings::BuiltinServers()[1].strIp);
  EXPECT_EQ(builtin.GetQuoteServer().wPort, 7709);
  EXPECT_EQ(builtin.GetLinkServer().strAddress, CStkSettings::BuiltinServers()[0].strIp);
  EXPECT_EQ(builtin.GetDumpFolder(), "") << "no dumps by default";

  const std::string folder = Gbk(u"/tmp/行情");
  CStkSettings settings;
  ASSERT_TRUE(settings.LoadFromText(File("",
                                         "<Connect AutoConnect=\"0\" LinkServer=\"127.0.0.1:4100\" "
                                         "QuoteServer=\"10.1.2.3:65535\" DumpFolder=\"" +
                                             folder + "\"/>")));
  EXPECT_EQ(settings.GetLinkServer().strAddress, "127.0.0.1");
  EXPECT_EQ(settings.GetLinkServer().wPort, 4100);
  EXPECT_EQ(settings.GetQuoteServer().strAddress, "10.1.2.3");
  EXPECT_EQ(settings.GetQuoteServer().wPort, 65535);
  EXPECT_EQ(settings.GetDumpFolder(), "/tmp/行情");

  // Kept as written; AutoConnect is written, never read.
  CStkSettings again;
  ASSERT_TRUE(again.LoadFromText(settings.SaveToText()));
  EXPECT_EQ(again.GetQuoteServer().strAddress, "10.1.2.3");
  EXPECT_EQ(again.GetDumpFolder(), "/tmp/行情");
  EXPECT_EQ(again.GetAutoConnect(), 1);

  for (const char* text :
       {"127.0.0.1", "127.0.0.1:0", "127.0.0.1:65536", "localhost:80", "::1:80", ":80", "127.0.0.1:8x"}) {
    SCOPED_TRACE(text);
    tag_DUV_ENDPOINT_STRUCT endpoint;
    EXPECT_FALSE(ParseEndpoint(text, endpoint));
    CStkSettings bad;
    ASSERT_TRUE(bad.LoadFromText(File("", std::string("<Connect QuoteServer=\"") + text + "\"/>")));
    EXPECT_EQ(bad.GetQuoteServer().strAddress, CStkSettings::BuiltinServers()[1].strIp) << "the built-in server";
  }
}

TEST(StkSettings, NamesVendorLibrariesOnlyByAbsolutePaths) {
  struct Case {
    const char* name;
    std::string drivers;  // the Drivers element
    const char16_t* sc;   // the SC library found, null for none
    const char16_t* yj;   // the 银江网络 library found, null for none
  };
  const std::string provider = Gbk(u"银江网络");
  const Case cases[] = {
      {"nothing named", "", nullptr, nullptr},
      {"the SC folder", "<Drivers><Sc SCPath=\"/opt/sc\"/></Drivers>", u"/opt/sc/SCStock.dll", nullptr},
      {"the SC library itself", "<Drivers><Sc SCPath=\"/opt/sc\" ScDriver=\"/opt/other/SC.so\"/></Drivers>",
       u"/opt/other/SC.so", nullptr},
      {"an SC element naming nothing", "<Drivers><Sc/></Drivers>", nullptr, nullptr},
      {"a relative SC folder", "<Drivers><Sc SCPath=\"opt/sc\"/></Drivers>", nullptr, nullptr},
      {"a relative SC library", "<Drivers><Sc ScDriver=\"SC.so\"/></Drivers>", nullptr, nullptr},
      {"the 银江网络 client",
       "<Drivers><Yj Provider=\"" + provider + "\" Version=\"3.1\" InstallPath=\"/opt/" + provider + "\"/></Drivers>",
       nullptr, u"/opt/银江网络/Stock.dll"},
      {"the 银江网络 client without a version", "<Drivers><Yj Provider=\"YJ\" InstallPath=\"/opt/yj\"/></Drivers>",
       nullptr, nullptr},
      {"a relative 银江网络 folder", "<Drivers><Yj Provider=\"YJ\" Version=\"1\" InstallPath=\"yj\"/></Drivers>",
       nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStkSettings loaded;
    ASSERT_TRUE(loaded.LoadFromText(File("", c.drivers)));
    // What the file names survives a save and a load.
    CStkSettings settings;
    ASSERT_TRUE(settings.LoadFromText(loaded.SaveToText()));
    tag_STK_VENDOR_STRUCT vendor;
    ASSERT_EQ(ResolveScVendor(settings.GetVendors(), vendor), c.sc != nullptr);
    if (c.sc != nullptr) {
      EXPECT_EQ(vendor.strPath, CXStringT(c.sc));
    }
    ASSERT_EQ(ResolveYjVendor(settings.GetVendors(), vendor), c.yj != nullptr);
    if (c.yj != nullptr) {
      EXPECT_EQ(vendor.strPath, CXStringT(c.yj));
      EXPECT_EQ(vendor.strName, CXStringT(u"银江网络"));
      EXPECT_EQ(vendor.strVersion, CXStringT(u"3.1"));
    }
  }
}

}  // namespace
