/*
 * Keeps the whole formula library in memory as one flat set of records, directories and formulas
 * alike, which form a tree through _ParentId and are indexed by id, parent, name and type. All
 * functions work on one process-wide Library. Changes pass through Insert, Replace, Delete and
 * Clear, which keep the record set and the table of arrivals in step, while lookups hand out
 * pointers to the stored records themselves. A library without indicator formulas is filled by
 * AddBuiltInIndicators, which first lays out the default tree if nothing is stored, then types the
 * directories, compiles each table row and stores the result.
 */
#include "store/formulalib/FormulaLibraryMemoryDb.h"

#include <algorithm>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>
#include <limits>
#include <unordered_map>
#include <utility>

#include "common/AppLog.h"
#include "platform/core/MessageBox.h"
#include "store/formulalib/BuiltInIndicators.h"
#include "store/market/MarketMemoryDb.h"

namespace {

namespace bmi = boost::multi_index;
using Record = tag_STOCK_FORMULALIBRARY_STRUCT;

// Empty tag types: they hold no data and only select an index of the set, as in get<ById>().
struct ById {};
struct ByParent {};
struct ByName {};
struct ByType {};

// Node-based, so records keep their addresses.
using RecordSet = bmi::multi_index_container<
    Record, bmi::indexed_by<
                bmi::ordered_unique<bmi::tag<ById>, bmi::member<Record, int32_t, &Record::_Id>>,
                bmi::ordered_non_unique<bmi::tag<ByParent>, bmi::member<Record, int32_t, &Record::_ParentId>>,
                bmi::ordered_non_unique<bmi::tag<ByName>, bmi::member<Record, CXStringT, &Record::_Name>>,
                bmi::ordered_non_unique<bmi::tag<ByType>, bmi::member<Record, FORMULA_TYPE, &Record::_FormulaType>>>>;

// When each record took its name and its type: among records of one name (one type) the
// one that took it first comes first, and a replacement that keeps the key keeps its
// place. (The ordered indexes alone do not say this once a key changes in place.)
struct Arrival {
  // Both values are ticks of Library::clock. The clock is advanced before it is read, so a stored
  // record has ticks of 1 or more and a smaller tick means an earlier arrival.
  uint64_t name = 0;
  uint64_t type = 0;
};

// Each id in `records` must have an entry in `arrivals`: lookups use at(), which throws for a
// missing id. New code that adds or removes records has to go through Insert, Delete or Clear to
// keep this true.
struct Library {
  RecordSet records;
  std::unordered_map<int32_t, Arrival> arrivals;
  // Shared by name and type changes, and not reset by Clear. It only grows, so a later change gets
  // a larger tick than an earlier one.
  uint64_t clock = 0;
};

// Reported as the largest id while nothing is stored, so the first record created in an empty
// library gets 3025.
constexpr int kEmptyMaxId = 3024;
// The last id of the formula commands' range: the largest id a new record is given.
constexpr int kLastFormulaId = 13025;

// Built on first use, so it is ready even when called during the start-up of other static objects.
// No lock is taken here, so callers must not change the library while another thread is using it.
Library& TheLibrary() {
  static Library library;
  return library;
}

RecordSet& Records() { return TheLibrary().records; }

// The id is the only unique key. A record whose id is already stored is dropped without a message
// and the stored one stays as it is; the early return also keeps that record's arrival untouched.
// A new record takes its name and its type at the same tick.
void Insert(const Record& record) {
  Library& library = TheLibrary();
  if (!library.records.insert(record).second) return;
  const uint64_t now = ++library.clock;
  library.arrivals[record._Id] = {now, now};
}

// The pointer leads into the set itself. It survives inserts and replacements of other records,
// shows the new content after its own record is replaced, and dangles once that record is deleted
// or the library cleared. The root is not looked up specially: callers that accept it test
// GetRootID() themselves.
const Record* Find(int id) {
  const auto& byId = Records().get<ById>();
  const auto it = byId.find(id);
  return it == byId.end() ? nullptr : &*it;
}

// Names need not be unique, so the whole range of equal names is scanned for the smallest tick. If
// A took the name at tick 3 and B was renamed to it at tick 9, A is found; once A is renamed away,
// B is.
const Record* FirstNamed(const CXStringT& name) {
  const Library& library = TheLibrary();
  const auto range = library.records.get<ByName>().equal_range(name);
  const Record* first = nullptr;
  uint64_t firstArrival = 0;
  for (auto it = range.first; it != range.second; ++it) {
    const uint64_t arrival = library.arrivals.at(it->_Id).name;
    if (first == nullptr || arrival < firstArrival) {
      first = &*it;
      firstArrival = arrival;
    }
  }
  return first;
}

// Replaces the stored record of the same id by `record`, in place.
void Replace(const Record& record) {
  // Stored records are const and their keys order the indexes, so callers copy a record, change
  // the copy and pass it here. An id that is not stored changes nothing.
  Library& library = TheLibrary();
  auto& byId = library.records.get<ById>();
  const auto it = byId.find(record._Id);
  if (it == byId.end()) return;
  Arrival& arrival = library.arrivals.at(record._Id);
  // These comparisons must come before the replace below, which overwrites the old name and type
  // they look at. A record that changes only its name gets a new name tick and keeps its place
  // among formulas of its type.
  if (it->_Name != record._Name) arrival.name = ++library.clock;
  if (it->_FormulaType != record._FormulaType) arrival.type = ++library.clock;
  // The id is unchanged, so the one unique index cannot refuse the new value; the parent, name and
  // type indexes are reordered as needed.
  byId.replace(it, record);
}

// Needed after reading the parent or type index, where records of equal key do not come in id
// order. Ids are unique, so the result is fully determined.
void SortById(FormulaPtrVector& records) {
  std::sort(records.begin(), records.end(), [](FormulaRecordPtr a, FormulaRecordPtr b) { return a->_Id < b->_Id; });
}

// Directories carry a formula type too, the one their formulas take, so the type alone would not
// tell a formula from its directory.
bool IsFormulaOfType(int id, FORMULA_TYPE type) {
  const Record* record = Find(id);
  return record != nullptr && !record->_IsDirectory && record->_FormulaType == type;
}

// Changes only a to z, whatever the locale; Chinese and other characters pass through as they are.
char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameIgnoringCase(const CXStringT& a, const CXStringT& b) {
  // The size test has to come first: this form of std::equal reads as many characters from b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char16_t x, char16_t y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Moves the first record named `name` (any letter case) to the front.
void MoveToFront(FormulaPtrVector& records, const CXStringT& name) {
  const auto it = std::find_if(records.begin(), records.end(),
                               [&](FormulaRecordPtr record) { return SameIgnoringCase(record->_Name, name); });
  // Rotating just this stretch moves one record and keeps the order of the rest: [KDJ, VOL, MA]
  // becomes [MA, KDJ, VOL]. Without a match the list stays as it was.
  if (it != records.end()) std::rotate(records.begin(), it, it + 1);
}

// Guards the index into _PeriodEnabled, so it has to be tested before a record's entry is read.
bool ValidPeriod(int kLineType) { return kLineType >= 0 && kLineType < kFormulaPeriodCount; }

// The directories of the default tree: (name, whether it opens a group under the root).
struct DefaultDirectory {
  const char16_t* name;
  bool topLevel;
};
// Row order carries the structure: a row marked false belongs to the nearest row above it marked
// true. 趋向指标 therefore goes under 技术指标, and 指标条件选股 under 条件选股. Moving a row across a true one
// moves it to another group.
constexpr DefaultDirectory kDefaultTree[] = {
    {u"技术指标", true},      {u"趋向指标", false},    {u"反趋向指标", false},       {u"能量指标", false},
    {u"压力支撑指标", false}, {u"大盘指标", false},    {u"成交量指标", false},       {u"超买超卖指标", false},
    {u"摆动指标", false},     {u"统计指标", false},    {u"多空势力对比指标", false}, {u"特色指标", false},
    {u"强弱指标", false},     {u"分时指标", false},    {u"鬼系指标", false},         {u"龙系指标", false},
    {u"神系指标", false},     {u"其它", false},        {u"相关性公式", false},       {u"条件选股", true},
    {u"指标条件选股", false}, {u"基本面选股", false},  {u"即时盘中选股", false},     {u"走势特征选股", false},
    {u"形态特征选股", false}, {u"其它", false},        {u"五彩K线", true},           {u"K线模式", false},
    {u"上涨K线模式", false},  {u"下跌K线模式", false}, {u"反转K线模式", false},      {u"其它", false},
    {u"交易系统", true},      {u"组合条件", false},
};

}  // namespace

// Works on a copy, so the caller's name keeps its spelling; names that differ only in the case of
// ASCII letters give the same key.
CXStringT FormulaCallKey(const CXStringT& name) {
  CXStringT key = name;
  key.Trim();
  for (char16_t& c : key) c = AsciiUpper(c);
  return key;
}

// Pointers handed out earlier dangle after this. Both containers are emptied together, while the
// clock runs on.
void CFormulaLibraryMemoryDb::Clear() {
  TheLibrary().records.clear();
  TheLibrary().arrivals.clear();
}

int CFormulaLibraryMemoryDb::Size() { return static_cast<int>(Records().size()); }

// The id index is sorted, so its last element has the largest id. Directories and formulas draw on
// the same ids.
int CFormulaLibraryMemoryDb::GetMaxID() {
  const auto& byId = Records().get<ById>();
  return byId.empty() ? kEmptyMaxId : byId.rbegin()->_Id;
}

// Only proposes an id and reserves nothing: two calls without an Insert between them return the
// same number. The caller has to test for GetNotFoundID() before storing.
int CFormulaLibraryMemoryDb::NewID() {
  const int largest = GetMaxID();
  // With 3100 as the largest id the next is 3101. If 3101 is then deleted while it is the largest,
  // it is given out again at once.
  if (largest < kLastFormulaId) return largest + 1;
  // Past the last id a formula command can carry, the ids freed by deletions are used again.
  for (int id = kEmptyMaxId + 1; id <= kLastFormulaId; ++id) {
    // Takes the lowest gap: with 13025 in use and 3030 the first free id from 3025 upwards, the
    // result is 3030.
    if (Find(id) == nullptr) return id;
  }
  GetAppLog().Printf(u"公式库的编号已经用完，不能再新建公式或目录！\r\n");
  return GetNotFoundID();
}

// The root is accepted by its id and needs no stored record, unlike the other parents.
bool CFormulaLibraryMemoryDb::IsExistID(int id) { return id == GetRootID() || Find(id) != nullptr; }

bool CFormulaLibraryMemoryDb::IsDirectory(int id) {
  if (id == GetRootID()) return true;
  const Record* record = Find(id);
  return record != nullptr && record->_IsDirectory;
}

bool CFormulaLibraryMemoryDb::IsExistName(const CXStringT& name) { return FirstNamed(name) != nullptr; }

int CFormulaLibraryMemoryDb::GetIDByName(const CXStringT& name) {
  const Record* record = FirstNamed(name);
  return record != nullptr ? record->_Id : GetNotFoundID();
}

FormulaRecordPtr CFormulaLibraryMemoryDb::GetRecordByID(int id) { return Find(id); }

// Only the record that took the name first is considered: if that is a formula the result is null,
// even when a directory has the same name. GetFormulaByName mirrors this.
FormulaRecordPtr CFormulaLibraryMemoryDb::GetDirectoryByName(const CXStringT& name) {
  const Record* record = FirstNamed(name);
  return record != nullptr && record->_IsDirectory ? record : nullptr;
}

FormulaRecordPtr CFormulaLibraryMemoryDb::GetFormulaByName(const CXStringT& name) {
  const Record* record = FirstNamed(name);
  return record != nullptr && !record->_IsDirectory ? record : nullptr;
}

// On success `name` points at the stored record's own string, so it is subject to the same
// lifetime as the record; on failure it is left as it was.
bool CFormulaLibraryMemoryDb::GetNameByID(int id, const CXStringT*& name) {
  const Record* record = Find(id);
  if (record == nullptr) return false;
  name = &record->_Name;
  return true;
}

// FORMULA_TYPE_NONE has several sources: an unknown id, a formula's id, or a directory that has
// not been given a type.
FORMULA_TYPE CFormulaLibraryMemoryDb::GetFormulaTypeFromDirectory(int id) {
  const Record* record = Find(id);
  return record != nullptr && record->_IsDirectory ? record->_FormulaType : FORMULA_TYPE_NONE;
}

bool CFormulaLibraryMemoryDb::GetFormulaUserful(int id) {
  const Record* record = Find(id);
  return record != nullptr && record->_IsUserful;
}

bool CFormulaLibraryMemoryDb::IsJsfxFormula(int id) { return IsFormulaOfType(id, FORMULA_TYPE_INDICATOR); }
bool CFormulaLibraryMemoryDb::IsTradeFormula(int id) { return IsFormulaOfType(id, FORMULA_TYPE_TRADE); }
bool CFormulaLibraryMemoryDb::IsWckxFormula(int id) { return IsFormulaOfType(id, FORMULA_TYPE_COLORK); }

// Counts direct children of both kinds. An id that is nobody's parent gives true, whether it is a
// directory, a formula or not stored.
bool CFormulaLibraryMemoryDb::IsEmptyDir(int id) { return Records().get<ByParent>().count(id) == 0; }

unsigned CFormulaLibraryMemoryDb::GetAll(FormulaPtrVector& records) {
  records.clear();
  for (const Record& record : Records().get<ById>()) records.push_back(&record);
  return static_cast<unsigned>(records.size());
}

// Direct children only; a caller that wants the whole subtree has to descend by itself. The list
// is a snapshot of pointers, so replacing records while walking it is fine, but deleting them is
// not.
unsigned CFormulaLibraryMemoryDb::GetAllDirectory(int parent, FormulaPtrVector& records) {
  records.clear();
  const auto range = Records().get<ByParent>().equal_range(parent);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->_IsDirectory) records.push_back(&*it);
  }
  SortById(records);
  return static_cast<unsigned>(records.size());
}

