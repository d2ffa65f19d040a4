#include "app/widgets/HtmlHosting.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <cerrno>
#include <map>
#include <utility>

#include "common/AppLog.h"
#include "dispatch/Relayhub.h"
#include "platform/core/Encoding.h"
#include "platform/core/ProgramFolder.h"
#include "platform/qt/gdi/Image.h"
#include "platform/qt/window/HostedWidget.h"

namespace {

constexpr char16_t kAppPrefix[] = u"app:";
constexpr size_t kAppPrefixLength = 4;
constexpr DWORD kCtrlDownloadFlags = DLCTL_SILENT | DLCTL_NO_BEHAVIORS | DLCTL_NO_JAVA | DLCTL_BGSOUNDS | DLCTL_DLIMAGES;
constexpr UINT kHtmlCtrlId = 99;

QString ToQ(const CXStringT& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

CXStringT FromQ(const QString& text) {
  return CXStringT(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

bool StartsWithAppPrefix(const CXStringT& url) {
  if (url.size() < kAppPrefixLength) return false;
  for (size_t i = 0; i < kAppPrefixLength; ++i) {
    char16_t c = url[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kAppPrefix[i]) return false;
  }
  return true;
}

// Whether a child process can enter a new user namespace, which the engine's sandbox needs
// when it runs as an ordinary user (no set-uid helper comes with the engine).
bool UserNamespacesWork() {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The engine ends the whole process when its sandbox cannot start: always as root, and as
// an ordinary user without user namespaces. Before it first starts, it is told to run
// without the sandbox in those cases (its flags are read once, from the environment).
void PrepareEngineSandbox() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  const bool root = geteuid() == 0;
  if (!root && UserNamespacesWork()) return;
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.split(' ').contains("--no-sandbox")) {
    flags = flags.isEmpty() ? QByteArray("--no-sandbox") : flags + " --no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  }
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  GetAppLog().Printf(root ? u"The web engine runs without its sandbox: the program runs as root\r\n"
                          : u"The web engine runs without its sandbox: this system gives it no user namespaces\r\n");
}

namespace {

// One profile for every page of the process, kept in memory only.
QWebEngineProfile* SharedProfile() {
  PrepareEngineSandbox();
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    profile = new QWebEngineProfile(QCoreApplication::instance());  // no storage name: off the record
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  }
  return profile;
}

// Puts every request of a profile's pages to the profile's filter.
class RequestInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  RequestInterceptor(HtmlRequestFilter filter, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), m_filter(filter) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!m_filter(FromQ(info.requestUrl().toString()))) info.block(true);
  }

 private:
  HtmlRequestFilter m_filter;
};

// The profile of the pages whose requests a filter checks: one per filter, kept in memory
// only as the shared one is.
QWebEngineProfile* FilteredProfile(HtmlRequestFilter filter) {
  if (filter == nullptr) return SharedProfile();
  static std::map<HtmlRequestFilter, QPointer<QWebEngineProfile>> profiles;
  QPointer<QWebEngineProfile>& profile = profiles[filter];
  if (!profile) {
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setUrlRequestInterceptor(new RequestInterceptor(filter, profile));
  }
  return profile;
}

// The schemes the engine loads itself.
bool IsEngineScheme(const QString& scheme) {
  static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                   QStringLiteral("about"), QStringLiteral("data"), QStringLiteral("blob")};
  return schemes.contains(scheme.toLower());
}

// A load that failed before any server answered (no network, no such host, refused, timed
// out), as opposed to a server's own error page or a navigation given up for another.
bool IsUnreachable(const QWebEngineLoadingInfo& info) {
  constexpr int kAborted = -3;  // the engine's code for a load replaced or stopped
  if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || info.errorCode() == kAborted) return false;
  const QString scheme = info.url().scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  return info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain &&
         info.errorDomain() != QWebEngineLoadingInfo::CertificateErrorDomain;
}

