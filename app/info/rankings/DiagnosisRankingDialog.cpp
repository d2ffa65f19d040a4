/*
 * Shows stocks ranked by a diagnosis score, one server page at a time, and lets the user pick
 * another score, turn pages or open a stock. The paging state holds the sort key and the position;
 * AskPage turns it into a request, and the answer arrives as a window message that WindowProc
 * checks and passes to TakePage. TakePage builds a fresh container of rows and swaps it in, so a
 * page is replaced as a whole. Header painting, header clicks and row painting share one column
 * table, which keeps titles, hit areas and scores aligned.
 */
#include "app/info/rankings/DiagnosisRankingDialog.h"

#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "net/extended/Plusfeed.h"
#include "store/market/MarketMemoryDb.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr int kStripFromBottom = 40;
constexpr int kStripSpacing = 10;
// COLORREF holds blue in the high byte, then green and red, so this is a dark blue: red 0x0A,
// green 0x24, blue 0x6A.
constexpr COLORREF kSelectedFill = 0x6A240A;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kMagenta = 0xFF00FF;
constexpr COLORREF kWhite = 0xFFFFFF;

struct ColumnSpec {
  const char16_t* title;
  int width;
  int sortType;  // -1: not sortable
};
// The index links the title, the hit test and ScoreOf, so a column moved here must move in ScoreOf
// too. The widths add up to 920, the row width at which the last column appears.
constexpr ColumnSpec kColumns[CTHS_NXZG_PM_Column::kColumnCount] = {
    {u"代码", 80, -1},        {u"股票名称", 120, -1},   {u"综合诊断", 120, 5},    {u"技术面诊断", 120, 0},
    {u"资金面诊断", 120, 1}, {u"消息面诊断", 120, 2}, {u"行业面诊断", 120, 3}, {u"基本面诊断", 120, 4},
};

// Callers pass 2 to 7; the default branch serves column 7 and would also answer for an index
// outside the scores.
float ScoreOf(const tag_THS_NXZG_SORT_STRUCT& record, int column) {
  switch (column) {
    case 2: return record.m_fZhpfval;
    case 3: return record.m_fJsmpfval;
    case 4: return record.m_fZjmpfval;
    case 5: return record.m_fXxmpfval;
    case 6: return record.m_fHympfval;
    default: return record.m_fJbmpfval;
  }
}

}  // namespace

// ---------------------------------------------------------------- header

CRect CTHS_NXZG_PM_Column::GetColumnRect(const CRect& rect, int index) {
  // The left edge is the sum of the widths before the column: index 2 runs from 200 to 320 past
  // rect.left. An index out of range gives a zero-width rectangle, which no point can hit.
  int left = rect.left;
  for (int i = 0; i < index && i < kColumnCount; ++i) left += kColumns[i].width;
  const int width = index >= 0 && index < kColumnCount ? kColumns[index].width : 0;
  return CRect(left, rect.top, left + width, rect.bottom);
}

int CTHS_NXZG_PM_Column::SortTypeOf(int index) {
  return index >= 0 && index < kColumnCount ? kColumns[index].sortType : -1;
}

const char16_t* CTHS_NXZG_PM_Column::TitleOf(int index) {
  return index >= 0 && index < kColumnCount ? kColumns[index].title : u"";
}

void CTHS_NXZG_PM_Column::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  if (dc == nullptr) return;
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = dc->SelectObject(&SongTi_14_7_Font);
  FillRankingHeaderBand(dc, rect);
  for (int i = 0; i < kColumnCount; ++i) {
    CRect column = GetColumnRect(rect, i);
    // Columns that do not fit whole are left out: a width of 900 shows seven, as the eighth ends
    // at 920.
    if (column.right > rect.right) break;
    CXStringT title = kColumns[i].title;
    if (i == m_nHighlight) {
      dc->SetTextColor(kYellow);
      title = u"[" + title + u"]";
    } else {
      dc->SetTextColor(kWhite);
    }
    dc->DrawText(title, &column, kCentred);
  }
  dc->SelectObject(oldFont);
}

void CTHS_NXZG_PM_Column::OnHeaderClick(const CRect& header, CPoint point, CSpecialListDataContainerBase*,
                                        CSpecialListCtrl* list) {
  // The code and the name, columns 0 and 1, do not sort, so the search starts after them. A click
  // on the highlighted column matches nothing else and asks for nothing.
  for (int i = 2; i < kColumnCount; ++i) {
    if (!GetColumnRect(header, i).PtInRect(point) || i == m_nHighlight || kColumns[i].sortType < 0) continue;
    m_nHighlight = i;
    if (auto* ranking = dynamic_cast<CTHS_NXZG_PM_SpecialList*>(list)) ranking->Resort(kColumns[i].sortType);
    return;
  }
}

