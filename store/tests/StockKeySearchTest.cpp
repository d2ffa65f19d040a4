// The keyboard search: groups in the order code, name, initials (then former names and
// their initials), nearest the start first, ASCII-only upper-casing of the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "store/market/MarketMemoryDb.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/tests/MarketTestData.h"

namespace {

using store_test::Id;
using store_test::Raw;

class StockKeySearch : public testing::Test {
 protected:
  void SetUp() override {
    CMarketMemoryDb::Clear();
    CStockNameHistoryMemoryDb::Clear();
    CStockNameHistoryMemoryDb::AddRecord(Id(u"000001SZ"), CAdvDateTime(1991, 4, 3), u"深发展A");
    CStockNameHistoryMemoryDb::AddRecord(Id(u"000001SZ"), CAdvDateTime(1987, 12, 22), u"深发展银行");
    std::vector<tag_STOCK_MARKET_STRUCT> records = {
        Raw(u"600000", "SH", 1, u"浦发银行"), Raw(u"000600", "SZ", 600, u"建投能源"),
        Raw(u"600036", "SH", 36, u"招商银行"), Raw(u"000001", "SZ", 1, u"平安银行"),
        Raw(u"601318", "SH", 1318, u"中国平安"), Raw(u"510050", "SH", 50, u"50ETF"),
        Raw(u"512800", "SH", 2800, u"银行ETF"),
    };
    CMarketMemoryDb::AddRecords(records, true);
  }
  void TearDown() override {
    CMarketMemoryDb::Clear();
    CStockNameHistoryMemoryDb::Clear();
  }

  static std::vector<int32_t> Search(CXStringT input) {
    std::vector<CMarketMemoryDb::RecordPtr> found = {nullptr};
    const size_t count = CMarketMemoryDb::GetStockVectorFromInput(input, found);
    EXPECT_EQ(count, found.size());
    std::vector<int32_t> ids;
    for (CMarketMemoryDb::RecordPtr r : found) ids.push_back(r->StockID);
    return ids;
  }
  // Ids in stock-id order: how ties at one position come out.
  static std::vector<int32_t> ByIdOrder(std::vector<int32_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  static std::vector<int32_t> Concat(std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(StockKeySearch, GroupsAndPositionsOfTheRecordSearch) {
  const int32_t pufa = Id(u"600000SH"), jiantou = Id(u"000600SZ"), zhaoshang = Id(u"600036SH"),
                pingan = Id(u"000001SZ"), zgpa = Id(u"601318SH"), etf50 = Id(u"510050SH"),
                bank = Id(u"512800SH");
  struct Case {
    const char16_t* input;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      // Code matches at 0 in stock-id order, then the one at 3.
      {u"600", Concat(ByIdOrder({pufa, zhaoshang}), {jiantou})},
      // Initials only; PAYH at 0 before ZGPA at 2.
      {u"pa", {pingan, zgpa}},
      // Code and name both hold it: once, in the code group.
      {u"50", {etf50}},
      // The name group, nearest the start first.
      {u"银行", Concat({bank}, ByIdOrder({pufa, zhaoshang, pingan}))},
      {u"etf", ByIdOrder({etf50, bank})},
      // Only ASCII letters are upper-cased: full-width letters find nothing.
      {u"ｅｔｆ", {}},
      {u"深发", {}},  // former names belong to the wizard search only
      {u"", ByIdOrder({pufa, jiantou, zhaoshang, pingan, zgpa, etf50, bank})},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.input), c.expected) << ToUtf8(CXStringT(c.input));

  CXStringT input = u"pa";
  std::vector<CMarketMemoryDb::RecordPtr> found;
  CMarketMemoryDb::GetStockVectorFromInput(input, found);
  EXPECT_EQ(input, u"PA") << "the caller's text is upper-cased";
  input = u"ｅé";
  CMarketMemoryDb::GetStockVectorFromInput(input, found);
  EXPECT_EQ(input, u"ｅé");
}

TEST_F(StockKeySearch, WizardSearchAddsFormerNamesAfterTheOtherGroups) {
  const int32_t pingan = Id(u"000001SZ");
  const CXStringT formerA = u"深发展A(历史名)", formerBank = u"深发展银行(历史名)";
  std::vector<tag_STOCK_KEY_INPUT_STRUCT> matches(3);

  // Z: codes ...SZ at 7, initials ZSYH and ZGPA at 0, former initials SFZA and SFZYH at 2.
  CXStringT input = u"z";
  ASSERT_EQ(CMarketMemoryDb::GetStockVectorFromInput(input, matches), 6u);
  const std::vector<int32_t> codes = {pingan, Id(u"000600SZ")};
  const std::vector<int32_t> initials = {Id(u"600036SH"), Id(u"601318SH")};
  std::vector<int32_t> ids;
  for (const auto& m : matches) ids.push_back(m.StockID);
  EXPECT_EQ(ids, Concat(Concat(ByIdOrder(codes), ByIdOrder(initials)), {pingan, pingan}));
  for (size_t i = 0; i < 4; ++i) {
    const tag_STOCK_MARKET_STRUCT* r = CMarketMemoryDb::GetMarketFromStockID(matches[i].StockID);
    EXPECT_EQ(matches[i].Code, &r->StockCode);
    EXPECT_EQ(matches[i].Name, &r->StockName);
  }
  // Former matches show the former name with its mark, in key order.
  EXPECT_EQ(*matches[4].Name, formerA);
  EXPECT_EQ(*matches[5].Name, formerBank);
  EXPECT_EQ(*matches[4].Code, u"000001SZ");

  // A former name beats its initials; the stock's own fields did not match.
  input = u"深发";
  ASSERT_EQ(CMarketMemoryDb::GetStockVectorFromInput(input, matches), 2u);
  EXPECT_EQ(*matches[0].Name, formerA);
  EXPECT_EQ(*matches[1].Name, formerBank);

  // The mark itself matches every former name.
  input = u"历史名";
  EXPECT_EQ(CMarketMemoryDb::GetStockVectorFromInput(input, matches), 2u);

  // A stock matched on its name and on a former name appears twice.
  input = u"银行";
  ASSERT_EQ(CMarketMemoryDb::GetStockVectorFromInput(input, matches), 5u);
  EXPECT_EQ(matches.back().StockID, pingan);
  EXPECT_EQ(*matches.back().Name, formerBank);

  // Empty input: every stock in the code group, then every former name.
  input.clear();
  ASSERT_EQ(CMarketMemoryDb::GetStockVectorFromInput(input, matches), CMarketMemoryDb::size() + 2);
  for (size_t i = 0; i + 1 < CMarketMemoryDb::size(); ++i) EXPECT_LT(matches[i].StockID, matches[i + 1].StockID);

  input = u"nothing";
  EXPECT_EQ(CMarketMemoryDb::GetStockVectorFromInput(input, matches), 0u);
  EXPECT_TRUE(matches.empty());
}

}  // namespace
