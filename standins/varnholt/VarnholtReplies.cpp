/*
 * Turns a client's request body into parameters and builds the JSON text that answers it.
 * ReadRequest picks one of two body forms by message id and fills the request; ReplyDocument then
 * fetches the data for that id and writes it through one CReplyWriter, whose methods append to a
 * single CJsonText. The fault settings travel inside the writer, so ids and array lengths are
 * damaged in passing while the code around them stays the same.
 */
#include "standins/varnholt/VarnholtReplies.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstring>

#include "common/Coding.h"
#include "standins/simmarket/SimMarket.h"
#include "standins/varnholt/JsonText.h"

namespace varnholt {

namespace {

// Adding 2^32 leaves the low 32 bits as they were: 7 becomes 4294967303, which does not fit a
// 32-bit integer but which plain truncation would turn back into 7. A reader has to check the
// range to notice it.
constexpr int64_t kOutOfRange = int64_t{1} << 32;

// The order of the calls is the order of the members in the text. A method that writes a whole
// record opens and closes its own object; the caller puts the key, or Wrap and Unwrap, around it.
class CReplyWriter {
 public:
  explicit CReplyWriter(const tag_VARNHOLT_JSON_FAULTS_STRUCT& faults) : m_faults(faults) {}
  // Handed out by reference, so ReplyDocument can add plain members to the same text between calls
  // of the writer.
  CJsonText& Json() { return m_json; }

  // A stock id or a rank, pushed out of range when asked to.
  CReplyWriter& Id(std::string_view key, int64_t value) {
    m_json.Int(key, m_faults.IntegersOutOfRange ? value + kOutOfRange : value);
    return *this;
  }

  // A fixed array of numbers: N entries, and the extra ones when asked to.
  template <class T, size_t N>
  CReplyWriter& Array(std::string_view key, const T (&values)[N]) {
    m_json.Key(key).BeginArray();
    // With N = 5 and three extra entries the loop makes 8 rounds, and positions 5 to 7 carry 999.
    // The test i < N below keeps the read inside the array.
    for (size_t i = 0; i < N + static_cast<size_t>(m_faults.ExtraArrayEntries); ++i) {
      m_json.Wrap();
      const T value = i < N ? values[i] : T(999);
      if constexpr (std::is_floating_point_v<T>) {
        m_json.Real(value);
      } else {
        m_json.Int(value);
      }
      m_json.Unwrap();
    }
    m_json.EndArray();
    return *this;
  }
  int Extra() const { return m_faults.ExtraArrayEntries; }

  void Report(const tag_THS_YBZX_REPORT_STRUCT& report) {
    m_json.BeginObject();
    // ReportID and ReportDate bypass Id, so the out-of-range switch touches the stock id alone.
    m_json.Int("ReportID", report.ReportID);
    Id("StockID", report.StockID);
    m_json.Int("ReportDate", report.ReportDate).Text("ReportTitle", report.ReportTitle);
    m_json.EndObject();
  }

  // Serves both the single-stock reply (10120) and the rows of a page (10130), so the two share
  // one shape. The members sent through Array can grow under the fault; the scalars cannot.
  void Ddx(const tag_DDX_INFO& row) {
    m_json.BeginObject();
    Id("StockID", row.StockID);
    Id("No", row.No);
    m_json.Text("StockCode", row.StockCode).Real("m_fNewPrice", row.m_fNewPrice);
    Array("m_fHistoryZhangDieFu", row.m_fHistoryZhangDieFu);
    m_json.Real("m_fHuanShouLv", row.m_fHuanShouLv).Real("m_fLiangBi", row.m_fLiangBi);
    Array("m_fDDXval", row.m_fDDXval);
    Array("m_fDDYval", row.m_fDDYval);
    m_json.Real("m_fDDZval", row.m_fDDZval);
    m_json.Int("m_RaiseTimeIn5Days", row.m_RaiseTimeIn5Days).Int("m_RaiseTimeIn10Days", row.m_RaiseTimeIn10Days);
    m_json.Int("m_KeepRaiseTime", row.m_KeepRaiseTime).Int("m_KeepIncreseTime", row.m_KeepIncreseTime);
    m_json.Real("m_fValume", row.m_fValume).Real("m_fBBDVal", row.m_fBBDVal).Real("m_DanShuBi", row.m_DanShuBi);
    Array("m_BuySellVal", row.m_BuySellVal);
    Array("m_DanChaData", row.m_DanChaData);
    Array("m_fTeDaDanBuySellRatio", row.m_fTeDaDanBuySellRatio);
    Array("m_fDaDanBuySellRatio", row.m_fDaDanBuySellRatio);
    Array("m_fXiaoDanBuySellRatio", row.m_fXiaoDanBuySellRatio);
    Array("m_fTongChiLv", row.m_fTongChiLv);
    Array("m_fZhuDongLv", row.m_fZhuDongLv);
    m_json.Real("m_fLiuTongPan", row.m_fLiuTongPan);
    m_json.EndObject();
  }

