/*
 * Shows one page of a server-sorted table of stocks in a grid with two-level headers, above a
 * separate sideways scroll bar and a strip of page buttons. One static column table drives the
 * headers, sort codes, decimals and cell values. A header click, a page button or a taller window
 * leads to a request built from the current sort and position; the answer comes back as a relay
 * message, and its records are copied into the grid's cells. The grid and the bar point at each
 * other, so a scroll made on either one shows on both. Column indexes are positions in that table,
 * and the drawing and colouring code relies on its order.
 */
#include "app/info/rankings/DDXRankingDialog.h"

#include "app/drawing/GdiText.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "net/extended/Plusfeed.h"
#include "store/market/MarketMemoryDb.h"
#include "store/market/MarketRecord.h"

namespace {

constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
// A grouped column splits this height in two, 25 for the caption and 25 for its own title. An
// ungrouped title keeps all 50, which is how DrawHeaderItem tells the two apart when it places the
// sort arrow.
constexpr int kHeaderHeight = 50;
// The first three columns (number, code and name) stay in place while the rest scroll sideways.
constexpr int kFrozenColumns = 3;
// The same 18 that OnSize uses for the top of the scroll bar, so the buttons and the bar share one
// line; change them together.
constexpr int kStripFromBottom = 18;
// A COLORREF is 0x00BBGGRR, with red in the lowest byte. 0xA6FDF7 is therefore red F7, green FD,
// blue A6, a pale yellow, and 0xF4E202 is a cyan, not the yellow it would be if read as RGB.
constexpr COLORREF kNoColour = 0x969696;
constexpr COLORREF kCodeColour = 0xC0C0C0;
constexpr COLORREF kNameColour = 0xA6FDF7;
constexpr COLORREF kCountColour = 0xF4E202;
constexpr COLORREF kBuyCountColour = 0x008080;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kHeaderTextColour = 0xC0C0C0;

using Row = tag_DDX_INFO;

// The grid's columns in display order.
constexpr tag_DDX_COLUMN_STRUCT kColumns[kDdxColumnCount] = {
    {nullptr, u"No", 'i', 40, 46, 0, false, false, false, [](const Row& r) -> double { return r.No; }},
    {nullptr, u"代码", 't', 62, 0, 0, false, false, false, nullptr},
    {nullptr, u"名称", 't', 62, 46, 0, false, false, false, nullptr},
    {u"涨跌幅%", u"当日", 'f', 62, 2, 2, true, true, true, [](const Row& r) -> double { return r.m_fHistoryZhangDieFu[0]; }},
    {u"涨跌幅%", u"3日", 'f', 62, 3, 2, true, true, true, [](const Row& r) -> double { return r.m_fHistoryZhangDieFu[1]; }},
    {u"涨跌幅%", u"5日", 'f', 62, 4, 2, true, true, true, [](const Row& r) -> double { return r.m_fHistoryZhangDieFu[2]; }},
    {u"涨跌幅%", u"10日", 'f', 62, 5, 2, true, true, true, [](const Row& r) -> double { return r.m_fHistoryZhangDieFu[3]; }},
    {nullptr, u"换手率%", 'f', 62, 6, 2, true, true, true, [](const Row& r) -> double { return r.m_fHuanShouLv; }},
    {nullptr, u"量比%", 'f', 62, 7, 2, true, true, true, [](const Row& r) -> double { return r.m_fLiangBi; }},
    {u"DDX", u"当日", 'f', 62, 8, 3, true, true, false, [](const Row& r) -> double { return r.m_fDDXval[0]; }},
    {u"DDX", u"3日", 'f', 62, 9, 3, true, true, false, [](const Row& r) -> double { return r.m_fDDXval[1]; }},
    {u"DDX", u"5日", 'f', 62, 10, 3, true, true, false, [](const Row& r) -> double { return r.m_fDDXval[2]; }},
    {u"DDX", u"10日", 'f', 62, 11, 3, true, true, false, [](const Row& r) -> double { return r.m_fDDXval[3]; }},
    {u"DDX", u"60日", 'f', 62, 12, 3, true, true, false, [](const Row& r) -> double { return r.m_fDDXval[5]; }},
    {u"DDY", u"当日", 'f', 62, 13, 3, true, true, false, [](const Row& r) -> double { return r.m_fDDYval[0]; }},
    {u"DDY", u"3日", 'f', 62, 14, 3, true, true, false, [](const Row& r) -> double { return r.m_fDDYval[1]; }},
    {u"DDY", u"5日", 'f', 62, 15, 3, true, true, false, [](const Row& r) -> double { return r.m_fDDYval[2]; }},
    {u"DDY", u"10日", 'f', 62, 16, 3, true, true, false, [](const Row& r) -> double { return r.m_fDDYval[3]; }},
    {u"DDY", u"60日", 'f', 62, 17, 3, true, true, false, [](const Row& r) -> double { return r.m_fDDYval[5]; }},
    {nullptr, u"DDZ", 'f', 62, 18, 3, true, true, false, [](const Row& r) -> double { return r.m_fDDZval; }},
    {u"DDX飘红天数", u"5日", 'i', 40, 19, 0, false, false, false, [](const Row& r) -> double { return r.m_RaiseTimeIn5Days; }},
    {u"DDX飘红天数", u"10日", 'i', 40, 20, 0, false, false, false, [](const Row& r) -> double { return r.m_RaiseTimeIn10Days; }},
    {u"DDX", u"连红", 'i', 40, 21, 0, false, false, false, [](const Row& r) -> double { return r.m_KeepRaiseTime; }},
    {u"DDX", u"连增", 'i', 40, 22, 0, false, false, false, [](const Row& r) -> double { return r.m_KeepIncreseTime; }},
    {u"资金(万元)", u"成交额", 'f', 80, 23, 2, false, false, false, [](const Row& r) -> double { return r.m_fValume; }},
    {u"资金(万元)", u"BBD", 'f', 80, 24, 2, false, false, false, [](const Row& r) -> double { return r.m_fBBDVal; }},
    {u"单数", u"单数比%", 'f', 62, 25, 2, true, true, true, [](const Row& r) -> double { return r.m_DanShuBi; }},
    {u"单数", u"买入", 'i', 62, 26, 0, false, false, false, [](const Row& r) -> double { return r.m_BuySellVal[0]; }},
    {u"单数", u"卖出", 'i', 62, 27, 0, false, false, false, [](const Row& r) -> double { return r.m_BuySellVal[1]; }},
    {u"单差数据", u"特大差", 'f', 62, 28, 2, false, false, false, [](const Row& r) -> double { return r.m_DanChaData[0]; }},
    {u"单差数据", u"大单差", 'f', 62, 29, 2, false, false, false, [](const Row& r) -> double { return r.m_DanChaData[1]; }},
    {u"单差数据", u"中单差", 'f', 62, 30, 2, false, false, false, [](const Row& r) -> double { return r.m_DanChaData[2]; }},
    {u"单差数据", u"小单差", 'f', 62, 31, 2, false, false, false, [](const Row& r) -> double { return r.m_DanChaData[3]; }},
    {u"特大(%)", u"买入", 'f', 62, 32, 2, true, true, true, [](const Row& r) -> double { return r.m_fTeDaDanBuySellRatio[0]; }},
    {u"特大(%)", u"卖出", 'f', 62, 33, 2, true, true, true, [](const Row& r) -> double { return r.m_fTeDaDanBuySellRatio[1]; }},
    {u"大单(%)", u"买入", 'f', 62, 34, 2, true, true, true, [](const Row& r) -> double { return r.m_fDaDanBuySellRatio[0]; }},
    {u"大单(%)", u"卖出", 'f', 62, 35, 2, true, true, true, [](const Row& r) -> double { return r.m_fDaDanBuySellRatio[1]; }},
    {u"小单(%)", u"买入", 'f', 62, 36, 2, true, true, true, [](const Row& r) -> double { return r.m_fXiaoDanBuySellRatio[0]; }},
    {u"小单(%)", u"卖出", 'f', 62, 37, 2, true, true, true, [](const Row& r) -> double { return r.m_fXiaoDanBuySellRatio[1]; }},
    {u"通吃率(%)", u"当日", 'f', 62, 38, 1, true, true, true, [](const Row& r) -> double { return r.m_fTongChiLv[0]; }},
    {u"通吃率(%)", u"5日", 'f', 62, 39, 1, true, true, true, [](const Row& r) -> double { return r.m_fTongChiLv[2]; }},
    {u"通吃率(%)", u"10日", 'f', 62, 40, 1, true, true, true, [](const Row& r) -> double { return r.m_fTongChiLv[3]; }},
    {u"通吃率(%)", u"20日", 'f', 62, 41, 1, true, true, true, [](const Row& r) -> double { return r.m_fTongChiLv[4]; }},
    {u"主动率(%)", u"当日", 'f', 62, 42, 3, true, true, true, [](const Row& r) -> double { return r.m_fZhuDongLv[0]; }},
    {u"主动率(%)", u"5日", 'f', 62, 43, 3, true, true, true, [](const Row& r) -> double { return r.m_fZhuDongLv[2]; }},
    {u"主动率(%)", u"10日", 'f', 62, 44, 3, true, true, true, [](const Row& r) -> double { return r.m_fZhuDongLv[3]; }},
    {nullptr, u"流通盘（万股）", 'f', 100, 45, 2, false, false, false, [](const Row& r) -> double { return r.m_fLiuTongPan; }},
};

// Compares the captions' text, since equal literals need not share an address. A column with no
// caption matches nothing, not even another one without, so ungrouped neighbours don't merge.
bool SameGroup(const tag_DDX_COLUMN_STRUCT& a, const tag_DDX_COLUMN_STRUCT& b) {
  return a.group != nullptr && b.group != nullptr && CXStringT(a.group) == CXStringT(b.group);
}

}  // namespace

