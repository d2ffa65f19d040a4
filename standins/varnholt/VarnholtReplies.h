// The extended-data server's reply documents: for each request (an integer body naming a
// stock or a report, or a JSON body {"AskInfo": {...}}), the JSON text of its reply, written
// from CVarnholtData in the forms the client reads (CJsonText.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "standins/varnholt/VarnholtData.h"
#include "varnholt_export.h"

namespace varnholt {

// Damage the writer can do on purpose, for the fault switches.
struct tag_VARNHOLT_JSON_FAULTS_STRUCT {
  bool IntegersOutOfRange = false;  // every StockID and No written 2^32 higher
  int ExtraArrayEntries = 0;        // fixed arrays written this much longer than their size
};

// The request of a body: an integer (4 bytes), or the members of "AskInfo" (a JSON text).
struct tag_VARNHOLT_REQUEST_STRUCT {
  int32_t Value = 0;
  int32_t SortCode = 0;  // ColumnType, ZDType or ReportType
  int32_t Start = 0;
  int32_t Count = 0;
  bool Ascending = false;
};
// False when the body does not hold the request the id asks for.
VARNHOLT_EXPORT bool ReadRequest(int32_t msgId, std::string_view body, tag_VARNHOLT_REQUEST_STRUCT& request);

// The reply text of a request; empty for an id the server does not answer.
VARNHOLT_EXPORT std::string ReplyDocument(const CVarnholtData& data, int32_t msgId,
                                          const tag_VARNHOLT_REQUEST_STRUCT& request,
                                          const tag_VARNHOLT_JSON_FAULTS_STRUCT& faults = {});

}  // namespace varnholt
