/*
 * Keeps nine ranking lists in docking panes, once for a template window and once for a floating
 * dialog, which share the pane table, the list factory and the stock selection. The list objects
 * exist from construction, but a list gets its window only when the pane manager announces its
 * pane: it is then created, given a container, filled and attached, in that order. From then on
 * each broadcast copies the store's rankings into the containers' fixed slots and repaints. A
 * click travels from the row through its container to the owner, which clears the selection in the
 * other lists.
 */
#include "app/quotes/boards/StockZHPMWnd.h"

#include "app/quotes/lists/StockListView.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/frame/Mdi.h"
#include "platform/qt/window/WinApp.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

IMPLEMENT_DYNCREATE(CStock_ZHPM_Wnd, CGraphWndBase)

namespace {

// The handle is tested as well as the pointer, because a list object exists long before its window
// does.
bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

}  // namespace

// ---------------------------------------------------------------- rows and container

void CSpecialListZHPMWndRow::OnClick(CSpecialListDataContainerBase* container) {
  // The row knows nothing of its window; it reaches it through the container. m_pOwner is passed
  // as the list to keep, so the row just clicked stays selected.
  auto* own = dynamic_cast<CSpecialListZHPMWndContainer*>(container);
  if (own == nullptr || own->m_pOwnerWnd == nullptr) return;
  own->m_pOwnerWnd->ClearOtherSelections(own->m_pOwner);
}

void CSpecialListZHPMWndRow::OnDoubleClick(CSpecialListDataContainerBase*) { SelectZHPMStock(m_nStockID); }

void SelectZHPMStock(int stockId) {
  // An empty slot holds -1: selecting it would hand the engines an unknown stock.
  if (!CMarketMemoryDb::ExistStockId(stockId)) return;
  CWinApp* app = AfxGetApp();
  CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  if (!Live(main)) return;
  // The active view is examined before the stock is selected, so the answer describes the page the
  // double-click came from, whatever the selection then changes.
  bool fromQuoteList = false;
  if (auto* frame = dynamic_cast<CMDIFrameWnd*>(main)) {
    CMDIChildWnd* child = frame->MDIGetActive();
    fromQuoteList = child != nullptr && dynamic_cast<CStockListView*>(child->GetActiveView()) != nullptr;
  }
  CRelayhub::SelectStock(main->m_hWnd, stockId, true, false);
  if (fromQuoteList) CRelayhub::SwitchToFstPage();
}

// The assignment goes through the base class, so a home-page row fits into the derived row, and
// the slot object itself stays in place for pointers GetRow has handed out.
void CSpecialListZHPMWndContainer::SetRow(int index, const CPagePMRow& row) {
  if (index < 0 || index >= CPagePMContainer::kRows) return;
  // Every field is the home-page row's.
  static_cast<CPagePMRow&>(m_rows[static_cast<size_t>(index)]) = row;
}

// The pointer leads into the container's own array and is good only while the container lives. A
// slot that was never filled still yields a row, not null.
CSpecialListRowBase* CSpecialListZHPMWndContainer::GetRow(int index) {
  if (index < 0 || index >= CPagePMContainer::kRows) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- the window

const std::array<CStock_ZHPM_Wnd::PaneEntry, 9> CStock_ZHPM_Wnd::kPanes = {{
    {1, u"沪A涨幅排名", 0.3, 0.3, xtpPaneDockLeft, 0, ZHPM_SH_ZHANGFU},
    {2, u"沪A跌幅排名", 0.3, 0.3, xtpPaneDockRight, 1, ZHPM_SH_DIEFU},
    {3, u"沪A振幅排名", 0.3, 0.3, xtpPaneDockRight, 2, ZHPM_SH_ZHENFU},
    {4, u"深A涨幅排名", 0.3, 0.3, xtpPaneDockBottom, 1, ZHPM_SZ_ZHANGFU},
    {5, u"深A跌幅排名", 0.3, 0.3, xtpPaneDockBottom, 2, ZHPM_SZ_DIEFU},
    {6, u"深A振幅排名", 0.3, 0.3, xtpPaneDockBottom, 3, ZHPM_SZ_ZHENFU},
    {7, u"沪A换手率排名", 0.3, 0.3, xtpPaneDockBottom, 4, ZHPM_SH_HUANSHOU},
    {8, u"深A换手率排名", 0.3, 0.3, xtpPaneDockBottom, 5, ZHPM_SZ_HUANSHOU},
    {9, u"沪深总金额排名", 0.3, 0.3, xtpPaneDockBottom, 6, ZHPM_AMOUNT},
}};

CGraphWndBase* CStock_ZHPM_Wnd::CreateObject() { return new CStock_ZHPM_Wnd; }

CStock_ZHPM_Wnd::CStock_ZHPM_Wnd() {
  for (auto& list : m_lists) list = std::make_unique<CSpecialListCtrl>();
  m_bDefaultPaint = true;
  m_bRepositionBarsOnSize = true;
}

// The window is destroyed here rather than in a base destructor, where virtual calls would no
// longer reach this class's OnDestroy. The lists and the manager must still exist at that moment.
CStock_ZHPM_Wnd::~CStock_ZHPM_Wnd() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
  for (auto& list : m_lists) list.reset();
  m_spManager.reset();
}

