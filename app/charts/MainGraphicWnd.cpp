/*
 * Runs the main price chart of a page: it picks a painter for the page's mode, keeps a selected
 * range of bars with its statistics dialog, and handles the commands for auction, trade model and
 * coloured K-lines. The plain window fills its whole area with the chart, while the derived
 * windows put a command bar above it and a formula bar and a scroll bar below. Painter, scroll bar
 * and settings share the data cache of the selected stock: input moves the page in the cache, and
 * painter and scroll bar then follow it. Creation chooses the painter before the base window is
 * set up, and the added bars come last because they read the mode and the painter.
 */
#include "app/charts/MainGraphicWnd.h"

#include "app/charts/ColouredKMatchDialog.h"
#include "app/charts/DataGrapherModes.h"
#include "app/charts/RangeStatDialog.h"
#include "app/charts/TradeReportWnd.h"
#include "app/shell/base/TemplatePageFrame.h"
#include "dispatch/Relayhub.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/frame/Menu.h"
#include "store/profile/VersionControler.h"
#include "store/setting/SystemSetting.h"
#include "store/template/StockTemplateMemoryDb.h"

IMPLEMENT_DYNAMIC(CMainGraphicWnd, CKLineAndFormulaWndBase)
IMPLEMENT_DYNAMIC(CMainGraphicWndWithFormulaBar, CMainGraphicWnd)
IMPLEMENT_DYNAMIC(CMainGraphicWndWithExplainFormulaBar, CMainGraphicWndWithFormulaBar)

namespace {

constexpr const char16_t* kOneMainChartPerPage = u"每一个页面只能有一个主图窗口!";
constexpr const char16_t* kNeedsChartPage = u"主图窗口只能放在可以接受到分时或k线数据的页面里!";
constexpr const char16_t* kRangeStatisticsItem = u"时段统计";
constexpr float kPriceAxisMargin = 20.0f;

void ShowMainChartMessage(const char16_t* text) {
  ::MessageBox(0, text, CVersionControler::GetAppName().c_str(), MB_OK);
}

// A float rectangle in integers: left and top truncated, right and bottom from the width and
// height.
CRect RectFToRect(const RectF& r) {
  // With X 10.6 and Width 20.6 the left edge is 10 and the right edge is 31, from 31.2. The sum is
  // made before truncating, so the right edge is less than one pixel off, whereas adding two
  // truncated values would give 30.
  return CRect(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.X + r.Width),
               static_cast<int>(r.Y + r.Height));
}

}  // namespace

// ---------------------------------------------------------------- CMainGraphicWndScrollbar

CMainGraphicWndScrollbar::CMainGraphicWndScrollbar() {
  m_fRadius = 6.0f;
  m_clrTrackFrom = 0xFF000000;
  m_clrTrackTo = 0xFF3C3C3C;
  m_clrOutline = 0xFF545454;
}

void CMainGraphicWndScrollbar::DoScroll(UINT cmd, int pos) { OnScroll(cmd, pos); }

// The cache decides whether the page can move, and each move reports whether it did. The hub is
// told to redraw only after a real change. The thumb is set in either case, so after a refused
// move it returns to where it was.
void CMainGraphicWndScrollbar::OnScroll(UINT code, int pos) {
  if (!m_spCache) return;
  const int current = GetScrollPos();
  bool changed = false;
  switch (code) {
    case SB_LINEUP:
      changed = m_spCache->MovePageLeftOnePeriod(KLINE_MODE_KLINE);
      break;
    case SB_LINEDOWN:
      changed = m_spCache->MovePageRightOnePeriod(KLINE_MODE_KLINE);
      break;
    case SB_PAGEUP:
      changed = m_spCache->MovePageLeft(KLINE_MODE_KLINE);
      break;
    case SB_PAGEDOWN:
      changed = m_spCache->MovePageRight(KLINE_MODE_KLINE);
      break;
    case SB_THUMBTRACK:
      if (pos >= 0 && pos != current) {
        // The distance between the ends is kept, so dragging scrolls without zooming. With a page
        // from 100 to 160 and the thumb at 40, the new page runs from 40 to 100.
        const int shown = m_spCache->GetEndPos(KLINE_MODE_KLINE) - m_spCache->GetStartPos(KLINE_MODE_KLINE);
        changed = m_spCache->ZoomTo(KLINE_MODE_KLINE, pos, pos + shown);
      }
      break;
    default:
      // Other codes, such as the one that ends a scroll, leave the position alone.
      return;
  }
  int next = current;
  if (changed) {
    CRelayhub::Update_UpdateKLineScreen();
    // A drag keeps the position under the mouse, while the other moves ask the cache where the
    // page now starts.
    next = code == SB_THUMBTRACK ? pos : m_spCache->GetStartPos(KLINE_MODE_KLINE);
  }
  SetScrollPos(next, TRUE);
}

