/*
 * Keeps a K-line chart whose period is independent of the rest of the page, fed by a private cache
 * that the painter holds. On creation the stored period is read first and the cache is then built
 * from it; a later period change alters that cache in place, while another stock replaces it.
 * WindowProc is the junction: it takes the period commands, swallows the cursor messages, and
 * refreshes the cache on market data before the base class sees the message. The cache,
 * periodKType and the stored page record must keep naming the same period.
 */
#include "app/charts/MultiPeriodGraphWnd.h"

#include "app/charts/DataGrapherModes.h"
#include "app/charts/FormulaGraphicWnd.h"
#include "app/charts/StockFormulaMenu.h"
#include "guicommon/Panecommon.h"
#include "store/market/MarketMemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"

IMPLEMENT_DYNAMIC(CMultiPeriodMainGraphWnd, CKLineAndFormulaWndBase)
IMPLEMENT_DYNAMIC(CMultiPeriodMainGraphWnd_DefaultKDay, CMultiPeriodMainGraphWnd)

namespace {

// One row ties a menu id to its caption and K type. ShowPeriodMenu and PeriodOfCommand both read
// this table, so a new row is offered and recognised at once.
struct PeriodItem {
  UINT id;
  const char16_t* caption;
  KLINE_TYPE type;
};

// The intraday minute chart (K type 1) has no place here: it is not a K-line period.
constexpr PeriodItem kPeriods[] = {
    {1076, u"Tick图", KLINE_TYPE_PK},      {1077, u"1分钟", KLINE_TYPE_MIN1},
    {1078, u"5分钟", KLINE_TYPE_MIN5},     {1079, u"15分钟", KLINE_TYPE_MIN15},
    {1080, u"30分钟", KLINE_TYPE_MIN30},   {1081, u"60分钟", KLINE_TYPE_MIN60},
    {1082, u"日线", KLINE_TYPE_DAY},       {1083, u"周线", KLINE_TYPE_WEEK},
    {1084, u"月线", KLINE_TYPE_MONTH},     {1085, u"季线", KLINE_TYPE_QUARTER},
    {1086, u"半年线", KLINE_TYPE_HALFYEAR}, {1087, u"年线", KLINE_TYPE_YEAR},
};

// One bar per 10 pixels of the pane.
constexpr int kPixelsPerBar = 10;

}  // namespace

CMultiPeriodMainGraphWnd::CMultiPeriodMainGraphWnd() {
  m_bForceKLineMode = true;
  // The painter is made here, not in OnCreate, because GetOwnCache and OnSize use it without a
  // null check.
  m_pGrapher = new CDataGrapher_KLine_MainMode;
  m_pGrapher->klineMode = KLINE_MODE_KLINE;
  m_pGrapher->isMain = true;
  m_pGrapher->priceAxis.Margin = 20;
  m_pGrapher->hideCursorTags = true;
}

CMultiPeriodMainGraphWnd::~CMultiPeriodMainGraphWnd() {
  // The window goes while this class's handlers still run, and before its painter.
  if (::IsWindow(m_hWnd)) DestroyWindow();
  // The base destructor still runs after this body, so the pointer is cleared instead of being
  // left dangling.
  delete m_pGrapher;
  m_pGrapher = nullptr;
}

CGraphWndBase* CMultiPeriodMainGraphWnd::CreateObject() { return new CMultiPeriodMainGraphWnd; }

CGraphWndBase* CMultiPeriodMainGraphWnd_DefaultKDay::CreateObject() { return new CMultiPeriodMainGraphWnd_DefaultKDay; }

// Searches the table from the top, for example 1082 gives KLINE_TYPE_DAY. Callers take any
// negative result as "not a period command".
int CMultiPeriodMainGraphWnd::PeriodOfCommand(UINT id) {
  for (const PeriodItem& item : kPeriods) {
    if (item.id == id) return item.type;
  }
  return -1;
}

CXStringT CMultiPeriodMainGraphWnd::GetCaption() const {
  // kTypeName is read only for 0 to 12; any other period leaves the brackets of the caption empty.
  const char16_t* name = periodKType >= 0 && periodKType < 13 ? kTypeName[periodKType] : u"";
  CXStringT caption;
  caption.Format(u"多周期副图(%s)", name);
  return caption;
}