unsigned CFormulaLibraryMemoryDb::GetAllFormula(int parent, FormulaPtrVector& records) {
  records.clear();
  const auto range = Records().get<ByParent>().equal_range(parent);
  for (auto it = range.first; it != range.second; ++it) {
    if (!it->_IsDirectory) records.push_back(&*it);
  }
  SortById(records);
  return static_cast<unsigned>(records.size());
}

// Gives formulas in the order they took the type, with directories of that type left out. A
// formula whose type changes to this one goes to the end, whatever its id.
unsigned CFormulaLibraryMemoryDb::Get_AllFormula_ByType(FORMULA_TYPE type, FormulaPtrVector& records) {
  records.clear();
  const auto range = Records().get<ByType>().equal_range(type);
  for (auto it = range.first; it != range.second; ++it) {
    if (!it->_IsDirectory) records.push_back(&*it);
  }
  const auto& arrivals = TheLibrary().arrivals;
  // The index groups equal types but does not keep them in this order after replacements, so the
  // ticks decide. No two records share a type tick, so an unstable sort is enough.
  std::sort(records.begin(), records.end(), [&arrivals](FormulaRecordPtr a, FormulaRecordPtr b) {
    return arrivals.at(a->_Id).type < arrivals.at(b->_Id).type;
  });
  return static_cast<unsigned>(records.size());
}

