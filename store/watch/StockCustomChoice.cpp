/*
 * Passes the folder map between the watch-list store and its file; Load also rebuilds what the
 * store derives from the folders.
 */
#include "store/watch/StockCustomChoice.h"

#include "common/ModuleDirectory.h"
#include "store/flatfile/DatFile.h"
#include "store/power/WatchedStocks.h"
#include "store/watch/CustomChoiceMemoryDb.h"

namespace {

CXStringT FilePath() { return GetModuleDirectory() + u"/Data/CustomChoiceLib.Dat"; }

}  // namespace

bool CStockCustomChoice::Save() { return SaveDatFile(FilePath(), CCustomChoiceMemoryDb::GetCustomChoiceRecord()); }

void CStockCustomChoice::Load() {
  StockFolderMap folders;
  // The clear drops whatever a failed read may have put into the map.
  if (!LoadDatFile(FilePath(), folders)) folders.clear();
  // Read before the move, after which the local map's content is unspecified.
  const bool empty = folders.empty();
  CCustomChoiceMemoryDb::ReplaceFolders(std::move(folders));
  if (empty) CCustomChoiceMemoryDb::InitData();
  // Also after a file without folders: indexes of the folders just replaced must go.
  CCustomChoiceMemoryDb::ReIndexAll();
  SetWatchedStockTest(&CCustomChoiceMemoryDb::ExistStockID);
}
