/*
 * Builds the main window and runs it until shutdown. OnCreate makes the status bars, the menu bar,
 * the relay registrations, the clock timer and the docking site, while the toolbar and the
 * shortcut panel are made when the docking manager asks for a pane's content. Work then arrives
 * through WindowProc as page requests, typed keys and shortcuts, and ends in an opened view, a
 * selected stock or a WM_COMMAND. Changes to the watch and recent lists share one delayed save.
 * Closing keeps a strict order: pending list saves, feeds, the table of final saves, then the
 * windows.
 */
#include "app/shell/frame/MainFrame.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "app/charts/MainCommandBar.h"
#include "app/info/rankings/AttentionRankingDialog.h"
#include "app/info/rankings/DDXRankingDialog.h"
#include "app/info/rankings/DiagnosisRankingDialog.h"
#include "app/info/rankings/EarningsRankingDialog.h"
#include "app/info/rankings/PopularityRankingDialog.h"
#include "app/info/analysis/QXSearchDialog.h"
#include "app/info/analysis/SectorAnalysisDialog.h"
#include "app/quotes/panels/BelongBKWnd.h"
#include "app/quotes/lists/StockListView.h"
#include "app/quotes/boards/StockZHPMWnd.h"
#include "app/quotes/panels/TradeDetailDialogs.h"
#include "app/shell/startup/AdvApp.h"
#include "app/shell/frame/MenuBar.h"
#include "app/shell/frame/MenuResources.h"
#include "app/shell/startup/StartupLoader.h"
#include "app/shell/pages/TemplateManagerFrame.h"
#include "app/shell/pages/ViewHistory.h"
#include "common/AppLog.h"
#include "common/ModuleDirectory.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/gdi/Image.h"
#include "store/bdb/StockDbBase.h"
#include "store/klfile/StockDbKL.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/realtime/StockDbNewPrice.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/recent/StockDbRecallStock.h"
#include "store/selection/StockSearchResult.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockDbTemplate.h"
#include "store/watch/CustomChoiceMemoryDb.h"
#include "store/watch/StockCustomChoice.h"

namespace {

constexpr UINT kNcMouseMove = 0x00A0;  // WM_NCMOUSEMOVE

constexpr const char16_t* kSearchRunningOnClose =
    u"搜故任务正在后台运行，请先用鼠标双击状态栏下的进度条停止搜股再退出！";
constexpr const char16_t* kAskExit = u"退出软件？";
constexpr UINT kAskExitType = 0x234;  // Yes/No, question, No by default

// The icons of the two button panes.
constexpr UINT kPopMsgIcon = 175;
constexpr UINT kConnectIcon = 156;

int ScreenWidth() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().width() : 1280;
}

// The width a pane takes: its own, or what the bar gave it when it sizes to its text.
int PaneWidth(CXTPStatusBar& bar, UINT id) {
  CXTPStatusBarPane* pane = bar.FindPane(id);
  // A pane the bar does not have takes no room, so the sums in LayoutStatusPanes hold without it.
  if (pane == nullptr) return 0;
  if (pane->GetWidth() > 0) return pane->GetWidth();
  CRect rect;
  bar.GetItemRect(pane->GetIndex(), &rect);
  return rect.Width();
}

// The width can come out negative when the window is narrower than its fixed panes, and is then
// taken as 0. A missing pane is ignored.
void SetWidth(CXTPStatusBar& bar, UINT id, int width) {
  if (CXTPStatusBarPane* pane = bar.FindPane(id)) pane->SetWidth(std::max(0, width));
}

// Wall-clock time is needed here, because ClockTickDelayMs lines the timer up with the change of
// the displayed second. A steady clock has no relation to that moment.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

namespace {

// Turns a save's success flag into the form the shutdown table works with: an empty list for
// success, the file's name for a failure.
std::vector<CXStringT> Lost(bool saved, const char16_t* what) {
  return saved ? std::vector<CXStringT>{} : std::vector<CXStringT>{what};
}

// The K-line files: the day, minute and tick writes queued during the session, and every
// stock's ticks now.
std::vector<CXStringT> SaveKLineFiles() {
  // The call sets one bit for each kind of file that failed, so a single save can report up to
  // three losses.
  unsigned failed = 0;
  CStockDbKL::SaveAllPK(&failed);
  std::vector<CXStringT> lost;
  if ((failed & CStockDbKL::KL_FILE_DAY) != 0) lost.emplace_back(u"日线(Day)");
  if ((failed & CStockDbKL::KL_FILE_MIN) != 0) lost.emplace_back(u"分钟线(Min5)");
  if ((failed & CStockDbKL::KL_FILE_PK) != 0) lost.emplace_back(u"分笔成交(Pankou)");
  return lost;
}

// The libraries are written at each change, not here: those whose writes failed during
// the session (a full disk, a Data folder that could not be opened) are named all the same.
std::vector<CXStringT> FailedLibraries() {
  static const std::map<std::string, const char16_t*> kNames = {
      {"FormulaLib.dat", u"公式库(FormulaLib.dat)"},
      {"PolicyLib.dat", u"策略库(PolicyLib.dat)"},
      {"Hxtj.dat", u"横向统计(Hxtj.dat)"},
  };
  std::vector<CXStringT> lost;
  for (const CXStringA& table : CStockDbBase::FailedTables()) {
    const std::string file(table.data(), table.size());
    const auto known = kNames.find(file);
    // A table without an entry in the map is reported under its own file name, so no failure is
    // dropped for want of a caption.
    lost.emplace_back(known != kNames.end() ? CXStringT(known->second) : FromUtf8(file));
  }
  return lost;
}

}  // namespace

