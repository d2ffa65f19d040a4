// CWirebridge: the account-server client's requests. This build has no account-server
// connection yet, so every request answers false ("not connected") and sends nothing.
#pragma once

#include "wirebridge_export.h"

class WIREBRIDGE_EXPORT CWirebridge {
 public:
  // The account server's stock pick (request 0xA010 with the code "1"); false when not
  // connected. The answer would arrive through the client's socket.
  static bool Ask_Lgxg();
};
