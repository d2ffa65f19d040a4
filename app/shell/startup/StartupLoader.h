// The start-up loader: between the single-instance check and the main frame it loads the
// system setting, connects to the quote source the built-in profile names and, for the
// account-server path (connect type 3), logs in, reads the settings text and brings the
// reference data up to date, moving the splash's step list as it goes; then it loads the
// libraries and lists.
//
// Threading: the UI thread, which it blocks.
#pragma once

#include <functional>

#include "common/XString.h"
#include "store/classify/StockClassify.h"
#include "store/f10/F10Record.h"
#include "store/flatfiletable/StockDbFile.h"

// What the account-server path calls outside this program's own stores: the account
// server's login (Wirebridge), the quote-server library's set-up, connections and downloads
// (each download must have filled its store before it returns, and answers whether it
// completed), and the extended-data client's login (Plusfeed). An empty entry does
// nothing; without a login (no account-server client in this build) the path goes on
// unlogged and says so in the log.
struct tag_STARTUP_SERVICES_STRUCT {
  std::function<bool()> OpenKWLLoginDialog;
  std::function<void()> CloseKWLSocket;
  std::function<CXStringT()> DownloadSettingsText;  // LoadSettingsText by default
  std::function<void(const CXStringT&)> SetupDUVServerFromInternet;
  std::function<bool()> ChoiceAndConnectToServer;
  std::function<bool()> ChoiceAndConnectTo_NEWS_Server;
  ReferenceDownloads Downloads;
  // The board tree and the system stock-type tree a fresh installation comes with (the
  // quote-server library's here).
  std::function<bool(std::vector<tag_STOCKCLASSIFY_STRUCT>&)> InstalledBoards;
  std::function<bool(std::vector<tag_STOCKCLASSIFY_STRUCT>&)> InstalledStockTypes;
  // The company information of one stock a fresh installation comes with (the quote-server
  // library's here); false when the stock has none.
  std::function<bool(int, TAG_F10_STRUCT&)> InstalledF10;
  std::function<void()> PlusfeedLogin;
  // Hands the web page windows their endpoints (WebPageSettings.h), for every connect type.
  std::function<void()> ConfigureWebPages;
};

// The process's services, the program's own to begin with; tests put fakes in.
tag_STARTUP_SERVICES_STRUCT& StartupServices();
// The program's: the account server's login (AccountLogin.h), the quote-server library
// (Quotewire), the settings text of SettingsDownload.h ("sim" served by the simulated page
// server, WebPageSettings.h), the web pages' settings and the extended-data client's login
// (ExtendedDataClient.h).
tag_STARTUP_SERVICES_STRUCT ProgramStartupServices();

// True lets the start-up go on. By CVersionControler::ConnectType, or the type given.
bool LoadStartupData();
bool LoadStartupData(int connectType);
// The libraries and lists into their stores, then the call-auction flag of the setting.
void LoadLibraries();
// Imported formulas whose source can be read run what the formula compiler makes of it,
// never the compiled code the file brought along (CStockDbFormulaExpImp::SetCompileHook).
void InstallFormulaImportCompiler();
