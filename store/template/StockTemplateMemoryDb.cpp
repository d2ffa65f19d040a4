/*
 * Holds the GUI's stock templates and pages in one process-wide in-memory container and serves
 * lookups, edits, copies and deletions on it. Reads go through FindRecord, or through FindPage
 * where only a page will do; the page setters share ChangePage, and new records enter through
 * AddRecord. MaxId derives the next id from what is stored, so each new record has to be added
 * before the next id is taken. Nothing here opens a file: the Serialize methods only move one
 * record to or from an archive, and the setters change memory alone.
 */
#include "store/template/StockTemplateMemoryDb.h"

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>
#include <tuple>
#include <vector>

#include "platform/core/MessageBox.h"
#include "store/template/TemplateDetail.h"

namespace {

namespace bmi = boost::multi_index;

// Empty tags that name the three views of the container at compile time, so that get<ById>() does
// not depend on the order in which the indexes are listed.
struct ById {};
struct ByParent {};
struct ByKind {};

using Record = tag_STOCK_TEMPLATE_STRUCT;

// Node-based: a record keeps its address until it is erased, and replace() overwrites it
// in place. Equal keys keep the order in which records entered a view.
using TemplateSet = bmi::multi_index_container<
    Record, bmi::indexed_by<bmi::ordered_unique<bmi::tag<ById>, bmi::member<Record, int32_t, &Record::_Id>>,
                            bmi::ordered_non_unique<bmi::tag<ByParent>,
                                                    bmi::member<Record, int32_t, &Record::_ParentTemplateId>>,
                            bmi::ordered_non_unique<bmi::tag<ByKind>, bmi::member<Record, bool, &Record::_IsTemplate>>>>;

// The container is built on the first call, so code that runs during static initialisation can
// already use it. Every function here reaches the records through this one reference.
TemplateSet& Records() {
  static TemplateSet records;
  return records;
}

// The pointer is the address of the stored record itself, not of a copy, so a later replace() of
// that id shows through it.
const Record* FindRecord(int32_t id) {
  const auto& byId = Records().get<ById>();
  const auto it = byId.find(id);
  return it == byId.end() ? nullptr : &*it;
}

// A template's id gives null just as an unknown id does. This is what makes the page getters
// answer their defaults for a template.
const Record* FindPage(int32_t id) {
  const Record* record = FindRecord(id);
  return record != nullptr && !record->_IsTemplate ? record : nullptr;
}

// Changes a copy of the page and puts it in the page's place; nothing for a missing page.
template <class Change>
void ChangePage(int32_t pageId, Change change) {
  auto& byId = Records().get<ById>();
  const auto it = byId.find(pageId);
  if (it == byId.end() || it->_IsTemplate) return;
  // The container hands out its elements as const, because a key changed behind its back would
  // break the order of the views. Hence the change is made on a copy; if it throws, the stored
  // record is untouched.
  Record copy = *it;
  change(copy);
  // The setters leave _Id alone, so the replacement cannot collide with another record, and the
  // page keeps its address and its place in the views.
  byId.replace(it, copy);
}

const tag_TEMPLATE_FORMULA_VALUE_STRUCT* FindFormulaEntry(bool isIndex, int32_t pageId, int32_t windowId) {
  const Record* page = FindPage(pageId);
  if (page == nullptr) return nullptr;
  const auto it = page->_FormulaMap.find(tag_TEMPLATE_FORMULA_KEY_STRUCT{isIndex, pageId, windowId});
  return it == page->_FormulaMap.end() ? nullptr : &it->second;
}

// The flag is a pointer to member, so one loop serves all three page kinds. If two pages carry the
// same flag, the one that entered the parent view first wins.
int32_t FirstPageWith(int32_t templateId, bool Record::*flag) {
  const auto range = Records().get<ByParent>().equal_range(templateId);
  for (auto it = range.first; it != range.second; ++it) {
    if ((*it).*flag) return it->_Id;
  }
  return -1;
}

// Builds the page without storing it. The caller must add it before asking for another, or both
// would be given the same id.
Record NewDefaultPage(int32_t templateId, const char16_t* name, bool Record::*flag, KLINE_MODE mode) {
  Record page;
  page._Id = CStockTemplateMemoryDb::MaxId();
  // A Record starts out as a template. Without this line AddRecord would set the parent to 0 and
  // the page would be lost to its template.
  page._IsTemplate = false;
  page._ParentTemplateId = templateId;
  page._Name = name;
  page.*flag = true;
  page._KLineMode = mode;
  page._IsAddedPage = false;
  return page;
}

}  // namespace

