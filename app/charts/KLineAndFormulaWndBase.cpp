/*
 * Runs a chart window as the link between the dispatch centre and a painter, m_pGrapher, that
 * draws the picture from the selected stock's cache. Creation subscribes the window, restores its
 * formula and hands the painter a cache; destruction gives these back. WindowProc turns broadcasts
 * into handlers that repaint the pane whole, repaint just the newest columns at a limited rate, or
 * do nothing when the shown period is not touched. Mouse and key handlers drive the cross line,
 * the two tips and the drag selection. The cache, the selected stock and the cross-line mode are
 * shared through CDataCacheEngine, so the charts of a page move together.
 */
#include "app/charts/KLineAndFormulaWndBase.h"

#include <algorithm>
#include <cmath>

#include "formula/cache/DataCacheEngine.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/market/MarketMemoryDb.h"
#include "store/template/StockTemplateMemoryDb.h"

IMPLEMENT_DYNAMIC(CKLineAndFormulaWndBase, CGraphWndBase)

namespace {

// Subscribed in this order at creation; removed in the same order at destruction, page
// activation (33) last.
constexpr StockMessageType kChartMessageTypes[] = {
    SMT_UpdateKLTypeChanged, SMT_UsedPowerChanged, SMT_UpdateFormulaChanged, SMT_UpdateRealTime,
    SMT_UpdateKLDays,        SMT_UpdateKLMins,     SMT_UpdatePK,             SMT_UpdatePower,
    SMT_MouseMove,           SMT_Key_Left,         SMT_Key_Right,            SMT_Key_Up,
    SMT_Key_Down,            SMT_Update_UpdateKLineScreen, SMT_SelectStock,  SMT_ShortCut};

// The cross-line point that no mouse position equals, so the next move always draws.
constexpr float kCrossLineReset = -0.1f;
// The timer that paints the ticks held back (PaintRealtimeColumns).
constexpr UINT_PTR kRealtimePaintTimer = 0x5450;

constexpr const char16_t* kButtonFont = u"宋体";
const CSize kButtonFontSize(6, 12);

}  // namespace

// ---------------------------------------------------------------- CChartFlagTip

CChartFlagTip::CChartFlagTip(CWnd* owner) : CBubbleToolTip(owner) {
  SetBorderColor(0x808080);
  SetTransparency();
  SetColorScheme(10);
}

// Callable before the bubble has a window and after it has lost it: the mouse, key and destroy
// paths call it without checking.
void CChartFlagTip::Hide() {
  if (GetSafeHwnd() != 0 && ::IsWindow(GetSafeHwnd())) ShowWindow(SW_HIDE);
}

// The bubble can lie under the pointer and take the moves meant for the chart. They go to the
// owner as SMT_MouseMove, whose handler expects screen coordinates, so the cross line keeps
// following; the bubble's own handling runs afterwards.
LRESULT CChartFlagTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE && m_owner != nullptr && ::IsWindow(m_owner->GetSafeHwnd())) {
    // The coordinates are signed 16-bit values: an x of -5 arrives as 0xFFFB and would read as
    // 65531 without the cast to short.
    CPoint screen(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    ClientToScreen(&screen);
    // Sent, so the point on the stack outlives the handler.
    m_owner->SendMessage(StockMessage(SMT_MouseMove), 0, reinterpret_cast<LPARAM>(&screen));
  }
  return CBubbleToolTip::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- CChartRectTracker

CChartRectTracker::CChartRectTracker() {
  m_nStyle = solidLine | resizeOutside;
  // This rectangle stands for "no selection"; ClearSelection and HasSelection use the same four
  // values, so the three must change together.
  m_rect.SetRect(-1, -1, -1, -1);
}

// Starts from an empty rectangle at the press point and lets Track stretch it. The flag is up just
// for that call, since GetHandleMask reads it to offer the bottom-right handle alone.
// OnLButtonDown takes a FALSE result as a plain click.
BOOL CChartRectTracker::TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert) {
  m_rect.SetRect(point.x, point.y, point.x, point.y);
  m_bRubberBand = true;
  const BOOL changed = Track(wnd, point, allowInvert);
  m_bRubberBand = false;
  return changed;
}

UINT CChartRectTracker::GetHandleMask() const {
  if (m_bRubberBand) return 1u << hitBottomRight;
  return CStockRectTracker::GetHandleMask();
}

