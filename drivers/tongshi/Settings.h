// Stock.xml: the library's small settings file, read with TinyXML when the library is
// attached and written back when it goes. Only the quote-server client's endpoints, its
// dump folder and the vendor installations are used by the library; the other values are
// kept and written back.
// REQUIRES: external synchronization (the library touches it on attach and detach only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/XString.h"

class TiXmlElement;

// One quote server of the settings file.
struct tag_SERVER_ENTRY_STRUCT {
  int nKind = 0;  // kSettingsServerBrand ("Lanyu") or kSettingsServerDuv ("Duv")
  std::string strIp;
  int nPort = 0;
  int nPosition = 0;
};

inline constexpr int kSettingsServerBrand = 1;
inline constexpr int kSettingsServerDuv = 2;

// The vendor installations that the file names, in its "Drivers" element, as the file
// gives them (GBK). Vendor libraries are looked for there and under the library's own
// folder, nowhere else.
struct tag_VENDOR_SETTINGS_STRUCT {
  std::string strScPath;         // "Sc" "SCPath": folder of the SC library
  std::string strScDriver;       // "Sc" "ScDriver": the SC library itself
  bool bSc = false;              // whether there is an "Sc" element
  std::string strYjProvider;     // "Yj" "Provider"
  std::string strYjVersion;      // "Yj" "Version"
  std::string strYjInstallPath;  // "Yj" "InstallPath": folder of the 银江网络 client
};

// An endpoint of the quote-server client.
struct tag_DUV_ENDPOINT_STRUCT {
  std::string strAddress;  // IPv4 text
  uint16_t wPort = 0;
};

class CSettings {
 public:
  CSettings() = default;
  virtual ~CSettings() = default;
  CSettings(const CSettings&) = delete;
  CSettings& operator=(const CSettings&) = delete;

  virtual void SetPath(const CXStringT& path);
  // Reads the file at the path; false when it cannot be read or parsed (every value then
  // keeps what it had).
  virtual bool Load();
  // Writes the file at the path, replacing it atomically; false when that fails.
  virtual bool Save();
  // Reads (saving false) or writes (saving true) the values below `element`.
  virtual void Serialize(TiXmlElement* element, bool saving);

  // Load and Save over a text instead of the file.
  bool LoadFromText(std::string_view text);
  std::string SaveToText();

  const CXStringT& GetPath() const { return m_strPath; }
  int GetVersion() const { return m_nVersion; }

 protected:
  CXStringT m_strPath;
  int m_nVersion = 1;
};

class CStkSettings : public CSettings {
 public:
  void Serialize(TiXmlElement* element, bool saving) override;

  // The four servers the library knows without a file: one of kind 1, three of kind 2.
  static const std::vector<tag_SERVER_ENTRY_STRUCT>& BuiltinServers();

  // The link and quote endpoints of the quote-server client: the first two built-in
  // servers, unless the file names others ("LinkServer" and "QuoteServer" of "Connect",
  // as "address:port").
  tag_DUV_ENDPOINT_STRUCT GetLinkServer() const;
  tag_DUV_ENDPOINT_STRUCT GetQuoteServer() const;
  // Where the client dumps the packets it keeps no record of ("DumpFolder" of
  // "Connect", UTF-8 for the file system); empty, the default, means no dumps.
  std::string GetDumpFolder() const;

  const tag_VENDOR_SETTINGS_STRUCT& GetVendors() const { return m_vendors; }

  int GetNewCodelist() const { return m_nNewCodelist; }
  int GetMakeCodelist() const { return m_nMakeCodelist; }
  int GetTickTimeUTC() const { return m_nTickTimeUTC; }
  int GetAutoConnect() const { return m_nAutoConnect; }
  const std::vector<tag_SERVER_ENTRY_STRUCT>& GetServers() const { return m_servers; }

 private:
  int m_nNewCodelist = 1;
  int m_nMakeCodelist = 0;
  int m_nTickTimeUTC = 1;
  int m_nAutoConnect = 1;
  std::vector<tag_SERVER_ENTRY_STRUCT> m_servers;
  // Kept as the file gives them (GBK) and written back when not empty.
  std::string m_strLinkServer;
  std::string m_strQuoteServer;
  std::string m_strDumpFolder;
  tag_VENDOR_SETTINGS_STRUCT m_vendors;
};

// "address:port" with an IPv4 address and a port 1..65535; false for anything else.
bool ParseEndpoint(std::string_view text, tag_DUV_ENDPOINT_STRUCT& endpoint);