// The table is static, so the pointer stays valid for the whole run; it has kDdxColumnCount
// entries and no end marker.
const tag_DDX_COLUMN_STRUCT* DdxColumnTable() { return kColumns; }

// ---------------------------------------------------------------- the scroll bar

void CStock_DDXpm_ListCtrl_Scrollbar::DoScroll(UINT cmd, int pos) {
  // The handle is kept in a local because the send below runs the grid's whole handler before it
  // returns; afterwards the bar's window is tested again before it is used.
  const HWND self = m_hWnd;
  if (m_pTarget != nullptr && ::IsWindow(m_pTarget->m_hWnd)) {
    // The grid takes a thumb position only as a track.
    const UINT code = cmd == SB_THUMBPOSITION || cmd == SB_THUMBTRACK ? SB_THUMBTRACK : cmd;
    // The message is the one a built-in scroll bar would send, with the code in the low word and
    // the position in the high word, so a position has 16 bits. The bar's own handle goes along as
    // the sender.
    m_pTarget->SendMessage(IsVertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), static_cast<LPARAM>(self));
  }
  // The grid decides where the scroll ends, so the bar takes its thumb from the grid's state and
  // not from the position it asked for.
  if (::IsWindow(self)) MirrorTarget();
}

// Copies range, page and position from the grid to the bar. It does nothing until both windows
// exist, so it may be called at any point of creation or closing.
void CStock_DDXpm_ListCtrl_Scrollbar::MirrorTarget() {
  if (m_hWnd == 0 || m_pTarget == nullptr || !::IsWindow(m_pTarget->m_hWnd)) return;
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  if (m_pTarget->GetScrollInfo(IsVertical() ? SB_VERT : SB_HORZ, &si, SIF_ALL)) SetScrollInfo(&si, TRUE);
}

