/*
 * Writes the selection folders to a flat file and reads them back through a local map, so that a
 * failed load cannot leave the store half filled.
 */
#include "store/selection/StockSearchResult.h"

#include "common/ModuleDirectory.h"
#include "store/flatfile/DatFile.h"
#include "store/selection/SearchResultMemoryDb.h"

namespace {

CXStringT FilePath() { return GetModuleDirectory() + u"/Data/SearchResultLib.Dat"; }

}  // namespace

bool CStockSearchResult::Save() { return SaveDatFile(FilePath(), CSearchResultMemoryDb::GetSearchResultRecord()); }

void CStockSearchResult::Load() {
  StockFolderMap folders;
  if (LoadDatFile(FilePath(), folders)) CSearchResultMemoryDb::ReplaceFolders(std::move(folders));
}
