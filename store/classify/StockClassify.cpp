/*
 * Answers the classification queries from two process-wide trees, one of custom boards and one of
 * stock types; most methods just forward to the container, which does the locking. Loading the
 * custom tree takes more steps: saved records are filtered against the market store, put into the
 * tree, and then the tree is walked from the board roots to count and flag the boards. The board
 * queries rely on those flags. The market store must therefore hold its stocks before custom
 * records are loaded or imported.
 */
#include "store/classify/StockClassify.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "store/classify/ClassifyTree.h"
#include "store/market/MarketMemoryDb.h"

using classify_detail::ByFlag;
using classify_detail::ByStock;
using classify_detail::ClassifyTree;
using classify_detail::CustomTree;
using classify_detail::SystemTree;
using classify_detail::TreeKind;

// Loading takes the fields in the reverse of the order in which storing writes them. The entry
// count and the board flag are not stored; for the custom tree AddRecordFromDb() works them out
// again.
void tag_STOCKCLASSIFY_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(_Id).WriteInt32(_ParentId).WriteString(_Name).WriteInt32(_StockId).WriteByte(_IsDirectory);
  } else {
    ar.ReadByte(_IsDirectory).ReadInt32(_StockId).ReadString(_Name).ReadInt32(_ParentId).ReadInt32(_Id);
  }
}

namespace {

constexpr char16_t kCustomDirectoryText[] = u"InitDirectory_Unicode.txt";
constexpr char16_t kCustomEntryText[] = u"InitFile_Unicode.txt";
constexpr char16_t kSystemDirectoryText[] = u"InitSysTypeDirectory_Unicode.txt";
constexpr char16_t kSystemEntryText[] = u"InitSysTypeFile_Unicode.txt";

// The flagging walk starts from these roots, so a directory outside them is not flagged by it.
// Their order here is also the order in which their boards are first flagged, and so listed.
const SSJCBKArray kBoardRoots = {
    {0, u"行业", u"行业板块"},
    {1, u"概念", u"概念板块"},
    {2, u"证监会行业", u"证监会板块"},
};

// The parents of the stock's entries that exist and are directories, in the order of
// the entries: flagged ones, or unflagged ones.
// REQUIRES: the tree's lock held.
template <class Visit>
void VisitParentsOfStock(const ClassifyTree& tree, int32_t stockId, bool flagged, Visit visit) {
  // Directories made by the import carry stock id 0, so a lookup of 0 would meet them without the
  // check below. A parent that lists the stock in two entries is visited twice. `visit` runs under
  // the tree's lock and must not take it again.
  const auto range = tree.NodesLocked().get<ByStock>().equal_range(stockId);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->record._IsDirectory) continue;
    const tag_STOCKCLASSIFY_STRUCT* parent = tree.FindLocked(it->record._ParentId);
    if (parent != nullptr && parent->_IsDirectory && parent->_IsNeedSSJC == flagged) visit(parent);
  }
}

}  // namespace

// ---- The custom board tree.

std::shared_lock<std::shared_mutex> CStockClassifyCustom::ReadLock() { return CustomTree().ReadLock(); }

CStockClassifyBase::RecordPtr CStockClassifyCustom::GetCustomRecordByID(int32_t id) { return CustomTree().Find(id); }

int32_t CStockClassifyCustom::GetDirectoryIdByName(const CXStringT& name) { return CustomTree().IdByName(name); }

bool CStockClassifyCustom::GetDirectoryNameById(int32_t id, CXStringT& name) { return CustomTree().NameById(id, name); }

size_t CStockClassifyCustom::GetDirUnderDir(int32_t directoryId, std::vector<RecordPtr>& records) {
  return CustomTree().Under(directoryId, true, records);
}

size_t CStockClassifyCustom::GetStockUnderDir(int32_t directoryId, std::vector<RecordPtr>& records) {
  return CustomTree().Under(directoryId, false, records);
}

size_t CStockClassifyCustom::GetAll(std::vector<RecordPtr>& records) { return CustomTree().All(records); }

size_t CStockClassifyCustom::GetAll(std::vector<tag_STOCKCLASSIFY_STRUCT>& records) {
  return CustomTree().All(records);
}

size_t CStockClassifyCustom::GetDirectoryCount() { return CustomTree().Count(true); }

size_t CStockClassifyCustom::GetDirectoryCount(int32_t directoryId) {
  return CustomTree().CountUnder(directoryId, true);
}

// Counts entries, not distinct stocks: a stock listed under two directories counts twice.
size_t CStockClassifyCustom::GetStockCount() { return CustomTree().Count(false); }

size_t CStockClassifyCustom::GetStockCount(int32_t directoryId) { return CustomTree().CountUnder(directoryId, false); }

size_t CStockClassifyCustom::Size() { return CustomTree().Size(); }