// ---------------------------------------------------------------- rows

void CTHS_NXZG_PM_Row::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool,
                                 bool selected) {
  if (dc == nullptr) return;
  dc->SetBkMode(TRANSPARENT);
  if (selected) dc->FillSolidRect(&rect, kSelectedFill);
  // The code needs its six digits; a shorter one leaves the code and the name out.
  CRect column = CTHS_NXZG_PM_Column::GetColumnRect(rect, 0);
  if (column.right > rect.right || m_strCode.size() <= 5) return;
  CFont* oldFont = dc->SelectObject(&System_12_6_Font);
  dc->SetTextColor(kWhite);
  dc->DrawText(CXStringT(m_strCode.substr(0, 6)), &column, kCentred);
  column = CTHS_NXZG_PM_Column::GetColumnRect(rect, 1);
  if (column.right <= rect.right) {
    dc->SelectObject(&SongTi_14_7_Font);
    dc->SetTextColor(CCustomChoiceMemoryDb::ExistStockID(m_record.StockID) ? kMagenta : kYellow);
    dc->DrawText(m_strName, &column, kCentred);
    for (int i = 2; i < CTHS_NXZG_PM_Column::kColumnCount; ++i) {
      column = CTHS_NXZG_PM_Column::GetColumnRect(rect, i);
      if (column.right > rect.right) break;
      DrawFloatPrice2(dc, column, ScoreOf(m_record, i), 1, kWhite, kCentred, System_16_8_Font);
    }
  }
  dc->SelectObject(oldFont);
}

void CTHS_NXZG_PM_Row::OnDoubleClick(CSpecialListDataContainerBase*) { SelectRankingStock(m_record.StockID); }

CSpecialListRowBase* CTHS_NXZG_PM_Container::GetRow(int index) {
  return index >= 0 && index < GetRowCount() ? m_rows[static_cast<size_t>(index)].get() : nullptr;
}

// ---------------------------------------------------------------- list

int CTHS_NXZG_PM_SpecialList::PageSize() const { return CRankingPaging::PageSize(m_nRowsPerBlock); }

CTHS_NXZG_PM_Container* CTHS_NXZG_PM_SpecialList::Container() const {
  return dynamic_cast<CTHS_NXZG_PM_Container*>(m_spContainer.get());
}

void CTHS_NXZG_PM_SpecialList::AskPage() {
  tag_ASK_THS_NXZG_SORT ask;
  ask.ZDType = m_paging.m_nSortKey;
  ask.sPos = m_paging.m_nPos;
  ask.AskCount = PageSize();
  ask.IsAscending = false;
  // Recorded before the request leaves, because WindowProc later asks m_paging whether an incoming
  // page is to be taken.
  m_paging.NoteAsk(ask.AskCount, ask.IsAscending);
  CPlusfeed::AskTHSNxzgInduce(ask);
}

void CTHS_NXZG_PM_SpecialList::OnPageCommand(UINT id) {
  CWnd* owner = GetParent();
  if (m_paging.OnPageCommand(id, PageSize(), owner != nullptr ? owner->GetSafeHwnd() : m_hWnd)) AskPage();
}

void CTHS_NXZG_PM_SpecialList::Resort(int zdType) {
  m_nTopRow = 0;
  // The old rows go before the answer comes, so they do not stand under a heading they are not
  // sorted by.
  SetDataContainer(std::make_shared<CTHS_NXZG_PM_Container>());
  if (m_hWnd != 0) Invalidate(FALSE);
  // Restart has to precede AskPage, which reads the sort key and the position from m_paging.
  m_paging.Restart(zdType);
  AskPage();
}

void CTHS_NXZG_PM_SpecialList::TakePage(const THS_NXZG_SORT_PAGE& page) {
  auto container = std::make_shared<CTHS_NXZG_PM_Container>();
  for (const tag_THS_NXZG_SORT_STRUCT& record : page.second) {
    const tag_STOCK_MARKET_STRUCT* market = CMarketMemoryDb::GetMarketFromStockID(record.StockID);
    // A stock without a market record has no code or name to show and is dropped: 35 records with
    // two such stocks give 33 rows.
    if (market == nullptr) continue;
    auto row = std::make_unique<CTHS_NXZG_PM_Row>();
    row->m_record = record;
    {
      // The quote thread may rename the stock meanwhile.
      auto nameLock = CMarketMemoryDb::ReadLock();
      row->m_strCode = market->StockCode;
      row->m_strName = market->StockName;
    }
    container->m_rows.push_back(std::move(row));
  }
  m_nTopRow = 0;
  // The selection is an index, and in the new page it would point to another stock.
  m_nSelectedRow = -1;
  SetDataContainer(container);
  if (m_hWnd != 0) Invalidate(FALSE);
  m_paging.m_nCount = page.first;
}

