/*
 * Keeps the records of a strategy tree in memory, in one process-wide container indexed by unique
 * id, by name and by order of entry. Lookups by id share one finder, the child lists share one
 * filter over the entry order, and new directories and strategies take their id from the largest
 * one stored. Queries hand out pointers into the container, not copies, so a pointer holds until
 * its record is deleted or the store is cleared.
 */
#include "store/policy/PolicyLibraryMemoryDb.h"

#include <limits>

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>

#include "common/AppLog.h"

namespace {

namespace bmi = boost::multi_index;
using Record = tag_POLICY_LIBRARY_STRUCT;

struct ById {};
struct ByName {};
struct ByEntry {};

// Node-based, so records keep their addresses. The lists by parent and by common use
// follow the order in which records entered the store, which replacements do not change;
// a strategy library is small, so they filter that order.
using RecordSet = bmi::multi_index_container<
    Record, bmi::indexed_by<bmi::ordered_unique<bmi::tag<ById>, bmi::member<Record, int32_t, &Record::_Id>>,
                            bmi::ordered_non_unique<bmi::tag<ByName>, bmi::member<Record, CXStringT, &Record::_Name>>,
                            bmi::sequenced<bmi::tag<ByEntry>>>>;

// Stands in for the largest id while the store is empty, so the first id given out is 13026.
constexpr int kEmptyMaxId = 13025;

RecordSet& Records() {
  static RecordSet records;
  return records;
}

const Record* Find(int id) {
  const auto& byId = Records().get<ById>();
  const auto it = byId.find(id);
  return it == byId.end() ? nullptr : &*it;
}

// The parent is not looked up: an id that nothing names as its parent gives an empty list and 0.
unsigned ChildrenOf(int parent, bool directories, PolicyPtrVector& records) {
  records.clear();
  for (const Record& record : Records().get<ByEntry>()) {
    if (record._ParentId == parent && record._IsDirectory == directories) records.push_back(&record);
  }
  return static_cast<unsigned>(records.size());
}

}  // namespace

void CPolicyLibraryMemoryDb::Clear() { Records().clear(); }

int CPolicyLibraryMemoryDb::Size() { return static_cast<int>(Records().size()); }

int CPolicyLibraryMemoryDb::GetMaxID() {
  const auto& byId = Records().get<ById>();
  return byId.empty() ? kEmptyMaxId : byId.rbegin()->_Id;
}

// Ids 5 and 9 give 10; gaps are not filled. Nothing is reserved, so a second call before the
// insert gives the same number, and deleting the record with the largest id frees that id for
// reuse.
int CPolicyLibraryMemoryDb::NewID() {
  const int largest = GetMaxID();
  // Adding 1 here would overflow a signed int.
  if (largest == std::numeric_limits<int>::max()) {
    GetAppLog().Printf(u"策略库的编号已经用完，不能再新建策略或目录！\r\n");
    return GetNotFoundID();
  }
  return largest + 1;
}

bool CPolicyLibraryMemoryDb::IsExistID(int id) { return Find(id) != nullptr; }

bool CPolicyLibraryMemoryDb::IsDirectory(int id) {
  const Record* record = Find(id);
  return record != nullptr && record->_IsDirectory;
}

bool CPolicyLibraryMemoryDb::IsExistName(const CXStringT& name) { return Records().get<ByName>().count(name) > 0; }

PolicyRecordPtr CPolicyLibraryMemoryDb::GetRecordByID(int id) { return Find(id); }

// On failure `name` keeps what it pointed to before.
bool CPolicyLibraryMemoryDb::GetNameByID(int id, const CXStringT*& name) {
  const Record* record = Find(id);
  if (record == nullptr) return false;
  name = &record->_Name;
  return true;
}

bool CPolicyLibraryMemoryDb::GetFormulaUserful(int id) {
  const Record* record = Find(id);
  return record != nullptr && record->_IsUserful;
}

// Lists by ascending id, unlike the other lists, which follow the order of entry.
unsigned CPolicyLibraryMemoryDb::GetAll(PolicyPtrVector& records) {
  records.clear();
  for (const Record& record : Records().get<ById>()) records.push_back(&record);
  return static_cast<unsigned>(records.size());
}

unsigned CPolicyLibraryMemoryDb::GetAllDirectory(int parent, PolicyPtrVector& records) {
  return ChildrenOf(parent, true, records);
}

unsigned CPolicyLibraryMemoryDb::GetAllPolicy(int parent, PolicyPtrVector& records) {
  return ChildrenOf(parent, false, records);
}

void CPolicyLibraryMemoryDb::GetUserfulPolicy(PolicyPtrVector& records) {
  records.clear();
  for (const Record& record : Records().get<ByEntry>()) {
    if (record._IsUserful) records.push_back(&record);
  }
}

// An id that is already stored makes the insert do nothing; the earlier record stays.
void CPolicyLibraryMemoryDb::AddRecord(const tag_POLICY_LIBRARY_STRUCT& record) { Records().insert(record); }

int CPolicyLibraryMemoryDb::AddDirectory(int parent, const CXStringT& name, bool system) {
  // Names are compared across the whole store, strategies included, not just under this parent.
  if (IsExistName(name)) return GetNotFoundID();
  Record directory;
  directory._Id = NewID();
  if (directory._Id == GetNotFoundID()) return GetNotFoundID();
  directory._ParentId = parent;
  directory._Name = name;
  directory._IsDirectory = true;
  directory._IsSystem = system;
  Records().insert(directory);
  return directory._Id;
}

// An unknown id means a new record: the fresh id and `parent` are written back into the caller's
// record. A known id replaces the stored record whole, with the _ParentId it carries; `parent` is
// then unused.
int CPolicyLibraryMemoryDb::AddPolicy(int parent, tag_POLICY_LIBRARY_STRUCT& record) {
  auto& byId = Records().get<ById>();
  const auto stored = byId.find(record._Id);
  if (stored == byId.end()) {
    const int id = NewID();
    if (id == GetNotFoundID()) return GetNotFoundID();
    record._Id = id;
    record._ParentId = parent;
    Records().insert(record);
  } else {
    byId.replace(stored, record);
  }
  return record._Id;
}

void CPolicyLibraryMemoryDb::SetPolicyUserful(int id, bool userful) {
  auto& byId = Records().get<ById>();
  const auto stored = byId.find(id);
  if (stored == byId.end()) return;
  // Stored elements are const to protect the index order, so a copy is changed and put back.
  Record changed = *stored;
  changed._IsUserful = userful;
  byId.replace(stored, changed);
}

// Removes this one record; children of a directory stay stored under its id.
bool CPolicyLibraryMemoryDb::Delete(int id) { return Records().get<ById>().erase(id) > 0; }
