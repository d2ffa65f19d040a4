#include "net/account/KWLSocket.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "common/AppLog.h"
#include "common/Coding.h"
#include "dispatch/Relayhub.h"
#include "net/account/KWLReplies.h"
#include "platform/core/Encoding.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Messages.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"

namespace {

constexpr char16_t kCreateFailed[] = u"Socket创建失败！";
constexpr char16_t kKeepAliveFailed[] = u"设置心跳包失败: (错误代码%d)\n ";
constexpr char16_t kSendBufferFailed[] = u"设置socket发送缓冲失败: (错误代码%d)\n ";
constexpr char16_t kConnectFailed[] = u"连接服务器失败！";
constexpr char16_t kDisconnected[] = u"与云岫服务器断开连接!\r\n";
constexpr char16_t kLoginNotAnswered[] = u"账号服务器没有应答，登录失败。请稍后再试。";
constexpr UINT_PTR kLoginDeadlineTimer = 1;

std::optional<tag_ACCOUNT_ENDPOINT_STRUCT>& Endpoint() {
  static std::optional<tag_ACCOUNT_ENDPOINT_STRUCT> endpoint;
  return endpoint;
}

std::string Narrow(const CXStringT& text) { return Utf16ToUtf8(text.View()); }

}  // namespace

const tag_ACCOUNT_ENDPOINT_STRUCT& KWLEndpoint() {
  if (!Endpoint()) Endpoint() = LoadAccountEndpoint();
  return *Endpoint();
}

void SetKWLEndpoint(const tag_ACCOUNT_ENDPOINT_STRUCT& endpoint) { Endpoint() = endpoint; }

CKWLSocket& CKWLSocket::Get() {
  static CKWLSocket socket;
  return socket;
}

bool CKWLSocket::CreateSocket() {
  // A reply being read waits inside this socket's calls with the thread's messages going
  // on (a click on 确定 among them): a socket made under it would have its answers read as
  // the rest of the old reply. The read ends by its deadline; a new attempt comes after.
  if (m_bReading || IsBlocking()) {
    GetAppLog().Printf(u"账号服务器：上一个应答尚未读完，本次连接没有进行\r\n");
    return false;
  }
  if (m_hSocket != INVALID_SOCKET) Close();
  m_bPeerClosed = false;
  m_bLoginPending = false;
  StopLoginDeadline();
  if (!Create(FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE)) {
    ShowKWLMessage(CXStringT(kCreateFailed), MB_OK);
    return false;
  }
  const int keepAlive = 1;
  if (!SetSockOpt(SO_KEEPALIVE, &keepAlive, sizeof(keepAlive))) {
    ShowKWLMessage(CXStringT().Format(kKeepAliveFailed, WSAGetLastError()), MB_OK);
  }
  const int sendBuffer = static_cast<int>(kKWLRequestSize);
  if (!SetSockOpt(SO_SNDBUF, &sendBuffer, sizeof(sendBuffer))) {
    ShowKWLMessage(CXStringT().Format(kSendBufferFailed, WSAGetLastError()), MB_OK);
  }
  return true;
}

bool CKWLSocket::ConnectServer() {
  const tag_ACCOUNT_ENDPOINT_STRUCT& endpoint = KWLEndpoint();
  bool connected = false;
  if (endpoint.IsSimulated()) {
    GetAppLog().Printf(u"账号服务器：模拟服务器没有启动\r\n");
  } else {
    m_nTimeoutMs = endpoint.m_nConnectTimeoutMs;
    if (endpoint.m_bTls) {
      SocketTlsClient tls;
      tls.host = Narrow(endpoint.m_strTlsHost.empty() ? endpoint.m_strAddress : endpoint.m_strTlsHost);
      tls.trustFile = Narrow(endpoint.m_strTrustFile);
      tls.trustPem = endpoint.m_TrustPem;
      SetTlsClient(tls);
    } else {
      SetTlsClient(SocketTlsClient());
    }
    connected = m_hSocket != INVALID_SOCKET && Connect(endpoint.m_strAddress.c_str(), endpoint.m_nPort);
    if (!connected) {
      GetAppLog().Printf(u"账号服务器：连接 %s:%d 失败 (错误代码%d)\r\n", endpoint.m_strAddress.c_str(),
                         static_cast<int>(endpoint.m_nPort), WSAGetLastError());
    }
    m_nTimeoutMs = endpoint.m_nReplyTimeoutMs;
  }
  if (!connected) ShowKWLMessage(CXStringT(kConnectFailed), MB_OK);
  CRelayhub::UpdateSocketLoginFail(nullptr);
  return connected;
}

