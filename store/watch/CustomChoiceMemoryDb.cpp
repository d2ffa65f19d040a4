/*
 * Keeps folders of stock ids in memory and answers membership questions from two sets derived from
 * them. The folders are the source: an operation that changes their stocks edits them, then
 * normally has ReIndexAll derive both sets afresh, and calls the change handler last, so that the
 * handler sees matching sets. AddStock with rebuild off leaves the middle step out, and Import
 * uses that to add many stocks with a single rebuild at its end. The folders and sets live in one
 * object reached through Lists().
 */
#include "store/watch/CustomChoiceMemoryDb.h"

#include <utility>

#include "common/StockId.h"
#include "platform/core/MessageBox.h"
#include "store/classify/StockClassify.h"
#include "store/market/MarketMemoryDb.h"
#include "store/watch/WatchDetail.h"

namespace {

constexpr char16_t kCaption[] = u"出错提示:";

struct WatchLists {
  StockFolderMap folders;
  std::set<int32_t> stockIndex;
  std::set<int32_t> boardIndex;
};

// Built on the first call, so the lists are ready even for code that runs during static
// initialisation.
WatchLists& Lists() {
  static WatchLists lists;
  return lists;
}

void ShowError(const CXStringT& text) { MessageBox(0, text.c_str(), kCaption, MB_OK); }

std::function<void()>& ChangeHandler() {
  static std::function<void()> handler;
  return handler;
}

void Changed() {
  if (ChangeHandler()) ChangeHandler()();
}

}  // namespace

namespace watch_detail {

void ResetForTests() { Lists() = WatchLists{}; }

}  // namespace watch_detail

// try_emplace leaves an existing folder and its stocks untouched, so a repeated call changes
// nothing.
void CCustomChoiceMemoryDb::InitData() { Lists().folders.try_emplace(CXStringT(kDefaultCustomChoiceFolder)); }

bool CCustomChoiceMemoryDb::AddDirectory(const CXStringT& name) {
  if (!Lists().folders.try_emplace(name).second) return false;
  // No index rebuild is needed: an empty folder contributes no stock and no board.
  Changed();
  return true;
}

bool CCustomChoiceMemoryDb::ExistDirectory(const CXStringT& name) { return Lists().folders.count(name) > 0; }

void CCustomChoiceMemoryDb::DeleteDirectory(const CXStringT& name) {
  Lists().folders.erase(name);
  if (name == kDefaultCustomChoiceFolder) InitData();
  ReIndexAll();
  Changed();
}

bool CCustomChoiceMemoryDb::AddStock(const CXStringT& name, int32_t stockId, bool rebuild) {
  WatchLists& lists = Lists();
  // The index decides here, not the folders. After an add with rebuild off the same id passes this
  // test again; the insert below then ignores a repeat within one folder, while another folder
  // takes a second copy.
  if (lists.stockIndex.count(stockId) > 0) {
    ShowError(CXStringT(u"当前股票已经存在于自选股中!"));
    return false;
  }
  const auto folder = lists.folders.find(name);
  if (folder == lists.folders.end()) {
    CXStringT text;
    text.Format(u"自选类别<%s>未找到，拒绝添加自选股票!", name);
    ShowError(text);
    return false;
  }
  folder->second.insert(stockId);
  if (rebuild) ReIndexAll();
  Changed();
  return true;
}

bool CCustomChoiceMemoryDb::DeleteStock(const CXStringT& name, int32_t stockId) {
  const auto folder = Lists().folders.find(name);
  if (folder == Lists().folders.end()) return false;
  const bool held = folder->second.erase(stockId) > 0;
  // Rebuilds even when nothing was erased, which also picks up stocks added earlier with rebuild
  // off; the handler runs only for a real removal.
  ReIndexAll();
  if (held) Changed();
  return true;
}

bool CCustomChoiceMemoryDb::DeleteStock(int32_t stockId) {
  for (auto& [name, ids] : Lists().folders) {
    if (ids.erase(stockId) > 0) {
      // One call removes one entry. A copy of the stock in a later folder stays, and the rebuild
      // then keeps its id in the stock index.
      ReIndexAll();
      Changed();
      return true;
    }
  }
  return false;
}

void CCustomChoiceMemoryDb::ClearAllCustomStock() {
  for (auto& [name, ids] : Lists().folders) ids.clear();
  ReIndexAll();
  Changed();
}

