// The application base of the program's document-per-page design: the templates that make
// the three main pages and the opener that shows a page by its view class.
//
// Each main page (quote list, K-line page, home page) is one document with one child frame
// and one view. A page is made the first time its view class is opened and reused after
// that; opening it again only retitles and activates it.
#pragma once

#include "app/shell/pages/ViewHistory.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/frame/Mdi.h"
#include "platform/qt/window/WinApp.h"

// The template every page is registered with; it adds nothing to the framework's.
class CAdvMultiDocTemplate : public CMultiDocTemplate {
 public:
  using CMultiDocTemplate::CMultiDocTemplate;
};

// The document string of resource 129, shared by the three templates.
inline constexpr const char16_t* kPageDocString = u"\nVantora\nVantora\n\n\nVantora.Document\nVantora.Document";
// Resource ids above this are not the program's.
inline constexpr UINT kMaxTemplateResourceId = 0x8000;

inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_FILE_MRU_FIRST = 57616;
inline constexpr UINT ID_FILE_MRU_LAST = 57631;

class CAdvApp : public CWinApp {
 public:
  explicit CAdvApp(const char16_t* appName = nullptr);
  ~CAdvApp() override;

  // The application object of the process (the one made last and not yet destroyed, the
  // one before it again once it goes), as MFC keeps it from the application's
  // construction on; null when there is none.
  static CAdvApp* Current();

  // A template of the four values, added to the application's list; null (and nothing
  // added) when the resource id is out of range or a class is missing or of the wrong kind.
  CAdvMultiDocTemplate* AddAdvDocTemplate(UINT resourceId, const CRuntimeClass* docClass,
                                          const CRuntimeClass* frameClass, const CRuntimeClass* viewClass);

  // Opens or activates the page whose view has the class, titled `title`.
  virtual BOOL OpenView(const CRuntimeClass* viewClass, const char16_t* title, BOOL maximize);

  // The first view of exactly that class among all documents of all templates.
  CView* FindView(const CRuntimeClass* viewClass) const;

  // Every framework message box of the program comes here (AfxMessageBox); by default it
  // has no owner and the application's name as caption.
  virtual int DoMessageBox(const char16_t* text, UINT type, UINT helpId);

 protected:
  // The framework's exit: the main window is asked to close.
  virtual void OnAppExit();
  // Recent files: the program opens no files, so there is nothing to reopen.
  virtual BOOL OnOpenRecentFile(UINT id);

 private:
  CAdvApp* m_previousApp;
};

// The program's application base: page opening goes through the page history, which
// opens pages with this application's opener while the object lives; an object that goes
// away puts back the opener it replaced.
class CVantoraAppBase : public CAdvApp {
 public:
  explicit CVantoraAppBase(const char16_t* appName = nullptr);
  ~CVantoraAppBase() override;
  BOOL OpenView(const CRuntimeClass* viewClass, const char16_t* title, BOOL maximize) override;
  // No owner, and the profile's application name (CVersionControler::GetAppName) as caption.
  int DoMessageBox(const char16_t* text, UINT type, UINT helpId) override;

 private:
  ViewHistoryHost m_previousHost;
};

// The application's main window: the application object's, else the started one's; null
// when neither has one.
CWnd* AfxGetMainWnd();

// The framework's message box: through the application object when there is one.
int AfxMessageBox(const char16_t* text, UINT type = MB_OK, UINT helpId = 0);