void CStock_DDXpm_ListCtrl_Scrollbar::OnSize(UINT type, int cx, int cy) {
  CSpecialList2ScrollBar::OnSize(type, cx, cy);
  // Run after the base has handled the new size, so that the bar's range and thumb are again those
  // of the grid.
  MirrorTarget();
}

// ---------------------------------------------------------------- the grid

CStock_DDXpm_ListCtrl::CStock_DDXpm_ListCtrl() {
  // Set before the window exists, so the first layout already has the two-level header height and
  // the frozen columns.
  m_layout.nHeaderHeight = kHeaderHeight;
  m_layout.nFrozenColumns = kFrozenColumns;
  // The grid shows no bars of its own; the dialog's separate bar stands in for the sideways one.
  m_bHScrollEnabled = false;
  m_bVScrollEnabled = false;
}

void CStock_DDXpm_ListCtrl::BuildColumns() {
  m_highlights.clear();
  // Rows go before the columns, because each cell points at its column through pColumn.
  ClearRows();
  m_columns.columns.clear();
  for (int i = 0; i < kDdxColumnCount; ++i) {
    // Columns are added in table order, so a column's nIndex is also its index in kColumns. The
    // header drawing and the cell colours depend on that match.
    const tag_DDX_COLUMN_STRUCT& columnDef = kColumns[i];
    CSpecialList2_ColumnItemBase* column = columnDef.kind == 'i'   ? m_columns.AddIntColumn(columnDef.title)
                                           : columnDef.kind == 't' ? m_columns.AddTextColumn(columnDef.title)
                                                                   : m_columns.AddFloatColumn(columnDef.title);
    column->uHeaderFormat = kCentred;
    column->uCellFormat = kCentred;
    column->pHeaderFont = &SongTi_12_6_Font;
    column->pCellFont = columnDef.kind == 't' ? &SongTi_12_6_Font : &System_12_6_Font;
    // The id holds the server's sort code, not the display position: the column at index 9 has
    // code 8. CurrentSortCode reads it back.
    column->nColumnId = columnDef.sortCode;
    column->nWidth = columnDef.width;
    column->bDashForZero = columnDef.dash;
    column->bShowSign = columnDef.plus;
    column->bAppendPercent = columnDef.percent;
    // The prototype formats with the column's switches.
    if (auto* cell = dynamic_cast<CSpecialList2_RowItem_Float*>(column->pPrototype.get())) cell->FormatText();
    if (auto* cell = dynamic_cast<CSpecialList2_RowItem_Int*>(column->pPrototype.get())) cell->FormatText();
  }
}

