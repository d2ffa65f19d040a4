// The stock-diagnosis ranking: all stocks ranked by their overall diagnosis score or by one
// of its five facets, one server page at a time, in an owner-drawn list of eight columns.
// A click on another score column ranks by that score (always descending); a double click on
// a row selects its stock and shows its intraday page.
//
// The dialog object lives as long as the main frame; its window is made by the frame's
// command 448. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "app/info/rankings/RankingPaging.h"
#include "app/widgets/BlockListCtrl.h"
#include "net/extended/PlusfeedRecords.h"

class CTHS_NXZG_PM_SpecialList;

// The header: the titles, the highlighted (sorted) column, the clicks that re-sort.
class CTHS_NXZG_PM_Column : public CSpecialListColumnBase {
 public:
  static constexpr int kColumnCount = 8;
  // Column i of a row or header rectangle; columns do not stretch.
  static CRect GetColumnRect(const CRect& rect, int index);
  // The ZDType a click on the column asks for; -1 for the code and the name.
  static int SortTypeOf(int index);
  static const char16_t* TitleOf(int index);

  int m_nHighlight = 2;  // the column the rows are sorted by

  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
  void OnHeaderClick(const CRect& header, CPoint point, CSpecialListDataContainerBase* container,
                     CSpecialListCtrl* list) override;
};

// One stock of the page: its scores and its market record's code and name.
class CTHS_NXZG_PM_Row : public CSpecialListRowBase {
 public:
  tag_THS_NXZG_SORT_STRUCT m_record;
  CXStringT m_strCode;
  CXStringT m_strName;

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

class CTHS_NXZG_PM_Container : public CSpecialListDataContainerBase {
 public:
  std::vector<std::unique_ptr<CTHS_NXZG_PM_Row>> m_rows;

  int GetTitleHeight() override { return 25; }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
};

class CTHS_NXZG_PM_SpecialList : public CSpecialListCtrl {
 public:
  static constexpr int kDefaultZDType = 5;

  CRankingPaging m_paging{kDefaultZDType};

  // Rows per page by the list's row area (35 before a row fits).
  int PageSize() const;
  void AskPage();
  void OnPageCommand(UINT id);
  // A new order after a header click: the rows go at once, the first page is asked.
  void Resort(int zdType);
  // A page as the notification carries it (the count, the rows in the server's order).
  void TakePage(const THS_NXZG_SORT_PAGE& page);
  CTHS_NXZG_PM_Container* Container() const;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CStock_THS_NXZG_PM_Dialog : public CStockDialogBase {
 public:
  static constexpr UINT kListId = 99;

  CStock_THS_NXZG_PM_Dialog();
  ~CStock_THS_NXZG_PM_Dialog() override;

  CTHS_NXZG_PM_SpecialList m_wndList;
  CIntelligenceBarHelper m_strip{this};

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