  void EarningsItem(const tag_VARNHOLT_EARNINGS_STRUCT& item) {
    m_json.BeginObject();
    // Jzrq and Ggrq go out as integers and Lrfp as text; the other members are reals.
    m_json.Int("Jzrq", item.Jzrq).Real("fMgsy", item.fMgsy).Real("fMgsykc", item.fMgsykc);
    m_json.Real("f_YYSR_Yysr", item.f_YYSR_Yysr).Real("f_YYSR_Tbzz", item.f_YYSR_Tbzz);
    m_json.Real("f_YYSR_Jdhbzz", item.f_YYSR_Jdhbzz).Real("f_JLR_Jlr", item.f_JLR_Jlr);
    m_json.Real("f_JLR_Tbzz", item.f_JLR_Tbzz).Real("f_JLR_Jdhbzz", item.f_JLR_Jdhbzz);
    m_json.Real("fMgjzc", item.fMgjzc).Real("fJzcsyl", item.fJzcsyl).Real("fMgxjll", item.fMgxjll);
    m_json.Real("fXsmll", item.fXsmll).Text("Lrfp", item.Lrfp).Real("fGxl", item.fGxl).Int("Ggrq", item.Ggrq);
    m_json.EndObject();
  }

  void Earnings(int64_t stockId, int64_t no, const std::vector<tag_VARNHOLT_EARNINGS_STRUCT>& items) {
    m_json.BeginObject();
    Id("StockID", stockId);
    Id("No", no);
    m_json.Key("ListDataVector").BeginArray();
    // The list is as long as items and takes no extra entries from the fault. An empty vector
    // gives an empty array.
    for (const tag_VARNHOLT_EARNINGS_STRUCT& item : items) {
      m_json.Wrap();
      EarningsItem(item);
      m_json.Unwrap();
    }
    m_json.EndArray().EndObject();
  }

  void Diagnosis(const tag_THS_ZG_STOCKINFO_STRUCT& record) {
    m_json.BeginObject();
    Id("StockID", record.StockID);
    m_json.Real("m_fZhpfval", record.m_fZhpfval).Real("m_fDefeatval", record.m_fDefeatval);
    m_json.Text("m_ZhzdDescribe", record.m_ZhzdDescribe).Int("m_TradePolicy", record.m_TradePolicy);
    m_json.Text("m_Dqqs", record.m_Dqqs).Text("m_Zqqs", record.m_Zqqs).Text("m_Cqqs", record.m_Cqqs);
    m_json.Key("m_ZDClassArray").BeginArray();
    for (size_t i = 0; i < record.m_ZDClassArray.size() + static_cast<size_t>(Extra()); ++i) {
      // Extra entries repeat the record from its start: with five classes, positions 5, 6 and 7
      // show classes 0, 1 and 2 again.
      const tag_THS_ZDCLASS_ITEM_STRUCT& item = record.m_ZDClassArray[i % record.m_ZDClassArray.size()];
      m_json.Wrap().BeginObject();
      m_json.Real("m_fZdval", item.m_fZdval).Real("m_fDefeatval", item.m_fDefeatval);
      m_json.Text("m_fZdDescribe", item.m_fZdDescribe);
      m_json.EndObject().Unwrap();
    }
    m_json.EndArray().EndObject();
  }

  void Induce(const tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT& record) {
    m_json.BeginObject();
    Id("StockID", record.StockID);
    m_json.Key("InduceInfoArray").BeginArray();
    for (size_t t = 0; t < record.InduceInfoArray.size() + static_cast<size_t>(Extra()); ++t) {
      m_json.Wrap().BeginArray();
      // Positions past the real ones have no data to read, so they become empty inner arrays.
      if (t < record.InduceInfoArray.size()) {
        for (const tag_UPCHINA_SDFX_INDUCE_ITEM_STRUCT& item : record.InduceInfoArray[t]) {
          m_json.Wrap().BeginObject();
          m_json.Int("ReportDate", item.ReportDate).Text("Describe", item.Describe).Int("pos", item.pos);
          m_json.EndObject().Unwrap();
        }
      }
      m_json.EndArray().Unwrap();
    }
    m_json.EndArray().EndObject();
  }

