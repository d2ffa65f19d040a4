// CSearchResultMemoryDb: the results of stock selection: named folders of stock ids,
// filled by the GUI's result list as a search reports its hits, exported and imported as
// folder text, and read by the strategy engine as the pool for a further run. The shape
// of the watch lists without their indexes, default folder or refusals: a stock may lie
// in several folders, and adding never fails.
//
// Threading: no lock. Folders are changed on the GUI thread; the strategy engine only
// reads one.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/watchtext/FolderText.h"

class DATAVAULT_EXPORT CSearchResultMemoryDb {
 public:
  static bool ExistDirectory(const CXStringT& name);
  // False when the folder exists; otherwise adds it empty.
  static bool AddDirectory(const CXStringT& name);
  // Adds the folder when it is missing, then the id (no effect when present); true.
  static bool AddStock(const CXStringT& name, int32_t stockId);
  // Nothing when the folder, or the id in it, is missing.
  static void DeleteDirectory(const CXStringT& name);
  static void DeleteStock(const CXStringT& name, int32_t stockId);

  static size_t GetDirectoryCount();
  static size_t GetStockCountUnderDir(const CXStringT& name);
  // Appends (the vector is not cleared) the folder's ids in ascending order and returns
  // the vector's new size; 0, and the vector untouched, when the folder is missing.
  static size_t GetStockUnderDir(const CXStringT& name, std::vector<int32_t>& stockIds);
  // These clear the vector first; folders in map order, ids ascending.
  static void GetAllDirectory(std::vector<CXStringT>& names);
  static void GetAllStock(std::vector<std::pair<CXStringT, int32_t>>& entries);

  // Read-only: change the folders through the operations above.
  static const StockFolderMap& GetSearchResultRecord();

  // The folder text of every folder (see FolderText.h).
  static CXStringT Export();
  // Adds the text's folders and each code whose stock the market store knows, through
  // AddDirectory and AddStock; no message. A malformed text stops the import with
  // CXStringT(kFolderTextError), keeping what was added before.
  static void Import(const CXStringT& text);

 private:
  friend class CStockSearchResult;
  static void ReplaceFolders(StockFolderMap&& folders);
};
