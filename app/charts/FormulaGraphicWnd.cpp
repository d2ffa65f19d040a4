/*
 * Hosts the chart painters in windows: indicator charts, with or without a formula bar below, and
 * small minute charts under a caption band. An indicator window picks its painter from the page's
 * mode while it is being created, whereas a minute window builds an intraday main painter in its
 * constructor. Sizes, focus and relayed messages arrive at the window, which adjusts the painter
 * or asks for a repaint. Registrations made in OnCreate are undone in OnDestroy, and a destructor
 * destroys the window before it deletes the painter, since the handlers still use it.
 */
#include "app/charts/FormulaGraphicWnd.h"

#include "app/charts/DataGrapherModes.h"
#include "guicommon/dialogkit/GdiPath.h"
#include "app/widgets/XTPScrollBar.h"
#include "guicommon/Panecommon.h"
#include "platform/core/MessageBox.h"
#include "store/market/MarketMemoryDb.h"

// The second argument must name the direct base class, as IsKindOf climbs the chain built here.
IMPLEMENT_DYNAMIC(CFormulaGraphicWnd, CKLineAndFormulaWndBase)
IMPLEMENT_DYNAMIC(CFormulaGraphicWndWithFormulaBar, CFormulaGraphicWnd)
IMPLEMENT_DYNAMIC(CFormulaGraphicWndWithExplainFormulaBar, CFormulaGraphicWndWithFormulaBar)
IMPLEMENT_DYNAMIC(CMinuteChartWndBase, CKLineAndFormulaWndBase)
IMPLEMENT_DYNAMIC(CZsGraphicWnd, CMinuteChartWndBase)
IMPLEMENT_DYNAMIC(CGGFstWnd, CMinuteChartWndBase)

namespace {

constexpr const char16_t* kNoChartPage = u"指标分析窗口只能放在可以接受到分时或k线数据的页面里!";

// A painter rectangle in whole pixels: left and top truncated, right and bottom from the
// far edges, as the chart windows hit-test and invalidate.
CRect TruncatedRect(const RectF& rect) {
  return CRect(static_cast<int>(rect.X), static_cast<int>(rect.Y), static_cast<int>(rect.X + rect.Width),
               static_cast<int>(rect.Y + rect.Height));
}

}  // namespace

void DrawChartCaptionBand(CDC* dc, const CRect& client, const CXStringT& caption) {
  // The band covers rows 0 to 19 from the top, as a CRect's bottom is exclusive, and the separator
  // line takes row 20.
  const CRect band(client.left, client.top, client.right, client.top + 20);
  DrawGradientCaption(dc, band, caption, 0x2C2C2C, 0x141414, 0xFFFFFF, &SongTi_12_6_Font, false);
  // The line goes on after the gradient, whose soft lower edge would otherwise blur it.
  CPen pen(PS_SOLID, 1, UITEMPLATE_PAGE_SPLITTER_COLOR);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->MoveTo(client.left, client.top + 20);
  dc->LineTo(client.right, client.top + 20);
  dc->SelectObject(oldPen);
}

// ---- CFormulaGraphicWnd

CFormulaGraphicWnd::CFormulaGraphicWnd() = default;

CFormulaGraphicWnd::~CFormulaGraphicWnd() {
  // The window goes while this class's handlers still run (they leave the dispatch centre's
  // lists) and before its painter does.
  if (::IsWindow(m_hWnd)) DestroyWindow();
  delete m_pGrapher;
  m_pGrapher = nullptr;
}

CGraphWndBase* CFormulaGraphicWnd::CreateObject() { return new CFormulaGraphicWnd; }

