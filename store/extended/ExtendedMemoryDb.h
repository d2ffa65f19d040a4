// The side stores the extended-data client fills from the data service: DDX money-flow
// indicators, stock diagnoses, research reports, institution-attention summaries and
// earnings forecasts. Nothing is saved; records stay until the process ends. Add rules:
// insert or overwrite, except CYjdqMemoryDb, which keeps the first record of a stock,
// and the research reports, which are unique by report id (a report of a known id
// replaces the stored one in its place).
//
// Threading: the client's network thread writes while the main thread reads; every store
// has a reader-writer lock of its own, held by each operation for its own duration only.
// - CTHS_NXZG_MemoryDb, CTHS_StockYBZXReportMemoryDb and CUPCHINA_SDFX_Report_Induce_MemoryDb
//   hand out shared pointers to records that never change: a new reply, or a report's
//   text, replaces the store's pointer, and the holder of the old one keeps a whole,
//   consistent record for as long as it holds it. Ask again to see the newer record.
// - CDDXMemoryDb and CYjdqMemoryDb hand out plain pointers that stay valid until the
//   process ends (records never move). A DDX record changes in place when a new one
//   arrives, so a reader on another thread than the writer reads through it only while
//   it holds CDDXMemoryDb::ReadLock(); a forecast record never changes once stored.
// The locks are not recursive: call none of a store's operations while holding its
// ReadLock().
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "datavault_export.h"
#include "store/extended/ExtendedRecords.h"
#include "store/frame/MemoryDbBase.h"

class DATAVAULT_EXPORT CDDXMemoryDb {
 public:
  static std::shared_lock<std::shared_mutex> ReadLock();
  // Inserts, or overwrites the record of its StockID; returns the stored record.
  static const tag_DDX_INFO* AddRecord(const tag_DDX_INFO& record);
  // AddRecord for each element; the stored records in input order.
  static std::vector<const tag_DDX_INFO*> AddRecords(const std::vector<tag_DDX_INFO>& records);
  static const tag_DDX_INFO* GetRecord(int32_t stockId);
  static unsigned size();
};

class DATAVAULT_EXPORT CTHS_NXZG_MemoryDb {
 public:
  using InfoPtr = std::shared_ptr<const tag_THS_ZG_STOCKINFO_STRUCT>;
  // The stock's entry becomes a copy of the record.
  static void AddNXZGInfos(int32_t stockId, const tag_THS_ZG_STOCKINFO_STRUCT& record);
  // Null when the stock has no record.
  static InfoPtr GetNXZGInfo(int32_t stockId);
  static int32_t Size();
};

class DATAVAULT_EXPORT CTHS_StockYBZXReportMemoryDb : public CMemoryDbBase {
 public:
  using ReportPtr = std::shared_ptr<const tag_THS_YBZX_REPORT_STRUCT>;
  // What one stock keeps, how long a title and a text may be, how many reports keep their
  // texts and how many bytes the whole store holds: the server's word, which the store
  // does not take without bound.
  static constexpr size_t kMaxReportsPerStock = 100;
  static constexpr size_t kMaxTitleLength = 256;
  static constexpr size_t kMaxContentLength = 64 * 1024;
  static constexpr size_t kMaxKeptContents = 8;
  static constexpr size_t kMaxStoreBytes = size_t{16} << 20;
  // Inserts each report (title and text cut to their bounds); one whose ReportID is
  // stored replaces the stored one, which keeps its place among its stock's reports when
  // the stock is the same. A stock keeps its latest kMaxReportsPerStock reports: the ones
  // stored first go. Past kMaxKeptContents reports with a text, the text used longest ago
  // goes (its report stays, and a reader asks for the text again); past kMaxStoreBytes, the
  // reports stored longest ago go.
  static void AddReports(const std::vector<tag_THS_YBZX_REPORT_STRUCT>& reports);
  // The stock's reports in the order they were first stored (the vector is cleared
  // first); true when there is at least one.
  static bool GetReportByStockID(int32_t stockId, std::vector<ReportPtr>& reports);
  static bool ExistReportByStockID(int32_t stockId);
  // The report with this id is replaced by a copy holding `text` (cut to
  // kMaxContentLength) as its ReportContent, within the bounds above; nothing happens when
  // no report has the id.
  static void SetReportContent(int32_t reportId, const CXStringT& text);
  static int32_t Size();
  // The bytes the store counts for its reports (texts, records and bookkeeping).
  static size_t Bytes();
};

class DATAVAULT_EXPORT CUPCHINA_SDFX_Report_Induce_MemoryDb {
 public:
  using InducePtr = std::shared_ptr<const tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT>;
  // The entry of the record's StockID becomes a copy of the record.
  static void AddInduceInfo(const tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT& record);
  // Null when the stock has no record.
  static InducePtr GetInduceInfo(int32_t stockId);
  static int32_t Size();
};

class DATAVAULT_EXPORT CYjdqMemoryDb {
 public:
  // Insert only: the stored record when the stock has one.
  static const tag_YJDQ_STRUCT* AddRecord(const tag_YJDQ_STRUCT& record);
  static const tag_YJDQ_STRUCT* GetRecord(int32_t stockId);
  static unsigned size();
};
