/*
 * Finds, creates and activates the main pages through the registered document templates, and
 * routes message boxes and main-window lookups to the current application object. CVantoraAppBase
 * puts the page history in between: its OpenView records the request in the history, which calls
 * back into the plain opener of CAdvApp. Templates must be registered before their view class can
 * be opened.
 */
#include "app/shell/startup/AdvApp.h"

#include "app/shell/pages/StockFrames.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "app/shell/pages/ViewHistory.h"
#include "platform/qt/frame/Mdi.h"
#include "store/profile/VersionControler.h"

namespace {
CAdvApp* g_currentApp = nullptr;
}  // namespace

// The previous application is saved before this one takes its place, which links nested objects
// newest to oldest. The links are bare pointers, so the objects have to be destroyed newest first.
CAdvApp::CAdvApp(const char16_t* appName) : CWinApp(appName), m_previousApp(g_currentApp) {
  g_currentApp = this;
  // The handlers are virtual and called through lambdas, so an override in a derived application
  // is the one that runs.
  MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
  MapCommandRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, [this](UINT id) { OnOpenRecentFile(id); });
}

CAdvApp::~CAdvApp() {
  if (g_currentApp == this) g_currentApp = m_previousApp;
}

CAdvApp* CAdvApp::Current() { return g_currentApp; }

CAdvMultiDocTemplate* CAdvApp::AddAdvDocTemplate(UINT resourceId, const CRuntimeClass* docClass,
                                                 const CRuntimeClass* frameClass, const CRuntimeClass* viewClass) {
  if (resourceId > kMaxTemplateResourceId) return nullptr;
  if (docClass == nullptr || frameClass == nullptr || viewClass == nullptr) return nullptr;
  // Checked here, at registration, so a class of the wrong kind never reaches the template list.
  if (!docClass->IsDerivedFrom(RUNTIME_CLASS(CDocument)) || !frameClass->IsDerivedFrom(RUNTIME_CLASS(CFrameWnd)) ||
      !viewClass->IsDerivedFrom(RUNTIME_CLASS(CView))) {
    return nullptr;
  }
  auto* docTemplate = new CAdvMultiDocTemplate(resourceId, docClass, frameClass, viewClass);
  docTemplate->SetDocString(kPageDocString);
  AddDocTemplate(docTemplate);
  return docTemplate;
}

// Walks templates, then their documents, then each document's views. The class must not be null,
// since it is dereferenced for every view.
CView* CAdvApp::FindView(const CRuntimeClass* viewClass) const {
  POSITION t = GetFirstDocTemplatePosition();
  while (t != nullptr) {
    CDocTemplate* docTemplate = GetNextDocTemplate(t);
    POSITION d = docTemplate->GetFirstDocPosition();
    while (d != nullptr) {
      CDocument* document = docTemplate->GetNextDoc(d);
      POSITION v = document->GetFirstViewPosition();
      while (v != nullptr) {
        CView* view = document->GetNextView(v);
        if (viewClass->IsClassOf(view)) return view;
      }
    }
  }
  return nullptr;
}

// Reuses the open page if there is one, otherwise has the template make it. The maximise flag
// matters only for a page that is already open; a new one is always maximised.
BOOL CAdvApp::OpenView(const CRuntimeClass* viewClass, const char16_t* title, BOOL maximize) {
  CDocTemplate* found = nullptr;
  POSITION t = GetFirstDocTemplatePosition();
  while (t != nullptr && found == nullptr) {
    CDocTemplate* docTemplate = GetNextDocTemplate(t);
    // A template matches only on the identical class pointer. A null class matches none, so it
    // ends in the message box below and never reaches FindView.
    if (viewClass != nullptr && docTemplate->m_pViewClass == viewClass) found = docTemplate;
  }
  if (found == nullptr) {
    AfxMessageBox(u"试图打开一个没有初始化的视图！");
    return FALSE;
  }
  if (CView* view = FindView(viewClass)) {
    if (CDocument* document = view->GetDocument()) document->SetTitle(title);
    // The main frame is told of the active view first, then the child frame holding it is brought
    // forward.
    if (auto* frame = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd)) frame->SetActiveView(view, TRUE);
    if (auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) {
      child->ActivateFrame(maximize ? SW_SHOWMAXIMIZED : -1);
    }
    return TRUE;
  }
  CDocument* document = found->OpenDocumentFile(nullptr, TRUE);
  if (document == nullptr) return FALSE;
  document->SetTitle(title);
  // OpenDocumentFile returns the document, so the view it made has to be looked up again.
  CView* view = FindView(viewClass);
  if (view == nullptr) return FALSE;
  if (auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) child->ActivateFrame(SW_SHOWMAXIMIZED);
  return TRUE;
}