QString EscapedHtml(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;")); }

// The program's page for an address it could not reach: the address and a link that tries
// it again, in place of the engine's own (English) error page.
QString UnreachablePage(const QWebEngineLoadingInfo& info) {
  constexpr int kRefused = -102, kDisconnected = -106, kNameNotResolved = -105, kTimedOut = -7, kConnectTimedOut = -118;
  const int code = info.errorCode();
  const char16_t* reason = u"无法连接到服务器。";
  if (code == kDisconnected) {
    reason = u"网络未连接。";
  } else if (code == kNameNotResolved || info.errorDomain() == QWebEngineLoadingInfo::DnsErrorDomain) {
    reason = u"找不到该网站的服务器。";
  } else if (code == kRefused) {
    reason = u"服务器拒绝了连接。";
  } else if (code == kTimedOut || code == kConnectTimedOut) {
    reason = u"连接超时。";
  }
  const QString address = EscapedHtml(info.url().toString());
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>无法打开网页</title><style>"
             "body{background:#000;color:#e0e0e0;font-family:sans-serif;margin:40px}"
             "h1{color:#ff0;font-size:20px}p{font-size:14px}.address{color:#9cf;word-break:break-all}"
             "a{color:#0ff;font-size:16px}</style></head><body><h1>无法打开网页</h1>"
             "<p>%1</p><p>地址：<span class=\"address\">%2</span></p><p>请检查网络连接，稍后再试。</p>"
             "<p><a id=\"retry\" href=\"%2\">重试</a></p></body></html>")
      .arg(QString::fromUtf16(reason), address);
}

}  // namespace

namespace html_hosting {

// The engine's page: offers every navigation to the view first and asks the view before a
// page raises a message box.
class EnginePage : public QWebEnginePage {
 public:
  EnginePage(CHtmlView* view, QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent), m_view(view) {
    // A navigation of the main frame is under way from when it is let through until the
    // new page is committed or the load ends.
    connect(this, &QWebEnginePage::urlChanged, this, [this] { m_underway = false; });
    connect(this, &QWebEnginePage::loadFinished, this, [this] { m_underway = false; });
    // An address that cannot be reached shows the program's page in its place, under the
    // same address.
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
      if (m_view == nullptr || !IsUnreachable(info)) return;
      m_ownDocument = true;
      setHtml(UnreachablePage(info), info.url());
    });
  }
  void Forget() { m_view = nullptr; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (m_view == nullptr) return false;
    // The page put in place of an unreachable one is the next navigation, and the only one
    // let through without asking the view.
    const bool ownDocument = std::exchange(m_ownDocument, false);
    if (ownDocument && isMainFrame && type == NavigationTypeTyped && url.scheme() == QLatin1String("data")) {
      return true;
    }
    // The program's own navigations are typed in: the address it asked for (a server's
    // redirect of one is offered as typed too, with another address). Any other is the
    // page's: its own only when the main frame of one of the program's pages asked, not a
    // frame inside it, and not a redirect of a navigation already under way from it (a
    // server's answer, which only looks as if the page had asked).
    const bool programAsked = type == NavigationTypeTyped && url == requestedUrl();
    const bool pageAsked = type != NavigationTypeTyped && type != NavigationTypeRedirect && !m_underway &&
                           CHtmlView::IsProgramPage(FromQ(this->url().toString()));
    if (!m_view->BeforeNavigate(FromQ(url.toString()), isMainFrame && (programAsked || pageAsked))) return false;
    // An address the engine does not load itself would be handed to the desktop's handler
    // for its scheme, i.e. start another program: pages do not get to do that.
    const bool load = IsEngineScheme(url.scheme());
    if (load && isMainFrame) m_underway = true;
    return load;
  }
  void javaScriptAlert(const QUrl& origin, const QString& text) override {
    if (m_view != nullptr && m_view->SuppressPageMessage(FromQ(text))) return;
    QWebEnginePage::javaScriptAlert(origin, text);
  }
  bool javaScriptConfirm(const QUrl& origin, const QString& text) override {
    if (m_view != nullptr && m_view->SuppressPageMessage(FromQ(text))) return false;
    return QWebEnginePage::javaScriptConfirm(origin, text);
  }
  bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value, QString* result) override {
    if (m_view != nullptr && m_view->SuppressPageMessage(FromQ(text))) return false;
    return QWebEnginePage::javaScriptPrompt(origin, text, value, result);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    if (m_view != nullptr && m_view->GetSilent()) return;
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
  }

 private:
  CHtmlView* m_view;
  bool m_underway = false;
  bool m_ownDocument = false;
};

