/*
 * Paints the quote panel of a stock page: a title, then an order book or, for an index, market
 * breadth and index tables, then the quote block and the valuation row. OnSize cuts the client
 * area into three rectangles that the drawing steps share. WindowProc turns broadcasts into order
 * book requests and repaints, and draws nothing itself. OnDraw copies the selected stock's quote
 * once under the store's lock and hands that copy down, so the figures of one paint belong
 * together. m_pCache must be set before BuildTitle or AskOrderBook runs, since both read it.
 */
#include "app/quotes/panels/RealTimeTextWnd.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>

#include "guicommon/dialogkit/GdiPath.h"
#include "app/drawing/GdiText.h"
#include "common/StockId.h"
#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "guicommon/Panecommon.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {

// DT_VCENTER takes effect only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand in
// a text from being drawn as an underline.
constexpr UINT kLeftCentred = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;      // 36
constexpr UINT kCentred = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX;        // 37
constexpr UINT kRightCentred = DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX;    // 38
constexpr COLORREF kCaptionColor = 0xC0C0C0;
// A COLORREF is laid out as 0xBBGGRR: this one has blue F4, green E2 and red 02, a light cyan.
constexpr COLORREF kVolumeColor = 0xF4E202;
constexpr float kEpsilon = 1e-6f;

// The tolerance is absolute. From 16 upwards neighbouring floats lie farther apart than 1e-6, so
// there only identical values count as near.
bool Near(float a, float b) { return std::fabs(a - b) < kEpsilon; }

// The major indexes of the index view: Shanghai in the left column, Shenzhen in the right.
struct IndexEntry {
  // Six digits and a market suffix, the form handed to CalcStockId.
  const char16_t* code;
  const char16_t* name;
};
// An entry's position is its row in the table. IndexIds derives the ids from this array in the
// same order, so entries can be reordered here alone, while another length must also be changed in
// IndexIds and DrawIndexTables.
constexpr IndexEntry kShanghaiIndexes[10] = {
    {u"1B0007SH", u"上证180"}, {u"1B0016SH", u"上证50"},   {u"000009SH", u"上证380"}, {u"000001SH", u"上证指数"},
    {u"1A0002SH", u"A股指数"}, {u"1A0003SH", u"B股指数"},  {u"1B0009SH", u"国债指数"}, {u"1B0008SH", u"基金指数"},
    {u"1B0010SH", u"企债指数"}, {u"000018SH", u"180金融"}};
constexpr IndexEntry kShenzhenIndexes[10] = {
    {u"399300SZ", u"沪深100"}, {u"399001SZ", u"深圳成指"}, {u"399107SZ", u"深证A指"},  {u"399108SZ", u"深证B指"},
    {u"399002SZ", u"成分A指"}, {u"399003SZ", u"成分B指"},  {u"399106SZ", u"深证综指"}, {u"399004SZ", u"深证100R"},
    {u"399005SZ", u"中小板指"}, {u"399006SZ", u"创业板指"}};

// The stock ids of a half of the table, worked out once per process. The records are looked
// up on each paint rather than kept: a test's fresh store must not leave a stale pointer.
const int* IndexIds(bool shanghai) {
  static const auto make = [](const IndexEntry* entries) {
    std::array<int, 10> ids{};
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = CalcStockId(CXStringT(entries[i].code));
    return ids;
  };
  // Function-level statics are filled on the first call and live until the process ends, so the
  // pointer returned below stays valid for callers.
  static const std::array<int, 10> sh = make(kShanghaiIndexes);
  static const std::array<int, 10> sz = make(kShenzhenIndexes);
  return shanghai ? sh.data() : sz.data();
}

// A copy of a stock's quote taken under the store's lock.
tag_REALTIME_STRUCT CopyQuote(CRealtimeMemoryDb::RecordPtr record) {
  // A null record yields a default-constructed quote, which can't be told from a real one by its
  // type; OnDraw therefore tests the record pointer separately.
  tag_REALTIME_STRUCT copy;
  if (record == nullptr) return copy;
  // The lock covers just the copy, so the slow drawing that follows doesn't hold up the store.
  const auto lock = CRealtimeMemoryDb::ReadLock();
  copy = *record;
  return copy;
}

