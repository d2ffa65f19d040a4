/*
 * Holds the stock list in a table indexed by stock id, market key and type, with two maps beside
 * it for paging from stock to stock. An add first works out derived fields and former names
 * without the lock, then stores the record under the exclusive lock. Lookups share the lock and
 * return copied fields or pointers into the table. The paging maps are filled only by
 * InitIndexMapArray, which AddRecords runs after its batch and AddRecord does not. The lock is not
 * recursive, so operations built on others leave the locking to them.
 */
#include "store/market/MarketMemoryDb.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <mutex>

#include "store/market/MarketTable.h"
#include "store/namehistory/StockNameHistoryMemoryDb.h"
#include "store/setting/SystemSetting.h"

using market_detail::ById;
using market_detail::ByKey;
using market_detail::ByType;
using market_detail::MarketState;
using market_detail::TheMarket;

namespace market_detail {

MarketState& TheMarket() {
  static MarketState state;
  return state;
}

}  // namespace market_detail

namespace {

using RecordPtr = CMarketMemoryDb::RecordPtr;

// Ends the text of each former name in HistoryNames; the initials are taken from the name without
// it.
constexpr char16_t kHistoryNameMark[] = u"(历史名)";
// InitIndexMapArray goes up to and including this type; a stock of a higher type would get no
// place in the browse order.
constexpr int32_t kLastType = 28;

const tag_STOCK_MARKET_STRUCT* FindById(const MarketState& m, int32_t stockId) {
  const auto& byId = m.records.get<ById>();
  const auto it = byId.find(stockId);
  return it == byId.end() ? nullptr : &*it;
}

const tag_STOCK_MARKET_STRUCT* FindByKey(const MarketState& m, const tag_MARKETID_STRUCT& key) {
  const auto& byKey = m.records.get<ByKey>();
  const auto it = byKey.find(key);
  return it == byKey.end() ? nullptr : &*it;
}

CXStringT WithLetters(const CXStringT& code, const char16_t* letters) { return code + letters; }

bool IsIndexType(int32_t type) { return type == 1 || type == 13; }

// A former name that could be mistaken for a code or a mark, or that is the current name,
// is not offered to the search.
bool SkipFormerName(const CXStringT& former, const CXStringT& current) {
  // Must come before former[0] is read. The letter test below covers ASCII only; it skips a name
  // beginning with "ST" by its S, and one beginning with "*ST" by its asterisk.
  if (former.empty()) return true;
  const char16_t first = former[0];
  if ((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z') || (first >= u'0' && first <= u'9') ||
      first == u'*') {
    return true;
  }
  return former == current;
}

// Everything an add computes that needs no lock: derivation and former names.
void PrepareRecord(tag_STOCK_MARKET_STRUCT& record, bool derive) {
  if (derive) {
    // CalcType needs the bare code, so it runs before the letters are added. Deriving the same
    // record twice would add them twice: 600000 gives 600000SH, then 600000SHSH.
    record.StockType = CMarketMemoryDb::CalcType(record.StockCode, record.MarketID.MarketValue());
    record.StockCode += MarketLettersToText(record.MarketID);
    // A record without code and letters has no id; it keeps the one it was given.
    if (!record.StockCode.empty()) record.StockID = CalcStockId(record.StockCode);
    record.Pysm = CMarketMemoryDb::GetPysm(record.StockName);
    record.ZhangDieRange = CMarketMemoryDb::CalcZhangDieRange(record.StockName);
  }
  // Cleared before the early return, so a stock without a name history does not keep names the
  // caller left in the record. The lookup needs the StockID derived above.
  record.HistoryNames.clear();
  const tag_STOCKNAME_HISTORY_STRUCT* history = CStockNameHistoryMemoryDb::GetStockNameHistory(record.StockID);
  if (history == nullptr) return;
  for (const auto& [date, former] : history->Names) {
    if (SkipFormerName(former, record.StockName)) continue;
    record.HistoryNames.emplace(former + kHistoryNameMark, CMarketMemoryDb::GetPysm(former));
  }
}

// REQUIRES: the lock held exclusively.
void StoreRecord(MarketState& m, const tag_STOCK_MARKET_STRUCT& record) {
  auto& byId = m.records.get<ById>();
  auto& byKey = m.records.get<ByKey>();
  const auto same = byId.find(record.StockID);
  const auto keyed = byKey.find(record.MarketID);
  // The key belongs to another stock: that stock leaves the list, but its record is set
  // aside rather than freed, since quotes, K-line series and board members point to it.
  // When it is the same stock, its record is overwritten in place below, so pointers to
  // it stay good.
  ++m.version;
  if (keyed != byKey.end() && (same == byId.end() || &*keyed != &*same)) m.retired.push_back(byKey.extract(keyed));
  // No other listed stock holds the key by now. replace() keeps the element at its address and
  // moves it within the indexes when its type or key has changed.
  if (same != byId.end()) {
    byId.replace(same, record);
  } else {
    m.records.insert(record);
  }
}

// REQUIRES: the lock held.
void AppendType(const MarketState& m, int32_t type, std::vector<RecordPtr>& out) {
  const auto range = m.records.get<ByType>().equal_range(type);
  for (auto it = range.first; it != range.second; ++it) out.push_back(&*it);
}

// REQUIRES: the lock held.
void SortedByCode(const MarketState& m, int32_t type, std::vector<RecordPtr>& out) {
  out.clear();
  AppendType(m, type, out);
  // The type index gives no code order, so it is made here; records with equal codes keep their
  // index order.
  std::stable_sort(out.begin(), out.end(), [](RecordPtr a, RecordPtr b) { return a->StockCode < b->StockCode; });
}

// The guard must be kept by the caller: a discarded one unlocks at once. Without a template
// argument the lock is shared; changes ask for Locked<Exclusive>.
template <class Lock = std::shared_lock<std::shared_mutex>>
Lock Locked(MarketState& m) {
  return Lock(m.mutex);
}
using Exclusive = std::unique_lock<std::shared_mutex>;

// One lock spans all the types, so a writer cannot change the list between two of them. Entries
// already in `out` count: 4 there and 10 found give 14.
size_t AppendTypes(std::initializer_list<int32_t> types, std::vector<RecordPtr>& out) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  for (int32_t type : types) AppendType(m, type, out);
  return out.size();
}

}  // namespace

