// How a report control looks: its colours, fonts, row and header metrics, grid lines,
// and the drawing operations a subclass may replace (cell captions, column header
// backgrounds, group rows). The control owns its paint manager.
//
// The colours start from the system colours they stand for; a subclass sets its own in
// its constructor. RefreshMetrics measures the fonts again (row and header heights);
// SetRowHeight fixes the row height after it.
// Thread: the UI thread.
#pragma once

#include "common/XString.h"
#include "platform/qt/gdi/GdiObjects.h"
#include "platform/qt/report/ReportRecord.h"
#include "platform_qt_export.h"

class CXTPReportColumn;
class CXTPReportGroupRow;
class CXTPReportHeader;

enum XTPReportColumnStyle { xtpReportColumnShaded = 0, xtpReportColumnFlat = 1 };
enum XTPReportGridStyle {
  xtpReportGridNoLines = 0,
  xtpReportGridSmallDots = 1,
  xtpReportGridLargeDots = 2,
  xtpReportGridDashes = 3,
  xtpReportGridSolid = 4
};

class PLATFORM_QT_EXPORT CXTPReportPaintManager {
 public:
  CXTPReportPaintManager();
  virtual ~CXTPReportPaintManager();
  CXTPReportPaintManager(const CXTPReportPaintManager&) = delete;
  CXTPReportPaintManager& operator=(const CXTPReportPaintManager&) = delete;

  // Colours (COLORREF).
  COLORREF m_clrBtnFace;              // button face: the header's columns
  COLORREF m_clrBtnText;              // button text
  COLORREF m_clrControlDark;          // 3-D shadow: header edges
  COLORREF m_clrControlLightLight;    // 3-D highlight: header edges
  COLORREF m_clrControlBack;          // window: the control's background
  COLORREF m_clrWindowText;           // cell text without a colour of its own
  COLORREF m_clrHighlight;            // selected row, control focused
  COLORREF m_clrHighlightText;        // its text
  COLORREF m_clrSelectedRow;          // selected row, control not focused
  COLORREF m_clrSelectedRowText;      // its text
  COLORREF m_clrHeaderControl;        // header background (from the button face)
  COLORREF m_clrCaptionText;          // header captions (from the button text)
  COLORREF m_clrGroupRowText;         // group row captions
  COLORREF m_clrGroupShadeBorder;     // the line under a group row
  COLORREF m_clrGridLine;             // grid lines

  CFont m_fontText;     // cells and the no-items text
  CFont m_fontBoldText; // group rows
  CFont m_fontCaption;  // header captions
  // Shown in an empty control (DrawNoItems); empty: nothing.
  CXStringT m_strNoItems;

  void SetTextFont(const LOGFONT& font);
  void SetCaptionFont(const LOGFONT& font);
  // Measures the fonts again: row height from the text font, header height from the
  // caption font.
  virtual void RefreshMetrics();
  int GetRowHeight() const { return m_nRowHeight; }
  void SetRowHeight(int height) { m_nRowHeight = height > 0 ? height : 1; }
  int GetHeaderHeight() const { return m_nHeaderHeight; }
  void SetHeaderHeight(int height) { m_nHeaderHeight = height >= 0 ? height : 0; }

  void SetColumnStyle(XTPReportColumnStyle style) { m_columnStyle = style; }
  XTPReportColumnStyle GetColumnStyle() const { return m_columnStyle; }
  void SetGridStyle(BOOL vertical, XTPReportGridStyle style);
  XTPReportGridStyle GetGridStyle(BOOL vertical) const { return vertical ? m_verticalGrid : m_horizontalGrid; }

  // Draws the caption of one cell: metrics->strText in args->rcItem (less a margin) by
  // the column's alignment, on one line with an ellipsis, in the DC's current font and
  // text colour, which the control has set from the metrics.
  virtual void DrawItemCaption(XTP_REPORTRECORDITEM_DRAWARGS* args, XTP_REPORTRECORDITEM_METRICS* metrics);
  // The background of one column's header cell: shaded, the face with 3-D edges; flat,
  // the face with a divider on the right.
  virtual void DrawColumnBackground(CDC* dc, CXTPReportColumn* column, CRect rcColumn);
  // A column's header caption and, when the column is sorted, its direction mark.
  virtual void DrawColumn(CDC* dc, CXTPReportColumn* column, CRect rcColumn);
  // A group row over the full width: expander mark, caption, a line under it.
  virtual void DrawGroupRow(CDC* dc, CXTPReportGroupRow* row, CRect rcRow);
  // One grid line from (x1, y1) to (x2, y2), horizontal or vertical, in the grid style.
  void DrawGridLine(CDC* dc, BOOL vertical, int x1, int y1, int x2, int y2);

  // The width of the expander box at the start of a group row.
  static constexpr int kExpanderWidth = 16;
  // Space left and right of a caption inside its cell.
  static constexpr int kTextMargin = 3;

 protected:
  int m_nRowHeight = 18;
  int m_nHeaderHeight = 20;
  XTPReportColumnStyle m_columnStyle = xtpReportColumnShaded;
  XTPReportGridStyle m_horizontalGrid = xtpReportGridSolid;
  XTPReportGridStyle m_verticalGrid = xtpReportGridNoLines;
};
