/*
 * Reads the JSON text of each reply into records. Replies with a single named member go through
 * ReadMember, and those made of a number and a payload under "PairData" go through ReadPair.
 * Earnings and DDX rows come out in the reply's own row form, and the Convert functions then turn
 * them into the program's records. Nothing is kept between calls, as each one parses into its own
 * archive.
 */
#include "net/extended/ReplyReaders.h"

namespace {

// The member `key` of the document in `text`, read into `value` (kept when absent).
template <class T>
T ReadMember(std::string_view text, const char* key, T value) {
  CJsonArchive ar;
  ar.Parse(text);
  ar.Element(key, value);
  return value;
}

template <class X>
std::pair<int32_t, X> ReadPair(std::string_view text, std::pair<int32_t, X> pair,
                               uint32_t maxRows = CJsonArchive::kMaxListRows) {
  CJsonArchive ar;
  ar.Parse(text);
  // Must come before Pair, which does the reading, or the limit would not apply to it.
  ar.LimitListRows(maxRows);
  ar.Pair("PairData", pair);
  return pair;
}

}  // namespace

UPCHINA_SDFX_REPORT_PAGE ReadSdfxReportPage(std::string_view text, uint32_t maxRows) {
  // The rows lie inside the page's record, whose reading keeps the general bound.
  UPCHINA_SDFX_REPORT_PAGE page = ReadPair(text, UPCHINA_SDFX_REPORT_PAGE{});
  std::vector<SdfxReportRow>& rows = page.second.DataInfo;
  // Keeps the first rows: with maxRows 50, a page of 80 loses its last 30. The number in
  // page.first is left as the reply gave it.
  if (rows.size() > maxRows) rows.resize(maxRows);
  return page;
}

tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT ReadSdfxInduce(std::string_view text) {
  return ReadMember(text, "ReportInduceInfo", tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT{});
}

std::vector<tag_THS_YBZX_REPORT_STRUCT> ReadReportTitles(std::string_view text) {
  return ReadMember(text, "ReportInfoVector", std::vector<tag_THS_YBZX_REPORT_STRUCT>{});
}

GGYB_CONTENT_PAIR ReadReportContent(std::string_view text) { return ReadPair(text, GGYB_CONTENT_PAIR{}); }

// Starts from NewDiagnosis() instead of an empty record, and that is what the caller gets when the
// reply has no such member.
tag_THS_ZG_STOCKINFO_STRUCT ReadDiagnosis(std::string_view text) { return ReadMember(text, "NXZGInfo", NewDiagnosis()); }

THS_NXZG_SORT_PAGE ReadDiagnosisPage(std::string_view text, uint32_t maxRows) {
  return ReadPair(text, THS_NXZG_SORT_PAGE{}, maxRows);
}

YjdqReplyRow ReadYjdq(std::string_view text) { return ReadMember(text, "DFCF_YjdqInfo", YjdqReplyRow{}); }

YJDQ_SORT_PAGE ReadYjdqPage(std::string_view text, uint32_t maxRows) { return ReadPair(text, YJDQ_SORT_PAGE{}, maxRows); }

DdxReplyRow ReadDdx(std::string_view text) { return ReadMember(text, "DNGW_DDXInfo", DdxReplyRow{}); }

DDX_SORT_PAGE ReadDdxPage(std::string_view text, uint32_t maxRows) { return ReadPair(text, DDX_SORT_PAGE{}, maxRows); }

std::vector<tag_YJDQ_STRUCT> ConvertYjdqRows(const std::vector<YjdqReplyRow>& rows) {
  std::vector<tag_YJDQ_STRUCT> records;
  for (const YjdqReplyRow& row : rows) {
    tag_YJDQ_STRUCT record;
    // A row that does not convert is left out, so the result can be shorter than `rows` and
    // positions in the two need not match.
    if (ConvertYjdqRow(record, row)) records.push_back(std::move(record));
  }
  return records;
}

std::vector<tag_DDX_INFO> ConvertDdxRows(const std::vector<DdxReplyRow>& rows) {
  std::vector<tag_DDX_INFO> records;
  // An upper bound, as rows that fail to convert are skipped here too.
  records.reserve(rows.size());
  for (const DdxReplyRow& row : rows) {
    tag_DDX_INFO record;
    if (ConvertDdxRow(record, row)) records.push_back(std::move(record));
  }
  return records;
}