std::shared_lock<std::shared_mutex> CMarketMemoryDb::ReadLock() { return Locked(TheMarket()); }

// Takes no lock. Read it before the lookup whose answer is kept: read afterwards, it may already
// count a change that the answer misses.
uint64_t CMarketMemoryDb::Version() { return TheMarket().version.load(); }

size_t CMarketMemoryDb::size() {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  return m.records.size();
}

void CMarketMemoryDb::Clear() {
  MarketState& m = TheMarket();
  const auto lock = Locked<Exclusive>(m);
  // Frees the listed records, so pointers to them die; m.retired is not emptied, and the records
  // set aside there live on.
  m.records.clear();
  ++m.version;
}

void CMarketMemoryDb::AddRecord(tag_STOCK_MARKET_STRUCT& record, bool derive) {
  PrepareRecord(record, derive);
  MarketState& m = TheMarket();
  const auto lock = Locked<Exclusive>(m);
  StoreRecord(m, record);
}

void CMarketMemoryDb::AddRecords(std::vector<tag_STOCK_MARKET_STRUCT>& records, bool derive) {
  for (tag_STOCK_MARKET_STRUCT& record : records) PrepareRecord(record, derive);
  {
    MarketState& m = TheMarket();
    // One lock for the whole batch: readers see the list before it or after it, not halfway. An
    // element whose StockID repeats an earlier one overwrites it.
    const auto lock = Locked<Exclusive>(m);
    for (const tag_STOCK_MARKET_STRUCT& record : records) StoreRecord(m, record);
  }
  // Takes the exclusive lock itself, so the block above has to end first; inside it, this call
  // would block on a lock its own thread holds.
  InitIndexMapArray();
}

size_t CMarketMemoryDb::GetAll(std::vector<RecordPtr>& records) {
  records.clear();
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  records.reserve(m.records.size());
  for (const tag_STOCK_MARKET_STRUCT& record : m.records.get<ById>()) records.push_back(&record);
  return records.size();
}

size_t CMarketMemoryDb::GetAll(std::vector<tag_STOCK_MARKET_STRUCT>& records) {
  records.clear();
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  // Copies while the lock is held, so the caller can read the result without ReadLock() and later
  // changes to the store do not reach it.
  records.assign(m.records.get<ById>().begin(), m.records.get<ById>().end());
  return records.size();
}

bool CMarketMemoryDb::GetStockCode(int32_t stockId, CXStringT& code) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  const tag_STOCK_MARKET_STRUCT* record = FindById(m, stockId);
  if (record == nullptr) return false;
  code = record->StockCode;
  return true;
}

bool CMarketMemoryDb::GetStockName(int32_t stockId, CXStringT& name) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  const tag_STOCK_MARKET_STRUCT* record = FindById(m, stockId);
  if (record == nullptr) return false;
  name = record->StockName;
  return true;
}

bool CMarketMemoryDb::GetStockType(int32_t stockId, int32_t& type) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  const tag_STOCK_MARKET_STRUCT* record = FindById(m, stockId);
  if (record == nullptr) return false;
  type = record->StockType;
  return true;
}

