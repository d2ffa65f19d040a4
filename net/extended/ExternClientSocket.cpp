#include "net/extended/ExternClientSocket.h"

#include <algorithm>

#include "common/AppLog.h"
#include "common/cipher/Rijndael.h"
#include "dispatch/Relayhub.h"
#include "net/extended/ReplyReaders.h"
#include "store/extended/ExtendedMemoryDb.h"
#include "store/market/MarketMemoryDb.h"

namespace {

constexpr float kLoginVersion = 3.0f;
constexpr int kTokenKeyLength = 32;
constexpr int kTokenBlockSize = 32;
constexpr int kTokenMode = 2;
// Page requests of one id still waiting for their answer; older ones are given up.
constexpr size_t kMaxAskedPages = 64;

// Replies that name one stock are taken only for stocks of the stock list: a reply without
// its record names none (or -1), and announcing it would make every panel ask again.
bool IsListedStock(int32_t stockId) { return CMarketMemoryDb::ExistStockId(stockId); }

// The notification type a page reply is announced as; 0 for the other replies.
int PageNotificationType(int32_t msgId) {
  switch (msgId) {
    case EXTEND_MSG_UPCHINA_SDFX_REPORT: return SMT_UpdateExtendServer_UPCHINA_SDFX_Report;
    case EXTEND_MSG_THS_NXZG_INDUCE: return SMT_UpdateExtendServer_THS_Nxzg_Induce;
    case EXTEND_MSG_DFCF_YJDQ_SORT: return SMT_UpdateExtendServer_DFCF_YjdqSort;
    case EXTEND_MSG_DDX_SORT: return SMT_UpdateExtendServer_DDX_Sort;
    default: return 0;
  }
}

// The request each page being announced answers, by notification type. The I/O thread sets
// it around the announcement; the windows read it while the sent message runs.
std::mutex g_announcedLock;
std::map<int, tag_PAGE_ASK_STRUCT> g_announced;

class CAnnouncedPageScope {
 public:
  CAnnouncedPageScope(int type, const std::optional<tag_PAGE_ASK_STRUCT>& ask) : m_type(ask ? type : 0) {
    if (m_type == 0) return;
    std::lock_guard<std::mutex> guard(g_announcedLock);
    g_announced[m_type] = *ask;
  }
  ~CAnnouncedPageScope() {
    if (m_type == 0) return;
    std::lock_guard<std::mutex> guard(g_announcedLock);
    g_announced.erase(m_type);
  }
  CAnnouncedPageScope(const CAnnouncedPageScope&) = delete;
  CAnnouncedPageScope& operator=(const CAnnouncedPageScope&) = delete;

 private:
  int m_type;
};

void OnSdfxReport(std::string_view text, uint32_t maxRows) {
  const UPCHINA_SDFX_REPORT_PAGE page = ReadSdfxReportPage(text, maxRows);
  CRelayhub::UpdateExtendServer_UPCHINA_SDFX_Report(&page);
}

void OnSdfxInduce(std::string_view text, uint32_t) {
  const tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT record = ReadSdfxInduce(text);
  if (!IsListedStock(record.StockID)) return;
  CUPCHINA_SDFX_Report_Induce_MemoryDb::AddInduceInfo(record);
  CRelayhub::UpdateExtendServer_UPCHINA_SDFX_Induce(record.StockID);
}

void OnReportTitles(std::string_view text, uint32_t) {
  std::vector<tag_THS_YBZX_REPORT_STRUCT> reports = ReadReportTitles(text);
  // Titles of stocks the stock list does not know would be kept for nobody.
  std::erase_if(reports, [](const tag_THS_YBZX_REPORT_STRUCT& report) { return !IsListedStock(report.StockID); });
  if (reports.empty()) return;
  CTHS_StockYBZXReportMemoryDb::AddReports(reports);
  CRelayhub::UpdateExtendServer_THS_GgybTitle(reports.front().StockID);
}

void OnDiagnosis(std::string_view text, uint32_t) {
  const tag_THS_ZG_STOCKINFO_STRUCT record = ReadDiagnosis(text);
  if (!IsListedStock(record.StockID)) return;
  CTHS_NXZG_MemoryDb::AddNXZGInfos(record.StockID, record);
  CRelayhub::UpdateExtendServer_THS_Nxzg(record.StockID);
}

void OnDiagnosisPage(std::string_view text, uint32_t maxRows) {
  const THS_NXZG_SORT_PAGE page = ReadDiagnosisPage(text, maxRows);
  CRelayhub::UpdateExtendServer_THS_Nxzg_Induce(&page);
}

void OnYjdq(std::string_view text, uint32_t) {
  tag_YJDQ_STRUCT record;
  if (!ConvertYjdqRow(record, ReadYjdq(text))) return;
  CYjdqMemoryDb::AddRecord(record);
  CRelayhub::UpdateExtendServer_DFCF_Yjdq(record.StockID);
}

void OnYjdqPage(std::string_view text, uint32_t maxRows) {
  const YJDQ_SORT_PAGE page = ReadYjdqPage(text, maxRows);
  const std::vector<tag_YJDQ_STRUCT> records = ConvertYjdqRows(page.second);
  if (records.empty()) return;
  CRelayhub::UpdateExtendServer_DFCF_YjdqSort(records, page.first);
}

void OnDdx(std::string_view text, uint32_t) {
  tag_DDX_INFO record;
  if (!ConvertDdxRow(record, ReadDdx(text))) return;
  CDDXMemoryDb::AddRecord(record);
  CRelayhub::UpdateExtendServer_DDX(record.StockID);
}

void OnDdxPage(std::string_view text, uint32_t maxRows) {
  const DDX_SORT_PAGE page = ReadDdxPage(text, maxRows);
  const std::vector<const tag_DDX_INFO*> stored = CDDXMemoryDb::AddRecords(ConvertDdxRows(page.second));
  if (stored.empty()) return;
  CRelayhub::UpdateExtendServer_DDX_Sort(stored, page.first);
}

}  // namespace

