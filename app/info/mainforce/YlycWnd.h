// The two forecast panes of the research-report page: "盈利预测", a chart of the forecast
// earnings per share and net profit by period, and "盈利预测明细", two tabbed tables of each
// institution's forecasts (earnings per share, net profit) by year.
//
// They read the lists of the selected stock's research-report record (CGgyb_MemoryDb) on
// creation, on its arrival (type 51) and on each selection (type 10); they never ask for it
// (the page does). The tables point into the store's record, which never moves once stored;
// every refresh rebuilds them whole. Values at or below -10000 stand for none: the chart
// leaves them out and the tables show "--". UI thread only.
#pragma once

#include <array>
#include <vector>

#include "app/info/mainforce/InfoPageKit.h"
#include "app/widgets/BlockListCtrl.h"
#include "app/widgets/ProEssentialCtrl.h"
#include "store/account/AccountRecords.h"

using GgybDetailList = std::vector<tag_GGYB_DETAIL_ITEM_STRUCT>;

// The forecast chart.
class CGraphic_YLYC_Wnd : public CProEssentialCtrlBase {
 public:
  CGraphic_YLYC_Wnd();
  ~CGraphic_YLYC_Wnd() override;

  // The chart's settings and points for a record's summary items (none: empty series).
  static void Fill(const std::vector<tag_GGYB_SUMMARY_ITEM_STRUCT>* summary, CProEssentialHelper& helper);
  // Remakes the chart control from the selected stock's record.
  void Refresh();
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CSpecialListYlycmxColumn : public CSpecialListColumnBase {
 public:
  std::array<CXStringT, 6> m_years;
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

class CSpecialListYlycmxRow : public CSpecialListRowBase {
 public:
  explicit CSpecialListYlycmxRow(const tag_GGYB_DETAIL_ITEM_STRUCT* item) : m_pItem(item) {}
  // The texts of the row's ten cells.
  std::array<CXStringT, 10> CellTexts() const;
  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;

  const tag_GGYB_DETAIL_ITEM_STRUCT* m_pItem = nullptr;
};

class CSpecialListYlycmxContainer : public CSpecialListDataContainerBase {
 public:
  std::vector<CSpecialListYlycmxRow> m_rows;
  int GetTitleHeight() override { return 20; }
  int GetHeaderHeight() override { return 20; }
  int GetRowHeight() override { return 20; }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
};

// One detail table.
class CYlycmxListCtrl : public CStockWndBase {
 public:
  CYlycmxListCtrl();
  ~CYlycmxListCtrl() override;

  CSpecialListCtrl m_list;
  const CSpecialListCtrl& GetList() const { return m_list; }
  const GgybDetailList* m_pDetails = nullptr;  // into the store's record, or none
  CXStringT m_strTitle;

  void SetTitle(const CXStringT& title) { m_strTitle = title; }
  // Rebuilds the table from the detail list.
  void FillList();
  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
};

// The two tables as tabs: earnings per share (pane 1, shown first) and net profit (pane 2),
// each table made the first time its tab shows.
class CYlycmxDockingFrame : public CInfoDockFrameWnd {
 public:
  static constexpr int kMgsyPane = 1;
  static constexpr int kJlrPane = 2;

  ~CYlycmxDockingFrame() override;

  CYlycmxListCtrl m_mgsyList;
  CYlycmxListCtrl m_jlrList;
  const CYlycmxListCtrl& GetMgsyList() const { return m_mgsyList; }

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnPaneShown(CXTPDockingPane* pane) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The forecast detail pane.
class CGraphic_YLYCMX_Wnd : public CStockWndBase {
 public:
  CGraphic_YLYCMX_Wnd();
  ~CGraphic_YLYCMX_Wnd() override;

  CYlycmxDockingFrame m_frame;
  const CYlycmxDockingFrame& GetFrame() const { return m_frame; }

  void OnDraw(CDC*) override {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
};
