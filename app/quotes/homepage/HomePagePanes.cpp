/*
 * Builds the home page's panes: tabs of ranked sectors, the stocks of one sector, the watch list
 * with its button strip, and tabs of news titles with a dialog for the text. A list window
 * registers with CRelayhub in OnCreate and unregisters in OnDestroy; in between, a broadcast
 * reaches its WindowProc, which builds a new container from the memory stores, swaps it in with
 * SetDataContainer and invalidates. The rows then paint themselves column by column from the
 * shared column tables. A double-click on a sector broadcasts its id, and the stock list answers
 * by showing that sector. Tab windows are created only when the docking manager first shows their
 * pane, and pane ids run from 1 while list positions run from 0.
 */
#include "app/quotes/homepage/HomePagePanes.h"

#include <algorithm>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/quotes/homepage/AddCustomStockDialog.h"
#include "app/quotes/lists/FolderTextFile.h"
#include "app/quotes/homepage/HomePagePMWnd.h"
#include "guicommon/dialogkit/SpecialControlWndBase.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "guicommon/Panecommon.h"
#include "platform/core/Files.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/dialogs/Boxes.h"
#include "platform/qt/gdi/Image.h"
#include "platform/qt/frame/Menu.h"
#include "platform/qt/window/WinApp.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/news/NEWSMemoryDb.h"
#include "store/profile/VersionControler.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

IMPLEMENT_DYNAMIC(CHomePageBKJCWnd, CStockWndBase)
IMPLEMENT_DYNAMIC(CHomePageBKJCResposibleStockList, CHomePageSpecialListBase)
IMPLEMENT_DYNAMIC(CHomePageCustomStockListWnd, CStockWndBase)
IMPLEMENT_DYNAMIC(CHomePageNEWSWnd, CStockWndBase)

namespace {

// COLORREF keeps red in the low byte, so these read as blue, green, red: kSelectedFill 0x6A240A is
// red 0x0A, green 0x24, blue 0x6A, a dark blue.
constexpr COLORREF kText = 0xC0C0C0;
constexpr COLORREF kSelectedFill = 0x6A240A;
constexpr COLORREF kWatchBoardName = 0x1478C8;
constexpr COLORREF kWatchStockName = 0x9600C8;
constexpr COLORREF kLeaderText = 0x00BFDE;
constexpr COLORREF kVolumeText = 0x929296;
constexpr COLORREF kAmountText = 0xF4F400;
constexpr COLORREF kCountText = 0xD0B9BB;

// Width, caption and DrawText format of each column. 36 is DT_VCENTER | DT_SINGLELINE (4 + 32), 37
// adds DT_CENTER and 38 adds DT_RIGHT. The position in this table is the case number in
// CHomePageSpecialListSpyIndustryRow::OnDrawRow, so moving or inserting an entry means changing
// that switch too. The widths add up to 580.
constexpr tag_HOMEPAGE_COLUMN_STRUCT kBoardColumns[] = {
    {20, u"", 38},       {120, u"板块名称", 36}, {60, u"涨幅%", 37}, {70, u"成交量", 37}, {70, u"领涨股", 37},
    {40, u"涨数", 37},   {40, u"跌数", 37},      {40, u"家数", 37},  {60, u"总手比%", 37}, {60, u"金额比%", 37}};
constexpr int kBoardColumnCount = static_cast<int>(std::size(kBoardColumns));

// Shared by the sector's stock list and the watch list. The order must match the switch in
// CHomePageBKJCResposibleStockListRow::OnDrawRow; the widths add up to 730, and a narrower row
// loses its rightmost columns.
constexpr tag_HOMEPAGE_COLUMN_STRUCT kQuoteColumns[] = {
    {20, u"", 38},     {80, u"股票名称", 36}, {60, u"现价", 37}, {60, u"涨幅%", 37}, {60, u"昨收", 37},
    {60, u"今开", 37}, {60, u"最高", 37},     {60, u"最低", 37}, {70, u"总手", 37},  {80, u"总额", 37},
    {60, u"现手", 37}, {60, u"换手率%", 37}};
constexpr int kQuoteColumnCount = static_cast<int>(std::size(kQuoteColumns));


// The dotted frame of the change cell.
void DrawCellDashes(CDC* dc, const CRect& cell) {
  // Only the left and right edges are dashed. Rows lie directly below one another, so the pieces
  // of successive rows join into two vertical lines down the column.
  const ARGB colour = Opaque(UITEMPLATE_PAGE_SPLITTER_COLOR);
  DrawDashLine(dc, colour, 1, 1, 2, static_cast<float>(cell.left), static_cast<float>(cell.top),
               static_cast<float>(cell.left), static_cast<float>(cell.bottom));
  DrawDashLine(dc, colour, 1, 1, 2, static_cast<float>(cell.right), static_cast<float>(cell.top),
               static_cast<float>(cell.right), static_cast<float>(cell.bottom));
}

// A stock name in its column, in the row's font (HeiTi_16_8_Font, selected): a name wider
// than the column ("ST中宝科技", "*ST" names) is drawn with narrower letters of the same
// height, and one that does not fit even so ends in an ellipsis; a glyph is never cut.
void DrawNameInCell(CDC* dc, const CXStringT& name, CRect cell, UINT format) {
  // The width is measured in the font the caller has selected, so the row's font must already be
  // in the device context.
  if (dc->GetTextExtent(name).cx <= cell.Width()) {
    dc->DrawText(name, &cell, format);
    return;
  }
  // Made once, never freed: fonts outlive every window that draws with them.
  static CAutoFont* const narrow = new CAutoFont(u"黑体", 16, 7, false);
  CFont* old = dc->SelectObject(narrow);
  // Measured again with the narrow font selected. When even that is too wide, the old font goes
  // back before drawing, so the ellipsis text appears in the normal letters; otherwise it goes
  // back after drawing. Either way the caller gets its own font back, exactly once.
  const bool fits = dc->GetTextExtent(name).cx <= cell.Width();
  if (!fits) dc->SelectObject(old);
  dc->DrawText(name, &cell, fits ? format : format | DT_END_ELLIPSIS);
  if (fits) dc->SelectObject(old);
}

// A header of one of the tables: captions in grey over a splitter line, stopping at the
// first column that does not fit.
void DrawHomePageHeader(CDC* dc, const CRect& rect, const tag_HOMEPAGE_COLUMN_STRUCT* columns, int count) {
  // The previous mode, colour and font are kept and put back at the end, because the device
  // context is shared with whatever is painted next.
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF text = dc->SetTextColor(kText);
  CFont* font = dc->SelectObject(&HeiTi_16_8_Font);
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->MoveTo(rect.left, rect.bottom - 1);
  dc->LineTo(rect.right, rect.bottom - 1);
  // The old pen must be back in the device context before the local pen is destroyed at the end of
  // the function.
  dc->SelectObject(oldPen);
  for (int i = 0; i < count; ++i) {
    CRect cell = GetHomePageColumnRect(columns, i, rect);
    // A column is drawn whole or not at all. With the sector table and a rect from 0 to 300, the
    // right edges are 20, 140, 200, 270 and 340, so four captions are drawn and the fifth ends the
    // loop. The rows use the same test, which keeps header and cells in step.
    if (cell.right > rect.right) break;
    dc->DrawText(columns[i].caption, &cell, static_cast<UINT>(columns[i].format));
  }
  dc->SetBkMode(mode);
  dc->SetTextColor(text);
  dc->SelectObject(font);
}

// Null when there is no application object or it has no main window; callers pass the result
// through Live before using it.
CWnd* MainWindow() {
  CWinApp* app = AfxGetApp();
  return app != nullptr ? app->m_pMainWnd : nullptr;
}

// Shows a message box without an owner window, titled with the application's name, and returns the
// button pressed. It is modal and keeps dispatching messages, so lists can refresh while it is
// open.
int AskUser(const CXStringT& text, UINT type) {
  return ::MessageBox(0, text.c_str(), CVersionControler::GetAppName().c_str(), type);
}

// Accepts null, so the result of a failed dynamic_cast can be passed straight in. It also tells a
// window object that has not been created yet, or whose window is already destroyed, from a usable
// one.
bool Live(const CWnd* wnd) { return wnd != nullptr && wnd->m_hWnd != 0 && ::IsWindow(wnd->m_hWnd); }

}  // namespace

