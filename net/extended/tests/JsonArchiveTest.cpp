// The JSON layer: member kinds and their fallbacks, vectors, fixed arrays, nested records,
// pairs, and the styled text of the request records.
#include <gtest/gtest.h>

#include <string>

#include "net/extended/JsonArchive.h"
#include "net/extended/ReplyRecords.h"

namespace {

// The starting values differ from the fallbacks 0 and empty text, so a test can tell a member that
// was assigned its fallback from one that was left alone.
struct Sample {
  int32_t i = -5;
  float f = -5;
  int64_t d = -5;
  CXStringT t = u"kept";
};
void Serialize(CJsonArchive& ar, Sample& s) { ar.Int("i", s.i).Float("f", s.f).Date("d", s.d).Text("t", s.t); }

// The result of Parse is ignored on purpose: a text that fails to parse leaves an empty document,
// which reads like one without members.
Sample Read(const std::string& text) {
  CJsonArchive ar;
  ar.Parse(text);
  Sample sample;
  Serialize(ar, sample);
  return sample;
}

TEST(JsonArchive, ScalarsReadOnlyTheirOwnKindAndFitTheirMember) {
  struct Case {
    const char* json;
    int32_t i;
    float f;
    int64_t d;
  };
  // The limits are tried from both sides: 2147483648 is one more than an int32_t holds and reads
  // as 0, while -2147483648 just fits. In the same way 18446744073709551615 is too large for the
  // date, but 9223372036854775807 is kept.
  const Case cases[] = {
      {R"({"i": 7, "f": 80.0, "d": 1500000000})", 7, 80.0f, 1500000000},
      {R"({"i": true, "f": 80, "d": 1.5e9})", 1, 0, 0},  // a real is no date, an integer no float
      {R"({"i": "600000", "f": "1.5", "d": "15"})", 0, 0, 0},
      {R"({"i": 7.0, "f": 2.5e1, "d": false})", 0, 25.0f, 0},
      {R"({"i": -2147483648, "f": -0.5, "d": -1})", INT32_MIN, -0.5f, -1},
      // Out of range: no member can hold these, so they read as 0 rather than fail.
      {R"({"i": 2147483648, "f": 1e300, "d": 18446744073709551615})", 0, 0, 0},
      {R"({"i": -2147483649, "f": -3.5e38, "d": 9223372036854775807})", 0, 0, INT64_MAX},
      {R"({})", 0, 0, 0},
      {R"([1, 2])", 0, 0, 0},  // a root that is no object has no members
  };
  for (const Case& c : cases) {
    const Sample s = Read(c.json);
    EXPECT_EQ(s.i, c.i) << c.json;
    EXPECT_EQ(s.f, c.f) << c.json;
    EXPECT_EQ(s.d, c.d) << c.json;
    // None of the cases carries "t", so the starting text "kept" must have been replaced by an
    // empty one.
    EXPECT_EQ(s.t, CXStringT()) << c.json << ": every scalar is assigned";
  }
}

TEST(JsonArchive, TextsAreGbkBothWays) {
  EXPECT_EQ(Read("{\"t\": \"\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 A\\\"B\"}").t, CXStringT(u"浦发银行 A\"B"));
  EXPECT_EQ(Read(R"({"t": 12})").t, CXStringT());

  // The writing direction: the archive has parsed nothing, so Serialize stores into it. The two
  // characters of the title become four GBK bytes.
  tag_THS_YBZX_REPORT_STRUCT report;
  report.ReportTitle = u"研报";
  CJsonArchive ar;
  Serialize(ar, report);
  EXPECT_EQ(ar.Value()["ReportTitle"].asString(), "\xD1\xD0\xB1\xA8");
}

TEST(JsonArchive, VectorsReadRowsInOrderEachFromItsDefaults) {
  struct Case {
    const char* json;
    std::vector<int64_t> dates;
    std::vector<CXStringT> titles;
  };
  const Case cases[] = {
      {R"({"v": {"0": {}}})", {}, {}},
      {R"({"v": "rows"})", {}, {}},
      {R"({"v": 3})", {}, {}},
      {R"({"v": [{"0": {"ReportDate": 5, "ReportTitle": "a"}}, {"0": {"ReportDate": 6}}]})", {5, 6}, {u"a", u""}},
      // A row without its member is a default row, never a copy of the row before.
      {R"({"v": [{"0": {"ReportDate": 5, "ReportTitle": "a"}}, {"x": 1}, 4, {"0": []}]})", {5, 0, 0, 0},
       {u"a", u"", u"", u""}},
  };
  for (const Case& c : cases) {
    CJsonArchive ar;
    ASSERT_TRUE(ar.Parse(c.json)) << c.json;
    // Starts with one row, so the cases that expect none show that Vector drops old rows even when
    // "v" is an object, a text or a number.
    std::vector<tag_THS_YBZX_REPORT_STRUCT> rows(1);
    ar.Vector("v", rows);
    ASSERT_EQ(rows.size(), c.dates.size()) << c.json;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].ReportDate, c.dates[i]) << c.json;
      EXPECT_EQ(rows[i].ReportTitle, c.titles[i]) << c.json;
    }
  }
}

