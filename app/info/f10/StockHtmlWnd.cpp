/*
 * Chooses the page each web window shows for the selected stock and the addresses its browser may
 * reach. Creating a window and each SMT_SelectStock message lead to the virtual LoadPage, which
 * builds an address and hands it to Navigate or, in some windows, falls back to ShowBlankPage.
 * Navigations pass through OnBeforeNavigate2 and page requests through AllowWebPageRequest; both
 * ask IsAllowedWebPageAddress and note refusals in one list shared by the windows. That list and
 * the endpoints are plain statics without a lock, so the code has to stay on one thread.
 */
#include "app/info/f10/StockHtmlWnd.h"

#include <QHostAddress>
#include <QUrl>
#include <algorithm>
#include <set>

#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"

namespace {

tag_WEB_PAGE_ENDPOINTS_STRUCT& Endpoints() {
  static tag_WEB_PAGE_ENDPOINTS_STRUCT endpoints;
  return endpoints;
}

// "http://host" of a host[:port], lower case, the form the allowed origins have.
CXStringT HttpOriginOf(const CXStringT& hostAndPort) {
  CXStringT origin = u"http://";
  for (char16_t c : hostAndPort.View().substr(0, hostAndPort.View().find(u':'))) {
    origin += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  }
  return origin;
}

// The scheme of an address in lower case, up to its colon; empty when it has none.
CXStringT SchemeOf(const CXStringT& url) {
  const size_t colon = url.find(u':');
  if (colon == CXStringT::npos) return CXStringT();
  CXStringT scheme;
  for (char16_t c : url.View().substr(0, colon)) {
    scheme += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  }
  return scheme;
}

QString ToQ(const CXStringT& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }
CXStringT FromQ(const QString& text) { return CXStringT(text.toStdU16String()); }

// "scheme://host" of an address, lower case; the address itself when it has no host.
CXStringT OriginOf(const CXStringT& url) {
  const QUrl address(ToQ(url), QUrl::TolerantMode);
  // The cut bounds what the set of logged origins holds: a long data: address has no host and is
  // represented by its first 64 characters.
  if (!address.isValid() || address.host().isEmpty()) return url.substr(0, std::min<size_t>(url.size(), 64));
  return FromQ(address.scheme().toLower() + QStringLiteral("://") + address.host().toLower());
}

bool IsLoopbackName(const QString& host) {
  // The name has to be compared as text because QHostAddress parses numeric addresses only; any
  // other name gives a null address and is not loopback.
  if (host == QStringLiteral("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// The origins of the hosts the settings name: the allowed origins, the finance site (http)
// and the hosts of the F10 and shareholder templates, each with its own scheme.
std::vector<CXStringT> ConfiguredOrigins() {
  // This is a copy, so the additions below do not reach the settings. The entries are compared as
  // they stand, so one with a port or a capital letter never matches.
  std::vector<CXStringT> origins = Endpoints().AllowedOrigins;
  origins.push_back(HttpOriginOf(Endpoints().FinanceHost));
  for (const CXStringT& address : {CVersionControler::GetF10AddressTemplate(), CVersionControler::GetGDJZDAddressTemplate()}) {
    if (!address.empty()) origins.push_back(OriginOf(address));
  }
  return origins;
}

// What the windows refused: the latest addresses, and the origins already logged.
struct RefusalLog {
  std::deque<CXStringT> requests;
  std::set<CXStringT> logged;
};
RefusalLog& Refusals() {
  static RefusalLog log;
  return log;
}

void Keep(std::deque<CXStringT>& kept, const CXStringT& url) {
  if (kept.size() >= kKeptRefusals) kept.pop_front();
  kept.push_back(url);
}

// The six-digit code of a stock with its market letters cut off; empty without a record.
CXStringT SimpleCode(const tag_STOCK_MARKET_STRUCT& record) {
  // "600000SH" becomes "600000"; a code of any other length passes unchanged.
  CXStringT code = record.StockCode;
  if (code.size() == 8) code = code.Left(6);
  return code;
}

}  // namespace

const tag_WEB_PAGE_ENDPOINTS_STRUCT& GetWebPageEndpoints() { return Endpoints(); }

void SetWebPageEndpoints(tag_WEB_PAGE_ENDPOINTS_STRUCT endpoints) { Endpoints() = std::move(endpoints); }

bool IsAllowedWebPageAddress(const CXStringT& url) {
  const QUrl address(QString::fromUtf16(url.data(), static_cast<qsizetype>(url.size())), QUrl::TolerantMode);
  if (!address.isValid() || address.host().isEmpty()) return false;
  QString scheme = address.scheme().toLower();
  // A WebSocket goes where its page could go over http or https.
  if (scheme == QStringLiteral("ws")) scheme = QStringLiteral("http");
  if (scheme == QStringLiteral("wss")) scheme = QStringLiteral("https");
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return false;
  const QString host = address.host().toLower();
  if (IsLoopbackName(host)) return true;
  const CXStringT origin = FromQ(scheme + QStringLiteral("://") + host);
  for (const CXStringT& configured : ConfiguredOrigins()) {
    if (configured == origin) return true;
  }
  return false;
}

bool AllowWebPageRequest(const CXStringT& url) {
  const CXStringT scheme = SchemeOf(url);
  // These three schemes pass here for requests inside a page; as navigations they meet the
  // stricter test in OnBeforeNavigate2.
  if (scheme == u"data" || scheme == u"blob" || scheme == u"about" || IsAllowedWebPageAddress(url)) return true;
  NoteRefusedWebAddress(url);
  return false;
}

std::vector<CXStringT> GetRefusedWebRequests() {
  const std::deque<CXStringT>& refused = Refusals().requests;
  return std::vector<CXStringT>(refused.begin(), refused.end());
}

void NoteRefusedWebAddress(const CXStringT& url) {
  RefusalLog& log = Refusals();
  // Kept before the origin is tested, so repeated refusals of one origin still enter the list
  // although the log shows it once.
  Keep(log.requests, url);
  const CXStringT origin = OriginOf(url);
  // At the limit nothing further is logged, which keeps both the set and the log output bounded.
  // insert reports false in second for an origin already present.
  if (log.logged.size() >= kLoggedRefusedOrigins || !log.logged.insert(origin).second) return;
  GetAppLog().Printf(u"网页窗口拒绝前往不在允许范围内的地址：%s\r\n", url.c_str());
}

CXStringT BlankPageAddress() {
  CXStringT address;
  // The result ends in "/Vantora/245". It only stands for the page in m_strAsked; ShowBlankPage
  // loads the resource by its number.
  return address.Format(u"res://%s/%d", (GetModuleDirectory() + u"/Vantora").c_str(), static_cast<int>(kBlankPageResource));
}

bool IsAShareStock(int stockId) {
  const auto record = CMarketMemoryDb::GetMarketFromStockID(stockId);
  if (record == nullptr) return false;
  return record->StockType == 2 || record->StockType == 14 || record->StockType == 15;
}

// ---------------------------------------------------------------- CStockHtmlCtrl

void CStockHtmlCtrl::OnBeforeNavigate2(const CXStringT& url, DWORD flags, const CXStringT& targetFrame, BOOL* cancel) {
  // The base goes first because it may cancel the navigation itself; its decision is then left
  // alone and not counted as a refusal.
  CHtmlCtrl::OnBeforeNavigate2(url, flags, targetFrame, cancel);
  if (cancel == nullptr || *cancel) return;  // an "app:" command, never a page
  const CXStringT scheme = SchemeOf(url);
  // The program's blank page is shown as a document of its own; a page may not make one.
  const bool ownDocument = (scheme == u"about" || scheme == u"data") && NavigationFromOwnPage();
  if (ownDocument || IsAllowedWebPageAddress(url)) return;
  *cancel = TRUE;
  // m_refused belongs to this control alone, while the call below adds the address to the list the
  // windows share.
  Keep(m_refused, url);
  NoteRefusedWebAddress(url);
}

// ---------------------------------------------------------------- CStockHtmlWndBase

CStockHtmlWndBase::CStockHtmlWndBase() {
  m_bDefaultPaint = true;
  m_htmlCtrl.m_bNoBorder = true;
}

CStockHtmlWndBase::~CStockHtmlWndBase() {
  // The browser member is destroyed only after this body, so it still exists while the window goes
  // down.
  if (m_hWnd != 0) DestroyWindow();
}

int CStockHtmlWndBase::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  // The size is provisional; OnSize fits the browser to the client area.
  if (m_htmlCtrl.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 480}, this, kBrowserId)) {
    m_htmlCtrl.InitSilent();
  }
  // Needs the browser created above. Selection messages are registered only after this first load.
  LoadPage();
  if (m_htmlCtrl.m_hWnd != 0) m_htmlCtrl.ShowWindow(SW_SHOW);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  return 1;
}

