// The multi-document frame in the shallow form the program uses: document templates that
// make a document, a child frame and a view of given run-time classes; child frames that
// always fill the MDI client; the active child and its active view; commands routed
// through them.
//
// Ownership: the application owns its templates (CWinApp::AddDocTemplate), a template
// owns its documents, and a document is deleted when it is closed (OnCloseDocument, which
// destroys its frames first). Child frames and views are heap objects made by the template
// and delete themselves when their windows go (PostNcDestroy). A template's shared menu
// and the frame's default menu belong to whoever made them.
//
// Child frames are windows of the MDI client (GetMDIClient), in creation order; the
// active one is shown over the whole client area and the others are hidden. When the
// active child changes, the frame's menu becomes the shared menu of that child's template
// (the default menu when no child is left), through OnUpdateFrameMenu.
//
// Commands: the frame offers a command to its active child (its active view, the view's
// document, then the child itself), then to its own map, then to the application.
// UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "common/XString.h"
#include "platform/qt/frame/CommandBars.h"
#include "platform/qt/window/RuntimeClass.h"
#include "platform/qt/window/Wnd.h"

class CDocTemplate;
class CDocument;
class CPrintInfo;
class CMDIChildWnd;
class CMDIFrameWnd;
class CView;
// The walk positions of MFC (the same type as the list control's).
struct ListPositionTag;
using POSITION = ListPositionTag*;

inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
inline constexpr UINT WM_MDIGETACTIVE = 0x0229;

// What a template hands the frame it makes: the classes and the document.
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
};

class PLATFORM_QT_EXPORT CDocument : public CCmdTarget {
  DECLARE_DYNCREATE(CDocument)

 public:
  CDocument();
  ~CDocument() override;

  const CXStringT& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const char16_t* title);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& position) const;
  void AddView(CView* view);
  void RemoveView(CView* view);

  // A new, empty document; false stops the template.
  virtual BOOL OnNewDocument() { return TRUE; }
  // Destroys the document's frames, then the document itself.
  virtual void OnCloseDocument();

  BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe = false) override;

 private:
  friend class CDocTemplate;
  CXStringT m_strTitle;
  CDocTemplate* m_pDocTemplate = nullptr;
  std::vector<CView*> m_views;
};

class PLATFORM_QT_EXPORT CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  CView();
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  // The frame the view is in (its nearest frame parent).
  CFrameWnd* GetParentFrame() const;
  // Called once when the frame first shows the view.
  virtual void OnInitialUpdate();
  // The view becomes (or stops being) the active view of its frame.
  virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);

  // The view's own map, then its document's.
  BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe = false) override;

  // Printing (Printing.h): the print commands of a view that prints run these.
  void OnFilePrint();
  void OnFilePrintDirect();
  void OnFilePrintPreview();

 protected:
  // What the view shows; WM_PAINT draws it.
  virtual void OnDraw(CDC* dc);
  // Sets the pages of a run (default: one); false stops the run. Calls DoPreparePrinting.
  virtual BOOL OnPreparePrinting(CPrintInfo* info);
  // The layer's part of the preparation (nothing to ask here: the presenter asks).
  BOOL DoPreparePrinting(CPrintInfo* info);
  // Before the first page, with the page's size in info->m_rectDraw: may set the pages.
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
  // Draws page info->m_nCurPage into info->m_rectDraw (default: OnDraw).
  virtual void OnPrint(CDC* dc, CPrintInfo* info);
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
  void OnPaint() override;
  void OnDestroy() override;
  // Views live on the heap and go with their window.
  void PostNcDestroy() override;

 private:
  friend class CDocument;
  void RunPrint(int kind);
  CDocument* m_pDocument = nullptr;
};

class PLATFORM_QT_EXPORT CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)

 public:
  // Makes the frame a child of the MDI client of `parent`, with its view when a context
  // is given.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style, CMDIFrameWnd* parent, CCreateContext* context);
  CMDIFrameWnd* GetMDIFrame() const;
  // Shows and activates the frame: -1 keeps its state (shown); SW_HIDE hides it.
  virtual void ActivateFrame(int cmdShow = -1);
  void MDIActivate();
  CDocument* GetActiveDocument() const;
  // Makes `view` the active view, telling both views when `notify` is set.
  void SetActiveView(CView* view, BOOL notify = TRUE);

  BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe = false) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  // By default the document closes (and its frames with it).
  void OnClose() override;
  void OnDestroy() override;
  void PostNcDestroy() override;
  virtual BOOL OnCreateClient(CCreateContext* context);
  CView* CreateView(CCreateContext* context);

 private:
  CCreateContext* m_pContext = nullptr;
};

