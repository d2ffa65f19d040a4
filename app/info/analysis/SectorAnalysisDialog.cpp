/*
 * Builds a window of docked panes: one sector list for each of three groups, and one list for the
 * stocks of a chosen sector. A pane gets its content when the docking manager first reports it
 * shown after planning, and a group's list is filled from the board store at that moment. Refresh
 * later writes new figures into the rows already there, including each sector's share of the
 * market totals. A double click or a call to ShowSector passes a sector id to the shared stock
 * list. The lists change their records under the quote-list lock and take the board store's read
 * lock before the market store's.
 */
#include "app/info/analysis/SectorAnalysisDialog.h"

#include <vector>

#include "app/info/rankings/RankingPaging.h"
#include "app/shell/base/DockingLook.h"
#include "common/ShareSection.h"
#include "dispatch/Relayhub.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

constexpr COLORREF kFigure = RGB(2, 226, 244);
constexpr COLORREF kCountColor = RGB(187, 185, 208);
// A nominal area for working out the docking plan, independent of the dialog's real size; OnCreate
// calls RecalcLayout afterwards.
const CRect kPlanSite(0, 0, 800, 700);

// Red above 0, white within 1e-6 of it, green below.
COLORREF BySign(double value) {
  if (IsNearZero(value)) return RGB(255, 255, 255);
  return value > 0 ? RGB(255, 0, 0) : RGB(0, 255, 0);
}

// Follows a pointer to a name kept elsewhere, so FillGroup and Refresh hold the market store's
// read lock around it. The text is returned as a copy, empty for a board without a leader.
CXStringT LeaderOf(const tag_REALTIME_BKJC_STRUCT& board) {
  return board.m_pLeaderName != nullptr ? *board.m_pLeaderName : CXStringT();
}

template <class Cell>
Cell* CellOf(CXTPReportRecord& row, int column) {
  // The cast is unchecked: the type asked for must fit the cell the CBKRowType constructor put in
  // that column.
  return static_cast<Cell*>(row.GetItem(column));
}

}  // namespace

// ---------------------------------------------------------------- market totals

tag_BKFX_MARKET_TOTALS tag_BKFX_MARKET_TOTALS::Read() {
  tag_BKFX_MARKET_TOTALS totals;
  const tag_REALTIME_STRUCT* composite = CRealtimeMemoryDb::GetUserfulStockRealTime(USERFUL_STOCK_1A0001SH);
  const tag_REALTIME_STRUCT* component = CRealtimeMemoryDb::GetUserfulStockRealTime(USERFUL_STOCK_399001SZ);
  // Half a market is no market: without either index both totals stay 0.
  if (composite == nullptr || component == nullptr) return totals;
  // One hold covers the four reads, so volume and amount come from the same state of the store.
  auto quoteLock = CRealtimeMemoryDb::ReadLock();
  totals.volume = static_cast<double>(composite->m_fVolume) + component->m_fVolume;
  totals.amount = static_cast<double>(composite->m_fAmount) + component->m_fAmount;
  return totals;
}

void tag_BKFX_MARKET_TOTALS::SharesOf(const tag_REALTIME_BKJC_STRUCT& board, double& volumeShare,
                                      double& amountShare) const {
  // Each share needs its own divisor: a volume without an amount gives no amount share.
  if (volume > 0 && amount > 0) {
    // Shares are percentages: a board volume of 50 in a market volume of 2000 gives 2.5. The test
    // above also keeps a zero total from being a divisor.
    volumeShare = board.m_fTotalVolume / volume * 100;
    amountShare = board.m_fTotalAmount / amount * 100;
  } else {
    volumeShare = 0;
    amountShare = 0;
  }
}

// ---------------------------------------------------------------- the row

