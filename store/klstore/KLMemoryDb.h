// CKLMemoryDb: the K-line store. For every stock that a chart cache, a screening run or
// a window names, it keeps one tag_ALL_PERIOD_KLSTRUCT with the series of all thirteen
// periods. It merges the bars and ticks the quote driver delivers and those read back
// from the per-stock K-line files, saves what came from the driver, rebuilds the longer
// periods from the shorter ones, adjusts the day series for ex-rights, folds each new
// quote into the series, and asks the driver for whatever a stock still lacks.
//
// Update operations take a from-file flag: false means the data came from the quote
// driver (saved where saving applies, and marked as arrived), true that it was read back
// from the K-line files. Except when folding quotes, the store never edits a series it
// has handed out: it builds a new one and replaces the slot's shared pointer, so a holder
// of the old pointer keeps a consistent old series. Bars, ticks and ex-rights of a stock
// that no chart cache works on (inactive) are refused.
//
// Two caches: the chart cache, created on first use and never shrinking, and the search
// cache of the screening engines, whose records are active from the start and live until
// ClearSearchData.
//
// Threading: called from the UI thread, the quote driver's receive and worker threads
// and the screening threads. The store has a reader-writer lock of its own over both
// caches, the records and their series; every operation holds it for its own duration
// only and never while it reads or writes a file or calls the driver. Folding changes
// handed-out series in place, so a reader on another thread reads through a series
// pointer only while it holds ReadLock(). The lock is not recursive: call none of the
// store's operations while holding ReadLock(). Each record of the search cache also has a
// lock of its own, which guards the in-place changes of its handed-out series; copying
// them for a screening run holds only that one, so that screening threads do not wait for
// one another's copies. The search loads read the files and merge and adjust the day bars
// without the store's lock, and install the result only when nothing changed the record
// meanwhile. Lock order: the K-line files' lock, this store, a search record, the
// real-time store, the market store; the finance and ex-rights stores' locks are leaves.
// A screening run on another thread works on GetKLDataCopyForSearch's copy.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "datavault_export.h"
#include "store/kline/KLineRecord.h"
#include "store/realtime/RealtimeRecord.h"

class DATAVAULT_EXPORT CKLMemoryDb {
 public:
  using SeriesPtr = std::shared_ptr<tag_KLINE_STRUCT>;
  using BaseVector = tag_KLINE_STRUCT::BaseVector;

  CKLMemoryDb() = default;
  CKLMemoryDb(const CKLMemoryDb&) {}
  CKLMemoryDb& operator=(const CKLMemoryDb&) { return *this; }
  ~CKLMemoryDb() = default;

  // Holds the store's lock shared for as long as the guard lives.
  static std::shared_lock<std::shared_mutex> ReadLock();

  // The series of a period (0 to 12) of the stock, linked to the same period of its
  // market's composite index (an index's own series has no link: it is its own index);
  // null for any other type. Creates the stock's record (and the index's) when missing.
  static SeriesPtr GetKlData(int32_t stockId, int32_t type);
  static SeriesPtr GetMin5KLData(int32_t stockId);
  static SeriesPtr GetMin15KLData(int32_t stockId);
  static SeriesPtr GetMin30KLData(int32_t stockId);
  static SeriesPtr GetMin60KLData(int32_t stockId);
  static SeriesPtr GetDayKLData(int32_t stockId);
  static SeriesPtr GetWeekKLData(int32_t stockId);
  static SeriesPtr GetMonthKLData(int32_t stockId);
  static SeriesPtr GetQuarterKLData(int32_t stockId);
  static SeriesPtr GetHalfYearKLData(int32_t stockId);
  static SeriesPtr GetYearKLData(int32_t stockId);
  // The day series as delivered, never adjusted.
  static SeriesPtr GetDayKLRecordNoPower(int32_t stockId);
  // The stock ids of the chart cache, ascending (vector cleared first).
  static void GetStockIDVector(std::vector<int32_t>& stockIds);

