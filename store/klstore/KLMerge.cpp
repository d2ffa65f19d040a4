#include "store/klstore/KLMerge.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "store/klperiod/KLTimeRules.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace klmerge {

namespace {

using Bar = tag_KLINE_STRUCT::KLBaseType;
using Ext = tag_KLINE_STRUCT::ExtKLType;
using Bars = tag_KLINE_STRUCT::BaseVector;
using Exts = tag_KLINE_STRUCT::ExtVector;

// One bar put into a workspace: its key and where it came from (the first `split`
// indexes name the bars put in first).
struct Entry {
  int64_t key = 0;
  float volume = 0;  // second key of the ticks
  uint32_t index = 0;
};

// A workspace keeps its entries between merges, so a merge allocates only when it needs
// more room than any merge before it on its thread. Each thread has its own: screening
// threads merge day bars of different stocks at once.
struct Workspace {
  std::vector<Entry> entries;
};

Workspace& DayWorkspace() {
  thread_local Workspace workspace;
  return workspace;
}
Workspace& MinuteWorkspace() {
  thread_local Workspace workspace;
  return workspace;
}
Workspace& TickWorkspace() {
  thread_local Workspace workspace;
  return workspace;
}

bool ByKey(const Entry& a, const Entry& b) { return a.key < b.key; }

// Running volumes read from a damaged file may be NaN: they sort after every number, as
// one value, so that the order stays strict.
bool ByKeyAndVolume(const Entry& a, const Entry& b) {
  if (a.key != b.key) return a.key < b.key;
  if (std::isnan(a.volume)) return false;
  if (std::isnan(b.volume)) return true;
  return a.volume < b.volume;
}

// Orders the entries by key, keeping the insertion order of equal keys, then keeps the
// last of each run of equal keys: the same as putting them into an ordered map one by
// one. The two runs are usually each in order already.
template <class Less>
void OrderKeepingLast(std::vector<Entry>& entries, size_t split, Less less) {
  const auto first = entries.begin(), middle = first + static_cast<std::ptrdiff_t>(split), last = entries.end();
  if (!std::is_sorted(first, last, less)) {
    if (std::is_sorted(first, middle, less) && std::is_sorted(middle, last, less)) {
      std::inplace_merge(first, middle, last, less);
    } else {
      std::stable_sort(first, last, less);
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && !less(entries[i], entries[i + 1])) continue;
    entries[kept++] = entries[i];
  }
  entries.resize(kept);
}

// The bars of the entries: index below `split` from `first`, the others from `second`.
Bars Collect(const std::vector<Entry>& entries, size_t split, const Bars& first, const Bars& second) {
  Bars bars;
  bars.reserve(entries.size() + 1);
  for (const Entry& e : entries) bars.push_back(e.index < split ? first[e.index] : second[e.index - split]);
  return bars;
}

// Today's bar from the series' quote, when it has traded today and the series has no bar
// of its day yet.
void AppendQuoteBar(tag_KLINE_STRUCT& series) {
  if (series.m_pRealtime == nullptr) return;
  Bar bar;
  {
    std::shared_lock<std::shared_mutex> quoteLock = CRealtimeMemoryDb::ReadLock();
    const tag_REALTIME_STRUCT& quote = *series.m_pRealtime;
    if (!(quote.m_fOpen > 0)) return;
    bar.m_Time = quote.m_Time;
    bar.m_fOpen = quote.m_fOpen;
    bar.m_fHigh = quote.m_fHigh;
    bar.m_fLow = quote.m_fLow;
    bar.m_fClose = quote.m_fNewPrice;
    bar.m_fVolume = quote.m_fVolume;
    bar.m_fAmount = quote.m_fAmount;
    bar.m_fLastClose = quote.m_fLastClose;
  }
  Bars& bars = series.m_BaseVector;
  if (bars.empty() || (bars.back().m_Time < bar.m_Time && !klperiod::SameDay(bars.back().m_Time, bar.m_Time))) {
    bars.push_back(bar);
  }
}

// True when each bar lies on a later day than the one before it: a day file as it is
// stored, which a merge into no bars keeps as it is.
bool DaysAscending(const Bars& bars) {
  int64_t previous = 0;
  for (size_t j = 0; j < bars.size(); ++j) {
    const int64_t key = klperiod::DayStart(bars[j].m_Time).GetTime();
    if (j > 0 && key <= previous) return false;
    previous = key;
  }
  return true;
}

}  // namespace

void MergeDayBars(tag_KLINE_STRUCT& series, const Bars& bars, bool clear) {
  if (bars.empty()) return;
  const Bars& own = series.m_BaseVector;
  const size_t split = clear ? 0 : own.size();
  if (split == 0 && DaysAscending(bars)) {
    // The bars as they are, without ordering them: a screen loads every stock this way.
    Bars merged;
    merged.reserve(bars.size() + 1);
    merged.assign(bars.begin(), bars.end());
    series.m_BaseVector.swap(merged);
    AppendQuoteBar(series);
    return;
  }
  Workspace& ws = DayWorkspace();
  ws.entries.clear();
  ws.entries.reserve(split + bars.size());
  for (size_t i = 0; i < split; ++i) ws.entries.push_back({klperiod::DayStart(own[i].m_Time).GetTime(), 0, uint32_t(i)});
  for (size_t j = 0; j < bars.size(); ++j) {
    ws.entries.push_back({klperiod::DayStart(bars[j].m_Time).GetTime(), 0, uint32_t(split + j)});
  }
  OrderKeepingLast(ws.entries, split, ByKey);
  Bars merged = Collect(ws.entries, split, own, bars);
  series.m_BaseVector.swap(merged);
  AppendQuoteBar(series);
}

