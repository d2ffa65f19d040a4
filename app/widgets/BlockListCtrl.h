// The owner-drawn list most small report panels are built on. It owns the geometry, the
// scrolling, the selection and the painting order; what it shows comes from three
// companions: a data container (row count, row objects, heights), a column object (the
// header) and the row objects the container owns.
//
// Rows flow like newspaper text through side-by-side blocks at least m_nMinBlockWidth
// wide: block 0 takes the first rows top to bottom, block 1 the next ones, and so on. An
// optional title bar sits on top, the header (painted once per block) below it, and a
// thin scroll bar appears at the right when the rows do not all fit.
//
// The title text, the container and the column object are shared: replacing one releases
// the previous one, and an owner may keep the container beyond the list. UI thread only.
#pragma once

#include <memory>

#include "app/widgets/StockScrollBar.h"
#include "app/widgets/WindowBases.h"
#include "common/XString.h"
#include "guicommon/Panecommon.h"

class CSpecialListCtrl;
class CSpecialListDataContainerBase;

class CSpecialListRowBase {
 public:
  virtual ~CSpecialListRowBase() = default;
  // `isTopRow`: the first visible row; `selected`: draw the selected face.
  virtual void OnDrawRow(CDC* dc, CSpecialListDataContainerBase* container, int row, const CRect& rect, bool isTopRow,
                         bool selected) = 0;
  virtual void OnClick(CSpecialListDataContainerBase* container);
  virtual void OnDoubleClick(CSpecialListDataContainerBase* container);
};

class CSpecialListDataContainerBase {
 public:
  virtual ~CSpecialListDataContainerBase() = default;

  // The list the container is attached to; not owned, null until SetDataContainer.
  CSpecialListCtrl* m_pOwner = nullptr;

  virtual int GetTitleHeight();
  virtual int GetHeaderHeight();
  virtual int GetRowHeight();
  // Subclasses that keep rows take the row over; the base keeps none.
  virtual void AddRow(std::unique_ptr<CSpecialListRowBase> row);
  // Subclasses with a fixed set of rows store the record at the index.
  virtual void SetEntry(int index, const void* record);
  virtual int GetRowCount() = 0;
  virtual CSpecialListRowBase* GetRow(int index) = 0;
};

class CSpecialListColumnBase {
 public:
  virtual ~CSpecialListColumnBase() = default;
  // Paints the header of one block.
  virtual void OnDrawHeader(CDC* dc, CSpecialListDataContainerBase* container, const CRect& rect) = 0;
  // `header` is the whole header rectangle.
  virtual void OnHeaderClick(const CRect& header, CPoint point, CSpecialListDataContainerBase* container,
                             CSpecialListCtrl* list);
};

class CSpecialListCtrl : public CStockWndBase {
  DECLARE_DYNAMIC(CSpecialListCtrl)

 public:
  static constexpr UINT kScrollBarId = 9696;

  CSpecialListCtrl();
  ~CSpecialListCtrl() override;

  COLORREF m_crBackground = 0;  // setting: fills m_rcContent before painting when not 0
  std::shared_ptr<CXStringT> m_spTitle;
  const std::shared_ptr<CXStringT>& GetTitle() const { return m_spTitle; }
  std::shared_ptr<CSpecialListDataContainerBase> m_spContainer;
  std::shared_ptr<CSpecialListColumnBase> m_spColumn;
  CRect m_rcTitle;
  CRect m_rcHeader;   // full width; cut into blocks when painted
  CRect m_rcRows;
  CRect m_rcContent;  // m_rcRows up to the top of the title
  int m_nWheelLines = 3;       // setting: rows per wheel notch; -1 scrolls a block height
  int m_nSelectedRow = -1;
  int m_nTopRow = 0;           // the first visible row; owners may reset it
  int GetSelectedRow() const { return m_nSelectedRow; }
  int GetTopRow() const { return m_nTopRow; }
  int m_nMinBlockWidth = 220;  // setting: 2260 makes a single block
  int m_nItemWidth = 0;        // computed: block width minus 2
  int m_nRowsPerBlock = 0;     // computed
  int m_nTotalWidth = 0;       // computed: width the blocks share
  int m_nBlockCount = 0;       // computed: at least 1 after a layout
  bool m_bNeverShowScrollBar = false;
  bool m_bIgnoreMouseWheel = false;
  CAutoFont m_fontTitle;
  COLORREF m_crTitleText = 0xFFFFFF;
  int m_nScrollBarWidth = 12;  // setting
  bool m_bSuspendDraw = false;
  bool m_bBlockSeparators = true;
  CSpecialListScrollBar m_wndScrollBar;

  // A hidden child of the program's window class.
  BOOL Create(const RECT& rect, CWnd* parent, UINT id);
  void SetTitleText(const CXStringT& text);
  void SetDataContainer(const std::shared_ptr<CSpecialListDataContainerBase>& container);
  void SetColumnObject(const std::shared_ptr<CSpecialListColumnBase>& column);
  std::shared_ptr<CSpecialListDataContainerBase> GetDataContainer() const { return m_spContainer; }
  void SetListFont(const char16_t* face, int width, int height, bool bold);
  // Null without a container or out of range.
  CSpecialListRowBase* GetRowAt(int index) const;
  // Shows the last rows (one empty position stays after the last row).
  void ScrollToEnd();
  // After rows were appended: keeps following the end when the list showed it. Returns
  // whether it scrolled.
  bool FollowAppendedRows();
  void SetSelectedRow(int index);
  void ClearSelection();
  // Draws the selected row unselected and forgets the selection (another list took it).
  void RepaintRow() { ClearSelection(); }

  // Painting steps, usable by subclasses.
  void RecalcLayout(const CRect& client);
  void UpdateScrollBar();
  void DrawHeader(CDC* dc);
  void DrawRows(CDC* dc);

  // Geometry.
  CRect GetItemRect(int block, int rowInBlock, int rowHeight) const;
  CRect GetHeaderRect(int block) const;
  // (block, row in block), or (-1, -1) outside the rows area.
  CPoint HitTestCell(CPoint point, int rowHeight) const;
  // (block, row in block) of a visible row, or (-1, -1).
  CPoint RowToCell(int row) const;
  int GetLastVisibleRow() const;
  // Rows the blocks can show at once.
  int GetCapacity() const { return m_nBlockCount * m_nRowsPerBlock; }
  // The highest top row: row count - capacity + 1 while the rows do not all fit, else 0.
  int GetScrollLimitRow() const;

  void OnDraw(CDC* dc) override;
  virtual void OnDrawTitleBar(CDC* dc, const CRect& rect);

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;

 private:
  int RowHeight() const;
  bool RowsOverflow() const;
  bool IsRowVisible(int row) const;
  // Paints one row now, through a buffer over a client DC.
  void PaintRowNow(int row, bool selected);
  void PaintRowsNow();
  void SetOwnScrollInfo(const SCROLLINFO& si, bool position);

  CWheelNotches m_wheel;  // wheel movement short of a whole row or page
};
