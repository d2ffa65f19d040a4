// CVantoraApp: the program's application object. Its start-up refuses a second running
// copy (handing over to the first), lets the driver loader build its table, creates the
// data folders, starts the libraries, runs the splash and the start-up loader, and makes
// and shows the main frame. Shut-down is the main frame's close; when the session ends
// (SIGTERM, SIGINT) the same saves run without asking.
//
// Threading: the UI thread.
#pragma once

#include <memory>

#include "app/shell/startup/AdvApp.h"
#include "app/shell/startup/SingleInstanceGuard.h"

class CMainFrame;

inline constexpr char16_t kSingleInstanceMutexName[] = u"Vantora_Unique_Singal";
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr char16_t kAlreadyRunningText[] = u"程序已经在运行，请不要重复执行!";
// The single-instance name could not be kept (%s: its folder); the program goes on.
inline constexpr char16_t kInstanceFolderNotWritableText[] =
    u"文件夹<%s>无法写入，不能确认本程序是否已经在运行，程序将继续运行。请检查该文件夹是否可以写入、磁盘是否已满。";

// Data folders beside the program, created at start-up in this order.
void CreateDataFolders();

// The stores as the program leaves them, in the main frame's shut-down order (today's
// quotes, every stock's ticks, the system setting, templates, watch lists, selection
// results, recent and locked stocks). Every file is replaced atomically, so a kill in the
// middle leaves each one whole. A save that fails is logged, and the program's exit
// status then says so (ExitInstance answers 1).
void SaveStoresAtExit();

// Opens the library's stores on the program folder's Data; when they cannot be opened, a
// box says that nothing of this session can be kept, and the answer is false (the
// program goes on with what it can).
bool OpenDataStores();
// The program's exit status after an error that no window handled.
inline constexpr int kInternalErrorExitCode = 3;
// What the user is told then (%s: the error), before the list of what could not be saved.
inline constexpr char16_t kInternalErrorText[] = u"程序发生了内部错误：%s\r\n程序将关闭。";
inline constexpr char16_t kInternalErrorSavedText[] = u"本次运行中的自选股、最近浏览的股票等资料已经保存。";
inline constexpr char16_t kStoresNotOpenedText[] =
    u"数据文件夹<%s>无法打开，本次运行中的改动将不能保存。请检查该文件夹是否可以写入、磁盘是否已满。";

class CVantoraApp : public CVantoraAppBase {
 public:
  CVantoraApp();
  ~CVantoraApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // The pages' shared menu, reshaped from their menu resource with the live menus.
  void BuildMainMenu();

  // Command ID_APP_ABOUT: the about box, modal.
  void OnAppAbout();

  // The session ends: stores saved, drivers closed, the main frame destroyed (which ends
  // the loop), without the question of a close.
  void EndSession();
  // SIGTERM and SIGINT end the session through the event loop.
  void HandleTerminationSignals();
  // The last guard: an error that no window handled is logged, what the session holds is
  // saved (as at exit), the user is told, and the program ends with
  // kInternalErrorExitCode. A second one while that happens is only logged.
  LRESULT ProcessWndProcException(std::exception_ptr error, const MSG& msg) override;

  // The main menu: the shared menu of the page templates, destroyed with the application.
  HMENU m_hMainMenu = nullptr;
  CSingleInstanceGuard m_SingleInstanceGuard;

 private:
  std::unique_ptr<CMainFrame> m_pMainFrame;
  bool m_bLibrariesStarted = false;
  bool m_bEndingOnError = false;
};
