/*
 * Shows earnings reports ranked by the server on a chosen figure, one page at a time, in a table
 * whose column widths follow the texts of the page. The table kColumns drives captions, sort keys,
 * measuring and painting. AskPage sends a request from the paging state; the answer reaches
 * WindowProc, and TakePage turns it into a new container. The container measures its texts at the
 * first paint and keeps the resulting widths, which the header, the rows and the header clicks all
 * use.
 */
#include "app/info/rankings/EarningsRankingDialog.h"

#include <algorithm>
#include <array>

#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "net/extended/Plusfeed.h"
#include "store/market/MarketMemoryDb.h"
#include "store/market/MarketRecord.h"

namespace {

constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr int kStripFromBottom = 40;
constexpr COLORREF kSelectedFill = 0x6A240A;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kGrey = 0xC0C0C0;
constexpr COLORREF kNoColour = 0x000064;
constexpr COLORREF kAmountColour = 0x00C0C0;

// How a cell is drawn.
enum class Cell { No, Code, Name, Text, Per, Amount, Percent };

// The cell kind decides which function is called: Per, Amount and Percent call value, Text calls
// text, and No, Code and Name read the row itself. The pointer a kind does not use is null, so a
// kind paired with the wrong pointer would call through null when measured or painted.
struct ColumnLayout {
  std::array<const char16_t*, 3> lines;  // caption lines from the top; null past the last
  int width;
  int sortType;  // -1: does not sort
  Cell cell;
  // The item's figure (Per, Amount, Percent) or text (Text).
  float (*value)(const tag_YJDQ_ITEM_STRUCT&);
  const CXStringT& (*text)(const tag_YJDQ_ITEM_STRUCT&);
};

using Item = tag_YJDQ_ITEM_STRUCT;
// Column positions are also written into kGroups and the separator test in OnDrawHeader, so an
// inserted column shifts both. The sort types do not follow the column order: the code asks for 1
// and the date after the name for 0. The text functions return a reference into the item, so the
// item must outlive its use.
constexpr ColumnLayout kColumns[CStock_Yjdq_ListColumn::kColumnCount] = {
    {{u"No.", nullptr, nullptr}, 20, -1, Cell::No, nullptr, nullptr},
    {{u"股票代码", nullptr, nullptr}, 60, 1, Cell::Code, nullptr, nullptr},
    {{u"股票名称", nullptr, nullptr}, 80, -1, Cell::Name, nullptr, nullptr},
    {{u"截止日期", nullptr, nullptr}, 50, 0, Cell::Text, nullptr, [](const Item& i) -> const CXStringT& { return i.Jzrq; }},
    {{u"每股收益", u"(元)", nullptr}, 50, 2, Cell::Per, [](const Item& i) { return i.fMgsy; }, nullptr},
    {{u"每股收益", u"(扣除)", u"(元)"}, 50, 3, Cell::Per, [](const Item& i) { return i.fMgsykc; }, nullptr},
    {{u"营业收入", u"(万元)", nullptr}, 80, 4, Cell::Amount, [](const Item& i) { return i.f_YYSR_Yysr; }, nullptr},
    {{u"同比增长", u"(%)", nullptr}, 70, 5, Cell::Percent, [](const Item& i) { return i.f_YYSR_Tbzz; }, nullptr},
    {{u"季度环比", u"增长(%)", nullptr}, 70, 6, Cell::Percent, [](const Item& i) { return i.f_YYSR_Jdhbzz; }, nullptr},
    {{u"净利润", u"(万元)", nullptr}, 80, 7, Cell::Amount, [](const Item& i) { return i.f_JLR_Jlr; }, nullptr},
    {{u"同比增长", u"(%)", nullptr}, 70, 8, Cell::Percent, [](const Item& i) { return i.f_JLR_Tbzz; }, nullptr},
    {{u"季度环比", u"增长(%)", nullptr}, 70, 9, Cell::Percent, [](const Item& i) { return i.f_JLR_Jdhbzz; }, nullptr},
    {{u"每股", u"净资产", u"(元)"}, 70, 10, Cell::Per, [](const Item& i) { return i.fMgjzc; }, nullptr},
    {{u"净资产", u"收益率", u"(%)"}, 70, 11, Cell::Percent, [](const Item& i) { return i.fJzcsyl; }, nullptr},
    {{u"每股现", u"金流量", u"(元)"}, 70, 12, Cell::Per, [](const Item& i) { return i.fMgxjll; }, nullptr},
    {{u"销售", u"毛利率", u"(%)"}, 70, 13, Cell::Percent, [](const Item& i) { return i.fXsmll; }, nullptr},
    {{u"利润分配", nullptr, nullptr}, 50, -1, Cell::Text, nullptr, [](const Item& i) -> const CXStringT& { return i.Lrfp; }},
    {{u"股息", u"率(%)", nullptr}, 50, 14, Cell::Percent, [](const Item& i) { return i.fGxl; }, nullptr},
    {{u"公告", u"日期", nullptr}, 50, 15, Cell::Text, nullptr, [](const Item& i) -> const CXStringT& { return i.Ggrq; }},
};

// The two column groups: first and last column, caption.
struct Group {
  int first;
  int last;
  const char16_t* caption;
};
// The ends are inclusive: the first caption spans columns 6, 7 and 8.
constexpr Group kGroups[] = {{6, 8, u"营业收入"}, {9, 11, u"净利润"}};

int LineCount(const ColumnLayout& layout) {
  int n = 0;
  // The count doubles as the loop bound over the lines, which holds because captions fill the
  // array from the top without gaps.
  for (const char16_t* line : layout.lines) n += line != nullptr;
  return n;
}

bool InGroup(int index) {
  for (const Group& group : kGroups) {
    if (index >= group.first && index <= group.last) return true;
  }
  return false;
}

// The caption line bands (offsets from the header's top) of a column.
std::array<std::pair<int, int>, 3> Bands(int index, int lines) {
  // Each line gets 15 pixels. Grouped columns start at 19, below the group caption at 2 to 17 and
  // its rule at 17; they have two lines, and a third would get an empty band.
  if (InGroup(index)) return {{{19, 34}, {34, 49}, {0, 0}}};
  if (lines == 2) return {{{10, 25}, {25, 40}, {0, 0}}};
  return {{{2, 17}, {17, 32}, {32, 47}}};
}

}  // namespace

