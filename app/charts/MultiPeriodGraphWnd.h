// CMultiPeriodMainGraphWnd: the selected stock's K-line chart in a period of its own, so
// that a page can show, say, a day chart beside a 5-minute chart of the same stock. The
// window keeps a private cache of the stock in its period, which the cache engine does not
// know: the window refreshes it from the K-line store whenever market data arrives, and
// rebuilds it when another stock is selected. The period is kept in the page record per
// window and per stock kind (index or not); the right-click menu changes the period and
// the indicator. The cross line and the arrow keys, which move the engine's cache, leave
// this chart alone.
//
// CMultiPeriodMainGraphWnd_DefaultKDay is the same window under the name the catalogue
// offers. UI thread only.
#pragma once

#include "app/charts/KLineAndFormulaWndBase.h"

// The period menu: command ids 1076 .. 1087.
inline constexpr UINT kFirstPeriodCommand = 1076;
inline constexpr UINT kLastPeriodCommand = 1087;

class CMultiPeriodMainGraphWnd : public CKLineAndFormulaWndBase {
  DECLARE_DYNAMIC(CMultiPeriodMainGraphWnd)

 public:
  CMultiPeriodMainGraphWnd();
  ~CMultiPeriodMainGraphWnd() override;

  static CGraphWndBase* CreateObject();

  int periodKType = KLINE_TYPE_YEAR;  // the window's own period (KLINE_TYPE)

  // The K type of a period command; -1 for another id.
  static int PeriodOfCommand(UINT id);
  // The caption over the chart: "多周期副图(日线)" and so on.
  CXStringT GetCaption() const;
  // The window's own cache; null before the first build or without a selected stock.
  CDataCacheEngine::CachePtr GetOwnCache() const;

  // A new private cache of the selected stock in the window's period, one bar per 10
  // pixels of the pane, showing its last page. Nothing without a selected stock.
  void BuildOwnCache();
  // Switches the own cache to the period of a menu command and stores it for the page;
  // the old period stays when the cache refuses the new one.
  void ChangePeriod(UINT id);
  // The period menu with the indicators in common use, at a client point.
  void ShowPeriodMenu(CPoint point);

  void OnDraw(CDC* dc) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnSelectStock() override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The page key of the stored period: the selected stock's kind, the page, the window.
  bool SelectedStockIsIndexStock() const;
  // Brings the own cache up to date after a data message and shows its last page.
  void RefreshOwnCache(StockMessageType type);
};

class CMultiPeriodMainGraphWnd_DefaultKDay : public CMultiPeriodMainGraphWnd {
  DECLARE_DYNAMIC(CMultiPeriodMainGraphWnd_DefaultKDay)

 public:
  static CGraphWndBase* CreateObject();
};