void CFormulaLibraryMemoryDb::GetAllUserfulJsfxFormula(FormulaPtrVector& records) {
  Get_AllFormula_ByType(FORMULA_TYPE_INDICATOR, records);
  std::erase_if(records, [](FormulaRecordPtr record) { return !record->_IsUserful; });
  // The list arrives in order of type arrival; sorting turns it into id order, which the main and
  // vice lists built from it inherit.
  SortById(records);
}

void CFormulaLibraryMemoryDb::GetUserfulViceJsfxFormula(int kLineType, FormulaPtrVector& records) {
  GetAllUserfulJsfxFormula(records);
  const bool valid = ValidPeriod(kLineType);
  std::erase_if(records, [&](FormulaRecordPtr record) {
    // An invalid period empties the list. `!valid` must stay first, since it stops the evaluation
    // before _PeriodEnabled is indexed out of range.
    return !valid || !record->_IsVice || !record->_PeriodEnabled[kLineType];
  });
}

void CFormulaLibraryMemoryDb::GetUserfulMainJsfxFormula(int kLineType, FormulaPtrVector& records) {
  GetAllUserfulJsfxFormula(records);
  const bool valid = ValidPeriod(kLineType);
  std::erase_if(records, [&](FormulaRecordPtr record) {
    return !valid || record->_IsVice || !record->_PeriodEnabled[kLineType];
  });
  // The order of these two calls matters: the later one ends up in front. [KDJ, 云帆天衡线, MA] becomes
  // [云帆天衡线, KDJ, MA] and then [MA, 云帆天衡线, KDJ].
  MoveToFront(records, u"云帆天衡线");
  MoveToFront(records, u"MA");
}