std::shared_ptr<CExternClientSocket> CExternClientSocket::Create(const tag_PLUSFEED_SETTING_STRUCT& settings,
                                                                 const CXStringT& userName, const CXStringT& appName) {
  return std::shared_ptr<CExternClientSocket>(new CExternClientSocket(settings, userName, appName));
}

CExternClientSocket::CExternClientSocket(const tag_PLUSFEED_SETTING_STRUCT& settings, const CXStringT& userName,
                                         const CXStringT& appName)
    : m_settings(settings), m_userName(userName), m_appName(appName) {
  SetTimerPeriod(std::chrono::milliseconds(settings.HeartbeatMs));
  RegisterReplyHandlers();
}

void CExternClientSocket::RegisterReplyHandlers() {
  RegisterHandler(EXTEND_MSG_HEARTBEAT, [](const tag_PACKET_HEAD_STRUCT*, CDbArchive*, const auto*) {});
  RegisterHandler(EXTEND_MSG_LOGIN_OK, [this](const tag_PACKET_HEAD_STRUCT*, CDbArchive*, const auto*) {
    // Replies are handled on the connection's one thread. The line is written before the
    // state shows, so whoever sees the login finds it in the log too.
    if (!m_bLogined.load()) GetAppLog().Printf(u"已登录扩展数据服务器\r\n");
    m_bLogined = true;
  });
  RegisterHandler(EXTEND_MSG_LOGIN_REFUSED, [this](const tag_PACKET_HEAD_STRUCT*, CDbArchive* body, const auto*) {
    m_bLogined = false;
    if (body != nullptr) PopWideText(*body);  // the reason is not shown
  });
  const struct {
    int32_t id;
    void (*handle)(std::string_view, uint32_t maxRows);
  } replies[] = {
      {EXTEND_MSG_UPCHINA_SDFX_REPORT, &OnSdfxReport}, {EXTEND_MSG_UPCHINA_SDFX_INDUCE, &OnSdfxInduce},
      {EXTEND_MSG_THS_GGYB, &OnReportTitles},          {EXTEND_MSG_THS_NXZG, &OnDiagnosis},
      {EXTEND_MSG_THS_NXZG_INDUCE, &OnDiagnosisPage},  {EXTEND_MSG_DFCF_YJDQ, &OnYjdq},
      {EXTEND_MSG_DFCF_YJDQ_SORT, &OnYjdqPage},        {EXTEND_MSG_DDX, &OnDdx},
      {EXTEND_MSG_DDX_SORT, &OnDdxPage},
  };
  // A report's text is taken only when it was asked for and is still awaited: texts that
  // nobody asked for, at up to 64 K characters each, would otherwise fill the store.
  RegisterHandler(EXTEND_MSG_THS_GGYB_CONTENT, [this](const tag_PACKET_HEAD_STRUCT*, CDbArchive* body, const auto*) {
    std::string text;
    if (body == nullptr || !PopNarrowText(*body, text)) return;
    const GGYB_CONTENT_PAIR content = ReadReportContent(text);
    if (!TakeAwaitedContent(content.first)) return;
    CTHS_StockYBZXReportMemoryDb::SetReportContent(content.first, content.second);
    CRelayhub::UpdateExtendServer_THS_GgybContent(content.first);
  });
  for (const auto& reply : replies) {
    // A reply without its JSON text (header only, or a body that holds none) is ignored; a
    // page reply still answers its request.
    RegisterHandler(reply.id, [this, id = reply.id, handle = reply.handle](const tag_PACKET_HEAD_STRUCT*,
                                                                          CDbArchive* body, const auto*) {
      const int type = PageNotificationType(id);
      const std::optional<tag_PAGE_ASK_STRUCT> asked = type != 0 ? TakeAsked(id) : std::nullopt;
      std::string text;
      if (body == nullptr || !PopNarrowText(*body, text)) return;
      CAnnouncedPageScope scope(type, asked);
      // A page brings no more rows than it was asked for.
      handle(text, asked ? static_cast<uint32_t>(std::max(asked->AskCount, 0)) : CJsonArchive::kMaxListRows);
    });
  }
}