// ---------------------------------------------------------------- CKLineAndFormulaWndBase

const char16_t* const CKLineAndFormulaWndBase::kStockForum1Host = u"https://guba.eastmoney.com";
const char16_t* const CKLineAndFormulaWndBase::kStockForum1Path = u"/topic,%s.html";
const char16_t* const CKLineAndFormulaWndBase::kStockForum2Host = u"https://t.10jqka.com.cn";
const char16_t* const CKLineAndFormulaWndBase::kStockForum2Path = u"/sh,%s,1";

CKLineAndFormulaWndBase::CKLineAndFormulaWndBase() : m_flagTip(this), m_buttons(this) {
  m_bTrackMouseLeave = true;
  m_bTrackMouseHover = false;
}

CKLineAndFormulaWndBase::~CKLineAndFormulaWndBase() {
  // The tips are windows of their own; they go before the members that own them do.
  if (m_hoverTip.GetSafeHwnd() != 0 && ::IsWindow(m_hoverTip.GetSafeHwnd())) m_hoverTip.DestroyWindow();
  if (m_flagTip.GetSafeHwnd() != 0 && ::IsWindow(m_flagTip.GetSafeHwnd())) m_flagTip.DestroyWindow();
}

void CKLineAndFormulaWndBase::OnDraw(CDC* dc) {
  if (dc == nullptr) return;
  // Drawn before the painter, so whatever the painter draws lies over the selection.
  if (HasSelection()) m_tracker.Draw(dc);
  if (m_pGrapher != nullptr) m_pGrapher->Draw(dc);
}

// ---- Creation and destruction.

int CKLineAndFormulaWndBase::OnCreate(LPCREATESTRUCT createStruct) {
  if (CGraphWndBase::OnCreate(createStruct) == -1) return -1;
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateUITemplatePageActive);
  for (StockMessageType type : kChartMessageTypes) CRelayhub::RegisterMsg(m_hWnd, type);

  // The painter is expected to exist by now; without one the window still subscribes and gets its
  // buttons, and the handlers check for null.
  const int formulaId = RestoreFormulaID();
  if (m_pGrapher != nullptr) {
    CDataGrapherBase::CachePtr cache = CDataCacheEngine::GetSelectedCache();
    m_pGrapher->SetDataCache(cache);
    if (cache != nullptr) {
      m_pGrapher->SetFormula(formulaId);
    } else {
      // Without a stock the painter cannot take the formula yet; it keeps the id and
      // takes the formula with the first cache it gets.
      m_pGrapher->formulaId = formulaId;
    }
  }
  ClearSelection();
  CreateTitleButtons();
  return 0;
}

int CKLineAndFormulaWndBase::RestoreFormulaID() {
  // The choice is stored per page and control id, and separately for indices and stocks, so one
  // window can remember two formulas.
  int id = CStockTemplateMemoryDb::GetFormulaID(SelectedStockIsIndex(), m_nPageID, GetDlgCtrlID());
  if (m_bForceKLineMode) return CFormulaLibraryMemoryDb::GetNotFoundID();
  // An id that has left the library or names a directory cannot be drawn. Off the K-line page it
  // becomes the not-found id; the main K-line window falls back to MA, so a main chart whose
  // stored formula was deleted opens with MA. The other K-line panes return the stored id
  // unchanged.
  if (!CFormulaLibraryMemoryDb::IsExistID(id) || CFormulaLibraryMemoryDb::IsDirectory(id)) {
    if (GetPageKLineMode() != KLINE_MODE_KLINE) {
      id = CFormulaLibraryMemoryDb::GetNotFoundID();
    } else if (m_bMainGraphicWnd) {
      id = CFormulaLibraryMemoryDb::GetIDByName(u"MA");
    }
  }
  return id;
}

