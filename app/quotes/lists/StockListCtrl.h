// CStockListCtrl: the quote list of the quote-list view and the base of the watch-list,
// trade-model and search-result lists. The 20 columns of real-time figures, one row per
// listed stock, filled with the stocks of stock types or of a board of the custom
// classification tree. A map from stock id to its rows lets each real-time broadcast touch
// only the rows of the quoted stocks: cells whose values moved by 1e-6 or more get the new
// value, and after the broadcast, at most ten times a second, the cells of the quoted rows
// of the page whose text or colours changed are drawn again (a hidden page only marks its
// picture out of date). Rows are numbered in display order after every change of order; a
// double click opens the stock; the main frame steps through the listed stocks with Page Up
// and Page Down on a chart page (GetNextStockFromLists).
//
// The quote-list lock (GetQuoteListLock, one re-entrant section for every quote list)
// guards records, rows and row maps. The filling operations do not take it: their callers
// may. UI thread only: real-time broadcasts arrive by a synchronous send.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "app/quotes/lists/StockListCtrlBase.h"
#include "app/quotes/lists/StockRowType.h"
#include "store/realtime/RealtimeRecord.h"

// Classification commands that the tab strip routes to a list: 10000 + a directory of the
// system stock-type tree, 20000 + a directory of the custom tree.
inline constexpr UINT kClassifyCommandFirst = 10000;
inline constexpr UINT kCustomClassifyCommand = 20000;
inline constexpr UINT kClassifyCommandLast = 29999;
// The commands of the folder lists' pop-up menu.
inline constexpr UINT kFolderDeleteCommand = 1224;
inline constexpr UINT kFolderExportCommand = 1226;
inline constexpr UINT kFolderImportCommand = 1227;

class CStockListCtrl : public CStockListCtrlBase {
  DECLARE_DYNCREATE(CStockListCtrl)

 public:
  // The fixed column table: caption and width.
  struct ColumnInfo {
    const char16_t* caption;
    int width;
  };
  static const ColumnInfo kColumns[CStockRowType::kColumnCount];

  // What a list filled with a class that holds no stock shows in its rows area.
  static constexpr const char16_t* kEmptyClassText = u"该分类下没有股票";

  CStockListCtrl();
  ~CStockListCtrl() override;

  // The 20 columns, the first three frozen.
  void InitColumns();
  // Replaces the rows with every stock of the type / appends them / replaces them with
  // the stocks directly under a directory of the custom classification tree.
  void ShowStockType(int stockType);
  void AddStockType(int stockType);
  void ShowClassifyDirectory(int directoryId);
  // Renumbers the rows 1, 2, 3 in display order (group rows have no number) and rebuilds
  // the stock id map.
  void RebuildRowIndex();
  // Scrolls the row into view, focuses and selects it; nothing for an index outside.
  void FocusRow(int index);
  // The row index of the stock's first row, -1 when it is not listed.
  int FindRowIndex(int stockId);
  // Appends the record index of every row of the stock.
  void FindRecordIndexes(int stockId, std::vector<int>& out) const;
  // Rewrites one record's cells from a new quote and recolours it.
  void UpdateRow(int recordIndex, const tag_REALTIME_STRUCT& quote);
  void SetItemPrice(int recordIndex, int column, double value);
  void SetItemPriceText(int recordIndex, int column, bool twoDecimals, double value);
  void SetItemZhangDie(int recordIndex, double value);
  void SetItemPercent(double value, int recordIndex, int column);
  void SetItemSyl(int recordIndex, int quarter, double value);
  // The next (or previous) stock after the selected row, when that row is the selected
  // stock's; group rows are stepped over and the ends wrap. -1 when there is none.
  int StepSelectedStock(bool forward);
  // The same from the row of the data-cache engine's selected stock.
  int StepFromSelectedStock(bool forward);
  // The stock of a row (group rows and rows without a record: -1).
  static int StockIdOfRow(const CXTPReportRow* row);
  // The folder in a record's cell after the 20 columns (a watch-list category, a result
  // set's title); empty without one.
  static CXStringT FolderOfRecord(const CXTPReportRecord* record);
  // The folder of a stock row, or of the rows under a group row; empty for neither.
  static CXStringT FolderOfRow(CXTPReportRow* row);
  // The number of entries of the stock id map.
  size_t GetRowMapSize() const { return m_rowMap.size(); }

  void OnRowsReordered(int column) override;

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void OnClassifyCommand(UINT id);
  LRESULT OnUpdateRealTime(WPARAM wParam, LPARAM lParam);
  // Redraws after a broadcast: at once, or when a redraw came less than 100 ms ago, once
  // that much time has passed (a timer), however many broadcasts come meanwhile.
  void RedrawAfterQuotes();
  // The redraw itself: the cells of the quoted page rows whose text or colours changed; a
  // hidden list only marks its picture out of date.
  void RedrawQuotedCells();

