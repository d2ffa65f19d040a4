// Where the information windows' web pages and the settings text come from when they name
// the terminal's own page server ("sim"), and the web pages' settings.
//
// The web pages' settings are WebPages.txt in the program folder, section "web_pages",
// lines "key = value" (";" starts a comment), UTF-8: "finance_host" (the finance data
// site's host or host:port, reached over http) and "shareholder_address" (the shareholder
// page's template, "%s" taking the six-digit code; empty: the built-in one). A folder
// without the file gets one naming "sim" for both, so a fresh installation shows pages on
// one machine; a key missing or not readable keeps its default.
//
// "sim" (also as SettingsServer.txt's address) means the simulated page server
// (standins/webpages), started on a loopback port on first need with the settings
// text installed beside the program, and stopped at shut-down. With the web pages on "sim",
// that server also answers the addresses the program's own texts hold as placeholders
// (on the reserved domain ".example", which no network resolves), such as the link list's.
//
// Threading: the UI thread.
#pragma once

#include <string_view>

#include "common/XString.h"

namespace webpages {
class CWebPageServer;
}

inline constexpr char16_t kSimulatedWebAddress[] = u"sim";
inline constexpr char kWebPagesSettingsFile[] = "WebPages.txt";

struct tag_WEB_PAGE_SETTING_STRUCT {
  CXStringT FinanceHost = u"finance.vantora.example";
  CXStringT ShareholderAddress;  // empty: the built-in template
};

// The settings of a text; the defaults for what it does not give or gives unreadably.
tag_WEB_PAGE_SETTING_STRUCT ParseWebPageSettings(std::string_view text);
// The program folder's settings; a folder without the file gets it, naming "sim".
tag_WEB_PAGE_SETTING_STRUCT LoadWebPageSettings();

// The simulated page server, started when there is none yet; null when it cannot listen.
webpages::CWebPageServer* EnsureSimulatedWebServer();
const webpages::CWebPageServer* GetSimulatedWebServer();
void StopSimulatedWebServer();

// The settings text of the start-up: as LoadSettingsText, except that the address "sim"
// downloads it from the simulated page server (whose loopback origin its addresses may
// then name).
CXStringT LoadProgramSettingsText();

// Hands the information windows their endpoints: the finance host and the shareholder
// template of the settings ("sim" resolved to the simulated server), and the origins they
// may load over http (the settings server's allowed origins and the configured hosts).
void ConfigureWebPages();

// An http or https address on the ".example" domain moved to the simulated page server (its
// path and query kept) while the web pages name "sim" and the server runs; any other address
// as it stands.
CXStringT ResolvePlaceholderAddress(const CXStringT& address);