// Selects a pen, font, text colour and background mode for one drawing step and puts
// back what it found.
class CDrawState {
 public:
  explicit CDrawState(CDC* dc) : m_dc(dc), m_color(dc->GetTextColor()), m_mode(dc->GetBkMode()) {}
  ~CDrawState() {
    if (m_font != nullptr) m_dc->SelectObject(m_font);
    if (m_pen != nullptr) m_dc->SelectObject(m_pen);
    m_dc->SetTextColor(m_color);
    m_dc->SetBkMode(m_mode);
  }
  // Keeps only the object found at the first call. DrawTitle selects two fonts in turn, and the
  // destructor must put back the one from before both, not the first of the two.
  void Font(CFont* font) {
    CFont* old = m_dc->SelectObject(font);
    if (m_font == nullptr) m_font = old;
  }
  void Pen(CPen* pen) {
    CPen* old = m_dc->SelectObject(pen);
    if (m_pen == nullptr) m_pen = old;
  }

 private:
  CDC* m_dc;
  COLORREF m_color;
  int m_mode;
  CFont* m_font = nullptr;
  CPen* m_pen = nullptr;
};

// LineTo leaves out the end point, so a line to area.right stops at the last pixel inside the
// area.
void Line(CDC* dc, int x1, int y1, int x2, int y2) {
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
}

// The quote block and the valuation row: a line along the area's top, then captions in
// their font and colour.
void BeginCaptionedArea(CDC* dc, CDrawState& state, CPen& pen, const CRect& area) {
  // These settings stay in force after the return for the Caption calls that follow; the caller's
  // CDrawState undoes them at the end of its step.
  dc->SetBkMode(TRANSPARENT);
  state.Pen(&pen);
  Line(dc, area.left, area.top, area.right, area.top);
  state.Font(&SongTi_14_7_Font);
  dc->SetTextColor(kCaptionColor);
}

// The rectangle is taken by value because DrawText wants a modifiable one, while callers pass
// constants and temporaries.
void Caption(CDC* dc, const char16_t* text, CRect rect) {
  dc->DrawText(std::u16string_view(text), &rect, kLeftCentred);
}

}  // namespace

IMPLEMENT_DYNAMIC(CRealTimeTextWnd, CGraphWndBase)

CRealTimeTextWnd::CRealTimeTextWnd() = default;

CGraphWndBase* CRealTimeTextWnd::CreateObject() { return new CRealTimeTextWnd; }

// Each row needs the digit height plus 4 pixels, and the count is made even so that asks and bids
// get the same number. With digits 12 high, a height of 120 gives 120 / 16 = 7, cut to 6; a height
// of 30 gives 1, which becomes 0, meaning no book. The first test also rules out a division by
// zero.
int CRealTimeTextWnd::BookRowCount(int height, int digitHeight) {
  if (height <= 0 || digitHeight + 4 <= 0) return 0;
  // The cap of 20 means ten levels a side, which keeps the level index in DrawOrderBook at 9 or
  // less.
  int n = std::min(20, height / (digitHeight + 4));
  if (n % 2 != 0) --n;
  return n < 2 ? 0 : n;
}

// The bid is tested first, so a price that equals both sides takes the falling colour. With a bid
// of 10.00 and an ask of 10.02, a trade at 10.00 falls, one at 10.02 rises and one at 10.01 is
// neutral.
COLORREF CRealTimeTextWnd::CurrentVolumeColor(const tag_REALTIME_STRUCT& quote) {
  // Trades at the bid are selling (内盘) and trades at the ask buying (外盘), in the colours
  // every list gives them.
  if (quote.m_fNewPrice < quote.m_fBuyPrice[0] || Near(quote.m_fNewPrice, quote.m_fBuyPrice[0])) return FallTextColor;
  if (quote.m_fNewPrice > quote.m_fSellPrice[0] || Near(quote.m_fNewPrice, quote.m_fSellPrice[0])) {
    return RaiseTextColor;
  }
  return EqualTextColor;
}

