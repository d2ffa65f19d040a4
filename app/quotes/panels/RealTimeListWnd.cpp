/*
 * Turns a stock's tick series into two lists, one row per moment of trade and one row per price. A
 * message reaches OnStockMessage, FillRows fetches the series, and TakeTicks copies the new bars
 * under the store's lock and passes them one by one to the subclass's AddTick, which inserts them
 * into a sorted container. Quote updates take just the bars added since the last call, while the
 * other messages rebuild the rows. m_spRows, m_nTaken, m_FirstTick and m_wpSeries together record
 * how far the series has been read and must change together. The containers merge equal keys, so
 * rows and bars differ in number.
 */
#include "app/quotes/panels/RealTimeListWnd.h"

#include <algorithm>
#include <cmath>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/drawing/GdiText.h"
#include "formula/cache/DataCacheEngine.h"
#include "guicommon/Panecommon.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/market/MarketMemoryDb.h"

namespace {

constexpr UINT kTopCentred = DT_SINGLELINE | DT_TOP | DT_CENTER | DT_NOPREFIX;  // 33
constexpr UINT kCentred = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX;  // 37
constexpr float kEpsilon = 1e-6f;
constexpr COLORREF kListBackground = 0x000000;  // the side panels paint on black

// The tolerance is absolute. From 16 upwards neighbouring floats are more than 1e-6 apart, so for
// such prices this amounts to exact equality.
bool Near(float a, float b) { return std::fabs(a - b) < kEpsilon; }

COLORREF PriceColor(float price, float reference) {
  if (Near(price, reference)) return EqualTextColor;
  return price < reference ? FallTextColor : RaiseTextColor;
}

// The two dividers are drawn with whatever pen is current, so the caller must select the splitter
// pen first, as both OnDrawHeader methods do.
void DrawColumnCaptions(CDC* dc, const CRect& rect, const char16_t* const (&captions)[3], COLORREF color) {
  const TickColumns columns = TickColumns::Of(rect);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(color);
  CFont* oldFont = dc->SelectObject(&SongTi_12_6_Font);
  CRect cells[3] = {CRect(rect.left, rect.top, columns.first, rect.bottom),
                    CRect(columns.first, rect.top, columns.second, rect.bottom),
                    CRect(columns.second, rect.top, rect.right, rect.bottom)};
  for (int i = 0; i < 3; ++i) dc->DrawText(std::u16string_view(captions[i]), &cells[i], kCentred);
  for (int x : {columns.first, columns.second}) {
    dc->MoveTo(x, rect.top);
    dc->LineTo(x, rect.bottom);
  }
  dc->SelectObject(oldFont);
}

// The trade direction in its cell: an up arrow for a trade at the ask, a down arrow for one
// at the bid.
void DrawArrow(CDC* dc, const CRect& cell, bool up, COLORREF color) {
  // The arrow uses the middle half of the cell. For a cell 13 wide and 20 high at the origin, a =
  // 3, c = 10 and h = 6. The up arrow has its tip at y = 3, its base at 8 and a stem down to 14;
  // the down arrow has a stem from 4 to 10 and its tip at 14.
  const int a = cell.left + cell.Width() / 4;
  const int c = cell.right - cell.Width() / 4;
  const int h = a + (c - a) / 2;
  const int b = cell.top;
  const int d = cell.bottom;
  CPen pen(PS_SOLID, 1, color);
  CBrush brush(color);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  if (up) {
    const int base = d - (d - b) / 2 - 2;
    const POINT triangle[3] = {{h, b + 3}, {a - 1, base}, {c, base}};
    dc->Polygon(triangle, 3);
    // The stem's height is held at zero or more, so a very low cell gives no negative rectangle.
    dc->FillSolidRect(h - 1, base, 3, std::max(0, d - 6 - base), color);
  } else {
    const int m = b + (d - b) / 2;
    dc->FillSolidRect(h - 1, b + 4, 3, std::max(0, m - b - 4), color);
    const POINT triangle[3] = {{a, m}, {c, m}, {h, d - 6}};
    dc->Polygon(triangle, 3);
  }
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

}  // namespace

TickColumns TickColumns::Of(const CRect& rect) {
  const int w = rect.Width();
  TickColumns columns{};
  // The columns take 3, 4 and 5 twelfths, and the last one absorbs the rounding. A width of 240
  // splits into 60, 80 and 100; a width of 100 splits into 25, 33 and 42. Headers and rows both
  // use this function, which keeps them aligned.
  columns.first = rect.left + w * 3 / 12;
  columns.second = columns.first + w * 4 / 12;
  return columns;
}

// ---------------------------------------------------------------- rows

bool CSpecialListPankouRow::StartsNewMinute(const CSpecialListPankouRow* previous, const CSpecialListPankouRow& row,
                                            bool isTopRow) {
  // The top visible row counts as a new minute even in the middle of one, so the full time can be
  // read wherever the list is scrolled.
  if (previous == nullptr || isTopRow) return true;
  // Compares whole minutes, not a distance of 60 seconds: 119 / 60 = 1 and 120 / 60 = 2, so two
  // ticks one second apart can still be divided.
  return previous->m_Time.GetTime() / 60 != row.m_Time.GetTime() / 60;
}

void CSpecialListPankouRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect,
                                      bool isTopRow, bool) {
  auto* rows = static_cast<CSpecialListPankouContainer*>(container);
  const CSpecialListPankouRow* previous = row > 0 ? rows->GetPankouRow(row - 1) : nullptr;
  const bool newMinute = StartsNewMinute(previous, *this, isTopRow);
  // The separator needs a row above it, so row 0 shows its full time without a line.
  if (newMinute && previous != nullptr) {
    DrawDashLine(dc, Opaque(UITEMPLATE_PAGE_SPLITTER_COLOR), 1.0F, 1.0F, 2.0F, static_cast<float>(rect.left + 1),
                 static_cast<float>(rect.top), static_cast<float>(rect.right - 1), static_cast<float>(rect.top));
  }
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(0xC0C0C0);
  CFont* oldFont = dc->SelectObject(&System_12_6_Font);
  const CXStringT full = m_Time.Format(u"%H:%M:%S");
  if (newMinute) {
    dc->TextOut(rect.left + 2, rect.top, full);
  } else {
    // The seconds end where the full time above them ends.
    const int fullWidth = dc->GetTextExtent(full).cx;
    dc->SelectObject(&KaiTi_12_6_Font);
    const CXStringT seconds = m_Time.Format(u":%S");
    dc->TextOut(rect.left + 2 + fullWidth - dc->GetTextExtent(seconds).cx, rect.top, seconds);
  }
  const TickColumns columns = TickColumns::Of(rect);
  const COLORREF color = PriceColor(m_fPrice, m_fReference);
  dc->SelectObject(&System_12_6_Font);
  dc->SetTextColor(color);
  CXStringT price;
  price.Format(u"%.2f", static_cast<double>(m_fPrice));
  CRect priceRect(columns.first, rect.top, columns.second, rect.bottom);
  dc->DrawText(price, &priceRect, kTopCentred);
  // Any other side value, such as the 2 that AddTick sets when no trade side is known, draws no
  // arrow.
  if (m_nSide == 1 || m_nSide == 0) {
    const CRect cell(columns.second - 2 - 13, rect.top, columns.second - 2, rect.bottom);
    DrawArrow(dc, cell, m_nSide == 1, m_nSide == 1 ? RaiseTextColor : FallTextColor);
  }
  CRect volumeRect(columns.second, rect.top, rect.right, rect.bottom);
  dc->DrawText(ContributionValueToStr(static_cast<double>(m_fVolume), 0), &volumeRect, kTopCentred);
  dc->SelectObject(oldFont);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
}

