/*
 * Runs the pages of the current UI template as docking panes in one MDI child frame. The settings
 * store holds the current template and page ids, while panes and page windows are both keyed by
 * page id. A change of template closes the panes, destroys the page windows and rebuilds the panes
 * from those ids. Relay messages, shortcuts and commands end in showing a pane, and the pane's
 * notification then makes its window on first use and sets the program's chart mode. While panes
 * are being arranged or closed, m_bArrangingPanes mutes those show notifications.
 */
#include "app/shell/pages/TemplateManagerFrame.h"

#include <climits>
#include <QXmlStreamReader>
#include <vector>

#include "app/shell/startup/AdvApp.h"
#include "app/shell/base/DockingLook.h"
#include "app/widgets/DialogBases.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/core/MessageBox.h"
#include "store/market/MarketMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"

IMPLEMENT_DYNCREATE(CTemplateManagerFrame, CStockMDIChildFrm)
IMPLEMENT_DYNCREATE(CStockKLineChildFrame, CTemplateManagerFrame)

namespace {

// The frame that GetLiveFrame hands out. InitTemplatePages sets it; a frame going away clears it
// only if it still points to itself, so a newer frame is not unset.
CTemplateManagerFrame* g_liveFrame = nullptr;

// Registering and unregistering both walk this list, which keeps the two in step.
constexpr StockMessageType kFrameMessages[] = {SMT_SwitchToFstPage,  SMT_SwitchToKLinePage, SMT_SwitchToF10Page,
                                               SMT_SwitchToZjlxPage, SMT_SwitchToZlkpPage,  SMT_SwitchToGgybPage,
                                               SMT_ShortCut};
constexpr double kPageWidthRatio = 0.8;
constexpr double kPageHeightRatio = 0.9;
// Carried in wParam of SMT_ShortCut.
constexpr int kShortcutToggleIntradayKLine = 1111;
constexpr int kShortcutBasicDataPage = 1112;

// The flags are tested in this order and the first one set decides; a page with none of them has
// kind 0.
int PageKindOf(const tag_STOCK_TEMPLATE_STRUCT& page) {
  if (page._IsFstPage) return kPageKindIntraday;
  if (page._IsKLinePage) return kPageKindKLine;
  if (page._IsF10Page) return kPageKindBasicData;
  return 0;
}

// Read from the store on each call, so the result changes as soon as a setter has run. Code that
// needs the old id afterwards must keep a copy.
int CurrentTemplate() { return CStockSystemSettingMemoryDb::GetCurTemplateID(); }
int CurrentPage() { return CStockSystemSettingMemoryDb::GetCurPageID(); }

// The name the user typed, trimmed; empty when cancelled or blank.
CXStringT AskName(const char16_t* caption, CWnd* owner) {
  CStringInputDialog dialog;
  CXStringT name = dialog.GetInputText(caption, owner, false);
  name.Trim();
  return name;
}

}  // namespace

// Ids 0 to 999 go into the narrow command range and larger ones into the wide range: 7 becomes
// kTemplateCommandFirst + 7, and 1000 becomes kTemplateCommandWide + 1000. A negative id gives -1,
// which decodes to no template.
long long TemplateCommandOf(int templateId) {
  if (templateId < 0) return -1;
  return templateId < 1000 ? kTemplateCommandFirst + templateId : kTemplateCommandWide + templateId;
}

// The same scheme for pages, with its own two bases.
long long PageCommandOf(int pageId) {
  if (pageId < 0) return -1;
  return pageId < 1000 ? kPageCommandFirst + pageId : kPageCommandWide + pageId;
}

// The inverse of TemplateCommandOf. The narrow range is exactly 1000 numbers long, so offset 999
// still belongs to it and offset 1000 does not. The upper limit of the wide range makes sure the
// difference fits an int.
int TemplateIdOfCommand(long long command) {
  if (command >= kTemplateCommandFirst && command < kTemplateCommandFirst + 1000) return static_cast<int>(command - kTemplateCommandFirst);
  if (command >= kTemplateCommandWide && command <= kTemplateCommandWide + INT_MAX) return static_cast<int>(command - kTemplateCommandWide);
  return -1;
}

// The inverse of PageCommandOf; -1 means that the number is no page command.
int PageIdOfCommand(long long command) {
  if (command >= kPageCommandFirst && command < kPageCommandFirst + 1000) return static_cast<int>(command - kPageCommandFirst);
  if (command >= kPageCommandWide && command <= kPageCommandWide + INT_MAX) return static_cast<int>(command - kPageCommandWide);
  return -1;
}