  // What the lists of folders (watch-list categories, result sets, trade signals) share:
  // a text cell after the 20 columns that names a row's folder, and grouping by it.
  // Adds that column (item 20) and groups the rows by it.
  void AddFolderColumn(const char16_t* title, int width, bool visible);
  // A row of the stock with the folder's name in its last cell; null when the stock has
  // no code, name or quote.
  static CStockRowType* MakeFolderRow(int serial, int stockId, const CXStringT& folder);
  // Replaces the records with one per (folder, stock) pair that has a row, numbered 1, 2,
  // 3; repopulates, renumbers and deselects. The caller holds the quote-list lock.
  void FillFolders(const std::vector<std::pair<CXStringT, int32_t>>& entries);
  // Appends a row per stock that has one, in place (no repopulate); the number added.
  int AppendFolderRows(const CXStringT& folder, const std::vector<int>& stockIds);
  // Takes out every record whose folder `drop` answers true for, each with its row; the
  // number taken. The caller renumbers.
  template <class Drop>
  int RemoveFolderRows(Drop drop) {
    int removed = 0;
    for (int i = GetRecords()->GetCount() - 1; i >= 0; --i) {
      CXTPReportRecord* record = GetRecords()->GetAt(i);
      if (record == nullptr || !drop(FolderOfRecord(record))) continue;
      RemoveRecordEx(record, FALSE);
      ++removed;
    }
    if (removed > 0) AdjustLayout();
    return removed;
  }
  // The pop-up of the folder lists: on a row first the delete item of its kind (1224)
  // and a separator, then "导入" (1227) and "导出" (1226); the command comes back as
  // WM_COMMAND.
  void TrackFolderMenu(CPoint point, const char16_t* deleteGroup, const char16_t* deleteStock);
  // A row after the stock's code, name and quote were found; null when one is missing.
  static CStockRowType* MakeRow(int serial, int stockId);
  // Puts a row per stock id that has one after the first `firstRecord` records, numbered
  // on; the number made.
  int FillRecords(const std::vector<int>& stockIds, int firstRecord);
  // The stocks' rows after the first `keepRecords`, with redrawing off until renumbered.
  void Refill(const std::vector<int>& stockIds, int keepRecords);
  // Populate, renumber, and deselect the row that lands on the first selected place.
  void RepopulateNumbered();
  // After input that may have expanded or collapsed a group: renumbers when the rows changed.
  void RenumberIfRowsChanged(int rowsBefore);

 private:
  // Stock id -> (row index, record index); a stock listed twice has two entries, in display
  // order. An ordered multimap kept flat: sorted by stock id, so a broadcast's lookups run
  // over one block of memory.
  struct RowMapEntry {
    int stockId;
    int row;
    int record;
  };
  // Where each stock's entries start in m_rowMap: an open-addressed table, at most half
  // full, so that a lookup mostly reads one slot where a binary search over 5,000 stocks
  // takes a dozen dependent reads. An empty slot has first -1.
  struct RowSlot {
    int stockId = 0;
    int first = -1;
  };
  std::vector<RowSlot> m_rowSlots;
  int m_rowSlotShift = 32;
  size_t RowSlotOf(int stockId) const {
    return static_cast<size_t>((static_cast<uint32_t>(stockId) * 0x9E3779B1u) >> m_rowSlotShift);
  }
  using RowMapRange = std::pair<std::vector<RowMapEntry>::const_iterator, std::vector<RowMapEntry>::const_iterator>;
  RowMapRange RowsOfStock(int stockId) const;
  // The number cell of a record's column; null without the record.
  CXTPReportRecordItemNumber* NumberCellAt(int recordIndex, int column);
  std::vector<RowMapEntry> m_rowMap;
  // Page rows whose stocks were quoted since the last redraw, repeats dropped now and then.
  std::vector<int> m_quotedPageRows;
  void KeepDistinctQuotedRows();
  bool m_bQuoteRedrawn = false;  // m_dwLastQuoteRedraw holds the time of one
  DWORD m_dwLastQuoteRedraw = 0;
  bool m_bQuoteRedrawPending = false;
};

// The lists that stepping through stocks tries, null when there is none: the Shanghai
// A-share, Shenzhen A-share and ChiNext lists (set by the quote-list view) and the list
// used last (set by the view, a double click, Enter on the view and a successful step).
// A list clears every one of them that points at it when its window goes.
extern CStockListCtrl* g_pShanghaiAList;
extern CStockListCtrl* g_pShenzhenAList;
extern CStockListCtrl* g_pChiNextList;
extern CStockListCtrl* g_pLastUsedList;

// The next (or previous) stock for Page Down (Page Up) on a chart page: from the list used
// last, then the Shanghai, Shenzhen and ChiNext lists; -1 when none of them has one.
int GetNextStockFromLists(bool forward);
