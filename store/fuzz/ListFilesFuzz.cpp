// The payloads of CustomChoiceLib.Dat, SearchResultLib.Dat, RecallStock.Dat and
// TemplateManager.Dat are outside bytes. The input is framed (CRC in front) into each of
// the four files and loaded by its class, as at start-up. What reads must write an image
// that reads back to the same image, and the loaded stores must keep their rules: the
// watch lists have a folder and an index that is the union of their folders, the recall
// lists hold at most 30 entries each and never one stock in both, every stored page has a
// template id and a name with one space at each end.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/Crc32.h"
#include "store/fuzz/FuzzSupport.h"
#include "store/flatfile/DatFile.h"
#include "store/market/MarketMemoryDb.h"
#include "store/recent/RecallStockMemoryDb.h"
#include "store/recent/RecentDetail.h"
#include "store/recent/StockDbRecallStock.h"
#include "store/selection/SearchResultMemoryDb.h"
#include "store/selection/SelectionDetail.h"
#include "store/selection/StockSearchResult.h"
#include "store/template/StockDbTemplate.h"
#include "store/template/StockTemplateMemoryDb.h"
#include "store/template/TemplateDetail.h"
#include "store/watch/CustomChoiceMemoryDb.h"
#include "store/watch/StockCustomChoice.h"
#include "store/watch/WatchDetail.h"

namespace {

std::string g_home;
std::string g_data;

// A program folder of this run's own, message boxes answered at once, a small stock list.
void Setup() {
  static const bool ready = [] {
    g_home = fuzz_support::MakeProgramFolder({"Data"});
    g_data = g_home + "/Data/";
    fuzz_support::AnswerMessageBoxesAtOnce();
    fuzz_support::AddSmallStockList();
    return true;
  }();
  (void)ready;
}

// The payload behind its CRC, written plainly: the loaders only read.
void WriteFramed(const char* name, const uint8_t* data, size_t size) {
  uint8_t crc[4];
  const uint32_t value = CCrc32::Of(data, size);
  for (int i = 0; i < 4; ++i) crc[i] = static_cast<uint8_t>(value >> (8 * i));
  std::FILE* file = std::fopen((g_data + name).c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(crc, 1, 4, file);
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

template <class T>
CByteArchive ImageOf(const T& object) {
  CByteArchive ar;
  ar.SetStoring(true);
  ar.Write(object);
  return ar;
}

template <class T>
void ReadAndRewrite(const uint8_t* data, size_t size) {
  CByteArchive payload;
  payload.Assign(data, static_cast<uint32_t>(size));
  T object;
  if (!ReadDatPayload(payload, object)) return;
  const CByteArchive image = ImageOf(object);
  CByteArchive copy;
  copy.Assign(image.Data(), image.Size());
  T again;
  if (!ReadDatPayload(copy, again)) std::abort();
  const CByteArchive second = ImageOf(again);
  if (second.Size() != image.Size() || (image.Size() > 0 && std::memcmp(second.Data(), image.Data(), image.Size()) != 0)) {
    std::abort();
  }
}

void CheckWatchLists() {
  if (CCustomChoiceMemoryDb::GetDirectoryCount() == 0) std::abort();
  std::set<int32_t> all;
  for (const auto& [name, ids] : CCustomChoiceMemoryDb::GetCustomChoiceRecord()) all.insert(ids.begin(), ids.end());
  if (all != CCustomChoiceMemoryDb::GetCustomChoiceIndexSet()) std::abort();
  (void)CCustomChoiceMemoryDb::Export();
}

void CheckRecall() {
  std::vector<tag_RECALLSTOCK_STRUCT> locked, recent;
  CRecallStockMemoryDb::LoadRecallStock(locked, recent);
  if (locked.size() > 30 || recent.size() > 30) std::abort();
  std::set<int32_t> lockedIds;
  for (const tag_RECALLSTOCK_STRUCT& entry : locked) lockedIds.insert(entry._StockId);
  for (const tag_RECALLSTOCK_STRUCT& entry : recent) {
    if (lockedIds.count(entry._StockId) > 0 || !CRecallStockMemoryDb::AddRecallStock(entry._StockId, false)) std::abort();
  }
}

void CheckTemplates() {
  std::vector<tag_STOCK_TEMPLATE_STRUCT> records;
  CStockTemplateMemoryDb::GetAll(records);
  for (const tag_STOCK_TEMPLATE_STRUCT& record : records) {
    if (record._IsTemplate) continue;
    const CXStringT& name = record._Name;
    if (record._ParentTemplateId == 0 || name.size() < 2 || name.front() != u' ' || name.back() != u' ') std::abort();
    for (int32_t i = -1; i <= kDynamicFormulaWndLayoutCount; ++i) {
      (void)CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(record._Id, i);
    }
  }
  // Copying and making templates over whatever ids the file held.
  for (const tag_STOCK_TEMPLATE_STRUCT& record : records) {
    if (record._IsTemplate) CStockTemplateMemoryDb::NewTemplateFromExistTemplate(CXStringT(u"copy"), record._Id);
  }
  CStockTemplateMemoryDb::NewTemplate(CXStringT(u"new"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Setup();

  ReadAndRewrite<StockFolderMap>(data, size);
  ReadAndRewrite<std::vector<tag_RECALLSTOCK_STRUCT>>(data, size);
  ReadAndRewrite<std::vector<tag_STOCK_TEMPLATE_STRUCT>>(data, size);

  for (const char* name : {"CustomChoiceLib.Dat", "SearchResultLib.Dat", "RecallStock.Dat", "TemplateManager.Dat"}) {
    WriteFramed(name, data, size);
  }
  CStockCustomChoice::Load();
  CheckWatchLists();
  CStockSearchResult::Load();
  (void)CSearchResultMemoryDb::Export();
  CStockDbRecallStock::Load();
  CheckRecall();
  CStockDbTemplate::Load();
  CheckTemplates();

  watch_detail::ResetForTests();
  selection_detail::ResetForTests();
  recent_detail::ResetForTests();
  template_detail::ResetForTests();
  return 0;
}