void CExternClientSocket::SendContentRequest(int32_t reportId, std::shared_ptr<CDbArchive> packet) {
  {
    std::lock_guard<std::mutex> guard(m_askedLock);
    if (m_awaitedContents.size() >= kMaxAwaitedContents) m_awaitedContents.pop_front();
    m_awaitedContents.push_back(reportId);
  }
  Send(std::move(packet));
}

bool CExternClientSocket::TakeAwaitedContent(int32_t reportId) {
  std::lock_guard<std::mutex> guard(m_askedLock);
  const auto found = std::find(m_awaitedContents.begin(), m_awaitedContents.end(), reportId);
  if (found == m_awaitedContents.end()) return false;
  m_awaitedContents.erase(found);
  return true;
}

void CExternClientSocket::SendPageRequest(int32_t msgId, std::shared_ptr<CDbArchive> packet,
                                          const tag_PAGE_ASK_STRUCT& ask) {
  // Noted before it goes, so that a quick reply finds it. A packet that Send drops has no
  // connection to be answered on.
  {
    std::lock_guard<std::mutex> guard(m_askedLock);
    std::deque<tag_PAGE_ASK_STRUCT>& asked = m_asked[msgId];
    // A server that answers nothing must not make the list grow without end.
    if (asked.size() >= kMaxAskedPages) asked.pop_front();
    asked.push_back(ask);
  }
  Send(std::move(packet));
}

std::optional<tag_PAGE_ASK_STRUCT> CExternClientSocket::TakeAsked(int32_t msgId) {
  std::lock_guard<std::mutex> guard(m_askedLock);
  std::deque<tag_PAGE_ASK_STRUCT>& asked = m_asked[msgId];
  if (asked.empty()) return std::nullopt;
  const tag_PAGE_ASK_STRUCT front = asked.front();
  asked.pop_front();
  return front;
}

void CExternClientSocket::OnBodyDropped(const tag_PACKET_HEAD_STRUCT& head) {
  if (PageNotificationType(head.MsgID) != 0) TakeAsked(head.MsgID);
}

bool GetAnnouncedPageAsk(int type, tag_PAGE_ASK_STRUCT& ask) {
  std::lock_guard<std::mutex> guard(g_announcedLock);
  const auto found = g_announced.find(type);
  if (found == g_announced.end()) return false;
  ask = found->second;
  return true;
}

void CExternClientSocket::ConnectToServer() {
  SetTls(PlusfeedTls(m_settings));
  const int32_t port = m_settings.Port;
  Connect(m_settings.Address, static_cast<uint16_t>(port > 0 && port <= 65535 ? port : 0));
}

void CExternClientSocket::WriteLoginBody(const tag_CLIENT_LOGIN_STRUCT& login, int32_t marker, CDbArchive& body) {
  body.Clear();
  body.SetStoring(true);
  body.WriteInt32(login.LoginKind);
  body.WriteString(login.UserName);
  body.WriteString(login.AppToken);
  body.WriteFloat(login.Version);
  body.WriteString(login.AppName);
  body.WriteString(login.SpareText);
  body.WriteTime(login.FirstTime);
  body.WriteTime(login.SecondTime);
  body.WriteInt32(marker);
}

void CExternClientSocket::OnConnected(bool connected) {
  m_bLogined = false;
  if (!connected) return;
  tag_CLIENT_LOGIN_STRUCT login;
  login.LoginKind = 0;
  login.UserName = m_userName;
  login.AppName = m_appName;
  if (!CRijndael::EncryptText(m_settings.LoginKey, m_appName, login.AppToken, kTokenKeyLength, kTokenBlockSize,
                              kTokenMode)) {
    GetAppLog().Printf(u"Plusfeed: the login token could not be made\r\n");
  }
  login.Version = kLoginVersion;
  CDbArchive body;
  WriteLoginBody(login, m_settings.LoginMarker, body);
  auto packet = std::make_shared<CDbArchive>();
  BuildPacket(*packet, EXTEND_MSG_LOGIN, body);
  // The login goes before any request that was queued while connecting.
  SendFirst(std::move(packet));
  StartTimer();
}

void CExternClientSocket::OnDisconnected(const boost::system::error_code&) {
  // The state first: whoever reads the line finds the link already down.
  m_bLogined = false;
  GetAppLog().Printf(u"与Varnholt断开连接\r\n");
}

bool CExternClientSocket::OnTimer(int id) {
  if (id == 1) SendHeartbeat();
  return true;
}

void CExternClientSocket::SendHeartbeat() {
  auto packet = std::make_shared<CDbArchive>();
  MakeHeartbeatPacket(*packet);
  Send(std::move(packet));
}
