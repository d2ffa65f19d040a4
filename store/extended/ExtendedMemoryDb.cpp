/*
 * Holds the extended data in process-wide stores, reached through static methods and built on
 * first use. DDX and YJDQ records sit in keyed maps that hand out plain pointers, while the other
 * stores hand out shared pointers to constant records and swap the pointer on a change. Research
 * reports pass through more steps: they are cut to length and measured before the lock is taken,
 * then inserted or replaced, counted, and finally trimmed to the store's bounds. The report table,
 * its byte total and its list of texts describe the same reports, so they change together under
 * one unique lock.
 */
#include "store/extended/ExtendedMemoryDb.h"

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>

#include <list>
#include <map>

#include "store/extended/ExtendedDetail.h"
#include "store/frame/KeyedRecordMap.h"

namespace {

namespace bmi = boost::multi_index;

CKeyedRecordMap<tag_DDX_INFO>& Ddx() {
  static CKeyedRecordMap<tag_DDX_INFO> map;
  return map;
}

CKeyedRecordMap<tag_YJDQ_STRUCT>& Yjdq() {
  static CKeyedRecordMap<tag_YJDQ_STRUCT> map;
  return map;
}

// Records by stock id, each behind a shared pointer that a new record replaces.
template <class Record>
struct SharedRecords {
  std::shared_mutex lock;
  std::map<int32_t, std::shared_ptr<const Record>> map;

  void Put(int32_t stockId, const Record& record) {
    // Copied before the lock is taken, so readers wait only for the pointer swap.
    auto copy = std::make_shared<const Record>(record);
    std::unique_lock<std::shared_mutex> guard(lock);
    map[stockId] = std::move(copy);
  }
  std::shared_ptr<const Record> Get(int32_t stockId) {
    std::shared_lock<std::shared_mutex> guard(lock);
    const auto it = map.find(stockId);
    // The shared pointer is copied while the guard is still held, so a later Put or Clear cannot
    // free the record under the caller.
    return it == map.end() ? nullptr : it->second;
  }
  int32_t Size() {
    std::shared_lock<std::shared_mutex> guard(lock);
    return static_cast<int32_t>(map.size());
  }
  void Clear() {
    std::unique_lock<std::shared_mutex> guard(lock);
    map.clear();
  }
};

SharedRecords<tag_THS_ZG_STOCKINFO_STRUCT>& Nxzg() {
  static SharedRecords<tag_THS_ZG_STOCKINFO_STRUCT> records;
  return records;
}

SharedRecords<tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT>& Induce() {
  static SharedRecords<tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT> records;
  return records;
}

struct ReportSlot {
  int32_t reportId;
  int32_t stockId;
  CTHS_StockYBZXReportMemoryDb::ReportPtr report;
  size_t bytes = 0;  // what the report holds, as the store counts it
};

// What a report costs the store: the texts, the record and the bookkeeping around it.
size_t ReportBytes(const tag_THS_YBZX_REPORT_STRUCT& report) {
  constexpr size_t kOverhead = sizeof(ReportSlot) + sizeof(tag_THS_YBZX_REPORT_STRUCT) + 128;
  // Two bytes a character: a title of 10 and a text of 1000 characters add 2020 bytes to the
  // overhead, and dropping the text later leaves 20.
  return kOverhead + sizeof(char16_t) * (report.ReportTitle.size() + report.ReportContent.size());
}

// Unique by report id; by stock id, a new slot after those of its stock; by age, the slot
// stored (or replaced) last at the end.
using ReportTable = bmi::multi_index_container<
    ReportSlot, bmi::indexed_by<bmi::ordered_unique<bmi::member<ReportSlot, int32_t, &ReportSlot::reportId>>,
                                bmi::ordered_non_unique<bmi::member<ReportSlot, int32_t, &ReportSlot::stockId>>,
                                bmi::sequenced<>>>;

// Under the unique lock.
struct Reports {
  std::shared_mutex lock;
  ReportTable table;
  // The sum of the bytes fields of all slots in the table.
  size_t bytes = 0;
  std::list<int32_t> withContent;  // reports that hold a text, the one used last at the end

