// The records that cross from the extended-data client to the windows: the four request
// records the windows fill, and the ranking pages that travel by address inside a sent
// notification (types 72 and 73), valid only while the window handles it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "common/AdvDateTime.h"
#include "common/XString.h"

// A page of the diagnosis ranking, by one diagnosis class.
struct tag_ASK_THS_NXZG_SORT {
  int32_t ZDType = 0;  // 0-4 the facets, 5 the overall score
  int32_t sPos = 0;
  int32_t AskCount = 0;
  bool IsAscending = false;
};

// A page of one institution-attention report category.
struct tag_ASK_UPCHINA_SDFX {
  int32_t ReportType = 0;
  int32_t sPos = 0;
  int32_t AskCount = 0;
};

// A page of the earnings ranking, sorted by a column.
struct tag_ASK_DFCF_YJDQ_SORT {
  int32_t ColumnType = 0;
  int32_t sPos = 0;
  int32_t AskCount = 0;
  bool IsAscending = false;
};

// A page of the DDX ranking, sorted by a column.
struct tag_ASK_DNGW_DDX_SORT {
  int32_t ColumnType = 0;
  int32_t sPos = 0;
  int32_t AskCount = 0;
  bool IsAscending = false;
};

// What a ranking page was asked for: its sort key (ColumnType, ZDType or ReportType), first
// row, row count and order. The server answers requests in order, so the client knows which
// request each page answers; a window compares it with its latest request and drops a page
// that answers an earlier one.
struct tag_PAGE_ASK_STRUCT {
  int32_t SortKey = 0;
  int32_t sPos = 0;
  int32_t AskCount = 0;
  bool IsAscending = false;
};

// One row of an institution-attention page: its cells as texts, in column order.
struct SdfxReportRow {
  int32_t StockID = 0;
  int64_t ReportDate = CAdvDateTime().GetTime();  // seconds since 1970 UTC
  std::vector<CXStringT> RecordVector;
};

// One page of an institution-attention report category, with its column titles (a title
// "group|column" belongs to a two-level header).
struct tag_UPCHINA_SDFX_REPORT_STRUCT {
  int32_t ReportType = 7;
  std::vector<CXStringT> FieldInfo;
  std::vector<SdfxReportRow> DataInfo;
};

// One row of the diagnosis ranking: the overall and the five facet scores.
struct tag_THS_NXZG_SORT_STRUCT {
  int32_t StockID = 0;
  float m_fZhpfval = 0;
  float m_fJsmpfval = 0;
  float m_fZjmpfval = 0;
  float m_fXxmpfval = 0;
  float m_fHympfval = 0;
  float m_fJbmpfval = 0;
};

// The pages as the notifications carry them: the server's count, then the page.
using UPCHINA_SDFX_REPORT_PAGE = std::pair<int32_t, tag_UPCHINA_SDFX_REPORT_STRUCT>;
using THS_NXZG_SORT_PAGE = std::pair<int32_t, std::vector<tag_THS_NXZG_SORT_STRUCT>>;
