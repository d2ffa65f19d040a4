// CWinApp: the application object of a GUI program. It owns Qt's application object,
// drains the UI thread's core queue from Qt's event loop (also inside modal loops and
// message boxes, which are nested Qt loops), and installs the Qt MessageBox presenter.
//
// The UI thread is the thread that calls InitApplication. One application object is
// started per process; it must outlive every window, and the windows must be gone before
// it is destroyed.
#pragma once

#include <exception>
#include <memory>

#include "common/XString.h"
#include "platform/core/WinTypes.h"
#include "platform/qt/window/Wnd.h"
#include "platform_qt_export.h"

namespace qtlayer {
class QueuePump;
}
class CDocTemplate;
struct ListPositionTag;
using POSITION = ListPositionTag*;

// The application is the last stop of command routing (its own command map).
class PLATFORM_QT_EXPORT CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(const char16_t* appName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  CXStringT m_strAppName;
  // The main window: when it is destroyed the loop ends (WM_QUIT 0), as in MFC.
  CWnd* m_pMainWnd = nullptr;
  DWORD m_nThreadID = 0;

  // Starts Qt on the calling thread (the QApplication over argc/argv, which must outlive
  // the application object), the queue drain and the MessageBox presenter. False when an
  // application object is already started in this process.
  bool InitApplication(int& argc, char** argv);

  virtual BOOL InitInstance();
  // The result of Run: by default the exit code WM_QUIT carried.
  virtual int ExitInstance();
  // Runs Qt's event loop until WM_QUIT is taken from the queue, then ExitInstance. A
  // WM_QUIT taken before the run (by a modal loop in InitInstance) ends it at once.
  virtual int Run();
  // Every message drained from the queue is offered here before it is dispatched; by
  // default to PreTranslateMessage of its window and the window's parents.
  virtual BOOL PreTranslateMessage(MSG* msg);

  // An exception that a window procedure let through to the message loop (where nothing
  // could catch it and the program would end at once). By default it is written to the
  // log and shown, and the program goes on; the message answers -1 for WM_CREATE (the
  // window is not made), 0 otherwise. A program that holds data overrides it to save
  // that data and end. An exception thrown into a window procedure that another window's
  // handler called (SendMessage on the same loop) reaches that handler first.
  virtual LRESULT ProcessWndProcException(std::exception_ptr error, const MSG& msg);

  // Drains the UI thread's queue now (what Qt's loop does whenever something arrives).
  void PumpMessages();

  // Document templates (Mdi.h), owned by the application from here on, in the order they
  // were added.
  void AddDocTemplate(CDocTemplate* docTemplate);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& position) const;
  // Closes the documents of every template (their frames go first).
  void CloseAllDocuments(BOOL endSession);
  // Closes the documents and deletes the templates (at exit, or between tests).
  void RemoveAllDocTemplates();

 protected:
  int m_nExitCode = 0;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// The text of an exception for the log and the user: what() of a standard exception (as
// UTF-8), the text of a thrown string, "未知错误" otherwise.
PLATFORM_QT_EXPORT CXStringT ExceptionText(std::exception_ptr error);

// The started application object, or null.
PLATFORM_QT_EXPORT CWinApp* AfxGetApp();

// The program's main: InitApplication, InitInstance, then Run (or, when InitInstance
// fails, the main window is destroyed and ExitInstance answers).
PLATFORM_QT_EXPORT int AfxWinMain(CWinApp& app, int& argc, char** argv);
