/*
 * Sets up the report lists of the analysis pages and keeps their cells up to date. OnCreate builds
 * the columns from the table given to the constructor and registers for broadcasts, which
 * WindowProc turns into Refresh or a redraw; a derived list supplies Refresh. A cell's Update
 * compares the new figure with the stored one through Moved, and its result tells the caller
 * whether the cell changed. Column setup, watch-list redraws and double-clicks run under the
 * quote-list lock.
 */
#include "app/info/analysis/AnalysisReportCells.h"

#include <cmath>

#include "common/ShareSection.h"
#include "dispatch/Relayhub.h"
#include "guicommon/Panecommon.h"
#include "platform/qt/report/ReportControl.h"
#include "platform/qt/window/WinApp.h"
#include "store/recent/RecallStockMemoryDb.h"

namespace {

// Doubles as a mark: GetCaption knows from this format string that the value has to be divided.
constexpr const char16_t* kWanFormat = u"%.0lf万";

// Moved by 1e-6 or more.
bool Moved(const CXTPReportRecordItemNumber& cell, double value) {
  // The comparison is with the last stored figure, so small steps add up: from 10, a move to
  // 10.0000006 is ignored, but a further one to 10.0000012 counts. A NaN fails the test and counts
  // as unmoved.
  return std::fabs(cell.GetValue() - value) >= kQuoteCellNearZero;
}

// The lists set the control's font; a cell carries none of its own.
template <class Cell>
Cell& InListFont(Cell& cell) {
  cell.SetFont(nullptr);
  return cell;
}

}  // namespace

// ---------------------------------------------------------------- the lists

CAnalysisReportListCtrl::CAnalysisReportListCtrl(const ColumnInfo* columns, int count, bool live)
    : m_pColumns(columns), m_nColumns(count), m_bLive(live) {
  m_nCustomScrollWidth = 12;
}

int CAnalysisReportListCtrl::OnCreate(LPCREATESTRUCT createStruct) {
  // The report control's own creation: these columns, not the quote list's.
  if (CStockListCtrlBase::OnCreate(createStruct) == -1) return -1;
  {
    CShareSectionGuard lock(&GetQuoteListLock());
    for (int i = 0; i < m_nColumns; ++i) {
      auto* column = new CXTPReportColumn(i, m_pColumns[i].caption, m_pColumns[i].width, TRUE, XTP_REPORT_NOICON, TRUE, TRUE);
      column->SetAlignment(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      AddColumn(column);
    }
    SetFreezeColumnsCount(2);
  }
  LOGFONT font{};
  SongTi_12_6_Font.GetLogFont(&font);
  GetPaintManager()->SetTextFont(font);
  GetPaintManager()->SetCaptionFont(font);
  if (m_bLive) CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateRealTime);
  CRelayhub::RegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  return 0;
}

void CAnalysisReportListCtrl::OnDestroy() {
  CRelayhub::UnRegisterMsg(m_hWnd, SMT_UpdateCustomChoiceLibChanged);
  CStockListCtrl::OnDestroy();
}

LRESULT CAnalysisReportListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == StockMessage(SMT_UpdateRealTime)) {
    // Answered with 1 even when the list is not live, so the quote list's own handling does not
    // see this broadcast.
    if (m_bLive) Refresh();
    return 1;
  }
  if (message == StockMessage(SMT_UpdateCustomChoiceLibChanged)) {
    // The colours change only at the next refresh.
    CShareSectionGuard lock(&GetQuoteListLock());
    RedrawControl();
    return 1;
  }
  return CStockListCtrl::WindowProc(message, wParam, lParam);
}

int CAnalysisReportListCtrl::DoubleClickedRecord(UINT flags, CPoint point) {
  // Kept aside because the window can go during the kit's handling, and m_hWnd may then no longer
  // name it.
  const HWND self = m_hWnd;
  CShareSectionGuard lock(&GetQuoteListLock());
  CStockListCtrlBase::OnLButtonDblClk(flags, point);
  if (!::IsWindow(self)) return -1;
  return StockIdOfRow(HitTest(point));
}

