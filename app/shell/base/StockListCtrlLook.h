// The dark look of the quote lists: black background, white and yellow text, a dark blue
// selection framed like a raised button, and a framed header whose first column (the row
// number) does not react to clicks.
#pragma once

#include <functional>

#include "platform/qt/report/ReportHeader.h"
#include "platform/qt/report/ReportPaintManager.h"

// The selected row's fill and frame.
inline constexpr COLORREF kStockListSelectionFill = 0x6A240A;
inline constexpr COLORREF kStockListSelectionLight = 0xFFFFFF;
inline constexpr COLORREF kStockListSelectionShadow = 0x555555;

class CStockListCtrlPaintManager : public CXTPReportPaintManager {
 public:
  CStockListCtrlPaintManager();

  void DrawItemCaption(XTP_REPORTRECORDITEM_DRAWARGS* args, XTP_REPORTRECORDITEM_METRICS* metrics) override;
  // The header keeps its background colour.
  void DrawColumnBackground(CDC* dc, CXTPReportColumn* column, CRect rcColumn) override;
};

class CStockListCtrlHeader : public CXTPReportHeader {
 public:
  using CXTPReportHeader::CXTPReportHeader;

  void Draw(CDC* dc, CRect rcHeader, int leftOffset) override;
  void OnLButtonDown(CPoint point) override;

  // The list's own part of a header click (its rows are renumbered there), with the
  // column's index; empty: nothing.
  std::function<void(int)> m_onHeaderClick;
};
