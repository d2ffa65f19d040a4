/*
 * Shows a set of ranking reports as tabs of one dialog, each a list that is fetched page by page
 * from the extended server. Showing a tab for the first time creates its pane window, whose list
 * registers with the hub and asks for its page. Arriving pages go to every list; a list takes
 * those of its own report type that its paging expects, and replaces its rows and header together.
 * The header and the rows take their column positions from the same width table, chosen by report
 * type. The pane objects live as long as the dialog object, so the paging state outlasts the
 * windows.
 */
#include "app/info/rankings/AttentionRankingDialog.h"

#include <algorithm>

#include "app/shell/base/DockingLook.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "net/extended/Plusfeed.h"
#include "store/market/MarketMemoryDb.h"

namespace {

constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr int kStripFromBottom = 40;
constexpr int kDefaultColumnWidth = 80;
// A COLORREF holds blue in the high byte and red in the low one, so 0x6A240A is a dark blue and
// 0x00FFFF below is yellow.
constexpr COLORREF kSelectedFill = 0x6A240A;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr CRect kPlanSite(0, 0, 800, 700);

// One entry per report type, in type order. ColumnWidth checks the type only against
// kSdfxReportTypes, so a new report type needs its own entry here.
const std::vector<std::vector<int>>& Widths() {
  static const std::vector<std::vector<int>> widths = {
      {80, 100, 100, 150, 150, 80, 90, 80, 80, 80}, {80, 100, 200, 120, 80, 80, 90, 80},
      {80, 100, 100, 150, 150, 80, 90, 80, 80, 80}, {80, 100, 150, 150, 80, 80, 80, 80, 80},
      {80, 100, 100, 150, 150, 80, 80, 80},         {80, 100, 150, 150, 150, 80, 80, 80, 80, 80},
      {80, 100, 150, 120, 80, 80, 80, 80, 90, 80},
  };
  return widths;
}

// A title "G|S": the group caption before the first "|" and the column caption after it.
bool SplitTitle(const CXStringT& title, CXStringT& group, CXStringT& column) {
  // Only the first bar splits: "A|B|C" gives group "A" and column "B|C". A title without a bar
  // returns false and leaves both outputs as they were.
  const size_t bar = title.find(u'|');
  if (bar == CXStringT::npos) return false;
  group = title.substr(0, bar);
  column = title.substr(bar + 1);
  return true;
}

bool HasGroup(const CXStringT& title, const CXStringT& group) {
  CXStringT g;
  CXStringT s;
  return SplitTitle(title, g, s) && g == group;
}

}  // namespace

// ---------------------------------------------------------------- header

int CStock_UPCHINA_SDFX_Column::ColumnWidth(int reportType, int index) {
  // Column 2 of type 1 is 200 wide. That type lists eight widths, so its column 8, like a column
  // of an unknown type, gets the default of 80.
  if (reportType < 0 || reportType >= kSdfxReportTypes || index < 0) return kDefaultColumnWidth;
  const std::vector<int>& widths = Widths()[static_cast<size_t>(reportType)];
  return index < static_cast<int>(widths.size()) ? widths[static_cast<size_t>(index)] : kDefaultColumnWidth;
}

// Adds up the widths before the column, starting at 0 and not at rect.left, as the header does, so
// cells stand under their captions. For type 1, column 3 runs from 80 + 100 + 200 = 380 to 500.
CRect CStock_UPCHINA_SDFX_Column::GetColumnRect(int reportType, const CRect& rect, int index) {
  int left = 0;
  for (int i = 0; i < index; ++i) left += ColumnWidth(reportType, i);
  return CRect(left, rect.top, left + ColumnWidth(reportType, index), rect.bottom);
}