CTemplateManagerFrame::CTemplateManagerFrame() {
  MapCommand(381, [this] { OpenTemplateManager(); });
}

void CTemplateManagerFrame::OpenTemplateManager() {
  // The manager window is owned by this frame, so the frame needs its own window first.
  if (m_hWnd != 0) m_templateManager.Open(this);
}

// Also covers a frame that is deleted without having passed through OnDestroy.
CTemplateManagerFrame::~CTemplateManagerFrame() {
  if (g_liveFrame == this) g_liveFrame = nullptr;
}

CTemplateManagerFrame* CTemplateManagerFrame::GetLiveFrame() { return g_liveFrame; }

// ---------------------------------------------------------------- creation

BOOL CTemplateManagerFrame::OnCreateClient(CCreateContext* context) {
  m_paneManager.InstallDockingPanes(this, true);
  // The page panes fill the frame; their tabs run down the left edge.
  m_paneManager.HideClient(true);
  CXTPDockingPanePaintManager* paint = m_paneManager.GetPaintManager();
  // Only the program's own paint manager can take the round-tail tabs. With a different one the
  // frame still gets hidden captions and tabs on the left from the settings below.
  if (auto* look = dynamic_cast<CStockDockingPanePaintManager*>(paint)) {
    auto* tabs = new CStockDocking_RoundTail_TabPaintManager(false, false, 2);
    tabs->m_nPosition = xtpTabPositionLeft;
    look->SetTabPaintManager(tabs);
  }
  paint->m_bShowCaption = false;
  paint->m_nTabPosition = xtpTabPositionLeft;
  m_paneManager.SetAlphaDockingContext(false);
  m_paneManager.SetShowDockingContextStickers(false);
  // Set while there are no panes yet, so that the page panes added later start with these options.
  m_paneManager.SetDefaultPaneOptions(CPageDynamicDockingManager::kPagePaneOptions);
  if (!CStockMDIChildFrm::OnCreateClient(context)) return FALSE;
  // The view stays the frame's active view, under the pages.
  if (CWnd* view = GetDlgItem(AFX_IDW_PANE_FIRST)) view->ShowWindow(SW_HIDE);
  return TRUE;
}

// The base call runs first: it creates the window handle that the registrations need and, through
// OnCreateClient, the pane manager set-up that the pages need. Building the pages therefore comes
// last.
int CTemplateManagerFrame::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockMDIChildFrm::OnCreate(createStruct) == -1) return -1;
  for (StockMessageType type : kFrameMessages) CRelayhub::RegisterMsg(m_hWnd, type);
  InitTemplatePages();
  return 0;
}

void CTemplateManagerFrame::OnDestroy() {
  // The manager window (and the editors it owns) goes with the frame that owns it.
  if (m_templateManager.m_hWnd != 0) m_templateManager.DestroyWindow();
  for (StockMessageType type : kFrameMessages) CRelayhub::UnRegisterMsg(m_hWnd, type);
  // Saving has to happen here: the check walks the panes and the saving walks the page windows,
  // and both are gone after the next two calls.
  if (IsAnyPageLayoutChanged()) SaveAllPageLayouts();
  CloseAllPagePanes();
  DestroyAllPageWindows();
  if (g_liveFrame == this) g_liveFrame = nullptr;
  CStockMDIChildFrm::OnDestroy();
}

void CTemplateManagerFrame::OnSize(UINT type, int cx, int cy) {
  CStockMDIChildFrm::OnSize(type, cx, cy);
  m_paneManager.RecalcLayout();
}

// Reports the background as erased; the panes cover the client area, so painting it would only
// flicker.
BOOL CTemplateManagerFrame::OnEraseBkgnd(CDC*) { return TRUE; }

CRect CTemplateManagerFrame::PageSiteRect() const {
  CRect client;
  GetClientRect(&client);
  return client;
}

// The first template in the order the store lists them, or -1 when there is none.
int CTemplateManagerFrame::FirstTemplate() {
  std::vector<tag_STOCK_TEMPLATE_STRUCT> templates;
  return CStockTemplateMemoryDb::GetTemplate(templates) > 0 ? templates.front()._Id : -1;
}

