// The settings text of the start-up: the quote and news servers, the news groups and the
// F10 page address. It comes from the address configured in SettingsServer.txt in the
// program folder, or, without one, from the copy NewsSettings.txt installed beside the
// program. The text picks server addresses, so it is taken only from https (http only
// from loopback and the hosts the configuration allows), with status 200 and at most
// kMaxSettingsTextBytes, and only its addresses whose scheme and host are allowed stay.
//
// Threading: the UI thread (the download runs a local event loop).
#pragma once

#include <cstddef>
#include <vector>

#include "common/XString.h"

class QIODevice;
class QNetworkAccessManager;

inline constexpr size_t kMaxSettingsTextBytes = 1 << 20;
inline constexpr int kSettingsReceiveTimeoutMs = 5000;

// SettingsServer.txt: section "settings_server", keys "address" and "allowed" (a blank-
// separated list of scheme://host).
struct tag_SETTINGS_SOURCE_STRUCT {
  CXStringT m_strAddress;
  std::vector<CXStringT> m_AllowedOrigins;  // "scheme://host", lower case
};

// The configuration in GetModuleDirectory() + "/SettingsServer.txt"; empty when missing.
tag_SETTINGS_SOURCE_STRUCT ReadSettingsSource();
tag_SETTINGS_SOURCE_STRUCT ParseSettingsSource(const CXStringT& text);

// Whether the address's scheme and host ("scheme://host", any case) are in the list.
bool IsAllowedOrigin(const CXStringT& address, const std::vector<CXStringT>& allowed);
// Whether the settings text may be downloaded from the address: https with a host, or
// http from a loopback host or an allowed origin.
bool IsAcceptedSettingsAddress(const CXStringT& address, const std::vector<CXStringT>& allowed);

// The one session of the start-up downloads, made on first use with the receive time-out;
// it goes with the Qt application.
QNetworkAccessManager& GetSharedInternetSession();

// GET of the address through the shared session, no redirects, no cache. Empty on any
// failure: a refused address, a network error or time-out, a status other than 200, or
// more than `limit` bytes.
CXStringT DownloadUrlText(const CXStringT& address, const std::vector<CXStringT>& allowed,
                          size_t limit = kMaxSettingsTextBytes);
// What is left in `file`, read in pieces of at most 1024 bytes (no more than `limit`),
// from the system code page (GBK); false, with `text` empty, past the limit.
bool ReadInternetFileText(QIODevice& file, CXStringT& text, size_t limit = kMaxSettingsTextBytes);

// Drops each line whose value is an address ("scheme://...") that is not allowed.
CXStringT FilterSettingsAddresses(const CXStringT& text, const std::vector<CXStringT>& allowed);

// The settings text the start-up uses: downloaded from the configured address, else read
// from NewsSettings.txt; filtered by the allow-list either way.
CXStringT LoadSettingsText();
