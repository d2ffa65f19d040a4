// The reply documents read into their records, and the earnings and DDX rows converted into
// the stores' records.
#include <gtest/gtest.h>

#include <string>

#include "net/extended/ReplyReaders.h"
#include "net/extended/tests/PlusfeedTestSupport.h"

namespace {

// Gives the tests the ids of two different stocks the simulated market lists, since the
// conversions under test turn away a row whose stock they cannot find. The readers do not look
// stocks up, so their tests can use made-up ids such as 5 or 7.
class ReplyRecordsTest : public testing::Test {
 protected:
  // The conversions depend on this call: it fills the market store, which is empty at the start of
  // each test.
  void SetUp() override {
    plusfeed_test::Market();
    listed = plusfeed_test::Market().StockId(plusfeed_test::ListedStock(0));
    other = plusfeed_test::Market().StockId(plusfeed_test::ListedStock(1));
  }
  // The market's ids are known only at run time, so the JSON is pieced together from raw strings
  // with the id between them.
  std::string Id(int32_t id) const { return std::to_string(id); }

  int32_t listed = 0;
  int32_t other = 0;
  static constexpr int32_t kUnknown = 123;
};

// Array elements in these replies are objects whose single key "0" holds the row. A title row
// carries no text, so ReportContent stays empty, and an empty array gives an empty list rather
// than a failure.
TEST_F(ReplyRecordsTest, ReportTitlesAndTexts) {
  const auto reports = ReadReportTitles(
      R"({"ReportInfoVector": [{"0": {"ReportID": 11, "StockID": 5, "ReportDate": 1700000000, "ReportTitle": "T"}}]})");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].ReportID, 11);
  EXPECT_EQ(reports[0].StockID, 5);
  EXPECT_EQ(reports[0].ReportDate, 1700000000);
  EXPECT_EQ(reports[0].ReportTitle, CXStringT(u"T"));
  EXPECT_TRUE(reports[0].ReportContent.empty());
  EXPECT_TRUE(ReadReportTitles(R"({"ReportInfoVector": []})").empty());

  // "PairData.f" is one flat key with a dot in its name. The nested form {"PairData": {"f": 9}} is
  // therefore a different key and leaves the pair at 0 and empty. In the raw string \r\n is a JSON
  // escape, which the reader turns into a real line break.
  const GGYB_CONTENT_PAIR text = ReadReportContent(R"({"PairData.f": 9, "PairData.s": "line\r\nline"})");
  EXPECT_EQ(text.first, 9);
  EXPECT_EQ(text.second, CXStringT(u"line\r\nline"));
  const GGYB_CONTENT_PAIR none = ReadReportContent(R"({"PairData": {"f": 9}})");
  EXPECT_EQ(none.first, 0);
  EXPECT_TRUE(none.second.empty());
}

// A page that lacks its second half keeps the record's defaults, ReportType 7 among them, and a
// half that carries only some keys changes only those.
TEST_F(ReplyRecordsTest, InstitutionPagesAndSummaries) {
  const UPCHINA_SDFX_REPORT_PAGE missing = ReadSdfxReportPage(R"({"PairData.f": 4})");
  EXPECT_EQ(missing.first, 4);
  EXPECT_EQ(missing.second.ReportType, 7);
  EXPECT_TRUE(missing.second.DataInfo.empty());
  const UPCHINA_SDFX_REPORT_PAGE typed = ReadSdfxReportPage(R"({"PairData.s": {"ReportType": 2}})");
  EXPECT_EQ(typed.second.ReportType, 2);
  EXPECT_TRUE(typed.second.FieldInfo.empty());

  // The reader takes "a|b" as one title and does not split it at the bar. The row holds three
  // cells against two titles and all three are kept, so code that pairs cells with titles has to
  // compare the sizes itself.
  const UPCHINA_SDFX_REPORT_PAGE page = ReadSdfxReportPage(
      R"({"PairData.f": 12, "PairData.s": {"ReportType": 1, "FieldInfo": [{"0": "a|b"}, {"0": "c"}],
          "DataInfo": [{"0": {"StockID": 7, "ReportDate": 99, "RecordVector": [{"0": "x"}, {"0": "y"}, {"0": "z"}]}}]}})");
  ASSERT_EQ(page.second.FieldInfo.size(), 2u);
  EXPECT_EQ(page.second.FieldInfo[0], CXStringT(u"a|b"));
  ASSERT_EQ(page.second.DataInfo.size(), 1u);
  EXPECT_EQ(page.second.DataInfo[0].ReportDate, 99);
  EXPECT_EQ(page.second.DataInfo[0].RecordVector.size(), 3u) << "cells are not checked against the titles";

  // The position in the outer array picks the slot: the empty second list leaves slot 1 empty and
  // the third list still lands in slot 2. An empty object counts as an entry, which is why slot 2
  // holds two. Slots the reply does not reach stay empty.
  const tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT induce = ReadSdfxInduce(
      R"({"ReportInduceInfo": {"StockID": 3, "InduceInfoArray": [{"0": [{"0": {"Describe": "d", "pos": 2}}]},
          {"0": []}, {"0": [{"0": {}}, {"0": {"pos": 4}}]}]}})");
  EXPECT_EQ(induce.StockID, 3);
  EXPECT_EQ(induce.InduceInfoArray[0].size(), 1u);
  EXPECT_EQ(induce.InduceInfoArray[2].size(), 2u);
  for (size_t t = 3; t < 7; ++t) EXPECT_TRUE(induce.InduceInfoArray[t].empty()) << t;
  EXPECT_EQ(ReadSdfxInduce("{}").StockID, 0);
}

