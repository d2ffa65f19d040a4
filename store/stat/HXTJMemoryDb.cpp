#include "store/stat/HXTJMemoryDb.h"

#include <map>

namespace {

std::map<CXStringT, HxtjRecordPtr>& Library() {
  static std::map<CXStringT, HxtjRecordPtr> library;
  return library;
}

}  // namespace

bool CHXTJMemoryDb::ExistName(const CXStringT& name) { return Library().count(name) > 0; }

void CHXTJMemoryDb::AddOrReplaceRecord(const tag_ZBHXTJ_LIBRARY_STRUCT& record) {
  Library()[record._Name] = std::make_shared<tag_ZBHXTJ_LIBRARY_STRUCT>(record);
}

void CHXTJMemoryDb::DeleteRecord(const CXStringT& name) { Library().erase(name); }

HxtjRecordPtr CHXTJMemoryDb::GetRecord(const CXStringT& name) {
  const auto it = Library().find(name);
  return it == Library().end() ? HxtjRecordPtr() : it->second;
}

void CHXTJMemoryDb::GetAllRecord(std::vector<HxtjRecordPtr>& records) {
  for (const auto& [name, record] : Library()) records.push_back(record);
}