// ---------------------------------------------------------------- CMainGraphicWnd

CMainGraphicWnd::CMainGraphicWnd() { m_bMainGraphicWnd = true; }

CMainGraphicWnd::~CMainGraphicWnd() {
  // The window goes first: its destruction still reads the painter.
  if (m_hWnd != 0) DestroyWindow();
  // The window owns the painter through this raw pointer; OnCreate deletes any earlier one the
  // same way.
  delete m_pGrapher;
  m_pGrapher = nullptr;
}

CGraphWndBase* CMainGraphicWnd::CreateObject() { return new CMainGraphicWnd(); }

// Returning -1 refuses the window. This happens for a second main chart on a page and for a page
// that is neither K-line nor intraday, in both cases before anything is registered with the hub.
int CMainGraphicWnd::OnCreate(LPCREATESTRUCT createStruct) {
  const CTemplatePageManagerFrame* page = GetTemplatePageManagerFrame();
  if (page != nullptr && page->HasMainGraphicWnd()) {
    ShowMainChartMessage(kOneMainChartPerPage);
    return -1;
  }
  const int mode = GetPageKLineMode();
  // The pointer is cleared as well as deleted, because the refusal below returns without a new
  // painter and the destructor would otherwise delete the old one twice.
  delete m_pGrapher;
  m_pGrapher = nullptr;
  if (mode == KLINE_MODE_KLINE) {
    auto* painter = new CDataGrapher_KLine_MainMode();
    painter->priceAxis.Margin = kPriceAxisMargin;
    m_pGrapher = painter;
  } else if (mode == KLINE_MODE_FST) {
    auto* painter = new CDataGrapher_Fenshi_MainMode();
    painter->hasVolumeArea = true;
    m_pGrapher = painter;
  } else {
    ShowMainChartMessage(kNeedsChartPage);
    return -1;
  }
  if (CKLineAndFormulaWndBase::OnCreate(createStruct) == -1) return -1;
  m_bCreated = true;
  // The mode is remembered so that OnDestroy unregisters under the one used here, without asking
  // the page again.
  m_nCreatedMode = mode;
  if (mode == KLINE_MODE_KLINE && m_pGrapher->cache) {
    // The trade model belongs to the page template, so a chart that is created again takes up the
    // one last stored by OnRemoteTradeModel or OnQuitTradeModel.
    m_pGrapher->cache->SetTradeFormulaID(CStockTemplateMemoryDb::GetTradeFormulaIDInPage(m_nPageID));
  }
  CRelayhub::RegisterMainFormulaFocusWnd(static_cast<KLINE_MODE>(mode), m_hWnd);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateSetWckxFormulaChanged);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UsedJhjjChanged);
  if (CDataCacheEngine::GetSelectedStockID() != -1) {
    if (const CDataCacheEngine::CachePtr selected = CDataCacheEngine::GetSelectedCache()) {
      selected->SetCurPos(static_cast<KLINE_MODE>(mode), -1);
    }
  }
  return 0;
}

void CMainGraphicWnd::OnDestroy() {
  // A window refused at creation leaves the page's main chart its height and focus.
  if (m_bCreated) {
    // Withdraws the height that OnSize reported.
    CDataCacheEngine::SetKLineMainWndHeight(-1);
    CRelayhub::UnRegisterMainFormulaFocusWnd(static_cast<KLINE_MODE>(m_nCreatedMode), m_hWnd);
    CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateSetWckxFormulaChanged);
    CRelayhub::UnRegisterMsg(m_hWnd, SMT_UsedJhjjChanged);
    m_bCreated = false;
  }
  // The dialog has this window as its parent, so it is closed before the base handler finishes the
  // destruction.
  CloseRangeStatistics();
  CKLineAndFormulaWndBase::OnDestroy();
}

