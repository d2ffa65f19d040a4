// Where the settings text may come from and which addresses in it are taken. The text
// picks the quote and news servers and the F10 page, so it is read only from https (http
// only from loopback and the hosts the configuration allows), and only its addresses whose
// scheme and host are allowed stay, as do only the servers (host[:port]) of allowed hosts.
// The configuration is SettingsServer.txt in the program folder: section
// "settings_server", keys "address" (empty: the installed copy of the text) and "allowed"
// (a blank-separated list of scheme://host).
//
// Threading: any thread; no state.
#pragma once

#include <vector>

#include "common/XString.h"

struct tag_SETTINGS_SOURCE_STRUCT {
  CXStringT m_strAddress;
  std::vector<CXStringT> m_AllowedOrigins;  // "scheme://host", lower case
};

// The configuration from its text: "key = value" lines of the section, up to a ";"; an
// empty value stays empty.
tag_SETTINGS_SOURCE_STRUCT ParseSettingsSource(const CXStringT& text);

// Whether the address's scheme and host ("scheme://host", any case) are in the list.
bool IsAllowedOrigin(const CXStringT& address, const std::vector<CXStringT>& allowed);
// Whether the settings text may be downloaded from the address: https with a host, or
// http from a loopback host or an allowed origin.
bool IsAcceptedSettingsAddress(const CXStringT& address, const std::vector<CXStringT>& allowed);

// Whether a key of the settings text names servers as host[:port]: a key ending in
// "server" or "host", with or without a number ("server", "hq_server_2", "NewsHost1").
bool IsServerKey(const CXStringT& key);
// Whether "host", "host:port" (port 1 to 65535) or "[v6 address]:port" names a host of an
// allowed origin.
bool IsAllowedServer(const CXStringT& server, const std::vector<CXStringT>& allowed);

// Drops each line whose value holds an address ("scheme://...") that is not allowed, and
// each server key line whose host[:port] entries (separated by blanks, commas or
// semicolons) are not all allowed hosts.
CXStringT FilterSettingsAddresses(const CXStringT& text, const std::vector<CXStringT>& allowed);
