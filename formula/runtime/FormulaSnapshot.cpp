/*
 * Follows call instructions outward from the named formulas and copies what it meets into three
 * maps. Take passes on the references whose live record still fits, Keep stores a record once per
 * id, and TakeCallsOf returns to Keep for what that record calls, so the two recurse until no new
 * name or id turns up. The pointers in m_called point into m_byId, which works because a std::map
 * leaves its elements in place as it grows.
 */
#include "formula/runtime/FormulaSnapshot.h"

#include "formula/compiler/AsmOpType.h"
#include "formula/compiler/CalledFormulaLibrary.h"
#include "formula/runtime/FormulaRunner.h"
#include "formula/runtime/MachineException.h"
#include "store/formulalib/FormulaLibraryMemoryDb.h"
#include "store/setting/SystemSetting.h"

namespace {

// Folds a to z alone, just as CHxtjSearchEngine::Initialize does before it asks FindStatistic;
// with different folding here that lookup would miss.
CXStringT AsciiUpper(const CXStringT& text) {
  CXStringT upper = text;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper;
}

}  // namespace

std::shared_ptr<const CFormulaSnapshot> CFormulaSnapshot::Take(const std::vector<Reference>& formulas) {
  auto snapshot = std::make_shared<CFormulaSnapshot>();
  snapshot->m_fCostDecay = CStockSystemSettingMemoryDb::GetCostInitialization().m_fDecay;
  for (const Reference& reference : formulas) {
    const tag_STOCK_FORMULALIBRARY_STRUCT* record = CFormulaLibraryMemoryDb::GetRecordByID(reference.Id);
    if (record == nullptr || record->_IsDirectory || record->_Name != reference.Name) continue;
    snapshot->Keep(*record);
  }
  return snapshot;
}

const CFormulaSnapshot::Formula* CFormulaSnapshot::Keep(const tag_STOCK_FORMULALIBRARY_STRUCT& record) {
  // The entry exists before its calls are taken, so a formula reached again through its own calls
  // gets this pointer back instead of a second walk.
  const auto [it, added] = m_byId.try_emplace(record._Id);
  Formula& formula = it->second;
  if (!added) return &formula;
  // The program first: it is decoded from (and cached for) the live record's compiled form.
  try {
    formula.Program = GetFormulaProgram(record);
  } catch (const CMachineException& error) {
    formula.ProgramError = error.GetText();
  }
  formula.Record = record;
  for (const CXStringT& text : record._Machine.Strings) {
    const CXStringT name = AsciiUpper(text);
    // The strings are tried as statistic names whatever the formula uses them for; the count test
    // keeps it to one lookup per folded name.
    if (m_statistics.count(name) == 0) m_statistics.emplace(name, CHXTJMemoryDb::GetRecord(name));
  }
  TakeCallsOf(formula);
  return &formula;
}

void CFormulaSnapshot::TakeCallsOf(const Formula& formula) {
  for (const tag_MACHINE_CODE_STRUCT& code : formula.Record._Machine.Code) {
    if (code.Opcode != ASM_CALLFORMULA || m_called.count(code.Text3) > 0) continue;
    // Marked before the called formula's own calls are taken: a cycle ends here.
    m_called.emplace(code.Text3, nullptr);
    const tag_STOCK_FORMULALIBRARY_STRUCT* record = CCalledFormulaLibrary::FindRecord(code.Text3);
    if (record != nullptr) m_called[code.Text3] = Keep(*record);
  }
}

const CFormulaSnapshot::Formula* CFormulaSnapshot::Find(int id, const CXStringT& name) const {
  const auto it = m_byId.find(id);
  // The id alone is not enough: Keep also stores called formulas, so an id can be present here
  // under a name the caller did not mean.
  if (it == m_byId.end() || it->second.Record._Name != name) return nullptr;
  return &it->second;
}

const CFormulaSnapshot::Formula* CFormulaSnapshot::FindCalled(const CXStringT& name) const {
  const auto it = m_called.find(name);
  return it == m_called.end() ? nullptr : it->second;
}

HxtjRecordPtr CFormulaSnapshot::FindStatistic(const CXStringT& upperName) const {
  const auto it = m_statistics.find(upperName);
  return it == m_statistics.end() ? nullptr : it->second;
}
