// The second owner-drawn grid: a header of typed columns over one page of rows whose cells
// format their own text and flash when their value changes. Leading columns stay frozen
// while the others scroll sideways; vertically the grid moves by whole pages and tells its
// owner, which loads the rows of the page. Header clicks cycle a sort mark (down, up, none);
// clicks, Enter and the arrow keys select and report rows.
//
// The owner adds columns through the column set, then, per data set: empties the highlight
// set, ClearRows, sets nTotalRows, makes rows through the row set, fills their cells,
// RecalcLayout and invalidates the window.
#pragma once

#include "app/widgets/StockScrollBar.h"
#include "app/widgets/GridListItems.h"
#include "app/widgets/WindowBases.h"
#include "platform/qt/window/RuntimeClass.h"

class CSpecialListCtrl2 : public CStockWndBase {
  DECLARE_DYNCREATE(CSpecialListCtrl2)

 public:
  CSpecialListCtrl2();
  ~CSpecialListCtrl2() override;

  CSpecialList2_Layout m_layout;
  const CSpecialList2_Layout& GetLayout() const { return m_layout; }
  CSpecialList2_ColumnSet m_columns;
  CSpecialList2_RowSet m_rows;
  CSpecialList2_HighlightSet m_highlights;
  bool m_bHScrollEnabled = true;
  bool m_bVScrollEnabled = true;
  int m_nVScrollWidth = 15;
  int m_nHScrollHeight = 20;
  CSpecialList2ScrollBar m_wndHScroll;
  CSpecialList2ScrollBar m_wndVScroll;

  static constexpr UINT kHScrollId = 9696;
  static constexpr UINT kVScrollId = 9698;
  static constexpr UINT_PTR kHighlightTimer = 0;

  // Out of range: a message box with the index and the count, and null.
  CSpecialList2_ColumnItemBase* GetColumn(int index) const;
  CSpecialList2_Row* GetRow(int index) const;
  int GetColumnCount() const { return m_columns.GetCount(); }
  int GetRowCount() const { return m_rows.GetCount(); }
  bool IsValidRow(int index) const { return index >= 0 && index < GetRowCount(); }
  // nSelectedRow when it is a valid row, else -1.
  int GetSelectedRow() const { return IsValidRow(m_layout.nSelectedRow) ? m_layout.nSelectedRow : -1; }
  // Deletes every row; their cells leave the highlight set first.
  void ClearRows();
  void RecalcLayout(const CRect& client);
  void SetSelectedRow(int index);
  void ClearSelection();
  void ClickHeader(int column);
  void ResetSortColumn();
  void RepaintHeader();
  void RepaintRows();
  void UpdateScrollBars();
  // Whether the bars show, by the values of the last layout.
  bool HScrollShown() const;
  bool VScrollShown() const;
  // The item rectangle of a column's header, and of a cell.
  CRect HeaderItemRect(const CSpecialList2_ColumnItemBase& column) const;
  CRect CellRect(const CSpecialList2_RowItemBase& cell) const;
  // The shown column whose header item holds the point, or -1.
  int HitTestHeader(CPoint point) const;

  void OnDraw(CDC* dc) override;

  // Colours and drawing; owners override them.
  virtual COLORREF GetHeaderBkColor(CSpecialList2_ColumnItemBase* column);
  virtual COLORREF GetHeaderTextColor(CSpecialList2_ColumnItemBase* column);
  virtual COLORREF GetCellTextColor(CSpecialList2_RowItemBase* cell);
  virtual COLORREF GetCellBkColor(CSpecialList2_RowItemBase* cell);
  virtual void DrawHeaderItem(CDC* dc, CSpecialList2_ColumnItemBase* column, int mark);
  virtual void DrawHeader(CDC* dc);
  virtual void DrawCell(CDC* dc, CSpecialList2_RowItemBase* cell);
  virtual void DrawRow(CDC* dc, CSpecialList2_Row* row);
  virtual void DrawRows(CDC* dc);
  // Hooks for the owner.
  virtual void OnRowClicked(int index, CSpecialList2_Row* row, bool activated);
  virtual void OnHeaderClicked(int column, CSpecialList2_ColumnItemBase* item, int sortState);
  virtual void OnPageChanged(int page);
  virtual void OnRowsPerPageChanged(int page, int oldRowsPerPage, int newRowsPerPage);

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) override;

 private:
  // Moves to a page or a first scrolled column, as the scroll messages and keys do.
  void ChangePage(int page);
  void ChangeFirstScrolledColumn(int first);
  // Positions the columns for the current horizontal position (step 7 of the layout).
  void PositionColumns();
  // The row under a point of the cell area, or -1.
  int RowAt(CPoint point) const;
  void RepaintRow(int index);
  void RepaintHeaderItem(CSpecialList2_ColumnItemBase* column, int mark);
  bool IsAlive() const;

  // Wheel turns not yet worth a page (high-resolution wheels send parts of a notch).
  int m_wheelRest = 0;
};
