// CXTPReportControl: an owner-drawn grid over a record model, for the quote lists.
//
// Model: records (ReportRecord.h) of typed items; columns (ReportColumn.h) each showing
// one item of every record; Populate builds the rows (ReportRow.h) from the records,
// grouped by the group order and, inside each group, sorted by the sort order — ties keep
// the order of the records (the sort is stable). A header click re-sorts at once; a change
// of records or of an item's value shows only after Populate (order) or RedrawControl
// (texts and colours). AddRecordEx and RemoveRecordEx change one record with its row in
// place, without a Populate.
//
// Virtual mode (SetVirtualMode): the control holds one record and shows a given number of
// rows; each cell asks that record's GetItemMetrics for its text by row index. Sorting and
// grouping are then the owner's: a header click only sets the sort order and tells the
// parent (XTP_NM_REPORT_SORTORDERCHANGED).
//
// Layout: the header on top, the rows below at the paint manager's row height. The first
// SetFreezeColumnsCount columns stay at the left while the others scroll sideways by the
// left offset, in pixels. Vertical scrolling is by rows (position: the top row). The
// scroll state is the window's own SB_VERT and SB_HORZ; with a custom vertical scroll bar
// (SetCustomVScrollBar) the vertical state goes to that bar instead, which stands along
// the right edge, is shown while the rows do not fit, and scrolls the rows (its
// WM_VSCROLL, sent to this control, is handled as the own bar's); the rows are then laid
// out and drawn beside its strip.
//
// Selection and focus: at most one row is selected (the focused one after a click or a
// key). Clicks, double clicks and the keys Up, Down, Page Up, Page Down, Home and End move
// them (Left and Right collapse and expand a focused group row); a double click on a group
// row, or a click on its expander, collapses or expands it. The parent hears of what the
// user does through WM_NOTIFY (XTP_NM_REPORTRECORDITEM): NM_CLICK and NM_DBLCLK with the
// row, item and column under the mouse, XTP_NM_REPORT_FOCUS_CHANGED and
// XTP_NM_REPORT_SELCHANGED when input moved them, XTP_NM_REPORT_SORTORDERCHANGED after a
// header click, and XTP_NM_REPORT_HEADER_ENDTRACK (NMHDR only) when a column drag ends.
// Changes made by code send nothing.
//
// Painting: the control draws itself into an off-screen bitmap of its client size kept
// between paints, and only when it has been marked changed (RedrawControl, and every
// change of layout, rows, selection, focus or scrolling); any other WM_PAINT copies the
// bitmap in one block. So a refresh that changed many items costs one redraw of the
// visible page, done at the next paint. A refresh that knows which rows it changed asks
// RedrawChangedCells instead: only the cells whose text, colours or font now differ from
// the picture are drawn again and invalidated.
//
// The report-list lock: one process-wide re-entrant section (GetQuoteListLock) that every
// quote list takes around its record changes. The control itself takes it while it reads
// the records to sort or draw them.
//
// Ownership: the control owns its records, rows, columns, paint manager and header.
// Thread: the UI thread.
#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "common/ShareSection.h"
#include "platform/qt/report/ReportColumn.h"
#include "platform/qt/report/ReportHeader.h"
#include "platform/qt/report/ReportPaintManager.h"
#include "platform/qt/report/ReportRecord.h"
#include "platform/qt/report/ReportRow.h"
#include "platform/qt/window/Wnd.h"

// Notification codes of the report control (WM_NOTIFY); NM_CLICK and NM_DBLCLK as well.
inline constexpr UINT XTP_NM_REPORT_HEADER_ENDTRACK = 0u - 321u;
inline constexpr UINT XTP_NM_REPORT_SELCHANGED = 0u - 5001u;
inline constexpr UINT XTP_NM_REPORT_FOCUS_CHANGED = 0u - 5002u;
inline constexpr UINT XTP_NM_REPORT_SORTORDERCHANGED = 0u - 5003u;

struct XTP_NM_REPORTRECORDITEM {
  NMHDR hdr;
  CXTPReportRow* pRow = nullptr;
  CXTPReportRecordItem* pItem = nullptr;
  CXTPReportColumn* pColumn = nullptr;
  POINT pt{};  // client coordinates of the mouse, (0, 0) for keys
};