bool CCustomChoiceMemoryDb::ExistStockID(int32_t stockId) { return Lists().stockIndex.count(stockId) > 0; }

bool CCustomChoiceMemoryDb::HasCurstomStock_IN_BK(int32_t boardId) { return Lists().boardIndex.count(boardId) > 0; }

size_t CCustomChoiceMemoryDb::GetDirectoryCount() { return Lists().folders.size(); }

size_t CCustomChoiceMemoryDb::GetStockCount() { return Lists().stockIndex.size(); }

size_t CCustomChoiceMemoryDb::GetAllCustomStockCount() {
  size_t count = 0;
  // A stock in two folders counts twice here but once in GetStockCount.
  for (const auto& [name, ids] : Lists().folders) count += ids.size();
  return count;
}

size_t CCustomChoiceMemoryDb::GetStockCountUnderDir(const CXStringT& name) {
  const auto folder = Lists().folders.find(name);
  return folder == Lists().folders.end() ? 0 : folder->second.size();
}

void CCustomChoiceMemoryDb::GetAllDirectory(std::vector<CXStringT>& names) {
  names.clear();
  for (const auto& [name, ids] : Lists().folders) names.push_back(name);
}

void CCustomChoiceMemoryDb::GetStockUnderDir(const CXStringT& name, std::vector<int32_t>& stockIds) {
  stockIds.clear();
  const auto folder = Lists().folders.find(name);
  if (folder != Lists().folders.end()) stockIds.assign(folder->second.begin(), folder->second.end());
}

void CCustomChoiceMemoryDb::GetAllStock(std::vector<int32_t>& stockIds) {
  stockIds.clear();
  for (const auto& [name, ids] : Lists().folders) stockIds.insert(stockIds.end(), ids.begin(), ids.end());
}

void CCustomChoiceMemoryDb::GetAllStock(std::vector<std::pair<CXStringT, int32_t>>& entries) {
  entries.clear();
  for (const auto& [name, ids] : Lists().folders) {
    for (int32_t id : ids) entries.emplace_back(name, id);
  }
}

const StockFolderMap& CCustomChoiceMemoryDb::GetCustomChoiceRecord() { return Lists().folders; }

const std::set<int32_t>& CCustomChoiceMemoryDb::GetCustomChoiceIndexSet() { return Lists().stockIndex; }

void CCustomChoiceMemoryDb::ReIndexAll() {
  ReIndexStock();
  ReIndexBK();
}

void CCustomChoiceMemoryDb::ReIndexStock() {
  WatchLists& lists = Lists();
  lists.stockIndex.clear();
  for (const auto& [name, ids] : lists.folders) lists.stockIndex.insert(ids.begin(), ids.end());
}

void CCustomChoiceMemoryDb::ReIndexBK() {
  WatchLists& lists = Lists();
  lists.boardIndex.clear();
  std::vector<int32_t> boards;
  for (const auto& [name, ids] : lists.folders) {
    for (int32_t id : ids) {
      CStockClassifyCustom::Get_BkIDVector_By_StockID(id, boards);
      lists.boardIndex.insert(boards.begin(), boards.end());
    }
  }
}

std::function<void()> CCustomChoiceMemoryDb::SetChangeHandler(std::function<void()> handler) {
  return std::exchange(ChangeHandler(), std::move(handler));
}

CXStringT CCustomChoiceMemoryDb::Export() { return WriteFolderText(Lists().folders); }

void CCustomChoiceMemoryDb::Import(const CXStringT& text) {
  try {
    ReadFolderText(text, [](const CXStringT& name, const std::vector<std::u16string_view>& codes) {
      AddDirectory(name);
      for (std::u16string_view code : codes) {
        const int32_t stockId = CalcStockId(code.data(), code.size());
        // Nothing here rebuilds the stock index between folders: a stock indexed before the import
        // is refused with a message box, while a new one listed under two folders of the text
        // enters both.
        if (CMarketMemoryDb::ExistStockId(stockId)) AddStock(name, stockId, false);
      }
    });
  } catch (...) {
    // Folders and stocks added before the error stay, so the indexes must be brought in line with
    // them before the exception travels on.
    ReIndexAll();
    throw;
  }
  ReIndexAll();
}

// Neither rebuilds the indexes nor calls the handler. The caller must follow with ReIndexAll, or
// look-ups keep answering from the old folders.
void CCustomChoiceMemoryDb::ReplaceFolders(StockFolderMap&& folders) { Lists().folders = std::move(folders); }