void CStockHtmlWndBase::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  // A size message may arrive before the browser has a window.
  if (m_htmlCtrl.m_hWnd != 0) m_htmlCtrl.MoveWindow(0, 0, cx, cy, TRUE);
}

void CStockHtmlWndBase::OnDestroy() {
  // Both registrations are keyed by m_hWnd, so they are undone before the base class handles the
  // destruction.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_SelectStock);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  CGraphWndBase::OnDestroy();
}

LRESULT CStockHtmlWndBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_SelectStock)) {
    // The message's parameters are not read: LoadPage fetches the selected stock id itself.
    LoadPage();
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

void CStockHtmlWndBase::Navigate(const CXStringT& address) {
  // Records what was asked for, not where the browser arrived, so it keeps the address even when
  // the navigation is refused.
  m_strAsked = address;
  m_htmlCtrl.Navigate2(address, 0);
}

void CStockHtmlWndBase::ShowBlankPage() {
  m_strAsked = BlankPageAddress();
  m_htmlCtrl.LoadFromResource(kBlankPageResource);
}

// ---------------------------------------------------------------- the four windows

CGraphWndBase* CF10HtmlWnd::CreateObject() { return new CF10HtmlWnd; }
CGraphWndBase* CZYSRHtmlWnd::CreateObject() { return new CZYSRHtmlWnd; }
CGraphWndBase* CSYYLHtmlWnd::CreateObject() { return new CSYYLHtmlWnd; }
CGraphWndBase* CGDFXHtmlWnd::CreateObject() { return new CGDFXHtmlWnd; }

void CF10HtmlWnd::LoadPage() {
  const CXStringT address = CVersionControler::GetF10Address(CDataCacheEngine::GetSelectedStockID());
  if (!address.empty()) Navigate(address);
}

void CFinanceSiteHtmlWnd::LoadPage() {
  const int stockId = CDataCacheEngine::GetSelectedStockID();
  const auto record = CMarketMemoryDb::GetMarketFromStockID(stockId);
  // The null test protects the dereference of record below; IsAShareStock makes its own lookup.
  if (record == nullptr || !IsAShareStock(stockId)) {
    ShowBlankPage();
    return;
  }
  CXStringT query;
  query.Format(u"stockid=%s", SimpleCode(*record).c_str());
  // The host is the setting that ConfiguredOrigins admits over http, so this address passes the
  // allow-list. For code "600000SH" it ends in "?stockid=600000".
  Navigate(u"http://" + GetWebPageEndpoints().FinanceHost + GetPath() + u"?" + query);
}

// Runs after the base constructor, so the profile's choice replaces the true set there, and before
// OnCreate makes the browser.
CGDFXHtmlWnd::CGDFXHtmlWnd() { m_htmlCtrl.m_bNoBorder = CVersionControler::GetIsForbiddenGDJZDScrollBar(); }

void CGDFXHtmlWnd::LoadPage() {
  const int stockId = CDataCacheEngine::GetSelectedStockID();
  if (CVersionControler::GetIsFilterGDJZDStockCode() && !IsAShareStock(stockId)) {
    ShowBlankPage();
    return;
  }
  // A stock the list does not hold has no address: the page shown stays, as in the F10 window.
  const CXStringT address = CVersionControler::GetGDJZDAddress(stockId);
  if (!address.empty()) Navigate(address);
}