// Turns the marked column into the code the server sorts by. With no column marked, or an index
// outside the columns built so far, the default code is used.
int CStock_DDXpm_ListCtrl::CurrentSortCode() const {
  const int sort = m_layout.nSortColumn;
  return sort >= 0 && sort < GetColumnCount() ? m_columns.columns[static_cast<size_t>(sort)]->nColumnId
                                              : kDefaultSortCode;
}

// Sort state 1 means descending, and another state ascending. With no sort column the order is
// descending whatever the state says.
bool CStock_DDXpm_ListCtrl::CurrentAscending() const { return m_layout.nSortColumn >= 0 && m_layout.nSortState != 1; }

int CStock_DDXpm_ListCtrl::PageSize() const { return CRankingPaging::PageSize(m_layout.nRowsPerPage); }

// Builds the request from the grid's present state, so callers set the sort mark and the position
// first. The paging notes the size and direction before the request goes out. Nothing is shown
// here: the rows arrive later through WindowProc and TakePage.
void CStock_DDXpm_ListCtrl::AskPage() {
  m_paging.m_nSortKey = CurrentSortCode();
  tag_ASK_DNGW_DDX_SORT ask;
  ask.ColumnType = m_paging.m_nSortKey;
  ask.sPos = m_paging.m_nPos;
  ask.AskCount = PageSize();
  ask.IsAscending = CurrentAscending();
  m_paging.NoteAsk(ask.AskCount, ask.IsAscending);
  CPlusfeed::AskDDXSort(ask);
}

void CStock_DDXpm_ListCtrl::OnPageCommand(UINT id) {
  CWnd* owner = GetParent();
  // The paging moves the position itself and returns true only when a new page has to be asked
  // for. It gets the parent's window, or the grid's own when there is no parent.
  if (m_paging.OnPageCommand(id, PageSize(), owner != nullptr ? owner->GetSafeHwnd() : m_hWnd)) AskPage();
}

