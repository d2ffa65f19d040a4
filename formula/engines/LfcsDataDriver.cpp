/*
 * Turns a question about the pool, one stock or recent signals into a query string, sends it over
 * HTTP and hands the reply text to the lfcs parsers. The Update_ methods ask through the AskHttp_
 * builders, which end in AskHttp; an empty text stands for failure there, so a failed request and
 * an empty reply look the same to the parsers. g_settingLock guards the cached setting and
 * s_poolLock the pool, and neither is held while a request runs.
 */
#include "formula/engines/LfcsDataDriver.h"

#include <chrono>
#include <cstring>

#include "formula/engines/LfcsHttpSession.h"
#include "formula/engines/LfcsReplies.h"
#include "platform/core/MessageBox.h"
#include "store/links/AddressTemplate.h"

std::set<int> CLfcsDataDriver::LfcsStockPool;
std::shared_mutex CLfcsDataDriver::s_poolLock;

namespace {

constexpr std::chrono::milliseconds kReceiveTimeout{5000};
// The service answers within seconds or not at all: a user's search must not wait a minute
// for a host that is not there.
constexpr std::chrono::milliseconds kConnectTimeout{4000};
constexpr char kLoopback[] = "127.0.0.1";

std::atomic<uint16_t> g_simulatedPort{0};

// Where the requests of a setting go: its host and port, or the simulated service's
// loopback port; false when there is nowhere to go.
bool Endpoint(const tag_LFCS_SERVICE_SETTING_STRUCT& setting, std::string& host, uint16_t& port) {
  if (setting.IsSimulated()) {
    port = g_simulatedPort.load();
    host = kLoopback;
    return port != 0;
  }
  // Checked before the cast below, since uint16_t wraps larger numbers: 65537 would become port 1.
  if (!setting.IsHostValid() || !setting.IsPortValid()) return false;
  host = ToUtf8(setting._Host);
  port = static_cast<uint16_t>(setting._Port);
  return true;
}

std::mutex g_settingLock;
bool g_settingLoaded = false;
tag_LFCS_SERVICE_SETTING_STRUCT g_setting;

bool IsSixDigits(const CXStringT& code) {
  if (code.size() != 6) return false;
  for (const char16_t c : code) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

std::string Target(const CXStringT& query) { return "/" + ToUtf8(query); }

// "&from=" date of a search: `days` days back from now, not before 1975-01-01.
CXStringT SearchFromDate(int days) {
  // Widened to 64 bits before multiplying: 30000 days are 2592000000 seconds, more than a 32-bit
  // int holds.
  CAdvDateTime from(CAdvDateTime::Now().GetTime() - static_cast<int64_t>(days) * 86400);
  const CAdvDateTime earliest(1975, 1, 1);
  if (from < earliest) from = earliest;
  return from.Format(u"%Y-%m-%d");
}

}  // namespace

CLfcsDataDriver::CLfcsDataDriver() { InitHttpSession(); }

CLfcsDataDriver& GetLfcsDataDriver() {
  static CLfcsDataDriver driver;
  return driver;
}

CLfcsHttpSession& CLfcsDataDriver::GetHttpSession() {
  static CLfcsHttpSession session;
  return session;
}

// Until this has run, the session keeps its own connect limit of 60000 ms; the constructor calls
// it, so the first GetLfcsDataDriver() puts the shorter limit in force.
void CLfcsDataDriver::InitHttpSession() {
  GetHttpSession().SetReceiveTimeout(kReceiveTimeout);
  GetHttpSession().SetConnectTimeout(kConnectTimeout);
}

void CLfcsDataDriver::SetSimulatedServicePort(uint16_t port) { g_simulatedPort.store(port); }

uint16_t CLfcsDataDriver::GetSimulatedServicePort() { return g_simulatedPort.load(); }

tag_LFCS_SERVICE_SETTING_STRUCT CLfcsDataDriver::GetServiceSetting() {
  // Held through the file read, so that threads asking first at the same moment load it once. The
  // caller gets a copy, which a later SetServiceSetting does not alter.
  std::lock_guard<std::mutex> guard(g_settingLock);
  if (!g_settingLoaded) {
    LoadLfcsServiceSetting(GetLfcsServiceSettingPath(), g_setting);
    g_settingLoaded = true;
  }
  return g_setting;
}

bool CLfcsDataDriver::SetServiceSetting(const tag_LFCS_SERVICE_SETTING_STRUCT& setting) {
  std::lock_guard<std::mutex> guard(g_settingLock);
  // Saved first: when saving fails, the setting in memory stays as it was. Setting g_settingLoaded
  // keeps the next GetServiceSetting from reading the file again.
  if (!SaveLfcsServiceSetting(GetLfcsServiceSettingPath(), setting)) return false;
  g_setting = setting;
  g_settingLoaded = true;
  return true;
}

// The lock lasts as long as the returned object. While holding it, a thread must not call
// IsExistInPool or Update_StockPoolAll, which lock the same mutex again and could wait forever.
std::shared_lock<std::shared_mutex> CLfcsDataDriver::PoolReadLock() {
  return std::shared_lock<std::shared_mutex>(s_poolLock);
}

bool CLfcsDataDriver::ConnectLfcsHttpServer(const tag_LFCS_SERVICE_SETTING_STRUCT& setting,
                                           const std::atomic<bool>* cancel) {
  std::string host;
  uint16_t port = 0;
  // With a null body Get stops after the headers, so the handshake passes on status 200 alone.
  return Endpoint(setting, host, port) &&
         GetHttpSession().Get(host, port, Target(u"clientsender?request=handshake&soft=testclient&version=0.1"), nullptr,
                              cancel);
}

CXStringT CLfcsDataDriver::AskHttp(const CXStringT& query, const std::atomic<bool>* cancel) {
  // One copy serves both the handshake and the query, so a setting stored between them takes
  // effect only with the next request.
  const tag_LFCS_SERVICE_SETTING_STRUCT setting = GetServiceSetting();
  std::string host;
  uint16_t port = 0;
  if (!Endpoint(setting, host, port)) return CXStringT();
  if (!ConnectLfcsHttpServer(setting, cancel)) return CXStringT();
  std::string body;
  if (!GetHttpSession().Get(host, port, Target(query), &body, cancel)) return CXStringT();
  return ReadHttp(&body);
}

CXStringT CLfcsDataDriver::ReadHttp(const std::string* body) {
  if (body == nullptr || body->empty()) return CXStringT();
  return lfcs::DecodeBody(*body);
}

void CLfcsDataDriver::UTF8_To_Unicode(const char* text, CXStringT& out) {
  out.clear();
  if (text != nullptr) out = lfcs::DecodeBody(std::string_view(text, std::strlen(text)));
}

CXStringT CLfcsDataDriver::AskHttp_StockPoolAll() { return AskHttp(u"clientsender?request=pool"); }

CXStringT CLfcsDataDriver::AskHttp_StockPoolTradePointRange(int days, const std::atomic<bool>* cancel) {
  const tag_LFCS_SERVICE_SETTING_STRUCT setting = GetServiceSetting();
  if (!setting.IsPoolIdValid()) return CXStringT();
  return AskHttp(u"clientsender?request=search&pool=" + setting._PoolId + u"&from=" + SearchFromDate(days), cancel);
}

CXStringT CLfcsDataDriver::AskHttp_StockPoolTradePointRange(int days, bool buy) {
  const tag_LFCS_SERVICE_SETTING_STRUCT setting = GetServiceSetting();
  if (!setting.IsPoolIdValid()) return CXStringT();
  return AskHttp(u"clientsender?request=search&pool=" + setting._PoolId + u"&from=" + SearchFromDate(days) +
                 (buy ? u"&B=true" : u"&B=false"));
}

CXStringT CLfcsDataDriver::AskHttp_StockTradePoint(const CXStringT& code) {
  const tag_LFCS_SERVICE_SETTING_STRUCT setting = GetServiceSetting();
  if (!setting.IsPoolIdValid() || !IsSixDigits(code)) return CXStringT();
  return AskHttp(u"clientsender?request=point&pool=" + setting._PoolId + u"&symbol=" + PercentEncode(code));
}

CAdvDateTime CLfcsDataDriver::DateStrToTime(const CXStringT& text) { return lfcs::DateOfReply(text); }

int CLfcsDataDriver::GetStockID(CXStringT code) { return lfcs::StockIdOfPoolCode(code); }

void CLfcsDataDriver::Update_StockPoolAll() {
  std::set<int> ids;
  lfcs::ParsePoolReply(AskHttp_StockPoolAll(), ids);
  bool empty;
  {
    // Taken only once the reply is parsed, so readers of the pool never wait for the network. Ids
    // already in the set are ignored.
    std::unique_lock<std::shared_mutex> guard(s_poolLock);
    LfcsStockPool.insert(ids.begin(), ids.end());
    empty = LfcsStockPool.empty();
  }
  // Shown after the lock is released, since the box holds this thread until the user closes it. A
  // failed refresh of a pool that already has ids shows nothing.
  if (empty) MessageBox(0, u"连接岭峰测算股票池失败！", nullptr, MB_OK);
}

bool CLfcsDataDriver::IsExistInPool(int stockId) {
  {
    std::shared_lock<std::shared_mutex> guard(s_poolLock);
    // The shared lock must end with this block: Update_StockPoolAll takes the same mutex
    // exclusively and would deadlock. Two threads may both find the pool empty and ask; their ids
    // are merged.
    if (!LfcsStockPool.empty()) return LfcsStockPool.count(stockId) != 0;
  }
  Update_StockPoolAll();
  std::shared_lock<std::shared_mutex> guard(s_poolLock);
  return LfcsStockPool.count(stockId) != 0;
}

std::vector<tag_TRADEPOINT_STRUCT> CLfcsDataDriver::Update_StockTradePoint(CXStringT code) {
  if (code.size() == 8) code = code.Left(6);
  return lfcs::ParsePointReply(AskHttp_StockTradePoint(code));
}

std::vector<std::pair<int, bool>> CLfcsDataDriver::Update_StockPoolTradePointRange(int days,
                                                                                 const std::atomic<bool>* cancel) {
  return lfcs::ParseSearchReply(AskHttp_StockPoolTradePointRange(days, cancel));
}