// Selects by _IsSystem alone, so a user's formula is listed even when it is not marked useful.
void CFormulaLibraryMemoryDb::GetAllUserJsfxFormula(FormulaPtrVector& records) {
  Get_AllFormula_ByType(FORMULA_TYPE_INDICATOR, records);
  std::erase_if(records, [](FormulaRecordPtr record) { return record->_IsSystem; });
  SortById(records);
}

void CFormulaLibraryMemoryDb::GetMainFormula(FormulaPtrVector& records) {
  records.clear();
  for (const Record& record : Records().get<ById>()) {
    if (!record._IsVice) records.push_back(&record);
  }
}

// Matches the input as a substring of an indicator's name or of its _Pysm, and lists name matches
// before the others. The caller's string is itself changed to upper case.
unsigned CFormulaLibraryMemoryDb::GetFormulaVectorFromInput(CXStringT& input, FormulaPtrVector& records) {
  for (char16_t& c : input) c = AsciiUpper(c);
  FormulaPtrVector indicators;
  Get_AllFormula_ByType(FORMULA_TYPE_INDICATOR, indicators);
  std::vector<std::pair<size_t, FormulaRecordPtr>> byName;
  std::vector<std::pair<size_t, FormulaRecordPtr>> byInitials;
  for (FormulaRecordPtr record : indicators) {
    // The second search runs only when the name does not match, so a record cannot appear twice.
    if (const size_t at = record->_Name.find(input); at != CXStringT::npos) {
      byName.emplace_back(at, record);
    } else if (const size_t initial = record->_Pysm.find(input); initial != CXStringT::npos) {
      byInitials.emplace_back(initial, record);
    }
  }
  const auto byPosition = [](const auto& a, const auto& b) { return a.first < b.first; };
  // An earlier match position ranks higher, and the stable sort keeps type arrival order among
  // equals. For MA, the names MA and MACD match at 0, DMA at 1 and EXPMA at 3, and they are listed
  // in that order.
  std::stable_sort(byName.begin(), byName.end(), byPosition);
  std::stable_sort(byInitials.begin(), byInitials.end(), byPosition);
  records.clear();
  for (const auto& [position, record] : byName) records.push_back(record);
  for (const auto& [position, record] : byInitials) records.push_back(record);
  return static_cast<unsigned>(records.size());
}