void CKLineAndFormulaWndBase::CreateTitleButtons() {
  m_buttons.m_nRightSpacing = 1;
  m_buttons.m_nTop = 1;
  m_buttons.m_nRightButtonWidth = 60;
  if (m_bMainGraphicWnd) {
    m_buttons.AddRightButton(ID_CHART_ADJUST_PARAMETERS, u"改参数", kButtonFont, kButtonFontSize);
  } else if (!m_bForceKLineMode && m_pGrapher != nullptr && !m_pGrapher->noLeftScale && !m_pGrapher->hasVolumeArea) {
    m_buttons.AddRightButton(ID_CHART_ADJUST_PARAMETERS, u"改参数", kButtonFont, kButtonFontSize);
    m_buttons.AddRightButton(ID_CHART_ADD_INDICATOR, u"加指标", kButtonFont, kButtonFontSize);
    m_buttons.AddRightButton(ID_CHART_CHANGE_INDICATOR, u"换指标", kButtonFont, kButtonFontSize);
    // Must stay the last button added: the loop below recognises the close button by its position,
    // not by its command id.
    m_buttons.AddRightButton(ID_CHART_CLOSE_INDICATOR, u"×", kButtonFont, kButtonFontSize);
  }
  const CStockButtonSetPtr& set = m_buttons.m_spRightButtons;
  if (!set) return;
  for (size_t i = 0; i < set->size(); ++i) {
    CStockButtonBase* button = (*set)[i];
    if (button == nullptr) continue;
    button->m_bTrackMouseHover = true;
    button->m_bTrackMouseLeave = true;
    // The close button keeps its own narrow width; the others take the strip's.
    button->m_bAutoWidth = !m_bMainGraphicWnd && i + 1 == set->size();
    if (button->GetSafeHwnd() != 0) button->Invalidate(FALSE);
  }
}

void CKLineAndFormulaWndBase::OnDestroy() {
  // The subscriptions go first, so no tick or key broadcast reaches a window whose painter is
  // being emptied.
  for (StockMessageType type : kChartMessageTypes) CRelayhub::UnRegisterMsg(m_hWnd, type);
  if (m_pGrapher != nullptr && m_pGrapher->cache != nullptr) {
    // The release names the formula by the painter's mode and id, so it has to come before the id
    // is set to -1, the value for no formula.
    if (m_pGrapher->formulaId != -1) {
      m_pGrapher->cache->ReleaseFormula(static_cast<KLINE_MODE>(m_pGrapher->klineMode), m_pGrapher->formulaId);
    }
    m_pGrapher->formulaId = -1;
    m_pGrapher->formulaResult.reset();
    m_pGrapher->UpdatePriceRange();
  }
  m_hoverTip.HideTip();
  m_flagTip.Hide();
  KillTimer(kRealtimePaintTimer);
  // Killing the timer alone would leave timerSet up; the fresh record clears it together with the
  // columns and rows still held.
  m_heldPaint = HeldRealtimePaint();
  CGraphWndBase::OnDestroy();  // takes the window off page activation (33) last
}

// ---- Layout.

void CKLineAndFormulaWndBase::OnSize(UINT type, int cx, int cy) {
  CGraphWndBase::OnSize(type, cx, cy);
  if (!m_bRepositionBarsOnSize) RepositionControlBars();
  // The selection is kept in client pixels, which no longer match the same bars after a resize.
  ClearSelection();
  // The buttons end at the last client pixel, or left of the price scale on an intraday page: with
  // cx 800 and a scale 50 wide, 799 - 50 = 749.
  int right = cx - 1;
  if (GetPageKLineMode() == KLINE_MODE_FST && m_pGrapher != nullptr) {
    right -= static_cast<int>(m_pGrapher->rightScaleRect.Width);
  }
  m_buttons.m_nRightX = right;
  m_buttons.LayoutLeftToRight();
  m_buttons.LayoutRightToLeft();
  // Taken after the layout calls, so the painter's reserve is the width of the buttons as now
  // placed plus a gap of 10 pixels.
  if (m_pGrapher != nullptr) m_pGrapher->titleReserve = m_buttons.GetTotalWidth() + 10;
}

// ---- Helpers.

KLINE_MODE CKLineAndFormulaWndBase::GetChartMode() {
  // The page decides when it is plainly K-line or intraday. For any other page mode the painter's
  // own mode counts, and K-line is the answer when there is no painter.
  const int mode = GetPageKLineMode();
  if (mode == KLINE_MODE_KLINE || mode == KLINE_MODE_FST) return static_cast<KLINE_MODE>(mode);
  if (m_pGrapher != nullptr && m_pGrapher->klineMode == KLINE_MODE_FST) return KLINE_MODE_FST;
  return KLINE_MODE_KLINE;
}

int CKLineAndFormulaWndBase::GetChartPeriod() {
  // -1 means there is no period to speak of; IsAffectedByData then reports that no data concerns
  // this chart.
  if (m_pGrapher == nullptr || m_pGrapher->cache == nullptr) return -1;
  return m_pGrapher->cache->GetKType(GetChartMode());
}

