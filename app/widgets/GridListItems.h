// What the second owner-drawn grid shows: the layout record shared by the grid, its
// columns, cells and rows; typed columns with a prototype cell each; cells that format
// their own text (text, integer, floating point) and ask to be highlighted when their value
// changes; rows of one cell per column; and the column and row sets that make them.
//
// The grid owns the layout, both sets and the highlight set; columns, cells and rows only
// point at them. A highlighted cell sits in the highlight set until the grid's timer has
// shown its three highlight phases; the grid takes a row's cells out of the set before it
// deletes the row.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "common/XString.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/gdi/Geometry.h"

class CSpecialList2_RowItemBase;
class CSpecialList2_ColumnSet;
class CSpecialList2_Row;

// The cells whose highlight is running, in no particular order.
using CSpecialList2_HighlightSet = std::set<CSpecialList2_RowItemBase*>;

struct CSpecialList2_Layout {
  COLORREF crBackground = 0;           // body, header and resting cell fill; line under unselected rows
  COLORREF crSelectedLine = 0x00C0C0;  // line under the selected row
  int nOriginX = 0;                    // left edge of header and cells
  int nOriginY = 0;                    // top of the header
  int nHeaderHeight = 30;
  int nRowHeight = 22;
  int nFrozenColumns = 5;              // leading columns that never scroll horizontally
  int nFitColumns = 0;                 // computed: columns that fit the header, plus the one cut
  int nExtraScrollColumns = 1;         // added to the column count for the horizontal range
  int nFirstScrolledColumn = 0;        // horizontal position: columns after the frozen ones scrolled out
  int nRowsPerPage = 0;                // computed
  int nLastPage = 0;                   // computed
  int nTotalRows = 0;                  // set by the owner: rows of the whole data set
  int nPage = 0;                       // vertical position: the page shown
  int nSelectedRow = -1;               // index into the rows of the page
  int nSortColumn = -1;
  int nSortState = 0;                  // 0 no mark, 1 first click (down), 2 second click (up)
  CRect rcHeader;
  CRect rcCells;
  CRect rcHScroll;                     // empty while the bar is hidden
  CRect rcVScroll;
  CRect rcBody;                        // header and cells: {nOriginX, client top, cells right, cells bottom}
  CRect rcClient;                      // client rectangle of the last layout
};

class CSpecialList2_ColumnItemBase {
 public:
  // Takes the prototype cell, whose column becomes this one.
  CSpecialList2_ColumnItemBase(int index, CSpecialList2_Layout* layout, CSpecialList2_HighlightSet* highlights,
                               std::unique_ptr<CSpecialList2_RowItemBase> prototype);
  virtual ~CSpecialList2_ColumnItemBase();
  CSpecialList2_ColumnItemBase(const CSpecialList2_ColumnItemBase&) = delete;
  CSpecialList2_ColumnItemBase& operator=(const CSpecialList2_ColumnItemBase&) = delete;

  // Laid out with an x range (hidden columns have none).
  bool IsShown() const { return nLeft != nRight && nRight > 0; }

  int nIndex;
  int nLeft = 0;
  int nRight = 0;
  int nWidth = 0;
  CXStringT strTitle;
  UINT uHeaderFormat = 0x24;  // DT_VCENTER | DT_SINGLELINE
  UINT uCellFormat = 0x24;
  bool bDashForZero = false;
  bool bShowSign = false;
  bool bAppendPercent = false;
  bool bFlashOnChange = false;
  CFont* pHeaderFont;
  CFont* pCellFont;
  int nColumnId = 0;   // free for the owner
  int nUserData = 0;   // free for the owner
  CSpecialList2_Layout* pLayout;
  std::unique_ptr<CSpecialList2_RowItemBase> pPrototype;
  CSpecialList2_HighlightSet* pHighlightSet;
};

// A cell. The setters of the other types do nothing and their getters answer 0.
class CSpecialList2_RowItemBase {
 public:
  CSpecialList2_RowItemBase(CSpecialList2_ColumnItemBase* column, CSpecialList2_Row* row)
      : pColumn(column), pRow(row) {}
  virtual ~CSpecialList2_RowItemBase() = default;
  CSpecialList2_RowItemBase(const CSpecialList2_RowItemBase&) = delete;
  CSpecialList2_RowItemBase& operator=(const CSpecialList2_RowItemBase&) = delete;

  virtual void SetText(const CXStringT& text, bool flash);
  virtual CXStringT GetText() const { return strText; }
  virtual void SetFloat(float value, int decimals, bool flash);
  virtual float GetFloat() const { return 0.0f; }
  virtual void SetDouble(double value, int decimals, bool flash);
  virtual double GetDouble() const { return 0.0; }
  virtual void SetInt(int value, bool flash);
  virtual int GetInt() const { return 0; }
  // A resting cell of the same type for the column and row, its value 0 already formatted.
  virtual std::unique_ptr<CSpecialList2_RowItemBase> Clone(CSpecialList2_ColumnItemBase* column,
                                                           CSpecialList2_Row* row) const = 0;

