// Documents, views, templates and the MDI frames.
#include "platform/qt/frame/Mdi.h"

#include <algorithm>
#include <string>

#include "platform/qt/window/WinApp.h"
#include "platform/qt/detail/WindowInternals.h"

namespace {

// Positions in a vector: the next index plus one, null at the end.
template <class T>
POSITION FirstPosition(const std::vector<T*>& items) {
  // Index 0 is stored as 1, so that the first position differs from the null that means the end.
  return items.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t{1});
}

template <class T>
T* NextAt(const std::vector<T*>& items, POSITION& position) {
  // For a null position the subtraction wraps round, but the test below catches null before the
  // index is used.
  const size_t index = reinterpret_cast<uintptr_t>(position) - 1;
  if (position == nullptr || index >= items.size()) {
    position = nullptr;
    return nullptr;
  }
  // Moves on before answering: with two items, position 1 yields items[0] and becomes 2, then 2
  // yields items[1] and becomes null. A position is a plain index, so it keeps its meaning only
  // while the list stays unchanged.
  position = index + 1 < items.size() ? reinterpret_cast<POSITION>(uintptr_t{index + 2}) : nullptr;
  return items[index];
}

// Whether `wnd` is `ancestor` or lies inside it (child windows only, not owned pop-ups).
bool WithinWindow(HWND wnd, HWND ancestor) {
  for (CWnd* at = CWnd::FromHandle(wnd); at != nullptr; at = at->GetParent()) {
    // Compared before the style test, so a top-level ancestor still counts as containing its
    // children.
    if (at->m_hWnd == ancestor) return true;
    if ((at->GetStyle() & WS_CHILD) == 0) return false;
  }
  return false;
}

// The last two fields are the function that answers the base class and the one that makes an
// object. The root has no base function, which is what ends the walk in IsDerivedFrom.
const CRuntimeClass kCCmdTargetClass{"CCmdTarget", &typeid(CCmdTarget), nullptr, nullptr};
const CRuntimeClass kCWndClass{"CWnd", &typeid(CWnd), [] { return RuntimeClassOf<CCmdTarget>(); },
                               []() -> CCmdTarget* { return new CWnd; }};
const CRuntimeClass kCFrameWndClass{"CFrameWnd", &typeid(CFrameWnd), [] { return RuntimeClassOf<CWnd>(); },
                                    []() -> CCmdTarget* { return new CFrameWnd; }};
const CRuntimeClass kCMDIFrameWndClass{"CMDIFrameWnd", &typeid(CMDIFrameWnd),
                                       [] { return RuntimeClassOf<CFrameWnd>(); }, nullptr};

}  // namespace

// ---------------------------------------------------------------- run-time classes

template <>
const CRuntimeClass* RuntimeClassOf<CCmdTarget>() {
  return &kCCmdTargetClass;
}
template <>
const CRuntimeClass* RuntimeClassOf<CWnd>() {
  return &kCWndClass;
}
template <>
const CRuntimeClass* RuntimeClassOf<CFrameWnd>() {
  return &kCFrameWndClass;
}
template <>
const CRuntimeClass* RuntimeClassOf<CMDIFrameWnd>() {
  return &kCMDIFrameWndClass;
}

// Compares descriptors by address, so it relies on RuntimeClassOf answering the same object each
// time for a class. A class counts as derived from itself.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* cls = this; cls != nullptr;
       cls = cls->m_pfnGetBaseClass != nullptr ? cls->m_pfnGetBaseClass() : nullptr) {
    if (cls == base) return true;
  }
  return false;
}

bool CRuntimeClass::IsClassOf(const CCmdTarget* object) const {
  // Matches the exact dynamic type: an object of a derived class answers false here, unlike with
  // IsDerivedFrom.
  return object != nullptr && m_type != nullptr && typeid(*object) == *m_type;
}

// ---------------------------------------------------------------- CDocument

IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)

CDocument::CDocument() = default;

// Views outlive the document here and merely lose their pointer to it. The pointers are cleared
// directly because RemoveView would erase from the list being walked.
CDocument::~CDocument() {
  for (CView* view : m_views) view->m_pDocument = nullptr;
  if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const char16_t* title) { m_strTitle = title != nullptr ? title : u""; }

POSITION CDocument::GetFirstViewPosition() const { return FirstPosition(m_views); }

CView* CDocument::GetNextView(POSITION& position) const { return NextAt(m_views, position); }