// Replaces the whole tree, so record pointers obtained before a successful call are no longer
// valid. Entry counts and board flags are not worked out here but in
// Calc_NumOfStocks_And_IsNeedSSJC().
bool CStockClassifyCustom::InitializeFromTextFile() {
  return classify_detail::InitializeFromTexts(CustomTree(), TreeKind::kCustom, kCustomDirectoryText, kCustomEntryText);
}

// Adds to the tree as it stands, without clearing it. A text that cannot be read changes nothing
// and is not reported.
void CStockClassifyCustom::ImportDirectoryFromFile() {
  std::u16string text;
  if (classify_detail::ReadInitText(classify_detail::InitTextPath(kCustomDirectoryText), text)) {
    classify_detail::ImportDirectories(CustomTree(), text);
  }
}

// The directories must be in the tree first, because each block of entries finds its directory by
// name. Entries are not checked for duplicates: importing the same text twice lists each stock
// twice, under new ids.
void CStockClassifyCustom::ImportStockFromFile() {
  std::u16string text;
  if (classify_detail::ReadInitText(classify_detail::InitTextPath(kCustomEntryText), text)) {
    classify_detail::ImportEntries(CustomTree(), TreeKind::kCustom, text);
  }
}

const SSJCBKArray& CStockClassifyCustom::GetSSJCBKArray() { return kBoardRoots; }

void CStockClassifyCustom::AddRecordFromDb(const std::vector<tag_STOCKCLASSIFY_STRUCT>& records) {
  // Entries of stocks no longer listed are dropped; they leave the file at the next save.
  std::vector<tag_STOCKCLASSIFY_STRUCT> kept;
  // The market store is asked before the tree's lock is taken, so the two locks are not nested
  // here.
  kept.reserve(records.size());
  for (const tag_STOCKCLASSIFY_STRUCT& record : records) {
    if (!record._IsDirectory && !CMarketMemoryDb::ExistStockId(record._StockId)) continue;
    kept.push_back(record);
  }
  CustomTree().PutRecords(kept);
  // Has to follow the insertion, as it counts what is in the tree: a board saved with three
  // entries, one of them dropped above, is counted with two.
  Calc_NumOfStocks_And_IsNeedSSJC();
}

size_t CStockClassifyCustom::Get_NeedSSJCBK(std::vector<RecordPtr>& records) {
  records.clear();
  ClassifyTree& tree = CustomTree();
  const auto lock = tree.ReadLock();
  const auto& byFlag = tree.NodesLocked().get<ByFlag>();
  // Keys sort by flag and then by serial, with false before true, and serials start at 1. The
  // bound (true, 0) thus skips the unflagged records and lands on the board flagged first.
  for (auto it = byFlag.lower_bound(std::make_pair(true, uint64_t{0})); it != byFlag.end(); ++it) {
    records.push_back(&it->record);
  }
  return records.size();
}

// Appends without clearing, so the returned size includes whatever the vector already held.
size_t CStockClassifyCustom::Get_NeedSSJCBK_From_StockID(int32_t stockId, std::vector<RecordPtr>& records) {
  ClassifyTree& tree = CustomTree();
  const auto lock = tree.ReadLock();
  VisitParentsOfStock(tree, stockId, true, [&](RecordPtr parent) { records.push_back(parent); });
  return records.size();
}

// Appends like the pointer form above, but the ids are copied under the lock and can be used after
// it is released.
size_t CStockClassifyCustom::GetNeedSSJCBKIdsOfStock(int32_t stockId, std::vector<int32_t>& ids) {
  ClassifyTree& tree = CustomTree();
  const auto lock = tree.ReadLock();
  VisitParentsOfStock(tree, stockId, true, [&](RecordPtr parent) { ids.push_back(parent->_Id); });
  return ids.size();
}

// Appends the flagged parents first, then the others. Both passes share one hold of the lock, so a
// directory flagged by another thread in between cannot show up in both or in neither.
size_t CStockClassifyCustom::GetAllBKFromStockID(int32_t stockId, std::vector<RecordPtr>& records) {
  ClassifyTree& tree = CustomTree();
  const auto lock = tree.ReadLock();
  VisitParentsOfStock(tree, stockId, true, [&](RecordPtr parent) { records.push_back(parent); });
  VisitParentsOfStock(tree, stockId, false, [&](RecordPtr parent) { records.push_back(parent); });
  return records.size();
}

// Gives the parent ids as the entries state them, without checking that such a record exists or is
// a directory.
size_t CStockClassifyCustom::Get_BkIDVector_By_StockID(int32_t stockId, std::vector<int32_t>& ids) {
  ids.clear();
  ClassifyTree& tree = CustomTree();
  const auto lock = tree.ReadLock();
  const auto range = tree.NodesLocked().get<ByStock>().equal_range(stockId);
  for (auto it = range.first; it != range.second; ++it) {
    if (!it->record._IsDirectory) ids.push_back(it->record._ParentId);
  }
  return ids.size();
}

