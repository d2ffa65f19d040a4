// The container behind both classification trees, and the init-text import. Internal to
// the storage core and its tests; not part of the library's interface.
#pragma once

#include <boost/multi_index/mem_fun.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/classify/StockClassify.h"

namespace classify_detail {

namespace bmi = boost::multi_index;

// A record, and when it was flagged as a board (0 while it is not one), so that the
// boards are listed in the order they were flagged.
struct Node {
  tag_STOCKCLASSIFY_STRUCT record;
  uint64_t flagOrder = 0;

  int32_t Id() const { return record._Id; }
  std::pair<int32_t, bool> Place() const { return {record._ParentId, record._IsDirectory}; }
  int32_t StockId() const { return record._StockId; }
  const CXStringT& Name() const { return record._Name; }
  bool Kind() const { return record._IsDirectory; }
  std::pair<bool, uint64_t> Flag() const { return {record._IsNeedSSJC, flagOrder}; }
};

struct ById {};
struct ByPlace {};
struct ByStock {};
struct ByName {};
struct ByKind {};
struct ByFlag {};

// Node-based: a record keeps its address until the tree is cleared. Equal keys keep the
// order in which the records entered the view.
using NodeSet = bmi::multi_index_container<
    Node,
    bmi::indexed_by<
        bmi::ordered_unique<bmi::tag<ById>, bmi::const_mem_fun<Node, int32_t, &Node::Id>>,
        bmi::ordered_non_unique<bmi::tag<ByPlace>, bmi::const_mem_fun<Node, std::pair<int32_t, bool>, &Node::Place>>,
        bmi::ordered_non_unique<bmi::tag<ByStock>, bmi::const_mem_fun<Node, int32_t, &Node::StockId>>,
        bmi::ordered_non_unique<bmi::tag<ByName>, bmi::const_mem_fun<Node, const CXStringT&, &Node::Name>>,
        bmi::ordered_non_unique<bmi::tag<ByKind>, bmi::const_mem_fun<Node, bool, &Node::Kind>>,
        bmi::ordered_non_unique<bmi::tag<ByFlag>, bmi::const_mem_fun<Node, std::pair<bool, uint64_t>, &Node::Flag>>>>;

using RecordPtr = const tag_STOCKCLASSIFY_STRUCT*;

// One tree. Every member that takes no lock says so; the others take the tree's lock.
class ClassifyTree {
 public:
  std::shared_lock<std::shared_mutex> ReadLock() { return std::shared_lock<std::shared_mutex>(m_mutex); }
  std::unique_lock<std::shared_mutex> WriteLock() { return std::unique_lock<std::shared_mutex>(m_mutex); }

  // ---- Under a lock the caller holds.

  const tag_STOCKCLASSIFY_STRUCT* FindLocked(int32_t id) const;
  // First record of that name in the by-name view; with `directoriesOnly`, the first
  // directory of that name. -1 when none.
  int32_t IdByNameLocked(const CXStringT& name, bool directoriesOnly) const;
  // 50 in an empty tree, else the largest id plus 1.
  int32_t NewIdLocked() const;
  // Inserts the record, or replaces the record of its id.
  void PutLocked(const tag_STOCKCLASSIFY_STRUCT& record);
  void ChildIdsLocked(int32_t parentId, bool directories, std::vector<int32_t>& ids) const;
  size_t CountUnderLocked(int32_t parentId, bool directories) const;
  // Flags a board with its entry count; a board flagged before keeps its place in the
  // order of flagging.
  void FlagBoardLocked(int32_t id, int32_t entries);
  size_t SizeLocked() const { return m_nodes.size(); }
  const NodeSet& NodesLocked() const { return m_nodes; }

  // ---- Taking the lock.

  void Clear();
  void PutRecords(const std::vector<tag_STOCKCLASSIFY_STRUCT>& records);
  RecordPtr Find(int32_t id);
  int32_t IdByName(const CXStringT& name);
  bool NameById(int32_t id, CXStringT& name);
  size_t Under(int32_t parentId, bool directories, std::vector<RecordPtr>& records);
  size_t All(std::vector<RecordPtr>& records);
  size_t All(std::vector<tag_STOCKCLASSIFY_STRUCT>& records);
  size_t Count(bool directories);
  size_t CountUnder(int32_t parentId, bool directories);
  size_t Size();

 private:
  std::shared_mutex m_mutex;
  NodeSet m_nodes;
  uint64_t m_flagSerial = 0;
};

ClassifyTree& CustomTree();
ClassifyTree& SystemTree();

// ---- Init texts.

enum class TreeKind { kCustom, kSystem };

// GetModuleDirectory() + "/" + the text's name: the texts lie beside the program.
CXStringT InitTextPath(const char16_t* fileName);
// The text's UTF-16 units after the byte-order mark; false (and no text) for a missing
// file or one that does not begin with FF FE. An odd last byte is ignored.
bool ReadInitText(const CXStringT& path, std::u16string& text);

// Directory definitions <parent>[name]; entry blocks [directory] followed by codes (custom)
// or stock types (system). Each adds to the tree and shows its problems as it goes.
void ImportDirectories(ClassifyTree& tree, std::u16string_view text);
void ImportEntries(ClassifyTree& tree, TreeKind kind, std::u16string_view text);

// The two imports of a tree from its two texts; false, and the tree untouched, when
// either text cannot be read.
bool InitializeFromTexts(ClassifyTree& tree, TreeKind kind, const char16_t* directoryText, const char16_t* entryText);

// Tests only: empties both trees.
void ResetForTests();

}  // namespace classify_detail