// Replaces the whole page. `rows` holds this page's records, while `count` is the total that the
// paging works with. The values are copied into cells, and the records are not kept.
void CStock_DDXpm_ListCtrl::TakePage(const std::vector<const tag_DDX_INFO*>& rows, int count) {
  m_paging.m_nCount = count;
  m_highlights.clear();
  ClearRows();
  m_layout.nTotalRows = static_cast<int>(rows.size());
  for (const tag_DDX_INFO* record : rows) {
    // A null record gives no row.
    if (record == nullptr) continue;
    std::unique_ptr<CSpecialList2_Row> row = m_rows.NewRow();
    // Bounded by both the table and the row's cells, so a row made before the columns are built is
    // not overrun.
    for (int i = 0; i < kDdxColumnCount && i < static_cast<int>(row->cells.size()); ++i) {
      CSpecialList2_RowItemBase& cell = *row->cells[static_cast<size_t>(i)];
      const tag_DDX_COLUMN_STRUCT& columnDef = kColumns[i];
      switch (columnDef.kind) {
        case 't': {
          const tag_STOCK_MARKET_STRUCT* market = record->pMarket;
          // With no market entry the code and name cells stay as NewRow made them, and the numbers
          // of the row are still filled in.
          if (market == nullptr) break;
          CXStringT text;
          {
            // The quote thread may rename the stock meanwhile.
            auto nameLock = CMarketMemoryDb::ReadLock();
            text = i == 1 ? market->StockCode : market->StockName;
          }
          // The text was copied out under the lock and is set after its release, so the quote
          // thread waits only for the copy.
          cell.SetText(text, false);
          break;
        }
        // The table's functions all return double. A whole-number column is cut back to int here,
        // and a float column is shown with its own decimals, such as 3 for the DDX values and 2
        // for the price changes.
        case 'i': cell.SetInt(static_cast<int>(columnDef.value(*record)), false); break;
        default: cell.SetFloat(static_cast<float>(columnDef.value(*record)), columnDef.decimals, false); break;
      }
    }
    // The row carries no link back to its record.
    row->pData = nullptr;
    m_rows.Append(std::move(row));
  }
  // Without a window the rows and the count are still stored; only layout and drawing are skipped.
  if (m_hWnd == 0 || !::IsWindow(m_hWnd)) return;
  CRect client;
  GetClientRect(&client);
  RecalcLayout(client);
  // After RecalcLayout, so the bar copies the range that belongs to the new rows.
  if (m_pMirrorBar != nullptr) m_pMirrorBar->MirrorTarget();
  Invalidate(FALSE);
}

COLORREF CStock_DDXpm_ListCtrl::GetHeaderTextColor(CSpecialList2_ColumnItemBase*) { return kHeaderTextColour; }

// Picks the colour by display index, not by sort code, so inserting or moving a column in kColumns
// means renumbering the cases here.
COLORREF CStock_DDXpm_ListCtrl::GetCellTextColor(CSpecialList2_RowItemBase* cell) {
  if (cell == nullptr || cell->pColumn == nullptr) return kWhite;
  const int column = cell->pColumn->nIndex;
  // The cell's number: the values stay as the server sent them (no unit is divided out), so
  // the sign and the thresholds below read the true value.
  double value = 0;
  if (const auto* f = dynamic_cast<const CSpecialList2_RowItem_Float*>(cell)) value = f->fValue;
  if (const auto* n = dynamic_cast<const CSpecialList2_RowItem_Int*>(cell)) value = n->nValue;
  switch (column) {
    case 0: return kNoColour;
    case 1: return kCodeColour;
    case 2:
    case 46: return kNameColour;
    case 20:
    // Indexes 20 to 23 are day counts, 27 and 28 the buy and sell order counts: 0 is drawn white,
    // 1 and above in the count colour.
    case 21:
    case 22:
    case 23:
    case 27:
    case 28: return value < 1 ? kWhite : kCountColour;
    case 24: return kWhite;
    case 26: return kBuyCountColour;
    // The buy shares at 33, 35 and 37 take the rise colour and the sell shares beside them the
    // fall colour, whatever their value; the sign plays no part.
    case 33:
    case 35:
    case 37: return RaiseTextColor;
    case 34:
    case 36:
    case 38: return FallTextColor;
    // The remaining columns go by sign: 0.5 gets the rise colour, -0.5 the fall colour and 0 the
    // neutral one.
    default: return value > 0 ? RaiseTextColor : value < 0 ? FallTextColor : EqualTextColor;
  }
}