// The name lookup releases the tree's lock before the walk takes it exclusively; holding it across
// both calls would deadlock.
void CStockClassifyCustom::Calc_NumOfStocks_And_IsNeedSSJC() {
  for (const tag_BK_SSJC_INFO_STRUCT& root : kBoardRoots) {
    const int32_t rootId = GetDirectoryIdByName(root._RootName);
    if (rootId == GetNotFoundID()) continue;  // nothing lies under a missing root
    RecursionCalcNumOfStocksAndIsNeedBKFX(rootId);
  }
}

// Flags the directories below the given one that have entries but no subdirectories; the given one
// itself is not flagged. Say 50 holds 51 and 52, 51 holds 53, and 53 and 52 have three and two
// entries: 53 is flagged with 3, then 52 with 2, while 51 is passed over even if it has entries of
// its own.
void CStockClassifyCustom::RecursionCalcNumOfStocksAndIsNeedBKFX(int32_t directoryId) {
  // Depth first without recursion, and never through a directory twice: a saved tree is
  // outside input, and a parent chain that loops back must not walk forever.
  ClassifyTree& tree = CustomTree();
  const auto lock = tree.WriteLock();
  struct Level {
    std::vector<int32_t> directories;
    size_t next = 0;
  };
  std::unordered_set<int32_t> walked{directoryId};
  std::vector<Level> path(1);
  tree.ChildIdsLocked(directoryId, true, path.back().directories);
  std::vector<int32_t> below;
  while (!path.empty()) {
    Level& level = path.back();
    if (level.next == level.directories.size()) {
      path.pop_back();
      continue;
    }
    // Advances before descending: the push_back below may move the levels in memory, after which
    // `level` must not be used.
    const int32_t id = level.directories[level.next++];
    // If 51 lies under 50 and 50 is in turn recorded under 51, the walk from 50 meets 50 again and
    // stops here.
    if (!walked.insert(id).second) continue;
    tree.ChildIdsLocked(id, true, below);
    if (!below.empty()) {
      path.push_back(Level{std::move(below), 0});
      below = {};
      continue;
    }
    const size_t entries = tree.CountUnderLocked(id, false);
    // A directory without entries stays as it was; the count is capped to fit the 32-bit field.
    if (entries > 0) tree.FlagBoardLocked(id, static_cast<int32_t>(std::min<size_t>(entries, INT32_MAX)));
  }
}

// ---- The system stock-type tree.

std::shared_lock<std::shared_mutex> CStockClassifySystem::ReadLock() { return SystemTree().ReadLock(); }

CStockClassifyBase::RecordPtr CStockClassifySystem::GetSystemRecordByID(int32_t id) { return SystemTree().Find(id); }

int32_t CStockClassifySystem::GetDirectoryIdByName(const CXStringT& name) { return SystemTree().IdByName(name); }

bool CStockClassifySystem::GetDirectoryNameById(int32_t id, CXStringT& name) { return SystemTree().NameById(id, name); }

size_t CStockClassifySystem::GetDirUnderDir(int32_t directoryId, std::vector<RecordPtr>& records) {
  return SystemTree().Under(directoryId, true, records);
}

size_t CStockClassifySystem::GetStockTypeUnderDir(int32_t directoryId, std::vector<RecordPtr>& records) {
  return SystemTree().Under(directoryId, false, records);
}

size_t CStockClassifySystem::GetAll(std::vector<RecordPtr>& records) { return SystemTree().All(records); }

size_t CStockClassifySystem::GetAll(std::vector<tag_STOCKCLASSIFY_STRUCT>& records) {
  return SystemTree().All(records);
}

size_t CStockClassifySystem::GetDirectoryCount() { return SystemTree().Count(true); }

size_t CStockClassifySystem::GetDirectoryCount(int32_t directoryId) {
  return SystemTree().CountUnder(directoryId, true);
}

size_t CStockClassifySystem::GetStockTypeCount() { return SystemTree().Count(false); }

size_t CStockClassifySystem::GetStockTypeCount(int32_t directoryId) {
  return SystemTree().CountUnder(directoryId, false);
}

bool CStockClassifySystem::InitializeFromTextFile() {
  return classify_detail::InitializeFromTexts(SystemTree(), TreeKind::kSystem, kSystemDirectoryText, kSystemEntryText);
}

void CStockClassifySystem::ImportDirectoryFromFile() {
  std::u16string text;
  if (classify_detail::ReadInitText(classify_detail::InitTextPath(kSystemDirectoryText), text)) {
    classify_detail::ImportDirectories(SystemTree(), text);
  }
}

// Unlike the custom import, a stock type the market store does not know is still added, and then
// reported.
void CStockClassifySystem::ImportStockFromFile() {
  std::u16string text;
  if (classify_detail::ReadInitText(classify_detail::InitTextPath(kSystemEntryText), text)) {
    classify_detail::ImportEntries(SystemTree(), TreeKind::kSystem, text);
  }
}

// Takes the record as it is, replacing one of the same id: there is no check against the market
// store and no flagging walk.
void CStockClassifySystem::AddRecordFromDb(const tag_STOCKCLASSIFY_STRUCT& record) {
  SystemTree().PutRecords({record});
}