int CStock_ZHPM_Wnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  // The table's neighbours make the grid: 2 docks right of 1 and 3 right of 2, then each later
  // pane docks below the one three ids earlier, so 4 goes under 1 and 9 under 6.
  m_spManager = MakeFixedPanes(this, kPanes);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return 0;
}

void CStock_ZHPM_Wnd::OnDestroy() {
  // Released while the window still exists. OnSize tests the pointer, so a size message that
  // arrives afterwards finds nothing to lay out.
  m_spManager.reset();
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CGraphWndBase::OnDestroy();
}

void CStock_ZHPM_Wnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  if (m_spManager) m_spManager->RecalcLayout();
}

LRESULT CStock_ZHPM_Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  // The parameters are not read, so either broadcast refills all nine lists instead of picking
  // one.
  if (message == StockMessage(SMT_UpdateRealTime) || message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    FillAllRankingLists();
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

LRESULT CStock_ZHPM_Wnd::OnDockingPaneNotify(WPARAM code, LPARAM data) {
  CXTPDockingPane* pane = PaneAboutToShow(code, data, static_cast<int>(m_lists.size()));
  if (pane == nullptr) return 1;
  // Pane ids count from 1 and the arrays from 0: pane 4 takes list 3 and entry 3, 深A涨幅排名.
  const int n = pane->GetID();
  CSpecialListCtrl& list = *m_lists[static_cast<size_t>(n - 1)];
  // A pane can be announced again; a list that already has its window keeps its container and
  // selection.
  if (Live(&list)) return 1;
  const PaneEntry& entry = kPanes[static_cast<size_t>(n - 1)];
  // After a failure the list has no window, so the next notice for this pane tries again.
  if (!CreateZHPMList(list, this, entry)) return 1;
  list.SetDataContainer(std::make_shared<CSpecialListZHPMWndContainer>(entry.kind, this));
  // The fill needs both the window and the container, or it returns without doing anything. The
  // list was created hidden and is shown only now, so it first appears with its rows.
  FillRankingList(n - 1);
  list.ShowWindow(SW_SHOW);
  pane->Attach(&list);
  return 1;
}

void CStock_ZHPM_Wnd::FillRankingList(int index) {
  if (index < 0 || index >= static_cast<int>(m_lists.size())) return;
  CSpecialListCtrl& list = *m_lists[static_cast<size_t>(index)];
  if (!Live(&list)) return;
  auto* container = dynamic_cast<CSpecialListZHPMWndContainer*>(list.GetDataContainer().get());
  if (container == nullptr) return;
  // The lambda holds a bare pointer and must not outlive this call; the list's shared pointer
  // keeps the container alive meanwhile.
  FillZHPMRanking(container->m_nKind, [container](int i, const CPagePMRow& row) { container->SetRow(i, row); });
  list.Invalidate(FALSE);
}

void CStock_ZHPM_Wnd::FillAllRankingLists() {
  // Lists whose panes have not been shown yet are skipped inside FillRankingList.
  for (int i = 0; i < static_cast<int>(m_lists.size()); ++i) FillRankingList(i);
}

void CStock_ZHPM_Wnd::ClearOtherSelections(const CSpecialListCtrl* keep) {
  for (auto& list : m_lists) {
    // A null `keep` matches no list, so it would clear the selection everywhere.
    if (list.get() != keep && Live(list.get())) list->RepaintRow();
  }
}

bool CreateZHPMList(CSpecialListCtrl& list, CWnd* parent, const CStock_ZHPM_Wnd::PaneEntry& entry) {
  if (!list.CreateChildHidden(parent, 99)) return false;
  list.m_bNeverShowScrollBar = true;
  // A COLORREF holds blue in its high byte, so this is full red plus full green.
  list.m_crTitleText = 0x00FFFF;
  list.SetListFont(u"黑体", 8, 16, false);
  list.SetTitleText(entry.caption);
  return true;
}

// ---------------------------------------------------------------- the dialog

void CSpecialListZHPMRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int, const CRect& rect, bool,
                                    bool selected) {
  DrawRankingRow(dc, container, rect, selected, HeiTi_20_10_Font);
}

void CSpecialListZHPMRow::OnClick(CSpecialListDataContainerBase* container) {
  auto* own = dynamic_cast<CSpecialListZHPMContainer*>(container);
  if (own != nullptr && own->m_pDialog != nullptr) own->m_pDialog->RepaintOtherRows(own->m_pOwner);
}