void CMainGraphicWnd::OnSize(UINT type, int cx, int cy) {
  CKLineAndFormulaWndBase::OnSize(type, cx, cy);
  if (m_pGrapher == nullptr) return;
  m_pGrapher->SetRect(CRect(0, 0, cx, cy));
  // Holds back the width of the buttons plus 10 pixels for the painter's title; 60 pixels of
  // buttons reserve 70.
  m_pGrapher->titleReserve = m_buttons.GetTotalWidth() + 10;
  if (GetPageKLineMode() == KLINE_MODE_KLINE) {
    // The height is stored before the notice goes out, so that those who react to it read the new
    // value.
    CDataCacheEngine::SetKLineMainWndHeight(cy);
    CRelayhub::UpdateKLine_MainWnd_Size_Changed();
  }
}

void CMainGraphicWnd::OnDraw(CDC* dc) {
  CKLineAndFormulaWndBase::OnDraw(dc);
  if (m_pGrapher != nullptr) {
    // Drawn after the base has painted, or the chart would cover it. It takes the painter's own
    // axis and cache, which keeps the overlay on the same scale as the bars.
    m_gapOverlay.Draw(dc, m_pGrapher->klineMode, m_pGrapher->priceAxis, m_pGrapher->cache);
  }
}

LRESULT CMainGraphicWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UsedJhjjChanged)) {
    // The auction setting matters to the intraday chart alone; with another period the message is
    // answered without a repaint.
    if (GetChartPeriod() == KLINE_TYPE_FENSHI) InvalidateGrapher();
    return 1;
  }
  if (message == StockMessage(SMT_UpdateSetWckxFormulaChanged)) {
    InvalidateGrapher();
    return 1;
  }
  return CKLineAndFormulaWndBase::WindowProc(message, wParam, lParam);
}

void CMainGraphicWnd::OnSelectStock() {
  // The selected range refers to bars of the stock being left, so it and its statistics go before
  // the base changes the data.
  ClearSelection();
  CloseRangeStatistics();
  CKLineAndFormulaWndBase::OnSelectStock();
}

BOOL CMainGraphicWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_CHART_SHOW_CALL_AUCTION:
      OnShowCallAuction();
      return TRUE;
    case ID_CHART_GRADIENT_INTRADAY:
      OnGradientFenshi();
      return TRUE;
    case ID_CHART_TRADE_MODEL:
      OnRemoteTradeModel();
      return TRUE;
    case ID_CHART_TRADE_MODEL_REPORT:
      OnTradeReport();
      return TRUE;
    case ID_CHART_RANGE_STATISTICS:
      OnRangeStatistics();
      return TRUE;
    case ID_CHART_EXIT_WCKX:
      OnQuitColouredK();
      return TRUE;
    case ID_CHART_EXIT_TRADE:
      OnQuitTradeModel();
      return TRUE;
    case ID_CHART_MATCH_WCKX:
      OnMatchColouredK();
      return TRUE;
    default:
      return CKLineAndFormulaWndBase::OnCommand(wParam, lParam);
  }
}

// Only flips the setting and announces it. The repaint comes through the hub message handled in
// WindowProc, which also reaches other windows registered for it.
void CMainGraphicWnd::OnShowCallAuction() {
  tag_STOCK_SYSTEMSETTING_STRUCT& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
  setting.m_bUseJhjj = !setting.m_bUseJhjj;
  CRelayhub::UsedJhjjChanged(setting.m_bUseJhjj);
}

// No announcement is made for this setting, so just this window is repainted.
void CMainGraphicWnd::OnGradientFenshi() {
  if (GetChartPeriod() != KLINE_TYPE_FENSHI) return;
  tag_STOCK_SYSTEMSETTING_STRUCT& setting = CStockSystemSettingMemoryDb::GetSettingRecord();
  setting.m_bGradientFst = !setting.m_bGradientFst;
  InvalidateGrapher();
}

void CMainGraphicWnd::OnRemoteTradeModel() {
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  if (!cache) return;
  if (cache->SetTradeFormulaID(kRemoteTradeModelId)) InvalidateGrapher();
  // The id is read back from the cache and not taken from the constant, so the template stores
  // what is really in force even if the cache did not take the new one.
  CStockTemplateMemoryDb::SetTradeFormulaIDInPage(m_nPageID, cache->GetTradeFormulaID());
}

void CMainGraphicWnd::OnTradeReport() { RunTradeReport(GetPageKLineMode()); }

void CMainGraphicWnd::OnRangeStatistics() {
  int first = 0;
  int last = 0;
  if (SnapSelection(first, last)) ShowRangeStatistics(first, last, GetPageKLineMode());
}

