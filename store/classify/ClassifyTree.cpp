/*
 * Keeps a classification tree's records in one multi-index container and answers lookups by id,
 * name, place and kind. Methods ending in Locked work under a lock the caller holds; the others
 * take the tree's lock for their own duration. That lock is not recursive, so a thread that
 * already holds it must stay with the Locked forms. Records enter through PutLocked(), which
 * shares with FlagBoardLocked() the serial numbers that order the boards.
 */
#include "store/classify/ClassifyTree.h"

#include <mutex>

namespace classify_detail {

namespace {

// Keeps new ids clear of 0, which the import uses as the parent of top-level directories.
constexpr int32_t kFirstId = 50;

}  // namespace

ClassifyTree& CustomTree() {
  static ClassifyTree tree;
  return tree;
}

ClassifyTree& SystemTree() {
  static ClassifyTree tree;
  return tree;
}

void ResetForTests() {
  CustomTree().Clear();
  SystemTree().Clear();
}

const tag_STOCKCLASSIFY_STRUCT* ClassifyTree::FindLocked(int32_t id) const {
  const auto& byId = m_nodes.get<ById>();
  const auto it = byId.find(id);
  return it == byId.end() ? nullptr : &it->record;
}

// Entries made by the import have an empty name, so an empty `name` can match one unless
// `directoriesOnly` is set.
int32_t ClassifyTree::IdByNameLocked(const CXStringT& name, bool directoriesOnly) const {
  const auto range = m_nodes.get<ByName>().equal_range(name);
  for (auto it = range.first; it != range.second; ++it) {
    if (!directoriesOnly || it->record._IsDirectory) return it->record._Id;
  }
  return CStockClassifyBase::GetNotFoundID();
}

// The id is not reserved: the record must be put under the same exclusive lock, or a second caller
// gets the same number. Ids 50, 51 and 60 give 61; gaps are not filled.
int32_t ClassifyTree::NewIdLocked() const {
  const auto& byId = m_nodes.get<ById>();
  return byId.empty() ? kFirstId : byId.rbegin()->record._Id + 1;
}

void ClassifyTree::PutLocked(const tag_STOCKCLASSIFY_STRUCT& record) {
  auto& byId = m_nodes.get<ById>();
  const auto it = byId.find(record._Id);
  if (it == byId.end()) {
    m_nodes.insert(Node{record, record._IsNeedSSJC ? ++m_flagSerial : 0});
    return;
  }
  // modify() re-sorts the node in the views and leaves it at its address. A board that stays
  // flagged keeps its serial; one that lost its flag and regains it goes last, so after serials 1
  // and 2 it gets 3.
  byId.modify(it, [&](Node& node) {
    const bool wasFlagged = node.record._IsNeedSSJC;
    node.record = record;
    if (!record._IsNeedSSJC) {
      node.flagOrder = 0;
    } else if (!wasFlagged) {
      node.flagOrder = ++m_flagSerial;
    }
  });
}

void ClassifyTree::ChildIdsLocked(int32_t parentId, bool directories, std::vector<int32_t>& ids) const {
  ids.clear();
  const auto range = m_nodes.get<ByPlace>().equal_range(std::make_pair(parentId, directories));
  for (auto it = range.first; it != range.second; ++it) ids.push_back(it->record._Id);
}

size_t ClassifyTree::CountUnderLocked(int32_t parentId, bool directories) const {
  return m_nodes.get<ByPlace>().count(std::make_pair(parentId, directories));
}

void ClassifyTree::FlagBoardLocked(int32_t id, int32_t entries) {
  auto& byId = m_nodes.get<ById>();
  const auto it = byId.find(id);
  if (it == byId.end()) return;
  byId.modify(it, [&](Node& node) {
    // Tests the old flag, so it must come before the flag is set below.
    if (!node.record._IsNeedSSJC) node.flagOrder = ++m_flagSerial;
    node.record._NumOfStocks = entries;
    node.record._IsNeedSSJC = true;
  });
}

// Pointers handed out earlier dangle after this. m_flagSerial runs on, since only the relative
// order of serials matters.
void ClassifyTree::Clear() {
  const auto lock = WriteLock();
  m_nodes.clear();
}

void ClassifyTree::PutRecords(const std::vector<tag_STOCKCLASSIFY_STRUCT>& records) {
  const auto lock = WriteLock();
  for (const tag_STOCKCLASSIFY_STRUCT& record : records) PutLocked(record);
}

// The lock covers the search, not later reads through the returned pointer.
RecordPtr ClassifyTree::Find(int32_t id) {
  const auto lock = ReadLock();
  return FindLocked(id);
}

int32_t ClassifyTree::IdByName(const CXStringT& name) {
  const auto lock = ReadLock();
  return IdByNameLocked(name, false);
}

bool ClassifyTree::NameById(int32_t id, CXStringT& name) {
  const auto lock = ReadLock();
  const tag_STOCKCLASSIFY_STRUCT* record = FindLocked(id);
  if (record == nullptr) return false;
  name = record->_Name;
  return true;
}

size_t ClassifyTree::Under(int32_t parentId, bool directories, std::vector<RecordPtr>& records) {
  records.clear();
  const auto lock = ReadLock();
  const auto range = m_nodes.get<ByPlace>().equal_range(std::make_pair(parentId, directories));
  for (auto it = range.first; it != range.second; ++it) records.push_back(&it->record);
  return records.size();
}

size_t ClassifyTree::All(std::vector<RecordPtr>& records) {
  records.clear();
  const auto lock = ReadLock();
  records.reserve(m_nodes.size());
  for (const Node& node : m_nodes.get<ById>()) records.push_back(&node.record);
  return records.size();
}

// The copies are made under the lock, so the caller can read them without it, even after Clear().
size_t ClassifyTree::All(std::vector<tag_STOCKCLASSIFY_STRUCT>& records) {
  records.clear();
  const auto lock = ReadLock();
  records.reserve(m_nodes.size());
  for (const Node& node : m_nodes.get<ById>()) records.push_back(node.record);
  return records.size();
}

size_t ClassifyTree::Count(bool directories) {
  const auto lock = ReadLock();
  return m_nodes.get<ByKind>().count(directories);
}

size_t ClassifyTree::CountUnder(int32_t parentId, bool directories) {
  const auto lock = ReadLock();
  return CountUnderLocked(parentId, directories);
}

size_t ClassifyTree::Size() {
  const auto lock = ReadLock();
  return m_nodes.size();
}

}  // namespace classify_detail