CBKRowType::CBKRowType(int position, const tag_REALTIME_BKJC_STRUCT& b, double volumeShare, double amountShare,
                       bool watched) {
  // The board's id becomes the record id, by which Refresh looks the board up again and
  // SelectSector and the double click identify the row.
  m_nStockID = b.m_BKID;
  // The order of the cells must match CBKRowType's column enum and kColumns, because Refresh and
  // ColourPass reach them by index.
  AddItem(new CBKFX_StockIntType(position));
  AddItem(new CBKFX_StockTextType(b.m_BKName.c_str()));
  AddItem(new CBKFX_StockScaleType(b.m_fAvgZhangDieFu))->SetBackgroundColor(RGB(25, 25, 25));
  AddItem(new CBKFX_StockIntType(b.m_fTotalVolume));
  AddItem(new CBKFX_StockIntType(b.m_fTotalAmount));
  AddItem(new CBKFX_StockScaleType(b.m_fAvgHuanShouLv));
  AddItem(new CBKFX_StockScaleType(b.m_fAvgZhenFu));
  AddItem(new CBKFX_StockTextType(LeaderOf(b).c_str()));
  AddItem(new CBKFX_StockIntType(b.m_nRiseCount));
  AddItem(new CBKFX_StockIntType(b.m_nFallCount));
  AddItem(new CBKFX_StockIntType(b.m_nZTCount));
  AddItem(new CBKFX_StockIntType(b.m_nDTCount));
  AddItem(new CBKFX_StockIntType(b.m_nStockCount));
  AddItem(new CBKFX_StockScaleType(volumeShare));
  AddItem(new CBKFX_StockScaleType(amountShare));
  AddItem(new CBKFX_StockDoubleType(b.m_fAvgPrice, true));
  // Comes last, since it reads the sign from the change cell and needs the full set of cells.
  ColourPass(watched);
}

// Writes new figures into the existing cells. The number and the name are left as built, and a row
// without its full set of cells is skipped, as the casts below would otherwise work on missing
// cells.
void CBKRowType::Refresh(const tag_REALTIME_BKJC_STRUCT& b, double volumeShare, double amountShare, bool watched) {
  if (GetItemCount() < kColumnCount) return;
  CellOf<CBKFX_StockScaleType>(*this, kChangePercent)->Update(b.m_fAvgZhangDieFu);
  CellOf<CBKFX_StockIntType>(*this, kVolume)->Update(b.m_fTotalVolume);
  CellOf<CBKFX_StockIntType>(*this, kAmount)->Update(b.m_fTotalAmount);
  CellOf<CBKFX_StockScaleType>(*this, kTurnover)->Update(b.m_fAvgHuanShouLv);
  CellOf<CBKFX_StockScaleType>(*this, kAmplitude)->Update(b.m_fAvgZhenFu);
  // The leader always takes the board's, and none clears the cell.
  CellOf<CBKFX_StockTextType>(*this, kLeader)->SetValue(LeaderOf(b).c_str());
  CellOf<CBKFX_StockIntType>(*this, kRise)->Update(b.m_nRiseCount);
  CellOf<CBKFX_StockIntType>(*this, kFall)->Update(b.m_nFallCount);
  CellOf<CBKFX_StockIntType>(*this, kUpLimit)->Update(b.m_nZTCount);
  CellOf<CBKFX_StockIntType>(*this, kDownLimit)->Update(b.m_nDTCount);
  CellOf<CBKFX_StockIntType>(*this, kCount)->Update(b.m_nStockCount);
  CellOf<CBKFX_StockScaleType>(*this, kVolumeShare)->Update(volumeShare);
  CellOf<CBKFX_StockScaleType>(*this, kAmountShare)->Update(amountShare);
  CellOf<CBKFX_StockDoubleType>(*this, kAverage)->Update(b.m_fAvgPrice, true);
  ColourPass(watched);
}

void CBKRowType::ColourPass(bool watched) {
  if (GetItemCount() < kColumnCount) return;
  // The sign is read back from the change cell, so that cell must be updated before this runs. A
  // change of -1.2 turns the change, turnover, amplitude and both share columns green; the other
  // columns have colours of their own.
  const COLORREF bySign = BySign(CellOf<CXTPReportRecordItemNumber>(*this, kChangePercent)->GetValue());
  for (int column = 0; column < kColumnCount; ++column) {
    COLORREF color = bySign;
    switch (column) {
      case kNo: color = RGB(150, 150, 150); break;
      case kName: color = watched ? RGB(200, 0, 150) : RGB(255, 255, 0); break;
      case kLeader: color = RGB(255, 255, 0); break;
      case kVolume:
      case kAmount:
      case kAverage: color = kFigure; break;
      case kRise:
      case kFall:
      case kUpLimit:
      case kDownLimit:
      case kCount: color = kCountColor; break;
      default: break;
    }
    GetItem(column)->SetTextColor(color);
  }
}

// ---------------------------------------------------------------- a sector list