// ---------------------------------------------------------------- header

const CStock_Yjdq_ListColumn::Widths& CStock_Yjdq_ListColumn::BaseWidths() {
  static const Widths widths = [] {
    Widths w{};
    for (int i = 0; i < kColumnCount; ++i) w[static_cast<size_t>(i)] = kColumns[i].width;
    return w;
  }();
  return widths;
}

int CStock_Yjdq_ListColumn::TotalWidth() {
  static const int total = [] {
    int sum = 0;
    for (const ColumnLayout& layout : kColumns) sum += layout.width;
    return sum;
  }();
  return total;
}

CRect CStock_Yjdq_ListColumn::GetColumnRect(const CRect& rect, int index) {
  return GetColumnRect(rect, index, BaseWidths());
}

CRect CStock_Yjdq_ListColumn::GetColumnRect(const CRect& rect, int index, const Widths& widths) {
  int total = 0;
  for (int w : widths) total += w;
  // Spare width is shared out evenly in whole pixels: the base widths total 1180, so a width of
  // 1300 gives each of the 19 columns 120 / 19 = 6 more and leaves 6 pixels at the right. In a
  // narrower rectangle the columns keep their widths and run past its edge.
  const int spare = rect.Width() > total ? (rect.Width() - total) / kColumnCount : 0;
  int left = rect.left;
  for (int i = 0; i < index && i < kColumnCount; ++i) left += widths[static_cast<size_t>(i)] + spare;
  const int width = index >= 0 && index < kColumnCount ? widths[static_cast<size_t>(index)] + spare : 0;
  return CRect(left, rect.top, left + width, rect.bottom);
}

int CStock_Yjdq_ListColumn::SortTypeOf(int index) {
  return index >= 0 && index < kColumnCount ? kColumns[index].sortType : -1;
}