// Walks from `index` in steps of 1 or -1, skipping columns that are not shown, and gives null when
// it runs off either end. The step must not be 0.
const CSpecialList2_ColumnItemBase* CStock_DDXpm_ListCtrl::ShownNeighbour(int index, int step) const {
  for (int i = index + step; i >= 0 && i < GetColumnCount(); i += step) {
    const CSpecialList2_ColumnItemBase* column = m_columns.columns[static_cast<size_t>(i)].get();
    if (column->IsShown()) return column;
  }
  return nullptr;
}

void CStock_DDXpm_ListCtrl::DrawHeaderItem(CDC* dc, CSpecialList2_ColumnItemBase* column, int mark) {
  if (dc == nullptr || column == nullptr || !column->IsShown()) return;
  const int index = column->nIndex;
  if (index < 0 || index >= kDdxColumnCount) return;
  const CRect item = HeaderItemRect(*column);
  // An item is drawn only if its top left corner lies in the header, so columns that begin at or
  // beyond the right edge are skipped. This comes before the font is selected, so there is nothing
  // to restore.
  if (!m_layout.rcHeader.PtInRect(item.TopLeft())) return;
  const tag_DDX_COLUMN_STRUCT& columnDef = kColumns[index];

  dc->FillSolidRect(&item, GetHeaderBkColor(column));
  CFont* oldFont = dc->SelectObject(column->pHeaderFont);
  dc->SetTextColor(GetHeaderTextColor(column));
  dc->SetBkMode(TRANSPARENT);

  CRect title = item;
  if (columnDef.group != nullptr) {
    // The group runs over the shown columns next to each other with the same caption; a
    // group partly scrolled out starts at its first shown column.
    const CSpecialList2_ColumnItemBase* before = ShownNeighbour(index, -1);
    const CSpecialList2_ColumnItemBase* after = ShownNeighbour(index, 1);
    const bool first = before == nullptr || !SameGroup(kColumns[before->nIndex], columnDef);
    const bool last = after == nullptr || !SameGroup(kColumns[after->nIndex], columnDef);
    if (first) {
      DrawSplitterLine(dc, item.left, item.top, item.left, item.bottom);
      m_nGroupLeft = item.left;
    } else {
      // The left edge of the group's first shown column, also when this item is drawn alone.
      const CSpecialList2_ColumnItemBase* start = column;
      for (const CSpecialList2_ColumnItemBase* c = before; c != nullptr && SameGroup(kColumns[c->nIndex], columnDef);
           c = ShownNeighbour(c->nIndex, -1)) {
        start = c;
      }
      m_nGroupLeft = HeaderItemRect(*start).left;
    }
    // The lower half is left for the column's own title: in an item 50 high, it starts 25 down.
    title.top = item.top + item.Height() / 2;
    // The caption is drawn with the group's last shown column, because every item first fills its
    // own rectangle and would wipe out a caption drawn earlier. Four columns of 62 laid edge to
    // edge give it a width of 248.
    if (last) {
      CRect upper(m_nGroupLeft, item.top, item.right, title.top);
      dc->DrawText(columnDef.group, &upper, kCentred);
    }
    FrameSplitterRect(dc, title);
  }
  DrawSplitterLine(dc, item.left, item.top, item.left, item.bottom);
  if (mark == 0) {
    dc->DrawText(columnDef.title, &title, kCentred);
  } else {
    // The title moves left to make room for the sort arrow just after it.
    title.OffsetRect(-12, 0);
    dc->DrawText(columnDef.title, &title, kCentred);
    const int textWidth = dc->GetTextExtent(CXStringT(columnDef.title)).cx;
    // The arrow starts 2 past the end of the centred text. For an item from 0 to 62 with text 24
    // wide, the title moves to -12..50, the text covers 7..31, and x is 50 - 19 + 2 = 33.
    const int x = title.right - (title.Width() - textWidth) / 2 + 2;
    // A full-height title puts the arrow 20 below its top; the half-height title of a grouped
    // column puts it 8 below.
    const int y = title.Height() >= kHeaderHeight ? title.top + 20 : title.top + 8;
    FillArrowShape(dc, mark == 1 ? 4 : 3, x, y);
  }
  dc->SelectObject(oldFont);
}