// Both results are 0 when no limit applies or the previous close is unusable. The market record is
// read without locking here, so the caller must hold the market store's read lock, as
// DrawQuoteBlock does.
void CRealTimeTextWnd::LimitPrices(const tag_REALTIME_STRUCT& quote, const tag_STOCK_MARKET_STRUCT* market, float& up,
                                   float& down) {
  up = 0;
  down = 0;
  // ZhangDieRange is the market counters' threshold (9.5%, 4.95%), a little inside the
  // exchange's limit: it only tells which limit applies. Indexes have none.
  if (market == nullptr || !(market->ZhangDieRange > 0) || market->StockType == 1 || market->StockType == 13) return;
  // Written as a negated comparison so that NaN is rejected along with zero and negatives;
  // infinity needs its own test, because llround has no defined result for it.
  if (!(quote.m_fLastClose > 0) || !std::isfinite(quote.m_fLastClose)) return;
  // 0.07 lies between the two thresholds: 0.0495 selects 5 percent, 0.095 selects 10.
  const int64_t percent = market->ZhangDieRange < 0.07f ? 5 : 10;
  // In whole fen, rounded half up, as the exchange rounds to its price tick.
  const int64_t close = std::llround(static_cast<double>(quote.m_fLastClose) * 100.0);
  // Integer arithmetic keeps the half-fen cases exact. A close of 10.05 is 1005 fen: up is (1005 *
  // 110 + 50) / 100 = 1106, or 11.06, and down is (1005 * 90 + 50) / 100 = 905, or 9.05.
  up = static_cast<float>(static_cast<double>((close * (100 + percent) + 50) / 100) / 100.0);
  down = static_cast<float>(static_cast<double>((close * (100 - percent) + 50) / 100) / 100.0);
}

// The two parts are kept apart because DrawTitle gives them different colours, and the joined
// string serves to measure the whole for centring. Without a cache the former title stays.
void CRealTimeTextWnd::BuildTitle() {
  if (m_pCache == nullptr) return;
  // Cuts off a market suffix: 000001SH becomes 000001. A shorter code is kept whole.
  const CXStringT code = m_pCache->GetStockCode()->substr(0, 6);
  m_strCodePart = code;
  m_strNamePart = u"(" + *m_pCache->GetStockName() + u")";
  m_strTitle = m_strCodePart + m_strNamePart;
}

// Chooses between order book and breadth view. Types 1 and 13 are the same pair that LimitPrices
// exempts, so the two tests must change together. A stock without a market record counts as no
// index.
bool CRealTimeTextWnd::IsIndexStock() const {
  if (m_pCache == nullptr) return false;
  const tag_STOCK_MARKET_STRUCT* market = CMarketMemoryDb::GetMarketFromStockID(m_pCache->GetStockID());
  if (market == nullptr) return false;
  const auto lock = CMarketMemoryDb::ReadLock();
  return market->StockType == 1 || market->StockType == 13;
}

// Every message registered here has its counterpart in OnDestroy; a new one must be added to both.
int CRealTimeTextWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  m_pCache = CDataCacheEngine::GetSelectedCache();
  BuildTitle();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateDUVWeiTuoPan);
  return 0;
}

// Unregisters while m_hWnd is still valid, before the base class handles the destruction.
void CRealTimeTextWnd::OnDestroy() {
  for (StockMessageType type : {SMT_UpdateRealTime, SMT_SelectStock, SMT_UpdateDUVWeiTuoPan,
                                SMT_UpdateUITemplatePageActive}) {
    CRelayhub::UnRegisterMsg(m_hWnd, type);
  }
  CGraphWndBase::OnDestroy();
}

// The two lower areas have fixed heights and are laid out from the bottom; the top area takes what
// is left. In a very low window its height turns negative, which BookRowCount and the row checks
// of the index view answer by drawing no rows.
void CRealTimeTextWnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  m_rcTop = CRect(0, 0, cx, cy - kQuoteBlockHeight - kRowHeight);
  m_rcQuote = CRect(0, cy - kQuoteBlockHeight - kRowHeight, cx, cy - kRowHeight);
  m_rcValuation = CRect(0, cy - kRowHeight, cx, cy);
}

// Only requests the book and returns nothing; m_nBookRequests counts the requests made, so calls
// without a cache are not included.
void CRealTimeTextWnd::AskOrderBook() {
  if (m_pCache == nullptr) return;
  ++m_nBookRequests;
  CStockDriverInterFace::AskWeiTuoPan(m_pCache->GetStockID());
}

void CRealTimeTextWnd::Repaint() {
  if (m_hWnd != 0) InvalidateWindow();
}