// Colours the text only. The bar in OnDrawRow picks its own colour, so a price below the reference
// has grey text beside a bar in FallTextColor.
COLORREF CSpecialListByPriceRow::RowColor() const {
  if (Near(m_fPrice, m_fReference)) return 0xFFFFFF;
  return m_fPrice > m_fReference ? 0x5454FF : 0xC0C0C0;
}

void CSpecialListByPriceRow::OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int, const CRect& rect, bool,
                                       bool) {
  auto* rows = static_cast<CSpecialListByPriceContainer*>(container);
  const COLORREF color = RowColor();
  // A price keeps its two decimals when they are zero, as every price of the list does.
  CXStringT whole;
  CXStringT fraction;
  SplitNumberText(whole, fraction, 2, m_fPrice);
  if (fraction.empty()) fraction = u".00";
  DrawSplitNumber(dc, rect.left + 2, rect.top, whole, fraction, System_12_6_Font, color);
  const TickColumns columns = TickColumns::Of(rect);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColor = dc->SetTextColor(color);
  CFont* oldFont = dc->SelectObject(&System_12_6_Font);
  CXStringT volume;
  volume.Format(u"%.0f", static_cast<double>(m_fVolume));
  CRect volumeRect(columns.first, rect.top, columns.second, rect.bottom);
  dc->DrawText(volume, &volumeRect, kTopCentred);
  // The share is measured against the total volume, but the bar against the largest row, so the
  // busiest price fills its column. With 300 at this price, a total of 1200 and a maximum of 600,
  // the text is 25.00% and the bar half the column. Both divisions are guarded because ticks
  // without volume still make rows.
  const double share = std::fabs(rows->m_fTotalVolume) < kEpsilon ? 0.0 : m_fVolume / rows->m_fTotalVolume * 100.0;
  CXStringT shareText;
  shareText.Format(u"%.2f%%", share);
  CRect shareRect(columns.second, rect.top, rect.right, rect.bottom);

  // The bar under the share text, which shows inverted where the bar covers it: in the
  // list's background colour over the bar, in the row's colour beside it. (Inverting the
  // pixels themselves gave grey over green, a text nobody could read.)
  const COLORREF barColor = Near(m_fPrice, m_fReference) ? EqualTextColor
                            : m_fPrice > m_fReference    ? RaiseTextColor
                                                         : FallTextColor;
  const double barShare = std::fabs(rows->m_fMaxVolume) < kEpsilon ? 0.0 : m_fVolume / rows->m_fMaxVolume;
  const int barRight = columns.second + static_cast<int>((rect.right - columns.second) * barShare);
  const CRect bar(columns.second + 1, rect.top + 2, barRight, rect.bottom - 5);
  // A small share can leave no width after the one pixel gap at the divider; the text is then
  // drawn once, without clipping.
  if (bar.right > bar.left) {
    CPen pen(PS_SOLID, 1, barColor);
    CBrush brush(barColor);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Rectangle(bar.left, bar.top, bar.right, bar.bottom);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    // The same text is drawn twice at the same place, first with the bar clipped out and then
    // clipped to the bar. Each SaveDC and RestoreDC pair removes its clip again; without the first
    // restore the second pass would have no area left to draw in.
    const int saved = dc->SaveDC();
    dc->ExcludeClipRect(&bar);
    dc->DrawText(shareText, &shareRect, kTopCentred);
    dc->RestoreDC(saved);
    const int inside = dc->SaveDC();
    dc->IntersectClipRect(&bar);
    dc->SetTextColor(kListBackground);
    dc->DrawText(shareText, &shareRect, kTopCentred);
    dc->RestoreDC(inside);
  } else {
    dc->DrawText(shareText, &shareRect, kTopCentred);
  }
  dc->SelectObject(oldFont);
  dc->SetTextColor(oldColor);
  dc->SetBkMode(oldMode);
}