const CStock_BKFX_List_Ctrl::ColumnInfo CStock_BKFX_List_Ctrl::kColumns[CBKRowType::kColumnCount] = {
    {u"No", 30},      {u"板块名称", 80}, {u"涨幅%", 60},   {u"成交量  ", 60}, {u"成交额  ", 60}, {u"换手率%", 60},
    {u"振幅%", 60},   {u"领涨股", 80},   {u"涨数", 60},    {u"跌数", 60},     {u"涨停", 60},     {u"跌停", 60},
    {u"家数", 60},    {u"总手比%", 60},  {u"金额比%", 60}, {u"均价", 60}};

CStock_BKFX_List_Ctrl::CStock_BKFX_List_Ctrl() : CAnalysisReportListCtrl(kColumns, CBKRowType::kColumnCount, true) {}

// Builds the rows of one group from scratch. A root name that is not known, or a root without a
// board vector, returns before the records are touched, so the list keeps what it had.
void CStock_BKFX_List_Ctrl::FillGroup(const CXStringT& rootName) {
  CShareSectionGuard lock(&GetQuoteListLock());
  const int32_t root = CStockClassifyCustom::GetDirectoryIdByName(rootName);
  if (root == -1) return;
  // Read before the board lock is taken, so the realtime store's lock is not nested inside it.
  const tag_BKFX_MARKET_TOTALS totals = tag_BKFX_MARKET_TOTALS::Read();
  const std::vector<tag_REALTIME_BKJC_STRUCT*>* boards = CHotBKMemoryDb::GetBkVectorByParentDir(root);
  if (boards == nullptr) return;
  // A board's id never changes once built: the watch-list test needs no board lock.
  std::vector<bool> watched;
  watched.reserve(boards->size());
  for (const tag_REALTIME_BKJC_STRUCT* board : *boards) watched.push_back(CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(board->m_BKID));
  SendMessage(WM_SETREDRAW, FALSE);
  CXTPReportRecords* records = GetRecords();
  records->SetSize(static_cast<int>(boards->size()));
  {
    // The board store is locked before the market store, here and in Refresh; both methods must
    // keep one order, as opposite orders could deadlock. The market lock covers the leader names
    // the rows copy.
    auto boardLock = CHotBKMemoryDb::ReadLock();
    auto nameLock = CMarketMemoryDb::ReadLock();
    for (size_t i = 0; i < boards->size(); ++i) {
      double volumeShare = 0, amountShare = 0;
      totals.SharesOf(*(*boards)[i], volumeShare, amountShare);
      records->SetAt(static_cast<int>(i), new CBKRowType(static_cast<int>(i) + 1, *(*boards)[i], volumeShare, amountShare,
                                                         watched[i]));
    }
  }
  // Runs after the inner block has released both store locks; the row index is rebuilt only once
  // the new rows stand.
  Populate();
  RebuildRowIndex();
  SendMessage(WM_SETREDRAW, TRUE);
  RedrawControl();
}

// Updates figures in place, without Populate: rows are neither added, removed nor sorted anew. A
// row whose board is not found keeps its old figures.
void CStock_BKFX_List_Ctrl::Refresh() {
  CShareSectionGuard lock(&GetQuoteListLock());
  const tag_BKFX_MARKET_TOTALS totals = tag_BKFX_MARKET_TOTALS::Read();
  CXTPReportRecords* records = GetRecords();
  const int count = records->GetCount();
  // The look-ups take the board store's lock themselves: first every board, then the
  // figures under one hold.
  std::vector<const tag_REALTIME_BKJC_STRUCT*> boards(static_cast<size_t>(count), nullptr);
  // Runs parallel to the records: entry i of both vectors belongs to record i. That holds because
  // the quote-list lock is kept from the count to the last update.
  std::vector<bool> watched(static_cast<size_t>(count), false);
  for (int i = 0; i < count; ++i) {
    const auto* row = static_cast<const CBKRowType*>(records->GetAt(i));
    if (row == nullptr) continue;
    boards[static_cast<size_t>(i)] = CHotBKMemoryDb::GetBKRecord(row->m_nStockID);
    watched[static_cast<size_t>(i)] = CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(row->m_nStockID);
  }
  {
    auto boardLock = CHotBKMemoryDb::ReadLock();
    auto nameLock = CMarketMemoryDb::ReadLock();
    for (int i = 0; i < count; ++i) {
      const tag_REALTIME_BKJC_STRUCT* board = boards[static_cast<size_t>(i)];
      // Also covers empty record slots, whose board entry stayed null, so the row used below
      // exists.
      if (board == nullptr) continue;
      double volumeShare = 0, amountShare = 0;
      totals.SharesOf(*board, volumeShare, amountShare);
      static_cast<CBKRowType*>(records->GetAt(i))->Refresh(*board, volumeShare, amountShare, watched[static_cast<size_t>(i)]);
    }
  }
  RedrawControl();
}

