/*
 * Fills two text panes with index figures from the shared quote store and draws them as boxes of
 * captioned lines. In both, a stock message leads to FillLines, which rebuilds the line vector,
 * and then to a repaint; OnDraw reads just the prepared lines. QuoteOf is the common way into the
 * store: it copies a record under lock and tells which exchange it belongs to, and that flag
 * selects the related indexes. The first pane keeps the selected cache between messages and also
 * requests order books, while the second looks the cache up on each fill.
 */
#include "app/quotes/panels/RealTimeIndexTextWnd.h"

#include <algorithm>
#include <array>

#include "dispatch/Relayhub.h"
#include "drivers/loader/StockDriverInterFace.h"
#include "store/market/MarketMemoryDb.h"
#include "store/realtime/RealtimeMemoryDb.h"

IMPLEMENT_DYNAMIC(CRealTimeIndexTextWnd, CGraphWndBase)
IMPLEMENT_DYNAMIC(CRealTimeIndexTextWnd2, CGraphWndBase)

namespace {

constexpr COLORREF kVolumeColor = 0x00FFFF;
constexpr COLORREF kCountColor = 0xF4E202;
constexpr COLORREF kGrey = 0x808080;

// A copy of the stock's quote taken under the store's lock, and whether its exchange is
// Shanghai (from its market record's type).
tag_REALTIME_STRUCT QuoteOf(CRealtimeMemoryDb::RecordPtr record, bool& shanghai) {
  // A null record yields a default quote with shanghai false. The same flag results when the quote
  // has no market record, so callers then take their Shenzhen branch.
  tag_REALTIME_STRUCT quote;
  shanghai = false;
  if (record == nullptr) return quote;
  {
    // The inner scope releases the quote lock before the market lock is taken, so the two are
    // never held together here and no lock order arises between the stores.
    auto lock = CRealtimeMemoryDb::ReadLock();
    quote = *record;
  }
  if (quote.m_pMarket != nullptr) {
    auto lock = CMarketMemoryDb::ReadLock();
    shanghai = IsShanghaiStockType(quote.m_pMarket->StockType);
  }
  return quote;
}

}  // namespace

bool IsShanghaiStockType(int stockType) { return stockType >= 1 && stockType <= 12; }

// ---------------------------------------------------------------- CRealTimeIndexTextWnd

CRealTimeIndexTextWnd::CRealTimeIndexTextWnd() : m_lines(kLines) {}

CGraphWndBase* CRealTimeIndexTextWnd::CreateObject() { return new CRealTimeIndexTextWnd; }

int CRealTimeIndexTextWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  // The cache must be in place before FillLines, which returns at once while it is null.
  m_pCache = CDataCacheEngine::GetSelectedCache();
  FillLines();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateDUVWeiTuoPan);
  return 0;
}

void CRealTimeIndexTextWnd::OnDestroy() {
  // This list has to match the registrations in OnCreate. It runs before the base handler, while
  // m_hWnd still names the window that was registered.
  for (StockMessageType type :
       {SMT_UpdateRealTime, SMT_SelectStock, SMT_UpdateDUVWeiTuoPan, SMT_UpdateUITemplatePageActive}) {
    CRelayhub::UnRegisterMsg(m_hWnd, type);
  }
  CGraphWndBase::OnDestroy();
}

void CRealTimeIndexTextWnd::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  m_rcTitle = CRect(0, 0, cx, 20);
  m_rcBox = CRect(0, 20, cx, cy);
  // The title takes 20 pixels and the lines share the rest, but none gets less than 20: a height
  // of 620 gives 600 / 20 = 30, while 300 gives 14 and is raised to 20.
  m_nLineHeight = std::max(20, (cy - 20) / kLines);
}