void CStock_Yjdq_ListColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) {
  if (dc == nullptr) return;
  const auto* list = container != nullptr ? dynamic_cast<CStock_Yjdq_ListCtrl*>(container->m_pOwner) : nullptr;
  // Without a list to ask, 0 stands in, which is the sort type of column 3, so that caption turns
  // yellow.
  const int sorted = list != nullptr ? list->m_paging.m_nSortKey : 0;
  auto* page = dynamic_cast<CStock_Yjdq_ListContainer*>(container);
  const Widths& widths = page != nullptr ? page->ColumnWidths(dc, rect.Width()) : BaseWidths();
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = dc->SelectObject(&SongTi_12_6_Font);
  DrawSplitterLine(dc, rect.left, rect.bottom - 1, rect.right, rect.bottom - 1);
  for (int i = 0; i < kColumnCount; ++i) {
    const ColumnLayout& layout = kColumns[i];
    const CRect column = GetColumnRect(rect, i, widths);
    if (column.right > rect.right) break;
    dc->SetTextColor(layout.sortType >= 0 && layout.sortType == sorted ? kYellow : kGrey);
    const int lines = LineCount(layout);
    if (lines == 1) {
      CRect full = column;
      dc->DrawText(layout.lines[0], &full, kCentred);
    } else {
      const auto bands = Bands(i, lines);
      for (int n = 0; n < lines; ++n) {
        CRect band(column.left, rect.top + bands[static_cast<size_t>(n)].first, column.right,
                   rect.top + bands[static_cast<size_t>(n)].second);
        dc->DrawText(layout.lines[static_cast<size_t>(n)], &band, kCentred);
      }
    }
    for (const Group& group : kGroups) {
      if (group.first != i) continue;
      // The caption is drawn once, at the group's first column, and reaches to the right edge of
      // its last. It takes the text colour just set for that first column, so ranking by sort type
      // 4 turns the group caption yellow as well.
      const int right = GetColumnRect(rect, group.last, widths).right;
      CRect band(column.left, rect.top + 2, right, rect.top + 17);
      dc->DrawText(group.caption, &band, kCentred);
      DrawSplitterLine(dc, column.left, rect.top + 17, right, rect.top + 17);
    }
    // Separators: inside a group only under its caption; none after the last column.
    if (i == kColumnCount - 1) continue;
    // These are the columns whose right edge lies within a group; 8 and 11 end a group and get a
    // full-height line.
    const bool inner = i == 6 || i == 7 || i == 9 || i == 10;
    const int top = inner ? rect.top + 19 : rect.top;
    const int bottom = inner ? rect.top + 49 : rect.bottom;
    DrawSplitterLine(dc, column.right, top, column.right, bottom);
  }
  dc->SelectObject(oldFont);
}

void CStock_Yjdq_ListColumn::OnHeaderClick(const CRect& header, CPoint point, CSpecialListDataContainerBase* container,
                                           CSpecialListCtrl* list) {
  auto* ranking = dynamic_cast<CStock_Yjdq_ListCtrl*>(list);
  if (ranking == nullptr) return;
  // Through the const pointer the overload without a device context is chosen: it measures nothing
  // and returns the widths of the last fit, so the click is tested against the columns as painted.
  const auto* page = dynamic_cast<const CStock_Yjdq_ListContainer*>(container);
  const Widths& widths = page != nullptr ? page->ColumnWidths() : BaseWidths();
  for (int i = 0; i < kColumnCount; ++i) {
    const int type = kColumns[i].sortType;
    if (type < 0 || type == ranking->m_paging.m_nSortKey) continue;
    if (!GetColumnRect(header, i, widths).PtInRect(point)) continue;
    ranking->Resort(type);
    return;
  }
}

// ---------------------------------------------------------------- rows