// Searches the displayed rows, not the records, so the index returned is the position on screen
// order. Group rows carry no sector and are passed over; -1 means the sector is not listed and the
// focus has not moved.
int CStock_BKFX_List_Ctrl::SelectSector(int sectorId) {
  CShareSectionGuard lock(&GetQuoteListLock());
  CXTPReportRows* rows = GetRows();
  for (int i = 0; i < rows->GetCount(); ++i) {
    CXTPReportRow* row = rows->GetAt(i);
    if (row == nullptr || row->IsGroupRow() || StockIdOfRow(row) != sectorId) continue;
    FocusRow(i);
    return i;
  }
  return -1;
}

void CStock_BKFX_List_Ctrl::OnSize(UINT type, int cx, int cy) {
  CStockListCtrl::OnSize(type, cx, cy);
  // The focus is set again by the row's present index after the new size is in force; without a
  // focused row nothing happens.
  if (CXTPReportRow* focused = GetFocusedRow()) FocusRow(focused->GetIndex());
}

void CStock_BKFX_List_Ctrl::OnLButtonDblClk(UINT flags, CPoint point) {
  const int sectorId = DoubleClickedRecord(flags, point);
  // A negative id stands for no sector and is dropped. The stock list pointer is set by the
  // dialog's constructor.
  if (sectorId >= 0 && m_pStockListWnd != nullptr) m_pStockListWnd->SetSector(sectorId);
}

// ---------------------------------------------------------------- the dialog

CStock_BKFX_Dialog::CStock_BKFX_Dialog() {
  m_crBackground = 0;
  m_bRepositionBarsOnSize = true;
  // The group lists share one stock list, so a double click in any of them replaces the sector
  // shown there.
  for (CStock_BKFX_List_Ctrl& list : m_lists) list.m_pStockListWnd = &m_wndStockList;
}

CStock_BKFX_Dialog::~CStock_BKFX_Dialog() {
  // Destroys the window while the lists and the pane manager are still alive, so OnDestroy can use
  // them.
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CStock_BKFX_Dialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::EnterDonHookArea(m_hWnd);
  m_spManager = std::make_shared<CStockDockingPaneManager>();
  m_spManager->InstallDockingPanes(this, true);
  // A closed pane could not be had back: the panes stay.
  m_spManager->SetDefaultPaneOptions(xtpPaneNoCloseable);
  // The tab look is set only if the paint manager is of the expected type; with another one the
  // panes keep their default tabs.
  if (auto* look = dynamic_cast<CStockDockingPanePaintManager*>(m_spManager->GetPaintManager())) {
    auto* tabs = new CStockDocking_RoundTail_TabPaintManager();
    tabs->SetStockAppearance();
    look->SetTabPaintManager(tabs);
  }
  // Pane ids are the group index plus one: groups 0 to 2 become panes 1 to 3. OnDockingPaneNotify
  // and ShowSector count the same way.
  const SSJCBKArray& groups = CStockClassifyCustom::GetSSJCBKArray();
  CMyDockPlan plan;
  plan.AddPane(m_spManager.get(), 1, xtpPaneDockTop, 0, groups[0]._Caption, 0, 1.0, 0.5);
  plan.AddPane(m_spManager.get(), 2, xtpPaneDockLeft, 1, groups[1]._Caption, 1, 1.0, 0.5);
  plan.AddPane(m_spManager.get(), 3, xtpPaneDockLeft, 1, groups[2]._Caption, 1, 1.0, 0.5);
  plan.AddPane(m_spManager.get(), kStockListPane, xtpPaneDockBottom, 3, u"板块明细列表", 0, 1.0, 0.5);
  // While the plan docks the panes each comes into view for a moment; only those in view
  // once it is done get their windows.
  m_bPlanning = true;
  plan.Execute(kPlanSite);
  m_bPlanning = false;
  // Must follow the clearing of m_bPlanning, as a pane shown while it is set gets no window.
  m_spManager->ShowPane(1, TRUE);
  m_spManager->RecalcLayout();
  return 0;
}