void CRealTimeIndexTextWnd::AskOrderBook() {
  if (m_pCache == nullptr) return;
  const int id = m_pCache->GetStockID();
  const auto now = std::chrono::steady_clock::now();
  // Both conditions must hold to skip, so a change of stock asks at once. For the same stock,
  // after a request at 0 ms a broadcast at 400 ms is dropped, not queued, and one at 1000 ms asks
  // again. The steady clock keeps the interval right when the system time is changed.
  if (id == m_nAskedStock && now - m_tAsked < kAskInterval) return;
  m_nAskedStock = id;
  m_tAsked = now;
  ++m_nBookRequests;
  CStockDriverInterFace::AskWeiTuoPan(id);  // its result is of no use here
}

LRESULT CRealTimeIndexTextWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool update = message == StockMessage(SMT_UpdateRealTime);
  const bool select = message == StockMessage(SMT_SelectStock);
  if (update || select) {
    // The cache is swapped first, since AskOrderBook and FillLines both take the stock from it. A
    // plain quote update keeps the cache it has.
    if (select) m_pCache = CDataCacheEngine::GetSelectedCache();
    AskOrderBook();
    FillLines();
    if (m_hWnd != 0) InvalidateWindow();
    return 1;
  }
  // This branch refills without calling AskOrderBook, so a book that arrives does not itself lead
  // to another request.
  if (message == StockMessage(SMT_UpdateDUVWeiTuoPan)) {
    FillLines();  // the outer and inner volume came with the book
    if (m_hWnd != 0) InvalidateWindow();
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

void CRealTimeIndexTextWnd::FillLines() {
  if (m_pCache == nullptr) return;
  m_strCode = m_pCache->GetStockCode()->substr(0, 6);
  m_strName = *m_pCache->GetStockName();
  m_strTitle = m_strCode + u"(" + m_strName + u")";
  bool shanghai = false;
  const tag_REALTIME_STRUCT r = QuoteOf(CRealtimeMemoryDb::GetRealTime(m_pCache->GetStockID()), shanghai);
  // Resets each line and fixes the size at kLines, which makes the constant indexes 0 to 19 below
  // valid. A line added here needs kLines raised as well.
  m_lines.assign(kLines, tag_BOXTEXTINFO_STRUCT());
  const float close = r.m_fLastClose;
  MakeFloatTypeDataForDraw(m_lines[0], u"最新指数", r.m_fNewPrice, close);
  MakeFloatTypeDataForDraw(m_lines[1], u"今日开盘", r.m_fOpen, close);
  MakeZhangDieTypeDataForDraw(m_lines[2], u"指数涨跌", r.m_fZhangDie);
  MakePercentTypeDataForDraw(m_lines[3], u"指数涨幅", r.m_fZhangDieFu);
  MakeAmountTypeDataForDraw(m_lines[4], u"总成交量", r.m_fVolume, 2, kVolumeColor);
  MakeAmountTypeDataForDraw(m_lines[5], u"总成交额", r.m_fAmount, 2, kVolumeColor);
  MakeFloatTypeDataForDraw(m_lines[6], u"最高指数", r.m_fHigh, close);
  MakeFloatTypeDataForDraw(m_lines[7], u"最低指数", r.m_fLow, close);
  MakePercentTypeDataForDraw(m_lines[8], u"指数振幅", r.m_fZhenFu);
  MakeAmountTypeDataForDraw(m_lines[9], u"内盘总量", r.m_fNeiPan, 2, kVolumeColor);
  MakeAmountTypeDataForDraw(m_lines[10], u"外盘总量", r.m_fWaiPan, 2, kVolumeColor);
  // The five counts are kept per exchange, and the flag taken from the selected stock's own market
  // record chooses between the two sets.
  MakeIntTypeDataForDraw(m_lines[11], u"上涨家数", CRealtimeMemoryDb::GetSZJS(shanghai), kCountColor);
  MakeIntTypeDataForDraw(m_lines[12], u"下跌家数", CRealtimeMemoryDb::GetXDJS(shanghai), kCountColor);
  MakeIntTypeDataForDraw(m_lines[13], u"平盘家数", CRealtimeMemoryDb::GetPPJS(shanghai), kCountColor);
  MakeIntTypeDataForDraw(m_lines[14], u"涨停家数", CRealtimeMemoryDb::GetZTJS(shanghai), kCountColor);
  MakeIntTypeDataForDraw(m_lines[15], u"跌停家数", CRealtimeMemoryDb::GetDTJS(shanghai), kCountColor);
  bool unused = false;
  // The flag QuoteOf returns for these two quotes goes to a throwaway variable, so that shanghai
  // keeps describing the selected stock while the captions are chosen.
  const tag_REALTIME_STRUCT a = QuoteOf(
      CRealtimeMemoryDb::GetUserfulStockRealTime(shanghai ? USERFUL_STOCK_1A0002SH : USERFUL_STOCK_399107SZ), unused);
  const tag_REALTIME_STRUCT b = QuoteOf(
      CRealtimeMemoryDb::GetUserfulStockRealTime(shanghai ? USERFUL_STOCK_1A0003SH : USERFUL_STOCK_399108SZ), unused);
  MakeFloatTypeDataForDraw(m_lines[16], shanghai ? u"上证A股" : u"深证A股", a.m_fNewPrice, a.m_fLastClose);
  MakeZhangDieTypeDataForDraw(m_lines[17], shanghai ? u"上A涨跌" : u"深A涨跌", a.m_fZhangDie);
  MakeFloatTypeDataForDraw(m_lines[18], shanghai ? u"上证B股" : u"深证B股", b.m_fNewPrice, b.m_fLastClose);
  MakeZhangDieTypeDataForDraw(m_lines[19], shanghai ? u"上B涨跌" : u"深B涨跌", b.m_fZhangDie);
}

void CRealTimeIndexTextWnd::OnDraw(CDC* dc) {
  const COLORREF oldText = dc->SetTextColor(kGrey);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = nullptr;
  if (m_pCache != nullptr) {
    oldFont = dc->SelectObject(&HeiTi_20_10_Font_Bold);
    // The width must be measured with the title font already selected. In a 260 pixel title a text
    // 180 wide starts at (260 - 180) / 2 = 40.
    const int x0 = TitleOffset(m_rcTitle.Width(), dc->GetTextExtent(m_strTitle).cx);
    CRect code(m_rcTitle.left + x0, m_rcTitle.top, m_rcTitle.right, m_rcTitle.bottom);
    dc->DrawText(m_strCode, &code, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(0x00FFFF);
    CRect name(code.left + dc->GetTextExtent(m_strCode).cx, m_rcTitle.top, m_rcTitle.right, m_rcTitle.bottom);
    dc->DrawText(m_strName, &name, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(kGrey);
    CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
    CPen* oldPen = dc->SelectObject(&pen);
    // A rectangle's bottom edge is exclusive, so bottom - 1 is the last pixel row of the title.
    dc->MoveTo(m_rcTitle.left, m_rcTitle.bottom - 1);
    dc->LineTo(m_rcTitle.right, m_rcTitle.bottom - 1);
    // The pen must leave the device context before it is destroyed at the end of this block,
    // because GDI does not delete a selected object properly.
    dc->SelectObject(oldPen);
  }
  CRect box(m_rcBox.left + 6, m_rcBox.top, m_rcBox.right - 6, m_rcBox.bottom);
  CFont* boxFont = dc->GetCurrentFont();
  DrawDataBox(dc, box, m_lines, m_nLineHeight);
  // When the title was drawn, boxFont is the title font, so the font to put back is oldFont.
  // Without a cache oldFont is null, and boxFont is the one the caller had selected.
  dc->SelectObject(oldFont != nullptr ? oldFont : boxFont);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

// ---------------------------------------------------------------- CRealTimeIndexTextWnd2

CRealTimeIndexTextWnd2::CRealTimeIndexTextWnd2() = default;

CGraphWndBase* CRealTimeIndexTextWnd2::CreateObject() { return new CRealTimeIndexTextWnd2; }

int CRealTimeIndexTextWnd2::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  FillLines();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_SelectStock);
  return 0;
}

void CRealTimeIndexTextWnd2::OnDestroy() {
  for (StockMessageType type : {SMT_UpdateRealTime, SMT_SelectStock, SMT_UpdateUITemplatePageActive}) {
    CRelayhub::UnRegisterMsg(m_hWnd, type);
  }
  CGraphWndBase::OnDestroy();
}

void CRealTimeIndexTextWnd2::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  m_rcClient = CRect(0, 0, cx, cy);
}

LRESULT CRealTimeIndexTextWnd2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateRealTime) || message == StockMessage(SMT_SelectStock)) {
    FillLines();
    if (m_hWnd != 0) InvalidateWindow();
    return 1;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

void CRealTimeIndexTextWnd2::FillLines() {
  // Clearing first means that with no stock selected the pane goes blank and does not keep the
  // last exchange's indexes.
  m_lines.clear();
  CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  if (cache == nullptr) return;
  bool shanghai = false;
  // Called just for the exchange flag; the quote itself is not needed.
  QuoteOf(CRealtimeMemoryDb::GetRealTime(cache->GetStockID()), shanghai);
  static constexpr std::array<USERFUL_STOCK_ENUM_TYPE, 9> kShanghai = {
      USERFUL_STOCK_1A0001SH, USERFUL_STOCK_1B0007SH, USERFUL_STOCK_1B0016SH, USERFUL_STOCK_000009SH,
      USERFUL_STOCK_000132SH, USERFUL_STOCK_000133SH, USERFUL_STOCK_1B0009SH, USERFUL_STOCK_1B0008SH,
      USERFUL_STOCK_1B0010SH};
  static constexpr std::array<USERFUL_STOCK_ENUM_TYPE, 7> kShenzhen = {
      USERFUL_STOCK_399002SZ, USERFUL_STOCK_399003SZ, USERFUL_STOCK_399004SZ, USERFUL_STOCK_399005SZ,
      USERFUL_STOCK_399006SZ, USERFUL_STOCK_399007SZ, USERFUL_STOCK_399008SZ};
  const auto add = [this](USERFUL_STOCK_ENUM_TYPE slot) {
    bool unused = false;
    const tag_REALTIME_STRUCT quote = QuoteOf(CRealtimeMemoryDb::GetUserfulStockRealTime(slot), unused);
    // A slot without a market record has no name to show and is left out, so there may be fewer
    // lines than the 9 or 7 slots listed.
    if (quote.m_pMarket == nullptr) return;
    CXStringT name;
    {
      // The name is copied out under the market store's lock, and the line is then built from the
      // copy after the lock is released.
      auto lock = CMarketMemoryDb::ReadLock();
      name = quote.m_pMarket->StockName;
    }
    tag_BOXTEXTINFO_STRUCT line;
    MakeFloatTypeDataForDraw(line, name.c_str(), quote.m_fNewPrice, quote.m_fLastClose);
    m_lines.push_back(line);
  };
  if (shanghai) {
    for (USERFUL_STOCK_ENUM_TYPE slot : kShanghai) add(slot);
  } else {
    for (USERFUL_STOCK_ENUM_TYPE slot : kShenzhen) add(slot);
  }
}

void CRealTimeIndexTextWnd2::OnDraw(CDC* dc) {
  const COLORREF oldText = dc->SetTextColor(kGrey);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = dc->GetCurrentFont();
  // The lines share the full height: 450 pixels over 9 lines give 50 each. The check avoids
  // dividing by zero, and an empty pane keeps its earlier height. The next statement raises
  // anything below 20, so 140 pixels over 9 lines give 15 and then 20.
  if (!m_lines.empty()) m_nLineHeight = m_rcClient.Height() / static_cast<int>(m_lines.size());
  m_nLineHeight = std::max(20, m_nLineHeight);
  CRect box(m_rcClient.left + 6, m_rcClient.top, m_rcClient.right - 6, m_rcClient.bottom);
  DrawDataBox(dc, box, m_lines, m_nLineHeight);
  dc->SelectObject(oldFont);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}