// Handled broadcasts return 1 and stop here; everything else, including the page activation
// message registered in OnCreate, goes to the base class.
LRESULT CRealTimeTextWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateRealTime)) {
    // Only a broadcast that brings the selected stock's quote can change its book.
    const auto* quotes = reinterpret_cast<const std::vector<tag_REALTIME_STRUCT>*>(wParam);
    // wParam is read as a pointer to the sender's vector, which must stay alive until this handler
    // returns. A null pointer skips the request but not the repaint.
    if (m_pCache != nullptr && quotes != nullptr) {
      const int id = m_pCache->GetStockID();
      if (std::any_of(quotes->begin(), quotes->end(), [id](const auto& q) { return q.m_StockID == id; })) {
        AskOrderBook();
      }
    }
    // Repaints even when the selected stock isn't in the batch, because the index view also shows
    // breadth counts and the quotes of twenty other indexes.
    Repaint();
    return 1;
  }
  if (message == StockMessage(SMT_SelectStock)) {
    CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
    // An empty selection leaves the panel's stock and title as they were.
    if (cache != nullptr) {
      m_pCache = cache;
      AskOrderBook();
      BuildTitle();
      Repaint();
    }
    return 1;
  }
  // Repaints without asking again, so the arrival of a book can't set off another request.
  if (message == StockMessage(SMT_UpdateDUVWeiTuoPan)) {
    Repaint();
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

// The selection is fetched afresh on each paint. Without a cache or a day series nothing is drawn;
// with a series but no linked quote only the title and its frame lines appear.
void CRealTimeTextWnd::OnDraw(CDC* dc) {
  m_pCache = CDataCacheEngine::GetSelectedCache();
  if (m_pCache == nullptr) return;
  std::shared_ptr<tag_KLINE_STRUCT> series = m_pCache->GetDataContainer(KLINE_MODE_FST);
  if (series == nullptr) return;
  // This pointer into the store serves for the copy and the null tests alone; no field is read
  // through it outside the lock.
  const tag_REALTIME_STRUCT* linked = series->m_pRealtime;
  const tag_REALTIME_STRUCT quote = CopyQuote(linked);
  DrawTitle(dc, quote, linked != nullptr);
  if (linked == nullptr) return;
  DrawQuoteBlock(dc, quote);
  DrawValuationRow(dc, quote);
}

void CRealTimeTextWnd::DrawTitle(CDC* dc, const tag_REALTIME_STRUCT& quote, bool hasQuote) {
  const CRect& area = m_rcTop;
  CDrawState state(dc);
  dc->SetBkMode(TRANSPARENT);
  state.Font(&HeiTi_20_10_Font_Bold);
  // The widths depend on the selected font, so measuring comes after selecting. In an area 300
  // wide, a title of 180 with a code of 60 starts at 60 and its name at 120.
  const int whole = dc->GetTextExtent(m_strTitle).cx;
  const int codeWidth = dc->GetTextExtent(m_strCodePart).cx;
  const int left = area.left + (area.Width() - whole) / 2;
  CRect code(left, area.top, area.right, area.top + kRowHeight);
  dc->SetTextColor(0x808080);
  dc->DrawText(m_strCodePart, &code, kLeftCentred);
  CRect name(left + codeWidth, area.top, area.right, area.top + kRowHeight);
  dc->SetTextColor(0x00FFFF);
  dc->DrawText(m_strNamePart, &name, kLeftCentred);

  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  state.Pen(&pen);
  Line(dc, area.left, area.top + kRowHeight, area.right, area.top + kRowHeight);
  // A stock gets a vertical line that sets off the 25 pixel column of the side labels; an index
  // has no such column and gets a line above the quote block instead.
  const bool index = IsIndexStock();
  if (!index) {
    Line(dc, area.left + 25, area.top + kRowHeight, area.left + 25, area.bottom);
  } else {
    Line(dc, m_rcQuote.left, m_rcQuote.top, m_rcQuote.right, m_rcQuote.top);
  }
  if (!hasQuote) return;
  // DrawOrderBook measures its digit height in whatever font is selected, so this one must be in
  // place before the call.
  state.Font(&System_12_6_Font);
  dc->SetTextColor(kCaptionColor);
  if (index) {
    DrawIndexBreadth(dc);
  } else {
    DrawOrderBook(dc, quote);
  }
}

// Writes the side's two characters one above the other. A half no higher than one character stays
// empty, and one too low for two gets only the first.
void CRealTimeTextWnd::DrawSideLabel(CDC* dc, const CRect& half, const char16_t* first) {
  CDrawState state(dc);
  state.Font(&SongTi_14_7_Font);
  dc->SetTextColor(0xFFFFFF);
  const CXStringT firstText(first);
  const int e = dc->GetTextExtent(firstText).cy;
  const int height = half.Height();
  if (height <= e) return;
  if (height < 2 * e) {
    DrawVerticalText(dc, firstText, half.left, half.top, half.left + 25, half.bottom);
    return;
  }
  // Three equal gaps: above, between and below. In a half 100 high with characters of 14, the gap
  // is 24 and the characters start at 24 and 62.
  const int gap = (height - 2 * e) / 3;
  dc->TextOut(half.left + 4, half.top + gap, firstText);
  dc->TextOut(half.left + 4, half.top + e + 2 * gap, CXStringT(u"盘"));
}

void CRealTimeTextWnd::DrawOrderBook(CDC* dc, const tag_REALTIME_STRUCT& quote) {
  const CRect& area = m_rcTop;
  const int y0 = area.top + kRowHeight;
  const int n = BookRowCount(area.bottom - y0, dc->GetTextExtent(u"8").cy);
  if (n < 2) return;
  // Rounded down, so a remainder of up to n - 1 pixels stays blank at the bottom.
  const int r = (area.bottom - y0) / n;
  const int half = n / 2;
  const int middle = y0 + r * half;
  Line(dc, area.left, middle, area.right, middle);
  DrawSideLabel(dc, CRect(area.left, y0, area.left + 25, middle), u"卖");
  DrawSideLabel(dc, CRect(area.left, middle, area.left + 25, middle + r * half), u"买");
  for (int i = 0; i < n; ++i) {
    const bool ask = i < half;
    // Asks count down and bids count up, so the best prices meet at the middle line. With n = 10,
    // rows 0 to 4 show ask levels 5 to 1 and rows 5 to 9 show bid levels 1 to 5.
    const int level = ask ? half - i : i - half + 1;
    const float price = ask ? quote.m_fSellPrice[level - 1] : quote.m_fBuyPrice[level - 1];
    const float volume = ask ? quote.m_fSellVolume[level - 1] : quote.m_fBuyVolume[level - 1];
    const CRect row(area.left + 30, y0 + i * r, area.right, y0 + (i + 1) * r);
    CXStringT number;
    number.Format(u"%d", level);
    CRect numberRect = row;
    dc->DrawText(number, &numberRect, kLeftCentred);
    DrawFloatPrice(dc, CRect(row.left + 5, row.top, row.left + row.Width() / 2 - 19, row.bottom), price,
                   quote.m_fLastClose, kRightCentred, System_12_6_Font);
    // This rectangle overlaps that of the price; right alignment alone keeps the two numbers in
    // separate columns.
    DrawIntPrice(dc, CRect(row.left + 5, row.top, row.right - 20, row.bottom), volume, kVolumeColor, kRightCentred,
                 System_12_6_Font);
  }
}

void CRealTimeTextWnd::DrawIndexBreadth(CDC* dc) {
  const CRect& area = m_rcTop;
  CDrawState state(dc);
  state.Font(&SongTi_14_7_Font);
  // Thirteen rows are the three breadth rows and the ten index rows. A space of 390 gives rows of
  // 30; a space of 200 would give 15, is raised to 20, and then holds the breadth rows and seven
  // index rows.
  const int g = std::max(20, (area.bottom - (area.top + kRowHeight)) / 13);
  const int mid = area.left + area.Width() / 2;
  const int id = m_pCache->GetStockID();
  const bool shanghai = id == CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_1A0001SH);
  const bool shenzhen = id == CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_399001SZ);
  // The getters take true for Shanghai and false for Shenzhen. An index other than these two shows
  // zeros, as no count is fetched for it.
  const auto count = [&](int32_t (*get)(bool)) { return shanghai || shenzhen ? get(shanghai) : 0; };
  const struct {
    const char16_t* left;
    int leftValue;
    const char16_t* right;
    int rightValue;
  } rows[3] = {{u"上涨家数：", count(&CRealtimeMemoryDb::GetSZJS), u"涨停家数：", count(&CRealtimeMemoryDb::GetZTJS)},
               {u"下跌家数：", count(&CRealtimeMemoryDb::GetXDJS), u"跌停家数：", count(&CRealtimeMemoryDb::GetDTJS)},
               {u"平盘家数：", count(&CRealtimeMemoryDb::GetPPJS), u"无成交量家数：", count(&CRealtimeMemoryDb::GetTPJS)}};
  int top = area.top + kRowHeight;
  for (const auto& row : rows) {
    // Leaves the whole function, so when a breadth row doesn't fit, the dashed line and the index
    // tables are dropped as well.
    if (top + g > area.bottom) return;
    const CRect left(area.left, top, mid - 5, top + g);
    const CRect right(mid, top, area.right - 3, top + g);
    Caption(dc, row.left, left);
    Caption(dc, row.right, right);
    DrawIntPrice(dc, left, row.leftValue, kVolumeColor, kRightCentred, System_12_6_Font);
    DrawIntPrice(dc, right, row.rightValue, kVolumeColor, kRightCentred, System_12_6_Font);
    top += g;
  }
  DrawDashLine(dc, Opaque(UITEMPLATE_PAGE_SPLITTER_COLOR), 1.0F, 1.0F, 2.0F, static_cast<float>(area.left),
               static_cast<float>(top), static_cast<float>(area.right), static_cast<float>(top));
  // After the loop, top is the lower edge of the third breadth row, where the tables begin.
  DrawIndexTables(dc, top, g);
}