// Sets up a row's text colour, transparent mode and font for as long as the object lives, keeping
// the previous values for the destructor. A selected row is filled here, so the scope must be made
// before anything is drawn in the row, or the fill would cover it. The font and the device context
// must outlive the scope.
CRowTextScope::CRowTextScope(CDC* dc, const CRect& rect, bool selected, COLORREF text, CAutoFont& font,
                             COLORREF selectedFill)
    : m_dc(dc) {
  m_text = dc->SetTextColor(text);
  m_mode = dc->SetBkMode(TRANSPARENT);
  m_font = dc->SelectObject(&font);
  if (selected) dc->FillSolidRect(&rect, selectedFill);
}

// Runs on every way out of a row's drawing code, including an early return, so the next row starts
// from the original state.
CRowTextScope::~CRowTextScope() {
  m_dc->SetTextColor(m_text);
  m_dc->SetBkMode(m_mode);
  m_dc->SelectObject(m_font);
}

// The left edge is the sum of the widths before `index`. In the sector table with rect.left 0,
// column 2 starts at 20 + 120 = 140 and ends at 200. The index is not checked and must lie inside
// the table; the right edge may lie beyond the rect, which callers test for.
CRect GetHomePageColumnRect(const tag_HOMEPAGE_COLUMN_STRUCT* columns, int index, const CRect& rect) {
  int left = rect.left;
  for (int i = 0; i < index; ++i) left += columns[i].width;
  return CRect(left, rect.top, left + columns[index].width, rect.bottom);
}

// Lays the panes out as one group around the first entry. For ids 1, 2 and 3, pane 1 is docked at
// the top with neighbour 0, and panes 2 and 3 both name pane 1, as neighbour and again in the
// argument after the caption. The first entry must therefore come first in the plan.
void CreateHomePageTabs(CWnd* host, CStockDockingPaneManager& manager,
                        const std::vector<tag_HOMEPAGE_TAB_ENTRY>& entries) {
  InstallFixedPaneManager(host, manager);
  // The manager is installed on the host even without entries; only the panes are left out.
  // Calling front() on an empty vector would be undefined.
  if (entries.empty()) return;
  CMyDockPlan plan;
  const int first = entries.front().paneId;
  for (const tag_HOMEPAGE_TAB_ENTRY& entry : entries) {
    const bool isFirst = entry.paneId == first;
    plan.AddPane(&manager, entry.paneId, isFirst ? xtpPaneDockTop : xtpPaneDockLeft, isFirst ? 0 : first,
                 entry.caption, isFirst ? 0 : first, 1.0, 1.0);
  }
  plan.Execute(CRect(0, 0, 800, 700));
  // Comes after Execute, once the plan has placed the panes, and brings up the first of them.
  manager.ShowPane(first, TRUE);
}

// Gives a pane its window at the moment the pane is first shown. `windowOf` maps the pane id to a
// window object, or to null for an id it does not know, in which case the pane stays empty. The
// objects stay with the caller; only their windows are created here.
void AttachTabPaneWindow(CWnd* host, WPARAM code, LPARAM data, const std::function<CStockWndBase*(int)>& windowOf) {
  if (code != XTP_DPN_SHOWWINDOW) return;
  auto* pane = reinterpret_cast<CXTPDockingPane*>(data);
  // A pane that already has a child is left alone, so switching back and forth between tabs does
  // not create or attach a window twice.
  if (pane == nullptr || pane->GetChild() != nullptr) return;
  CStockWndBase* wnd = windowOf(pane->GetID());
  if (wnd == nullptr) return;
  // The pane id becomes the child window's id. The qualified call picks CStockWndBase's own
  // Create, whatever a derived class declares under that name.
  if (!Live(wnd)) wnd->CStockWndBase::Create(host, static_cast<UINT>(pane->GetID()));
  // After a failed creation the pane still has no child, so the next show notification tries
  // again.
  if (!Live(wnd)) return;
  wnd->ShowWindow(SW_SHOW);
  pane->Attach(wnd);
}

// ================================================================ sector monitor

void CHomePageSpecialListSpyIndustryRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect,
                                                   bool, bool selected) {
  // The rank, name and leader columns and the numeric ones all come from values copied into the
  // row by BuildBoardRows, so painting a row here reads nothing from the board or real-time
  // stores.
  CRowTextScope state(dc, rect, selected, kText, HeiTi_16_8_Font, kSelectedFill);
  for (int i = 0; i < kBoardColumnCount; ++i) {
    CRect cell = GetHomePageColumnRect(kBoardColumns, i, rect);
    if (cell.right > rect.right) break;
    const int format = kBoardColumns[i].format;
    switch (i) {
      case 0: DrawIntPrice(dc, cell, m_nRank, 0xFFFFFF, format, System_16_8_Font); break;
      case 1: {
        CRect name = cell;
        name.left += 4;
        // Looked up at paint time, which is why a watch-list change needs only a repaint and no
        // new rows.
        dc->SetTextColor(CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(m_nBoardID) ? kWatchBoardName : kText);
        dc->DrawText(m_strName, &name, static_cast<UINT>(format));
        dc->SetTextColor(kLeaderText);
        break;
      }
      case 2:
        DrawCellDashes(dc, cell);
        DrawPercentPrice(dc, cell, m_fAvgZhangDieFu, format, System_16_8_Font);
        break;
      case 3: DrawAmountPrice(dc, cell, m_fVolume, 0, kVolumeText, format, System_16_8_Font); break;
      case 4:
        dc->SetTextColor(kLeaderText);
        dc->DrawText(m_strLeader, &cell, static_cast<UINT>(format));
        break;
      case 5: DrawIntPrice(dc, cell, m_nRiseCount, kCountText, format, System_16_8_Font); break;
      case 6: DrawIntPrice(dc, cell, m_nFallCount, kCountText, format, System_16_8_Font); break;
      case 7: DrawIntPrice(dc, cell, m_nStockCount, kCountText, format, System_16_8_Font); break;
      case 8: DrawPercentPrice(dc, cell, m_fVolumeRatio, format, System_16_8_Font); break;
      case 9: DrawPercentPrice(dc, cell, m_fAmountRatio, format, System_16_8_Font); break;
      default: break;
    }
  }
}

// Sends the sector's id to whoever registered for the message; CHomePageBKJCResposibleStockList
// receives it in wParam and passes it to ShowBoard.
void CHomePageSpecialListSpyIndustryRow::OnDoubleClick(CSpecialListDataContainerBase*) {
  CRelayhub::UpdateSpyIndustryListItemDoubleClicked(m_nBoardID);
}