CRect CKLineAndFormulaWndBase::GetGrapherRect() const {
  if (m_pGrapher == nullptr) return CRect(0, 0, 0, 0);
  const RectF& r = m_pGrapher->wholeRect;
  // The right and bottom edges are summed before the cut to whole pixels: X 10.6 and width 20.6
  // give 31, where cutting each first would give 30.
  return CRect(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.X + r.Width),
               static_cast<int>(r.Y + r.Height));
}

// Asks for a full repaint of the painter's area without erasing. A tick timer that is already
// running is left alone: it either finds nothing held and draws nothing, or paints the ticks that
// came after this call.
void CKLineAndFormulaWndBase::InvalidateGrapher() {
  if (m_hWnd == 0 || !::IsWindow(m_hWnd)) return;
  const CRect rect = GetGrapherRect();
  InvalidateRect(&rect, FALSE);
  // The whole paint draws what the held tick paint would have.
  m_heldPaint.columns.SetRectEmpty();
  m_heldPaint.title = m_heldPaint.infoRow = false;
}

// Broadcasts come up to a hundred times a second and a chart page holds several charts:
// painting each chart's newest columns and title row for every one of them costs the UI
// thread more than the data does, so ticks are painted at most 25 times a second.
void CKLineAndFormulaWndBase::PaintRealtimeColumns(const CRect& columns, bool title, bool infoRow,
                                                   bool infoChangedOnly) {
  // The new request is merged into what is already held before anything is decided, so an
  // immediate paint and a timed one both cover the earlier ticks too.
  HeldRealtimePaint& held = m_heldPaint;
  if (held.columns.IsRectEmpty()) {
    held.columns = columns;
  } else {
    // The copy keeps the held rectangle from being source and target of the union at once.
    held.columns.UnionRect(CRect(held.columns), columns);
  }
  held.title = held.title || title;
  if (infoRow) {
    // A full info row drawn once covers the changed-only ones.
    held.infoChangedOnly = held.infoRow ? held.infoChangedOnly && infoChangedOnly : infoChangedOnly;
    held.infoRow = true;
  }
  // A timer is already on its way and will paint the merged request; arming it again would push
  // the paint back with each tick.
  if (held.timerSet) return;
  // Unsigned subtraction stays right when the tick count wraps to zero. With a spacing of 40 ms, a
  // tick 15 ms after the last paint waits 25 ms, while one after 60 ms is painted at once.
  const DWORD since = ::GetTickCount() - held.lastPaint;
  if (!held.painted || since >= s_realtimePaintSpacingMs) {
    FlushRealtimePaint();
    return;
  }
  held.timerSet = SetTimer(kRealtimePaintTimer, s_realtimePaintSpacingMs - since) != 0;
  // No timer could be had, so the tick is painted now rather than left held.
  if (!held.timerSet) FlushRealtimePaint();
}

// Copies the held request and clears it before drawing, so the early return below leaves nothing
// behind and the next tick starts a new set. Title and info rows are drawn straight to the window;
// the columns are only invalidated and come with the next paint message.
void CKLineAndFormulaWndBase::FlushRealtimePaint() {
  HeldRealtimePaint& held = m_heldPaint;
  if (held.timerSet) KillTimer(kRealtimePaintTimer);
  held.timerSet = false;
  held.painted = true;
  held.lastPaint = ::GetTickCount();
  const CRect columns = held.columns;
  const bool title = held.title, infoRow = held.infoRow, infoChangedOnly = held.infoChangedOnly;
  held.columns.SetRectEmpty();
  held.title = held.infoRow = false;
  held.infoChangedOnly = true;
  if (m_hWnd == 0 || !::IsWindow(m_hWnd) || m_pGrapher == nullptr) return;
  if (title || infoRow) {
    CClientDC dc(this);
    if (title) m_pGrapher->DrawTitleItems(&dc, true);
    if (infoRow) m_pGrapher->DrawInfoRowItems(&dc, infoChangedOnly);
  }
  if (!columns.IsRectEmpty()) InvalidateRect(&columns, FALSE);
}