void CStock_BKFX_Dialog::OnDestroy() {
  // Released while the dialog's window still exists. From here on OnSize and ShowSector see an
  // empty pointer and leave the panes alone.
  m_spManager.reset();
  CRelayhub::LeaveDonHookArea(m_hWnd);
  CStockDialogBase::OnDestroy();
}

void CStock_BKFX_Dialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  if (m_spManager) m_spManager->RecalcLayout();
}

LRESULT CStock_BKFX_Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  return CStockDialogBase::WindowProc(message, wParam, lParam);
}

LRESULT CStock_BKFX_Dialog::OnDockingPaneNotify(WPARAM code, LPARAM data) {
  // Only the show notice matters; the other codes, and panes passing by during planning, are
  // answered with 1 and left without a window.
  if (code != XTP_DPN_SHOWWINDOW || m_bPlanning) return 1;
  auto* pane = reinterpret_cast<CXTPDockingPane*>(data);
  // A pane that already has its window needs nothing more, so repeated show notices do not fill a
  // list again.
  if (pane == nullptr || pane->GetChild() != nullptr) return 1;
  const int id = pane->GetID();
  CWnd* window = nullptr;
  if (id >= 1 && id <= kGroupCount) {
    CStock_BKFX_List_Ctrl& list = m_lists[static_cast<size_t>(id - 1)];
    // The window is created and filled on first showing only. A group that is never brought into
    // view is never read from the store.
    if (list.m_hWnd == 0 || !::IsWindow(list.m_hWnd)) {
      if (!list.Create(WS_CHILD, CRect(0, 0, 0, 0), this, static_cast<UINT>(id))) return 1;
      list.FillGroup(CStockClassifyCustom::GetSSJCBKArray()[id - 1]._RootName);
    }
    window = &list;
  } else if (id == kStockListPane) {
    if (m_wndStockList.m_hWnd == 0 || !::IsWindow(m_wndStockList.m_hWnd)) {
      // The qualified name picks the base class's Create, which takes the parent and the id. On
      // failure the pane stays empty, and a later show notice tries again.
      if (!m_wndStockList.CStockWndBase::Create(this, kStockListPane)) return 1;
    }
    window = &m_wndStockList;
  } else {
    return 1;
  }
  // The window is made visible before the pane takes it over, as the lists are created without
  // WS_VISIBLE.
  window->ShowWindow(SW_SHOW);
  pane->Attach(window);
  return 1;
}

// Brings a sector into view from its directory ids. Without a live window, or when either id is no
// directory or the parent's name matches no group's root, it does nothing.
void CStock_BKFX_Dialog::ShowSector(int parentDirectoryId, int sectorId) {
  if (m_hWnd == 0 || !::IsWindow(m_hWnd) || !m_spManager) return;
  CXStringT parentName;
  {
    const CStockClassifyBase::RecordPtr parent = CStockClassifyCustom::GetCustomRecordByID(parentDirectoryId);
    const CStockClassifyBase::RecordPtr sector = CStockClassifyCustom::GetCustomRecordByID(sectorId);
    auto classifyLock = CStockClassifyCustom::ReadLock();
    if (parent == nullptr || sector == nullptr || !parent->_IsDirectory || !sector->_IsDirectory) return;
    // The name is copied so that the comparison and the pane work below run after the
    // classification lock is released.
    parentName = parent->_Name;
  }
  const SSJCBKArray& groups = CStockClassifyCustom::GetSSJCBKArray();
  for (int g = 0; g < kGroupCount; ++g) {
    if (parentName != groups[g]._RootName) continue;
    // Has to come before the list is used: showing the pane is what creates and fills a list not
    // seen before. A parent matching group 1 brings up pane 2.
    m_spManager->ShowPane(g + 1, TRUE);
    CStock_BKFX_List_Ctrl& list = m_lists[static_cast<size_t>(g)];
    // The stock list changes only if the sector was found and focused, so the two lists do not
    // show different sectors through this call.
    if (list.m_hWnd != 0 && list.SelectSector(sectorId) >= 0) m_wndStockList.SetSector(sectorId);
    return;
  }
}

BOOL CStock_BKFX_Dialog::PreTranslateMessage(MSG* msg) {
  if (CloseRankingOnEscape(*this, msg, RankingEscapeClose::CloseMessage)) return TRUE;
  return CStockDialogBase::PreTranslateMessage(msg);
}
