/*
 * Holds the definitions in one function-local static map that all methods reach through
 * HxtjLibrary. Replacing or deleting a definition changes only the map's own pointer, so the old
 * object lives on while a caller holds it.
 */
#include "store/stat/HXTJMemoryDb.h"

#include <map>

namespace {

CHXTJMemoryDb::Library& HxtjLibrary() {
  static CHXTJMemoryDb::Library library;
  return library;
}

}  // namespace

bool CHXTJMemoryDb::ExistName(const CXStringT& name) { return HxtjLibrary().count(name) > 0; }

CHXTJMemoryDb::Library::const_iterator CHXTJMemoryDb::ExistIterator(const CXStringT& name) {
  return HxtjLibrary().find(name);
}

CHXTJMemoryDb::Library::const_iterator CHXTJMemoryDb::EndIterator() { return HxtjLibrary().cend(); }

void CHXTJMemoryDb::AddOrReplaceRecord(const tag_ZBHXTJ_LIBRARY_STRUCT& record) {
  // Assigning into the existing object instead would change the definition under those callers.
  HxtjLibrary()[record._Name] = std::make_shared<tag_ZBHXTJ_LIBRARY_STRUCT>(record);
}

void CHXTJMemoryDb::DeleteRecord(const CXStringT& name) { HxtjLibrary().erase(name); }

HxtjRecordPtr CHXTJMemoryDb::GetRecord(const CXStringT& name) {
  // Unlike operator[], find does not insert a null pointer for an unknown name.
  const auto it = HxtjLibrary().find(name);
  return it == HxtjLibrary().end() ? HxtjRecordPtr() : it->second;
}

void CHXTJMemoryDb::GetAllRecord(std::vector<HxtjRecordPtr>& records) {
  for (const auto& [name, record] : HxtjLibrary()) records.push_back(record);
}