void CStock_UPCHINA_SDFX_Column::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  if (dc == nullptr) return;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(kWhite);
  CFont* oldFont = dc->SelectObject(&SongTi_12_6_Font);
  FillRankingHeaderBand(dc, rect);
  // One walk left to right: each column's left edge and where the group it is in began are
  // carried along, and the walk ends at the band's right edge.
  const int count = static_cast<int>(m_titles.size());
  // With type 0 widths, "A|x" and "A|y" followed by "B" take 0 to 80, 80 to 180 and 180 to 280.
  // The first opens group A at 0; the second closes it and draws "A" over 0 to 180; "B" uses the
  // full height of its column.
  int left = 0;
  int groupLeft = 0;
  CXStringT group;
  CXStringT caption;
  CXStringT previousGroup;
  bool previousGrouped = false;
  for (int i = 0; i < count && left < rect.right; ++i) {
    const CXStringT& title = m_titles[static_cast<size_t>(i)];
    CRect column(left, rect.top, left + ColumnWidth(m_nReportType, i), rect.bottom);
    left = column.right;
    const bool grouped = SplitTitle(title, group, caption);
    if (!grouped) {
      // A plain column ends the group: a later column with the same group caption opens a new one
      // with its own left edge.
      previousGrouped = false;
      FrameSplitterRect(dc, column);
      dc->DrawText(title, &column, kCentred);
      continue;
    }
    const bool opens = !previousGrouped || previousGroup != group;
    if (opens) groupLeft = column.left;
    CRect lower = column;
    // The lower half holds the column caption and the upper half the group caption, so a header 40
    // high gives each of them 20.
    lower.top = column.top + column.Height() / 2;
    dc->DrawText(caption, &lower, kCentred);
    // Looks one title ahead, because the group caption can be centred only when the group's right
    // edge is known.
    const bool closes = i + 1 >= count || !HasGroup(m_titles[static_cast<size_t>(i + 1)], group);
    if (closes) {
      CRect upper(groupLeft, column.top, column.right, lower.top);
      dc->DrawText(group, &upper, kCentred);
    }
    // A group of one column is framed over its full height; in a wider group only the lower half
    // of each column is framed, which leaves no dividing lines through the group caption.
    FrameSplitterRect(dc, closes && opens ? column : lower);
    previousGroup = group;
    previousGrouped = true;
  }
  // The earlier font goes back into the device context, which belongs to the caller.
  dc->SelectObject(oldFont);
}

// ---------------------------------------------------------------- rows

void CStock_UPCHINA_SDFX_Row::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                        bool selected) {
  if (dc == nullptr) return;
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = dc->SelectObject(&SongTi_12_6_Font);
  // Filled before the texts, which are drawn transparently on top of it.
  if (selected) dc->FillSolidRect(&rect, kSelectedFill);
  for (int i = 0; i < static_cast<int>(m_cells.size()); ++i) {
    CRect column = CStock_UPCHINA_SDFX_Column::GetColumnRect(m_nReportType, rect, i);
    // A cell that would not fit completely is left out, together with all that follow it.
    if (column.right > rect.right) break;
    dc->SetTextColor(i == 1 ? kYellow : kWhite);
    dc->DrawText(m_cells[static_cast<size_t>(i)], &column, kCentred);
  }
  dc->SelectObject(oldFont);
}

void CStock_UPCHINA_SDFX_Row::OnDoubleClick(CSpecialListDataContainerBase*) { SelectRankingStock(m_nStockID); }

// The height follows the report type, not the titles: types 0 to 3 and 6 get two levels of 20 for
// group and column captions, the others a single one.
int CStock_UPCHINA_SDFX_Container::GetHeaderHeight() {
  switch (m_nReportType) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6: return 40;
    default: return 20;
  }
}

CSpecialListRowBase* CStock_UPCHINA_SDFX_Container::GetRow(int index) {
  // The container keeps ownership of the row; the pointer is good only until the container is
  // replaced, which happens with each page taken.
  return index >= 0 && index < GetRowCount() ? m_rows[static_cast<size_t>(index)].get() : nullptr;
}

// ---------------------------------------------------------------- list

int CStock_UPCHINA_SDFX_SpecialList::PageSize() const { return CRankingPaging::PageSize(m_nRowsPerBlock); }

CStock_UPCHINA_SDFX_Container* CStock_UPCHINA_SDFX_SpecialList::Container() const {
  // Null when the list holds no container or one of another class, so callers have to test the
  // result.
  return dynamic_cast<CStock_UPCHINA_SDFX_Container*>(m_spContainer.get());
}

CStock_UPCHINA_SDFX_Column* CStock_UPCHINA_SDFX_SpecialList::Column() const {
  return dynamic_cast<CStock_UPCHINA_SDFX_Column*>(m_spColumn.get());
}

void CStock_UPCHINA_SDFX_SpecialList::AskPage() {
  tag_ASK_UPCHINA_SDFX ask;
  ask.ReportType = ReportType();
  ask.sPos = m_paging.m_nPos;
  ask.AskCount = PageSize();
  // The paging is told of the request before it is sent, because it later decides in WindowProc
  // whether an arriving page is to be taken.
  m_paging.NoteAsk(ask.AskCount, false);
  CPlusfeed::AskUpchinaSdfxReport(ask);
}

void CStock_UPCHINA_SDFX_SpecialList::OnPageCommand(UINT id) {
  // The dialog is the owner of the messages; the pane is only its child.
  CWnd* top = GetTopLevelParent();
  // The paging decides whether a command leads to a new request; only then is a page asked for.
  // The window handle falls back to the list's own when there is no top-level parent.
  if (m_paging.OnPageCommand(id, PageSize(), top != nullptr ? top->GetSafeHwnd() : m_hWnd)) AskPage();
}

