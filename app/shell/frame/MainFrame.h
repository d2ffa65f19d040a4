// CMainFrame: the program's one MDI main window. It carries the menu bar, the flat toolbar
// in a docking pane along the top, two status bars at the bottom (the index quotes below
// the menu's pages; logo, message bar, search progress, two buttons and the clock at the
// very bottom), the shortcut panel and the keyboard wizard. It opens the three main pages
// on request, takes the dispatch centre's typed text (type 2) and shortcuts (type 24), and
// runs the shut-down that saves the stores.
//
// UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/shell/wizard/KeyInputWnd.h"
#include "app/shell/frame/MainFrameParts.h"
#include "app/shell/pages/StockFrames.h"
#include "app/widgets/StockStatusProcessBar.h"
#include "common/AdvDateTime.h"

class CTemplateManagerFrame;
class CStockDialogBase;
class CStock_DDXpm_Dialog;
class CStock_THS_NXZG_PM_Dialog;
class CStock_UPCHINA_SDFX_Dialog;
class CStock_YjdqReport_Dialog;
class CStock_ZHPM_Dialog;
class CStock_Fscjmx_Dialog;
class CStock_Fjcjmx_Dialog;
class CStock_RQPM_Dialog;
class CStock_BKFX_Dialog;
class CStock_QXSearch_Dialog;

// Messages to the main window.
inline constexpr UINT WM_OPEN_STOCK_LIST = 0x401;
inline constexpr UINT WM_OPEN_STOCK_KLINE = 0x402;
inline constexpr UINT WM_POLICY_SEARCH = 0x4D5;
inline constexpr UINT WM_REMOTE_STOCK_PICK = 0x4D6;
inline constexpr UINT WM_STOP_SEARCH = 0x4D7;
inline constexpr UINT WM_OPEN_HOME_PAGE = 0x4DB;

// The main frame's window style after PreCreateWindow: system menu and minimise box.
inline constexpr DWORD kMainFrameStyle = WS_SYSMENU | WS_MINIMIZEBOX;
// The style start-up loads the frame with.
inline constexpr DWORD kMainFrameLoadStyle = 0xCF8000;
// The status bars' style and control id.
inline constexpr DWORD kStatusBarStyle = 0x50008204;
// Docking panes: the toolbar along the top and the shortcut panel; their default options.
inline constexpr int kToolbarPaneId = 1;
inline constexpr int kShortcutPaneId = 2;
inline constexpr DWORD kMainPaneOptions = 0x4CE;
inline constexpr UINT kToolbarWindowId = 88;
inline constexpr UINT kClockTimer = 1;
// The save of the watch lists and the recent stocks, this long after a change: the changes
// of those seconds are saved together, and a kill loses no more than them.
inline constexpr UINT kListSaveTimer = 2;
inline constexpr UINT kListSaveDelayMs = 2000;
// The clock pane's text, local time.
inline constexpr char kClockFormat[] = "%H:%M:%S";

// The wait from `nowMs` (milliseconds since the epoch) until a clock shown with the strftime
// `format` next changes its text: the next whole second when the format shows seconds
// (%S, %T), else the next whole minute; a few milliseconds past it, so that a tick never
// finds the old text. The clock's timer waits that long, never waking to paint the same text.
UINT ClockTickDelayMs(const char* format, int64_t nowMs);

// Shows a web page in the frame's web dialog, made in `dialog` on first use. The program
// sets it (the browser engine is linked into the program only); without one, pages are
// logged and not shown.
using WebPageOpener = void (*)(std::unique_ptr<CWnd>& dialog, CWnd* owner, const CXStringT& title, const RECT& rect,
                               const CXStringT& address);
void SetWebPageOpener(WebPageOpener opener);

// Accelerator table 128, which the frame loads with itself; the caller owns it.
HACCEL CreateMainFrameAccelerators();

// A trading day as the date links take it ("%Y-%m-%d"); today when the day is unset (the
// quote library had none).
CXStringT TradeDateText(const CAdvDateTime& day);

// A step of the shut-down's save: the store it saves, and the save, which answers what it
// could not write, for the user (the data and its folder or file), empty when all went.
struct ShutdownSave {
  const char* name;
  std::vector<CXStringT> (*save)();
};
// The stores the shut-down saves, in the order it saves them.
const std::vector<ShutdownSave>& ShutdownSaves();
// Runs every save of the shut-down (a failed one does not stop the others) and answers
// what the failed ones hold; ShutdownSavesFailed tells whether the last run lost any.
std::vector<CXStringT> RunShutdownSaves();
bool ShutdownSavesFailed();
// The message that names the data the shut-down could not save.
CXStringT FailedSavesText(const std::vector<CXStringT>& failed);
// Whether a change of the watch lists or the recent stocks waits for its save.
bool ListSavesPending();

