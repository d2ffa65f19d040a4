// The earnings-report ranking: stocks ranked by a figure of their periodic earnings reports,
// one server page at a time, in an owner-drawn list of 19 columns under a 50-pixel header of
// stacked captions with two column groups. A click on another sortable column ranks by it
// (always descending); a stock with several report periods in the page gets one row per
// period; a double click selects the row's stock.
//
// The dialog object lives as long as the main frame; its window is made by the frame's
// command 1263. UI thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/info/rankings/RankingPaging.h"
#include "app/widgets/BlockListCtrl.h"
#include "store/extended/ExtendedRecords.h"

class CStock_Yjdq_ListCtrl;

// The header: the stacked captions, the sorted column in yellow, the clicks that re-sort.
class CStock_Yjdq_ListColumn : public CSpecialListColumnBase {
 public:
  static constexpr int kColumnCount = 19;
  // The widths of the table add up to this.
  static int TotalWidth();
  using Widths = std::array<int, kColumnCount>;
  // The table's widths.
  static const Widths& BaseWidths();
  // Column i of a row or header rectangle: the width over 1180 is shared evenly.
  static CRect GetColumnRect(const CRect& rect, int index);
  // The same over other widths (a page's, which fit its texts).
  static CRect GetColumnRect(const CRect& rect, int index, const Widths& widths);
  // The ColumnType a click on the column asks for; -1 for the columns that do not sort.
  static int SortTypeOf(int index);

  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
  void OnHeaderClick(const CRect& header, CPoint point, CSpecialListDataContainerBase* container,
                     CSpecialListCtrl* list) override;
};

// One report period of one stock.
class CStock_Yjdq_ListRow : public CSpecialListRowBase {
 public:
  int32_t m_nNo = 0;
  int32_t m_nStockID = 0;
  CXStringT m_strCode;
  CXStringT m_strName;
  tag_YJDQ_ITEM_STRUCT m_item;  // the figures as sent: nothing is divided out

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
  void OnDoubleClick(CSpecialListDataContainerBase* container) override;
};

class CStock_Yjdq_ListContainer : public CSpecialListDataContainerBase {
 public:
  std::vector<std::unique_ptr<CStock_Yjdq_ListRow>> m_rows;

  int GetTitleHeight() override { return 25; }
  int GetHeaderHeight() override { return 50; }
  int GetRowHeight() override { return 20; }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;

  // The column widths for rows `width` pixels wide: the table's, widened where a caption
  // line or a cell of this page needs more, and narrowed toward what the texts need where
  // the row is too narrow for them all. Measured on `dc` once per page and width.
  const CStock_Yjdq_ListColumn::Widths& ColumnWidths(CDC* dc, int width);
  // The widths last measured; the table's before the first.
  const CStock_Yjdq_ListColumn::Widths& ColumnWidths() const;

 private:
  std::optional<CStock_Yjdq_ListColumn::Widths> m_needed;  // what each column's texts need
  CStock_Yjdq_ListColumn::Widths m_widths{};
  int m_nFittedWidth = -1;
};

class CStock_Yjdq_ListCtrl : public CSpecialListCtrl {
 public:
  CRankingPaging m_paging{0};  // the sort key is the ColumnType

  int PageSize() const;
  void AskPage();
  void OnPageCommand(UINT id);
  // A new order after a header click: the rows go at once, the first page is asked.
  void Resort(int columnType);
  // A page as the notification carries it: one row per earnings item of each record.
  void TakePage(const std::vector<tag_YJDQ_STRUCT>& records, int count);
  CStock_Yjdq_ListContainer* Container() const;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CStock_YjdqReport_Dialog : public CStockDialogBase {
 public:
  static constexpr UINT kListId = 98;

  CStock_YjdqReport_Dialog();
  ~CStock_YjdqReport_Dialog() override;

  CStock_Yjdq_ListCtrl m_wndList;
  CIntelligenceBarHelper m_strip{this};

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