void CStock_Yjdq_ListRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int, const CRect& rect, bool,
                                    bool selected) {
  if (dc == nullptr) return;
  auto* page = dynamic_cast<CStock_Yjdq_ListContainer*>(container);
  const CStock_Yjdq_ListColumn::Widths& widths =
      page != nullptr ? page->ColumnWidths(dc, rect.Width()) : CStock_Yjdq_ListColumn::BaseWidths();
  dc->SetTextColor(kGrey);
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = dc->SelectObject(&SongTi_12_6_Font);
  if (selected) dc->FillSolidRect(&rect, kSelectedFill);
  for (int i = 0; i < CStock_Yjdq_ListColumn::kColumnCount; ++i) {
    const ColumnLayout& layout = kColumns[i];
    CRect cell = CStock_Yjdq_ListColumn::GetColumnRect(rect, i, widths);
    if (rect.right < cell.right) break;
    // CellText mirrors this switch. A change of text, decimals or font here has to be made there
    // as well, or the column is measured for something other than what it shows.
    switch (layout.cell) {
      case Cell::No: DrawIntPrice(dc, cell, m_nNo, kNoColour, kCentred, System_12_6_Font); break;
      case Cell::Code: dc->DrawText(m_strCode, &cell, kCentred); break;
      case Cell::Name: dc->DrawText(m_strName, &cell, kCentred | DT_END_ELLIPSIS); break;
      case Cell::Text: dc->DrawText(layout.text(m_item), &cell, kCentred | DT_END_ELLIPSIS); break;
      case Cell::Per: DrawFloatPrice3(dc, cell, layout.value(m_item), 0, 4, kCentred, System_16_8_Font); break;
      // The painter divides for its text only; the row keeps the figure as sent.
      case Cell::Amount:
        DrawAmountPrice(dc, cell, layout.value(m_item), 2, kAmountColour, kCentred, System_16_8_Font);
        break;
      case Cell::Percent: DrawPercentPrice(dc, cell, layout.value(m_item), kCentred, System_16_8_Font); break;
    }
  }
  dc->SelectObject(oldFont);
}

void CStock_Yjdq_ListRow::OnDoubleClick(CSpecialListDataContainerBase*) { SelectRankingStock(m_nStockID); }

CSpecialListRowBase* CStock_Yjdq_ListContainer::GetRow(int index) {
  return index >= 0 && index < GetRowCount() ? m_rows[static_cast<size_t>(index)].get() : nullptr;
}

namespace {

// A cell's text and the font it is drawn in, as the row painter draws it.
std::pair<CXStringT, CAutoFont*> CellText(const CStock_Yjdq_ListRow& row, const ColumnLayout& layout) {
  switch (layout.cell) {
    case Cell::No: return {IntPriceText(row.m_nNo), &System_12_6_Font};
    case Cell::Code: return {row.m_strCode, &SongTi_12_6_Font};
    case Cell::Name: return {row.m_strName, &SongTi_12_6_Font};
    case Cell::Text: return {layout.text(row.m_item), &SongTi_12_6_Font};
    case Cell::Per: return {FixedPriceText(layout.value(row.m_item), 4), &System_16_8_Font};
    case Cell::Amount: return {AmountPriceText(layout.value(row.m_item), 2), &System_16_8_Font};
    case Cell::Percent: return {PercentPriceText(layout.value(row.m_item)), &System_16_8_Font};
  }
  return {CXStringT(), &SongTi_12_6_Font};
}

// Room on either side of a cell's text, so that neighbours do not touch.
constexpr int kCellPadding = 3;

}  // namespace

const CStock_Yjdq_ListColumn::Widths& CStock_Yjdq_ListContainer::ColumnWidths() const {
  // A negative fitted width means no fit has been made since the texts were measured, so the base
  // widths serve until the next paint.
  return m_nFittedWidth >= 0 ? m_widths : CStock_Yjdq_ListColumn::BaseWidths();
}

