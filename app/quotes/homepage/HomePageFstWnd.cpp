/*
 * Keeps an intraday chart tied to the one stock id stored in the window instead of the program's
 * selected stock. Creation builds the painter, lets the chart base set itself up around it, then
 * trims the base's message registrations and attaches the cache of m_nStockID. From then on two
 * messages are answered here with a repaint, and the rest go to the base. The id has to be set
 * before the window is created, or AttachStockCache has to be called again after it changes.
 */
#include "app/quotes/homepage/HomePageFstWnd.h"

#include "app/charts/DataGrapherModes.h"
#include "formula/cache/DataCacheEngine.h"
#include "store/market/MarketMemoryDb.h"

IMPLEMENT_DYNAMIC(CHomePageFstWnd, CKLineAndFormulaWndBase)

namespace {

// What the chart base registers and this chart does not need.
constexpr StockMessageType kDroppedTypes[] = {
    SMT_UpdateKLTypeChanged, SMT_UsedPowerChanged, SMT_UpdateFormulaChanged, SMT_UpdateKLDays,
    SMT_UpdateKLMins,        SMT_UpdatePower,      SMT_MouseMove,            SMT_Key_Left,
    SMT_Key_Right,           SMT_Key_Up,           SMT_Key_Down,             SMT_Update_UpdateKLineScreen,
    SMT_SelectStock,         SMT_ShortCut};

}  // namespace

CHomePageFstWnd::~CHomePageFstWnd() {
  // The window's destruction still uses the painter.
  if (::IsWindow(m_hWnd)) DestroyWindow();
  delete m_pGrapher;
  m_pGrapher = nullptr;
}

int CHomePageFstWnd::OnCreate(LPCREATESTRUCT createStruct) {
  // The painter has to exist before the base's OnCreate, which attaches a cache to it. One that is
  // already there is kept.
  if (m_pGrapher == nullptr) {
    auto* painter = new CDataGrapher_Fenshi_MainMode();
    painter->isMain = true;
    painter->klineMode = KLINE_MODE_FST;
    painter->noLeftScale = false;
    painter->hasVolumeArea = true;
    painter->hasTimeAxis = false;
    painter->labelSpacing = 15;
    m_pGrapher = painter;
  }
  if (CKLineAndFormulaWndBase::OnCreate(createStruct) == -1) return -1;
  // The registrations are the base's, so they can be dropped only after its OnCreate has
  // succeeded.
  for (StockMessageType type : kDroppedTypes) CRelayhub::UnRegisterMsg(m_hWnd, type);
  AttachStockCache();
  CRelayhub::RegisterMsg(m_hWnd, SMT_UsedJhjjChanged);
  return 0;
}

void CHomePageFstWnd::AttachStockCache() {
  if (m_pGrapher == nullptr) return;
  // Without its index the chart stays empty rather than showing the selected stock under
  // the index's caption.
  const CDataCacheEngine::CachePtr cache =
      CMarketMemoryDb::ExistStockId(m_nStockID) ? CDataCacheEngine::GetCache(m_nStockID) : nullptr;
  if (cache == nullptr) {
    // The formula use taken on the cache the base attached goes with it.
    if (m_pGrapher->cache != nullptr && m_pGrapher->formulaId != -1) {
      // The release goes through the painter's cache pointer, so it has to come before
      // SetDataCache(nullptr).
      m_pGrapher->cache->ReleaseFormula(static_cast<KLINE_MODE>(m_pGrapher->klineMode), m_pGrapher->formulaId);
    }
    m_pGrapher->SetDataCache(nullptr);
    return;
  }
  cache->CheckCacheReady();
  m_pGrapher->SetDataCache(cache);
}

void CHomePageFstWnd::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UsedJhjjChanged);
  CKLineAndFormulaWndBase::OnDestroy();
}

void CHomePageFstWnd::OnSize(UINT type, int cx, int cy) {
  if (m_pGrapher != nullptr) m_pGrapher->SetRect(CRect(0, 0, cx, cy));
  CKLineAndFormulaWndBase::OnSize(type, cx, cy);
}

// Goes past the chart base straight to CStockWndBase, so the chart base's own mouse handling does
// not run.
void CHomePageFstWnd::OnMouseMove(UINT flags, CPoint point) { CStockWndBase::OnMouseMove(flags, point); }

void CHomePageFstWnd::OnLButtonDblClk(UINT flags, CPoint point) { CWnd::OnLButtonDblClk(flags, point); }

void CHomePageFstWnd::OnMouseLeave() { CWnd::OnMouseLeave(); }

LRESULT CHomePageFstWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UsedJhjjChanged)) {
    InvalidateGrapher();
    return 1;
  }
  if (message == StockMessage(SMT_UpdatePK)) {
    if (static_cast<int>(wParam) == m_nStockID) InvalidateGrapher();
    return 1;
  }
  return CKLineAndFormulaWndBase::WindowProc(message, wParam, lParam);
}