// The id -1 means no formula. Nothing goes to the page template here, unlike with the trade model.
void CMainGraphicWnd::OnQuitColouredK() {
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  if (!cache) return;
  cache->SetWckxFormulaID(-1);
  InvalidateGrapher();
}

void CMainGraphicWnd::OnQuitTradeModel() {
  const CDataCacheEngine::CachePtr cache = CDataCacheEngine::GetSelectedCache();
  if (!cache) return;
  cache->SetTradeFormulaID(-1);
  // The template is told too; otherwise the next chart created on this page would switch the model
  // on again.
  CStockTemplateMemoryDb::SetTradeFormulaIDInPage(m_nPageID, cache->GetTradeFormulaID());
  InvalidateGrapher();
}

void CMainGraphicWnd::OnMatchColouredK() { RunColouredKMatch(); }

void CMainGraphicWnd::RunTradeReport(int klineMode) {
  CSpecialControlWndBase<CTradeReportDialog> report;
  // The trades are collected first, because DoModal does not return until the dialog is closed.
  report.CollectTrades(klineMode);
  report.DoModal(u"交易模型分析报告", CRect(0, 0, 800, 400), this);
}

// One dialog serves all ranges: while its window lives it is shown again with the new range,
// otherwise a new one is made.
void CMainGraphicWnd::ShowRangeStatistics(int first, int last, int klineMode) {
  if (m_pCalcDlg && m_pCalcDlg->m_hWnd != 0) {
    m_pCalcDlg->ShowWindow(SW_SHOW);
    m_pCalcDlg->ShowRange(first, last, klineMode);
    return;
  }
  // A dialog closed by its own button leaves the object without a window.
  m_pCalcDlg.reset();
  // Held in a local until everything has worked, so a failed Create frees the dialog and leaves
  // m_pCalcDlg empty.
  auto dialog = std::make_unique<CCalcSelectRangeDialog>(this);
  if (!dialog->Create(this)) return;
  // Its right edge 30 pixels inside the chart's, its top at the chart's top.
  CRect chart;
  GetClientRect(&chart);
  ClientToScreen(&chart);
  CRect own;
  dialog->GetClientRect(&own);
  // With the chart at x = 100 and 900 wide and a dialog 300 wide, the left edge is 100 + 900 - 300
  // - 30 = 670. The zero sizes are ignored because of SWP_NOSIZE.
  dialog->SetWindowPos(nullptr, chart.left + chart.Width() - own.Width() - 30, chart.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER);
  dialog->ShowWindow(SW_SHOW);
  dialog->ShowRange(first, last, klineMode);
  m_pCalcDlg = std::move(dialog);
}

void CMainGraphicWnd::CloseRangeStatistics() {
  if (!m_pCalcDlg) return;
  // Sent and not posted, so the close has been handled before the next line deletes the object.
  if (m_pCalcDlg->m_hWnd != 0) m_pCalcDlg->SendMessage(WM_CLOSE, 0, 0);
  m_pCalcDlg.reset();
}

void CMainGraphicWnd::OnLButtonDown(UINT flags, CPoint point) {
  // The base goes first because the click may drop or change the selection, and the rest depends
  // on the result. An open statistics dialog follows the new range, but a click does not open one.
  CKLineAndFormulaWndBase::OnLButtonDown(flags, point);
  if (!HasSelection()) {
    CloseRangeStatistics();
    return;
  }
  int first = 0;
  int last = 0;
  if (SnapSelection(first, last) && m_pCalcDlg && m_pCalcDlg->m_hWnd != 0) {
    m_pCalcDlg->ShowRange(first, last, GetPageKLineMode());
  }
}

void CMainGraphicWnd::RunColouredKMatch() {
  CSpecialControlWndBase<CMatchWckxDialog> dialog(this);
  dialog.DoModal();
}

// Turns the tracker's rectangle into a first and last bar and moves the rectangle onto those bars.
// False means that there is no painter, no selection, or nothing to snap to; the callers must then
// ignore first and last.
bool CMainGraphicWnd::SnapSelection(int& first, int& last) {
  if (m_pGrapher == nullptr || !HasSelection()) return false;
  CRect range = m_tracker.m_rect;
  // A drag from right to left gives left 300 and right 120; the edges are swapped here so that the
  // painter gets 120 to 300.
  range.NormalizeRect();
  m_tracker.m_rect = range;
  if (!m_pGrapher->SnapRangeToBars(range, first, last)) return false;
  // Put in order again, since the snap works on this same rectangle and its result is what the
  // tracker keeps.
  range.NormalizeRect();
  m_tracker.m_rect = range;
  return true;
}