// A new frame starts on the first template, so that is also the answer while no frame is live.
int CTemplateManagerFrame::ShownTemplate() {
  return GetLiveFrame() != nullptr ? CStockSystemSettingMemoryDb::GetCurTemplateID() : FirstTemplate();
}

// Returns the first page that has a pane of the given kind in either of its layouts, or -1. It
// reads the stored layout XML, so it also works for pages whose windows were never made.
int CTemplateManagerFrame::FindPageWithWndKind(int templateId, const CXStringT& kind) {
  if (templateId < 0) return -1;
  // A pane's title is its kind, its tab caption and its tooltip, one per line.
  const QString wanted = QString::fromUtf16(kind.data(), static_cast<qsizetype>(kind.size()));
  const auto holdsKind = [&wanted](const CXStringT& layout) {
    QXmlStreamReader xml(QString::fromUtf16(layout.data(), static_cast<qsizetype>(layout.size())));
    // Broken XML puts the reader at its end as well, so the loop stops and only the titles read up
    // to that point count.
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      const QStringView title = xml.attributes().value(QStringLiteral("Title"));
      // For a title of three lines `K`, `Caption` and `Tip`, section 0 is `K`. The whole first
      // line must match, not just its beginning.
      if (!title.isEmpty() && title.toString().section(u'\n', 0, 0) == wanted) return true;
    }
    return false;
  };
  std::vector<tag_STOCK_TEMPLATE_STRUCT> pages;
  CStockTemplateMemoryDb::GetPage(templateId, pages);
  for (const auto& page : pages) {
    // One matching layout is enough; the stock layout is looked at before the index layout.
    for (const bool isIndex : {false, true}) {
      if (holdsKind(CStockTemplateMemoryDb::GetLayoutString(page._Id, isIndex))) return page._Id;
    }
  }
  return -1;
}

// The page name wins over the content: all names are compared before any layout is parsed. The
// comparison is exact, including the blank on either side of the names that WindowProc passes.
int CTemplateManagerFrame::FindDataPage(int templateId, const CXStringT& name, const CXStringT& kind) {
  if (templateId < 0) return -1;
  std::vector<tag_STOCK_TEMPLATE_STRUCT> pages;
  CStockTemplateMemoryDb::GetPage(templateId, pages);
  for (const auto& page : pages) {
    if (page._Name == name) return page._Id;
  }
  return FindPageWithWndKind(templateId, kind);
}

// Accepts the -1 of FirstTemplate and returns -1 for it, so the two calls can be chained without a
// check between them.
int CTemplateManagerFrame::FirstPageOf(int templateId) {
  if (templateId < 0) return -1;
  std::vector<tag_STOCK_TEMPLATE_STRUCT> pages;
  return CStockTemplateMemoryDb::GetPage(templateId, pages) > 0 ? pages.front()._Id : -1;
}

// Each new frame starts on the first template and its first page; the ids the store held before
// are overwritten.
void CTemplateManagerFrame::InitTemplatePages() {
  g_liveFrame = this;
  if (m_hWnd == 0) return;
  const int templateId = FirstTemplate();
  CStockSystemSettingMemoryDb::SetCurTemplateID(templateId);
  CStockSystemSettingMemoryDb::SetCurPageID(FirstPageOf(templateId));
  // Panes are closed before the windows are destroyed, because an attached page has to be detached
  // from its pane first.
  CloseAllPagePanes();
  DestroyAllPageWindows();
  RebuildPagePanes();
}

// ---------------------------------------------------------------- page panes

void CTemplateManagerFrame::RebuildPagePanes() {
  if (CurrentPage() == -1) return;
  // Reset first, so that a template without one of these pages does not keep the previous
  // template's id. ShowPageById ignores -1.
  m_nKLinePageId = m_nFstPageId = m_nF10PageId = -1;
  std::vector<tag_STOCK_TEMPLATE_STRUCT> pages;
  CStockTemplateMemoryDb::GetPage(CurrentTemplate(), pages);
  // If several pages carry the same flag, the last one in the list is remembered.
  for (const auto& page : pages) {
    if (page._IsKLinePage) m_nKLinePageId = page._Id;
    else if (page._IsFstPage) m_nFstPageId = page._Id;
    else if (page._IsF10Page) m_nF10PageId = page._Id;
  }
  if (pages.empty()) return;
  CMyDockPlan plan;
  // The other panes are placed relative to the first page's pane, so that one has to enter the
  // plan before them.
  const int first = pages.front()._Id;
  plan.AddPane(&m_paneManager, first, xtpPaneDockTop, 0, pages.front()._Name, 0, kPageWidthRatio, kPageHeightRatio);
  for (size_t i = 1; i < pages.size(); ++i) {
    plan.AddPane(&m_paneManager, pages[i]._Id, xtpPaneDockBottom, first, pages[i]._Name, first, kPageWidthRatio,
                 kPageHeightRatio);
  }
  // Panes show one by one while the plan docks them: only the page shown at the end gets
  // its window now.
  m_bArrangingPanes = true;
  plan.Execute(PageSiteRect());
  m_bArrangingPanes = false;
  // The flag is down again, so this pane's show notification gets through and makes the page's
  // window.
  plan.ShowPlannedPane(CurrentPage());
}

