// The web page windows of a template page: a web page about the selected stock in an
// embedded browser, loaded again whenever another stock is selected. They share
// CStockHtmlWndBase and differ in how the address is made:
//   CF10HtmlWnd   个股基本信息(网页版)  the F10 address template of the profile;
//   CZYSRHtmlWnd  主营收入(网页版)      the finance site's main-business income page;
//   CSYYLHtmlWnd  收益一览(网页版)      the finance site's earnings overview;
//   CGDFXHtmlWnd  股东分析(网页版)      the shareholder address template of the profile.
// The finance site windows (and the shareholder window when the profile filters) show the
// program's black blank page (HTML resource 245) for stocks that are not A shares.
//
// Pages may run scripts, but the browser goes only where the program's settings allow:
// the configured hosts (the F10 and shareholder address templates, the finance site and
// the settings server's allowed origins, each with its scheme) and loopback. Every other
// address is refused before the browser moves (a page linking elsewhere stays where it
// is), as is a data: or about: address that a page rather than the program asks for; and
// every request of the pages (frames, scripts, styles, images, fetches, WebSockets as
// ws: and wss:) is held to the same rule (HtmlHosting.h). Refused addresses are kept, the
// latest kKeptRefusals, and logged once per origin. Plugins are off and "app:" links work
// only from the program's own pages.
//
// UI thread only. A window owns its browser control.
#pragma once

#include <deque>
#include <vector>

#include "app/widgets/HtmlHosting.h"
#include "app/widgets/WindowBases.h"
#include "common/XString.h"

// Where the web pages come from, as the start-up resolved the program's settings.
struct tag_WEB_PAGE_ENDPOINTS_STRUCT {
  CXStringT FinanceHost = u"finance.vantora.example";  // host[:port] of the finance data site (http)
  std::vector<CXStringT> AllowedOrigins;               // "scheme://host", lower case
};
const tag_WEB_PAGE_ENDPOINTS_STRUCT& GetWebPageEndpoints();
void SetWebPageEndpoints(tag_WEB_PAGE_ENDPOINTS_STRUCT endpoints);
// Whether the windows' browsers may go to an address: http or https (ws or wss for a
// WebSocket) to a loopback host or to a configured host with that scheme.
bool IsAllowedWebPageAddress(const CXStringT& url);
// Whether a request of a page may go out: an allowed address, or data the page holds
// itself (data:, blob:, about:). A refusal is noted (below).
bool AllowWebPageRequest(const CXStringT& url);

// How many refused addresses are kept; how many origins are logged at most.
inline constexpr size_t kKeptRefusals = 64;
inline constexpr size_t kLoggedRefusedOrigins = 256;
// The latest requests of the pages that were refused, oldest first.
std::vector<CXStringT> GetRefusedWebRequests();
// Notes a refused address: kept among the latest, and written to the log when its origin
// has not been logged before.
void NoteRefusedWebAddress(const CXStringT& url);

// The program's blank page (black, nothing to read), and the address it stands for.
inline constexpr UINT kBlankPageResource = 245;
CXStringT BlankPageAddress();

// The browser control of the windows: the control's answers and the navigation allow-list.
class CStockHtmlCtrl : public CHtmlCtrl {
 public:
  CStockHtmlCtrl() { SetRequestFilter(&AllowWebPageRequest); }
  void OnBeforeNavigate2(const CXStringT& url, DWORD flags, const CXStringT& targetFrame, BOOL* cancel) override;
  // The navigations refused, the latest kKeptRefusals in order (tests and the state query).
  std::vector<CXStringT> GetRefused() const { return std::vector<CXStringT>(m_refused.begin(), m_refused.end()); }

 private:
  std::deque<CXStringT> m_refused;
};

class CStockHtmlWndBase : public CGraphWndBase {
 public:
  static constexpr UINT kBrowserId = 99;

  CStockHtmlWndBase();
  ~CStockHtmlWndBase() override;

  // Navigates the control to the page of the selected stock.
  virtual void LoadPage() = 0;

  CStockHtmlCtrl& GetHtmlCtrl() { return m_htmlCtrl; }
  // The address the window last asked for (BlankPageAddress() for the blank page); empty
  // before the first.
  const CXStringT& GetAskedAddress() const { return m_strAsked; }
  // The catalogue's description of the window's kind.
  virtual const char16_t* GetDescription() const = 0;

  void OnDraw(CDC*) override {}

 protected:
  void Navigate(const CXStringT& address);
  void ShowBlankPage();

  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CStockHtmlCtrl m_htmlCtrl;
  CXStringT m_strAsked;
};

class CF10HtmlWnd : public CStockHtmlWndBase {
 public:
  static constexpr const char16_t* kDescription = u"个股基本信息(网页版)";
  static constexpr const char16_t* kNames = u"基,基本,基本信息";
  static CGraphWndBase* CreateObject();
  // The F10 address of the selected stock; an empty address leaves the page shown.
  void LoadPage() override;
  const char16_t* GetDescription() const override { return kDescription; }
};

// The finance site's pages: http://<finance host><path>?stockid=<code> for an A share.
class CFinanceSiteHtmlWnd : public CStockHtmlWndBase {
 public:
  void LoadPage() override;

 protected:
  virtual const char16_t* GetPath() const = 0;
};

class CZYSRHtmlWnd : public CFinanceSiteHtmlWnd {
 public:
  static constexpr const char16_t* kDescription = u"主营收入(网页版)";
  static constexpr const char16_t* kNames = u"营,营收,主营收入";
  static CGraphWndBase* CreateObject();
  const char16_t* GetDescription() const override { return kDescription; }

 protected:
  const char16_t* GetPath() const override { return u"/finance/gdhj_yysr.aspx"; }
};

class CSYYLHtmlWnd : public CFinanceSiteHtmlWnd {
 public:
  static constexpr const char16_t* kDescription = u"收益一览(网页版)";
  static constexpr const char16_t* kNames = u"益,收益,收益一览";
  static CGraphWndBase* CreateObject();
  const char16_t* GetDescription() const override { return kDescription; }

 protected:
  const char16_t* GetPath() const override { return u"/finance/gdhj_syqk.aspx"; }
};

class CGDFXHtmlWnd : public CStockHtmlWndBase {
 public:
  static constexpr const char16_t* kDescription = u"股东分析(网页版)";
  static constexpr const char16_t* kNames = u"东,股东,股东分析";
  CGDFXHtmlWnd();
  static CGraphWndBase* CreateObject();
  void LoadPage() override;
  const char16_t* GetDescription() const override { return kDescription; }
};

// Whether a stock is an A share (types 2, 14 and 15), the stocks the finance site covers.
bool IsAShareStock(int stockId);
