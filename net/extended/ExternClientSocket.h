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
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "net/extended/EasyTcpClient.h"
#include "net/extended/PlusfeedRecords.h"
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
  // Queues a ranking-page request (ids 10040, 10090, 10110, 10130) and notes what it asks:
  // the server answers in order, so the reply of that id that comes next after the earlier
  // ones answers it.
  void SendPageRequest(int32_t msgId, std::shared_ptr<CDbArchive> packet, const tag_PAGE_ASK_STRUCT& ask);
  // Queues a request for a report's text (id 10070) and notes the report: a text is taken
  // only for a report whose text was asked for and is still awaited (the latest
  // kMaxAwaitedContents asked for); any other is dropped unstored.
  void SendContentRequest(int32_t reportId, std::shared_ptr<CDbArchive> packet);
  static constexpr size_t kMaxAwaitedContents = 16;

  // The body of the login packet: the record, then the marker.
  static void WriteLoginBody(const tag_CLIENT_LOGIN_STRUCT& login, int32_t marker, CDbArchive& body);

 protected:
  CExternClientSocket(const tag_PLUSFEED_SETTING_STRUCT& settings, const CXStringT& userName,
                      const CXStringT& appName);

  void OnConnected(bool connected) override;
  void OnDisconnected(const boost::system::error_code& error) override;
  bool OnTimer(int id) override;
  // A damaged page still answers its request: its entry goes, so that the next page of
  // the id is matched to the request it answers.
  void OnBodyDropped(const tag_PACKET_HEAD_STRUCT& head) override;

 private:
  void RegisterReplyHandlers();
  // The oldest unanswered request of a page id, taken by its reply.
  std::optional<tag_PAGE_ASK_STRUCT> TakeAsked(int32_t msgId);
  // Whether the report's text is awaited; the wait ends with this reply.
  bool TakeAwaitedContent(int32_t reportId);

  tag_PLUSFEED_SETTING_STRUCT m_settings;
  CXStringT m_userName;
  CXStringT m_appName;
  std::atomic<bool> m_bLogined{false};
  std::mutex m_askedLock;
  std::map<int32_t, std::deque<tag_PAGE_ASK_STRUCT>> m_asked;
  std::deque<int32_t> m_awaitedContents;  // under m_askedLock
};

// While a reply handler announces a ranking page: the request it answers, by the
// notification type (72, 73, 76, 78); false outside an announcement or when not known.
bool GetAnnouncedPageAsk(int type, tag_PAGE_ASK_STRUCT& ask);