// The steps run in the order listed, and each returns the names of what it could not save. The
// last one writes nothing: it only reports tables whose earlier writes failed. A further file to
// be saved at exit needs a row here to be written and named in the closing message.
const std::vector<ShutdownSave>& ShutdownSaves() {
  static const std::vector<ShutdownSave> saves = {
      {"CStockDbNewPrice", [] { return Lost(CStockDbNewPrice::Save(), u"今日行情(Today.Dat)"); }},
      {"CStockDbKL::SaveAllPK", &SaveKLineFiles},
      {"CStockDbSystemSetting", [] { return Lost(CStockDbSystemSetting::Save(), u"系统设置(SystemSetting.Dat)"); }},
      {"CStockDbTemplate", [] { return Lost(CStockDbTemplate::Save(), u"界面模板(TemplateManager.Dat)"); }},
      {"CStockCustomChoice", [] { return Lost(CStockCustomChoice::Save(), u"自选股(CustomChoiceLib.Dat)"); }},
      {"CStockSearchResult", [] { return Lost(CStockSearchResult::Save(), u"选股结果(SearchResultLib.Dat)"); }},
      {"CStockDbRecallStock",
       [] { return Lost(CStockDbRecallStock::Save(), u"最近浏览的股票(RecallStock.Dat)"); }},
      {"CStockDbBase::FailedTables", &FailedLibraries},
  };
  return saves;
}

namespace {
bool g_shutdownSavesFailed = false;
}  // namespace

// A failing step does not stop the ones after it, so one bad file costs only itself. The flag is
// set afresh on each run and tells the result of the last one.
std::vector<CXStringT> RunShutdownSaves() {
  std::vector<CXStringT> failed;
  for (const ShutdownSave& step : ShutdownSaves()) {
    for (CXStringT& what : step.save()) {
      // Logged before the next statement moves the string away.
      GetAppLog().Printf(u"退出时保存失败：%s\r\n", what.c_str());
      failed.push_back(std::move(what));
    }
  }
  g_shutdownSavesFailed = !failed.empty();
  return failed;
}

bool ShutdownSavesFailed() { return g_shutdownSavesFailed; }

namespace {

// The lists changed since their last save, and whether the save's timer runs.
struct ListSaves {
  bool watchLists = false;
  bool recent = false;
  // While this is set, further changes only mark their list and do not restart the timer, so a
  // steady stream of changes cannot put the save off for ever.
  bool due = false;
};

// The state lives outside the frame object, so ListSavesPending can answer without having a frame.
ListSaves& TheListSaves() {
  static ListSaves saves;
  return saves;
}

}  // namespace

bool ListSavesPending() { return TheListSaves().due; }

CXStringT FailedSavesText(const std::vector<CXStringT>& failed) {
  CXStringT list;
  for (const CXStringT& what : failed) list += u"    " + what + u"\r\n";
  CXStringT text;
  // Folder and names go in as %s arguments and not as part of the format, so a percent sign in a
  // path is printed as it stands.
  text.Format(u"以下资料没有能够保存到数据文件夹<%s>，本次运行中的改动已经丢失：\r\n%s"
              u"请检查该文件夹是否可以写入、磁盘是否已满。",
              (GetModuleDirectory() + u"/Data").c_str(), list.c_str());
  return text;
}

// ---------------------------------------------------------------- CMainDockSite

void CMainDockSite::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // The site's window is created before CreateDocking sets the manager, so a size message can
  // arrive while the pointer is still null.
  if (m_pManager != nullptr) m_pManager->RecalcLayout();
}