void CRealTimeTextWnd::DrawIndexTables(CDC* dc, int top, int rowHeight) {
  const CRect& area = m_rcTop;
  const int mid = area.left + area.Width() / 2;
  const int* ids[2] = {IndexIds(true), IndexIds(false)};
  const IndexEntry* names[2] = {kShanghaiIndexes, kShenzhenIndexes};
  CRealtimeMemoryDb::RecordPtr records[2][10];
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < 10; ++i) records[side][i] = CRealtimeMemoryDb::GetRealTime(ids[side][i]);
  }
  tag_REALTIME_STRUCT quotes[2][10];
  {
    // One hold of the lock covers all twenty copies, so the cells aren't taken at different
    // moments and the drawing below needs no lock.
    const auto lock = CRealtimeMemoryDb::ReadLock();
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < 10; ++i) quotes[side][i] = *records[side][i];
    }
  }
  for (int i = 0; i < 10; ++i) {
    const int y = top + i * rowHeight;
    // A row that would be cut off isn't drawn, nor are those after it.
    if (y + rowHeight > area.bottom) return;
    for (int side = 0; side < 2; ++side) {
      // Name, price and percentage share this one cell and are kept apart by left, centred and
      // right alignment.
      const CRect cell = side == 0 ? CRect(area.left, y, mid - 5, y + rowHeight) : CRect(mid, y, area.right - 3, y + rowHeight);
      const tag_REALTIME_STRUCT& q = quotes[side][i];
      Caption(dc, names[side][i].name, cell);
      DrawFloatPrice(dc, cell, q.m_fNewPrice, q.m_fLastClose, kCentred, System_12_6_Font);
      DrawPercentPrice(dc, cell, q.m_fZhangDieFu, kRightCentred, System_12_6_Font);
    }
  }
}

