// CPlusfeed: the extended-data client's whole public face. Login connects to the
// extended-data server and logs in; the ten requests each queue one packet and return at
// once. Replies arrive on the client's I/O thread, fill the side stores of Datavault and
// are announced through Relayhub (types 69 to 78).
//
// The server's address, port, login key and login marker are settings (ExtendedServer.txt
// in the program folder, PlusfeedSettings.h); an address "sim" names the terminal's own
// simulated server, which the caller starts and passes to LoginTo.
//
// Threading: every function may be called from any thread; the program calls them on its
// UI thread. Shutdown joins the I/O threads: call it after the windows that the replies are
// sent to are gone.
#pragma once

#include "net/extended/PlusfeedRecords.h"
#include "net/extended/PlusfeedSettings.h"
#include "plusfeed_export.h"

class PLUSFEED_EXPORT CPlusfeed {
 public:
  CPlusfeed() {}
  ~CPlusfeed() {}
  CPlusfeed(const CPlusfeed&) {}
  CPlusfeed& operator=(const CPlusfeed&) { return *this; }

  // A new client object connects to the server of the settings and logs in; the previous
  // one is stopped.
  static void Login();
  static void LoginTo(const tag_PLUSFEED_SETTING_STRUCT& settings);
  // Stops the client and joins every I/O thread. Requests after it are dropped until the
  // next Login.
  static void Shutdown();
  // Whether the server has accepted the current client's login (reply 10010).
  static bool IsLoggedIn();
  static bool IsConnected();

  static void AskUpchinaSdfxReport(const tag_ASK_UPCHINA_SDFX& ask);
  static void AskUPCHINASdfxInduce(int stockId);
  static void AskTHSGgyb(int stockId);
  static void AskTHSGgybContent(int reportId);
  static void AskTHSNxzg(int stockId);
  static void AskTHSNxzgInduce(const tag_ASK_THS_NXZG_SORT& ask);
  static void AskDFCFYjdq(int stockId);
  static void AskDFCFYjdqSort(const tag_ASK_DFCF_YJDQ_SORT& ask);
  static void AskDDX(int stockId);
  static void AskDDXSort(const tag_ASK_DNGW_DDX_SORT& ask);

  // While a window handles a ranking page (the sent types 72, 73, 76 and 78), the request
  // that page answers; false when it is not known (a page that did not come from this
  // client's requests, or another type).
  static bool GetAnsweredAsk(int type, tag_PAGE_ASK_STRUCT& ask);
};

PLUSFEED_EXPORT extern CPlusfeed Plusfeed;