// The quote-list (report-list) lock, shared by every quote list of the process.
PLATFORM_QT_EXPORT CShareSection& GetQuoteListLock();

class PLATFORM_QT_EXPORT CXTPReportControl : public CWnd {
 public:
  CXTPReportControl();
  ~CXTPReportControl() override;

  // A child window (WS_CHILD in `style`) with the given id.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // ------------------------------------------------------------ look
  // Takes ownership of the new paint manager / header (null is refused).
  void SetPaintManager(CXTPReportPaintManager* paintManager);
  CXTPReportPaintManager* GetPaintManager() const { return m_pPaintManager.get(); }
  void SetReportHeader(CXTPReportHeader* header);
  CXTPReportHeader* GetReportHeader() const { return m_pHeader.get(); }
  void SetGridStyle(BOOL vertical, XTPReportGridStyle style);
  void SetGridColor(COLORREF color);
  // Whether selected rows look selected (on by default); off, they are drawn as others.
  void EnableSelectionLook(BOOL enable = TRUE);
  BOOL IsSelectionLookEnabled() const { return m_bSelectionLook; }

  // ------------------------------------------------------------ columns
  // Takes ownership; returns the column.
  CXTPReportColumn* AddColumn(CXTPReportColumn* column);
  CXTPReportColumns* GetColumns() { return &m_columns; }
  // The first `count` columns of the collection stay in place when the rest scrolls.
  void SetFreezeColumnsCount(int count);
  int GetFreezeColumnsCount() const { return m_nFreezeColumns; }
  // The width a column is drawn with now (its own, or its share under automatic sizing);
  // 0 for a hidden column.
  int GetColumnDrawWidth(const CXTPReportColumn* column) const;

  // ------------------------------------------------------------ records and rows
  CXTPReportRecords* GetRecords() { return &m_records; }
  // Takes ownership and appends (shown after Populate).
  CXTPReportRecord* AddRecord(CXTPReportRecord* record);
  // Appends the record and puts its row where sort and grouping place it, at once.
  void AddRecordEx(CXTPReportRecord* record);
  // Takes the record out of the records and its row out of the rows and frees it; false
  // when it is not a record of this control. `adjustLayout` updates scroll bars and redraws.
  BOOL RemoveRecordEx(CXTPReportRecord* record, BOOL adjustLayout = TRUE);
  // Rebuilds the rows from the records by the group and sort orders (see the top).
  virtual void Populate();
  // Puts the rows in the order of the current sort again (a Populate).
  void ReSortRows() { Populate(); }
  // Frees all records and rows.
  void ResetContent(BOOL update = TRUE);
  // Virtual mode with `record` (owned) standing for `count` rows; null ends it.
  void SetVirtualMode(CXTPReportRecord* record, int count);
  BOOL IsVirtualMode() const { return m_pVirtualRecord != nullptr; }

  CXTPReportRows* GetRows() { return &m_rowsView; }
  CXTPReportSelectedRows* GetSelectedRows() { return &m_selectedView; }
  CXTPReportRow* GetFocusedRow() const;
  // Focuses and selects the row and scrolls it into view; null takes the focus away.
  void SetFocusedRow(CXTPReportRow* row);
  // Scrolls so that the row shows whole; while the control has no room for rows yet the
  // request waits for the next layout.
  BOOL EnsureVisible(CXTPReportRow* row);
  // The row under the point (client coordinates), null when none; `column` gets the
  // column there when asked for.
  CXTPReportRow* HitTest(CPoint point, CXTPReportColumn** column = nullptr) const;

