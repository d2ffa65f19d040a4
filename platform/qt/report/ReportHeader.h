// The header of a report control: the column captions above the rows. A click on a
// sortable column sorts the rows by it (again: the other way round) when the button goes
// down; a press on the edge between two columns drags the left column's width, and the
// end of that drag is sent to the parent as XTP_NM_REPORT_HEADER_ENDTRACK. With
// automatic column sizing on, the automatically sized columns share the control's width
// and the list does not scroll sideways; off, every column keeps its width.
//
// A subclass may replace the drawing and the mouse handling; its mouse handlers get
// points in the control's client coordinates. The control owns its header.
// Thread: the UI thread.
#pragma once

#include <vector>

#include "platform/qt/gdi/Dc.h"
#include "platform/qt/gdi/Geometry.h"
#include "platform_qt_export.h"

class CXTPReportControl;
class CXTPReportColumn;
class CXTPReportColumns;

class PLATFORM_QT_EXPORT CXTPReportHeader {
 public:
  CXTPReportHeader(CXTPReportControl* control, CXTPReportColumns* columns);
  virtual ~CXTPReportHeader() = default;
  CXTPReportHeader(const CXTPReportHeader&) = delete;
  CXTPReportHeader& operator=(const CXTPReportHeader&) = delete;

  CXTPReportControl* GetControl() const { return m_pControl; }

  void SetAutoColumnSizing(BOOL autoSizing);
  BOOL IsAutoColumnSizing() const { return m_bAutoColumnSizing; }

  // Draws the captions in `rcHeader` (the header band); frozen columns stay at the left,
  // the others move by the control's left offset.
  virtual void Draw(CDC* dc, CRect rcHeader, int leftOffset);
  // The column whose header cell holds the point (client coordinates); null when none.
  CXTPReportColumn* HitTest(CPoint point) const;

  virtual void OnLButtonDown(CPoint point);
  virtual void OnLButtonUp(CPoint point);
  virtual void OnMouseMove(UINT flags, CPoint point);
  // Ends a column drag without its notification and forgets the pressed column.
  void ResetMouseMode();
  BOOL IsTracking() const { return m_pResizeColumn != nullptr; }

  // Half the width of the zone around a column's right edge that grabs it.
  static constexpr int kResizeZone = 3;
  // A column is never dragged narrower than this.
  static constexpr int kMinColumnWidth = 4;

 protected:
  // The column whose right edge is under the point (the one to resize); null when none.
  CXTPReportColumn* HitResizeEdge(CPoint point) const;

  CXTPReportControl* m_pControl;
  CXTPReportColumns* m_pColumns;
  BOOL m_bAutoColumnSizing = TRUE;
  CXTPReportColumn* m_pResizeColumn = nullptr;
  int m_nResizeStartX = 0;
  int m_nResizeStartWidth = 0;
};
