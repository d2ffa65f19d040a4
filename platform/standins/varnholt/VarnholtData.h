// What the simulated extended-data server knows, derived from the process's simulated
// market (CSimMarket): per stock its DDX money-flow figures, its quarterly earnings, its
// research reports with their texts, its diagnosis and its institution-attention summary;
// and the rankings of all stocks by every column the ranking windows sort by.
//
// Everything is a function of the market's seed and of the data day, the last whole trading
// day before the market's session clock (the day before the first session day while the
// clock has not started): prices and changes are the market's closes, the rest is drawn
// from a hash of (seed, stock, day, field), so a test can state exact values.
//
// Threading: any thread; the rankings are built on first use under a lock and kept for
// their data day.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/XString.h"
#include "store/extended/ExtendedRecords.h"
#include "varnholt_export.h"

namespace simmarket {
class CSimMarket;
}

namespace varnholt {

// One report period of a stock's earnings, with its dates as times.
struct tag_VARNHOLT_EARNINGS_STRUCT {
  int64_t Jzrq = 0;
  float fMgsy = 0, fMgsykc = 0, f_YYSR_Yysr = 0, f_YYSR_Tbzz = 0, f_YYSR_Jdhbzz = 0, f_JLR_Jlr = 0, f_JLR_Tbzz = 0,
        f_JLR_Jdhbzz = 0, fMgjzc = 0, fJzcsyl = 0, fMgxjll = 0, fXsmll = 0;
  CXStringT Lrfp;
  float fGxl = 0;
  int64_t Ggrq = 0;
};

// One page of the institution-attention table of a report category.
struct tag_VARNHOLT_SDFX_PAGE_STRUCT {
  int32_t ReportType = 0;
  int32_t Count = 0;  // rows after this page
  std::vector<CXStringT> FieldInfo;
  struct Row {
    int32_t StockID = 0;
    int64_t ReportDate = 0;
    std::vector<CXStringT> Cells;
  };
  std::vector<Row> Rows;
};

// One row of the diagnosis ranking: the overall score and the five facets' scores.
struct tag_VARNHOLT_NXZG_ROW_STRUCT {
  int32_t StockID = 0;
  float Overall = 0;
  float Facets[5] = {};  // technical, capital, news, industry, fundamentals
};

// The ranking windows' sort codes (DDX: the grid's column codes 0-45; earnings: 0-15;
// diagnosis: 0-4 the facets, 5 the overall score).
inline constexpr int kDdxSortCodes = 46;
inline constexpr int kYjdqSortCodes = 16;
inline constexpr int kNxzgSortCodes = 6;
// The most rows one page gives.
inline constexpr int kMaxPageRows = 500;

class VARNHOLT_EXPORT CVarnholtData {
 public:
  explicit CVarnholtData(const simmarket::CSimMarket& market);
  ~CVarnholtData();
  CVarnholtData(const CVarnholtData&) = delete;
  CVarnholtData& operator=(const CVarnholtData&) = delete;

  // The day the figures are of (a trading day of the market).
  int DataDay() const;
  // The market's stock of a stock id, or -1; indexes have no extended data and give -1.
  int StockOf(int32_t stockId) const;

  // The records of one stock (stock: the market's position).
  tag_DDX_INFO Ddx(int stock) const;
  std::vector<tag_VARNHOLT_EARNINGS_STRUCT> Earnings(int stock) const;
  // Titles only; the texts come by report id.
  std::vector<tag_THS_YBZX_REPORT_STRUCT> Reports(int stock) const;
  // A report's text of several paragraphs; false for an id that names no report.
  bool ReportText(int32_t reportId, CXStringT& text) const;
  tag_THS_ZG_STOCKINFO_STRUCT Diagnosis(int stock) const;
  tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT Induce(int stock) const;

  // Ranked pages: rows [start, start + count) of the ranking by `code`, each with its rank
  // (1-based) in No; `following` is the number of rows after the page.
  std::vector<tag_DDX_INFO> DdxPage(int code, bool ascending, int start, int count, int32_t& following) const;
  // Each row holds the stock's latest period only.
  struct EarningsRow {
    int32_t StockID = 0;
    int32_t No = 0;
    std::vector<tag_VARNHOLT_EARNINGS_STRUCT> Items;
  };
  std::vector<EarningsRow> EarningsPage(int code, bool ascending, int start, int count, int32_t& following) const;
  std::vector<tag_VARNHOLT_NXZG_ROW_STRUCT> DiagnosisPage(int code, bool ascending, int start, int count,
                                                         int32_t& following) const;
  tag_VARNHOLT_SDFX_PAGE_STRUCT SdfxPage(int reportType, int start, int count) const;

 private:
  struct Tables;
  const Tables& Ranked() const;
  std::vector<float> Closes(int stock) const;  // closes of the data day and the 60 before, newest first
  tag_THS_ZG_STOCKINFO_STRUCT Diagnosis(int stock, const tag_DDX_INFO& ddx) const;
  double Noise(int stock, int day, int field) const;

  const simmarket::CSimMarket& m_market;
  mutable std::mutex m_lock;
  mutable std::unique_ptr<Tables> m_tables;
};

}  // namespace varnholt