LRESULT CMainDockSite::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The manager is installed on this window and notifies it, but the panes' contents belong to the
  // frame. The notification is therefore passed up to CMainFrame::OnDockingPaneNotify, and the
  // answer passed back.
  if (message == XTPWM_DOCKINGPANE_NOTIFY) {
    CWnd* frame = GetParent();
    return frame != nullptr ? frame->SendMessage(message, wParam, lParam) : 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- CLogoWnd

BOOL CLogoWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// The gradient covers the whole client area, which is why OnEraseBkgnd can skip erasing.
void CLogoWnd::OnPaint() {
  CPaintDC dc(this);
  CRect rect;
  GetClientRect(&rect);
  const int height = std::max(1, rect.Height());
  for (int y = 0; y < rect.Height(); ++y) {
    // The red falls from 150 at the top to just above 50 at the bottom: with 20 rows, row 0 gets
    // 150, row 10 gets 100 and row 19 gets 55.
    const int red = 150 - 100 * y / height;
    dc.FillSolidRect(rect.left, rect.top + y, rect.Width(), 1, RGB(red, 0, 0));
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(255, 255, 0));
  dc.DrawText(CVersionControler::GetFourWordAppName(), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---------------------------------------------------------------- CMainFrame

CMainFrame::CMainFrame()
    : m_shortcutPanel(this, &m_paneManager),
      m_pDDXpmDialog(std::make_unique<CStock_DDXpm_Dialog>()),
      m_pNxzgPMDialog(std::make_unique<CStock_THS_NXZG_PM_Dialog>()),
      m_pSdfxDialog(std::make_unique<CStock_UPCHINA_SDFX_Dialog>()),
      m_pYjdqReportDialog(std::make_unique<CStock_YjdqReport_Dialog>()),
      m_pZHPMDialog(std::make_unique<CStock_ZHPM_Dialog>()),
      m_pBKFXDialog(std::make_unique<CStock_BKFX_Dialog>()),
      m_pQXSearchDialog(std::make_unique<CStock_QXSearch_Dialog>()),
      m_pFscjmxDialog(std::make_unique<CStock_Fscjmx_Dialog>()),
      m_pFjcjmxDialog(std::make_unique<CStock_Fjcjmx_Dialog>()),
      m_pRQPMDialog(std::make_unique<CStock_RQPM_Dialog>()) {
  m_bHasTitleBar = CVersionControler::GetHasTitleBarOnMainFrm();
  // The pop-up dialogs join the list as they come.
  m_popups.push_back(m_pDDXpmDialog.get());
  // The list holds plain pointers and the unique_ptr members stay the owners, so these entries are
  // valid as long as the frame object. An entry may have no window yet, which CloseOtherPopups
  // checks.
  m_popups.push_back(m_pNxzgPMDialog.get());
  m_popups.push_back(m_pSdfxDialog.get());
  m_popups.push_back(m_pYjdqReportDialog.get());
  m_popups.push_back(m_pZHPMDialog.get());
  m_popups.push_back(m_pBKFXDialog.get());
  m_popups.push_back(m_pQXSearchDialog.get());
  m_popups.push_back(m_pFscjmxDialog.get());
  m_popups.push_back(m_pFjcjmxDialog.get());
  m_popups.push_back(m_pRQPMDialog.get());
  // An analysed board double-clicked in 归属板块 comes forward in the sector analysis window.
  SetSectorShower([](int parentId, int boardId) {
    // The frame is looked up at each call and not captured, so the call does nothing when the main
    // window is gone or is of another class.
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->GetSectorAnalysisDialog().ShowSector(parentId, boardId);
  });
}

// The window is destroyed while the object is still a CMainFrame, so that this class's OnDestroy
// runs and withdraws the change handlers and registrations. From a base class destructor the
// virtual call would no longer reach it. The menu and the accelerator table follow, once no window
// uses them.
CMainFrame::~CMainFrame() {
  if (m_hWnd != 0) DestroyWindow();
  if (m_hFrameMenu != nullptr) ::DestroyMenu(m_hFrameMenu);
  if (m_hAccelerators != nullptr) ::DestroyAcceleratorTable(m_hAccelerators);
}

// The menu and the accelerators are loaded once and owned by this object until its destructor;
// m_hMenuDefault and m_hAccelTable only refer to them. Both must be ready before CreateEx, because
// OnCreate runs inside that call and hands the menu to the command bars.
BOOL CMainFrame::LoadFrame(UINT resourceId, DWORD, CWnd* parent) {
  if (m_hFrameMenu == nullptr) m_hFrameMenu = LoadMenuResource(resourceId);
  m_hMenuDefault = m_hFrameMenu;
  if (m_hAccelerators == nullptr) m_hAccelerators = CreateMainFrameAccelerators();
  m_hAccelTable = m_hAccelerators;
  // PreCreateWindow: no client edge, system menu and minimise box, a black class.
  const char16_t* frameClass = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  return CreateEx(0, frameClass, CVersionControler::GetAppName().c_str(), kMainFrameStyle, CRect(0, 0, 1024, 768),
                  parent, 0);
}

int CMainFrame::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockMDIFrameWnd::OnCreate(createStruct) == -1) return -1;
  SetWindowText(CVersionControler::GetAppName().c_str());
  // The sizing border is off only while the status bars are created; the matching call after them
  // puts it back.
  ModifyStyle(WS_THICKFRAME, 0);

  if (!CreateFirstStatusBar() || !CreateSecondStatusBar()) return -1;
  m_wndStatusBar.OnUpdateRealTime(0, 0);
  // Fills the index panes from quotes already in memory, so they need not wait for the next
  // broadcast. The same call on the first bar finds no index panes there.
  m_wndIndexStatusBar.OnUpdateRealTime(0, 0);

  ModifyStyle(0, WS_THICKFRAME);

  if (CXTPCommandBars* bars = GetCommandBars()) {
    m_pMenuBar = bars->SetMenu(u"Menu Bar", m_hFrameMenu);
    if (m_pMenuBar != nullptr) {
      m_pMenuBar->SetFlags(xtpFlagAlignTop | xtpFlagStretched);
      // Without a title bar the menu bar carries the caption buttons of the pages.
      if (!m_bHasTitleBar) m_pMenuBar->SetCaptionButtons(true);
    }
  }
  CXTPPaintManager::SetCustomTheme(new CMainFrmTheme);

  // Both relayed types come back to WindowProc as kStockMessageBase plus the type, and OnDestroy
  // withdraws them.
  CRelayhub::RegisterMsg(m_hWnd, SMT_Key_Ime_Composition);
  CRelayhub::RegisterMsg(m_hWnd, SMT_ShortCut);
  // Starts the clock with a delay up to the next change of its text. Each tick then sets the
  // following one in OnTimer.
  SetTimer(kClockTimer, ClockTickDelayMs(kClockFormat, NowMs()));
  // The watch lists and the recent stocks are saved a moment after each change, not only
  // at the end: a crash or a kill then loses seconds, not the session.
  CCustomChoiceMemoryDb::SetChangeHandler([this] { OnListsChanged(true); });
  // Both handlers hold a pointer to this frame, so OnDestroy has to replace them with empty ones
  // before the object goes.
  CRecallStockMemoryDb::SetChangeHandler([this] { OnListsChanged(false); });

  // The order matters: RecalcLayout stops early while the docking site has no window, and
  // LayoutStatusPanes needs both bars.
  CreateDocking();
  RecalcLayout();
  LayoutStatusPanes();
  return 0;
}

// Without the bar or its clock pane the frame is not created. A logo, message bar, progress bar or
// button that cannot be made is simply left out.
bool CMainFrame::CreateFirstStatusBar() {
  if (!m_wndStatusBar.Create(this, kStatusBarStyle, AFX_IDW_STATUS_BAR)) return false;
  // The clock goes in first and the later panes are inserted before it. From left to right the bar
  // ends up with logo, message bar, progress, pop-up button, connect button and clock.
  const UINT clock[] = {ID_INDICATOR_CLOCK};
  if (!m_wndStatusBar.SetIndicators(clock, 1)) return false;

  // Logo: a picture in the first pane.
  if (m_wndLogo.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &m_wndStatusBar, 0)) {
    if (CXTPStatusBarPane* pane = m_wndStatusBar.AddIndicator(ID_INDICATOR_LOGO, 0)) {
      pane->SetWidth(100);
      pane->SetStyle(pane->GetStyle() | SBPS_POPOUT);
      m_wndStatusBar.AddControl(&m_wndLogo, ID_INDICATOR_LOGO);
    }
  }
  // Message bar.
  if (m_wndMsgBar.Create(&m_wndStatusBar)) {
    if (CXTPStatusBarPane* pane = m_wndStatusBar.AddIndicator(ID_INDICATOR_MSGBAR, 1)) {
      // Only a starting width: LayoutStatusPanes replaces it with what the other panes leave.
      pane->SetWidth(100);
      pane->SetStyle(pane->GetStyle() | SBPS_POPOUT);
      m_wndStatusBar.AddControl(&m_wndMsgBar, ID_INDICATOR_MSGBAR);
    }
  }
  // Search progress: hidden until a search runs.
  if (m_wndProgress.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 0, 0), &m_wndStatusBar, 0)) {
    if (CXTPStatusBarPane* pane =
            m_wndStatusBar.AddIndicator(ID_INDICATOR_PROGRESS, m_wndStatusBar.GetPaneCount() - 1)) {
      // The text is kept as the caption first, because the next call clears it.
      pane->SetCaption(pane->GetText().c_str());
      pane->SetText(u"");
      pane->SetWidth(200);
      pane->SetStyle(pane->GetStyle() | SBPS_NOBORDERS);
      m_wndStatusBar.AddControl(&m_wndProgress, ID_INDICATOR_PROGRESS);
      // A hidden progress pane counts as width 0 in LayoutStatusPanes, which gives its room to the
      // message bar.
      pane->SetVisible(false);
    }
  }
  // The two buttons: pop-up messages and connect.
  const struct {
    UINT id;
    UINT icon;
    const char16_t* tip;
  } buttons[] = {{ID_INDICATOR_POPMSG, kPopMsgIcon, u"弹出消息"}, {ID_INDICATOR_CONNECT, kConnectIcon, u"连接服务器"}};
  for (const auto& button : buttons) {
    CXTPStatusBarPane* pane = m_wndStatusBar.AddIndicator(button.id, m_wndStatusBar.GetPaneCount() - 1);
    if (pane == nullptr) continue;
    // The icon's resource id doubles as its key in the image manager, so the same number is used
    // as the pane's icon index. If loading fails, the pane stays, without a picture.
    if (HICON icon = ::LoadIcon(button.icon, 16, 16)) m_wndStatusBar.GetImageManager()->SetIcon(icon, button.icon);
    pane->SetIconIndex(button.icon);
    pane->SetWidth(23);
    pane->SetTooltip(button.tip);
  }
  return true;
}