void CRealTimeTextWnd::DrawQuoteBlock(CDC* dc, const tag_REALTIME_STRUCT& quote) {
  const CRect& block = m_rcQuote;
  CDrawState state(dc);
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  BeginCaptionedArea(dc, state, pen, block);
  float limitUp = 0, limitDown = 0;
  {
    // The quote is a private copy, but its m_pMarket still points to the shared market record,
    // hence a lock of its own, held just for this calculation.
    const auto lock = CMarketMemoryDb::ReadLock();
    LimitPrices(quote, quote.m_pMarket, limitUp, limitDown);
  }
  const float ref = quote.m_fLastClose;
  CAutoFont& font = System_12_6_Font;
  // Row j here and case j of the switch below describe the same line, so a caption and its values
  // must move together. Rows advance by kRowHeight with no check against the block's bottom; an
  // added row needs room in kQuoteBlockHeight.
  static const char16_t* const kCaptions[8][2] = {{u"最新:", u"均价:"},     {u"涨跌:", u"昨收:"},
                                                   {u"幅度:", u"今开:"},     {u"总手:", u"最高:"},
                                                   {u"现手:", u"最低:"},     {u"金额:", u"换手率:"},
                                                   {u"涨停价:", u"跌停价:"}, {u"外盘:", u"内盘:"}};
  const int mid = block.left + block.Width() / 2;
  for (int j = 0; j < 8; ++j) {
    const int top = block.top + kRowHeight * j;
    const CRect row(block.left + 4, top, block.right, top + kRowHeight);
    const CRect rightHalf(mid, top, block.right, top + kRowHeight);
    Caption(dc, kCaptions[j][0], row);
    Caption(dc, kCaptions[j][1], rightHalf);
    const CRect leftValue(block.left, top, mid - 4, top + kRowHeight);
    const CRect rightValue(mid, top, block.right - 4, top + kRowHeight);
    switch (j) {
      case 0:
        DrawFloatPrice(dc, leftValue, quote.m_fNewPrice, ref, kRightCentred, font);
        DrawFloatPrice(dc, rightValue, quote.m_fJunJia, ref, kRightCentred, font);
        break;
      case 1:
        DrawZhangdiePrice(dc, leftValue, quote.m_fZhangDie, kRightCentred, font);
        // The previous close is passed as its own reference, so it compares as unchanged.
        DrawFloatPrice(dc, rightValue, ref, ref, kRightCentred, font);
        break;
      case 2:
        DrawPercentPrice(dc, leftValue, quote.m_fZhangDieFu, kRightCentred, font);
        DrawFloatPrice(dc, rightValue, quote.m_fOpen, ref, kRightCentred, font);
        break;
      case 3:
        DrawSFWPrice(dc, leftValue, quote.m_fVolume, 0, 0x00FFFF, kRightCentred, font);
        DrawFloatPrice(dc, rightValue, quote.m_fHigh, ref, kRightCentred, font);
        break;
      case 4:
        DrawSFWPrice(dc, leftValue, quote.m_fXianShou, 0, CurrentVolumeColor(quote), kRightCentred, font);
        DrawFloatPrice(dc, rightValue, quote.m_fLow, ref, kRightCentred, font);
        break;
      case 5:
        DrawSFWPrice(dc, leftValue, quote.m_fAmount, 2, kVolumeColor, kRightCentred, font);
        DrawPercentPrice(dc, rightValue, quote.m_fHuanShouLv, kRightCentred, font);
        break;
      case 6:
        DrawFloatPrice(dc, leftValue, limitUp, ref, kRightCentred, font);
        DrawFloatPrice(dc, rightValue, limitDown, ref, kRightCentred, font);
        break;
      // Stands for the last row, j = 7. As COLORREF values, 0x0000FF is red for volume traded at
      // the ask and 0x00FF00 green for volume at the bid.
      default:
        DrawSFWPrice(dc, leftValue, quote.m_fWaiPan, 0, 0x0000FF, kRightCentred, font);
        DrawSFWPrice(dc, rightValue, quote.m_fNeiPan, 0, 0x00FF00, kRightCentred, font);
        break;
    }
  }
}

void CRealTimeTextWnd::DrawValuationRow(CDC* dc, const tag_REALTIME_STRUCT& quote) {
  const CRect& row = m_rcValuation;
  CDrawState state(dc);
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  BeginCaptionedArea(dc, state, pen, row);
  const int mid = row.left + row.Width() / 2;
  Caption(dc, u"市盈率", CRect(row.left + 4, row.top, mid, row.bottom));
  Caption(dc, u"市净率", CRect(mid, row.top, row.right, row.bottom));
  DrawShiYingLv(dc, CRect(row.left, row.top, mid - 4, row.bottom), quote.m_fShiYingLv, quote.m_nReportQuarter,
                kRightCentred, System_12_6_Font);
  // A ratio has no previous close to compare with, so it serves as its own reference and shows
  // neither a rise nor a fall.
  DrawFloatPrice(dc, CRect(mid, row.top, row.right - 4, row.bottom), quote.m_fShiJingLv, quote.m_fShiJingLv,
                 kRightCentred, System_12_6_Font);
}