void CTemplateManagerFrame::CloseAllPagePanes() {
  // Closing a tab brings the next into view: no page is made (nor its chart mode taken) for it.
  m_bArrangingPanes = true;
  // Works on its own list, since closing and destroying panes changes what the manager holds.
  const std::vector<CXTPDockingPane*> panes = m_paneManager.GetPaneList();
  for (CXTPDockingPane* pane : panes) {
    // The page window belongs to m_pageWindows and not to the pane; detaching separates the two
    // before the pane goes.
    pane->Detach();
    m_paneManager.ClosePane(pane);
  }
  // A second pass, so that no pane is destroyed while others are still open.
  for (CXTPDockingPane* pane : panes) m_paneManager.DestroyPane(pane);
  m_bArrangingPanes = false;
}

void CTemplateManagerFrame::DestroyAllPageWindows() {
  // The map is emptied before the first window is destroyed, so a message handled during the
  // destruction finds no half-dead page through FindPageWindow. The objects themselves are freed
  // when the local map ends, after their windows.
  std::map<int, std::unique_ptr<CTemplatePageManagerFrame>> windows = std::move(m_pageWindows);
  m_pageWindows.clear();
  for (auto& [id, page] : windows) {
    if (page && page->m_hWnd != 0) page->DestroyWindow();
  }
}

// Adds a single pane without rebuilding the rest. The page must already be in the store and set as
// the current one, because both are read here.
void CTemplateManagerFrame::AddCurrentPagePane() {
  const int pageId = CurrentPage();
  std::vector<tag_STOCK_TEMPLATE_STRUCT> pages;
  CStockTemplateMemoryDb::GetPage(CurrentTemplate(), pages);
  CMyDockPlan plan;
  const CXStringT name = CStockTemplateMemoryDb::GetName(pageId);
  // The list includes the new page, so fewer than two means it stands alone and takes the top
  // position, as the first page does in RebuildPagePanes. Otherwise it is docked relative to the
  // first page.
  if (pages.size() < 2) {
    plan.AddPane(&m_paneManager, pageId, xtpPaneDockTop, 0, name, 0, kPageWidthRatio, kPageHeightRatio);
  } else {
    const int first = pages.front()._Id;
    plan.AddPane(&m_paneManager, pageId, xtpPaneDockBottom, first, name, first, kPageWidthRatio, kPageHeightRatio);
  }
  m_bArrangingPanes = true;
  plan.Execute(PageSiteRect());
  m_bArrangingPanes = false;
  plan.ShowPlannedPane(pageId);
}

void CTemplateManagerFrame::ShowCurrentPagePane() {
  // The current id can be -1, for instance after the last page was deleted; then there is no pane
  // and nothing happens.
  if (m_paneManager.FindPane(CurrentPage()) != nullptr) m_paneManager.ShowPane(CurrentPage(), TRUE);
}

CTemplatePageManagerFrame* CTemplateManagerFrame::FindPageWindow(int pageId) const {
  const auto it = m_pageWindows.find(pageId);
  return it != m_pageWindows.end() ? it->second.get() : nullptr;
}

CTemplatePageManagerFrame* CTemplateManagerFrame::GetOrCreatePageWindow(int pageId) {
  CTemplatePageManagerFrame* page = FindPageWindow(pageId);
  if (page == nullptr) {
    // The local pointer owns the page until its window exists. If creation fails, the object is
    // freed and the map gets no entry, so the next showing of the pane tries again.
    auto made = std::make_unique<CTemplatePageManagerFrame>();
    if (!made->CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                        static_cast<UINT>(pageId))) {
      return nullptr;
    }
    // Taken before the move, which empties `made`.
    page = made.get();
    m_pageWindows[pageId] = std::move(made);
  }
  // Read on every call, also for an existing page, because the stored mode may have changed since.
  page->m_nKLineMode = CStockTemplateMemoryDb::GetPageKLineMode(pageId);
  return page;
}