// ---------------------------------------------------------------- containers

bool CSpecialListPankouContainer::Insert(std::unique_ptr<CSpecialListPankouRow> row) {
  const auto byTime = [](const std::unique_ptr<CSpecialListRowBase>& a, int64_t t) {
    return static_cast<CSpecialListPankouRow*>(a.get())->m_Time.GetTime() < t;
  };
  const int64_t t = row->m_Time.GetTime();
  auto first = std::lower_bound(m_rows.begin(), m_rows.end(), t, byTime);
  auto last = first;
  while (last != m_rows.end() && static_cast<CSpecialListPankouRow*>(last->get())->m_Time.GetTime() == t) ++last;
  if (first == last) {
    m_rows.insert(last, std::move(row));
    return true;
  }
  // A later tick with the same time replaces the row and volumes are not added up: 200 followed by
  // 500 at one time leaves 500.
  for (auto it = first; it != last; ++it) *it = std::make_unique<CSpecialListPankouRow>(*row);
  return false;
}

void CSpecialListPankouContainer::AddRow(std::unique_ptr<CSpecialListRowBase> row) {
  // The type is checked before ownership moves. A row of another type is ignored and freed with
  // the argument; otherwise release hands the object over to the typed pointer, so it has one
  // owner throughout.
  auto* pankou = dynamic_cast<CSpecialListPankouRow*>(row.get());
  if (pankou == nullptr) return;
  row.release();
  Insert(std::unique_ptr<CSpecialListPankouRow>(pankou));
}