// The engine's view: its context menu only when the host lets it show one.
class EngineView : public QWebEngineView {
 public:
  explicit EngineView(CHtmlView* view) : m_view(view) {}
  void Forget() { m_view = nullptr; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (m_view != nullptr) {
      const POINT point{event->globalPos().x(), event->globalPos().y()};
      if (m_view->OnShowContextMenu(0, &point) == S_OK) {
        event->accept();
        return;
      }
    }
    QWebEngineView::contextMenuEvent(event);
  }

 private:
  CHtmlView* m_view;
};

}  // namespace html_hosting

// ---------------------------------------------------------------- ROleControlSite

HRESULT ROleControlSite::ShowContextMenu(DWORD, const POINT*) { return (m_dwHostFlags & 2) != 0 ? S_OK : S_FALSE; }

HRESULT ROleControlSite::GetHostInfo(DOCHOSTUIINFO* info) {
  if (info == nullptr) return E_NOTIMPL;
  info->cbSize = 20;
  info->dwFlags = m_dwHostFlags;
  info->dwDoubleClick = m_dwDoubleClick;
  return S_OK;
}

HRESULT ROleControlSite::ShowMessage(const CXStringT&, const CXStringT&, UINT, LRESULT* result) {
  if (result != nullptr) *result = 0;
  return S_OK;
}

ROleControlSite* ROccManager::CreateSite(CWnd* container) {
  m_site = std::make_unique<ROleControlSite>(container);
  m_pSite = m_site.get();
  return m_pSite;
}

// ---------------------------------------------------------------- CHtmlView

CHtmlView::CHtmlView() = default;

CHtmlView::~CHtmlView() {
  if (m_hWnd != 0) DestroyWindow();
}

BOOL CHtmlView::Create(const char16_t*, const char16_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
                       UINT id, void*) {
  if (!CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), windowName != nullptr ? windowName : u"", style, rect, parent,
                id)) {
    return FALSE;
  }
  m_pSite = CreateControlSite();

  // The host's answers, asked once as the browser is made.
  LONG download = 0;
  const bool answered = OnAmbientProperty(m_pSite, DISPID_AMBIENT_DLCONTROL, &download) != FALSE;
  DOCHOSTUIINFO hostInfo;
  hostInfo.cbSize = 20;
  OnGetHostInfo(&hostInfo);

  PrepareEngineSandbox();
  auto* view = new html_hosting::EngineView(this);
  auto* page = new html_hosting::EnginePage(this, FilteredProfile(m_requestFilter), view);
  QWebEngineSettings* settings = page->settings();
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  // An unreachable address gets the program's own page (EnginePage), not the engine's.
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  // The program's own pages keep the cross-origin rules against remote content (the engine
  // then frames no remote page in them), so that little from the network gets inside a
  // page that may issue "app:" commands.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // "app:" links come to the navigation check however they were started (a click, a
  // script); the check then lets no address of an unknown scheme out to another program.
  settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
  if (answered) {
    const DWORD flags = static_cast<DWORD>(download);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, (flags & DLCTL_DLIMAGES) != 0);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, (flags & DLCTL_NO_SCRIPTS) == 0);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, (flags & DLCTL_BGSOUNDS) == 0);
    if ((flags & DLCTL_SILENT) != 0) m_bSilent = true;
  }
  settings->setAttribute(QWebEngineSettings::ShowScrollBars, (hostInfo.dwFlags & DOCHOSTUIFLAG_SCROLL_NO) == 0);
  view->setPage(page);
  m_pBrowserApp = view;
  if (!HostQtWidget(*this, view)) {
    m_pBrowserApp = nullptr;
    DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

void CHtmlView::Navigate2(const CXStringT& url, DWORD flags) {
  if (m_pBrowserApp == nullptr) return;
  QWebEngineHttpRequest request(QUrl(ToQ(url)));
  if ((flags & navNoReadFromCache) != 0) {
    request.setHeader("Cache-Control", "no-cache");
    request.setHeader("Pragma", "no-cache");
  }
  QWebEnginePage* page = m_pBrowserApp->page();
  page->load(request);
  if ((flags & navNoHistory) != 0) {
    // The page that was shown leaves no back entry.
    QPointer<QWebEnginePage> guard(page);
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [guard] {
      if (guard) guard->history()->clear();
    }, Qt::SingleShotConnection);
  }
}