// The pointer leads into m_rows and stays valid only while that vector is neither refilled nor
// destroyed. An index outside the rows gives null.
CSpecialListRowBase* CHomePageSpecialListSpyIndustryContainer::GetRow(int index) {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

void CHomePageSpecialListSpyIndustryContainer::FillBoards() { BuildBoardRows(m_nRootID, m_rows); }

// Fills `rows` with the sectors under `rootId`, best average change first. The rows are cleared at
// the start, so an unknown root leaves them empty rather than stale. Each row gets copies, and can
// be painted later without these locks.
void CHomePageSpecialListSpyIndustryContainer::BuildBoardRows(int rootId,
                                                             std::vector<CHomePageSpecialListSpyIndustryRow>& rows) {
  rows.clear();
  const tag_REALTIME_STRUCT* indexes[] = {
      CRealtimeMemoryDb::GetUserfulStockRealTime(static_cast<USERFUL_STOCK_ENUM_TYPE>(0)),
      CRealtimeMemoryDb::GetUserfulStockRealTime(static_cast<USERFUL_STOCK_ENUM_TYPE>(1))};
  // The stores take their own locks in their calls; their records are read under them,
  // one store after the other in the stores' lock order (real-time, boards, market): the
  // quote writer holds the real-time lock while it updates the boards.
  float marketVolume = 0;
  float marketAmount = 0;
  {
    auto quoteLock = CRealtimeMemoryDb::ReadLock();
    for (const tag_REALTIME_STRUCT* index : indexes) {
      // An index without a quote adds nothing. If both are missing, the totals stay 0 and the
      // ratio columns show 0 instead of dividing by it.
      if (index == nullptr) continue;
      marketVolume += index->m_fVolume;
      marketAmount += index->m_fAmount;
    }
  }
  const std::vector<tag_REALTIME_BKJC_STRUCT*>* stored = CHotBKMemoryDb::GetBkVectorByParentDir(rootId);
  if (stored == nullptr) return;
  // The copied vector below holds pointers to the store's records, not the records themselves, so
  // this lock has to last through the sort and the copying loop.
  auto boardLock = CHotBKMemoryDb::ReadLock();
  // Ranked in a copy: the store's own order is the board store's business.
  std::vector<const tag_REALTIME_BKJC_STRUCT*> boards(stored->begin(), stored->end());
  // Descending: changes of 1.2, -0.5 and 3.0 get ranks 2, 3 and 1. The comparison must stay
  // strict, since >= would break what std::sort requires; sectors with equal changes may come in
  // either order.
  std::sort(boards.begin(), boards.end(), [](const tag_REALTIME_BKJC_STRUCT* a, const tag_REALTIME_BKJC_STRUCT* b) {
    return a->m_fAvgZhangDieFu > b->m_fAvgZhangDieFu;
  });
  // Held for the leader names, which are reached through a pointer and copied into the rows below.
  auto nameLock = CMarketMemoryDb::ReadLock();
  rows.resize(boards.size());
  for (size_t i = 0; i < boards.size(); ++i) {
    const tag_REALTIME_BKJC_STRUCT& board = *boards[i];
    CHomePageSpecialListSpyIndustryRow& row = rows[i];
    row.m_nRank = static_cast<int>(i) + 1;
    row.m_nBoardID = board.m_BKID;
    row.m_strName = board.m_BKName;
    row.m_fAvgZhangDieFu = board.m_fAvgZhangDieFu;
    row.m_fVolume = board.m_fTotalVolume;
    row.m_fAmount = board.m_fTotalAmount;
    row.m_fAvgHuanShouLv = board.m_fAvgHuanShouLv;
    row.m_strLeader = board.m_pLeaderName != nullptr ? *board.m_pLeaderName : CXStringT();
    row.m_nRiseCount = board.m_nRiseCount;
    row.m_nFallCount = board.m_nFallCount;
    row.m_nStockCount = board.m_nStockCount;
    // Share of the two indexes' summed volume, in per cent: a sector volume of 250 against a total
    // of 10000 gives 2.5. The division is done in double and narrowed at the end.
    row.m_fVolumeRatio = marketVolume > 0 ? static_cast<float>(static_cast<double>(board.m_fTotalVolume) / marketVolume * 100) : 0;
    row.m_fAmountRatio = marketAmount > 0 ? static_cast<float>(static_cast<double>(board.m_fTotalAmount) / marketAmount * 100) : 0;
  }
}

void CHomePageSpecialListSpyIndustryColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  DrawHomePageHeader(dc, rect, kBoardColumns, kBoardColumnCount);
}

// The window is destroyed while this is still a complete object, so the destroy message reaches
// this class's OnDestroy and the registrations are removed. From a base destructor, virtual calls
// would no longer arrive here.
CHomePageBKJCSpecialList::~CHomePageBKJCSpecialList() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

// The id of the best-ranked sector, since the rows are sorted, or -1 when there is no container of
// this type or it has no rows.
int CHomePageBKJCSpecialList::GetFirstRowID() {
  auto* container = dynamic_cast<CHomePageSpecialListSpyIndustryContainer*>(m_spContainer.get());
  if (container == nullptr || container->m_rows.empty()) return -1;
  return container->m_rows.front().m_nBoardID;
}

int CHomePageBKJCSpecialList::OnCreate(LPCREATESTRUCT createStruct) {
  if (CHomePageSpecialListBase::OnCreate(createStruct) == -1) return -1;
  m_nScrollBarWidth = 16;
  SetDataContainer(
      std::make_shared<CHomePageSpecialListSpyIndustryContainer>(CStockClassifyCustom::GetDirectoryIdByName(m_strShortName)));
  SetColumnObject(std::make_shared<CHomePageSpecialListSpyIndustryColumn>());
  m_nMinBlockWidth = 2260;
  RefreshBoards();
  // Registered last, so the first broadcast finds the container, the columns and the rows in
  // place.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return 1;
}

// The registrations are removed while m_hWnd is still the window they were made for. The last call
// goes straight to CSpecialListCtrl, past CHomePageSpecialListBase, so a cleanup step placed in
// that class's OnDestroy would not run here; LeaveRegistry is called by hand.
void CHomePageBKJCSpecialList::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  LeaveRegistry();
  CSpecialListCtrl::OnDestroy();
}

// New quotes change figures and order, so the rows are rebuilt. A watch-list change affects only
// the colour of the names, so a repaint is enough. Both return 1 as handled.
LRESULT CHomePageBKJCSpecialList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateRealTime)) {
    RefreshBoards();
    return 1;
  }
  if (message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    Invalidate(FALSE);
    return 1;
  }
  return CHomePageSpecialListBase::WindowProc(message, wParam, lParam);
}

// Builds a complete new container and swaps it in, instead of refilling the one the list is
// showing. The directory id is looked up by name each time. The Live test allows a call before the
// window exists.
void CHomePageBKJCSpecialList::RefreshBoards() {
  auto container =
      std::make_shared<CHomePageSpecialListSpyIndustryContainer>(CStockClassifyCustom::GetDirectoryIdByName(m_strShortName));
  container->FillBoards();
  SetDataContainer(container);
  if (Live(this)) Invalidate(FALSE);
}

// Takes the first three sector trees: tree 0 becomes pane 1 with m_lists[0], and so on. Captions
// go to the tabs, root names to the lists. The list windows do not exist until their tab is shown.
CHomePageBKJCWnd::CHomePageBKJCWnd() {
  const SSJCBKArray& trees = CStockClassifyCustom::GetSSJCBKArray();
  for (int i = 0; i < 3; ++i) {
    m_panes.push_back({i + 1, trees[i]._Caption});
    m_lists.push_back(std::make_unique<CHomePageBKJCSpecialList>(trees[i]._RootName));
  }
  m_bRepositionBarsOnSize = true;
  m_bDefaultPaint = true;
  m_bDefaultEraseBkgnd = true;
}

// The window goes first, while m_lists and the pane manager are still alive: the list windows are
// its descendants, and messages during destruction still pass through WindowProc, which uses
// m_lists.
CHomePageBKJCWnd::~CHomePageBKJCWnd() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
  m_lists.clear();
}

int CHomePageBKJCWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  CreateHomePageTabs(this, m_paneManager, m_panes);
  return 1;
}

void CHomePageBKJCWnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  // Run after the base class has handled the new size, so the panes are fitted to the current
  // client area.
  m_paneManager.RecalcLayout();
}

LRESULT CHomePageBKJCWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) {
    // Pane id 1 is list 0. An id outside the lists gives null, and the helper then leaves the pane
    // as it is.
    AttachTabPaneWindow(this, wParam, lParam, [this](int id) -> CStockWndBase* {
      return id >= 1 && id <= static_cast<int>(m_lists.size()) ? m_lists[static_cast<size_t>(id - 1)].get() : nullptr;
    });
    return 1;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}

// ================================================================ a sector's stocks