void MergeMinuteBars(tag_KLINE_STRUCT& series, const Bars& bars) {
  if (bars.empty()) return;
  Workspace& ws = MinuteWorkspace();
  ws.entries.clear();
  const Bars& own = series.m_BaseVector;
  const CAdvDateTime lastDay = bars.back().m_Time;
  size_t split = own.size();
  while (split > 0 && klperiod::SameDay(lastDay, own[split - 1].m_Time)) --split;
  ws.entries.reserve(split + bars.size());
  for (size_t i = 0; i < split; ++i) {
    ws.entries.push_back({klperiod::TruncMinute(own[i].m_Time).GetTime(), 0, uint32_t(i)});
  }
  for (size_t j = 0; j < bars.size(); ++j) {
    ws.entries.push_back({klperiod::TruncMinute(bars[j].m_Time).GetTime(), 0, uint32_t(split + j)});
  }
  OrderKeepingLast(ws.entries, split, ByKey);
  Bars merged = Collect(ws.entries, split, own, bars);
  series.m_BaseVector.swap(merged);
}

void MergeTicks(tag_KLINE_STRUCT& series, tag_KLINE_STRUCT& delivered) {
  if (delivered.m_BaseVector.empty()) return;
  Workspace& ws = TickWorkspace();
  Bars& own = series.m_BaseVector;
  Exts& ownExts = series.m_ExtVector;
  const Bars& in = delivered.m_BaseVector;
  const Exts& inExts = delivered.m_ExtVector;

  if (own.empty() || !klperiod::SameDay(own.front().m_Time, in.front().m_Time)) {
    // Ticks of another day replace the series' ticks; the caller keeps the old ones.
    own.swap(delivered.m_BaseVector);
    ownExts.swap(delivered.m_ExtVector);
    ownExts.resize(own.size());
    return;
  }

  // The delivered ticks go in first, so that a tick the series holds wins.
  ws.entries.clear();
  const size_t split = in.size();
  ws.entries.reserve(split + own.size());
  for (size_t j = 0; j < in.size(); ++j) ws.entries.push_back({in[j].m_Time.GetTime(), in[j].m_fTotalVolume, uint32_t(j)});
  for (size_t i = 0; i < own.size(); ++i) {
    ws.entries.push_back({own[i].m_Time.GetTime(), own[i].m_fTotalVolume, uint32_t(split + i)});
  }
  OrderKeepingLast(ws.entries, split, ByKeyAndVolume);

  Bars bars;
  Exts exts;
  bars.reserve(ws.entries.size() + 1);
  exts.reserve(ws.entries.size() + 1);
  for (const Entry& e : ws.entries) {
    const bool fromDelivery = e.index < split;
    const size_t at = fromDelivery ? e.index : e.index - split;
    const Exts& source = fromDelivery ? inExts : ownExts;
    Bar bar = fromDelivery ? in[at] : own[at];
    Ext ext = at < source.size() ? source[at] : Ext{};
    // Each tick's volume and amount are the change of the running totals; totals that
    // fall back are held at the previous tick's.
    if (bars.empty()) {
      bar.m_fVolume = bar.m_fTotalVolume;
      bar.m_fAmount = bar.m_fTotalAmount;
    } else {
      const Bar& previous = bars.back();
      bar.m_fVolume = bar.m_fTotalVolume - previous.m_fTotalVolume;
      if (bar.m_fVolume < 0) {
        bar.m_fVolume = 0;
        bar.m_fTotalVolume = previous.m_fTotalVolume;
      }
      bar.m_fAmount = bar.m_fTotalAmount - previous.m_fTotalAmount;
      if (bar.m_fAmount < 0) {
        bar.m_fAmount = 0;
        bar.m_fTotalAmount = previous.m_fTotalAmount;
      }
    }
    ext.m_fExt[2] = bar.m_fVolume;
    bars.push_back(bar);
    exts.push_back(ext);
  }
  // Ticks the series appended after the delivery's last one open where the tick before
  // them closed.
  const CAdvDateTime lastDelivered = in.back().m_Time;
  for (size_t i = bars.size() - 1; i > 0 && bars[i].m_Time > lastDelivered; --i) {
    Bar& bar = bars[i];
    bar.m_fOpen = bars[i - 1].m_fClose;
    bar.m_fHigh = std::max(bar.m_fOpen, bar.m_fClose);
    bar.m_fLow = std::min(bar.m_fOpen, bar.m_fClose);
  }
  own.swap(bars);
  ownExts.swap(exts);
}

}  // namespace klmerge