CSpecialListPankouRow* CSpecialListPankouContainer::GetPankouRow(int index) {
  return static_cast<CSpecialListPankouRow*>(GetRow(index));
}

// Keeps one row per price and the two volume figures the rows are drawn against. The total grows
// by the tick's own volume, so it must be added before the row's volume is merged with the one
// held.
bool CSpecialListByPriceContainer::Insert(std::unique_ptr<CSpecialListByPriceRow> row) {
  m_fTotalVolume += row->m_fVolume;
  if (row->m_fVolume > m_fMaxVolume) m_fMaxVolume = row->m_fVolume;
  const float price = row->m_fPrice;
  const auto priceOf = [](const std::unique_ptr<CSpecialListRowBase>& r) {
    return static_cast<CSpecialListByPriceRow*>(r.get())->m_fPrice;
  };
  // Highest price first: the first row not above the price, then the rows equal to it.
  auto first = std::partition_point(m_rows.begin(), m_rows.end(), [&](const auto& r) { return priceOf(r) > price; });
  auto last = first;
  while (last != m_rows.end() && priceOf(*last) == price) ++last;
  if (first == last) {
    m_rows.insert(last, std::move(row));
    return true;
  }
  // The new row takes over the volume held and replaces the old one: 300 and then 200 at one price
  // give a row of 500, with total and maximum also 500. It keeps the new tick's time and reference
  // price.
  row->m_fVolume += static_cast<CSpecialListByPriceRow*>(first->get())->m_fVolume;
  if (row->m_fVolume > m_fMaxVolume) m_fMaxVolume = row->m_fVolume;
  for (auto it = first; it != last; ++it) *it = std::make_unique<CSpecialListByPriceRow>(*row);
  return false;
}

void CSpecialListByPriceContainer::AddRow(std::unique_ptr<CSpecialListRowBase> row) {
  auto* priced = dynamic_cast<CSpecialListByPriceRow*>(row.get());
  if (priced == nullptr) return;
  row.release();
  Insert(std::unique_ptr<CSpecialListByPriceRow>(priced));
}

CSpecialListByPriceRow* CSpecialListByPriceContainer::GetPriceRow(int index) {
  return static_cast<CSpecialListByPriceRow*>(GetRow(index));
}

void CSpecialListPankouColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* oldPen = dc->SelectObject(&pen);
  // The hollow brush makes Rectangle draw just the frame and leave the header's background as it
  // is.
  CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
  dc->Rectangle(&rect);
  static const char16_t* const kCaptions[3] = {u"时间", u"交易价格", u"现手"};
  DrawColumnCaptions(dc, rect, kCaptions, 0xFFFFFF);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

void CSpecialListByPriceColumn::OnDrawHeader(CDC* dc, CSpecialListDataContainerBase*, const CRect& rect) {
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->MoveTo(rect.left, rect.bottom - 1);
  dc->LineTo(rect.right, rect.bottom - 1);
  static const char16_t* const kCaptions[3] = {u"价格", u"交易量", u"比例"};
  DrawColumnCaptions(dc, rect, kCaptions, EqualTextColor);
  dc->SelectObject(oldPen);
}