int CAdvApp::DoMessageBox(const char16_t* text, UINT type, UINT) {
  return ::MessageBox(0, text, m_strAppName.c_str(), type);
}

void CAdvApp::OnAppExit() {
  // SendMessage waits until the window has handled the close request. Without a created main
  // window the exit command does nothing.
  if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != 0) m_pMainWnd->SendMessage(WM_CLOSE);
}

BOOL CAdvApp::OnOpenRecentFile(UINT) { return FALSE; }

CVantoraAppBase::CVantoraAppBase(const char16_t* appName) : CAdvApp(appName) {
  ViewHistoryHost host;
  host.openView = [this](const CRuntimeClass* viewClass, const CXStringT& title) {
    // The qualified name bypasses the virtual OpenView. A virtual call would go back into the
    // history, which has just recorded this view as current and would refuse to open it.
    return CAdvApp::OpenView(viewClass, title.c_str(), TRUE) != FALSE;
  };
  // The kind of page the K-line view shows while it is the active view; -1 otherwise.
  host.activeKLinePageKind = [this] {
    auto* frame = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd);
    CMDIChildWnd* child = frame != nullptr ? frame->MDIGetActive() : nullptr;
    auto* view = child != nullptr ? dynamic_cast<CStockKLineChildView*>(child->GetActiveView()) : nullptr;
    // -1 and 0 differ for Escape: -1 goes straight to the history, while 0, a K-line view in some
    // other frame, counts as an odd page and leads to the first page.
    if (view == nullptr) return -1;
    auto* pages = dynamic_cast<CTemplateManagerFrame*>(view->GetParentFrame());
    return pages != nullptr ? pages->GetCurrentPageKind() : 0;
  };
  m_previousHost = GetViewHistory().SetHost(std::move(host));
}

// The installed callbacks capture this object, so they must leave the history before it is gone.
CVantoraAppBase::~CVantoraAppBase() { GetViewHistory().SetHost(std::move(m_previousHost)); }

int CVantoraAppBase::DoMessageBox(const char16_t* text, UINT type, UINT) {
  return ::MessageBox(0, text, CVersionControler::GetAppName().c_str(), type);
}

BOOL CVantoraAppBase::OpenView(const CRuntimeClass* viewClass, const char16_t* title, BOOL) {
  // The caller's maximise flag is not used: pages opened through the history always fill.
  return OpenViewWithHistory(viewClass, CXStringT(title != nullptr ? title : u"")) ? TRUE : FALSE;
}

int AfxMessageBox(const char16_t* text, UINT type, UINT helpId) {
  // The virtual call lets the derived application choose the caption. Without a current CAdvApp
  // the started application's name is used, or an empty caption if there is none.
  if (CAdvApp* app = CAdvApp::Current()) return app->DoMessageBox(text, type, helpId);
  CWinApp* app = AfxGetApp();
  return ::MessageBox(0, text, app != nullptr ? app->m_strAppName.c_str() : u"", type);
}

CWnd* AfxGetMainWnd() {
  // An application object whose main window is not set yet does not end the search; the started
  // application is asked next.
  if (CAdvApp* app = CAdvApp::Current(); app != nullptr && app->m_pMainWnd != nullptr) return app->m_pMainWnd;
  CWinApp* app = AfxGetApp();
  return app != nullptr ? app->m_pMainWnd : nullptr;
}
