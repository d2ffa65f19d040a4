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
// Each stock's closes come from one walk of its history that is kept between calls: the
// first call walks from the first history day, each later data day adds its own step. The
// rankings of a data day are made from the walks once and kept for that day.
//
// Threading: any thread. The rankings are built under a lock, on first use or ahead of it
// on a thread of the object's own (BeginPreparing); Interrupt abandons a build at once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

  // Builds the current data day's rankings on a thread of this object, so that the first
  // page asked for finds them made (a page asked for meanwhile waits for them). Once per
  // object, and once more after each Interrupt.
  void BeginPreparing();
  // While on, a ranking build stops at its next stock and keeps nothing, and the pages
  // asked for meanwhile come back empty; turning it on also waits for BeginPreparing's
  // thread, which then ends at once. A server stopping turns it on until its thread ended.
  void Interrupt(bool on);
  // The data day of the rankings held, -1 when none are.
  int RankedDay() const;

  // How far back each stock's walk keeps its previous closes: the 61 days a data day's
  // figures read, and a few days of slack for a data day that moves back.
  static constexpr int kWalkKept = 64;

 private:
  struct Tables;
  // One stock's walk: the last day walked, that day's close, and the previous closes of
  // the days up to it by day % kWalkKept.
  struct Walk {
    int day = -1;
    float close = 0;
    std::array<float, kWalkKept> lastCloses{};
  };
  static constexpr int kHistory = 61;
  using CloseHistory = std::array<float, kHistory>;

  const Tables& Ranked() const;  // REQUIRES: m_lock held
  // Steps a walk on to `newest` (false: it was there); REQUIRES: the walk is the caller's.
  bool Advance(int stock, Walk& walk, int newest) const;
  // Every stock's walk stepped on to `newest`, unless interrupted.
  void AdvanceWalks(int newest) const;
  std::unique_ptr<Tables> Build(int day) const;  // null when interrupted
  // The previous closes of the days after `day` back to the 60 days before it, newest
  // first (the first one is the data day's close).
  CloseHistory Closes(int stock, int day) const;
  tag_DDX_INFO Ddx(int stock, int day) const;
  // The latest `periods` report periods of the stock; `close` is the data day's close.
  std::vector<tag_VARNHOLT_EARNINGS_STRUCT> Earnings(int stock, int day, float close, int periods) const;
  // The five facets' scores (technical, capital, news, industry, fundamentals) unrounded.
  std::array<double, 5> Facets(int stock, int day, const tag_DDX_INFO& ddx) const;
  tag_THS_ZG_STOCKINFO_STRUCT Diagnosis(int stock, int day, const tag_DDX_INFO& ddx) const;
  double Noise(int stock, int day, int field) const;

  const simmarket::CSimMarket& m_market;
  mutable std::mutex m_lock;  // the rankings
  mutable std::unique_ptr<Tables> m_tables;
  mutable std::mutex m_walkLock;  // the walks
  mutable std::vector<Walk> m_walks;
  std::atomic<bool> m_interrupted{false};
  std::mutex m_preparerLock;  // the preparing thread's handle
  std::thread m_preparer;
};

}  // namespace varnholt
