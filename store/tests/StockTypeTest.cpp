// Stock types from code and market, their texts, and price limits from names.
#include <gtest/gtest.h>

#include "store/market/MarketMemoryDb.h"
#include "store/tests/MarketTestData.h"

namespace {

using store_test::Key;

// Checks three static lookups of the market store with tables of inputs and expected answers: the
// type number of a code within a market, the Chinese text of a type number, and the price limit
// derived from a stock's name. Nothing is loaded into the store first, so the tests need no
// fixture and no order. This helper turns market letters into the number CalcType takes, using a
// key whose other part is 0.
uint16_t Market(const char* letters) { return Key(letters, 0).MarketValue(); }

struct TypeCase {
  const char16_t* code;
  const char* market;
  int32_t type;
};

TEST(StockType, CalcTypeFollowsTheFirstRuleThatHolds) {
  // Neighbouring rows pin the edges of the rules: 604000 is type 2 but 604001 falls through to 12.
  // The market matters too, as 000001 is 1 in SH and 14 in SZ. The twenty-digit code is too large
  // for 64 bits and must still end as 12.
  const TypeCase cases[] = {
      // Shanghai: indexes by number or by second letter, then shares, funds, bonds.
      {u"1A0001", "SH", 1},  {u"000001", "SH", 1},  {u"000999", "SH", 1},  {u"999999", "SH", 1},
      {u"930000", "SH", 1},  {u"1B0015", "SH", 1},  {u"600000", "SH", 2},  {u"604000", "SH", 2},
      {u"604001", "SH", 12}, {u"900901", "SH", 3},  {u"500001", "SH", 4},  {u"510050", "SH", 5},
      {u"519001", "SH", 6},  {u"009700", "SH", 7},  {u"010107", "SH", 7},  {u"129901", "SH", 7},
      {u"110001", "SH", 8},  {u"730001", "SH", 11}, {u"204001", "SH", 9},  {u"580001", "SH", 10},
      {u"", "SH", 12},       {u"00", "SH", 12},     {u"99999999999999999999", "SH", 12},
      // Shenzhen: string ranges in code-unit order, a list of LOF funds before their family.
      {u"399001", "SZ", 13}, {u"3B0001", "SZ", 13}, {u"000001", "SZ", 14}, {u"002000", "SZ", 14},
      {u"002001", "SZ", 15}, {u"002999", "SZ", 15}, {u"200001", "SZ", 16}, {u"200999", "SZ", 16},
      {u"184688", "SZ", 17}, {u"159901", "SZ", 18}, {u"160105", "SZ", 23}, {u"163801", "SZ", 23},
      {u"160107", "SZ", 19}, {u"101001", "SZ", 20}, {u"125001", "SZ", 21}, {u"131801", "SZ", 22},
      {u"031001", "SZ", 24}, {u"300001", "SZ", 28}, {u"000000", "SZ", 25}, {u"003001", "SZ", 25},
      {u"39", "SZ", 25},
      // Third board, and markets the store does not know.
      {u"400001", "SB", 26}, {u"430001", "SB", 26}, {u"420001", "SB", 27}, {u"830001", "SB", 0},
      {u"600000", "HK", 0},
  };
  for (const TypeCase& c : cases) {
    EXPECT_EQ(CMarketMemoryDb::CalcType(c.code, Market(c.market)), c.type)
        << ToUtf8(CXStringT(c.code)) << " " << c.market;
  }
}

TEST(StockType, TypeTextsCoverOneToTwentyEight) {
  const std::pair<int32_t, const char16_t*> texts[] = {
      {1, u"上证指数"}, {12, u"上证其它"}, {13, u"深证指数"}, {15, u"深证A股（中小企业）"}, {23, u"深证LOF"},
      {28, u"创业板"},
  };
  for (const auto& [type, text] : texts) {
    CXStringT name;
    ASSERT_TRUE(CMarketMemoryDb::GetTypeChineseName(type, name));
    EXPECT_EQ(name, text);
  }
  // The table above checks exact texts for a few types; this loop only asks that each number from
  // 1 to 28 has a text that is not empty.
  for (int32_t type = 1; type <= 28; ++type) {
    CXStringT name;
    EXPECT_TRUE(CMarketMemoryDb::GetTypeChineseName(type, name) && !name.empty()) << type;
  }
  // Both neighbours of the range and a negative number must fail without writing to the output
  // text.
  for (int32_t type : {0, 29, -1}) {
    CXStringT name = u"untouched";
    EXPECT_FALSE(CMarketMemoryDb::GetTypeChineseName(type, name));
    EXPECT_EQ(name, u"untouched");
  }
}

TEST(StockType, PriceLimitFromTheNameMarks) {
  // A leading XD, XR or DR is skipped before the marks are read: XRST云维 gives 0.0495 like ST云维,
  // and DRN新股 gives -1 like N浦发. A name with nothing after XD counts as empty. Case matters for ST
  // but not for N: st云维 gets 0.095, n浦发 gets -1.
  const std::pair<const char16_t*, float> cases[] = {
      {u"", -1.0f},          {u"XD", -1.0f},          {u"DRN新股", -1.0f},    {u"N浦发", -1.0f},
      {u"n浦发", -1.0f},     {u"*", 0.0495f},         {u"*ST云维", 0.0495f},  {u"ST云维", 0.0495f},
      {u"SST前锋", 0.0495f}, {u"S*ST前锋", 0.0495f},  {u"S**T", 0.0495f},     {u"XD*ST云维", 0.0495f},
      {u"XRST云维", 0.0495f}, {u"浦发银行", 0.095f},   {u"S上石化", 0.095f},   {u"SS", 0.095f},
      {u"S*S", 0.095f},      {u"XD浦发银行", 0.095f}, {u"X", 0.095f},         {u"st云维", 0.095f},
  };
  for (const auto& [name, limit] : cases) {
    EXPECT_EQ(CMarketMemoryDb::CalcZhangDieRange(name), limit) << ToUtf8(CXStringT(name));
  }
}

}  // namespace
