// What the strategy and statistics engines share: the operand of a formula result, the
// check of a condition's parameter values against the formula, and the release of a
// stock's search-cache entry.
#pragma once

#include <cstdint>
#include <vector>

#include "common/XString.h"
#include "formula/runtime/FormulaResult.h"
#include "store/formulalib/FormulaRecord.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/policy/PolicyRecord.h"

namespace engine_detail {

// An operand that uses no line is always valid. One that uses a line is valid at a bar
// where that output line of the result has a runner; a line index the result does not
// have, or a bar beyond the line's periods, is not valid.
bool CompareDataValid(const tag_COMPAREDATA_STRUCT& operand, const CFormulaResult& result, int bar);
// The runner's value, or the constant widened to double; 0 where the operand is not valid.
double CompareDataValue(const tag_COMPAREDATA_STRUCT& operand, const CFormulaResult& result, int bar);

// Why a parameter entry does not fit the formula.
enum class ParameterFault { kNone, kMissing, kOrder, kRange };

// The parameter values by INPUT number: each entry's value is put at its number, the vector
// growing as needed (new places 0.0) and never shrinking. Stops at the first entry that
// does not fit; `fault` and `faultName` then say which and why. An entry whose name is a
// variable of the formula but not an INPUT parameter counts as missing.
std::vector<double> ParameterValues(const tag_STOCK_FORMULALIBRARY_STRUCT& formula,
                                    const std::vector<tag_FORMULA_PARAM_STRUCT>& params, ParameterFault& fault,
                                    CXStringT& faultName);

// The parameter check of both engines, raising `Exception` with the engines' messages.
template <class Exception>
std::vector<double> CheckParameters(const tag_STOCK_FORMULALIBRARY_STRUCT& formula, const CXStringT& formulaName,
                                    const std::vector<tag_FORMULA_PARAM_STRUCT>& params) {
  ParameterFault fault = ParameterFault::kNone;
  CXStringT name;
  std::vector<double> values = ParameterValues(formula, params, fault, name);
  switch (fault) {
    case ParameterFault::kNone:
      break;
    case ParameterFault::kMissing:
      throw Exception::Plain(u"公式<%s>可能已经被改变，导致找不到名为%s的输入参数，无法进行搜股！请重新编辑策略。",
                             formulaName, name);
    case ParameterFault::kOrder:
      throw Exception::Plain(
          u"公式<%s>可能已经被改变，导致输入变量%s的顺序与公式不一致，无法进行搜股！请重新编辑策略。", formulaName,
          name);
    case ParameterFault::kRange:
      throw Exception::Plain(
          u"公式<%s>可能已经被改变，导致输入变量%s的值不在公式里该变量允许的范围之内，无法进行搜股！请重新编辑策略。",
          formulaName, name);
  }
  return values;
}

// "公式<%s>可能已经被删除，无法进行搜股！请重新编辑策略。"
template <class Exception>
[[noreturn]] void ThrowFormulaDeleted(const CXStringT& formulaName) {
  throw Exception::Plain(u"公式<%s>可能已经被删除，无法进行搜股！请重新编辑策略。", formulaName);
}

// Releases the stock's search-cache entry when it goes out of scope, on every path.
class CSearchDataRelease {
 public:
  explicit CSearchDataRelease(int32_t stockId) : m_stockId(stockId) {}
  ~CSearchDataRelease() { CKLMemoryDb::ClearSearchData(m_stockId); }
  CSearchDataRelease(const CSearchDataRelease&) = delete;
  CSearchDataRelease& operator=(const CSearchDataRelease&) = delete;

 private:
  int32_t m_stockId;
};

// A private copy of the stock's series of a period from the search cache, with its index
// and the records they point to, that nothing changes while a formula runs over it; an
// empty series for a period the store does not have (a damaged condition), so that the
// formula runs over no bar.
CKLMemoryDb::SeriesPtr SearchSeries(int32_t stockId, int32_t period, bool usePower);

}  // namespace engine_detail