// Stores the record with the id, parent and type it brings; an id already in use leaves the
// library unchanged.
void CFormulaLibraryMemoryDb::AddRecord(const tag_STOCK_FORMULALIBRARY_STRUCT& record) { Insert(record); }

int CFormulaLibraryMemoryDb::AddDirectory(int parent, const CXStringT& name, FORMULA_TYPE type, bool system) {
  // The name must be free in the whole library, among formulas as well as directories, not just
  // under this parent.
  if (IsExistName(name)) return GetNotFoundID();
  Record directory;
  directory._Id = NewID();
  if (directory._Id == GetNotFoundID()) return GetNotFoundID();
  directory._ParentId = parent;
  directory._Name = name;
  directory._IsDirectory = true;
  directory._IsSystem = system;
  directory._FormulaType = type;
  // An untyped directory inherits its parent's type. Directly under the root there is normally no
  // record to inherit from, so it stays untyped.
  if (type == FORMULA_TYPE_NONE) {
    if (const Record* above = Find(parent)) directory._FormulaType = above->_FormulaType;
  }
  Insert(directory);
  return directory._Id;
}

// Adds the record, or replaces the stored one with its id. The caller's record is updated along
// the way: _Pysm follows the name, the type follows the parent directory, and a new record also
// receives its id and parent.
int CFormulaLibraryMemoryDb::AddFormulaScript(int parent, tag_STOCK_FORMULALIBRARY_STRUCT& record) {
  record._Pysm = CMarketMemoryDb::GetPysm(record._Name);
  const Record* above = Find(parent);
  // The parent must be a stored record because the formula's type is taken from it.
  if (above == nullptr) {
    MessageBox(0, u"错误：不允许在根目录下创建公式", u"错误提示", MB_OK);
    return GetNotFoundID();
  }
  record._FormulaType = above->_FormulaType;
  if (record._Id != GetRootID() && Find(record._Id) == nullptr) {
    // Kept in a local until it is known to be usable, so the caller's _Id is unchanged when the
    // ids have run out.
    const int id = NewID();
    if (id == GetNotFoundID()) return GetNotFoundID();
    record._Id = id;
    record._ParentId = parent;
    Insert(record);
    return record._Id;
  }
  Replace(record);
  return record._Id;
}