// Sets the state that goes with a page but shows nothing. A page without a record counts as not
// being the basic-data page, so the page keys stay hooked.
void CTemplateManagerFrame::ActivatePage(int pageId) {
  CStockSystemSettingMemoryDb::SetCurPageID(pageId);
  const tag_STOCK_TEMPLATE_STRUCT* page = CStockTemplateMemoryDb::GetPageFromID(pageId);
  const bool basicData = page != nullptr && page->_IsF10Page;
  // On the basic-data page Page Up and Page Down belong to the page's own windows.
  CRelayhub::EnableHookPagekey(!basicData);
  CRelayhub::UpdateF10PageActived(basicData ? 1 : 0);
}

void CTemplateManagerFrame::ShowPageById(int pageId) {
  // Requests for a page the template does not have arrive here as -1 and are dropped.
  if (pageId < 0 || m_paneManager.FindPane(pageId) == nullptr) return;
  // The page becomes current before its pane is shown, so notifications sent during the showing
  // already see the new id.
  ActivatePage(pageId);
  m_paneManager.ShowPane(pageId, TRUE);
}

int CTemplateManagerFrame::GetCurrentPageKind() const {
  const tag_STOCK_TEMPLATE_STRUCT* page = CStockTemplateMemoryDb::GetPageFromID(CurrentPage());
  // If the stored id has no record, the page in the active pane answers instead.
  if (page == nullptr && m_paneManager.GetActivePane() != nullptr) {
    page = CStockTemplateMemoryDb::GetPageFromID(m_paneManager.GetActivePane()->GetID());
  }
  return page != nullptr ? PageKindOf(*page) : 0;
}

// ---------------------------------------------------------------- messages

LRESULT CTemplateManagerFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Posted by OnDockingPaneNotify for a newly made page, so that the announcement is sent after
    // the pending showing is done.
    case kAnnouncePageActive: CRelayhub::UpdateUITemplatePageActive(); return 1;
    case StockMessage(SMT_SwitchToFstPage): ShowPageById(m_nFstPageId); return 1;
    case StockMessage(SMT_SwitchToKLinePage): ShowPageById(m_nKLinePageId); return 1;
    case StockMessage(SMT_SwitchToF10Page): ShowPageById(m_nF10PageId); return 1;
    // The money-flow, main-force and research-report pages, wherever the template holds
    // them: a folder of an earlier version gained them after other pages.
    case StockMessage(SMT_SwitchToZjlxPage): ShowPageById(FindDataPage(CurrentTemplate(), u" 资金流向 ", u"资金流向")); return 1;
    case StockMessage(SMT_SwitchToZlkpPage): ShowPageById(FindDataPage(CurrentTemplate(), u" 主力控盘 ", u"主力控盘")); return 1;
    case StockMessage(SMT_SwitchToGgybPage): ShowPageById(FindDataPage(CurrentTemplate(), u" 个股研报 ", u"个股研报")); return 1;
    case StockMessage(SMT_ShortCut):
      // Shortcuts act only while a K-line view is in front; otherwise the message still counts as
      // handled.
      if (IsKLineViewActive()) {
        if (wParam == kShortcutToggleIntradayKLine) ToggleIntradayKLinePage();
        if (wParam == kShortcutBasicDataPage) ShowBasicDataPage();
      }
      return 1;
    case XTPWM_DOCKINGPANE_NOTIFY: return OnDockingPaneNotify(wParam, lParam);
    default: break;
  }
  return CStockMDIChildFrm::WindowProc(message, wParam, lParam);
}

// The main window's active MDI child is asked, so the answer is false when another kind of child
// window is in front of this frame. A missing main window or child also gives false.
bool CTemplateManagerFrame::IsKLineViewActive() const {
  auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  CMDIChildWnd* child = main != nullptr ? main->MDIGetActive() : nullptr;
  return child != nullptr && dynamic_cast<CStockKLineChildView*>(child->GetActiveView()) != nullptr;
}