bool CMainFrame::CreateSecondStatusBar() {
  if (!m_wndIndexStatusBar.Create(this, kStatusBarStyle, AFX_IDW_STATUS_BAR)) return false;
  const UINT indexes[] = {ID_INDICATOR_SH, ID_INDICATOR_SH_VALUE, ID_INDICATOR_SZ,  ID_INDICATOR_SZ_VALUE,
                          ID_INDICATOR_ZXB, ID_INDICATOR_ZXB_VALUE, ID_INDICATOR_CYB, ID_INDICATOR_CYB_VALUE};
  if (!m_wndIndexStatusBar.SetIndicators(indexes, 8)) return false;
  // The account server's messages rise in the first bar's window, whose 弹出消息 button shows
  // it again; a second window at the same corner would rise over it with the same text.
  CAlphaPopWindow& pop = m_wndIndexStatusBar.GetPopWindow();
  // The bar's own OnCreate made this window during Create above, so it can be dropped only now.
  if (pop.GetSafeHwnd() != 0) pop.DestroyWindow();
  return true;
}

void CMainFrame::CreateDocking() {
  // A failure here does not stop the frame: RecalcLayout sees that the site has no window and
  // leaves the client area to the base class.
  if (!m_dockSite.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, 0)) {
    return;
  }
  // The pages lie over the docking site's client area.
  GetMDIClient()->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Set before the panes are installed, so that the site can already pass its size changes on to
  // the manager.
  m_dockSite.m_pManager = &m_paneManager;
  if (!m_paneManager.InstallDockingPanes(&m_dockSite, true)) return;
  m_paneManager.SetDefaultPaneOptions(kMainPaneOptions);
  m_paneManager.GetPaintManager()->m_clrSplitter = UITEMPLATE_PAGE_SPLITTER_COLOR;
  // The pane starts empty. The toolbar is attached when the manager's show notification arrives
  // through the site in OnDockingPaneNotify.
  m_paneManager.CreatePane(kToolbarPaneId, CRect(0, 0, ScreenWidth(), 70), xtpPaneDockTop);
}

// Works from the outside in. The base class places the bars and gives the MDI client what is left,
// the docking site takes over that rectangle, the manager arranges its panes in it, and
// PlaceClient then shrinks the MDI client to the part no pane covers. Each pass has to begin with
// the base class, since the MDI client's rectangle is the input for the rest.
void CMainFrame::RecalcLayout() {
  CStockMDIFrameWnd::RecalcLayout();
  if (m_hWnd == 0 || m_dockSite.m_hWnd == 0) return;
  CRect rest;
  GetMDIClient()->GetWindowRect(&rest);
  // GetWindowRect answers in screen coordinates, while MoveWindow expects those of the parent's
  // client area.
  ScreenToClient(&rest);
  m_dockSite.MoveWindow(&rest);
  // The site's OnSize also lays the panes out, but only when its size changes. This call covers a
  // pass in which the size stayed the same.
  m_paneManager.RecalcLayout();
  PlaceClient();
}

// The client pane's rectangle is relative to the docking site, but the MDI client is a child of
// the frame, so the rectangle goes through screen coordinates from one to the other. Each child
// frame is then stretched over the whole MDI client.
void CMainFrame::PlaceClient() {
  CXTPDockingPaneBase* clientPane = m_paneManager.GetClientPane();
  if (clientPane == nullptr) return;
  CRect rect = clientPane->GetPaneWindowRect();
  m_dockSite.ClientToScreen(&rect);
  ScreenToClient(&rect);
  GetMDIClient()->MoveWindow(&rect);
  CRect client;
  GetMDIClient()->GetClientRect(&client);
  for (CMDIChildWnd* child : GetChildFrames()) child->MoveWindow(&client);
}