TEST_F(ReplyRecordsTest, DiagnosesAndTheirRanking) {
  // A diagnosis without data has StockID -1, whereas the institution summary above falls back to
  // 0. The reserved words have defaults other than zero too, so a record filled with zeros is not
  // the same as a fresh one.
  const tag_THS_ZG_STOCKINFO_STRUCT none = ReadDiagnosis("{}");
  EXPECT_EQ(none.StockID, -1);
  EXPECT_EQ(none.m_ZDClassArray[4].m_dwReserved[0], static_cast<uint32_t>(-1));
  EXPECT_EQ(none.m_ZDClassArray[4].m_dwReserved[1], 5u);

  // The two array entries differ only in how the number is written: 7 is skipped for a float field
  // and leaves 0, while 7.0 is read.
  const tag_THS_ZG_STOCKINFO_STRUCT read = ReadDiagnosis(
      R"({"NXZGInfo": {"StockID": 4, "m_TradePolicy": 3, "m_ZDClassArray": [{"0": {"m_fZdval": 7}}, {"0": {"m_fZdval": 7.0}}]}})");
  EXPECT_EQ(read.StockID, 4);
  EXPECT_EQ(read.m_TradePolicy, 3);
  EXPECT_EQ(read.m_ZDClassArray[0].m_fZdval, 0.0f) << "an integer is no float";
  EXPECT_EQ(read.m_ZDClassArray[1].m_fZdval, 7.0f);
  EXPECT_EQ(read.m_ZDClassArray[1].m_dwReserved[1], 5u) << "what the reply does not carry stays";

  // Builds twenty rows with ids 100 to 119, with a comma before every row but the first. The count
  // of -3 contradicts them on purpose: the reader neither checks it against the rows nor cuts the
  // rows to it.
  std::string rows;
  for (int i = 0; i < 20; ++i) rows += (i ? "," : "") + std::string(R"({"0": {"StockID": )") + Id(100 + i) + "}}";
  const THS_NXZG_SORT_PAGE page = ReadDiagnosisPage(R"({"PairData.f": -3, "PairData.s": [)" + rows + "]}");
  EXPECT_EQ(page.first, -3) << "the count passes unchanged";
  ASSERT_EQ(page.second.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(page.second[static_cast<size_t>(i)].StockID, 100 + i);
}

TEST_F(ReplyRecordsTest, EarningsRowsConvertIntoRecordsOfTheirOwn) {
  // The dates are seconds since 1970 at midnight in UTC+8. 1767110400 is 16:00 on 2025-12-30 in
  // UTC but 00:00 on 2025-12-31 eight hours further east, so a conversion that used UTC would show
  // the day before.
  const std::string item1 = R"({"0": {"Jzrq": 1767110400, "fMgsy": 0.25, "Lrfp": "x", "Ggrq": 1769702400}})";
  const std::string item2 = R"({"0": {"Jzrq": 1759161600, "fXsmll": 31.5}})";
  const std::string noDates = R"({"0": {"fMgsy": 0.5}})";

  tag_YJDQ_STRUCT record;
  ASSERT_TRUE(ConvertYjdqRow(record, ReadYjdq(R"({"DFCF_YjdqInfo": {"StockID": )" + Id(listed) +
                                              R"(, "No": 4, "ListDataVector": [)" + item1 + "," + item2 + "]}}")));
  EXPECT_EQ(record.StockID, listed);
  EXPECT_EQ(record.No, 4);
  ASSERT_NE(record.pMarket, nullptr);
  ASSERT_EQ(record.ItemVector.size(), 2u);
  EXPECT_EQ(record.ItemVector[0].Jzrq, CXStringT(u"2025-12-31"));
  EXPECT_EQ(record.ItemVector[0].Ggrq, CXStringT(u"2026-01-30"));
  EXPECT_EQ(record.ItemVector[0].fMgsy, 0.25f);
  EXPECT_EQ(record.ItemVector[1].Jzrq, CXStringT(u"2025-09-30"));
  EXPECT_EQ(record.ItemVector[1].fXsmll, 31.5f);
  EXPECT_EQ(record.ItemVector[1].fReserved, 0.0f);

  // A period without dates shows none, rather than the first day of 1970.
  tag_YJDQ_STRUCT undated;
  ASSERT_TRUE(ConvertYjdqRow(undated, ReadYjdq(R"({"DFCF_YjdqInfo": {"StockID": )" + Id(listed) +
                                               R"(, "ListDataVector": [)" + noDates + "]}}")));
  EXPECT_TRUE(undated.ItemVector[0].Jzrq.empty());
  EXPECT_TRUE(undated.ItemVector[0].Ggrq.empty());

  // Each of three causes is enough to refuse a row: a listed stock without periods, periods for a
  // stock that is not listed, and a reply without the object.
  tag_YJDQ_STRUCT dropped;
  EXPECT_FALSE(ConvertYjdqRow(dropped, ReadYjdq(R"({"DFCF_YjdqInfo": {"StockID": )" + Id(listed) + "}}")));
  EXPECT_FALSE(ConvertYjdqRow(dropped, ReadYjdq(R"({"DFCF_YjdqInfo": {"StockID": 123, "ListDataVector": [)" + item1 + "]}}")));
  EXPECT_FALSE(ConvertYjdqRow(dropped, ReadYjdq("{}")));

  // A page of three rows whose second names an unknown stock: two records, in order, each
  // with its own periods only.
  const YJDQ_SORT_PAGE page = ReadYjdqPage(R"({"PairData.f": 40, "PairData.s": [{"0": {"StockID": )" + Id(listed) +
                                           R"(, "ListDataVector": [)" + item1 + "," + item2 + R"(]}},
      {"0": {"StockID": 123, "ListDataVector": [)" + item1 + R"(]}},
      {"0": {"StockID": )" + Id(other) + R"(, "ListDataVector": [)" + item2 + "]}}]}");
  // The count is the reply's own and stays 40, although the page carries three rows and only two
  // of them convert.
  EXPECT_EQ(page.first, 40);
  const std::vector<tag_YJDQ_STRUCT> records = ConvertYjdqRows(page.second);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].StockID, listed);
  EXPECT_EQ(records[0].ItemVector.size(), 2u);
  EXPECT_EQ(records[1].StockID, other);
  ASSERT_EQ(records[1].ItemVector.size(), 1u);
  EXPECT_EQ(records[1].ItemVector[0].Jzrq, CXStringT(u"2025-09-30"));
}