TEST(JsonArchive, FixedArraysFillTheirOwnEntriesOnly) {
  struct Case {
    const char* json;
    std::vector<float> values;
  };
  // Entries count by position. In the second case the entry without "0" and the integer 3 both
  // give 0.0, as a float takes only a JSON real, and the three slots after them stay 9. Nine
  // entries fill six slots and stop there.
  const Case cases[] = {
      {R"({"a": [{"0": 1.5}, {"0": 2.5}, {"0": 3.5}]})", {1.5f, 2.5f, 3.5f, 9, 9, 9}},
      {R"({"a": [{"0": 1.5}, {"x": 2.5}, {"0": 3}]})", {1.5f, 0, 0, 9, 9, 9}},
      {R"({"a": [{"0":1.0},{"0":2.0},{"0":3.0},{"0":4.0},{"0":5.0},{"0":6.0},{"0":7.0},{"0":8.0},{"0":9.0}]})",
       {1, 2, 3, 4, 5, 6}},
      {R"({"a": {"0": 1.5}})", {9, 9, 9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    CJsonArchive ar;
    ar.Parse(c.json);
    float values[6] = {9, 9, 9, 9, 9, 9};
    ar.Array("a", values);
    EXPECT_EQ(std::vector<float>(values, values + 6), c.values) << c.json;
  }

  // Lists of lists: as many as the record has, each emptied and filled.
  CJsonArchive ar;
  ar.Parse(R"({"InduceInfoArray": [{"0": [{"0": {"pos": 1}}]}, {"0": []}, {"0": [{"0": {"pos": 2}}, {"0": {}}]}]})");
  tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT induce;
  // Slot 1 is given four items, which its empty JSON list must remove. Slot 5 lies past the three
  // JSON entries, so its single item must survive.
  induce.InduceInfoArray[1].resize(4);
  induce.InduceInfoArray[5].resize(1);
  ar.Array("InduceInfoArray", induce.InduceInfoArray);
  EXPECT_EQ(induce.InduceInfoArray[0].size(), 1u);
  EXPECT_EQ(induce.InduceInfoArray[1].size(), 0u);
  ASSERT_EQ(induce.InduceInfoArray[2].size(), 2u);
  EXPECT_EQ(induce.InduceInfoArray[2][0].pos, 2);
  EXPECT_EQ(induce.InduceInfoArray[2][1].pos, 0);
  EXPECT_EQ(induce.InduceInfoArray[5].size(), 1u) << "an entry the JSON does not reach keeps its value";
}

TEST(JsonArchive, NestedRecordsAndPairsKeepTheirValuesWhenAbsent) {
  // An empty object under "r" counts as absent too: the record keeps -5 and "kept", whereas
  // calling Serialize on an empty root would assign the fallbacks.
  for (const char* json : {R"({"r": {}})", R"({"r": []})", R"({"r": 7})", R"({"r": [1]})", R"({})", "not json"}) {
    CJsonArchive ar;
    ar.Parse(json);
    Sample sample;
    ar.Record("r", sample);
    EXPECT_EQ(sample.i, -5) << json;
    EXPECT_EQ(sample.t, CXStringT(u"kept")) << json;
  }

  struct Case {
    const char* json;
    int32_t first;
    CXStringT second;
  };
  // A pair is stored under two flat names containing a dot, so the nested object of the second
  // case does not match. Unlike Record, Pair assigns the fallbacks then: -1 and "x" become 0 and
  // an empty text.
  const Case cases[] = {
      {R"({"PairData.f": 9, "PairData.s": "text"})", 9, u"text"},
      {R"({"PairData": {"f": 9, "s": "text"}})", 0, u""},
      {R"({"PairData.s": "only"})", 0, u"only"},
  };
  for (const Case& c : cases) {
    CJsonArchive ar;
    ar.Parse(c.json);
    std::pair<int32_t, CXStringT> pair{-1, u"x"};
    ar.Pair("PairData", pair);
    EXPECT_EQ(pair.first, c.first) << c.json;
    EXPECT_EQ(pair.second, c.second) << c.json;
  }
}

TEST(JsonArchive, BadTextsReadAsEmptyDocuments) {
  // 5000 open brackets go past the depth the parser accepts; this has to come back as a plain
  // false, without an exception or an exhausted stack.
  std::string deep(5000, '[');
  for (const std::string& text : {std::string("{\"a\": "), std::string("}{"), deep, std::string()}) {
    CJsonArchive ar;
    EXPECT_FALSE(ar.Parse(text)) << text.substr(0, 10);
    EXPECT_TRUE(ar.Value().isNull());
  }
  CJsonArchive comments;
  EXPECT_TRUE(comments.Parse("// note\n{\"i\": 3 /* three */}"));
}

TEST(JsonArchive, RequestRecordsAreWrittenInTheStyledForm) {
  tag_ASK_DNGW_DDX_SORT ddx;
  ddx.ColumnType = 3;
  ddx.AskCount = 50;
  // Members are sorted by byte value, so capitals come before the small "s" and sPos is last. The
  // members left unset are written as well, with their defaults.
  const std::string expected =
      "{\n   \"AskInfo\" : {\n      \"AskCount\" : 50,\n      \"ColumnType\" : 3,\n      \"IsAscending\" : false,\n"
      "      \"sPos\" : 0\n   }\n}\n";
  EXPECT_EQ(AskInfoText(ddx), expected);

  tag_ASK_DFCF_YJDQ_SORT yjdq;
  yjdq.ColumnType = 3;
  yjdq.AskCount = 50;
  EXPECT_EQ(AskInfoText(yjdq), expected) << "the same fields write the same text";

  // The braces fill the members in declaration order: ZDType 5, sPos 35, AskCount 20, IsAscending
  // true. Reordering the struct would change what is sent, and this check would show it.
  tag_ASK_THS_NXZG_SORT nxzg{5, 35, 20, true};
  EXPECT_EQ(AskInfoText(nxzg),
            "{\n   \"AskInfo\" : {\n      \"AskCount\" : 20,\n      \"IsAscending\" : true,\n      \"ZDType\" : 5,\n"
            "      \"sPos\" : 35\n   }\n}\n");
  tag_ASK_UPCHINA_SDFX sdfx{2, 0, 35};
  EXPECT_EQ(AskInfoText(sdfx),
            "{\n   \"AskInfo\" : {\n      \"AskCount\" : 35,\n      \"ReportType\" : 2,\n      \"sPos\" : 0\n   }\n}\n");
}

}  // namespace
