// CStockHomePageFrame: the home page, the first page the program opens. Nine docked panes
// in a fixed three-by-three grid: the intraday charts of three indexes, the Shanghai and
// Shenzhen ranking panes, the sector monitor, the watch list, the news and the stocks of
// the first monitored sector. The frame also sees to it that the three index charts get
// their intraday data: after every quote-server login it asks the driver, once a second,
// for the series of the first chart that has not received one, at most ten times a chart.
//
// The frame owns its pane windows; each is made the first time its pane is shown. UI
// thread only.
#pragma once

#include <array>
#include <vector>

#include "app/quotes/homepage/HomePageFstWnd.h"
#include "app/quotes/homepage/HomePagePMWnd.h"
#include "app/quotes/homepage/HomePagePanes.h"
#include "app/shell/base/StockDockingPaneManager.h"
#include "app/shell/pages/StockFrames.h"

class CStockHomePageFrame : public CStockMDIChildFrm {
  DECLARE_DYNCREATE(CStockHomePageFrame)

 public:
  static constexpr UINT_PTR kRequestTimer = 999;
  static constexpr UINT kRequestInterval = 1000;
  static constexpr int kMaxRequests = 10;
  static constexpr int kCharts = 3;

  struct PaneDescriptor {
    int paneId;
    double widthRatio, heightRatio;
    int direction;    // 0 left, 1 right, 2 top, 3 bottom
    int neighbourId;  // 0: the whole site
    CXStringT title;
    int reserved;
  };

  CStockHomePageFrame();
  ~CStockHomePageFrame() override;

  CStockDockingPaneManager m_paneManager;
  std::vector<PaneDescriptor> m_panePlan;
  std::array<CHomePageFstWnd, kCharts> m_charts;
  CHomePagePMWnd m_shanghaiRanking{0, 4, 1, 5};
  CHomePagePMWnd m_shenzhenRanking{6, 10, 7, 11};
  CHomePageBKJCWnd m_sectorMonitor;
  CHomePageBKJCResposibleStockList m_sectorStocks;
  CHomePageCustomStockListWnd m_watchList;
  CHomePageNEWSWnd m_news;
  std::array<CHomePageFstWnd, kCharts>& GetCharts() { return m_charts; }
  const CHomePagePMWnd& GetShanghaiRanking() const { return m_shanghaiRanking; }
  const CHomePagePMWnd& GetShenzhenRanking() const { return m_shenzhenRanking; }
  const CHomePageBKJCWnd& GetSectorMonitor() const { return m_sectorMonitor; }
  const CHomePageBKJCResposibleStockList& GetSectorStocks() const { return m_sectorStocks; }
  const CHomePageCustomStockListWnd& GetWatchList() const { return m_watchList; }
  const CHomePageNEWSWnd& GetNews() const { return m_news; }
  std::array<int, kCharts> m_requestCounts{};
  std::array<bool, kCharts> m_received{};

  // The window of a pane of the plan; null for other ids.
  CStockWndBase* GetPaneWindow(int paneId);

  // The request cycle, one step each.
  void OnMarketServerLogined();
  void OnIntradayArrived(int stockId);
  void OnRequestTimer();

 protected:
  BOOL OnCreateClient(CCreateContext* context) override;
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Asks the driver for a stock's intraday series; tests watch the requests here.
  virtual void AskIntraday(int stockId);

 private:
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data);
};