tag_REALTIME_STRUCT CHomePageBKJCResposibleStockListRow::CopyQuote() const {
  // Returns the whole quote as it stood at one moment, with the lock held only for the copy. The
  // m_pMarket pointer is copied too, but not the market record behind it, so the name still has to
  // be read under the market store's lock. Without a quote the result is a default record.
  tag_REALTIME_STRUCT quote;
  if (m_pRealTime == nullptr) return quote;
  auto lock = CRealtimeMemoryDb::ReadLock();
  quote = *m_pRealTime;
  return quote;
}

void CHomePageBKJCResposibleStockListRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect,
                                                    bool, bool selected) {
  // The figures of one moment, and the name under the market store's lock: both stores
  // are written on the quote thread while the row paints.
  const tag_REALTIME_STRUCT copy = CopyQuote();
  const tag_REALTIME_STRUCT* quote = &copy;
  // Such a row stays completely blank, without even the selection fill, because the CRowTextScope
  // that paints the fill is made further down.
  if (m_pRealTime == nullptr || quote->m_pMarket == nullptr) return;
  CXStringT stockName;
  {
    auto lock = CMarketMemoryDb::ReadLock();
    stockName = quote->m_pMarket->StockName;
  }
  CRowTextScope state(dc, rect, selected, kText, HeiTi_16_8_Font, kSelectedFill);
  // Passed as the reference value with each price column; the previous close itself is drawn in
  // column 4 with the same figure as value and reference.
  const float close = quote->m_fLastClose;
  for (int i = 0; i < kQuoteColumnCount; ++i) {
    CRect cell = GetHomePageColumnRect(kQuoteColumns, i, rect);
    if (cell.right > rect.right) break;
    const int format = kQuoteColumns[i].format;
    switch (i) {
      case 0: DrawIntPrice(dc, cell, m_nRank, 0xFFFFFF, format, System_16_8_Font); break;
      case 1: {
        CRect name = cell;
        name.left += 4;
        // The watch list itself shows every name alike; other lists mark its stocks.
        if (m_bMarkWatchList && CCustomChoiceMemoryDb::ExistStockID(quote->m_StockID)) dc->SetTextColor(kWatchStockName);
        DrawNameInCell(dc, stockName, name, static_cast<UINT>(format));
        dc->SetTextColor(kText);
        break;
      }
      case 2: DrawFloatPrice(dc, cell, quote->m_fNewPrice, close, format, System_16_8_Font); break;
      case 3:
        DrawCellDashes(dc, cell);
        DrawPercentPrice(dc, cell, quote->m_fZhangDieFu, format, System_16_8_Font);
        break;
      case 4: DrawFloatPrice(dc, cell, close, close, format, System_16_8_Font); break;
      case 5: DrawFloatPrice(dc, cell, quote->m_fOpen, close, format, System_16_8_Font); break;
      case 6: DrawFloatPrice(dc, cell, quote->m_fHigh, close, format, System_16_8_Font); break;
      case 7: DrawFloatPrice(dc, cell, quote->m_fLow, close, format, System_16_8_Font); break;
      case 8: DrawAmountPrice(dc, cell, quote->m_fVolume, 0, kVolumeText, format, System_16_8_Font); break;
      case 9: DrawAmountPrice(dc, cell, quote->m_fAmount, 0, kAmountText, format, System_16_8_Font); break;
      case 10: DrawAmountPrice(dc, cell, quote->m_fXianShou, 0, kVolumeText, format, System_16_8_Font); break;
      case 11: DrawPercentPrice(dc, cell, quote->m_fHuanShouLv, format, System_16_8_Font); break;
      default: break;
    }
  }
}

// Puts the stock on the recent list and then selects it through the main window. The id is copied
// into a local and no member is read after that, so the row need not survive what these calls set
// off. A row without a quote, or a stock the market store does not know, does nothing.
void CHomePageBKJCResposibleStockListRow::OnDoubleClick(CSpecialListDataContainerBase*) {
  if (m_pRealTime == nullptr) return;
  CWnd* main = MainWindow();
  const int stockId = m_nStockID;
  if (!Live(main) || !CMarketMemoryDb::ExistStockId(stockId)) return;
  CRecallStockMemoryDb::AddRecallStock(stockId, false);
  CRelayhub::SelectStock(main->m_hWnd, stockId, true, true);
}

CSpecialListRowBase* CHomePageQuoteListContainer::GetRow(int index) {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

// Turns stock ids into ranked rows, highest change first. Ids without a real-time record are
// dropped, so there may be fewer rows than ids: for ids 10, 20 and 30 with changes 1.5, none and
// 4.0, the rows are 30 with rank 1 and 10 with rank 2.
void CHomePageQuoteListContainer::FillFromStockIds(const std::vector<int>& stockIds) {
  struct Entry {
    const tag_REALTIME_STRUCT* quote;
    int stockId;
    float change;
  };
  std::vector<Entry> entries;
  entries.reserve(stockIds.size());
  for (int id : stockIds) {
    if (const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::GetRealTime(id)) entries.push_back({quote, id, 0});
  }
  {
    // The order is that of the changes at one moment, read under the store's lock.
    auto lock = CRealtimeMemoryDb::ReadLock();
    for (Entry& entry : entries) entry.change = entry.quote->m_fZhangDieFu;
  }
  // Sorts the copied changes, not the live ones. Quotes arriving during the sort could otherwise
  // make the comparisons contradict each other, which std::sort does not allow.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.change > b.change; });
  // On a container that already has rows, resize keeps the old objects, and the loop sets only
  // rank, quote and id; other fields such as m_bMarkWatchList keep their earlier values.
  m_rows.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    m_rows[i].m_nRank = static_cast<int>(i) + 1;
    m_rows[i].m_pRealTime = entries[i].quote;
    m_rows[i].m_nStockID = entries[i].stockId;
  }
}

CHomePageBKJCResposibleStockListContainer::CHomePageBKJCResposibleStockListContainer(int boardId) {
  // -2 asks for the first sector in the store. Any other value, -1 included, is taken as it is;
  // with an empty store the result is -1, for which GetBoardStockIds returns nothing.
  if (boardId != -2) {
    m_nBoardID = boardId;
    return;
  }
  // A board's id never changes once the store is built; the call takes the store's lock
  // itself (it is not recursive).
  const tag_REALTIME_BKJC_STRUCT* first = CHotBKMemoryDb::GetFirstBkRecord();
  m_nBoardID = first != nullptr ? first->m_BKID : -1;
}

// Returns the ids of the stocks filed under a sector; a negative sector id gives an empty list.
// GetStockUnderDir is called before the read lock is taken, and the records it hands back are then
// read under the lock.
std::vector<int> GetBoardStockIds(int boardId) {
  std::vector<int> stockIds;
  std::vector<CStockClassifyBase::RecordPtr> entries;
  if (boardId >= 0) CStockClassifyCustom::GetStockUnderDir(boardId, entries);
  auto lock = CStockClassifyCustom::ReadLock();
  for (CStockClassifyBase::RecordPtr entry : entries) {
    if (entry != nullptr) stockIds.push_back(entry->_StockId);
  }
  return stockIds;
}

void CHomePageBKJCResposibleStockListContainer::FillStocks() { FillFromStockIds(GetBoardStockIds(m_nBoardID)); }

void CHomePageQuoteColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  DrawHomePageHeader(dc, rect, kQuoteColumns, kQuoteColumnCount);
}

CHomePageBKJCResposibleStockList::~CHomePageBKJCResposibleStockList() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CHomePageBKJCResposibleStockList::OnCreate(LPCREATESTRUCT createStruct) {
  if (CHomePageSpecialListBase::OnCreate(createStruct) == -1) return -1;
  auto container = std::make_shared<CHomePageBKJCResposibleStockListContainer>();
  // A sector set on the list beforehand is used only if the classification knows it. Otherwise the
  // container keeps the first sector, which its default constructor chose.
  if (CStockClassifyCustom::GetCustomRecordByID(m_nBoardID) != nullptr) container->m_nBoardID = m_nBoardID;
  CXStringT name;
  if (CStockClassifyCustom::GetDirectoryNameById(container->m_nBoardID, name)) {
    SetTitleText(u"[" + name + u"]板块明细:");
  } else {
    SetTitleText(u"板块明细:");
  }
  m_nScrollBarWidth = 15;
  SetDataContainer(container);
  SetColumnObject(std::make_shared<CHomePageQuoteColumn>());
  m_nMinBlockWidth = 2260;
  Refresh();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSpyIndustryListItemDoubleClicked);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return 1;
}