namespace template_detail {

void ResetForTests() { Records().clear(); }

}  // namespace template_detail

// Reading takes the fields in exactly the reverse order of writing, last written first. A new
// field therefore goes at the end of the writes and at the start of the reads.
void tag_TEMPLATE_FORMULA_KEY_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteByte(_IsIndex).WriteInt32(_PageId).WriteInt32(_WindowId);
  } else {
    ar.ReadInt32(_WindowId).ReadInt32(_PageId).ReadByte(_IsIndex);
  }
}

// Compares field by field, with false before true: (false, 9, 1) sorts before (true, 2, 1). This
// order also decides how the entries of a page's map follow each other when saved.
bool tag_TEMPLATE_FORMULA_KEY_STRUCT::operator<(const tag_TEMPLATE_FORMULA_KEY_STRUCT& other) const {
  return std::tie(_IsIndex, _PageId, _WindowId) < std::tie(other._IsIndex, other._PageId, other._WindowId);
}

// Same mirrored order as the key: the period is written last and read first.
void tag_TEMPLATE_FORMULA_VALUE_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(_FormulaId).WriteInt32(_DefaultkType);
  } else {
    ar.ReadInt32(_DefaultkType).ReadInt32(_FormulaId);
  }
}

// The read branch is the write branch backwards, field by field. Both must change together, since
// one field out of place shifts everything read after it.
void tag_STOCK_TEMPLATE_STRUCT::Serialize(CByteArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteInt32(_Id).WriteByte(_IsTemplate).WriteInt32(_ParentTemplateId).WriteString(_Name).WriteInt32(_Extra);
    ar.WriteByte(_IsFstPage).WriteByte(_IsKLinePage).WriteByte(_IsF10Page).WriteByte(_IsAddedPage);
    ar.WriteInt32(_KLineMode).WriteString(_IndexLayout).WriteString(_StockLayout).WriteMap(_FormulaMap);
    ar.WriteInt32(_TradeFormulaId).WriteInt32(_WckxFormulaId).WriteInt32(_ConditionFormulaId);
    ar.WriteInt32(_DefaultLayoutArrayIndex).WriteArray(_DynamicFormulaWndLayoutXml);
  } else {
    // The array carries no count, so kDynamicFormulaWndLayoutCount is part of the stored format:
    // another value would misread records already saved.
    ar.ReadArray(_DynamicFormulaWndLayoutXml).ReadInt32(_DefaultLayoutArrayIndex);
    ar.ReadInt32(_ConditionFormulaId).ReadInt32(_WckxFormulaId).ReadInt32(_TradeFormulaId);
    ar.ReadMap(_FormulaMap).ReadString(_StockLayout).ReadString(_IndexLayout).ReadInt32(_KLineMode);
    ar.ReadByte(_IsAddedPage).ReadByte(_IsF10Page).ReadByte(_IsKLinePage).ReadByte(_IsFstPage);
    ar.ReadInt32(_Extra).ReadString(_Name).ReadInt32(_ParentTemplateId).ReadByte(_IsTemplate).ReadInt32(_Id);
  }
}

// The id view is ascending, so its last record has the largest id. Gaps are not filled: ids 1, 2
// and 7 give 8. Deleting the record with the largest id makes that id available again.
int32_t CStockTemplateMemoryDb::MaxId() {
  const auto& byId = Records().get<ById>();
  if (byId.empty()) return 1;
  // Wraps rather than overflows after an id of INT32_MAX read from a file.
  return static_cast<int32_t>(static_cast<uint32_t>(byId.rbegin()->_Id) + 1u);
}