// Builds the complete set of rows before handing it over, so the list never shows a half-filled
// page. Titles and cells are cut at the same kMaxSdfxColumns, which keeps them matched by
// position.
void CStock_UPCHINA_SDFX_SpecialList::TakePage(const UPCHINA_SDFX_REPORT_PAGE& page) {
  const tag_UPCHINA_SDFX_REPORT_STRUCT& report = page.second;
  if (report.ReportType != ReportType()) return;
  auto container = std::make_shared<CStock_UPCHINA_SDFX_Container>(ReportType());
  for (const SdfxReportRow& record : report.DataInfo) {
    // Rows whose stock belongs to no known market are dropped, so a page may show fewer rows than
    // it brought.
    if (CMarketMemoryDb::GetMarketFromStockID(record.StockID) == nullptr) continue;
    auto row = std::make_unique<CStock_UPCHINA_SDFX_Row>();
    row->m_nReportType = ReportType();
    row->m_nStockID = record.StockID;
    row->m_nReportDate = record.ReportDate;
    row->m_cells.assign(record.RecordVector.begin(),
                        record.RecordVector.begin() + static_cast<std::ptrdiff_t>(
                                                          std::min(record.RecordVector.size(), kMaxSdfxColumns)));
    container->m_rows.push_back(std::move(row));
  }
  // Scroll position and selection refer to the old rows by index and would point at unrelated
  // stocks in the new page.
  m_nTopRow = 0;
  m_nSelectedRow = -1;
  SetDataContainer(container);
  const auto titles = report.FieldInfo.begin() + static_cast<std::ptrdiff_t>(std::min(report.FieldInfo.size(), kMaxSdfxColumns));
  // Header and rows get the same report type, without which their column widths would differ.
  SetColumnObject(std::make_shared<CStock_UPCHINA_SDFX_Column>(
      ReportType(), std::vector<CXStringT>(report.FieldInfo.begin(), titles)));
  if (m_hWnd != 0) Invalidate(FALSE);
  m_paging.m_nCount = page.first;
}

int CStock_UPCHINA_SDFX_SpecialList::OnCreate(LPCREATESTRUCT createStruct) {
  if (CSpecialListCtrl::OnCreate(createStruct) == -1) return -1;
  m_bNeverShowScrollBar = true;
  m_nScrollBarWidth = 15;
  ShowWindow(SW_SHOW);
  // An empty container and header stand in until the first page arrives.
  SetDataContainer(std::make_shared<CStock_UPCHINA_SDFX_Container>(ReportType()));
  SetColumnObject(std::make_shared<CStock_UPCHINA_SDFX_Column>(ReportType()));
  // Wider than any report's listed columns together; the widest, type 5, adds up to 1030. A block
  // of this width therefore has room for all of them.
  m_nMinBlockWidth = 2260;
  // Registered before the request goes: its page may be on its way at once.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateExtendServer_UPCHINA_SDFX_Report);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  AskPage();
  return 0;
}

void CStock_UPCHINA_SDFX_SpecialList::OnDestroy() {
  // Unregistered before the base class handles the destruction, while m_hWnd still names this
  // window.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateExtendServer_UPCHINA_SDFX_Report);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CSpecialListCtrl::OnDestroy();
}

LRESULT CStock_UPCHINA_SDFX_SpecialList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateExtendServer_UPCHINA_SDFX_Report)) {
    // Every list gets every page; the report type picks the list, the request the page.
    const auto* page = reinterpret_cast<const UPCHINA_SDFX_REPORT_PAGE*>(wParam);
    // The type is tested before the paging is asked, so pages meant for other tabs never reach
    // this list's paging.
    if (page != nullptr && page->second.ReportType == ReportType() &&
        m_paging.TakesPage(SMT_UpdateExtendServer_UPCHINA_SDFX_Report)) {
      TakePage(*page);
    }
    return 1;
  }
  if (message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    // The rows themselves do not depend on the change, so a repaint is enough and no page is asked
    // for.
    Invalidate(FALSE);
    return 1;
  }
  return CSpecialListCtrl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- pane window

CStock_UPCHINA_SDFX_Wnd::~CStock_UPCHINA_SDFX_Wnd() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

void CStock_UPCHINA_SDFX_Wnd::OnDraw(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, 0);
}

int CStock_UPCHINA_SDFX_Wnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockWndBase::OnCreate(createStruct) == -1) return -1;
  m_wndList.Create(CRect(0, 0, 0, 0), this, kListId);
  m_wndList.ShowWindow(SW_SHOW);
  AddRankingPageButtons(m_strip);
  return 0;
}

void CStock_UPCHINA_SDFX_Wnd::OnSize(UINT type, int cx, int cy) {
  CStockWndBase::OnSize(type, cx, cy);
  // The list leaves the bottom 50 units free for the page buttons, which are laid out from 40
  // above the bottom edge. In a pane 600 high the list ends at 550.
  if (m_wndList.m_hWnd != 0) m_wndList.MoveWindow(0, 0, cx, cy - 50);
  LayoutRankingPageButtons(m_strip, cx, cy, kStripFromBottom);
}