void CHomePageBKJCResposibleStockList::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSpyIndustryListItemDoubleClicked);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  LeaveRegistry();
  CSpecialListCtrl::OnDestroy();
}

LRESULT CHomePageBKJCResposibleStockList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateRealTime)) {
    Refresh();
    return 1;
  }
  if (message == StockMessage(SMT_UpdateSpyIndustryListItemDoubleClicked)) {
    // The id sent by the double-clicked sector row arrives in wParam.
    ShowBoard(static_cast<int>(wParam));
    return 1;
  }
  if (message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    Invalidate(FALSE);
    return 1;
  }
  return CHomePageSpecialListBase::WindowProc(message, wParam, lParam);
}

// Rebuilds the rows of the sector now shown, whose id is kept by the container. Without such a
// container -1 is passed, giving an empty list rather than jumping to the first sector. Unlike
// ShowBoard, this leaves the top row and the selected row alone.
void CHomePageBKJCResposibleStockList::Refresh() {
  auto* current = dynamic_cast<CHomePageBKJCResposibleStockListContainer*>(m_spContainer.get());
  auto container = std::make_shared<CHomePageBKJCResposibleStockListContainer>(current != nullptr ? current->m_nBoardID : -1);
  container->FillStocks();
  SetDataContainer(container);
  if (Live(this)) Invalidate(FALSE);
}

// Switches the list to another sector. The id travels in the new container, from which later
// refreshes take it; the list's own m_nBoardID, used in OnCreate, does not change.
void CHomePageBKJCResposibleStockList::ShowBoard(int boardId) {
  auto container = std::make_shared<CHomePageBKJCResposibleStockListContainer>(boardId);
  container->FillStocks();
  CXStringT name;
  if (CStockClassifyCustom::GetDirectoryNameById(boardId, name) && !name.empty()) {
    SetTitleText(u"<" + name + u">板块明细");
  } else {
    SetTitleText(u"板块明细");
  }
  SetDataContainer(container);
  // The old scroll position and selection refer to rows of the previous sector, so both are reset
  // before the layout is worked out for the new number of rows.
  m_nTopRow = 0;
  m_nSelectedRow = -1;
  if (Live(this)) {
    CRect client;
    GetClientRect(&client);
    RecalcLayout(client);
    Invalidate(FALSE);
  }
}

void CHomePageBKJCResposibleStockList::OnDrawTitleBar(CDC* dc, const CRect& rect) {
  // Without a title neither text nor splitter line is drawn. When there is one, the line takes the
  // lowest pixel row of the area.
  if (!m_spTitle || m_spTitle->empty()) return;
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->MoveTo(rect.left, rect.bottom - 1);
  dc->LineTo(rect.right, rect.bottom - 1);
  dc->SelectObject(oldPen);
  const int mode = dc->SetBkMode(TRANSPARENT);
  const COLORREF text = dc->SetTextColor(kText);
  CFont* font = dc->SelectObject(&HeiTi_16_8_Font);
  CRect area = rect;
  dc->DrawText(*m_spTitle, &area, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  dc->SetBkMode(mode);
  dc->SetTextColor(text);
  dc->SelectObject(font);
}

// ================================================================ watch list

namespace {

// These ids share one number space: strip buttons, menu commands and the two buttons of an empty
// list, which use kAddCommand and kImportCommand as their own ids. Folder commands start at 10000,
// clear of them all; folder i is 10000 + i.
constexpr UINT kFolderButtonId = 900;
constexpr UINT kFolderMenuButtonId = 901;
constexpr UINT kManagerButtonId = 902;
constexpr UINT kAddCommand = 903;
constexpr UINT kDeleteCommand = 904;
constexpr UINT kClearCommand = 905;
constexpr UINT kImportCommand = 906;
constexpr UINT kExportCommand = 907;
constexpr UINT kFirstFolderCommand = 10000;

class CHomePageCustomStockListContainer : public CHomePageQuoteListContainer {
 public:
  int GetTitleHeight() override { return 20; }
  int GetHeaderHeight() override { return 20; }
  int GetRowHeight() override { return 20; }

  // Loads one folder, or all stocks when `folder` is kAllFolders. The marks are cleared after
  // FillFromStockIds because that call creates the rows; every stock here is on the watch list, so
  // colouring the names would tell the user nothing.
  void Fill(const CXStringT& folder) {
    std::vector<int32_t> ids;
    if (folder == CHomePageCustomStockList::kAllFolders) {
      CCustomChoiceMemoryDb::GetAllStock(ids);
    } else {
      CCustomChoiceMemoryDb::GetStockUnderDir(folder, ids);
    }
    FillFromStockIds(std::vector<int>(ids.begin(), ids.end()));
    for (CHomePageBKJCResposibleStockListRow& row : m_rows) row.m_bMarkWatchList = false;
  }
};

}  // namespace

CHomePageCustomStockList::~CHomePageCustomStockList() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
  // The icons are destroyed after the window, since the add and import buttons hold these handles
  // while they can still paint. A handle stays null if the list was never shown empty.
  for (HICON icon : {m_hAddIcon, m_hImportIcon}) {
    if (icon != nullptr) ::DestroyIcon(icon);
  }
}

int CHomePageCustomStockList::OnCreate(LPCREATESTRUCT createStruct) {
  if (CHomePageSpecialListBase::OnCreate(createStruct) == -1) return -1;
  m_nScrollBarWidth = 15;
  SetDataContainer(std::make_shared<CHomePageCustomStockListContainer>());
  SetColumnObject(std::make_shared<CHomePageQuoteColumn>());
  m_nMinBlockWidth = 2260;
  Refresh();
  // Only quotes are registered here. Watch-list changes reach this list through
  // CHomePageCustomTriangleButton, which rebuilds its menu and then calls Refresh or ShowFolder.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  return 1;
}

void CHomePageCustomStockList::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  LeaveRegistry();
  CSpecialListCtrl::OnDestroy();
}

void CHomePageCustomStockList::OnSize(UINT type, int cx, int cy) {
  CHomePageSpecialListBase::OnSize(type, cx, cy);
  // The buttons of an empty list are centred on the client area, so they move with each new size.
  UpdateEmptyButtons();
}

LRESULT CHomePageCustomStockList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateRealTime)) {
    Refresh();
    return 1;
  }
  return CHomePageSpecialListBase::WindowProc(message, wParam, lParam);
}

// The add and import buttons of an empty list are children of this list, but the work is done by
// the manager button in the strip. The path runs from the parent pane to its strip and on to that
// button's RunCommand. The command counts as handled even when no such button is found.
BOOL CHomePageCustomStockList::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == kAddCommand || id == kImportCommand) {
    CWnd* pane = GetParent();
    if (!Live(pane)) return TRUE;
    auto* owner = dynamic_cast<CHomePageCustomStockListWnd*>(pane);
    auto* manager = owner != nullptr ? dynamic_cast<CHomePageCustomManagerButton*>(owner->m_strip.FindButton(kManagerButtonId))
                                     : nullptr;
    if (Live(manager)) manager->RunCommand(id);
    return TRUE;
  }
  return CHomePageSpecialListBase::OnCommand(wParam, lParam);
}

namespace {

// The row's stock id, or -1 for a null row, a row of another type or a row without a quote, so
// callers need only one test.
int QuoteRowStock(CSpecialListRowBase* row) {
  auto* quoteRow = dynamic_cast<CHomePageBKJCResposibleStockListRow*>(row);
  return quoteRow != nullptr && quoteRow->m_pRealTime != nullptr ? quoteRow->m_nStockID : -1;
}

}  // namespace

