// The DDX ranking: all stocks ranked by DDX money-flow figures, one server page at a time, in
// a 47-column grid with two-level headers and three frozen columns. A header click re-sorts
// on the server: the first click ranks by the column descending, the second ascending, the
// third goes back to the default order; "No" and "名称" do not sort. The page buttons page
// through the ranking; the grid's horizontal scroll bar sits left of them.
//
// The dialog object lives as long as the main frame; its window is made by the frame's
// command 1267 and destroyed when it closes. UI thread only.
#pragma once

#include <vector>

#include "app/info/rankings/RankingPaging.h"
#include "app/widgets/GridListCtrl.h"
#include "store/extended/ExtendedRecords.h"

// One column of the grid: where its value comes from and how it shows.
struct tag_DDX_COLUMN_STRUCT {
  const char16_t* group;  // caption over a two-level header; null for one level
  const char16_t* title;
  char kind;              // 'i' integer, 't' text, 'f' floating point
  int width;
  int sortCode;           // the ColumnType a click asks for
  int decimals;
  bool dash;              // "-" for 0
  bool plus;              // "+" before a positive value
  bool percent;           // "%" after the value
  double (*value)(const tag_DDX_INFO& row);  // null for the text columns
};
inline constexpr int kDdxColumnCount = 47;
const tag_DDX_COLUMN_STRUCT* DdxColumnTable();

class CStock_DDXpm_ListCtrl;

// The bar under the grid: it scrolls the grid sideways and mirrors the grid's position.
class CStock_DDXpm_ListCtrl_Scrollbar : public CSpecialList2ScrollBar {
 public:
  CWnd* m_pTarget = nullptr;  // the grid; not owned

  void DoScroll(UINT cmd, int pos) override;
  // Takes the grid's horizontal scroll information.
  void MirrorTarget();

 protected:
  void OnSize(UINT type, int cx, int cy) override;
};

class CStock_DDXpm_ListCtrl : public CSpecialListCtrl2 {
 public:
  static constexpr int kDefaultSortCode = 0;

  CStock_DDXpm_ListCtrl();

  CRankingPaging m_paging{kDefaultSortCode};
  const CRankingPaging& GetPaging() const { return m_paging; }
  int m_nGroupLeft = 0;  // where the header group being drawn began
  // The bar that mirrors the grid's horizontal position; not owned.
  CStock_DDXpm_ListCtrl_Scrollbar* m_pMirrorBar = nullptr;

  // Empties the grid and makes its 47 columns.
  void BuildColumns();
  // Asks for the page of the paging state in the current order.
  void AskPage();
  // The sort code asked for now (the default without a sort column) and whether ascending.
  int CurrentSortCode() const;
  bool CurrentAscending() const;
  // Rows per page as a request asks for them (35 before a row fits).
  int PageSize() const;
  // Page commands 900 to 903 (the dialog passes them on).
  void OnPageCommand(UINT id);
  // A page as the sent notification carries it: the rows in the server's order and the count.
  void TakePage(const std::vector<const tag_DDX_INFO*>& rows, int count);

  COLORREF GetHeaderTextColor(CSpecialList2_ColumnItemBase* column) override;
  COLORREF GetCellTextColor(CSpecialList2_RowItemBase* cell) override;
  void DrawHeaderItem(CDC* dc, CSpecialList2_ColumnItemBase* column, int mark) override;
  void DrawHeader(CDC* dc) override;
  void DrawCell(CDC* dc, CSpecialList2_RowItemBase* cell) override;
  void OnHeaderClicked(int column, CSpecialList2_ColumnItemBase* item, int sortState) override;
  void OnRowsPerPageChanged(int page, int oldRowsPerPage, int newRowsPerPage) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  void OnPaint() override;
  void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The shown columns next to `index` in display order, or null.
  const CSpecialList2_ColumnItemBase* ShownNeighbour(int index, int step) const;
  bool m_bBodyFilled = false;  // a whole paint: the body is already the resting cell colour
  // The sort state before the last header click, put back when "No" or "名称" is clicked.
  int m_nSortColumnBefore = -1;
  int m_nSortStateBefore = 0;
};

class CStock_DDXpm_Dialog : public CStockDialogBase {
 public:
  static constexpr UINT kGridId = 98;
  static constexpr UINT kScrollBarId = 9595;

  CStock_DDXpm_Dialog();
  ~CStock_DDXpm_Dialog() override;

  CStock_DDXpm_ListCtrl m_wndList;
  CStock_DDXpm_ListCtrl_Scrollbar m_wndScrollBar;
  CIntelligenceBarHelper m_strip{this};
  const CStock_DDXpm_ListCtrl& GetList() const { return m_wndList; }
  const CIntelligenceBarHelper& GetStrip() const { return m_strip; }

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