void CHtmlView::LoadFromResource(UINT id) {
  if (m_pBrowserApp == nullptr) return;
  const std::vector<uint8_t> bytes = LoadResourceBytes(id, "HTML");
  std::u16string text;
  if (bytes.empty() || !GbkToUtf16(std::string(bytes.begin(), bytes.end()), text)) return;
  m_pBrowserApp->page()->setHtml(ToQ(CXStringT(text)), QUrl(QStringLiteral("about:blank")));
}

CXStringT CHtmlView::GetLocationURL() const {
  if (m_pBrowserApp == nullptr) return CXStringT();
  return FromQ(m_pBrowserApp->page()->url().toString());
}

void CHtmlView::SetSilent(bool silent) { m_bSilent = silent; }

bool CHtmlView::IsProgramPage(const CXStringT& url) {
  const QUrl address(ToQ(url));
  if (!address.isLocalFile()) return false;
  const QString home = QFileInfo(QString::fromStdString(GetModuleDirectoryPath())).canonicalFilePath();
  const QString file = QFileInfo(address.toLocalFile()).canonicalFilePath();
  if (home.isEmpty() || file.isEmpty()) return false;
  return file.startsWith(home + QLatin1Char('/'));
}

void CHtmlView::OnBeforeNavigate2(const CXStringT&, DWORD, const CXStringT&, BOOL*) {}

BOOL CHtmlView::OnAmbientProperty(ROleControlSite*, LONG, LONG*) { return FALSE; }

HRESULT CHtmlView::OnGetHostInfo(DOCHOSTUIINFO* info) {
  if (m_pSite != nullptr) return m_pSite->GetHostInfo(info);
  return S_OK;
}

HRESULT CHtmlView::OnShowContextMenu(DWORD id, const POINT* point) {
  if (m_pSite != nullptr) return m_pSite->ShowContextMenu(id, point);
  return S_FALSE;
}

ROleControlSite* CHtmlView::CreateControlSite() { return nullptr; }

bool CHtmlView::BeforeNavigate(const CXStringT& url, bool fromOwnPage) {
  BOOL cancel = FALSE;
  const bool outer = m_bOwnIssuer;
  m_bOwnIssuer = fromOwnPage;
  OnBeforeNavigate2(url, 0, CXStringT(), &cancel);
  m_bOwnIssuer = outer;
  return cancel == FALSE;
}

bool CHtmlView::SuppressPageMessage(const CXStringT& text) {
  if (m_bSilent) return true;
  LRESULT result = 0;
  return m_pSite != nullptr && m_pSite->ShowMessage(text, CXStringT(), 0, &result) == S_OK;
}

void CHtmlView::ReleaseBrowser() {
  if (m_pBrowserApp == nullptr) return;
  auto* view = static_cast<html_hosting::EngineView*>(m_pBrowserApp);
  view->Forget();
  if (auto* page = dynamic_cast<html_hosting::EnginePage*>(view->page())) page->Forget();
  m_pBrowserApp = nullptr;
  // The page goes before the view and the profile it uses.
  view->deleteLater();
}