// The window the main frame's docking panes are laid out in, between the bars: it passes
// the panes' notifications on to the frame and lays the panes out again when resized.
class CMainDockSite : public CWnd {
 public:
  CXTPDockingPaneManager* m_pManager = nullptr;

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The logo pane's picture.
class CLogoWnd : public CWnd {
 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
};

class CMainFrame : public CStockMDIFrameWnd {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Makes the frame's window (menu resource 128 as the frame's own menu); false when
  // creation fails. `style` is replaced by the frame's own (PreCreateWindow).
  BOOL LoadFrame(UINT resourceId, DWORD style = kMainFrameLoadStyle, CWnd* parent = nullptr);

  // Sends WM_CLOSE to every pop-up of the list that exists, except `keep`.
  void CloseOtherPopups(CWnd* keep);
  // The kind of the active view of the active page: 1 quote list, 2 K-line page, 3 home
  // page, 0 otherwise; the view through `view`.
  int GetActiveViewKind(CView** view = nullptr);
  void StepStock(bool next);
  void OnEnterKey();
  void LayoutStatusPanes();

  bool IsSearchRunning() const { return m_bSearchRunning; }
  void SetSearchRunning(bool running) { m_bSearchRunning = running; }

  CStockStatusBar& GetFirstStatusBar() { return m_wndStatusBar; }
  CStockStatusBar& GetSecondStatusBar() { return m_wndIndexStatusBar; }
  CDynMsgBar& GetMsgBar() { return m_wndMsgBar; }
  CStockStatusProcessBar& GetProgressBar() { return m_wndProgress; }
  CStock_KeyInput_Wnd& GetKeyInputWnd() { return m_wndKeyInput; }
  CShortcutPanel& GetShortcutPanel() { return m_shortcutPanel; }
  CDFCFStyleToolbar& GetToolbar() { return m_wndToolbar; }
  CStockDockingPaneManager& GetDockingPaneManager() { return m_paneManager; }
  // The window the docking panes are laid out in (between the bars, around the pages).
  CWnd& GetDockSite() { return m_dockSite; }
  // The ranking dialogs, which the frame owns for its life; their windows come and go.
  CStock_DDXpm_Dialog& GetDDXRankingDialog() { return *m_pDDXpmDialog; }
  CStock_ZHPM_Dialog& GetComprehensiveRankingDialog() { return *m_pZHPMDialog; }
  CStock_THS_NXZG_PM_Dialog& GetDiagnosisRankingDialog() { return *m_pNxzgPMDialog; }
  CStock_UPCHINA_SDFX_Dialog& GetAttentionRankingDialog() { return *m_pSdfxDialog; }
  CStock_YjdqReport_Dialog& GetEarningsRankingDialog() { return *m_pYjdqReportDialog; }
  CStock_BKFX_Dialog& GetSectorAnalysisDialog() { return *m_pBKFXDialog; }
  CStock_QXSearch_Dialog& GetQXSearchDialog() { return *m_pQXSearchDialog; }
  CStock_Fscjmx_Dialog& GetTickDetailDialog() { return *m_pFscjmxDialog; }
  CStock_Fjcjmx_Dialog& GetPriceDetailDialog() { return *m_pFjcjmxDialog; }
  CStock_RQPM_Dialog& GetPopularityRankingDialog() { return *m_pRQPMDialog; }
  // Commands 440 (F1) and 441 (F2): the selected stock's tick or volume-by-price list in
  // its pop-up; nothing without a selected stock.
  void OnTradeDetail(bool byPrice);
  // Command 347: shows the sector analysis window, making its window on first use.
  void OnBlockAnalysis();

  BOOL PreTranslateMessage(MSG* msg) override;
  void RecalcLayout() override;

  // Commands go to the active view and the command map first, then to the frame's own
  // table (MainFrameCommands.cpp, in its order); the framework's own commands go on to
  // the application.
  BOOL OnCmdMsg(UINT id, int code, void* extra, bool probe = false) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnClose() override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  LRESULT OnDockingPaneNotify(WPARAM wParam, LPARAM lParam);
  LRESULT OnOpenStockList();
  LRESULT OnOpenHomePage();
  LRESULT OnOpenStockKLine(int stockId);
  LRESULT OnKeyInput(WPARAM wParam);
  LRESULT OnShortcut(WPARAM wParam);
  LRESULT OnPolicySearch(WPARAM wParam);
  LRESULT OnRemoteStockPick();