bool CMarketMemoryDb::GetStockId(const tag_MARKETID_STRUCT& key, int32_t& stockId) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  const tag_STOCK_MARKET_STRUCT* record = FindByKey(m, key);
  if (record == nullptr) return false;
  stockId = record->StockID;
  return true;
}

RecordPtr CMarketMemoryDb::GetMarketFromMarketID(const tag_MARKETID_STRUCT& key) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  return FindByKey(m, key);
}

RecordPtr CMarketMemoryDb::GetMarketFromStockID(int32_t stockId) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  return FindById(m, stockId);
}

bool CMarketMemoryDb::GetMarketId(int32_t stockId, tag_MARKETID_STRUCT& key) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  const tag_STOCK_MARKET_STRUCT* record = FindById(m, stockId);
  if (record == nullptr) return false;
  key = record->MarketID;
  return true;
}

bool CMarketMemoryDb::GetMarketId(const CXStringT& fullCode, tag_MARKETID_STRUCT& key) {
  if (fullCode.empty()) return false;  // an empty text has no stock id
  return GetMarketId(CalcStockId(fullCode), key);
}

// Indexes are not skipped and Shanghai comes first whatever the code: with both 000001SH and
// 000001SZ stored, 000001 gives the key of 000001SH.
bool CMarketMemoryDb::GetMarketIdFromSimpleStockCode(const CXStringT& code, tag_MARKETID_STRUCT& key) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  for (const char16_t* letters : {u"SH", u"SZ"}) {
    if (const tag_STOCK_MARKET_STRUCT* record = FindById(m, CalcStockId(WithLetters(code, letters)))) {
      key = record->MarketID;
      return true;
    }
  }
  return false;
}

RecordPtr CMarketMemoryDb::GetMarketFromSimpleStockCode(const CXStringT& code, bool skipIndexes) {
  if (code.empty()) return nullptr;
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  if (skipIndexes) {
    for (const char16_t* letters : {u"SH", u"SZ"}) {
      const tag_STOCK_MARKET_STRUCT* record = FindById(m, CalcStockId(WithLetters(code, letters)));
      // An index does not end the search: when 000001SH is of type 1, the loop goes on to
      // 000001SZ.
      if (record != nullptr && !IsIndexType(record->StockType)) return record;
    }
    return nullptr;
  }
  // Shenzhen codes mostly begin with 0; Shanghai index codes 000001 ... come second.
  const bool shenzhenFirst = code[0] == u'0';
  // 000001 tries 000001SZ, then 000001SH; 600000 tries 600000SH, then 600000SZ. The first one
  // stored is returned, index or not.
  for (const char16_t* letters : {shenzhenFirst ? u"SZ" : u"SH", shenzhenFirst ? u"SH" : u"SZ"}) {
    if (const tag_STOCK_MARKET_STRUCT* record = FindById(m, CalcStockId(WithLetters(code, letters)))) return record;
  }
  return nullptr;
}

void CMarketMemoryDb::ConvertStockCode(const tag_MARKETID_STRUCT& key, CXStringT& text) {
  text += MarketLettersToText(key);
}

// The called lookup does the locking. Its pointer is only compared with null, so no ReadLock() is
// needed.
bool CMarketMemoryDb::ExistMarketId(const tag_MARKETID_STRUCT& key) { return GetMarketFromMarketID(key) != nullptr; }

bool CMarketMemoryDb::ExistStockId(int32_t stockId) { return GetMarketFromStockID(stockId) != nullptr; }

bool CMarketMemoryDb::ExistStockType(int32_t type) { return GetStockCountByStockType(type) > 0; }

bool CMarketMemoryDb::IsBelongZS(int32_t stockId) {
  int32_t type = 0;
  return GetStockType(stockId, type) && IsIndexType(type);
}

size_t CMarketMemoryDb::GetStocksByStockType(int32_t type, std::vector<RecordPtr>& records) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  SortedByCode(m, type, records);
  return records.size();
}

size_t CMarketMemoryDb::GetStockCountByStockType(int32_t type) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  return m.records.get<ByType>().count(type);
}

size_t CMarketMemoryDb::GetStockVectorFor_AB(std::vector<RecordPtr>& records) {
  return AppendTypes({2, 3, 14, 15, 16, 28}, records);
}

size_t CMarketMemoryDb::GetStockVectorFor_SH_AB(std::vector<RecordPtr>& records) {
  return AppendTypes({2, 3}, records);
}

size_t CMarketMemoryDb::GetStockVectorFor_SZ_AB(std::vector<RecordPtr>& records) {
  return AppendTypes({14, 15, 16, 28}, records);
}

int16_t CMarketMemoryDb::GetMaxMarketIndex() {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  const auto& byKey = m.records.get<ByKey>();
  // An empty index has no last element to read. Otherwise this is the Index of the last key, not
  // the largest Index: SH up to 2000 and SZ up to 1500 give 1500.
  return byKey.empty() ? int16_t{0} : byKey.rbegin()->MarketID.Index;
}