// Intraday goes to K-line, while K-line and basic data both go to intraday. On a page of a
// different kind the shortcut does nothing.
void CTemplateManagerFrame::ToggleIntradayKLinePage() {
  switch (GetCurrentPageKind()) {
    case kPageKindIntraday: ShowPageById(m_nKLinePageId); break;
    case kPageKindKLine:
    case kPageKindBasicData: ShowPageById(m_nFstPageId); break;
    default: break;
  }
}

void CTemplateManagerFrame::ShowBasicDataPage() {
  if (m_nF10PageId != -1) ShowPageById(m_nF10PageId);
}

LRESULT CTemplateManagerFrame::OnDockingPaneNotify(WPARAM code, LPARAM data) {
  if (code == XTP_DPN_SHOWWINDOW) {
    auto* pane = reinterpret_cast<CXTPDockingPane*>(data);
    // While panes are being arranged or closed they come into view in passing; making a page for
    // each of them would be wasted work.
    if (pane == nullptr || m_bArrangingPanes) return 1;
    // Has to be asked before the next call, which makes the window and would hide the difference.
    const bool made = FindPageWindow(pane->GetID()) == nullptr;
    CTemplatePageManagerFrame* page = GetOrCreatePageWindow(pane->GetID());
    if (page == nullptr) return 1;
    // Attached once; a pane shown again still has its page.
    if (pane->GetChild() == nullptr) pane->Attach(page);
    // A page made after its pane was activated learns it here, and its windows, which missed
    // the activation's announcement, are told again (a data page asks for its data then).
    if (m_paneManager.GetActivePane() == pane) {
      page->m_bActivePage = true;
      // Once the page has shown its panes and made their windows.
      if (made) PostMessage(kAnnouncePageActive);
    }
    // Runs at each showing, so the program's chart mode follows the pane that came into view.
    CDataCacheEngine::SetNowKMode(static_cast<KLINE_MODE>(page->m_nKLineMode));
    return 1;
  }
  if (code != XTP_DPN_ACTION) return 1;
  auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(data);
  if (action == nullptr || action->pPane == nullptr) return 1;
  switch (action->action) {
    case xtpPaneActionActivated: OnPagePaneActivated(action->pPane); break;
    // A closed pane is left alone, since showing it again would undo the closing.
    case xtpPaneActionDeactivated:
      // One page is always the active one.
      if (m_paneManager.GetActivePane() == nullptr && !action->pPane->IsClosed()) m_paneManager.ShowPane(action->pPane, TRUE);
      break;
    // Dragging makes the page current without showing its pane again.
    case xtpPaneActionDragging: ActivatePage(action->pPane->GetID()); break;
    default: break;
  }
  return 1;
}

void CTemplateManagerFrame::OnPagePaneActivated(CXTPDockingPane* pane) {
  const int pageId = pane->GetID();
  // Marks exactly the page of this pane and clears the mark on the others.
  for (auto& [id, page] : m_pageWindows) page->m_bActivePage = id == pageId;
  // The program's chart mode follows the page on show, also when its window was made before.
  if (CTemplatePageManagerFrame* page = FindPageWindow(pageId)) {
    page->m_nKLineMode = CStockTemplateMemoryDb::GetPageKLineMode(pageId);
    CDataCacheEngine::SetNowKMode(static_cast<KLINE_MODE>(page->m_nKLineMode));
  }
  // Sent even when the page has no window yet; such a page gets its own announcement once it is
  // made.
  CRelayhub::UpdateUITemplatePageActive();
}

// ---------------------------------------------------------------- templates

void CTemplateManagerFrame::SwitchTemplateAndPage(long long templateCommand, long long pageCommand) {
  const int templateId = TemplateIdOfCommand(templateCommand);
  if (templateId >= 0 && templateId != CurrentTemplate()) {
    // The open layouts exist only in the page windows, so changes are saved before those are
    // destroyed.
    if (IsAnyPageLayoutChanged()) SaveAllPageLayouts();
    CloseAllPagePanes();
    DestroyAllPageWindows();
    CStockSystemSettingMemoryDb::SetCurTemplateID(templateId);
    int pageId = -1;
    // Keeps the user's kind of chart across templates: from an intraday page the new template
    // opens on its own intraday page, and likewise for K-line. Other modes open the first page.
    switch (CDataCacheEngine::GetNowKMode()) {
      case KLINE_MODE_FST: pageId = CStockTemplateMemoryDb::GetFstPageID(templateId); break;
      case KLINE_MODE_KLINE: pageId = CStockTemplateMemoryDb::GetKLinePageID(templateId); break;
      default: pageId = FirstPageOf(templateId); break;
    }
    CStockSystemSettingMemoryDb::SetCurPageID(pageId);
    RebuildPagePanes();
  }
  const int pageId = PageIdOfCommand(pageCommand);
  // Compared with the page as it is after the template change, so a page that is already current
  // is not shown twice.
  if (pageId >= 0 && pageId != CurrentPage()) {
    CStockSystemSettingMemoryDb::SetCurPageID(pageId);
    ShowCurrentPagePane();
  }
}