  // ------------------------------------------------------------ scrolling and layout
  int GetTopRowIndex() const { return m_nTopRow; }
  void SetTopRow(int index);
  // Rows that show whole in the rows area.
  int GetVisibleRowsCount() const;
  int GetLeftOffset() const { return m_nLeftOffset; }
  void SetLeftOffset(int offset);
  // The rows area and the header band, client coordinates.
  CRect GetReportRectangle() const { return m_rcReport; }
  CRect GetHeaderRect() const { return m_rcHeader; }
  // Whether the rows are more than fit: the vertical bar is wanted.
  BOOL IsVScrollBarNeeded() const;
  // Computes column widths, areas and scroll ranges again, and redraws.
  virtual void AdjustLayout();
  // Sets the scroll bars from the layout (runs at the end of AdjustLayout).
  virtual void AdjustScrollBars();
  // `bar` (a child scroll bar of this control, not owned; null: the window's own) takes
  // the vertical scroll state; `width` is its strip at the right edge.
  void SetCustomVScrollBar(CScrollBar* bar, int width);
  CScrollBar* GetCustomVScrollBar() const { return m_pCustomVScroll; }
  // Whether the window's own horizontal bar shows the sideways scroll state (on by
  // default). Off, the bar stays hidden and the state is only kept for GetHScrollInfo: a
  // bar outside the control scrolls it (WM_HSCROLL as from the own bar).
  void EnableOwnHScrollBar(BOOL enable);
  // The sideways scroll state: range 0 .. width of the scrolled columns - 1, page, position.
  void GetHScrollInfo(SCROLLINFO* info) const;

  // ------------------------------------------------------------ drawing
  // Marks the picture out of date and asks for a paint.
  void RedrawControl();
  // For each row (display index) on the page, compares what its cells would show now (text,
  // colours, font) with what the picture shows, and marks only the cells that differ out of
  // date, invalidating their rectangles; the next paint draws just those. Group rows and
  // rows off the page are left alone, and nothing is done while the whole picture is out
  // of date anyway.
  void RedrawChangedCells(const std::vector<int>& rows);
  BOOL IsChanged() const { return m_bChanged; }
  // Draws the whole control (header, rows, grid, no-items text) into `dc`.
  virtual void OnDraw(CDC* dc);
  // The text of an empty control: the paint manager's no-items text, centred.
  virtual void DrawNoItems(CDC* dc, const CRect& rcRows);

  // ------------------------------------------------------------ used by the header and rows
  // The header's click on a sortable column: sorts by it (the other way round when it is
  // the sort column already), re-sorts and tells the parent.
  void OnHeaderColumnClick(CXTPReportColumn* column);
  // Where a column's header cell and cells lie horizontally now (client coordinates); an
  // empty span for a hidden column.
  void GetColumnSpan(const CXTPReportColumn* column, int* left, int* right) const;
  // Sends WM_NOTIFY with `code` to the parent.
  LRESULT SendNotify(UINT code, CXTPReportRow* row = nullptr, CXTPReportColumn* column = nullptr,
                     CPoint point = CPoint(0, 0));
  void SendHeaderEndTrack();

 protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKillFocus(CWnd* newWnd) override;
  void OnCaptureChanged(CWnd* wnd) override;
  UINT OnGetDlgCode() override;
  void OnDestroy() override;

 private:
  friend class CXTPReportRow;
  friend class CXTPReportRows;
  friend class CXTPReportSelectedRows;
  friend class CXTPReportRecords;