void CMainFrame::LayoutStatusPanes() {
  if (m_wndStatusBar.m_hWnd == 0 || m_wndIndexStatusBar.m_hWnd == 0) return;
  CRect client;
  GetClientRect(&client);

  // Second bar: the value panes share what the names leave.
  const int remaining = client.Width() - PaneWidth(m_wndIndexStatusBar, ID_INDICATOR_SH) -
                        PaneWidth(m_wndIndexStatusBar, ID_INDICATOR_SZ) -
                        PaneWidth(m_wndIndexStatusBar, ID_INDICATOR_ZXB) -
                        PaneWidth(m_wndIndexStatusBar, ID_INDICATOR_CYB) - 30;
  // The fraction is cut off and the last pane takes the rest, so the widths add up exactly: 1003
  // pixels become 250, 250, 250 and 253.
  const int quarter = static_cast<int>(remaining * 0.25);
  SetWidth(m_wndIndexStatusBar, ID_INDICATOR_SH_VALUE, quarter);
  SetWidth(m_wndIndexStatusBar, ID_INDICATOR_SZ_VALUE, quarter);
  SetWidth(m_wndIndexStatusBar, ID_INDICATOR_ZXB_VALUE, quarter);
  SetWidth(m_wndIndexStatusBar, ID_INDICATOR_CYB_VALUE, remaining - 3 * quarter);

  // First bar: the message bar takes what the others leave.
  CXTPStatusBarPane* progress = m_wndStatusBar.FindPane(ID_INDICATOR_PROGRESS);
  const bool progressShown = progress != nullptr && progress->IsVisible();
  const int w1 = client.Width() - 14;
  const int logo = PaneWidth(m_wndStatusBar, ID_INDICATOR_LOGO);
  const int bar = progressShown ? PaneWidth(m_wndStatusBar, ID_INDICATOR_PROGRESS) : 0;
  const int button1 = PaneWidth(m_wndStatusBar, ID_INDICATOR_POPMSG);
  const int button2 = PaneWidth(m_wndStatusBar, ID_INDICATOR_CONNECT);
  // The clock's room is 70 pixels, or what its widest time needs in the bar's font (its
  // pane gets the room less 6, or 4 without the progress bar).
  int clockRoom = 70;
  for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
    // Each digit is tried in all six places, as in 44:44:44, because digits may differ in width in
    // the bar's font. The 6 added to the measured width makes up for the 6 that the clock pane
    // gives away below.
    const CXStringT time{digit, digit, u':', digit, digit, u':', digit, digit};
    clockRoom = std::max(clockRoom, m_wndStatusBar.CalcPaneWidth(time) + 6);
  }
  const int message = w1 - clockRoom - button2 - button1 - bar - logo;
  SetWidth(m_wndStatusBar, ID_INDICATOR_MSGBAR, message);
  // As message is what remained after clockRoom, this comes to clockRoom less 6 or less 4: a room
  // of 70 gives 64 with the progress bar and 66 without. In a very narrow window message is
  // negative; SetWidth makes that pane 0 wide, but the sum here uses the negative value, so the
  // clock keeps its room.
  SetWidth(m_wndStatusBar, ID_INDICATOR_CLOCK,
           w1 + (progressShown ? 0 : 2) - message - button2 - button1 - bar - logo - 6);
}

// Sizes can arrive while the window is still being created; LayoutStatusPanes returns at once
// until both bars exist.
void CMainFrame::OnSize(UINT type, int cx, int cy) {
  CStockMDIFrameWnd::OnSize(type, cx, cy);
  LayoutStatusPanes();
}

// Gives the time until the displayed text changes next. At 12:00:07.400 a format with seconds
// gives 1000 - 400 + 15 = 615 ms, and one without seconds 60000 - 7400 + 15 = 52615 ms. A null
// format counts as one without seconds.
UINT ClockTickDelayMs(const char* format, int64_t nowMs) {
  // Past the change by this much: the timer and the wall clock are separate clocks.
  constexpr int64_t kMarginMs = 15;
  const std::string_view shown(format != nullptr ? format : "");
  // Seconds are recognised only as %S or %T, so a clock format that shows them must use one of
  // these to be refreshed every second.
  const bool seconds = shown.find("%S") != std::string_view::npos || shown.find("%T") != std::string_view::npos;
  const int64_t unit = seconds ? 1000 : 60000;
  // The second remainder keeps the result from 0 to unit - 1 for negative times too: -1 with a
  // unit of 1000 gives 999.
  const int64_t intoUnit = ((nowMs % unit) + unit) % unit;
  return static_cast<UINT>(unit - intoUnit + kMarginMs);
}

void CMainFrame::OnTimer(UINT_PTR id) {
  if (id == kClockTimer && m_wndStatusBar.m_hWnd != 0) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Room for 15 characters and the terminating zero; a clock format that yields a longer text
    // needs a larger buffer.
    char text[16] = {};
    std::strftime(text, sizeof text, kClockFormat, &local);
    const int index = m_wndStatusBar.CommandToIndex(ID_INDICATOR_CLOCK);
    if (index >= 0) m_wndStatusBar.SetPaneText(index, CXStringT(text, text + std::strlen(text)).c_str());
    // The next tick when the text changes next, not a second after this one, which drifts
    // and now and then wakes twice within one second.
    SetTimer(kClockTimer, ClockTickDelayMs(kClockFormat, NowMs()));
  }
  if (id == kListSaveTimer) SaveChangedLists();
  CStockMDIFrameWnd::OnTimer(id);
}

// The list is marked before the early return, so a change made while the timer runs goes into that
// same save. If the timer cannot be set, due stays false and the next change tries again.
void CMainFrame::OnListsChanged(bool watchLists) {
  ListSaves& saves = TheListSaves();
  (watchLists ? saves.watchLists : saves.recent) = true;
  if (saves.due || m_hWnd == 0) return;
  saves.due = SetTimer(kListSaveTimer, kListSaveDelayMs) != 0;
}

