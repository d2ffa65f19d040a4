/*
 * Passes each request on to the process's current client, or drops it when there is none. Login
 * puts a new client in place of the old one, and Shutdown takes it away and joins the I/O threads.
 * Every use first copies the shared pointer under the lock and then works on the copy, so a client
 * replaced meanwhile stays alive until that call is done. Requests carrying one number are built
 * by IntPacket, those for a page by SendAsk.
 */
#include "net/extended/Plusfeed.h"

#include <mutex>

#include "net/extended/ExternClientSocket.h"
#include "net/extended/ReplyRecords.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"

// Holds no state of its own: the members are static and work on g_client.
CPlusfeed Plusfeed;

namespace {

// The process's client: replaced by Login while requests may copy it on other threads.
std::mutex g_clientLock;
std::shared_ptr<CExternClientSocket> g_client;

// The lock covers only the copying of the pointer; calls on the client run without it, so a slow
// one does not hold up other threads.
std::shared_ptr<CExternClientSocket> Client() {
  std::lock_guard<std::mutex> guard(g_clientLock);
  return g_client;
}

// Sent unpacked, the packet is 34 bytes: 26 of header, 4 of value and 4 of count.
std::shared_ptr<CDbArchive> IntPacket(int32_t msgId, int32_t value) {
  CDbArchive body;
  body.SetStoring(true);
  body.WriteInt32(value);
  auto packet = std::make_shared<CDbArchive>();
  BuildPacket(*packet, msgId, body);
  return packet;
}

void SendInt(int32_t msgId, int32_t value) {
  const std::shared_ptr<CExternClientSocket> client = Client();
  if (!client) return;
  client->Send(IntPacket(msgId, value));
}

tag_PAGE_ASK_STRUCT PageAsk(const tag_ASK_THS_NXZG_SORT& ask) {
  return {ask.ZDType, ask.sPos, ask.AskCount, ask.IsAscending};
}
// This request record has no sort order, so the page is always noted as not ascending.
tag_PAGE_ASK_STRUCT PageAsk(const tag_ASK_UPCHINA_SDFX& ask) { return {ask.ReportType, ask.sPos, ask.AskCount, false}; }
tag_PAGE_ASK_STRUCT PageAsk(const tag_ASK_DFCF_YJDQ_SORT& ask) {
  return {ask.ColumnType, ask.sPos, ask.AskCount, ask.IsAscending};
}
tag_PAGE_ASK_STRUCT PageAsk(const tag_ASK_DNGW_DDX_SORT& ask) {
  return {ask.ColumnType, ask.sPos, ask.AskCount, ask.IsAscending};
}

// The page's parameters go to the client beside the packet, so that the reply can later be matched
// to its request. A new kind of page request needs its own PageAsk overload.
template <class T>
void SendAsk(int32_t msgId, const T& ask) {
  const std::string text = AskInfoText(ask);
  const std::shared_ptr<CExternClientSocket> client = Client();
  if (!client) return;
  CDbArchive body;
  PushNarrowText(body, text);
  auto packet = std::make_shared<CDbArchive>();
  BuildPacket(*packet, msgId, body);
  client->SendPageRequest(msgId, std::move(packet), PageAsk(ask));
}

}  // namespace

void CPlusfeed::Login() { LoginTo(LoadPlusfeedSettings()); }

void CPlusfeed::LoginTo(const tag_PLUSFEED_SETTING_STRUCT& settings) {
  // The login's values are taken here, on the caller's thread, which owns the setting record.
  const CXStringT userName = CStockSystemSettingMemoryDb::GetSettingRecord().m_strLoginAccount;
  std::shared_ptr<CExternClientSocket> client =
      CExternClientSocket::Create(settings, userName, CVersionControler::GetAppName());
  std::shared_ptr<CExternClientSocket> previous;
  {
    std::lock_guard<std::mutex> guard(g_clientLock);
    // From here on requests reach the new client, even though it connects only below. The old one
    // is stopped after the lock is released, so other threads need not wait for that.
    previous = std::exchange(g_client, client);
  }
  // The replaced client's connection ends now rather than when its last operation does.
  if (previous) previous->Stop();
  client->ConnectToServer();
}

void CPlusfeed::Shutdown() {
  std::shared_ptr<CExternClientSocket> previous;
  {
    std::lock_guard<std::mutex> guard(g_clientLock);
    // Emptied before the client is stopped, so requests arriving meanwhile find no client and are
    // dropped. Stop comes before the join, which waits for the threads to end.
    previous = std::move(g_client);
  }
  if (previous) previous->Stop();
  JoinRetiredIoThreads();
}

bool CPlusfeed::IsLoggedIn() {
  const std::shared_ptr<CExternClientSocket> client = Client();
  // The answer holds for the moment of the call only; another thread may replace the client right
  // after.
  return client && client->IsLoggedIn();
}

bool CPlusfeed::IsConnected() {
  const std::shared_ptr<CExternClientSocket> client = Client();
  return client && client->IsConnected();
}

void CPlusfeed::AskUpchinaSdfxReport(const tag_ASK_UPCHINA_SDFX& ask) { SendAsk(EXTEND_MSG_UPCHINA_SDFX_REPORT, ask); }
void CPlusfeed::AskUPCHINASdfxInduce(int stockId) { SendInt(EXTEND_MSG_UPCHINA_SDFX_INDUCE, stockId); }
void CPlusfeed::AskTHSGgyb(int stockId) { SendInt(EXTEND_MSG_THS_GGYB, stockId); }
void CPlusfeed::AskTHSGgybContent(int reportId) {
  const std::shared_ptr<CExternClientSocket> client = Client();
  if (!client) return;
  // The client takes the report id as an argument as well as inside the packet, which is why this
  // does not go through SendInt.
  client->SendContentRequest(reportId, IntPacket(EXTEND_MSG_THS_GGYB_CONTENT, reportId));
}
void CPlusfeed::AskTHSNxzg(int stockId) { SendInt(EXTEND_MSG_THS_NXZG, stockId); }
void CPlusfeed::AskTHSNxzgInduce(const tag_ASK_THS_NXZG_SORT& ask) { SendAsk(EXTEND_MSG_THS_NXZG_INDUCE, ask); }
void CPlusfeed::AskDFCFYjdq(int stockId) { SendInt(EXTEND_MSG_DFCF_YJDQ, stockId); }
void CPlusfeed::AskDFCFYjdqSort(const tag_ASK_DFCF_YJDQ_SORT& ask) { SendAsk(EXTEND_MSG_DFCF_YJDQ_SORT, ask); }
void CPlusfeed::AskDDX(int stockId) { SendInt(EXTEND_MSG_DDX, stockId); }
void CPlusfeed::AskDDXSort(const tag_ASK_DNGW_DDX_SORT& ask) { SendAsk(EXTEND_MSG_DDX_SORT, ask); }

bool CPlusfeed::GetAnsweredAsk(int type, tag_PAGE_ASK_STRUCT& ask) { return GetAnnouncedPageAsk(type, ask); }