// Paints before it returns, unlike InvalidateGrapher, so a key that scrolls shows its result at
// once. Hidden windows skip the work, and a held tick paint stays held.
void CKLineAndFormulaWndBase::RepaintGrapherNow() {
  if (m_hWnd == 0 || !::IsWindow(m_hWnd) || !IsWindowVisible()) return;
  PaintWindowNow(GetGrapherRect());
}

void CKLineAndFormulaWndBase::ClearSelection() { m_tracker.m_rect.SetRect(-1, -1, -1, -1); }

bool CKLineAndFormulaWndBase::HasSelection() const { return m_tracker.m_rect != CRect(-1, -1, -1, -1); }

bool CKLineAndFormulaWndBase::SelectedStockIsIndex() {
  return CMarketMemoryDb::IsBelongZS(CDataCacheEngine::GetSelectedStockID());
}

// ---- Dispatch messages.

LRESULT CKLineAndFormulaWndBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled broadcasts end here with 0. Types without a case, page activation among them, go on to
  // the base class.
  if (message >= kStockMessageBase && message < kStockMessageBase + kStockMessageTypeCount) {
    switch (static_cast<StockMessageType>(message - kStockMessageBase)) {
      case SMT_MouseMove: OnCrossLineMouseMove(reinterpret_cast<const POINT*>(lParam)); return 0;
      case SMT_Key_Left:
      case SMT_Key_Right:
        OnKeyLeftRight(static_cast<StockMessageType>(message - kStockMessageBase), lParam);
        return 0;
      case SMT_Key_Up:
      case SMT_Key_Down: OnKeyZoom(static_cast<StockMessageType>(message - kStockMessageBase)); return 0;
      case SMT_SelectStock: OnSelectStock(); return 0;
      case SMT_UpdateKLTypeChanged: OnKLTypeChanged(); return 0;
      case SMT_UsedPowerChanged: OnUsedPowerChanged(); return 0;
      case SMT_UpdateFormulaChanged: OnFormulaChanged(); return 0;
      case SMT_Update_UpdateKLineScreen: OnUpdateKLineScreen(); return 0;
      case SMT_ShortCut: OnShortCut(static_cast<int>(wParam), lParam); return 0;
      case SMT_UpdateRealTime:
        ++m_nRealTimeUpdates;
        OnRealTimeUpdate();
        return 0;
      case SMT_UpdatePK: OnDataUpdate(CHART_DATA_PK); return 0;
      case SMT_UpdateKLDays: OnDataUpdate(CHART_DATA_DAY); return 0;
      case SMT_UpdateKLMins: OnDataUpdate(CHART_DATA_MIN5); return 0;
      case SMT_UpdatePower: OnDataUpdate(CHART_DATA_POWER); return 0;
      default: break;
    }
  }
  if (message == WM_TIMER && wParam == kRealtimePaintTimer) {
    FlushRealtimePaint();
    return 0;
  }
  return CGraphWndBase::WindowProc(message, wParam, lParam);
}

void CKLineAndFormulaWndBase::OnSelectStock() {
  if (m_pGrapher == nullptr) return;
  CDataGrapherBase::CachePtr selected = CDataCacheEngine::GetSelectedCache();
  // Selecting the stock already shown changes nothing, so its drag selection survives. A different
  // cache makes that selection meaningless, hence the clearing below.
  if (m_pGrapher->cache == selected) return;
  m_pGrapher->SetDataCache(selected);
  ClearSelection();
  InvalidateGrapher();
}

void CKLineAndFormulaWndBase::OnKLTypeChanged() { InvalidateGrapher(); }

void CKLineAndFormulaWndBase::OnUsedPowerChanged() {
  if (IsAffectedByData(CHART_DATA_POWER)) InvalidateGrapher();
}

void CKLineAndFormulaWndBase::OnFormulaChanged() { InvalidateGrapher(); }

void CKLineAndFormulaWndBase::OnUpdateKLineScreen() { RepaintGrapherNow(); }

void CKLineAndFormulaWndBase::OnShortCut(int command, LPARAM) {
  if (command == kShortCutLeaveCrossLine) OnLeaveCrossLine();
}

void CKLineAndFormulaWndBase::OnDataUpdate(CHART_DATA_KIND kind) {
  if (IsAffectedByData(kind)) InvalidateGrapher();
}