// A press outside the selection draws a new one and opens the chart menu; a press on it moves or
// resizes it and offers the statistics alone.
void CMainGraphicWnd::OnRButtonDown(UINT flags, CPoint point) {
  const bool onSelection = HasSelection() && m_tracker.HitTest(point) != CStockRectTracker::hitNothing;
  int first = 0;
  int last = 0;
  if (!onSelection) {
    // The drag is over when this returns, so the menu opens after the button is released. False
    // means that no range was drawn, and then just the old selection is removed.
    if (m_tracker.TrackRubberBand(this, point, TRUE)) {
      if (SnapSelection(first, last)) {
        // Asked for before the menu opens, so that the snapped range can be drawn while the menu
        // is up.
        InvalidateGrapher();
        ShowContextMenu(true, CPoint(m_tracker.m_rect.left, m_tracker.m_rect.bottom));
      } else {
        ClearSelection();
        InvalidateGrapher();
        ShowContextMenu(false, point);
      }
    } else {
      ClearSelection();
    }
  } else {
    m_tracker.Track(this, point, TRUE);
    if (SnapSelection(first, last)) {
      CMenu menu;
      menu.CreatePopupMenu();
      menu.AppendMenu(MF_STRING, ID_CHART_RANGE_STATISTICS, kRangeStatisticsItem);
      CPoint screen = point;
      // The menu wants screen coordinates, while the mouse point is relative to the window.
      ClientToScreen(&screen);
      InvalidateGrapher();
      menu.TrackPopupMenu(TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    } else {
      ClearSelection();
      InvalidateGrapher();
    }
  }
  // Calls CWnd directly and passes over the chart bases, so that no right-button handling of
  // theirs follows the tracking done here.
  CWnd::OnRButtonDown(flags, point);
}

// ---------------------------------------------------------------- CMainGraphicWndWithFormulaBar

CMainGraphicWndWithFormulaBar::CMainGraphicWndWithFormulaBar() {
  m_formulaBar.m_bViceFormula = false;
  m_formulaBar.m_bExplainFormula = false;
}

CMainGraphicWndWithFormulaBar::~CMainGraphicWndWithFormulaBar() {
  // Destroyed here and not left to the base destructor: by then the bars, which are members of
  // this class, would be gone, and its message overrides would no longer be called.
  if (m_hWnd != 0) DestroyWindow();
}

CGraphWndBase* CMainGraphicWndWithFormulaBar::CreateObject() { return new CMainGraphicWndWithFormulaBar(); }

int CMainGraphicWndWithFormulaBar::OnCreate(LPCREATESTRUCT createStruct) {
  if (CMainGraphicWnd::OnCreate(createStruct) == -1) return -1;
  // Created after the base has accepted the window, as the command bar asks this parent for its
  // page mode to decide which buttons to make.
  m_commandBar.Create(this, kCommandBarId);
  // Set before Create, so the bar knows its mode while its window is being made.
  m_formulaBar.m_nKLineMode = GetPageKLineMode();
  m_formulaBar.Create(this, kFormulaBarId);
  CIntelligenceBarHelper::CheckButtonInSet(m_formulaBar.m_helper.m_spLeftButtons,
                                           static_cast<UINT>(m_pGrapher->formulaId));
  m_scrollBar.SetCache(m_pGrapher->cache);
  // Starts with an empty rectangle; UpdateScrollBar gives it its place, or hides it.
  m_scrollBar.Create(WS_CHILD | SBS_HORZ, CRect(0, 0, 0, 0), this, kScrollBarId);
  UpdateScrollBar(false);
  return 0;
}

void CMainGraphicWndWithFormulaBar::OnDestroy() {
  if (m_bCreated) CDataCacheEngine::SetKLineMainWndHeight(-1);
  CMainGraphicWnd::OnDestroy();
}

// A scroll bar is needed when the page shows fewer bars than there are: 60 of 240 needs one, 240
// of 240 does not. An intraday page never has one.
bool CMainGraphicWndWithFormulaBar::NeedsScrollBar() const {
  if (m_pGrapher == nullptr || !m_pGrapher->cache) return false;
  if (const_cast<CMainGraphicWndWithFormulaBar*>(this)->GetPageKLineMode() != KLINE_MODE_KLINE) return false;
  const auto& cache = m_pGrapher->cache;
  return cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE) < cache->GetSizeOfData(KLINE_MODE_KLINE);
}