void CStockTemplateMemoryDb::AddRecord(tag_STOCK_TEMPLATE_STRUCT& record) {
  // Keeps parent key 0 for templates alone. A page stored under 0 would belong to no template and
  // would turn up among the templates in the parent view.
  if (record._IsTemplate) {
    record._ParentTemplateId = 0;
  } else if (record._ParentTemplateId == 0) {
    MessageBox(0, u"Record._ParentTemplateId == 0", u"Record._ParentTemplateId == 0", MB_OK);
    return;
  }
  // The id view is unique, so insert() alone would leave an existing record as it was. Replacing
  // instead of erasing and inserting keeps the address, and with it the pointers already handed
  // out.
  auto& byId = Records().get<ById>();
  const auto it = byId.find(record._Id);
  if (it == byId.end()) {
    byId.insert(record);
  } else {
    byId.replace(it, record);
  }
}

bool CStockTemplateMemoryDb::ExistID(int32_t id) { return FindRecord(id) != nullptr; }

bool CStockTemplateMemoryDb::ExistTemplateName(const CXStringT& name) { return GetTemplateByName(name) != nullptr; }

// Compares the whole name, spaces included: the default page " 分时走势 " is not found as "分时走势".
bool CStockTemplateMemoryDb::ExistPageName(int32_t templateId, const CXStringT& name) {
  const auto range = Records().get<ByParent>().equal_range(templateId);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->_Name == name) return true;
  }
  return false;
}

// There is no view by name, so this walks the templates one by one.
CStockTemplateMemoryDb::RecordPtr CStockTemplateMemoryDb::GetTemplateByName(const CXStringT& name) {
  const auto range = Records().get<ByKind>().equal_range(true);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->_Name == name) return &*it;
  }
  return nullptr;
}

CStockTemplateMemoryDb::RecordPtr CStockTemplateMemoryDb::GetTemplateFromID(int32_t id) {
  const Record* record = FindRecord(id);
  return record != nullptr && record->_IsTemplate ? record : nullptr;
}

CStockTemplateMemoryDb::RecordPtr CStockTemplateMemoryDb::GetPageFromID(int32_t id) { return FindPage(id); }

// Uses FindRecord because templates and pages both have names here. The result is a copy and
// outlives the record.
CXStringT CStockTemplateMemoryDb::GetName(int32_t id) {
  const Record* record = FindRecord(id);
  return record != nullptr ? record->_Name : CXStringT();
}

// The caller gets copies; editing them changes nothing in the store until they go back through
// AddRecord.
size_t CStockTemplateMemoryDb::GetAll(std::vector<tag_STOCK_TEMPLATE_STRUCT>& records) {
  const auto& byId = Records().get<ById>();
  records.assign(byId.begin(), byId.end());
  return records.size();
}

size_t CStockTemplateMemoryDb::GetTemplate(std::vector<tag_STOCK_TEMPLATE_STRUCT>& records) {
  const auto range = Records().get<ByKind>().equal_range(true);
  records.assign(range.first, range.second);
  return records.size();
}

size_t CStockTemplateMemoryDb::GetPage(int32_t templateId, std::vector<tag_STOCK_TEMPLATE_STRUCT>& records) {
  const auto range = Records().get<ByParent>().equal_range(templateId);
  records.assign(range.first, range.second);
  return records.size();
}

int32_t CStockTemplateMemoryDb::GetFstPageID(int32_t templateId) {
  return FirstPageWith(templateId, &Record::_IsFstPage);
}

int32_t CStockTemplateMemoryDb::GetKLinePageID(int32_t templateId) {
  return FirstPageWith(templateId, &Record::_IsKLinePage);
}

int32_t CStockTemplateMemoryDb::GetF10PageID(int32_t templateId) {
  return FirstPageWith(templateId, &Record::_IsF10Page);
}

// The template is stored first because its pages need its id as parent and the next free ids for
// themselves. In an empty store the template gets 1 and the pages 2, 3 and 4.
int32_t CStockTemplateMemoryDb::NewTemplate(const CXStringT& name) {
  Record record;
  record._Id = MaxId();
  record._IsTemplate = true;
  record._Name = name;
  AddRecord(record);
  const int32_t id = record._Id;
  Record fst = NewDefaultPage(id, u" 分时走势 ", &Record::_IsFstPage, KLINE_MODE_FST);
  AddRecord(fst);
  Record kline = NewDefaultPage(id, u" 技术分析 ", &Record::_IsKLinePage, KLINE_MODE_KLINE);
  AddRecord(kline);
  Record f10 = NewDefaultPage(id, u" 基本资料 ", &Record::_IsF10Page, KLINE_MODE_NONE);
  AddRecord(f10);
  return id;
}

