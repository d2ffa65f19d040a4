// CKWLSocket: the one connection to the account server. It is made and connected by the
// login dialog, carries the requests, and reads each reply on its read notification:
// the 6-byte header, then the body, which goes whole to the reply's handler.
//
// Requests go out only on a connection that is up: before a connection, after the server
// has closed it, or after a failed send, a request answers false and the failure is
// written to the log. A reply that announces more than kKWLMaxReplyLength bytes, or that
// is not whole within the reply time (one deadline for the whole reply, however its bytes
// trickle in), leaves the stream without a frame to read next: the connection is then
// closed and the log says why. While a login waits for its answer, a connection lost that
// way, or closed by the server, ends the login with a message, as a failed connect does;
// so does a server that has not answered the login within the login time, counted from
// when the login was sent (the connection is then closed: a verdict coming after the
// failure was told must not log in behind it).
//
// Threading: the UI thread, which the blocking calls keep going (CSocket).
#pragma once

#include <chrono>
#include <functional>

#include "net/account/AccountEndpoint.h"
#include "net/account/KWLPackets.h"
#include "net/account/KWLReplies.h"
#include "platform/core/Socket.h"

class CKWLSocket : public CSocket {
 public:
  // The library's one socket.
  static CKWLSocket& Get();

  // Closes an open socket, then makes a new one with keep-alive and a send buffer of one
  // request. False, with a message, when no socket can be made; false, with a log line,
  // while a reply is being read on the socket (it is never replaced under a read).
  bool CreateSocket();
  // Connects to the endpoint in use (CWirebridge::SetAccountEndpoint, else the program
  // folder's setting); "连接服务器失败！" when it fails. Either way type 43 is sent, which
  // ends the login dialog's waiting.
  bool ConnectServer();
  // Sends one request whole; false when the connection is not up or the send fails.
  bool SendRequest(const KWLRequest& request);
  // Shuts the connection down both ways and closes the socket; nothing when none is open.
  void CloseSocket();
  // Reads and handles one reply.
  void DispatchReply();

  bool IsUp() const { return IsConnected() && !m_bPeerClosed; }

 protected:
  void OnReceive(int error) override;
  void OnClose(int error) override;

 private:
  // A framing failure: the log line, then the connection closed.
  void DropConnection(const char16_t* why);
  // A login waiting for its answer fails: the message, and type 43 for the dialog.
  void FailPendingLogin(const CXStringT& text);
  // The login's deadline: armed when the login goes out, over when its answer comes or
  // the login fails otherwise.
  void ArmLoginDeadline();
  void StopLoginDeadline();
  void OnLoginDeadline();

  bool m_bPeerClosed = false;
  bool m_bLoginPending = false;  // a login was sent and its answer has not come
  bool m_bReading = false;  // a reply is being read (the thread's messages go on meanwhile)
  HWND m_hDeadlineWnd = 0;  // a message-only window of the socket's thread, for the deadline's timer
  std::chrono::steady_clock::time_point m_loginDeadline;
};

// The endpoint the next connection uses; LoadAccountEndpoint() until one is set.
const tag_ACCOUNT_ENDPOINT_STRUCT& KWLEndpoint();
void SetKWLEndpoint(const tag_ACCOUNT_ENDPOINT_STRUCT& endpoint);