CDataCacheEngine::CachePtr CMultiPeriodMainGraphWnd::GetOwnCache() const { return m_pGrapher->cache; }

bool CMultiPeriodMainGraphWnd::SelectedStockIsIndexStock() const {
  return CMarketMemoryDb::IsBelongZS(CDataCacheEngine::GetSelectedStockID());
}

int CMultiPeriodMainGraphWnd::OnCreate(LPCREATESTRUCT createStruct) {
  if (CKLineAndFormulaWndBase::OnCreate(createStruct) == -1) return -1;
  // The lookup needs the control id, so it follows the base creation, and it must precede
  // BuildOwnCache, which builds for periodKType.
  periodKType = CStockTemplateMemoryDb::GetDefaultkType(SelectedStockIsIndexStock(), m_nPageID, GetDlgCtrlID());
  BuildOwnCache();
  return 0;
}

void CMultiPeriodMainGraphWnd::OnDestroy() { CKLineAndFormulaWndBase::OnDestroy(); }

void CMultiPeriodMainGraphWnd::BuildOwnCache() {
  const CDataCacheEngine::CachePtr selected = CDataCacheEngine::GetSelectedCache();
  // Without a selected stock there is nothing to build a cache of; the painter keeps
  // what it has (nothing) and draws no chart.
  if (selected == nullptr) return;
  const CDataCacheEngine::CachePtr own =
      CDataCacheEngine::New_Cache_Ptr(selected->GetStockID(), static_cast<KLINE_TYPE>(periodKType));
  m_pGrapher->SetDataCache(own);
  const RectF& whole = m_pGrapher->wholeRect;
  // Both edges are cut to whole pixels before subtracting: X 0.6 and Width 100.6 give 101 - 0 =
  // 101, where cutting the width alone would give 100.
  const int width = static_cast<int>(whole.X + whole.Width) - static_cast<int>(whole.X);
  // The page size is set before the scroll, so that the last page is taken at this size. A width
  // of 805 pixels gives 80 bars.
  own->Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(width / kPixelsPerBar);
  own->ScrollToLastPage(KLINE_MODE_KLINE);
}

void CMultiPeriodMainGraphWnd::ChangePeriod(UINT id) {
  const int type = PeriodOfCommand(id);
  if (type < 0 || type == periodKType) return;
  const CDataCacheEngine::CachePtr own = GetOwnCache();
  // The cache switches first. Only when it accepts are the field and the page record written, so
  // the caption and the stored period never run ahead of the bars shown.
  if (own == nullptr || !own->KLTypeChange(KLINE_MODE_KLINE, static_cast<KLINE_TYPE>(type))) return;
  periodKType = type;
  CStockTemplateMemoryDb::SetDefaultkType(SelectedStockIsIndexStock(), m_nPageID, GetDlgCtrlID(),
                                          static_cast<KLINE_TYPE>(type));
  InvalidateWindow();
}