std::pair<bool, int32_t> CStockTemplateMemoryDb::NewTemplateFromExistTemplate(const CXStringT& name,
                                                                              int32_t sourceId) {
  std::vector<Record> pages;
  // The pages are copied out before anything is added, so the loop below can insert records
  // without disturbing what it walks over.
  if (GetTemplateFromID(sourceId) == nullptr || GetPage(sourceId, pages) == 0) return {false, -1};
  Record record;
  record._Id = MaxId();
  record._IsTemplate = true;
  record._Name = name;
  AddRecord(record);
  for (Record& page : pages) {
    // Asked anew for each page, after the previous one was stored. With 8 as the largest id and
    // three source pages, the template gets 9 and the pages 10, 11 and 12.
    page._Id = MaxId();
    page._ParentTemplateId = record._Id;
    AddRecord(page);
  }
  return {true, record._Id};
}

int32_t CStockTemplateMemoryDb::NewPage(int32_t templateId, const CXStringT& name) {
  Record page;
  page._Id = MaxId();
  // Needed because a Record defaults to being a template.
  page._IsTemplate = false;
  page._ParentTemplateId = templateId;
  page._Name = name;
  page._IsAddedPage = true;
  page._KLineMode = KLINE_MODE_NONE;
  AddRecord(page);
  return page._Id;
}

// Pages under the id are removed even if the id itself has no record; the result speaks only for
// the latter.
bool CStockTemplateMemoryDb::DeleteTemplate(int32_t id) {
  Records().get<ByParent>().erase(id);
  return Records().get<ById>().erase(id) > 0;
}

bool CStockTemplateMemoryDb::DeletePage(int32_t id) { return Records().get<ById>().erase(id) > 0; }

CXStringT CStockTemplateMemoryDb::GetLayoutString(int32_t pageId, bool isIndex) {
  const Record* page = FindPage(pageId);
  if (page == nullptr) return CXStringT();
  return isIndex ? page->_IndexLayout : page->_StockLayout;
}

void CStockTemplateMemoryDb::SetLayoutString(int32_t pageId, bool isIndex, const CXStringT& layout) {
  // The parentheses matter: without them the assignment would belong to the second branch only,
  // and an index layout would never be written.
  ChangePage(pageId, [&](Record& page) { (isIndex ? page._IndexLayout : page._StockLayout) = layout; });
}

// A page made by NewPage also has KLINE_MODE_NONE, so this answer does not tell it from a missing
// page.
KLINE_MODE CStockTemplateMemoryDb::GetPageKLineMode(int32_t pageId) {
  const Record* page = FindPage(pageId);
  return page != nullptr ? page->_KLineMode : KLINE_MODE_NONE;
}

int32_t CStockTemplateMemoryDb::GetFormulaID(bool isIndex, int32_t pageId, int32_t windowId) {
  const tag_TEMPLATE_FORMULA_VALUE_STRUCT* entry = FindFormulaEntry(isIndex, pageId, windowId);
  return entry != nullptr ? entry->_FormulaId : -1;
}

void CStockTemplateMemoryDb::SetFormulaID(bool isIndex, int32_t pageId, int32_t windowId, int32_t formulaId) {
  ChangePage(pageId, [&](Record& page) {
    // operator[] creates a missing entry with its defaults, so setting formula 3030 on a new
    // window leaves (3030, KLINE_TYPE_DAY).
    page._FormulaMap[tag_TEMPLATE_FORMULA_KEY_STRUCT{isIndex, pageId, windowId}]._FormulaId = formulaId;
  });
}

// The year answer means that no entry exists. Once SetFormulaID has created one, the same window
// answers KLINE_TYPE_DAY until another period is set.
KLINE_TYPE CStockTemplateMemoryDb::GetDefaultkType(bool isIndex, int32_t pageId, int32_t windowId) {
  const tag_TEMPLATE_FORMULA_VALUE_STRUCT* entry = FindFormulaEntry(isIndex, pageId, windowId);
  return entry != nullptr ? entry->_DefaultkType : KLINE_TYPE_YEAR;
}