// The copy keeps id, parent, source and flags; _Pysm is derived from the name and has to change
// with it. The new name counts as taken now, so among records sharing it this one comes last.
void CFormulaLibraryMemoryDb::ChangeFormulaName(const CXStringT& oldName, const CXStringT& newName) {
  const Record* found = FirstNamed(oldName);
  if (found == nullptr || found->_IsDirectory) return;
  Record renamed = *found;
  renamed._Name = newName;
  renamed._Pysm = CMarketMemoryDb::GetPysm(newName);
  Replace(renamed);
}

void CFormulaLibraryMemoryDb::SetFormulaUserful(int id, bool userful) {
  const Record* found = Find(id);
  if (found == nullptr) return;
  // Replace compares the old name and type with the new, and here both are equal, so the record
  // keeps its place in name and type order.
  Record changed = *found;
  changed._IsUserful = userful;
  Replace(changed);
}

// Removes this one record and its arrival; records below a directory are not touched. Pointers to
// the record dangle afterwards.
bool CFormulaLibraryMemoryDb::Delete(int id) {
  if (Records().get<ById>().erase(id) == 0) return false;
  TheLibrary().arrivals.erase(id);
  return true;
}

void CFormulaLibraryMemoryDb::InitLibrary() {
  Clear();
  int group = GetRootID();
  for (const DefaultDirectory& row : kDefaultTree) {
    // `group` is the last top-level directory made, so 技术指标 goes under the root and the rows after
    // it go under its id, until 条件选股 opens the next group. The rows are created untyped;
    // AddBuiltInIndicators types the indicator group later.
    const int id = AddDirectory(row.topLevel ? GetRootID() : group, row.name, FORMULA_TYPE_NONE, false);
    if (row.topLevel) group = id;
  }
}

namespace {

// The group is found by this name, so it has to match the first row of kDefaultTree; otherwise a
// second group would be created beside the default one.
constexpr const char16_t* kIndicatorGroup = u"技术指标";

// Gives an untyped directory the indicator type, so that formulas stored under it (by the
// formula editor as well) are indicators. True when it changed.
bool TypeAsIndicatorDirectory(int id) {
  const Record* directory = Find(id);
  // A directory that already has a type keeps it, which also makes a repeated call harmless.
  if (directory == nullptr || !directory->_IsDirectory || directory->_FormulaType != FORMULA_TYPE_NONE) return false;
  Record typed = *directory;
  typed._FormulaType = FORMULA_TYPE_INDICATOR;
  Replace(typed);
  return true;
}

}  // namespace

// Asks the table, not the library: the answer is the same whether or not the indicator was
// installed.
bool CFormulaLibraryMemoryDb::IsBuiltInIndicatorName(const CXStringT& name) {
  const auto table = BuiltInIndicatorTable();
  return std::any_of(table.begin(), table.end(), [&](const BuiltInIndicator& builtIn) { return name == builtIn.name; });
}