void CSpecialListZHPMContainer::SetRow(int index, const CPagePMRow& row) {
  // The same filling function serves the page window's ten slots, so a position of 6 or more may
  // be offered here and is dropped.
  if (index < 0 || index >= kRows) return;
  static_cast<CPagePMRow&>(m_rows[static_cast<size_t>(index)]) = row;
}

CSpecialListRowBase* CSpecialListZHPMContainer::GetRow(int index) {
  if (index < 0 || index >= kRows) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

CStock_ZHPM_Dialog::CStock_ZHPM_Dialog() {
  for (auto& list : m_lists) list = std::make_unique<CSpecialListCtrl>();
  m_crBackground = 0;
  m_nGrowX = 150;
  m_nGrowY = 130;
}

CStock_ZHPM_Dialog::~CStock_ZHPM_Dialog() {
  // As in the page window, OnDestroy must run while this class and its members are still whole.
  if (::IsWindow(m_hWnd)) DestroyWindow();
  for (auto& list : m_lists) list.reset();
  m_spManager.reset();
}

int CStock_ZHPM_Dialog::OnCreate(LPCREATESTRUCT createStruct) {
  // The base starts the opening animation.
  if (CStockAnimationDialogBase::OnCreate(createStruct) == -1) return -1;
  // Using the page window's table keeps pane ids, captions and ranking kinds the same in both
  // places.
  m_spManager = MakeFixedPanes(this, CStock_ZHPM_Wnd::kPanes);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return 0;
}

void CStock_ZHPM_Dialog::OnDestroy() {
  m_spManager.reset();
  // Unregistered before the base handles the message, so no broadcast is aimed at a handle that is
  // going away.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CStockAnimationDialogBase::OnDestroy();
}

void CStock_ZHPM_Dialog::OnSize(UINT type, int cx, int cy) {
  CStockAnimationDialogBase::OnSize(type, cx, cy);
  if (m_spManager) m_spManager->RecalcLayout();
}

LRESULT CStock_ZHPM_Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  if (message == StockMessage(SMT_UpdateRealTime) || message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    RefreshAll();
    return 1;
  }
  return CStockAnimationDialogBase::WindowProc(message, wParam, lParam);
}

BOOL CStock_ZHPM_Dialog::PreTranslateMessage(MSG* msg) {
  // The order decides who gets a key: Escape closes first, then the base has its turn, and only
  // what neither took is offered to the main frame.
  if (CloseFloatingWindowOnEscape(*this, msg)) return TRUE;
  if (CStockAnimationDialogBase::PreTranslateMessage(msg)) return TRUE;
  return PassKeyToMainFrame(*this, msg) ? TRUE : FALSE;
}

LRESULT CStock_ZHPM_Dialog::OnDockingPaneNotify(WPARAM code, LPARAM data) {
  CXTPDockingPane* pane = PaneAboutToShow(code, data, static_cast<int>(m_lists.size()));
  if (pane == nullptr) return 1;
  const int n = pane->GetID();
  CSpecialListCtrl& list = *m_lists[static_cast<size_t>(n - 1)];
  if (Live(&list)) return 1;
  const CStock_ZHPM_Wnd::PaneEntry& entry = CStock_ZHPM_Wnd::kPanes[static_cast<size_t>(n - 1)];
  if (!CreateZHPMList(list, this, entry)) return 1;
  // The steps match the page window's; the container differs, with six taller rows and a pointer
  // to the dialog.
  list.SetDataContainer(std::make_shared<CSpecialListZHPMContainer>(entry.kind, this));
  RefreshList(n - 1);
  list.ShowWindow(SW_SHOW);
  pane->Attach(&list);
  return 1;
}

void CStock_ZHPM_Dialog::RefreshList(int i) {
  if (i < 0 || i >= static_cast<int>(m_lists.size())) return;
  CSpecialListCtrl& list = *m_lists[static_cast<size_t>(i)];
  if (!Live(&list)) return;
  auto* container = dynamic_cast<CSpecialListZHPMContainer*>(list.GetDataContainer().get());
  if (container == nullptr) return;
  // An empty position is cleared rather than left showing a stock that has left the ranking.
  FillZHPMRanking(
      container->m_nKind, [container](int p, const CPagePMRow& row) { container->SetRow(p, row); }, true);
  // A refresh changes only the rows, so the title and header are not repainted.
  list.InvalidateRect(&list.m_rcRows, FALSE);
}

void CStock_ZHPM_Dialog::RefreshAll() {
  for (int i = 0; i < static_cast<int>(m_lists.size()); ++i) RefreshList(i);
}

void CStock_ZHPM_Dialog::RepaintOtherRows(const CSpecialListCtrl* keep) {
  for (auto& list : m_lists) {
    // Lists without a window have no selected row to clear and are passed over.
    if (list.get() != keep && Live(list.get())) list->RepaintRow();
  }
}