  CSpecialList2_ColumnItemBase* pColumn;
  CSpecialList2_Row* pRow;
  CXStringT strText;
  int nFlashState = 3;  // 0, 1, 2: highlight phases; 3: resting

 protected:
  // Into the grid's highlight set (once), at the first phase.
  void RequestHighlight();
  bool FlashesOnChange() const { return pColumn != nullptr && pColumn->bFlashOnChange; }
};

class CSpecialList2_RowItem_Text : public CSpecialList2_RowItemBase {
 public:
  using CSpecialList2_RowItemBase::CSpecialList2_RowItemBase;
  void SetText(const CXStringT& text, bool flash) override;
  std::unique_ptr<CSpecialList2_RowItemBase> Clone(CSpecialList2_ColumnItemBase* column,
                                                   CSpecialList2_Row* row) const override;
};

class CSpecialList2_RowItem_Int : public CSpecialList2_RowItemBase {
 public:
  using CSpecialList2_RowItemBase::CSpecialList2_RowItemBase;
  void SetInt(int value, bool flash) override;
  int GetInt() const override { return nValue; }
  std::unique_ptr<CSpecialList2_RowItemBase> Clone(CSpecialList2_ColumnItemBase* column,
                                                   CSpecialList2_Row* row) const override;
  // strText from nValue by the column's switches.
  void FormatText();

  int nValue = 0;
};

class CSpecialList2_RowItem_Float : public CSpecialList2_RowItemBase {
 public:
  using CSpecialList2_RowItemBase::CSpecialList2_RowItemBase;
  void SetFloat(float value, int decimals, bool flash) override;
  float GetFloat() const override { return fValue; }
  std::unique_ptr<CSpecialList2_RowItemBase> Clone(CSpecialList2_ColumnItemBase* column,
                                                   CSpecialList2_Row* row) const override;
  // strText from fValue and nDecimals by the column's switches.
  void FormatText();

  int nDecimals = 2;
  float fValue = 0.0f;
};

// One row of the page: one cell per column, in column order.
class CSpecialList2_Row {
 public:
  CSpecialList2_Row(CSpecialList2_Layout* layout, CSpecialList2_ColumnSet* columns, int index)
      : pLayout(layout), pColumnSet(columns), nIndex(index) {}

  // The cell at the index; out of range says so in a message box and answers null.
  CSpecialList2_RowItemBase* GetCell(int index) const;

  CSpecialList2_Layout* pLayout;
  CSpecialList2_ColumnSet* pColumnSet;
  int nIndex;  // index in the row set at creation: the row's place on the page
  std::vector<std::unique_ptr<CSpecialList2_RowItemBase>> cells;
  void* pData = nullptr;  // free for the owner
};

class CSpecialList2_ColumnSet {
 public:
  CSpecialList2_ColumnSet(CSpecialList2_Layout* layout, CSpecialList2_HighlightSet* highlights)
      : pLayout(layout), pHighlightSet(highlights) {}

  // A new last column with a prototype cell of that type; returns it.
  CSpecialList2_ColumnItemBase* AddIntColumn(const CXStringT& title);
  CSpecialList2_ColumnItemBase* AddTextColumn(const CXStringT& title);
  CSpecialList2_ColumnItemBase* AddFloatColumn(const CXStringT& title);
  int GetCount() const { return static_cast<int>(columns.size()); }

  CSpecialList2_Layout* pLayout;
  std::vector<std::unique_ptr<CSpecialList2_ColumnItemBase>> columns;  // display order
  CSpecialList2_HighlightSet* pHighlightSet;

 private:
  CSpecialList2_ColumnItemBase* Append(const CXStringT& title, std::unique_ptr<CSpecialList2_RowItemBase> prototype);
};

class CSpecialList2_RowSet {
 public:
  CSpecialList2_RowSet(CSpecialList2_Layout* layout, CSpecialList2_ColumnSet* columns)
      : pLayout(layout), pColumnSet(columns) {}

  // A row with one clone of each column's prototype; the caller appends it (Append).
  std::unique_ptr<CSpecialList2_Row> NewRow() const;
  CSpecialList2_Row* Append(std::unique_ptr<CSpecialList2_Row> row);
  int GetCount() const { return static_cast<int>(rows.size()); }

  CSpecialList2_Layout* pLayout;
  CSpecialList2_ColumnSet* pColumnSet;
  std::vector<std::unique_ptr<CSpecialList2_Row>> rows;
};

// The out-of-range message box of the list containers (the application title as caption).
void SpecialList2RangeMessage(const CXStringT& text);
