// CStockDbKL: the per-stock K-line files under the Data folder, read back into the K-line
// store when a stock is activated and read by the screening engines for stocks that no
// chart has open:
//
//   Data/Day/<stock id>.day      day bars          bars (48 bytes each), u32 count
//   Data/Min5/<stock id>.min     5-minute bars     the same
//   Data/Pankou/<stock id>.pk    the day's ticks   bars, u32 count, extensions (216
//                                                  bytes each), u32 count
//
// Each file is framed as every flat file is: the CRC-32 of the payload, then the payload.
// A bar stores the first twelve fields of its record; one read back has the defaults of
// the others. The three folders must exist (the program creates them at start); without
// them nothing is read or written. A missing, short or damaged file reads as no data; a
// failed write leaves the previous file whole and is answered false, for a caller that
// tells the user (the history download counts such stocks as failed).
//
// A save either waits for its file to be written, or (with `wait` false, for a delivery
// on the UI thread that nobody asks the outcome of) queues the write for a worker and
// answers true; writes reach the disk in the order given, and every read here sees the
// bytes queued last for its file (KLFileWrites.h).
//
// Threading: any thread. The read-merge-write of a stock's day or 5-minute file holds the
// files' lock, so that two deliveries at once cannot drop each other's bars; the lock is
// taken before the K-line store's.
#pragma once

#include <cstdint>

#include "common/XString.h"
#include "datavault_export.h"
#include "store/kline/KLineRecord.h"

class DATAVAULT_EXPORT CStockDbKL {
 public:
  using BaseVector = tag_KLINE_STRUCT::BaseVector;

  // Merges `bars` into the stock's day file (MergeDayFile) and writes it; `bars` then
  // holds the whole merged series. Without a readable old file the new bars are written
  // alone. False when the file could not be written.
  static bool SaveDay(int32_t stockId, BaseVector& bars, bool wait = true);
  // Writes `bars` as the stock's whole 5-minute file; false when it could not be written.
  static bool SaveMin(int32_t stockId, const BaseVector& bars, bool wait = true);
  // Writes the series' ticks and extensions as the stock's tick file; false when it could
  // not be written.
  static bool SavePK(int32_t stockId, const tag_KLINE_STRUCT& series, bool wait = true);
  // The kinds of file, as flags of a failure report.
  static constexpr unsigned KL_FILE_DAY = 1;
  static constexpr unsigned KL_FILE_MIN = 2;
  static constexpr unsigned KL_FILE_PK = 4;

  // Waits until every queued write is on disk; false when one of them failed since the
  // last call, and then `failedKinds` (when given) holds the kinds of those files. Each
  // failed path is in the log (KLFileWrites.h).
  static bool WaitForWrites(unsigned* failedKinds = nullptr);
  // Waits for the queued writes, then writes the ticks of every stock of the K-line
  // store, in ascending stock id, also when a stock has none; false when any file could
  // not be written (the others are), a queued one included, with the kinds of the failed
  // files in `failedKinds` when given.
  static bool SaveAllPK(unsigned* failedKinds);
  static bool SaveAllPK() { return SaveAllPK(nullptr); }

  // Puts the stock's files into the K-line store, as read back from file: the ticks (only
  // when `withToday`) of the current quote's day, merged with those the store holds,
  // then the day bars, then the 5-minute bars. A kind whose file cannot be read is
  // skipped.
  static void Load(int32_t stockId, bool withToday);
  // One file into the object, nothing else; on any failure the object keeps what it held.
  static void LoadDayForSearch(int32_t stockId, BaseVector& bars);
  static void LoadMinForSearch(int32_t stockId, BaseVector& bars);
  static void LoadPKForSearch(int32_t stockId, tag_KLINE_STRUCT& series);

  // ---- The steps of the operations above.

  // GetModuleDirectory() + "/Data/" + subfolder + "/" + "<id>.<extension>".
  static CXStringT MakeFilePath(int32_t stockId, const char16_t* subfolder, const char16_t* extension);
  // The body of SaveDay.
  static bool MergeDayFile(int32_t stockId, BaseVector& bars, bool wait = true);
  // Merges `bars` into the history of the stock's 5-minute file as the K-line store
  // merges 5-minute bars (the file's bars on the last new bar's day give way to the new
  // ones); `bars` then holds the whole series. Writes nothing; without a readable file
  // `bars` stays as it is.
  static void MergeMinFile(int32_t stockId, BaseVector& bars);
  // Day bars keyed by local midnight, the old ones put in first: within each day the
  // last new bar wins, else the last old bar. `newBars` receives the result in day order.
  static void MergeDayBars(const BaseVector& oldBars, BaseVector& newBars);
  // The ticks read from the file that lie on the stock's current quote day, with the
  // store's own ticks of that day winning at equal times, go to CKLMemoryDb::UpdatePK as
  // read from file (when any remain). A tick without an extension gets the default one.
  static void MergeLoadedPK(int32_t stockId, tag_KLINE_STRUCT& loaded);
};