// Tells whether new data of this kind can change the period on show. The tests rest on the numeric
// order of the KLINE_TYPE_ values: a 60-minute chart answers to CHART_DATA_PK and CHART_DATA_MIN5,
// a yearly one to CHART_DATA_DAY and CHART_DATA_POWER.
bool CKLineAndFormulaWndBase::IsAffectedByData(CHART_DATA_KIND kind) {
  const int p = GetChartPeriod();
  if (p < 0) return false;
  switch (kind) {
    case CHART_DATA_PK: return p <= KLINE_TYPE_MIN60;
    case CHART_DATA_DAY: return p >= KLINE_TYPE_DAY && p <= KLINE_TYPE_YEAR;
    case CHART_DATA_MIN5: return p >= KLINE_TYPE_MIN5 && p <= KLINE_TYPE_MIN60;
    case CHART_DATA_POWER: return p >= KLINE_TYPE_DAY && p <= KLINE_TYPE_YEAR;
    case CHART_DATA_NONE: return false;
  }
  return false;
}

// Picks the cheapest repaint that still shows the tick, trying the cases in order. The result
// tells the caller about a new bar, whether or not anything was painted; a pending recalculation
// also counts as true.
bool CKLineAndFormulaWndBase::OnRealTimeUpdate() {
  if (m_pGrapher == nullptr || m_pGrapher->cache == nullptr) return false;
  const auto& cache = m_pGrapher->cache;
  const KLINE_MODE mode = GetChartMode();
  const int p = cache->GetKType(mode);
  const std::shared_ptr<tag_KLINE_STRUCT> container = cache->GetDataContainer(mode);
  if (p <= KLINE_TYPE_MIN60 && container != nullptr && container->m_bNeedRecalc != 0) {
    InvalidateGrapher();
    return true;
  }
  const bool newBar = GetPageKLineMode() == KLINE_MODE_KLINE && container != nullptr && container->m_bNewBar != 0;
  // The view is scrolled back and the newest bar is off screen, for instance with the end position
  // at 180 of 200 bars, so the tick has nothing to repaint.
  if (cache->GetEndPos(mode) < cache->GetSizeOfData(mode)) return newBar;
  const bool klinePainter = m_pGrapher->klineMode == KLINE_MODE_KLINE;
  if (!klinePainter) {
    // A round changes an intraday pane's rows and the columns of its newest minutes; they
    // are painted by the full paint, once for the rounds that came before the next paint.
    // A round that moves more (the range, the volume scale, a new day) has the pane
    // painted whole.
    CRect columns;
    if (m_hWnd != 0 && ::IsWindow(m_hWnd) && m_pGrapher->IntradayRoundColumns(columns)) {
      // Without a formula the title row holds only the stock's name.
      PaintRealtimeColumns(columns, false, m_pGrapher->isMain, false);
    } else {
      InvalidateGrapher();
    }
    return newBar;
  }
  // A tick that changed only the newest bar changes the K-line pane's rows and the columns
  // of its newest bars: the rows are replaced at once, the columns painted by the full
  // paint, once for the ticks that came before the next paint. A tick that moves more (a
  // new bar, the scale, an indicator's earlier values) has the pane painted whole.
  CRect columns;
  const bool columnsOnly = m_pGrapher->KLineTickColumns(columns) && !newBar;
  if (columnsOnly && columns.IsRectEmpty()) return newBar;  // nothing of this stock changed
  if (columnsOnly && m_hWnd != 0 && ::IsWindow(m_hWnd)) {
    PaintRealtimeColumns(columns, true, m_pGrapher->isMain, true);
  } else {
    InvalidateGrapher();
  }
  return newBar;
}

// ---- Formula selection.