TEST_F(ReplyRecordsTest, DdxRowsCopyTheirValuesForListedStocks) {
  // Seven values are sent and the first six are compared. 1.0e4 is written with a fraction and an
  // exponent and so passes as a float.
  const DdxReplyRow row = ReadDdx(R"({"DNGW_DDXInfo": {"StockID": )" + Id(listed) +
                                  R"(, "No": 2, "StockCode": "600000", "m_fDDXval": [{"0": 0.5}, {"0": 1.5}, {"0": -2.5},
      {"0": 3.25}, {"0": 4.0}, {"0": 5.125}, {"0": 99.0}], "m_BuySellVal": [{"0": 7}, {"0": 8}], "m_fLiuTongPan": 1.0e4}})");
  tag_DDX_INFO record;
  ASSERT_TRUE(ConvertDdxRow(record, row));
  EXPECT_EQ(record.StockID, listed);
  EXPECT_EQ(record.No, 2);
  EXPECT_EQ(record.StockCode, CXStringT(u"600000"));
  EXPECT_NE(record.pMarket, nullptr);
  // The values are exact in binary, such as 5.125 = 5 + 1/8, so comparing floats for equality is
  // sound here.
  EXPECT_EQ(std::vector<float>(record.m_fDDXval, record.m_fDDXval + 6),
            (std::vector<float>{0.5f, 1.5f, -2.5f, 3.25f, 4.0f, 5.125f}));
  EXPECT_EQ(record.m_BuySellVal[1], 8);
  EXPECT_EQ(record.m_fLiuTongPan, 10000.0f);

  tag_DDX_INFO unknown;
  EXPECT_FALSE(ConvertDdxRow(unknown, ReadDdx(R"({"DNGW_DDXInfo": {"StockID": 123}})")));
  EXPECT_FALSE(ConvertDdxRow(unknown, ReadDdx("{}")));
  // Both rows are dropped, one for its unlisted stock and one for having no StockID, and the
  // result is an empty list without placeholders. The missing "PairData.f" does not stop the rows
  // from being read.
  EXPECT_TRUE(ConvertDdxRows(ReadDdxPage(R"({"PairData.s": [{"0": {"StockID": 123}}, {"0": {}}]})").second).empty());
}

}  // namespace
