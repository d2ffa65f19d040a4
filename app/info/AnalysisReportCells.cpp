/*
 * Gives the report lists' cells a common font rule and lets new quotes refresh them in place. The
 * constructors drop the cell's own font, so the one SetReportListFonts puts on the list applies.
 * Each Update ignores a change too small to count and returns false; otherwise it rewrites the
 * cell and returns true, which tells the caller that something changed.
 */
#include "app/info/AnalysisReportCells.h"

#include <cmath>

#include "guicommon/Panecommon.h"
#include "platform/qt/ReportControl.h"

namespace {

constexpr const char16_t* kWanFormat = u"%.0lf万";

// Moved by 1e-6 or more.
bool Moved(const CXTPReportRecordItemNumber& cell, double value) {
  // The difference counts in both directions. A new value that is NaN compares false and leaves
  // the cell alone.
  return std::fabs(cell.GetValue() - value) >= kQuoteCellNearZero;
}

// The lists set the control's font; a cell carries none of its own.
template <class Cell>
Cell& InListFont(Cell& cell) {
  cell.SetFont(nullptr);
  return cell;
}

}  // namespace

void SetReportListFonts(CXTPReportControl& list) {
  LOGFONT font{};
  SongTi_12_6_Font.GetLogFont(&font);
  list.GetPaintManager()->SetTextFont(font);
  list.GetPaintManager()->SetCaptionFont(font);
}

CBKFX_StockTextType::CBKFX_StockTextType(const char16_t* text) : CStockTextType(text) { InListFont(*this); }

CBKFX_StockCodeType::CBKFX_StockCodeType(const char16_t* code) : CStockCodeType(code) { InListFont(*this); }

CBKFX_StockIntType::CBKFX_StockIntType(double value) : CStockIntType(value) {
  InListFont(*this);
  SetReportValue(value);
}

void CBKFX_StockIntType::SetReportValue(double value) {
  SetIntValue(value);
  // Strictly above the limit; a value equal to it keeps the plain integer format.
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
  // The format string doubles as the mark of a shortened cell. m_dValue keeps the full number and
  // is divided only here, so a shortened 1234567 shows as 123万.
  if (m_strFormatString != kWanFormat) return CStockIntType::GetCaption(column);
  CXStringT caption;
  caption.Format(kWanFormat, m_dValue / 10000.0);
  return caption;
}

CBKFX_StockDoubleType::CBKFX_StockDoubleType(double value, bool twoDecimals) : CStockDoubleType(value, twoDecimals) {
  InListFont(*this);
}

bool CBKFX_StockDoubleType::Update(double value, bool alwaysTwoDecimals) {
  if (!Moved(*this, value)) return false;
  // The number of decimals is chosen again for each new value, unless the caller forces two.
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
    // Writes the stored value again even if it has not moved, after the new quarter is in place,
    // so the cell is refreshed for a change of quarter alone.
    SetItemQuarterValue(this, m_dValue);
    changed = true;
  }
  return changed;
}