void CMainFrame::SaveChangedLists() {
  // A window timer repeats until it is killed, and this save is meant to run once for each batch
  // of changes.
  KillTimer(kListSaveTimer);
  ListSaves& saves = TheListSaves();
  // Cleared before saving, so that a change reported from now on can start a new timer.
  saves.due = false;
  // A failure is told at the close, whose save tries again.
  if (std::exchange(saves.watchLists, false) && !CStockCustomChoice::Save()) {
    GetAppLog().Printf(u"保存失败：自选股(CustomChoiceLib.Dat)，退出时再次保存\r\n");
  }
  // The flag is read and cleared in one step, and Save is called only for a list that changed. A
  // failed save does not set the flag again, so the list is written next after another change or
  // at the close.
  if (std::exchange(saves.recent, false) && !CStockDbRecallStock::Save()) {
    GetAppLog().Printf(u"保存失败：最近浏览的股票(RecallStock.Dat)，退出时再次保存\r\n");
  }
}

// Drops what is pending without writing it. OnClose can do so because RunShutdownSaves writes both
// lists afterwards, whatever their flags say.
void CMainFrame::StopListSaves() {
  if (m_hWnd != 0) KillTimer(kListSaveTimer);
  TheListSaves() = ListSaves{};
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case XTPWM_DOCKINGPANE_NOTIFY: return OnDockingPaneNotify(wParam, lParam);
    case WM_OPEN_STOCK_LIST: return OnOpenStockList();
    case WM_OPEN_HOME_PAGE: return OnOpenHomePage();
    case WM_OPEN_STOCK_KLINE: return OnOpenStockKLine(static_cast<int>(wParam));
    case kStockMessageBase + SMT_Key_Ime_Composition: return OnKeyInput(wParam);
    case kStockMessageBase + SMT_ShortCut: return OnShortcut(wParam);
    case WM_POLICY_SEARCH: return OnPolicySearch(wParam);
    case WM_REMOTE_STOCK_PICK: return OnRemoteStockPick();
    // While this flag is set OnClose refuses to close the window, so the end of a search has to
    // clear it.
    case WM_STOP_SEARCH: m_bSearchRunning = false; return 1;
    default: return CStockMDIFrameWnd::WindowProc(message, wParam, lParam);
  }
}

// Fills a pane when it is first shown. A pane that already has a child is left alone, and
// notifications of other kinds answer 0.
LRESULT CMainFrame::OnDockingPaneNotify(WPARAM wParam, LPARAM lParam) {
  if (wParam != XTP_DPN_SHOWWINDOW) return 0;
  auto* pane = reinterpret_cast<CXTPDockingPane*>(lParam);
  if (pane == nullptr || pane->GetChild() != nullptr) return 1;
  if (pane->GetID() == kToolbarPaneId) {
    // The toolbar window is made once and attached again if its pane comes back empty. If creating
    // it fails, nothing is attached and the next show notification tries again.
    if (m_wndToolbar.m_hWnd == 0) {
      const char16_t* toolbarClass = AfxRegisterWndClass(
          CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW), static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      m_wndToolbar.CreateEx(0, toolbarClass, u"", WS_CHILD, CRect(0, 0, 0, 0), &m_dockSite, kToolbarWindowId);
    }
    if (m_wndToolbar.m_hWnd != 0) pane->Attach(&m_wndToolbar);
  } else if (pane->GetID() == kShortcutPaneId) {
    if (m_shortcutPanel.CreatePanelWindow()) pane->Attach(&m_shortcutPanel);
  }
  return 1;
}

LRESULT CMainFrame::OnOpenStockList() {
  if (CAdvApp* app = CAdvApp::Current()) app->OpenView(RUNTIME_CLASS(CStockListView), u"", TRUE);
  // Stores -1 where OnOpenStockKLine stores the selected stock, so opening the list leaves no
  // stock as the default.
  CStockSystemSettingMemoryDb::SetDefaultStockID(-1);
  return 1;
}

LRESULT CMainFrame::OnOpenHomePage() {
  if (CAdvApp* app = CAdvApp::Current()) app->OpenView(RUNTIME_CLASS(CStockHomePageView), u"", TRUE);
  CStockSystemSettingMemoryDb::SetDefaultStockID(-1);
  return 1;
}

// A stock with both a code and a name is taken as given, and its id serves only for the title,
// since it is not selected here. Otherwise the selected stock stands in, and failing that the
// Shanghai index, which is then selected as well. The default stock stored at the end is the
// selected one, not the id passed in.
LRESULT CMainFrame::OnOpenStockKLine(int stockId) {
  CXStringT code;
  CXStringT name;
  if (!CMarketMemoryDb::GetStockCode(stockId, code) || !CMarketMemoryDb::GetStockName(stockId, name)) {
    const int selected = CDataCacheEngine::GetSelectedStockID();
    if (CMarketMemoryDb::ExistStockId(selected)) {
      stockId = selected;
    } else {
      stockId = CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_1A0001SH);
      if (CMarketMemoryDb::GetStockCode(stockId, code) && CMarketMemoryDb::GetStockName(stockId, name)) {
        CRelayhub::SelectStock(m_hWnd, stockId, true, false);
      }
    }
    // Read again because stockId has changed, and the failed lookup above may have filled only one
    // of the two strings.
    CMarketMemoryDb::GetStockCode(stockId, code);
    CMarketMemoryDb::GetStockName(stockId, name);
  }
  const CXStringT title = name + u"(" + code + u")";
  CRelayhub::SetHookEnable(true, true, true, true);
  if (CAdvApp* app = CAdvApp::Current()) app->OpenView(RUNTIME_CLASS(CStockKLineChildView), title.c_str(), TRUE);
  // Puts the plain application name back into the frame's title after a view with a title of its
  // own has been opened.
  SetWindowText(CVersionControler::GetAppName().c_str());
  CStockSystemSettingMemoryDb::SetDefaultStockID(CDataCacheEngine::GetSelectedStockID());
  return 1;
}

