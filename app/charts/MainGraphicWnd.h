// The main chart of a template page: candles in a K-line page, the minute line with volume
// in an intraday page, one overlaid indicator, the range selection, the trading-system and
// coloured-K-line marks and the open price gaps. A page holds one main chart at most.
//
// CMainGraphicWndWithFormulaBar adds the command bar on top, the indicator selection bar at
// the bottom and, in K-line pages showing only some of the bars, a horizontal scroll bar
// over the visible page of bars; CMainGraphicWndWithExplainFormulaBar lists only the
// indicators that produce explanation texts in its selection bar. UI thread only.
#pragma once

#include <memory>

#include "app/charts/KLineAndFormulaWndBase.h"
#include "app/charts/KLineGapOverlay.h"
#include "app/charts/MainCommandBar.h"
#include "app/charts/SelectFormulaBar.h"
#include "app/widgets/StockScrollBar.h"
#include "formula/cache/DataCacheEngine.h"

class CCalcSelectRangeDialog;

// The scroll bar under the main K-line chart: its page is the page of bars shown, its
// position the first bar shown, and its actions move or re-place that page in the cache.
class CMainGraphicWndScrollbar : public CAppleStyleScrollBar {
 public:
  CMainGraphicWndScrollbar();

  void SetCache(std::shared_ptr<CCache_Lfcs_Trade> cache) { m_spCache = std::move(cache); }
  const std::shared_ptr<CCache_Lfcs_Trade>& GetCache() const { return m_spCache; }

  // A scroll action of the bar (SB_* code and the position it leads to).
  void OnScroll(UINT code, int pos);

 protected:
  void DoScroll(UINT cmd, int pos) override;

 private:
  std::shared_ptr<CCache_Lfcs_Trade> m_spCache;
};

class CMainGraphicWnd : public CKLineAndFormulaWndBase {
  DECLARE_DYNAMIC(CMainGraphicWnd)

 public:
  // The remote trade model's id among the trading formulas.
  static constexpr int kRemoteTradeModelId = 23127;

  CMainGraphicWnd();
  ~CMainGraphicWnd() override;

  static CGraphWndBase* CreateObject();

  CKLineGapOverlay m_gapOverlay;

  void OnDraw(CDC* dc) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  // The base's selection handling; then an emptied selection closes the range statistics,
  // a changed one is shown in them.
  void OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSelectStock() override;

  // The open range statistics dialog; null when there is none.
  CCalcSelectRangeDialog* GetRangeStatisticsDialog() const { return m_pCalcDlg.get(); }

  void OnShowCallAuction();   // 1092
  void OnGradientFenshi();    // 1093
  void OnRemoteTradeModel();  // 1094
  void OnTradeReport();       // 1095
  void OnRangeStatistics();   // 1096
  void OnQuitColouredK();     // 1097
  void OnQuitTradeModel();    // 1098
  void OnMatchColouredK();    // 1099

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The selection normalised and snapped to whole bars (the selection takes the snapped
  // rectangle); false when it does not snap.
  bool SnapSelection(int& first, int& last);

  // The dialogs of the trade report, the range statistics and the coloured-K-line match.
  virtual void RunTradeReport(int klineMode);
  virtual void ShowRangeStatistics(int first, int last, int klineMode);
  virtual void RunColouredKMatch();
  // Closes (WM_CLOSE) and deletes the range statistics dialog.
  void CloseRangeStatistics();

 protected:
  std::unique_ptr<CCalcSelectRangeDialog> m_pCalcDlg;  // the modeless range statistics
  bool m_bCreated = false;  // creation went through (a refused window undoes nothing)
  int m_nCreatedMode = 0;   // the page mode the window was made for
};

class CMainGraphicWndWithFormulaBar : public CMainGraphicWnd {
  DECLARE_DYNAMIC(CMainGraphicWndWithFormulaBar)

 public:
  static constexpr UINT kCommandBarId = 97;
  static constexpr UINT kScrollBarId = 98;
  static constexpr UINT kFormulaBarId = 99;
  static constexpr int kCommandBarHeight = 21;
  static constexpr int kFormulaBarHeight = 19;
  static constexpr int kScrollBarHeight = 12;

  CMainGraphicWndWithFormulaBar();
  ~CMainGraphicWndWithFormulaBar() override;

  static CGraphWndBase* CreateObject();

  CMainCommandBar m_commandBar;
  CMainCommandBar& GetCommandBar() { return m_commandBar; }
  CSelectFormulaBar m_formulaBar;
  CMainGraphicWndScrollbar m_scrollBar;

  // Whether the K-line page shows fewer bars than the series holds.
  bool NeedsScrollBar() const;
  // Shows or hides the scroll bar as needed and gives the painter the room left; with it
  // shown, its page, position and range follow the cache. Answers whether its visibility
  // changed (always false when quiet).
  bool UpdateScrollBar(bool quiet);

  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSelectStock() override;
  void OnKLTypeChanged() override;
  bool OnRealTimeUpdate() override;
  void OnDataUpdate(CHART_DATA_KIND kind) override;
  void OnKeyLeftRight(StockMessageType type, LPARAM scrolled) override;
  void OnKeyZoom(StockMessageType type) override;
  void OnUpdateKLineScreen() override;

 private:
  void InvalidateUnlessScrollBarChanged();
};

class CMainGraphicWndWithExplainFormulaBar : public CMainGraphicWndWithFormulaBar {
  DECLARE_DYNAMIC(CMainGraphicWndWithExplainFormulaBar)

 public:
  CMainGraphicWndWithExplainFormulaBar();

  static CGraphWndBase* CreateObject();
};
