// The cells and the row of a quote list. A cell keeps its value and a printf format, never
// a ready text: the report control formats the caption when it draws the cell, and sorts
// by the value (a cell that shows "-" still sorts by the number it holds). CStockRowType
// turns one stock's real-time quote into the 20 cells of the quote-list columns and colours
// them by the rise, fall and equal rules; the lists rewrite its cells in place on every
// real-time broadcast (CStockListCtrl::UpdateRow, through RefreshFromQuote).
//
// Cells added with AddItem are owned by their record; the 20 cells of a row built from a
// quote live in one block of the row, which its record borrows. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "common/XString.h"
#include "platform/qt/report/ReportRecord.h"
#include "store/realtime/RealtimeRecord.h"

// Within this of zero a value shows "-" in a quote cell.
inline constexpr double kQuoteCellNearZero = 1e-6;

inline bool IsNearZero(double value) { return value >= -kQuoteCellNearZero && value <= kQuoteCellNearZero; }

// The stock's code text shown as its first six characters (the market letters cut off).
class CStockCodeType : public CXTPReportRecordItemText {
 public:
  explicit CStockCodeType(const char16_t* code = u"");
};

// Plain text: the stock's name, a watch-list category, a result-set title.
class CStockTextType : public CXTPReportRecordItemText {
 public:
  explicit CStockTextType(const char16_t* text = u"");
};

// A whole number; exactly 0 shows "-".
class CStockIntType : public CXTPReportRecordItemNumber {
 public:
  explicit CStockIntType(double value = 0);
  void SetIntValue(double value);
};

// A price or ratio with two (or three) decimals; near zero shows "-".
class CStockDoubleType : public CXTPReportRecordItemNumber {
 public:
  explicit CStockDoubleType(double value = 0, bool twoDecimals = true);
  void SetDoubleValue(double value, bool twoDecimals);
};

// A percentage, signed when above zero; near zero shows "-".
class CStockScaleType : public CXTPReportRecordItemNumber {
 public:
  explicit CStockScaleType(double value = 0);
  void SetScaleValue(double value);
};

// A price change, signed when above zero, two or three decimals; near zero shows "-".
class CStockZhangDieType : public CXTPReportRecordItemNumber {
 public:
  explicit CStockZhangDieType(double value = 0, bool twoDecimals = true);
};

// A finance ratio followed by the mark of its report quarter (① to ④ for 1 to 4).
class CStockSylType : public CXTPReportRecordItemNumber {
 public:
  explicit CStockSylType(double value = 0, int quarter = -1);
  int m_nQuarter;
};

// One stock's quote as the 20 cells of the quote-list columns, then whatever a list appends
// (a category or a result-set title).
class CStockRowType : public CXTPReportRecord {
 public:
  // The cells of the columns, by item index.
  enum Column {
    kNo = 0, kCode, kName, kPE, kPB, kPrice, kChange, kChangePercent, kVolumeRatio, kRiseSpeed, kVolume,
    kTurnover, kCurrentVolume, kLastClose, kOpen, kHigh, kLow, kAmount, kAmplitude, kAverage,
    kColumnCount
  };

  // An empty row of no stock (-1) and no cells.
  CStockRowType();
  // The code and name are copied; the quote is only read.
  CStockRowType(int serial, int stockId, const CXStringT& code, const CXStringT& name,
                const tag_REALTIME_STRUCT& quote);
  ~CStockRowType() override;

  // Colours every cell there is from the quote.
  void UpdateColors(const tag_REALTIME_STRUCT& quote);
  // The real-time refresh of a row of at least the 20 cells (fewer: nothing): columns 3 to
  // 19 take the quote's figures, each only when it moved by 1e-6 or more, with their
  // formats; then UpdateColors.
  void RefreshFromQuote(const tag_REALTIME_STRUCT& quote);
  // Asks the processor to bring the row's figures closer ahead of a refresh (a hint only).
  void PrefetchCells() const;

  int m_nStockID = -1;

 protected:
  void UpdateItems() override;

 private:
  // The 20 cells of a row built from a quote, in one block the record lends them from.
  struct Cells;
  std::unique_ptr<Cells> m_cells;

  // The refreshed columns (3 to 19) of a row built from a quote as plain values: a
  // broadcast rewrites them by the thousand, so it writes these few neighbouring lines and
  // leaves the cells behind until something looks at them (UpdateItems). Formats are
  // indexes into a table of the constant formats the refresh uses.
  static constexpr int kFirstFigure = kPE;
  static constexpr int kFigureCount = kColumnCount - kFirstFigure;
  struct Figures {
    double value[kFigureCount] = {};
    COLORREF color[kFigureCount] = {};
    uint8_t format[kFigureCount] = {};
    int quarter = -1;
  };
  Figures m_figures;
  // Takes the cells' state into the figures; false when a cell holds a format the table
  // does not know (someone set one of their own): the cells are then refreshed themselves.
  bool TakeFiguresFromCells();
  void RefreshFigures(const tag_REALTIME_STRUCT& quote);
};

// Stores the value in a price-change cell with CStockZhangDieType's format.
void SetZhangDieItemValue(CXTPReportRecordItemNumber* cell, double value, bool twoDecimals);
// Stores the value in a finance-ratio cell with the format of the cell's quarter.
void SetItemQuarterValue(CStockSylType* cell, double value);
// The value rounded half away from zero to `digits` decimals (none for 0 or fewer).
double RoundToDigits(int digits, double value);
// The trade side as the colour rule reads it: 0 gives 1, 1 gives 0, anything else 2.
int MapZhangDieState(int state);
// Whether a price rounded to two decimals and to three agrees within 1e-6: then prices of
// that kind show two decimals, otherwise three.
bool IsTwoDecimalPrice(double value);
// The steps of a refresh, on one cell. A price: when it moved by 1e-6 or more, the value
// with two decimals or three as the value asks (SetPriceCell). A price change: the same with
// SetZhangDieItemValue's format. A finance ratio: SetItemQuarterValue when it moved, then
// the quarter and its format when the quarter differs.
void RefreshPriceCell(CXTPReportRecordItemNumber* cell, double value);
void RefreshChangeCell(CXTPReportRecordItemNumber* cell, double value);
void RefreshQuarterCell(CStockSylType* cell, int quarter, double value);
// Stores a price with "%.2lf" or "%.3lf", "-" near zero; a percentage with PercentFormat's.
void SetPriceCell(CXTPReportRecordItemNumber* cell, bool twoDecimals, double value);
void SetPercentCell(CXTPReportRecordItemNumber* cell, double value);
// Sets the cell's format when it differs (formats are short constants: most copies are
// only a compare).
void SetCellFormat(CXTPReportRecordItem* cell, const char16_t* format);
// The format of a finance ratio for a quarter index, and of a percentage.
const char16_t* QuarterFormat(int quarter);
const char16_t* PercentFormat(double value);
