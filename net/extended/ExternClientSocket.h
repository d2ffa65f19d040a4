// CExternClientSocket: the one client object of the extended-data connection. It sends the
// login record as the first packet of every connection, keeps the connection alive with a
// heartbeat, registers the reply handlers (each stores its records in Datavault's side
// stores and announces them through Relayhub), and notes a lost connection in the log.
//
// Threading: constructed and connected on the caller's thread; every callback and handler
// runs on the client's I/O thread. The login values are taken when the object is made, so
// the I/O thread never reads the setting record the UI thread owns.
#pragma once

#include <atomic>
#include <memory>

#include "net/extended/EasyTcpClient.h"
#include "net/extended/PlusfeedSettings.h"

// The login record as it is sent (message 10000).
struct tag_CLIENT_LOGIN_STRUCT {
  int32_t LoginKind = 3;
  CXStringT UserName;
  CXStringT AppToken;
  float Version = 0;
  CXStringT AppName;
  int32_t Spare = 0;  // not sent
  CXStringT SpareText;
  CAdvDateTime FirstTime = CAdvDateTime::Now();
  CAdvDateTime SecondTime = CAdvDateTime::Now();
};

class CExternClientSocket : public CEasyTcpClient {
 public:
  // A client that logs in with these settings, the user name and the application name.
  static std::shared_ptr<CExternClientSocket> Create(const tag_PLUSFEED_SETTING_STRUCT& settings,
                                                     const CXStringT& userName, const CXStringT& appName);

  void ConnectToServer();
  bool IsLoggedIn() const { return m_bLogined.load(); }
  void SendHeartbeat();

  // The body of the login packet: the record, then the marker.
  static void WriteLoginBody(const tag_CLIENT_LOGIN_STRUCT& login, int32_t marker, CDbArchive& body);

 protected:
  CExternClientSocket(const tag_PLUSFEED_SETTING_STRUCT& settings, const CXStringT& userName,
                      const CXStringT& appName);

  void OnConnected(bool connected) override;
  void OnDisconnected(const boost::system::error_code& error) override;
  bool OnTimer(int id) override;

 private:
  void RegisterReplyHandlers();

  tag_PLUSFEED_SETTING_STRUCT m_settings;
  CXStringT m_userName;
  CXStringT m_appName;
  std::atomic<bool> m_bLogined{false};
};
