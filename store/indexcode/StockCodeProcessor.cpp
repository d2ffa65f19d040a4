/*
 * Translates Shanghai index codes between quote-driver conventions through a map from stock id to
 * a row of five spellings. The map is expanded from a short source list on first use. The
 * constructor and the lookup reach it through the same accessor, so whichever runs first builds it
 * and later calls only read.
 */
#include "store/indexcode/StockCodeProcessor.h"

#include <array>
#include <initializer_list>
#include <map>

#include "common/StockId.h"

namespace {

constexpr size_t kConventions = 5;
using CodeRow = std::array<CXStringT, kConventions>;

struct RowSource {
  const char16_t* code;     // columns 0, 2, 3 and 4
  const char16_t* column1;  // the 999999SH-style form
  std::initializer_list<const char16_t*> keys;
};

// Built in this order, each key replacing any earlier row of the same key: 000005SH is
// a key of the 1B0002SH row and then of the 1B0004SH row, so it answers the latter.
const RowSource kRows[] = {
    {u"1A0001SH", u"999999SH", {u"1A0001SH", u"999999SH", u"000001SH"}},
    {u"1A0002SH", u"999998SH", {u"1A0002SH", u"999998SH", u"000002SH"}},
    {u"1A0003SH", u"999997SH", {u"1A0003SH", u"999997SH", u"000003SH"}},
    {u"1B0001SH", u"000004SH", {u"1B0001SH", u"000004SH"}},
    {u"1B0002SH", u"000005SH", {u"1B0002SH", u"000005SH"}},
    {u"1B0004SH", u"000005SH", {u"1B0004SH", u"000005SH"}},
    {u"1B0005SH", u"000007SH", {u"1B0005SH", u"000007SH"}},
    {u"1B0006SH", u"000008SH", {u"1B0006SH", u"000008SH"}},
    {u"1B0008SH", u"000011SH", {u"1B0008SH", u"000011SH"}},
    {u"1B0009SH", u"000012SH", {u"1B0009SH", u"000012SH"}},
    {u"1B0010SH", u"000013SH", {u"1B0010SH", u"000013SH"}},
    {u"1B0015SH", u"000015SH", {u"1B0015SH", u"000015SH"}},
};

const std::map<int32_t, CodeRow>& Table() {
  static const std::map<int32_t, CodeRow> table = [] {
    std::map<int32_t, CodeRow> rows;
    for (const RowSource& source : kRows) {
      // Only column 1 differs: the first row holds 999999SH there and 1A0001SH in the other four,
      // so 000001SH serves as a key but is never written out.
      const CodeRow row = {CXStringT(source.code), CXStringT(source.column1), CXStringT(source.code),
                           CXStringT(source.code), CXStringT(source.code)};
      // A plain insert would keep the earlier row for a repeated key.
      for (const char16_t* key : source.keys) rows.insert_or_assign(CalcStockId(key), row);
    }
    return rows;
  }();
  return table;
}

}  // namespace

CStockCodeProcessor::CStockCodeProcessor() { Table(); }

CXStringT& CStockCodeProcessor::ConvertTo(int32_t stockId, CXStringT& result,
                                          STOCKCODE_INTERFACE_ENUM_TYPE type) const {
  const auto& table = Table();
  const auto row = table.find(stockId);
  const int32_t column = static_cast<int32_t>(type);
  // The range test must come before the indexing, which std::array does not check. The id of
  // 000001SH with type 1 yields 999999SH.
  if (row != table.end() && column >= 0 && column < static_cast<int32_t>(kConventions)) result = row->second[column];
  return result;
}