void CStock_DDXpm_ListCtrl::DrawHeader(CDC* dc) {
  CSpecialListCtrl2::DrawHeader(dc);
  const CRect& header = m_layout.rcHeader;
  // Drawn after the items, whose fills would cover it. The bottom edge of a rectangle lies just
  // outside it, hence the 1 taken off.
  DrawSplitterLine(dc, header.left, header.bottom - 1, header.right, header.bottom - 1);
}

// On entry the layout already holds the clicked column and its new state. The pair kept from the
// last accepted click is what allows a refused one to be undone.
void CStock_DDXpm_ListCtrl::OnHeaderClicked(int column, CSpecialList2_ColumnItemBase*, int) {
  if (column == 0 || column == 2) {
    // These two do not sort: the order shown stays, and so does its mark.
    m_layout.nSortColumn = m_nSortColumnBefore;
    m_layout.nSortState = m_nSortStateBefore;
    RepaintHeader();
    return;
  }
  // Remembered only for a click that sorts, so refused clicks in a row all go back to the same
  // order.
  m_nSortColumnBefore = m_layout.nSortColumn;
  m_nSortStateBefore = m_layout.nSortState;
  // A group caption may span the clicked column: the whole header shows the new mark.
  RepaintHeader();
  // A position in the old order means nothing in the new one, so paging starts again at the first
  // row.
  m_layout.nPage = 0;
  m_paging.m_nPos = 0;
  AskPage();
}

// Going from 20 to 30 visible rows asks for a page again, since the one held may be too short.
// Going from 30 to 20 asks for nothing, as the rows at hand still fill the window.
void CStock_DDXpm_ListCtrl::OnRowsPerPageChanged(int, int oldRowsPerPage, int newRowsPerPage) {
  if (newRowsPerPage > oldRowsPerPage) AskPage();
}

int CStock_DDXpm_ListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CSpecialListCtrl2::OnCreate(createStruct) == -1) return -1;
  // Registered before the first request, so its answer cannot be missed. The columns also come
  // before the request, because TakePage fills cells that are made from them.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateExtendServer_DDX_Sort);
  BuildColumns();
  AskPage();
  return 0;
}

void CStock_DDXpm_ListCtrl::OnDestroy() {
  // Done while the window handle is still valid and before the base takes the window down.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateExtendServer_DDX_Sort);
  CSpecialListCtrl2::OnDestroy();
}

void CStock_DDXpm_ListCtrl::OnPaint() {
  // The window's backing image already keeps a half-drawn page off the screen; a second
  // buffer the size of a 50-row page would cost more than the drawing.
  CPaintDC dc(this);
  // Set only while OnDraw runs. DrawCell relies on it to know that the background is already
  // painted; a cell drawn at another time goes to the base.
  m_bBodyFilled = true;
  OnDraw(&dc);
  m_bBodyFilled = false;
}

void CStock_DDXpm_ListCtrl::DrawCell(CDC* dc, CSpecialList2_RowItemBase* cell) {
  // In a whole paint a resting cell lies on the body's fill: only its text is drawn.
  if (!m_bBodyFilled || cell == nullptr || cell->nFlashState < 3 || GetCellBkColor(cell) != m_layout.crBackground) {
    // A cell that is still flashing, or whose background differs from the body's, takes this path
    // too.
    CSpecialListCtrl2::DrawCell(dc, cell);
    return;
  }
  if (dc == nullptr || cell->pColumn == nullptr || !cell->pColumn->IsShown()) return;
  CRect rect = CellRect(*cell);
  // Tests the top right corner, where the header tests the top left: a cell whose right edge is at
  // or past the right side of the area is not drawn.
  if (!m_layout.rcCells.PtInRect(CPoint(rect.right, rect.top))) return;
  dc->SetTextColor(GetCellTextColor(cell));
  dc->SelectObject(cell->pColumn->pCellFont);
  dc->SetBkMode(TRANSPARENT);
  dc->DrawText(cell->strText, &rect, cell->pColumn->uCellFormat);
}