// Places the chart and the scroll bar and gives the bar its range. True means that the bar
// appeared or vanished and a repaint has been asked for. In quiet mode the same work is done, but
// no repaint is asked for and the result is false.
bool CMainGraphicWndWithFormulaBar::UpdateScrollBar(bool quiet) {
  if (m_scrollBar.m_hWnd == 0 || m_pGrapher == nullptr || !m_pGrapher->cache) return false;
  CRect rect;
  GetClientRect(&rect);
  rect.top += kCommandBarHeight;
  const bool needed = NeedsScrollBar();
  // The bar's own visibility, whether or not the chart itself is shown yet.
  const bool shown = (m_scrollBar.GetStyle() & WS_VISIBLE) != 0;
  const bool changed = !quiet && needed != shown;
  if (needed) {
    rect.bottom -= kFormulaBarHeight + kScrollBarHeight;
    // Comes before plotRect is read below, as the scroll bar is lined up with the plot inside this
    // rectangle.
    m_pGrapher->SetRect(rect);
    const auto& cache = m_pGrapher->cache;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // The last position then shows the last page of bars, no further.
    info.nMax = cache->GetSizeOfData(KLINE_MODE_KLINE) - 1;
    info.nPage = static_cast<UINT>(cache->GetDisplaySizeOfPage(KLINE_MODE_KLINE));
    info.nPos = cache->GetStartPos(KLINE_MODE_KLINE);
    m_scrollBar.SetScrollInfo(&info, TRUE);
    const CRect plot = RectFToRect(m_pGrapher->plotRect);
    // One pixel is left free at each side: a plot from 50 with width 700 gives a bar from 51 to
    // 749.
    m_scrollBar.MoveWindow(plot.left + 1, rect.bottom, plot.Width() - 2, kScrollBarHeight, TRUE);
    m_scrollBar.ShowWindow(SW_SHOW);
  } else {
    rect.bottom -= kFormulaBarHeight;
    // Without the scroll bar its height goes back to the chart.
    m_pGrapher->SetRect(rect);
    m_scrollBar.ShowWindow(SW_HIDE);
  }
  if (changed) InvalidateGrapher();
  m_pGrapher->titleReserve = m_buttons.GetTotalWidth() + 10;
  return changed;
}

void CMainGraphicWndWithFormulaBar::InvalidateUnlessScrollBarChanged() {
  // UpdateScrollBar has already asked for a repaint when it returns true, so either way there is
  // one request and not two.
  if (!UpdateScrollBar(false)) InvalidateGrapher();
}

// The chart gets the strip between the command bar and the formula bar, less the scroll bar when
// one is needed.
void CMainGraphicWndWithFormulaBar::OnSize(UINT type, int cx, int cy) {
  const bool needed = NeedsScrollBar();
  const int plotHeight = cy - kCommandBarHeight - kFormulaBarHeight - (needed ? kScrollBarHeight : 0);
  if (m_pGrapher != nullptr) m_pGrapher->SetRect(CRect(0, kCommandBarHeight, cx, kCommandBarHeight + plotHeight));
  if (m_formulaBar.m_hWnd != 0) m_formulaBar.MoveWindow(0, cy - kFormulaBarHeight, cx, kFormulaBarHeight, TRUE);
  if (GetPageKLineMode() == KLINE_MODE_KLINE) {
    CDataCacheEngine::SetKLineMainWndHeight(cy - 40 - (needed ? kScrollBarHeight : 0));
    CRelayhub::UpdateKLine_MainWnd_Size_Changed();
  }
  // Quiet, because resizing repaints the window anyway.
  UpdateScrollBar(true);
  m_buttons.m_nTop = 22;
  // Passes over CMainGraphicWnd::OnSize on purpose of layout: that one would give the chart the
  // whole client area and report the full height, undoing the lines above.
  CKLineAndFormulaWndBase::OnSize(type, cx, cy);
  if (m_commandBar.m_hWnd != 0) m_commandBar.MoveWindow(0, 0, cx, kCommandBarHeight, TRUE);
}

