/*
 * Resolves a called name in three steps: the exact name, then a scan comparing normalised keys,
 * then the lookup installed on the current thread, if any. Put and Clear share a map from name to
 * id, so they delete only records that Put added.
 */
#include "formula/compiler/CalledFormulaLibrary.h"

#include <map>

#include "store/formulalib/FormulaLibraryMemoryDb.h"

namespace {

thread_local const CCalledFormulaLibrary::Lookup* t_alsoCallable = nullptr;

// The ids Put stored, by name.
std::map<CXStringT, int>& PutIds() {
  static std::map<CXStringT, int> ids;
  return ids;
}

}  // namespace

const tag_STOCK_FORMULALIBRARY_STRUCT* CCalledFormulaLibrary::FindRecord(const CXStringT& name) {
  if (const tag_STOCK_FORMULALIBRARY_STRUCT* exact = CFormulaLibraryMemoryDb::GetFormulaByName(name)) return exact;
  const CXStringT key = FormulaCallKey(name);
  FormulaPtrVector all;
  CFormulaLibraryMemoryDb::GetAll(all);
  for (const tag_STOCK_FORMULALIBRARY_STRUCT* record : all) {
    if (!record->_IsDirectory && FormulaCallKey(record->_Name) == key) return record;
  }
  // An empty std::function would throw when called, so it counts as no lookup.
  return t_alsoCallable != nullptr && *t_alsoCallable ? (*t_alsoCallable)(name) : nullptr;
}

// Keeps the address, not a copy, so the lookup must outlive this object. An inner scope hides the
// outer lookup until its destructor puts it back, so scopes must end in reverse order.
CCalledFormulaLibrary::CAlsoCallable::CAlsoCallable(const Lookup& lookup) : m_outer(t_alsoCallable) {
  t_alsoCallable = &lookup;
}

CCalledFormulaLibrary::CAlsoCallable::~CAlsoCallable() { t_alsoCallable = m_outer; }

const MACHINE_TYPE* CCalledFormulaLibrary::GetCompiledForm(const CXStringT& name) {
  const tag_STOCK_FORMULALIBRARY_STRUCT* record = FindRecord(name);
  // Points into the record, so it lives no longer than that.
  return record != nullptr ? &record->_Machine : nullptr;
}

void CCalledFormulaLibrary::Put(const CXStringT& name, const MACHINE_TYPE& form) {
  auto& ids = PutIds();
  const auto it = ids.find(name);
  // Runs before the new id is requested, so when no id is left the earlier form is already gone.
  if (it != ids.end()) {
    CFormulaLibraryMemoryDb::Delete(it->second);
    ids.erase(it);
  }
  tag_STOCK_FORMULALIBRARY_STRUCT record;
  record._Id = CFormulaLibraryMemoryDb::NewID();
  if (record._Id == CFormulaLibraryMemoryDb::GetNotFoundID()) return;  // no id left; the log says so
  record._ParentId = 0;
  record._Name = name;
  record._IsDirectory = false;
  record._IsSystem = false;
  record._FormulaType = FORMULA_TYPE_INDICATOR;
  record._Machine = form;
  CFormulaLibraryMemoryDb::AddRecord(record);
  ids[name] = record._Id;
}

void CCalledFormulaLibrary::Clear() {
  for (const auto& [name, id] : PutIds()) CFormulaLibraryMemoryDb::Delete(id);
  PutIds().clear();
}