void CHomePageCustomStockList::Refresh() {
  // The selection follows its stock through a re-sort, so that a delete takes the stock
  // the user chose; a stock no longer listed leaves nothing selected.
  const int selectedStock = m_nSelectedRow >= 0 ? QuoteRowStock(GetRowAt(m_nSelectedRow)) : -1;
  auto container = std::make_shared<CHomePageCustomStockListContainer>();
  container->Fill(m_strFolder);
  SetDataContainer(container);
  // If the selected stock moves from row 4 to row 1 in the new order, the selection becomes 1.
  // When no stock was selected, m_nSelectedRow is left as it was.
  if (selectedStock >= 0) {
    m_nSelectedRow = -1;
    for (int i = 0; i < container->GetRowCount(); ++i) {
      if (QuoteRowStock(container->GetRow(i)) == selectedStock) m_nSelectedRow = i;
    }
  }
  if (Live(this)) Invalidate(FALSE);
  // Must follow SetDataContainer, because it decides by the row count of the current container.
  UpdateEmptyButtons();
}

// Hides the add and import buttons when the list has rows and shows them in the middle when it has
// none. The buttons and icons are made the first time they are needed and reused afterwards.
void CHomePageCustomStockList::UpdateEmptyButtons() {
  if (m_spContainer && m_spContainer->GetRowCount() > 0) {
    for (CDFCFStyleIconTextButton* button : {&m_addButton, &m_importButton}) {
      if (Live(button)) button->ShowWindow(SW_HIDE);
    }
    return;
  }
  if (!Live(this)) return;
  if (m_hAddIcon == nullptr) m_hAddIcon = ::LoadIcon(444, 16, 16);
  if (m_hImportIcon == nullptr) m_hImportIcon = ::LoadIcon(445, 16, 16);
  const struct {
    CDFCFStyleIconTextButton* button;
    const char16_t* caption;
    UINT id;
    HICON icon;
  } buttons[] = {{&m_addButton, u"添加自选", kAddCommand, m_hAddIcon},
                 {&m_importButton, u"导入自选", kImportCommand, m_hImportIcon}};
  for (const auto& b : buttons) {
    if (Live(b.button)) continue;
    b.button->m_hIcon = b.icon;
    b.button->SetButtonFont(u"宋体", false, 6, 12);
    b.button->m_crNormalText = b.button->m_crText = 0x00FFFF;
    b.button->m_crHoverText = 0xFFFFFF;
    b.button->m_bAutoWidth = false;
    b.button->m_bAutoHeight = false;
    b.button->m_nWidth = 80;
    b.button->m_nHeight = 18;
    b.button->Create(b.caption, this, b.id);
  }
  CRect client;
  GetClientRect(&client);
  // In a client area of 600 by 400, x0 is 300 and y0 is 190: the buttons cover 200 to 280 and 320
  // to 400, leaving 20 pixels on either side of the centre.
  const int x0 = (client.left + client.right) / 2;
  const int y0 = (client.top + client.bottom) / 2 - 10;
  m_addButton.MoveWindow(x0 - 100, y0, 80, 18);
  m_importButton.MoveWindow(x0 + 20, y0, 80, 18);
  m_addButton.ShowWindow(SW_SHOW);
  m_importButton.ShowWindow(SW_SHOW);
}

// The stock id and name are taken before the question is asked. Quotes can re-sort the rows while
// the box is open, but the stock removed is still the one named in it. The broadcast goes out only
// after a successful delete, and answering no ends without a further message.
void CHomePageCustomStockList::DeleteSelectedStock() {
  const int stockId = QuoteRowStock(GetRowAt(m_nSelectedRow));
  // The name is copied under the market store's lock, which the quote driver writes under.
  CXStringT name;
  if (stockId >= 0 && CMarketMemoryDb::GetStockName(stockId, name) && CCustomChoiceMemoryDb::ExistStockID(stockId)) {
    if (AskUser(u"将<" + name + u">从自选股里移除？", MB_YESNO) == IDYES &&
        CCustomChoiceMemoryDb::DeleteStock(stockId)) {
      CRelayhub::UpdateCustomChoiceLibChanged();
    }
    return;
  }
  AskUser(u"请选择一个自选股!", MB_OK);
}

CHomePageCustomManagerButton::CHomePageCustomManagerButton() {
  m_bTrackMouseHover = true;
  m_bSeparator = false;
  m_bMenuOnWholeButton = true;
  m_crNormalText = m_crText = 0xFFFFFF;
  m_crHoverText = 0x00FFFF;
  m_crPressedText = 0xC6C6C6;
  m_crNormalFace = m_crPressedFace = m_crHoverFace = 0;
}

void CHomePageCustomManagerButton::BuildMenu() {
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenu(menu, MF_STRING, kAddCommand, u"添加自选");
  ::AppendMenu(menu, MF_STRING, kDeleteCommand, u"删除自选");
  ::AppendMenu(menu, MF_STRING, kClearCommand, u"清空自选");
  ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenu(menu, MF_STRING, kImportCommand, u"导入");
  ::AppendMenu(menu, MF_STRING, kExportCommand, u"导出");
  // The local handle is destroyed right after this call, so the button has to work with its own
  // copy of the menu.
  AttachMenuCopy(menu, true);
  ::DestroyMenu(menu);
}

void CHomePageCustomManagerButton::OnMenuItemSelected(UINT id, const CXStringT&) { RunCommand(id); }

void CHomePageCustomManagerButton::OnClicked(UINT id) { RunCommand(id); }

// The single entry for menu choices, clicks and the buttons of an empty list. An id other than the
// five commands does nothing. Commands that open a dialog or box block here until it closes.
void CHomePageCustomManagerButton::RunCommand(UINT id) {
  if (m_pPane == nullptr || !Live(m_pPane)) return;
  switch (id) {
    case kAddCommand: {
      CSpecialControlWndBase<CHomePageAddCustomStockDialog> dialog;
      dialog.DoModal(CHomePageAddCustomStockDialog::kCaption, CRect(0, 0, 1024, 768), this);
      break;
    }
    case kDeleteCommand: m_pPane->m_list.DeleteSelectedStock(); break;
    case kClearCommand: {
      // Counted first, so an empty watch list gets an error message instead of a question about
      // removing 0 stocks.
      const size_t count = CCustomChoiceMemoryDb::GetAllCustomStockCount();
      if (count == 0) {
        AskUser(u"错误：尚未挑选任何自选股票！", MB_OK | MB_ICONERROR);
        break;
      }
      CXStringT text;
      text.Format(u"将全部移除您精心挑选的%d支自选股配?", static_cast<int>(count));
      if (AskUser(text, MB_YESNO) == IDYES) {
        CCustomChoiceMemoryDb::ClearAllCustomStock();
        CRelayhub::UpdateCustomChoiceLibChanged();
      }
      break;
    }
    case kImportCommand: ImportFile(ChooseFile(true)); break;
    case kExportCommand: ExportFile(ChooseFile(false)); break;
    default: break;
  }
}

// Shows the open or save dialog and returns the trimmed path, or an empty string on cancel, which
// ImportFile and ExportFile take as nothing to do. OFN_NOCHANGEDIR keeps the process's current
// directory, so browsing does not shift relative paths used elsewhere.
CXStringT CHomePageCustomManagerButton::ChooseFile(bool open) {
  CFileDialog dialog(open ? TRUE : FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                     nullptr, this);
  // The hook area and the escape lock cover exactly the time the dialog is open and are undone in
  // reverse order. Both must be released before the early return for a cancelled dialog, or they
  // would stay in force.
  CRelayhub::EnterDonHookArea(m_hWnd);
  CRelayhub::SetIsLockDialogEscape(true);
  const bool chosen = dialog.DoModal() == IDOK;
  CRelayhub::SetIsLockDialogEscape(false);
  CRelayhub::LeaveDonHookArea(m_hWnd);
  if (!chosen) return CXStringT();
  CXStringT path = dialog.GetPathName();
  path.Trim();
  return path;
}