void SelectStockFromAnalysisList(int stockId) {
  // -1 is what DoubleClickedRecord returns for no stock, so its result can be passed on unchecked.
  if (stockId < 0) return;
  CRecallStockMemoryDb::AddRecallStock(stockId, false);
  CWinApp* app = AfxGetApp();
  const HWND main = app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->m_hWnd : 0;
  CRelayhub::SelectStock(main, stockId, true, false);
}

// ---------------------------------------------------------------- the cells

CBKFX_StockTextType::CBKFX_StockTextType(const char16_t* text) : CStockTextType(text) { InListFont(*this); }

CBKFX_StockCodeType::CBKFX_StockCodeType(const char16_t* code) : CStockCodeType(code) { InListFont(*this); }

CBKFX_StockIntType::CBKFX_StockIntType(double value) : CStockIntType(value) {
  InListFont(*this);
  SetReportValue(value);
}

void CBKFX_StockIntType::SetReportValue(double value) {
  SetIntValue(value);
  // Must follow SetIntValue, which chooses the ordinary format. The limit itself and large
  // negative values keep that one: 1,000,000 shows in full, 1,000,001 as "100万".
  if (value > kReportCellWanLimit) SetCellFormat(this, kWanFormat);
}

bool CBKFX_StockIntType::Update(double value) {
  if (!Moved(*this, value)) return false;
  SetReportValue(value);
  SetBackgroundColor(0x000000);
  SetTextColor(0xFFFFFF);
  return true;
}

CXStringT CBKFX_StockIntType::GetCaption(CXTPReportColumn* column) const {
  if (m_strFormatString != kWanFormat) return CStockIntType::GetCaption(column);
  CXStringT caption;
  // Rounded to whole units: 1,236,000 gives 123.6 and shows as "124万", while m_dValue stays
  // 1,236,000.
  caption.Format(kWanFormat, m_dValue / 10000.0);
  return caption;
}

CBKFX_StockDoubleType::CBKFX_StockDoubleType(double value, bool twoDecimals) : CStockDoubleType(value, twoDecimals) {
  InListFont(*this);
}

bool CBKFX_StockDoubleType::Update(double value, bool alwaysTwoDecimals) {
  if (!Moved(*this, value)) return false;
  SetDoubleValue(value, alwaysTwoDecimals || IsTwoDecimalPrice(value));
  return true;
}

CBKFX_StockScaleType::CBKFX_StockScaleType(double value) : CStockScaleType(value) { InListFont(*this); }

bool CBKFX_StockScaleType::Update(double value) {
  if (!Moved(*this, value)) return false;
  SetScaleValue(value);
  return true;
}

CBKFX_StockZhangDieType::CBKFX_StockZhangDieType(double value, bool twoDecimals)
    : CStockZhangDieType(value, twoDecimals) {
  InListFont(*this);
}

bool CBKFX_StockZhangDieType::Update(double value) {
  if (!Moved(*this, value)) return false;
  SetZhangDieItemValue(this, value, IsTwoDecimalPrice(value));
  return true;
}

CBKFX_StockSylType::CBKFX_StockSylType(double value, int quarter) : CStockSylType(value, quarter) { InListFont(*this); }

bool CBKFX_StockSylType::Update(double value, int quarter) {
  bool changed = false;
  if (Moved(*this, value)) {
    SetItemQuarterValue(this, value);
    changed = true;
  }
  if (quarter != m_nQuarter) {
    m_nQuarter = quarter;
    // Formats the stored m_dValue, not the argument, so a new quarter does not let in a value that
    // Moved turned down. When both changed, the first call still used the old quarter and this one
    // sets the final text.
    SetItemQuarterValue(this, m_dValue);
    changed = true;
  }
  return changed;
}
