// The settings text of the start-up: the quote and news servers, the news groups and the
// F10 page address. It comes from the address configured in SettingsServer.txt in the
// program folder or, without one, from the copy NewsSettings.txt installed beside the
// program; SettingsSource.h says what is accepted. A download must answer 200 with at most
// kMaxSettingsTextBytes.
//
// Threading: the UI thread (the download runs a local event loop).
#pragma once

#include <cstddef>
#include <vector>

#include "app/shell/startup/SettingsSource.h"
#include "common/XString.h"

class QIODevice;
class QNetworkAccessManager;

inline constexpr size_t kMaxSettingsTextBytes = 1 << 20;
inline constexpr int kSettingsReceiveTimeoutMs = 5000;
// However the bytes come (a server may send one a second and never go silent), the
// download ends after this long.
inline constexpr int kSettingsDownloadDeadlineMs = 15000;

// The configuration in GetModuleDirectory() + "/SettingsServer.txt" (UTF-8); empty when
// missing.
tag_SETTINGS_SOURCE_STRUCT ReadSettingsSource();

// The one session of the start-up downloads, made on first use with the receive time-out
// and no proxy; it goes with the Qt application.
QNetworkAccessManager& GetSharedInternetSession();

// GET of the address through the shared session, no redirects, no cache. Empty on any
// failure: a refused address, a network error or time-out, a status other than 200, more
// than `limit` bytes, or no whole answer within `deadlineMs`.
CXStringT DownloadUrlText(const CXStringT& address, const std::vector<CXStringT>& allowed,
                          size_t limit = kMaxSettingsTextBytes, int deadlineMs = kSettingsDownloadDeadlineMs);
// What is left in `file`, read in pieces of at most 1024 bytes (no more than `limit`),
// from the system code page (GBK); false, with `text` empty, past the limit.
bool ReadInternetFileText(QIODevice& file, CXStringT& text, size_t limit = kMaxSettingsTextBytes);

// The settings text the start-up uses: downloaded from the configured address, else read
// from NewsSettings.txt; filtered by the allow-list either way.
CXStringT LoadSettingsText();
CXStringT LoadSettingsText(const tag_SETTINGS_SOURCE_STRUCT& source);
// The copy NewsSettings.txt installed beside the program, unfiltered; empty when missing.
CXStringT ReadInstalledSettingsText();