void CMultiPeriodMainGraphWnd::ShowPeriodMenu(CPoint point) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  for (const PeriodItem& item : kPeriods) {
    menu.AppendMenu(MF_STRING, item.id, item.caption);
    // Sets the tick and minute periods apart from the day and longer ones.
    if (item.type == KLINE_TYPE_MIN60) menu.AppendMenu(MF_SEPARATOR);
  }
  menu.AppendMenu(MF_SEPARATOR);
  CStockFormulaMenu formulas;
  formulas.LoadCommonMainFormulas(GetPageKLineMode());
  // The pop-up now belongs to the period menu.
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(formulas.Detach()), u"常用指标");
  // The click arrives in client coordinates, while TrackPopupMenu expects screen coordinates.
  ClientToScreen(&point);
  // The choice comes back to this window as WM_COMMAND, where WindowProc looks for the period ids.
  menu.TrackPopupMenu(TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CMultiPeriodMainGraphWnd::OnDraw(CDC* dc) {
  CKLineAndFormulaWndBase::OnDraw(dc);
  CRect client;
  GetClientRect(&client);
  // The band is painted after the chart, and its text is made anew on each draw, so a period
  // change needs only a repaint.
  DrawChartCaptionBand(dc, client, GetCaption());
}

void CMultiPeriodMainGraphWnd::OnSize(UINT type, int cx, int cy) {
  CKLineAndFormulaWndBase::OnSize(type, cx, cy);
  // No own cache before a stock is selected: no page size to set.
  if (const CDataCacheEngine::CachePtr own = GetOwnCache()) {
    own->Set_DEFAULT_KLINE_MAX_NUMBER_OF_PAGE(cx / kPixelsPerBar);
  }
  // The painter starts below the caption band, so the chart and the caption do not share space.
  m_pGrapher->SetRect(CRect(0, kChartCaptionBandHeight, cx, cy));
}

void CMultiPeriodMainGraphWnd::OnRButtonDown(UINT flags, CPoint point) {
  // Calls CWnd directly and so passes over the chart base's own right-click handling; the period
  // menu takes its place.
  CWnd::OnRButtonDown(flags, point);
  ShowPeriodMenu(point);
}

void CMultiPeriodMainGraphWnd::OnSelectStock() {
  const CDataCacheEngine::CachePtr selected = CDataCacheEngine::GetSelectedCache();
  if (selected == nullptr) return;
  const CDataCacheEngine::CachePtr own = GetOwnCache();
  // Selecting the same stock again keeps the cache and its page; only a different stock, or a
  // missing cache, leads to a rebuild.
  if (own != nullptr && own->GetStockID() == selected->GetStockID()) return;
  BuildOwnCache();
  InvalidateGrapher();
}

void CMultiPeriodMainGraphWnd::RefreshOwnCache(StockMessageType type) {
  const CDataCacheEngine::CachePtr own = GetOwnCache();
  if (own == nullptr) return;
  // The data is in the store already: each update only reloads what concerns the period.
  switch (type) {
    case SMT_UpdateRealTime:
      own->UpdateRealTime(tag_REALTIME_STRUCT{}, true);
      // The empty record is only a placeholder argument, as are the empty containers in the cases
      // below.
      break;
    case SMT_UpdateKLDays: {
      CCacheBase::BaseVector none;
      own->UpdateDay(none, true);
      break;
    }
    case SMT_UpdateKLMins: {
      CCacheBase::BaseVector none;
      own->Update5Min(none, true);
      break;
    }
    case SMT_UpdatePK: {
      tag_KLINE_STRUCT none;
      own->UpdatePK(none, true);
      break;
    }
    case SMT_UpdatePower: {
      std::vector<tag_POWER_RECORD_STRUCT> none;
      own->UpdatePower(none, true);
      break;
    }
    default:
      return;
  }
  // Each handled update moves the view to the newest bars; other message types have returned above
  // without scrolling.
  own->ScrollToLastPage(KLINE_MODE_KLINE);
}

LRESULT CMultiPeriodMainGraphWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The command is not consumed here: it still goes on to the base class at the end.
  if (message == WM_COMMAND && PeriodOfCommand(LOWORD(wParam)) >= 0) ChangePeriod(LOWORD(wParam));
  // The key test is a range, so it relies on the message numbers from SMT_Key_Left to SMT_Key_Down
  // staying together.
  if (message == StockMessage(SMT_MouseMove) ||
      (message >= StockMessage(SMT_Key_Left) && message <= StockMessage(SMT_Key_Down))) {
    return 0;
  }
  if (message == StockMessage(SMT_SelectStock)) {
    // Handled completely here; the base class does not receive the selection message.
    OnSelectStock();
    return 0;
  }
  for (const StockMessageType type :
       {SMT_UpdateRealTime, SMT_UpdateKLDays, SMT_UpdateKLMins, SMT_UpdatePK, SMT_UpdatePower}) {
    if (message == StockMessage(type)) {
      // The refresh comes before the base call below, so the base handles the message with the
      // private cache already updated. The break leaves only the loop.
      RefreshOwnCache(type);
      break;
    }
  }
  return CKLineAndFormulaWndBase::WindowProc(message, wParam, lParam);
}