int CFormulaGraphicWnd::OnCreate(LPCREATESTRUCT createStruct) {
  // The page's mode, not the window, decides between K-line and intraday. A page with neither gets
  // the message box, and returning -1 from WM_CREATE makes the window's creation fail.
  const int mode = GetPageKLineMode();
  // Lets the same object be created again without leaking the painter of an earlier window.
  delete m_pGrapher;
  m_pGrapher = nullptr;
  if (mode == KLINE_MODE_KLINE) {
    m_pGrapher = new CDataGrapher_KLine_ViceMode;
  } else if (mode == KLINE_MODE_FST) {
    m_pGrapher = new CDataGrapher_Fenshi_ViceMode;
  } else {
    ::MessageBox(m_hWnd, kNoChartPage, u"", MB_OK);
    return -1;
  }
  m_pGrapher->klineMode = mode;
  m_pGrapher->isMain = false;
  if (CKLineAndFormulaWndBase::OnCreate(createStruct) == -1) return -1;
  // By now the painter exists, so a focus message that comes with the registration finds one to
  // mark. The main-window condition must match the one in OnDestroy.
  if (!m_bMainGraphicWnd) CRelayhub::RegisterViceFormulaFocusWnd(static_cast<KLINE_MODE>(mode), m_hWnd);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UsedJhjjChanged);
  return 0;
}

void CFormulaGraphicWnd::OnDestroy() {
  // The painter's mode is the page mode the window registered with.
  if (!m_bMainGraphicWnd && m_pGrapher != nullptr) {
    CRelayhub::UnRegisterViceFormulaFocusWnd(static_cast<KLINE_MODE>(m_pGrapher->klineMode), m_hWnd);
  }
  // Unregistering comes before the base handler, while this class's part of the window is still
  // intact.
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UsedJhjjChanged);
  CKLineAndFormulaWndBase::OnDestroy();
}

void CFormulaGraphicWnd::OnSize(UINT type, int cx, int cy) {
  CKLineAndFormulaWndBase::OnSize(type, cx, cy);
  if (m_pGrapher != nullptr) m_pGrapher->SetRect(CRect(0, 0, cx, cy));
}

void CFormulaGraphicWnd::OnLButtonDown(UINT flags, CPoint point) {
  // Only a click in the left scale strip claims the indicator focus; the base handles the click in
  // either case.
  if (m_pGrapher != nullptr && TruncatedRect(m_pGrapher->leftScaleRect).PtInRect(point)) {
    CRelayhub::SetViceFormulaFocus(static_cast<KLINE_MODE>(m_pGrapher->klineMode), m_hWnd);
  }
  CKLineAndFormulaWndBase::OnLButtonDown(flags, point);
}

void CFormulaGraphicWnd::OnRButtonDown(UINT flags, CPoint point) {
  ClearSelection();
  ShowContextMenu(false, point);
  // Calls CWnd directly, so the right-click handling of the chart base classes is bypassed.
  CWnd::OnRButtonDown(flags, point);
}

void CFormulaGraphicWnd::OnViceFormulaFocus(bool focused) {
  if (m_pGrapher == nullptr) return;
  // Kept even before the window has a size: the first window of a page gets the focus
  // while it is being created, and its first paint must show the frame.
  m_pGrapher->highlighted = focused;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // Only the left strip carries the focus frame: draw it now rather than wait for a paint.
  const CRect strip = TruncatedRect(m_pGrapher->leftScaleRect);
  if (strip.IsRectEmpty()) return;
  CClientDC clientDC(this);
  // The buffer is declared after the client DC and so destroyed before it; its destructor copies
  // the finished strip to the screen, which needs the client DC alive.
  CXTPBufferDC buffer(clientDC.GetSafeHdc(), strip);
  m_pGrapher->DrawFrame(&buffer, true);
}

void CFormulaGraphicWnd::OnUsedJhjjChanged() {
  // The auction setting moves the marks of the intraday grid, so a chart of another period has no
  // need to repaint.
  if (GetChartPeriod() == KLINE_TYPE_FENSHI) InvalidateGrapher();
}

LRESULT CFormulaGraphicWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kViceFormulaFocusMessage) {
    // wParam 1 means the focus was gained; any other value counts as lost. Both messages end here
    // and do not reach the base.
    OnViceFormulaFocus(wParam == 1);
    return 0;
  }
  if (message == StockMessage(SMT_UsedJhjjChanged)) {
    OnUsedJhjjChanged();
    return 0;
  }
  return CKLineAndFormulaWndBase::WindowProc(message, wParam, lParam);
}

// ---- CFormulaGraphicWndWithFormulaBar

CFormulaGraphicWndWithFormulaBar::CFormulaGraphicWndWithFormulaBar() {
  m_formulaBar.m_bViceFormula = true;
  m_formulaBar.m_bExplainFormula = false;
  // Only a starting value: OnCreate replaces it with the page's mode before the bar is created.
  m_formulaBar.m_nKLineMode = KLINE_MODE_KLINE;
}

