/*
 * Copies the real-time store's quotes to one flat file and merges that file back in. Board links
 * are pointers and so are not saved; each loaded quote gets them again from its stock id before
 * the merge.
 */
#include "store/realtime/StockDbNewPrice.h"

#include <vector>

#include "common/ModuleDirectory.h"
#include "store/boardindex/HotBKMemoryDb.h"
#include "store/classify/StockClassify.h"
#include "store/flatfile/DatFile.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {

CXStringT FilePath() { return GetModuleDirectory() + u"/Data/Today.Dat"; }

}  // namespace

bool CStockDbNewPrice::Save() {
  std::vector<tag_REALTIME_STRUCT> records;
  if (CRealtimeMemoryDb::GetAll(records) == 0) return true;
  return SaveDatFile(FilePath(), records);
}

void CStockDbNewPrice::Load() {
  std::vector<tag_REALTIME_STRUCT> records;
  LoadDatFile(FilePath(), records);
  for (tag_REALTIME_STRUCT& record : records) InitializeBKData(record);
  CRealtimeMemoryDb::AddRecord(records, false);
}

CAdvDateTime CStockDbNewPrice::SavedUntil() {
  std::vector<tag_REALTIME_STRUCT> records;
  LoadDatFile(FilePath(), records);
  CAdvDateTime latest;
  // Every record is scanned, since they lie in stock-id order and the latest time can be anywhere.
  for (const tag_REALTIME_STRUCT& record : records) {
    if (record.m_Time.GetTime() > latest.GetTime()) latest = record.m_Time;
  }
  return latest;
}

void CStockDbNewPrice::InitializeBKData(tag_REALTIME_STRUCT& record) {
  std::vector<int32_t> boards;
  CStockClassifyCustom::GetNeedSSJCBKIdsOfStock(record.m_StockID, boards);
  for (int32_t id : boards) {
    // Appends without looking for links already there, so a second call on one record would double
    // them.
    if (tag_REALTIME_BKJC_STRUCT* board = CHotBKMemoryDb::GetBKRecord(id)) record.m_BKVector.push_back(board);
  }
}