// Keeps the view's pointer and the document's list in step, and a view in one document at a time:
// it leaves its earlier document before joining this one.
void CDocument::AddView(CView* view) {
  if (view == nullptr || view->m_pDocument == this) return;
  if (view->m_pDocument != nullptr) view->m_pDocument->RemoveView(view);
  view->m_pDocument = this;
  m_views.push_back(view);
}

// Does nothing for a view that is not listed, so the close, the view's OnDestroy and its
// destructor may each ask for the removal.
void CDocument::RemoveView(CView* view) {
  const auto found = std::find(m_views.begin(), m_views.end(), view);
  if (found == m_views.end()) return;
  m_views.erase(found);
  view->m_pDocument = nullptr;
}

// Ends by deleting the document, so a caller must not touch it afterwards.
void CDocument::OnCloseDocument() {
  // Each frame once; destroying a frame takes its views out of the list.
  while (!m_views.empty()) {
    CView* view = m_views.front();
    CFrameWnd* frame = view->GetParentFrame();
    // Taken out before any window goes, so each pass shortens the list even when the view has
    // neither a frame nor a window. Other views in the same frame leave through their own
    // OnDestroy.
    RemoveView(view);
    if (frame != nullptr && frame->m_hWnd != 0) {
      frame->DestroyWindow();
    } else if (view->m_hWnd != 0) {
      view->DestroyWindow();
    }
  }
  delete this;
}

// The document's own handlers come first, then its template's. With CView::OnCmdMsg this makes the
// chain view, document, template.
BOOL CDocument::OnCmdMsg(UINT id, int code, void* extra, bool probe) {
  if (CCmdTarget::OnCmdMsg(id, code, extra, probe)) return TRUE;
  return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(id, code, extra, probe);
}

// ---------------------------------------------------------------- CView

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::CView() = default;

// Covers a view deleted without its window having been destroyed, such as one whose creation
// failed in CreateView; otherwise the document would keep a dangling pointer.
CView::~CView() {
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

// Answers the nearest frame above, so for a view in an MDI child it is the child and not the main
// frame.
CFrameWnd* CView::GetParentFrame() const {
  for (CWnd* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(parent)) return frame;
  }
  return nullptr;
}

void CView::OnInitialUpdate() { Invalidate(); }

void CView::OnActivateView(BOOL, CView*, CView*) {}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra, bool probe) {
  if (CWnd::OnCmdMsg(id, code, extra, probe)) return TRUE;
  return m_pDocument != nullptr && m_pDocument->OnCmdMsg(id, code, extra, probe);
}

void CView::OnDraw(CDC*) {}

void CView::OnPaint() {
  // The paint DC must exist even if OnDraw does nothing: it validates the update region, without
  // which paint messages would keep coming.
  CPaintDC dc(this);
  OnDraw(&dc);
}

void CView::OnDestroy() {
  // The frame and the document both drop their pointers here, because PostNcDestroy deletes the
  // view once its window is gone.
  if (auto* frame = GetParentFrame(); frame != nullptr && frame->GetActiveView() == this) {
    frame->SetActiveView(nullptr);
  }
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
  CWnd::OnDestroy();
}

// Views must therefore be made with new, and a pointer to one is dead after DestroyWindow.
void CView::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------- CMDIChildWnd

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CMDIFrameWnd* parent, CCreateContext* context) {
  if (parent == nullptr || parent->GetMDIClient()->m_hWnd == 0) return FALSE;
  // OnCreate runs inside CreateEx and reads the context from this member. The context belongs to
  // the caller (a local in CreateNewFrame), so the pointer is cleared once the call is over.
  m_pContext = context;
  CRect rect;
  parent->GetMDIClient()->GetClientRect(&rect);
  const BOOL made = CreateEx(0, nullptr, u"", style | WS_CHILD | WS_CLIPCHILDREN, rect, parent->GetMDIClient(),
                             resourceId);
  m_pContext = nullptr;
  return made;
}

// Answering -1 makes the window's creation fail, so a frame whose view cannot be made is not kept.
// Without a context the frame is made with no view.
int CMDIChildWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CFrameWnd::OnCreate(createStruct) == -1) return -1;
  if (m_pContext != nullptr && !OnCreateClient(m_pContext)) return -1;
  return 0;
}

BOOL CMDIChildWnd::OnCreateClient(CCreateContext* context) {
  // No view class is a success with an empty frame; a class that yields no view is a failure.
  return context->m_pNewViewClass == nullptr || CreateView(context) != nullptr;
}

