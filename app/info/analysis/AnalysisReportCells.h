// The cells of the sector analysis lists (the CBKFX_ family) and of the ex-rights search list
// (the CQXSearch_ family). They follow the quote-list cells' rules (a dash for zero, two or
// three decimals, signed percentages, the quarter mark of a ratio) with two differences: they
// draw in the list's own font, and an Integer cell shows a value above 1,000,000 in units of
// ten thousand ("123万"). The cell keeps the undivided value, so sorting and the refreshes'
// change tests see the real figure; only the shown text is divided.
//
// A cell's Update takes a new value by the lists' refresh rule: a value within 1e-6 of the
// stored one changes nothing; otherwise the value is stored and the format chosen again.
// UI thread only: the kit owns the cells through their record.
#pragma once

#include "app/quotes/lists/StockListCtrl.h"
#include "app/quotes/lists/StockRowType.h"

// What the sector lists, the member list and the ex-rights list share: the report control's
// own creation with their column table (auto-sizing, sortable, centred, the first two frozen),
// cells and headers in SongTi_12_6_Font, a 12-pixel scroll bar, a redraw on a watch-list
// change (type 23) and, for a live list, Refresh on every real-time broadcast (type 34).
class CAnalysisReportListCtrl : public CStockListCtrl {
 public:
  CAnalysisReportListCtrl(const ColumnInfo* columns, int count, bool live);

  // Every row's figures again; one redraw. Nothing here.
  virtual void Refresh() {}

 protected:
  int OnCreate(LPCREATESTRUCT createStruct) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The kit's double-click handling under the quote-list lock, then the record id of the row
  // under the point: -1 for none, for a group row, and when the window went meanwhile.
  int DoubleClickedRecord(UINT flags, CPoint point);

 private:
  const ColumnInfo* m_pColumns;
  int m_nColumns;
  bool m_bLive;
};

// A stock double-clicked in an analysis list: added to the recent stocks and selected in the
// whole program, without a switch to the intraday page.
void SelectStockFromAnalysisList(int stockId);

// Values above this show in units of ten thousand.
inline constexpr double kReportCellWanLimit = 1000000.0;

class CBKFX_StockTextType : public CStockTextType {
 public:
  explicit CBKFX_StockTextType(const char16_t* text = u"");
};

// The first six characters of a code such as 600000SH.
class CBKFX_StockCodeType : public CStockCodeType {
 public:
  explicit CBKFX_StockCodeType(const char16_t* code = u"");
};

// Integer rule: exactly 0 shows "-", above 1,000,000 "%.0lf万" of the value / 10,000,
// anything else "%.0lf".
class CBKFX_StockIntType : public CStockIntType {
 public:
  explicit CBKFX_StockIntType(double value = 0);
  void SetReportValue(double value);
  // The refresh rule; a changed Integer cell also goes back to white on black (the row's
  // colour pass follows).
  bool Update(double value);
  CXStringT GetCaption(CXTPReportColumn* column) const override;
};

// Price rule: near zero "-", else two or three decimals.
class CBKFX_StockDoubleType : public CStockDoubleType {
 public:
  explicit CBKFX_StockDoubleType(double value = 0, bool twoDecimals = true);
  // The refresh rule with the new value's own two-decimal test, or always two decimals.
  bool Update(double value, bool alwaysTwoDecimals = false);
};

// Percentage rule: near zero "-", above zero "+%.2lf%%", else "%.2lf%%".
class CBKFX_StockScaleType : public CStockScaleType {
 public:
  explicit CBKFX_StockScaleType(double value = 0);
  bool Update(double value);
};

// Change rule: near zero "-", signed above zero, two or three decimals.
class CBKFX_StockZhangDieType : public CStockZhangDieType {
 public:
  explicit CBKFX_StockZhangDieType(double value = 0, bool twoDecimals = true);
  // With the new value's own two-decimal test.
  bool Update(double value);
};

// Ratio rule: near zero "-", else "%.2lf" followed by the mark of quarter 1 to 4.
class CBKFX_StockSylType : public CStockSylType {
 public:
  explicit CBKFX_StockSylType(double value = 0, int quarter = -1);
  // The value by the refresh rule, then the quarter: a new quarter applies the rule again
  // even when the value stayed.
  bool Update(double value, int quarter);
};

class CQXSearch_StockCodeType : public CBKFX_StockCodeType {
 public:
  using CBKFX_StockCodeType::CBKFX_StockCodeType;
};

class CQXSearch_StockTextType : public CBKFX_StockTextType {
 public:
  using CBKFX_StockTextType::CBKFX_StockTextType;
};

class CQXSearch_StockIntType : public CBKFX_StockIntType {
 public:
  using CBKFX_StockIntType::CBKFX_StockIntType;
};

// A figure of an event: near zero "-", else "%.2lf".
class CQXSearch_StockDoubleType : public CBKFX_StockDoubleType {
 public:
  explicit CQXSearch_StockDoubleType(double value = 0) : CBKFX_StockDoubleType(value, true) {}
};