LRESULT CMainFrame::OnKeyInput(WPARAM wParam) {
  // A modal dialog disabled this window while it runs: what is typed belongs to the dialog,
  // not to a wizard behind it.
  if (!IsWindowEnabled()) return 1;
  CRect frame;
  GetWindowRect(&frame);
  // A box of 290 by 241 pixels in the lower right corner: a frame ending at 1024, 768 gives 733,
  // 517 to 1023, 758.
  const CRect rect(frame.right - 291, frame.bottom - 251, frame.right - 1, frame.bottom - 10);
  // The window is created at the first key and reused afterwards, so the rectangle above matters
  // only for that first time.
  if (m_wndKeyInput.m_hWnd == 0) {
    const char16_t* wizardClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                                      static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    m_wndKeyInput.CreateEx(0, wizardClass, u"", WS_POPUP, rect, this, 0);
  }
  // wParam carries a pointer to the sender's string, which is read only during this call. A null
  // pointer counts as empty text.
  const auto* text = reinterpret_cast<const CXStringT*>(wParam);
  m_wndKeyInput.ShowKeyInput(text != nullptr ? *text : CXStringT());
  return 1;
}

LRESULT CMainFrame::OnShortcut(WPARAM wParam) {
  // The command is sent and not posted, so it has run by the time the shortcut is answered.
  auto command = [this](UINT id) { SendMessage(WM_COMMAND, id, 0); };
  // The periods (the menu's 分析周期 and the wizard's period codes): the K-line page's period
  // changes as from its own period menu.
  if (KLINE_TYPE type; CMainCommandBar::KLineTypeOfPeriodCommand(static_cast<UINT>(wParam), type)) {
    CRelayhub::UpdateKLTypeChanged(KLINE_MODE_KLINE, type);
    return 1;
  }
  // Codes without a case are ignored, and the answer is 1 for them too.
  switch (static_cast<int>(wParam)) {
    case 1107: command(440); break;
    case 1108: command(441); break;
    case 1109: CRelayhub::SelectStock(m_hWnd, CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_1A0001SH), true, false); break;
    case 1110: CRelayhub::SelectStock(m_hWnd, CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_399001SZ), true, false); break;
    case 1113: command(409); break;
    case 1114: command(402); break;
    case 1115: command(442); break;
    case 1236: ShowComprehensiveRankingPage(); break;
    case 1116:
      if (CAdvApp::Current() != nullptr) GoBackView();
      break;
    case 1117: command(394); break;
    case 1118: command(401); break;
    case 1119: StepStock(false); break;
    case 1120: StepStock(true); break;
    case 1121: OnEnterKey(); break;
    // From here to 1235 the list page is opened first and then switched to one kind of security.
    // The first argument is the tab, 0 for the 上证 lists and 1 for the 深证 ones.
    case 1229: WithStockList([](CStockListView& view) { view.ShowHsAShares(); }); break;
    case 1230: WithStockList([](CStockListView& view) { view.ShowStockTypeInTab(0, u"上证A股", 2); }); break;
    case 1231: WithStockList([](CStockListView& view) { view.ShowStockTypeInTab(0, u"上证B股", 3); }); break;
    case 1232: WithStockList([](CStockListView& view) { view.ShowStockTypeInTab(1, u"深证A股", 14); }); break;
    case 1233: WithStockList([](CStockListView& view) { view.ShowStockTypeInTab(1, u"深证B股", 16); }); break;
    case 1234: WithStockList([](CStockListView& view) { view.ShowStockTypeInTab(0, u"上证债券", 7); }); break;
    case 1235: WithStockList([](CStockListView& view) { view.ShowStockTypeInTab(1, u"深证债券", 20); }); break;
    default: break;
  }
  return 1;
}

void CMainFrame::WithStockList(const std::function<void(CStockListView&)>& then) {
  // Sent and not posted, because FindView below needs the page to be open already. If there is
  // still no list view, the callback is not called.
  SendMessage(WM_OPEN_STOCK_LIST);
  CAdvApp* app = CAdvApp::Current();
  if (app == nullptr) return;
  if (auto* view = dynamic_cast<CStockListView*>(app->FindView(RUNTIME_CLASS(CStockListView)))) then(*view);
}

// Each open window is asked to close with WM_CLOSE and not destroyed outright, so its own close
// handling runs. With a null keep all of them are asked.
void CMainFrame::CloseOtherPopups(CWnd* keep) {
  for (CWnd* popup : m_popups) {
    if (popup != nullptr && popup != keep && popup->m_hWnd != 0) popup->SendMessage(WM_CLOSE);
  }
}

// Answers 1 for the stock list, 2 for the K-line view, 3 for the home page and 0 for anything
// else. With an active view of another class the answer is 0, but the view is still handed out, so
// callers must go by the number before casting.
int CMainFrame::GetActiveViewKind(CView** view) {
  if (view != nullptr) *view = nullptr;
  CMDIChildWnd* child = MDIGetActive();
  auto* active = child != nullptr ? dynamic_cast<CView*>(child->GetActiveView()) : nullptr;
  if (active == nullptr) return 0;
  if (view != nullptr) *view = active;
  if (dynamic_cast<CStockListView*>(active) != nullptr) return 1;
  if (dynamic_cast<CStockKLineChildView*>(active) != nullptr) return 2;
  if (dynamic_cast<CStockHomePageView*>(active) != nullptr) return 3;
  return 0;
}

// Works only on the K-line view. A neighbour found in the lists comes first; a negative answer
// falls back on the market's own order, provided a stock is selected. An id the market does not
// know is dropped, and the current stock stays.
void CMainFrame::StepStock(bool next) {
  if (GetActiveViewKind() != 2) return;
  int id = GetNextStockFromLists(next);
  if (id < 0 && CDataCacheEngine::GetSelectedCache()) {
    id = CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(CDataCacheEngine::GetSelectedStockID(), next);
  }
  if (id > 0 && CMarketMemoryDb::ExistStockId(id)) CRelayhub::SelectStock(m_hWnd, id, true, false);
}