void CMainGraphicWndWithFormulaBar::OnLButtonDown(UINT flags, CPoint point) {
  // The cache and its page ends are noted before the base handles the click. Only when the click
  // has moved the page does the scroll bar need a new position.
  const auto cache = m_pGrapher != nullptr ? m_pGrapher->cache : nullptr;
  const int start = cache ? cache->GetStartPos(KLINE_MODE_KLINE) : -1;
  const int end = cache ? cache->GetEndPos(KLINE_MODE_KLINE) : -1;
  CMainGraphicWnd::OnLButtonDown(flags, point);
  if (cache && (cache->GetStartPos(KLINE_MODE_KLINE) != start || cache->GetEndPos(KLINE_MODE_KLINE) != end)) {
    UpdateScrollBar(false);
  }
}

BOOL CMainGraphicWndWithFormulaBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id < kFirstFormulaCommand || id > kLastFormulaCommand) return CMainGraphicWnd::OnCommand(wParam, lParam);
  // Carried out first, since the formula bar then marks its buttons by the formula the painter
  // ended up with.
  OnFormulaCommand(static_cast<int>(id));
  if (m_pGrapher != nullptr) m_formulaBar.FollowFormulaCommand(static_cast<int>(id), m_pGrapher->formulaId);
  return TRUE;
}

void CMainGraphicWndWithFormulaBar::OnSelectStock() {
  if (m_pGrapher == nullptr) return;
  const CDataCacheEngine::CachePtr selected = CDataCacheEngine::GetSelectedCache();
  // The same cache means the same data, so the selection and the page are kept.
  if (m_pGrapher->cache == selected) return;
  m_pGrapher->SetDataCache(selected);
  ClearSelection();
  // The scroll bar moves pages in its own cache pointer. It has to change together with the
  // painter's, or dragging it would scroll the previous stock.
  m_scrollBar.SetCache(m_pGrapher->cache);
  InvalidateUnlessScrollBarChanged();
}

// Another period has another number of bars, so the scroll bar may have to appear or go.
void CMainGraphicWndWithFormulaBar::OnKLTypeChanged() { InvalidateUnlessScrollBarChanged(); }

bool CMainGraphicWndWithFormulaBar::OnRealTimeUpdate() {
  const bool barsChanged = CMainGraphicWnd::OnRealTimeUpdate();
  // New bars lengthen the scroll range. This runs quietly after the base has dealt with the
  // update.
  if (barsChanged) UpdateScrollBar(true);
  return barsChanged;
}

void CMainGraphicWndWithFormulaBar::OnDataUpdate(CHART_DATA_KIND kind) {
  // These three kinds are handled here because they can change the number of bars and with it the
  // need for a scroll bar; the rest go to the base.
  if (kind != CHART_DATA_PK && kind != CHART_DATA_DAY && kind != CHART_DATA_MIN5) {
    CMainGraphicWnd::OnDataUpdate(kind);
    return;
  }
  if (IsAffectedByData(kind)) InvalidateUnlessScrollBarChanged();
}

void CMainGraphicWndWithFormulaBar::OnKeyLeftRight(StockMessageType type, LPARAM scrolled) {
  CMainGraphicWnd::OnKeyLeftRight(type, scrolled);
  // The thumb is moved only when the page was really scrolled, which the sender reports as 1, and
  // the window is visible.
  if (IsWindowVisible() && scrolled == 1) UpdateScrollBar(true);
}

void CMainGraphicWndWithFormulaBar::OnKeyZoom(StockMessageType type) {
  CMainGraphicWnd::OnKeyZoom(type);
  // Zooming changes how many bars make a page, and with it the size of the thumb.
  UpdateScrollBar(true);
}

void CMainGraphicWndWithFormulaBar::OnUpdateKLineScreen() {
  // Painted at once, so the scroll bar update can stay quiet. The scroll bar's own moves also come
  // back this way through the hub.
  RepaintGrapherNow();
  UpdateScrollBar(true);
}

// ---------------------------------------------------------------- CMainGraphicWndWithExplainFormulaBar

CMainGraphicWndWithExplainFormulaBar::CMainGraphicWndWithExplainFormulaBar() {
  // The base constructor has just set this to false. Changing it here is in time, because the
  // bar's window is made later, in OnCreate.
  m_formulaBar.m_bExplainFormula = true;
}

CGraphWndBase* CMainGraphicWndWithExplainFormulaBar::CreateObject() {
  return new CMainGraphicWndWithExplainFormulaBar();
}