// Returns the ids of the records it added or altered, each once, including those from a run that
// stopped early. After a run that installed something, a further call returns an empty list,
// because indicator formulas now exist.
std::vector<int> CFormulaLibraryMemoryDb::AddBuiltInIndicators(FormulaCompiler compile) {
  std::vector<int> changed;
  FormulaPtrVector indicators;
  // Only formulas count here, not directories of the indicator type, so a library with an empty
  // indicator tree is still filled.
  if (compile == nullptr || Get_AllFormula_ByType(FORMULA_TYPE_INDICATOR, indicators) > 0) return changed;
  if (Size() == 0) {
    InitLibrary();
    FormulaPtrVector all;
    GetAll(all);
    for (FormulaRecordPtr record : all) changed.push_back(record->_Id);
  }
  // A directory can be reported twice, once as part of the new default tree and again when it is
  // given its type; the search keeps its id single.
  auto markChanged = [&changed](int id) {
    if (std::find(changed.begin(), changed.end(), id) == changed.end()) changed.push_back(id);
  };

  int group = GetNotFoundID();
  if (FormulaRecordPtr found = GetDirectoryByName(kIndicatorGroup)) {
    group = found->_Id;
  } else {
    group = AddDirectory(GetRootID(), kIndicatorGroup, FORMULA_TYPE_INDICATOR, true);
    // Happens when the ids have run out or when a formula already holds this name, since
    // AddDirectory refuses a taken one. Without the group there is no parent for the indicators.
    if (group == GetNotFoundID()) {
      GetAppLog().Printf(u"无法建立技术指标目录，内置指标没有加入公式库。\r\n");
      return changed;
    }
    markChanged(group);
  }
  // The default tree is created untyped, so the group and its direct subdirectories are typed
  // before formulas go in; AddFormulaScript would otherwise pass the missing type on to later
  // formulas.
  if (TypeAsIndicatorDirectory(group)) markChanged(group);
  FormulaPtrVector directories;
  GetAllDirectory(group, directories);
  for (FormulaRecordPtr directory : directories) {
    if (TypeAsIndicatorDirectory(directory->_Id)) markChanged(directory->_Id);
  }

  for (const BuiltInIndicator& builtIn : BuiltInIndicatorTable()) {
    const CXStringT name(builtIn.name);
    // The record already holding the name wins, be it a formula or a directory, and the remaining
    // rows are still tried.
    if (IsExistName(name)) {
      GetAppLog().Printf(u"公式库里已有名为<%s>的项目，内置指标<%s>没有加入。\r\n", name.c_str(), name.c_str());
      continue;
    }
    int parent = group;
    // Read again for each row, because the row before may have created a directory that this one
    // shares.
    GetAllDirectory(group, directories);
    const auto it = std::find_if(directories.begin(), directories.end(),
                                 [&](FormulaRecordPtr d) { return d->_Name == builtIn.directory; });
    if (it != directories.end()) {
      parent = (*it)->_Id;
    } else {
      // Fails if the name is in use elsewhere in the library or no id is left; `parent` then stays
      // at the group, and the indicator is stored directly under 技术指标.
      const int made = AddDirectory(group, builtIn.directory, FORMULA_TYPE_INDICATOR, true);
      if (made != GetNotFoundID()) {
        parent = made;
        markChanged(made);
      }
    }

    Record record;
    record._IsDirectory = false;
    record._Name = name;
    record._Description = builtIn.description;
    record._IsUserful = builtIn.common;
    record._Source = builtIn.source;
    record._UsageNotes = builtIn.usage;
    record._Parameters = builtIn.parameters;
    record._IsSystem = true;
    record._IsVice = builtIn.vice;
    record._FormulaType = FORMULA_TYPE_INDICATOR;
    CXStringT error;
    // Compiling comes before NewID, so a source that fails uses up no id and leaves no record. If
    // one row is stored as 3060 and the next fails, the row after it gets 3061, provided no
    // directory had to be made in between.
    if (!compile(FORMULA_TYPE_INDICATOR, record._Name.c_str(), record._Source.c_str(), record._Machine, error)) {
      GetAppLog().Printf(u"内置指标<%s>编译失败：%s\r\n", name.c_str(), error.c_str());
      continue;
    }
    record._Id = NewID();
    // Ends the loop instead of skipping the row: nothing in it frees an id, so later rows would
    // fail too. Those already stored stay and are reported.
    if (record._Id == GetNotFoundID()) break;
    record._ParentId = parent;
    record._Pysm = CMarketMemoryDb::GetPysm(record._Name);
    Insert(record);
    changed.push_back(record._Id);
  }
  return changed;
}
