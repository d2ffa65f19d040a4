// CExplainWnd: for one bar of the selected stock's chart, the explanation texts that the
// indicator formulas of that chart wrote for the bar ("风控解盘"). With the chart's
// cross-hair it follows the bar under the cursor; otherwise it shows the last bar the chart
// shows. It works for the chart mode of the template page that holds it.
//
// UI thread only; each row owns a copy of its explanation.
#pragma once

#include <memory>
#include <vector>

#include "app/quotes/panels/RowListPanel.h"
#include "formula/cache/Cache_Jsfx.h"

class CExplainRunnerBase;

class CSpecialListExplainRow : public CSpecialListRowBase {
 public:
  CSpecialListExplainRow(bool heading, std::unique_ptr<CExplainRunnerBase> runner);
  ~CSpecialListExplainRow() override;

  bool m_bHeading;
  std::unique_ptr<CExplainRunnerBase> m_pRunner;

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
};

class CSpecialListExplainContainer : public CRowListContainer {
 public:
  CSpecialListExplainContainer() : CRowListContainer(24, 20, 24) {}
  CSpecialListExplainRow* GetExplainRow(int index) { return static_cast<CSpecialListExplainRow*>(GetRow(index)); }
};

class CExplainWnd : public CRowListPanelWnd {
  DECLARE_DYNAMIC(CExplainWnd)

 public:
  static constexpr const char16_t* kDescription = u"技术解盘";
  static constexpr const char16_t* kNames = u"解,解盘,技术解盘";

  CExplainWnd();
  static CGraphWndBase* CreateObject();

  // No preferred pane size.
  CSize GetDefaultSize() override { return CSize(-1, -1); }
  void FillRows();
  // The rows of one bar: for each result with explanations there, a heading with the
  // formula's name when two or more results have some, then a copy of each explanation.
  static void AddBarRows(const std::vector<CCache_Jsfx::ResultPtr>& results, int bar, CRowListContainer& rows);
  // The bar the panel shows: the cursor's when one is set, else the last one the chart
  // shows; within the bars.
  static int ShownBar(int startPos, int endPos, int curPos, int bars);

 protected:
  std::shared_ptr<CSpecialListDataContainerBase> NewContainer() override;
  void SetUpList() override;
  void FirstFill() override { FillRows(); }
  void OnStockMessage(StockMessageType type, WPARAM wParam, LPARAM lParam) override;
};