class PLATFORM_QT_EXPORT CMDIFrameWnd : public CFrameWnd {
 public:
  CMDIFrameWnd();
  ~CMDIFrameWnd() override;

  // The window the child frames live in (made with the frame).
  CWnd* GetMDIClient() { return &m_wndMDIClient; }
  // The open child frames in creation order.
  std::vector<CMDIChildWnd*> GetChildFrames() const;
  // The active child frame (null when none); `maximized` is always true while there is one.
  CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
  void MDIActivate(CWnd* child);
  // The active child frame, or this frame when there is none.
  CFrameWnd* GetActiveFrame();
  // The view becomes the active view of its child frame, which becomes active.
  void SetActiveView(CView* view, BOOL notify = TRUE);
  // The frame's menu when no child is active; not owned.
  HMENU m_hMenuDefault = nullptr;
  // Lays out the bars and the MDI client, and the children over it.
  virtual void RecalcLayout();

  BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe = false) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  // Closes every document of the application, then the frame.
  void OnClose() override;
  void OnDestroy() override;
  // The focus goes on to the active child frame, which gives it to its view.
  void OnSetFocus(CWnd* oldWnd) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The menu that now applies (the active child's template's, or the default).
  virtual void OnUpdateFrameMenu(HMENU menu);

 private:
  friend class CMDIChildWnd;
  void ChildGone(CMDIChildWnd* child);
  HMENU MenuFor(CMDIChildWnd* child) const;

  CWnd m_wndMDIClient;
  CMDIChildWnd* m_activeChild = nullptr;
};

// An MDI frame with command bars: its menu bar follows the frame's menu.
class PLATFORM_QT_EXPORT CXTPMDIFrameWnd : public CMDIFrameWnd {
 public:
  CXTPMDIFrameWnd();
  ~CXTPMDIFrameWnd() override;
  // Makes the command bars (once); false when the frame has no window yet.
  BOOL InitCommandBars();
  CXTPCommandBars* GetCommandBars() const { return m_commandBars.get(); }
  void RecalcLayout() override;

 protected:
  void OnUpdateFrameMenu(HMENU menu) override;
  void OnDestroy() override;

 private:
  std::unique_ptr<CXTPCommandBars> m_commandBars;
};

// Document template: makes documents of its classes, each with a child frame and a view.
class PLATFORM_QT_EXPORT CDocTemplate : public CCmdTarget {
 public:
  // The document string's fields, in order.
  enum DocStringIndex {
    windowTitle = 0,
    docName = 1,
    fileNewName = 2,
    filterName = 3,
    filterExt = 4,
    regFileTypeId = 5,
    regFileTypeName = 6,
  };

  CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
               const CRuntimeClass* viewClass);
  ~CDocTemplate() override;

  UINT m_nIDResource;
  const CRuntimeClass* m_pDocClass;
  const CRuntimeClass* m_pFrameClass;
  const CRuntimeClass* m_pViewClass;
  // The menu child frames of this template show; not owned (templates may share one).
  HMENU m_hMenuShared = nullptr;

  // The seven newline-separated fields of the document string.
  void SetDocString(const CXStringT& text) { m_strDocStrings = text; }
  BOOL GetDocString(CXStringT& text, DocStringIndex index) const;

  POSITION GetFirstDocPosition() const;
  CDocument* GetNextDoc(POSITION& position) const;
  void AddDocument(CDocument* document);
  void RemoveDocument(CDocument* document);

  // A new untitled document (no file: the program's documents are never files) with its
  // frame and view inside the main window's MDI client; null when something cannot be
  // made (nothing is left behind then).
  virtual CDocument* OpenDocumentFile(const char16_t* path, BOOL makeVisible = TRUE);
  CMDIChildWnd* CreateNewFrame(CDocument* document);
  void InitialUpdateFrame(CMDIChildWnd* frame, CDocument* document, BOOL makeVisible = TRUE);
  // Closes every document of the template.
  void CloseAllDocuments();

 private:
  CXStringT m_strDocStrings;
  std::vector<CDocument*> m_docs;
  int m_nUntitledCount = 0;
};

class PLATFORM_QT_EXPORT CMultiDocTemplate : public CDocTemplate {
 public:
  using CDocTemplate::CDocTemplate;
};

template <>
PLATFORM_QT_EXPORT const CRuntimeClass* RuntimeClassOf<CMDIFrameWnd>();
