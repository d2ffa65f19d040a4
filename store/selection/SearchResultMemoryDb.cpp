/*
 * Keeps the named result folders in one static map from folder name to stock ids, built on first
 * use. Lookups that must not create a folder go through find or count; AddStock alone uses the
 * map's indexing, which adds a missing one. Import goes through the same add calls and so merges
 * with what is there, while ReplaceFolders swaps the whole content at once.
 */
#include "store/selection/SearchResultMemoryDb.h"

#include "common/StockId.h"
#include "store/market/MarketMemoryDb.h"
#include "store/selection/SelectionDetail.h"

namespace {

StockFolderMap& Folders() {
  static StockFolderMap folders;
  return folders;
}

}  // namespace

namespace selection_detail {

void ResetForTests() { Folders().clear(); }

}  // namespace selection_detail

bool CSearchResultMemoryDb::ExistDirectory(const CXStringT& name) { return Folders().count(name) > 0; }

bool CSearchResultMemoryDb::AddDirectory(const CXStringT& name) { return Folders().try_emplace(name).second; }

bool CSearchResultMemoryDb::AddStock(const CXStringT& name, int32_t stockId) {
  Folders()[name].insert(stockId);
  return true;
}

void CSearchResultMemoryDb::DeleteDirectory(const CXStringT& name) { Folders().erase(name); }

void CSearchResultMemoryDb::DeleteStock(const CXStringT& name, int32_t stockId) {
  const auto folder = Folders().find(name);
  // A folder whose last id is removed stays in the map, empty.
  if (folder != Folders().end()) folder->second.erase(stockId);
}

size_t CSearchResultMemoryDb::GetDirectoryCount() { return Folders().size(); }

size_t CSearchResultMemoryDb::GetStockCountUnderDir(const CXStringT& name) {
  const auto folder = Folders().find(name);
  return folder == Folders().end() ? 0 : folder->second.size();
}

size_t CSearchResultMemoryDb::GetStockUnderDir(const CXStringT& name, std::vector<int32_t>& stockIds) {
  const auto folder = Folders().find(name);
  if (folder == Folders().end()) return 0;
  stockIds.insert(stockIds.end(), folder->second.begin(), folder->second.end());
  // Counts what the vector held before as well: with 2 ids in it and a folder of 3, the result is
  // 5.
  return stockIds.size();
}

void CSearchResultMemoryDb::GetAllDirectory(std::vector<CXStringT>& names) {
  names.clear();
  for (const auto& [name, ids] : Folders()) names.push_back(name);
}

void CSearchResultMemoryDb::GetAllStock(std::vector<std::pair<CXStringT, int32_t>>& entries) {
  entries.clear();
  for (const auto& [name, ids] : Folders()) {
    for (int32_t id : ids) entries.emplace_back(name, id);
  }
}

// This is the live map, not a copy, so later changes show through the reference.
const StockFolderMap& CSearchResultMemoryDb::GetSearchResultRecord() { return Folders(); }

CXStringT CSearchResultMemoryDb::Export() { return WriteFolderText(Folders()); }

void CSearchResultMemoryDb::Import(const CXStringT& text) {
  ReadFolderText(text, [](const CXStringT& name, const std::vector<std::u16string_view>& codes) {
    // Done even when no code below is known, so the folder then exists empty; for a folder already
    // there the call changes nothing.
    AddDirectory(name);
    for (std::u16string_view code : codes) {
      const int32_t stockId = CalcStockId(code.data(), code.size());
      if (CMarketMemoryDb::ExistStockId(stockId)) AddStock(name, stockId);
    }
  });
}

void CSearchResultMemoryDb::ReplaceFolders(StockFolderMap&& folders) { Folders() = std::move(folders); }