CView* CMDIChildWnd::CreateView(CCreateContext* context) {
  CCmdTarget* made = context->m_pNewViewClass->CreateObject();
  auto* view = dynamic_cast<CView*>(made);
  if (view == nullptr) {
    delete made;  // a class that makes no view: nothing else holds the object
    return nullptr;
  }
  // Joined before the window is made, so that GetDocument already answers while the view handles
  // its creation messages. If creation fails, the view's destructor takes it out of the list
  // again.
  if (context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(view);
  CRect rect;
  GetClientRect(&rect);
  // OnSize and InitialUpdateFrame find the view again by this id.
  if (!view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, rect, this, AFX_IDW_PANE_FIRST)) {
    // A view whose window was never made does not delete itself.
    delete view;
    return nullptr;
  }
  return view;
}

void CMDIChildWnd::OnSize(UINT type, int cx, int cy) {
  CFrameWnd::OnSize(type, cx, cy);
  // Null while the frame has no view yet, as when a size message comes during creation.
  if (CWnd* view = GetDlgItem(AFX_IDW_PANE_FIRST)) view->MoveWindow(0, 0, cx, cy);
}

// Two steps up: the child's parent is the MDI client window, and that window's parent is the
// frame.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  CWnd* client = GetParent();
  return client != nullptr ? dynamic_cast<CMDIFrameWnd*>(client->GetParent()) : nullptr;
}

// Any value but SW_HIDE activates the child, including the -1 that InitialUpdateFrame passes for a
// visible one.
void CMDIChildWnd::ActivateFrame(int cmdShow) {
  if (cmdShow == SW_HIDE) {
    ShowWindow(SW_HIDE);
    return;
  }
  MDIActivate();
}

void CMDIChildWnd::MDIActivate() {
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIActivate(this);
}

// Found through the active view, so a child with no active view answers null even if it holds a
// view with a document.
CDocument* CMDIChildWnd::GetActiveDocument() const {
  auto* view = dynamic_cast<CView*>(GetActiveView());
  return view != nullptr ? view->GetDocument() : nullptr;
}

void CMDIChildWnd::SetActiveView(CView* view, BOOL notify) {
  auto* old = dynamic_cast<CView*>(GetActiveView());
  // Stored before the notifications, so that a handler asking for the active view gets the new
  // one. The old view hears first, then the new one; a view without a window is not told.
  CFrameWnd::SetActiveView(view);
  if (!notify || old == view) return;
  if (old != nullptr && old->m_hWnd != 0) old->OnActivateView(FALSE, view, old);
  if (view != nullptr && view->m_hWnd != 0) view->OnActivateView(TRUE, view, old);
}

BOOL CMDIChildWnd::OnCmdMsg(UINT id, int code, void* extra, bool probe) {
  // The view (and its document), then this frame; the MDI frame asks the application.
  CWnd* view = GetActiveView();
  // The handle is tested because the active view may have lost its window while the frame still
  // points to it.
  if (view != nullptr && ::IsWindow(view->m_hWnd) && view->OnCmdMsg(id, code, extra, probe)) return TRUE;
  return CWnd::OnCmdMsg(id, code, extra, probe);
}

void CMDIChildWnd::OnClose() {
  // Closing one child closes its document and so the other frames showing it. That destroys this
  // frame too, and PostNcDestroy deletes it, hence the return without touching a member.
  if (CDocument* document = GetActiveDocument()) {
    document->OnCloseDocument();
    return;
  }
  CFrameWnd::OnClose();
}

void CMDIChildWnd::OnDestroy() {
  // Told before the base class handles the message, while GetMDIFrame can still reach the frame
  // through the parents. The frame would otherwise keep a pointer to an object about to be
  // deleted.
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->ChildGone(this);
  CFrameWnd::OnDestroy();
}

void CMDIChildWnd::PostNcDestroy() { delete this; }

// ---------------------------------------------------------------- CMDIFrameWnd

CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIFrameWnd::~CMDIFrameWnd() {
  // Destroyed here, while virtual calls still reach this class and the client window member is
  // alive; in the base destructor both would be gone.
  if (m_hWnd != 0) DestroyWindow();
}

int CMDIFrameWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CFrameWnd::OnCreate(createStruct) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  const char16_t* black = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  // The black background shows wherever no child covers the client. Without this window no child
  // can be made, so its failure fails the whole frame.
  if (!m_wndMDIClient.CreateEx(0, black, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, this,
                               AFX_IDW_PANE_FIRST)) {
    return -1;
  }
  return 0;
}

