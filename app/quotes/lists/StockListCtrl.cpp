/*
 * Keeps a report list of stocks with live quotes and lets the user step through it. Filling turns
 * stock ids into records, then populates the rows and calls RebuildRowIndex, which numbers them
 * and builds a sorted row map with a hash table over it. Quote broadcasts use that index to
 * rewrite the records of a stock, note the touched rows of the page and redraw them at a limited
 * rate. When rows come, go or move, the index has to be rebuilt, or lookups lead to the wrong
 * rows. The global list pointers serve stepping and are cleared when their list is destroyed.
 */
#include "app/quotes/lists/StockListCtrl.h"

#include <algorithm>
#include <cmath>

#include "common/ShareSection.h"
#include "dispatch/Relayhub.h"
#include "formula/cache/DataCacheEngine.h"
#include "platform/qt/frame/Menu.h"
#include "platform/qt/window/WinApp.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"

CStockListCtrl* g_pShanghaiAList = nullptr;
CStockListCtrl* g_pShenzhenAList = nullptr;
CStockListCtrl* g_pChiNextList = nullptr;
CStockListCtrl* g_pLastUsedList = nullptr;

namespace {

using Row = CStockRowType;

// The cast is not checked: the column must be one with a number cell, which the folder column, for
// instance, is not.
CXTPReportRecordItemNumber* NumberCell(CXTPReportRecord* record, int column) {
  return static_cast<CXTPReportRecordItemNumber*>(record->GetItem(column));
}

// Puts the rows `make(serial, i)` gives for i below `count` after the first `first` records,
// leaving out the nulls; the serial numbers continue from first + 1. The number made.
template <class Make>
int FillRecordsFrom(CXTPReportRecords* records, int first, size_t count, Make make) {
  // Sized for the case that no row is left out, and cut to the real number at the end. With first
  // = 10, count = 3 and a null for the second, the rows get the numbers 11 and 12 in places 10 and
  // 11, the size ends at 12 and the result is 2.
  records->SetSize(first + static_cast<int>(count));
  int made = 0;
  for (size_t i = 0; i < count; ++i) {
    CStockRowType* row = make(first + made + 1, i);
    if (row == nullptr) continue;
    records->SetAt(first + made, row);
    ++made;
  }
  records->SetSize(first + made);
  return made;
}

HWND MainWindow() {
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->m_hWnd : 0;
}

}  // namespace

// The place in this table becomes the column's item index in InitColumns, so the order has to
// match the column constants of CStockRowType.
const CStockListCtrl::ColumnInfo CStockListCtrl::kColumns[CStockRowType::kColumnCount] = {
    {u"No", 50},      {u"代码", 80},    {u"名称", 120},   {u"动态市盈率%", 120}, {u"市净率%", 120},
    {u"现价", 100},   {u"涨跌", 100},   {u"涨幅%", 100},  {u"量比%", 100},      {u"涨速%", 100},
    {u"总手", 100},   {u"换手率", 100}, {u"现手", 100},   {u"昨收", 100},       {u"开盘", 100},
    {u"最高", 100},   {u"最低", 100},   {u"总额", 100},   {u"振幅%", 100},      {u"均价", 100},
};

IMPLEMENT_DYNCREATE(CStockListCtrl, CStockListCtrlBase)

CStockListCtrl::CStockListCtrl() = default;

CStockListCtrl::~CStockListCtrl() {
  // This class's own destroy handler (unregistration, the list pointers) still runs.
  if (m_hWnd != 0) DestroyWindow();
}

// ---------------------------------------------------------------- creation

int CStockListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockListCtrlBase::OnCreate(createStruct) == -1) return -1;
  {
    CShareSectionGuard lock(&GetQuoteListLock());
    InitColumns();
  }
  // Registered last, so that the columns are there when the first broadcast arrives.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  return 0;
}

namespace {

// Broadcasts come up to a hundred times a second; the list shows their figures at most ten
// times a second, the first at once: when every row of the page moves with every broadcast,
// drawing the changed cells costs nearly a whole page each time (several milliseconds: at a
// hundred broadcasts a second, over half a core).
constexpr DWORD kQuoteRedrawSpacingMs = 100;
constexpr UINT_PTR kQuoteRedrawTimer = 0x5154;
// Page rows noted between two redraws before the repeats are dropped.
constexpr size_t kQuotedRowsKept = 1024;

}  // namespace