void CMainFrame::OnEnterKey() {
  CView* view = nullptr;
  switch (GetActiveViewKind(&view)) {
    case 1: {
      // The kind 1 came from a successful dynamic_cast to this class, so the static one is enough.
      auto* list = static_cast<CStockListView*>(view);
      const int id = list->GetFirstStockID();
      list->MakeCurrentListLastUsed();
      CRecallStockMemoryDb::AddRecallStock(id, false);
      CWnd* main = AfxGetMainWnd();
      CRelayhub::SelectStock(main != nullptr ? main->m_hWnd : m_hWnd, id, true, true);
      break;
    }
    case 2: {
      auto* frame = dynamic_cast<CTemplateManagerFrame*>(view->GetParentFrame());
      const int kind = frame != nullptr ? frame->GetCurrentPageKind() : 0;
      // Enter switches back and forth: intraday leads to the K-line page, and the K-line or basic
      // data page leads to intraday. Other page kinds stay as they are, as does a view whose
      // parent is not a template frame, which counts as kind 0.
      if (kind == kPageKindIntraday) {
        CRelayhub::SwitchToKLinePage();
      } else if (kind == kPageKindKLine || kind == kPageKindBasicData) {
        CRelayhub::SwitchToFstPage();
      }
      break;
    }
    default: break;
  }
}

// Opens the shortcut panel when the mouse touches the left edge of the maximised frame, and starts
// closing it once the pointer has left it, unless it is pinned. It only watches: the message goes
// on to the base class in every case.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  CRect frame;
  GetWindowRect(&frame);
  // No window of ours has a non-client part at the screen's left edge: a mouse move over
  // the frame's first column of pixels is the mouse touching that edge too.
  bool atLeftEdge = false;
  if (CWnd* target = msg->message == WM_MOUSEMOVE ? CWnd::FromHandle(msg->hwnd) : nullptr;
      target != nullptr && IsZoomed()) {
    POINT at{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
    // WM_MOUSEMOVE carries coordinates relative to the window it was sent to, so they are
    // converted before the comparison with the frame's screen rectangle.
    target->ClientToScreen(&at);
    atLeftEdge = at.x <= frame.left;
  }
  if (IsZoomed() && (msg->message == kNcMouseMove || atLeftEdge)) {
    // A non-client move carries the cursor's screen position.
    const int x = atLeftEdge ? frame.left : GET_X_LPARAM(msg->lParam);
    // A non-client move counts within 10 pixels of the frame's left side or at the screen's edge.
    // A client move gets here only from the first column, so moving about near the edge of a page
    // does not open the panel.
    if ((x >= frame.left && x <= frame.left + 10) || x < 1) m_shortcutPanel.ShowFlying();
  } else if (!m_shortcutPanel.IsPinned() && m_shortcutPanel.IsOpen()) {
    CWnd* panel = m_shortcutPanel.GetPanelWindow();
    CRect rect;
    if (panel != nullptr) {
      panel->GetClientRect(&rect);
      panel->ClientToScreen(&rect);
    }
    // Asked only here: the pointer's place is a round trip to the display, and every
    // message of the program passes this way.
    const QPoint cursor = QCursor::pos();
    if (!rect.PtInRect(CPoint(cursor.x(), cursor.y()))) m_shortcutPanel.StartClosing();
  }
  return CStockMDIFrameWnd::PreTranslateMessage(msg);
}

// The two early returns come before anything is stopped, so a refused or declined close leaves the
// program running as it was. After the question there is no way back, and the steps below depend
// on their order.
void CMainFrame::OnClose() {
  if (m_bSearchRunning) {
    AfxMessageBox(kSearchRunningOnClose, MB_ICONERROR);
    return;
  }
  if (AfxMessageBox(kAskExit, kAskExitType) == IDNO) return;
  CRelayhub::UnInstallHook();
  m_bSearchRunning = false;
  // The timer must not fire during the saves below or while a message box handles messages; both
  // lists are written by RunShutdownSaves in any case.
  StopListSaves();
  // The feeds stop first: bars delivered after the saves drained the file writes would
  // fail, if they failed, only into the log.
  CStockDriverInterFace::QuitStockDriver();
  // The function may be unset, and calling an empty std::function would throw.
  if (StartupServices().CloseKWLSocket) StartupServices().CloseKWLSocket();
  // Nothing can be done about a failed save any more, but the user must know.
  if (const std::vector<CXStringT> failed = RunShutdownSaves(); !failed.empty()) {
    AfxMessageBox(FailedSavesText(failed).c_str(), MB_OK | MB_ICONERROR);
  }
  KillTimer(kClockTimer);
  // The message bar is a child of the first status bar, so it is closed before its parent.
  for (CWnd* bar : std::initializer_list<CWnd*>{&m_wndIndexStatusBar, &m_wndMsgBar, &m_wndStatusBar}) {
    if (bar->m_hWnd != 0) bar->SendMessage(WM_CLOSE);
  }
  // The frame lets go of its active view before the base class goes on to destroy the windows.
  SetActiveView(nullptr, TRUE);
  CStockMDIFrameWnd::OnClose();
}

// Also runs when the window is destroyed without OnClose, as from the destructor, so it repeats
// StopListSaves, which does no harm the second time. The handlers go first, so that no later
// change calls into this frame, and the registrations are withdrawn while the handle is still
// valid, before the base class runs.
void CMainFrame::OnDestroy() {
  CCustomChoiceMemoryDb::SetChangeHandler({});
  CRecallStockMemoryDb::SetChangeHandler({});
  StopListSaves();
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_Key_Ime_Composition);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_ShortCut);
  CStockMDIFrameWnd::OnDestroy();
}
