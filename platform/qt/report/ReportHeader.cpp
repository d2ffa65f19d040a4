// The report control's header: captions, sorting clicks and column drags.
#include "platform/qt/report/ReportHeader.h"

#include <algorithm>

#include "platform/qt/report/ReportControl.h"

// Draws the column captions and turns mouse input into sorting clicks or width drags, with column
// spans, the header band and the frozen count asked from the control each time. A press looks for
// a resize edge first and for a cell second, so a press that grabs an edge does not sort. A drag
// exists while m_pResizeColumn is set: OnLButtonDown sets it, OnMouseMove follows it, and
// OnLButtonUp or ResetMouseMode clears it. The start position and start width have meaning only
// during that time.
CXTPReportHeader::CXTPReportHeader(CXTPReportControl* control, CXTPReportColumns* columns)
    : m_pControl(control), m_pColumns(columns) {}

void CXTPReportHeader::SetAutoColumnSizing(BOOL autoSizing) {
  // Stored before the layout call, so a layout that asks IsAutoColumnSizing gets the new mode.
  m_bAutoColumnSizing = autoSizing;
  if (m_pControl != nullptr) m_pControl->AdjustLayout();
}

void CXTPReportHeader::Draw(CDC* dc, CRect rcHeader, int) {
  if (dc == nullptr || m_pControl == nullptr || rcHeader.IsRectEmpty()) return;
  CXTPReportPaintManager* paint = m_pControl->GetPaintManager();
  dc->FillSolidRect(&rcHeader, paint->m_clrHeaderControl);
  // Scrolled columns first, clipped to the right of the frozen ones, then the frozen ones.
  int frozenRight = rcHeader.left;
  for (int i = 0; i < m_pColumns->GetCount() && i < m_pControl->GetFreezeColumnsCount(); ++i) {
    int left = 0;
    int right = 0;
    m_pControl->GetColumnSpan(m_pColumns->GetAt(i), &left, &right);
    frozenRight = std::max(frozenRight, right);
  }
  for (int pass = 0; pass < 2; ++pass) {
    const int saved = dc->SaveDC();
    // Keeps scrolled captions from painting under the frozen ones. RestoreDC lifts the clip again
    // before the second pass; with no frozen columns frozenRight is still the band's left edge and
    // nothing is cut.
    if (pass == 0) dc->IntersectClipRect(frozenRight, rcHeader.top, rcHeader.right, rcHeader.bottom);
    for (int i = 0; i < m_pColumns->GetCount(); ++i) {
      CXTPReportColumn* column = m_pColumns->GetAt(i);
      const bool frozen = i < m_pControl->GetFreezeColumnsCount();
      if (frozen != (pass == 1) || !column->IsVisible()) continue;
      int left = 0;
      int right = 0;
      m_pControl->GetColumnSpan(column, &left, &right);
      if (right <= left || right <= rcHeader.left || left >= rcHeader.right) continue;
      const CRect rc(left, rcHeader.top, right, rcHeader.bottom);
      paint->DrawColumnBackground(dc, column, rc);
      paint->DrawColumn(dc, column, rc);
    }
    dc->RestoreDC(saved);
  }
}

CXTPReportColumn* CXTPReportHeader::HitTest(CPoint point) const {
  if (m_pControl == nullptr || !m_pControl->GetHeaderRect().PtInRect(point)) return nullptr;
  // Frozen columns lie over the scrolled ones.
  CXTPReportColumn* found = nullptr;
  for (int i = 0; i < m_pColumns->GetCount(); ++i) {
    CXTPReportColumn* column = m_pColumns->GetAt(i);
    int left = 0;
    int right = 0;
    m_pControl->GetColumnSpan(column, &left, &right);
    // The left edge belongs to the column and the right edge does not: with spans 0 to 50 and 50
    // to 90, x = 50 hits the second column.
    if (point.x < left || point.x >= right) continue;
    if (i < m_pControl->GetFreezeColumnsCount()) return column;
    if (found == nullptr) found = column;
  }
  return found;
}

CXTPReportColumn* CXTPReportHeader::HitResizeEdge(CPoint point) const {
  if (m_pControl == nullptr || !m_pControl->GetHeaderRect().PtInRect(point)) return nullptr;
  CXTPReportColumn* found = nullptr;
  for (int i = 0; i < m_pColumns->GetCount(); ++i) {
    CXTPReportColumn* column = m_pColumns->GetAt(i);
    if (!column->IsVisible()) continue;
    int left = 0;
    int right = 0;
    m_pControl->GetColumnSpan(column, &left, &right);
    // With the right edge at 100, x from 97 to 102 grabs it. The search goes on after a match, so
    // where zones overlap the last column wins, which lets a column dragged very narrow be widened
    // again.
    if (right > left && point.x >= right - kResizeZone && point.x < right + kResizeZone) found = column;
  }
  return found;
}

void CXTPReportHeader::OnLButtonDown(CPoint point) {
  if (m_pControl == nullptr) return;
  if (CXTPReportColumn* edge = HitResizeEdge(point)) {
    m_pResizeColumn = edge;
    m_nResizeStartX = point.x;
    m_nResizeStartWidth = m_pControl->GetColumnDrawWidth(edge);
    // Capture keeps the moves and the release coming when the pointer leaves the control during
    // the drag.
    m_pControl->SetCapture();
    return;
  }
  CXTPReportColumn* column = HitTest(point);
  if (column != nullptr && column->IsSortable()) m_pControl->OnHeaderColumnClick(column);
}

void CXTPReportHeader::OnMouseMove(UINT, CPoint point) {
  if (m_pResizeColumn == nullptr) return;
  // Counted from the press, not from the previous move, so distance lost at the minimum is not
  // added up. A width of 80 pressed at x = 200 becomes 110 at 230; at 100 it would be -20 and is
  // held at 4.
  const int width = std::max(kMinColumnWidth, m_nResizeStartWidth + point.x - m_nResizeStartX);
  if (width != m_pResizeColumn->GetWidth()) m_pResizeColumn->SetWidth(width);
}

void CXTPReportHeader::OnLButtonUp(CPoint point) {
  if (m_pResizeColumn == nullptr) return;
  // Applies the final position; this has to come before the column is cleared, since OnMouseMove
  // does nothing without one.
  OnMouseMove(0, point);
  // Cleared before the capture and notification calls, so code they reach already sees IsTracking
  // as false.
  m_pResizeColumn = nullptr;
  if (m_pControl != nullptr) {
    if (CWnd::GetCapture() == m_pControl) ReleaseCapture();
    m_pControl->SendHeaderEndTrack();
  }
}

// The width reached so far stays, and a later OnLButtonUp returns at once.
void CXTPReportHeader::ResetMouseMode() { m_pResizeColumn = nullptr; }
