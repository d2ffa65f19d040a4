// The program's side of the account-server login. When the endpoint setting asks for the
// simulated server ("sim", a fresh program folder's default), the program starts the
// stand-in itself on a free loopback port and points the client at it; a real address is
// used as it is. Then Wirebridge's login dialog runs.
//
// The stand-in holds its marquee and pop-up messages until the main frame, whose windows
// show them, is up (ReleaseAccountMessages).
//
// UI thread only.
#pragma once

// Start-up's and the connect command's login: true after a successful login.
bool OpenAccountLogin();
// Lets the simulated server's messages go to the logged-in terminal.
void ReleaseAccountMessages();
// Closes the connection and stops the simulated server (at exit).
void StopAccountServer();