// Answers a copy of the list, so callers may show, hide or move children while looping over it.
std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const {
  std::vector<CMDIChildWnd*> children;
  if (m_wndMDIClient.m_hWnd == 0) return children;
  for (HWND child = ::GetWindow(m_wndMDIClient.m_hWnd, GW_CHILD); child != 0; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (auto* frame = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(child))) children.push_back(frame);
  }
  return children;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
  // An active child always counts as maximized, since children are kept at the size of the client.
  if (maximized != nullptr) *maximized = m_activeChild != nullptr;
  return m_activeChild;
}

// Falls back to this frame, so the answer is not null even without children.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  return m_activeChild != nullptr ? static_cast<CFrameWnd*>(m_activeChild) : this;
}

// Each link from child to shared menu may be missing; a gap anywhere leads to the default menu.
HMENU CMDIFrameWnd::MenuFor(CMDIChildWnd* child) const {
  CDocument* document = child != nullptr ? child->GetActiveDocument() : nullptr;
  CDocTemplate* docTemplate = document != nullptr ? document->GetDocTemplate() : nullptr;
  if (docTemplate != nullptr && docTemplate->m_hMenuShared != nullptr) return docTemplate->m_hMenuShared;
  return m_hMenuDefault;
}

void CMDIFrameWnd::MDIActivate(CWnd* wnd) {
  auto* child = dynamic_cast<CMDIChildWnd*>(wnd);
  // Ignores null, windows that are not MDI children, and children of another frame.
  if (child == nullptr || child->GetParent() != &m_wndMDIClient) return;
  // Read before the active child changes, or the comparison at the end would see the same child
  // twice.
  const HMENU before = MenuFor(m_activeChild);
  m_activeChild = child;
  // Children always fill the client: the active one shows, the others wait hidden.
  CRect client;
  m_wndMDIClient.GetClientRect(&client);
  child->MoveWindow(&client);
  child->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  // The others are hidden after the new child is up, so the black client is not bared in between.
  for (CMDIChildWnd* other : GetChildFrames()) {
    if (other != child && (other->GetStyle() & WS_VISIBLE) != 0) other->ShowWindow(SW_HIDE);
  }
  // As in Windows, the child made active takes the keyboard focus when it was in this frame
  // (in the child now hidden, say) or nowhere, and passes it on to its active view; a
  // pop-up that has the focus keeps it.
  const HWND focus = ::GetFocus();
  if (focus == 0 || WithinWindow(focus, m_hWnd)) {
    CWnd* view = child->GetActiveView();
    // A child without a usable active view takes the focus itself.
    CWnd* target = view != nullptr && view->m_hWnd != 0 ? view : child;
    // Focus already inside the target stays where it is, say in a control within the view; setting
    // it again would pull it out of that control.
    if (focus == 0 || !WithinWindow(focus, target->m_hWnd)) target->SetFocus();
  }
  const HMENU after = MenuFor(child);
  // Skipped just when both menus are null. An unchanged menu is still passed on, and
  // CXTPMDIFrameWnd's override drops it if its bar already holds it.
  if (after != before || after != nullptr) OnUpdateFrameMenu(after);
}

// Null clears the view of the active child. Otherwise the view goes to the child that contains it,
// which need not be the active one and is not activated by this.
void CMDIFrameWnd::SetActiveView(CView* view, BOOL notify) {
  if (view == nullptr) {
    if (m_activeChild != nullptr) m_activeChild->SetActiveView(nullptr, notify);
    return;
  }
  auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
  if (child == nullptr || child->GetMDIFrame() != this) return;
  child->SetActiveView(view, notify);
}

void CMDIFrameWnd::ChildGone(CMDIChildWnd* child) {
  if (child != m_activeChild) return;
  // Cleared first, so that MDIActivate below does not read the menu through the child that is
  // going.
  m_activeChild = nullptr;
  // The most recently made other child takes over.
  std::vector<CMDIChildWnd*> children = GetChildFrames();
  // The child is still among the client's windows while it handles its destruction, so it must be
  // taken out or it could be chosen as its own successor.
  children.erase(std::remove(children.begin(), children.end(), child), children.end());
  if (!children.empty() && m_hWnd != 0) {
    MDIActivate(children.back());
  } else if (m_hWnd != 0) {
    // With the last child gone, no template's menu applies any more.
    OnUpdateFrameMenu(m_hMenuDefault);
  }
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU) {}