void CHomePageCustomManagerButton::ImportFile(const CXStringT& path) {
  // The pane is tested again because the file dialog dispatched messages while it was open, and
  // the pane may have been closed meanwhile.
  if (path.empty() || m_pPane == nullptr || !Live(m_pPane)) return;
  // A text stopped by a bad line still leaves the folders read before it in the store, and
  // the views follow them as after a whole import.
  if (!ImportFolderTextFile(0, path, &CCustomChoiceMemoryDb::Import, &CCustomChoiceMemoryDb::Export)) return;
  m_pPane->m_list.Refresh();
  // The other watch-list views and the marked names follow the imported folders.
  CRelayhub::UpdateCustomChoiceLibChanged();
}

void CHomePageCustomManagerButton::ExportFile(const CXStringT& path) {
  if (path.empty() || m_pPane == nullptr || !Live(m_pPane)) return;
  ExportFolderTextFile(0, path, CCustomChoiceMemoryDb::Export());
}

CHomePageCustomTriangleButton::~CHomePageCustomTriangleButton() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

void CHomePageCustomTriangleButton::BuildFolderMenu() {
  m_folders.clear();
  CCustomChoiceMemoryDb::GetAllDirectory(m_folders);
  // The entry for all stocks goes in front: with folders A and B, the menu has 10000 for all,
  // 10001 for A and 10002 for B.
  m_folders.insert(m_folders.begin(), CHomePageCustomStockList::kAllFolders);
  HMENU menu = ::CreatePopupMenu();
  for (size_t i = 0; i < m_folders.size(); ++i) {
    ::AppendMenu(menu, MF_STRING, kFirstFolderCommand + i, m_folders[i].c_str());
  }
  AttachMenuCopy(menu, false);
  ::DestroyMenu(menu);
}

int CHomePageCustomTriangleButton::OnCreate(LPCREATESTRUCT createStruct) {
  if (CDFCFTriangleStyleButton::OnCreate(createStruct) == -1) return -1;
  BuildFolderMenu();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return 1;
}

void CHomePageCustomTriangleButton::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CDFCFTriangleStyleButton::OnDestroy();
}

// The folder is found by the menu text, not by the id, so the entries must show the folder names
// unchanged.
void CHomePageCustomTriangleButton::OnMenuItemSelected(UINT, const CXStringT& text) {
  if (m_pPane == nullptr || !Live(m_pPane)) return;
  m_pPane->ShowFolder(text);
}

LRESULT CHomePageCustomTriangleButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    // The menu is rebuilt on every watch-list change, even when no pane is attached, so that new,
    // renamed or removed folders appear in it.
    BuildFolderMenu();
    if (m_pPane == nullptr || !Live(m_pPane)) return 0;
    const CXStringT& shown = m_pPane->m_list.m_strFolder;
    // The shown folder stays only while it still holds stocks. If it was emptied or removed, the
    // pane falls back to the view of all stocks instead of keeping an empty list under an old
    // name.
    if (shown != CHomePageCustomStockList::kAllFolders && CCustomChoiceMemoryDb::GetStockCountUnderDir(shown) > 0) {
      m_pPane->m_list.Refresh();
    } else {
      m_pPane->ShowFolder(CHomePageCustomStockList::kAllFolders);
    }
    return 1;
  }
  return CDFCFTriangleStyleButton::WindowProc(message, wParam, lParam);
}

CHomePageCustomStockListWnd::CHomePageCustomStockListWnd() : m_strip(this) { m_strip.m_nLeftSpacing = 1; }

CHomePageCustomStockListWnd::~CHomePageCustomStockListWnd() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CHomePageCustomStockListWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  m_list.CStockWndBase::Create(this, 99);
  m_list.ShowWindow(SW_SHOW);

  auto* folder = new CDFCFStyleButton();
  m_strip.m_spLeftButtons->push_back(folder);
  folder->SetButtonFont(u"宋体", false, 6, 12);
  folder->Create(u" 所有自选 ", this, kFolderButtonId);

  auto* triangle = new CHomePageCustomTriangleButton();
  m_strip.m_spLeftButtons->push_back(triangle);
  // Set before Create, so a message the button handles during or after its creation already finds
  // the pane; without it, the handlers that need the pane return early.
  triangle->m_pPane = this;
  triangle->SetButtonFont(u"宋体", false, 6, 12);
  triangle->Create(u"中", this, kFolderMenuButtonId);

  auto* manager = new CHomePageCustomManagerButton();
  m_strip.m_spRightButtons->push_back(manager);
  manager->m_pPane = this;
  manager->SetButtonFont(u"宋体", false, 6, 12);
  manager->Create(u" 自选管理 ", this, kManagerButtonId);
  // The manager's menu is built from outside once its window exists, whereas the triangle button
  // builds its folder menu in its own OnCreate.
  if (Live(manager)) manager->BuildMenu();

  // Both left-hand buttons size themselves to their captions. The folder button needs this most,
  // as ShowFolder gives it names of varying length.
  for (CStockButtonBase* button : {static_cast<CStockButtonBase*>(folder), static_cast<CStockButtonBase*>(triangle)}) {
    button->m_bAutoWidth = true;
    button->m_bTrackMouseHover = true;
    button->m_bTrackMouseLeave = true;
    button->UpdateSize();
  }
  return 1;
}

void CHomePageCustomStockListWnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  // The top 20 pixels belong to the button strip. In a pane lower than that, the height is held at
  // 0: a cy of 12 would otherwise give -8.
  if (Live(&m_list)) m_list.MoveWindow(0, 20, cx, std::max(cy - 20, 0));
  LayoutStrip();
}

// Places the left group from x 2 rightwards and the right group from 2 pixels inside the right
// edge leftwards; for a client 500 wide, that edge is 498. It must run again whenever the size or
// a button's caption changes.
void CHomePageCustomStockListWnd::LayoutStrip() {
  CRect client;
  GetClientRect(&client);
  m_strip.m_nLeftX = 2;
  m_strip.m_nRightX = client.Width() - 2;
  m_strip.m_nTop = 1;
  m_strip.LayoutLeftToRight();
  m_strip.LayoutRightToLeft();
}

// Makes `name` the shown folder: the caption changes first and the strip is laid out anew for it,
// then the list reloads. m_strFolder must be set before Refresh, which reads it.
void CHomePageCustomStockListWnd::ShowFolder(const CXStringT& name) {
  if (CStockButtonBase* folder = m_strip.FindButton(kFolderButtonId)) {
    folder->SetCaption(name);
    LayoutStrip();
  }
  m_list.m_strFolder = name;
  m_list.Refresh();
}

void CHomePageCustomStockListWnd::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, RGB(0, 0, 0));
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* old = dc->SelectObject(&pen);
  // Row 19 is the last one of the strip, directly above the list, which starts at 20.
  dc->MoveTo(client.left, client.top + 19);
  dc->LineTo(client.right, client.top + 19);
  dc->SelectObject(old);
}

// ================================================================ news

void CHomePageNEWSListRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                     bool selected) {
  if (m_pNews == nullptr) return;
  const COLORREF text = dc->SetTextColor(0x00C0C0);
  const int mode = dc->SetBkMode(TRANSPARENT);
  CFont* font = dc->SelectObject(&SongTi_14_7_Font);
  if (selected) dc->FillSolidRect(&rect, kSelectedFill);
  CRect area = rect;
  dc->DrawText(m_pNews->m_Title, &area, 36);
  dc->SetTextColor(text);
  dc->SetBkMode(mode);
  dc->SelectObject(font);
}

void CHomePageNEWSListRow::OnDoubleClick(CSpecialListDataContainerBase* container) {
  if (m_pNews == nullptr || container == nullptr) return;
  // The way from row to pane runs through the container's owner, the list, and the list's
  // m_pOwner, which CHomePageNEWSWnd sets when the tab is first shown. If any link is missing,
  // nothing opens.
  auto* list = dynamic_cast<CHomePageNEWSList*>(container->m_pOwner);
  CHomePageNEWSWnd* pane = list != nullptr ? list->m_pOwner : nullptr;
  if (!Live(pane)) return;
  pane->m_contentDialog.ShowNews(pane, m_pNews);
}

