// Stock ids are keys of every store and file, so each value here is fixed for good.
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/StockId.h"

namespace {

TEST(StockId, KnownCodes) {
  const struct {
    const char16_t* code;
    int32_t id;
  } cases[] = {
      {u"600000SH", 808333334}, {u"000001SH", 808433328}, {u"000001SZ", 988433328},
      {u"399001SZ", 988434321}, {u"999999SH", 809333327}, {u"1A0001SH", 808433499},
      {u"100000SH", 808333329},  // the digit order matters: 000001SH differs
      {u"600000sh", 1160333334},  // no case folding
      {u"A", 65},
      {u"99999999999", 1973140815},  // longer than nine units: the sum wraps in 32 bits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CalcStockId(c.code), c.id) << testing::PrintToString(std::u16string(c.code));
    EXPECT_EQ(CalcStockId(CXStringT(c.code)), c.id);
  }
}

TEST(StockId, EmptyCodeHasNoId) {
  EXPECT_THROW(CalcStockId(u""), std::invalid_argument);
  EXPECT_THROW(CalcStockId(CXStringT()), std::invalid_argument);
}

TEST(StockId, MarketLettersToText) {
  tag_MARKETID_STRUCT key;
  key.Market[0] = 'S';
  key.Market[1] = 'Z';
  key.Index = 12;
  EXPECT_EQ(std::u16string(MarketLettersToText(key).View()), u"SZ");
  key.Market[1] = 'H';
  EXPECT_EQ(std::u16string(MarketLettersToText(key).View()), u"SH");
  EXPECT_TRUE(MarketLettersToText(tag_MARKETID_STRUCT{}).empty());
}

TEST(StockId, GetBareStockCodeTakesSixOfEight) {
  CXStringT bare(u"unchanged");
  EXPECT_TRUE(GetBareStockCode(CXStringT(u"600000SH"), bare));
  EXPECT_EQ(std::u16string(bare.View()), u"600000");

  for (const char16_t* code : {u"000001", u"000001SHX", u""}) {
    bare = u"unchanged";
    EXPECT_TRUE(GetBareStockCode(CXStringT(code), bare));
    EXPECT_EQ(std::u16string(bare.View()), u"unchanged");
  }
}

}  // namespace
