// The keyboard search over the stock list: which stocks hold the typed text in their
// code, name, initials or former names, grouped in that order and, inside each group,
// nearest the start of the field first.
//
// It runs on every keystroke over the whole list. The records' strings lie scattered on
// the heap, so the search keeps a compact copy of the searched texts, in stock-id order,
// and rebuilds it when the store has changed since (see MarketState::version).
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "store/market/MarketMemoryDb.h"
#include "store/market/MarketTable.h"

using market_detail::ById;
using market_detail::MarketState;
using market_detail::TheMarket;

namespace {

constexpr size_t kNoMatch = std::u16string_view::npos;

// A text inside the index's buffer.
struct Span {
  size_t at = 0;
  size_t length = 0;
};

struct FormerName {
  const CXStringT* key;  // the HistoryNames key inside the record
  Span name;             // former name + "(历史名)"
  Span initials;
};

struct Entry {
  const tag_STOCK_MARKET_STRUCT* record;
  Span code, name, pysm;
  size_t formerBegin, formerEnd;  // range of `formers`
};

// Pointers into the records stay good while the store's version is unchanged: every
// change of a record moves the version on.
struct SearchIndex {
  std::mutex mutex;
  bool built = false;
  uint64_t version = 0;
  std::vector<char16_t> text;
  std::vector<Entry> entries;
  std::vector<FormerName> formers;

  Span Add(const CXStringT& field) {
    const Span span{text.size(), field.size()};
    text.insert(text.end(), field.begin(), field.end());
    return span;
  }
  std::u16string_view View(const Span& span) const { return {text.data() + span.at, span.length}; }

  // REQUIRES: the store's lock held (shared is enough) and `mutex`.
  void Refresh(const MarketState& m) {
    if (built && version == m.version) return;
    text.clear();
    entries.clear();
    formers.clear();
    for (const tag_STOCK_MARKET_STRUCT& record : m.records.get<ById>()) {
      Entry entry{&record, Add(record.StockCode), Add(record.StockName), Add(record.Pysm), formers.size(), 0};
      for (const auto& [key, initials] : record.HistoryNames) formers.push_back({&key, Add(key), Add(initials)});
      entry.formerEnd = formers.size();
      entries.push_back(entry);
    }
    text.shrink_to_fit();
    built = true;
    version = m.version;
  }
};

SearchIndex& TheIndex() {
  static SearchIndex index;
  return index;
}

// Input of the keyboard: ASCII letters only are upper-cased.
void UpperAscii(CXStringT& input) {
  for (char16_t& unit : input) {
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - (u'a' - u'A'));
  }
}

// One match group: (position, match) in the order found, then stably ordered by position.
template <class Match>
class Group {
 public:
  void Add(size_t position, const Match& match) { m_entries.emplace_back(static_cast<uint32_t>(position), match); }
  void AppendTo(std::vector<Match>& out) {
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Item& a, const Item& b) { return a.first < b.first; });
    for (const Item& item : m_entries) out.push_back(item.second);
  }

 private:
  using Item = std::pair<uint32_t, Match>;
  std::vector<Item> m_entries;
};

// Runs `visit(index, entry, needle)` over every stock in stock-id order, holding the
// store's lock shared and the index current.
template <class Visit>
void ForEachStock(std::u16string_view needle, Visit visit) {
  MarketState& m = TheMarket();
  const std::shared_lock lock(m.mutex);
  SearchIndex& index = TheIndex();
  const std::lock_guard indexLock(index.mutex);
  index.Refresh(m);
  for (const Entry& entry : index.entries) visit(index, entry, needle);
}

// Code, then name, then initials; the group (0 to 2) and the position of the first that
// holds the needle, or group 3 when none does.
std::pair<int, size_t> MatchFields(const SearchIndex& index, const Entry& entry, std::u16string_view needle) {
  size_t at = index.View(entry.code).find(needle);
  if (at != kNoMatch) return {0, at};
  at = index.View(entry.name).find(needle);
  if (at != kNoMatch) return {1, at};
  at = index.View(entry.pysm).find(needle);
  if (at != kNoMatch) return {2, at};
  return {3, 0};
}

}  // namespace

size_t CMarketMemoryDb::GetStockVectorFromInput(CXStringT& input, std::vector<RecordPtr>& records) {
  UpperAscii(input);
  records.clear();
  Group<RecordPtr> groups[3];
  ForEachStock(input.View(), [&](const SearchIndex& index, const Entry& entry, std::u16string_view needle) {
    const auto [group, at] = MatchFields(index, entry, needle);
    if (group < 3) groups[group].Add(at, entry.record);
  });
  for (Group<RecordPtr>& group : groups) group.AppendTo(records);
  return records.size();
}

size_t CMarketMemoryDb::GetStockVectorFromInput(CXStringT& input, std::vector<tag_STOCK_KEY_INPUT_STRUCT>& matches) {
  UpperAscii(input);
  matches.clear();
  // Code, name, initials, former names, former initials.
  Group<tag_STOCK_KEY_INPUT_STRUCT> groups[5];
  ForEachStock(input.View(), [&](const SearchIndex& index, const Entry& entry, std::u16string_view needle) {
    const tag_STOCK_MARKET_STRUCT& record = *entry.record;
    const auto [group, at] = MatchFields(index, entry, needle);
    if (group < 3) groups[group].Add(at, {record.StockID, &record.StockCode, &record.StockName});
    for (size_t i = entry.formerBegin; i < entry.formerEnd; ++i) {
      const FormerName& former = index.formers[i];
      const tag_STOCK_KEY_INPUT_STRUCT match{record.StockID, &record.StockCode, former.key};
      if (const size_t onName = index.View(former.name).find(needle); onName != kNoMatch) {
        groups[3].Add(onName, match);
      } else if (const size_t onInitials = index.View(former.initials).find(needle); onInitials != kNoMatch) {
        groups[4].Add(onInitials, match);
      }
    }
  });
  for (Group<tag_STOCK_KEY_INPUT_STRUCT>& group : groups) group.AppendTo(matches);
  return matches.size();
}