void CMDIFrameWnd::RecalcLayout() {
  if (m_hWnd == 0) return;
  RepositionControlBars(*this, &m_wndMDIClient);
  CRect client;
  // Read after the bars are laid out, since that call may have resized the client. Hidden children
  // are resized too, so they already fit when activated.
  m_wndMDIClient.GetClientRect(&client);
  for (CMDIChildWnd* child : GetChildFrames()) child->MoveWindow(&client);
}

void CMDIFrameWnd::OnSize(UINT type, int cx, int cy) {
  CFrameWnd::OnSize(type, cx, cy);
  RecalcLayout();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, bool probe) {
  // Commands go down to the active child first, and through it to its view, document and template;
  // the frame handles what they leave.
  if (m_activeChild != nullptr && ::IsWindow(m_activeChild->m_hWnd) &&
      m_activeChild->OnCmdMsg(id, code, extra, probe)) {
    return TRUE;
  }
  return CFrameWnd::OnCmdMsg(id, code, extra, probe);
}

LRESULT CMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MDIGETACTIVE) {
    // The flag pointer is optional; flag and handle give the same answer as MDIGetActive.
    if (lParam != 0) *reinterpret_cast<BOOL*>(lParam) = m_activeChild != nullptr;
    return m_activeChild != nullptr ? static_cast<LRESULT>(m_activeChild->m_hWnd) : 0;
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CMDIFrameWnd::OnClose() {
  // Documents close while the frame still stands, because closing them destroys child windows that
  // call back into it through ChildGone.
  if (CWinApp* app = AfxGetApp()) app->CloseAllDocuments(FALSE);
  CFrameWnd::OnClose();
}

void CMDIFrameWnd::OnDestroy() {
  // Cleared first, so that ChildGone returns at once for children destroyed after this and does
  // not activate one sibling after another during the teardown.
  m_activeChild = nullptr;
  CFrameWnd::OnDestroy();
}

void CMDIFrameWnd::OnSetFocus(CWnd* oldWnd) {
  // The base class handles the focus just when it could not be passed to the active child.
  if (!qtlayer::PassFocusTo(m_activeChild)) CFrameWnd::OnSetFocus(oldWnd);
}

// ---------------------------------------------------------------- CXTPMDIFrameWnd

CXTPMDIFrameWnd::CXTPMDIFrameWnd() = default;
CXTPMDIFrameWnd::~CXTPMDIFrameWnd() {
  // Repeated from the base destructor because this class's OnDestroy and its command bars are out
  // of reach by the time that one runs.
  if (m_hWnd != 0) DestroyWindow();
}

BOOL CXTPMDIFrameWnd::InitCommandBars() {
  if (m_hWnd == 0) return FALSE;
  // A second call keeps the existing bars and still answers TRUE.
  if (!m_commandBars) m_commandBars = std::make_unique<CXTPCommandBars>(this);
  return TRUE;
}

void CXTPMDIFrameWnd::RecalcLayout() { CMDIFrameWnd::RecalcLayout(); }

void CXTPMDIFrameWnd::OnUpdateFrameMenu(HMENU menu) {
  CXTPMenuBar* bar = m_commandBars ? m_commandBars->GetMenuBar() : nullptr;
  // Before InitCommandBars there is no bar to load into. The same menu again is dropped, which
  // saves a reload and a layout on activations that change nothing.
  if (bar == nullptr || bar->GetMenu() == menu) return;
  bar->LoadMenu(menu);
  // A different menu may need a different bar height, so the client and its children are placed
  // anew.
  RecalcLayout();
}

void CXTPMDIFrameWnd::OnDestroy() {
  CMDIFrameWnd::OnDestroy();
  // The bars' windows go with the frame's children; their objects go now.
  m_commandBars.reset();
}

// ---------------------------------------------------------------- CDocTemplate

CDocTemplate::CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {}

CDocTemplate::~CDocTemplate() {
  // Windows are gone by now (or go with their own parents); documents are ours.
  const std::vector<CDocument*> docs = m_docs;
  // Emptied before the deletions, with the loop running over the copy.
  m_docs.clear();
  for (CDocument* document : docs) {
    // Cleared so that the document's destructor does not call back into this template.
    document->m_pDocTemplate = nullptr;
    delete document;
  }
}

// Fields are split by newlines and counted from 0: in "A\nB\nC", index 1 starts at 2, ends at 3
// and gives "B". A missing field and an empty one both answer FALSE with an empty text.
BOOL CDocTemplate::GetDocString(CXStringT& text, DocStringIndex index) const {
  text.clear();
  size_t start = 0;
  for (int field = 0; field < index; ++field) {
    start = m_strDocStrings.find(u'\n', start);
    if (start == CXStringT::npos) return FALSE;
    ++start;
  }
  const size_t end = m_strDocStrings.find(u'\n', start);
  text = m_strDocStrings.substr(start, end == CXStringT::npos ? CXStringT::npos : end - start);
  return !text.empty();
}

POSITION CDocTemplate::GetFirstDocPosition() const { return FirstPosition(m_docs); }

CDocument* CDocTemplate::GetNextDoc(POSITION& position) const { return NextAt(m_docs, position); }

// From here on the template deletes the document in its own destructor unless it is removed first.
void CDocTemplate::AddDocument(CDocument* document) {
  if (document == nullptr || document->m_pDocTemplate == this) return;
  document->m_pDocTemplate = this;
  m_docs.push_back(document);
}

// Lets go of the document without deleting it; the document's destructor calls this for itself.
void CDocTemplate::RemoveDocument(CDocument* document) {
  const auto found = std::find(m_docs.begin(), m_docs.end(), document);
  if (found == m_docs.end()) return;
  m_docs.erase(found);
  document->m_pDocTemplate = nullptr;
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocument* document) {
  CWinApp* app = AfxGetApp();
  // New frames go into the application's main window, so this fails until that is set to an MDI
  // frame.
  auto* main = app != nullptr ? dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd) : nullptr;
  if (main == nullptr || m_pFrameClass == nullptr) return nullptr;
  CCmdTarget* made = m_pFrameClass->CreateObject();
  auto* frame = dynamic_cast<CMDIChildWnd*>(made);
  if (frame == nullptr) {
    delete made;
    return nullptr;
  }
  // A local is enough, because the frame uses the context during LoadFrame and drops it before
  // that returns.
  CCreateContext context;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = document;
  context.m_pNewDocTemplate = this;
  if (!frame->LoadFrame(m_nIDResource, 0, main, &context)) {
    // A frame whose window was never made does not delete itself.
    if (frame->m_hWnd == 0) delete frame;
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CMDIChildWnd* frame, CDocument*, BOOL makeVisible) {
  auto* view = dynamic_cast<CView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
  if (view != nullptr) {
    // Made active without notice, as the view has not had its initial update yet. The update then
    // runs before the frame is shown.
    frame->SetActiveView(view, FALSE);
    view->OnInitialUpdate();
  }
  frame->ActivateFrame(makeVisible ? -1 : SW_HIDE);
}

CDocument* CDocTemplate::OpenDocumentFile(const char16_t*, BOOL makeVisible) {
  if (m_pDocClass == nullptr) return nullptr;
  CCmdTarget* made = m_pDocClass->CreateObject();
  auto* document = dynamic_cast<CDocument*>(made);
  if (document == nullptr) {
    delete made;
    return nullptr;
  }
  // Listed before the frame is made, so that the document already knows its template while its
  // view is being created.
  AddDocument(document);
  CMDIChildWnd* frame = CreateNewFrame(document);
  // The frame and view exist before OnNewDocument runs; without a frame it is not called at all.
  if (frame == nullptr || !document->OnNewDocument()) {
    // The frame goes first, so its views leave the list of a document that is still alive. The
    // document's destructor then takes it out of the template.
    if (frame != nullptr) frame->DestroyWindow();
    delete document;
    return nullptr;
  }
  // An untitled document is named after the new-file name and a count ("Vantora1").
  CXStringT name;
  if (!GetDocString(name, fileNewName)) name = u"Untitled";
  // The count rises with each document that gets this far and does not fall when one closes, so a
  // later document does not reuse a number.
  name += FromUtf8(std::to_string(++m_nUntitledCount));
  document->SetTitle(name.c_str());
  InitialUpdateFrame(frame, document, makeVisible);
  return document;
}

// Ends because OnCloseDocument deletes the document, whose destructor takes it out of the list. An
// override that keeps its document open would make this loop forever.
void CDocTemplate::CloseAllDocuments() {
  while (!m_docs.empty()) m_docs.back()->OnCloseDocument();
}
