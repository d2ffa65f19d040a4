// The program's side of the account-server login. When the endpoint setting asks for the
// simulated server ("sim", a fresh program folder's default), the program starts the
// stand-in itself on a free loopback port and points the client at it; a real address is
// used as it is. Then Wirebridge's login dialog runs.
//
// The marquee and pop-up messages that come with the login, before the main frame whose
// windows show them is up, are kept by the client until then (ReleaseAccountMessages).
//
// UI thread only.
#pragma once

namespace accountsim {
class CAccountServer;
}

// Start-up's and the connect command's login: true after a successful login.
bool OpenAccountLogin();
// The server's messages kept since the login go to the windows that are up now.
void ReleaseAccountMessages();
// Closes the connection and stops the simulated server (at exit).
void StopAccountServer();
// The simulated server the program started, or null (a real server, or none yet): what the
// test-only state query reads its received requests from.
const accountsim::CAccountServer* GetSimulatedAccountServer();
