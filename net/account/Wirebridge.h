// CWirebridge: the account-server client's face to the program. Its static members open
// the login and change-password dialogs, close the connection, and send the data requests,
// whose answers arrive later on the connection and are stored and announced (types 47 to
// 53). Each request answers false, and sends nothing, when no connection is up, and the
// stock requests also when the stock list does not know the stock.
//
// Where the server is comes from AccountServer.txt in the program folder
// (AccountEndpoint.h); the program puts its own in with SetAccountEndpoint when it starts
// the simulated server.
//
// Threading: the UI thread only; the blocking socket calls keep its messages going.
#pragma once

#include <cstdint>

#include "net/account/AccountEndpoint.h"
#include "wirebridge_export.h"

class WIREBRIDGE_EXPORT CWirebridge {
 public:
  CWirebridge() = default;
  ~CWirebridge() = default;
  CWirebridge(const CWirebridge&) = default;
  CWirebridge& operator=(const CWirebridge&) = default;

  // Runs the login dialog modally; true when it ended with a successful login.
  static bool OpenKWLLoginDialog();
  // Runs the change-password dialog modally.
  static void OpenKWLChangePwdDialog();
  // Shuts the connection down both ways and closes it; nothing when none is open.
  static void CloseKWLSocket();

  static bool Ask_Zjlx_History(int stockId);     // request 33
  static bool Ask_Zjlx_Realtime(int stockId);    // request 36
  static bool Ask_Zlkpd_Cbjg_Jgcyd(int stockId);  // request 38
  static bool Ask_Ggyb(int stockId);             // request 39
  static bool Ask_Yjdq(int stockId);             // request 0xA021
  static bool Ask_Human_Top10();                 // request 256, code "1"
  static bool Ask_Lgxg();                        // request 0xA010, code "1"

  // The endpoint of the next connection, in place of the program folder's setting.
  static void SetAccountEndpoint(const tag_ACCOUNT_ENDPOINT_STRUCT& endpoint);
  static const tag_ACCOUNT_ENDPOINT_STRUCT& GetAccountEndpoint();
  // Whether a connection is up (made, and not closed by either side since).
  static bool IsConnected();
  // The marquee and pop-up messages that came while no window showed them (the server
  // sends them with the login, before the main frame is up) go to the windows that show
  // them now; the last of each kind is kept until then.
  static void DeliverHeldMessages();
};

// The library's exported instance.
WIREBRIDGE_EXPORT extern CWirebridge Wirebridge;