// Takes either kind of command. A page command is completed with the template that owns the page;
// if the page no longer exists, nothing happens.
void CTemplateManagerFrame::OnTemplatePageCommand(long long command) {
  if (TemplateIdOfCommand(command) >= 0) {
    SwitchTemplateAndPage(command, -1);
    return;
  }
  const int pageId = PageIdOfCommand(command);
  if (pageId < 0) return;
  if (const tag_STOCK_TEMPLATE_STRUCT* page = CStockTemplateMemoryDb::GetPageFromID(pageId)) {
    SwitchTemplateAndPage(TemplateCommandOf(page->_ParentTemplateId), command);
  }
}

bool CTemplateManagerFrame::CreateTemplateWithName() {
  // Only the live frame with a window may change templates, because the ids in the settings store
  // describe that frame.
  if (g_liveFrame != this || m_hWnd == 0) return false;
  const CXStringT name = AskName(u"请输入新的模板名称", this);
  if (name.empty()) return false;
  if (CStockTemplateMemoryDb::ExistTemplateName(name)) {
    CXStringT text;
    text.Format(u"错误: 模板 <%s> 已经存在", name.c_str());
    AfxMessageBox(text.c_str());
    return false;
  }
  const int templateId = CStockTemplateMemoryDb::NewTemplate(name);
  CStockSystemSettingMemoryDb::SetCurTemplateID(templateId);
  // The store decides which pages a new template has; if it has none, this is -1 and no pane is
  // built.
  CStockSystemSettingMemoryDb::SetCurPageID(FirstPageOf(templateId));
  CloseAllPagePanes();
  DestroyAllPageWindows();
  RebuildPagePanes();
  return true;
}

bool CTemplateManagerFrame::CopyTemplate(int sourceTemplateId) {
  if (g_liveFrame != this || m_hWnd == 0) return false;
  const CXStringT name = AskName(u"请输入新的模板名称", this);
  if (name.empty()) return false;
  CXStringT text;
  if (CStockTemplateMemoryDb::ExistTemplateName(name)) {
    text.Format(u"错误: 模板 <%s> 已经存在", name.c_str());
    AfxMessageBox(text.c_str());
    return false;
  }
  // The id comes from the caller, so the source is looked up before anything is created.
  if (CStockTemplateMemoryDb::GetTemplateFromID(sourceTemplateId) == nullptr) {
    text.Format(u"错误: 模板ID <%d> 不存在，无法将数据拷贝到新模板", sourceTemplateId);
    AfxMessageBox(text.c_str());
    return false;
  }
  const auto [made, templateId] = CStockTemplateMemoryDb::NewTemplateFromExistTemplate(name, sourceTemplateId);
  // The current ids and the panes are touched only after success, so a failed copy leaves the
  // display as it was.
  if (!made) {
    AfxMessageBox(u"新模板创建失败!");
    return false;
  }
  CStockSystemSettingMemoryDb::SetCurTemplateID(templateId);
  CStockSystemSettingMemoryDb::SetCurPageID(FirstPageOf(templateId));
  CloseAllPagePanes();
  DestroyAllPageWindows();
  RebuildPagePanes();
  return true;
}

bool CTemplateManagerFrame::CreatePageWithName() {
  if (g_liveFrame != this || m_hWnd == 0) return false;
  CXStringT name = AskName(u"请输入新的页面名称", this);
  if (name.empty()) return false;
  // Page names are stored with a blank on each side: `A` becomes ` A `. The padding comes before
  // the duplicate check, so that the check compares the same form that is stored.
  name = u" " + name + u" ";
  if (CStockTemplateMemoryDb::ExistPageName(CurrentTemplate(), name)) {
    CXStringT text;
    text.Format(u"错误: 模板%s下已经存在 <%s> 页面", CStockTemplateMemoryDb::GetName(CurrentTemplate()).c_str(), name.c_str());
    AfxMessageBox(text.c_str());
    return false;
  }
  // The new page becomes current first, since AddCurrentPagePane takes its page from there.
  CStockSystemSettingMemoryDb::SetCurPageID(CStockTemplateMemoryDb::NewPage(CurrentTemplate(), name));
  AddCurrentPagePane();
  return true;
}

