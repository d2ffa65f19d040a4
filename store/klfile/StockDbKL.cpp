/*
 * Builds, merges and reads back the day, 5-minute and tick series of a stock, and moves them
 * between those files and the K-line store. A save serialises its series into a CByteArchive and
 * hands it to WriteKLFile, which writes it or queues it; reads go through ReadKLFile, so they see
 * queued bytes as well. Day saves read the old file, merge and write back under one FileLock,
 * while 5-minute saves replace the whole file. Load runs the other way and passes what it read to
 * CKLMemoryDb, with ticks first filtered and merged by MergeLoadedPK.
 */
#include "store/klfile/StockDbKL.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "common/ModuleDirectory.h"
#include "store/flatfile/DatFile.h"
#include "store/klfile/KLFileDetail.h"
#include "store/klfile/KLFileWrites.h"
#include "store/klperiod/KLTimeRules.h"
#include "store/klstore/KLMemoryDb.h"
#include "store/klstore/KLMerge.h"
#include "store/klstore/KLStoreDetail.h"
#include "store/realtime/RealtimeMemoryDb.h"

namespace {

using Bar = tag_KLINE_STRUCT::KLBaseType;
using Ext = tag_KLINE_STRUCT::ExtKLType;
using Bars = tag_KLINE_STRUCT::BaseVector;

// These sizes only feed the size estimate in SavePK and have to match what the archive writes per
// element and per vector count.
constexpr uint64_t kBarBytes = 48;
constexpr uint64_t kExtBytes = 216;
constexpr uint64_t kCountBytes = 4;

CXStringT DayPath(int32_t stockId) { return CStockDbKL::MakeFilePath(stockId, u"Day", u"day"); }
CXStringT MinPath(int32_t stockId) { return CStockDbKL::MakeFilePath(stockId, u"Min5", u"min"); }
CXStringT PKPath(int32_t stockId) { return CStockDbKL::MakeFilePath(stockId, u"Pankou", u"pk"); }

bool ReadBars(const CXStringT& path, Bars& bars) {
  CByteArchive payload;
  return klfile_detail::ReadKLFile(path, payload) && klfile_detail::ReadBarsPayload(payload, bars);
}

bool ReadPK(const CXStringT& path, tag_KLINE_STRUCT& series) {
  CByteArchive payload;
  return klfile_detail::ReadKLFile(path, payload) && klfile_detail::ReadPKPayload(payload, series);
}

// With `wait` false, true means no more than that the write was queued. If serialising throws,
// nothing is handed on and the file stays as it was.
bool WriteBars(const CXStringT& path, const Bars& bars, bool wait) {
  CByteArchive payload;
  try {
    payload.SetStoring(true);
    payload.Write(bars);
  } catch (const std::exception&) {
    return false;
  }
  return klfile_detail::WriteKLFile(path, std::move(payload), wait);
}

}  // namespace