void CStock_DDXpm_ListCtrl::OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) {
  CSpecialListCtrl2::OnKeyDown(nChar, repeatCount, flags);
  // The arrow and Home/End keys scroll sideways: the bar follows.
  if (m_pMirrorBar != nullptr) m_pMirrorBar->MirrorTarget();
}

LRESULT CStock_DDXpm_ListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateExtendServer_DDX_Sort)) {
    // wParam points at the list of record pointers and lParam carries the total count. Both are
    // used within this call only.
    const auto* rows = reinterpret_cast<const std::vector<const tag_DDX_INFO*>*>(wParam);
    if (rows != nullptr && m_paging.TakesPage(SMT_UpdateExtendServer_DDX_Sort)) {
      TakePage(*rows, static_cast<int>(lParam));
    }
    // The message counts as handled even when the page is not taken.
    return 1;
  }
  return CSpecialListCtrl2::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the dialog

CStock_DDXpm_Dialog::CStock_DDXpm_Dialog() {
  m_crBackground = 0;
  // The bar sends its scrolls to the grid, and the grid tells the bar to follow. Both are members
  // of the dialog, so neither pointer outlives its object.
  m_wndScrollBar.m_pTarget = &m_wndList;
  m_wndList.m_pMirrorBar = &m_wndScrollBar;
}

CStock_DDXpm_Dialog::~CStock_DDXpm_Dialog() {
  // The window is destroyed here, while this class's members and overrides still exist; in the
  // base destructor they would be gone.
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CStock_DDXpm_Dialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  // The children start with empty rectangles, and OnSize places them. Creating the grid already
  // sends the first request, before the bar has a window, which MirrorTarget's checks allow for.
  m_wndList.CreateEx(0, StockWndClass(), u"", WS_CHILD, CRect(0, 0, 0, 0), this, kGridId);
  m_wndList.ShowWindow(SW_SHOW);
  AddRankingPageButtons(m_strip);
  m_wndScrollBar.Create(SBS_HORZ, CRect(0, 0, 0, 0), this, kScrollBarId);
  m_wndScrollBar.ShowWindow(SW_SHOW);
  return 0;
}

void CStock_DDXpm_Dialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  LayoutRankingPageButtons(m_strip, cx, cy, kStripFromBottom);
  // A size message may come before the children exist, hence the handle tests.
  if (m_wndList.m_hWnd != 0) {
    // At a height of 600 the grid gets 580 and the bar covers 582 to 598. The grid moves first, so
    // when the bar is sized after it, the bar copies the grid's new range.
    m_wndList.MoveWindow(0, 0, cx, cy - 20);
    // The focus goes to the grid so that the arrow and Home/End keys scroll it.
    m_wndList.SetFocus();
  }
  // With a width of 1000 and a strip 200 wide, the bar is 776 wide and ends at 778, leaving the
  // rest for the buttons.
  if (m_wndScrollBar.m_hWnd != 0) m_wndScrollBar.MoveWindow(2, cy - 18, cx - m_strip.GetTotalWidth() - 24, 16);
}

BOOL CStock_DDXpm_Dialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // RankingPageCommand gives 0 for a command that is not a page button, and the base handles
  // those.
  if (const UINT id = RankingPageCommand(wParam)) {
    m_wndList.OnPageCommand(id);
    return TRUE;
  }
  return CStockDialogBase::OnCommand(wParam, lParam);
}

BOOL CStock_DDXpm_Dialog::PreTranslateMessage(MSG* msg) {
  // Escape destroys the dialog's window, so the message must go no further once this returns true.
  if (CloseRankingOnEscape(*this, msg, RankingEscapeClose::Destroy)) return TRUE;
  return CStockDialogBase::PreTranslateMessage(msg);
}
