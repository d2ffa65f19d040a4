// CHomePageFstWnd: one of the home page's three index intraday charts. Unlike the chart
// windows of the stock pages it always shows its own index (the stock id the home-page
// frame sets right after construction), not the program's selected stock, and it listens
// only to what concerns that picture: real-time quotes, the intraday series (its own
// stock's only), page activation and the call-auction setting. No cross line, no hover
// tips, no double-click action.
//
// The window owns its painter. UI thread only.
#pragma once

#include "app/charts/KLineAndFormulaWndBase.h"

class CHomePageFstWnd : public CKLineAndFormulaWndBase {
  DECLARE_DYNAMIC(CHomePageFstWnd)

 public:
  CHomePageFstWnd() = default;
  ~CHomePageFstWnd() override;

  int m_nStockID = -1;  // the index shown
  int GetStockID() const { return m_nStockID; }

  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnMouseLeave() override;
  // Outside any page the chart still counts as a shown intraday chart.
  int GetPageKLineMode() override { return KLINE_MODE_FST; }
  // Only this window's own index: another stock's selection changes nothing here.
  void OnSelectStock() override {}

  // Gives the painter the index's cache (made when missing) after asking the driver for
  // whatever the cache lacks; an index the market store does not hold keeps the cache the
  // chart base attached.
  void AttachStockCache();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
