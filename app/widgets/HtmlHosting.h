// HTML hosting: web pages (company fundamentals, outside data pages, news) shown by a real
// browser engine, Qt WebEngine, inside windows of the program.
//
// CHtmlView is the browser view the program's HTML classes derive from: a window whose
// client area the engine's view covers. Before the view makes its engine it asks its
// overridable answers the way a hosted browser asks its host: the ambient download flags
// (OnAmbientProperty: images, plugins, silence), the host-UI flags (OnGetHostInfo: border
// and scroll bars) and, on every right click, OnShowContextMenu. Plugins are always off.
// Every navigation, the page's own and the program's, comes to OnBeforeNavigate2 before
// the engine moves, and a cancelled one never leaves the current page. Pages raise no
// message boxes while the view is silent or its control site answers them itself.
//
// RHtmlView adds the program's control-site manager (ROccManager): the site it makes for
// the view (ROleControlSite) answers the host-UI questions that the view leaves to it.
// CHtmlCtrl is a view used as an ordinary child control: it turns "app:" links into
// OnAppCmd calls and shows no context menu. CStockHtmlDialog shows one page in a pop-up
// dialog that pauses the dispatch centre's hooks while it is visible.
//
// "app:" commands come only from the program's own pages: a navigation the program itself
// asks for (Navigate2), or a link or script of a page loaded from a file inside the
// program folder. A page loaded over the network cannot issue them; its "app:" links do
// nothing at all.
//
// The engine's pages share one off-the-record profile: nothing a page leaves (cache,
// cookies) is written to disk. A view given a request filter (SetRequestFilter, before
// Create) uses the profile of that filter instead, whose interceptor puts every request
// of its pages to the filter before it leaves: frames, scripts, styles, images, fetches
// and WebSockets, not only navigations. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/widgets/DialogBases.h"
#include "app/widgets/WindowBases.h"
#include "common/XString.h"
#include "platform/qt/window/Wnd.h"

class QWebEngineView;

// Sets the engine's start options, which it reads from the environment (no sandbox where it
// cannot start one). The program calls it first thing, before any thread of its own starts:
// changing the environment later races every other thread's reading of it (the C library's
// local-time functions read TZ on each call). Later calls, and the first page, do nothing more.
void PrepareEngineSandbox();
namespace html_hosting {
class EnginePage;
}

// COM-style answers of the host interfaces.
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);

// Host-UI information the browser asks its host for (cbSize 20, as the 32-bit record).
struct DOCHOSTUIINFO {
  uint32_t cbSize = 0;
  DWORD dwFlags = 0;
  DWORD dwDoubleClick = 0;
  const char16_t* pchHostCss = nullptr;
  const char16_t* pchHostNS = nullptr;
};
inline constexpr DWORD DOCHOSTUIFLAG_NO3DBORDER = 0x4;
inline constexpr DWORD DOCHOSTUIFLAG_SCROLL_NO = 0x8;

// The ambient property that carries the download-control flags, and the flags.
inline constexpr LONG DISPID_AMBIENT_DLCONTROL = -5512;
inline constexpr DWORD DLCTL_DLIMAGES = 0x10;
inline constexpr DWORD DLCTL_BGSOUNDS = 0x40;
inline constexpr DWORD DLCTL_NO_SCRIPTS = 0x80;
inline constexpr DWORD DLCTL_NO_JAVA = 0x100;
inline constexpr DWORD DLCTL_NO_BEHAVIORS = 0x8000;
inline constexpr DWORD DLCTL_SILENT = 0x40000000;

// Navigate2 flags.
inline constexpr DWORD navNoHistory = 0x2;
inline constexpr DWORD navNoReadFromCache = 0x4;
inline constexpr DWORD navNoWriteToCache = 0x8;

// The control site of one browser: its answers to the host-UI and show-UI questions.
class ROleControlSite {
 public:
  explicit ROleControlSite(CWnd* container) : m_pContainer(container) {}
  virtual ~ROleControlSite() = default;

  DWORD m_dwDoubleClick = 0;
  DWORD m_dwHostFlags = 0;

  // Host-UI handler. S_OK: no menu (bit 2 of the host flags); S_FALSE: the browser's own.
  HRESULT ShowContextMenu(DWORD id, const POINT* point);
  HRESULT GetHostInfo(DOCHOSTUIINFO* info);
  HRESULT ShowUI() { return S_OK; }
  HRESULT HideUI() { return S_OK; }
  HRESULT UpdateUI() { return S_OK; }
  HRESULT EnableModeless(BOOL) { return E_NOTIMPL; }
  HRESULT OnDocWindowActivate(BOOL) { return E_NOTIMPL; }
  HRESULT OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }
  HRESULT ResizeBorder(const RECT*, BOOL) { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(const MSG*) { return E_NOTIMPL; }
  HRESULT GetOptionKeyPath(char16_t**, DWORD) { return E_NOTIMPL; }
  HRESULT GetDropTarget() { return E_NOTIMPL; }
  HRESULT GetExternal() { return E_NOTIMPL; }
  HRESULT TranslateUrl(DWORD, const char16_t*, char16_t**) { return E_NOTIMPL; }
  HRESULT FilterDataObject() { return E_NOTIMPL; }
  // Show-UI: the page's message boxes and help windows are answered without showing
  // anything.
  HRESULT ShowMessage(const CXStringT&, const CXStringT&, UINT, LRESULT* result);
  HRESULT ShowHelp(const CXStringT&, UINT) { return S_OK; }

  CWnd* Container() const { return m_pContainer; }

 private:
  CWnd* m_pContainer;
};

