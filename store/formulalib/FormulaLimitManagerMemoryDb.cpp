#include "store/formulalib/FormulaLimitManagerMemoryDb.h"

#include "common/XString.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace {

// The classic indicators a new indicator window starts with, in the order windows take them.
constexpr const char16_t* kClassicFormulaNames[] = {u"MACD", u"KDJ", u"RSI", u"VOL", u"BOLL", u"WR", u"DMI"};

}  // namespace

void CFormulaLimitManagerMemoryDb::GetDynamicFormulaWndDefaultSwitchClassicFormulaIDVector(std::vector<int>& ids) {
  ids.clear();
  for (const char16_t* name : kClassicFormulaNames) {
    const FormulaRecordPtr record = CFormulaLibraryMemoryDb::GetFormulaByName(CXStringT(name));
    if (record != nullptr && CFormulaLibraryMemoryDb::IsJsfxFormula(record->_Id)) ids.push_back(record->_Id);
  }
}