  void Texts(std::string_view key, const std::vector<CXStringT>& texts) {
    m_json.Key(key).BeginArray();
    for (const CXStringT& text : texts) m_json.Wrap().Text(text).Unwrap();
    m_json.EndArray();
  }

 private:
  CJsonText m_json;
  // A copy, so the writer does not depend on the lifetime of the argument, which may be the
  // temporary of a default argument.
  tag_VARNHOLT_JSON_FAULTS_STRUCT m_faults;
};

// The narrow text at the end of a body: its bytes, a zero, the u32 count.
bool NarrowText(std::string_view body, std::string_view& text) {
  // The sizes are unsigned, so a body shorter than the count would make the subtractions below
  // wrap around.
  if (body.size() < 4) return false;
  const uint32_t count = DecodeFixed32(reinterpret_cast<const uint8_t*>(body.data() + body.size() - 4));
  // The count includes the closing zero, so it is at least 1. Comparing it with size() - 4,
  // instead of adding 4 to it, avoids overflow for a huge count. A body of 8 bytes with count 4
  // gives a text that starts at 0 and has 3 characters.
  if (count == 0 || count > body.size() - 4) return false;
  text = body.substr(body.size() - 4 - count, count - 1);
  return true;
}

// An id missing here is read as a JSON request, so a new integer request needs its id in this list
// as well as a case in ReplyDocument.
bool IsIntegerRequest(int32_t msgId) {
  return msgId == 10050 || msgId == 10060 || msgId == 10070 || msgId == 10080 || msgId == 10100 || msgId == 10120;
}

}  // namespace

bool ReadRequest(int32_t msgId, std::string_view body, tag_VARNHOLT_REQUEST_STRUCT& request) {
  // Clears what an earlier call left, so members that the chosen body form does not set are zero.
  request = {};
  if (IsIntegerRequest(msgId)) {
    if (body.size() != 4) return false;
    request.Value = static_cast<int32_t>(DecodeFixed32(reinterpret_cast<const uint8_t*>(body.data())));
    return true;
  }
  std::string_view text;
  if (!NarrowText(body, text)) return false;
  Json::Value root;
  try {
    // The last argument turns off the collecting of comments. JsonCpp returns false for malformed
    // text but throws when the nesting is too deep, hence both the test and the catch.
    if (!Json::Reader().parse(text.data(), text.data() + text.size(), root, false)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // JsonCpp allows a lookup by name on an object or null value, so root is tested first. A missing
  // AskInfo comes back as null and fails the second test.
  if (!root.isObject() || !root["AskInfo"].isObject()) return false;
  const Json::Value& ask = root["AskInfo"];
  const auto integer = [&ask](const char* key) {
    // Through the const reference a missing key yields null and is not inserted. A missing number,
    // a text or a value too large for an int becomes 0.
    const Json::Value& value = ask[key];
    return value.isInt() ? value.asInt() : 0;
  };
  // Ids other than 10040 and 10090 read ColumnType, even those ReplyDocument has no case for.
  request.SortCode = integer(msgId == 10040 ? "ReportType" : msgId == 10090 ? "ZDType" : "ColumnType");
  request.Start = integer("sPos");
  request.Count = integer("AskCount");
  request.Ascending = ask["IsAscending"].isBool() && ask["IsAscending"].asBool();
  return true;
}

std::string ReplyDocument(const CVarnholtData& data, int32_t msgId, const tag_VARNHOLT_REQUEST_STRUCT& request,
                          const tag_VARNHOLT_JSON_FAULTS_STRUCT& faults) {
  CReplyWriter writer(faults);
  CJsonText& json = writer.Json();
  // Negative for an id without a stock. JSON requests leave Value at 0, and their cases do not use
  // this index.
  const int stock = data.StockOf(request.Value);
  // Set by the page calls, which therefore have to run before PairData.f is written.
  int32_t following = 0;
  json.BeginObject();
  switch (msgId) {
    case 10040: {
      const tag_VARNHOLT_SDFX_PAGE_STRUCT page = data.SdfxPage(request.SortCode, request.Start, request.Count);
      json.Int("PairData.f", page.Count).Key("PairData.s").BeginObject();
      json.Int("ReportType", page.ReportType);
      writer.Texts("FieldInfo", page.FieldInfo);
      json.Key("DataInfo").BeginArray();
      for (const tag_VARNHOLT_SDFX_PAGE_STRUCT::Row& row : page.Rows) {
        json.Wrap().BeginObject();
        writer.Id("StockID", row.StockID);
        json.Int("ReportDate", row.ReportDate);
        writer.Texts("RecordVector", row.Cells);
        json.EndObject().Unwrap();
      }
      json.EndArray().EndObject();
      break;
    }
    case 10050:
      json.Key("ReportInduceInfo");
      if (stock >= 0) {
        writer.Induce(data.Induce(stock));
      } else {
        // The key is already written, so a value must follow it: an empty object keeps the text
        // well-formed for an unknown stock.
        json.BeginObject().EndObject();
      }
      break;
    case 10060:
      json.Key("ReportInfoVector").BeginArray();
      if (stock >= 0) {
        for (const tag_THS_YBZX_REPORT_STRUCT& report : data.Reports(stock)) {
          json.Wrap();
          writer.Report(report);
          json.Unwrap();
        }
      }
      json.EndArray();
      break;
    case 10070: {
      CXStringT text;
      // The asked id is sent back either way; an unknown report gets this notice as its text.
      if (!data.ReportText(request.Value, text)) text = u"未找到该研究报告的正文。";
      json.Int("PairData.f", request.Value).Text("PairData.s", text);
      break;
    }
    case 10080:
      json.Key("NXZGInfo");
      if (stock >= 0) {
        writer.Diagnosis(data.Diagnosis(stock));
      } else {
        json.BeginObject().EndObject();
      }
      break;
    case 10090: {
      const std::vector<tag_VARNHOLT_NXZG_ROW_STRUCT> rows =
          data.DiagnosisPage(request.SortCode, request.Ascending, request.Start, request.Count, following);
      json.Int("PairData.f", following).Key("PairData.s").BeginArray();
      for (const tag_VARNHOLT_NXZG_ROW_STRUCT& row : rows) {
        json.Wrap().BeginObject();
        writer.Id("StockID", row.StockID);
        // Facets map onto the keys by position, 0 to 4, so a change of order on one side alone
        // would mislabel the scores.
        json.Real("m_fZhpfval", row.Overall).Real("m_fJsmpfval", row.Facets[0]).Real("m_fZjmpfval", row.Facets[1]);
        json.Real("m_fXxmpfval", row.Facets[2]).Real("m_fHympfval", row.Facets[3]).Real("m_fJbmpfval", row.Facets[4]);
        json.EndObject().Unwrap();
      }
      json.EndArray();
      break;
    }
    case 10100:
      json.Key("DFCF_YjdqInfo");
      if (stock >= 0) {
        // No is 0 here because a single stock is not part of a ranking; the out-of-range fault
        // makes it 4294967296.
        writer.Earnings(request.Value, 0, data.Earnings(stock));
      } else {
        json.BeginObject().EndObject();
      }
      break;
    case 10110: {
      const std::vector<CVarnholtData::EarningsRow> rows =
          data.EarningsPage(request.SortCode, request.Ascending, request.Start, request.Count, following);
      json.Int("PairData.f", following).Key("PairData.s").BeginArray();
      for (const CVarnholtData::EarningsRow& row : rows) {
        json.Wrap();
        writer.Earnings(row.StockID, row.No, row.Items);
        json.Unwrap();
      }
      json.EndArray();
      break;
    }
    case 10120:
      json.Key("DNGW_DDXInfo");
      if (stock >= 0) {
        writer.Ddx(data.Ddx(stock));
      } else {
        json.BeginObject().EndObject();
      }
      break;
    case 10130: {
      const std::vector<tag_DDX_INFO> rows =
          data.DdxPage(request.SortCode, request.Ascending, request.Start, request.Count, following);
      json.Int("PairData.f", following).Key("PairData.s").BeginArray();
      for (const tag_DDX_INFO& row : rows) {
        json.Wrap();
        writer.Ddx(row);
        json.Unwrap();
      }
      json.EndArray();
      break;
    }
    default:
      // Discards the object begun above, so the caller gets an empty string and not a lone brace.
      return {};
  }
  json.EndObject();
  return json.Text();
}

}  // namespace varnholt