bool CMarketMemoryDb::GetStockTypeChineseName(int32_t stockId, CXStringT& text) {
  int32_t type = 0;
  return GetStockType(stockId, type) && GetTypeChineseName(type, text);
}

void CMarketMemoryDb::InitIndexMapArray() {
  MarketState& m = TheMarket();
  // Held until both maps are full, so paging does not meet one map rebuilt and the other still
  // empty.
  const auto lock = Locked<Exclusive>(m);
  m.browseById.clear();
  m.browseByPlace.clear();
  std::vector<RecordPtr> sorted;
  for (int32_t type = 0; type <= kLastType; ++type) {
    SortedByCode(m, type, sorted);
    const auto count = static_cast<int32_t>(sorted.size());
    for (int32_t position = 0; position < count; ++position) {
      const int32_t stockId = sorted[position]->StockID;
      m.browseById.insert_or_assign(stockId, tag_STOCK_INDEXMAP_STRUCT{stockId, type, position, count});
      m.browseByPlace.insert_or_assign({type, position}, stockId);
    }
  }
}

bool CMarketMemoryDb::GetCurrPositionInfo(int32_t stockId, int32_t& type, int32_t& position, int32_t& count) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  const auto it = m.browseById.find(stockId);
  if (it == m.browseById.end()) return false;
  type = it->second.StockType;
  position = it->second.Position;
  count = it->second.Count;
  return true;
}

// Works on the browse maps alone, so after Clear() it can still return the id of a stock that is
// no longer listed.
int32_t CMarketMemoryDb::Get_PageUp_Or_PageDn_Stock(int32_t stockId, bool down) {
  MarketState& m = TheMarket();
  const auto lock = Locked(m);
  const auto entry = m.browseById.find(stockId);
  if (entry == m.browseById.end()) return -1;
  const tag_STOCK_INDEXMAP_STRUCT& place = entry->second;
  auto next = m.browseByPlace.find({place.StockType, down ? place.Position + 1 : place.Position - 1});
  if (next == m.browseByPlace.end()) {
    // No neighbour means an end of the type. With 3 stocks, down from position 2 looks for 3 and
    // wraps to 0; up from 0 looks for -1 and wraps to 2. A lone stock gives itself.
    next = m.browseByPlace.find({place.StockType, down ? 0 : place.Count - 1});
  }
  return next == m.browseByPlace.end() ? -1 : next->second;
}

namespace {

// Indexed by USERFUL_STOCK_ENUM_TYPE, so the order must follow the enum. A value added there
// without a code here would leave a null pointer in its slot.
constexpr const char16_t* kUserfulCodes[USERFUL_STOCK_COUNT] = {
    u"1A0001SH", u"399001SZ", u"000300SH", u"399006SZ", u"1A0002SH", u"1A0003SH", u"399107SZ", u"399108SZ",
    u"1B0007SH", u"1B0016SH", u"000009SH", u"000132SH", u"000133SH", u"1B0009SH", u"1B0008SH", u"1B0010SH",
    u"399002SZ", u"399003SZ", u"399004SZ", u"399005SZ", u"399007SZ", u"399008SZ",
};

bool ValidSlot(USERFUL_STOCK_ENUM_TYPE slot) { return slot >= 0 && slot < USERFUL_STOCK_COUNT; }

}  // namespace

const char16_t* CMarketMemoryDb::GetUserfulStockCode(USERFUL_STOCK_ENUM_TYPE slot) {
  return ValidSlot(slot) ? kUserfulCodes[slot] : u"";
}

// Derives the id from the code without looking at the list, so an id comes back even when the
// stock is not stored.
int32_t CMarketMemoryDb::GetUserfulStockID(USERFUL_STOCK_ENUM_TYPE slot) {
  if (!ValidSlot(slot)) return -1;
  // Computed on first use; any thread may ask, and every thread computes the same id.
  static std::atomic<int32_t> cache[USERFUL_STOCK_COUNT] = {};
  // 0 means not computed yet. Relaxed order is enough, since the slot holds one number and no
  // other data is published through it.
  int32_t id = cache[slot].load(std::memory_order_relaxed);
  if (id == 0) {
    id = CalcStockId(kUserfulCodes[slot]);
    cache[slot].store(id, std::memory_order_relaxed);
  }
  return id;
}

bool CMarketMemoryDb::IsNeedReDownload() {
  // Compares days, not hours: after a download at 23:50 the answer turns true ten minutes later,
  // at midnight.
  return !CStockSystemSettingMemoryDb::GetLastDownloadMarketDate().IsSameDay(CAdvDateTime::Now());
}