 public:
  // Between the steps of a search: handles what waits in the queue (and the window
  // system's input and paints). False after a quit request, which is posted again so that
  // it takes effect once the search is over. (StrategySearch.cpp)
  virtual bool PumpPendingMessages();

 protected:
  // The strategy run dialog's modal run (a CSpecialControlWndBase<CDialogPolicyRun>); IDOK
  // lets the search go on.
  virtual int RunPolicyRunDialog(class CDialog& dialog);
  // The account server's stock pick, asked at step 90 of the remote pick.
  virtual bool AskRemoteStockPick();
  // The thread a strategy search's matching runs on; throws std::system_error when the
  // system refuses one.
  virtual std::thread StartSearchWorker(std::function<void()> work);

  // What the commands reach outside the frame: the frame's web dialog, the desktop's
  // browser, a modal dialog's run and the last trading day ("%Y-%m-%d").
  virtual void OpenWebPage(const CXStringT& title, const CXStringT& address);
  virtual bool OpenOutsideAddress(const CXStringT& address);
  virtual int RunModalDialog(CStockDialogBase& dialog, const CXStringT& title, const RECT& rect);
  virtual CXStringT GetLastTradeDateText();

 private:
  // One command of the frame's table; false when the table has none for it.
  bool RunFrameCommand(UINT id, bool probe);
  void OnClassifyCommand(UINT id);
  void OnFormulaCommand(int id);
  void OnOutsideLinkCommand(UINT id);
  // False when the store has no template of that name.
  bool OnTemplateCommand(const char16_t* templateName);
  // The wizard's 80 and the toolbar's ranking menu: the K-line view's page that holds the
  // nine rankings (沪深A股综合排名); the six-row ranking dialog (442) when the template
  // shown has no such page.
  void ShowComprehensiveRankingPage();
  // Page up (false) or down: the quote list scrolls, the K-line page steps through stocks.
  void OnPageKey(bool down);
  bool CreateFirstStatusBar();
  bool CreateSecondStatusBar();
  void CreateDocking();
  // Opens the quote list page, then runs `then` on its view when there is one.
  void WithStockList(const std::function<void(class CStockListView&)>& then);
  // Places the pages (the MDI client) over the docking layout's client area.
  void PlaceClient();
  // A change of the watch lists (true) or the recent stocks: their save is due in
  // kListSaveDelayMs, when it is not due already.
  void OnListsChanged(bool watchLists);
  // Saves the lists changed since their last save.
  void SaveChangedLists();
  // No save of the lists is due any more (the shut-down saves them all).
  void StopListSaves();

  // Members in the order the frame owns them.
  bool m_bSearchRunning = false;
  CStockStatusBar m_wndIndexStatusBar;  // second bar: the index panes
  CStockStatusBar m_wndStatusBar;       // first bar
  CStock_KeyInput_Wnd m_wndKeyInput;
  CLogoWnd m_wndLogo;
  CStockStatusProcessBar m_wndProgress;
  CDynMsgBar m_wndMsgBar;
  std::vector<CWnd*> m_popups;
  CShortcutPanel m_shortcutPanel;
  CDFCFStyleToolbar m_wndToolbar;
  CMainDockSite m_dockSite;
  CStockDockingPaneManager m_paneManager;
  HMENU m_hFrameMenu = nullptr;
  HACCEL m_hAccelerators = nullptr;
  std::unique_ptr<CWnd> m_pWebDialog;  // the web pages' dialog, made on first use
  std::unique_ptr<CStock_DDXpm_Dialog> m_pDDXpmDialog;
  std::unique_ptr<CStock_THS_NXZG_PM_Dialog> m_pNxzgPMDialog;
  std::unique_ptr<CStock_UPCHINA_SDFX_Dialog> m_pSdfxDialog;
  std::unique_ptr<CStock_YjdqReport_Dialog> m_pYjdqReportDialog;
  std::unique_ptr<CStock_ZHPM_Dialog> m_pZHPMDialog;  // 综合排名 (F9)
  std::unique_ptr<CStock_BKFX_Dialog> m_pBKFXDialog;
  std::unique_ptr<CStock_QXSearch_Dialog> m_pQXSearchDialog;
  std::unique_ptr<CStock_Fscjmx_Dialog> m_pFscjmxDialog;  // 分时成交明细 (F1)
  std::unique_ptr<CStock_Fjcjmx_Dialog> m_pFjcjmxDialog;  // 分价成交明细 (F2)
  std::unique_ptr<CStock_RQPM_Dialog> m_pRQPMDialog;      // 人气排名
};