// ---------------------------------------------------------------- windows

IMPLEMENT_DYNAMIC(CRealTimeTickListWnd, CRowListPanelWnd)

CRealTimeTickListWnd::CRealTimeTickListWnd(const char16_t* title)
    : CRowListPanelWnd(title, {SMT_UpdateRealTime, SMT_UpdatePK, SMT_SelectStock}) {}

// Brings the rows up to date with the series and returns true if a new container was started, in
// which case the caller must attach m_spRows to the list again. A null series leaves an empty
// container and forgets the position.
bool CRealTimeTickListWnd::TakeTicks(const std::shared_ptr<tag_KLINE_STRUCT>& series, bool full) {
  const auto startAgain = [this] {
    m_spRows = std::static_pointer_cast<CRowListContainer>(NewContainer());
  };
  if (series == nullptr) {
    startAgain();
    m_wpSeries.reset();
    m_nTaken = 0;
    return true;
  }
  tag_KLINE_STRUCT::BaseVector bars;
  tag_KLINE_STRUCT::ExtVector exts;
  bool restart = full || m_spRows == nullptr;
  {
    const auto lock = CKLMemoryDb::ReadLock();
    const tag_KLINE_STRUCT::BaseVector& all = series->m_BaseVector;
    // Continuing from m_nTaken is right only for the same series object, still at least as long
    // and with the same first tick. Anything else means the data was replaced. The weak pointer
    // recognises the series without keeping it alive.
    if (all.empty() || m_wpSeries.lock() != series || all.size() < m_nTaken ||
        all.front().m_Time.GetTime() != m_FirstTick.GetTime()) {
      restart = true;
    }
    const size_t from = restart ? 0 : m_nTaken;
    // With 120 bars taken and 123 in the series, just the last 3 are copied. Copying keeps the
    // lock short, as the rows are built after its release.
    bars.assign(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    // The extra data is matched to the bars by index, so it is used only when both vectors are
    // equally long; otherwise AddTick gets a null pointer for each bar.
    if (series->m_ExtVector.size() == all.size()) {
      exts.assign(series->m_ExtVector.begin() + static_cast<std::ptrdiff_t>(from), series->m_ExtVector.end());
    }
    m_nTaken = all.size();
    m_FirstTick = all.empty() ? CAdvDateTime() : all.front().m_Time;
  }
  m_wpSeries = series;
  if (restart) startAgain();
  bool started = restart;
  for (size_t i = 0; i < bars.size(); ++i) {
    // A tick of another day than the rows held starts the list again.
    if (m_spRows->GetRowCount() > 0) {
      const auto* first = static_cast<CSpecialListTickRowBase*>(m_spRows->GetRow(0));
      if (!first->m_Time.IsSameDay(bars[i].m_Time)) {
        startAgain();
        started = true;
      }
    }
    // m_spRows is dereferenced anew for each tick because startAgain may just have replaced the
    // container.
    AddTick(*m_spRows, bars[i], exts.empty() ? nullptr : &exts[i]);
  }
  return started;
}

void CRealTimeTickListWnd::FillRows(bool full) {
  const int id = CDataCacheEngine::GetSelectedStockID();
  std::shared_ptr<tag_KLINE_STRUCT> series;
  if (id >= 0 && CMarketMemoryDb::ExistStockId(id)) series = CKLMemoryDb::GetKlData(id, KLINE_TYPE_PK);
  const bool started = TakeTicks(series, full);
  // The rows are taken even before the list window exists; they are attached by a later call,
  // which finds a different container in the list.
  if (m_wndList.m_hWnd == 0) return;
  if (started || m_wndList.GetDataContainer() != m_spRows) {
    m_wndList.SetDataContainer(m_spRows);
    // A new container starts at its end: the old day's top row and selection would point
    // past the new day's few rows and leave the list blank.
    m_wndList.m_nTopRow = 0;
    m_wndList.m_nSelectedRow = -1;
    m_wndList.ScrollToEnd();
  }
}

void CRealTimeTickListWnd::OnSize(UINT type, int cx, int cy) {
  CRowListPanelWnd::OnSize(type, cx, cy);
  if (m_wndList.m_hWnd != 0) m_wndList.ScrollToEnd();
}

void CRealTimeTickListWnd::OnStockMessage(StockMessageType type, WPARAM, LPARAM) {
  if (type == SMT_UpdateRealTime) {
    const size_t taken = m_nTaken;
    // Holding the old container keeps it alive, so a new one cannot get the same address and be
    // mistaken for it in the comparison below.
    const auto held = m_spRows;
    FillRows(false);
    // m_nTaken counts bars read, not rows, so a tick that merely changes an existing row also gets
    // past this check.
    if (held == m_spRows && m_nTaken == taken) return;  // no new tick
    m_wndList.FollowAppendedRows();
    return;
  }
  FillRows(true);
  m_wndList.ScrollToEnd();
  RepaintRows();
}

IMPLEMENT_DYNAMIC(CRealTimeListByPankouWnd, CRealTimeTickListWnd)

CRealTimeListByPankouWnd::CRealTimeListByPankouWnd() : CRealTimeTickListWnd(u"盘口明细") {}

CGraphWndBase* CRealTimeListByPankouWnd::CreateObject() { return new CRealTimeListByPankouWnd; }

std::shared_ptr<CSpecialListDataContainerBase> CRealTimeListByPankouWnd::NewContainer() {
  return std::make_shared<CSpecialListPankouContainer>();
}

std::shared_ptr<CSpecialListColumnBase> CRealTimeListByPankouWnd::NewColumn() {
  return std::make_shared<CSpecialListPankouColumn>();
}

void CRealTimeListByPankouWnd::AddTick(CRowListContainer& rows, const tag_KLINE_STRUCT::KLBaseType& bar,
                                       const tag_KLINE_STRUCT::ExtKLType* ext) {
  // Written as a negated comparison so that NaN is rejected along with zero and negative values.
  if (!(bar.m_fVolume > 0) || !(bar.m_fClose > 0)) return;
  auto row = std::make_unique<CSpecialListPankouRow>();
  row->m_Time = bar.m_Time;
  row->m_fPrice = bar.m_fClose;
  row->m_fReference = bar.m_fLastClose;
  row->m_fVolume = bar.m_fVolume;
  row->m_nSide = ext != nullptr ? ext->m_nTradeSide : 2;
  // The cast relies on NewContainer of this class having made the container, so the two must be
  // changed together.
  static_cast<CSpecialListPankouContainer&>(rows).Insert(std::move(row));
}

IMPLEMENT_DYNAMIC(CRealTimeListByPriceWnd, CRealTimeTickListWnd)

CRealTimeListByPriceWnd::CRealTimeListByPriceWnd() : CRealTimeTickListWnd(u"分价列表") {}

CGraphWndBase* CRealTimeListByPriceWnd::CreateObject() { return new CRealTimeListByPriceWnd; }

std::shared_ptr<CSpecialListDataContainerBase> CRealTimeListByPriceWnd::NewContainer() {
  return std::make_shared<CSpecialListByPriceContainer>();
}

std::shared_ptr<CSpecialListColumnBase> CRealTimeListByPriceWnd::NewColumn() {
  return std::make_shared<CSpecialListByPriceColumn>();
}

void CRealTimeListByPriceWnd::AddTick(CRowListContainer& rows, const tag_KLINE_STRUCT::KLBaseType& bar,
                                      const tag_KLINE_STRUCT::ExtKLType*) {
  // A tick without a price is the empty quote of a stock that has not traded yet.
  if (!(bar.m_fClose > 0)) return;
  auto row = std::make_unique<CSpecialListByPriceRow>();
  row->m_Time = bar.m_Time;
  row->m_fPrice = bar.m_fClose;
  row->m_fReference = bar.m_fLastClose;
  // Ticks without volume are kept here, unlike in the other list, so their price gets a row. A
  // negative volume counts as zero and cannot reduce the total.
  row->m_fVolume = std::max(0.0f, bar.m_fVolume);
  static_cast<CSpecialListByPriceContainer&>(rows).Insert(std::move(row));
}
