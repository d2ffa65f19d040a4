#include "formula/compiler/CalledFormulaLibrary.h"

#include <map>

namespace {

std::map<CXStringT, MACHINE_TYPE>& Library() {
  static std::map<CXStringT, MACHINE_TYPE> library;
  return library;
}

}  // namespace

const MACHINE_TYPE* CCalledFormulaLibrary::GetCompiledForm(const CXStringT& name) {
  const auto it = Library().find(name);
  return it == Library().end() ? nullptr : &it->second;
}

void CCalledFormulaLibrary::Put(const CXStringT& name, const MACHINE_TYPE& form) { Library()[name] = form; }

void CCalledFormulaLibrary::Clear() { Library().clear(); }