BOOL CStock_UPCHINA_SDFX_Wnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Zero means the command is no page button and goes on to the base class.
  if (const UINT id = RankingPageCommand(wParam)) {
    m_wndList.OnPageCommand(id);
    return TRUE;
  }
  return CStockWndBase::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- dialog

CStock_UPCHINA_SDFX_Dialog::CStock_UPCHINA_SDFX_Dialog() {
  m_crBackground = 0;
  // All pane objects exist from the start, but none has a window yet; that is made in
  // OnDockingPaneNotify.
  for (int t = 0; t < kSdfxReportTypes; ++t) m_panes[static_cast<size_t>(t)] = std::make_unique<CStock_UPCHINA_SDFX_Wnd>(t);
}

CStock_UPCHINA_SDFX_Dialog::~CStock_UPCHINA_SDFX_Dialog() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CStock_UPCHINA_SDFX_Dialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  // Paired with LeaveDonHookArea in OnDestroy; both need the live window handle.
  CRelayhub::EnterDonHookArea(m_hWnd);
  m_spManager = std::make_shared<CStockDockingPaneManager>();
  m_spManager->InstallDockingPanes(this, true);
  if (auto* look = dynamic_cast<CStockDockingPanePaintManager*>(m_spManager->GetPaintManager())) {
    look->SetTabPaintManager(new CStockDocking_RoundTail_TabPaintManager());
  }
  // The panes are laid out as the plan makes them; only the one shown once it is done gets
  // its window (and asks for its page).
  m_bPlanning = true;
  CMyDockPlan plan;
  for (int t = 0; t < kSdfxReportTypes; ++t) {
    // The first pane docks at the top of the dialog; the others join it as tabs.
    const bool first = t == 0;
    // Pane IDs are the report type plus 1, and OnDockingPaneNotify subtracts 1 again; the two must
    // change together.
    plan.AddPane(m_spManager.get(), t + 1, first ? xtpPaneDockTop : xtpPaneDockLeft, first ? 0 : 1,
                 UpchinaSdfxReportNameArray[t], first ? 0 : 1, 1.0, 1.0);
  }
  plan.Execute(kPlanSite);
  plan.ShowPlannedPane(1);
  // Cleared before RecalcLayout, so that a show notification from the final layout is acted on and
  // not ignored.
  m_bPlanning = false;
  m_spManager->RecalcLayout();
  return 0;
}

void CStock_UPCHINA_SDFX_Dialog::OnDestroy() {
  // The panes' windows go with the dialog; the pane objects and their paging stay.
  m_spManager.reset();
  CRelayhub::LeaveDonHookArea(m_hWnd);
  CStockDialogBase::OnDestroy();
}

void CStock_UPCHINA_SDFX_Dialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  // Sizes can arrive while there is no manager, before OnCreate has made it or after OnDestroy has
  // released it.
  if (m_spManager) m_spManager->RecalcLayout();
}

LRESULT CStock_UPCHINA_SDFX_Dialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == XTPWM_DOCKINGPANE_NOTIFY) return OnDockingPaneNotify(wParam, lParam);
  return CStockDialogBase::WindowProc(message, wParam, lParam);
}

LRESULT CStock_UPCHINA_SDFX_Dialog::OnDockingPaneNotify(WPARAM code, LPARAM data) {
  if (code != XTP_DPN_SHOWWINDOW || m_bPlanning) return 1;
  auto* pane = reinterpret_cast<CXTPDockingPane*>(data);
  // A pane that already has a child was set up by an earlier notification, so switching back to a
  // tab neither creates a window again nor repeats the first request.
  if (pane == nullptr || pane->GetChild() != nullptr) return 1;
  const int index = pane->GetID() - 1;
  if (index < 0 || index >= kSdfxReportTypes) return 1;
  CStock_UPCHINA_SDFX_Wnd& wnd = Pane(index);
  // Creating the pane window also creates its list, and the list's OnCreate asks for the page, so
  // a report is first requested when its tab is first shown.
  if (wnd.m_hWnd == 0 || !::IsWindow(wnd.m_hWnd)) wnd.CStockWndBase::Create(this, static_cast<UINT>(index + 1));
  // If the creation failed, nothing is attached, and the next show notification for this pane
  // tries again.
  if (wnd.m_hWnd != 0) pane->Attach(&wnd);
  return 1;
}

BOOL CStock_UPCHINA_SDFX_Dialog::PreTranslateMessage(MSG* msg) {
  // A message that closes the dialog is consumed here and does not reach the base class.
  if (CloseRankingOnEscape(*this, msg, RankingEscapeClose::CloseMessage)) return TRUE;
  return CStockDialogBase::PreTranslateMessage(msg);
}