void CStockListCtrl::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateRealTime);
  // Stepping must never reach a list that is gone.
  for (CStockListCtrl** list : {&g_pShanghaiAList, &g_pShenzhenAList, &g_pChiNextList, &g_pLastUsedList}) {
    if (*list == this) *list = nullptr;
  }
  KillTimer(kQuoteRedrawTimer);
  // Cleared together with the timer: left set, it would make RedrawAfterQuotes return at once with
  // no timer to end the wait.
  m_bQuoteRedrawPending = false;
  CStockListCtrlBase::OnDestroy();
}

void CStockListCtrl::InitColumns() {
  for (int i = 0; i < CStockRowType::kColumnCount; ++i) {
    auto* column = new CXTPReportColumn(i, kColumns[i].caption, kColumns[i].width, TRUE, XTP_REPORT_NOICON, TRUE, TRUE);
    column->SetAlignment(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    AddColumn(column);
  }
  // Number, code and name stay in place when the list is scrolled sideways.
  SetFreezeColumnsCount(3);
}

// ---------------------------------------------------------------- filling

CStockRowType* CStockListCtrl::MakeRow(int serial, int stockId) {
  CXStringT code;
  CXStringT name;
  const tag_REALTIME_STRUCT* quote = nullptr;
  // A stock lacking a code, a name or a quote gets no row. Null is a normal result here, and the
  // filling methods skip it without using up a serial number.
  if (!CMarketMemoryDb::GetStockCode(stockId, code) || !CMarketMemoryDb::GetStockName(stockId, name) ||
      !CRealtimeMemoryDb::GetRecord(stockId, quote) || quote == nullptr) {
    return nullptr;
  }
  return new CStockRowType(serial, stockId, code, name, *quote);
}

int CStockListCtrl::FillRecords(const std::vector<int>& stockIds, int firstRecord) {
  return FillRecordsFrom(GetRecords(), firstRecord, stockIds.size(),
                         [&](int serial, size_t i) { return MakeRow(serial, stockIds[i]); });
}

void CStockListCtrl::RepopulateNumbered() {
  // The order matters: Populate makes the rows from the records, and the index is built from those
  // rows.
  Populate();
  RebuildRowIndex();
  // The row now at the first selected place was not chosen by the user.
  if (CXTPReportRow* selected = GetSelectedRows()->GetAt(0)) selected->SetSelected(FALSE);
}

namespace {

std::vector<int> StocksOfType(int stockType) {
  std::vector<CMarketMemoryDb::RecordPtr> market;
  CMarketMemoryDb::GetStocksByStockType(stockType, market);
  std::vector<int> ids;
  ids.reserve(market.size());
  for (CMarketMemoryDb::RecordPtr record : market) ids.push_back(record->StockID);
  return ids;
}

}  // namespace

void CStockListCtrl::ShowStockType(int stockType) { Refill(StocksOfType(stockType), 0); }

// Passing the present record count keeps the old records and appends behind them, where
// ShowStockType passes 0 to replace them.
void CStockListCtrl::AddStockType(int stockType) { Refill(StocksOfType(stockType), GetRecords()->GetCount()); }

void CStockListCtrl::ShowClassifyDirectory(int directoryId) {
  std::vector<CStockClassifyBase::RecordPtr> entries;
  CStockClassifyCustom::GetStockUnderDir(directoryId, entries);
  std::vector<int> ids;
  ids.reserve(entries.size());
  for (CStockClassifyBase::RecordPtr entry : entries) ids.push_back(entry->_StockId);
  Refill(ids, 0);
}

void CStockListCtrl::Refill(const std::vector<int>& stockIds, int keepRecords) {
  // Redrawing waits until the rows are numbered.
  SendMessage(WM_SETREDRAW, FALSE);
  FillRecords(stockIds, keepRecords);
  // A class the market has no stock of says so, rather than showing a bare header.
  GetPaintManager()->m_strNoItems = GetRecords()->GetCount() == 0 ? kEmptyClassText : u"";
  RepopulateNumbered();
  SendMessage(WM_SETREDRAW, TRUE);
  // RebuildRowIndex asked for its redraw while drawing was switched off, so it is asked for again.
  RedrawControl();
}

// Numbers the stock rows from 1 in display order and notes the stock, row and record of each.
// Group rows take up a row index but no number: for the rows group, A, B, group, C the numbers 1,
// 2, 3 belong to the rows 1, 2 and 4.
void CStockListCtrl::RebuildRowIndex() {
  m_rowMap.clear();
  CXTPReportRows* rows = GetRows();
  const int count = rows->GetCount();
  int serial = 0;
  for (int i = 0; i < count; ++i) {
    CXTPReportRow* row = rows->GetAt(i);
    if (row == nullptr || row->IsGroupRow()) continue;
    auto* record = static_cast<CStockRowType*>(row->GetRecord());
    if (record == nullptr) continue;
    ++serial;
    if (auto* cell = static_cast<CStockIntType*>(record->GetItem(CStockRowType::kNo))) cell->SetIntValue(serial);
    m_rowMap.push_back({record->m_nStockID, i, record->GetIndex()});
  }
  // Sorting brings the rows of one stock together. It is stable, so they stay in display order and
  // FindRowIndex finds the topmost one.
  std::stable_sort(m_rowMap.begin(), m_rowMap.end(),
                   [](const RowMapEntry& a, const RowMapEntry& b) { return a.stockId < b.stockId; });
  // The table size is a power of two, for the mask, and at least twice the number of entries, so
  // that a free slot remains to end each probe. Three entries need 6 slots and get 8, with bits =
  // 3 and a shift of 29; an empty list gets 2.
  int bits = 1;
  while ((size_t{1} << bits) < m_rowMap.size() * 2) ++bits;
  m_rowSlotShift = 32 - bits;
  m_rowSlots.assign(size_t{1} << bits, RowSlot{});
  const size_t mask = m_rowSlots.size() - 1;
  for (size_t e = 0; e < m_rowMap.size(); ++e) {
    // Only the first entry of a stock gets a slot; RowsOfStock walks on from there through the
    // sorted map.
    if (e > 0 && m_rowMap[e - 1].stockId == m_rowMap[e].stockId) continue;
    // A negative first marks a free slot. If the slot is taken, the next one is tried, going from
    // the last back to 0. RowsOfStock has to probe in the same way, or it misses entries that were
    // moved on.
    size_t slot = RowSlotOf(m_rowMap[e].stockId);
    while (m_rowSlots[slot].first >= 0) slot = (slot + 1) & mask;
    m_rowSlots[slot] = {m_rowMap[e].stockId, static_cast<int>(e)};
  }
  // The rows moved: the whole page is drawn again.
  m_quotedPageRows.clear();
  RedrawControl();
}

// ---------------------------------------------------------------- folder lists

void CStockListCtrl::AddFolderColumn(const char16_t* title, int width, bool visible) {
  // The item index is the first one after the quote columns. MakeFolderRow appends the folder text
  // to a finished row and FolderOfRecord reads it at this index, so a row must hold exactly
  // kColumnCount items before that.
  auto* column = new CXTPReportColumn(CStockRowType::kColumnCount, title, title, width, TRUE, XTP_REPORT_NOICON, TRUE,
                                      visible ? TRUE : FALSE);
  column->SetAlignment(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  AddColumn(column);
  // Grouping finds the column by its title, so the column has to be added first.
  ToggleGroupByColumn(title);
}

CStockRowType* CStockListCtrl::MakeFolderRow(int serial, int stockId, const CXStringT& folder) {
  CStockRowType* row = MakeRow(serial, stockId);
  if (row != nullptr) row->AddItem(new CStockTextType(folder.c_str()));
  return row;
}

void CStockListCtrl::FillFolders(const std::vector<std::pair<CXStringT, int32_t>>& entries) {
  // These serial numbers only last until RepopulateNumbered, which counts again in the order the
  // grouped rows are shown.
  FillRecordsFrom(GetRecords(), 0, entries.size(),
                  [&](int serial, size_t i) { return MakeFolderRow(serial, entries[i].second, entries[i].first); });
  RepopulateNumbered();
}

int CStockListCtrl::AppendFolderRows(const CXStringT& folder, const std::vector<int>& stockIds) {
  int added = 0;
  for (const int stockId : stockIds) {
    CStockRowType* row = MakeFolderRow(GetRecords()->GetCount() + 1, stockId, folder);
    if (row == nullptr) continue;
    AddRecordEx(row);
    ++added;
  }
  return added;
}

CXStringT CStockListCtrl::FolderOfRecord(const CXTPReportRecord* record) {
  // A null record, or a cell there that is not a text, gives the empty text.
  auto* cell = record != nullptr ? dynamic_cast<CXTPReportRecordItemText*>(record->GetItem(CStockRowType::kColumnCount))
                                 : nullptr;
  return cell != nullptr ? cell->GetValue() : CXStringT();
}

CXStringT CStockListCtrl::FolderOfRow(CXTPReportRow* row) {
  // A group row's folder is that of the rows it holds: the names shown and deleted agree.
  while (row != nullptr && row->IsGroupRow()) row = row->GetChildCount() > 0 ? row->GetChildAt(0) : nullptr;
  return FolderOfRecord(row != nullptr ? row->GetRecord() : nullptr);
}

void CStockListCtrl::TrackFolderMenu(CPoint point, const char16_t* deleteGroup, const char16_t* deleteStock) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  if (CXTPReportRow* row = HitTest(point)) {
    // The command carries no row with it: the menu item depends on the row under the pointer,
    // while the watch list's handler takes the first selected row.
    menu.AppendMenu(MF_STRING, kFolderDeleteCommand, row->IsGroupRow() ? deleteGroup : deleteStock);
    menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
  }
  menu.AppendMenu(MF_STRING, kFolderImportCommand, u"导入");
  menu.AppendMenu(MF_STRING, kFolderExportCommand, u"导出");
  CPoint screen = point;
  // HitTest wanted the point in client coordinates, the menu wants it in screen coordinates, hence
  // the copy.
  ClientToScreen(&screen);
  menu.TrackPopupMenu(TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

// ---------------------------------------------------------------- lookups and refresh

void CStockListCtrl::FocusRow(int index) {
  // Also takes the -1 that FindRowIndex returns for a stock without a row; StepFromSelectedStock
  // passes it on unchecked.
  if (index < 0 || index >= GetRows()->GetCount()) return;
  CXTPReportRow* row = GetRows()->GetAt(index);
  EnsureVisible(row);
  SetFocusedRow(row);
  row->SetSelected(TRUE);
}

// The range points into m_rowMap and holds only until the next RebuildRowIndex. A stock without
// rows, or a list that was never indexed, gives an empty range.
CStockListCtrl::RowMapRange CStockListCtrl::RowsOfStock(int stockId) const {
  if (m_rowSlots.empty()) return {m_rowMap.end(), m_rowMap.end()};
  const size_t mask = m_rowSlots.size() - 1;
  // The probe ends at the stock's slot or at a free one, and a free one means that the stock has
  // no row. It cannot run forever, as at most half of the slots are taken.
  size_t slot = RowSlotOf(stockId);
  while (m_rowSlots[slot].first >= 0 && m_rowSlots[slot].stockId != stockId) slot = (slot + 1) & mask;
  if (m_rowSlots[slot].first < 0) return {m_rowMap.end(), m_rowMap.end()};
  const auto first = m_rowMap.begin() + m_rowSlots[slot].first;
  auto last = first;
  while (last != m_rowMap.end() && last->stockId == stockId) ++last;
  return {first, last};
}

int CStockListCtrl::FindRowIndex(int stockId) {
  CShareSectionGuard lock(&GetQuoteListLock());
  const auto [first, last] = RowsOfStock(stockId);
  return first != last ? first->row : -1;
}

// Appends to `out` without clearing it, so the records of several stocks can be gathered. Unlike
// FindRowIndex it does not take the quote-list lock itself.
void CStockListCtrl::FindRecordIndexes(int stockId, std::vector<int>& out) const {
  const auto [first, last] = RowsOfStock(stockId);
  for (auto it = first; it != last; ++it) out.push_back(it->record);
}

CXTPReportRecordItemNumber* CStockListCtrl::NumberCellAt(int recordIndex, int column) {
  CXTPReportRecord* record = GetRecords()->GetAt(recordIndex);
  // The setters below do nothing when this gives null.
  return record != nullptr ? NumberCell(record, column) : nullptr;
}

void CStockListCtrl::SetItemPriceText(int recordIndex, int column, bool twoDecimals, double value) {
  if (CXTPReportRecordItemNumber* cell = NumberCellAt(recordIndex, column)) SetPriceCell(cell, twoDecimals, value);
}

void CStockListCtrl::SetItemPrice(int recordIndex, int column, double value) {
  if (CXTPReportRecordItemNumber* cell = NumberCellAt(recordIndex, column)) RefreshPriceCell(cell, value);
}

void CStockListCtrl::SetItemZhangDie(int recordIndex, double value) {
  if (CXTPReportRecordItemNumber* cell = NumberCellAt(recordIndex, Row::kChange)) RefreshChangeCell(cell, value);
}

void CStockListCtrl::SetItemPercent(double value, int recordIndex, int column) {
  if (CXTPReportRecordItemNumber* cell = NumberCellAt(recordIndex, column)) SetPercentCell(cell, value);
}

void CStockListCtrl::SetItemSyl(int recordIndex, int quarter, double value) {
  if (auto* cell = static_cast<CStockSylType*>(NumberCellAt(recordIndex, Row::kPE))) {
    RefreshQuarterCell(cell, quarter, value);
  }
}

void CStockListCtrl::UpdateRow(int recordIndex, const tag_REALTIME_STRUCT& quote) {
  auto* record = static_cast<CStockRowType*>(GetRecords()->GetAt(recordIndex));
  if (record != nullptr) record->RefreshFromQuote(quote);
}

LRESULT CStockListCtrl::OnUpdateRealTime(WPARAM wParam, LPARAM) {
  // The message carries the address of the sender's vector, which is read during this call and not
  // kept.
  const auto* quotes = reinterpret_cast<const std::vector<tag_REALTIME_STRUCT>*>(wParam);
  if (quotes != nullptr) {
    CShareSectionGuard lock(&GetQuoteListLock());
    // The rows of the page (the last may show in part): only their cells can show news.
    const int top = GetTopRowIndex();
    // One past the last row that counts: with top = 10 and 20 full rows, end is 31 and the rows 10
    // to 30 are on the page.
    const int end = top + GetVisibleRowsCount() + 1;
    // The rows of a broadcast lie all over memory: while one quote's rows are rewritten, the
    // record of the quote two ahead and the cells of the next one are fetched.
    const size_t count = quotes->size();
    // Three are enough, since the look-ups run two quotes ahead. At i = 4 the range in use is
    // ranges[1], quote 5 waits in ranges[2], and quote 6 goes into ranges[0], which quote 3 no
    // longer needs.
    RowMapRange ranges[3];
    const auto lookUp = [&](size_t i) -> const CStockRowType* {
      RowMapRange& range = ranges[i % 3];
      range = RowsOfStock((*quotes)[i].m_StockID);
      return range.first != range.second
                 ? static_cast<const CStockRowType*>(GetRecords()->GetAt(range.first->record))
                 : nullptr;
    };
    // The loop itself only looks up quote i + 2, so the first two are looked up here, as far as
    // the broadcast has them.
    const CStockRowType* next = count > 1 ? lookUp(1) : nullptr;
    if (count > 0) lookUp(0);
    for (size_t i = 0; i < count; ++i) {
      const CStockRowType* further = i + 2 < count ? lookUp(i + 2) : nullptr;
      if (further != nullptr) __builtin_prefetch(further);
      // Finding the cells means reading the record, which the round before has already asked for
      // as `further`.
      if (next != nullptr) next->PrefetchCells();
      const tag_REALTIME_STRUCT& quote = (*quotes)[i];
      for (auto it = ranges[i % 3].first; it != ranges[i % 3].second; ++it) {
        UpdateRow(it->record, quote);
        // Rows outside the page get their new figures too, but only those on it need drawing.
        if (it->row >= top && it->row < end) m_quotedPageRows.push_back(it->row);
      }
      next = further;
    }
    if (m_quotedPageRows.size() > kQuotedRowsKept) KeepDistinctQuotedRows();
  }
  RedrawAfterQuotes();
  return 1;
}

void CStockListCtrl::KeepDistinctQuotedRows() {
  std::sort(m_quotedPageRows.begin(), m_quotedPageRows.end());
  // unique only drops equal neighbours, which is why the rows are sorted first: 7, 3, 7 becomes 3,
  // 7.
  m_quotedPageRows.erase(std::unique(m_quotedPageRows.begin(), m_quotedPageRows.end()), m_quotedPageRows.end());
}

void CStockListCtrl::RedrawQuotedCells() {
  if (m_hWnd == 0 || !IsWindowVisible()) {
    // A hidden list only marks its picture out of date.
    m_quotedPageRows.clear();
    RedrawControl();
    return;
  }
  KeepDistinctQuotedRows();
  RedrawChangedCells(m_quotedPageRows);
  m_quotedPageRows.clear();
}

void CStockListCtrl::RedrawAfterQuotes() {
  // The timer is already set: the rows just noted are drawn with the others when it fires.
  if (m_bQuoteRedrawPending) return;
  const DWORD now = ::GetTickCount();
  // Unsigned arithmetic keeps this right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
  // 32 ms.
  const DWORD since = now - m_dwLastQuoteRedraw;
  // The flag lets the first redraw through, when no earlier time has been noted yet.
  if (!m_bQuoteRedrawn || since >= kQuoteRedrawSpacingMs || m_hWnd == 0) {
    m_bQuoteRedrawn = true;
    m_dwLastQuoteRedraw = now;
    RedrawQuotedCells();
    return;
  }
  // The timer covers the rest of the spacing: 30 ms after the last redraw it is set to 70 ms.
  m_bQuoteRedrawPending = SetTimer(kQuoteRedrawTimer, kQuoteRedrawSpacingMs - since) != 0;
  // Without a timer nothing else would draw the noted rows before the next broadcast, so they are
  // drawn now.
  if (!m_bQuoteRedrawPending) RedrawQuotedCells();
}

// ---------------------------------------------------------------- stepping

int CStockListCtrl::StockIdOfRow(const CXTPReportRow* row) {
  if (row == nullptr || row->IsGroupRow()) return -1;
  const auto* record = static_cast<const CStockRowType*>(row->GetRecord());
  return record != nullptr ? record->m_nStockID : -1;
}

int CStockListCtrl::StepSelectedStock(bool forward) {
  CXTPReportRows* rows = GetRows();
  const int count = rows->GetCount();
  if (count == 0 || GetSelectedRows()->GetCount() == 0) return -1;
  CXTPReportRow* selected = GetSelectedRows()->GetAt(0);
  if (selected == nullptr || selected->GetIndex() < 0) return -1;
  // Steps only from the stock that is selected in the data cache. With another row selected the
  // result is -1, and the caller can try StepFromSelectedStock, which moves the selection first.
  if (StockIdOfRow(selected) != CDataCacheEngine::GetSelectedStockID()) return -1;

  const int from = selected->GetIndex();
  int target = forward ? from + 1 : from - 1;
  // Both ends wrap: in a list of 5 rows, forward from row 4 leads to 0 and back from row 0 leads
  // to 4.
  if (target >= count) target = 0;
  if (target < 0) target = count - 1;
  const auto isGroup = [rows](int index) { return rows->GetAt(index)->IsGroupRow() != FALSE; };
  if (isGroup(target)) {
    // Remembered as the end of the second search. With the rows group, A, B, collapsed group, a
    // step forward from B meets the group at 3, runs out at 4, starts again at 0 and ends on A at
    // row 1.
    const int groupRow = target;
    // Onward in the stepping direction, then from the other end up to the group row.
    if (forward) {
      while (target < count && isGroup(target)) ++target;
      if (target >= count) {
        for (target = 0; target < groupRow && isGroup(target); ++target) {
        }
      }
    } else {
      while (target >= 0 && isGroup(target)) --target;
      if (target < 0) {
        for (target = count - 1; target > groupRow && isGroup(target); --target) {
        }
      }
    }
    // A second search without success stops on the group row itself, which is caught here.
    if (target < 0 || target >= count || isGroup(target)) return -1;
  }
  FocusRow(target);
  return StockIdOfRow(rows->GetAt(target));
}

int CStockListCtrl::StepFromSelectedStock(bool forward) {
  CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  if (!cache) return -1;
  // Brings the selection to the cached stock, as StepSelectedStock demands. If this list has no
  // row for it, the selection stays where it was and the step gives -1.
  FocusRow(FindRowIndex(cache->GetStockID()));
  const int result = StepSelectedStock(forward);
  if (result >= 1) g_pLastUsedList = this;
  return result;
}

int GetNextStockFromLists(bool forward) {
  CStockListCtrl* last = g_pLastUsedList;
  if (last != nullptr && ::IsWindow(last->m_hWnd)) {
    // The plain step comes first because it keeps the user's place: for a stock with several rows,
    // StepFromSelectedStock would start again from the topmost one.
    int id = last->StepSelectedStock(forward);
    if (id >= 0) return id;
    id = last->StepFromSelectedStock(forward);
    if (id >= 0) return id;
  }
  for (CStockListCtrl* list : {g_pShanghaiAList, g_pShenzhenAList, g_pChiNextList}) {
    // The last used list has had both its tries above.
    if (list == nullptr || list == last || !::IsWindow(list->m_hWnd)) continue;
    const int id = list->StepFromSelectedStock(forward);
    if (id >= 0) return id;
  }
  return -1;
}

// ---------------------------------------------------------------- input and commands

void CStockListCtrl::OnRowsReordered(int) {
  CShareSectionGuard lock(&GetQuoteListLock());
  RebuildRowIndex();
}

void CStockListCtrl::RenumberIfRowsChanged(int rowsBefore) {
  // The row count serves as the sign that a group was opened or closed; with the same count the
  // index is kept.
  if (m_hWnd == 0 || GetRows()->GetCount() == rowsBefore) return;
  CShareSectionGuard lock(&GetQuoteListLock());
  RebuildRowIndex();
}

void CStockListCtrl::OnLButtonDown(UINT flags, CPoint point) {
  const int before = GetRows()->GetCount();
  // Kept in a local, because the list may be gone after the base handler and its members must not
  // be read then.
  const HWND self = m_hWnd;
  CStockListCtrlBase::OnLButtonDown(flags, point);
  // A click on a group row's expander shows or hides its rows.
  if (::IsWindow(self)) RenumberIfRowsChanged(before);
}

void CStockListCtrl::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) {
  const int before = GetRows()->GetCount();
  const HWND self = m_hWnd;
  CStockListCtrlBase::OnKeyDown(nChar, repeatCount, flags);
  // Left and Right collapse and expand a focused group row.
  if (::IsWindow(self)) RenumberIfRowsChanged(before);
}

void CStockListCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  const HWND self = m_hWnd;
  int stockId = -1;
  {
    // The lock ends with this block, so the recall entry and the selection of the stock are made
    // without it.
    CShareSectionGuard lock(&GetQuoteListLock());
    CStockListCtrlBase::OnLButtonDblClk(flags, point);
    if (!::IsWindow(self)) return;
    CXTPReportRow* row = HitTest(point);
    if (row == nullptr) return;
    if (row->IsGroupRow()) {
      // The double click may have opened or closed the group, so the index is rebuilt without
      // comparing row counts.
      RebuildRowIndex();
      return;
    }
    stockId = StockIdOfRow(row);
  }
  if (stockId < 0) return;
  // The next step from stock to stock begins with this list.
  g_pLastUsedList = this;
  CRecallStockMemoryDb::AddRecallStock(stockId, false);
  CRelayhub::SelectStock(MainWindow(), stockId, true, true);
}

void CStockListCtrl::OnClassifyCommand(UINT id) {
  CShareSectionGuard lock(&GetQuoteListLock());
  // The ids from kCustomClassifyCommand on stand for custom directories, the lower ones for system
  // directories; in both ranges the offset from the start is the directory id.
  if (id >= kCustomClassifyCommand) {
    ShowClassifyDirectory(static_cast<int>(id - kCustomClassifyCommand));
    AdjustScrollBars();
    return;
  }
  std::vector<CStockClassifyBase::RecordPtr> types;
  CStockClassifySystem::GetStockTypeUnderDir(static_cast<int32_t>(id - kClassifyCommandFirst), types);
  for (size_t i = 0; i < types.size(); ++i) {
    if (i == 0) {
      // In these records _StockId holds a stock type. The first type replaces the rows and the
      // others are added behind it; a directory without types leaves the list as it was.
      ShowStockType(types[i]->_StockId);
    } else {
      AddStockType(types[i]->_StockId);
    }
  }
  if (!types.empty()) AdjustScrollBars();
}

BOOL CStockListCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id >= kClassifyCommandFirst && id <= kClassifyCommandLast) {
    OnClassifyCommand(id);
    return TRUE;
  }
  return CStockListCtrlBase::OnCommand(wParam, lParam);
}

LRESULT CStockListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateRealTime)) return OnUpdateRealTime(wParam, lParam);
  if (message == WM_TIMER && wParam == kQuoteRedrawTimer) {
    // A window timer repeats until it is killed, and this one is meant to fire once. Clearing the
    // flag lets RedrawAfterQuotes set it again, and the new time makes the spacing count from this
    // redraw.
    KillTimer(kQuoteRedrawTimer);
    m_bQuoteRedrawPending = false;
    m_dwLastQuoteRedraw = ::GetTickCount();
    RedrawQuotedCells();
    return 0;
  }
  return CStockListCtrlBase::WindowProc(message, wParam, lParam);
}
