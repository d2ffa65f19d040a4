// CTDX_FinanceMemoryDb: one finance record per stock in the quote server's layout, 45
// values in the order of the finance field table. The real-time and K-line records keep
// pointers to these records.
//
// Threading: written during start-up and from the thread a download is handed over on,
// read from the UI, quote and screening threads. The store has a reader-writer lock of
// its own. Records are never removed and a newer record overwrites the stored one in
// place, so a pointer handed out stays valid for the life of the process, but its values
// may change: a reader on another thread reads through it only while it holds
// ReadLock(), or takes the copy form. The lock is a leaf: the store calls no other store
// while holding it, and none of its operations may be called while holding ReadLock().
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <vector>

#include "common/AdvDateTime.h"
#include "datavault_export.h"
#include "store/archive/ByteArchive.h"

struct DATAVAULT_EXPORT tag_DUV_FINANCE_STRUCT {
  static constexpr int kValueCount = 45;

  int32_t StockID = 0;
  CAdvDateTime UpdateDate;  // date of the figures: the later one wins
  CAdvDateTime OtherDate;   // delivered with the record; carried and saved only
  // Value 0 is the report quarter (1 to 4), 1 the total share capital, 5 the B shares,
  // 7 the tradable A shares, 34 the net assets per share ...
  float Values[kValueCount] = {1.0f};

  // StockID, UpdateDate, OtherDate, then the 45 values as one block: 200 bytes.
  void Serialize(CByteArchive& ar);
};

class DATAVAULT_EXPORT CTDX_FinanceMemoryDb {
 public:
  // Holds the store's lock shared for as long as the guard lives.
  static std::shared_lock<std::shared_mutex> ReadLock();

  static size_t size();
  // Inserts a record of a new stock; replaces the stored record as a whole only when
  // `record` has the later UpdateDate.
  static void AddRecord(const tag_DUV_FINANCE_STRUCT& record);
  static void AddRecord(const std::vector<tag_DUV_FINANCE_STRUCT>& records);
  // The stored record, or null.
  static const tag_DUV_FINANCE_STRUCT* GetFinance(int32_t stockId);
  // A copy of the stored record taken under the lock; false, and `record` left as it was,
  // when there is none.
  static bool GetFinance(int32_t stockId, tag_DUV_FINANCE_STRUCT& record);
  // Fill the vector (cleared first) in stock-id order; return the count.
  static size_t GetAll(std::vector<const tag_DUV_FINANCE_STRUCT*>& records);
  static size_t GetAll(std::vector<tag_DUV_FINANCE_STRUCT>& records);
  // True unless the last finance download date of the system setting is today.
  static bool IsNeedReDownload();
};