// Makes the control sites of the browsers of one view; keeps the last one.
class ROccManager {
 public:
  ROleControlSite* m_pSite = nullptr;  // the last site made; owned here
  virtual ~ROccManager() = default;
  virtual ROleControlSite* CreateSite(CWnd* container);

 private:
  std::unique_ptr<ROleControlSite> m_site;
};

// Whether a request of a page may go out (the address as the engine has it); false
// refuses it.
using HtmlRequestFilter = bool (*)(const CXStringT& url);

// The browser view: a window covered by the engine's view.
class CHtmlView : public CWnd {
 public:
  CHtmlView();
  ~CHtmlView() override;

  // The filter of every request this view's pages make; takes effect at Create.
  void SetRequestFilter(HtmlRequestFilter filter) { m_requestFilter = filter; }

  // Makes the window and, inside it, the engine's view. `className` and `context` are
  // accepted as the view's creation takes them and not used.
  BOOL Create(const char16_t* className, const char16_t* windowName, DWORD style, const RECT& rect, CWnd* parent,
              UINT id, void* context = nullptr);
  // Loads an address (navNoReadFromCache: fresh from the server; navNoHistory: the page
  // leaves no back entry). Target frame, headers and post data are not used by the program
  // and not offered. Nothing without an engine.
  void Navigate2(const CXStringT& url, DWORD flags = 0);
  // Shows the program's HTML resource `id` (":/res/HTML/<id>", in the system code page,
  // GBK), as the program's own page; nothing without an engine or a resource.
  void LoadFromResource(UINT id);
  // The address of the page shown (or being shown); empty without an engine.
  CXStringT GetLocationURL() const;
  // Silent mode: pages raise no message boxes (script errors, alerts, prompts).
  void SetSilent(bool silent);
  bool GetSilent() const { return m_bSilent; }
  // The engine's view, null before Create and after the window went. For tests and for
  // windows that render the page.
  QWebEngineView* GetBrowser() const { return m_pBrowserApp; }

  // Called before every navigation; setting *cancel keeps the current page.
  virtual void OnBeforeNavigate2(const CXStringT& url, DWORD flags, const CXStringT& targetFrame, BOOL* cancel);
  // Ambient property asked by the browser; true with *value when answered. The base
  // answers nothing (the engine's defaults: images, scripts, no plugins).
  virtual BOOL OnAmbientProperty(ROleControlSite* site, LONG dispid, LONG* value);
  // Host-UI flags; the base gives the site's answer when there is a site.
  virtual HRESULT OnGetHostInfo(DOCHOSTUIINFO* info);
  // S_OK: handled, no menu; otherwise the browser's own menu. The base gives the site's
  // answer when there is a site.
  virtual HRESULT OnShowContextMenu(DWORD id, const POINT* point);

  // Whether the navigation being offered to OnBeforeNavigate2 comes from the program
  // itself or from one of its own pages (see the top of this file).
  bool NavigationFromOwnPage() const { return m_bOwnIssuer; }
  // Whether an address is one of the program's own pages: a file inside the program
  // folder.
  static bool IsProgramPage(const CXStringT& url);

 protected:
  // The control site the browser takes; the base has none.
  virtual ROleControlSite* CreateControlSite();
  void OnDestroy() override;
  // Releases the engine's view.
  void ReleaseBrowser();

  QWebEngineView* m_pBrowserApp = nullptr;  // owned by the window's Qt side
  ROleControlSite* m_pSite = nullptr;       // the site the browser took, if any

 private:
  friend class html_hosting::EnginePage;
  // What the engine's page asks; true to let the navigation go on.
  bool BeforeNavigate(const CXStringT& url, bool fromOwnPage);
  // A page's message box (alert, confirm, prompt); true when it was answered without one.
  bool SuppressPageMessage(const CXStringT& text);

  bool m_bSilent = false;
  bool m_bOwnIssuer = false;
  HtmlRequestFilter m_requestFilter = nullptr;
};

class RHtmlView : public CHtmlView {
 public:
  ROccManager m_occManager;

 protected:
  ROleControlSite* CreateControlSite() override;
};

class CNoMenuHtmlView : public RHtmlView {
 public:
  bool m_bNoBorder = false;  // no 3-D border and no scroll bars
};

// A browser view used as an ordinary child control.
class CHtmlCtrl : public CNoMenuHtmlView {
 public:
  // Silent from now on, and the current page loaded again.
  void InitSilent();
  // A command from an "app:" address (the text after the prefix); empty in the base.
  virtual void OnAppCmd(const CXStringT& command);

  void OnBeforeNavigate2(const CXStringT& url, DWORD flags, const CXStringT& targetFrame, BOOL* cancel) override;
  BOOL OnAmbientProperty(ROleControlSite* site, LONG dispid, LONG* value) override;
  HRESULT OnGetHostInfo(DOCHOSTUIINFO* info) override;
  HRESULT OnShowContextMenu(DWORD id, const POINT* point) override;

 protected:
  void OnDestroy() override;
};

// A pop-up dialog showing one page, kept hidden between uses.
class CStockHtmlDialog : public CStockDialogBase {
 public:
  CHtmlCtrl m_htmlCtrl;

  // Shows the dialog (made on first use, retitled afterwards) with a fresh copy of the page
  // and pauses the dispatch centre's hooks while it is visible.
  void OpenUrl(const CXStringT& title, const RECT& rect, CWnd* parent, const CXStringT& url);
  // Escape closes (hides) the dialog and does not reach the main window.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnClose() override;
  void OnDestroy() override;
};