CFormulaGraphicWndWithFormulaBar::~CFormulaGraphicWndWithFormulaBar() {
  // Repeated from the base destructor because m_formulaBar, a member of this class, is gone by the
  // time that one runs. There the IsWindow test then finds nothing left to destroy.
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

CGraphWndBase* CFormulaGraphicWndWithFormulaBar::CreateObject() { return new CFormulaGraphicWndWithFormulaBar; }

int CFormulaGraphicWndWithFormulaBar::OnCreate(LPCREATESTRUCT createStruct) {
  // Must come first: it creates the painter whose formulaId is read below, and a failure here
  // means there may be none.
  if (CFormulaGraphicWnd::OnCreate(createStruct) == -1) return -1;
  m_formulaBar.m_nKLineMode = GetPageKLineMode();
  m_formulaBar.Create(this, kFormulaBarId);
  // Makes the bar start with the button of the painter's current formula checked.
  CIntelligenceBarHelper::CheckButtonInSet(m_formulaBar.m_helper.m_spLeftButtons,
                                           static_cast<UINT>(m_pGrapher->formulaId));
  return 0;
}

void CFormulaGraphicWndWithFormulaBar::OnSize(UINT type, int cx, int cy) {
  CKLineAndFormulaWndBase::OnSize(type, cx, cy);
  if (m_pGrapher != nullptr) m_pGrapher->SetRect(CRect(0, 0, cx, cy));
  if (::IsWindow(m_formulaBar.m_hWnd)) {
    // The bar keeps its height and sits on the window's bottom edge.
    m_formulaBar.MoveWindow(0, cy - kFormulaBarHeight, cx, kFormulaBarHeight);
    m_formulaBar.Invalidate();
  }
  // This last call settles the chart's area, which ends where the bar begins, so the chart does
  // not run underneath it.
  if (m_pGrapher != nullptr) m_pGrapher->SetRect(CRect(0, 0, cx, cy - kFormulaBarHeight));
}

void CFormulaGraphicWndWithFormulaBar::OnFormulaCommand(int id) {
  // The base handles the command first, so that the bar is given formulaId as it stands
  // afterwards.
  CFormulaGraphicWnd::OnFormulaCommand(id);
  if (m_pGrapher != nullptr) m_formulaBar.FollowFormulaCommand(id, m_pGrapher->formulaId);
}

// ---- CFormulaGraphicWndWithExplainFormulaBar

CFormulaGraphicWndWithExplainFormulaBar::CFormulaGraphicWndWithExplainFormulaBar() {
  // Runs after the base constructor and overrides the false set there. The bar's window does not
  // exist before OnCreate, so flag and button width are in place by then.
  m_formulaBar.m_bExplainFormula = true;
  // Explanation indicators have longer names than the plain ones.
  m_formulaBar.m_helper.m_nLeftButtonWidth = 120;
}

CGraphWndBase* CFormulaGraphicWndWithExplainFormulaBar::CreateObject() {
  return new CFormulaGraphicWndWithExplainFormulaBar;
}

// ---- The minute windows

CMinuteChartWndBase::CMinuteChartWndBase(const char16_t* caption) : m_szCaption(caption) {
  // Made here rather than in OnCreate, because these windows are intraday whatever the page shows.
  // OnSize and CZsGraphicWnd rely on it and use the painter without a null check.
  m_pGrapher = new CDataGrapher_Fenshi_MainMode;
  m_pGrapher->labelSpacing = 15;
  // Also makes the painter skip the left and time strips when it follows the mouse.
  m_pGrapher->noLeftScale = true;
  m_pGrapher->hasVolumeArea = true;
}

CMinuteChartWndBase::~CMinuteChartWndBase() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
  delete m_pGrapher;
  m_pGrapher = nullptr;
}

void CMinuteChartWndBase::OnDraw(CDC* dc) {
  CKLineAndFormulaWndBase::OnDraw(dc);
  CRect client;
  GetClientRect(&client);
  // Drawn after the chart so that the band ends up on top.
  DrawChartCaptionBand(dc, client, m_szCaption);
}