const CStock_Yjdq_ListColumn::Widths& CStock_Yjdq_ListContainer::ColumnWidths(CDC* dc, int width) {
  // Measured once per container. Rows must therefore be in place before the first paint, which
  // TakePage ensures by filling the container before handing it to the list.
  if (!m_needed) {
    CStock_Yjdq_ListColumn::Widths needed{};
    CFont* oldFont = dc->SelectObject(&SongTi_12_6_Font);
    for (int i = 0; i < CStock_Yjdq_ListColumn::kColumnCount; ++i) {
      const ColumnLayout& layout = kColumns[i];
      int widest = 0;
      dc->SelectObject(&SongTi_12_6_Font);
      for (const char16_t* line : layout.lines) {
        if (line != nullptr) widest = std::max<int>(widest, dc->GetTextExtent(std::u16string_view(line)).cx);
      }
      for (const auto& row : m_rows) {
        const auto [text, font] = CellText(*row, layout);
        // The extent depends on the selected font, so the one the cell is painted in is selected
        // before measuring.
        dc->SelectObject(font);
        widest = std::max<int>(widest, dc->GetTextExtent(text).cx);
      }
      // A text 64 pixels wide needs 64 + 2 * 3 = 70.
      needed[static_cast<size_t>(i)] = widest + 2 * kCellPadding;
    }
    dc->SelectObject(oldFont);
    m_needed = needed;
    m_nFittedWidth = -1;
  }
  // Header and rows ask at every paint, and at an unchanged width they get the stored result.
  if (m_nFittedWidth == width) return m_widths;
  // The table's width where the texts fit in it, more where they need it; when that is more
  // than the row holds, the columns with room to spare give it up, down to what they need.
  const CStock_Yjdq_ListColumn::Widths& base = CStock_Yjdq_ListColumn::BaseWidths();
  int total = 0;
  for (size_t i = 0; i < m_widths.size(); ++i) {
    // The width is at least the need, so the difference taken in the next loop cannot be negative.
    m_widths[i] = std::max(base[i], (*m_needed)[i]);
    total += m_widths[i];
  }
  for (size_t i = 0; i < m_widths.size() && total > width; ++i) {
    // Columns give from left to right until the total fits. With a total of 1200 for a width of
    // 1180, a column of 80 that needs 50 gives min(30, 20) = 20 and the loop ends. When the needs
    // alone exceed the width, the total stays too large and the painters leave out columns at the
    // right.
    const int give = std::min(m_widths[i] - (*m_needed)[i], total - width);
    m_widths[i] -= give;
    total -= give;
  }
  m_nFittedWidth = width;
  return m_widths;
}

// ---------------------------------------------------------------- list

int CStock_Yjdq_ListCtrl::PageSize() const { return CRankingPaging::PageSize(m_nRowsPerBlock); }

CStock_Yjdq_ListContainer* CStock_Yjdq_ListCtrl::Container() const {
  return dynamic_cast<CStock_Yjdq_ListContainer*>(m_spContainer.get());
}

void CStock_Yjdq_ListCtrl::AskPage() {
  tag_ASK_DFCF_YJDQ_SORT ask;
  ask.ColumnType = m_paging.m_nSortKey;
  ask.sPos = m_paging.m_nPos;
  ask.AskCount = PageSize();
  ask.IsAscending = false;
  // m_paging learns of the request before it goes out, as it is later asked whether the arriving
  // page is to be taken.
  m_paging.NoteAsk(ask.AskCount, ask.IsAscending);
  CPlusfeed::AskDFCFYjdqSort(ask);
}

void CStock_Yjdq_ListCtrl::OnPageCommand(UINT id) {
  CWnd* owner = GetParent();
  if (m_paging.OnPageCommand(id, PageSize(), owner != nullptr ? owner->GetSafeHwnd() : m_hWnd)) AskPage();
}

void CStock_Yjdq_ListCtrl::Resort(int columnType) {
  m_nTopRow = 0;
  // An empty container replaces the old order at once. It is measured from the captions alone, so
  // the column widths may change again when the page arrives.
  SetDataContainer(std::make_shared<CStock_Yjdq_ListContainer>());
  if (m_hWnd != 0) Invalidate(FALSE);
  // The new key must be in m_paging before AskPage reads it.
  m_paging.Restart(columnType);
  AskPage();
}