void CStockTemplateMemoryDb::SetDefaultkType(bool isIndex, int32_t pageId, int32_t windowId, KLINE_TYPE type) {
  ChangePage(pageId, [&](Record& page) {
    page._FormulaMap[tag_TEMPLATE_FORMULA_KEY_STRUCT{isIndex, pageId, windowId}]._DefaultkType = type;
  });
}

// The 3 is for missing pages only; a page whose index was never set answers 1, the field's
// default.
int32_t CStockTemplateMemoryDb::GetDefaultLayoutArrayIndex(int32_t pageId) {
  const Record* page = FindPage(pageId);
  return page != nullptr ? page->_DefaultLayoutArrayIndex : 3;
}

void CStockTemplateMemoryDb::SetDefaultLayoutArrayIndex(int32_t pageId, int32_t index) {
  ChangePage(pageId, [&](Record& page) { page._DefaultLayoutArrayIndex = index; });
}

CXStringT CStockTemplateMemoryDb::GetDynamicFormulaWndLayoutXml(int32_t pageId, int32_t index) {
  const Record* page = FindPage(pageId);
  if (page == nullptr || index < 0 || index >= kDynamicFormulaWndLayoutCount) return CXStringT();
  return page->_DynamicFormulaWndLayoutXml[index];
}

void CStockTemplateMemoryDb::SetDynamicFormulaWndLayoutXml(int32_t pageId, int32_t index, const CXStringT& xml) {
  // Checked before ChangePage because the change indexes a plain array of nine, where 9 would
  // already lie outside.
  if (index < 0 || index >= kDynamicFormulaWndLayoutCount) return;
  ChangePage(pageId, [&](Record& page) { page._DynamicFormulaWndLayoutXml[index] = xml; });
}

// -1 stands both for a missing page and for a page with no such formula set; ExistID or
// GetPageFromID tells them apart.
int32_t CStockTemplateMemoryDb::GetTradeFormulaIDInPage(int32_t pageId) {
  const Record* page = FindPage(pageId);
  return page != nullptr ? page->_TradeFormulaId : -1;
}

void CStockTemplateMemoryDb::SetTradeFormulaIDInPage(int32_t pageId, int32_t formulaId) {
  ChangePage(pageId, [&](Record& page) { page._TradeFormulaId = formulaId; });
}

int32_t CStockTemplateMemoryDb::GetWckxFormulaIDInPage(int32_t pageId) {
  const Record* page = FindPage(pageId);
  return page != nullptr ? page->_WckxFormulaId : -1;
}

void CStockTemplateMemoryDb::SetWckxFormulaIDInPage(int32_t pageId, int32_t formulaId) {
  ChangePage(pageId, [&](Record& page) { page._WckxFormulaId = formulaId; });
}

int32_t CStockTemplateMemoryDb::GetConditionFormulaIDInPage(int32_t pageId) {
  const Record* page = FindPage(pageId);
  return page != nullptr ? page->_ConditionFormulaId : -1;
}

void CStockTemplateMemoryDb::SetConditionFormulaIDInPage(int32_t pageId, int32_t formulaId) {
  ChangePage(pageId, [&](Record& page) { page._ConditionFormulaId = formulaId; });
}

// Counts entries, not pages or formulas: a page with 3030 in two windows and as its trade formula
// adds 3 for the set {3030}.
int CStockTemplateMemoryDb::ForgetFormulaIDs(const std::set<int32_t>& formulaIds) {
  // The walk only gathers ids; the replacing starts after it, so the container is not changed
  // while it is iterated.
  std::vector<int32_t> pages;
  for (const Record& record : Records().get<ById>()) {
    if (!record._IsTemplate) pages.push_back(record._Id);
  }
  int changed = 0;
  const auto forget = [&](int32_t& id) {
    if (formulaIds.count(id) == 0) return;
    id = -1;
    ++changed;
  };
  for (const int32_t pageId : pages) {
    ChangePage(pageId, [&](Record& page) {
      // Only the formula id is reset. The entry stays in the map and keeps its default period.
      for (auto& [key, entry] : page._FormulaMap) forget(entry._FormulaId);
      forget(page._TradeFormulaId);
      forget(page._WckxFormulaId);
      forget(page._ConditionFormulaId);
    });
  }
  return changed;
}