  // Call it before table.replace: removed points into the table, and after the replacement it
  // would show the new slot, so the total would not change. Adding first keeps the unsigned total
  // from dipping below zero.
  void Count(const ReportSlot& added, const ReportSlot* removed) {
    bytes += added.bytes;
    if (removed != nullptr) bytes -= removed->bytes;
  }
  // The report's text was just stored (or it has none).
  void Used(const ReportSlot& slot) {
    // Removing first keeps an id in the list at most once and takes out a report whose new version
    // has no text.
    withContent.remove(slot.reportId);
    if (!slot.report->ReportContent.empty()) withContent.push_back(slot.reportId);
  }
  template <class Iterator>
  void Erase(Iterator it) {
    bytes -= it->bytes;
    withContent.remove(it->reportId);
    // Callers pass iterators of different indexes, so the iterator is projected to the age index;
    // erasing there removes the slot from all three.
    table.get<2>().erase(table.project<2>(it));
  }
  // Texts of the reports used longest ago go, past the few kept; then, past the store's
  // bound, the reports stored longest ago.
  void Trim() {
    // Texts go before whole reports. Eight texts of at most 65536 two-byte characters come to 1
    // MiB, so the 16 MiB bound below is mostly left to titles and records. With nine texts, only
    // the one at the front is dropped.
    while (withContent.size() > CTHS_StockYBZXReportMemoryDb::kMaxKeptContents) {
      const auto it = table.find(withContent.front());
      withContent.pop_front();
      if (it == table.end()) continue;
      // Readers may hold the stored record, so a copy is changed and the original stays as they
      // saw it.
      auto copy = std::make_shared<tag_THS_YBZX_REPORT_STRUCT>(*it->report);
      copy->ReportContent.clear();
      // clear alone can leave the buffer allocated, and releasing that memory is the purpose here.
      copy->ReportContent.shrink_to_fit();
      ReportSlot slot = *it;
      slot.bytes = ReportBytes(*copy);
      slot.report = std::move(copy);
      Count(slot, &*it);
      // Both ids are unchanged, so the slot keeps its place in every index and losing a text does
      // not make a report younger.
      table.replace(it, slot);
    }
    auto& byAge = table.get<2>();
    while (bytes > CTHS_StockYBZXReportMemoryDb::kMaxStoreBytes && !byAge.empty()) Erase(byAge.begin());
  }
};

Reports& Ybzx() {
  static Reports reports;
  return reports;
}

}  // namespace

std::shared_lock<std::shared_mutex> CDDXMemoryDb::ReadLock() { return Ddx().ReadLock(); }

const tag_DDX_INFO* CDDXMemoryDb::AddRecord(const tag_DDX_INFO& record) { return Ddx().Put(record.StockID, record); }

std::vector<const tag_DDX_INFO*> CDDXMemoryDb::AddRecords(const std::vector<tag_DDX_INFO>& records) {
  std::vector<const tag_DDX_INFO*> stored;
  stored.reserve(records.size());
  // The lock is taken anew for each element, so readers can see part of a batch. Two elements with
  // one StockID give the same pointer twice, showing the later record.
  for (const tag_DDX_INFO& record : records) stored.push_back(AddRecord(record));
  return stored;
}

const tag_DDX_INFO* CDDXMemoryDb::GetRecord(int32_t stockId) { return Ddx().Find(stockId); }

unsigned CDDXMemoryDb::size() { return static_cast<unsigned>(Ddx().Size()); }

void CTHS_NXZG_MemoryDb::AddNXZGInfos(int32_t stockId, const tag_THS_ZG_STOCKINFO_STRUCT& record) {
  Nxzg().Put(stockId, record);
}

CTHS_NXZG_MemoryDb::InfoPtr CTHS_NXZG_MemoryDb::GetNXZGInfo(int32_t stockId) { return Nxzg().Get(stockId); }

int32_t CTHS_NXZG_MemoryDb::Size() { return Nxzg().Size(); }

void CTHS_StockYBZXReportMemoryDb::AddReports(const std::vector<tag_THS_YBZX_REPORT_STRUCT>& reports) {
  std::vector<ReportSlot> slots;
  slots.reserve(reports.size());
  for (const tag_THS_YBZX_REPORT_STRUCT& report : reports) {
    auto kept = std::make_shared<tag_THS_YBZX_REPORT_STRUCT>(report);
    if (kept->ReportTitle.size() > kMaxTitleLength) kept->ReportTitle.resize(kMaxTitleLength);
    if (kept->ReportContent.size() > kMaxContentLength) kept->ReportContent.resize(kMaxContentLength);
    // Measured after the cuts, and before kept is moved into the slot.
    const size_t bytes = ReportBytes(*kept);
    slots.push_back({report.ReportID, report.StockID, std::move(kept), bytes});
  }
  Reports& store = Ybzx();
  std::unique_lock<std::shared_mutex> lock(store.lock);
  for (ReportSlot& slot : slots) {
    // Only the report id is unique, so a failed insert returns the stored slot with that id.
    const auto [it, inserted] = store.table.insert(slot);
    if (!inserted) {
      store.Count(slot, &*it);
      store.table.replace(it, slot);
      auto& byAge = store.table.get<2>();
      // The replaced report becomes the youngest for the byte bound, yet keeps its place within
      // the same stock for the bound per stock.
      byAge.relocate(byAge.end(), store.table.project<2>(it));
    } else {
      store.Count(slot, nullptr);
    }
    // The bound per stock follows each report: of 103 new ones for an empty stock, the first three
    // are gone by the end.
    store.Used(slot);
    // A stock past its bound gives up the reports it has held longest.
    auto& byStock = store.table.get<1>();
    while (byStock.count(slot.stockId) > kMaxReportsPerStock) store.Erase(byStock.lower_bound(slot.stockId));
  }
  // Run once per batch, so the text and byte bounds can be exceeded until here, but only under the
  // lock.
  store.Trim();
}