void CStock_Yjdq_ListCtrl::TakePage(const std::vector<tag_YJDQ_STRUCT>& records, int count) {
  m_paging.m_nCount = count;
  auto container = std::make_shared<CStock_Yjdq_ListContainer>();
  for (const tag_YJDQ_STRUCT& record : records) {
    // One stock can fill several rows, one for each report item: three items give three rows with
    // the same number, code and name, and a record without items gives none.
    for (const tag_YJDQ_ITEM_STRUCT& item : record.ItemVector) {
      auto row = std::make_unique<CStock_Yjdq_ListRow>();
      row->m_nNo = record.No;
      row->m_nStockID = record.StockID;
      // Without a market record the code and the name stay empty, but the row and its figures are
      // kept.
      if (record.pMarket != nullptr) {
        // The quote thread may rename the stock meanwhile.
        auto nameLock = CMarketMemoryDb::ReadLock();
        row->m_strCode = record.pMarket->StockCode;
        row->m_strName = record.pMarket->StockName;
      }
      row->m_item = item;
      container->m_rows.push_back(std::move(row));
    }
  }
  // Scroll position and selection are indexes into the old rows and mean nothing for the new ones.
  m_nTopRow = 0;
  m_nSelectedRow = -1;
  SetDataContainer(container);
  if (m_hWnd != 0) Invalidate(FALSE);
}

int CStock_Yjdq_ListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  if (CSpecialListCtrl::OnCreate(createStruct) == -1) return -1;
  m_bNeverShowScrollBar = true;
  ShowWindow(SW_SHOW);
  SetDataContainer(std::make_shared<CStock_Yjdq_ListContainer>());
  // OnDrawHeader reads the sort key from the list's m_paging, so a reopened window needs no
  // highlight set here.
  SetColumnObject(std::make_shared<CStock_Yjdq_ListColumn>());
  m_nMinBlockWidth = 2260;
  // Registered before the request goes: its page may be on its way at once.
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateExtendServer_DFCF_YjdqSort);
  AskPage();
  return 0;
}

void CStock_Yjdq_ListCtrl::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateExtendServer_DFCF_YjdqSort);
  CSpecialListCtrl::OnDestroy();
}

LRESULT CStock_Yjdq_ListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateExtendServer_DFCF_YjdqSort)) {
    // wParam points to the records and lParam holds the count. The rows copy what they need during
    // the call, and a page m_paging declines is dropped, though the message counts as handled.
    const auto* records = reinterpret_cast<const std::vector<tag_YJDQ_STRUCT>*>(wParam);
    if (records != nullptr && m_paging.TakesPage(SMT_UpdateExtendServer_DFCF_YjdqSort)) {
      TakePage(*records, static_cast<int>(lParam));
    }
    return 1;
  }
  return CSpecialListCtrl::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- dialog

CStock_YjdqReport_Dialog::CStock_YjdqReport_Dialog() { m_crBackground = 0; }

CStock_YjdqReport_Dialog::~CStock_YjdqReport_Dialog() {
  if (m_hWnd != 0 && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CStock_YjdqReport_Dialog::OnCreate(LPCREATESTRUCT createStruct) {
  if (CStockDialogBase::OnCreate(createStruct) == -1) return -1;
  // The empty rectangle is replaced in OnSize; the list's OnCreate asks for the first page before
  // that.
  m_wndList.Create(CRect(0, 0, 0, 0), this, kListId);
  AddRankingPageButtons(m_strip);
  return 0;
}

void CStock_YjdqReport_Dialog::OnSize(UINT type, int cx, int cy) {
  CStockDialogBase::OnSize(type, cx, cy);
  LayoutRankingPageButtons(m_strip, cx, cy, kStripFromBottom);
  if (m_wndList.m_hWnd != 0) {
    // The list leaves 40 pixels at the bottom, the same distance that is passed for the button
    // strip.
    m_wndList.MoveWindow(0, 0, cx, cy - 40);
    // Each resize with a living list moves the keyboard focus to it.
    m_wndList.SetFocus();
  }
}

BOOL CStock_YjdqReport_Dialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (const UINT id = RankingPageCommand(wParam)) {
    m_wndList.OnPageCommand(id);
    return TRUE;
  }
  return CStockDialogBase::OnCommand(wParam, lParam);
}

BOOL CStock_YjdqReport_Dialog::PreTranslateMessage(MSG* msg) {
  // Tested before the base class sees the message; an Escape consumed here is not dispatched
  // further.
  if (CloseRankingOnEscape(*this, msg, RankingEscapeClose::Destroy)) return TRUE;
  return CStockDialogBase::PreTranslateMessage(msg);
}