int CMinuteChartWndBase::OnCreate(LPCREATESTRUCT createStruct) {
  if (CKLineAndFormulaWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UsedJhjjChanged);
  return 0;
}

void CMinuteChartWndBase::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UsedJhjjChanged);
  CKLineAndFormulaWndBase::OnDestroy();
}

void CMinuteChartWndBase::OnSize(UINT type, int cx, int cy) {
  CKLineAndFormulaWndBase::OnSize(type, cx, cy);
  // The chart starts below the caption band, so the painter's coordinates remain those of the
  // window and only its top is moved down.
  m_pGrapher->SetRect(CRect(0, kChartCaptionBandHeight, cx, cy));
}

// These small charts neither broadcast the mouse nor show hover tips.
void CMinuteChartWndBase::OnMouseMove(UINT flags, CPoint point) { CStockWndBase::OnMouseMove(flags, point); }

// No cross-line switch from here.
void CMinuteChartWndBase::OnLButtonDblClk(UINT flags, CPoint point) { CWnd::OnLButtonDblClk(flags, point); }

LRESULT CMinuteChartWndBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UsedJhjjChanged)) {
    // The setting concerns only the intraday grid, while the two messages below act in any period.
    if (GetChartPeriod() == KLINE_TYPE_FENSHI) InvalidateGrapher();
    return 0;
  }
  if (message == StockMessage(SMT_UpdatePK)) {
    InvalidateGrapher();
    return 0;
  }
  if (message == StockMessage(SMT_SelectStock)) {
    OnSelectStock();
    return 0;
  }
  return CKLineAndFormulaWndBase::WindowProc(message, wParam, lParam);
}

CZsGraphicWnd::CZsGraphicWnd() : CMinuteChartWndBase(u"大盘指数") {}

CGraphWndBase* CZsGraphicWnd::CreateObject() { return new CZsGraphicWnd; }

int CZsGraphicWnd::OnCreate(LPCREATESTRUCT createStruct) {
  // Calls the common base and not CMinuteChartWndBase::OnCreate, so the registration has to be
  // repeated below; CMinuteChartWndBase::OnDestroy removes it.
  if (CKLineAndFormulaWndBase::OnCreate(createStruct) == -1) return -1;
  AttachIndexCache();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UsedJhjjChanged);
  return 0;
}

void CZsGraphicWnd::OnSelectStock() {
  // When the selected stock is the very index on show there is nothing to swap or redraw.
  // Otherwise the index is looked up again, as the new stock may belong to the other market.
  if (m_pGrapher->cache != CDataCacheEngine::GetSelectedCache()) {
    AttachIndexCache();
    InvalidateGrapher();
  }
}

// Shows the index of the selected stock's market. Each early return leaves the painter with the
// cache it had, so a selection without data does not blank the chart.
void CZsGraphicWnd::AttachIndexCache() {
  const CDataCacheEngine::CachePtr selected = CDataCacheEngine::GetSelectedCache();
  if (selected == nullptr) return;
  const std::shared_ptr<tag_KLINE_STRUCT> series = selected->GetDataContainer(static_cast<KLINE_MODE>(GetPageKLineMode()));
  if (series == nullptr || series->m_pMarket == nullptr) return;
  const tag_MARKETID_STRUCT& market = series->m_pMarket->MarketID;
  // A market code starting with SH asks for index entry 0; any other, such as SZ, asks for entry
  // 1.
  const bool shanghai = market.Market[0] == 'S' && market.Market[1] == 'H';
  const int indexId = CMarketMemoryDb::GetUserfulStockID(static_cast<USERFUL_STOCK_ENUM_TYPE>(shanghai ? 0 : 1));
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetCache(indexId);
  if (cache == nullptr) return;
  // Comes before the painter receives the cache, so the check is done by the time anything is
  // drawn from it.
  cache->CheckCacheReady();
  m_pGrapher->SetDataCache(cache);
}

// Only the caption is set here; painter, layout and message handling come from
// CMinuteChartWndBase.
CGGFstWnd::CGGFstWnd() : CMinuteChartWndBase(u"个股分时") {}

CGraphWndBase* CGGFstWnd::CreateObject() { return new CGGFstWnd; }