bool CKWLSocket::SendRequest(const KWLRequest& request) {
  const uint16_t type = DecodeFixed16(request.data());
  if (!IsUp()) {
    GetAppLog().Printf(u"账号服务器：未连接，请求 %d 没有发出\r\n", static_cast<int>(type));
    return false;
  }
  if (Send(request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size())) {
    GetAppLog().Printf(u"账号服务器：请求 %d 发送失败 (错误代码%d)\r\n", static_cast<int>(type), WSAGetLastError());
    m_bPeerClosed = true;  // a stream that lost part of a request cannot carry the next
    return false;
  }
  if (type == 0) {
    m_bLoginPending = true;
    ArmLoginDeadline();
  }
  return true;
}

void CKWLSocket::CloseSocket() {
  StopLoginDeadline();
  if (m_hSocket == INVALID_SOCKET) return;
  ShutDown(SD_BOTH);
  Close();
}

void CKWLSocket::DropConnection(const char16_t* why) {
  GetAppLog().Printf(u"账号服务器：%s，连接已关闭\r\n", why);
  m_bPeerClosed = true;
  CloseSocket();
  FailPendingLogin(CXStringT(u"账号服务器：") + why + u"，连接已关闭");
}

void CKWLSocket::FailPendingLogin(const CXStringT& text) {
  if (!m_bLoginPending) return;
  m_bLoginPending = false;
  StopLoginDeadline();
  ShowKWLMessage(text, MB_OK);
  CRelayhub::UpdateSocketLoginFail(nullptr);
}

void CKWLSocket::ArmLoginDeadline() {
  const int timeoutMs = KWLEndpoint().m_nLoginTimeoutMs;
  m_loginDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  if (m_hDeadlineWnd == 0 || !::IsWindow(m_hDeadlineWnd)) {
    m_hDeadlineWnd = CreateCoreWindow(
        [this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
          if (message == WM_TIMER && wParam == kLoginDeadlineTimer) OnLoginDeadline();
          return 0;
        },
        HWND_MESSAGE);
  }
  if (m_hDeadlineWnd != 0) ::SetTimer(m_hDeadlineWnd, kLoginDeadlineTimer, static_cast<UINT>(timeoutMs));
}

void CKWLSocket::StopLoginDeadline() {
  if (m_hDeadlineWnd != 0) ::KillTimer(m_hDeadlineWnd, kLoginDeadlineTimer);
}

void CKWLSocket::OnLoginDeadline() {
  if (!m_bLoginPending) {
    StopLoginDeadline();
    return;
  }
  // A reply being read, or a blocking call under way, ends by its own deadline; the
  // socket is not closed under it. Looked at again shortly.
  const auto now = std::chrono::steady_clock::now();
  if (m_bReading || IsBlocking() || now < m_loginDeadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_loginDeadline - now).count();
    ::SetTimer(m_hDeadlineWnd, kLoginDeadlineTimer, static_cast<UINT>(std::clamp<int64_t>(left, 50, 0x7FFFFFFF)));
    return;
  }
  GetAppLog().Printf(u"账号服务器：登录请求在 %d 毫秒内没有得到应答，连接已关闭\r\n", KWLEndpoint().m_nLoginTimeoutMs);
  m_bPeerClosed = true;
  if (m_hSocket != INVALID_SOCKET) {
    ShutDown(SD_BOTH);
    Close();
  }
  FailPendingLogin(CXStringT(kLoginNotAnswered));
}

void CKWLSocket::DispatchReply() {
  // One deadline for the whole reply: a server that sends a byte now and then must not
  // hold the thread in this read for longer than a reply may take.
  const int perCall = m_nTimeoutMs;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(perCall);
  bool timedOut = false;
  m_bReading = true;
  const auto answered = [this](uint16_t type) {
    if (type == KWL_REPLY_LOGIN_OK || type == KWL_REPLY_LOGIN_FAILED) {
      m_bLoginPending = false;
      StopLoginDeadline();
    }
  };
  const KWLReadResult result = ReadKWLReply([this, &timedOut, deadline](void* buffer, int length) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      return SOCKET_ERROR;
    }
    m_nTimeoutMs = static_cast<int>(left.count());
    const int got = Receive(buffer, length);
    timedOut = timedOut || (got < 0 && WSAGetLastError() == WSAETIMEDOUT);
    return got;
  }, answered);
  m_bReading = false;
  m_nTimeoutMs = perCall;
  if (m_hSocket == INVALID_SOCKET) return;  // closed while the reply was read
  // Past a reply too long to take, or one whose bytes stopped coming, the next frame
  // cannot be found.
  if (result == KWLReadResult::TooLong) {
    DropConnection(u"应答长度超出限制");
  } else if (result != KWLReadResult::Handled && timedOut) {
    DropConnection(u"应答不完整");
  }
}

void CKWLSocket::OnReceive(int) {
  DispatchReply();
  if (m_hSocket != INVALID_SOCKET) AsyncSelect(FD_READ | FD_WRITE | FD_CLOSE);
}

void CKWLSocket::OnClose(int) {
  GetAppLog().Printf(kDisconnected);
  m_bPeerClosed = true;
  FailPendingLogin(CXStringT(u"与云岫服务器断开连接!"));
}
