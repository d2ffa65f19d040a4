#include "drivers/tongshi/Settings.h"

#include <arpa/inet.h>
#include <tinyxml.h>

#include <charconv>
#include <cstdint>
#include <limits>

#include "common/ModuleDirectory.h"
#include "platform/core/Encoding.h"
#include "platform/core/Files.h"

namespace {

// The file is a few hundred bytes; anything far larger is not ours.
constexpr size_t kMaxFileSize = 1 << 20;
// The file nests three levels deep. TinyXML parses nested elements recursively, so
// deeper texts are refused before they reach it.
constexpr int kMaxNesting = 32;

// The comments of the file, in GBK as the declaration says. They are written as bytes:
// the settings are saved while the process ends, when no text converter may be left.
constexpr char kTitleComment[] =  // 岚屿免费数据接口配置文件
    "\xE1\xB0\xD3\xEC\xC3\xE2\xB7\xD1\xCA\xFD\xBE\xDD\xBD\xD3\xBF\xDA\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE";
constexpr char kBrandComment[] = "\xE1\xB0\xD3\xEC\xB7\xFE\xCE\xF1\xC6\xF7\xC9\xE8\xD6\xC3";  // 岚屿服务器设置
constexpr char kDuvComment[] =  // 通达信服务器设置
    "\xCD\xA8\xB4\xEF\xD0\xC5\xB7\xFE\xCE\xF1\xC6\xF7\xC9\xE8\xD6\xC3";

// Whether no element of `text` nests deeper than `limit`. It skips what TinyXML skips
// (comments, CDATA, declarations, quoted attribute values) and may count too deep, never
// too shallow.
bool NestingWithin(std::string_view text, int limit) {
  int depth = 0;
  size_t i = 0;
  auto skipPast = [&](std::string_view end, size_t from) {
    const size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
  };
  while ((i = text.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i = skipPast("-->", i + 4);
    } else if (rest.starts_with("<![CDATA[")) {
      i = skipPast("]]>", i + 9);
    } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
      i = skipPast(">", i + 2);
    } else if (rest.starts_with("</")) {
      depth = depth > 0 ? depth - 1 : 0;
      i = skipPast(">", i + 2);
    } else {
      if (++depth > limit) return false;
      size_t j = i + 1;
      char quote = 0;
      for (; j < text.size(); ++j) {
        const char c = text[j];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (j < text.size() && text[j - 1] == '/') --depth;
      i = j + 1;
    }
    if (i >= text.size()) break;
  }
  return true;
}

// A decimal int attribute: only an optional '-' and digits, in range; anything else
// leaves `value` as it was.
void ReadInt(const TiXmlElement* element, const char* name, int& value) {
  const char* text = element->Attribute(name);
  if (text == nullptr) return;
  const std::string_view view(text);
  int parsed = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), parsed, 10);
  if (error == std::errc() && end == view.data() + view.size() && !view.empty()) value = parsed;
}

void ReadText(const TiXmlElement* element, const char* name, std::string& value) {
  const char* text = element->Attribute(name);
  if (text != nullptr) value = text;
}

TiXmlElement* FindOrCreate(TiXmlElement* parent, const char* name) {
  TiXmlElement* child = parent->FirstChildElement(name);
  if (child == nullptr) child = parent->LinkEndChild(new TiXmlElement(name))->ToElement();
  return child;
}

void AppendComment(TiXmlNode* parent, const char* text) {
  auto* comment = new TiXmlComment();
  comment->SetValue(text);
  parent->LinkEndChild(comment);
}

tag_DUV_ENDPOINT_STRUCT EndpointOr(const std::string& text, const tag_SERVER_ENTRY_STRUCT& fallback) {
  tag_DUV_ENDPOINT_STRUCT endpoint;
  if (!text.empty() && ParseEndpoint(text, endpoint)) return endpoint;
  endpoint.strAddress = fallback.strIp;
  endpoint.wPort = static_cast<uint16_t>(fallback.nPort);
  return endpoint;
}

}  // namespace

bool ParseEndpoint(std::string_view text, tag_DUV_ENDPOINT_STRUCT& endpoint) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string address(text.substr(0, colon));
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
  const std::string_view portText = text.substr(colon + 1);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port, 10);
  if (error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535) return false;
  endpoint.strAddress = address;
  endpoint.wPort = static_cast<uint16_t>(port);
  return true;
}

void CSettings::SetPath(const CXStringT& path) { m_strPath = path; }

