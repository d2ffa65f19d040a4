// Index code conversion: the rows by every key, the columns by convention, and results
// left alone for codes and conventions the table does not know.
#include <gtest/gtest.h>

#include "common/StockId.h"
#include "store/indexcode/StockCodeProcessor.h"

namespace {

struct ConvertCase {
  const char16_t* key;
  int32_t convention;
  const char16_t* expected;  // the previous text stays when this is null
};

TEST(StockCodeProcessor, ConvertsEveryKeyOfARowAndLeavesUnknownsAlone) {
  const ConvertCase cases[] = {
      {u"000001SH", 1, u"999999SH"}, {u"000001SH", 0, u"1A0001SH"}, {u"1A0001SH", 1, u"999999SH"},
      {u"999999SH", 4, u"1A0001SH"}, {u"999997SH", 0, u"1A0003SH"}, {u"000003SH", 0, u"1A0003SH"},
      {u"000003SH", 1, u"999997SH"}, {u"1B0001SH", 1, u"000004SH"}, {u"000004SH", 2, u"1B0001SH"},
      {u"1B0015SH", 3, u"1B0015SH"}, {u"000015SH", 1, u"000015SH"}, {u"000013SH", 0, u"1B0010SH"},
      // Two rows claim 000005SH; the one added last answers.
      {u"000005SH", 0, u"1B0004SH"}, {u"1B0002SH", 1, u"000005SH"},
      {u"600000SH", 0, nullptr},     {u"000001SZ", 1, nullptr},     {u"000001SH", 5, nullptr},
      {u"000001SH", -1, nullptr},
  };
  const CStockCodeProcessor processor;
  for (const ConvertCase& c : cases) {
    CXStringT result = u"before";
    CXStringT& returned = processor.ConvertTo(CalcStockId(c.key), result,
                                              static_cast<STOCKCODE_INTERFACE_ENUM_TYPE>(c.convention));
    EXPECT_EQ(&returned, &result);
    EXPECT_EQ(result, CXStringT(c.expected != nullptr ? c.expected : u"before"))
        << ToUtf8(CXStringT(c.key)) << " convention " << c.convention;
  }
  // A second object adds the same rows again: nothing changes.
  const CStockCodeProcessor again;
  CXStringT result;
  EXPECT_EQ(again.ConvertTo(CalcStockId(u"000001SH"), result, STOCKCODE_INTERFACE_TYPE1), u"999999SH");
}

}  // namespace