CHomePageNEWSContentDialog::CHomePageNEWSContentDialog() {
  m_crBackground = 0;
  m_bCenter = true;
}

CHomePageNEWSContentDialog::~CHomePageNEWSContentDialog() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

// Shows a news record in the dialog, reusing the window if it is still open. The count of requests
// starts again at 0 for each opening. Only the pointer to the record is kept, so the text can be
// read again when it arrives later.
void CHomePageNEWSContentDialog::ShowNews(CWnd* owner, const tag_DUV_NEWS_STRUCT* news) {
  m_pNews = news;
  m_nAsked = 0;
  CXStringT caption;
  if (news != nullptr) {
    auto lock = CNEWSMemoryDb::ReadLock();
    caption = news->m_Title;
  }
  if (!Live(this) && !CreatePopup(caption, CRect(0, 0, 800, 600), owner)) return;
  // A reused window still carries the caption of the previous news, so it is set here in both
  // cases.
  SetWindowText(caption.c_str());
  ShowContent();
  ShowWindow(SW_SHOW);
}

// Copies the text under the lock and releases it before asking the server or touching the edit
// window. WindowProc calls this on each arriving news text: the message is not matched to a
// record, so the shown one is simply read again, and if it is still empty the placeholder stays
// and another request may go out.
void CHomePageNEWSContentDialog::ShowContent() {
  if (m_pNews == nullptr || !Live(this)) return;
  CXStringT text;
  {
    auto lock = CNEWSMemoryDb::ReadLock();
    text = m_pNews->m_Content;
  }
  if (text.empty()) {
    // Asked once per opening and again on a later type 64 while still empty, at most
    // kMaxAsks times: a server that never sends the text must not be asked for ever.
    if (m_nAsked < kMaxAsks) {
      ++m_nAsked;
      AskContent(*m_pNews);
    }
    text = kLoading;
  }
  m_edit.ShowText(text);
}

CXStringT CHomePageNEWSContentDialog::GetShownText() const { return m_edit.GetShownText(); }

void CHomePageNEWSContentDialog::AskContent(const tag_DUV_NEWS_STRUCT& news) {
  CStockDriverInterFace::Ask_NEWS_TITLE_CONTENT(news.m_Key);
}

int CHomePageNEWSContentDialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  // Created with an empty rectangle; OnSize stretches it over the whole client area. If it cannot
  // be created, the dialog's creation fails with it.
  if (!m_edit.CreateEx(0, CStockWndBase::StockWndClass(), u"", WS_CHILD, CRect(0, 0, 0, 0), this, 888)) return -1;
  m_edit.ShowWindow(SW_SHOW);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateNewsContent);
  return 1;
}

void CHomePageNEWSContentDialog::OnDestroy() {
  // With the record cleared, a later ShowContent returns at once instead of using it for a closed
  // dialog.
  m_pNews = nullptr;
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateNewsContent);
  CStockDialogBase::OnDestroy();
}

void CHomePageNEWSContentDialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  if (Live(&m_edit)) m_edit.MoveWindow(0, 0, cx, cy);
}

LRESULT CHomePageNEWSContentDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateNewsContent)) {
    ShowContent();
    return 1;
  }
  return CStockDialogBase::WindowProc(message, wParam, lParam);
}

CSpecialListRowBase* CHomePageNEWSListContainer::GetRow(int index) {
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

// Fills the rows with one news group under a single lock. A group index out of range leaves the
// container empty. The rows keep pointers to the store's records, not copies.
void CHomePageNEWSListContainer::Fill(int groupIndex) {
  m_rows.clear();
  auto lock = CNEWSMemoryDb::ReadLock();
  const CNEWSMemoryDb::GroupVector& groups = CNEWSMemoryDb::GetNEWSContainer();
  if (groupIndex < 0 || groupIndex >= static_cast<int>(groups.size())) return;
  std::vector<const tag_DUV_NEWS_STRUCT*> records;
  for (const auto& [key, record] : groups[static_cast<size_t>(groupIndex)].m_NewsMap) records.push_back(&record);
  // The map yields the records by key, so they are put in display order by m_nOrder here; the row
  // numbers then count from 1 in that order.
  std::sort(records.begin(), records.end(),
            [](const tag_DUV_NEWS_STRUCT* a, const tag_DUV_NEWS_STRUCT* b) { return a->m_nOrder < b->m_nOrder; });
  m_rows.resize(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    m_rows[i].m_nNumber = static_cast<int>(i) + 1;
    m_rows[i].m_pNews = records[i];
  }
}

CHomePageNEWSList::~CHomePageNEWSList() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CHomePageNEWSList::OnCreate(LPCREATESTRUCT createStruct) {
  if (CHomePageSpecialListBase::OnCreate(createStruct) == -1) return -1;
  m_nScrollBarWidth = 15;
  SetDataContainer(std::make_shared<CHomePageNEWSListContainer>());
  m_nMinBlockWidth = 2260;
  Refresh();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateNewsTitle);
  return 1;
}

void CHomePageNEWSList::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateNewsTitle);
  LeaveRegistry();
  CSpecialListCtrl::OnDestroy();
}

LRESULT CHomePageNEWSList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateNewsTitle)) {
    Refresh();
    return 1;
  }
  return CHomePageSpecialListBase::WindowProc(message, wParam, lParam);
}

void CHomePageNEWSList::Refresh() {
  {
    // This lock only covers the range test and ends with its block, before Fill takes the lock
    // itself. For a group that does not exist, the list keeps the rows it has.
    auto lock = CNEWSMemoryDb::ReadLock();
    if (m_nGroupIndex < 0 || m_nGroupIndex >= static_cast<int>(CNEWSMemoryDb::GetNEWSContainer().size())) return;
  }
  auto container = std::make_shared<CHomePageNEWSListContainer>();
  container->Fill(m_nGroupIndex);
  SetDataContainer(container);
  if (Live(this)) Invalidate(FALSE);
}

CHomePageNEWSWnd::CHomePageNEWSWnd() {
  auto lock = CNEWSMemoryDb::ReadLock();
  // Tabs pair with groups by position (pane id = position + 1): group ids as the settings
  // text numbers them (from 1) would leave the last tab without a group.
  const CNEWSMemoryDb::GroupVector& groups = CNEWSMemoryDb::GetNEWSContainer();
  // One tab and one list per group present when the pane is constructed. Both vectors grow
  // together, so pane id n belongs to m_lists[n - 1].
  for (size_t i = 0; i < groups.size(); ++i) {
    m_panes.push_back({static_cast<int>(i) + 1, groups[i].m_GroupName});
    m_lists.push_back(std::make_unique<CHomePageNEWSList>());
  }
  m_bRepositionBarsOnSize = true;
  m_bDefaultPaint = true;
  m_bDefaultEraseBkgnd = true;
}

CHomePageNEWSWnd::~CHomePageNEWSWnd() {
  // As with the sector tabs, the window is destroyed before the lists whose windows it contains.
  if (::IsWindow(m_hWnd)) DestroyWindow();
  m_lists.clear();
}

int CHomePageNEWSWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  CreateHomePageTabs(this, m_paneManager, m_panes);
  return 1;
}

void CHomePageNEWSWnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  m_paneManager.RecalcLayout();
}

LRESULT CHomePageNEWSWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) {
    AttachTabPaneWindow(this, wParam, lParam, [this](int id) -> CStockWndBase* {
      const int index = id - 1;
      if (index < 0 || index >= static_cast<int>(m_lists.size())) return nullptr;
      CHomePageNEWSList& list = *m_lists[static_cast<size_t>(index)];
      // Group and owner are set before the pointer is returned, because the helper creates the
      // window only afterwards: the Refresh in the list's OnCreate then already loads the right
      // group, and a double-click can find the pane.
      list.m_nGroupIndex = index;
      list.m_pOwner = this;
      return &list;
    });
    return 1;
  }
  return CStockWndBase::WindowProc(message, wParam, lParam);
}
