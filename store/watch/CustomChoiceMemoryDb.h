// CCustomChoiceMemoryDb: the user's watch lists (the custom stocks of the GUI): named
// folders, each a set of stock ids, with two indexes derived from them: every stock that
// lies in some folder, and every board of the custom classification tree that directly
// holds such a stock. The quote lists and boards mark watch-listed stocks through them.
//
// The default folder "<我的自选*>" exists whenever the store was loaded without folders and
// comes back, empty, when it is deleted. Names are compared exactly; there is no limit on
// folders, name lengths or stocks. A stock is added without a look-up in the market store.
//
// Every change of the folders made here ends with ReIndexAll, except AddStock when its
// caller asks it to wait: until the next ReIndexAll such a stock is missing from the stock
// index, so a second AddStock of it is accepted. The board index keeps the old board ids
// after the custom tree is re-imported, until the next change here.
//
// Each change of the folders or their stocks calls the change handler the program set,
// so that the lists are saved soon after; loading the file is not a change.
//
// Threading: no lock; every caller is on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/watchtext/FolderText.h"

class DATAVAULT_EXPORT CCustomChoiceMemoryDb {
 public:
  // Adds the default folder when it is missing.
  static void InitData();

  // False when the folder exists; otherwise adds it empty.
  static bool AddDirectory(const CXStringT& name);
  static bool ExistDirectory(const CXStringT& name);
  // Removes the folder with its stocks (nothing when missing); the default folder is
  // added again, empty.
  static void DeleteDirectory(const CXStringT& name);

  // Refused, with a message box ("出错提示:"), when the stock index already holds the stock
  // (in any folder) or the folder is missing; otherwise inserts it and rebuilds the
  // indexes only when `rebuild` is true.
  static bool AddStock(const CXStringT& name, int32_t stockId, bool rebuild);
  // False when the folder is missing; true otherwise, whether or not it held the stock.
  static bool DeleteStock(const CXStringT& name, int32_t stockId);
  // Removes the stock from the first folder, in map order, that holds it; false when none.
  static bool DeleteStock(int32_t stockId);
  // Empties every folder; the folders stay.
  static void ClearAllCustomStock();

  static bool ExistStockID(int32_t stockId);
  // True when the board of the custom tree directly holds a watch-listed stock.
  static bool HasCurstomStock_IN_BK(int32_t boardId);

  static size_t GetDirectoryCount();
  // Distinct stocks over all folders.
  static size_t GetStockCount();
  // The sum of the folder sizes.
  static size_t GetAllCustomStockCount();
  static size_t GetStockCountUnderDir(const CXStringT& name);

  // These clear the vector first. Folders in map order, ids ascending within a folder; a
  // stock in two folders is listed twice by GetAllStock.
  static void GetAllDirectory(std::vector<CXStringT>& names);
  static void GetStockUnderDir(const CXStringT& name, std::vector<int32_t>& stockIds);
  static void GetAllStock(std::vector<int32_t>& stockIds);
  static void GetAllStock(std::vector<std::pair<CXStringT, int32_t>>& entries);

  // Read-only: change the folders through the operations above, which keep the indexes.
  static const StockFolderMap& GetCustomChoiceRecord();
  static const std::set<int32_t>& GetCustomChoiceIndexSet();

  // Rebuilds the stock index, then the board index.
  static void ReIndexAll();
  static void ReIndexStock();
  static void ReIndexBK();

  // Called after each change (empty: nothing); returns the handler it replaces.
  static std::function<void()> SetChangeHandler(std::function<void()> handler);

  // The folder text of every folder (see FolderText.h).
  static CXStringT Export();
  // Adds the text's folders (an existing one is filled further) and, through AddStock
  // without rebuilding, each code whose stock the market store knows; the others are
  // dropped silently. The indexes are rebuilt at the end, also when a malformed text
  // stops the import with CXStringT(kFolderTextError).
  static void Import(const CXStringT& text);

 private:
  friend class CStockCustomChoice;
  static void ReplaceFolders(StockFolderMap&& folders);
};

// The default folder's name.
inline constexpr char16_t kDefaultCustomChoiceFolder[] = u"<我的自选*>";
