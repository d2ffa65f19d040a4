/*
 * Copies all template records between the in-memory store and one data file, adjusting page names
 * on the way in.
 */
#include "store/template/StockDbTemplate.h"

#include <vector>

#include "common/ModuleDirectory.h"
#include "store/flatfile/DatFile.h"
#include "store/template/StockTemplateMemoryDb.h"

namespace {

CXStringT FilePath() { return GetModuleDirectory() + u"/Data/TemplateManager.Dat"; }

}  // namespace

bool CStockDbTemplate::Save() {
  std::vector<tag_STOCK_TEMPLATE_STRUCT> records;
  CStockTemplateMemoryDb::GetAll(records);
  return SaveDatFile(FilePath(), records);
}

void CStockDbTemplate::Load() {
  std::vector<tag_STOCK_TEMPLATE_STRUCT> records;
  if (!LoadDatFile(FilePath(), records)) return;
  for (tag_STOCK_TEMPLATE_STRUCT& record : records) {
    // Trimming first keeps the padding from growing with each save and load: " A " comes back as "
    // A ".
    if (!record._IsTemplate) record._Name = u" " + record._Name.Trim() + u" ";
    CStockTemplateMemoryDb::AddRecord(record);
  }
}