bool CTHS_StockYBZXReportMemoryDb::GetReportByStockID(int32_t stockId, std::vector<ReportPtr>& reports) {
  reports.clear();
  Reports& store = Ybzx();
  std::shared_lock<std::shared_mutex> lock(store.lock);
  const auto [first, last] = store.table.get<1>().equal_range(stockId);
  // Reading does not count as using a text: withContent may change only under the unique lock, and
  // this lock is shared.
  for (auto it = first; it != last; ++it) reports.push_back(it->report);
  return !reports.empty();
}

bool CTHS_StockYBZXReportMemoryDb::ExistReportByStockID(int32_t stockId) {
  Reports& store = Ybzx();
  std::shared_lock<std::shared_mutex> lock(store.lock);
  return store.table.get<1>().count(stockId) != 0;
}

void CTHS_StockYBZXReportMemoryDb::SetReportContent(int32_t reportId, const CXStringT& text) {
  Reports& store = Ybzx();
  std::unique_lock<std::shared_mutex> lock(store.lock);
  const auto it = store.table.find(reportId);
  // A bound may have dropped the report before its text arrived.
  if (it == store.table.end()) return;
  auto copy = std::make_shared<tag_THS_YBZX_REPORT_STRUCT>(*it->report);
  copy->ReportContent = text.size() > kMaxContentLength ? CXStringT(text.substr(0, kMaxContentLength)) : text;
  ReportSlot slot = *it;
  slot.bytes = ReportBytes(*copy);
  slot.report = std::move(copy);
  store.Count(slot, &*it);
  // The slot is not moved in the age order, so a new text does not protect an old report from the
  // byte bound.
  store.table.replace(it, slot);
  store.Used(slot);
  store.Trim();
}

size_t CTHS_StockYBZXReportMemoryDb::Bytes() {
  Reports& store = Ybzx();
  std::shared_lock<std::shared_mutex> lock(store.lock);
  return store.bytes;
}

int32_t CTHS_StockYBZXReportMemoryDb::Size() {
  Reports& store = Ybzx();
  std::shared_lock<std::shared_mutex> lock(store.lock);
  return static_cast<int32_t>(store.table.size());
}

void CUPCHINA_SDFX_Report_Induce_MemoryDb::AddInduceInfo(const tag_UPCHINA_SDFX_REPORT_INDUCE_STRUCT& record) {
  Induce().Put(record.StockID, record);
}

CUPCHINA_SDFX_Report_Induce_MemoryDb::InducePtr CUPCHINA_SDFX_Report_Induce_MemoryDb::GetInduceInfo(int32_t stockId) {
  return Induce().Get(stockId);
}

int32_t CUPCHINA_SDFX_Report_Induce_MemoryDb::Size() { return Induce().Size(); }

const tag_YJDQ_STRUCT* CYjdqMemoryDb::AddRecord(const tag_YJDQ_STRUCT& record) {
  // Insert leaves an existing record alone, so the returned one can differ from the argument.
  return Yjdq().Insert(record.StockID, record);
}

const tag_YJDQ_STRUCT* CYjdqMemoryDb::GetRecord(int32_t stockId) { return Yjdq().Find(stockId); }

unsigned CYjdqMemoryDb::size() { return static_cast<unsigned>(Yjdq().Size()); }

namespace extended_detail {

void ResetForTests() {
  Ddx().Clear();
  Yjdq().Clear();
  Nxzg().Clear();
  Induce().Clear();
  Reports& store = Ybzx();
  std::unique_lock<std::shared_mutex> lock(store.lock);
  // All three are reset together: a leftover byte total would make Trim evict new reports too
  // early, and leftover ids would use up places for texts.
  store.table.clear();
  store.withContent.clear();
  store.bytes = 0;
}

}  // namespace extended_detail