int CTHS_NXZG_PM_SpecialList::OnCreate(LPCREATESTRUCT createStruct) {
  if (CSpecialListCtrl::OnCreate(createStruct) == -1) return -1;
  // Paging replaces scrolling.
  m_bNeverShowScrollBar = true;
  m_nScrollBarWidth = 15;
  ShowWindow(SW_SHOW);
  SetDataContainer(std::make_shared<CTHS_NXZG_PM_Container>());
  // The order outlives the window: a reopened list highlights the column it is sorted by,
  // so that the header tells the truth and a click on any other score column re-sorts.
  auto column = std::make_shared<CTHS_NXZG_PM_Column>();
  for (int i = 0; i < CTHS_NXZG_PM_Column::kColumnCount; ++i) {
    // Sort key 5 finds column 2, and keys 0 to 4 find columns 3 to 7.
    if (CTHS_NXZG_PM_Column::SortTypeOf(i) == m_paging.m_nSortKey) column->m_nHighlight = i;
  }
  SetColumnObject(column);
  m_nMinBlockWidth = 2260;
  // Registered before the request goes: its page may be on its way at once.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateExtendServer_THS_Nxzg_Induce);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  AskPage();
  return 0;
}

void CTHS_NXZG_PM_SpecialList::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateExtendServer_THS_Nxzg_Induce);
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CSpecialListCtrl::OnDestroy();
}

LRESULT CTHS_NXZG_PM_SpecialList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateExtendServer_THS_Nxzg_Induce)) {
    // The message carries a pointer to the page, and TakePage copies the records out of it during
    // the call. A page that m_paging declines is dropped, yet the message still counts as handled.
    const auto* page = reinterpret_cast<const THS_NXZG_SORT_PAGE*>(wParam);
    if (page != nullptr && m_paging.TakesPage(SMT_UpdateExtendServer_THS_Nxzg_Induce)) TakePage(*page);
    return 1;
  }
  if (message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    // Only the colour of the names depends on this, and each paint looks it up again, so no page
    // is asked.
    Invalidate(FALSE);
    return 1;
  }
  return CSpecialListCtrl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- dialog

CStock_THS_NXZG_PM_Dialog::CStock_THS_NXZG_PM_Dialog() { m_crBackground = 0; }

CStock_THS_NXZG_PM_Dialog::~CStock_THS_NXZG_PM_Dialog() {
  // The window is destroyed while this class's overrides and the list member still exist; from the
  // base destructor, OnDestroy here would no longer be reached.
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CStock_THS_NXZG_PM_Dialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::EnterDonHookArea(m_hWnd);
  // Created empty, as OnSize places it. Its OnCreate already asks for the first page, before the
  // final size is known.
  m_wndList.Create(CRect(0, 0, 0, 0), this, kListId);
  AddRankingPageButtons(m_strip, kStripSpacing);
  return 0;
}

void CStock_THS_NXZG_PM_Dialog::OnDestroy() {
  CRelayhub::LeaveDonHookArea(m_hWnd);
  CStockDialogBase::OnDestroy();
}

void CStock_THS_NXZG_PM_Dialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  // The lowest 50 pixels stay free for the page buttons: a height of 600 gives a list of 550.
  if (m_wndList.m_hWnd != 0) m_wndList.MoveWindow(0, 0, cx, cy - 50);
  LayoutRankingPageButtons(m_strip, cx, cy, kStripFromBottom);
}

BOOL CStock_THS_NXZG_PM_Dialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (const UINT id = RankingPageCommand(wParam)) {
    m_wndList.OnPageCommand(id);
    return TRUE;
  }
  return CStockDialogBase::OnCommand(wParam, lParam);
}

BOOL CStock_THS_NXZG_PM_Dialog::PreTranslateMessage(MSG* msg) {
  if (CloseRankingOnEscape(*this, msg, RankingEscapeClose::CloseMessage)) return TRUE;
  return CStockDialogBase::PreTranslateMessage(msg);
}
