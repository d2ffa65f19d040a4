// The reply documents of the extended-data server, read from their JSON text into the
// records of each reply (nothing stored, nothing announced): what the reply handlers of
// CExternClientSocket start from. A text that does not parse, or lacks its member, gives
// the values the reply's record starts with.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "net/extended/ReplyRecords.h"

using YJDQ_SORT_PAGE = std::pair<int32_t, std::vector<YjdqReplyRow>>;
using DDX_SORT_PAGE = std::pair<int32_t, std::vector<DdxReplyRow>>;
using GGYB_CONTENT_PAIR = std::pair<int32_t, CXStringT>;

// The page replies read at most `maxRows` rows, the number the page asked for.
UPCHINA_SDFX_REPORT_PAGE ReadSdfxReportPage(std::string_view text,
                                            uint32_t maxRows = CJsonArchive::kMaxListRows);  // 10040
tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT ReadSdfxInduce(std::string_view text);    // 10050
std::vector<tag_THS_YBZX_REPORT_STRUCT> ReadReportTitles(std::string_view text);  // 10060
GGYB_CONTENT_PAIR ReadReportContent(std::string_view text);                     // 10070
tag_THS_ZG_STOCKINFO_STRUCT ReadDiagnosis(std::string_view text);               // 10080
THS_NXZG_SORT_PAGE ReadDiagnosisPage(std::string_view text, uint32_t maxRows = CJsonArchive::kMaxListRows);  // 10090
YjdqReplyRow ReadYjdq(std::string_view text);                                   // 10100
YJDQ_SORT_PAGE ReadYjdqPage(std::string_view text, uint32_t maxRows = CJsonArchive::kMaxListRows);  // 10110
DdxReplyRow ReadDdx(std::string_view text);                                     // 10120
DDX_SORT_PAGE ReadDdxPage(std::string_view text, uint32_t maxRows = CJsonArchive::kMaxListRows);  // 10130

// The earnings rows that convert, each into a record of its own, in server order.
std::vector<tag_YJDQ_STRUCT> ConvertYjdqRows(const std::vector<YjdqReplyRow>& rows);
// The DDX rows that convert, in server order.
std::vector<tag_DDX_INFO> ConvertDdxRows(const std::vector<DdxReplyRow>& rows);