  // Rows and their display list.
  int RowCount() const;
  CXTPReportRow* RowAt(int index) const;
  void Flatten();
  void KeepRecord(std::unique_ptr<CXTPReportRecord> record);
  // The selection as row places (sorted), the focus as a row place.
  bool IsSelectedIndex(int index) const;
  void SetSelectedIndex(int index, bool selected);
  // Selection and focus around a change that keeps row objects but moves their places.
  struct RowMarks {
    std::vector<CXTPReportRow*> selected;
    CXTPReportRow* focused = nullptr;
  };
  RowMarks SaveMarks() const;
  void RestoreMarks(const RowMarks& marks);
  void ExpandRow(CXTPReportRow* row, BOOL expanded);
  // Lays out areas, column spans, top row and left offset, without the scroll bars.
  void Layout();
  // Moves the focus (and the selection with it) to a row place by user input, scrolls it
  // into view and notifies.
  void MoveFocusByUser(int index, CPoint point);
  int CompareRecords(CXTPReportRecord* a, CXTPReportRecord* b) const;
  void InsertRow(std::unique_ptr<CXTPReportRow> row);
  void ScrollTo(int top);
  // Draws the page's rows, clipped to the rows' area; with `fillRows` each row (and the
  // area under the last) over the control's back colour first.
  void DrawRows(CDC* dc, bool fillRows = false);
  // Draws the columns of the row that reach into spanLeft .. spanRight (all by default).
  void DrawRow(CDC* dc, CXTPReportRow* row, const CRect& rcRow, int spanLeft = INT_MIN, int spanRight = INT_MAX);
  // Draws again the rows area inside `rect` (a partial redraw of the bitmap).
  void DrawArea(CDC* dc, const CRect& rect);
  // Draws the page's rows from display index `first` down to `bottom`, each with its columns
  // that reach into spanLeft .. spanRight.
  // Draws the rows from `first` down to `bottom`, each over the control's back colour
  // when `fillRows`; returns the bottom of the last row drawn.
  int DrawPageRows(CDC* dc, int first, int bottom, int spanLeft, int spanRight, bool fillRows = false);
  // The shown rectangle of the cell at column position `position` of a row (the frozen
  // columns cover the scrolled ones); false when none does.
  bool ShownCellRect(int position, const CRect& rcRow, CRect* rect) const;
  // What a cell is drawn with: the item's caption and metrics, the record's, the selection.
  void CellLook(CXTPReportRow* row, CXTPReportColumn* column, const CRect& rcItem, bool selected, bool focused,
                XTP_REPORTRECORDITEM_DRAWARGS* args, XTP_REPORTRECORDITEM_METRICS* metrics);
  CRect ClientForLayout() const;

  std::unique_ptr<CXTPReportPaintManager> m_pPaintManager;
  std::unique_ptr<CXTPReportHeader> m_pHeader;
  CXTPReportColumns m_columns;
  CXTPReportRecords m_records;
  std::vector<std::unique_ptr<CXTPReportRecord>> m_released;  // let go, freed at the next row rebuild
  std::vector<std::unique_ptr<CXTPReportRow>> m_tree;         // top-level rows
  std::vector<CXTPReportRow*> m_display;                      // displayed rows
  CXTPReportRecord* m_pVirtualRecord = nullptr;               // owned by m_records
  int m_nVirtualCount = 0;
  mutable std::vector<std::unique_ptr<CXTPReportRow>> m_virtualRows;  // made when asked for
  CXTPReportRows m_rowsView{this};
  CXTPReportSelectedRows m_selectedView{this};
  std::vector<int> m_selected;
  int m_nFocused = -1;
  int m_nPendingVisible = -1;
  int m_nFreezeColumns = 0;
  BOOL m_bSelectionLook = TRUE;
  int m_nTopRow = 0;
  int m_nLeftOffset = 0;
  std::vector<int> m_drawWidths;  // per column position
  std::vector<int> m_drawLefts;   // per column position, client coordinates
  int m_nFrozenRight = 0;         // right edge of the frozen columns
  int m_nScrollWidth = 0;         // width of the columns that scroll
  CRect m_rcHeader;
  CRect m_rcReport;
  CScrollBar* m_pCustomVScroll = nullptr;
  int m_nCustomVScrollWidth = 0;
  bool m_bCustomVScrollShown = false;
  BOOL m_bOwnHScroll = TRUE;
  bool m_bAdjusting = false;
  BOOL m_bChanged = TRUE;
  // What the picture shows of each cell of the page (page row x column position), kept as
  // the cells are drawn, so a refresh can tell which cells changed.
  struct ShownCell {
    const CXTPReportRecord* record = nullptr;
    bool drawn = false;
    COLORREF fore = 0;
    COLORREF back = 0;
    const CFont* font = nullptr;
    CXStringT text;
  };
  std::vector<ShownCell> m_shown;
  int m_nShownColumns = 0;
  std::vector<CRect> m_stale;  // parts of the picture out of date while the rest is not
  CBitmap m_bitmap;
  CSize m_bitmapSize;
  bool m_bRowsPress = false;  // the left button went down over the rows
};
