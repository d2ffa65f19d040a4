// The "业绩大全" panel of the stock extension frame: the selected stock's quarterly earnings,
// one row per report period in the record's order, under a fixed three-line header of 16
// columns (date, earnings per share, revenue and net profit with their growth, net assets,
// returns, cash flow, margin, profit distribution, dividend yield, announcement date).
//
// The rows are rebuilt from the earnings store on creation, on each earnings arrival (type
// 75, for any stock) and on each stock selection (type 10). Stored earnings records never
// change or move, so rows point at their items. While the selected stock has no record the
// panel asks the data service, at most once per stock and selection.
//
// The panel owns its container and header object. UI thread only.
#pragma once

#include <vector>

#include "app/info/extension/ExtendStockList.h"
#include "store/extended/ExtendedRecords.h"

class CExtendYjdqListRow : public CSpecialListRowBase {
 public:
  const tag_YJDQ_ITEM_STRUCT* m_pItem = nullptr;  // the store's item, or null

  void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                 bool selected) override;
};

class CExtendYjdqListContainer : public CSpecialListDataContainerBase {
 public:
  std::vector<CExtendYjdqListRow> m_rows;

  int GetTitleHeight() override { return 25; }
  int GetHeaderHeight() override { return 50; }
  int GetRowHeight() override { return 20; }
  int GetRowCount() override { return static_cast<int>(m_rows.size()); }
  CSpecialListRowBase* GetRow(int index) override;
};

class CExtendYjdqListColumn : public CSpecialListColumnBase {
 public:
  void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) override;
};

class CExtendYjdqList : public CExtendStockListBase {
 public:
  static constexpr int kColumnCount = 16;
  static constexpr int kBaseWidths[kColumnCount] = {50, 50, 50, 80, 70, 70, 80, 70, 70, 70, 70, 70, 70, 50, 50, 50};

  CExtendYjdqList();

  // Column i's rectangle inside a header or row rectangle: the base widths, each grown by
  // an equal share of what the rectangle has beyond their sum.
  static CRect GetColumnRect(const CRect& rect, int i);
  void Refresh() override;
};
