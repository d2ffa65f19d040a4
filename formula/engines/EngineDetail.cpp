#include "formula/engines/EngineDetail.h"

#include <memory>

namespace engine_detail {
namespace {

// The value of a line operand at a bar, read without making the line's drawable runner:
// screening reads millions of them. False for a bar the line has no value at.
bool OperandValue(const tag_COMPAREDATA_STRUCT& operand, const CFormulaResult& result, int bar, double& value) {
  if (operand._LineIndex < 0 || operand._LineIndex >= result.GetOutputLineCount() || bar < 0) return false;
  const ResultRecordType& line = result.GetLineResult(operand._LineIndex);
  return line.Runners.getValue(static_cast<size_t>(bar), value);
}

}  // namespace

bool CompareDataValid(const tag_COMPAREDATA_STRUCT& operand, const CFormulaResult& result, int bar) {
  double value = 0.0;
  return !operand._UseLine || OperandValue(operand, result, bar, value);
}

double CompareDataValue(const tag_COMPAREDATA_STRUCT& operand, const CFormulaResult& result, int bar) {
  if (!operand._UseLine) return static_cast<double>(operand._Value);
  double value = 0.0;
  return OperandValue(operand, result, bar, value) ? value : 0.0;
}

std::vector<double> ParameterValues(const tag_STOCK_FORMULALIBRARY_STRUCT& formula,
                                    const std::vector<tag_FORMULA_PARAM_STRUCT>& params, ParameterFault& fault,
                                    CXStringT& faultName) {
  fault = ParameterFault::kNone;
  std::vector<double> values;
  for (const tag_FORMULA_PARAM_STRUCT& param : params) {
    const auto it = formula._Machine.Variables.find(param._Name);
    if (it == formula._Machine.Variables.end() || !it->second.IsInput || it->second.InputNumber < 0) {
      fault = ParameterFault::kMissing;
    } else if (it->second.InputNumber != param._InputIndex) {
      fault = ParameterFault::kOrder;
    } else if (param._Value < it->second.InputMin || param._Value > it->second.InputMax) {
      fault = ParameterFault::kRange;
    }
    if (fault != ParameterFault::kNone) {
      faultName = param._Name;
      return values;
    }
    const size_t number = static_cast<size_t>(param._InputIndex);
    if (values.size() <= number) values.resize(number + 1, 0.0);
    values[number] = param._Value;
  }
  return values;
}

CKLMemoryDb::SeriesPtr SearchSeries(int32_t stockId, int32_t period, bool usePower) {
  // A private copy: quotes fold into the live series (and its index) while the run reads.
  CKLMemoryDb::SeriesPtr series = CKLMemoryDb::GetKLDataCopyForSearch(stockId, period, usePower);
  return series != nullptr ? series : std::make_shared<tag_KLINE_STRUCT>();
}

}  // namespace engine_detail