void CHtmlView::OnDestroy() {
  ReleaseBrowser();
  CWnd::OnDestroy();
}

ROleControlSite* RHtmlView::CreateControlSite() { return m_occManager.CreateSite(this); }

// ---------------------------------------------------------------- CHtmlCtrl

void CHtmlCtrl::InitSilent() {
  if (m_pBrowserApp == nullptr) return;
  SetSilent(true);
  const CXStringT location = GetLocationURL();
  if (!location.empty()) Navigate2(location, 0);
}

void CHtmlCtrl::OnAppCmd(const CXStringT&) {}

void CHtmlCtrl::OnBeforeNavigate2(const CXStringT& url, DWORD, const CXStringT&, BOOL* cancel) {
  if (!StartsWithAppPrefix(url)) return;
  // Never a real navigation; a command only from the program's own pages.
  if (cancel != nullptr) *cancel = TRUE;
  if (NavigationFromOwnPage()) OnAppCmd(CXStringT(url.substr(kAppPrefixLength)));
}

BOOL CHtmlCtrl::OnAmbientProperty(ROleControlSite* site, LONG dispid, LONG* value) {
  if (dispid == DISPID_AMBIENT_DLCONTROL && value != nullptr) {
    *value = static_cast<LONG>(kCtrlDownloadFlags);
    return TRUE;
  }
  return CNoMenuHtmlView::OnAmbientProperty(site, dispid, value);
}

HRESULT CHtmlCtrl::OnGetHostInfo(DOCHOSTUIINFO* info) {
  if (m_bNoBorder && info != nullptr) info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
  return S_OK;
}

HRESULT CHtmlCtrl::OnShowContextMenu(DWORD, const POINT*) { return S_OK; }

void CHtmlCtrl::OnDestroy() {
  // The browser goes first; the rest is the plain window's destruction.
  ReleaseBrowser();
  CWnd::OnDestroy();
}

// ---------------------------------------------------------------- CStockHtmlDialog

void CStockHtmlDialog::OpenUrl(const CXStringT& title, const RECT& rect, CWnd* parent, const CXStringT& url) {
  if (m_hWnd != 0) {
    SetWindowText(title.c_str());
  } else if (!CreatePopup(title, rect, parent)) {
    return;
  }
  CRelayhub::EnterDonHookArea(m_hWnd);
  m_htmlCtrl.Navigate2(url, navNoHistory | navNoReadFromCache | navNoWriteToCache);
  ShowWindow(SW_SHOW);
}

int CStockHtmlDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  if (m_htmlCtrl.m_hWnd == 0) {
    if (m_htmlCtrl.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 480}, this, kHtmlCtrlId, nullptr)) {
      m_htmlCtrl.InitSilent();
    }
  }
  if (m_htmlCtrl.m_hWnd != 0) m_htmlCtrl.ShowWindow(SW_SHOW);
  return 1;
}

void CStockHtmlDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  if (m_htmlCtrl.m_hWnd != 0) m_htmlCtrl.MoveWindow(0, 0, cx, cy, TRUE);
}

void CStockHtmlDialog::OnClose() {
  CRelayhub::LeaveDonHookArea(m_hWnd);
  ShowWindow(SW_HIDE);
}

void CStockHtmlDialog::OnDestroy() {
  // A dialog that goes while shown must not leave the hooks paused for good.
  CRelayhub::LeaveDonHookArea(m_hWnd);
  CStockDialogBase::OnDestroy();
}

BOOL CStockHtmlDialog::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    ::SendMessage(m_hWnd, WM_CLOSE, 0, 0);
    CRelayhub::SetIsLockDialogEscape(true);
    return TRUE;
  }
  return CStockDialogBase::PreTranslateMessage(msg);
}
