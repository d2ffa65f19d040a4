/*
 * Paints quote lists in a dark scheme with a framed selection and header, and filters presses on
 * the header. The paint manager sets its colours once, in its constructor, and paints the
 * selection cell by cell. The header leaves the ordinary drawing and click handling to its base
 * class and adds the frame and the callback.
 */
#include "app/shell/base/StockListCtrlLook.h"

#include "guicommon/Panecommon.h"
#include "platform/qt/report/ReportColumn.h"
#include "platform/qt/report/ReportControl.h"
#include "platform/qt/report/ReportRow.h"

CStockListCtrlPaintManager::CStockListCtrlPaintManager() {
  m_clrBtnFace = 0x000000;
  m_clrBtnText = 0xFFFFFF;
  m_clrControlDark = 0x000000;
  m_clrControlLightLight = 0x000000;
  m_clrControlBack = 0x000000;
  m_clrHighlightText = 0x00FFFF;
  m_clrHeaderControl = 0x000000;
  m_clrCaptionText = 0xFFFFFF;
  m_clrSelectedRowText = 0xFFFFFF;
  // Group rows (watch-list categories, result sets): a light caption over a dim line.
  m_clrGroupRowText = 0xE0E0E0;
  m_clrGroupShadeBorder = 0x404040;
  SetColumnStyle(xtpReportColumnFlat);
  RefreshMetrics();
  SetRowHeight(20);
}

void CStockListCtrlPaintManager::DrawItemCaption(XTP_REPORTRECORDITEM_DRAWARGS* args,
                                                 XTP_REPORTRECORDITEM_METRICS* metrics) {
  CDC* dc = args->pDC;
  if (args->pRow != nullptr && args->pRow->IsSelected() && args->pControl != nullptr &&
      args->pControl->IsSelectionLookEnabled()) {
    dc->FillSolidRect(&args->rcItem, kStockListSelectionFill);
    // The frame spans the whole row, yet each selected cell draws it again, because the cell's
    // fill has just covered the part that crosses it.
    const CRect row = args->pRow->GetRect();
    dc->Draw3dRect(&row, kStockListSelectionLight, kStockListSelectionShadow);
    if (args->pItem != nullptr) {
      args->pItem->GetItemMetrics(args, metrics);
      if (metrics->clrForeground != XTP_REPORT_COLOR_DEFAULT) dc->SetTextColor(metrics->clrForeground);
    }
  }
  CXTPReportPaintManager::DrawItemCaption(args, metrics);
}

void CStockListCtrlPaintManager::DrawColumnBackground(CDC*, CXTPReportColumn*, CRect) {}

void CStockListCtrlHeader::Draw(CDC* dc, CRect rcHeader, int leftOffset) {
  CXTPReportHeader::Draw(dc, rcHeader, leftOffset);
  if (m_pControl == nullptr) return;
  CRect band;
  // The sides come from the control, so the frame crosses the full client width whatever width
  // rcHeader has.
  m_pControl->GetClientRect(&band);
  band.top = rcHeader.top;
  band.bottom = rcHeader.bottom;
  dc->Draw3dRect(&band, UITEMPLATE_PAGE_SPLITTER_COLOR, UITEMPLATE_PAGE_SPLITTER_COLOR);
}

void CStockListCtrlHeader::OnLButtonDown(CPoint point) {
  CXTPReportColumn* column = HitTest(point);
  // A press beside the columns or on column 0 ends here, with capture and mouse mode dropped, and
  // does not reach the callback.
  if (column == nullptr || column->GetIndex() < 1) {
    if (m_pControl != nullptr && CWnd::GetCapture() == m_pControl) ReleaseCapture();
    ResetMouseMode();
    return;
  }
  CXTPReportHeader::OnLButtonDown(point);
  if (m_onHeaderClick) m_onHeaderClick(column->GetIndex());
}
