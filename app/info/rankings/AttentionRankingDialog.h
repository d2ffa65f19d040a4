// The institution-attention rankings: seven lists drawn from institutions' research reports
// (latest attention, most attention, star analysts' picks, raised profit forecasts, first
// attention, raised ratings, target-gain ranking), one per tabbed docking pane. The server
// sends the column titles with every page, so a list shows whatever columns its report type
// carries; a title "group|column" forms a two-level header. Each pane pages on its own.
//
// The dialog object, with its seven pane objects and their paging, lives as long as the main
// frame; its window is made by the frame's command 447, a pane's window when the pane is
// first shown. UI thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/info/rankings/RankingPaging.h"
#include "app/widgets/BlockListCtrl.h"
#include "net/extended/PlusfeedRecords.h"

class CStockDockingPaneManager;

inline constexpr int kSdfxReportTypes = 7;
// The most columns a page keeps: the server sends the titles, and a list shows some twenty.
inline constexpr size_t kMaxSdfxColumns = 64;

// The header: the titles of the last page of one report type.
class CStock_UPCHINA_SDFX_Column : public CSpecialListColumnBase {
 public:
  explicit CStock_UPCHINA_SDFX_Column(int reportType, std::vector<CXStringT> titles = {})
      : m_nReportType(reportType), m_titles(std::move(titles)) {}

  // Column i of the type: from the list's left edge over its width (80 past the type's
  // widths, and for every column of an unknown type); top and bottom those of `rect`.
  static CRect GetColumnRect(int reportType, const CRect& rect, int index);
  static int ColumnWidth(int reportType, int index);

  int m_nReportType;
  std::vector<CXStringT> m_titles;

  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

class CStock_UPCHINA_SDFX_Row : public CSpecialListRowBase {
 public:
  int m_nReportType = 0;
  int32_t m_nStockID = 0;
  int64_t m_nReportDate = 0;
  std::vector<CXStringT> m_cells;

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

class CStock_UPCHINA_SDFX_Container : public CSpecialListDataContainerBase {
 public:
  explicit CStock_UPCHINA_SDFX_Container(int reportType) : m_nReportType(reportType) {}

  int m_nReportType;
  std::vector<std::unique_ptr<CStock_UPCHINA_SDFX_Row>> m_rows;

  int GetTitleHeight() override { return 25; }
  // Two-level headers are 40 high; types 4 and 5 have 20.
  int GetHeaderHeight() override;
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
};

class CStock_UPCHINA_SDFX_SpecialList : public CSpecialListCtrl {
 public:
  explicit CStock_UPCHINA_SDFX_SpecialList(int reportType) : m_paging(reportType) {}

  CRankingPaging m_paging;  // the sort key is the report type

  int ReportType() const { return m_paging.m_nSortKey; }
  int PageSize() const;
  void AskPage();
  void OnPageCommand(UINT id);
  // A page of any report type: only the list's own is taken.
  void TakePage(const UPCHINA_SDFX_REPORT_PAGE& page);
  CStock_UPCHINA_SDFX_Container* Container() const;
  CStock_UPCHINA_SDFX_Column* Column() const;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// One pane: the list of one report type over its page buttons.
class CStock_UPCHINA_SDFX_Wnd : public CStockWndBase {
 public:
  static constexpr UINT kListId = 99;

  explicit CStock_UPCHINA_SDFX_Wnd(int reportType) : m_wndList(reportType) {}
  ~CStock_UPCHINA_SDFX_Wnd() override;

  CStock_UPCHINA_SDFX_SpecialList m_wndList;
  CIntelligenceBarHelper m_strip{this};

  void OnDraw(CDC* dc) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CStock_UPCHINA_SDFX_Dialog : public CStockDialogBase {
 public:
  CStock_UPCHINA_SDFX_Dialog();
  ~CStock_UPCHINA_SDFX_Dialog() override;

  std::shared_ptr<CStockDockingPaneManager> m_spManager;
  std::array<std::unique_ptr<CStock_UPCHINA_SDFX_Wnd>, kSdfxReportTypes> m_panes;

  // The pane window of a report type (its window may not exist yet).
  CStock_UPCHINA_SDFX_Wnd& Pane(int reportType) { return *m_panes[static_cast<size_t>(reportType)]; }

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // A pane shown for the first time gets its window.
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM data);

  bool m_bPlanning = false;  // the panes are being made and docked
};
