// CStockListCtrlBase: the report control every quote list of the program is built on. It
// gives the kit's control the quote lists' look (CStockListCtrlPaintManager and
// CStockListCtrlHeader: 20-pixel rows, black, dotted row lines and solid column lines in
// 0x0A0A0A, no text in an empty list), columns that keep their widths so the list scrolls
// sideways, and the program's own thin vertical scroll bar along the right edge in place of
// the window's. A click on a column header sorts the rows and then calls OnRowsReordered,
// the one virtual operation the quote lists add.
//
// Ownership: the control owns its records, rows, columns, paint manager, header and its
// scroll bar object. UI thread only; the lists take the quote-list lock (GetQuoteListLock)
// around their record changes.
#pragma once

#include "app/widgets/StockScrollBar.h"
#include "platform/qt/frame/Mdi.h"
#include "platform/qt/report/ReportControl.h"
#include "platform/qt/window/RuntimeClass.h"

// The custom scroll bar's child id and default width.
inline constexpr UINT kStockListScrollBarId = 9997;
inline constexpr int kStockListScrollBarWidth = 15;

class CStockListCtrlBase : public CXTPReportControl {
  DECLARE_DYNCREATE(CStockListCtrlBase)

 public:
  CStockListCtrlBase();
  ~CStockListCtrlBase() override;

  // The report window, then its custom scroll bar; false, with nothing more made, when the
  // report window cannot be created.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, CCreateContext* context = nullptr);
  // The custom scroll bar (child 9997) of a report window made another way (the tab
  // control's page factories).
  bool CreateCustomScrollBar();

  // Grouped by any column: ungroups; otherwise groups by the first column of that internal
  // name (none: nothing).
  void ToggleGroupByColumn(const char16_t* internalName);
  // Scroll range 0 .. rows - 1 set again, copied to the custom bar; redraws.
  void ResetVerticalScrollRange();
  // The custom bar's strip width (15 by default; the panels use 12).
  void SetCustomScrollBarWidth(int width);
  int GetCustomScrollBarWidth() const { return m_nCustomScrollWidth; }
  CStockListCtrlScrollBar& GetCustomScrollBar() { return m_wndScrollBar; }

  void AdjustScrollBars() override;
  void DrawNoItems(CDC* dc, const CRect& rcRows) override;
  // After a header click re-sorted the rows; empty here.
  virtual void OnRowsReordered(int column);

 protected:
  CStockListCtrlScrollBar m_wndScrollBar;
  bool m_bCustomScrollBar = true;
  int m_nCustomScrollWidth = kStockListScrollBarWidth;
};