bool CTemplateManagerFrame::DeleteCurrentTemplate() {
  if (g_liveFrame != this || m_hWnd == 0) return false;
  CXStringT text;
  text.Format(u"真的要删除当前模板<%s>吗?", CStockTemplateMemoryDb::GetName(CurrentTemplate()).c_str());
  if (AfxMessageBox(text.c_str(), MB_OKCANCEL) != IDOK) return false;
  // The display is taken down while the template's records still exist; the template is deleted
  // after that.
  CloseAllPagePanes();
  DestroyAllPageWindows();
  CStockTemplateMemoryDb::DeleteTemplate(CurrentTemplate());
  // The first remaining template takes over. After the last one is deleted both ids become -1 and
  // no panes are built.
  const int templateId = FirstTemplate();
  CStockSystemSettingMemoryDb::SetCurTemplateID(templateId);
  CStockSystemSettingMemoryDb::SetCurPageID(FirstPageOf(templateId));
  RebuildPagePanes();
  return true;
}

bool CTemplateManagerFrame::DeleteCurrentPage() {
  if (g_liveFrame != this || m_hWnd == 0) return false;
  // Kept in a local, because the id is needed up to the deletion in the store.
  const int pageId = CurrentPage();
  if (m_paneManager.FindPane(pageId) == nullptr) return false;
  CXStringT text;
  text.Format(u"真的要删除当前页面<%s>吗?", CStockTemplateMemoryDb::GetName(pageId).c_str());
  if (AfxMessageBox(text.c_str(), MB_OKCANCEL) != IDOK) return false;
  // Looked up again because the message box lets other messages run, and the pane may have gone
  // meanwhile.
  if (CXTPDockingPane* pane = m_paneManager.FindPane(pageId)) pane->Detach();
  m_paneManager.DestroyPane(pageId);
  if (auto it = m_pageWindows.find(pageId); it != m_pageWindows.end()) {
    // Moved out of the map before its window is destroyed, as in DestroyAllPageWindows, so no
    // handler can find the page while it goes.
    std::unique_ptr<CTemplatePageManagerFrame> page = std::move(it->second);
    m_pageWindows.erase(it);
    if (page->m_hWnd != 0) page->DestroyWindow();
  }
  CStockTemplateMemoryDb::DeletePage(pageId);
  // The first remaining page of the template follows; with none left the id is -1 and nothing is
  // shown.
  CStockSystemSettingMemoryDb::SetCurPageID(FirstPageOf(CurrentTemplate()));
  ShowCurrentPagePane();
  return true;
}

// A page that was never shown has no window and so cannot have unsaved changes.
bool CTemplateManagerFrame::IsAnyPageLayoutChanged() const {
  for (const CXTPDockingPane* pane : m_paneManager.GetPaneList()) {
    const CTemplatePageManagerFrame* page = FindPageWindow(pane->GetID());
    if (page != nullptr && page->m_hWnd != 0 && page->IsLayoutChanged()) return true;
  }
  return false;
}

// Saves every page that has a window, not only those whose layout changed.
void CTemplateManagerFrame::SaveAllPageLayouts() {
  for (auto& [id, page] : m_pageWindows) {
    if (page->m_hWnd != 0) page->SaveLayout();
  }
}

int CTemplateManagerFrame::GetFirstPageIdOfCurrentTemplate() const { return FirstPageOf(CurrentTemplate()); }

CXStringT CTemplateManagerFrame::GetCurrentPageName() const { return CStockTemplateMemoryDb::GetName(CurrentPage()); }

// ---------------------------------------------------------------- the K-line child frame

int CStockKLineChildFrame::OnCreate(LPCREATESTRUCT createStruct) {
  // Set before the base call, so the value is in place while the frame and its pages are created.
  m_bHasTitleBar = CVersionControler::GetHasTitleBarOnMainFrm();
  return CTemplateManagerFrame::OnCreate(createStruct);
}
