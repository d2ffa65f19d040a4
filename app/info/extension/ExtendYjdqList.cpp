/*
 * Draws the earnings table's header and rows and rebuilds the rows for the selected stock. Refresh
 * fills a new container with one row per item of the stored record, and each row keeps only a
 * pointer, so painting reads the figures straight from the store. Header and rows take their
 * column rectangles from GetColumnRect, which keeps captions above their figures at any width. The
 * column index ties together the width table, the caption table, the value lookups and the
 * header's switch, so a column can only be added or moved in all of them at once.
 */
#include "app/info/extension/ExtendYjdqList.h"

#include <numeric>

#include "app/drawing/StockDC.h"
#include "formula/cache/DataCacheEngine.h"
#include "net/extended/Plusfeed.h"
#include "store/extended/ExtendedMemoryDb.h"

namespace {

constexpr UINT kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr COLORREF kTextColor = 0xC0C0C0;

// 3 × 50 + 80 + 2 × 70 + 80 + 6 × 70 + 3 × 50 = 1020. GetColumnRect stretches the columns only
// when a rectangle is wider than this.
constexpr int kBaseWidthSum =
    std::accumulate(std::begin(CExtendYjdqList::kBaseWidths), std::end(CExtendYjdqList::kBaseWidths), 0);
// Stops the build when a width changes and the total with it, so the layout is looked at again.
static_assert(kBaseWidthSum == 1020);

// Decides in OnDrawRow both where a cell's content comes from (Text() for Text, Value() for the
// rest) and which function draws it.
enum class Kind { Text, Price, Amount, Percent };

// The header indexes the lines without checking their number, so a column must have as many lines
// as its branch in OnDrawHeader reads.
struct Column {
  std::vector<const char16_t*> lines;
  Kind kind;
};

const Column kColumns[CExtendYjdqList::kColumnCount] = {
    {{u"截止日期"}, Kind::Text},
    {{u"每股收益", u"(元)"}, Kind::Price},
    {{u"每股收益", u"(扣除)", u"(元)"}, Kind::Price},
    {{u"营业收入", u"(万元)"}, Kind::Amount},
    {{u"同比增长", u"(%)"}, Kind::Percent},
    {{u"季度环比", u"增长(%)"}, Kind::Percent},
    {{u"净利润", u"(万元)"}, Kind::Amount},
    {{u"同比增长", u"(%)"}, Kind::Percent},
    {{u"季度环比", u"增长(%)"}, Kind::Percent},
    {{u"每股", u"净资产", u"(元)"}, Kind::Price},
    {{u"净资产", u"收益率", u"(%)"}, Kind::Percent},
    {{u"每股现", u"金流量", u"(元)"}, Kind::Price},
    {{u"销售", u"毛利率", u"(%)"}, Kind::Percent},
    {{u"利润分配"}, Kind::Text},
    {{u"股息", u"率(%)"}, Kind::Percent},
    {{u"公告", u"日期"}, Kind::Text},
};

void Line(CDC* dc, int x1, int y1, int x2, int y2) {
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
}

void Caption(CDC* dc, const char16_t* text, int left, int top, int right, int bottom) {
  CRect box(left, top, right, bottom);
  dc->DrawText(std::u16string_view(text), &box, kCentred);
}

// The item's value shown in column i.
float Value(const tag_YJDQ_ITEM_STRUCT& item, int i) {
  // The text columns 0, 13 and 15 have no case here; OnDrawRow never asks for them, and they would
  // give 0.
  switch (i) {
    case 1: return item.fMgsy;
    case 2: return item.fMgsykc;
    case 3: return item.f_YYSR_Yysr;
    case 4: return item.f_YYSR_Tbzz;
    case 5: return item.f_YYSR_Jdhbzz;
    case 6: return item.f_JLR_Jlr;
    case 7: return item.f_JLR_Tbzz;
    case 8: return item.f_JLR_Jdhbzz;
    case 9: return item.fMgjzc;
    case 10: return item.fJzcsyl;
    case 11: return item.fMgxjll;
    case 12: return item.fXsmll;
    case 14: return item.fGxl;
    default: return 0;
  }
}

// Meant for the Text columns alone: 0 and 13 are tested, and whatever else comes in gets Ggrq,
// which is right for 15 only.
const CXStringT& Text(const tag_YJDQ_ITEM_STRUCT& item, int i) {
  return i == 0 ? item.Jzrq : i == 13 ? item.Lrfp : item.Ggrq;
}

}  // namespace

CSpecialListRowBase* CExtendYjdqListContainer::GetRow(int index) {
  // The range is tested before the cast, as a negative index would turn into a huge size_t.
  if (index < 0 || index >= GetRowCount()) return nullptr;
  return &m_rows[static_cast<size_t>(index)];
}

CRect CExtendYjdqList::GetColumnRect(const CRect& rect, int i) {
  const int width = rect.Width();
  // Integer division: at a width of 1100 each column gains 80 / 16 = 5 pixels, so column 3 runs
  // from 165 to 250. A remainder of up to 15 pixels stays blank at the right. Below 1020 nothing
  // shrinks, and the last columns run past the rectangle.
  const int extra = width > kBaseWidthSum ? (width - kBaseWidthSum) / kColumnCount : 0;
  int left = rect.left;
  for (int k = 0; k < i && k < kColumnCount; ++k) left += kBaseWidths[k] + extra;
  // An index outside the table gets no base width instead of reading past the array.
  const int base = i >= 0 && i < kColumnCount ? kBaseWidths[i] : 0;
  return CRect(left, rect.top, left + base + extra, rect.bottom);
}

void CExtendYjdqListColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  if (dc == nullptr) return;
  const COLORREF oldText = dc->SetTextColor(kTextColor);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CStockFontDC font(dc, &SongTi_12_6_Font);
  CStockPenDC pen(dc->GetSafeHdc(), UITEMPLATE_PAGE_SPLITTER_COLOR);
  const int t = rect.top;
  const int b = rect.bottom;
  Line(dc, rect.left, b, rect.right, b);
  for (int i = 0; i < CExtendYjdqList::kColumnCount; ++i) {
    const CRect c = CExtendYjdqList::GetColumnRect(rect, i);
    // Columns go from left to right, so once one does not fit whole, none after it does. At a
    // width of 800 column 11 ends exactly at 800 and is the last one drawn.
    if (c.right > rect.right) break;
    const std::vector<const char16_t*>& lines = kColumns[i].lines;
    const int x0 = c.left, x1 = c.right;
    switch (i) {
      case 0:
      case 13:
        Line(dc, x1, t, x1, b);
        Caption(dc, lines[0], x0, t, x1, b);
        break;
      case 1:
      case 14:
      case 15:
        if (i != 15) Line(dc, x1, t, x1, b);
        Caption(dc, lines[0], x0, t + 10, x1, t + 25);
        Caption(dc, lines[1], x0, t + 25, x1, t + 40);
        break;
      case 3:
      case 6: {
        // The group caption spans the group's three columns, drawn or not.
        const int groupRight = CExtendYjdqList::GetColumnRect(rect, i + 2).right;
        Caption(dc, lines[0], x0, t + 2, groupRight, t + 17);
        Line(dc, x0, t + 17, groupRight, t + 17);
        Caption(dc, lines[0], x0, t + 19, x1, t + 34);
        Caption(dc, lines[1], x0, t + 34, x1, t + 49);
        // The separator starts below the group's rule, so it does not cut through the caption that
        // spans the three columns.
        Line(dc, x1, t + 19, x1, t + 49);
        break;
      }
      case 4:
      case 7:
      case 5:
      case 8:
        Caption(dc, lines[0], x0, t + 19, x1, t + 34);
        Caption(dc, lines[1], x0, t + 34, x1, t + 49);
        // The last column of a group closes it with a line over the full height.
        if (i == 5 || i == 8) {
          Line(dc, x1, t, x1, b);
        } else {
          Line(dc, x1, t + 19, x1, t + 49);
        }
        break;
      // Columns 2 and 9 to 12 come here; a column with fewer than three lines would be read past
      // its end.
      default:  // three-line columns
        Line(dc, x1, t, x1, b);
        Caption(dc, lines[0], x0, t + 2, x1, t + 17);
        Caption(dc, lines[1], x0, t + 17, x1, t + 32);
        Caption(dc, lines[2], x0, t + 32, x1, t + 47);
        break;
    }
  }
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

void CExtendYjdqListRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase*, int, const CRect& rect, bool, bool) {
  if (dc == nullptr || m_pItem == nullptr) return;
  const COLORREF oldText = dc->SetTextColor(kTextColor);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CStockFontDC font(dc, &SongTi_12_6_Font);
  for (int i = 0; i < CExtendYjdqList::kColumnCount; ++i) {
    CRect c = CExtendYjdqList::GetColumnRect(rect, i);
    // The same test as in the header, so a row never has a cell without its caption.
    if (c.right > rect.right) break;
    switch (kColumns[i].kind) {
      case Kind::Text: dc->DrawText(Text(*m_pItem, i), &c, kCentred); break;
      case Kind::Price: DrawFloatPrice3(dc, c, Value(*m_pItem, i), 0, 4, kCentred, System_16_8_Font); break;
      case Kind::Amount: DrawAmountPrice(dc, c, Value(*m_pItem, i), 2, 0x00C0C0, kCentred, System_16_8_Font); break;
      case Kind::Percent: DrawPercentPrice(dc, c, Value(*m_pItem, i), kCentred, System_16_8_Font); break;
    }
  }
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

CExtendYjdqList::CExtendYjdqList() : CExtendStockListBase(SMT_UpdateExtendServer_DFCF_Yjdq) {
  // The header object is set once and serves each later container, since it holds no data of its
  // own.
  SetColumnObject(std::make_shared<CExtendYjdqListColumn>());
}

void CExtendYjdqList::Refresh() {
  auto container = std::make_shared<CExtendYjdqListContainer>();
  const int stock = CDataCacheEngine::GetSelectedStockID();
  // A record with no items gives an empty list and sends no request; only a missing record does.
  if (const tag_YJDQ_STRUCT* record = CYjdqMemoryDb::GetRecord(stock)) {
    container->m_rows.resize(record->ItemVector.size());
    for (size_t i = 0; i < record->ItemVector.size(); ++i) container->m_rows[i].m_pItem = &record->ItemVector[i];
  } else if (m_ask.First(stock)) {
    CPlusfeed::AskDFCFYjdq(stock);
  }
  // Attached last, when the rows are filled, and also when there are none, so a stock without a
  // record gets an empty list of its own.
  Attach(container);
}