bool CSettings::Load() {
  const std::string path = ToFsPath(m_strPath);
  const int64_t size = GetFileSize(path);
  if (size < 0 || size > static_cast<int64_t>(kMaxFileSize)) return false;
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) return false;
  return LoadFromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool CSettings::LoadFromText(std::string_view text) {
  if (text.size() > kMaxFileSize || !NestingWithin(text, kMaxNesting)) return false;
  // TinyXML reads up to the first NUL, but a UTF-8 lead byte just before it makes it
  // step up to four bytes on; the copy ends in enough NULs to catch that.
  std::string copy(text);
  copy.append(16, '\0');
  TiXmlDocument document;
  document.Parse(copy.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (document.Error()) return false;

  TiXmlElement* settings = document.FirstChildElement("Settings");
  if (settings == nullptr) return true;
  ReadInt(settings, "Version", m_nVersion);
  Serialize(settings, false);
  return true;
}

bool CSettings::Save() {
  const std::string text = SaveToText();
  return ReplaceFileAtomically(ToFsPath(m_strPath), text.data(), text.size());
}

std::string CSettings::SaveToText() {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1.0", "GB2312", ""));
  AppendComment(&document, kTitleComment);
  auto* settings = document.LinkEndChild(new TiXmlElement("Settings"))->ToElement();
  settings->SetAttribute("Version", m_nVersion);
  Serialize(settings, true);

  TiXmlPrinter printer;
  document.Accept(&printer);
  return std::string(printer.CStr(), printer.Size());
}

void CSettings::Serialize(TiXmlElement*, bool) {}

const std::vector<tag_SERVER_ENTRY_STRUCT>& CStkSettings::BuiltinServers() {
  // No quote server of ours is on the public network; the built-in servers are local
  // addresses, and a site names its own in the file.
  static const std::vector<tag_SERVER_ENTRY_STRUCT> servers = {
      {kSettingsServerBrand, "127.0.0.1", 7709, 2},
      {kSettingsServerDuv, "127.0.0.2", 7709, 2},
      {kSettingsServerDuv, "127.0.0.3", 7709, 2},
      {kSettingsServerDuv, "127.0.0.4", 7709, 2},
  };
  return servers;
}

void CStkSettings::Serialize(TiXmlElement* element, bool saving) {
  if (!saving) {
    if (const TiXmlElement* receiver = element->FirstChildElement("Receiver")) {
      ReadInt(receiver, "NewCodelist", m_nNewCodelist);
      ReadInt(receiver, "MakeCodelist", m_nMakeCodelist);
      ReadInt(receiver, "TickTimeUTC", m_nTickTimeUTC);
    }
    // AutoConnect is written only; the servers listed in the file are not taken over.
    if (const TiXmlElement* connect = element->FirstChildElement("Connect")) {
      ReadText(connect, "LinkServer", m_strLinkServer);
      ReadText(connect, "QuoteServer", m_strQuoteServer);
      ReadText(connect, "DumpFolder", m_strDumpFolder);
    }
    if (const TiXmlElement* drivers = element->FirstChildElement("Drivers")) {
      if (const TiXmlElement* sc = drivers->FirstChildElement("Sc")) {
        m_vendors.bSc = true;
        ReadText(sc, "SCPath", m_vendors.strScPath);
        ReadText(sc, "ScDriver", m_vendors.strScDriver);
      }
      if (const TiXmlElement* yj = drivers->FirstChildElement("Yj")) {
        ReadText(yj, "Provider", m_vendors.strYjProvider);
        ReadText(yj, "Version", m_vendors.strYjVersion);
        ReadText(yj, "InstallPath", m_vendors.strYjInstallPath);
      }
    }
    if (m_servers.empty()) m_servers = BuiltinServers();
    return;
  }

  TiXmlElement* receiver = FindOrCreate(element, "Receiver");
  receiver->SetAttribute("NewCodelist", m_nNewCodelist);
  receiver->SetAttribute("MakeCodelist", m_nMakeCodelist);
  receiver->SetAttribute("TickTimeUTC", m_nTickTimeUTC);
  TiXmlElement* connect = FindOrCreate(element, "Connect");
  connect->SetAttribute("AutoConnect", m_nAutoConnect);
  if (!m_strLinkServer.empty()) connect->SetAttribute("LinkServer", m_strLinkServer);
  if (!m_strQuoteServer.empty()) connect->SetAttribute("QuoteServer", m_strQuoteServer);
  if (!m_strDumpFolder.empty()) connect->SetAttribute("DumpFolder", m_strDumpFolder);

  const struct {
    const char* comment;
    const char* section;
    int kind;
  } sections[] = {
      {kBrandComment, "Lanyu", kSettingsServerBrand},
      {kDuvComment, "Duv", kSettingsServerDuv},
  };
  for (const auto& section : sections) {
    AppendComment(element, section.comment);
    TiXmlElement* list = FindOrCreate(element, section.section);
    for (const tag_SERVER_ENTRY_STRUCT& server : m_servers) {
      if (server.nKind != section.kind) continue;
      auto* entry = list->LinkEndChild(new TiXmlElement("Server"))->ToElement();
      entry->SetAttribute("Ip", server.strIp);
      entry->SetAttribute("Port", server.nPort);
      entry->SetAttribute("Position", server.nPosition);
    }
  }
  m_servers.clear();

  // The vendor installations go back as they came.
  const tag_VENDOR_SETTINGS_STRUCT& v = m_vendors;
  const bool yj = !v.strYjProvider.empty() || !v.strYjVersion.empty() || !v.strYjInstallPath.empty();
  if (v.bSc || yj) {
    TiXmlElement* drivers = FindOrCreate(element, "Drivers");
    auto setIf = [](TiXmlElement* node, const char* name, const std::string& value) {
      if (!value.empty()) node->SetAttribute(name, value);
    };
    if (v.bSc) {
      TiXmlElement* sc = FindOrCreate(drivers, "Sc");
      setIf(sc, "SCPath", v.strScPath);
      setIf(sc, "ScDriver", v.strScDriver);
    }
    if (yj) {
      TiXmlElement* node = FindOrCreate(drivers, "Yj");
      setIf(node, "Provider", v.strYjProvider);
      setIf(node, "Version", v.strYjVersion);
      setIf(node, "InstallPath", v.strYjInstallPath);
    }
  }
}

tag_DUV_ENDPOINT_STRUCT CStkSettings::GetLinkServer() const { return EndpointOr(m_strLinkServer, BuiltinServers()[0]); }

tag_DUV_ENDPOINT_STRUCT CStkSettings::GetQuoteServer() const {
  return EndpointOr(m_strQuoteServer, BuiltinServers()[1]);
}

std::string CStkSettings::GetDumpFolder() const {
  std::u16string folder;
  GbkToUtf16(m_strDumpFolder, folder);
  return Utf16ToUtf8(folder);
}