namespace klfile_detail {

// One lock serves the files of all stocks and kinds. As a function-local static it is constructed
// on first use, even when several threads arrive together.
CShareSection& FileLock() {
  static CShareSection section;
  return section;
}

bool ReadBarsPayload(CByteArchive& payload, Bars& bars) { return ReadDatPayload(payload, bars); }

bool ReadPKPayload(CByteArchive& payload, tag_KLINE_STRUCT& series) {
  try {
    // Read back to front: the extensions were written last.
    tag_KLINE_STRUCT::ExtVector extensions;
    Bars bars;
    payload.SetStoring(false);
    payload.Read(extensions);
    payload.Read(bars);
    // The series is touched only after both reads succeeded, so a payload that throws halfway
    // leaves the caller's bars and extensions as they were.
    series.m_BaseVector = std::move(bars);
    series.m_ExtVector = std::move(extensions);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace klfile_detail

// Id 600000 with u"Day" and u"day" gives "<module directory>/Data/Day/600000.day". WaitForWrites
// recognises the kind of a file by this subfolder, so the two must change together.
CXStringT CStockDbKL::MakeFilePath(int32_t stockId, const char16_t* subfolder, const char16_t* extension) {
  CXStringT name;
  name.Format(u"%d.%s", stockId, extension);
  return GetModuleDirectory() + u"/Data/" + subfolder + u"/" + name;
}

bool CStockDbKL::SaveDay(int32_t stockId, BaseVector& bars, bool wait) { return MergeDayFile(stockId, bars, wait); }

bool CStockDbKL::MergeDayFile(int32_t stockId, BaseVector& bars, bool wait) {
  // Held from the read until the write is done or queued. A queued write may still be off disk
  // when the lock is released, but the next merge then reads the queued bytes and loses no bars.
  std::lock_guard<CShareSection> guard(klfile_detail::FileLock());
  const CXStringT path = DayPath(stockId);
  Bars old;
  if (ReadBars(path, old)) MergeDayBars(old, bars);
  return WriteBars(path, bars, wait);
}

void CStockDbKL::MergeMinFile(int32_t stockId, BaseVector& bars) {
  std::lock_guard<CShareSection> guard(klfile_detail::FileLock());
  tag_KLINE_STRUCT history;
  if (!ReadBars(MinPath(stockId), history.m_BaseVector)) return;
  klmerge::MergeMinuteBars(history, bars);
  // The merged result was built in `history`; swapping hands it to the caller without a copy.
  bars.swap(history.m_BaseVector);
}

bool CStockDbKL::SaveMin(int32_t stockId, const BaseVector& bars, bool wait) {
  std::lock_guard<CShareSection> guard(klfile_detail::FileLock());
  return WriteBars(MinPath(stockId), bars, wait);
}

bool CStockDbKL::SavePK(int32_t stockId, const tag_KLINE_STRUCT& series, bool wait) {
  // Computed in 64 bits so that a huge series cannot wrap before the comparison below, since
  // Reserve gets a 32-bit size. Two ticks with extensions need 2*48 + 4 + 2*216 + 4 = 536 bytes.
  const uint64_t size = kBarBytes * series.m_BaseVector.size() + kCountBytes +
                        kExtBytes * series.m_ExtVector.size() + kCountBytes;
  if (size > UINT32_MAX) return false;
  CByteArchive payload;
  try {
    payload.Reserve(static_cast<uint32_t>(size));
    payload.SetStoring(true);
    // Bars first, extensions last: ReadPKPayload takes them off the end in the reverse order.
    payload.Write(series.m_BaseVector);
    payload.Write(series.m_ExtVector);
  } catch (const std::exception&) {
    return false;
  }
  std::lock_guard<CShareSection> guard(klfile_detail::FileLock());
  return klfile_detail::WriteKLFile(PKPath(stockId), std::move(payload), wait);
}

bool CStockDbKL::WaitForWrites(unsigned* failedKinds) {
  // This call also clears the list of failures, so a failed path is reported to one caller and not
  // again by the next call.
  const std::vector<CXStringT> failed = klfile_detail::WaitForKLFileWrites();
  if (failedKinds != nullptr) {
    *failedKinds = 0;
    const CXStringT folder = GetModuleDirectory() + u"/Data/";
    for (const CXStringT& path : failed) {
      // The clamp keeps substr from throwing on a path shorter than the folder; the view is then
      // empty and matches no kind. Otherwise "Day/600000.day" remains and sets KL_FILE_DAY.
      const std::u16string_view inData = path.View().substr(std::min(path.size(), folder.size()));
      if (inData.starts_with(u"Day/")) *failedKinds |= KL_FILE_DAY;
      if (inData.starts_with(u"Min5/")) *failedKinds |= KL_FILE_MIN;
      if (inData.starts_with(u"Pankou/")) *failedKinds |= KL_FILE_PK;
    }
  }
  return failed.empty();
}

bool CStockDbKL::SaveAllPK(unsigned* failedKinds) {
  // The deliveries' queued writes go to disk first, so that the program can end after;
  // those that failed are lost with the program, and so reported.
  unsigned failed = 0;
  bool saved = WaitForWrites(&failed);
  std::vector<int32_t> stockIds;
  CKLMemoryDb::GetStockIDVector(stockIds);
  for (int32_t stockId : stockIds) {
    // A fresh object for each stock, so ticks of the previous one cannot end up in this stock's
    // file.
    tag_KLINE_STRUCT ticks;
    klstore_detail::CopyTicks(stockId, ticks);
    // Waits for the write, so the result is the file's own. A failure is noted and the loop goes
    // on to the remaining stocks.
    if (!SavePK(stockId, ticks)) {
      failed |= KL_FILE_PK;
      saved = false;
    }
  }
  if (failedKinds != nullptr) *failedKinds = failed;
  return saved;
}

void CStockDbKL::Load(int32_t stockId, bool withToday) {
  if (withToday) {
    tag_KLINE_STRUCT loaded;
    if (ReadPK(PKPath(stockId), loaded)) MergeLoadedPK(stockId, loaded);
  }
  Bars day;
  if (ReadBars(DayPath(stockId), day)) CKLMemoryDb::UpdateKLineDays(stockId, day, true);
  Bars min;
  if (ReadBars(MinPath(stockId), min)) CKLMemoryDb::UpdateKLineMins(stockId, min, true);
}

void CStockDbKL::LoadDayForSearch(int32_t stockId, BaseVector& bars) { ReadBars(DayPath(stockId), bars); }

void CStockDbKL::LoadMinForSearch(int32_t stockId, BaseVector& bars) { ReadBars(MinPath(stockId), bars); }

void CStockDbKL::LoadPKForSearch(int32_t stockId, tag_KLINE_STRUCT& series) { ReadPK(PKPath(stockId), series); }

void CStockDbKL::MergeDayBars(const BaseVector& oldBars, BaseVector& newBars) {
  // Keying by midnight makes a later insert replace the earlier bar of that day, and the map
  // yields ascending days. Old Mon 10, Tue 11 with new Tue 12, Wed 13 gives Mon 10, Tue 12, Wed
  // 13.
  std::map<int64_t, Bar> days;
  for (const Bar& bar : oldBars) days.insert_or_assign(klperiod::DayStart(bar.m_Time).GetTime(), bar);
  for (const Bar& bar : newBars) days.insert_or_assign(klperiod::DayStart(bar.m_Time).GetTime(), bar);
  newBars.clear();
  newBars.reserve(days.size());
  for (const auto& [day, bar] : days) newBars.push_back(bar);
}

void CStockDbKL::MergeLoadedPK(int32_t stockId, tag_KLINE_STRUCT& loaded) {
  const tag_REALTIME_STRUCT* quote = CRealtimeMemoryDb::GetRealTime(stockId);
  CAdvDateTime today;
  {
    // The time is copied out so that the quote lock is released before the K-line store is called.
    std::shared_lock<std::shared_mutex> lock = CRealtimeMemoryDb::ReadLock();
    today = quote->m_Time;
  }

  // Ticks of the quote's day from the start of a series, each with its extension.
  std::map<int64_t, std::pair<Bar, Ext>> ticks;
  auto take = [&](const tag_KLINE_STRUCT& series) {
    const Bars& bars = series.m_BaseVector;
    // Stops at the first tick of another day instead of skipping it: a file that begins with
    // yesterday's tick contributes nothing.
    for (size_t i = 0; i < bars.size() && klperiod::SameDay(today, bars[i].m_Time); ++i) {
      const Ext extension = i < series.m_ExtVector.size() ? series.m_ExtVector[i] : Ext{};
      ticks.insert_or_assign(bars[i].m_Time.GetTime(), std::make_pair(bars[i], extension));
    }
  };
  take(loaded);
  tag_KLINE_STRUCT held;
  klstore_detail::CopyTicks(stockId, held);
  // Taken second so that the store's tick replaces the file's at an equal time. File 9:30:00,
  // 9:30:03 and store 9:30:03, 9:30:06 give three ticks, the middle one from the store.
  take(held);

  loaded.m_BaseVector.clear();
  loaded.m_ExtVector.clear();
  loaded.m_BaseVector.reserve(ticks.size());
  loaded.m_ExtVector.reserve(ticks.size());
  // Both vectors are filled from the same pairs, so they come out equally long, matched by index
  // and in ascending time.
  for (const auto& [time, tick] : ticks) {
    loaded.m_BaseVector.push_back(tick.first);
    loaded.m_ExtVector.push_back(tick.second);
  }
  if (!loaded.m_BaseVector.empty()) CKLMemoryDb::UpdatePK(stockId, loaded, true);
}
