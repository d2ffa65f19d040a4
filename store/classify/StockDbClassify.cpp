/*
 * Copies each classification tree whole between its in-memory store and a flat file under the
 * program's Data folder, through a local vector of records.
 */
#include "store/classify/StockDbClassify.h"

#include <vector>

#include "common/ModuleDirectory.h"
#include "store/classify/StockClassify.h"
#include "store/flatfile/DatFile.h"

namespace {

CXStringT SystemPath() { return GetModuleDirectory() + u"/Data/SystemClassfy.Dat"; }
CXStringT CustomPath() { return GetModuleDirectory() + u"/Data/CustomClassfy.Dat"; }

}  // namespace

void CStockDbClassifySystem::Save() {
  std::vector<tag_STOCKCLASSIFY_STRUCT> records;
  CStockClassifySystem::GetAll(records);
  SaveDatFile(SystemPath(), records);
}

void CStockDbClassifySystem::Load() {
  std::vector<tag_STOCKCLASSIFY_STRUCT> records;
  if (!LoadDatFile(SystemPath(), records)) return;
  // One by one is enough here, as this tree needs no pass over the finished records.
  for (const tag_STOCKCLASSIFY_STRUCT& record : records) CStockClassifySystem::AddRecordFromDb(record);
}

void CStockDbClassifyCustom::Save() {
  std::vector<tag_STOCKCLASSIFY_STRUCT> records;
  CStockClassifyCustom::GetAll(records);
  SaveDatFile(CustomPath(), records);
}

void CStockDbClassifyCustom::Load() {
  std::vector<tag_STOCKCLASSIFY_STRUCT> records;
  // Handed over in one call, since boards can be counted only once every record is in.
  if (LoadDatFile(CustomPath(), records)) CStockClassifyCustom::AddRecordFromDb(records);
}