  // Day bars. From the driver they are first merged into the stock's day file, which is
  // saved, and `bars` comes back holding the file's whole merged series; the first such
  // delivery since start replaces the day series by it, later ones merge into it. Then
  // the adjusted day series and week to year are rebuilt. True when the store changed.
  // `written`, when given, is cleared when the file could not be written; the save then
  // waits for the disk, without it the write is queued (CStockDbKL).
  static bool UpdateKLineDays(int32_t stockId, BaseVector& bars, bool fromFile, bool* written = nullptr);
  // 5-minute bars. From the driver they are first merged with the stock's 5-minute file,
  // so that a delivery never drops the stored history, and the whole merged series is
  // saved. 15/30/60 minutes are rebuilt. True when the store changed. `written` as above.
  static bool UpdateKLineMins(int32_t stockId, const BaseVector& bars, bool fromFile, bool* written = nullptr);
  // The day's ticks, merged with those held; the intraday grid and 1 to 60 minutes are
  // rebuilt. Ticks are not saved here (CStockDbKL::SaveAllPK saves them at exit). The
  // caller's series may come back holding the store's previous ticks.
  static bool UpdatePK(int32_t stockId, tag_KLINE_STRUCT& ticks, bool fromFile);
  // Folds a quote into the stock's series of the chart cache; a stock without a record
  // there is left alone.
  static void UpdateRealtime(int32_t stockId, const tag_REALTIME_STRUCT& quote);
  // Folds a driver's batch of quotes in order, each into its own stock (`m_StockID`) as
  // above, under one hold of the store's lock rather than one per quote.
  static void UpdateRealtime(const std::vector<tag_REALTIME_STRUCT>& quotes);
  // Points the thirteen series at the stock's current finance record.
  static void UpdateFinance(int32_t stockId);

  // Replaces the stock's ex-rights events (the caller's vector is left empty). Refused
  // when there are none, the stock is inactive, or the events have as many entries as
  // those held and the same last date. True when the adjusted series were rebuilt
  // (adjustment is on); otherwise the events wait for adjustment to be turned on.
  static bool UpdatePower(int32_t stockId, std::vector<tag_POWER_RECORD_STRUCT>& events, bool fromFile);
  // Switches adjustment of the stock's day series; true when it changed (the day to year
  // series were rebuilt). The stock need not be active.
  static bool UsedPowerChanged(int32_t stockId, bool on);
  // Slot 7 becomes a new copy of the unadjusted day series, adjusted when adjustment is
  // on. REQUIRES: the store's lock held exclusively, or a record no other thread sees.
  static void RestorePower(tag_ALL_PERIOD_KLSTRUCT& record);

  // Switches the call-auction grid of the intraday series; when it changed, the intraday
  // series of every cached stock is rebuilt from its ticks. True when it changed.
  static bool UsedJhjjChanged(int32_t stockId, bool useJhjj);
  // Asks the driver for the ticks, the day bars and the 5-minute bars, in that order,
  // for each kind that has not arrived from it yet.
  static void CheckCacheReady(int32_t stockId);
  // Activates the stock: reads its K-line files back (its tick file too, the first
  // time, when its stored ex-rights events are installed as well) and rebuilds every
  // derived series. True when it was inactive.
  static bool SetActived(int32_t stockId);
  // Deactivates the stock and empties its series (its ticks stay). The two composite
  // indexes stay active.
  static void SetInActived(int32_t stockId);
  // Empties slots 1 to 12 and the unadjusted day series; the ticks, the events and the
  // flags stay.
  static void ClearCache(int32_t stockId);

  // The stock's record of the search cache, created when missing; valid until
  // ClearSearchData of the stock.
  static tag_ALL_PERIOD_KLSTRUCT* GetArrayRecordForSearch(int32_t stockId);
  // A period (0 to 12) of the stock's search record, read from the local files once per
  // kind, built on demand and brought up to date with the stock's quote; null for any
  // other type.
  static SeriesPtr GetKLDataForSearch(int32_t stockId, int32_t type, bool usePower);
  // What GetKLDataForSearch answers, as a private copy for a screening run on another
  // thread: the series, the other periods of its record, its index series with the
  // index's other periods, and the quote, finance and market records they point to, all
  // copied under the stores' locks. Quote folding and downloads change nothing the run
  // reads, and the run's own marks in the bars stay in its copy. The copy of a composite
  // index is shared between runs until the index changes. Null for any other type.
  static SeriesPtr GetKLDataCopyForSearch(int32_t stockId, int32_t type, bool usePower);
  static void ClearSearchData(int32_t stockId);
};