void CKLineAndFormulaWndBase::OnFormulaCommand(int id) {
  FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetRecordByID(id);
  if (record == nullptr || record->_IsDirectory) return;
  // Trade and colour formulas belong to the selected stock's cache; the other types become the
  // indicator of this window's painter.
  switch (record->_FormulaType) {
    case FORMULA_TYPE_TRADE: {
      CDataGrapherBase::CachePtr cache = CDataCacheEngine::GetSelectedCache();
      if (cache != nullptr) {
        cache->SetTradeFormulaID(id);
        // The id is read back from the cache, so the page stores what the cache holds after the
        // call, even if that differs from the id passed in.
        CStockTemplateMemoryDb::SetTradeFormulaIDInPage(m_nPageID, cache->GetTradeFormulaID());
      }
      break;
    }
    case FORMULA_TYPE_COLORK: {
      CDataGrapherBase::CachePtr cache = CDataCacheEngine::GetSelectedCache();
      if (cache != nullptr) cache->SetWckxFormulaID(id);
      break;
    }
    default: {
      // Worked out before the painter's id changes. Picking the formula a main window already
      // shows stores -1, so with id 12 on show a second 12 clears the stored choice; an indicator
      // pane stores 12 again.
      const bool again = m_bMainGraphicWnd && m_pGrapher != nullptr && m_pGrapher->formulaId == id;
      CStockTemplateMemoryDb::SetFormulaID(SelectedStockIsIndex(), m_nPageID, GetDlgCtrlID(), again ? -1 : id);
      if (m_pGrapher != nullptr) {
        if (m_pGrapher->cache != nullptr) {
          m_pGrapher->SetFormula(id);
        } else {
          m_pGrapher->formulaId = again ? -1 : id;  // taken with the first cache
        }
      }
      break;
    }
  }
  InvalidateGrapher();
}

// ---- Mouse.

BOOL CKLineAndFormulaWndBase::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  // Only the chart's own surface takes the tracker's cursor; over a child window the base class
  // decides.
  if (wnd == this && m_tracker.SetCursor(this, hitTest)) return TRUE;
  return CGraphWndBase::OnSetCursor(wnd, hitTest, message);
}

void CKLineAndFormulaWndBase::OnLButtonDown(UINT flags, CPoint point) {
  // A press outside the selection starts a rubber band: a drag zooms to the range, and no drag is
  // passed on as a plain click without a repaint. A press on the selection resizes it, unless it
  // hits the middle, and then aligns it to whole bars or drops it.
  const int hit = m_tracker.HitTest(point);
  if (hit == CStockRectTracker::hitNothing) {
    if (!m_tracker.TrackRubberBand(this, point, TRUE)) {
      CGraphWndBase::OnLButtonDown(flags, point);
      return;
    }
    CRect range = m_tracker.m_rect;
    // The band may be pulled backwards: from x 300 to x 120 it has left 300 and right 120, and is
    // turned round to 120..300 for the painter.
    range.NormalizeRect();
    if (m_pGrapher != nullptr) m_pGrapher->ZoomToRange(range);
    ClearSelection();
  } else {
    if (hit != CStockRectTracker::hitMiddle) m_tracker.Track(this, point, TRUE);
    CRect range = m_tracker.m_rect;
    range.NormalizeRect();
    int first = 0, last = 0;
    if (m_pGrapher != nullptr && m_pGrapher->SnapRangeToBars(range, first, last)) {
      m_tracker.m_rect = range;
    } else {
      ClearSelection();
    }
  }
  InvalidateGrapher();
  CGraphWndBase::OnLButtonDown(flags, point);
}

void CKLineAndFormulaWndBase::OnLButtonDblClk(UINT flags, CPoint point) {
  CGraphWndBase::OnLButtonDblClk(flags, point);
  if (CDataCacheEngine::GetIsCrossLineMode()) {
    // Sent as a broadcast, so the other subscribed charts also leave the mode through OnShortCut
    // and take their cross lines off.
    CRelayhub::ShortCut(kShortCutLeaveCrossLine, -1, false);
    return;
  }
  if (m_pGrapher != nullptr) {
    m_pGrapher->crossLine.x = kCrossLineReset;
    m_pGrapher->crossLine.y = kCrossLineReset;
  }
  CDataCacheEngine::SetIsCrossLineMode(true);
  // Charts of the page each convert the point to their own client area, so it has to travel in
  // screen coordinates. Sending it at once shows the line without waiting for the next move.
  CPoint screen = point;
  ClientToScreen(&screen);
  CRelayhub::MouseMove(0, reinterpret_cast<LPARAM>(&screen));
  m_hoverTip.HideTip();
}

void CKLineAndFormulaWndBase::OnLeaveCrossLine() {
  m_flagTip.Hide();
  if (m_pGrapher != nullptr) {
    m_pGrapher->crossLine.x = kCrossLineReset;
    m_pGrapher->crossLine.y = kCrossLineReset;
  }
  CDataCacheEngine::SetIsCrossLineMode(false);
  InvalidateGrapher();
  m_flagTip.Hide();
}

void CKLineAndFormulaWndBase::OnCrossLineMouseMove(const POINT* screenPoint) {
  if (m_hWnd == 0 || !::IsWindow(m_hWnd)) return;
  if (!IsWindowVisible()) {
    m_hoverTip.HideTip();
    m_flagTip.Hide();
    return;
  }
  // Without a point the painter is not moved, but the flag tip below is still brought up to date.
  if (screenPoint != nullptr && m_pGrapher != nullptr) {
    CPoint client = *screenPoint;
    ScreenToClient(&client);
    {
      // The inner block gives the device context back before any tip is shown or hidden.
      CClientDC dc(this);
      m_pGrapher->OnMouseMove(&dc, Gdiplus::PointF(static_cast<float>(client.x), static_cast<float>(client.y)));
    }
    CRect clientRect;
    GetClientRect(&clientRect);
    // The broadcast also arrives while the pointer is over another chart: the cross line follows
    // there too, but the hover tip belongs only to the window under the pointer.
    if (!clientRect.PtInRect(client)) m_hoverTip.HideTip();
  }
  ShowFlagTip();
}

void CKLineAndFormulaWndBase::ShowFlagTip() {
  if (m_pGrapher == nullptr || m_hWnd == 0 || !::IsWindow(m_hWnd)) return;
  POINT anchor{0, 0};
  CXStringT html;
  // The painter reports the anchor in client coordinates. A result of zero or an empty text means
  // there is nothing to show at the cursor, and a bubble left from an earlier position is hidden.
  if (m_pGrapher->GetCursorFlagHtml(anchor, html) > 0 && !html.empty()) {
    CPoint screen(anchor);
    ClientToScreen(&screen);
    m_flagTip.ShowBubble(html, this, screen.x, screen.y);
  } else {
    m_flagTip.Hide();
  }
}

void CKLineAndFormulaWndBase::OnMouseMove(UINT flags, CPoint point) {
  CGraphWndBase::OnMouseMove(flags, point);
  // Windows also sends mouse moves when the pointer has not moved, for example after a window
  // appears or goes away; repeating the hit test for them could make the tip flicker.
  if (point == m_ptLastHover) return;
  m_ptLastHover = point;
  if (m_pGrapher == nullptr) return;
  CXStringT title, text;
  bool hit = false;
  // Bars are tried first and only on a K-line page; the indicator lines are asked when no bar was
  // hit.
  if (GetPageKLineMode() == KLINE_MODE_KLINE) hit = m_pGrapher->HitTestKLine(point, title, text);
  if (!hit) hit = m_pGrapher->HitTestFormulaLines(point, title, text);
  if (hit) {
    CPoint screen = point;
    ClientToScreen(&screen);
    // Offset from the pointer so the tip does not open right under it: a hit at screen 100, 200
    // shows at 110, 220.
    m_hoverTip.ShowTip(screen.x + 10, screen.y + 20, title, text);
  } else {
    m_hoverTip.HideTip();
  }
}

void CKLineAndFormulaWndBase::OnMouseLeave() {
  m_hoverTip.HideTip();
  m_flagTip.Hide();
  CGraphWndBase::OnMouseLeave();
}

// ---- Keys: the cache has moved already; the window only redraws.

void CKLineAndFormulaWndBase::OnKeyLeftRight(StockMessageType type, LPARAM scrolled) {
  if (m_pGrapher == nullptr || m_hWnd == 0 || !::IsWindow(m_hWnd)) return;
  if (IsWindowVisible()) {
    {
      CClientDC dc(this);
      m_pGrapher->ShowCrossLineAtCursor(&dc, scrolled == 1, type == SMT_Key_Left);
    }
    // A value of 1 says the view scrolled, so the bars moved under the selection and the whole
    // pane is repainted. Otherwise the cross line drawn above is the only change.
    if (scrolled == 1) {
      ClearSelection();
      RepaintGrapherNow();
    }
  }
  ShowFlagTip();
}

void CKLineAndFormulaWndBase::OnKeyZoom(StockMessageType) {
  if (m_pGrapher == nullptr) return;
  if (m_pGrapher->klineMode == KLINE_MODE_KLINE) {
    // Zooming changes which bars are visible, so the K-line painter needs a new price range and
    // bar widths before the repaint. An intraday painter skips both and is only redrawn.
    m_pGrapher->UpdatePriceRange();
    m_pGrapher->RecalcBarWidths();
  }
  ClearSelection();
  InvalidateGrapher();
  ShowFlagTip();
}
